#pragma once

#include "core/report/ReportConditions.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>

namespace core {

/// The range panels of the report base form, top to bottom.
enum class ReportPanel {
    ProdItem,
    Stock,
    Employee,
    BankAccount,
    Depart,
    Account,
    Product,
    Supplier,
    Customer,
    Project
};
inline constexpr int kReportPanelCount = 10;

/// Whether a panel has a list of picked codes (the others have only a range).
bool panelHasList(ReportPanel panel);

/// What a range panel holds: its choice, the two codes and the picked list.
struct RangeValue {
    int choice = RangeAll;
    QString from;
    QString to;
    QStringList list;
};

/// The values of one report run, as its panels and own controls hold them; no window needed.
class ReportRun {
  public:
    QString iniDate;
    QString endDate;
    std::array<RangeValue, kReportPanelCount> ranges;
    QMap<QString, QString> options; ///< the report's own controls by object name
    int costRule = 0;               ///< the cost rule setting as loaded at the connect

    RangeValue& range(ReportPanel panel) { return ranges[size_t(panel)]; }
    const RangeValue& range(ReportPanel panel) const { return ranges[size_t(panel)]; }
    QString option(const QString& name) const { return options.value(name); }

    /// The date range on a text date column; a blank date leaves that side open.
    void period(ReportConditions& where, const QString& column) const;
    /// The date range as a piece of the report's own ("BILL_DATE BETWEEN :F1 AND :F2"), its values
    /// bound once in `where`, so that several sub-selects can use the same piece.
    QString periodPiece(ReportConditions& where, const QString& column) const;
    /// The panel's condition on a column; a panel without a list ignores choice 指定.
    void range(ReportConditions& where, ReportPanel panel, const QString& column) const;
    /// The same as a piece of the report's own (" AND ..." or empty), its values bound in `where`, for
    /// a sub-select that filters as the statement does.
    QString rangePiece(ReportConditions& where, ReportPanel panel, const QString& column) const;
    /// from + "~" + to.
    QString periodText() const;
    /// label + from~to, or label + 全部.
    QString rangeText(ReportPanel panel, const QString& label = {}) const;
};

} // namespace core
