#include "platform/widgets/DataControls.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Error.h"
#include "platform/text/DateText.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/DataGrid.h"

#include <QAction>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <memory>
#include <utility>

namespace widgets {

namespace {

/// Keys that change a text control's content.
bool changesText(const QKeyEvent* e)
{
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo))
        return true;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    return !e->text().isEmpty() && e->text().at(0).isPrint() && !(e->modifiers() & Qt::ControlModifier);
}

/// Starts the set's edit for a control; false when the control may not change the field or the
/// edit was refused (the refusal has been shown).
bool startEdit(FieldLink& link)
{
    if (!link.canModify())
        return false;
    if (link.editing())
        return true;
    return ui::guarded([&] { link.edit(); }) && link.editing();
}

/// Writes a control's text through `write`; on refusal the control shows the field's value again,
/// keeps the focus and the exception goes on to the caller.
void writeOrRestore(QWidget* control, const std::function<void()>& write, const std::function<void()>& restore)
{
    try {
        write();
    } catch (...) {
        restore();
        QTimer::singleShot(0, control, [control] { control->setFocus(); });
        throw;
    }
}

/// The link's update hook for a control with a pending change: writes it through `write`; on
/// refusal the control drops it and shows the field's value again.
std::function<void()> writePendingHook(QWidget* control, bool& modified, std::function<void()> write,
                                       std::function<void()> load)
{
    return [control, &modified, write = std::move(write), load = std::move(load)] {
        if (modified)
            writeOrRestore(
                control,
                [&] {
                    write();
                    modified = false;
                },
                [&] {
                    modified = false;
                    load();
                });
    };
}

/// Writes a control's pending change into its field, starting the set's edit first; false when
/// refused (shown), and the control then shows the field's value again, keeping the focus with
/// `refocus`.
bool writePending(QWidget* control, FieldLink& link, bool& modified, const std::function<void(data::Field&)>& write,
                  const std::function<void()>& load, bool refocus)
{
    data::Field* f = link.field();
    if (!f || !modified)
        return true;
    const bool ok = ui::guarded([&] {
        if (!link.editing())
            link.edit();
        write(*f);
    });
    modified = false;
    if (!ok) {
        load();
        if (refocus)
            QTimer::singleShot(0, control, [control] { control->setFocus(); });
    }
    return ok;
}

/// True while the user's pending change in a focused control stays on screen until it is
/// written or cancelled.
bool keepsPending(const QWidget* control, bool modified, const FieldLink& link)
{
    return modified && control->hasFocus() && link.editing();
}

/// True when a bound control must swallow a key because the set refused to start its edit.
bool keyRefused(FieldLink& link, const QKeyEvent* e)
{
    return changesText(e) && !link.fieldName().isEmpty() && !startEdit(link);
}

} // namespace

// --- DBEdit ----------------------------------------------------------------------------------

DBEdit::DBEdit(QWidget* parent) : MaskEdit(parent)
{
    ui::setKind(this, ui::Kind::DataEdit);
    setProperty("enterMovesFocus", true);
    m_link.onChange = [this] { load(); };
    m_link.onUpdateData = writePendingHook(
        this, m_modified, [this] { field()->setEditText(text(), editMask()); }, [this] { load(); });
    m_link.onCancel = [this] { m_modified = false; };
    m_link.onFocus = [this] { setFocus(); };
    connect(this, &QLineEdit::textEdited, this, [this] { m_modified = true; });
}

DBEdit* boundEdit(QWidget* parent, const char* name, data::DataSource* source, const char* field, int width,
                  bool readOnly)
{
    auto* e = new DBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(source);
    e->setDataField(QString::fromLatin1(field));
    if (width > 0)
        e->setFixedWidth(width);
    e->setReadOnly(readOnly);
    if (readOnly)
        e->setFocusPolicy(Qt::NoFocus);
    return e;
}

DBEdit* boundDateEdit(QWidget* parent, const char* name, data::DataSource* source, const char* field, int width)
{
    DBEdit* e = boundEdit(parent, name, source, field, width);
    e->setEditMask(platform::kDateMask);
    return e;
}

