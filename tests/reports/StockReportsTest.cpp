// The stock reports on one small store of goods: every kind of line that moves stock (a pack
// purchase, one in a second currency, returns, an allowance that moves nothing, two equal sale lines,
// scrapping, a count, a disassembly, an assembly, a rework, a transfer, a point-of-sale line), its
// ledger, and the rows worked out by hand.
#include "TestReport.h"
#include "core/document/StockLedger.h"
#include "core/report/ReportForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/MaskEdit.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using core::ReportPanel;
using document::LedgerMove;

// Keys and values come from one QVariantMap, which is sorted by key, so both lists run in the same
// order and each bound value meets its own column. Table and column names go into the statement as
// text; the values are bound. The map must hold at least one entry, since an empty one would give
// "() VALUES ()".
void insert(testsupport::ProgramSession& s, const QString& table, const QVariantMap& values)
{
    // One question mark per value: a map of three entries ends as "?,?,?".
    QStringList marks(values.size(), QStringLiteral("?"));
    s.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, values.keys().join(','), marks.join(',')),
           values.values());
}

/// A moving line: its table, document, date, store, product, quantity; the ledger row it writes.
struct Move {
    const char* table;
    const char* number;
    const char* date;
    // An empty text means that fill() leaves STOCK_ID out of the line. The transfer needs this, as
    // it names its two stores in extra.
    const char* store;
    const char* prod;
    // Counted in base units, not packs: the two boxes of twelve stand here as 24, with PACK_QTY 12
    // in extra. For a count it is 0, and fill() drops the column.
    double qty;
    // Without a value the line is stored but writes no ledger row. That holds for the allowance,
    // for the count that found no difference and for the transfer, which shifts goods between
    // stores and leaves the product's total alone.
    std::optional<LedgerMove> ledger;
    // Left at 0, fill() puts in 80 for a customer's line and 90 for other lines.
    double cost = 0; ///< the ledger's price of one unit
    // The id of a customer or a supplier; which of the two follows from the table's name in
    // fill(). Empty leaves the column out.
    const char* party = "";
    // Further columns of the line. They are put in last and so replace a general value of the same
    // name, as the two count lines do with KEYINTIME.
    QVariantMap extra = {};
};

// P01 in A1: 20 + 10 - 12 + 1 - 3 - 1 - 2 + 1 - 2 + 4 - 5 = 11; in A2: 5 - 1 + 5 = 9.
// P02 in A1: 10 + 24 - 12 - 2 = 20. P03 in A1: 8 - 4 = 4.
const std::vector<Move>& moves()
{
    // Built once, at the first call. The place in the list matters: fill() numbers the lines in
    // this order and writes the ledger in it, so a new line belongs at its date. Any change here
    // also changes the sums above and the expected rows of the tests below.
    static const std::vector<Move> m{
        {"PURCHASE_DETAIL",
         "AC20240105001",
         "2024/01/05",
         "A1",
         "P01",
         10,
         LedgerMove::In,
         100,
         "S01",
         {{"NET_PRICE", 100}, {"PACK_QTY", 1}, {"MONEY_RATE", 1}}},
        // Two boxes of twelve at 600 a box: 24 pieces at 50.
        {"PURCHASE_DETAIL",
         "AC20240105001",
         "2024/01/05",
         "A1",
         "P02",
         24,
         LedgerMove::In,
         50,
         "S01",
         {{"NET_PRICE", 600}, {"PACK_QTY", 12}, {"MONEY_RATE", 1}, {"V_QTY", 2}}},
        // Two equal lines of one sale.
        {"CUSTSALE_DETAIL", "BC20240110001", "2024/01/10", "A1", "P01", 6, LedgerMove::Out, 0, "C01"},
        {"CUSTSALE_DETAIL", "BC20240110001", "2024/01/10", "A1", "P01", 6, LedgerMove::Out, 0, "C01"},
        {"CUSTSALE_DETAIL", "BC20240110001", "2024/01/10", "A1", "P02", 12, LedgerMove::Out, 0, "C01"},
        {"CUSTSALEBK_DETAIL", "BD20240118001", "2024/01/18", "A1", "P01", 1, LedgerMove::OutReturned, 0, "C01"},
        {"PURCHASEBK_DETAIL", "AD20240120001", "2024/01/20", "A1", "P01", 3, LedgerMove::InReversed, 100, "S01"},
        {"CUSTSALEDIS_DETAIL", "BE20240128001", "2024/01/28", "A1", "P01", 1, std::nullopt, 0, "C01"},
        {"STOCKVOID_DETAIL", "FA20240125001", "2024/01/25", "A1", "P01", 1, LedgerMove::Scrapped, 90},
        {"CHGQTY_DETAIL",
         "FB20240131001",
         "2024/01/31",
         "A1",
         "P01",
         0,
         LedgerMove::Counted,
         90,
         "",
         {{"E_QTY", -2}, {"OLD_QTY", 17}, {"NEW_QTY", 15}, {"KEYINTIME", "2"}}},
        {"CHGQTY_DETAIL",
         "FB20240131001",
         "2024/01/31",
         "A1",
         "P03",
         0,
         std::nullopt,
         0,
         "",
         {{"E_QTY", 0}, {"OLD_QTY", 0}, {"NEW_QTY", 0}, {"KEYINTIME", "1"}}},
        {"OPENPROD_SRCSUB", "FC20240201001", "2024/02/01", "A1", "P02", 2, LedgerMove::InReversed, 50, "S01"},
        {"OPENPROD_TARSUB", "FC20240201001", "2024/02/01", "A1", "P03", 8, LedgerMove::In, 12, "S01"},
        {"ASMPROD_SRCSUB", "FD20240205001", "2024/02/05", "A1", "P03", 4, LedgerMove::InReversed, 12, "S01"},
        {"ASMPROD_TARSUB", "FD20240205001", "2024/02/05", "A1", "P01", 1, LedgerMove::In, 48, "S01"},
        {"REWORKORDER_DETAIL", "FE20240208001", "2024/02/08", "A1", "P01", 2, LedgerMove::Out, 0, "S02"},
        {"PURCHASE_DETAIL",
         "AC20240210001",
         "2024/02/10",
         "A1",
         "P01",
         4,
         LedgerMove::In,
         110,
         "S02",
         {{"NET_PRICE", 110}, {"PACK_QTY", 1}, {"MONEY_RATE", 1}}},
        {"STOCKMOVE_DETAIL",
         "FF20240212001",
         "2024/02/12",
         "",
         "P01",
         5,
         std::nullopt,
         0,
         "",
         {{"SRC_STOCK_ID", "A1"}, {"TAR_STOCK_ID", "A2"}}},
        {"POS_DETAIL", "PS20240215001", "2024/02/15", "A2", "P01", 1, LedgerMove::Out, 0},
        // Four US dollars at 30: 120 a piece.
        {"PURCHASE_DETAIL",
         "AC20240302001",
         "2024/03/02",
         "A2",
         "P01",
         5,
         LedgerMove::In,
         120,
         "S01",
         {{"NET_PRICE", 4}, {"PACK_QTY", 1}, {"MONEY_RATE", 30}, {"MONEY_ID", "USD"}}},
    };
    return m;
}

