#pragma once

// The sales work table: the sales, sales-return and sales-allowance lines of a run's period copied
// into one table of the run, returns and allowances with their quantities and amounts negated and
// every line's unit cost by the cost rule, so that a report's net figure is a plain sum over it.

#include "core/report/ReportDescription.h"

namespace reports {

/// The lines' shape: as the salesperson reports read them, or with the subsidy columns as well.
enum class SalesShape { Lines, Subsidy };

/// The kind names the work table's FLAG holds for a line of each source.
inline const QString kSaleKind = QStringLiteral("銷貨單");
inline const QString kSaleReturnKind = QStringLiteral("銷貨退回單");
inline const QString kSaleAllowanceKind = QStringLiteral("銷貨折讓單");

/// Which columns of the lines a run reads: the date the period applies to and the customer the
/// table's CUST_CORP_ID receives (BILL_DATE or ACC_DATE; CUST_CORP_ID or CUST_CORP_IDAC).
struct SalesColumns {
    QString date = QStringLiteral("BILL_DATE");
    QString customer = QStringLiteral("CUST_CORP_ID");
};

/// The report's own conditions on a line table aliased L, and the columns the run reads.
using SalesFilter = std::function<SalesColumns(const core::ReportRun&, core::ReportConditions&)>;

/// The work table a report names "{WORK}", filled in one statement from the three line tables.
core::ReportWorkTable salesWorkTable(SalesShape shape, const SalesFilter& filter);

/// The unit cost of one base unit of a sales line aliased `line` in the local currency by the cost
/// rule: rule 1 the running cost of the product's last ledger row up to the line's date, else its
/// average cost; every other rule the price of its latest purchase line up to that date, else its
/// standard cost.
QString salesLineCost(int costRule, const QString& line);

} // namespace reports