bool boundControlLocked(const QWidget* window, const data::Field& field)
{
    if (!window)
        return false;
    for (const DBEdit* e : window->findChildren<DBEdit*>())
        if (e->field() == &field && e->isReadOnly())
            return true;
    return false;
}

namespace {

QString captionText(QString text)
{
    text = text.remove(QLatin1Char('&')).trimmed();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text.trimmed();
}

QString labelText(const QLayoutItem* item)
{
    const auto* label = item ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
    return label ? captionText(label->text()) : QString();
}

/// The label in front of `control` in `layout` or a layout nested in it.
QString captionInLayout(const QLayout* layout, const QWidget* control)
{
    if (!layout)
        return {};
    if (const int at = layout->indexOf(control); at >= 0) {
        if (const auto* grid = qobject_cast<const QGridLayout*>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
            return column > 0 ? labelText(grid->itemAtPosition(row, column - 1)) : QString();
        }
        if (const auto* rows = qobject_cast<const QFormLayout*>(layout)) {
            int row = -1;
            QFormLayout::ItemRole role = QFormLayout::SpanningRole;
            rows->getItemPosition(at, &row, &role);
            return role == QFormLayout::FieldRole ? labelText(rows->itemAt(row, QFormLayout::LabelRole)) : QString();
        }
        return at > 0 ? labelText(layout->itemAt(at - 1)) : QString();
    }
    for (int i = 0; i < layout->count(); ++i)
        if (QString found = captionInLayout(layout->itemAt(i)->layout(), control); !found.isEmpty())
            return found;
    return {};
}

} // namespace

QString captionBeside(const QWidget* control)
{
    const QWidget* window = control ? control->window() : nullptr;
    if (!window)
        return {};
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == control)
            return captionText(label->text());
    // A box sharing a row with its buttons is captioned where the row is.
    for (const QWidget* w = control; w != window && w->parentWidget(); w = w->parentWidget())
        if (QString found = captionInLayout(w->parentWidget()->layout(), w); !found.isEmpty())
            return found;
    return {};
}

QString boundCaption(const QWidget* window, const data::Field& field)
{
    if (!window)
        return {};
    for (const DBEdit* e : window->findChildren<DBEdit*>())
        if (e->field() == &field)
            if (QString caption = captionBeside(e); !caption.isEmpty())
                return caption;
    return {};
}

void DBEdit::setMaxLength(int length)
{
    m_maxLength = length;
    load();
}

void DBEdit::load()
{
    // A load already waiting for a box the user cannot type into reads the field as it is then.
    if (m_loadQueued && isReadOnly())
        return;
    // A box the user cannot type into shows what the field holds when it is next painted: the
    // totals of a document change at every line, and many lines come in one go from an import.
    if (isReadOnly() && !hasFocus()) {
        if (!m_loadQueued) {
            m_loadQueued = true;
            QMetaObject::invokeMethod(this, &DBEdit::loadNow, Qt::QueuedConnection);
        }
        return;
    }
    loadNow();
}

QString DBEdit::text() const
{
    if (m_loadQueued)
        const_cast<DBEdit*>(this)->loadNow();
    return MaskEdit::text();
}

void DBEdit::loadNow()
{
    m_loadQueued = false;
    if (keepsPending(this, m_modified, m_link))
        return;
    m_loading = true;
    const data::Field* f = field();
    if (f && editMask().isEmpty() && !f->editMask().isEmpty())
        setEditMask(f->editMask());
    // Not the field's size: a longer paste would be cut without a word, where writing it refuses it
    // with a message naming the field.
    if (editMask().isEmpty())
        QLineEdit::setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
    const int cursor = cursorPosition();
    const QString shown = !f ? QString() : hasFocus() ? f->editText() : f->displayText();
    // A box out of focus that already shows the value is left alone: a document's totals change a
    // few of the header's boxes at every line, and each box laid out again costs more than the line.
    if (!hasFocus() && shown == MaskEdit::text()) {
        m_modified = false;
        m_loading = false;
        return;
    }
    MaskEdit::setText(shown);
    if (hasFocus())
        setCursorPosition(
            !editMask().isEmpty() && isBlank() ? 0 : cursor); // typing into a blank mask starts at its first place
    m_modified = false;
    m_loading = false;
}

