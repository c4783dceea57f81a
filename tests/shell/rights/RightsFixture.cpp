/*
 * Supplies what the rights tests share: a quick copy of an upgraded database, a running program
 * session on it, and helpers that turn a row into text or a window into a picture. A test first
 * takes a copy from upgradedDatabase and passes its path to ProgramSession, which sets the global
 * program state and clears it again when destroyed. Since that state is global, two sessions must
 * not overlap.
 */
#include "RightsFixture.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <stdexcept>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace
// beside QString.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace rightstest {

QString upgradedDatabase(const QString& name)
{
    // The upgrade runs once per process, on the first call; later calls only copy the file. If it
    // throws, the static stays unset and the next call tries again.
    static const QString templatePath = [] {
        const QString path = testsupport::freshDatabase(QStringLiteral("rights-upgraded-template"));
        db::Connection c(testsupport::embeddedParams(path));
        core::UpgradeOptions options;
        options.programVersion = QStringLiteral("1.0.0.0");
        options.localDatabase = true;
        const core::UpgradeResult result = core::upgradeDatabase(c, options);
        if (result.failed())
            throw std::runtime_error(("upgrade failed: " + result.serverMessage).toStdString());
        c.close();
        return path;
    }();
    const QString path = testsupport::tempDir() + '/' + name + QStringLiteral(".fdb");
    // QFile::copy refuses to overwrite, so a file left by an earlier run has to go first.
    QFile::remove(path);
    if (!QFile::copy(templatePath, path))
        throw std::runtime_error("cannot copy the upgraded database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return path;
}

// The order matters: the folder and its dbconfig.txt exist before the module is built on them, and
// user and role are set last so that resetGlobals can't undo them.
ProgramSession::ProgramSession(const QString& name, const QString& database, const QString& user, const QString& role)
    : m_dir(testsupport::tempDir() + QStringLiteral("/program-") + name)
{
    QDir(m_dir).removeRecursively();
    QDir().mkpath(m_dir);
    QFile cfg(m_dir + QStringLiteral("/dbconfig.txt"));
    if (!cfg.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write dbconfig.txt");
    cfg.write(QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(database).toUtf8());
    cfg.close();
    os::setProgramDir(m_dir);
    core::resetGlobals();
    m_module = std::make_unique<core::TMorvaneDataMod>(nullptr, m_dir);
    core::MorvaneDataMod = m_module.get();
    core::sLoginUser_id = user;
    core::sLoginOrg_id = role;
}

// The global pointer is cleared before the module is destroyed, so it never points at a dead
// object.
ProgramSession::~ProgramSession()
{
    m_module->SQLConnection1.close();
    core::MorvaneDataMod = nullptr;
    m_module.reset();
    core::resetGlobals();
    os::setProgramDir({});
}

db::Connection& ProgramSession::connection()
{
    return m_module->SQLConnection1;
}

// Does nothing unless the environment variable names a folder, so ordinary runs write no pictures.
void screenshot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("TALLYVO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(dir + '/' + name + QStringLiteral(".png"));
}

// Reads the first row only and joins its columns with commas, so NULL and 1 give "null,1". No row
// gives an empty string, which callers use to check that a row is absent.
QString rowText(db::Connection& c, const QString& sql, const QVariantList& values)
{
    db::Query q(c, sql);
    q.bindAll(values);
    q.open();
    QStringList parts;
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i)
            parts << (q.isNull(i) ? QStringLiteral("null") : q.asString(i));
    q.close();
    return parts.join(',');
}

} // namespace rightstest
