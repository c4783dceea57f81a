#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace masterdata {

struct NewsItem {
    QString title;
    QString link;
    QString description;
};

/// The maker's news page for this program: host + "/tallyvo/rssnews2.php" with the keys "d" (the
/// time as yyyymmddhhnnss) and "verno" (the version text), joined by "&&". Empty without a host.
/// A host written without a scheme is asked over https.
QString newsUrl(const QString& host, const QDateTime& now, const QString& versionText);

/// The addresses to try for the news, in order: newsUrl(), then for a host written without a
/// scheme the same over plain http, for a host that does not speak https.
QStringList newsAddresses(const QString& host, const QDateTime& now, const QString& versionText);

/// A news feed larger than this is not read at all.
inline constexpr qint64 kNewsMaxBytes = 1024 * 1024;

/// True for a link the news list may open: http and https addresses only.
bool newsLinkOpens(const QString& link);

/// The maker's feedback page: host + "/suggest.php" with "verno" and "email", joined by "&&".
QString feedbackUrl(const QString& host, const QString& versionText, const QString& email);

/// The items of an RSS 2.0 file: from the channel's first "item" on, each item's title, link and
/// description. Raises platform::Error when the file is not well-formed XML.
QList<NewsItem> readNewsFile(const QString& path);

/// Downloads an address into a file, at most maxBytes (0: no limit); true when the transfer ran
/// without error.
bool DownloadToFile(const QString& address, const QString& fileName, int timeoutMs = 15000, qint64 maxBytes = 0);

/// What a news download brought: `ok` when a feed arrived; then its items, or the reason it could
/// not be read.
struct NewsResult {
    bool ok = false;
    QList<NewsItem> items;
    QString error;
};

/// One news download and its reading on a worker thread, so the window never waits for the
/// network nor for a large feed. `finished` arrives on the thread that started it; a receiver
/// that is gone by then simply misses it.
class NewsDownload : public QObject {
    Q_OBJECT
  public:
    /// Starts at once with the first address, going on to the next while one fails; at most
    /// kNewsMaxBytes are taken. The object frees itself after `finished`; the file is removed.
    NewsDownload(const QStringList& addresses, const QString& fileName, int timeoutMs);

  signals:
    void finished(const masterdata::NewsResult& result);
};

} // namespace masterdata