// Builds the data in the order in which it depends on itself: first goods, store rows and
// partners, then the headers, then the moving lines. The store rows must be there before the
// lines, because NOW_QTY starts at the opening quantity and is carried on from there as the lines
// go in.
void fill(testsupport::ProgramSession& s)
{
    // Clears the basic tables, so that the row counts and full lists expected below hold just the
    // goods and stores inserted here.
    for (const char* t : {"PROD_ITEM", "PRODUCT", "PRODUCT2", "STORE_QTY", "SUPPLIER", "CUSTOMER", "STOCK_ITEM"})
        s.exec(QStringLiteral("DELETE FROM %1").arg(t));
    // The three costs and limits differ between products so that a wrong choice shows. P01, for
    // example, has 80 as standard and 90 as average cost, while its latest purchase comes to 120.
    // P03 has no supplier and no purchase, which leads the reports to their fallback costs.
    const struct {
        const char *id, *name, *item, *itemName, *supplier;
        double std, avg, safe;
    } products[] = {{"P01", "螺絲", "K1", "五金", "S01", 80, 90, 30},
                    {"P02", "螺帽", "K2", "配件", "S02", 40, 45, 20},
                    {"P03", "墊片", "K1", "五金", nullptr, 5, 6, 0}};
    for (const auto& p : products) {
        // The missing supplier of P03 goes in as an empty QVariant, that is as NULL and not as an
        // empty text.
        insert(s, "PRODUCT",
               {{"PROD_ID", p.id},
                {"PROD_NAME", QString::fromUtf8(p.name)},
                {"PROD_SNAME", QString::fromUtf8(p.name)},
                {"PROD_SCALE", "M3"},
                {"UNIT_ID", "PCS"},
                {"PD_ITEMID", p.item},
                {"PD_ITEMNAME", QString::fromUtf8(p.itemName)},
                {"SUPP_CORP_ID", p.supplier ? QVariant(p.supplier) : QVariant()}});
        // NOW_QTY starts at 0 here although the stores already hold goods; the expected quantities
        // on hand agree with the sums of the store rows.
        insert(s, "PRODUCT2",
               {{"PROD_ID", p.id}, {"STD_COST", p.std}, {"AVG_COST", p.avg}, {"SAFE_QTY", p.safe}, {"NOW_QTY", 0}});
    }
    // Store rows: opening quantity, safety quantity.
    const struct {
        const char *prod, *store;
        double before, safe;
    } stores[] = {
        {"P01", "A1", 20, 15}, {"P01", "A2", 0, 0}, {"P02", "A1", 10, 20}, {"P02", "A2", 0, 0}, {"P03", "A1", 0, 5}};
    for (const auto& r : stores)
        insert(s, "STORE_QTY",
               {{"PROD_ID", r.prod},
                {"STOCK_ID", r.store},
                {"BEFORE_QTY", r.before},
                {"NOW_QTY", r.before},
                {"SAFE_QTY", r.safe},
                {"LEND_QTY", 0}});
    // The product's opening is taken from its store rows, so that reports per product and per
    // store start from the same figure: P01 gets 20 + 0 = 20, P02 10 + 0 = 10, P03 0.
    s.exec("UPDATE PRODUCT2 a SET BEFORE_QTY = (SELECT SUM(BEFORE_QTY) FROM STORE_QTY WHERE PROD_ID = a.PROD_ID)");
    // The first entry spells out std::tuple and thereby fixes the element type; the others can
    // then be plain braces.
    for (const auto& [table, id, name] :
         {std::tuple{"SUPPLIER", "S01", "甲供應商"}, {"SUPPLIER", "S02", "乙供應商"}, {"CUSTOMER", "C01", "甲客戶"}})
        insert(s, table, {{"CORP_ID", id}, {"CORP_NAME", QString::fromUtf8(name)}});
    insert(s, "STOCK_ITEM", {{"STOCK_ID", "A1"}, {"STOCK_NAME", QString::fromUtf8("總倉")}});
    insert(s, "STOCK_ITEM", {{"STOCK_ID", "A2"}, {"STOCK_NAME", QString::fromUtf8("門市")}});
    // The header of the transfer line in moves(). The store names are kept in the header, and the
    // transfer daily is expected to show the one of the target store.
    insert(s, "STOCKMOVE_MASTER",
           {{"MASTERBILLID", "FF20240212001"},
            {"BILL_DATE", "2024/02/12"},
            {"SRC_STOCK_ID", "A1"},
            {"SRC_STOCK_NAME", QString::fromUtf8("總倉")},
            {"TAR_STOCK_ID", "A2"},
            {"TAR_STOCK_NAME", QString::fromUtf8("門市")}});
    // A transfer without lines.
    insert(s, "STOCKMOVE_MASTER",
           {{"MASTERBILLID", "FF20240212002"},
            {"BILL_DATE", "2024/02/12"},
            {"SRC_STOCK_ID", "A1"},
            {"TAR_STOCK_ID", "A2"}});
    // Besides the transfers, the count is the one document that gets a header here. The purchases,
    // sales and other documents are inserted as lines alone, and the movement reports are expected
    // to list them all the same.
    insert(s, "CHGQTY_MASTER",
           {{"MASTERBILLID", "FB20240131001"}, {"BILL_DATE", "2024/01/31"}, {"STOCK_ID", "A1"}, {"MONEY_ID", "NTD"}});

    db::Connection& c = s.connection();
    // Opened before the ledger writer is used and committed after the last line, so the loop's
    // ledger rows are finished together.
    c.startTransaction();
    document::StockLedger ledger(c);
    // Raised before use, so the lines are keyed "1", "2" and so on. The two equal sale lines
    // become "3" and "4", which is what tells them apart.
    int key = 0;
    for (const Move& m : moves()) {
        QVariantMap v{{"MASTERBILLID", m.number}, {"PROD_ID", m.prod}, {"QTY", m.qty},
                      {"STK_QTY_YN", "Y"},        {"FLAG", "X"},       {"KEYINTIME", QString::number(++key)}};
        const QString table = QString::fromLatin1(m.table);
        // The point-of-sale table calls its date SAL_DATE; the other tables in moves() use
        // BILL_DATE.
        v.insert(table == "POS_DETAIL" ? "SAL_DATE" : "BILL_DATE", m.date);
        // Looks at the first character: an empty text begins with its terminator and counts as no
        // store.
        if (*m.store)
            v.insert("STOCK_ID", m.store);
        // The sale, sale return and allowance tables begin with "CUST" and take a customer; the
        // others that name a party take a supplier.
        if (*m.party)
            v.insert(table.startsWith("CUST") ? "CUST_CORP_ID" : "SUPP_CORP_ID", m.party);
        // Has to follow the general values, since insert() on a QVariantMap replaces an existing
        // key. The count lines thus swap their running keys for "2" (P01) and "1" (P03), and the
        // adjustment daily must list P03 first although P01 was inserted first.
        for (auto it = m.extra.begin(); it != m.extra.end(); ++it)
            v.insert(it.key(), it.value());
        if (table == "CHGQTY_DETAIL")
            v.remove("QTY"); // a count has its difference only
        insert(s, table, v);
        // The ledger row follows its line and carries the same document number, date and key, so
        // the two can be matched.
        if (m.ledger) {
            const bool customer = table.startsWith("CUST");
            // The flag is the first two letters of the document number, "AC" for AC20240105001,
            // and comes back as FLAG_ID in the stock book. Lines without OLD_QTY and NEW_QTY give
            // 0 for both quantities, because an absent value converts to 0. For P01's count they
            // are 17 and 15, a difference of -2.
            document::LedgerLine l{.flagId = QString(m.number).left(2),
                                   .flag = "X",
                                   .masterBillId = m.number,
                                   .billDate = m.date,
                                   .corpId = m.party,
                                   .stockId = m.store,
                                   .keyInTime = v.value("KEYINTIME").toString(),
                                   .prodId = m.prod,
                                   .qty = m.qty,
                                   .price = m.cost ? m.cost : (customer ? 80 : 90),
                                   .bookQty = v.value("OLD_QTY").toDouble(),
                                   .countedQty = v.value("NEW_QTY").toDouble()};
            ledger.write(*m.ledger, l);
        }
    }
    c.commit();
}

