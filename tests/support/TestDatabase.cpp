#include "support/TestDatabase.h"

#include "core/DatabaseCreate.h"
#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

namespace testsupport {

QString tempDir()
{
    static std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tallyvo-test-XXXXXX"));
        QFile::setPermissions(d->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        return d;
    }();
    return dir->path();
}

db::Params embeddedParams(const QString& path)
{
    db::Params p;
    p.setValue(QStringLiteral("Database"), path);
    p.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    return p;
}

QString freshDatabase(const QString& name)
{
    static const QString templatePath = [] {
        const QString path = tempDir() + QStringLiteral("/fixture-template.fdb");
        db::Connection c(embeddedParams(path));
        core::createDatabase(c, QString::fromLatin1(kAdminPassword));
        c.close();
        return path;
    }();
    const QString path = tempDir() + '/' + name + QStringLiteral(".fdb");
    QFile::remove(path);
    if (!QFile::copy(templatePath, path))
        throw std::runtime_error("cannot copy the fixture database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return path;
}

QString upgradedDatabase(const QString& name)
{
    static const QString templatePath = [] {
        const QString path = freshDatabase(QStringLiteral("upgraded-template"));
        db::Connection c(embeddedParams(path));
        core::UpgradeOptions options;
        options.programVersion = core::GetExeVersion();
        options.localDatabase = true;
        const core::UpgradeResult r = core::upgradeDatabase(c, options);
        if (r.failed())
            throw std::runtime_error(("the fixture upgrade failed: " + r.serverMessage).toStdString());
        c.close();
        return path;
    }();
    const QString path = tempDir() + '/' + name + QStringLiteral(".fdb");
    QFile::remove(path);
    if (!QFile::copy(templatePath, path))
        throw std::runtime_error("cannot copy the upgraded fixture database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return path;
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
    for (const char byte : QUuid::createUuid().toRfc4122().toHex().left(20))
        password += QLatin1Char(byte);
    // DDL takes no parameters: the name is the test's own identifier, the password plain hex.
    admin->exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(name, password));
    admin->exec(QStringLiteral("GRANT CREATE DATABASE TO USER %1").arg(name));
    return password;
}

} // namespace testsupport
