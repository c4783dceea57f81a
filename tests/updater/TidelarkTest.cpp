/*
 * Runs the updater's window against a loopback HTTP server and a throwaway program folder, and
 * checks what it asks for, tells the user, writes and starts. A test usually sets the server's
 * answer and signed archive, queues the expected boxes in a DialogScript, then shows the form,
 * which starts the check. Server and form share the test's thread, so nothing moves unless events
 * are pumped. The program folder is then compared with its starting state, where rtm/a.rtm holds
 * "old", and the log of the stub program shows whether a restart took place.
 */
#include "platform/os/Archive.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "support/Archives.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"
#include "updater/FrmPopup.h"
#include "updater/FrmTidelark.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <sodium.h>

namespace {

using testsupport::ArchiveEntry;
using updater::TFormTidelark;

/// The maker's update server on a loopback port: answers the version request and the download.
class UpdateServer : public QTcpServer {
  public:
    /// How the archive goes out: whole, cut off half way, announced larger than an update may be, or
    /// its first bytes and then nothing more.
    enum class Delivery { Whole, CutShort, Oversized, Stalled };

    // Body sent for the version request, normally built by answerXml.
    QByteArray answer;
    QByteArray archive;
    // Any status but 200 sends the short body "gone" in place of the archive.
    int archiveStatus = 200;
    // Applies to the archive download alone; the version answer goes out whole.
    Delivery delivery = Delivery::Whole;
    // Paths with their query, in order of arrival. In a run that downloads, index 0 is the version
    // check and index 1 the archive.
    QStringList requests;

    // Listens on a free port picked by the system, which host() reports afterwards. The handlers
    // run from the event loop of the thread that made the server, so a test that blocks without
    // pumping events gets no answer.
    UpdateServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // A request may arrive in several pieces; they are gathered per socket until the
                // blank line that ends the HTTP header.
                pending[s] += s->readAll();
                if (!pending[s].contains("\r\n\r\n"))
                    return;
                // A later socket may reuse this one's address: its request must start empty.
                const QByteArray request = pending.take(s);
                const QByteArray line = request.left(request.indexOf("\r\n"));
                // Cuts the path out between "GET " and the last space. For "GET /a HTTP/1.1" the
                // last space is at 6, so mid(4, 2) gives "/a".
                const QByteArray path = line.mid(4, line.lastIndexOf(' ') - 4);
                requests << QString::fromLatin1(path);
                // Stays 404 with an empty body for a path that is neither the version request nor
                // the download.
                int status = 404;
                QByteArray body;
                Delivery how = Delivery::Whole;
                if (path.startsWith("/tallyvo/index.php?")) {
                    status = 200;
                    body = answer;
                } else if (path.startsWith("/tallyvo/download.php?")) {
                    status = archiveStatus;
                    body = status == 200 ? archive : QByteArray("gone");
                    how = delivery;
                }
                // The oversized answer differs in its announced length only: 600000000 is above
                // the 536870912 bytes named in the failed download test, while the body itself
                // stays small.
                const QByteArray length =
                    how == Delivery::Oversized ? QByteArray("600000000") : QByteArray::number(body.size());
                // A cut or stalled delivery still announces the full length, so the receiver can
                // tell that bytes are missing. Half of a 23040 byte archive would be 11520 bytes
                // sent; a stalled one stops after 100.
                const qsizetype sent = how == Delivery::CutShort  ? body.size() / 2
                                       : how == Delivery::Stalled ? 100
                                                                  : body.size();
                s->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
                         "\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n" + body.left(sent));
                // A stalled connection is left open, so the client meets silence and not an early
                // end. Otherwise disconnectFromHost still sends what was written before it closes.
                if (how != Delivery::Stalled)
                    s->disconnectFromHost();
            });
        });
    }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

  private:
    // Header bytes received so far, by connection; an entry is taken out once its request is
    // complete.
    QHash<QTcpSocket*, QByteArray> pending;
};

// Builds the version answer. An empty signature leaves the element out altogether, which is how an
// update without a signature is made. The updates element stands on the second line, and the test
// that compares the stored version.xml relies on that.
QByteArray answerXml(const QString& version, const QByteArray& signature, const QByteArray& fileNumber = "4711")
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates><update><file_id>" + fileNumber +
                     "</file_id><name>Tallyvo</name><version>" + version.toLatin1() + "</version>";
    if (!signature.isEmpty())
        xml += "<signature>" + signature.toBase64() + "</signature>";
    return xml + "</update></updates>\n";
}

