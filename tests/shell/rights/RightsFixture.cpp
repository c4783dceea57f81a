#include "RightsFixture.h"

#include "core/upgrade/Upgrade.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace rightstest {

QString upgradedDatabase(const QString& name)
{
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
    QFile::remove(path);
    if (!QFile::copy(templatePath, path))
        throw std::runtime_error("cannot copy the upgraded database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return path;
}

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
