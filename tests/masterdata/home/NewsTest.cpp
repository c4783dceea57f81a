/*
 * Checks the news list of the home form, from building the address through download, size limit
 * and parsing to the rows on screen. A loopback server stands for the news site, and its address
 * goes into MainErp.ini, which has to happen before the form is created. The form then runs until
 * it signals that the news is done, and the tests look at its list, at the requests the server saw
 * and at whether the downloaded file is gone. Address building, link checking and file reading are
 * also tested directly, without a form.
 */
#include "HomeFixture.h"

#include "masterdata/FrmFlow.h"
#include "masterdata/NewsFeed.h"
#include "platform/os/IniFile.h"
#include "platform/ui/FormRegistry.h"
#include "support/DialogScript.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>
#include <cstring>
#include <memory>

using namespace masterdata;

namespace hometest {
namespace {

// The size-limit test finds the first item's description by its text and replaces it, so a change
// to that text must be made there too. The first link is written with &amp; so that a test can see
// it arrive as a plain &.
const char* const kSampleRss = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0">
  <channel>
    <title>Tallyvo 最新消息</title>
    <link>http://news.example/</link>
    <description>news</description>
    <item>
      <title>新版 1.2 發行</title>
      <link>http://news.example/a?x=1&amp;y=2</link>
      <description>報表中心加快</description>
    </item>
    <item>
      <title>年底結帳提醒</title>
      <link>http://news.example/b</link>
      <description>請先備份資料庫</description>
    </item>
  </channel>
</rss>
)";

/// A one-page HTTP server on the loopback address, answering every request with the same reply.
class PageServer {
  public:
    PageServer(QByteArray body, int status = 200) : m_body(std::move(body)), m_status(status)
    {
        // Port 0 lets the system choose a free port, which host() reads back, so test runs side by
        // side do not collide.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            // A request may arrive in several pieces, so each socket collects them in a buffer of
            // its own. The buffer lives until the socket's disconnected signal, which frees both.
            auto* buffer = new QByteArray;
            QObject::connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                delete buffer;
                s->deleteLater();
            });
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                buffer->append(s->readAll());
                if (buffer->startsWith('\x16')) { // a TLS hello: this server speaks plain HTTP only
                    ++tlsHellos;
                    // abort() emits disconnected at once, and that handler deletes the buffer. The
                    // buffer must not be touched after this line, hence the return and the
                    // counting beforehand.
                    s->abort();
                    return;
                }
                // The reply waits for the blank line that ends the request head; answering on the
                // first piece could record half a request line.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                requests << QString::fromLatin1(buffer->left(buffer->indexOf("\r\n")));
                s->write("HTTP/1.1 " + QByteArray::number(m_status) +
                         " X\r\nContent-Type: application/rss+xml\r\n"
                         "Content-Length: " +
                         QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                s->disconnectFromHost();
            });
        });
    }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    QStringList requests;
    int tlsHellos = 0;

  private:
    QTcpServer m_server;
    QByteArray m_body;
    int m_status;
};

QString closedPortHost()
{
    // Listening for a moment yields a port that was free; once it is closed again a connection to
    // it is refused, which gives a quick "no server".
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

class NewsTest : public HomeTest {
  protected:
    void setHost(const QString& host)
    {
        os::IniFile(programDir + QStringLiteral("/MainErp.ini"))
            .writeString(QStringLiteral("BASE"), QStringLiteral("NEWSHOST"), host);
        // The leading blank is deliberate: it must show up as %20 in the address the server
        // receives.
        homeServices().versionText = [] { return QStringLiteral(" Ver 1.2.3.4"); };
    }
    std::unique_ptr<TFormFlow> showAndWait()
    {
        std::unique_ptr<TFormFlow> f(static_cast<TFormFlow*>(ui::createFormByClassName(QStringLiteral("TFormFlow"))));
        // The spy is attached before show(), so a download that ends quickly cannot be missed.
        // newsPending() must still be true after show() returns, meaning the result comes later
        // through the event loop.
        QSignalSpy done(f.get(), &TFormFlow::newsDone);
        f->show();
        EXPECT_TRUE(f->newsPending());
        EXPECT_TRUE(done.wait(20000));
        return f;
    }
};

TEST(NewsAddressTest, KeysJoinedByDoubleAmpersandAndTheVersionEncoded)
{
    // 5 March 2024, 07:08:09 becomes d=20240305070809, with every part padded to its full width.
    // The slash at the end of the host is not doubled.
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(newsUrl(QStringLiteral("news.example/"), t, QStringLiteral(" Ver 1.0.0.0")),
              QStringLiteral("https://news.example/tallyvo/rssnews2.php?d=20240305070809&&verno=%20Ver%201.0.0.0"));
    // Without a scheme https comes first and plain http after; a scheme written out is kept alone.
    EXPECT_EQ(newsAddresses(QStringLiteral("news.example"), t, QString()),
              QStringList({QStringLiteral("https://news.example/tallyvo/rssnews2.php?d=20240305070809&&verno="),
                           QStringLiteral("http://news.example/tallyvo/rssnews2.php?d=20240305070809&&verno=")}));
    EXPECT_EQ(newsAddresses(QStringLiteral("http://news.example"), t, QString()),
              QStringList({QStringLiteral("http://news.example/tallyvo/rssnews2.php?d=20240305070809&&verno=")}));
    // The & inside the mail address becomes %26, so it cannot be taken for the start of another
    // key.
    EXPECT_EQ(
        feedbackUrl(QStringLiteral("https://news.example"), QStringLiteral(" Ver 1.0.0.0"), QStringLiteral("a&b@x.tw")),
        QStringLiteral("https://news.example/suggest.php?&&verno=%20Ver%201.0.0.0&&email=a%26b%40x.tw"));
    // An empty or blank host gives an empty address, not one with a missing host part.
    EXPECT_TRUE(newsUrl(QString(), t, QString()).isEmpty());
    EXPECT_TRUE(feedbackUrl(QStringLiteral("  "), QString(), QString()).isEmpty());
}

TEST_F(NewsTest, ItemsFromTheNewsPageAppearAndTheFileIsDeleted)
{
    PageServer server(kSampleRss);
    setHost(server.host());
    testsupport::DialogScript script; // any box would fail the test
    auto form = showAndWait();

    ASSERT_EQ(form->newsList->topLevelItemCount(), 2);
    const QTreeWidgetItem* first = form->newsList->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("新版 1.2 發行"));
    EXPECT_EQ(first->text(1), QStringLiteral("http://news.example/a?x=1&y=2"));
    EXPECT_EQ(first->text(2), QStringLiteral("報表中心加快"));
    EXPECT_EQ(form->newsList->topLevelItem(1)->text(0), QStringLiteral("年底結帳提醒"));

    // The host is written with its scheme, so there is one address to try and one request. The
    // pattern allows any 14 digits because the time is that of the run.
    ASSERT_EQ(server.requests.size(), 1);
    static const QRegularExpression request(
        QStringLiteral("^GET /tallyvo/rssnews2\\.php\\?d=\\d{14}&&verno=%20Ver%201\\.2\\.3\\.4 HTTP"));
    EXPECT_TRUE(request.match(server.requests[0]).hasMatch()) << server.requests[0].toStdString();
    EXPECT_FALSE(QFile::exists(TFormFlow::newsFilePath()));
}