// Runs the event loop in slices of up to 20 ms until the condition holds or the limit has passed.
// It does not tell which of the two happened, so callers check the state again afterwards.
void pumpUntil(const std::function<bool()>& done, int limitMs = 15000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The condition is never true, so the whole time is spent handling events. It serves to show that
// something does not happen.
void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

/// Shows the updater, which runs its check, and waits until it has ended.
void runToEnd(TFormTidelark& form)
{
    // If the window is still open after pumpUntil's 15 seconds this returns all the same, which is
    // why the tests check isVisible() after it.
    form.show();
    pumpUntil([&] { return !form.isVisible(); });
}

/// A program folder with Tallyvo (the tool stub, which records its start) at 3.1.9.0, the maker's
/// public key and the loopback server as update host.
class Tidelark : public ::testing::Test {
  protected:
    // The server is a member and is listening before this runs, so its port can be written to
    // Tidelark.ini here. Each test gets a folder named after itself, emptied first of whatever an
    // earlier run left.
    void SetUp() override
    {
        // libsodium must be initialised before keys are made. It returns 1 when that was already
        // done, as from the second test on, so only a negative value is a failure.
        ASSERT_GE(sodium_init(), 0);
        makeKeys(pk, sk);
        dir = testsupport::tempDir() + "/tidelark-" +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(dir).removeRecursively();
        QDir().mkpath(dir + "/rtm");
        // Holds for the whole process, so TearDown resets it.
        os::setProgramDir(dir);
        QFile::copy(QStringLiteral(TOOLSTUB_PATH), dir + "/tallyvo");
        // The updater starts this file as a program after unpacking, so it must be executable.
        QFile::setPermissions(dir + "/tallyvo", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        os::writeText(dir + "/version.info", " Ver 3.1.9.0\n");
        // The public key is stored as base64 text, while pk and sk hold raw bytes.
        os::writeText(dir + "/update-key.pub", QString::fromLatin1(pk.toBase64()) + "\n");
        os::writeText(dir + "/rtm/a.rtm", "old");
        os::IniFile(dir + "/Tidelark.ini").writeString("Server", "Host", server.host());
    }
    void TearDown() override
    {
        // A test that ended in a restart leaves the stub running as a process of its own; it is
        // asked to close before the next test begins.
        os::requestClose("TFormTallyvo", 3000);
        os::setProgramDir({});
    }

    // libsodium writes straight into the buffers, so both must have their full fixed length before
    // the call.
    static void makeKeys(QByteArray& publicKey, QByteArray& secretKey)
    {
        publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
        secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }

    /// Serves a new version whose archive holds the entries, signed with the key (the maker's by default).
    void offer(const QList<ArchiveEntry>& entries, const QByteArray& key = {})
    {
        // Every offer overwrites this one file. The server keeps its own copy of the bytes, so a
        // later offer replaces both archive and signature.
        const QString tar = testsupport::tempDir() + "/tidelark-offer.tar";
        testsupport::writeTar(tar, entries);
        QFile f(tar);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        server.archive = f.readAll();
        server.answer = answerXml("3.2.0.0", os::signFile(tar, key.isEmpty() ? sk : key));
    }

    /// Expects the offer and takes it.
    static void acceptOffer(testsupport::DialogScript& script)
    {
        // Queues the step before the form is shown, because the popup opens while events are being
        // pumped. The click sets the dialog's result, which is passed on as the answer.
        script.expectDialog("TFormPopup", [](QDialog& d) {
            static_cast<updater::TFormPopup&>(d).downloadButton->click();
            return d.result();
        });
    }

    // The stub writes its arguments to this log at each start, so a restart with u reads ["u"],
    // and no lines mean that no restart took place.
    QStringList restarts() const { return os::readLines(dir + "/tallyvo.log"); }
    // The restarted program is a separate process whose log can appear after the updater is done,
    // hence the wait of up to 10 seconds. The list is empty if nothing was started by then.
    QStringList restartsAfterWaiting() const
    {
        pumpUntil([this] { return !restarts().isEmpty(); }, 10000);
        return restarts();
    }
    // Names in the download folder, hidden ones left out. A missing folder gives an empty list
    // just as an empty one does, so a test that cares about the difference checks the folder
    // itself.
    QStringList newFolder() const { return QDir(dir + "/new").entryList(QDir::NoDotAndDotDot | QDir::AllEntries); }

    UpdateServer server;
    // The key pair made anew for each test; offers are signed with sk unless another key is given.
    QByteArray pk, sk;
    QString dir;
};

TEST_F(Tidelark, NothingNewerIsReportedOnlyWhenAsked)
{
    // The version equals the installed one. No signature is needed, since nothing gets as far as a
    // download.
    server.answer = answerXml("3.1.9.0", {});
    struct Case {
        QStringList args;
        // Whether the user gets a box. The switch is case-sensitive: "h" asks for the message,
        // while "H" behaves like no argument.
        bool told;
    } cases[] = {{{"h"}, true}, {{}, false}, {{"H"}, false}};
    for (const Case& c : cases) {
        testsupport::DialogScript script;
        if (c.told)
            script.expectMessage(QStringLiteral("尚無可更新的檔案可供下載.."));
        TFormTidelark form(c.args);
        runToEnd(form);
        EXPECT_FALSE(form.isVisible()) << c.args.value(0).toStdString();
        EXPECT_EQ(form.currentVersionEdit->text(), "3.1.9.0");
        EXPECT_EQ(form.newVersionEdit->text(), "3.1.9.0");
        EXPECT_EQ(form.fileNumberEdit->text(), "4711");
    }
    // One request for each of the three cases, so none of them went on to a download.
    ASSERT_EQ(server.requests.size(), 3);
    EXPECT_TRUE(QRegularExpression("^/tallyvo/index\\.php\\?version=3\\.1\\.9\\.0&&drti=\\d{9}$")
                    .match(server.requests[0])
                    .hasMatch())
        << server.requests[0].toStdString();
    // The server's answer is kept as version.xml. Index 1 on both sides is the second line, the
    // one holding the updates element.
    EXPECT_EQ(os::readLines(dir + "/version.xml").value(1), QString::fromLatin1(server.answer).split('\n')[1]);
    EXPECT_TRUE(restarts().isEmpty());
}

TEST_F(Tidelark, AnUnreachableServerEndsSilentlyUnlessAsked)
{
    // Listening and closing again yields a port number that nothing answers on, so the connection
    // is refused at once and no time-out is needed.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    os::IniFile(dir + "/Tidelark.ini").writeString("Server", "Host", QStringLiteral("http://127.0.0.1:%1").arg(port));
    // The box says it in words; the transfer's English and the address are for the log.
    const auto saidInWords = [](const testsupport::DialogScript& script) {
        // Passes when there was no box at all, as in the run without "h"; any Latin letter or
        // slash in a box fails it.
        for (const ui::MessageRequest& box : script.messages())
            EXPECT_FALSE(box.text.contains(QRegularExpression("[A-Za-z/]"))) << box.text.toStdString();
    };
    for (const bool asked : {false, true}) {
        testsupport::DialogScript script;
        if (asked)
            script.expectMessage(QStringLiteral("無法連線到更新伺服器"));
        TFormTidelark form(asked ? QStringList{"h"} : QStringList{});
        runToEnd(form);
        EXPECT_FALSE(form.isVisible());
        saidInWords(script);
    }
    // An answer without the expected entries fails the same way.
    server.answer = "<html><body>maintenance</body></html>";
    os::IniFile(dir + "/Tidelark.ini").writeString("Server", "Host", server.host());
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("更新伺服器的回應無法辨識"));
    TFormTidelark form({"h"});
    runToEnd(form);
    saidInWords(script);
    EXPECT_TRUE(restarts().isEmpty());
}

TEST_F(Tidelark, WithoutTheProgramsVersionNothingIsAsked)
{
    QFile::remove(dir + "/version.info");
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("無法讀取主系統的版本"));
    // No "h" is given, yet the box is expected: unlike an unreachable server, a missing program
    // version is told even when nobody asked.
    TFormTidelark form({});
    runToEnd(form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(Tidelark, DecliningTheOfferDownloadsNothing)
{
    offer({{"rtm/a.rtm", "new"}});
    testsupport::DialogScript script;
    script.expectDialog("TFormPopup", [](QDialog& d) {
        static_cast<updater::TFormPopup&>(d).cancelButton->click();
        return d.result();
    });
    TFormTidelark form({});
    runToEnd(form);
    EXPECT_FALSE(form.isVisible());
    // The version request alone. Its answer is still stored as version.xml, but the download
    // folder is not even created.
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(QFile::exists(dir + "/version.xml"));
    EXPECT_FALSE(QFile::exists(dir + "/new"));
}

TEST_F(Tidelark, DownloadsWaitsForTheMainProgramUnpacksAndRestarts)
{
    // Random bytes of this size give the download and the progress bar something to work on.
    QByteArray big(300000, '\0');
    randombytes_buf(big.data(), size_t(big.size()));
    // Covers a replaced file, a new folder with an executable in it, a large file, and a program
    // copy that the archive puts into the download folder itself.
    offer({{"rtm/a.rtm", "new"}, {"lib/libpart.so", "x", {}, 0755}, {"data.bin", big}, {"new/tallyvo", "stray"}});
    QWidget mainWindow;
    // Registering this window class makes the updater see a running main program. It is held by
    // pointer so that the test can end it part way through.
    auto mainClass = std::make_unique<os::WindowClassServer>("TFormMainErp", &mainWindow);
    ASSERT_TRUE(mainClass->isListening());
    int raised = 0;
    mainClass->setRaiseHandler([&] { ++raised; });

    testsupport::DialogScript script;
    acceptOffer(script);
    script.expectMessage(QStringLiteral("檔案下載完成..."));
    script.expectMessage(QStringLiteral("請先關閉主系統"));
    TFormTidelark form({});
    // Checked before the form is shown, because the flag is expected to be gone once the wait for
    // the main program begins.
    ASSERT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QList<int> progress;
    // Connected before show(), since the download runs while events are pumped and its steps would
    // otherwise be missed.
    QObject::connect(form.progressBar, &QProgressBar::valueChanged, [&](int v) { progress << v; });
    form.show();
    // An active waitTimer marks the point where the download and its boxes are over and the
    // updater waits for the main program to close.
    pumpUntil([&] { return form.waitTimer->isActive(); });
    ASSERT_TRUE(form.waitTimer->isActive());
    // Told to close the main program, the clerk is handed over to it (raised with the offer, and again
    // now), and this window, still shown, no longer covers the main program's questions as it closes.
    pumpUntil([&] { return raised == 2; });
    EXPECT_EQ(raised, 2);
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.isVisible());

    EXPECT_EQ(form.newVersionEdit->text(), "3.2.0.0");
    EXPECT_TRUE(QRegularExpression("^/tallyvo/download\\.php\\?file_id=4711&&downtime=\\d{17}$")
                    .match(server.requests.value(1))
                    .hasMatch())
        << server.requests.value(1).toStdString();
    // The bar counts in bytes: its maximum is the archive's size, and the last value must reach
    // it.
    EXPECT_EQ(form.progressBar->maximum(), server.archive.size());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), server.archive.size());

    // While the main program runs, the clock ticks and nothing is touched.
    pumpFor(2300);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(form.clockLabel->text()).hasMatch())
        << form.clockLabel->text().toStdString();
    EXPECT_EQ(os::readLines(dir + "/rtm/a.rtm"), QStringList{"old"});
    EXPECT_TRUE(restarts().isEmpty());
    EXPECT_EQ(script.messages().size(), 2u); // the warning came once

    // Dropping the window class stands for the main program closing; the updater then unpacks and
    // starts Tallyvo with the argument u.
    mainClass.reset();
    EXPECT_EQ(restartsAfterWaiting(), QStringList{"[\"u\"]"});
    pumpUntil([&] { return !form.isVisible(); });
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(os::readLines(dir + "/rtm/a.rtm"), QStringList{"new"});
    EXPECT_TRUE(QFileInfo(dir + "/lib/libpart.so").isExecutable());
    EXPECT_EQ(QFileInfo(dir + "/data.bin").size(), big.size());
    // After a successful update the downloaded archive stays in the folder, whereas a refused one
    // is deleted.
    EXPECT_EQ(newFolder(), QStringList{"Tallyvo.rar"}); // the stray program copy is gone, no staging left
}