bool DBEdit::writeToField()
{
    return writePending(
        this, m_link, m_modified, [this](data::Field& f) { f.setEditText(text(), editMask()); }, [this] { load(); },
        true);
}

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly() && keyRefused(m_link, event))
        return;
    if (!isReadOnly() && event->key() == Qt::Key_Escape && m_modified) {
        m_modified = false;
        load();
    }
    MaskEdit::keyPressEvent(event);
}

void DBEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!isReadOnly() && !event->commitString().isEmpty() && !m_link.fieldName().isEmpty() && !startEdit(m_link))
        return;
    MaskEdit::inputMethodEvent(event);
    if (!event->commitString().isEmpty())
        m_modified = true;
}

void DBEdit::focusInEvent(QFocusEvent* event)
{
    MaskEdit::focusInEvent(event);
    if (m_modified)
        return;
    load(); // the edit text while focused
    // Reached by Tab or Enter, a box is selected whole as Qt does, so what is typed replaces its value
    // (a barcode filled in from the code) instead of being added to it.
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) &&
        !isBlank())
        selectAll();
}

void DBEdit::focusOutEvent(QFocusEvent* event)
{
    MaskEdit::focusOutEvent(event);
    if (writeToField())
        load(); // the display text again
}

void DBEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    MaskEdit::mouseDoubleClickEvent(event);
    ui::guarded([this] { emit dblClicked(); });
}

// --- DBMemo ----------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    ui::setKind(this, ui::Kind::Memo);
    m_link.onChange = [this] { load(); };
    m_link.onFocus = [this] { setFocus(); };
    m_link.onUpdateData = writePendingHook(
        this, m_modified, [this] { m_link.field()->setEditText(toPlainText()); }, [this] { load(); });
    m_link.onCancel = [this] { m_modified = false; };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (hasFocus())
            m_modified = true;
    });
}

void DBMemo::load()
{
    if (keepsPending(this, m_modified, m_link))
        return;
    const data::Field* f = m_link.field();
    const QString text = f ? f->asString() : QString();
    if (text != toPlainText())
        setPlainText(text);
    m_modified = false;
}

bool DBMemo::writeToField()
{
    return writePending(
        this, m_link, m_modified, [this](data::Field& f) { f.setEditText(toPlainText()); }, [this] { load(); }, false);
}

void DBMemo::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly() && keyRefused(m_link, event))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    writeToField();
}

// --- DBCheckBox ------------------------------------------------------------------------------

DBCheckBox::DBCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setProperty("enterMovesFocus", true);
    m_link.onChange = [this] { load(); };
    m_link.onFocus = [this] { setFocus(); };
}

void DBCheckBox::setValues(const QString& checked, const QString& unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    load();
}

void DBCheckBox::load()
{
    const data::Field* f = m_link.field();
    setChecked(f && f->asString() == m_checked);
}

void DBCheckBox::nextCheckState()
{
    if (m_link.fieldName().isEmpty()) {
        QCheckBox::nextCheckState();
        return;
    }
    if (!startEdit(m_link))
        return;
    const bool now = !isChecked();
    if (ui::guarded([&] { m_link.field()->setAsString(now ? m_checked : m_unchecked); }))
        setChecked(now);
    else
        load();
}

// --- DBRadioGroup ----------------------------------------------------------------------------

DBRadioGroup::DBRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this)), m_grid(new QGridLayout(this))
{
    setProperty("enterMovesFocus", true);
    m_group->setExclusive(true);
    m_link.onChange = [this] { load(); };
    m_link.onFocus = [this] { setFocus(); };
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { onButton(id); });
}

