#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace os {

struct HttpOptions {
    int timeoutMs = 30000;       ///< limit of the whole transfer, 0 for none
    int stallMs = 0;             ///< gives up when nothing arrives for this long (whole seconds), 0 for never
    int stallBytesPerSecond = 1; ///< with stallMs: the rate below which the transfer counts as stalled
    QString userAgent = QStringLiteral("Tallyvo");
    /// The transfer fails once the body would grow past this many bytes (0: no limit).
    qint64 maxBytes = 0;
    /// Called on the calling thread with the expected total (0 when unknown) and the bytes received.
    std::function<void(qint64 total, qint64 received)> progress;
};

struct HttpResult {
    bool ok = false; ///< transfer completed with a 2xx status
    long status = 0;
    QByteArray body; ///< empty for downloads to a file
    QString error;
};

/// GET of a URL, synchronous for the caller while the window keeps painting. The URL is sent as
/// written ("&&" in a query stays as it is); the system proxy settings of the environment apply.
/// Only http and https are spoken, redirects included. Safe to call from a worker thread.
HttpResult httpGet(const QString& url, const HttpOptions& options = {});

/// Downloads a URL into a file (replaced only when the transfer succeeds); the body stays empty,
/// and a file that cannot be written fails the transfer with the reason in error.
HttpResult downloadToFile(const QString& url, const QString& path, const HttpOptions& options = {});

} // namespace os
