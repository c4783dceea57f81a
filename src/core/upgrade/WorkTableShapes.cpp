/*
 * Keeps the process-wide list of report work tables and turns their column notation into text that
 * CREATE TABLE accepts. Shapes are added, replaced and removed by name in one static vector, which
 * readers get by reference. For a column list, each entry is parsed first: one that names a source
 * column gets its type from the database's system tables, or the declared type where the source is
 * missing, while any other entry passes through unchanged.
 */
#include "core/upgrade/WorkTableShapes.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace core {

namespace {

// The list is created on the first call, so a registration made during another file's static
// initialisation finds it ready.
std::vector<WorkTableShape>& shapes()
{
    static std::vector<WorkTableShape> registered;
    return registered;
}

/// The type of a stored column as a column definition: its width, precision and character set;
/// nothing when the database lacks the column.
std::optional<QString> columnType(db::Connection& connection, const QString& table, const QString& column)
{
    db::Query q(connection, QStringLiteral("SELECT f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$CHARACTER_LENGTH, "
                                           "f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, TRIM(cs.RDB$CHARACTER_SET_NAME) "
                                           "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                                           "rf.RDB$FIELD_SOURCE LEFT JOIN RDB$CHARACTER_SETS cs ON "
                                           "cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
                                           "WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ?"));
    // Firebird stores unquoted names in upper case, so a lower-case name in the notation would
    // find nothing without this.
    q.bind(0, table.toUpper());
    q.bind(1, column.toUpper());
    q.open();
    if (!q.next())
        return std::nullopt;
    // The system tables hold the scale as zero or a negative number; negated it counts the
    // decimals, so -2 becomes 2.
    const int type = q.asInteger(0), subType = q.asInteger(1), length = q.asInteger(2), precision = q.asInteger(3),
              scale = -q.asInteger(4);
    const QString charset = q.asString(5);
    auto text = [&](const char* kind) {
        QString t = QStringLiteral("%1(%2)").arg(QLatin1String(kind)).arg(length);
        if (!charset.isEmpty())
            t += QStringLiteral(" CHARACTER SET ") + charset;
        return t;
    };
    // Scaled numbers are stored as integers, so the storage type alone would lose the decimals.
    // Type 16 with sub type 2, precision 15 and stored scale -2 gives DECIMAL(15,2); a precision
    // of 0 is written as 18.
    auto exact = [&](const char* integer) {
        if (scale == 0 && subType == 0)
            return QString::fromLatin1(integer);
        return QStringLiteral("%1(%2,%3)")
            .arg(subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
            .arg(precision > 0 ? precision : 18)
            .arg(scale);
    };
    switch (type) {
    case 7:
        return exact("SMALLINT");
    case 8:
        return exact("INTEGER");
    case 16:
        return exact("BIGINT");
    case 10:
        return QStringLiteral("FLOAT");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 14:
        return text("CHAR");
    case 37:
        return text("VARCHAR");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 23:
        return QStringLiteral("BOOLEAN");
    case 261:
        return QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
    default:
        throw platform::Error(QStringLiteral("工作表欄位的型別無法取用：%1.%2").arg(table, column));
    }
}

} // namespace

void registerWorkTableShape(WorkTableShape shape)
{
    for (WorkTableShape& s : shapes())
        if (s.name == shape.name) {
            // Replaced in place, so the shape keeps its position in the order registered.
            s = std::move(shape);
            return;
        }
    shapes().push_back(std::move(shape));
}

void unregisterWorkTableShape(const QString& name)
{
    std::erase_if(shapes(), [&](const WorkTableShape& s) { return s.name == name; });
}

// The reference is to the live list: registering or unregistering a shape while a caller walks it
// invalidates the walk.
const std::vector<WorkTableShape>& workTableShapes()
{
    return shapes();
}

std::optional<SourcedColumn> sourcedColumn(const QString& notation)
{
    // "AMT NUMERIC(15,2) = ORDERS.AMT NOT NULL" gives AMT, NUMERIC(15,2), ORDERS, AMT and " NOT
    // NULL". The last part keeps its leading space, which workTableColumns relies on when it joins
    // the pieces.
    static const QRegularExpression like(QStringLiteral(
        "^\\s*([A-Za-z][A-Za-z0-9_]*)(?:\\s+([A-Za-z][A-Za-z ]*?(?:\\(\\s*\\d+(?:\\s*,\\s*\\d+)?\\s*\\))?))?"
        "\\s*=\\s*([A-Za-z][A-Za-z0-9_$]*)\\.([A-Za-z][A-Za-z0-9_$]*)((?:\\s+[A-Z ]+)?)\\s*$"));
    const QRegularExpressionMatch m = like.match(notation);
    if (!m.hasMatch())
        return std::nullopt;
    return SourcedColumn{m.captured(1), m.captured(2).trimmed(), m.captured(3), m.captured(4), m.captured(5)};
}

QString workTableColumns(db::Connection& connection, const QStringList& columns)
{
    QStringList out;
    for (const QString& c : columns) {
        const std::optional<SourcedColumn> sourced = sourcedColumn(c);
        if (!sourced) {
            out << c;
            continue;
        }
        std::optional<QString> type = columnType(connection, sourced->table, sourced->column);
        // The stored type wins; the declared one is used only when the look-up found no such
        // column.
        if (!type && !sourced->declared.isEmpty())
            type = sourced->declared;
        if (!type)
            throw platform::Error(QStringLiteral("工作表欄位的來源不存在：%1.%2").arg(sourced->table, sourced->column));
        out << sourced->name + QLatin1Char(' ') + *type + sourced->rest;
    }
    return out.join(QStringLiteral(", "));
}

QString askAdministratorToUpgrade()
{
    return QStringLiteral("資料庫結構需要更新，請系統管理員執行 tallyvo u。");
}

} // namespace core
