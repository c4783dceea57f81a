// Each document list's sort and quick search are served by an index the upgrade ships: a list
// column without one would have the list read and sort the whole table before its first screen.
#include "core/document/DocumentKind.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(DocumentList, EveryListColumnOfEveryKindLeadsAnIndexOfItsMasterTable)
{
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("list-indexes"))));
    db::Query q(c, QStringLiteral("SELECT TRIM(i.RDB$RELATION_NAME), TRIM(s.RDB$FIELD_NAME) FROM RDB$INDICES i"
                                  " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
                                  " WHERE s.RDB$FIELD_POSITION = 0 AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0"
                                  " AND COALESCE(i.RDB$INDEX_TYPE, 0) = 0"));
    q.open();
    QSet<QString> leading;
    while (q.next())
        leading.insert(q.asString(0) + QLatin1Char('.') + q.asString(1));
    for (const document::DocumentKind* kind : document::documentKinds()) {
        ASSERT_FALSE(kind->browseColumns.isEmpty()) << kind->masterTable().toStdString();
        for (const QString& column : kind->browseColumns)
            EXPECT_TRUE(leading.contains(kind->masterTable() + QLatin1Char('.') + column))
                << kind->masterTable().toStdString() << "." << column.toStdString();
    }
}

} // namespace
