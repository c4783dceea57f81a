/*
 * Runs an update as a chain of steps started by the first showEvent. The version from version.info
 * goes into the request, the server's answer is kept in m_answer, and the offer, download and
 * unpacking all work from it. A step that cannot go on reports through endCheck() or fail(), which
 * close the window, and the chain stops there. If the main program is still open after the
 * download, waitTimer polls until its window is gone and then enters unpackWhenClosed() again. The
 * signature is checked after the download and once more just before unpacking.
 */
#include "updater/FrmTidelark.h"

#include "platform/Errors.h"
#include "platform/os/Archive.h"
#include "platform/os/Files.h"
#include "platform/os/Http.h"
#include "platform/os/IniFile.h"
#include "platform/os/Process.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "updater/FrmPopup.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace updater {

namespace {

// The main program is recognised by its window classes: the first tells that it is still open and
// unpacking must wait, the second that it has already been started again.
const QString kMainClass = QStringLiteral("TFormMainErp");
const QString kLoginClass = QStringLiteral("TLoginForm");
const QString kProgram = QStringLiteral("tallyvo");
const QString kArchive = QStringLiteral("new/Tallyvo.rar");
const QString kPublicKey = QStringLiteral("update-key.pub");
const QString kDefaultHost = QStringLiteral("https://www.tallyvo.com.tw");
constexpr int kVersionRequestMs = 15000;
// A download slower than this for its stall time, or an archive or answer larger than these, is
// given up rather than left to run for ever or fill the disk.
constexpr int kDownloadMinRate = 1024;
constexpr qint64 kArchiveMaxBytes = 512LL * 1024 * 1024;
constexpr qint64 kAnswerMaxBytes = 1024 * 1024;
constexpr int kUnpackLimitMs = 10 * 60 * 1000;

// Adds one caption and read-only field to the given grid row and returns the field, which the
// parent widget owns. Read-only text can still be selected and copied.
QLineEdit* labeledEdit(QWidget* parent, QGridLayout* grid, int row, const QString& name, const QString& label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus); // the close button takes the first focus
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, QColor(166, 202, 240)); // sky blue
    edit->setPalette(pal);
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// Nothing is cached, so each signature check reads the key file anew. The trim drops a closing
// line break before the Base64 is decoded; a file that cannot be opened gives an empty array.
QByteArray readPublicKey()
{
    QFile f(os::programPath(kPublicKey));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QByteArray::fromBase64(f.readAll().trimmed());
}

} // namespace

