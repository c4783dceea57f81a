#include "finance/rules/Settlement.h"

#include "core/Rounding.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <cmath>

namespace finance {

void spreadPayment(std::vector<SettleRow>& rows, double paid, double due, SettleSide side)
{
    if (core::RoundNum(paid, 4) == core::RoundNum(due, 4)) {
        for (SettleRow& r : rows)
            r.patch = r.surplus;
        return;
    }
    double left = paid;
    const auto pass = [&](auto takes) {
        bool stopped = false;
        for (SettleRow& r : rows) {
            if (!takes(r.mark))
                continue;
            // Rows past the end of the money settle nothing rather than keep an earlier spread's share.
            if (stopped) {
                r.patch = 0;
            } else if (r.surplus >= left) {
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
    if (side == SettleSide::Payment)
        pass([](const QString& m) { return m == QLatin1String("P") || m == QLatin1String("C"); });
    else
        pass([](const QString& m) { return m == QLatin1String("P"); });
}

QString settledTable(SettleSide side, const QString& mark)
{
    static const QHash<QString, QString> payment{{QStringLiteral("P"), QStringLiteral("PURCHASE_MASTER")},
                                                 {QStringLiteral("C"), QStringLiteral("PURCHASECOST_MASTER")},
                                                 {QStringLiteral("N"), QStringLiteral("PURCHASEBK_MASTER")},
                                                 {QStringLiteral("D"), QStringLiteral("PURCHASEDIS_MASTER")}};
    static const QHash<QString, QString> receipt{{QStringLiteral("P"), QStringLiteral("CUSTSALE_MASTER")},
                                                 {QStringLiteral("N"), QStringLiteral("CUSTSALEBK_MASTER")},
                                                 {QStringLiteral("D"), QStringLiteral("CUSTSALEDIS_MASTER")}};
    return (side == SettleSide::Payment ? payment : receipt).value(mark);
}

QString settlementChanged(db::Connection& connection, SettleSide side, const std::vector<SettledDocument>& documents)
{
    for (const SettledDocument& d : documents) {
        const QString table = settledTable(side, d.mark);
        if (table.isEmpty())
            continue;
        const QVariant open = connection.scalar(
            QStringLiteral("SELECT COALESCE(SURPLUS, 0) FROM %1 WHERE MASTERBILLID = ?").arg(table), {d.number});
        if (!open.isValid())
            return QStringLiteral("單據") + d.number +
                   QStringLiteral("已不存在，本單據未存檔，請移除該單據後再存檔..!");
        if (core::RoundNum(open.toDouble(), 4) != core::RoundNum(d.loaded - d.settled, 4))
            return QStringLiteral("單據") + d.number +
                   QStringLiteral(
                       "的未沖金額已被其他單據變更(載入時 %1，目前 %2)，本單據未存檔，請移除該單據重新載入..!")
                       .arg(d.loaded)
                       .arg(open.toDouble() + d.settled);
    }
    return {};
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
    return std::nearbyint(ratePercent * due / 100);
}

InvoiceAmounts splitInvoiceTotal(double total)
{
    InvoiceAmounts a;
    a.total = total;
    a.net = core::RoundNum(total / 1.05, 0);
    a.tax = total - a.net;
    return a;
}

std::optional<InvoiceAmounts> invoiceFromLines(const QString& invoiceClass, double lineSum, double taxRate,
                                               int decimals)
{
    if (invoiceClass == QLatin1String("H2") || invoiceClass == QLatin1String("E2"))
        return splitInvoiceTotal(core::RoundNum(lineSum, decimals));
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
    const QString next = QStringLiteral("%1").arg((ok ? n : 0) + 1, 8, 10, QLatin1Char('0'));
    if (last < next)
        return {{}, QStringLiteral("發票號碼已開立完畢!")};
    return {lead + next, {}};
}

} // namespace finance