// An open log-in window, unlike the main window, does not hold the unpacking back. It does keep
// the updater from starting Tallyvo a second time, and the updater's window then stays open.
TEST_F(Tidelark, AnOpenLogInMeansTallyvoRunsAgain)
{
    offer({{"rtm/a.rtm", "new"}});
    QWidget login;
    os::WindowClassServer loginClass("TLoginForm", &login);
    testsupport::DialogScript script;
    acceptOffer(script);
    script.expectMessage(QStringLiteral("檔案下載完成..."));
    TFormTidelark form({"h"});
    form.show();
    pumpUntil([&] { return os::readLines(dir + "/rtm/a.rtm") == QStringList{"new"}; });
    // Unpacking is done by now; the extra half second gives an unwanted restart or an early close
    // time to show itself.
    pumpFor(500);
    EXPECT_EQ(os::readLines(dir + "/rtm/a.rtm"), QStringList{"new"});
    EXPECT_TRUE(form.isVisible()); // until the user closes it
    form.closeButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(restarts().isEmpty());
}

TEST_F(Tidelark, AnArchiveThatIsNotTheMakersIsDeletedUnopened)
{
    QByteArray otherPk, otherSk;
    makeKeys(otherPk, otherSk);
    struct Case {
        const char* what;
        // Runs after offer() and alters what it prepared: a flipped bit in the archive, an answer
        // without a signature, or a whole new offer signed with a key that does not fit
        // update-key.pub.
        std::function<void(UpdateServer&)> spoil;
    } cases[] = {
        {"tampered", [](UpdateServer& s) { s.archive[600] = char(s.archive[600] ^ 1); }},
        {"unsigned", [](UpdateServer& s) { s.answer = answerXml("3.2.0.0", {}); }},
        {"signed by another key",
         [&](UpdateServer&) {
             offer({{"rtm/a.rtm", "new"}}, otherSk);
         }},
    };
    for (const Case& c : cases) {
        // A fresh offer undoes what the case before it spoiled.
        offer({{"rtm/a.rtm", "new"}});
        c.spoil(server);
        testsupport::DialogScript script;
        acceptOffer(script);
        // The verification fails before the box that reports a finished download, so that box is
        // not among the expected ones.
        script.expectMessage(QStringLiteral("新版本 3.2.0.0 的更新檔驗證失敗..!"));
        TFormTidelark form({});
        runToEnd(form);
        EXPECT_FALSE(form.isVisible()) << c.what;
        EXPECT_EQ(os::readLines(dir + "/rtm/a.rtm"), QStringList{"old"}) << c.what;
        EXPECT_TRUE(newFolder().isEmpty()) << c.what;
    }
    EXPECT_TRUE(restarts().isEmpty());
}