TFormTidelark::TFormTidelark(const QStringList& arguments, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_arguments(arguments)
{
    setObjectName(QStringLiteral("FormTidelark"));
    setWindowTitle(QStringLiteral("FormTidelark"));
    setFixedSize(416, 121);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(3);
    currentVersionEdit = labeledEdit(panel, grid, 0, QStringLiteral("LabeledEdit1"), QStringLiteral("Current Version"));
    newVersionEdit = labeledEdit(panel, grid, 1, QStringLiteral("LabeledEdit2"), QStringLiteral("New File Version"));
    fileNumberEdit = labeledEdit(panel, grid, 2, QStringLiteral("LabeledEdit3"), QStringLiteral("New File Number"));
    closeButton = new QPushButton(QStringLiteral("關閉"), panel);
    closeButton->setObjectName(QStringLiteral("SpeedButton7"));
    closeButton->setAutoDefault(false);
    grid->addWidget(closeButton, 0, 2, 2, 1);
    clockLabel = new QLabel(panel);
    clockLabel->setObjectName(QStringLiteral("Label1"));
    clockLabel->setAlignment(Qt::AlignCenter);
    grid->addWidget(clockLabel, 2, 2);
    grid->setColumnStretch(1, 1);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(12);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(panel, 1);
    column->addWidget(progressBar);

    waitTimer = new QTimer(this);
    waitTimer->setObjectName(QStringLiteral("Timer2"));
    waitTimer->setInterval(1000);
    waitTimer->setSingleShot(false);

    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // A tick can run the whole unpacking and restart, and an exception must not travel through
    // Qt's event loop, hence the ui::guard wrapper.
    connect(waitTimer, &QTimer::timeout, this, ui::guard([this] { checkMainProgramClosed(); }));

    // Centres the window by its own middle: at 416 x 121 the top-left corner lands 207 pixels left
    // of and 60 above the centre of the usable screen area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_windowClass = new os::WindowClassServer(QStringLiteral("TFormTidelark"), this, this);
}

bool TFormTidelark::registered() const
{
    return m_windowClass->isListening();
}

// With no arguments value(0) is an empty string, so a plain start counts as not asked for:
// endCheck() then shows no box, and neither does the case of no newer version.
bool TFormTidelark::onRequest() const
{
    return m_arguments.value(0) == QLatin1String("h");
}

QString TFormTidelark::host() const
{
    const QString h = os::IniFile(os::programPath(QStringLiteral("Tidelark.ini")))
                          .readString(QStringLiteral("Server"), QStringLiteral("Host"));
    return h.isEmpty() ? kDefaultHost : h;
}

// Serves the failures of requestVersion(), which an unasked check should not bother the user with.
// fail() differs in showing its box in either case.
void TFormTidelark::endCheck(const QString& message)
{
    if (onRequest())
        ui::showError(message, windowTitle());
    close();
}

void TFormTidelark::fail(const QString& message)
{
    ui::showError(message, windowTitle());
    close();
}

// Used by both signature checks. The archive is deleted before the box opens, so it does not stay
// on disk while the message waits for an answer.
void TFormTidelark::refuseUnsigned(const QString& archive)
{
    os::removeFile(archive);
    qWarning().noquote() << "The update" << m_answer.newestVersion << "does not carry the maker's signature";
    fail(signatureRefusal(m_answer.newestVersion));
}

void TFormTidelark::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is shown a second time when unpackWhenClosed() drops its stay-on-top flag;
    // without this test that would start the whole check again.
    if (m_started)
        return;
    m_started = true;
    // The check starts once the window is painted.
    ui::singleShot(0, this, [this] { FormShow(); });
}

void TFormTidelark::closeEvent(QCloseEvent* event)
{
    // Without this a pending tick could still start the unpacking after the user has closed the
    // window.
    waitTimer->stop();
    QWidget::closeEvent(event);
}

// The order matters: requestVersion() sends the m_current that readCurrentVersion() sets, and
// offerAndDownload() relies on the m_answer that requestVersion() fills. The first false ends the
// chain, its cause already reported.
void TFormTidelark::FormShow()
{
    if (readCurrentVersion() && requestVersion())
        offerAndDownload();
}

bool TFormTidelark::readCurrentVersion()
{
    if (!os::programExists(kProgram)) {
        fail(QStringLiteral("找不到主系統程式 %1,無法更新..").arg(kProgram));
        return false;
    }
    // If there are no lines, value(0) gives an empty string, which parses to no version and so
    // takes the error path below.
    const auto version = versionFromInfo(os::readLines(os::programPath(QStringLiteral("version.info"))).value(0));
    if (!version) {
        fail(QStringLiteral("無法讀取主系統的版本 (version.info),請先登入一次主系統.."));
        return false;
    }
    m_current = *version;
    currentVersionEdit->setText(versionText(m_current));
    return true;
}

