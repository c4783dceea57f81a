/*
 * Builds a report's SQL from its filter choices, keeping values apart from text. Each filter call
 * appends an " AND " piece to one string and puts its values in one list under the names F1, F2
 * and so on, so the markers in the text and the names in the list must stay in step. statement()
 * sets the pieces between a fixed head and tail, and the result goes to a data set or a query, or
 * is joined to another statement.
 */
#include "core/report/ReportConditions.h"

#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Conditions.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

#include <algorithm>

namespace core {

namespace {

// Column names cannot be bound and go into the SQL as text, so they are checked first: "A.CUST_NO"
// passes, while "A.B.C" or a name with a space throws.
const QString& checkedColumn(const QString& column)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*(\\.[A-Za-z][A-Za-z0-9_$]*)?$"));
    if (!identifier.match(column).hasMatch())
        throw platform::Error(QStringLiteral("報表欄位名稱不正確：%1").arg(column));
    return column;
}

// Firebird takes at most 32,767 values in one statement; leave room for the report's own.
constexpr int kMaxListCodes = 30000;

} // namespace

void ReportStatement::applyTo(data::ClientDataSet& set) const
{
    set.setCommandText(sql);
    // Parameters of an earlier statement are dropped, so a reused set carries only the values
    // listed here.
    set.clearParams();
    for (const auto& p : params)
        set.setParam(p.first, p.second);
}

int ReportStatement::exec(db::Connection& connection) const
{
    db::Query query(connection, sql);
    for (const auto& p : params)
        query.bind(p.first, p.second);
    return query.exec();
}

ReportStatement ReportStatement::joined(const QString& glue, const ReportStatement& other) const
{
    static const QRegularExpression marker(QStringLiteral(":F(\\d+)\\b"));
    const qsizetype offset = params.size();
    ReportStatement out{sql + glue, params};
    qsizetype at = 0;
    // With two values already held, the other statement's ":F1" becomes ":F3", and its value is
    // renamed F3 below to match. The single pass reads the original text, so a marker just
    // renumbered is not matched again.
    for (auto it = marker.globalMatch(other.sql); it.hasNext();) {
        const auto m = it.next();
        out.sql +=
            other.sql.mid(at, m.capturedStart() - at) + QStringLiteral(":F%1").arg(m.captured(1).toInt() + offset);
        at = m.capturedEnd();
    }
    out.sql += other.sql.mid(at);
    for (const auto& p : other.params)
        out.params.append({QStringLiteral("F%1").arg(p.first.mid(1).toInt() + offset), p.second});
    return out;
}

QString ReportConditions::bind(const QVariant& value)
{
    const QString name = QStringLiteral("F%1").arg(m_params.size() + 1);
    m_params.append({name, value});
    return QLatin1Char(':') + name;
}

ReportConditions& ReportConditions::add(const QString& piece)
{
    m_text += QStringLiteral(" AND ") + piece;
    return *this;
}

ReportConditions& ReportConditions::compare(const QString& column, const QString& op, const QVariant& value)
{
    static const QStringList ops{"=", "<>", "<", "<=", ">", ">="};
    if (!ops.contains(op))
        throw platform::Error(QStringLiteral("報表條件不正確：%1").arg(op));
    return add(checkedColumn(column) + QLatin1Char(' ') + op + QLatin1Char(' ') + bind(value));
}

ReportConditions& ReportConditions::range(const QString& column, int choice, const QString& from, const QString& to,
                                          const QStringList& list)
{
    checkedColumn(column);
    // A typed code longer than its column is compared whole (and so matches what it would sort
    // among) instead of the server refusing it as too long for the column.
    auto typed = [this](const QString& text) {
        // "A001" as the first value gives CAST(:F1 AS VARCHAR(4)); the minimum of 1 keeps an empty
        // text from producing VARCHAR(0).
        return QStringLiteral("CAST(%1 AS VARCHAR(%2))").arg(bind(text)).arg(std::max<qsizetype>(text.size(), 1));
    };
    if (choice == RangeBetween) {
        const bool hasFrom = !from.isEmpty(), hasTo = !to.isEmpty();
        if (hasFrom && hasTo)
            return add(column + QStringLiteral(" BETWEEN ") + typed(from) + QStringLiteral(" AND ") + typed(to));
        if (hasFrom)
            return add(column + QStringLiteral(" >= ") + typed(from));
        if (hasTo)
            return add(column + QStringLiteral(" <= ") + typed(to));
        return *this;
    }
    if (choice != RangeList)
        return *this;
    QStringList codes;
    // Codes are trimmed and taken once: "A1", " A1 " and a blank line bind one value, and the
    // limit below counts distinct codes.
    for (const QString& line : list) {
        const QString code = line.trimmed();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    if (codes.isEmpty())
        return *this;
    if (codes.size() > kMaxListCodes)
        throw platform::Error(QStringLiteral("指定了 %1 個代號，一次最多只能指定 %2 個；請改用區間，或分次查詢。")
                                  .arg(codes.size())
                                  .arg(kMaxListCodes));
    return add(db::inCondition(column, QVariantList(codes.begin(), codes.end()),
                               [&typed](const QVariant& code) { return typed(code.toString()); }));
}

ReportConditions& ReportConditions::period(const QString& column, const QString& from, const QString& to)
{
    // An untouched date edit still holds its separators, so it is turned into the empty bound that
    // range() leaves open; with both sides blank no condition is added.
    return range(column, RangeBetween, isBlankDate(from) ? QString() : from, isBlankDate(to) ? QString() : to);
}

ReportStatement ReportConditions::statement(const QString& head, const QString& tail) const
{
    QString sql = head + m_text;
    if (!tail.isEmpty())
        sql += QLatin1Char('\n') + tail;
    return {sql, m_params};
}

bool isBlankDate(const QString& text)
{
    // One digit is enough to count as filled, so "2024/  /  " is passed on as typed, while an
    // empty text is blank.
    for (const QChar c : text)
        if (c.isDigit())
            return false;
    return true;
}

QString rangeText(const QString& label, int choice, const QString& from, const QString& to)
{
    return label + (choice == RangeAll ? QStringLiteral("全部") : from + QLatin1Char('~') + to);
}

} // namespace core
