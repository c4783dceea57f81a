#include "platform/ui/Dialogs.h"

#include "platform/Errors.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/EditMask.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Form.h"
#include "platform/ui/Mdi.h"
#include "platform/ui/TypeAhead.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

namespace ui {

namespace {

const char* const kServiceProperty = "tallyvoDialogService";

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString buttonText(Button button);

/// The control that takes the keys back in `window`: one the window gave them meanwhile (a refused box
/// taking them back) keeps them; else the first of `chain` (the control that had them, then its parents)
/// still shown that takes keys, a parent only if it takes the focus itself (a grid, not its viewport).
QWidget* keysTarget(QWidget* window, const QList<QPointer<QWidget>>& chain)
{
    if (QWidget* chosen = window->focusWidget();
        chosen && chosen != window && chosen->isVisible() && chosen->isEnabled())
        return chosen;
    return keysTaker(chain, window);
}

/// Hands the keys back once more when the window under a closed dialog is next activated. A window
/// manager activates it only after what followed the dialog ran, and that may take the control away
/// (a record cancelled takes its line's cell editor): the toolkit would then give the keys to the
/// window's first control (the main window's side strip), where the form's keys go nowhere.
class KeysOnActivation final : public QObject {
  public:
    KeysOnActivation(QWidget* window, QList<QPointer<QWidget>> chain) : QObject(window), m_chain(std::move(chain))
    {
        // Only the last dialog's control counts.
        for (QObject* child : window->children())
            if (auto* earlier = dynamic_cast<KeysOnActivation*>(child); earlier && earlier != this)
                earlier->deleteLater();
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowActivate || watched != parent())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
            return false;
        // Sent once the window is the active one and before the toolkit picks its focused control.
        if (QWidget* target = keysTarget(window, m_chain))
            target->setFocus(Qt::ActiveWindowFocusReason);
        window->removeEventFilter(this);
        deleteLater();
        return false;
    }

