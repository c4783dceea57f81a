/*
 * Reads and writes whole text files, and checks, removes, copies and awaits files or creates
 * folders. The functions share no state, so their calls need no order. writeText and makePath
 * throw on failure; the others report it in their result.
 */
#include "platform/os/Files.h"

#include "platform/Errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

namespace os {

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringList lines = QString::fromUtf8(data).split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    // The line end that closes the file leaves one empty piece: "a\n\nb\n" splits into a, empty,
    // b, empty, and just the last is dropped. An empty file thus gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeText(const QString& path, const QString& text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw platform::Error(QStringLiteral("Cannot create file ") + path);
}

bool fileExists(const QString& path)
{
    return QFileInfo::exists(path);
}

bool removeFile(const QString& path)
{
    QFile::remove(path);
    return !QFileInfo::exists(path);
}

bool copyFileOver(const QString& from, const QString& to)
{
    // The source is checked before the target is removed, so a missing source leaves the target in
    // place. QFile::copy refuses an existing target, hence the removal.
    if (!QFileInfo::exists(from))
        return false;
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    return QFile::copy(from, to);
}

void makePath(const QString& path)
{
    if (!QDir().mkpath(path))
        throw platform::Error(QStringLiteral("Cannot create ") + path);
}

bool waitForFile(const QString& path, int limitMs, const std::function<bool()>& cancelled, int pollMs)
{
    QDeadlineTimer deadline(limitMs > 0 ? limitMs : -1);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired() || (cancelled && cancelled()))
            return false;
        // processEvents returns once nothing is pending, so the sleep sets the pace: with limitMs
        // 500 and pollMs 200 the wait gives up after about 600 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
        QThread::msleep(pollMs);
    }
    return true;
}

} // namespace os
