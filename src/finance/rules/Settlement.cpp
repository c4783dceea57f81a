/*
 * Works out what a payment or receipt settles: it loads a party's open documents, spreads the paid
 * money over them, totals the footer and checks inside the save that the documents have not
 * changed since loading. The document tables and marks come from core::settledKinds, so the SQL
 * built here follows that list. The SQL builders at the end give the settled rows and their
 * weighted rate to other statements. The invoice helpers between them are plain arithmetic on
 * their arguments and touch no database.
 */
#include "finance/rules/Settlement.h"

#include "core/LocalMoney.h"
#include "core/Rounding.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace finance {

void spreadPayment(std::vector<SettleRow>& rows, double paid, double due, core::SettleSide side)
{
    // Compared at four decimals, so binary noise in the totals does not force a spread. This
    // branch fills rows of every mark, allowances included.
    if (core::RoundNum(paid, 4) == core::RoundNum(due, 4)) {
        for (SettleRow& r : rows)
            r.patch = r.surplus;
        return;
    }
    double left = paid;
    // Both passes draw on the same `left`, but each starts with its own `stopped`. With 100 paid
    // and rows N -30, P 80, P 70, P 20, the return raises `left` to 130, the goods take 80 and 50,
    // and the last row gets 0.
    const auto pass = [&](auto takes) {
        bool stopped = false;
        for (SettleRow& r : rows) {
            if (!takes(r.mark))
                continue;
            // Rows past the end of the money settle nothing rather than keep an earlier spread's share.
            if (stopped) {
                r.patch = 0;
            } else if (r.surplus >= left) {
                // A row that uses up the money exactly does not stop the pass; the next one with a
                // surplus of 0 or more does. Until then a negative row can still give money back
                // to `left`.
                if (left <= 0) {
                    stopped = true;
                    r.patch = 0;
                } else {
                    r.patch = left;
                    left = 0;
                }
            } else {
                r.patch = r.surplus;
                left -= r.surplus;
            }
        }
    };
    pass([](const QString& m) { return m == QLatin1String("N"); });
    // Then the goods and cost documents, the kinds whose settling raises what was paid.
    pass([side](const QString& m) {
        const std::vector<core::SettledKind>& kinds = core::settledKinds(side);
        return std::any_of(kinds.begin(), kinds.end(),
                           [&m](const core::SettledKind& k) { return !k.lowersPaid && m == QLatin1String(k.mark); });
    });
}

bool settlesPast(double patch, double open)
{
    // An open amount of 0 counts as positive, so a patch either way goes past it. With -50 open,
    // -60 and 10 are both refused, while -50 and 0 are allowed.
    const double p = core::RoundNum(patch, 4), o = core::RoundNum(open, 4);
    return o >= 0 ? p > o || p < 0 : p < o || p > 0;
}

QString settledTable(core::SettleSide side, const QString& mark)
{
    for (const core::SettledKind& k : core::settledKinds(side))
        if (mark == QLatin1String(k.mark))
            return QLatin1String(k.table);
    return {};
}

QString settlementChanged(db::Connection& connection, core::SettleSide side, const QString& number,
                          const std::vector<SettledDocument>& documents)
{
    // Keyed by mark and number, since documents of different tables may share a number. The values
    // point into `documents`, which must stay unchanged during the call.
    QHash<QString, const SettledDocument*> wanted;
    for (const SettledDocument& d : documents)
        wanted.insert(d.mark + QLatin1Char('/') + d.number, &d);
    for (const core::SettledKind& kind : core::settledKinds(side)) {
        const QString mark = QLatin1String(kind.mark);
        // One read per table: the documents this save's rows name, as they stand now.
        db::Query q(connection, QStringLiteral("SELECT S.TRAN_BILLID, D.MASTERBILLID, COALESCE(D.SURPLUS, 0) FROM "
                                               "%1 S LEFT JOIN %2 D ON D.MASTERBILLID = S.TRAN_BILLID "
                                               "WHERE S.MASTERBILLID = ? AND S.FLAG_MARK = ?")
                                    .arg(core::settlementRowsTable(side), QLatin1String(kind.table)));
        q.bind(0, number);
        q.bind(1, mark);
        q.open();
        while (q.next()) {
            const SettledDocument* d = wanted.value(mark + QLatin1Char('/') + q.asString(0));
            if (!d)
                continue;
            // The LEFT JOIN keeps a settlement row whose document is gone, with a null key; an
            // inner join would drop it and the loss would pass unnoticed.
            if (q.isNull(1))
                return QStringLiteral("單據") + d->number +
                       QStringLiteral("已不存在，本單據未存檔，請移除該單據後再存檔..!");
            const double open = q.asFloat(2);
            // Loaded at 100 with 30 settled here, the document must now stand at 70. If it stands
            // at 50, the message adds this save's 30 back and reports 80, so the user compares
            // like with like.
            if (core::RoundNum(open, 4) != core::RoundNum(d->loaded - d->settled, 4))
                return QStringLiteral("單據") + d->number +
                       QStringLiteral(
                           "的未沖金額已被其他單據變更(載入時 %1，目前 %2)，本單據未存檔，請移除該單據重新載入..!")
                           .arg(d->loaded)
                           .arg(open + d->settled);
        }
    }
    return {};
}