// The period most cases start from; it covers every line of moves(). Each call returns a fresh
// value, so a test can change its copy without touching another's.
core::ReportRun year2024()
{
    core::ReportRun run;
    run.iniDate = "2024/01/01";
    run.endDate = "2024/12/31";
    return run;
}

// Holds one session, filled once, for all tests of the suite. The expected figures rely on that
// data, so a test that changed a line or a store row would shift the results of those running
// after it.
class StockReports : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        session = new testsupport::ProgramSession("stock_reports");
        fill(*session);
    }
    // Resetting the pointer lets the suite be set up again in the same process, for example when
    // the tests are repeated.
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    // Runs a report without a form, straight on the session's connection. The number must be one
    // that findReport() knows, as its result is dereferenced at once.
    static core::ReportResult run(const QString& number, const core::ReportRun& values)
    {
        return core::runReport(*core::findReport(number), values, session->connection());
    }
    static testsupport::ProgramSession* session;
};
testsupport::ProgramSession* StockReports::session = nullptr;

// One report run and what it must return. Each expected row lists the cells of the given fields in
// that order, joined by "|". Without a set function the run covers all of 2024.
struct Case {
    const char* number;
    QStringList fields;
    QStringList rows;
    std::function<void(core::ReportRun&)> set = {};
};

// Every case begins with a new year2024(), so settings of one case do not reach the next. The rows
// are compared as one joined text; this also tests their order and their number, and an empty list
// expects no row at all. A mismatch does not stop the remaining cases, and the trace names the
// report.
void check(db::Connection& connection, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        core::ReportRun r = year2024();
        if (c.set)
            c.set(r);
        const core::ReportResult result = core::runReport(*core::findReport(c.number), r, connection);
        EXPECT_EQ(rowsOf(result.rows, c.fields).join('\n').toStdString(), c.rows.join('\n').toStdString());
    }
}