void DBRadioGroup::setItems(const QStringList& captions, const QStringList& values)
{
    m_captions = captions;
    m_values = values;
    rebuild();
}

void DBRadioGroup::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    rebuild();
}

void DBRadioGroup::rebuild()
{
    const auto buttons = m_group->buttons();
    for (QAbstractButton* b : buttons) {
        m_group->removeButton(b);
        delete b;
    }
    const int rows = int((m_captions.size() + m_columns - 1) / m_columns);
    for (int i = 0; i < m_captions.size(); ++i) {
        auto* b = new QRadioButton(m_captions[i], this);
        b->setObjectName(objectName() + QStringLiteral("_%1").arg(i));
        m_group->addButton(b, i);
        m_grid->addWidget(b, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
    }
    load();
}

QString DBRadioGroup::value() const
{
    const int i = itemIndex();
    if (i < 0)
        return {};
    return i < m_values.size() ? m_values[i] : m_captions.value(i);
}

int DBRadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void DBRadioGroup::setItemIndex(int index)
{
    if (index < 0 || index >= m_captions.size()) {
        m_group->setExclusive(false);
        if (QAbstractButton* b = m_group->checkedButton())
            b->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    m_group->button(index)->setChecked(true);
}

void DBRadioGroup::load()
{
    if (m_link.fieldName().isEmpty())
        return;
    const data::Field* f = m_link.field();
    const QString v = f ? f->asString() : QString();
    const QStringList& values = m_values.isEmpty() ? m_captions : m_values;
    setItemIndex(f ? int(values.indexOf(v)) : -1);
}

void DBRadioGroup::onButton(int index)
{
    if (m_readOnly) {
        load();
        return;
    }
    if (!m_link.fieldName().isEmpty()) {
        const int before = [&] {
            const data::Field* f = m_link.field();
            const QStringList& values = m_values.isEmpty() ? m_captions : m_values;
            return f ? int(values.indexOf(f->asString())) : -1;
        }();
        if (!startEdit(m_link) ||
            !ui::guarded([&] { m_link.field()->setAsString(m_values.value(index, m_captions.value(index))); })) {
            setItemIndex(before);
            return;
        }
    }
    ui::guarded([this] { emit clicked(); });
}

// --- DBComboBox ------------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(NoInsert);
    setProperty("enterMovesFocus", true);
    m_link.onChange = [this] { load(); };
    m_link.onFocus = [this] { setFocus(); };
    m_link.onUpdateData = writePendingHook(
        this, m_modified, [this] { m_link.field()->setEditText(currentText()); }, [this] { load(); });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_loading)
            m_modified = true;
    });
    connect(this, &QComboBox::activated, this, [this] {
        if (!startEdit(m_link)) {
            load();
            return;
        }
        m_modified = true;
        writeToField();
    });
}

void DBComboBox::setFixedList(bool on)
{
    setEditable(!on);
}

void DBComboBox::load()
{
    if (keepsPending(this, m_modified, m_link))
        return;
    m_loading = true;
    const data::Field* f = m_link.field();
    const QString text = f ? f->asString() : QString();
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(findText(text));
    m_modified = false;
    m_loading = false;
}

bool DBComboBox::writeToField()
{
    return writePending(
        this, m_link, m_modified, [this](data::Field& f) { f.setEditText(currentText()); }, [this] { load(); }, false);
}

void DBComboBox::keyPressEvent(QKeyEvent* event)
{
    if (isEditable() && keyRefused(m_link, event))
        return;
    QComboBox::keyPressEvent(event);
}

void DBComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    writeToField();
}

// --- DBLookupComboBox ------------------------------------------------------------------------

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setProperty("enterMovesFocus", true);
    m_link.onChange = [this] { load(); };
    m_link.onFocus = [this] { setFocus(); };
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant key = itemData(index);
        data::Field* f = m_link.field();
        if (!f || !startEdit(m_link)) {
            load();
            return;
        }
        if (key.toString() == f->asString())
            return;
        // A refused key has been shown; the box goes back to the field's value.
        if (!ui::guarded([&] { f->setAsString(key.toString()); }))
            load();
    });
}

