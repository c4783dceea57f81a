#pragma once

#include <QString>
#include <memory>

namespace ui {
class Form;
}

namespace shell {

class TFormMainErp;

/// The program body up to the message loop: log-in, then the program's data module, then the main
/// window. Nothing (the program ends) when the log-in did not succeed.
std::unique_ptr<TFormMainErp> startProgram(const QStringList& arguments);

/// What the process ends with when the message loop itself ended well: 1 when the start left the
/// database as it was for a reason a script must see (a program older than the database, an upgrade
/// asked for by "u" that left work undone), else 0.
int exitStatus();
void setExitStatus(int status);

/// A registered form by its class-name text, any case; the error "無法建立視窗!\r\n類別 %s 尚未註冊"
/// for a name that is not registered.
ui::Form* CreateFormByClassName(const QString& className);

} // namespace shell
