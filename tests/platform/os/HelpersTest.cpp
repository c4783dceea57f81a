/*
 * Runs the spreadsheet, archive, XML and HTTP helpers against real files and a real local socket,
 * and judges them by what is left on disk or in the reply. The file tests share one scratch folder
 * that outlives each test, so a test that depends on a path being absent clears it first. The
 * archive tests build a tar, pass it to extract or install, turn the exception into a reason
 * through refusal, and then check that no file was touched. The HTTP test talks to EchoServer,
 * whose reply is computed from the request line, so body sizes can be predicted.
 */
#include "platform/Errors.h"
#include "platform/os/Archive.h"
#include "platform/os/Files.h"
#include "platform/os/Http.h"
#include "platform/os/Spreadsheet.h"
#include "platform/os/Xml.h"
#include "support/Archives.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sodium.h>

namespace {

// The same name gives the same path in every test, and an old file there is not removed. Callers
// that check for absence must delete first.
QString scratch(const QString& name)
{
    const QString dir = testsupport::tempDir() + "/helpers";
    QDir().mkpath(dir);
    return dir + '/' + name;
}

TEST(Spreadsheet, FileNameRule)
{
    struct Case {
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"", ""},
        {".xls", ""},              // nothing chosen: stop silently
        {"report", "report.xlsx"}, // ".xls" appended, then named as what it is
        {"report.xls", "report.xlsx"},
        {"report.xlsx", "report.xlsx"},
        {"a.xls.bak", "a.xls.bak"}, // contains ".xls": left alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::spreadsheetFileName(c.chosen), c.expected) << c.chosen;
}

TEST(Spreadsheet, WritesTextCellsThatAnArchiveReaderCanOpen)
{
    const QString path = scratch("grid.xlsx");
    const QList<QStringList> rows = {{"C001", QStringLiteral("客戶甲"), "0012"}, {"C002", "line1\r\nline2", ""}};
    // The callback is asked for a row by zero-based index. The headings are passed separately and
    // are not part of the count.
    os::writeSpreadsheet(path, {"CORP_ID", QStringLiteral("名稱"), "ZIP"}, int(rows.size()),
                         [&](int i) { return rows[i]; });
    const QString out = scratch("grid-unpacked");
    // Files unpacked by an earlier run would satisfy the checks below even if this export wrote
    // nothing.
    QDir(out).removeRecursively();
    const QStringList files = os::extractArchive(path, out);
    EXPECT_TRUE(files.contains("xl/worksheets/sheet1.xml"));
    QFile book(out + "/xl/workbook.xml");
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_TRUE(book.readAll().contains("name=\"Sheet1\""));
    QFile strings(out + "/xl/worksheets/sheet1.xml"); // constant-memory mode writes strings inline
    ASSERT_TRUE(strings.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(strings.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("客戶甲")));
    EXPECT_TRUE(text.contains("0012")); // kept as text, leading zeros and all
    // A carriage return may be stored raw or in the escaped form _x000D_, so either spelling
    // counts as the line break having survived.
    EXPECT_TRUE(text.contains("line1\r\nline2") || text.contains("line1_x000D_\nline2")) << text.toStdString();
}

TEST(Spreadsheet, AValueTooLongForACellStopsTheExportAndLeavesNoFile)
{
    struct Case {
        int length;
        // An xlsx cell holds at most 32767 characters, so the two lengths sit on either side of
        // that limit.
        bool written;
    } cases[] = {{32767, true}, {32768, false}};
    for (const Case& k : cases) {
        const QString path = scratch(QStringLiteral("long%1.xlsx").arg(k.length));
        // Without this a file from an earlier run would make the existence check at the end of the
        // loop meaningless.
        QFile::remove(path);
        // Using a three-byte character shows that the limit counts characters and not bytes: 32767
        // of them take 98301 bytes and must still be accepted.
        const QString text(k.length, QChar(0x5BA2)); // one CJK character, three bytes in the file
        auto write = [&] {
            // Row 0 is acceptable and row 1 carries the long value, so the refusal comes after a
            // good row has already been handed over.
            os::writeTypedSpreadsheet(path, {"NOTE"}, 2, [&](int i) {
                return std::vector<os::SheetCell>{{i == 0 ? QVariant("short") : QVariant(text), {}}};
            });
        };
        if (k.written) {
            EXPECT_NO_THROW(write());
        } else {
            try {
                write();
                ADD_FAILURE() << "a value of " << k.length << " characters was accepted";
            } catch (const platform::Error& e) {
                // The message names row 3, column 1: the heading takes sheet row 1, data row 0 is
                // row 2, and the long value in data row 1 is row 3.
                EXPECT_TRUE(e.message().contains("第 3 列第 1 欄")) << e.what();
            }
        }
        // A refused export must not leave a partly written workbook that could be taken for a
        // complete one.
        EXPECT_EQ(QFile::exists(path), k.written) << k.length;
    }
}

using testsupport::writeTar;
using Reason = os::ArchiveError::Reason;

/// Why an archive call refused, so that its caller can say it in its own words; nothing when it did not.
std::optional<Reason> refusal(const std::function<void()>& call)
{
    // Only ArchiveError is translated. Any other exception passes through and fails the test, so a
    // wrong error type is not mistaken for a refusal.
    try {
        call();
    } catch (const os::ArchiveError& e) {
        return e.reason();
    }
    // An empty optional equals no Reason, so a call that wrongly succeeds fails the comparison in
    // the caller.
    return std::nullopt;
}

TEST(Archive, RefusesEntriesThatLeaveTheTargetBeforeWritingAnything)
{
    const QString out = scratch("unpack");
    QDir(out).removeRecursively();
    // Each entry is a name, its content and, for a link, the target. The drive path must be
    // refused as well, although on this platform it is an ordinary file name.
    const testsupport::ArchiveEntry bad[] = {
        {"../escape.txt", "x"},          {"/abs.txt", "x"},
        {"sub/../../escape.txt", "x"},   {"lib", "", "/etc"}, // link to an absolute place
        {"sub/up", "", "../../outside"},                      // relative link that climbs out
        {"C:\\evil.txt", "x"},
    };
    for (const auto& b : bad) {
        const QString tar = scratch("bad.tar");
        // The harmless entry comes first on purpose. An extractor that wrote while it was still
        // checking would leave first.txt behind before it met the bad one.
        writeTar(tar, {{"first.txt", "1"}, b});
        EXPECT_EQ(refusal([&] { os::extractArchive(tar, out); }), Reason::UnsafeEntry) << b.name.constData();
        EXPECT_FALSE(QFile::exists(out + "/first.txt")) << b.name.constData();
    }
    const QString good = scratch("good.tar");
    // A link that stays inside is skipped, not refused; execute bits survive.
    writeTar(good, {{"Tallyvo", "bin", {}, 0755}, {"rtm/modify/a.rtm", "r"}, {"rtm/cur", "", "modify/a.rtm"}});
    // The result lists the files written, in archive order. The skipped link rtm/cur is not among
    // them.
    EXPECT_EQ(os::extractArchive(good, out), QStringList({"Tallyvo", "rtm/modify/a.rtm"}));
    EXPECT_EQ(os::readLines(out + "/rtm/modify/a.rtm"), QStringList({"r"}));
    EXPECT_TRUE(QFileInfo(out + "/Tallyvo").isExecutable());
    EXPECT_FALSE(QFileInfo(out + "/rtm/modify/a.rtm").isExecutable());
    EXPECT_FALSE(QFileInfo(out + "/rtm/cur").isSymLink());
}

TEST(Archive, InstallReplacesEverythingOrNothing)
{
    // The folder dest/new is the staging area given to installArchive as its third argument. It
    // lies inside the destination, and it must be empty again after success and after refusal
    // alike.
    const QString dest = scratch("install");
    const QString outside = scratch("install-outside");
    QDir(dest).removeRecursively();
    QDir(outside).removeRecursively();
    QDir().mkpath(dest + "/new");
    QDir().mkpath(outside);
    os::writeText(dest + "/a.txt", "old");
    const QString tar = scratch("install.tar");
    // Reads the staging folder afresh on each call, so the same check works after the install and
    // after the refusals.
    const auto leftovers = [&] { return QDir(dest + "/new").entryList(QDir::NoDotAndDotDot | QDir::AllEntries); };

    writeTar(tar, {{"a.txt", "new"}, {"rtm/b.rtm", "b"}});
    EXPECT_EQ(os::installArchive(tar, dest, dest + "/new"), QStringList({"a.txt", "rtm/b.rtm"}));
    EXPECT_EQ(os::readLines(dest + "/a.txt"), QStringList({"new"}));
    EXPECT_EQ(os::readLines(dest + "/rtm/b.rtm"), QStringList({"b"}));
    EXPECT_TRUE(leftovers().isEmpty());

    // Refused or stopped before the first move: the destination stays as it was.
    os::writeText(dest + "/a.txt", "old");
    // The bad entry is last, so a.txt and c.txt would already be in place if files were moved
    // before the whole archive had been checked.
    writeTar(tar, {{"a.txt", "new"}, {"c.txt", "c"}, {"../escape.txt", "x"}});
    EXPECT_EQ(refusal([&] { os::installArchive(tar, dest, dest + "/new"); }), Reason::UnsafeEntry);
    writeTar(tar, {{"a.txt", "new"}, {"c.txt", "c"}});
    // The last argument is asked whether to go on, and false ends the install with Stopped while
    // the archive itself is sound.
    EXPECT_EQ(refusal([&] { os::installArchive(tar, dest, dest + "/new", [] { return false; }); }), Reason::Stopped);
    // Cut short: what was read before the cut is not installed either.
    QFile cut(tar);
    // A tar is made of 512-byte blocks, so 700 bytes end 188 bytes into the second block. The
    // archive starts well and then breaks off.
    ASSERT_TRUE(cut.resize(700));
    EXPECT_EQ(refusal([&] { os::installArchive(tar, dest, dest + "/new"); }), Reason::Damaged);
    // A folder link already in the destination would carry a file out of it.
    QFile::link(outside, dest + "/lib");
    // The name lib/x.so is harmless in itself. Only a look at what already stands in the
    // destination shows that it would land in the outside folder.
    writeTar(tar, {{"a.txt", "new"}, {"lib/x.so", "x"}});
    EXPECT_EQ(refusal([&] { os::installArchive(tar, dest, dest + "/new"); }), Reason::UnsafeEntry);
    // A file where the archive needs a folder is one the destination cannot take.
    os::writeText(dest + "/docs", "a file");
    writeTar(tar, {{"a.txt", "new"}, {"docs/guide.txt", "g"}});
    // The obstacle concerns the second entry, yet it has to be found before the first one, a.txt,
    // is moved.
    EXPECT_EQ(refusal([&] { os::installArchive(tar, dest, dest + "/new"); }), Reason::CannotWrite);
    // The old text was written once before the five refused installs and never renewed, so this
    // one check covers them all: any of them replacing a.txt would show here.
    EXPECT_EQ(os::readLines(dest + "/a.txt"), QStringList({"old"}));
    EXPECT_FALSE(QFile::exists(dest + "/c.txt"));
    EXPECT_FALSE(QFile::exists(dest + "/escape.txt"));
    // From dest, ../escape.txt resolves to the scratch folder itself, so the climb has to be
    // looked for there too.
    EXPECT_FALSE(QFile::exists(scratch("escape.txt")));
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST(Archive, RefusesToWriteThroughASymbolicLinkInTheTarget)
{
    // A link to a folder on the way and a link standing where a file would go: both lead outside.
    const QString outside = scratch("outside");
    QDir(outside).removeRecursively();
    QDir().mkpath(outside);
    os::writeText(outside + "/victim", "kept");
    const QString out = scratch("linked");
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    // QFile::link takes the target first and the name of the new link second.
    ASSERT_TRUE(QFile::link(outside, out + "/rtm"));
    ASSERT_TRUE(QFile::link(outside + "/victim", out + "/Tallyvo"));
    // In turn these would overwrite a file behind a linked folder, create a new file behind it,
    // and write through a link that stands where the file itself would go.
    for (const char* entry : {"rtm/victim", "rtm/new.rtm", "Tallyvo"}) {
        const QString tar = scratch("linked.tar");
        QFile::remove(tar);
        writeTar(tar, {{"first.txt", "1"}, {entry, "overwritten"}});
        EXPECT_EQ(refusal([&] { os::extractArchive(tar, out); }), Reason::UnsafeEntry) << entry;
        EXPECT_FALSE(QFile::exists(out + "/first.txt")) << entry;
    }
    // The victim is read by its real path, so the check does not depend on the links.
    EXPECT_EQ(os::readLines(outside + "/victim"), QStringList({"kept"}));
    EXPECT_FALSE(QFile::exists(outside + "/new.rtm"));
}

TEST(Archive, SignatureCheck)
{
    // sodium_init gives 0 the first time, 1 when the library is already initialised and -1 on
    // failure, so 1 must pass as well.
    ASSERT_GE(sodium_init(), 0);
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, '\0'), sk(crypto_sign_SECRETKEYBYTES, '\0');
    // A new key pair is made for each run, so the test needs no stored key.
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    const QString file = scratch("update.rar");
    os::writeText(file, "archive body");
    const QByteArray sig = os::signFile(file, sk);
    EXPECT_TRUE(os::verifyFileSignature(file, sig, pk));
    os::writeText(file, "archive body, tampered");
    EXPECT_FALSE(os::verifyFileSignature(file, sig, pk));
    // A signature of 5 bytes is shorter than any real one. It must count as a mismatch, not be
    // read as if it had full length.
    EXPECT_FALSE(os::verifyFileSignature(file, QByteArray(5, 'x'), pk));
}

TEST(Xml, ParsesByPositionAndReportsWhereItBroke)
{
    const QDomDocument doc = os::parseXml(
        "<rss><channel><title>t</title><item><title>A</title></item><item><title>B</title></item></channel></rss>");
    // The children of channel are title at 0 and the two items at 1 and 2, so index 2 is the item
    // titled B and index 3 is past the end, which gives a null element.
    const QDomElement channel = doc.documentElement().firstChildElement();
    EXPECT_EQ(os::childElementAt(channel, 2).firstChildElement("title").text(), "B");
    EXPECT_TRUE(os::childElementAt(channel, 3).isNull());
    try {
        os::parseXml("<a>\n<b></a>");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains("line 2")) << e.message().toStdString();
    }
}

