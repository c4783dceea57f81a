#include "core/document/DocumentSave.h"

#include "core/Numbering.h"
#include "core/Rounding.h"
#include "core/document/KitOrders.h"
#include "core/document/StockLedger.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace document {

namespace {

// No quantity, price or amount of a business reaches it, and amounts below it keep their cents
// exactly in a double.
constexpr double kLargest = 1e12;

QString insertStatement(const QString& table, const QStringList& columns)
{
    QStringList params;
    for (const QString& c : columns)
        params.append(QLatin1Char(':') + c);
    return QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

QString text(const data::ClientDataSet& set, const char* field)
{
    const data::Field* f = set.findField(QLatin1String(field));
    return f ? f->asString().trimmed() : QString();
}

double number(const data::ClientDataSet& set, const char* field)
{
    const data::Field* f = set.findField(QLatin1String(field));
    return f ? f->asFloat() : 0;
}

/// The ledger row a line of the kind or of one of its line tables writes, when it writes one.
std::optional<LedgerMove> ledgerMove(const DocumentKind& kind, LedgerRows rows)
{
    switch (rows) {
    case LedgerRows::None:
        return std::nullopt;
    case LedgerRows::Outgoing:
        return LedgerMove::Out;
    case LedgerRows::NegatedOutgoing:
        return LedgerMove::OutReturned;
    case LedgerRows::Consumed:
        return LedgerMove::InReversed;
    case LedgerRows::Incoming:
    case LedgerRows::Produced:
        return LedgerMove::In;
    case LedgerRows::NegatedIncoming:
        return LedgerMove::InReversed;
    case LedgerRows::ValueOnly:
        return LedgerMove::ValueOnly;
    case LedgerRows::Change:
        return LedgerMove::Counted;
    case LedgerRows::Scrapped:
        return LedgerMove::Scrapped;
    default:
        // A kind whose rows are not built yet.
        throw platform::Error(QStringLiteral("The save of kind %1 writes no ledger rows yet").arg(kind.kindCode));
    }
}

/// The ledger line of the current line. A line table without a party names its rows with its word
/// and values them by its own field.
LedgerLine ledgerLine(const DocumentKind& kind, const data::ClientDataSet& line, const QString& wuid,
                      const LineTable* table = nullptr)
{
    LedgerLine l;
    l.flagId = text(line, "FLAG_ID");
    l.flag = text(line, "FLAG");
    l.masterBillId = text(line, "MASTERBILLID");
    l.billDate = text(line, "BILL_DATE");
    l.corpId = table                           ? table->ledgerWord
               : kind.party == PartySide::None ? kind.ledgerWord
                                               : text(line, kind.partyIdColumn().toLatin1().constData());
    l.stockId = text(line, "STOCK_ID");
    l.keyInTime = text(line, "KEYINTIME");
    l.prodId = text(line, "PROD_ID");
    l.wuid = wuid;
    l.qty = number(line, "QTY");
    l.giveQty = number(line, "GIVE_QTY");
    if (kind.ledger == LedgerRows::Incoming || kind.ledger == LedgerRows::NegatedIncoming) {
        // NET_PRICE is the price of the entered unit; the ledger and the costs count single units.
        const double pack = number(line, "PACK_QTY");
        l.price = number(line, "NET_PRICE") / (pack > 0 ? pack : 1);
    } else if (kind.ledger == LedgerRows::ValueOnly) {
        // The untaxed amount both lowers the stock value and stands in IN_AMT, so that the
        // recalculation, which reads IN_AMT, arrives where the save did.
        l.price = number(line, "NET_PRICE");
    } else {
        const QString field = table ? table->valueField : kind.ledgerPrice;
        l.price = number(line, field.isEmpty() ? "STD_COST" : field.toLatin1().constData());
    }
    l.bookQty = number(line, "OLD_QTY");
    l.countedQty = number(line, "NEW_QTY");
    return l;
}

/// Goods coming in set the product's last purchase cost (unless free of charge) and its average.
class CostUpdate {
  public:
    explicit CostUpdate(db::Connection& c)
        : m_last(c, QStringLiteral("UPDATE PRODUCT2 SET LAST_COST = ? WHERE PROD_ID = ?")),
          m_average(c, QStringLiteral("UPDATE PRODUCT2 SET AVG_COST = ? WHERE PROD_ID = ?"))
    {
        m_last.prepare();
        m_average.prepare();
    }
    /// `bought`: the line's price is a purchase price; goods made here come in at their cost only.
    void apply(const LedgerRow& row, bool bought = true)
    {
        if (bought && row.line.price != 0) {
            m_last.bindAll({row.line.price, row.line.prodId});
            m_last.exec();
        }
        m_average.bindAll({row.end.cost, row.line.prodId});
        m_average.exec();
    }

  private:
    db::Query m_last, m_average;
};

/// Gives every product of the lines a STORE_QTY row in each store the lines name, where it has none.
void makeStoreRows(StoreRows& stores, const QStringList& storeColumns, data::ClientDataSet& lines)
{
    if (!lines.active())
        return;
    for (int i = 0; i < lines.recordCount(); ++i) {
        data::ClientDataSet::RowScope row(lines, i);
        for (const QString& column : storeColumns)
            stores.ensure(text(lines, "PROD_ID"), text(lines, column.toLatin1().constData()));
    }
}

/// The line sets of the document with the store columns of their lines.
QList<std::pair<data::ClientDataSet*, QStringList>> lineSetsOf(const DocumentRows& rows)
{
    if (rows.kind.lineSets.isEmpty())
        return {{&rows.lines, rows.kind.storeColumns}};
    QList<std::pair<data::ClientDataSet*, QStringList>> sets;
    for (data::ClientDataSet* set : rows.lineSets)
        sets.append({set, {QStringLiteral("STOCK_ID")}});
    return sets;
}

bool movesStock(const DocumentKind& kind)
{
    return kind.makesStoreRows;
}

/// Takes every PRODUCT2 and STORE_QTY row the save will change, product by product in code order
/// and each product's stores in code order. The triggers then change only rows the save holds, and
/// two saves that share products meet at the first of them: the later one waits there, is told
/// the row changed, and starts again behind the earlier one instead of holding rows it needs.
void lockMovedRows(db::Connection& connection, const MovedRows& moved)
{
    if (moved.empty())
        return;
    db::Query product(connection, QStringLiteral("SELECT PROD_ID FROM PRODUCT2 WHERE PROD_ID = ? WITH LOCK"));
    db::Query store(connection,
                    QStringLiteral("SELECT PROD_ID FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = ? WITH LOCK"));
    const qint64 limit = connection.lockTimeout() * 1000LL;
    QElapsedTimer waited;
    waited.start();
    // The save ahead has committed when the row it held reads as changed: read again at once, the
    // row is this save's, and the rows taken before it stay taken. Starting the whole save again
    // would leave every row free for a moment and queue it behind saves that came later.
    auto take = [&](db::Query& q) {
        for (;;) {
            try {
                q.open();
                while (q.next()) {
                }
                return;
            } catch (const db::Error& e) {
                if (!e.changedMeanwhile() || waited.elapsed() >= limit)
                    throw;
            }
        }
    };
    for (const auto& [prod, stores] : moved) {
        product.bind(0, prod);
        take(product);
        for (const QString& s : stores) {
            store.bindAll({prod, s});
            take(store);
        }
    }
}

void saveOnce(db::Connection& connection, const DocumentRows& rows, const DocumentSettings& settings, int lockTimeout)
{
    const DocumentKind& kind = rows.kind;
    const QString number = rows.master.fieldByName(QStringLiteral("MASTERBILLID"))->asString();
    const std::optional<LedgerMove> move = ledgerMove(kind, kind.ledger);
    db::Transaction transaction(connection, lockTimeout);

    // A counter behind the stored documents must not turn a new document into a replacement.
    if (rows.isNew &&
        connection
            .scalar(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE MASTERBILLID = ?").arg(kind.masterTable()), {number})
            .isValid())
        throw SaveRefused(QStringLiteral("單號") + number + QStringLiteral("已存在，單據未存檔，請再存檔一次..!"));

    // Every statement is prepared before the rows are taken: a save queued behind this one waits
    // for its writes and its commit only.
    QStringList tables = {kind.masterTable()};
    if (kind.hasPoints)
        tables << kind.pointTable();
    tables << kind.lineTables();
    if (kind.hasPlusRows)
        tables << kind.plusTable();
    std::vector<std::unique_ptr<db::Query>> deletes;
    for (const QString& table : tables) {
        deletes.push_back(std::make_unique<db::Query>(
            connection, QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(table)));
        deletes.back()->prepare();
    }
    StockLedger ledger(connection);
    if (move)
        ledger.prepare();
    db::Query master(connection, insertStatement(kind.masterTable(), kind.masterColumns));
    master.prepare();
    std::optional<CostUpdate> costs;
    const bool makesGoods = std::any_of(kind.lineSets.begin(), kind.lineSets.end(),
                                        [](const LineTable& t) { return t.ledger == LedgerRows::Produced; });
    if (kind.ledger == LedgerRows::Incoming || makesGoods)
        costs.emplace(connection);
    std::optional<StoreRows> storeRows;
    if (kind.makesStoreRows) {
        storeRows.emplace(connection);
        storeRows->prepare();
    }
    std::map<QString, std::unique_ptr<db::Query>> lineInserts;
    auto lineInsert = [&](const QString& table, const QStringList& columns) -> db::Query& {
        std::unique_ptr<db::Query>& q = lineInserts[table];
        if (!q) {
            q = std::make_unique<db::Query>(connection, insertStatement(table, columns));
            q->prepare();
        }
        return *q;
    };
    if (kind.lineSets.isEmpty() && !kind.oneRow)
        lineInsert(kind.detailTable(), kind.lineColumns);
    for (const LineTable& table : kind.lineSets)
        lineInsert(kind.stem + table.suffix, table.columns);

    if (movesStock(kind) || move) {
        MovedRows moved;
        for (const auto& [set, stores] : lineSetsOf(rows)) {
            if (!set->active())
                continue;
            for (int i = 0; i < set->recordCount(); ++i) {
                data::ClientDataSet::RowScope row(*set, i);
                const QString prod = text(*set, "PROD_ID");
                if (prod.isEmpty())
                    continue;
                std::set<QString>& in = moved[prod];
                for (const QString& s : stores)
                    if (!text(*set, s.toLatin1().constData()).isEmpty())
                        in.insert(text(*set, s.toLatin1().constData()));
            }
        }
        addStoredRows(connection, kind, number, moved);
        if (kind.kitOrders)
            addOrderRows(connection, *kind.kitOrders, kind.kindCode, number, moved);
        if (rows.companionRows)
            rows.companionRows(connection, moved);
        lockMovedRows(connection, moved);
    }

    // The stored version goes first; a failure below rolls its deletion back with the rest.
    for (const std::unique_ptr<db::Query>& d : deletes) {
        d->bind(0, number);
        d->exec();
    }
    if (move || kind.clearsLedgerRows)
        ledger.removeDocument(number, text(rows.master, "FLAG_ID"));
    // The orders come back from the form after the commit, from the lines as they now stand.
    removeKitOrders(connection, kind, number);

    data::bindFromFields(master, rows.master);
    if (rows.shownApproval == QLatin1String("N"))
        master.bind(QStringLiteral("AGREE_YN"), QStringLiteral("N"));
    master.exec();

    const QString wuid = rows.master.findField(QStringLiteral("WUID"))
                             ? rows.master.fieldByName(QStringLiteral("WUID"))->asString()
                             : QString();
    auto storeLines = [&](data::ClientDataSet& lines, const QString& table, const QStringList& columns,
                          const std::optional<LedgerMove>& lineMove, const LineTable* lineTable) {
        if (!lines.active())
            return;
        db::Query& insert = lineInsert(table, columns);
        for (int i = 0; i < lines.recordCount(); ++i) {
            data::ClientDataSet::RowScope row(lines, i);
            data::bindFromFields(insert, lines, true);
            insert.exec();
            // A line that names no product (a charge typed by its name) moves no stock.
            if (!lineMove || text(lines, "PROD_ID").isEmpty())
                continue;
            const LedgerRow written = ledger.write(*lineMove, ledgerLine(kind, lines, wuid, lineTable));
            // Goods made by a work order take their average cost as goods bought do.
            if (costs && kind.ledger == LedgerRows::Incoming)
                costs->apply(written);
            else if (costs && lineTable && lineTable->ledger == LedgerRows::Produced)
                costs->apply(written, false);
        }
    };
    if (storeRows) {
        if (kind.lineSets.isEmpty())
            makeStoreRows(*storeRows, kind.storeColumns, rows.lines);
        for (data::ClientDataSet* set : rows.lineSets)
            makeStoreRows(*storeRows, {QStringLiteral("STOCK_ID")}, *set);
    }
    if (kind.lineSets.isEmpty() && !kind.oneRow)
        storeLines(rows.lines, kind.detailTable(), kind.lineColumns, move, nullptr);
    // A product both consumed and produced meets its consumed row first, as the tables are in order.
    for (int t = 0; t < kind.lineSets.size() && t < rows.lineSets.size(); ++t) {
        const LineTable& table = kind.lineSets[t];
        storeLines(*rows.lineSets[t], kind.stem + table.suffix, table.columns, ledgerMove(kind, table.ledger), &table);
    }

    double spent = 0;
    if (kind.hasPlusRows && rows.plus && rows.plus->active()) {
        db::Query insert(connection, insertStatement(kind.plusTable(), kind.plusColumns));
        for (int i = 0; i < rows.plus->recordCount(); ++i) {
            data::ClientDataSet::RowScope row(*rows.plus, i);
            // The redemption row says how many points the document spends; the last one counts.
            if (text(*rows.plus, "PLUS_ITEMID") == QLatin1String("ZZ"))
                spent = document::number(*rows.plus, "V_PLUS_AMT");
            data::bindFromFields(insert, *rows.plus, true);
            insert.exec();
        }
    }

    if (kind.hasPoints && settings.pointOpen) {
        // A return takes back the points its goods earned.
        const double earned = core::RoundNum(rows.estimatedProfit * settings.rateOfPoint - spent, 0);
        connection.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, CUST_CORP_ID, I_POINT, U_POINT) "
                                       "VALUES (?, ?, ?, ?)")
                            .arg(kind.pointTable()),
                        {number, rows.master.fieldByName(QStringLiteral("CUST_CORP_ID"))->asString(),
                         kind.returnsValue ? -earned : earned, spent});
    }
    if (rows.companions)
        rows.companions(connection);
    transaction.commit();
}

} // namespace

