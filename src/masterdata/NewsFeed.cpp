#include "masterdata/NewsFeed.h"

#include "platform/os/Http.h"
#include "platform/os/Xml.h"

#include <QFile>
#include <QThread>
#include <QUrl>
#include <memory>

namespace masterdata {

namespace {

QString baseOf(QString host)
{
    host = host.trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (!host.isEmpty() && !host.contains(QStringLiteral("://")))
        host.prepend(QStringLiteral("http://"));
    return host;
}

// The version text starts with a blank (" Ver 1.0.0.0"), which an address cannot carry as is.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString newsUrl(const QString& host, const QDateTime& now, const QString& versionText)
{
    const QString base = baseOf(host);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/tallyvo/rssnews2.php?d=") + now.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral("&&verno=") + encoded(versionText);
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

bool DownloadToFile(const QString& address, const QString& fileName, int timeoutMs)
{
    try {
        os::HttpOptions options;
        options.timeoutMs = timeoutMs;
        return os::downloadToFile(address, fileName, options);
    } catch (...) {
        return false;
    }
}

NewsDownload::NewsDownload(const QString& address, const QString& fileName, int timeoutMs)
{
    // The worker shares only copies and the result flag, never this object or the receiver,
    // so the window may close while the transfer runs.
    auto ok = std::make_shared<bool>(false);
    QThread* worker =
        QThread::create([address, fileName, timeoutMs, ok] { *ok = DownloadToFile(address, fileName, timeoutMs); });
    // The file never outlives the download: the receiver has read it by the time emit returns,
    // and a receiver that closed meanwhile never will.
    connect(worker, &QThread::finished, this, [this, ok, fileName] {
        emit finished(*ok);
        QFile::remove(fileName);
        deleteLater();
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

} // namespace masterdata
