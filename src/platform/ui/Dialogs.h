#pragma once

#include <QString>
#include <optional>

class QDialog;

namespace ui {

enum class Icon { None, Information, Warning, Error, Question };

enum Button : int { NoButton = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };

/// One message box as the caller asks for it; the service decides how it is shown or answered.
struct MessageRequest {
    Icon icon = Icon::None;
    QString title;
    QString text;
    int buttons = Ok; ///< a combination of Button values
    Button defaultButton = Ok;
};

/// A one-line input box: caption, prompt, pre-selected text, optional edit mask, 確定/取消.
struct InputRequest {
    QString caption;
    QString prompt;
    QString text;
    QString mask; ///< the platform's edit-mask syntax ("!0000/99/99;1;_"), empty for none
    int maxLength = 255;
    bool secret = false; ///< the typed text is shown masked, as a password is
};

/// An open or save file dialog; a cancel gives "".
struct FileRequest {
    enum Mode { Open, Save } mode = Open;
    QString title;
    QString filter;     ///< "Excel (*.xls);;All (*)"
    QString defaultExt; ///< appended to a chosen name without extension, e.g. "xls"
    QString directory;  ///< empty: the folder last used for the purpose
    QString fileName;
    QString purpose; ///< what the file is for ("EXPORT", "BACKUP"); the title when empty
};

/// The folder a file for this purpose was last chosen in; the home folder before the first.
QString lastFolder(const QString& purpose);
/// Remembers the folder of a chosen file for its purpose; an empty path (a cancel) changes nothing.
void rememberFolder(const QString& purpose, const QString& chosenFile);
/// Shows the request's dialog through the service, starting in the folder last used for its
/// purpose, and remembers the folder of the file chosen; "" when cancelled.
QString chooseFile(FileRequest request);

/// The one door to every message box, input box, file dialog and modal dialog. Tests install a
/// scripted service that answers from a script, so no nested event loop ever runs in a test.
class DialogService {
  public:
    virtual ~DialogService() = default;
    virtual Button message(const MessageRequest& request) = 0;
    /// The entered text, or nothing when cancelled.
    virtual std::optional<QString> input(const InputRequest& request) = 0;
    virtual QString fileName(const FileRequest& request) = 0;
    /// Runs a modal dialog and returns its result code.
    virtual int execModal(QDialog& dialog) = 0;
};

/// The service in use: the installed one, else the one that shows real Qt dialogs. A library loaded
/// at run time finds the host's service through the application object, so its boxes go the same way.
DialogService& dialogs();

/// Installs a service (not owned); nullptr goes back to real dialogs.
void setDialogService(DialogService* service);

/// The title of plain and error boxes: the application's display name.
QString applicationTitle();

/// OK box with the information icon; title "訊息" unless given.
void showInformation(const QString& text, const QString& title = {});
/// OK box with the warning icon; title "警告" unless given.
void showWarning(const QString& text, const QString& title = {});
/// A refusal: the warning box with the text, then platform::SilentAbort.
[[noreturn]] void refuse(const QString& text);
/// OK box with the error icon; title "錯誤" unless given.
void showError(const QString& text, const QString& title = {});
/// OK box without icon, titled with the application title.
void showMessage(const QString& text);
/// The standard error box of the dispatcher: error icon, OK, application title.
void showErrorBox(const QString& text);

/// Yes/No question; true only for Yes. Title "確認" unless given; the caller picks the default.
bool confirm(const QString& text, Button defaultButton = No, const QString& title = {}, Icon icon = Icon::Question);

/// Any box with the caller's buttons; returns the button chosen.
Button ask(const MessageRequest& request);

/// Input box; nothing when cancelled.
std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& text = {},
                                  const QString& mask = {});

/// Input box whose typed text is masked; nothing when cancelled.
std::optional<QString> inputSecret(const QString& caption, const QString& prompt, int maxLength = 64);
/// A new password, typed twice; nothing when either box is cancelled. An empty text or two
/// different texts are refused (a warning, then platform::SilentAbort).
std::optional<QString> inputNewSecret(const QString& caption, const QString& prompt, const QString& againPrompt);

/// Save dialog (chooseFile); "" when cancelled.
QString saveFileName(const QString& title, const QString& filter, const QString& defaultExt = {},
                     const QString& fileName = {}, const QString& purpose = {});
/// Open dialog (chooseFile); "" when cancelled.
QString openFileName(const QString& title, const QString& filter, const QString& defaultExt = {},
                     const QString& purpose = {});

/// Runs a dialog modally through the service. Its results stay readable after return; the dialog
/// frees itself once control is back in the event loop (after the caller's handler ends).
int execModal(QDialog* dialog);

} // namespace ui