void addStoredRows(db::Connection& connection, const DocumentKind& kind, const QString& number, MovedRows& moved)
{
    const QStringList tables = kind.lineTables();
    for (int t = 0; t < tables.size(); ++t) {
        const QStringList stores =
            kind.lineSets.isEmpty() ? kind.storeColumns : QStringList{QStringLiteral("STOCK_ID")};
        db::Query q(
            connection,
            QStringLiteral("SELECT DISTINCT PROD_ID%1 FROM %2 WHERE MASTERBILLID = ?")
                .arg(stores.isEmpty() ? QString() : QLatin1Char(',') + stores.join(QLatin1Char(',')), tables.at(t)));
        q.bind(0, number);
        q.open();
        while (q.next()) {
            const QString prod = q.asString(0).trimmed();
            if (prod.isEmpty())
                continue;
            std::set<QString>& in = moved[prod];
            for (int s = 0; s < stores.size(); ++s)
                if (!q.asString(s + 1).trimmed().isEmpty())
                    in.insert(q.asString(s + 1).trimmed());
        }
    }
}

void addOrderRows(db::Connection& connection, const DocumentKind& orderKind, const QString& sourceType,
                  const QString& sourceId, MovedRows& moved)
{
    for (const QString& order : ordersMadeFrom(connection, orderKind, sourceType, sourceId))
        addStoredRows(connection, orderKind, order, moved);
}