TEST_F(NewsTest, AHostWithoutSchemeIsAskedOverHttpsFirst)
{
    PageServer server(kSampleRss);
    setHost(server.host().mid(int(strlen("http://"))));
    testsupport::DialogScript script;
    auto form = showAndWait();
    EXPECT_EQ(server.tlsHellos, 1);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(form->newsList->topLevelItemCount(), 2);
}

TEST_F(NewsTest, AFeedPastTheSizeLimitIsNotRead)
{
    QByteArray huge = kSampleRss;
    // The filler alone is as long as the limit, so with the XML around it the feed is just past
    // it. The feed stays well-formed, so the empty list is due to its size and not to a parse
    // error.
    huge.replace("報表中心加快", QByteArray(int(kNewsMaxBytes), 'x'));
    PageServer server(huge);
    setHost(server.host());
    testsupport::DialogScript script; // no box: a feed that is too large is as good as none
    auto form = showAndWait();
    EXPECT_EQ(form->newsList->topLevelItemCount(), 0);
    EXPECT_FALSE(QFile::exists(TFormFlow::newsFilePath()));
}

TEST(NewsLinkTest, OnlyWebAddressesOpen)
{
    const struct {
        const char* link;
        bool opens;
    } cases[] = {
        {"http://news.example/a?x=1&y=2", true},
        {"HTTPS://news.example/b", true},
        {"file:///etc/passwd", false},
        {"file://host/share/x.exe", false},
        {"javascript:alert(1)", false},
        {"ftp://news.example/f", false},
        {"smb://server/share", false},
        {"news.example/no-scheme", false},
        {"/usr/bin/xterm", false},
        {"", false},
        {"http://", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newsLinkOpens(QString::fromUtf8(c.link)), c.opens) << c.link;
}

TEST_F(NewsTest, AFailedDownloadLeavesTheListEmptyWithoutABox)
{
    struct Case {
        const char* what;
        int status;
        bool reachable;
    } cases[] = {{"no server", 200, false}, {"server error", 500, true}, {"not found", 404, true}};
    // The 500 and 404 replies still carry the good feed as their body, so an empty list shows that
    // the status decides and the body is not read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageServer server(kSampleRss, c.status);
        setHost(c.reachable ? server.host() : closedPortHost());
        testsupport::DialogScript script;
        auto form = showAndWait();
        EXPECT_EQ(form->newsList->topLevelItemCount(), 0);
        EXPECT_FALSE(QFile::exists(TFormFlow::newsFilePath()));
    }
}

TEST_F(NewsTest, ANewsFileThatIsNotXmlReachesTheErrorBox)
{
    // The status is 200, so the download succeeds and the failure comes from parsing the cut-off
    // text. That is the one failure here that is told in a box.
    PageServer server("<rss><channel><item><title>broken");
    setHost(server.host());
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("XML"));
    auto form = showAndWait();
    EXPECT_EQ(form->newsList->topLevelItemCount(), 0);
    EXPECT_FALSE(QFile::exists(TFormFlow::newsFilePath()));
    EXPECT_EQ(script.pending(), 0);
}

TEST(NewsFileTest, ItemsStartAtTheChannelsFirstItem)
{
    const QString path = testsupport::tempDir() + QStringLiteral("/news.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The channel's own title comes before the items and must not become one, and the image
    // element between two items must be passed over without ending the list.
    f.write("<rss><channel><title>t</title><item><title>A</title><link>L</link></item>"
            "<image>not an item</image><item><title>B</title><description>D</description></item></channel></rss>");
    // Closing writes the buffered text to disk; readNewsFile opens the path by itself and would
    // otherwise find the file empty.
    f.close();
    const QList<NewsItem> items = readNewsFile(path);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].title, QStringLiteral("A"));
    EXPECT_EQ(items[0].link, QStringLiteral("L"));
    EXPECT_EQ(items[1].description, QStringLiteral("D"));
}

} // namespace
} // namespace hometest