// Returns a function that sets the cut-off date and the cost rule, to be used as a case's set or
// called inside another one that adds ranges. It keeps the pointer, not a copy of the text, so the
// date has to outlive it; the callers pass literals. The tests expect latest purchase prices under
// rule 0 and average or running cost under rule 1.
auto cutOff(const char* date, int costRule = 0)
{
    return [date, costRule](core::ReportRun& r) {
        r.options["ED_BaseDate"] = date;
        r.costRule = costRule;
    };
}

} // namespace

TEST_F(StockReports, OpeningPlusMovementsIsWhatEveryStoreHolds)
{
    // The stores' quantities as the line triggers kept them.
    QMap<QString, double> held, heldByProduct;
    db::Query q(session->connection(), "SELECT PROD_ID, STOCK_ID, NOW_QTY FROM STORE_QTY");
    q.open();
    while (q.next()) {
        // The key joins product and store, as in "P01|A1"; the report's rows are summed under the
        // same form of key below.
        held[q.asString(0) + "|" + q.asString(1)] = q.value(2).toDouble();
        heldByProduct[q.asString(0)] += q.value(2).toDouble();
    }
    // Two figures worked out by hand come first. The comparisons further down set computed values
    // against each other and would not notice if both sides were wrong in the same way.
    ASSERT_EQ(held.value("P01|A1"), 11);
    ASSERT_EQ(held.value("P01|A2"), 9);

    // Movements from the first document on: each store's opening plus its rows.
    core::ReportRun all = year2024();
    // A period wide enough to put no line into the opening, so the rows must account for all that
    // happened since BEFORE_QTY.
    all.iniDate = "1900/01/01";
    all.endDate = "2999/12/31";
    const data::DataPacket rows = run("1009009", all).rows;
    QMap<QString, double> moved;
    // SURPLUS_QTY carries its sign, so adding it up gives the net change of each store. The
    // transfer comes as two rows, -5 for A1 and +5 for A2.
    for (int r = 0; r < rows.rowCount(); ++r)
        moved[rows.value(r, rows.indexOf("PROD_ID")).toString() + "|" +
              rows.value(r, rows.indexOf("STOCK_ID")).toString()] +=
            rows.value(r, rows.indexOf("SURPLUS_QTY")).toDouble();
    // Goes through the held quantities and not the movements, so a store without movements is
    // tested too: P02 in A2 gives 0 + 0 = 0. For P01 in A2 the sum is 0 + 5 - 1 + 5 = 9.
    for (auto it = held.begin(); it != held.end(); ++it) {
        // Turns "P01|A1" into "P01' AND STOCK_ID = 'A1"; with the quotes around it in the
        // statement this becomes a condition on both columns.
        const QString opening = QString(it.key()).replace('|', "' AND STOCK_ID = '");
        const double before =
            session->scalar("SELECT BEFORE_QTY FROM STORE_QTY WHERE PROD_ID = '" + opening + "'").toDouble();
        EXPECT_EQ(before + moved.value(it.key()), it.value()) << it.key().toStdString();
    }

    // From a date within the year: the product's opening up to then plus the rest.
    core::ReportRun later = all;
    // Moving the from date shifts the January lines out of the rows and into BEFORE_QTY.
    later.iniDate = "2024/02/01";
    const data::DataPacket part = run("1009009", later).rows;
    QMap<QString, double> opening, rest;
    for (int r = 0; r < part.rowCount(); ++r) {
        const QString prod = part.value(r, part.indexOf("PROD_ID")).toString();
        // Assigned, not added: the report repeats the product's opening on each of its rows,
        // whatever the store. Only the movements are summed.
        opening[prod] = part.value(r, part.indexOf("BEFORE_QTY")).toDouble();
        rest[prod] += part.value(r, part.indexOf("SURPLUS_QTY")).toDouble();
    }
    EXPECT_EQ(opening.value("P01"), 13); // 20 + 10 - 12 + 1 - 3 - 1 - 2
    // For P01 the rest is 1 - 2 + 4 - 5 + 5 - 1 + 5 = 7, and 13 + 7 = 20 is what A1 and A2 hold
    // together (11 + 9).
    for (const QString& prod : opening.keys())
        EXPECT_EQ(opening.value(prod) + rest.value(prod), heldByProduct.value(prod)) << prod.toStdString();

    // The stock book: each product's first opening plus its movements is its last balance and what
    // its stores hold.
    const data::DataPacket book = run("1009010", all).rows;
    QMap<QString, double> first, sum, last;
    for (int r = 0; r < book.rowCount(); ++r) {
        const QString prod = book.value(r, book.indexOf("PROD_ID")).toString();
        // Depends on the row order within a product: the opening is taken from the first row met,
        // while the closing balance is overwritten until the last one remains.
        if (!first.contains(prod))
            first[prod] = book.value(r, book.indexOf("BEFORE_QTY")).toDouble();
        // Receipts and count differences add, issues subtract. Returns are negative within their
        // own column, so they need no case of their own. P01: 20 + 16 - 2 - 14 = 20.
        for (const char* in : {"IN_QTY", "CHG_QTY"})
            sum[prod] += book.value(r, book.indexOf(in)).toDouble();
        sum[prod] -= book.value(r, book.indexOf("OUT_QTY")).toDouble();
        last[prod] = book.value(r, book.indexOf("END_QTY")).toDouble();
    }
    // The products come from the store rows. One that was absent from the book would read as 0 and
    // fail, since all three hold goods: 20, 20 and 4.
    for (const QString& prod : heldByProduct.keys()) {
        EXPECT_EQ(first.value(prod) + sum.value(prod), last.value(prod)) << prod.toStdString();
        EXPECT_EQ(last.value(prod), heldByProduct.value(prod)) << prod.toStdString();
    }

    // The historical quantity at today, per product and per store.
    const QString today = QDate::currentDate().toString("yyyy/MM/dd");
    core::ReportRun now = year2024();
    now.options["ED_BaseDate"] = today;
    const data::DataPacket products = run("1009005", now).rows;
    ASSERT_EQ(products.rowCount(), 3);
    for (int r = 0; r < products.rowCount(); ++r)
        EXPECT_EQ(products.value(r, products.indexOf("NOW_QTY")).toDouble(),
                  heldByProduct.value(products.value(r, 0).toString()));
    const data::DataPacket byStore = run("1009006", now).rows;
    // Also asks for the store rows that hold nothing, such as P02 in A2: five rows in all.
    ASSERT_EQ(byStore.rowCount(), held.size());
    for (int r = 0; r < byStore.rowCount(); ++r)
        EXPECT_EQ(byStore.value(r, byStore.indexOf("NOW_QTY")).toDouble(),
                  held.value(byStore.value(r, 0).toString() + "|" + byStore.value(r, 1).toString()));
}

