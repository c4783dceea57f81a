#include "ScaleData.h"
#include "BenchData.h"

#include "core/DatabaseCreate.h"
#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace benchdata {

namespace {

void upgrade(db::Connection& c)
{
    core::UpgradeOptions options;
    options.programDir = programDir();
    options.programVersion = core::GetExeVersion();
    options.localDatabase = true;
    const core::UpgradeResult r = core::upgradeDatabase(c, options);
    if (r.failed())
        throw std::runtime_error(("upgrade failed: " + r.serverMessage + "\n" + r.failedStatement).toStdString());
}

// A database is made under a name of its own and renamed when complete: a run stopped half-way, or
// another worktree's run at the same time, never leaves a half-filled file under the kept name.
QString partName(const QString& path)
{
    return path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
}

} // namespace

QString cacheDir()
{
    QString dir = qEnvironmentVariableIsSet("TALLYVO_BENCH_CACHE") ? qEnvironmentVariable("TALLYVO_BENCH_CACHE")
                                                                   : QStringLiteral("/tmp/tallyvo-bench");
    QDir().mkpath(dir);
    return dir;
}

QString programDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
}

db::Params paramsFor(const QString& path)
{
    db::Params p;
    p.setValue(QStringLiteral("Database"), path);
    p.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    return p;
}

QString scaleBase()
{
    QString path = cacheDir() + QStringLiteral("/scale-base.fdb");
    if (QFileInfo::exists(path))
        return path;
    const QString tool = qEnvironmentVariableIsSet("TALLYVO_SCALE_TOOL")
                             ? qEnvironmentVariable("TALLYVO_SCALE_TOOL")
                             : QStringLiteral("/work/shared/tools/make-scale-db.sh");
    const QString part = partName(path);
    std::printf("making the scale database once: %s\n", qPrintable(path));
    std::fflush(stdout);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(tool, {programDir(), part});
    if (!p.waitForFinished(-1) || p.exitCode() != 0 || !QFile::rename(part, path)) {
        QFile::remove(part);
        throw std::runtime_error("the scale tool failed: " + tool.toStdString());
    }
    return path;
}

QString keptFile(const QString& path, const std::function<void(db::Connection&, const QString& file)>& make)
{
    std::printf("making %s once\n", qPrintable(path));
    std::fflush(stdout);
    const QString part = partName(path);
    QFile::remove(part);
    {
        // Filled as shipped, with the flush at every commit a database the program creates has.
        db::Connection c(paramsFor(part));
        make(c, part);
    }
    {
        // A database copied from elsewhere (the scale tool's) gets that flush too.
        db::Params p = paramsFor(part);
        p.setValue(QStringLiteral("ForcedWrites"), QStringLiteral("1"));
        db::Connection c(p);
        c.open();
    }
    if (!QFile::rename(part, path))
        throw std::runtime_error("cannot keep " + path.toStdString());
    return path;
}

QString kept(const QString& name, const QString& from, const std::function<void(db::Connection&)>& fill)
{
    QString path = cacheDir() + QLatin1Char('/') + name + QStringLiteral(".fdb");
    db::configureClient(programDir());
    if (QFileInfo::exists(path)) {
        db::Connection c(paramsFor(path));
        upgrade(c);
        return path;
    }
    return keptFile(path, [&](db::Connection& c, const QString& file) {
        if (from.isEmpty()) {
            core::createDatabase(c, QStringLiteral("bench-admin"));
        } else if (!QFile::copy(from, file)) {
            throw std::runtime_error("cannot copy " + from.toStdString());
        }
        upgrade(c);
        if (fill)
            fill(c);
        refreshIndexStatistics(c);
    });
}

QString schemaKey()
{
    // The upgrade's own code and the editions, not the program's version, which every commit moves:
    // a fill of the better part of an hour is kept for as long as the schema stays what it was.
    core::UpgradeOptions options;
    options.programDir = programDir();
    return QString::fromLatin1(
        QCryptographicHash::hash(core::upgradeStamp(options).toUtf8(), QCryptographicHash::Sha1).toHex().left(10));
}

QString copyOf(const QString& path, const QString& dir)
{
    QString copy = dir + QLatin1Char('/') + QFileInfo(path).fileName();
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        throw std::runtime_error("cannot copy " + path.toStdString());
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

void dropFromSystemCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("load ?");
    return QStringLiteral("load ") + QString::fromLatin1(f.readAll().split(' ').value(0));
}

} // namespace benchdata
