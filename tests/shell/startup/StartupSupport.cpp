#include "StartupSupport.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "platform/os/ProgramFolder.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace startuptest {

ProgramFolder::ProgramFolder(const QString& name) : m_path(testsupport::tempDir() + QStringLiteral("/prog-") + name)
{
    QDir(m_path).removeRecursively();
    QDir().mkpath(m_path);
    os::setProgramDir(m_path);
}

ProgramFolder::~ProgramFolder()
{
    os::setProgramDir({});
}

void ProgramFolder::write(const QString& name, const QByteArray& content) const
{
    const QString path = file(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
}

QByteArray ProgramFolder::read(const QString& name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {
/// The data module upgrades a local database at its first connect; that is done once, on a
/// template that every test's database then copies.
void copyUpgraded(const QString& database)
{
    static const QString templatePath = [] {
        const QString path = testsupport::freshDatabase(QStringLiteral("startup-upgraded-template"));
        const QString dir = testsupport::tempDir() + QStringLiteral("/prog-upgrade-template");
        QDir().mkpath(dir);
        QFile cfg(dir + QStringLiteral("/dbconfig.txt"));
        cfg.open(QIODevice::WriteOnly);
        cfg.write(QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(path).toUtf8());
        cfg.close();
        core::TMorvaneDataMod dm(nullptr, dir);
        dm.SQLConnection1.open();
        dm.SQLConnection1.close();
        return path;
    }();
    QFile::remove(database);
    QFile::copy(templatePath, database);
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
}
} // namespace

DataModule::DataModule(const ProgramFolder& folder, const QString& database, const QString& user)
{
    core::resetGlobals();
    copyUpgraded(database);
    folder.write(QStringLiteral("dbconfig.txt"),
                 QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(database).toUtf8());
    m_dm = std::make_unique<core::TMorvaneDataMod>(nullptr, folder.path());
    core::MorvaneDataMod = m_dm.get();
    core::sLoginUser_id = user;
}

DataModule::~DataModule()
{
    if (core::MorvaneDataMod == m_dm.get())
        core::MorvaneDataMod = nullptr;
    m_dm->SQLConnection1.close();
    core::resetGlobals();
}

} // namespace startuptest
