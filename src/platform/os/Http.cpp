/*
 * Fetches a URL with libcurl, either into memory or into a file that is replaced only on success.
 * Both entry points hand a Transfer to perform, which blocks directly on a worker thread but
 * otherwise moves the transfer to a second thread and pumps events meanwhile. The curl callbacks
 * fill the Transfer as data arrives. While the second thread runs, the waiting one reads just the
 * atomic members; the others are read after the join.
 */
#include "platform/os/Http.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <atomic>
#include <curl/curl.h>
#include <thread>

namespace os {

namespace {

struct Transfer {
    std::atomic<qint64> total{0};
    std::atomic<qint64> received{0};
    std::atomic<bool> done{false};
    QByteArray body;
    QSaveFile* file = nullptr;
    bool writeFailed = false;
    qint64 maxBytes = 0;
    qint64 kept = 0;
    bool tooLarge = false;
    HttpResult result;
};

// Curl calls this for each piece of the body. Returning a count other than the one received aborts
// the transfer, so the flags record the cause for the error text chosen later.
size_t onData(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * n;
    // Tested before anything is stored: with maxBytes 100 and 90 kept, a piece of 10 still fits,
    // while one of 11 ends the transfer with 90 kept.
    if (t->maxBytes > 0 && t->kept + qint64(bytes) > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->kept += qint64(bytes);
    if (t->file) {
        if (t->file->write(data, qint64(bytes)) != qint64(bytes)) {
            t->writeFailed = true;
            return 0;
        }
    } else {
        t->body.append(data, qsizetype(bytes));
    }
    return bytes;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    t->total = total;
    t->received = now;
    // A non-zero result would abort the transfer.
    return 0;
}

void run(const QString& url, const HttpOptions& options, Transfer& t)
{
    // A function-local static is initialised once even when several threads arrive together, so
    // the global set-up runs a single time.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
    CURL* curl = curl_easy_init();
    if (!curl) {
        t.result.error = QStringLiteral("curl_easy_init failed");
        return;
    }
    const QByteArray u = url.toUtf8();
    const QByteArray agent = options.userAgent.toUtf8();
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // An address from a setting or an answer must not reach local files or other protocols.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Curl can refuse early when the server announces the size; the count in onData covers answers
    // that announce none.
    if (options.maxBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    t.maxBytes = options.maxBytes;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options.timeoutMs));
    // Keeps curl from using signals for timeouts, which does not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (options.stallMs > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, long(qMax(1, options.stallBytesPerSecond)));
        // Curl counts whole seconds and takes 0 as no limit, so 2500 ms becomes 2 and 500 ms is
        // raised from 0 to 1.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(qMax(1, options.stallMs / 1000)));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Curl leaves the progress callback uncalled unless this option is turned off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.result.status);
    // The size limit comes first because an abort from onData reaches rc as a mere write error.
    // Without CURLOPT_FAILONERROR a 404 still gives CURLE_OK, so the status is judged separately.
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        t.result.error = QStringLiteral("larger than %1 bytes").arg(options.maxBytes);
    else if (rc != CURLE_OK)
        t.result.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    else if (t.result.status >= 200 && t.result.status < 300)
        t.result.ok = true;
    else
        t.result.error = QStringLiteral("HTTP status %1").arg(t.result.status);
    curl_easy_cleanup(curl);
}

/// Runs the transfer on a worker thread while this thread keeps its windows painted; a worker
/// thread itself simply runs it.
void perform(const QString& url, const HttpOptions& options, Transfer& t)
{
    // A worker thread has no windows to keep painted, so it blocks here and reports progress once,
    // at the end.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        run(url, options, t);
        if (options.progress)
            options.progress(t.total, t.received);
        return;
    }
    std::thread worker([&] {
        run(url, options, t);
        t.done = true;
    });
    // Starting at -1 makes the first report happen even while 0 bytes have arrived.
    qint64 lastReceived = -1;
    while (!t.done) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(10);
        if (options.progress && t.received != lastReceived) {
            lastReceived = t.received;
            options.progress(t.total, lastReceived);
        }
    }
    worker.join();
    // Reports bytes that arrived between the last poll and the end of the worker.
    if (options.progress && t.received != lastReceived)
        options.progress(t.total, t.received);
}

} // namespace

HttpResult httpGet(const QString& url, const HttpOptions& options)
{
    Transfer t;
    perform(url, options, t);
    t.result.body = std::move(t.body);
    return t.result;
}

HttpResult downloadToFile(const QString& url, const QString& path, const HttpOptions& options)
{
    Transfer t;
    QSaveFile file(path);
    // Takes the reason from the file before cancelling, and overrides a result that curl may have
    // marked ok.
    const auto cannotWrite = [&] {
        t.result.ok = false;
        t.result.error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return t.result;
    };
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite();
    t.file = &file;
    perform(url, options, t);
    // Checked before result.ok so that the file's own error replaces curl's general message about
    // a failed write.
    if (t.writeFailed)
        return cannotWrite();
    // The body of an error answer has gone into the temporary file too; cancelling discards it and
    // leaves an existing target as it was.
    if (!t.result.ok) {
        file.cancelWriting();
        return t.result;
    }
    if (!file.commit())
        return cannotWrite();
    return t.result;
}

} // namespace os
