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

// A kind's column lists are what its save writes and its list shows: each must name a column of the
// table it is written to or read from in the database a new installation gets.
TEST(DocumentKindColumns, EveryStoredOrListedColumnExistsInItsTable)
{
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("kind-columns"))));
    db::Query q(c, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"));
    q.open();
    QSet<QString> columns;
    while (q.next())
        columns.insert(q.asString(0) + QLatin1Char('.') + q.asString(1));
    for (const document::DocumentKind* kind : document::documentKinds()) {
        const std::pair<QString, const QStringList*> lists[] = {{kind->masterTable(), &kind->masterColumns},
                                                                {kind->masterTable(), &kind->browseColumns},
                                                                {kind->detailTable(), &kind->lineColumns}};
        for (const auto& [table, list] : lists) {
            EXPECT_FALSE(list->isEmpty() && list != &kind->lineColumns) << table.toStdString();
            for (const QString& column : *list)
                EXPECT_TRUE(columns.contains(table + QLatin1Char('.') + column))
                    << table.toStdString() << "." << column.toStdString();
        }
    }
}

} // namespace