// The box names the update by its version and says why in words; the unpacker's English and the
// paths it unpacked through are for the log only.
TEST_F(Tidelark, AnArchiveThatReachesOutOfTheFolderOrIsCutShortIsRefusedWholeAndDeleted)
{
    // The start of the message; the ending that all the cases share is checked separately below.
    const QString outside = QStringLiteral("新版本 3.2.0.0 的更新檔含有會寫到程式資料夾以外的檔案,已拒絕解壓縮..");
    // Three ways out of the folder: a parent path, an absolute path, and a link. The third field
    // of an entry is its link target, and from rtm/up the target ../../outside lies beside the
    // program folder.
    const struct Case {
        ArchiveEntry bad;
        QString told;
    } cases[] = {
        {{"../escape.txt", "x"}, outside},
        {{"/tmp/tidelark-absolute.txt", "x"}, outside},
        {{"rtm/up", "", "../../outside"}, outside},
        // no entry: the maker's archive signed after it was cut short
        {{"", ""}, QStringLiteral("新版本 3.2.0.0 的更新檔不完整或已損毀,無法解壓縮..")},
    };
    for (const Case& c : cases) {
        const ArchiveEntry& bad = c.bad;
        if (bad.name.isEmpty()) {
            // The 20000 bytes of b.txt put the cut inside that file, after a complete rtm/a.rtm.
            // An unpacker that wrote entries as it read them would therefore leave a trace.
            offer({{"rtm/a.rtm", "new"}, {"b.txt", QByteArray(20000, 'b')}});
            const QString cut = testsupport::tempDir() + "/tidelark-cut.tar";
            server.archive.truncate(server.archive.size() / 2 + 100);
            QFile f(cut);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(server.archive);
            f.close();
            // Signed again after the cut, so the signature fits and the damage has to be found
            // when the archive is unpacked.
            server.answer = answerXml("3.2.0.0", os::signFile(cut, sk));
        } else {
            // The bad entry comes last. If the two good ones before it were written first, a.rtm
            // would read "new" and b.txt would exist.
            offer({{"rtm/a.rtm", "new"}, {"b.txt", "b"}, bad});
        }
        testsupport::DialogScript script;
        acceptOffer(script);
        // The signature is valid in every case here, so the finished download is reported before
        // the refusal.
        script.expectMessage(QStringLiteral("檔案下載完成..."));
        script.expectMessage(c.told);
        TFormTidelark form({"h"});
        runToEnd(form);
        // An assertion, because back() on the next line needs at least one message.
        ASSERT_EQ(script.messages().size(), 2u) << bad.name.constData();
        const QString box = script.messages().back().text;
        EXPECT_TRUE(box.endsWith(QStringLiteral("\n已刪除下載的檔案,系統未更新."))) << box.toStdString();
        EXPECT_FALSE(box.contains(QRegularExpression("[A-Za-z/]"))) << box.toStdString();
        EXPECT_FALSE(form.isVisible()) << bad.name.constData();
        EXPECT_EQ(os::readLines(dir + "/rtm/a.rtm"), QStringList{"old"}) << bad.name.constData();
        EXPECT_FALSE(QFile::exists(dir + "/b.txt")) << bad.name.constData();
        EXPECT_TRUE(newFolder().isEmpty()) << bad.name.constData();
    }
    // The parent path would land here, one level above the program folder.
    EXPECT_FALSE(QFile::exists(testsupport::tempDir() + "/escape.txt"));
    EXPECT_FALSE(QFile::exists("/tmp/tidelark-absolute.txt"));
    EXPECT_TRUE(restarts().isEmpty());
}

