/*
 * Works out the figures of work orders: which components the produced goods need, and how the
 * value of the consumed goods is spread over the produced ones. The explosion reads PROD_BOM; the
 * cost functions are pure arithmetic on the lists they are given and write their results back into
 * them. sourceCost gives the totals that spreadAssemblyCost takes, while the two spreads for
 * disassembly take their value from the caller. Where shares must add up to a total, shareByWeight
 * does the rounding.
 */
#include "core/document/WorkOrder.h"

#include "core/Rounding.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QMap>
#include <algorithm>
#include <tuple>

namespace document {

namespace {

/// Shares `total` by the weights, rounded to `decimals`; the last weighted share takes what the
/// rounding left, so the shares add up to the total. All weights 0: every share is 0.
std::vector<double> shareByWeight(double total, const std::vector<double>& weights, int decimals)
{
    std::vector<double> shares(weights.size(), 0.0);
    double sum = 0;
    for (double w : weights)
        sum += w;
    if (sum == 0)
        return shares;
    double given = 0;
    int last = -1;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] == 0)
            continue;
        shares[i] = core::RoundNum(total * weights[i] / sum, decimals);
        given += shares[i];
        last = static_cast<int>(i);
    }
    // Total 10 over weights 1, 1, 1 at 2 decimals gives 3.33 each and 9.99 given, so the last
    // becomes 3.33 + 10 - 9.99 = 3.34. A sum other than 0 needs a weight other than 0, so last is
    // set here.
    shares[static_cast<size_t>(last)] = core::RoundNum(shares[static_cast<size_t>(last)] + total - given, decimals);
    return shares;
}

} // namespace

Explosion explodeBom(db::Connection& connection, const QList<ProducedQty>& produced)
{
    QMap<QString, double> quantities; // ordered by product, as the needs are
    for (const ProducedQty& p : produced)
        quantities[p.prodId] += p.qty;

    Explosion out;
    db::Query rows(connection, QStringLiteral("SELECT DE_PROD_ID, DE_QTY, DIV_C FROM PROD_BOM WHERE PROD_ID = ?"));
    // Asks only whether a component has bill rows; ownBom keeps the answers, so a component shared
    // by several bills is looked up once.
    db::Query own(connection, QStringLiteral("SELECT FIRST 1 1 FROM PROD_BOM WHERE PROD_ID = ?"));
    QMap<QString, bool> ownBom;
    for (auto it = quantities.cbegin(); it != quantities.cend(); ++it) {
        struct Row {
            QString component;
            double deQty, divC;
            int count;
        };
        std::vector<Row> bill;
        rows.bind(0, it.key());
        rows.open();
        while (rows.next()) {
            const QString component = rows.asString(0);
            const double deQty = rows.asFloat(1, 0);
            const double divC = rows.isNull(2) ? 1 : rows.asFloat(2);
            if (divC == 0) {
                rows.close();
                // Needs already gathered for earlier products are dropped too: the caller gets the
                // message and an empty list.
                return {{},
                        QStringLiteral("商品[%1]的組合料件[%2]生產比為零，無法展開需求..!").arg(it.key(), component)};
            }
            auto same = std::find_if(bill.begin(), bill.end(), [&](const Row& r) {
                return r.component == component && r.deQty == deQty && r.divC == divC;
            });
            // Identical rows of one bill count once each, as a join of the rows would.
            if (same != bill.end())
                ++same->count;
            else
                bill.push_back({component, deQty, divC, 1});
        }
        rows.close();
        // The query asks for no order, so the order of the needs within a product is made here.
        std::sort(bill.begin(), bill.end(), [](const Row& a, const Row& b) {
            return std::tie(a.component, a.deQty, a.divC) < std::tie(b.component, b.deQty, b.divC);
        });
        for (const Row& r : bill) {
            ComponentNeed n;
            n.mainProd = it.key();
            n.prodId = r.component;
            n.deQty = r.deQty;
            n.divC = r.divC;
            n.tQty = it.value() * r.count * r.deQty;
            // 5 produced units with DE_QTY 2, DIV_C 3 and one such row give tQty 10 and needQty
            // 3.333; two identical rows give 20 and 6.667.
            n.needQty = core::RoundNum(n.tQty / r.divC, 3);
            auto known = ownBom.constFind(r.component);
            if (known == ownBom.cend()) {
                own.bind(0, r.component);
                own.open();
                known = ownBom.insert(r.component, own.next());
                own.close();
            }
            n.ownBom = *known;
            out.needs.push_back(n);
        }
    }
    return out;
}

