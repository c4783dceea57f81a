#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

// What a clerk does at the screen, as every form test does it: keys where the keyboard sends them,
// clicks, and a form opened as the menu opens it.
namespace testsupport {

/// Where a typed key goes: to an open popup (a dropped-down list) before the focused control, as
/// the toolkit routes a key from the keyboard; a key sent to a widget directly would skip that. With
/// no control focused (the focused one was switched off) the active window takes it.
inline QWidget* keyTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget* focused = QApplication::focusWidget())
        return focused;
    return QApplication::activeWindow();
}

/// Lets the event queue run: an editor commits Enter through it, a click's consequences are posted.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

/// One key where the keyboard sends it, the queue let run before the test reads what it did.
inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
    settle();
}

inline void enter()
{
    press(Qt::Key_Return);
}

/// The window the window system hands a key to: an open popup's, else the active window's.
inline QWindow* keyWindow()
{
    QWidget* top = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::activeWindow();
    return top ? top->windowHandle() : nullptr;
}

/// A key as the window system delivers it: to the window, which passes it through its shortcuts to
/// its focused control.
inline void pressAtWindow(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* window = keyWindow();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key(key), modifiers);
    settle();
}

/// Plain keyboard text as the window system delivers it, each key to the window that has the
/// keyboard then (a list dropped down by the first keys takes the next).
inline void typeAtWindow(const QString& text)
{
    for (const QChar c : text) {
        QWindow* window = keyWindow();
        ASSERT_NE(window, nullptr);
        QTest::keyClick(window, c.toLatin1());
        QCoreApplication::processEvents();
    }
}

/// Text typed key by key, each key where the keyboard sends it then: a key may move the focus (the
/// first key on a grid cell opens its editor, a full box hands on), and the next follows it. Chinese
/// comes as an input method hands it over, a character with no key code of its own.
inline void type(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = keyTarget();
        ASSERT_NE(target, nullptr);
        if (c.unicode() < 128) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QCoreApplication::processEvents();
    }
}

/// Types over what a box holds, as a clerk does: focus it, select its text, type. The keys go to
/// the box itself, so a window that is not active takes them too.
inline void typeOver(QWidget* box, const QString& text)
{
    ASSERT_NE(box, nullptr);
    box->setFocus();
    auto* line = qobject_cast<QLineEdit*>(box);
    // A look-up box is typed into through its line, so its list does not drop down.
    if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit())
        box = line = combo->lineEdit();
    if (line) {
        line->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(box, char(c.unicode()));
        else // what an input method hands over: a key event carrying the character
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

/// A mouse click on a control (at its middle, or at a place in it: a grid cell, a tab), the queue let run.
inline void click(QWidget* control, QPoint at = {})
{
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control, Qt::LeftButton, {}, at);
    settle();
}

/// Picks a row of a look-up box's list with the mouse: a click on the box's arrow drops the list
/// down, a click on the row whose shown column reads `text` takes it. The focus stays in the box.
inline void pickWithMouse(QComboBox* box, const QString& text)
{
    ASSERT_NE(box, nullptr);
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
    settle();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible()) << "the arrow dropped no list down";
    const QModelIndexList rows =
        box->model()->match(box->model()->index(0, box->modelColumn()), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    ASSERT_FALSE(rows.isEmpty()) << "no row " << text.toStdString();
    list->scrollTo(rows.first());
    // The list lets a release pass only once a double click's time went by since it dropped down; the
    // wait also lets it lay out the scrolled rows before one is aimed at.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    const QPoint at = list->visualRect(rows.first()).center();
    // A hand crosses the rows on its way, and the row under it becomes the list's current one.
    QTest::mouseMove(list->viewport(), at);
    settle();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    settle();
    ASSERT_FALSE(list->isVisible()) << "the list stayed open after a click on " << text.toStdString();
}

/// A double click on a control (at its middle, or at a place in it: a grid's cell), the queue let run.
inline void doubleClick(QWidget* control, QPoint at = {})
{
    ASSERT_NE(control, nullptr);
    QTest::mouseDClick(control, Qt::LeftButton, {}, at);
    settle();
}

