/*
 * Turns the values of a run into SQL conditions and heading texts. Values reach the SQL through
 * ReportConditions, which binds them; the "piece" methods return text for a sub-select but bind
 * into the caller's conditions, so that text belongs in the same statement.
 */
#include "core/report/ReportRun.h"

#include <QRegularExpression>

namespace core {

bool panelHasList(ReportPanel panel)
{
    switch (panel) {
    case ReportPanel::Product:
    case ReportPanel::Supplier:
    case ReportPanel::Customer:
    case ReportPanel::Project:
        return true;
    default:
        return false;
    }
}

void ReportRun::period(ReportConditions& where, const QString& column) const
{
    where.period(column, iniDate, endDate);
}

// With only a start date the piece is "column >= marker", and with both dates blank it is "1=1",
// so it can stand after WHERE or AND in any case.
QString ReportRun::periodPiece(ReportConditions& where, const QString& column) const
{
    const bool hasFrom = !isBlankDate(iniDate), hasTo = !isBlankDate(endDate);
    if (hasFrom && hasTo)
        return column + QStringLiteral(" BETWEEN ") + where.bind(iniDate) + QStringLiteral(" AND ") +
               where.bind(endDate);
    if (hasFrom)
        return column + QStringLiteral(" >= ") + where.bind(iniDate);
    if (hasTo)
        return column + QStringLiteral(" <= ") + where.bind(endDate);
    return QStringLiteral("1=1");
}

void ReportRun::range(ReportConditions& where, ReportPanel panel, const QString& column) const
{
    const RangeValue& r = range(panel);
    where.range(column, r.choice, r.from.trimmed(), r.to.trimmed(), panelHasList(panel) ? r.list : QStringList());
}

QString ReportRun::rangePiece(ReportConditions& where, ReportPanel panel, const QString& column) const
{
    // The condition is built in a separate set first, whose markers are numbered without regard to
    // those in `where`. Each is then bound anew: an own ":F1" becomes whatever marker `where`
    // gives for its value.
    ReportConditions own;
    range(own, panel, column);
    // One pass, so that a marker written never matches again (":F1" inside ":F12").
    static const QRegularExpression marker(QStringLiteral(":(F\\d+)\\b"));
    QString out;
    qsizetype at = 0;
    for (auto it = marker.globalMatch(own.text()); it.hasNext();) {
        const auto m = it.next();
        QVariant value;
        for (const auto& p : own.params())
            if (p.first == m.captured(1))
                value = p.second;
        out += own.text().mid(at, m.capturedStart() - at) + where.bind(value);
        at = m.capturedEnd();
    }
    // The text after the last marker is added here; without markers this is the whole text, which
    // may be empty.
    return out + own.text().mid(at);
}

QString ReportRun::periodText() const
{
    return iniDate + QLatin1Char('~') + endDate;
}

QString ReportRun::rangeText(ReportPanel panel, const QString& label) const
{
    const RangeValue& r = range(panel);
    return core::rangeText(label, r.choice, r.from.trimmed(), r.to.trimmed());
}

} // namespace core