SourceCost sourceCost(const QList<ConsumedCost>& consumed)
{
    double standard = 0;
    double used = 0;
    for (const ConsumedCost& c : consumed) {
        standard += c.ruQty * c.stdCost;
        used += c.ruQty * c.cost;
    }
    // Rounded once, after adding up, so the roundings of single lines do not pile up.
    return {core::RoundNum(standard, 2), core::RoundNum(used, 2)};
}

void spreadAssemblyCost(QList<ProducedCost>& produced, const SourceCost& source)
{
    if (produced.size() == 1) {
        ProducedCost& p = produced.front();
        p.tStdAmt = source.standard;
        // Without a quantity the line keeps the standard cost it came with, and its unit cost
        // becomes 0.
        if (p.qty != 0)
            p.stdCost = p.tStdAmt / p.qty;
        p.cacuCost = source.used;
        p.uCost = p.qty != 0 ? p.cacuCost / p.qty : 0;
        return;
    }
    std::vector<double> byStandard, byQty;
    bool anyStandard = false;
    for (ProducedCost& p : produced) {
        p.tStdAmt = p.qty * p.stdCost;
        anyStandard = anyStandard || p.tStdAmt != 0;
        byStandard.push_back(p.tStdAmt);
        byQty.push_back(p.qty);
    }
    // Lines of 2 x 30 and 1 x 40 weigh 60 and 40, so a used total of 50 splits into 30 and 20,
    // with unit costs 15 and 20.
    const std::vector<double> shares = shareByWeight(source.used, anyStandard ? byStandard : byQty, 2);
    for (qsizetype i = 0; i < produced.size(); ++i) {
        ProducedCost& p = produced[i];
        p.cacuCost = shares[static_cast<size_t>(i)];
        p.uCost = p.qty != 0 ? p.cacuCost / p.qty : 0;
    }
}

void spreadByRatio(QList<PartCost>& parts, const SourceWeight& source)
{
    const double weight = source.weight == 0 ? 1 : source.weight;
    for (PartCost& p : parts) {
        if (p.qty <= 0)
            continue;
        // Quantity 4, ratio 0.5, weight 10 and cost 100 give 4 x 0.5 / 10 x 100 = 20, and 5 per
        // unit. Each part is worked out alone; no remainder is moved between parts.
        p.cacuCost = core::RoundNum(p.qty * p.ratio / weight * source.cost, 3);
        p.uCost = core::RoundNum(p.cacuCost / p.qty, 3);
    }
}

void spreadByStandard(QList<PartCost>& parts, double value)
{
    std::vector<double> byStandard, byQty;
    bool anyStandard = false;
    for (const PartCost& p : parts) {
        // A negative quantity weighs nothing, so its part ends with a share and unit cost of 0,
        // where spreadByRatio would leave its figures as they were.
        const double qty = std::max(p.qty, 0.0);
        anyStandard = anyStandard || qty * p.stdCost != 0;
        byStandard.push_back(qty * p.stdCost);
        byQty.push_back(qty);
    }
    const std::vector<double> shares = shareByWeight(value, anyStandard ? byStandard : byQty, 3);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        PartCost& p = parts[i];
        p.cacuCost = shares[static_cast<size_t>(i)];
        p.uCost = p.qty > 0 ? p.cacuCost / p.qty : 0;
    }
}

} // namespace document