/// Clicks an item of a radio group (its buttons are named after it: "_0", "_1"...).
inline void choose(widgets::DBRadioGroup* group, int item)
{
    ASSERT_NE(group, nullptr);
    click(group->findChild<QRadioButton*>(group->objectName() + QStringLiteral("_%1").arg(item)));
}

/// Chooses a menu's item by its text, as a click on the item does.
inline void chooseItem(QMenu* menu, const QString& text)
{
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions()) {
        if (item->text() == text) {
            item->trigger();
            settle();
            return;
        }
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
}

/// The headings a person reads on a table, left to right as shown; hidden columns left out.
inline QStringList shownHeadings(const QTableView& table)
{
    QStringList out;
    const QHeaderView* header = table.horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (!table.isColumnHidden(c))
            out << table.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return out;
}

/// The texts a person reads on a row of a table, in the order of shownHeadings.
inline QStringList shownRow(const QTableView& table, int row)
{
    QStringList out;
    const QHeaderView* header = table.horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (!table.isColumnHidden(c))
            out << table.model()->data(table.model()->index(row, c), Qt::DisplayRole).toString();
    }
    return out;
}

/// Every text a person can read on a window: its boxes and the cells of its grids, each as
/// "name=text" (a cell named by its column's heading).
inline QStringList textsOnScreen(const QWidget* window)
{
    QStringList out;
    for (const QLineEdit* e : window->findChildren<QLineEdit*>())
        if (e->isVisible() && e->echoMode() == QLineEdit::Normal)
            out << e->objectName() + QLatin1Char('=') + e->text();
    for (const QTableView* grid : window->findChildren<QTableView*>()) {
        if (!grid->isVisible())
            continue;
        const QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                if (!grid->isColumnHidden(c))
                    out << model->headerData(c, Qt::Horizontal).toString() + QLatin1Char('=') +
                               model->index(r, c).data().toString();
    }
    return out;
}

/// Headings that are a column's name rather than its caption ("PACK_INPRICE", "WUID").
inline QStringList rawHeadings(const QTableView& table)
{
    static const QRegularExpression rawName(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    QStringList out;
    for (const QString& heading : shownHeadings(table))
        if (rawName.match(heading).hasMatch())
            out << heading;
    return out;
}

/// What a person reads on a search dialog: its headings, those among them that are a bare column name,
/// the fields it offers to search by, and the row whose `field` holds `value`.
struct SearchShown {
    QStringList headings, raw, searchable, row;
};
template <class SearchDialog> SearchShown readSearch(SearchDialog& dialog, const char* field, const QString& value)
{
    SearchShown shown{shownHeadings(*dialog.resultGrid), rawHeadings(*dialog.resultGrid), {}, {}};
    for (int i = 0; i < dialog.fieldBox->count(); ++i)
        shown.searchable << dialog.fieldBox->itemText(i);
    auto* rows = dialog.resultGrid->dataModel()->dataSet();
    if (rows->locate(field, value))
        shown.row = shownRow(*dialog.resultGrid, rows->currentIndex());
    return shown;
}

/// The words a clerk reads on a window: its labels, and the column titles of its grids and lists.
inline QStringList wordsShown(const QWidget& window)
{
    QStringList words;
    for (const QLabel* label : window.findChildren<QLabel*>())
        words << label->text();
    for (const QAbstractItemView* grid : window.findChildren<QAbstractItemView*>())
        if (const QAbstractItemModel* model = grid->model())
            for (int c = 0; c < model->columnCount(); ++c)
                words << model->headerData(c, Qt::Horizontal).toString();
    return words;
}

/// A step of a key sequence kept as data: one key with its modifiers, or a text typed key by key.
struct Stroke {
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
};
inline Stroke key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {key, modifiers};
}
inline Stroke typed(const QString& text)
{
    return {.text = text};
}

/// Plays a key sequence, each step where the keyboard sends it then.
inline void keys(std::initializer_list<Stroke> strokes)
{
    for (const Stroke& s : strokes) {
        if (s.text.isEmpty())
            press(s.key, s.modifiers);
        else
            type(s.text);
    }
}