namespace {

/// What a person reads when a box's list could not be read: the list named by the box's caption,
/// else by its field.
QString listUnreadMessage(const QWidget& box, const QString& fieldLabel, const QString& reason)
{
    QString caption = captionBeside(&box);
    if (caption.isEmpty())
        caption = fieldLabel;
    caption.remove(QLatin1Char(':')).remove(QChar(0xFF1A));
    return QStringLiteral("「%1」的選項無法讀取, 清單暫時空白, 其他資料仍可輸入..!\n%2").arg(caption.trimmed(), reason);
}

} // namespace

void DBLookupComboBox::setList(data::ClientDataSet* list, const QString& keyField, const QString& listField)
{
    m_list = list;
    m_keyField = keyField;
    m_listField = listField;
    fill();
}

void DBLookupComboBox::fill()
{
    const QSignalBlocker quiet(this);
    clear();
    if (!m_list)
        return;
    ui::guarded([&] {
        try {
            // Rows added elsewhere meanwhile show; a set held in memory is taken as it is.
            if (!m_list->active())
                m_list->open();
            else if (m_list->provider())
                m_list->refresh();
            const data::Field* key = m_list->fieldByName(m_keyField);
            const data::Field* name = m_list->fieldByName(m_listField);
            data::forEachRow(*m_list, [&] { addItem(name->asString(), key->asString()); });
        } catch (const db::Error& e) {
            // The list stays empty and the window usable. The person reads which list could not be
            // read, told once the box stands beside its caption (a window being built lays it out
            // after this).
            clear();
            const QString named = m_link.field() ? m_link.field()->displayLabel() : QString();
            QTimer::singleShot(0, this, [this, named, reason = e.message()] {
                ui::showMessage(listUnreadMessage(*this, named, reason));
            });
        }
    });
    load();
}

void DBLookupComboBox::load()
{
    const QSignalBlocker quiet(this);
    const data::Field* f = m_link.field();
    setCurrentIndex(f && !f->isNull() ? findData(f->asString()) : -1);
}

void DBLookupComboBox::showPopup()
{
    fill();
    QComboBox::showPopup();
}

// --- LookupCombo -----------------------------------------------------------------------------

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(NoInsert);
    setProperty("enterMovesFocus", true);
    lineEdit()->installEventFilter(this);
    m_link.onChange = [this] { load(); };
    m_link.onFocus = [this] { setFocus(); };
    m_link.onUpdateData = writePendingHook(
        this, m_modified, [this] { m_link.field()->setEditText(currentText()); }, [this] { load(); });
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (m_holding)
            return;
        if (!m_loading)
            m_modified = true;
        ui::guarded([&] { emit changed(text); });
    });
    connect(this, &QComboBox::activated, this, [this](int row) {
        // A choice from the list takes the row's key value.
        auto* model = qobject_cast<DataSetModel*>(this->model());
        data::ClientDataSet* set = model ? model->dataSet() : nullptr;
        if (!set)
            return;
        QString key;
        ui::guarded([&] {
            data::ClientDataSet::RowScope scope(*set, row);
            if (data::Field* f = set->findField(m_keyField))
                key = f->asString();
        });
        if (!m_link.fieldName().isEmpty() && !startEdit(m_link)) {
            load();
            return;
        }
        setEditText(key);
        m_modified = true;
        // A row taken from the list is a whole code: it is written at once, so that what follows
        // from it (a currency's rate, a party's name) shows and counts before the box is left. A code
        // completed while it is being typed waits for the box to be left.
        if (std::exchange(m_pickedFromList, false))
            writeToField();
    });
}

LookupCombo::~LookupCombo()
{
    // A list that outlives the box must not tell it of a read while its parts are going.
    if (QAbstractItemModel* list = model())
        list->disconnect(this);
}

