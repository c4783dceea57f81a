#pragma once

// What the trade report families share: the two sides a family mirrors, the column lists of
// document headers and lines, and the parts of their statements.

#include "core/report/ReportDescription.h"

#include <QSet>
#include <QStringList>

namespace reports {

/// The party side of a mirror family: suppliers or customers.
struct Side {
    QString party;      ///< party code column on headers and lines
    QString partyName;  ///< party name column on headers
    QString partyAcct;  ///< party account column on headers
    QString partyTable; ///< the party master
    core::ReportPanel panel;
    QString label; ///< 廠商 or 客戶
};
// Inline, so that they are made before the registrations of the files that include this.
inline const Side kSupplierSide{QStringLiteral("SUPP_CORP_ID"),   QStringLiteral("SUPP_CORP_NAME"),
                                QStringLiteral("SUPP_CORP_IDAC"), QStringLiteral("SUPPLIER"),
                                core::ReportPanel::Supplier,      QStringLiteral("廠商")};
inline const Side kCustomerSide{QStringLiteral("CUST_CORP_ID"),   QStringLiteral("CUST_CORP_NAME"),
                                QStringLiteral("CUST_CORP_IDAC"), QStringLiteral("CUSTOMER"),
                                core::ReportPanel::Customer,      QStringLiteral("客戶")};

/// A document kind's header and line tables.
struct Documents {
    QString master;
    QString detail;
};

/// The amounts and prices of document headers and lines. A listing adds up lines of dollar and NT$
/// documents, so these are listed in NT$, each at its document's rate.
inline const QSet<QString> kMoneyColumns{QStringLiteral("TOTAL_NETAMT"),  QStringLiteral("TOTAL_TAXAMT"),
                                         QStringLiteral("TOTAL_TOTAMT"),  QStringLiteral("TOTAL_DISCOUNT"),
                                         QStringLiteral("TOTAL_DISTAX"),  QStringLiteral("TOTAL_MONEY"),
                                         QStringLiteral("NOW_PAY"),       QStringLiteral("PAYED_AMT"),
                                         QStringLiteral("TOTAL_SURPLUS"), QStringLiteral("SURPLUS"),
                                         QStringLiteral("B_PRICE"),       QStringLiteral("V_PRICE"),
                                         QStringLiteral("AMT"),           QStringLiteral("TAX_AMT"),
                                         QStringLiteral("NET_PRICE"),     QStringLiteral("TOT_PRICE"),
                                         QStringLiteral("TOT_AMT"),       QStringLiteral("U_V_PRICE"),
                                         QStringLiteral("U_NET_PRICE"),   QStringLiteral("U_TOT_PRICE")};

/// A select list: "a.X" header columns and "b.X" line columns.
using Columns = QStringList;

/// The header columns from TAX_FLAG to MONEY_RATE (PRICE_NO and EMPLOYEE columns where `full`).
Columns headerBody(const Side& side, bool full);
/// The header's audit columns CHG_DATETIME .. WUID.
Columns headerAudit();
/// The line columns from V_NAME to U_TOT_PRICE.
Columns lineBody();
/// The line columns after the body in the detailed lists: BILL_DATE .. PRFS (the party code where
/// `withParty`).
Columns lineTail(const Side& side, bool withParty);

/// The select list with the named line columns negated or zeroed (a return's or an allowance's
/// part of a listing; names come from the first part of a UNION), and the columns named in `local`
/// turned into the local currency at the rate of their own table (its alias's MONEY_RATE).
QString selectList(const Columns& columns, const QSet<QString>& negated = {}, const QSet<QString>& zeroed = {},
                   const QSet<QString>& local = {});

/// "SELECT list FROM master a INNER JOIN detail b ON a.MASTERBILLID = b.MASTERBILLID WHERE 1=1".
QString joinedHead(const QString& list, const Documents& documents);

/// A header field holding a fixed text.
core::HeaderField fixedHeader(const QString& field, const QString& text);
/// A header field holding the period.
core::HeaderField periodHeader();
/// A header field holding a panel's range text with its label.
core::HeaderField rangeHeader(const QString& field, core::ReportPanel panel, const QString& label);

/// "CASE WHEN SUM(x) IS NULL THEN 0 ELSE SUM(x) END": a sum that is 0 without rows.
QString sumOrZero(const QString& column);

/// What one base unit of a purchase line (aliased `alias`) cost in the local currency: its price
/// column is the price of the entered unit (a pack) in the document's currency.
QString baseUnitPrice(const QString& alias, const QString& price = QStringLiteral("NET_PRICE"));
/// The unit cost of the product `product` (an expression) by the cost rule. Rule 1: the running
/// cost after the product's last ledger row up to the cut-off `upTo` (a bound marker), else its
/// average cost; without a cut-off the average cost, 0 when it has none. Every other rule: the base
/// unit price of its latest purchase line, else its standard cost.
QString unitCost(int costRule, const QString& product, const QString& upTo = {});

} // namespace reports