std::vector<OpenDocument> openDocuments(db::Connection& connection, core::SettleSide side, const QString& party,
                                        const QString& from, const QString& to, const QString& project)
{
    const bool receipt = side == core::SettleSide::Receipt;
    const bool withProject = !project.trimmed().isEmpty();
    QStringList selects;
    QVariantList values;
    for (const core::SettledKind& kind : core::settledKinds(side)) {
        selects << QStringLiteral("SELECT '%1' AS FLAG_MARK, MASTERBILLID, FLAG, BILL_DATE, ACC_DATE, TOTAL_SURPLUS, "
                                  "SURPLUS, INVOICE_NUM, TAX_FLAG, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_TOTAMT, "
                                  "TOTAL_DISCOUNT, PROJ_ID, MONEY_ID, %5 FROM %2 WHERE SURPLUS <> 0 AND %3 = ? "
                                  "AND BILL_DATE BETWEEN ? AND ?%4")
                       .arg(QLatin1String(kind.mark), QLatin1String(kind.table),
                            receipt ? QStringLiteral("CUST_CORP_IDAC") : QStringLiteral("SUPP_CORP_ID"),
                            withProject ? QStringLiteral(" AND PROJ_ID = ?") : QString(),
                            core::localRateSql(QStringLiteral("MONEY_RATE")));
        // Values are appended once for each SELECT, in the order of its placeholders: party, from,
        // to, then the project. A placeholder added to the text needs its value at the same place
        // here.
        values << party << from << to;
        if (withProject)
            values << project.trimmed();
    }
    // A UNION is ordered by column position: 1 is the mark, 2 the number, 3 FLAG and 4 BILL_DATE.
    // Moving a column in the SELECT changes the sort as well as the reads below.
    db::Query q(connection, selects.join(QStringLiteral(" UNION ALL ")) +
                                (receipt ? QStringLiteral(" ORDER BY 3, 2, 1") : QStringLiteral(" ORDER BY 4, 2, 1")));
    for (int i = 0; i < values.size(); ++i)
        q.bind(i, values.at(i));
    q.open();
    std::vector<OpenDocument> out;
    while (q.next()) {
        OpenDocument d;
        d.mark = q.asString(0);
        d.number = q.asString(1);
        d.flag = q.asString(2);
        d.billDate = q.asString(3);
        d.accDate = q.asString(4);
        d.totalSurplus = q.asFloat(5);
        d.surplus = q.asFloat(6);
        d.invoiceNum = q.asString(7);
        d.taxFlag = q.asString(8);
        d.net = q.asFloat(9);
        d.tax = q.asFloat(10);
        d.total = q.asFloat(11);
        d.discount = q.asFloat(12);
        d.projId = q.asString(13);
        d.moneyId = q.asString(14).trimmed();
        d.rate = q.asFloat(15);
        out.push_back(std::move(d));
    }
    return out;
}

PaymentFigures paymentFigures(const PaymentInputs& in)
{
    const auto sum = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v)
            s += x;
        return s;
    };
    PaymentFigures f;
    f.due = core::RoundNum(sum(in.surpluses), in.dueDecimals);
    f.settled = core::RoundNum(sum(in.patches), in.dueDecimals);
    f.plus = core::RoundNum(sum(in.plusAmounts), in.paidDecimals);
    f.cheques = core::RoundNum(sum(in.chequeAmounts), in.paidDecimals);
    // Adds the cheque and add/deduct totals already rounded, so the paid figure agrees with the
    // parts shown beside it.
    f.paid =
        core::RoundNum(in.cash + in.remittance + f.cheques + in.prepayment + in.discount + f.plus, in.paidDecimals);
    f.overpaid = f.paid > f.due ? core::RoundNum(f.paid - f.due, in.paidDecimals) : 0;
    return f;
}