// Expects a row per moving line with the quantity in one of three columns and the signed result in
// SURPLUS_QTY. The allowance of 2024/01/28 must be absent, and the one transfer line must appear
// twice, once for each store. BEFORE_QTY is the product's opening over all stores, hence 20.00 on
// the A2 rows too. In the one-day case P02 opens at 10 + 24 - 12 = 22.
TEST_F(StockReports, MovementsListEveryMovingLineWithItsSignAndParty)
{
    const QStringList f{"BILL_DATE", "MASTERBILLID", "STOCK_ID",   "IN_QTY",   "OUT_QTY",
                        "CHG_QTY",   "SURPLUS_QTY",  "BEFORE_QTY", "CORP_NAME"};
    check(session->connection(), {
                                     {"1009009",
                                      f,
                                      {"2024/01/05|AC20240105001|A1|10.00|0.00|0.00|10.00|20.00|甲供應商",
                                       // Two equal lines stay two movements.
                                       "2024/01/10|BC20240110001|A1|0.00|6.00|0.00|-6.00|20.00|甲客戶",
                                       "2024/01/10|BC20240110001|A1|0.00|6.00|0.00|-6.00|20.00|甲客戶",
                                       "2024/01/18|BD20240118001|A1|1.00|0.00|0.00|1.00|20.00|甲客戶",
                                       "2024/01/20|AD20240120001|A1|0.00|3.00|0.00|-3.00|20.00|甲供應商",
                                       "2024/01/25|FA20240125001|A1|0.00|1.00|0.00|-1.00|20.00|",
                                       "2024/01/31|FB20240131001|A1|0.00|0.00|-2.00|-2.00|20.00|",
                                       "2024/02/05|FD20240205001|A1|1.00|0.00|0.00|1.00|20.00|甲供應商",
                                       "2024/02/08|FE20240208001|A1|0.00|2.00|0.00|-2.00|20.00|乙供應商",
                                       "2024/02/10|AC20240210001|A1|4.00|0.00|0.00|4.00|20.00|乙供應商",
                                       "2024/02/12|FF20240212001|A1|0.00|5.00|0.00|-5.00|20.00|",
                                       "2024/02/12|FF20240212001|A2|5.00|0.00|0.00|5.00|20.00|",
                                       "2024/02/15|PS20240215001|A2|0.00|1.00|0.00|-1.00|20.00|",
                                       "2024/03/02|AC20240302001|A2|5.00|0.00|0.00|5.00|20.00|甲供應商"},
                                      [](core::ReportRun& r) {
                                          // A list of chosen products: the ids stand in the last
                                          // member and the two bounds stay empty. A range with
                                          // bounds uses RangeBetween instead.
                                          r.range(ReportPanel::Product) = {core::RangeList, "", "", {"P01"}};
                                      }},
                                     // A line on the from date is in the period, the day before in the opening.
                                     {"1009009",
                                      {"PROD_ID", "MASTERBILLID", "STOCK_ID", "SURPLUS_QTY", "BEFORE_QTY"},
                                      {"P02|FC20240201001|A1|-2.00|22.00", "P03|FC20240201001|A1|8.00|0.00"},
                                      [](core::ReportRun& r) { r.iniDate = r.endDate = "2024/02/01"; }},
                                     // A from date after the to date: nothing.
                                     {"1009009",
                                      {"PROD_ID"},
                                      {},
                                      [](core::ReportRun& r) { r.iniDate = "2024/12/31", r.endDate = "2024/01/01"; }},
                                 });
}

// These reports work from the rows that fill() wrote through the ledger, so the transfer has no
// part in them. Each balance continues the one before: P02 goes 10 + 24 = 34, 34 - 12 = 22, 22 - 2
// = 20.
TEST_F(StockReports, TheStockBookAndBalancesReadTheLedgerInItsOwnOrder)
{
    check(
        session->connection(),
        {
            // A customer's document shows the customer's name.
            {"1009010",
             {"PROD_ID", "BILL_DATE", "FLAG_ID", "MASTERBILLID", "CORP_NAME", "BEFORE_QTY", "END_QTY"},
             {"P02|2024/01/05|AC|AC20240105001|甲供應商|10.00|34.00",
              "P02|2024/01/10|BC|BC20240110001|甲客戶|34.00|22.00",
              "P02|2024/02/01|FC|FC20240201001|甲供應商|22.00|20.00"},
             [](core::ReportRun& r) {
                 r.range(ReportPanel::Product) = {core::RangeBetween, "P02", "P02"};
             }},
            // In: 10 + 1 + 4 + 5 received, 3 returned and 1 scrapped as negative receipts; out: 12 sold, 1
            // back, 2 reworked, 1 at the till; counted -2.
            {"1009011",
             {"PROD_ID", "BEFORE_QTY", "TIN_QTY", "TOUT_QTY", "TCHG_QTY", "END_QTY"},
             {"P01|20.00|16.00|14.00|-2.00|20.00", "P02|10.00|22.00|12.00|0.00|20.00", "P03|0.00|4.00|0.00|0.00|4.00"}},
            // Balances of February: opened by its first row, closed by its last.
            {"1009011",
             {"PROD_ID", "BEFORE_QTY", "TIN_QTY", "TOUT_QTY", "END_QTY"},
             {"P01|13.00|5.00|3.00|15.00", "P02|22.00|-2.00|0.00|20.00", "P03|0.00|4.00|0.00|4.00"},
             [](core::ReportRun& r) {
                 // P01 opens at 13, receives 1 + 4 = 5, issues 2 + 1 = 3 and closes at 15. The 2
                 // pieces of P02 taken apart are a negative receipt and so show as -2.00 under
                 // TIN_QTY, not under TOUT_QTY.
                 r.iniDate = "2024/02/01";
                 r.endDate = "2024/02/29";
             }},
            // A product whose rows all lie outside the period has no row.
            {"1009011", {"PROD_ID"}, {"P01"}, [](core::ReportRun& r) { r.iniDate = r.endDate = "2024/03/02"; }},
        });
}