bool TFormTidelark::requestVersion()
{
    os::HttpOptions options;
    options.timeoutMs = kVersionRequestMs;
    options.maxBytes = kAnswerMaxBytes;
    options.userAgent = QCoreApplication::applicationName();
    const os::HttpResult reply = os::httpGet(versionRequestUrl(host(), m_current, QTime::currentTime()), options);
    if (!reply.ok) {
        qWarning().noquote() << "The version request failed:" << reply.error;
        endCheck(QStringLiteral("無法連線到更新伺服器,請稍後再試.."));
        return false;
    }
    // QSaveFile replaces version.xml only at commit(), so a failed write leaves the earlier file
    // as it was. The answer is saved before it is parsed, so one that cannot be understood is
    // still there to be looked at.
    QSaveFile file(os::programPath(QStringLiteral("version.xml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(reply.body) != reply.body.size() || !file.commit()) {
        endCheck(QStringLiteral("無法寫入 version.xml.."));
        return false;
    }
    try {
        // Parsed from the reply in memory, not from the file just written. A throw comes before
        // the assignment, so m_answer is never left half filled.
        m_answer = readVersionAnswer(reply.body);
    } catch (const platform::Error& e) {
        qWarning().noquote() << "The version answer was not understood:" << e.message();
        endCheck(QStringLiteral("更新伺服器的回應無法辨識.."));
        return false;
    }
    newVersionEdit->setText(m_answer.newestVersion);
    fileNumberEdit->setText(m_answer.fileNumber);
    return true;
}

void TFormTidelark::offerAndDownload()
{
    // An equal version, or an offered one that does not parse, also counts as not newer and ends
    // here.
    if (!isNewer(m_answer.newestVersion, currentVersionEdit->text())) {
        if (onRequest())
            ui::showInformation(QStringLiteral("尚無可更新的檔案可供下載.."), windowTitle());
        close();
        return;
    }
    // The popup is a child of this window and lives as long as it does, so its answer can still be
    // read after the modal run.
    auto* popup = new TFormPopup(this);
    // The main program is brought forward first and this window after it, so that the offer is not
    // hidden behind the main program.
    os::raiseWindow(kMainClass, 1000);
    raise();
    activateWindow();
    ui::execModal(popup);
    if (!popup->answer()) {
        close();
        return;
    }

    // The boxes name the update by its version; paths and the transfer's words are for the log.
    const QString version = m_answer.newestVersion;
    const QString folder = os::programPath(QStringLiteral("new"));
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        qWarning().noquote() << "The folder for the update" << version << "could not be made:" << folder;
        fail(QStringLiteral("新版本 %1 無法下載:程式資料夾中無法建立 new 資料夾,系統未更新..").arg(version));
        return;
    }
    const QString archive = os::programPath(kArchive);
    os::HttpOptions options;
    options.timeoutMs = 0;
    // Progress is judged by rate, not by total time: by default the transfer is given up after 30
    // seconds below 1024 bytes a second.
    options.stallMs = downloadStallMs;
    options.stallBytesPerSecond = kDownloadMinRate;
    options.maxBytes = kArchiveMaxBytes;
    options.userAgent = QCoreApplication::applicationName();
    options.progress = [this](qint64 total, qint64 received) { showProgress(total, received); };
    const os::HttpResult download =
        os::downloadToFile(downloadUrl(host(), m_answer.fileNumber, QDateTime::currentDateTime()), archive, options);
    if (!download.ok) {
        qWarning().noquote() << "The download of the update" << version << "failed:" << download.error;
        fail(QStringLiteral("新版本 %1 的更新檔下載失敗,系統未更新..").arg(version));
        return;
    }
    // Nothing downloaded is unpacked before it proves to come from the maker.
    if (!os::verifyFileSignature(archive, m_answer.signature, readPublicKey())) {
        refuseUnsigned(archive);
        return;
    }
    ui::showInformation(QStringLiteral("檔案下載完成..."), windowTitle());
    unpackWhenClosed();
}

// Called by the transfer as data arrives. Without a known total the bar is left as it is, since
// there is nothing to measure against.
void TFormTidelark::showProgress(qint64 total, qint64 received)
{
    if (total <= 0)
        return;
    // A bar counts in int: very large files are shown in proportion.
    const qint64 scale = total / std::numeric_limits<int>::max() + 1;
    // Up to 2147483646 bytes the scale is 1 and the bar counts single bytes. A total of 3000000000
    // gives scale 2 and a maximum of 1500000000.
    progressBar->setMaximum(int(total / scale));
    // QProgressBar ignores a value beyond its maximum, so received is capped at the total.
    progressBar->setValue(int(qMin(received, total) / scale));
}

// Entered right after the download, and again from checkMainProgramClosed() once the main window
// is gone. It tests for the window itself in both cases; if the window is open it only starts the
// timer and returns, and the unpacking is left to the later call.
void TFormTidelark::unpackWhenClosed()
{
    if (os::windowExists(kMainClass)) {
        ui::showWarning(QStringLiteral("請先關閉主系統"), windowTitle());
        // The clerk goes to the main program now: it gets the keys (Alt+F4 closes it, not this
        // window), and its own questions as it closes (save the record?) are not hidden under this one.
        if (windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            // Changing a window flag hides the window, so show() has to follow. The attribute
            // keeps that show() from taking the focus, and is cleared again so that later showings
            // behave normally.
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
            setAttribute(Qt::WA_ShowWithoutActivating, true);
            show();
            setAttribute(Qt::WA_ShowWithoutActivating, false);
        }
        os::raiseWindow(kMainClass, 1000);
        waitTimer->setInterval(1000);
        waitTimer->start();
        return;
    }
    QDeadlineTimer limit(kUnpackLimitMs);
    QElapsedTimer painted;
    painted.start();
    // Handed to the unpacker, which goes on while this returns true; after ten minutes in all it
    // returns false. In between it lets the window repaint, at most about every 50 ms. User input
    // is held back meanwhile, so the close button cannot end the window in the middle of
    // unpacking.
    const auto proceed = [&] {
        if (painted.elapsed() > 50) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            painted.restart();
        }
        return !limit.hasExpired();
    };
    const QString archive = os::programPath(kArchive);
    {
        // The archive in new/ may have changed while the main program was waited for: the
        // signature is checked on a copy only this process can write, and that copy is unpacked.
        QTemporaryDir own(os::programPath(QStringLiteral("new/verify-XXXXXX")));
        // The copy lies inside the temporary folder, which QTemporaryDir deletes at the end of
        // this block, on the early returns too. It must not be used further down.
        const QString copy = own.path() + QStringLiteral("/archive");
        if (!own.isValid() || !QFile::copy(archive, copy) ||
            !os::verifyFileSignature(copy, m_answer.signature, readPublicKey())) {
            refuseUnsigned(archive);
            return;
        }
        try {
            // Unpacks from the checked copy, not from the archive in new/; using the archive's
            // path here would undo the point of the second check.
            os::installArchive(copy, os::programDir(), os::programPath(QStringLiteral("new")), proceed);
        } catch (const platform::Error& e) {
            // A refused archive would be refused again: it goes, so that no later run meets it.
            os::removeFile(archive);
            // The unpacker's words and the staging paths are for the log; the box names the update.
            qWarning().noquote() << "Unpacking the update" << m_answer.newestVersion << "failed:" << e.message();
            fail(unpackRefusal(e, m_answer.newestVersion));
            return;
        }
    }
    os::removeFile(os::programPath(QStringLiteral("new/") + kProgram));
    restartProgram();
}

void TFormTidelark::checkMainProgramClosed()
{
    clockLabel->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    // Stopped before the test because the unpacking shows boxes and processes events, during which
    // further ticks would enter it a second time. It is started again only while the main window
    // is still open.
    waitTimer->stop();
    if (os::windowExists(kMainClass))
        waitTimer->start();
    else
        unpackWhenClosed();
}

void TFormTidelark::restartProgram()
{
    // An open log-in means the program has been started again already; the user closes this window.
    if (os::windowExists(kLoginClass))
        return;
    // The new files are already in place here, so a failed start only asks the user to start the
    // program by hand; the window closes either way.
    if (!os::startProgram(kProgram, {QStringLiteral("u")}))
        ui::showError(QStringLiteral("系統已更新,但無法啟動主系統,請自行啟動.."), windowTitle());
    close();
}

} // namespace updater
