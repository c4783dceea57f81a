/*
 * Supplies tests with databases of their own and with the parameters to reach them. Building and
 * upgrading a database is done once for a template, taken from the run's fixture folder or made on
 * first use, and each request then gets a file copy of it. The copies and locally built templates
 * share one scratch folder. Other helpers here reach the run's server, count leftover work rows
 * and split seeded sequences into parts.
 */
#include "support/TestDatabase.h"

#include "core/DatabaseCreate.h"
#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

namespace testsupport {

QString tempDir()
{
    // Made on the first call and kept in a static, so all callers share one folder and its removal
    // comes at program exit.
    static std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tallyvo-test-XXXXXX"));
        // QTemporaryDir creates the folder for its owner alone. This lets other accounts enter and
        // read it, which a server process running under another account needs.
        QFile::setPermissions(d->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        return d;
    }();
    return dir->path();
}

void configureEngine(const QString& dir)
{
    // An unset variable counts as empty. It is set before the client is configured, so the engine
    // finds the lock folder from the start.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        QDir().mkpath(dir + QStringLiteral("/lock"));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(dir + QStringLiteral("/lock")));
    }
    db::configureClient(dir);
}

db::Params embeddedParams(const QString& path)
{
    db::Params p;
    p.setValue(QStringLiteral("Database"), path);
    p.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    return p;
}

namespace {

/// A copy of `templatePath` under the run's scratch folder, writable by the embedded engine.
QString copyOf(const QString& templatePath, const QString& name)
{
    QString path = tempDir() + '/' + name + QStringLiteral(".fdb");
    // QFile::copy refuses to overwrite, so an older copy goes first. Asking for a name again
    // therefore replaces that database, and a name must not be reused while its copy is open.
    QFile::remove(path);
    if (!QFile::copy(templatePath, path))
        throw std::runtime_error(("cannot copy the fixture database " + templatePath).toStdString());
    // The copy takes over the template's permissions, which may be read-only, so write access is
    // set explicitly.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return path;
}

/// The template built once per CTest run by the fixture step, when this program runs under it.
QString runTemplate(const QString& file)
{
    const QString dir = qEnvironmentVariable("TALLYVO_TEST_FIXTURES");
    if (dir.isEmpty())
        return {};
    const QString path = dir + '/' + file;
    // An empty result, for a missing variable or a missing file, tells the caller to build the
    // template itself.
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace

void buildFixtureDatabase(const QString& path)
{
    QFile::remove(path);
    {
        db::Connection c(embeddedParams(path));
        core::createDatabase(c, QString::fromLatin1(kAdminPassword));
        c.close();
    }
    // Test databases need no durability; copies keep the header's mode.
    db::Params p = embeddedParams(path);
    // The first connection is closed by now, and this second one is opened just to apply the
    // setting to the file.
    p.setValue(QStringLiteral("ForcedWrites"), QStringLiteral("0"));
    db::Connection c(p);
    c.open();
    c.close();
}

void buildUpgradedFixtureDatabase(const QString& basePath, const QString& path)
{
    QFile::remove(path);
    if (!QFile::copy(basePath, path))
        throw std::runtime_error("cannot copy the fixture database");
    db::Connection c(embeddedParams(path));
    core::UpgradeOptions options;
    options.programVersion = core::GetExeVersion();
    options.localDatabase = true;
    const core::UpgradeResult r = core::upgradeDatabase(c, options);
    // The upgrade reports failure in its result, so it is turned into an exception here and no
    // test runs on a half-upgraded template.
    if (r.failed())
        throw std::runtime_error(("the fixture upgrade failed: " + r.serverMessage).toStdString());
    c.close();
}

QString freshDatabase(const QString& name)
{
    // The lambda runs on the first call only. If it throws, the static stays unset and the next
    // call tries again.
    static const QString templatePath = [] {
        if (QString path = runTemplate(QStringLiteral("fixture.fdb")); !path.isEmpty())
            return path;
        QString path = tempDir() + QStringLiteral("/fixture-template.fdb");
        buildFixtureDatabase(path);
        return path;
    }();
    return copyOf(templatePath, name);
}

QString upgradedDatabase(const QString& name)
{
    static const QString templatePath = [] {
        if (QString path = runTemplate(QStringLiteral("upgraded.fdb")); !path.isEmpty())
            return path;
        QString path = tempDir() + QStringLiteral("/upgraded-template.fdb");
        // Starts from a plain fixture copy, so without prepared fixtures the first call builds
        // both templates.
        buildUpgradedFixtureDatabase(freshDatabase(QStringLiteral("upgraded-base")), path);
        return path;
    }();
    return copyOf(templatePath, name);
}

QString serverHost()
{
    return qEnvironmentVariable("TALLYVO_TEST_SERVER");
}

db::Params serverParams(const QString& path)
{
    return serverParams(path, QStringLiteral("SYSDBA"), qEnvironmentVariable("TALLYVO_TEST_SERVER_PASSWORD"));
}

db::Params serverParams(const QString& path, const QString& user, const QString& password)
{
    db::Params p;
    // Joins host and path in Firebird's form: "host/3050" and "/tmp/a.fdb" give
    // "host/3050:/tmp/a.fdb". The server opens the path, so it must be valid on the server's side.
    p.setValue(QStringLiteral("Database"), serverHost() + ':' + path);
    p.setValue(QStringLiteral("User_Name"), user);
    p.setValue(QStringLiteral("Password"), password);
    return p;
}

QString createServerUser(const QString& name)
{
    // User management needs an attachment to some database of the server; a small one of our own.
    // It stays attached until the test program ends.
    static db::Connection* admin = [] {
        auto* c = new db::Connection(serverParams(tempDir() + QStringLiteral("/server-users.fdb")));
        c->createDatabase();
        return c;
    }();
    QString password;
    // A UUID's 16 bytes give 32 hex digits, of which the first 20 are used.
    for (const char byte : QUuid::createUuid().toRfc4122().toHex().left(20))
        password += QLatin1Char(byte);
    // DDL takes no parameters: the name is the test's own identifier, the password plain hex.
    admin->exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(name, password));
    admin->exec(QStringLiteral("GRANT CREATE DATABASE TO USER %1").arg(name));
    return password;
}

int rowsInWorkTables(db::Connection& connection)
{
    // Tables that do not exist in this database are skipped, since counting them would raise an
    // error.
    int rows = 0;
    for (const core::WorkTableShape& shape : core::workTableShapes())
        if (connection.tableExists(shape.name))
            rows += connection.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + shape.name).toInt();
    return rows;
}

unsigned sequenceSeed(int part)
{
    const QByteArray given = qgetenv("TALLYVO_SEED");
    // With TALLYVO_SEED=100, part 0 gets 100 and part 2 gets 102. Text that is not a number counts
    // as 0.
    return (given.isEmpty() ? 20261215u : given.toUInt()) + unsigned(part);
}

int sequenceSteps(const char* variable, int steps, int parts)
{
    const QByteArray wanted = variable ? qgetenv(variable) : QByteArray();
    // Whole-number division drops the remainder: 1000 steps in 3 parts give 333 each, 999 in all.
    // Fewer steps than parts give 0, and parts must not be 0.
    return (wanted.isEmpty() ? steps : wanted.toInt()) / parts;
}

} // namespace testsupport
