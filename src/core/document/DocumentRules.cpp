#include "core/document/DocumentRules.h"

#include "core/LocalMoney.h"
#include "core/Rounding.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <limits>

namespace document {

TaxMode taxModeOf(const QString& flag)
{
    const QString f = flag.trimmed();
    if (f == QLatin1String("1"))
        return TaxMode::Included;
    if (f == QLatin1String("2"))
        return TaxMode::Exempt;
    if (f == QLatin1String("3"))
        return TaxMode::ZeroRated;
    return TaxMode::Added;
}

LineAmounts calcLine(const LineInput& line, TaxMode mode, const DocumentSettings& settings)
{
    LineAmounts a;
    const double r = settings.taxRate;
    // A value-only line counts as one unit of its amount.
    const double units = line.valueOnly ? 1 : line.vQty;
    a.qty = line.valueOnly ? 0 : line.packQty * line.vQty;
    a.giveQty = line.valueOnly ? 0 : line.packQty * line.vGiveQty;
    // The line's amounts are stored at the totals' decimals as they are computed, so that the header's
    // net total is the sum of its lines' amounts, and a line's tax and total are what it shows.
    const auto R = [&](double x) { return core::RoundNum(x, settings.totalDecimals); };
    a.vPrice = core::RoundNum(line.bPrice * line.uDis / 100, settings.priceDecimals);
    a.amt = a.vPrice * units;
    if (settings.sumKind == 1)
        a.amt = std::nearbyint(a.amt); // the default rounding mode is half-to-even
    a.amt = R(a.amt);
    switch (mode) {
    case TaxMode::Added:
        a.taxAmt = R(a.vPrice * r);
        a.netPrice = a.vPrice;
        a.totPrice = a.vPrice * (1 + r);
        a.totAmt = R(units * a.vPrice * (1 + r));
        break;
    case TaxMode::Included:
        a.netPrice = a.vPrice / (1 + r);
        a.taxAmt = R(a.vPrice - a.netPrice);
        a.totPrice = a.vPrice;
        a.totAmt = R(units * a.vPrice);
        break;
    case TaxMode::Exempt:
    case TaxMode::ZeroRated:
        a.netPrice = a.vPrice;
        a.totPrice = a.vPrice;
        a.totAmt = R(units * a.vPrice);
        break;
    }
    // The profit is earned on the price without its tax: a price with the tax in it counts its net.
    // Prices are in the document's currency and costs in the local one: the price is converted.
    const double rate = core::localRate(line.rate);
    a.stdProfit = (a.netPrice * rate - line.packQty * line.stdCost) * line.vQty;
    // The margin compares like with like: the price of one single unit against its cost.
    const double unitPrice = (line.packQty != 0 ? a.vPrice / line.packQty : a.vPrice) * rate;
    a.prfs = unitPrice > 0 ? core::RoundNum((unitPrice - line.stdCost) * 100 / unitPrice, 2) : 0;
    a.grPrice = a.vPrice - line.gPrice;
    a.gAmt = R(line.gPrice * line.vQty);
    a.grAmt = R(a.grPrice * line.vQty);
    return a;
}

std::optional<double> saleMargin(double salePrice, double vPrice)
{
    if (salePrice <= 0)
        return std::nullopt;
    return core::RoundNum((salePrice - vPrice) * 100 / salePrice, 2);
}

double discountRate(double vPrice, bool salePriceEmpty, double salePrice)
{
    const double base = salePriceEmpty ? 1 : salePrice;
    return base != 0 ? core::RoundNum(vPrice / base * 100, 2) : 0;
}

Totals calcTotals(const TotalsInput& in, TaxMode mode, const DocumentSettings& settings, bool returnsValue)
{
    const auto R = [&](double x) { return core::RoundNum(x, settings.totalDecimals); };
    const double r = settings.taxRate;
    Totals t;
    switch (mode) {
    case TaxMode::Added:
        t.net = R(in.sumAmt);
        t.tax = R(t.net * r);
        t.total = t.net + t.tax;
        break;
    case TaxMode::Included:
        t.total = R(in.sumAmt);
        t.net = R(t.total / (1 + r));
        t.tax = R(t.total - t.net);
        break;
    case TaxMode::Exempt:
    case TaxMode::ZeroRated:
        t.net = R(in.sumAmt);
        t.total = t.net;
        break;
    }
    t.gAmt = R(in.sumGAmt);
    // Sums and differences of amounts stored at the decimals, rounded so that they are stored there
    // too rather than with the binary noise of the sum.
    t.money = R(t.total + in.totalPlus - in.totalDiscount - in.totalDisTax);
    t.totalSurplus = R(t.money - in.nowPay - t.gAmt);
    t.surplus = R(returnsValue ? in.payedAmt - t.totalSurplus : t.totalSurplus - in.payedAmt);
    return t;
}

double signedPlus(const QString& pm, double vPlusAmt)
{
    return pm == QLatin1String("+") ? vPlusAmt : -vPlusAmt;
}

double rateAmount(double uRate, double totalMoney)
{
    return std::nearbyint(uRate * totalMoney / 100);
}

QString approvalRefusal(const QString& number, const QString& storedAgree)
{
    if (storedAgree == QLatin1String("N"))
        return {};
    return QStringLiteral("◤") + number + QStringLiteral("單號已覆核") + QStringLiteral("◢..!");
}

QString settlementRefusal(bool settled, bool forDelete)
{
    if (!settled)
        return {};
    return forDelete ? QStringLiteral("單據已沖帳不可刪除..!") : QStringLiteral("單據已沖帳不可修改..!");
}

QString nowPayRefusal(double nowPay, double payedAmt, double totalMoney, double totalGAmt, bool returnsValue)
{
    if (nowPay <= 0)
        return {};
    if (payedAmt != 0 && !returnsValue)
        return QStringLiteral("該單據已於收款單沖帳,不可輸入現收金額");
    if (nowPay > totalMoney - totalGAmt - payedAmt)
        return QStringLiteral("現收金額不可大於應收總額..!");
    return {};
}

Check quantityCheck(double qty, double limit, int rule)
{
    if (rule != 1 && rule != 2)
        return Check::Pass;
    if (qty <= limit)
        return Check::Pass;
    return rule == 1 ? Check::Warn : Check::Refuse;
}

QString keyInTime(const QDateTime& at)
{
    // "yyMMdd-hhmmss zzz", written digit by digit: a key is made for every line entered, and the
    // lines of one second share the date and time, worked out once.
    constexpr qsizetype kPrefix = 14; // "yyMMdd-hhmmss "
    struct Second {
        qint64 second = std::numeric_limits<qint64>::min();
        int offset = 0;
        QChar text[kPrefix];
    };
    static thread_local Second last;
    if (!at.isValid()) {
        const QDate d = at.date();
        const QTime t = at.time();
        char key[48];
        std::snprintf(key, sizeof key, "%02d%02d%02d-%02d%02d%02d %03d", ((d.year() % 100) + 100) % 100, d.month(),
                      d.day(), t.hour(), t.minute(), t.second(), t.msec());
        return QString::fromLatin1(key);
    }
    const qint64 ms = at.toMSecsSinceEpoch();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const int offset = at.offsetFromUtc();
    if (second != last.second || offset != last.offset) {
        const QDate d = at.date();
        const QTime t = at.time();
        const int parts[] = {((d.year() % 100) + 100) % 100, d.month(), d.day(), t.hour(), t.minute(), t.second()};
        QChar* out = last.text;
        for (int i = 0; i < 6; ++i) {
            if (i == 3)
                *out++ = QLatin1Char('-');
            *out++ = QLatin1Char(char('0' + parts[i] / 10));
            *out++ = QLatin1Char(char('0' + parts[i] % 10));
        }
        *out = QLatin1Char(' ');
        last.second = second;
        last.offset = offset;
    }
    const int msec = int(ms - second * 1000);
    QString key(kPrefix + 3, Qt::Uninitialized);
    QChar* out = std::copy(last.text, last.text + kPrefix, key.data());
    *out++ = QLatin1Char(char('0' + msec / 100));
    *out++ = QLatin1Char(char('0' + msec / 10 % 10));
    *out = QLatin1Char(char('0' + msec % 10));
    return key;
}

QString keyBefore(const QString& existing, const QDateTime& now)
{
    const QString key = existing.trimmed();
    const int blank = key.lastIndexOf(QLatin1Char(' '));
    if (key.isEmpty() || blank < 0)
        return keyInTime(now);
    bool ok = false;
    const int ms = key.mid(blank + 1).toInt(&ok);
    if (!ok)
        return keyInTime(now);
    const int lowered = ms - 1;
    // "%.3d": at least three digits after the sign, so "000" becomes "-001" and still sorts first.
    const QString digits = QStringLiteral("%1").arg(std::abs(lowered), 3, 10, QLatin1Char('0'));
    return key.left(blank + 1) + (lowered < 0 ? QStringLiteral("-") + digits : digits);
}

QDateTime keyTime(const QString& key)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{6}-\\d{6} \\d{3}$"));
    const QString k = key.trimmed();
    if (!shape.match(k).hasMatch())
        return {};
    QDateTime at = QDateTime::fromString(k.left(13), QStringLiteral("yyMMdd-hhmmss"));
    if (!at.isValid())
        return {};
    // Two-digit years belong to this century.
    if (at.date().year() < 2000)
        at = at.addYears(100);
    return at.addMSecs(k.mid(14).toInt());
}

QStringList renumberKeys(const QStringList& keys, const QDateTime& now)
{
    QStringList out;
    out.reserve(keys.size());
    QDateTime previous;
    for (const QString& key : keys) {
        const QDateTime at = keyTime(key);
        QDateTime chosen;
        if (at.isValid() && (!previous.isValid() || at > previous))
            chosen = at;
        else
            chosen = previous.isValid() ? previous.addMSecs(1) : now;
        out.append(chosen == at ? key.trimmed() : keyInTime(chosen));
        previous = chosen;
    }
    return out;
}

} // namespace document