namespace {

/// The heading of a list column the form gave none: what it holds, a code or a name, rather than
/// the column's name in the database.
QString listHeading(const QString& field)
{
    if (field.endsWith(QLatin1String("SNAME")))
        return QStringLiteral("簡稱");
    if (field.endsWith(QLatin1String("NAME")))
        return QStringLiteral("名稱");
    if (field.endsWith(QLatin1String("ID")) || field.endsWith(QLatin1String("NO")))
        return QStringLiteral("代號");
    return field;
}

} // namespace

void LookupCombo::setLookup(data::DataSource* source, const QString& keyField, const std::vector<GridColumn>& given)
{
    std::vector<GridColumn> columns = given;
    for (GridColumn& c : columns)
        if (c.title.isEmpty())
            c.title = listHeading(c.field);
    auto* model = new DataSetModel(this);
    model->setDataSource(source);
    model->setColumns(columns);
    auto* view = new QTableView(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    view->setAlternatingRowColors(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_keyField = keyField;
    const QString text = currentText();
    m_loading = true;
    setModel(model);
    setView(view);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // The list being read clears the box or makes it take its first row; the code in it stays.
    auto hold = [this] {
        m_held = {currentText(), lineEdit()->cursorPosition()};
        m_holding = true;
    };
    auto release = [this] {
        // No row taken by the box, or a change of its values would write that row's code in.
        if (currentIndex() >= 0 && itemText(currentIndex()) != m_held.first)
            setCurrentIndex(-1);
        if (currentText() != m_held.first) {
            setEditText(m_held.first);
            lineEdit()->setCursorPosition(m_held.second);
        }
        m_holding = false;
    };
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, hold);
    connect(model, &QAbstractItemModel::modelReset, this, release);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, hold);
    connect(model, &QAbstractItemModel::rowsInserted, this, release);
    int total = 0;
    for (int c = 0; c < int(columns.size()); ++c) {
        const int chars = columns[size_t(c)].width > 0 ? columns[size_t(c)].width : 10;
        const int w = fontMetrics().averageCharWidth() * chars + 12;
        view->setColumnWidth(c, w);
        total += w;
    }
    setEditText(text);
    m_loading = false;
}

void LookupCombo::setText(const QString& text)
{
    setEditText(text); // fires changed(), as a typed change does
}

void LookupCombo::load()
{
    if (m_link.fieldName().isEmpty() || keepsPending(this, m_modified, m_link))
        return;
    m_loading = true;
    const data::Field* f = m_link.field();
    setEditText(f ? f->asString() : QString());
    m_modified = false;
    m_loading = false;
}

bool LookupCombo::writeToField()
{
    return writePending(
        this, m_link, m_modified, [this](data::Field& f) { f.setEditText(currentText()); }, [this] { load(); }, true);
}

void LookupCombo::showPopup()
{
    bool allowed = true;
    if (beforeDropDown && !ui::guarded([&] { allowed = beforeDropDown(); }))
        allowed = false;
    if (!allowed)
        return;
    m_pickedFromList = false;
    // The completed part of a typed code stays selected, so that the next key replaces it.
    const int start = lineEdit()->selectionStart(), length = lineEdit()->selectedText().size();
    QComboBox::showPopup();
    // The list spans its columns, but not past the window it drops from nor the screen, and never
    // less than the box: a list the width of the screen hid what a click next to it was meant for.
    if (QWidget* popup = view()->window(); popup != window() && popup->isVisible()) {
        int columns = 24;
        if (const auto* table = qobject_cast<const QTableView*>(view()))
            for (int c = 0; c < model()->columnCount(); ++c)
                columns += table->columnWidth(c);
        const QRect area = screen()->availableGeometry();
        const int widest = qMin(area.width(), qMax(width(), window()->width()));
        QRect at = popup->geometry();
        at.setWidth(qBound(width(), columns, widest));
        at.moveLeft(qBound(area.left(), mapToGlobal(QPoint(0, 0)).x(), area.right() + 1 - at.width()));
        popup->setGeometry(at);
    }
    if (start >= 0 && lineEdit()->selectedText().isEmpty())
        lineEdit()->setSelection(start, length);
    followText();
}