// P01 at the end of January: 20 + 10 - 3 - 12 + 1 - 1 - 2 = 13, valued at 13 * 120 = 1560. P02's
// price comes from the box: 600 / 12 = 50, and 22 * 50 = 1100.
TEST_F(StockReports, HistoricalStockCountsUpToTheCutOffAndValuesBaseUnitsInLocalCurrency)
{
    const QStringList f{"PROD_ID",   "BEFORE_QTY", "TIN_QTY",      "TINBK_QTY", "TSALE_QTY", "TSALEBK_QTY",
                        "TVOID_QTY", "TCHG_QTY",   "TDIS_OUT_QTY", "NOW_QTY",   "LAST_COST", "PROD_COST"};
    // The running cost is read from the ledger instead of being worked out here. P01 has just one
    // ledger row dated 2024/01/31, so ordering by date alone is enough to pick it.
    const double ledgerCost =
        session
            ->scalar("SELECT FIRST 1 END_COST FROM PROD_CHGDATA WHERE PROD_ID = 'P01' AND BILL_DATE <= '2024/01/31' "
                     "ORDER BY BILL_DATE DESC")
            .toDouble();
    check(session->connection(),
          {
              // The latest purchase prices, also after the cut-off: P01's four dollars at 30, P02's box of
              // twelve at 600; P03 was never bought: its standard cost.
              {"1009005",
               f,
               {"P01|20.00|10.00|3.00|12.00|1.00|1.00|-2.00|0.00|13.00|120.00|1560.00",
                "P02|10.00|24.00|0.00|12.00|0.00|0.00|0.00|0.00|22.00|50.00|1100.00",
                "P03|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|5.00|0.00"},
               cutOff("2024/01/31")},
              // The day of the disassembly counts, the next day's assembly does not.
              {"1009005",
               {"PROD_ID", "TDIS_OUT_QTY", "TDIS_IN_QTY", "TASM_OUT_QTY", "NOW_QTY"},
               {"P02|2.00|0.00|0.00|20.00", "P03|0.00|8.00|0.00|8.00"},
               [](core::ReportRun& r) {
                   // The function returned by cutOff() is called on the spot, and the product
                   // range is then added to the same run.
                   cutOff("2024/02/01")(r);
                   r.range(ReportPanel::Product) = {core::RangeBetween, "P02", "P03"};
               }},
              // Rule 1: the ledger's running cost at the cut-off, the average cost without a row by then.
              {"1009005",
               {"PROD_ID", "LAST_COST"},
               {"P01|" + QString::number(ledgerCost, 'f', 2), "P03|6.00"},
               [](core::ReportRun& r) {
                   // P03's January count found no difference and wrote no ledger row, so by this
                   // date it has no running cost and falls back to its average of 6.
                   cutOff("2024/01/31", 1)(r);
                   r.range(ReportPanel::Product) = {core::RangeList, "", "", {"P01", "P03"}};
               }},
              // Per store: the transfer and the till line move only their stores.
              {"1009006",
               {"PROD_ID", "STOCK_ID", "STOCK_NAME", "BEFORE_QTY", "TMOVE_OUT_QTY", "TMOVE_IN_QTY", "TPOSSALE_QTY",
                "NOW_QTY"},
               {"P01|A1|總倉|20.00|5.00|0.00|0.00|11.00", "P01|A2|門市|0.00|0.00|5.00|1.00|4.00"},
               [](core::ReportRun& r) {
                   // The end of February leaves out the purchase of 2024/03/02, so A2 stands at 0
                   // + 5 - 1 = 4. A1 has given 5 away and stands at 11.
                   cutOff("2024/02/29")(r);
                   r.range(ReportPanel::Product) = {core::RangeBetween, "P01", "P01"};
               }},
              // A store list is no choice of the store panel: every store.
              {"1009006",
               {"PROD_ID", "STOCK_ID", "NOW_QTY"},
               {"P02|A1|20.00", "P02|A2|0.00"},
               [](core::ReportRun& r) {
                   cutOff("2024/12/31")(r);
                   r.range(ReportPanel::Stock) = {core::RangeList, "A2", "A2"};
                   r.range(ReportPanel::Product) = {core::RangeList, "", "", {"P02"}};
               }},
          });
}

