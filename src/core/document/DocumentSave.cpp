#include "core/document/DocumentSave.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace document {

namespace {

QString insertStatement(const QString& table, const QStringList& columns)
{
    QStringList params;
    for (const QString& c : columns)
        params.append(QLatin1Char(':') + c);
    return QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

void insertRows(db::Connection& connection, const QString& table, const QStringList& columns, data::ClientDataSet& set)
{
    if (!set.active())
        return;
    db::Query insert(connection, insertStatement(table, columns));
    for (int i = 0; i < set.recordCount(); ++i) {
        data::ClientDataSet::RowScope row(set, i);
        data::bindFromFields(insert, set, true);
        insert.exec();
    }
}

} // namespace

void SaveBill(db::Connection& connection, const DocumentRows& rows, const DocumentSettings& settings)
{
    Q_UNUSED(settings);
    const DocumentKind& kind = rows.kind;
    const QString number = rows.master.fieldByName(QStringLiteral("MASTERBILLID"))->asString();
    connection.startTransaction();
    try {
        QStringList tables = {kind.masterTable(), kind.detailTable()};
        if (kind.hasPlusRows)
            tables.append(kind.plusTable());
        for (const QString& table : tables)
            connection.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(table), {number});

        db::Query master(connection, insertStatement(kind.masterTable(), kind.masterColumns));
        data::bindFromFields(master, rows.master);
        if (rows.shownApproval == QLatin1String("N"))
            master.bind(QStringLiteral("AGREE_YN"), QStringLiteral("N"));
        master.exec();
        insertRows(connection, kind.detailTable(), kind.lineColumns, rows.lines);
        if (kind.hasPlusRows && rows.plus)
            insertRows(connection, kind.plusTable(), kind.plusColumns, *rows.plus);
        connection.commit();
    } catch (...) {
        if (connection.inTransaction())
            connection.rollback();
        throw;
    }
}

} // namespace document