void LookupCombo::readListBeforeDropDown(data::ClientDataSet* list, ListRead how)
{
    beforeDropDown = [list, how] {
        if (!list->active())
            list->open();
        else if (how == ListRead::EachDropDown)
            list->refresh();
        return true;
    };
}

void LookupCombo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (!m_link.fieldName().isEmpty() && !startEdit(m_link))
            return;
        setEditText(QString());
        m_modified = true;
        return;
    }
    if (keyRefused(m_link, event))
        return;
    QComboBox::keyPressEvent(event);
    if (event->matches(QKeySequence::Paste)) {
        // A pasted code is a whole one, as a row taken from the list is.
        hidePopup();
        writeToField();
        return;
    }
    if (m_autoDropDown && changesText(event) && !view()->isVisible())
        showPopup();
    else if (changesText(event) && view()->isVisible())
        followText();
}

void LookupCombo::leaveListByKey(const QKeyEvent& key, bool takeRow)
{
    // A code the list lacks stays as typed rather than taking no row, which would clear it.
    const QModelIndex row = takeRow ? view()->currentIndex() : QModelIndex();
    hidePopup();
    if (row.isValid() && row.row() != currentIndex())
        setCurrentIndex(row.row());
    if (row.isValid()) {
        m_pickedFromList = true;
        emit activated(row.row());
    }
    // The key then does what it does in a closed box, so that typing goes on in the next one
    // rather than into the list.
    QKeyEvent again(QEvent::KeyPress, key.key(), key.modifiers(), key.text());
    QCoreApplication::sendEvent(this, &again);
}

void LookupCombo::followText()
{
    // Enter in the list takes its current row, so that row is the one the typed code leads to.
    const int row = currentText().isEmpty() ? -1 : findText(currentText(), Qt::MatchStartsWith);
    view()->setCurrentIndex(row < 0 ? QModelIndex() : model()->index(row, modelColumn()));
}

void LookupCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (view()->isVisible())
        return; // the focus went to the list, not away
    writeToField();
    ui::guarded([this] { emit exited(); });
}

bool LookupCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress && changesText(static_cast<QKeyEvent*>(event))) {
        // The list dropped down at the first key typed; the keys after it go on into the code, not
        // into the list's own search, which would leave the code at the first match of that key.
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    if (watched == view() && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // The press reaches the list as an override and again as a press, not always both:
            // whichever comes first acts, the other finds the list closed. Tab leaves the code as
            // typed, for the box's own check, rather than taking the row the mouse rests on.
            if (view()->isVisible())
                leaveListByKey(*key, enter);
            return true;
        }
    }
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease)
        m_pickedFromList = true; // the list takes the row under the mouse next
    if (watched == lineEdit() && event->type() == QEvent::ContextMenu) {
        // The menu's paste writes its code at once, as the paste key does.
        std::unique_ptr<QMenu> menu(lineEdit()->createStandardContextMenu());
        for (QAction* action : menu->actions())
            if (action->objectName() == QLatin1String("edit-paste"))
                connect(action, &QAction::triggered, this, [this] { writeToField(); });
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        ui::guarded([this] { emit dblClicked(); });
        return true;
    }
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (keyRefused(m_link, key))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

// --- SearchEdit ------------------------------------------------------------------------------

SearchEdit::SearchEdit(QWidget* parent) : QLineEdit(parent)
{
    m_link.onChange = [this] { load(); };
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        data::ClientDataSet* set = m_link.dataSet();
        if (!set || !m_link.active() || m_link.fieldName().isEmpty() || text.isEmpty())
            return;
        ui::guarded([&] { set->locate(m_link.fieldName(), text, m_options); });
    });
}

void SearchEdit::load()
{
    if (hasFocus())
        return;
    const data::Field* f = m_link.field();
    if (!f && !m_link.fieldName().isEmpty())
        return;
    setText(!f ? QString() : m_link.canModify() ? f->editText() : f->displayText());
    selectAll();
}

} // namespace widgets