/// The program's own dialogs, really shown, while it lives (the scripted service is set aside): each
/// modal dialog that comes up is answered by the next strokes of the list, played where the keyboard
/// sends them in it, from the dialog's own event loop. A dialog that is not the next on the list, or
/// that the strokes leave open, is closed as Esc closes it and fails the test. The service in use
/// before (a script) takes the boxes again after it.
class KeysAtDialogs {
  public:
    struct Answer {
        QString dialog; ///< its class or object name
        std::vector<Stroke> strokes;
    };
    explicit KeysAtDialogs(const std::vector<Answer>& answers)
        : m_answers(answers.begin(), answers.end()), m_previous(&ui::dialogs())
    {
        ui::setDialogService(nullptr);
        QObject::connect(&m_watch, &QTimer::timeout, [this] { look(); });
        m_watch.start(20);
    }
    ~KeysAtDialogs()
    {
        m_watch.stop();
        ui::setDialogService(m_previous);
        EXPECT_EQ(pending(), 0) << "dialogs that never came up, first " << m_answers.front().dialog.toStdString();
    }
    KeysAtDialogs(const KeysAtDialogs&) = delete;
    KeysAtDialogs& operator=(const KeysAtDialogs&) = delete;

    /// Answers not used yet.
    int pending() const { return int(m_answers.size()); }

  private:
    void look()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // A dialog whose strokes are still being played, while a dialog they opened is answered too.
        std::erase_if(m_answered, [](const Answering& a) { return !a.dialog; });
        if (const auto it = std::find_if(m_answered.begin(), m_answered.end(),
                                         [dialog](const Answering& a) { return a.dialog == dialog; });
            it != m_answered.end()) {
            if (it->since.elapsed() > 5000) {
                ADD_FAILURE() << "the keys left " << nameOf(*dialog).toStdString() << " open";
                dialog->reject();
            }
            return;
        }
        if (m_answers.empty() || (m_answers.front().dialog != nameOf(*dialog) &&
                                  m_answers.front().dialog != QLatin1String(dialog->metaObject()->className()))) {
            const auto* box = qobject_cast<QMessageBox*>(dialog);
            ADD_FAILURE() << "a dialog not expected: " << nameOf(*dialog).toStdString() << ' '
                          << (box ? box->text().toStdString() : std::string());
            dialog->reject();
            return;
        }
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        m_answered.push_back({dialog, {}});
        m_answered.back().since.start();
        // Closed, the same dialog may come up again and is answered afresh.
        QObject::connect(
            dialog, &QDialog::finished, dialog,
            [this, dialog] { std::erase_if(m_answered, [dialog](const Answering& a) { return a.dialog == dialog; }); },
            Qt::SingleShotConnection);
        // Played outside this timer's turn, so that a dialog the strokes open is watched as well.
        QTimer::singleShot(0, dialog, [answer] {
            for (const Stroke& s : answer.strokes) {
                if (s.text.isEmpty())
                    press(s.key, s.modifiers);
                else
                    type(s.text);
            }
        });
    }
    static QString nameOf(const QDialog& dialog)
    {
        return dialog.objectName().isEmpty() ? QLatin1String(dialog.metaObject()->className()) : dialog.objectName();
    }

    struct Answering {
        QPointer<QDialog> dialog;
        QElapsedTimer since;
    };

    std::deque<Answer> m_answers;
    ui::DialogService* m_previous;
    std::vector<Answering> m_answered;
    QTimer m_watch;
};

/// Opens the form of a menu row as the main window does: "T" + WINFORMNAME, captioned with the item
/// and `params` (what another form hands over), shown, and its first-show timer let fire. The caller
/// owns the form; null (with a failure) when the row or its form is missing.
template <typename Form> Form* openFromMenu(db::Connection& connection, int item, const QString& params = {})
{
    db::Query q(connection, QStringLiteral("SELECT ITEM_NAME, WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = ?"));
    q.bind(0, item);
    q.open();
    if (!q.next()) {
        ADD_FAILURE() << "no menu row " << item;
        return nullptr;
    }
    ui::Form* created = ui::createFormByClassName(QStringLiteral("T") + q.asString(1));
    auto* form = dynamic_cast<Form*>(created);
    if (!form) {
        ADD_FAILURE() << "menu row " << item << " opens no form of the kind asked";
        delete created;
        return nullptr;
    }
    form->setCaption(QStringLiteral("app=%1<%2>").arg(item).arg(q.asString(0)) + params);
    form->show();
    form->fireFormTimer();
    return form;
}

} // namespace testsupport