// Adds up the columns a reader sees on paper and compares them with NOW_QTY, so what has no column
// must be found in OTHER_QTY. For P01 at the end of the year: 20 + 19 - 3 - 12 + 1 - 2 = 23, and
// OTHER_QTY has to bring -1 - 2 - 1 + 1 = -3 to reach 20.
TEST_F(StockReports, APrintedHistoricalRowAddsUpToItsQuantityOnHand)
{
    // Scrapping, assembly, rework, the till and transfers have no printed column of their own.
    const QStringList printed{"BEFORE_QTY",  "TIN_QTY",  "-TINBK_QTY", "-TSALE_QTY",
                              "TSALEBK_QTY", "TCHG_QTY", "OTHER_QTY"};
    for (const char* number : {"1009005", "1009006"}) {
        const core::ReportDescription& report = *core::findReport(number);
        QStringList layout;
        for (const core::ReportColumn& c : report.layout.columns)
            layout << c.field;
        // Loops over copies, because remove() changes the string itself and the list is needed
        // again below with its marks.
        for (QString f : printed)
            EXPECT_TRUE(layout.contains(f.remove('-'))) << number << " " << f.toStdString();
        // The dates stand before the disassembly and assembly, on the day of the transfer, and
        // after all lines, so that OTHER_QTY is made up differently each time.
        for (const char* date : {"2024/01/31", "2024/02/12", "2024/12/31"}) {
            SCOPED_TRACE(std::string(number) + " " + date);
            core::ReportRun r = year2024();
            cutOff(date)(r);
            const data::DataPacket rows = run(number, r).rows;
            // Without this an empty result would pass, as the loop below would test nothing.
            ASSERT_GT(rows.rowCount(), 0);
            for (int row = 0; row < rows.rowCount(); ++row) {
                double sum = 0;
                for (QString f : printed) {
                    // The sign has to be read first; the next statement strips the mark from the
                    // string.
                    const double sign = f.startsWith('-') ? -1 : 1;
                    const int i = rows.indexOf(f.remove('-'));
                    ASSERT_GE(i, 0) << f.toStdString();
                    sum += sign * rows.value(row, i).toDouble();
                }
                EXPECT_DOUBLE_EQ(sum, rows.value(row, rows.indexOf("NOW_QTY")).toDouble())
                    << rows.value(row, 0).toString().toStdString();
            }
        }
    }
}

// PROD_COST is quantity times cost: 20 * 120 = 2400 for P01. P03 came in through the disassembly
// and not a purchase, so it shows no last purchase date and its standard cost, 4 * 5 = 20. The
// shortage is the safety quantity less the stock, 30 - 20 = 10 for P01, and stays at 0.00 where
// stock exceeds the limit.
TEST_F(StockReports, StockOnHandAndSafetyStockFromTheStoreRows)
{
    const QStringList value{"PROD_ID", "NOW_QTY", "LAST_COST", "LAST_INDATE", "PROD_COST"};
    check(session->connection(),
          {
              {"1009003",
               value,
               {"P01|20.00|120.00|2024/03/02|2400.00", "P02|20.00|50.00|2024/01/05|1000.00", "P03|4.00|5.00||20.00"}},
              // Grouped by class: K1 before K2.
              {"1009003",
               {"PD_ITEMID", "PROD_ID"},
               {"K1|P01", "K1|P03", "K2|P02"},
               [](core::ReportRun& r) { r.options["CheckGroup"] = "1"; }},
              // Rule 1: the average cost.
              {"1009004",
               {"PROD_ID", "STOCK_ID", "NOW_QTY", "LAST_COST", "PROD_COST"},
               {"P01|A1|11.00|90.00|990.00", "P01|A2|9.00|90.00|810.00", "P02|A1|20.00|45.00|900.00",
                "P03|A1|4.00|6.00|24.00"},
               [](core::ReportRun& r) {
                   r.costRule = 1;
                   // With this option set, P02 in A2, which holds nothing, is expected to have no
                   // row.
                   r.options["Chk_ZeroQty"] = "1";
               }},
              // Equal to the safety quantity is not below it.
              {"1009001", {"PROD_ID", "SAFE_QTY", "NOW_QTY", "NEQTY"}, {"P01|30|20.00|10.00"}},
              {"1009002",
               {"PROD_ID", "STOCK_ID", "SAFE_QTY", "NOW_QTY", "NEQTY"},
               {"P01|A1|15.00|11.00|4.00", "P03|A1|5.00|4.00|1.00"}},
              // Without a supplier a product is listed only under 全部.
              {"1009007",
               {"SUPP_CORP_ID", "PROD_ID", "SUPP_CORP_NAME", "SAFE_QTY", "NOW_QTY", "NEQTY"},
               {"|P03||0|4.00|0.00", "S01|P01|甲供應商|30|20.00|10.00", "S02|P02|乙供應商|20|20.00|0.00"}},
              {"1009008",
               {"SUPP_CORP_ID", "PROD_ID", "STOCK_ID", "NOW_QTY", "NEQTY"},
               {"S01|P01|A1|11.00|4.00", "S01|P01|A2|9.00|0.00"},
               [](core::ReportRun& r) {
                   // The supplier range leaves out P03, which has none. P01 lists both its stores,
                   // A2 among them although nothing is short there.
                   r.range(ReportPanel::Supplier) = {core::RangeBetween, "S01", "S01"};
               }},
          });
}