double plusAmount(const QString& sign, double typed)
{
    return sign == QLatin1String("+") ? -typed : typed;
}

double rateAmount(double ratePercent, double due)
{
    // Halves go to the even neighbour under the default floating-point rounding mode: 5 percent of
    // 50 is 2.5 and gives 2, 5 percent of 70 is 3.5 and gives 4.
    return std::nearbyint(ratePercent * due / 100);
}

InvoiceAmounts splitInvoiceTotal(double total)
{
    InvoiceAmounts a;
    a.total = total;
    a.net = core::RoundNum(total / 1.05, 0);
    // Tax is the remainder, not a rounding of its own, so net and tax add up to the total: 1000
    // gives 952 and 48.
    a.tax = total - a.net;
    return a;
}

std::optional<InvoiceAmounts> invoiceFromLines(const QString& invoiceClass, double lineSum, double taxRate,
                                               int decimals)
{
    if (invoiceClass == QLatin1String("H2") || invoiceClass == QLatin1String("E2"))
        return splitInvoiceTotal(core::RoundNum(lineSum, decimals));
    // Here the lines are net and tax comes on top: a sum of 1000 at 0.05 gives 1000, 50 and 1050,
    // where the classes above would split the 1000 itself.
    if (invoiceClass == QLatin1String("H3") || invoiceClass == QLatin1String("E3")) {
        InvoiceAmounts a;
        a.net = core::RoundNum(lineSum, decimals);
        a.tax = core::RoundNum(lineSum * taxRate, decimals);
        a.total = a.net + a.tax;
        return a;
    }
    return std::nullopt;
}

InvoiceNumber nextInvoiceNumber(const QString& lead, const QString& first, const QString& last, const QString& highest)
{
    if (lead.trimmed().isEmpty())
        return {{}, QStringLiteral("請輸入發票字軌")};
    if (highest.isEmpty())
        return {lead + first, {}};
    bool ok = false;
    const qlonglong n = highest.mid(2, 8).toLongLong(&ok);
    // Padding to eight digits lets the comparison below work on text, provided `last` is also
    // eight digits. A highest number ending in 00000049 gives 00000050.
    const QString next = QStringLiteral("%1").arg((ok ? n : 0) + 1, 8, 10, QLatin1Char('0'));
    if (last < next)
        return {{}, QStringLiteral("發票號碼已開立完畢!")};
    return {lead + next, {}};
}

QString settledRowsSql(core::SettleSide side)
{
    // UNION ALL matters: a plain UNION would merge two rows equal in all four columns and lose one
    // of the amounts.
    QStringList parts;
    for (const core::SettledKind& k : core::settledKinds(side))
        parts << QStringLiteral("SELECT S.MASTERBILLID, COALESCE(S.PATCH_AMT, 0) AS PATCH_AMT, %1 AS RATE, D.MONEY_ID "
                                "FROM %2 S JOIN %3 D ON D.MASTERBILLID = S.TRAN_BILLID WHERE S.FLAG_MARK = '%4'")
                     .arg(core::localRateSql(QStringLiteral("D.MONEY_RATE")), core::settlementRowsTable(side),
                          QLatin1String(k.table), QLatin1String(k.mark));
    return parts.join(QStringLiteral(" UNION ALL "));
}

QString settledRateSql(core::SettleSide side, const QString& number)
{
    // Rows of 100 at 30 and 50 at 33 give 4650 / 150 = 31. For 100 at 30 and -100 at 32 the first
    // sum is 0, NULLIF turns it to null, and the sizes give 6200 / 200 = 31.
    return QStringLiteral("(SELECT COALESCE(SUM(R.PATCH_AMT * R.RATE) / NULLIF(SUM(R.PATCH_AMT), 0), "
                          "SUM(ABS(R.PATCH_AMT) * R.RATE) / NULLIF(SUM(ABS(R.PATCH_AMT)), 0), 1) FROM (%1) R "
                          "WHERE R.MASTERBILLID = %2)")
        .arg(settledRowsSql(side), number);
}

} // namespace finance
