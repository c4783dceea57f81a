#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace masterdata {

struct NewsItem {
    QString title;
    QString link;
    QString description;
};

/// The maker's news page for this program: host + "/tallyvo/rssnews2.php" with the keys "d" (the
/// time as yyyymmddhhnnss) and "verno" (the version text), joined by "&&". Empty without a host.
QString newsUrl(const QString& host, const QDateTime& now, const QString& versionText);

/// The maker's feedback page: host + "/suggest.php" with "verno" and "email", joined by "&&".
QString feedbackUrl(const QString& host, const QString& versionText, const QString& email);

/// The items of an RSS 2.0 file: from the channel's first "item" on, each item's title, link and
/// description. Raises platform::Error when the file is not well-formed XML.
QList<NewsItem> readNewsFile(const QString& path);

/// Downloads an address into a file; true when the transfer ran without error.
bool DownloadToFile(const QString& address, const QString& fileName, int timeoutMs = 15000);

/// One news download on a worker thread, so the window never waits for the network. `finished`
/// arrives on the thread that started it; a receiver that is gone by then simply misses it.
class NewsDownload : public QObject {
    Q_OBJECT
  public:
    /// Starts the download at once; the object frees itself after `finished` and removes the file.
    NewsDownload(const QString& address, const QString& fileName, int timeoutMs);

  signals:
    void finished(bool ok);
};

} // namespace masterdata