void removeKitOrders(db::Connection& connection, const DocumentKind& kind, const QString& number)
{
    if (kind.kitOrders)
        deleteOrdersMadeFrom(connection, *kind.kitOrders, kind.kindCode, number);
}

void SaveBill(db::Connection& connection, const DocumentRows& rows, const DocumentSettings& settings)
{
    const QString refusal = valuesRefusal(connection, rows);
    if (!refusal.isEmpty())
        throw SaveRefused(refusal);
    // Inside a caller's transaction the caller decides what happens on a conflict.
    const bool own = !connection.inTransaction();
    const qint64 limit = connection.lockTimeout() * 1000LL;
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 1;; ++attempt) {
        try {
            // The whole save, retries and waits included, ends within the lock time-out.
            const int left = int(std::max<qint64>(1, (limit - waited.elapsed() + 999) / 1000));
            saveOnce(connection, rows, settings, own ? left : 0);
            return;
        } catch (const db::Error& e) {
            if (!own || !e.inUse() || waited.elapsed() >= limit)
                throw;
            // The save ahead is committing; a little jitter keeps the ones behind it from meeting
            // again at the same moment.
            QThread::usleep(500 + QRandomGenerator::global()->bounded(1500u * unsigned(std::min(attempt, 8))));
        }
    }
}

