/*
 * Builds pieces of SQL text for conditions and patterns. Values stay out of the statement:
 * inCondition hands each to the caller's bind and writes only the marker it gets back. A pattern
 * from containsPattern belongs with likeEscaped, whose ESCAPE clause gives the backslashes added
 * by likeLiteral their meaning.
 */
#include "platform/db/Conditions.h"

#include "platform/db/Query.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace db {

namespace {

// Well below the server's 1,500, so a list stays one plan step even with a few values more.
constexpr int kPerList = 1000;

} // namespace

QString inCondition(const QString& column, const QVariantList& values, const BindValue& bind)
{
    if (values.isEmpty())
        return QStringLiteral("1 = 0");
    QStringList lists;
    // 2,500 values give lists of 1,000, 1,000 and 500, bound in their given order.
    for (qsizetype at = 0; at < values.size(); at += kPerList) {
        QStringList markers;
        for (const QVariant& value : values.mid(at, kPerList))
            markers << bind(value);
        lists << column + QStringLiteral(" IN (") + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // The brackets hold the ORs together when a caller adds AND, which binds tighter.
    return lists.size() == 1 ? lists.first() : QLatin1Char('(') + lists.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString readingNoRow(const QString& select)
{
    // FIRST stands straight after SELECT, before DISTINCT.
    static const QRegularExpression head(QStringLiteral("^\\s*SELECT\\s+(FIRST\\s+\\S+\\s+)?"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(select);
    if (!m.hasMatch())
        throw std::logic_error("not a SELECT: " + select.left(60).toStdString());
    // "select first 10 distinct A from T" becomes "SELECT FIRST 0 distinct A from T".
    return QStringLiteral("SELECT FIRST 0 ") + select.mid(m.capturedEnd());
}

QString likeEscaped(const QString& column, const QString& marker)
{
    return column + QStringLiteral(" LIKE ") + wideText(marker) + QStringLiteral(" ESCAPE '\\'");
}

QString likeLiteral(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // The escape character is escaped as well: a_b\c becomes a\_b\\c.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QString containsPattern(const QString& text)
{
    return QLatin1Char('%') + likeLiteral(text) + QLatin1Char('%');
}

} // namespace db