// The archive is verified after the download and again just before unpacking, because the wait for
// the main program can last any length of time. This test swaps the file between the two checks.
TEST_F(Tidelark, AnArchiveChangedWhileTheMainProgramIsWaitedForIsNotUnpacked)
{
    offer({{"rtm/a.rtm", "new"}});
    QWidget mainWindow;
    auto mainClass = std::make_unique<os::WindowClassServer>("TFormMainErp", &mainWindow);
    testsupport::DialogScript script;
    acceptOffer(script);
    script.expectMessage(QStringLiteral("檔案下載完成..."));
    script.expectMessage(QStringLiteral("請先關閉主系統"));
    TFormTidelark form({});
    form.show();
    pumpUntil([&] { return form.waitTimer->isActive(); });
    ASSERT_TRUE(form.waitTimer->isActive());
    // Another archive takes the verified one's place before the unpack.
    const QString other = testsupport::tempDir() + "/tidelark-other.tar";
    testsupport::writeTar(other, {{"rtm/a.rtm", "changed"}});
    // QFile::copy does not overwrite, so the verified archive has to go first.
    QFile::remove(dir + "/new/Tallyvo.rar");
    ASSERT_TRUE(QFile::copy(other, dir + "/new/Tallyvo.rar"));
    // Queued only now, since this box comes after the main program has closed.
    script.expectMessage(QStringLiteral("新版本 3.2.0.0 的更新檔驗證失敗..!"));
    mainClass.reset();
    pumpUntil([&] { return !form.isVisible(); });
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(os::readLines(dir + "/rtm/a.rtm"), QStringList{"old"});
    // The swapped archive is deleted as well, although it is not the file that was downloaded.
    EXPECT_TRUE(newFolder().isEmpty());
    EXPECT_TRUE(restarts().isEmpty());
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(Tidelark, AFailedDownloadIsReportedAndChangesNothing)
{
    offer({{"rtm/a.rtm", "new"}});
    server.archiveStatus = 500;
    QDir(dir + "/new").removeRecursively(); // the folder is created when missing
    testsupport::DialogScript script;
    acceptOffer(script);
    script.expectMessage(QStringLiteral("新版本 3.2.0.0 的更新檔下載失敗"));
    TFormTidelark form({});
    runToEnd(form);
    EXPECT_FALSE(form.isVisible());
    // The updater made the folder again. newFolder() alone could not show this, since it is empty
    // for a missing folder too.
    EXPECT_TRUE(QFileInfo(dir + "/new").isDir());
    EXPECT_TRUE(newFolder().isEmpty());
    EXPECT_EQ(os::readLines(dir + "/rtm/a.rtm"), QStringList{"old"});
    EXPECT_TRUE(restarts().isEmpty());
}

// Why a download failed goes to standard error in the transfer's words, for whoever looks after the
// installation; the box names the update only.
TEST_F(Tidelark, AFailedDownloadNamesItsReasonOnStandardError)
{
    using Delivery = UpdateServer::Delivery;
    // The reason is used as a regular expression, so the cut delivery can allow for any number of
    // missing bytes.
    const struct Case {
        Delivery delivery;
        const char* reason;
    } cases[] = {
        {Delivery::Stalled, "Operation too slow"}, // its stall time ran out
        {Delivery::Oversized, "larger than 536870912 bytes"},
        {Delivery::CutShort, "transfer closed with \\d+ bytes remaining to read"},
    };
    for (const Case& c : cases) {
        // The large entry makes the archive far longer than the 100 bytes a stalled delivery
        // sends, so that case ends with data outstanding.
        offer({{"rtm/a.rtm", "new"}, {"b.txt", QByteArray(20000, 'b')}});
        server.delivery = c.delivery;
        testsupport::DialogScript script;
        acceptOffer(script);
        script.expectMessage(QStringLiteral("新版本 3.2.0.0 的更新檔下載失敗,系統未更新.."));
        TFormTidelark form({});
        // Shortens the wait for a silent server to one second, so the stalled case ends well
        // within runToEnd's limit. It is set before the form is shown, because showing it starts
        // the check.
        form.downloadStallMs = 1000;
        ::testing::internal::CaptureStderr();
        // Standard error is captured around the run alone, so the text holds what this one case
        // wrote.
        runToEnd(form);
        const QString stderrText = QString::fromStdString(::testing::internal::GetCapturedStderr());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("The download of the update 3\\.2\\.0\\.0 failed: .*") + c.reason)
                        .match(stderrText)
                        .hasMatch())
            << c.reason << "\n"
            << stderrText.toStdString();
        EXPECT_FALSE(form.isVisible()) << c.reason;
        EXPECT_EQ(script.pending(), 0) << c.reason;
        EXPECT_TRUE(newFolder().isEmpty()) << c.reason;
        EXPECT_EQ(os::readLines(dir + "/rtm/a.rtm"), QStringList{"old"}) << c.reason;
    }
    EXPECT_TRUE(restarts().isEmpty());
}

