#include "finance/BooksCheck.h"

#include "core/Globals.h"
#include "core/LocalMoney.h"
#include "core/Rounding.h"
#include "core/RuleSettings.h"
#include "core/document/DocumentKind.h"
#include "core/document/DocumentRules.h"
#include "finance/rules/BankBalance.h"
#include "finance/rules/Cheques.h"
#include "finance/rules/Ledger.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <optional>

namespace testsupport {

namespace {

int ledgerDecimals(db::Connection& c)
{
    bool ok = false;
    const int d =
        c.scalar(QStringLiteral("SELECT FIRST 1 PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = 'account_amtdot'"))
            .toString()
            .trimmed()
            .toInt(&ok);
    return ok && d >= 0 && d <= 4 ? d : 0;
}

bool same(double a, double b, int decimals)
{
    return core::RoundNum(a, decimals) == core::RoundNum(b, decimals);
}

/// Stored amounts compared as they stand: sums of amounts at four decimals or fewer differ by a
/// ten-thousandth at least, anything below is the binary noise of the sum.
bool equalAsStored(double a, double b)
{
    return std::abs(a - b) < 1e-7 * std::max(1.0, std::abs(a));
}

void checkVouchers(db::Connection& c, QStringList& faults)
{
    db::Query q(
        c, QStringLiteral(
               "SELECT M.MASTERBILLID, COALESCE(M.D_TAMT, 0), COALESCE(M.C_TAMT, 0), "
               "(SELECT COALESCE(SUM(D.D_AMT), 0) FROM ACCOUNTVOUCHER_DETAIL D WHERE D.MASTERBILLID = M.MASTERBILLID), "
               "(SELECT COALESCE(SUM(D.C_AMT), 0) FROM ACCOUNTVOUCHER_DETAIL D WHERE D.MASTERBILLID = M.MASTERBILLID) "
               "FROM ACCOUNTVOUCHER_MASTER M"));
    q.open();
    while (q.next()) {
        const QString id = q.asString(0);
        const double headD = q.asFloat(1), headC = q.asFloat(2), lineD = q.asFloat(3), lineC = q.asFloat(4);
        if (!equalAsStored(lineD, lineC))
            faults << QStringLiteral("voucher %1: lines debit %2, credit %3")
                          .arg(id)
                          .arg(lineD, 0, 'g', 17)
                          .arg(lineC, 0, 'g', 17);
        if (!equalAsStored(headD, lineD) || !equalAsStored(headC, lineC))
            faults << QStringLiteral("voucher %1: header %2/%3, lines %4/%5")
                          .arg(id)
                          .arg(headD)
                          .arg(headC)
                          .arg(lineD)
                          .arg(lineC);
    }
    db::Query lines(
        c, QStringLiteral("SELECT D.MASTERBILLID, D.KEYINTIME, D.ACCOUNT_ID, D.CORD_NO, D.CORD_NAME, "
                          "COALESCE(D.D_AMT, 0), COALESCE(D.C_AMT, 0), COALESCE(D.AMOUNT, 0), "
                          "COALESCE(D.R_AMOUNT, 0), "
                          "(SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER M WHERE M.MASTERBILLID = D.MASTERBILLID) "
                          "FROM ACCOUNTVOUCHER_DETAIL D"));
    lines.open();
    while (lines.next()) {
        const QString where = lines.asString(0) + QLatin1Char('/') + lines.asString(1);
        if (lines.asInteger(9) == 0) {
            faults << QStringLiteral("line %1 has no voucher").arg(where);
            continue;
        }
        const finance::Side side = finance::sideOf(lines.asString(3));
        if (side == finance::Side::None || finance::sideOf(lines.asString(4)) != side) {
            faults << QStringLiteral("line %1: side %2/%3").arg(where, lines.asString(3), lines.asString(4));
            continue;
        }
        const double amount = lines.asFloat(7);
        const double onSide = side == finance::Side::Debit ? lines.asFloat(5) : lines.asFloat(6);
        const double offSide = side == finance::Side::Debit ? lines.asFloat(6) : lines.asFloat(5);
        if (onSide != amount || offSide != 0)
            faults << QStringLiteral("line %1: amount %2 on its side %3, %4 on the other")
                          .arg(where)
                          .arg(amount)
                          .arg(onSide)
                          .arg(offSide);
        if (lines.asFloat(8) != finance::signedAmount(lines.asString(2), side, amount))
            faults << QStringLiteral("line %1: signed amount %2 on %3")
                          .arg(where)
                          .arg(lines.asFloat(8))
                          .arg(lines.asString(2));
    }
}

void checkBankBalances(db::Connection& c, QStringList& faults)
{
    db::Query q(c, QStringLiteral("SELECT ACNT_ID, COALESCE(NOW_AMT, 0) FROM BANK_ACCOUNT"));
    q.open();
    while (q.next()) {
        const double stored = q.asFloat(1);
        const double figure = finance::bankBalanceFigure(c, q.asString(0));
        if (std::abs(stored - figure) > 0.00005)
            faults << QStringLiteral("bank account %1: NOW_AMT %2, the rule gives %3")
                          .arg(q.asString(0))
                          .arg(stored, 0, 'f', 6)
                          .arg(figure, 0, 'f', 6);
    }
}

/// Every bank slip and transfer moved its balance by the amount it shows, and every cheque of the
/// registers holds its local amount: the local amount is the amount at the row's rate (a missing
/// rate counts 1), as it is or rounded at the totals' decimals, and a slip's direction is its type's.
/// Rows written without an amount, a local amount or a type (by other programs) are taken as they
/// stand.
void checkBankRows(db::Connection& c, QStringList& faults)
{
    struct Side {
        const char* table;
        const char* key;
        const char* amount;
        const char* rate;
        const char* local;
        const char* inward; ///< the type that brings money in; none for transfers
    };
    const Side sides[] = {{"BANK_CASH", "MASTERBILLID", "AMT", "MONEY_RATE", "CURR_AMT", "存入"},
                          {"BANK_IO", "MASTERBILLID", "AMT", "MONEY_RATE", "CURR_AMT", "匯入"},
                          {"BANK_TRAN", "MASTERBILLID", "OUT_AMT", "OUT_MONEY_RATE", "OUT_CURR_AMT", nullptr},
                          {"BANK_TRAN", "MASTERBILLID", "IN_AMT", "IN_MONEY_RATE", "IN_CURR_AMT", nullptr},
                          {"CHK_PAY", "CHK_ID", "AMT", "MONEY_RATE", "CURR_AMT", nullptr},
                          {"CHK_RCV", "CHK_ID", "AMT", "MONEY_RATE", "CURR_AMT", nullptr}};
    for (const Side& s : sides) {
        const bool slip = s.inward != nullptr;
        const bool cheque = qstrcmp(s.key, "CHK_ID") == 0;
        db::Query q(
            c, QStringLiteral("SELECT %6, %2, COALESCE(%3, 1), COALESCE(%4, 0)%5 FROM %1 "
                              "WHERE %2 IS NOT NULL%7")
                   .arg(QLatin1String(s.table), QLatin1String(s.amount), QLatin1String(s.rate), QLatin1String(s.local),
                        slip ? QStringLiteral(", TRIM(CASH_TYPE), CASH_ETYPE") : QString(), QLatin1String(s.key),
                        cheque ? QStringLiteral(" AND %1 IS NOT NULL").arg(QLatin1String(s.local)) : QString()));
        q.open();
        while (q.next()) {
            // Typed on a form it is rounded at the totals' decimals; written by other programs, exact.
            const double want = q.asFloat(1) * q.asFloat(2);
            if (!same(q.asFloat(3), want, 4) && !same(q.asFloat(3), core::RoundNum(want, core::iIn_totdot), 4))
                faults << QStringLiteral("%1 %2: %3 %4, the amount at its rate gives %5")
                              .arg(QLatin1String(s.table), q.asString(0), QLatin1String(s.local))
                              .arg(q.asFloat(3), 0, 'f', 4)
                              .arg(want, 0, 'f', 4);
            if (!slip || q.isNull(4) || q.asString(4).isEmpty())
                continue;
            const QString direction =
                q.asString(4) == QString::fromUtf8(s.inward) ? QStringLiteral("0") : QStringLiteral("1");
            if (q.asString(5) != direction)
                faults << QStringLiteral("%1 %2: type %3 stored as direction %4")
                              .arg(QLatin1String(s.table), q.asString(0), q.asString(4), q.asString(5));
        }
    }
}

/// Every settled document's open and paid amounts are its total less the settlement rows naming it:
/// goods documents and sales move what is settled into PAYED_AMT, returns and allowances (whose
/// SURPLUS is stored negative) lower PAYED_AMT by it.
void checkSettlements(db::Connection& c, QStringList& faults)
{
    struct Settled {
        const char* table;
        const char* settlement;
        const char* mark;
        bool returns;
    };
    const Settled kinds[] = {
        {"PURCHASE_MASTER", "PAY_SUB", "P", false},  {"PURCHASECOST_MASTER", "PAY_SUB", "C", false},
        {"PURCHASEBK_MASTER", "PAY_SUB", "N", true}, {"PURCHASEDIS_MASTER", "PAY_SUB", "D", true},
        {"CUSTSALE_MASTER", "REC_SUB", "P", false},  {"CUSTSALEBK_MASTER", "REC_SUB", "N", true},
        {"CUSTSALEDIS_MASTER", "REC_SUB", "D", true}};
    for (const Settled& k : kinds) {
        if (!c.scalar(QStringLiteral("SELECT FIRST 1 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                      {QString::fromLatin1(k.table)})
                 .isValid())
            continue;
        db::Query q(c, QStringLiteral("SELECT D.MASTERBILLID, COALESCE(D.TOTAL_SURPLUS, 0), COALESCE(D.SURPLUS, 0), "
                                      "COALESCE(D.PAYED_AMT, 0), (SELECT COALESCE(SUM(S.PATCH_AMT), 0) FROM %2 S "
                                      "WHERE S.TRAN_BILLID = D.MASTERBILLID AND S.FLAG_MARK = '%3') FROM %1 D")
                           .arg(QLatin1String(k.table), QLatin1String(k.settlement), QLatin1String(k.mark)));
        q.open();
        while (q.next()) {
            const double total = q.asFloat(1), surplus = q.asFloat(2), paid = q.asFloat(3), settled = q.asFloat(4);
            const double wantSurplus = (k.returns ? -total : total) - settled;
            const double wantPaid = k.returns ? -settled : settled;
            if (!same(surplus, wantSurplus, 4) || !same(paid, wantPaid, 4))
                faults << QStringLiteral("%1 %2: SURPLUS %3, PAYED_AMT %4; total %5 less settled %6 gives %7, %8")
                              .arg(QLatin1String(k.table), q.asString(0))
                              .arg(surplus)
                              .arg(paid)
                              .arg(total)
                              .arg(settled)
                              .arg(wantSurplus)
                              .arg(wantPaid);
        }
    }
}

/// The rate a document's amounts are booked at: its MONEY_RATE, with none or 0 as 1.
double bookedRate(const db::Query& q, int column)
{
    return q.isNull(column) || q.asFloat(column) == 0 ? 1 : q.asFloat(column);
}

/// Goods priced in the supplier's currency enter the ledger in NT$: each row's IN_AMT is its line's
/// net price at the line's rate, per base unit, times the quantity (an allowance's whole amount
/// taken off). Vouchers made from a document in a foreign currency keep its currency and rate on
/// every line, and book each line's amount at that rate, to the ledger's decimals.
void checkLocalAmounts(db::Connection& c, QStringList& faults)
{
    struct Priced {
        const char* kind;
        const char* lines;
        double sign;
        bool perUnit;
    };
    const Priced priced[] = {{"AC", "PURCHASE_DETAIL", 1, true},
                             {"AE", "PURCHASEBK_DETAIL", -1, true},
                             {"AF", "PURCHASEDIS_DETAIL", -1, false}};
    for (const Priced& k : priced) {
        db::Query q(c, QStringLiteral("SELECT L.MASTERBILLID, L.KEYINTIME, L.PROD_ID, COALESCE(L.IN_AMT, 0), "
                                      "COALESCE(D.NET_PRICE, 0), D.MONEY_RATE, COALESCE(D.PACK_QTY, 0), "
                                      "COALESCE(D.QTY, 0) FROM PROD_CHGDATA L JOIN %1 D ON D.MASTERBILLID = "
                                      "L.MASTERBILLID AND D.KEYINTIME = L.KEYINTIME AND D.PROD_ID = L.PROD_ID "
                                      "WHERE L.FLAG_ID = '%2'")
                           .arg(QLatin1String(k.lines), QLatin1String(k.kind)));
        q.open();
        while (q.next()) {
            const double pack = q.asFloat(6) > 0 ? q.asFloat(6) : 1;
            const double local = q.asFloat(4) * bookedRate(q, 5);
            const double want = k.perUnit ? k.sign * local / pack * q.asFloat(7) : -local;
            if (!same(q.asFloat(3), want, 4))
                faults << QStringLiteral("ledger row %1/%2 of %3: IN_AMT %4, its line at the rate gives %5")
                              .arg(q.asString(0), q.asString(1), q.asString(2))
                              .arg(q.asFloat(3), 0, 'f', 4)
                              .arg(want, 0, 'f', 4);
        }
    }

    const int decimals = ledgerDecimals(c);
    const std::pair<const char*, const char*> sources[] = {{"AC", "PURCHASE_MASTER"},    {"AE", "PURCHASEBK_MASTER"},
                                                           {"AF", "PURCHASEDIS_MASTER"}, {"BC", "CUSTSALE_MASTER"},
                                                           {"BD", "CUSTSALEBK_MASTER"},  {"BE", "CUSTSALEDIS_MASTER"}};
    for (const auto& [kind, table] : sources) {
        db::Query q(c, QStringLiteral("SELECT V.MASTERBILLID, L.KEYINTIME, S.MONEY_RATE, L.MONEY_RATE, "
                                      "COALESCE(L.V_AMOUNT, 0), COALESCE(L.AMOUNT, 0) FROM ACCOUNTVOUCHER_MASTER V "
                                      "JOIN %1 S ON S.MASTERBILLID = V.SOURCE_ID JOIN ACCOUNTVOUCHER_DETAIL L ON "
                                      "L.MASTERBILLID = V.MASTERBILLID WHERE V.SOURCE_TYPE = '%2' AND "
                                      "COALESCE(NULLIF(S.MONEY_RATE, 0), 1) <> 1")
                           .arg(QLatin1String(table), QLatin1String(kind)));
        q.open();
        while (q.next()) {
            const QString where = q.asString(0) + QLatin1Char('/') + q.asString(1);
            const double rate = bookedRate(q, 2);
            if (bookedRate(q, 3) != rate)
                faults << QStringLiteral("voucher line %1 from a document at rate %2 has rate %3")
                              .arg(where)
                              .arg(rate)
                              .arg(bookedRate(q, 3));
            // A generated voucher may put its rounding difference on one line: one unit of the
            // decimals is allowed.
            else if (std::abs(q.asFloat(5) - q.asFloat(4) * rate) > std::pow(10.0, -decimals) + 1e-9)
                faults << QStringLiteral("voucher line %1: amount %2 where %3 at the rate %4 gives %5")
                              .arg(where)
                              .arg(q.asFloat(5))
                              .arg(q.asFloat(4))
                              .arg(rate)
                              .arg(q.asFloat(4) * rate);
        }
    }
}

/// Every product's stock-ledger rows form one chain, walked here again from the product's opening
/// quantity and cost in ledger order: each row starts from the previous row's end, kinds that bring
/// goods in average what they bring and every other row goes at the running cost (its outgoing and
/// change costs too, where it has those quantities), and AVG_COST is the last row's end cost. One
/// line for the first row of a product that breaks, one for its AVG_COST.
void checkLedgerChains(db::Connection& c, QStringList& faults)
{
    const QStringList incoming = {"EA", "AC", "AE", "AF", "AI", "AJ"};
    const auto near = [](double a, double b) {
        return std::abs(a - b) <= 1e-7 * std::max({1.0, std::abs(a), std::abs(b)});
    };
    const auto nearOpt = [&](const QVariant& stored, const std::optional<double>& want) {
        return stored.isNull() ? !want : want && near(stored.toDouble(), *want);
    };
    db::Query q(
        c, QStringLiteral("SELECT L.PROD_ID, L.BILL_DATE, L.FLAG_ID, L.MASTERBILLID, L.KEYINTIME, L.IN_QTY, L.IN_AMT, "
                          "L.OUT_QTY, L.CHG_QTY, L.BEFORE_QTY, L.BEFORE_COST, L.BEFORE_AMT, L.END_QTY, L.END_COST, "
                          "L.END_AMT, L.OUT_COST, L.OUT_AMT, L.CHG_COST, L.CHG_AMT, COALESCE(P2.BEFORE_QTY, 0), "
                          "COALESCE(P2.FIRST_COST, 0), P2.AVG_COST FROM PROD_CHGDATA L "
                          "JOIN PRODUCT P ON P.PROD_ID = L.PROD_ID LEFT JOIN PRODUCT2 P2 ON P2.PROD_ID = L.PROD_ID "
                          "ORDER BY L.PROD_ID, L.BILL_DATE, L.FLAG_ID, L.MASTERBILLID, L.KEYINTIME"));
    q.open();
    QString product;
    bool broken = false;
    double qty = 0, cost = 0, amount = 0;
    QVariant average;
    const auto closeProduct = [&] {
        if (!product.isEmpty() && (average.isNull() || !near(average.toDouble(), cost)))
            faults << QStringLiteral("product %1: AVG_COST %2, the last ledger row ends at %3")
                          .arg(product, average.toString())
                          .arg(cost, 0, 'g', 12);
    };
    while (q.next()) {
        if (q.asString(0) != product) {
            closeProduct();
            product = q.asString(0);
            broken = false;
            qty = q.asFloat(19);
            cost = q.asFloat(20);
            amount = cost * qty;
            average = q.value(21);
        }
        const auto value = [&](int i) { return q.isNull(i) ? 0.0 : q.asFloat(i); };
        const double inQty = value(5), inAmt = value(6), outQty = value(7), chgQty = value(8);
        const double endQty = qty + inQty - outQty + chgQty;
        double endCost = cost;
        std::optional<double> outCost, outAmt, chgCost, chgAmt;
        const bool in = incoming.contains(q.asString(2));
        if (in) {
            if (qty + inQty != 0)
                endCost = (amount + inAmt) / (qty + inQty);
        } else {
            if (!q.isNull(7)) {
                outCost = cost;
                outAmt = cost * outQty;
            }
            if (!q.isNull(8)) {
                chgCost = cost;
                chgAmt = cost * chgQty;
            }
        }
        const bool holds = near(value(9), qty) && near(value(10), cost) && near(value(11), amount) &&
                           near(value(12), endQty) && near(value(13), endCost) && near(value(14), endCost * endQty) &&
                           (in || (nearOpt(q.value(15), outCost) && nearOpt(q.value(16), outAmt) &&
                                   nearOpt(q.value(17), chgCost) && nearOpt(q.value(18), chgAmt)));
        if (!holds && !broken) {
            broken = true;
            faults << QStringLiteral("ledger %1 %2 %3/%4 %5: before %6 @ %7 = %8, end %9 @ %10; the chain gives "
                                     "before %11 @ %12, end %13 @ %14")
                          .arg(product, q.asString(1), q.asString(2), q.asString(3), q.asString(4))
                          .arg(value(9))
                          .arg(value(10))
                          .arg(value(11))
                          .arg(value(12))
                          .arg(value(13))
                          .arg(qty)
                          .arg(cost)
                          .arg(endQty)
                          .arg(endCost);
        }
        qty = endQty;
        cost = endCost;
        amount = endCost * endQty;
    }
    closeProduct();
}

/// A product a goods receipt priced has the local unit price of its newest such line (by date,
/// number and line) as its last purchase cost, whichever receipt was saved, saved again or deleted
/// last. Read from the receipts' lines, not from the ledger that the saves write.
void checkLastCosts(db::Connection& c, QStringList& faults)
{
    db::Query q(c, QStringLiteral("SELECT D.PROD_ID, D.MASTERBILLID, D.NET_PRICE, D.MONEY_RATE, D.PACK_QTY, "
                                  "P2.LAST_COST FROM PURCHASE_DETAIL D JOIN PRODUCT2 P2 ON P2.PROD_ID = D.PROD_ID "
                                  "WHERE COALESCE(D.NET_PRICE, 0) <> 0 "
                                  "ORDER BY D.PROD_ID, D.BILL_DATE DESC, D.MASTERBILLID DESC, D.KEYINTIME DESC"));
    q.open();
    QString product;
    while (q.next()) {
        if (q.asString(0) == product)
            continue;
        product = q.asString(0);
        const double pack = q.asFloat(4) > 0 ? q.asFloat(4) : 1;
        const double price = core::localUnitPrice(q.asFloat(2), q.asFloat(3), pack);
        if (q.isNull(5) || std::abs(q.asFloat(5) - price) > 1e-9 * std::max(1.0, std::abs(price)))
            faults << QStringLiteral("product %1: LAST_COST %2, its newest receipt line (%3) gives %4")
                          .arg(product, q.value(5).toString(), q.asString(1))
                          .arg(price, 0, 'g', 12);
    }
}

/// Every total a document's header keeps of its rows is the sum of the rows as stored, not a
/// rounding of it: rows are rounded as they are entered, so their sum needs none.
void checkDocumentTotals(db::Connection& c, QStringList& faults)
{
    struct Total {
        const char* header;
        const char* rows;
        const char* total;
        const char* amount;
    };
    const Total totals[] = {
        {"PAY_MASTER", "PAY_SUB", "TOT_PATCHEDAMT", "PATCH_AMT"},
        {"PAY_MASTER", "PAY_SUB", "TOT_NPAY", "SURPLUS"},
        {"PAY_MASTER", "PAY_PLUS", "TOTAL_PLUS", "PLUS_AMT"},
        {"REC_MASTER", "REC_SUB", "TOT_PATCHEDAMT", "PATCH_AMT"},
        {"REC_MASTER", "REC_SUB", "TOT_NPAY", "SURPLUS"},
        {"REC_MASTER", "REC_PLUS", "TOTAL_PLUS", "PLUS_AMT"},
        {"CUSTSALE_MASTER", "CUSTSALE_PLUS", "TOTAL_PLUS", "PLUS_AMT"},
        {"CUSTSALEBK_MASTER", "CUSTSALEBK_PLUS", "TOTAL_PLUS", "PLUS_AMT"},
    };
    for (const Total& t : totals) {
        if (!c.tableExists(QLatin1String(t.header)) || !c.tableExists(QLatin1String(t.rows)))
            continue;
        db::Query q(c, QStringLiteral("SELECT H.MASTERBILLID, COALESCE(H.%3, 0), (SELECT COALESCE(SUM(R.%4), 0) "
                                      "FROM %2 R WHERE R.MASTERBILLID = H.MASTERBILLID) FROM %1 H")
                           .arg(QLatin1String(t.header), QLatin1String(t.rows), QLatin1String(t.total),
                                QLatin1String(t.amount)));
        q.open();
        while (q.next())
            if (!equalAsStored(q.asFloat(1), q.asFloat(2)))
                faults << QStringLiteral("%1 %2: %3 %4, its rows' %5 sum to %6")
                              .arg(QLatin1String(t.header), q.asString(0), QLatin1String(t.total))
                              .arg(q.asFloat(1), 0, 'g', 17)
                              .arg(QLatin1String(t.amount))
                              .arg(q.asFloat(2), 0, 'g', 17);
    }
}

int paramDecimals(db::Connection& c, const char* id)
{
    bool ok = false;
    const int d = c.scalar(QStringLiteral("SELECT FIRST 1 PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = ?"),
                           {QString::fromLatin1(id)})
                      .toString()
                      .trimmed()
                      .toInt(&ok);
    return ok && d >= 0 && d <= 4 ? d : 0;
}

/// Every trade document's header totals are what its stored lines and add/deduct rows give under
/// its tax mode, rounded at its side's totals decimals (cents at least in a foreign currency): tax
/// added, the net amount is the lines' sum and the tax that at the rate; tax included, the total is
/// the lines' sum and the net amount that less its tax; exempt or zero-rated, no tax. The amount
/// due adds the add/deduct rows and takes off the discounts, what was paid with the document and the
/// subsidy. The decimals and rate are those the program runs with or those the database holds, as a
/// test may have saved at either. A header without lines is taken as it stands: the list and
/// settlement tests write headers alone, with totals of lines they never store.
void checkTradeTotals(db::Connection& c, QStringList& faults)
{
    const core::RuleSettings now = core::RuleSettings::current();
    for (const document::DocumentKind* kind : document::documentKinds()) {
        const auto hasMaster = [&](const char* column) { return kind->masterColumns.contains(QLatin1String(column)); };
        const auto hasLine = [&](const char* column) { return kind->lineColumns.contains(QLatin1String(column)); };
        if (!hasMaster("TOTAL_NETAMT") || !hasMaster("TOTAL_TAXAMT") || !hasMaster("TOTAL_TOTAMT") ||
            !hasMaster("TOTAL_MONEY") || !kind->masterColumns.contains(kind->taxColumn) || !hasLine("AMT") ||
            !c.tableExists(kind->masterTable()) || !c.tableExists(kind->detailTable()))
            continue;
        const bool sale = kind->settings == document::SettingsSide::Sale;
        const bool plus = kind->hasPlusRows && hasMaster("TOTAL_PLUS") && c.tableExists(kind->plusTable());
        const auto column = [&](const char* name) {
            return hasMaster(name) ? QStringLiteral("COALESCE(H.%1, 0)").arg(QLatin1String(name)) : QStringLiteral("0");
        };
        db::Query q(
            c, QStringLiteral("SELECT H.MASTERBILLID, H.%1, H.MONEY_ID, %2, %3, %4, %5, %6, %7, %8, %9, %10, "
                              "(SELECT COALESCE(SUM(L.AMT), 0) FROM %11 L WHERE L.MASTERBILLID = H.MASTERBILLID), "
                              "%12, %13, %14 FROM %15 H WHERE EXISTS (SELECT 1 FROM %11 L WHERE L.MASTERBILLID = "
                              "H.MASTERBILLID)")
                   .arg(kind->taxColumn, column("TOTAL_NETAMT"), column("TOTAL_TAXAMT"), column("TOTAL_TOTAMT"),
                        column("TOTAL_PLUS"), column("TOTAL_DISCOUNT"), column("TOTAL_DISTAX"), column("TOTAL_MONEY"),
                        column("NOW_PAY"))
                   .arg(column("TOTAL_GAMT"), kind->detailTable(),
                        plus ? QStringLiteral("(SELECT COALESCE(SUM(P.PLUS_AMT), 0) FROM %1 P WHERE P.MASTERBILLID = "
                                              "H.MASTERBILLID)")
                                   .arg(kind->plusTable())
                             : QStringLiteral("0"),
                        hasLine("G_AMT") ? QStringLiteral("(SELECT COALESCE(SUM(L.G_AMT), 0) FROM %1 L WHERE "
                                                          "L.MASTERBILLID = H.MASTERBILLID)")
                                               .arg(kind->detailTable())
                                         : QStringLiteral("0"),
                        column("TOTAL_SURPLUS"), kind->masterTable()));
        q.open();
        while (q.next()) {
            const document::TaxMode mode = document::taxModeOf(q.asString(1).trimmed());
            const double net = q.asFloat(3), tax = q.asFloat(4), total = q.asFloat(5), plusTotal = q.asFloat(6),
                         discount = q.asFloat(7), discountTax = q.asFloat(8), money = q.asFloat(9),
                         nowPay = q.asFloat(10), subsidy = q.asFloat(11), lines = q.asFloat(12),
                         plusRows = q.asFloat(13), subsidyRows = q.asFloat(14), due = q.asFloat(15);
            const bool foreign = core::isForeignMoney(q.asString(2));
            QStringList wrong;
            const auto holds = [&](int decimals, double rate) {
                const int d = foreign ? std::max(decimals, 2) : decimals;
                const auto R = [d](double x) { return core::RoundNum(x, d); };
                wrong.clear();
                const auto expect = [&](const char* name, double stored, double want) {
                    if (!equalAsStored(stored, want))
                        wrong << QStringLiteral("%1 %2 where %3")
                                     .arg(QLatin1String(name))
                                     .arg(stored, 0, 'g', 15)
                                     .arg(want, 0, 'g', 15);
                };
                switch (mode) {
                case document::TaxMode::Added:
                    expect("TOTAL_NETAMT", net, R(lines));
                    expect("TOTAL_TAXAMT", tax, R(R(lines) * rate));
                    expect("TOTAL_TOTAMT", total, net + tax);
                    break;
                case document::TaxMode::Included:
                    expect("TOTAL_TOTAMT", total, R(lines));
                    expect("TOTAL_NETAMT", net, R(R(lines) / (1 + rate)));
                    expect("TOTAL_TAXAMT", tax, total - net);
                    break;
                case document::TaxMode::Exempt:
                case document::TaxMode::ZeroRated:
                    expect("TOTAL_NETAMT", net, R(lines));
                    expect("TOTAL_TAXAMT", tax, 0);
                    expect("TOTAL_TOTAMT", total, net);
                    break;
                }
                expect("TOTAL_PLUS", plusTotal, plusRows);
                expect("TOTAL_GAMT", subsidy, R(subsidyRows));
                expect("TOTAL_MONEY", money, R(total + plusTotal - discount - discountTax));
                expect("TOTAL_SURPLUS", due, R(money - nowPay - subsidy));
                return wrong.isEmpty();
            };
            const int decimals[] = {sale ? now.saleTotalDecimals : now.purchaseTotalDecimals,
                                    paramDecimals(c, sale ? "sal_totdot" : "in_totdot")};
            const double rates[] = {sale ? now.saleTax : now.purchaseTax,
                                    c.scalar(QStringLiteral("SELECT FIRST 1 PARAM_VALUE FROM PARAM_DEFINE WHERE "
                                                            "PARAM_ID = ?"),
                                             {sale ? QStringLiteral("sal_tax") : QStringLiteral("in_tax")})
                                        .toString()
                                        .toDouble()};
            bool any = false;
            for (int d : decimals)
                for (double r : rates)
                    any = any || holds(d, r);
            if (!any) {
                holds(decimals[1], rates[1]);
                faults << QStringLiteral("%1 %2: %3; its lines sum to %4, its add/deduct rows to %5")
                              .arg(kind->masterTable(), q.asString(0), wrong.join(QStringLiteral(", ")))
                              .arg(lines, 0, 'g', 15)
                              .arg(plusRows, 0, 'g', 15);
            }
        }
    }
}

/// A payment's own cheques are its issued cheques, its endorsed ones the lines of its endorsement
/// batch, and a receipt's its received ones: every cheque row is held under the document, at its
/// amount, and nothing is held for a document that does not have the row.
void checkExportedCheques(db::Connection& c, QStringList& faults)
{
    struct Pair {
        const char* rows;
        const char* chequeClass;
        const char* holder; ///< what holds them, for the faults
        const char* held;   ///< "document cheque", amount of what holds them
    };
    const Pair pairs[] = {
        {"PAY_CHK", "1", "CHK_PAY",
         "SELECT TRIM(SOURCE_ID) || ' ' || TRIM(CHK_ID), COALESCE(AMT, 0) FROM CHK_PAY WHERE SOURCE_TYPE = 'DA'"},
        {"PAY_CHK", "2", "CHKRCHG_DETAIL",
         "SELECT TRIM(M.SOURCE_ID) || ' ' || TRIM(L.CHK_ID), COALESCE(L.AMT, 0) FROM CHKRCHG_MASTER M JOIN "
         "CHKRCHG_DETAIL L ON L.MASTERBILLID = M.MASTERBILLID WHERE M.SOURCE_TYPE = 'DA'"},
        {"REC_CHK", "1", "CHK_RCV",
         "SELECT TRIM(SOURCE_ID) || ' ' || TRIM(CHK_ID), COALESCE(AMT, 0) FROM CHK_RCV WHERE SOURCE_TYPE = 'DB'"},
    };
    for (const Pair& p : pairs) {
        const auto read = [&c](const QString& sql) {
            QMap<QString, double> out;
            db::Query q(c, sql);
            q.open();
            while (q.next())
                out.insert(q.asString(0), out.value(q.asString(0)) + q.asFloat(1));
            return out;
        };
        const QMap<QString, double> rows =
            read(QStringLiteral("SELECT TRIM(MASTERBILLID) || ' ' || TRIM(CHK_ID), COALESCE(AMT, 0) FROM %1 WHERE "
                                "CHK_CLASSNO = '%2' AND TRIM(COALESCE(CHK_ID, '')) <> ''")
                     .arg(QLatin1String(p.rows), QLatin1String(p.chequeClass)));
        const QMap<QString, double> held = read(QString::fromLatin1(p.held));
        const QString what = QStringLiteral("%1 class %2").arg(QLatin1String(p.rows), QLatin1String(p.chequeClass));
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            if (!held.contains(it.key()))
                faults << QStringLiteral("%1 %2 is not in %3").arg(what, it.key(), QLatin1String(p.holder));
            else if (!equalAsStored(held.value(it.key()), it.value()))
                faults << QStringLiteral("%1 %2: amount %3, %4 holds %5")
                              .arg(what, it.key())
                              .arg(it.value())
                              .arg(QLatin1String(p.holder))
                              .arg(held.value(it.key()));
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            if (!rows.contains(it.key()))
                faults << QStringLiteral("%1 holds %2 of no %3 row").arg(QLatin1String(p.holder), it.key(), what);
    }
    // A cheque row names the document it belongs to by the number the document was stored under,
    // never the draft number shown while it was typed.
    for (const char* rows : {"PAY_CHK", "REC_CHK"}) {
        db::Query q(c,
                    QStringLiteral("SELECT MASTERBILLID, CHK_ID, SOURCE_ID FROM %1 WHERE TRIM(COALESCE(SOURCE_ID, '')) "
                                   "NOT IN ('', TRIM(MASTERBILLID))")
                        .arg(QLatin1String(rows)));
        q.open();
        while (q.next())
            faults << QStringLiteral("%1 %2 cheque %3 names document %4")
                          .arg(QLatin1String(rows), q.asString(0), q.asString(1), q.asString(2));
    }
}

} // namespace

QStringList booksFaults(db::Connection& connection)
{
    QStringList faults;
    checkVouchers(connection, faults);
    checkDocumentTotals(connection, faults);
    checkTradeTotals(connection, faults);
    checkBankBalances(connection, faults);
    checkBankRows(connection, faults);
    checkSettlements(connection, faults);
    checkExportedCheques(connection, faults);
    checkLocalAmounts(connection, faults);
    checkLedgerChains(connection, faults);
    checkLastCosts(connection, faults);
    faults << finance::cheques::stateFaults(connection);
    return faults;
}

QStringList tradeTotalsFaults(db::Connection& connection)
{
    QStringList faults;
    checkTradeTotals(connection, faults);
    return faults;
}

} // namespace testsupport
