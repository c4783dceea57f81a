#include "core/report/ReportRun.h"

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
