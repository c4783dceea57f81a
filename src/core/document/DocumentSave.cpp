#include "core/document/DocumentSave.h"

#include "core/LocalMoney.h"
#include "core/NumberChecks.h"
#include "core/Numbering.h"
#include "core/Rounding.h"
#include "core/document/DocumentRules.h"
#include "core/document/KitOrders.h"
#include "core/document/SavePhases.h"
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

// The same reach as every typed amount: no quantity, price or amount of a business comes near it.
constexpr double kLargest = core::kLargestAmount;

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
    // The goods side prices its lines in the supplier's currency; the ledger and the costs are local.
    const double rate = number(line, "MONEY_RATE");
    if (kind.ledger == LedgerRows::Incoming || kind.ledger == LedgerRows::NegatedIncoming) {
        // NET_PRICE is the price of the entered unit; the ledger and the costs count single units.
        const double pack = number(line, "PACK_QTY");
        l.price = core::localUnitPrice(number(line, "NET_PRICE"), rate, pack > 0 ? pack : 1);
    } else if (kind.ledger == LedgerRows::ValueOnly) {
        // The untaxed amount both lowers the stock value and stands in IN_AMT, so that the
        // recalculation, which reads IN_AMT, arrives where the save did.
        l.price = core::localUnitPrice(number(line, "NET_PRICE"), rate);
    } else {
        const QString field = table ? table->valueField : kind.ledgerPrice;
        l.price = number(line, field.isEmpty() ? "STD_COST" : field.toLatin1().constData());
    }
    l.bookQty = number(line, "OLD_QTY");
    l.countedQty = number(line, "NEW_QTY");
    return l;
}

