#include "core/document/StockLedger.h"

#include "core/document/CostRecalculation.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QVariant>
#include <algorithm>
#include <atomic>

namespace document {

LedgerState movingAverage(const LedgerState& before, double qtyIn, double valueIn)
{
    LedgerState end;
    end.qty = before.qty + qtyIn;
    end.cost = end.qty != 0 ? (before.amount + valueIn) / end.qty : before.cost;
    end.amount = end.cost * end.qty;
    return end;
}

LedgerRow ledgerRow(LedgerMove move, const LedgerLine& line, const LedgerState& before)
{
    LedgerRow r;
    r.line = line;
    r.before = before;
    const double q = line.qty, g = line.giveQty, c = line.price;
    const double moved = q + g;
    switch (move) {
    case LedgerMove::Out:
        // Free goods leave at the running cost like sold ones, but are not part of the line's value.
        r.qty = -q;
        r.giveQty = -g;
        r.netPrice = c;
        r.netAmt = r.costAmt = c * -q;
        r.outQty = moved;
        r.outCost = before.cost;
        r.outAmt = moved * before.cost;
        r.end = {before.qty - moved, before.cost, before.cost * (before.qty - moved)};
        break;
    case LedgerMove::OutReturned:
        // The returned goods come back at the running cost, priced as the recalculation prices them,
        // so that the chain a save keeps is the one a recalculation would write.
        r.qty = q;
        r.giveQty = g;
        r.netPrice = c;
        r.netAmt = r.costAmt = c * q;
        r.outQty = -moved;
        r.outCost = before.cost;
        r.outAmt = before.cost * -moved;
        r.end = {before.qty + moved, before.cost, before.cost * (before.qty + moved)};
        break;
    case LedgerMove::In:
    case LedgerMove::InReversed: {
        const double sign = move == LedgerMove::In ? 1 : -1;
        r.qty = sign * q;
        r.giveQty = sign * g;
        r.netPrice = c;
        r.netAmt = r.costAmt = sign * c * q;
        r.inQty = sign * moved;
        // Free goods come in at no cost: they lower the unit cost of what comes in.
        r.inCost = moved != 0 ? c * q / moved : 0;
        r.inAmt = r.netAmt;
        r.end = movingAverage(before, sign * moved, sign * c * q);
        break;
    }
    case LedgerMove::ValueOnly:
        r.netPrice = c;
        r.netAmt = r.costAmt = -c;
        r.inQty = 0;
        r.inCost = 0;
        r.inAmt = -c;
        r.end = movingAverage(before, 0, -c);
        break;
    case LedgerMove::Counted: {
        // The count is of one store; the row carries its difference on the chain of all stores, so
        // later rows go on from the real total instead of one store's count. The difference is
        // valued at the running cost, as the recalculation values it; the entered cost stays in
        // NET_PRICE.
        const double diff = line.countedQty - line.bookQty;
        r.qty = diff;
        r.netPrice = c;
        r.netAmt = r.costAmt = diff * c;
        r.chgQty = diff;
        r.chgCost = before.cost;
        r.chgAmt = before.cost * diff;
        r.end = {before.qty + diff, before.cost, (before.qty + diff) * before.cost};
        break;
    }
    case LedgerMove::Scrapped: {
        // Recorded in the incoming columns at the line's price, but written off at the running
        // cost like any outgoing row, as the recalculation values it.
        r.qty = -q;
        r.giveQty = -g;
        r.netPrice = c;
        r.netAmt = r.costAmt = c * -q;
        r.inQty = -moved;
        r.inCost = moved != 0 ? q * c / moved : 0;
        r.inAmt = c * -q;
        r.end = {before.qty - moved, before.cost, before.cost * (before.qty - moved)};
        break;
    }
    }
    return r;
}

namespace {

// The statements of a save, named once for their preparation and their use.
QString deleteSql()
{
    return QStringLiteral("DELETE FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND FLAG_ID = ?");
}
QString previousSql()
{
    return QStringLiteral("SELECT FIRST 1 END_QTY, END_COST, END_AMT FROM PROD_CHGDATA "
                          "WHERE PROD_ID = ? AND BILL_DATE <= ? "
                          "ORDER BY PROD_ID DESC, BILL_DATE DESC, FLAG_ID DESC, "
                          "MASTERBILLID DESC, KEYINTIME DESC");
}
// The latest row before a document's place in ledger order (date, kind code, number): the state
// its first line of the product starts from, whatever was saved before or after it. It is looked
// for down from the place in three ranges of the index (the document's kind code below its number,
// the lower kind codes of its date, the earlier dates), each stopping at its first row, so that a
// goods receipt never passes the sales of its day that sort after it.
QString placeSql()
{
    const QString latest = QStringLiteral(
        "SELECT %1 AS O, END_QTY, END_COST, END_AMT FROM (SELECT FIRST 1 END_QTY, END_COST, END_AMT FROM PROD_CHGDATA "
        "WHERE PROD_ID = ? AND %2 ORDER BY PROD_ID DESC, BILL_DATE DESC, FLAG_ID DESC, MASTERBILLID DESC, "
        "KEYINTIME DESC)");
    // A strict bound on the descending index starts the walk at the bound and passes every entry
    // equal to it, a busy day's rows of the product for "BILL_DATE < ?"; the bound that comes last
    // is the one the server starts from, so each is followed by the inclusive one below it.
    return QStringLiteral("SELECT FIRST 1 END_QTY, END_COST, END_AMT FROM (%1 UNION ALL %2 UNION ALL %3) ORDER BY O")
        .arg(latest.arg(1).arg(QLatin1String("BILL_DATE = ? AND FLAG_ID = ? AND MASTERBILLID < ?")),
             latest.arg(2).arg(QLatin1String("BILL_DATE = ? AND FLAG_ID < ? AND FLAG_ID <= ?")),
             latest.arg(3).arg(QLatin1String("BILL_DATE < ? AND BILL_DATE <= ?")));
}
// The greatest text of at most `width` characters below `value`, for a column of that width: a
// full-width value with its last character one lower (no such text lies between the two). Any
// other value is its own bound, and the strict comparison beside it keeps the result exact.
QString below(const QString& value, int width)
{
    if (value.size() != width || value.back().unicode() <= u'!' || value.back().unicode() > 0x7e)
        return value;
    return value.chopped(1) + QChar(value.back().unicode() - 1);
}
// The values placeSql takes.
constexpr int kPlaceValues = 11;
QVariantList placeValues(const QString& prodId, const QString& date, const QString& flagId, const QString& number)
{
    return {prodId, date, flagId, number, prodId, date, flagId, below(flagId, 2), prodId, date, below(date, 10)};
}
QString placesSql()
{
    return QStringLiteral("SELECT PROD_ID, MIN(BILL_DATE) FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND FLAG_ID = ? "
                          "GROUP BY PROD_ID");
}
QString openingSql()
{
    return QStringLiteral("SELECT FIRST 1 BEFORE_QTY, FIRST_COST FROM PRODUCT2 "
                          "WHERE PROD_ID = ?");
}
QString insertSql()
{
    return QStringLiteral(
        "INSERT INTO PROD_CHGDATA (FLAG_ID, FLAG, MASTERBILLID, BILL_DATE, CORP_ID, STOCK_ID, "
        "KEYINTIME, PROD_ID, QTY, GIVE_QTY, NET_PRICE, NET_AMT, COST_AMT, BEFORE_QTY, BEFORE_COST, "
        "BEFORE_AMT, IN_QTY, IN_COST, IN_AMT, OUT_QTY, OUT_COST, OUT_AMT, END_QTY, END_COST, END_AMT, "
        "WUID, CHG_QTY, CHG_COST, CHG_AMT) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

} // namespace

QString StockLedger::runningKey(const QString& flagId, const QString& number, const QString& prodId,
                                const QString& date)
{
    return QStringList{flagId, number, prodId, date}.join(QChar(0));
}

StockLedger::StockLedger(db::Connection& connection) : m_conn(connection) {}

StockLedger::~StockLedger() = default;

db::Query& StockLedger::query(std::unique_ptr<db::Query>& slot, const QString& sql)
{
    // Prepared once per ledger and reused for every line of every save.
    if (!slot)
        slot = std::make_unique<db::Query>(m_conn, sql);
    return *slot;
}

void StockLedger::prepare()
{
    for (auto [slot, sql] :
         {std::pair{&m_delete, deleteSql()}, std::pair{&m_place, placeSql()}, std::pair{&m_places, placesSql()},
          std::pair{&m_opening, openingSql()}, std::pair{&m_insert, insertSql()}})
        query(*slot, sql).prepare();
    prepareChain(m_conn);
}

void StockLedger::removeDocument(const QString& masterBillId, const QString& flagId)
{
    // The rows that followed the removed ones are chained again from the earliest of them.
    db::Query& places = query(m_places, placesSql());
    places.bindAll({masterBillId, flagId});
    places.open();
    while (places.next())
        noteChain(flagId, masterBillId, places.asString(0).trimmed(), places.asString(1));
    places.close();
    db::Query& q = query(m_delete, deleteSql());
    q.bind(0, masterBillId);
    q.bind(1, flagId);
    q.exec();
    m_running.clear();
}

void StockLedger::noteChain(const QString& flagId, const QString& number, const QString& prodId, const QString& date)
{
    auto [it, added] = m_chains[{flagId, number}].try_emplace(prodId, ChainDates{date, date});
    if (!added) {
        it->second.from = std::min(it->second.from, date);
        it->second.to = std::max(it->second.to, date);
    }
}

namespace {
std::atomic<bool> chaining{true};
} // namespace

void StockLedger::setChaining(bool on)
{
    chaining = on;
}

void StockLedger::chain()
{
    if (chaining)
        for (const auto& [document, dates] : m_chains)
            chainFrom(m_conn, document.first, document.second, dates);
    m_chains.clear();
}

LedgerState StockLedger::opening(const QString& prodId)
{
    db::Query& o = query(m_opening, openingSql());
    o.bind(0, prodId);
    o.open();
    LedgerState s;
    if (o.next()) {
        s.qty = o.asFloat(0);
        s.cost = o.asFloat(1);
        s.amount = s.qty * s.cost;
    }
    o.close();
    return s;
}

LedgerState StockLedger::stateAtPlace(const LedgerLine& line)
{
    db::Query& q = query(m_place, placeSql());
    q.bindAll(placeValues(line.prodId, line.billDate, line.flagId, line.masterBillId));
    q.open();
    if (q.next()) {
        LedgerState s{q.asFloat(0), q.asFloat(1), q.asFloat(2)};
        q.close();
        return s;
    }
    return opening(line.prodId);
}

LedgerState StockLedger::stateBefore(const QString& prodId, const QString& billDate, const QString& stockId)
{
    // The order follows the descending look-up indexes of the schema, so the server walks them
    // from the date down and stops at the first row, whatever the ledger's size.
    db::Query& q = stockId.isEmpty()
                       ? query(m_previous, previousSql())
                       : query(m_previousInStore,
                               QStringLiteral("SELECT FIRST 1 END_QTY, END_COST, END_AMT FROM PROD_CHGDATA "
                                              "WHERE PROD_ID = ? AND STOCK_ID = ? AND BILL_DATE <= ? "
                                              "ORDER BY PROD_ID DESC, STOCK_ID DESC, BILL_DATE DESC, FLAG_ID DESC"));
    int n = 0;
    q.bind(n++, prodId);
    if (!stockId.isEmpty())
        q.bind(n++, stockId);
    q.bind(n, billDate);
    q.open();
    if (q.next()) {
        LedgerState s{q.asFloat(0), q.asFloat(1), q.asFloat(2)};
        q.close();
        return s;
    }
    return opening(prodId);
}

namespace {

// States one statement reads; its text is the same for every save, so the connection compiles it
// once, and a save of more products runs it again.
constexpr int kStatesPerRead = 8;

} // namespace

void StockLedger::prepareStates(const std::set<std::pair<QString, QString>>& keys, const QString& flagId,
                                const QString& number)
{
    m_states.assign(keys.begin(), keys.end());
    m_statesFlag = flagId;
    m_statesNumber = number;
    if (!m_states.empty())
        m_conn.kept(statesSql(kStatesPerRead)).prepare();
}

QString StockLedger::statesSql(int count)
{
    // Each look-up walks the descending index from its date down and stops at the first row, as
    // the single one does; an empty product finds nothing.
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("SELECT %1 AS K, END_QTY, END_COST, END_AMT FROM (%2) R%1").arg(i).arg(placeSql());
    return parts.join(QStringLiteral(" UNION ALL "));
}

void StockLedger::readStates()
{
    if (m_states.empty())
        return;
    db::Query& q = m_conn.kept(statesSql(kStatesPerRead));
    for (std::size_t from = 0; from < m_states.size(); from += kStatesPerRead) {
        QVariantList values;
        for (std::size_t i = from; i < from + kStatesPerRead; ++i)
            if (i < m_states.size())
                values << placeValues(m_states[i].first, m_states[i].second, m_statesFlag, m_statesNumber);
            else
                for (int v = 0; v < kPlaceValues; ++v)
                    values << QVariant();
        q.bindAll(values);
        q.open();
        while (q.next()) {
            const auto& [prod, date] = m_states.at(from + std::size_t(q.asInteger(0)));
            m_running.insert(runningKey(m_statesFlag, m_statesNumber, prod, date),
                             LedgerState{q.asFloat(1), q.asFloat(2), q.asFloat(3)});
        }
    }
}

LedgerRow StockLedger::write(LedgerMove move, const LedgerLine& line)
{
    const QString key = runningKey(line.flagId, line.masterBillId, line.prodId, line.billDate);
    auto it = m_running.find(key);
    const LedgerState before = it != m_running.end() ? *it : stateAtPlace(line);
    LedgerRow r = ledgerRow(move, line, before);

    db::Query& q = query(m_insert, insertSql());
    auto opt = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); };
    q.bindAll({line.flagId,     line.flag,      line.masterBillId, line.billDate, line.corpId,
               line.stockId,    line.keyInTime, line.prodId,       r.qty,         r.giveQty,
               r.netPrice,      r.netAmt,       r.costAmt,         r.before.qty,  r.before.cost,
               r.before.amount, opt(r.inQty),   opt(r.inCost),     opt(r.inAmt),  opt(r.outQty),
               opt(r.outCost),  opt(r.outAmt),  r.end.qty,         r.end.cost,    r.end.amount,
               line.wuid,       opt(r.chgQty),  opt(r.chgCost),    opt(r.chgAmt)});
    q.exec();
    m_running.insert(key, r.end);
    noteChain(line.flagId, line.masterBillId, line.prodId, line.billDate);
    return r;
}

StoreRows::StoreRows(db::Connection& connection)
    : m_connection(connection),
      m_exists(std::make_unique<db::Query>(
          connection, QStringLiteral("SELECT FIRST 1 1 FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = ?")))
{
}

StoreRows::~StoreRows() = default;

void StoreRows::prepare()
{
    m_exists->prepare();
}

bool StoreRows::exists(const QString& prodId, const QString& stockId)
{
    const QString prod = prodId.trimmed();
    const QString store = stockId.trimmed();
    if (prod.isEmpty() || store.isEmpty())
        return true;
    m_exists->bindAll({prod, store});
    m_exists->open();
    const bool there = m_exists->next();
    m_exists->close();
    return there;
}

void StoreRows::ensure(const QString& prodId, const QString& stockId)
{
    if (exists(prodId, stockId))
        return;
    const QString prod = prodId.trimmed();
    const QString store = stockId.trimmed();
    // The table has no unique key: a second save that missed the row too would add another. Every
    // stock movement of the product writes its PRODUCT2 row anyway, so taking that row first makes
    // the second save wait and then fail as "in use", and its retry finds the row made here.
    if (!m_lock) { // most saves find every row there, so these are prepared only when one is missing
        m_lock = std::make_unique<db::Query>(
            m_connection, QStringLiteral("SELECT PROD_ID FROM PRODUCT2 WHERE PROD_ID = ? WITH LOCK"));
        m_insert = std::make_unique<db::Query>(
            m_connection,
            QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) SELECT ?, ?, 0, "
                           "0 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM STORE_QTY WHERE PROD_ID = "
                           "? AND STOCK_ID = ?)"));
    }
    m_lock->bind(0, prod);
    m_lock->open();
    while (m_lock->next()) {
    }
    m_lock->close();
    m_insert->bindAll({prod, store, prod, store});
    m_insert->exec();
}

} // namespace document