  private:
    QList<QPointer<QWidget>> m_chain;
};

/// Puts the keyboard back where the user was typing once a dialog closes: without it the window
/// manager may leave no widget focused, or hand the keys to the main window's first control, and the
/// form's keys (F8 to save) would go nowhere. A control gone or hidden meanwhile (a grid's cell
/// editor) hands them to the nearest of its parents that takes them; a window closed meanwhile, or
/// one under another dialog still open, is left as it is.
class FocusReturn {
  public:
    explicit FocusReturn(const QWidget* owner = nullptr)
    {
        QWidget* focused = QApplication::focusWidget();
        // Between two dialogs no window is active yet: the control its owner's window gives the keys
        // to once it is active stands for them.
        if (!focused) {
            QWidget* window = owner ? owner->window() : QApplication::activeWindow();
            focused = window && window->focusWidget() ? window->focusWidget() : window;
        }
        m_chain = keysChain(focused);
    }
    ~FocusReturn()
    {
        if (m_chain.isEmpty())
            return;
        QWidget* window = m_chain.constLast();
        if (!window || !window->isVisible())
            return;
        if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
            return;
        QWidget* target = keysTarget(window, m_chain);
        // A form in a work area is its window's active child again, so that the form's keys reach it.
        for (QWidget* w = target; w; w = w->parentWidget())
            if (qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
                activateForm(w);
                break;
            }
        window->activateWindow();
        if (target)
            target->setFocus(Qt::OtherFocusReason);
        if (!window->isActiveWindow())
            returnKeysOnActivation(window);
        if (m_typeAhead)
            m_typeAhead->setKeysWindow(window);
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

    /// Runs the dialog; what is typed on as it closes follows the keys back.
    int exec(QDialog& dialog)
    {
        m_typeAhead.emplace(dialog, m_chain.isEmpty() ? nullptr : m_chain.constLast().data());
        return dialog.exec();
    }

  private:
    void returnKeysOnActivation(QWidget* window) { new KeysOnActivation(window, m_chain); }

    /// The focused control and its parents up to its window.
    QList<QPointer<QWidget>> m_chain;
    std::optional<TypeAheadWatch> m_typeAhead;
};

bool keptAbove(const QWidget* window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

/// A window of the program the person sees, as opposed to a tooltip, menu or the box being opened.
bool isShownWindow(const QWidget* w, const QWidget* except)
{
    if (w == except || !w->isWindow() || !w->isVisible())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::ToolTip && type != Qt::Popup && type != Qt::SplashScreen && type != Qt::Desktop;
}

/// The window a box or dialog belongs to: the active one, else the dialog in front, else a window kept
/// above the others. A window that is not active (just shown, or just after its previous box closed)
/// would otherwise leave the box without an owner, and the window manager would open it beneath.
QWidget* ownerWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (isShownWindow(w, nullptr) && keptAbove(w))
            return w;
    return nullptr;
}

/// While a window kept above the others is shown (the updater's), every box and dialog is kept above
/// too: a window manager stacks a dialog by its own flags, beneath such a window, whoever its owner is.
void keepAboveWithOwner(QWidget& dialog)
{
    const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    bool above = keptAbove(owner);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (int i = 0; !above && i < windows.size(); ++i)
        above = isShownWindow(windows[i], &dialog) && keptAbove(windows[i]);
    if (above)
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

class QtDialogService final : public DialogService {
  public:
    Button message(const MessageRequest& r) override
    {
        FocusReturn focus;
        QMessageBox box(qtIcon(r.icon), r.title, r.text, QMessageBox::NoButton, ownerWindow());
        keepAboveWithOwner(box);
        const std::pair<Button, QMessageBox::StandardButton> map[] = {
            {Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes}, {No, QMessageBox::No}};
        for (const auto& [ours, theirs] : map)
            if (r.buttons & ours)
                box.addButton(theirs)->setText(buttonText(ours));
        for (const auto& [ours, theirs] : map)
            if (r.defaultButton == ours)
                box.setDefaultButton(theirs);
        const int answer = focus.exec(box);
        for (const auto& [ours, theirs] : map)
            if (answer == theirs)
                return ours;
        return (r.buttons & Cancel) ? Cancel : (r.buttons & No) ? No : Ok;
    }

    std::optional<QString> input(const InputRequest& r) override
    {
        FocusReturn focus;
        QDialog d(ownerWindow());
        keepAboveWithOwner(d);
        d.setWindowTitle(r.caption);
        auto* layout = new QVBoxLayout(&d);
        layout->addWidget(new QLabel(r.prompt, &d));
        auto* edit = new QLineEdit(&d);
        const EditMask mask(r.mask);
        if (!mask.isEmpty()) {
            edit->setInputMask(mask.qtInputMask());
            edit->setText(mask.displayFromText(r.text));
        } else {
            edit->setMaxLength(r.maxLength);
            edit->setText(r.text);
        }
        if (r.secret)
            edit->setEchoMode(QLineEdit::Password);
        edit->selectAll();
        layout->addWidget(edit);
        auto* buttons = new QDialogButtonBox(&d);
        buttons->addButton(QStringLiteral("確定"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        layout->addWidget(buttons);
        d.setMinimumWidth(320);
        if (focus.exec(d) != QDialog::Accepted)
            return std::nullopt;
        return mask.isEmpty() ? edit->text() : mask.textFromDisplay(edit->displayText());
    }

    QString fileName(const FileRequest& r) override
    {
        FocusReturn focus;
        FileDialog d(ownerWindow(), r.title, r.purpose);
        keepAboveWithOwner(d);
        if (!r.directory.isEmpty())
            d.setDirectory(r.directory);
        d.setNameFilter(r.filter);
        d.setAcceptMode(r.mode == FileRequest::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(r.mode == FileRequest::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!r.defaultExt.isEmpty())
            d.setDefaultSuffix(r.defaultExt);
        if (!r.fileName.isEmpty())
            d.selectFile(r.fileName);
        if (focus.exec(d) != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().constFirst();
    }

    int execModal(QDialog& dialog) override
    {
        FocusReturn focus(dialog.parentWidget());
        keepAboveWithOwner(dialog);
        return focus.exec(dialog);
    }
};

QString buttonText(Button button)
{
    switch (button) {
    case Ok:
        return QStringLiteral("確定");
    case Cancel:
        return QStringLiteral("取消");
    case Yes:
        return QStringLiteral("是");
    case No:
        return QStringLiteral("否");
    case NoButton:
        break;
    }
    return {};
}

DialogService*& localService()
{
    static DialogService* service = nullptr;
    return service;
}

} // namespace

DialogService& dialogs()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const QVariant v = app->property(kServiceProperty);
        if (v.isValid() && v.value<quintptr>() != 0)
            return *reinterpret_cast<DialogService*>(v.value<quintptr>());
    }
    if (localService())
        return *localService();
    static QtDialogService real;
    return real;
}

void setDialogService(DialogService* service)
{
    localService() = service;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(kServiceProperty, QVariant::fromValue(reinterpret_cast<quintptr>(service)));
}

QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

namespace {
void box(Icon icon, const QString& title, const QString& text)
{
    dialogs().message({icon, title, text, Ok, Ok});
}
} // namespace

void showInformation(const QString& text, const QString& title)
{
    box(Icon::Information, title.isEmpty() ? QStringLiteral("訊息") : title, text);
}

void showWarning(const QString& text, const QString& title)
{
    box(Icon::Warning, title.isEmpty() ? QStringLiteral("警告") : title, text);
}

void refuse(const QString& text)
{
    showWarning(text);
    throw platform::SilentAbort();
}

void showError(const QString& text, const QString& title)
{
    box(Icon::Error, title.isEmpty() ? QStringLiteral("錯誤") : title, text);
}

void showMessage(const QString& text)
{
    box(Icon::None, applicationTitle(), text);
}

void showErrorBox(const QString& text)
{
    box(Icon::Error, applicationTitle(), text);
}

bool confirm(const QString& text, Button defaultButton, const QString& title, Icon icon)
{
    const MessageRequest r{icon, title.isEmpty() ? QStringLiteral("確認") : title, text, Yes | No, defaultButton};
    return dialogs().message(r) == Yes;
}

Button ask(const MessageRequest& request)
{
    return dialogs().message(request);
}

std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& text,
                                  const QString& mask)
{
    return dialogs().input({caption, prompt, text, mask, 255});
}

std::optional<QString> inputSecret(const QString& caption, const QString& prompt, int maxLength)
{
    InputRequest r{caption, prompt, {}, {}, maxLength};
    r.secret = true;
    return dialogs().input(r);
}

std::optional<QString> inputNewSecret(const QString& caption, const QString& prompt, const QString& againPrompt)
{
    auto first = inputSecret(caption, prompt);
    if (!first)
        return std::nullopt;
    if (first->isEmpty())
        refuse(QStringLiteral("密碼不可空白..!"));
    const auto second = inputSecret(caption, againPrompt);
    if (!second)
        return std::nullopt;
    if (*second != *first)
        refuse(QStringLiteral("兩次輸入的密碼不相同，密碼未變更..!"));
    return first;
}

namespace {

const QString kFolderSection = QStringLiteral("FOLDERS");

QString foldersIniPath()
{
    return os::programPath(QStringLiteral("MainErp.ini"));
}

} // namespace

QString lastFolder(const QString& purpose)
{
    const QString folder = os::IniFile(foldersIniPath()).readString(kFolderSection, purpose);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void rememberFolder(const QString& purpose, const QString& chosenFile)
{
    if (chosenFile.isEmpty() || purpose.isEmpty())
        return;
    const QString folder = QFileInfo(chosenFile).absolutePath();
    os::IniFile ini(foldersIniPath());
    if (ini.readString(kFolderSection, purpose) != folder)
        ini.writeString(kFolderSection, purpose, folder);
}

FileDialog::FileDialog(QWidget* parent, const QString& title, const QString& purpose)
    : QFileDialog(parent, title), m_purpose(purpose.isEmpty() ? title : purpose)
{
    // The toolkit's own dialog, the same on every desktop: a native one would neither start in the
    // remembered folder everywhere nor speak the program's language.
    setOption(QFileDialog::DontUseNativeDialog);
    setDirectory(lastFolder(m_purpose));
    setViewMode(QFileDialog::Detail);
    if (auto* list = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // The toolkit sizes the date column for a short American date; a date as this locale writes
        // it was cut to "16 De…".
        const QDateTime widest(QDate(2026, 12, 28), QTime(23, 58));
        const QFontMetrics metrics(list->font());
        int dateWidth = 0;
        for (const QLocale& locale : {QLocale(), QLocale::system()})
            dateWidth = qMax(dateWidth, metrics.horizontalAdvance(locale.toString(widest, QLocale::ShortFormat)));
        QHeaderView* header = list->header();
        header->resizeSection(3, dateWidth + metrics.horizontalAdvance(QStringLiteral("MM")));
        // The size column likewise fits a short size only ("21….KiB"): the widest size of each unit.
        int sizeWidth = 0;
        for (const QLocale& locale : {QLocale(), QLocale::system()})
            for (qint64 bytes = 1023; bytes < (qint64(1) << 50); bytes = bytes * 1024 + 1023)
                sizeWidth = qMax(sizeWidth, metrics.horizontalAdvance(locale.formattedDataSize(bytes)));
        header->resizeSection(
            1, qMax(header->sectionSize(1), sizeWidth + metrics.horizontalAdvance(QStringLiteral("MM"))));
        header->resizeSection(2,
                              qMax(header->sectionSize(2), metrics.horizontalAdvance(QString(18, QLatin1Char('n')))));
        header->resizeSection(0,
                              qMax(header->sectionSize(0), metrics.horizontalAdvance(QString(30, QLatin1Char('M')))));
        // A kind's name is known only once the folder is read ("Excel 2007 spreadsheet"): each column
        // but the name then widens to what it shows.
        if (auto* files = findChild<QFileSystemModel*>())
            connect(files, &QFileSystemModel::directoryLoaded, list, [list] {
                const QFontMetrics shown(list->font());
                const QAbstractItemModel* rows = list->model();
                for (int c = 1; c < list->header()->count(); ++c) {
                    int width = list->header()->sectionSize(c);
                    for (int r = 0; r < rows->rowCount(list->rootIndex()); ++r)
                        width = qMax(width,
                                     shown.horizontalAdvance(rows->index(r, c, list->rootIndex()).data().toString()) +
                                         shown.horizontalAdvance(QStringLiteral("MM")));
                    list->header()->resizeSection(c, width);
                }
                // The window widens, within its screen, so that the last column is not left past the edge.
                QWidget* window = list->window();
                const int over = list->header()->length() - list->viewport()->width();
                const QScreen* screen = window->screen();
                if (over > 0 && screen)
                    window->resize(qMin(window->width() + over + 2, screen->availableGeometry().width()),
                                   window->height());
            });
    }
    resize(qMax(width(), 900), qMax(height(), 520));
}

int FileDialog::run()
{
    const int result = dialogs().execModal(*this);
    if (result == QDialog::Accepted && !selectedFiles().isEmpty())
        rememberFolder(m_purpose, selectedFiles().constFirst());
    return result;
}

QString chooseFile(FileRequest request)
{
    if (request.purpose.isEmpty())
        request.purpose = request.title;
    if (request.directory.isEmpty())
        request.directory = lastFolder(request.purpose);
    QString chosen = dialogs().fileName(request);
    rememberFolder(request.purpose, chosen);
    return chosen;
}

QString saveFileName(const QString& title, const QString& filter, const QString& defaultExt, const QString& fileName,
                     const QString& purpose)
{
    FileRequest r;
    r.mode = FileRequest::Save;
    r.title = title;
    r.filter = filter;
    r.defaultExt = defaultExt;
    r.fileName = fileName;
    r.purpose = purpose;
    return chooseFile(r);
}

QString openFileName(const QString& title, const QString& filter, const QString& defaultExt, const QString& purpose)
{
    FileRequest r;
    r.mode = FileRequest::Open;
    r.title = title;
    r.filter = filter;
    r.defaultExt = defaultExt;
    r.purpose = purpose;
    return chooseFile(r);
}

int execModal(QDialog* dialog)
{
    QPointer<QDialog> guard(dialog);
    struct Free {
        QPointer<QDialog>& d;
        ~Free()
        {
            if (d)
                d->deleteLater();
        }
    } free{guard};
    return dialogs().execModal(*dialog);
}

} // namespace ui