/// Answers each HTTP request with the request line echoed (or 404 for "/missing").
class EchoServer : public QTcpServer {
  public:
    EchoServer()
    {
        // No port is given, so the system picks a free one and url asks for it later. The server
        // lives on the test's thread and can answer only while a call under test lets that
        // thread's event loop run.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s] {
                const QByteArray request = s->readAll();
                const QByteArray line = request.left(request.indexOf("\r\n"));
                const bool missing = line.contains("/missing");
                // A good reply is the request line, a newline and 100000 filler bytes, so its size
                // varies only with the length of the request line.
                const QByteArray body = missing ? QByteArray("no") : line + '\n' + QByteArray(100000, 'x');
                s->write((missing ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                         QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body);
                // The socket closes only after the bytes still waiting have been written, so the
                // reply is not cut off.
                s->disconnectFromHost();
            });
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
};

TEST(Http, GetKeepsTheQueryAsWrittenAndReportsProgress)
{
    // A proxy set in the environment of the test run could divert the request away from the local
    // server.
    qunsetenv("http_proxy");
    EchoServer server;
    qint64 lastTotal = 0, lastReceived = 0;
    os::HttpOptions options;
    // The total comes first and the received count second. Only the last report is kept, and it
    // must show the full body for both.
    options.progress = [&](qint64 total, qint64 received) {
        lastTotal = total;
        lastReceived = received;
    };
    const os::HttpResult r = os::httpGet(server.url("/tallyvo/rssnews2.php?d=1&&verno=1.0"), options);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The doubled ampersand must reach the server unchanged, since tidying the query would alter
    // the address asked for. The newline at the end is the one the server adds.
    EXPECT_TRUE(r.body.startsWith("GET /tallyvo/rssnews2.php?d=1&&verno=1.0 HTTP/1.1\n"));
    EXPECT_EQ(lastReceived, r.body.size());
    EXPECT_EQ(lastTotal, r.body.size());

    const QString file = scratch("download.bin");
    os::writeText(file, "old");
    // The 404 reply has a body of its own, and it must not replace the old content of the file.
    EXPECT_FALSE(os::downloadToFile(server.url("/missing"), file).ok);
    EXPECT_EQ(os::readLines(file), QStringList({"old"})); // a failed download leaves the file alone
    EXPECT_TRUE(os::downloadToFile(server.url("/file"), file).ok);
    // The two replies differ only by the path in the request line. The first path has 36
    // characters, so its body is 49 + 1 + 100000 = 100050 bytes; with the 5 characters of /file it
    // is 100050 - 36 + 5 = 100019.
    EXPECT_EQ(QFileInfo(file).size(), r.body.size() - QByteArray("/tallyvo/rssnews2.php?d=1&&verno=1.0").size() + 5);
}

} // namespace