/// The products of the lines without a STORE_QTY row in a store the lines name. Read before the
/// rows are taken (rows are never taken away), so that only the missing ones cost time after.
void addMissingStoreRows(StoreRows& stores, const QStringList& storeColumns, data::ClientDataSet& lines,
                         std::set<std::pair<QString, QString>>& missing)
{
    if (!lines.active())
        return;
    for (int i = 0; i < lines.recordCount(); ++i) {
        data::ClientDataSet::RowScope row(lines, i);
        for (const QString& column : storeColumns) {
            std::pair<QString, QString> key{text(lines, "PROD_ID"), text(lines, column.toLatin1().constData())};
            if (!missing.count(key) && !stores.exists(key.first, key.second))
                missing.insert(std::move(key));
        }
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

// Rows one statement takes. Its text is the same for every save, so the connection compiles it
// once; a document moving more rows runs it again for the next ones, in the same order.
constexpr int kRowsPerTake = 16;

/// Takes up to kRowsPerTake rows in order, each a product's PRODUCT2 row (no store) or its
/// STORE_QTY row in a store; empty slots are skipped. Each row is waited for inside the server:
/// when the save ahead commits, the next row is taken at once, not after a message to this
/// program and back. A wait told that the row changed meanwhile reads the row again at once,
/// keeping the rows taken before it, until the save's time is up. The engine's lock time-out reads
/// the same (deadlock, update conflict) and comes up to a second early: a wait that lasted that
/// long (WAIT_MS, the transaction's) is not waited again, or the clerk would wait a second time-out.
const QString& takeRowsSql()
{
    static const QString sql = [] {
        QStringList params{QStringLiteral("LIMIT_MS INTEGER = ?, WAIT_MS INTEGER = ?")};
        QString body;
        for (int i = 0; i < kRowsPerTake; ++i) {
            params << QStringLiteral("P%1 VARCHAR(20) = ?, S%1 VARCHAR(10) = ?").arg(i);
            body += QStringLiteral(
                        "  IF (P%1 IS NOT NULL) THEN\n"
                        "  WHILE (1 = 1) DO\n"
                        "  BEGIN\n"
                        "    W0 = CAST('NOW' AS TIMESTAMP);\n"
                        "    IF (S%1 IS NULL) THEN\n"
                        "      FOR SELECT PROD_ID FROM PRODUCT2 WHERE PROD_ID = :P%1 WITH LOCK INTO :X DO BEGIN END\n"
                        "    ELSE\n"
                        "      FOR SELECT PROD_ID FROM STORE_QTY WHERE PROD_ID = :P%1 AND STOCK_ID = :S%1 WITH LOCK\n"
                        "       INTO :X DO BEGIN END\n"
                        "    LEAVE;\n"
                        "    WHEN GDSCODE deadlock, GDSCODE update_conflict DO\n"
                        "      IF (DATEDIFF(MILLISECOND FROM T0 TO CAST('NOW' AS TIMESTAMP)) >= LIMIT_MS OR\n"
                        "          DATEDIFF(MILLISECOND FROM W0 TO CAST('NOW' AS TIMESTAMP)) >= WAIT_MS - 1000) THEN\n"
                        "        EXCEPTION;\n"
                        "  END\n")
                        .arg(i);
        }
        return QStringLiteral("EXECUTE BLOCK (%1)\nAS\n"
                              "DECLARE T0 TIMESTAMP;\n"
                              "DECLARE W0 TIMESTAMP;\n"
                              "DECLARE X VARCHAR(20);\n"
                              "BEGIN\n"
                              "  T0 = CAST('NOW' AS TIMESTAMP);\n"
                              "%2"
                              "END")
            .arg(params.join(QStringLiteral(", ")), body);
    }();
    return sql;
}

} // namespace

MovedRowLocks::MovedRowLocks(db::Connection& connection, const MovedRows& moved) : m_connection(connection)
{
    if (moved.empty())
        return;
    for (const auto& [prod, stores] : moved) {
        m_rows << prod << QVariant();
        for (const QString& store : stores)
            m_rows << prod << store;
    }
    connection.kept(takeRowsSql()).prepare();
}

MovedRowLocks::~MovedRowLocks() = default;

void MovedRowLocks::take(int lockTimeout)
{
    if (m_rows.isEmpty())
        return;
    db::Query& q = m_connection.kept(takeRowsSql());
    // A save tried again has only what is left of its time as its transaction's wait.
    const int wait = (lockTimeout > 0 ? lockTimeout : m_connection.lockTimeout()) * 1000;
    QElapsedTimer waited;
    waited.start();
    // A statement that gives up has waited out its time or met a deadlock: its rows are free again
    // and the save's retry, if any, is the caller's, within what is left of the time.
    for (qsizetype from = 0; from < m_rows.size(); from += 2 * kRowsPerTake) {
        QVariantList values{int(std::max<qint64>(1, wait - waited.elapsed())), wait};
        values << m_rows.mid(from, 2 * kRowsPerTake);
        while (values.size() < 2 + 2 * kRowsPerTake)
            values << QVariant();
        q.bindAll(values);
        q.exec();
    }
}

bool documentStored(db::Connection& connection, const DocumentKind& kind, const QString& number)
{
    return connection
        .scalar(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE MASTERBILLID = ?").arg(kind.masterTable()), {number})
        .isValid();
}

DocumentRows& DocumentRows::newUnlessStored(db::Connection& connection)
{
    isNew = !documentStored(connection, kind, master.fieldByName(QStringLiteral("MASTERBILLID"))->asString());
    return *this;
}

namespace {

/// Takes the stored document's master row before the save writes over it, and refuses the save
/// when a colleague deleted the document since its clerk read it (storing it again would bring
/// back what they removed), or when a receipt or payment settled it since: the row holds the
/// settled figures (PAYED_AMT, and SURPLUS with it) the triggers keep, which the form's would
/// overwrite. A settlement not committed yet waits for this save, and its own check then meets
/// the document as this save leaves it.
void refuseChangedSinceRead(db::Connection& connection, const DocumentRows& rows, const QString& number)
{
    const DocumentKind& kind = rows.kind;
    const data::Field* paid = kind.settleTable.isEmpty() ? nullptr : rows.master.findField(QStringLiteral("PAYED_AMT"));
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE MASTERBILLID = ? WITH LOCK")
            .arg(paid ? QStringLiteral("COALESCE(PAYED_AMT, 0)") : QStringLiteral("1"), kind.masterTable());
    db::Query q(connection, sql);
    q.bind(0, number);
    q.open();
    if (!q.next())
        throw data::RecordChanged(sql);
    if (!paid)
        return;
    const double stored = q.asFloat(0);
    q.close();
    if (settledDocument(connection, kind, number))
        throw SaveRefused(settlementRefusal(true, false));
    // A settlement withdrawn since the form read the document leaves no row to name.
    if (core::RoundNum(stored - paid->asFloat(), 4) != 0)
        throw data::RecordChanged(sql);
}

void saveOnce(db::Connection& connection, const DocumentRows& rows, const DocumentSettings& settings, int lockTimeout)
{
    const DocumentKind& kind = rows.kind;
    const QString number = rows.master.fieldByName(QStringLiteral("MASTERBILLID"))->asString();
    const std::optional<LedgerMove> move = ledgerMove(kind, kind.ledger);
    savephases::Lap lap(kind.kindCode);
    db::Transaction transaction(connection, lockTimeout);

    // A counter behind the stored documents must not turn a new document into a replacement.
    if (rows.isNew && documentStored(connection, kind, number))
        throw SaveRefused(QStringLiteral("單號") + number + QStringLiteral("已存在，單據未存檔，請再存檔一次..!"));

    // Every statement is prepared, and every row that moves no stock is written, before the rows
    // the save shares with other saves are taken: a save queued behind this one waits for its
    // stock writes and its commit only.
    auto prepared = [&](const QString& sql) {
        auto q = std::make_unique<db::Query>(connection, sql);
        q->prepare();
        return q;
    };
    QStringList ownTables = {kind.masterTable()};
    if (kind.hasPoints)
        ownTables << kind.pointTable();
    if (kind.hasPlusRows)
        ownTables << kind.plusTable();
    // Deleting stored lines moves stock back through the triggers, so those go after the rows are taken.
    std::vector<std::unique_ptr<db::Query>> ownDeletes, lineDeletes;
    for (const QString& table : ownTables)
        ownDeletes.push_back(prepared(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(table)));
    for (const QString& table : kind.lineTables())
        lineDeletes.push_back(prepared(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(table)));
    StockLedger ledger(connection);
    if (move)
        ledger.prepare();
    std::map<QString, std::unique_ptr<db::Query>> lineInserts;
    auto lineInsert = [&](const QString& table, const QStringList& columns) -> db::Query& {
        std::unique_ptr<db::Query>& q = lineInserts[table];
        if (!q)
            q = prepared(insertStatement(table, columns));
        return *q;
    };
    if (kind.lineSets.isEmpty() && !kind.oneRow)
        lineInsert(kind.detailTable(), kind.lineColumns);
    for (const LineTable& table : kind.lineSets)
        lineInsert(kind.stem + table.suffix, table.columns);

    if (!rows.isNew)
        refuseChangedSinceRead(connection, rows, number);
    for (const std::unique_ptr<db::Query>& d : ownDeletes) {
        d->bind(0, number);
        d->exec();
    }
    {
        db::Query master(connection, insertStatement(kind.masterTable(), kind.masterColumns));
        data::bindFromFields(master, rows.master);
        if (rows.shownApproval == QLatin1String("N"))
            master.bind(QStringLiteral("AGREE_YN"), QStringLiteral("N"));
        master.exec();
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
    // A new document whose number holds nothing yet has no stored lines, ledger rows or orders to
    // take away; the number is this save's since its header went in.
    bool stored = !rows.isNew;
    if (!stored) {
        QStringList probes;
        for (const QString& table : kind.lineTables())
            probes << QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE MASTERBILLID = ?").arg(table);
        probes << QStringLiteral("SELECT FIRST 1 1 FROM PROD_CHGDATA WHERE MASTERBILLID = ?");
        db::Query& probe = connection.kept(probes.join(QStringLiteral(" UNION ALL ")));
        QVariantList numbers;
        for (int i = 0; i < probes.size(); ++i)
            numbers << number;
        probe.bindAll(numbers);
        probe.open();
        stored = probe.next();
        probe.close();
        if (!stored && kind.kitOrders)
            stored = !ordersMadeFrom(connection, *kind.kitOrders, kind.kindCode, number).isEmpty();
    }
    std::set<std::pair<QString, QString>> ledgerKeys;
    for (const auto& [set, stores] : lineSetsOf(rows)) {
        if (!move && kind.lineSets.isEmpty())
            break;
        if (!set->active())
            continue;
        for (int i = 0; i < set->recordCount(); ++i) {
            data::ClientDataSet::RowScope row(*set, i);
            if (!text(*set, "PROD_ID").isEmpty())
                ledgerKeys.insert({text(*set, "PROD_ID"), text(*set, "BILL_DATE")});
        }
    }
    ledger.prepareStates(ledgerKeys, text(rows.master, "FLAG_ID"), number);
    std::optional<StoreRows> storeRows;
    std::set<std::pair<QString, QString>> missingStores;
    if (kind.makesStoreRows) {
        storeRows.emplace(connection);
        storeRows->prepare();
        if (kind.lineSets.isEmpty())
            addMissingStoreRows(*storeRows, kind.storeColumns, rows.lines, missingStores);
        for (data::ClientDataSet* set : rows.lineSets)
            addMissingStoreRows(*storeRows, {QStringLiteral("STOCK_ID")}, *set, missingStores);
    }

    const QString wuid = rows.master.findField(QStringLiteral("WUID"))
                             ? rows.master.fieldByName(QStringLiteral("WUID"))->asString()
                             : QString();
    // Each line set in the order its rows go in; a product both consumed and produced meets its
    // consumed row first, as the tables are in order.
    struct LinePass {
        data::ClientDataSet* lines;
        QString table;
        QStringList columns;
        std::optional<LedgerMove> move;
        const LineTable* lineTable;
    };
    std::vector<LinePass> linePasses;
    if (kind.lineSets.isEmpty() && !kind.oneRow)
        linePasses.push_back({&rows.lines, kind.detailTable(), kind.lineColumns, move, nullptr});
    for (int t = 0; t < kind.lineSets.size() && t < rows.lineSets.size(); ++t) {
        const LineTable& table = kind.lineSets[t];
        linePasses.push_back(
            {rows.lineSets[t], kind.stem + table.suffix, table.columns, ledgerMove(kind, table.ledger), &table});
    }
    auto ledgerRows = [&](const LinePass& pass) {
        if (!pass.lines->active() || !pass.move)
            return;
        for (int i = 0; i < pass.lines->recordCount(); ++i) {
            data::ClientDataSet::RowScope row(*pass.lines, i);
            // A line that names no product (a charge typed by its name) moves no stock.
            if (text(*pass.lines, "PROD_ID").isEmpty())
                continue;
            // The costs, the average and the last purchase cost, are the chain's.
            ledger.write(*pass.move, ledgerLine(kind, *pass.lines, wuid, pass.lineTable));
        }
    };

    // A new document's ledger rows are its own: they go in before the shared rows are taken, from
    // the states as they are then, and the chain below puts them right should a colleague commit
    // in between. A stored document's rows go once its old ones are gone.
    const bool ledgerFirst = !stored && (movesStock(kind) || move);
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
        MovedRowLocks locks(connection, moved);
        lap.mark(savephases::Prepare);
        if (ledgerFirst) {
            ledger.readStates();
            for (const LinePass& pass : linePasses)
                ledgerRows(pass);
        }
        lap.mark(savephases::Ledger);
        locks.take(lockTimeout);
        lap.mark(savephases::Locks);
    }

    // The stored version goes first; a failure below rolls its deletion back with the rest.
    if (stored) {
        for (const std::unique_ptr<db::Query>& d : lineDeletes) {
            d->bind(0, number);
            d->exec();
        }
        if (move || kind.clearsLedgerRows)
            ledger.removeDocument(number, text(rows.master, "FLAG_ID"));
        // The orders come back from the form after the commit, from the lines as they now stand.
        removeKitOrders(connection, kind, number);
    }
    if (!ledgerFirst)
        ledger.readStates();
    for (const auto& [prod, store] : missingStores)
        storeRows->ensure(prod, store);

    for (const LinePass& pass : linePasses) {
        if (!ledgerFirst)
            ledgerRows(pass);
        if (!pass.lines->active())
            continue;
        db::Query& insert = lineInsert(pass.table, pass.columns);
        for (int i = 0; i < pass.lines->recordCount(); ++i) {
            data::ClientDataSet::RowScope row(*pass.lines, i);
            data::bindFromFields(insert, *pass.lines, true);
            insert.exec();
        }
    }
    lap.mark(savephases::Lines);
    // The rows after the document's own follow them, in this transaction, while its products are held.
    ledger.chain();
    lap.mark(savephases::Chain);
    if (rows.companions)
        rows.companions(connection);
    transaction.commit();
    lap.mark(savephases::Commit);
    lap.done();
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

void DeleteBill(db::Connection& c, const BillKind& kind, const DocumentKind* trade, const QString& number,
                const QString& flagId, const QString& voucher, const DeleteCompanions& companions)
{
    QStringList tables = kind.lineTables();
    if (trade && trade->hasPlusRows)
        tables << trade->plusTable();
    if (trade && trade->hasPoints)
        tables << trade->pointTable();
    db::Transaction transaction(c);
    c.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(kind.masterTable()), {number});
    // Settled since the form looked: its row is now taken, so a settlement still to commit waits
    // and finds the document gone.
    if (!kind.settleTable.isEmpty() && settledDocument(c, kind, number))
        throw SaveRefused(settlementRefusal(true, true));
    if (trade)
        lockStoredRows(c, *trade, number, companions.rows);
    for (const QString& table : tables)
        c.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(table), {number});
    if (trade && (trade->ledger != LedgerRows::None || trade->clearsLedgerRows)) {
        StockLedger ledger(c);
        ledger.removeDocument(number, flagId);
        ledger.chain();
    }
    if (companions.remove)
        companions.remove();
    if (trade)
        removeKitOrders(c, *trade, number);
    if (!voucher.isEmpty()) {
        c.exec(QStringLiteral("DELETE FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?"), {voucher});
        c.exec(QStringLiteral("DELETE FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?"), {voucher});
    }
    transaction.commit();
}

bool settledDocument(db::Connection& connection, const BillKind& kind, const QString& number)
{
    if (kind.settleTable.isEmpty())
        return false;
    return connection
        .scalar(
            QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE TRAN_BILLID = ? AND PATCH_AMT <> 0").arg(kind.settleTable),
            {number})
        .isValid();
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
            const unsigned pause = 500 + QRandomGenerator::global()->bounded(1500u * unsigned(std::min(attempt, 8)));
            QThread::usleep(pause);
            savephases::addRetry(rows.kind.kindCode, pause / 1000.0);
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
    MovedRowLocks(connection, moved).take();
}

} // namespace document