// A folder link in the program folder (the launcher links the installed folders there) would carry
// the archive's files out of the folder: the archive is refused as one that reaches outside, not
// sent to the folder's permissions, and nothing of it is written.
TEST_F(Tidelark, AnArchiveThroughAFolderLinkIsRefusedAsReachingOutOfTheFolder)
{
    const QString outside = testsupport::tempDir() + "/tidelark-installed-lang";
    QDir(outside).removeRecursively();
    QDir().mkpath(outside);
    // The name lang/zh.txt looks harmless as text; what leads out of the folder is this link.
    ASSERT_TRUE(QFile::link(outside, dir + "/lang"));
    // Lists every entry with its modification time, so a file rewritten with the same content
    // would show up too. The download folder and version.xml are left out because the updater may
    // touch them even when it refuses an archive.
    const auto programFolder = [this] {
        QStringList files;
        // Links are listed but not followed, so the link's target needs its own check at the end.
        // The System filter keeps links with a missing target in the list.
        QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(dir).relativeFilePath(it.next());
            if (!rel.startsWith(QLatin1String("new")) && rel != QLatin1String("version.xml"))
                files << rel + QLatin1Char(' ') + QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
        }
        // QDirIterator promises no order, and the two lists are compared entry by entry.
        files.sort();
        return files;
    };
    // Taken after the link is made and before the updater runs, so it holds the link itself.
    const QStringList before = programFolder();
    offer({{"rtm/a.rtm", "new"}, {"b.txt", "b"}, {"lang/zh.txt", "x"}});
    testsupport::DialogScript script;
    acceptOffer(script);
    script.expectMessage(QStringLiteral("檔案下載完成..."));
    script.expectMessage(QStringLiteral("新版本 3.2.0.0 的更新檔含有會寫到程式資料夾以外的檔案,已拒絕解壓縮.."));
    TFormTidelark form({"h"});
    runToEnd(form);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(programFolder(), before);
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_TRUE(newFolder().isEmpty());
    EXPECT_TRUE(restarts().isEmpty());
}