void SaveBill(db::Connection& connection, const BillKind& kind, const data::ClientDataSet& master,
              data::ClientDataSet& lines, const QString& shownApproval)
{
    const DocumentKind plain{kind, TradeTraits::none()};
    DocumentRows rows{plain, master, lines, nullptr, shownApproval};
    rows.isNew = master.rowStatus() == data::RowStatus::Inserted;
    SaveBill(connection, rows, DocumentSettings{});
}

void SaveBill(db::Connection& connection, const BillKind& kind, const data::ClientDataSet& master,
              const QString& shownApproval)
{
    data::ClientDataSet none;
    SaveBill(connection, kind, master, none, shownApproval);
}

void SaveBill(db::Connection& connection, const BillKind& kind, const data::ClientDataSet& master,
              const QList<data::ClientDataSet*>& lineSets, const QString& shownApproval,
              const std::function<void(db::Connection&)>& within)
{
    const DocumentKind plain{kind, TradeTraits::none()};
    DocumentRows rows{plain, master, *lineSets.first(), nullptr, shownApproval};
    rows.lineSets = lineSets;
    rows.companions = within;
    rows.isNew = master.rowStatus() == data::RowStatus::Inserted;
    SaveBill(connection, rows, DocumentSettings{});
}

QString valuesRefusal(db::Connection& connection, const DocumentRows& rows)
{
    enum Check { Numbers = 1, Dates = 2 };
    auto check = [](const data::ClientDataSet& set, int checks, const QString& where) -> QString {
        for (const data::Field* f : set.fields()) {
            if (f->isCalculated())
                continue;
            if ((checks & Numbers) && f->isNumeric() && !f->isNull()) {
                const double v = f->asFloat();
                if (!std::isfinite(v) || std::abs(v) >= kLargest)
                    return where + QStringLiteral("「%1」數值超出範圍..!").arg(f->displayLabel());
            } else if ((checks & Dates) && f->isText() && f->fieldName().endsWith(QLatin1String("_DATE"))) {
                const QString d = f->asString().trimmed();
                bool ok = false;
                const int year = d.left(4).toInt(&ok);
                if (ok && d.size() >= 4 && (year < 1900 || year > 2999))
                    return where + QStringLiteral("「%1」日期超出範圍(1900~2999)..!").arg(f->displayLabel());
            }
        }
        return {};
    };
    // The header's dates first (the lines carry copies); a header total beyond reach comes from a
    // line, so the lines are named before the header's figures.
    QString refusal = check(rows.master, Dates, {});
    for (const auto& [set, stores] : lineSetsOf(rows)) {
        if (!set->active() || !refusal.isEmpty())
            continue;
        for (int i = 0; i < set->recordCount() && refusal.isEmpty(); ++i) {
            data::ClientDataSet::RowScope row(*set, i);
            refusal = check(*set, Numbers | Dates, QStringLiteral("第%1行").arg(i + 1));
        }
    }
    if (refusal.isEmpty() && rows.plus && rows.plus->active())
        for (int i = 0; i < rows.plus->recordCount() && refusal.isEmpty(); ++i) {
            data::ClientDataSet::RowScope row(*rows.plus, i);
            refusal = check(*rows.plus, Numbers, QStringLiteral("加減項第%1行").arg(i + 1));
        }
    if (refusal.isEmpty())
        refusal = check(rows.master, Numbers, {});
    if (!refusal.isEmpty())
        return refusal;
    if (!movesStock(rows.kind))
        return {};
    // Goods moved in a store that is not there would move the ledger and no store.
    QStringList stores;
    for (const QString& column : rows.kind.storeColumns)
        if (const data::Field* f = rows.master.findField(column))
            stores << f->asString().trimmed();
    for (const auto& [set, columns] : lineSetsOf(rows)) {
        if (!set->active())
            continue;
        for (int i = 0; i < set->recordCount(); ++i) {
            data::ClientDataSet::RowScope row(*set, i);
            if (text(*set, "PROD_ID").isEmpty())
                continue;
            for (const QString& column : columns)
                if (set->findField(column))
                    stores << text(*set, column.toLatin1().constData());
        }
    }
    stores.removeDuplicates();
    for (const QString& store : std::as_const(stores))
        if (store.isEmpty() ||
            !connection.scalar(QStringLiteral("SELECT FIRST 1 1 FROM STOCK_ITEM WHERE STOCK_ID = ?"), {store})
                 .isValid())
            return QStringLiteral("分倉代號錯誤!");
    return {};
}

QString freeNumber(db::Connection& connection, const BillKind& kind, const QString& billDate, const QString& kindCode)
{
    for (;;) {
        QString number = core::GetMaxBillID(connection, kind.counterTable(), billDate, kindCode);
        if (!connection
                 .scalar(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE MASTERBILLID = ?").arg(kind.masterTable()),
                         {number})
                 .isValid())
            return number;
    }
}

void lockStoredRows(db::Connection& connection, const DocumentKind& kind, const QString& number,
                    const std::function<void(MovedRows&)>& companionRows)
{
    if (!movesStock(kind) && kind.ledger == LedgerRows::None)
        return;
    MovedRows moved;
    addStoredRows(connection, kind, number, moved);
    if (kind.kitOrders)
        addOrderRows(connection, *kind.kitOrders, kind.kindCode, number, moved);
    if (companionRows)
        companionRows(moved);
    lockMovedRows(connection, moved);
}

} // namespace document
