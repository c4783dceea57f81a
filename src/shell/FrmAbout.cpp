/*
 * Shows the program's version and the maker's address, and lets an administrator start the index
 * tune-up. The constructor builds the widgets and connects them; the version text and the window's
 * position are set when the box is shown. The address label reacts through an event filter, the
 * two buttons through their click signals. The tune-up uses the connection given to the
 * constructor or, without one, the data module's.
 */
#include "shell/FrmAbout.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/Rights.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/Errors.h"
#include "platform/os/Host.h"
#include "platform/os/Process.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "shell/MainErpStartup.h"
#include "shell/TuneUp.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

QString GetVersionText()
{
    return QStringLiteral(" Ver ") + os::programVersionText();
}

// A null connection is accepted and kept as it is; the data module is looked up only when the
// tune-up is started, so the box can be built before the module exists.
TFormAbout::TFormAbout(QWidget* owner, db::Connection* connection)
    : ui::Form(owner, ui::FormKind::TopLevel), m_connection(connection)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("關於 Tallyvo"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(24);

    auto* left = new QVBoxLayout;
    logoLabel = new QLabel(this);
    logoLabel->setObjectName(QStringLiteral("Image1"));
    logoLabel->setAlignment(Qt::AlignCenter);
    const QString logo = os::programPath(QStringLiteral("bg_image/about.png"));
    // The picture is optional: without the file the name is drawn as styled text. A picture is
    // scaled to fit 160 by 160 with its proportions kept.
    if (QFileInfo::exists(logo))
        logoLabel->setPixmap(QPixmap(logo).scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        logoLabel->setText(
            QStringLiteral("<span style='font-size:28pt; font-weight:bold; color:#1E4FA0'>Tallyvo</span>"));
    logoLabel->setMinimumSize(180, 120);
    makerAddressLabel = new QLabel(makerAddress(), this);
    makerAddressLabel->setObjectName(QStringLiteral("Label7"));
    makerAddressLabel->setCursor(Qt::PointingHandCursor);
    makerAddressLabel->setStyleSheet(QStringLiteral("color: #1E4FA0; text-decoration: underline;"));
    // A QLabel has no clicked signal, so its mouse events are watched in eventFilter.
    makerAddressLabel->installEventFilter(this);
    ui::setKind(makerAddressLabel, ui::Kind::Label);
    left->addWidget(logoLabel, 1);
    left->addWidget(makerAddressLabel, 0, Qt::AlignHCenter);

    auto* right = new QVBoxLayout;
    auto* versionTitle = new QLabel(QStringLiteral("版本資訊:"), this);
    versionTitle->setObjectName(QStringLiteral("Label1"));
    ui::setKind(versionTitle, ui::Kind::Label);
    LabelVersion = new QLabel(this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    ui::setKind(LabelVersion, ui::Kind::Label);
    okButton = new QToolButton(this);
    okButton->setObjectName(QStringLiteral("SpeedButton1"));
    okButton->setText(QStringLiteral("確定"));
    okButton->setMinimumSize(90, 28);
    ui::setKind(okButton, ui::Kind::SpeedButton);
    tuneUpButton = new QToolButton(this);
    tuneUpButton->setObjectName(QStringLiteral("SpeedButton2"));
    tuneUpButton->setText(QStringLiteral("索引更新"));
    tuneUpButton->setAutoRaise(true);
    tuneUpButton->setCursor(Qt::PointingHandCursor);
    tuneUpButton->setMinimumSize(90, 28);
    ui::setKind(tuneUpButton, ui::Kind::SpeedButton);
    right->addWidget(versionTitle);
    right->addWidget(LabelVersion);
    right->addStretch(1);
    right->addWidget(okButton, 0, Qt::AlignRight);
    right->addWidget(tuneUpButton, 0, Qt::AlignRight);

    layout->addLayout(left);
    layout->addLayout(right, 1);

    connect(okButton, &QToolButton::clicked, this, ui::guard([this] { closeWindow(); }));
    connect(tuneUpButton, &QToolButton::clicked, this, ui::guard([this] { tuneUpIndexes(); }));
    resize(420, 220);
}

void TFormAbout::onShow()
{
    LabelVersion->setText(GetVersionText());
    // Both centres are subtracted to get the top left corner. With a free area of 1920 by 1040 at
    // 0,0 and a box of 420 by 220, that is 959,519 less 209,109, so the box moves to 750,410.
    // Without a screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormAbout::onClose(ui::CloseAction& action)
{
    // Closing asks for the form to be freed, so a pointer kept to it must not be used afterwards.
    action = ui::CloseAction::Free;
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still handed to the base filter after the address is opened, so the label's
    // normal handling is not cut off.
    if (watched == makerAddressLabel && event->type() == QEvent::MouseButtonRelease)
        ui::guarded([this] { openMakerAddress(); });
    return ui::Form::eventFilter(watched, event);
}

void TFormAbout::openMakerAddress()
{
    // The label's text is itself the address, so a friendlier caption there would change what is
    // opened.
    os::openUrl(makerAddressLabel->text());
}

void TFormAbout::closeWindow()
{
    close();
}

void TFormAbout::tuneUpIndexes()
{
    // The right is checked here and not by hiding the button, so a direct call to this method
    // meets the same check.
    if (!core::isAdministrator(core::sLoginUser_id, core::sLoginOrg_id)) {
        ui::showWarning(QStringLiteral("索引更新限系統管理者執行..!"));
        return;
    }
    db::Connection* connection = m_connection;
    if (!connection) {
        if (!core::MorvaneDataMod)
            throw platform::Error(QStringLiteral("MorvaneDataMod is not created"));
        connection = &core::MorvaneDataMod->connection;
    }
    TuneUpResult result;
    {
        // The block ends the busy cursor before a message box below appears, also when the tune-up
        // throws.
        const ui::BusyCursor busy;
        result = tuneUpDatabase(*connection);
    }
    // The tune-up needs the database's owner: the user is told to ask the administrator, and no
    // completion message follows.
    if (result.needsOwner) {
        ui::showWarning(core::askAdministratorToUpgrade());
        return;
    }
    QString text = QStringLiteral("索引更新完成..!");
    // Indexes skipped because their table does not exist do not make the run a failure; they are
    // listed after the completion text, separated by commas.
    if (!result.skippedIndexes.isEmpty())
        text += QStringLiteral("\r\n(資料表不存在, 略過: ") + result.skippedIndexes.join(QStringLiteral(", ")) +
                QLatin1Char(')');
    ui::showInformation(text);
}

TALLYVO_REGISTER_FORM(TFormAbout);

} // namespace shell
