/*
 * Puts a data module on a test database: the constructor swaps in an upgraded file, writes the
 * dbconfig.txt for it, then builds and publishes the module, and the destructor withdraws it and
 * resets the globals.
 */
#include "StartupSupport.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>

namespace startuptest {

DataModule::DataModule(const ProgramFolder& folder, const QString& database, const QString& user)
{
    core::resetGlobals();
    const QString upgraded =
        testsupport::upgradedDatabase(QFileInfo(database).completeBaseName() + QStringLiteral("-up"));
    // QFile::rename() does not overwrite, so the old file has to go first.
    QFile::remove(database);
    QFile::rename(upgraded, database);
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
    m_dm->connection.close();
    core::resetGlobals();
}

} // namespace startuptest