/// What a box of the updater looked like when it opened, under the real dialog service.
struct SeenBox {
    // The texts of all the box's labels, joined by spaces.
    QString text;
    // True when the window that the box's parent belongs to is the updater's own.
    bool ownedByTheUpdater = false;
    bool owned = false;
    // Whether the box has the stay-on-top flag, without which the updater's own topmost window
    // could cover it.
    bool keptAbove = false;
};

// Every box and dialog of the updater opens above its window, on every path, whichever window is
// active when it opens: none (the window just shown, or its previous box just closed), or another
// window of the program. Each box is shown for real and answered by Enter, as a person would.
TEST_F(Tidelark, EveryBoxOpensAboveTheUpdatersWindowWhicheverWindowIsActive)
{
    // The ways a run can end, each with its own series of boxes.
    enum class Path { Unreachable, DownloadFails, Refused, WaitsForTheMainProgram };
    const struct Case {
        Path path;
        QStringList boxes; ///< the start of each box's text, in order
    } cases[] = {
        {Path::Unreachable, {QStringLiteral("無法連線到更新伺服器")}},
        {Path::DownloadFails,
         {QStringLiteral("已有新的檔案可供下載"), QStringLiteral("新版本 3.2.0.0 的更新檔下載失敗")}},
        {Path::Refused,
         {QStringLiteral("已有新的檔案可供下載"), QStringLiteral("檔案下載完成"),
          QStringLiteral("新版本 3.2.0.0 的更新檔含有會寫到程式資料夾以外的檔案")}},
        {Path::WaitsForTheMainProgram,
         {QStringLiteral("已有新的檔案可供下載"), QStringLiteral("檔案下載完成"), QStringLiteral("請先關閉主系統")}},
    };
    // Kept so that the service in use before can be put back after each round with real boxes.
    ui::DialogService& scripted = ui::dialogs();
    // Two window situations times four paths make eight rounds in one program folder, so each
    // round must undo what it changed.
    for (const bool anotherWindowActive : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2")
                             .arg(int(c.path))
                             .arg(anotherWindowActive ? "another window active" : "no window active")
                             .toStdString());
            // Resets what the failing paths of an earlier round set; the switch below then changes
            // only what its own path needs.
            server.archiveStatus = 200;
            os::IniFile(dir + "/Tidelark.ini").writeString("Server", "Host", server.host());
            switch (c.path) {
            case Path::Unreachable:
                os::IniFile(dir + "/Tidelark.ini").writeString("Server", "Host", "http://127.0.0.1:1");
                break;
            case Path::DownloadFails:
                offer({{"rtm/a.rtm", "new"}});
                server.archiveStatus = 500;
                break;
            case Path::Refused:
                offer({{"rtm/a.rtm", "new"}, {"../escape.txt", "x"}});
                break;
            case Path::WaitsForTheMainProgram:
                offer({{"rtm/a.rtm", "new"}});
                break;
            }
            QWidget mainWindow;
            std::unique_ptr<os::WindowClassServer> mainClass;
            if (c.path == Path::WaitsForTheMainProgram)
                mainClass = std::make_unique<os::WindowClassServer>("TFormMainErp", &mainWindow);
            QWidget other;
            other.setWindowTitle(QStringLiteral("another window"));
            if (anotherWindowActive)
                other.show();
            // The "h" matters for the unreachable server, which would otherwise end without a box.
            TFormTidelark form({"h"});
            QList<SeenBox> seen;
            QTimer watcher;
            // The timer also fires inside the event loop of a modal box, and that is how a box
            // gets answered while the form waits for it. Between boxes each tick sets the active
            // window that the next box will meet.
            QObject::connect(&watcher, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!box) {
                    // What a window manager may do: the updater's window is not (or no longer) active.
                    QApplication::setActiveWindow(anotherWindowActive ? &other : nullptr);
                    return;
                }
                QStringList texts;
                for (const QLabel* label : box->findChildren<QLabel*>())
                    texts << label->text();
                SeenBox s;
                s.text = texts.join(QLatin1Char(' ')).trimmed();
                s.owned = box->parentWidget() != nullptr;
                s.ownedByTheUpdater = s.owned && box->parentWidget()->window() == &form;
                s.keptAbove = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                seen << s;
                // Enter presses the default button. On the offer this has to start the download,
                // as the boxes expected after it show.
                QTest::keyClick(box, Qt::Key_Return);
            });
            watcher.start(20);
            // Null switches from the scripted answers to the real dialogs, so parent and window
            // flags are those a user would get.
            ui::setDialogService(nullptr);
            form.show();
            if (c.path == Path::WaitsForTheMainProgram) {
                // The timer can already run while the warning is still open, so the main program
                // is ended only after that box has been answered.
                pumpUntil([&] { return form.waitTimer->isActive() && !QApplication::activeModalWidget(); });
                mainClass.reset();
            }
            pumpUntil([&] { return !form.isVisible(); });
            // Restored before the assertions, because a failing ASSERT leaves the test at once.
            ui::setDialogService(&scripted);
            watcher.stop();
            // Guards the index into c.boxes below, and fails on an additional box as well as a
            // missing one.
            ASSERT_EQ(seen.size(), c.boxes.size());
            for (int i = 0; i < seen.size(); ++i) {
                EXPECT_TRUE(seen[i].text.contains(c.boxes[i])) << seen[i].text.toStdString();
                EXPECT_TRUE(seen[i].owned) << seen[i].text.toStdString();
                // The main program's window, raised with the offer, is a window of this process here.
                if (!anotherWindowActive && c.path != Path::WaitsForTheMainProgram) {
                    EXPECT_TRUE(seen[i].ownedByTheUpdater) << seen[i].text.toStdString();
                }
                EXPECT_TRUE(seen[i].keptAbove) << seen[i].text.toStdString();
            }
            if (c.path == Path::WaitsForTheMainProgram) {
                EXPECT_EQ(restartsAfterWaiting(), QStringList{"[\"u\"]"});
            } else {
                EXPECT_TRUE(restarts().isEmpty());
            }
            // Puts the folder back for the next round: the stub is closed, its log removed so that
            // an old restart is not counted again, a.rtm set to old and the download folder
            // deleted.
            os::requestClose("TFormTallyvo", 3000);
            QFile::remove(dir + "/tallyvo.log");
            os::writeText(dir + "/rtm/a.rtm", "old\n");
            QDir(dir + "/new").removeRecursively();
        }
    }
}

// A folder for the download that cannot be made is told by the update's version, not by a path.
TEST_F(Tidelark, AFolderForTheDownloadThatCannotBeMadeIsToldWithoutAPath)
{
    offer({{"rtm/a.rtm", "new"}});
    QDir(dir + "/new").removeRecursively();
    // An ordinary file of that name makes creating the folder fail, whatever the rights of the
    // user running the test.
    QFile inTheWay(dir + "/new"); // a file where the folder belongs
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    testsupport::DialogScript script;
    acceptOffer(script);
    script.expectMessage(QStringLiteral("新版本 3.2.0.0 無法下載"));
    TFormTidelark form({});
    runToEnd(form);
    EXPECT_FALSE(form.isVisible());
    // An assertion, since back() must not be called on an empty list.
    ASSERT_FALSE(script.messages().empty());
    const QString box = script.messages().back().text;
    EXPECT_FALSE(box.contains(QLatin1Char('/'))) << box.toStdString();
    EXPECT_EQ(os::readLines(dir + "/rtm/a.rtm"), QStringList{"old"});
    EXPECT_EQ(script.pending(), 0);
}

} // namespace
