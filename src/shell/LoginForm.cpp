#include "shell/LoginForm.h"

#include "core/ChineseConvert.h"
#include "core/ConnectionConfig.h"
#include "core/Globals.h"
#include "core/HostInfo.h"
#include "core/MorvaneDataMod.h"
#include "platform/db/Error.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "shell/LoginCheck.h"
#include "shell/Program.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <cstdio>

namespace shell {

namespace {

QString connectFailure(const db::Connection& connection, const db::Error& e)
{
    const db::Params& params = connection.params();
    const QString user = params.value(QStringLiteral("User_Name"));
    // "u" connects as the owner from the administrator's file: a refused password is mended there.
    QString ownerSource;
    if (core::TMorvaneDataMod::upgradeRequested())
        if (const std::optional<db::Params> owner = core::ownerConnectionParams(os::programDir());
            owner && owner->value(QStringLiteral("User_Name")).compare(user, Qt::CaseInsensitive) == 0 &&
            owner->value(QStringLiteral("Password")) == params.value(QStringLiteral("Password")))
            ownerSource = core::ownerPasswordSource(os::programDir());
    return connectFailureText(e, user, connection.databasePath(), ownerSource);
}

} // namespace

TLoginForm::TLoginForm(QWidget* parent) : ui::Form(parent, ui::FormKind::Modal)
{
    setObjectName(QStringLiteral("LoginForm"));
    setCaption(QStringLiteral("系統登入"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // An open log-in tells the update program that the program has already been started again.
    new os::WindowClassServer(QStringLiteral("TLoginForm"), this, this);

    userLabel = new QLabel(QStringLiteral("帳    號:"), this);
    userLabel->setObjectName(QStringLiteral("Label1"));
    passwordLabel = new QLabel(QStringLiteral("密    碼:"), this);
    passwordLabel->setObjectName(QStringLiteral("Label2"));
    Ed_Userid = new QLineEdit(this);
    Ed_Userid->setObjectName(QStringLiteral("Ed_Userid"));
    Ed_Password = new QLineEdit(this);
    Ed_Password->setObjectName(QStringLiteral("Ed_Password"));
    Ed_Password->setEchoMode(QLineEdit::Password);
    versionLabel = new QLabel(QStringLiteral("V1.00  "), this);
    versionLabel->setObjectName(QStringLiteral("Label4"));
    versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LogInButton = new QPushButton(QStringLiteral("登   入"), this);
    LogInButton->setObjectName(QStringLiteral("LogInButton"));
    LogInButton->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(32, 28, 32, 16);
    grid->setHorizontalSpacing(12);
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(Ed_Userid, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(Ed_Password, 1, 1);
    grid->addWidget(LogInButton, 2, 1, Qt::AlignRight);
    grid->addWidget(versionLabel, 3, 0, 1, 2);
    setFixedSize(380, 200);

    connect(LogInButton, &QPushButton::clicked, this, ui::guard([this] { LogInButtonClick(); }));
    Ed_Userid->setFocus();
}

TLoginForm* TLoginForm::connected()
{
    auto* form = new TLoginForm(nullptr);
    form->create();
    if (!form->m_databaseLeftBehind)
        return form;
    form->deleteLater();
    return nullptr;
}

bool TLoginForm::Execute()
{
    TLoginForm* form = connected();
    return form && ui::execModal(form) == QDialog::Accepted;
}

std::unique_ptr<core::TMorvaneDataMod> TLoginForm::logIn()
{
    TLoginForm* form = connected();
    // The dialog is freed later, in the event loop: its module is taken before.
    if (!form || ui::execModal(form) != QDialog::Accepted || !form->m_dataMod)
        return nullptr;
    std::unique_ptr<core::TMorvaneDataMod> module(form->m_dataMod);
    form->m_dataMod = nullptr;
    module->setParent(nullptr);
    return module;
}

void TLoginForm::ensureServer()
{
    const QString dir = os::programDir();
    if (core::databaseServed(core::connectionParams(dir)))
        return;
    // No server and no embedded engine: point the user at the installation and wait for nothing.
    move(x(), 0);
    core::offerServerInstallation(dir);
}

void TLoginForm::onCreate()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    core::restrictDefaultsFile(os::programDir());
    ensureServer();
    m_dataMod = new core::TMorvaneDataMod(this);
    core::MorvaneDataMod = m_dataMod;
    try {
        m_dataMod->connection.open(); // runs the connect-time steps, loads the company title
        setCaption(core::programTitle());
        if (core::TMorvaneDataMod::upgradeRequested())
            reportUpgrade();
    } catch (const db::Error& e) {
        const QString failure = connectFailure(m_dataMod->connection, e);
        if (core::TMorvaneDataMod::upgradeRequested())
            std::fprintf(stderr, "%s\n", qPrintable(failure));
        ui::showErrorBox(failure); // the dialog still shows; each attempt tries again
    }
    // The clerk has been told to ask for "u" (or to update the program); nobody logs in to a structure
    // other than the program's, and the program ends as a refusal does, for the script that started it.
    const core::UpgradeResult& upgrade = m_dataMod->lastConnect().upgrade;
    m_databaseLeftBehind = upgrade.leftBehind();
    if (upgrade.leftBehind() || (core::TMorvaneDataMod::upgradeRequested() && upgrade.undone()))
        setExitStatus(1);
    m_dataMod->connection.close();
}

// The administrator who started the program with "u" learns what it did to the database, on the
// terminal (scripts, remote sessions) and on screen.
void TLoginForm::reportUpgrade()
{
    const QString text = core::upgradeReport(m_dataMod->lastConnect().upgrade, m_dataMod->connection.databasePath());
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
    if (m_dataMod->lastConnect().upgrade.needsOwner) {
        // Only the owner may change the structure: the administrator at a clerk's PC types the
        // owner's password here, and this connection alone goes on as the owner.
        db::Connection& connection = m_dataMod->connection;
        const QString owner =
            connection.scalar(QStringLiteral("SELECT TRIM(MON$OWNER) FROM MON$DATABASE")).toString().trimmed();
        const std::optional<QString> password = ui::inputSecret(
            QStringLiteral("資料庫結構更新"), QStringLiteral("%1\r\n資料庫擁有者 %2 的密碼:").arg(text, owner));
        if (!password || password->isEmpty())
            return;
        db::Params params = connection.params();
        params.setValue(QStringLiteral("User_Name"), owner);
        params.setValue(QStringLiteral("Password"), *password);
        params.setValue(QStringLiteral("RoleName"), QString());
        connection.close();
        connection.setParams(params);
        connection.open(); // the upgrade runs again, as the owner
        if (!m_dataMod->lastConnect().upgrade.needsOwner)
            reportUpgrade();
        return;
    }
    const core::UpgradeResult& upgrade = m_dataMod->lastConnect().upgrade;
    if (upgrade.failed() && !upgrade.programOutdated)
        return; // the connect has shown the server's message already
    if (upgrade.programOutdated || upgrade.incomplete)
        ui::showWarning(text);
    else
        ui::showInformation(text);
}

void TLoginForm::onShow()
{
    const QString version = core::GetVersionText();
    QFile info(os::programDir() + QStringLiteral("/version.info"));
    if (info.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        info.write((version + QLatin1Char('\n')).toUtf8());
    versionLabel->setText(version);
    core::sVersionText = version;
    // Without a window manager (or behind the start-up notice) the dialog would not get the keys typed.
    activateWindow();
    Ed_Userid->setFocus();
    if (core::iGBMode == 1) {
        setCaption(core::Big2GB(caption()));
        for (QLabel* label : findChildren<QLabel*>()) {
            label->setText(core::Big2GB(label->text()));
            label->setToolTip(core::Big2GB(label->toolTip()));
        }
    }
}

void TLoginForm::onKeyDown(ui::Key& key)
{
    if (!key.isEnter())
        return;
    QWidget* focused = QApplication::focusWidget();
    if (focused == Ed_Userid) {
        key.swallow();
        Ed_Password->setFocus();
    } else if (focused == Ed_Password) {
        key.swallow();
        LogInButtonClick();
    }
}

void TLoginForm::LogInButtonClick()
{
    db::Connection& connection = m_dataMod->connection;
    const QString userId = Ed_Userid->text();
    std::optional<LoginUser> user;
    try {
        // Opening reconnects, so the connect-time steps run once more.
        const LoginAttempt attempt =
            attemptLogin(connection, userId, Ed_Password->text(), core::TMorvaneDataMod::LocalIP());
        if (attempt.waitSeconds > 0) {
            connection.close();
            ui::showWarning(QStringLiteral("此帳號登入失敗次數過多，請於 %1 秒後再試。").arg(attempt.waitSeconds));
            return;
        }
        user = attempt.user;
    } catch (const db::Error& e) {
        connection.close();
        ui::showErrorBox(connectFailure(connection, e)); // cannot connect: not a wrong attempt
        return;
    }
    if (user && user->mustChangePassword) {
        // Nobody works under the well-known initial password; without a new one the log-in stays open.
        bool changed = false;
        ui::guarded([&] { changed = chooseNewPassword(connection, user->employeeId); });
        if (!changed) {
            connection.close();
            return;
        }
    }
    if (user) {
        core::sLoginUser_id = Ed_Userid->text(); // as typed
        core::sLoginOrg_id = user->orgId;
        core::iLoginSeek_cost = user->seekCost;
    } else {
        ++m_failures;
        ui::showWarning(QStringLiteral("帳號或密碼錯誤!"));
    }
    // A log-in keeps its connection: the program goes on with it rather than attach again and repeat
    // the connect-time steps.
    if (!user)
        connection.close();
    if (user && userId.compare(QLatin1String("SA"), Qt::CaseInsensitive) == 0) {
        if (core::isShippedDefaultPassword(connection.params().value(QStringLiteral("Password"))))
            ui::showWarning(core::shippedPasswordWarning());
        for (const QString& warning : core::readablePasswordFileWarnings(os::programDir()))
            ui::showWarning(warning);
    }
    if (user)
        done(QDialog::Accepted);
    else if (m_failures >= 3)
        done(kAbort);
}

} // namespace shell
