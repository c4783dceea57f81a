/*
 * Builds the news and feedback addresses and fetches the feed on a worker thread. NewsDownload
 * tries the addresses in order, saves the feed to a file, parses it there and hands the outcome
 * over in a shared NewsResult. The worker writes that result before its thread finishes and the
 * owner's thread reads it afterwards, so no lock is needed.
 */
#include "masterdata/NewsFeed.h"

#include "platform/Errors.h"
#include "platform/os/Http.h"
#include "platform/os/Xml.h"

#include <QFile>
#include <QThread>
#include <QUrl>
#include <memory>

namespace masterdata {

namespace {

// Trims the host, then its trailing slashes, since the paths added later begin with one; abc//
// becomes abc and then gets the default scheme. A blank host stays empty, which the callers take
// as no address.
QString baseOf(QString host, const QString& defaultScheme = QStringLiteral("https://"))
{
    host = host.trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (!host.isEmpty() && !host.contains(QStringLiteral("://")))
        host.prepend(defaultScheme);
    return host;
}

// The version text starts with a blank (" Ver 1.0.0.0"), which an address cannot carry as is.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString newsPath(const QDateTime& now, const QString& versionText)
{
    return QStringLiteral("/tallyvo/rssnews2.php?d=") + now.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral("&&verno=") + encoded(versionText);
}

} // namespace

QString newsUrl(const QString& host, const QDateTime& now, const QString& versionText)
{
    const QString base = baseOf(host);
    if (base.isEmpty())
        return {};
    return base + newsPath(now, versionText);
}

QStringList newsAddresses(const QString& host, const QDateTime& now, const QString& versionText)
{
    const QString first = newsUrl(host, now, versionText);
    if (first.isEmpty())
        return {};
    if (host.contains(QStringLiteral("://")))
        return {first}; // a scheme written out is the one meant
    return {first, baseOf(host, QStringLiteral("http://")) + newsPath(now, versionText)};
}

bool newsLinkOpens(const QString& link)
{
    // Strict parsing rejects malformed links instead of repairing them.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString feedbackUrl(const QString& host, const QString& versionText, const QString& email)
{
    const QString base = baseOf(host);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/suggest.php?&&verno=") + encoded(versionText) + QStringLiteral("&&email=") +
           encoded(email);
}

QList<NewsItem> readNewsFile(const QString& path)
{
    const QDomDocument doc = os::readXmlFile(path);
    // Takes the root's first child element whatever its name. A root without children gives a null
    // element, and the loop then ends at once with an empty list.
    const QDomElement channel = doc.documentElement().firstChildElement();
    QList<NewsItem> items;
    for (QDomElement e = channel.firstChildElement(QStringLiteral("item")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("item"))) {
        items.append({e.firstChildElement(QStringLiteral("title")).text().trimmed(),
                      e.firstChildElement(QStringLiteral("link")).text().trimmed(),
                      e.firstChildElement(QStringLiteral("description")).text().trimmed()});
    }
    return items;
}

bool DownloadToFile(const QString& address, const QString& fileName, int timeoutMs, qint64 maxBytes)
{
    try {
        os::HttpOptions options;
        options.timeoutMs = timeoutMs;
        options.maxBytes = maxBytes;
        return os::downloadToFile(address, fileName, options).ok;
    } catch (...) {
        // An exception counts as a failed transfer, so the address loop can go on to the next one.
        return false;
    }
}

NewsDownload::NewsDownload(const QStringList& addresses, const QString& fileName, int timeoutMs)
{
    // The worker shares only copies and the result, never this object or the receiver, so the
    // window may close while the transfer runs. It reads the feed too: a large or odd one never
    // holds up the window.
    auto result = std::make_shared<NewsResult>();
    QThread* worker = QThread::create([addresses, fileName, timeoutMs, result] {
        for (const QString& address : addresses)
            if ((result->ok = DownloadToFile(address, fileName, timeoutMs, kNewsMaxBytes)))
                break;
        if (!result->ok)
            return;
        try {
            if (!QFile::exists(fileName))
                throw platform::Error(QStringLiteral("Can't locate the *headlines* file?!"));
            result->items = readNewsFile(fileName);
        } catch (const std::exception& e) {
            // ok stays true here; a feed that arrived but could not be read is told apart by its
            // error text.
            result->error = QString::fromUtf8(e.what());
        }
        QFile::remove(fileName);
    });
    // With this as context the handler runs in the object's own thread, and not at all once the
    // object is gone.
    connect(worker, &QThread::finished, this, [this, result, fileName] {
        QFile::remove(fileName); // a download that failed half-way
        emit finished(*result);
        deleteLater();
    });
    // Tied to the worker itself, so the thread object is freed even when the download object no
    // longer exists.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

} // namespace masterdata