// Headers and lines have to meet here: a document is listed through its lines, with names taken
// from its header.
TEST_F(StockReports, TransferAndAdjustmentDailiesListTheLinesUnderTheirHeaders)
{
    check(session->connection(),
          {
              // The transfer without lines is not listed.
              {"1009012", {"MASTERBILLID", "TAR_STOCK_NAME", "PROD_ID", "QTY"}, {"FF20240212001|門市|P01|5.00"}},
              {"1009013",
               {"MASTERBILLID"},
               {"FF20240212001"},
               [](core::ReportRun& r) {
                   // In this report the store range is tested against the target store. The
                   // transfer goes from A1 to A2, so A2 finds it and A1, in the next case, finds
                   // nothing.
                   r.range(ReportPanel::Stock) = {core::RangeBetween, "A2", "A2"};
               }},
              {"1009013",
               {"MASTERBILLID"},
               {},
               [](core::ReportRun& r) {
                   r.range(ReportPanel::Stock) = {core::RangeBetween, "A1", "A1"};
               }},
              {"1009014",
               {"MASTERBILLID"},
               {"FF20240212001"},
               [](core::ReportRun& r) {
                   // The same range that finds nothing in 1009013 finds the transfer here, as A1
                   // is the store the goods leave.
                   r.range(ReportPanel::Stock) = {core::RangeBetween, "A1", "A1"};
                   r.range(ReportPanel::Product) = {core::RangeList, "", "", {"P01"}};
               }},
              // Lines by their key; the line's store reaches the rows as STOCK_ID_1.
              {"1009015",
               {"MASTERBILLID", "PROD_ID", "E_QTY", "STOCK_ID", "STOCK_ID_1"},
               {"FB20240131001|P03|0.00|A1|A1", "FB20240131001|P01|-2.00|A1|A1"}},
          });
    // The printed filter lines are made from the bounds of a range, whatever its kind: the store
    // list appears as A1~A2 in the header although it does not narrow the rows.
    core::ReportRun r = year2024();
    r.range(ReportPanel::Stock) = {core::RangeList, "A1", "A2"};
    r.range(ReportPanel::Product) = {core::RangeBetween, "P01", "P02"};
    const core::ReportResult result = run("1009013", r);
    EXPECT_EQ(result.rows.rowCount(), 1); // a store list sets no condition
    EXPECT_EQ(result.header.value(core::header::Filter1).toString(), "撥入倉區間: A1~A2");
    EXPECT_EQ(result.header.value(core::header::Filter2).toString(), "商品區間: P01~P02");
}

// Runs the same reports through their forms, to show that what is typed and ticked reaches the
// query. The typed date must give the quantities already expected for 2024/01/31 without a form:
// 13, 22 and 0.
TEST_F(StockReports, TheCutOffIsTypedAndTheGroupingTickedOnTheForm)
{
    QPointer<core::TFormReport> form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1009005"));
    form->show();
    widgets::MaskEdit* cut = form->option("ED_BaseDate");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->text(), QDate::currentDate().toString("yyyy/MM/dd"));
    // The report goes by a single cut-off date, so the panel with the from and to dates stays
    // hidden.
    EXPECT_FALSE(form->PanelDate->isVisible());
    cut->setFocus();
    // Home puts the cursor at the start of the mask, so the eight digits replace today's date from
    // the first place on; the slashes belong to the mask and are not typed.
    QTest::keyClick(cut, Qt::Key_Home);
    QTest::keyClicks(cut, "20240131");
    EXPECT_EQ(cut->text(), "2024/01/31");
    {
        // The answers must be in place before the click, because the message comes up while
        // click() is still running. No pending entry afterwards means the message did appear.
        testsupport::DialogScript script;
        script.expectMessage("Unable to Load DLL");
        form->runButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
    // The rows stay in the form's data set after the message, so they can be examined before the
    // form is deleted.
    EXPECT_EQ(rowsOf(form->CDS_DataFill->data(), {"PROD_ID", "NOW_QTY"}),
              (QStringList{"P01|13.00", "P02|22.00", "P03|0.00"}));
    // The cut-off also has to reach the header data used for printing.
    EXPECT_EQ(form->CDS->fieldByName("SField_2")->asString(), "2024/01/31");
    delete form.data();

    form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1009003"));
    form->show();
    // The cast gives null if the control is missing or is no check box, which the next line
    // catches.
    auto* group = qobject_cast<QCheckBox*>(form->control("CheckGroup"));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(form->optionStrip->isAncestorOf(group));
    // Clicks near the left edge at half height, where the box itself is. The middle of a wide
    // check box can lie beyond its text, and a click there would not toggle it.
    QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(5, group->height() / 2));
    ASSERT_TRUE(group->isChecked());
    {
        testsupport::DialogScript script;
        script.expectMessage("Unable to Load DLL");
        form->runButton->click();
    }
    // The class comes before the product: P01 and P03 belong to K1, P02 to K2.
    EXPECT_EQ(rowsOf(form->CDS_DataFill->data(), {"PROD_ID"}), (QStringList{"P01", "P03", "P02"}));
    // The numbers are positions in the select list, so a column added before the fifth would
    // change the grouping.
    EXPECT_TRUE(form->lastStatements.last().sql.endsWith("ORDER BY 5, 1"));
    delete form.data();
}

// With the box ticked, running the report asks for a file name and writes a workbook. Both the
// product and the store version of the list are tried.
TEST_F(StockReports, TheSafetyListGoesToAWorkbookInsteadOfThePreview)
{
    for (const char* number : {"1009001", "1009002"}) {
        SCOPED_TRACE(number);
        QPointer<core::TFormReport> form =
            static_cast<core::TFormReport*>(ui::createFormByClassName(QStringLiteral("TForm%1").arg(number)));
        form->show();
        ASSERT_TRUE(form->ChkExcel->isVisible());
        QTest::mouseClick(form->ChkExcel, Qt::LeftButton, {}, QPoint(5, form->ChkExcel->height() / 2));
        // The name is given without an extension; the export is expected to add ".xlsx". It
        // carries the report number, so the second pass cannot find the first one's file and pass
        // by mistake.
        const QString file = session->folder().file(QStringLiteral("safety%1").arg(number));
        testsupport::DialogScript script;
        script.expectFile(file);
        form->runButton->click(); // no preview: the script fails on one
        EXPECT_EQ(script.pending(), 0);
        EXPECT_TRUE(QFile::exists(file + ".xlsx"));
        // The data set's column carries its Chinese caption and not the bare field name.
        EXPECT_EQ(form->CDS_DataFill->fieldByName("NEQTY")->displayLabel(), "不足數量");
        delete form.data();
    }
    // Counted after both forms are deleted: by then a report run may leave no rows behind in the
    // work tables.
    EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);
}
