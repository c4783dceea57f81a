#pragma once

#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <stdexcept>

/// A copy of the fixture database with the upgrade's tables (projects, brands, related items) and
/// menu rows; the upgrade runs once per test program.
inline QString upgradedDatabase(const QString& name)
{
    static const QString templatePath = [] {
        const QString path = testsupport::freshDatabase(QStringLiteral("codes-template"));
        db::Connection c(testsupport::embeddedParams(path));
        core::UpgradeOptions o;
        o.programDir = testsupport::tempDir();
        o.programVersion = QStringLiteral("1.0.0.0");
        o.localDatabase = true;
        const core::UpgradeResult r = core::upgradeDatabase(c, o);
        if (r.failed())
            throw std::runtime_error(qPrintable(r.serverMessage));
        c.close();
        return path;
    }();
    const QString path = testsupport::tempDir() + '/' + name + QStringLiteral(".fdb");
    QFile::remove(path);
    QFile::copy(templatePath, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return path;
}
