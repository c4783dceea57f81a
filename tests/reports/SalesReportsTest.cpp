// The reports over the sales work table (product sales statistics, salesperson reports) and the
// salespeople's year, on a few sales: two equal lines, a pack line, a line priced after a purchase in
// a second currency, a return, an allowance, lines with subsidies.
#include "TestReport.h"
#include "core/report/ReportForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/MaskEdit.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using core::ReportPanel;

// The column names come from the map's keys and the bound values from its values. QMap returns
// both in key order, so each "?" meets its own column however the caller wrote the pairs. Table
// and column names are pasted into the text, while the values are bound.
void insert(testsupport::ProgramSession& s, const QString& table, const QVariantMap& values)
{
    QStringList marks(values.size(), QStringLiteral("?"));
    s.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, values.keys().join(','), marks.join(',')),
           values.values());
}

// One detail line of a sale, a return or an allowance. The stem picks the table, as fill() appends
// _DETAIL to it. Returns and allowances are entered with positive amounts like sales, so any minus
// sign in an expected row is the report's doing.
struct Line {
    const char* stem;
    const char* number;
    const char* date;
    const char* employee;
    const char* customer;
    const char* prod;
    double qty; ///< base units
    double amt;
    // Subsidy per piece, subsidy of the line and the amount less the subsidy: 6 pieces at 10 give
    // 60, and 1,200 - 60 leaves 1,140. The three figures are typed in rather than computed, so a
    // changed quantity or price needs all of them changed.
    double gPrice = 0, gAmt = 0, grAmt = 0;
    // Null means the account customer is the customer itself; fill() puts the customer in.
    const char* accountCustomer = nullptr;
    // Null means the line is booked on its document date.
    const char* accDate = nullptr;
};

// Unit costs by rule 0: P01 100 up to 2024/02/09, then four dollars at 30 (120); P02 a box of twelve
// at 600 (50 a piece).
const std::vector<Line>& lines()
{
    // The first two lines agree in every field, and only the KEYINTIME given by fill() tells them
    // apart. A report that merged equal rows would lose 1,200 of amount and 6 of quantity.
    static const std::vector<Line> l{
        {"CUSTSALE", "BC20240110001", "2024/01/10", "E01", "C01", "P01", 6, 1200, 10, 60, 1140},
        {"CUSTSALE", "BC20240110001", "2024/01/10", "E01", "C01", "P01", 6, 1200, 10, 60, 1140},
        {"CUSTSALE", "BC20240110001", "2024/01/10", "E01", "C01", "P02", 12, 1500, 0, 0, 1500},
        {"CUSTSALE", "BC20240215001", "2024/02/15", "E02", "C02", "P01", 2, 400, 0, 0, 400, "C01", "2024/03/05"},
        {"CUSTSALEBK", "BD20240118001", "2024/01/18", "E01", "C01", "P01", 1, 200, 10, 10, 190},
        {"CUSTSALEDIS", "BE20240128001", "2024/01/28", "E01", "C01", "P01", 0, 100},
    };
    return l;
}

// Loads the data that the expected rows of the first suite are worked out from. A changed figure
// here shifts totals, costs and shares in several tests at once.
void fill(testsupport::ProgramSession& s)
{
    // The reports list products without sales too, so a product row left in the database would
    // turn up among the expected ones. EMPLOYEE is not emptied, which is why the salesperson lists
    // also hold an SA row that fill() never inserts.
    for (const char* t : {"PROD_ITEM", "PRODUCT", "PRODUCT2", "CUSTOMER", "PROD_CHGDATA"})
        s.exec(QStringLiteral("DELETE FROM %1").arg(t));
    // The first entry fixes the tuple type and the braced ones after it convert to that type. The
    // standard and average costs differ from each other and from the purchase prices, so a report
    // that takes its cost from the wrong source gives a different total.
    for (const auto& [id, item, std, avg] :
         {std::tuple{"P01", "K1", 80.0, 90.0}, {"P02", "K2", 40.0, 45.0}, {"P03", "K1", 5.0, 6.0}}) {
        insert(s, "PRODUCT",
               {{"PROD_ID", id}, {"PROD_NAME", QStringLiteral("商品") + id}, {"PD_ITEMID", item}, {"UNIT_ID", "PCS"}});
        insert(s, "PRODUCT2", {{"PROD_ID", id}, {"STD_COST", std}, {"AVG_COST", avg}});
    }
    insert(s, "PROD_ITEM", {{"PD_ITEMID", "K1"}, {"PD_ITEMNAME", QStringLiteral("五金")}});
    insert(s, "PROD_ITEM", {{"PD_ITEMID", "K2"}, {"PD_ITEMNAME", QStringLiteral("配件")}});
    for (const char* id : {"C01", "C02"})
        insert(s, "CUSTOMER", {{"CORP_ID", id}, {"CORP_NAME", QStringLiteral("客戶") + id}, {"CORP_SNAME", id}});
    // E03 gets no sales, to show that the performance reports still list such an employee with
    // zeros.
    for (const auto& [id, name] : {std::pair{"E01", "王業務"}, {"E02", "李業務"}, {"E03", "陳業務"}})
        insert(s, "EMPLOYEE", {{"EMPLOYEE_ID", id}, {"EMPLOYEE_NAME", QString::fromUtf8(name)}});
    // Purchases the costs come from.
    const struct {
        // The second purchase of P01 lies between the January documents and the sale of
        // 2024/02/15. That sale therefore costs 120 a piece and the earlier ones 100; moving
        // either date changes the expected costs.
        const char *number, *date, *prod;
        // The quantity and price are for the unit entered, and pack is the number of pieces in it.
        // Two boxes of twelve are stored as QTY 24, and 600 a box comes to 50 a piece.
        double vqty, pack, price, rate;
    } purchases[] = {{"AC20240105001", "2024/01/05", "P01", 10, 1, 100, 1},
                     {"AC20240105001", "2024/01/05", "P02", 2, 12, 600, 1},
                     {"AC20240210001", "2024/02/10", "P01", 4, 1, 4, 30}};
    int key = 0;
    for (const auto& p : purchases)
        insert(s, "PURCHASE_DETAIL",
               {{"MASTERBILLID", p.number},
                {"KEYINTIME", QString::number(++key)},
                {"BILL_DATE", p.date},
                {"PROD_ID", p.prod},
                {"V_QTY", p.vqty},
                {"PACK_QTY", p.pack},
                {"QTY", p.vqty * p.pack},
                {"V_PRICE", p.price},
                {"NET_PRICE", p.price},
                {"MONEY_RATE", p.rate}});
    // Documents: add/deduct, subsidy and document totals of the header.
    insert(s, "CUSTSALE_MASTER",
           {{"MASTERBILLID", "BC20240110001"},
            {"BILL_DATE", "2024/01/10"},
            {"TOTAL_PLUS", 10},
            {"TOTAL_GAMT", 120},
            {"TOTAL_SURPLUS", 2000},
            {"NOW_PAY", 1000}});
    insert(s, "CUSTSALE_MASTER",
           {{"MASTERBILLID", "BC20240215001"},
            {"BILL_DATE", "2024/02/15"},
            {"TOTAL_PLUS", 20},
            {"TOTAL_GAMT", 0},
            {"TOTAL_SURPLUS", 420},
            {"NOW_PAY", 0}});
    // The return's totals are stored positive and the report's header subtracts them. The
    // allowance gets a detail line but no header row, so the document totals come from three
    // headers.
    insert(s, "CUSTSALEBK_MASTER",
           {{"MASTERBILLID", "BD20240118001"},
            {"BILL_DATE", "2024/01/18"},
            {"TOTAL_PLUS", 5},
            {"TOTAL_GAMT", 10},
            {"TOTAL_SURPLUS", 210},
            {"NOW_PAY", 0}});
    for (const Line& l : lines()) {
        const QString stem = l.stem;
        const bool pack = QString(l.prod) == "P02";
        // P02 is entered by the box: 12 pieces become 1 BOX with PACK_QTY 12, while QTY stays at
        // 12 base units. The other products have the same figure in V_QTY and QTY.
        const double vQty = pack ? l.qty / 12 : l.qty;
        // The null account fields fall back to the customer and the document date here. V_PRICE is
        // the amount over the entered quantity, 1,200 / 6 = 200 for P01 and 1,500 / 1 = 1,500 for
        // the box. The allowance has quantity 0, so its price is set to 0 without dividing.
        QVariantMap v{{"MASTERBILLID", l.number},
                      {"KEYINTIME", QString::number(++key)},
                      {"BILL_DATE", l.date},
                      {"ACC_DATE", l.accDate ? l.accDate : l.date},
                      {"EMPLOYEE_ID", l.employee},
                      {"CUST_CORP_ID", l.customer},
                      {"CUST_CORP_IDAC", l.accountCustomer ? l.accountCustomer : l.customer},
                      {"PROD_ID", l.prod},
                      {"PROD_NAME", QStringLiteral("商品") + l.prod},
                      {"PD_ITEMID", QString(l.prod) == "P02" ? "K2" : "K1"},
                      {"V_NAME", QStringLiteral("商品") + l.prod},
                      {"V_QTY", vQty},
                      {"V_UNIT", pack ? "BOX" : "PCS"},
                      {"PACK_QTY", pack ? 12 : 1},
                      {"QTY", l.qty},
                      {"AMT", l.amt},
                      // The price of the unit entered: a box of P02, a piece of the others.
                      {"V_PRICE", vQty ? l.amt / vQty : 0},
                      {"FLAG", "X"}};
        // The subsidy columns are filled for sales and returns; an allowance line is inserted
        // without them.
        if (stem != "CUSTSALEDIS")
            v.insert({{"G_PRICE", l.gPrice}, {"G_AMT", l.gAmt}, {"GR_AMT", l.grAmt}});
        insert(s, stem + "_DETAIL", v);
    }
}

// The tests of the suite share one program session, filled once before the first of them. Whatever
// a test left changed in the database would be seen by those that run after it, so they read the
// sales data and do not alter it.
class SalesReports : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        session = new testsupport::ProgramSession("sales_reports");
        fill(*session);
    }
    static void TearDownTestSuite()
    {
        // The suite owns the session through a plain pointer, so it has to be deleted here.
        delete session;
        session = nullptr;
    }
    static testsupport::ProgramSession* session;
};
testsupport::ProgramSession* SalesReports::session = nullptr;

// One report run and what it should give. Each expected row is the listed fields in order, joined
// by "|", with amounts written to two decimals and an empty value as nothing between the bars. An
// empty set leaves the defaults of runCase() as they are.
struct Case {
    const char* number;
    QStringList fields;
    QStringList rows;
    std::function<void(core::ReportRun&)> set = {};
};

// Runs a report over the whole of 2024 unless set changes that. The defaults are filled in first
// so that set can override them. The number has to be one that findReport() knows, as its result
// is dereferenced directly.
core::ReportResult runCase(db::Connection& c, const char* number, const std::function<void(core::ReportRun&)>& set)
{
    core::ReportRun r;
    r.iniDate = "2024/01/01";
    r.endDate = "2024/12/31";
    r.options["Ed_Year"] = "2024";
    // Most cases give no function, and calling an empty std::function would throw.
    if (set)
        set(r);
    return core::runReport(*core::findReport(number), r, c);
}

// Compares all rows as one text, so their order and number count as well as their values. A failed
// case does not stop the ones after it, and the trace names its report number; cases of the same
// report are told apart by their expected rows.
void check(db::Connection& c, const std::vector<Case>& cases)
{
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        EXPECT_EQ(rowsOf(runCase(c, k.number, k.set).rows, k.fields).join('\n').toStdString(),
                  k.rows.join('\n').toStdString());
    }
}

// The returned function keeps the two pointers and not copies of the text, so the arguments must
// outlive it. String literals do.
auto option(const char* name, const char* value = "1")
{
    return [name, value](core::ReportRun& r) { r.options[name] = value; };
}

} // namespace

TEST_F(SalesReports, ProductSalesNetReturnsAndAllowancesAndShareTheWorkTablesNetSales)
{
    // For P01 the subsidy is 60 + 60 - 10 = 110. The amount after subsidy is 1,140 + 1,140 + 400 -
    // 190 = 2,490, which does not take off the allowance, while the net 2,500 does. The subsidised
    // quantity stays at 12 although the returned piece carried a subsidy too.
    const QStringList amounts{
        "PROD_ID",           "CUSTSALE_AMT", "CUSTSALEBK_AMT", "CUSTSALEDIS_AMT", "CUSTSALEALL_AMT", "CUSTSALEALL_GAMT",
        "CUSTSALEALL_GRAMT", "STPV",         "G_QTY"};
    // T_PROFIT is the net amount less cost, 2,500 - 1,340 = 1,160. TG_PROFIT starts from the
    // amount after subsidy, 2,490 - 1,340 = 1,150. The unit cost is 1,340 / 13 = 103.08. P03 has
    // no lines, so its cost and profits are empty while its unit cost is 0.
    const QStringList costs{"PROD_ID", "CUSTSALE_QTY", "CUSTSALEBK_QTY", "CUSTSALEALL_QTY",
                            "T_COST",  "T_PROFIT",     "TG_PROFIT",      "U_COST"};
    check(
        session->connection(),
        {
            // P01: sales 2,800, a return of 200, an allowance of 100: 2,500 of the net 4,000. Subsidised
            // quantity: the two equal lines of 6.
            {"1006007",
             amounts,
             {"P01|2800.00|-200.00|-100.00|2500.00|110.00|2490.00|62.50|12.00",
              "P02|1500.00|0.00|0.00|1500.00|0.00|1500.00|37.50|0.00", "P03|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"}},
            // Costs: 12 at 100 and 2 at 120 (four dollars at 30) less the return's one at 100: 1,340 for
            // 13 (the allowance's quantity 0 counts); the pack line 12 at 50, not 600 a piece.
            {"1006007",
             costs,
             {"P01|14.00|-1.00|13.00|1340.00|1160.00|1150.00|103.08", "P02|12.00|0.00|12.00|600.00|900.00|900.00|50.00",
              "P03|0.00|0.00|0.00||||0.00"},
             option("CheckInclueQty")},
            // Rule 1 without ledger rows: the average costs.
            {"1006007",
             {"PROD_ID", "T_COST"},
             {"P01|1170.00", "P02|540.00", "P03|"},
             [](core::ReportRun& r) {
                 // The net quantities take the AVG_COST of fill(): 13 at 90 is 1,170 for P01 and
                 // 12 at 45 is 540 for P02.
                 r.costRule = 1;
                 r.options["CheckInclueQty"] = "1";
             }},
            // Only products sold in the period, grouped by class.
            {"1006007",
             {"PD_ITEMID", "PROD_ID", "PD_ITEMNAME"},
             {"K1|P01|五金", "K2|P02|配件"},
             [](core::ReportRun& r) {
                 // P03 belongs to class K1 but has no line in 2024, so this option drops it.
                 r.options["CheckProdForDayOnly"] = "1";
                 r.options["CheckGroup"] = "1";
             }},
            // A class range fills the work table with its lines only; the list still has every product.
            {"1006007",
             {"PROD_ID", "CUSTSALEALL_AMT", "STPV"},
             {"P01|2500.00|100.00", "P02|0.00|0.00", "P03|0.00|0.00"},
             [](core::ReportRun& r) {
                 // The share is taken of what the work table holds. With P02's 1,500 left out the
                 // total falls from 4,000 to 2,500, and P01 goes from 62.50 to 100.
                 r.range(ReportPanel::ProdItem) = {core::RangeBetween, "K1", "K1"};
             }},
            // A period without lines: every share 0.
            {"1006007",
             {"PROD_ID", "STPV"},
             {"P02|0.00"},
             [](core::ReportRun& r) {
                 // The total that the shares are taken of is zero here, and the share has to come
                 // out as 0. The list keeps the result to the one product P02.
                 r.iniDate = r.endDate = "2025/01/01";
                 r.range(ReportPanel::Product) = {core::RangeList, "", "", {"P02"}};
             }},
        });
    core::ReportRun r;
    r.iniDate = "2024/01/01";
    r.endDate = "2024/12/31";
    // A list of P03 is given together with the ends P01 and P02, and the header text checked below
    // shows the ends. P03 has no sales, so the totals that follow cannot come from the lines of
    // the chosen product.
    r.range(ReportPanel::Product) = {core::RangeList, "P01", "P02", {"P03"}};
    r.options["CheckInclueQty"] = "1";
    r.options["CheckGroup"] = "1";
    const core::ReportResult result = core::runReport(*core::findReport("1006007"), r, session->connection());
    EXPECT_EQ(result.templateName, "1006007_1_3");
    EXPECT_EQ(result.header.value("SField_3").toString(), "P01~P02");
    // The documents' totals whatever the products: 30 - 5, 120 - 10, 3,420 - 210.
    EXPECT_EQ(result.header.value("DField_1").toDouble(), 25);
    EXPECT_EQ(result.header.value("DField_2").toDouble(), 110);
    EXPECT_EQ(result.header.value("DField_3").toDouble(), 3210);
}

TEST_F(SalesReports, SalespersonReportsReadTheNetLinesWithTheirCosts)
{
    // Despite their names the PURCHASE columns hold sales, returns and allowances here. All three
    // are positive, unlike in the product report, and SALE_AMT is the first less the other two:
    // 3,900 - 200 - 100 = 3,600. The share is 3,600 / 4,000 = 90.
    const QStringList performance{"EMPLOYEE_ID", "PURCHASE_AMT", "PURCHASEBK_AMT", "PURCHASEDIS_AMT",
                                  "SALE_AMT",    "SALECOST",     "SALEPROFIT",     "STPV"};
    // In 1007001 E01's P01 nets 6 + 6 - 1 = 11 pieces and 2,400 - 200 - 100 = 2,100, which
    // averages 190.91. The allowance lowers the amount but not the quantity. The eleven pieces
    // cost 100 each, so 1,000 is left as profit.
    check(
        session->connection(),
        {
            // E01: 3,900 sold, 200 back, 100 allowed; cost 1,200 + 600 - 100. Every employee is listed.
            {"1007005",
             performance,
             {"E01|3900.00|200.00|100.00|3600.00|1700.00|1900.00|90.00",
              "E02|400.00|0.00|0.00|400.00|240.00|160.00|10.00", "E03|0.00|0.00|0.00|0.00|0.00|0.00|0.00",
              "SA|0.00|0.00|0.00|0.00|0.00|0.00|0.00"}},
            // A salesperson range limits the work table, not the list or the share.
            {"1007003",
             performance,
             {"E01|3900.00|200.00|100.00|3600.00|1700.00|1900.00|90.00", "E02|400.00|0.00|0.00|0.00|0.00|0.00|10.00",
              "E03|0.00|0.00|0.00|0.00|0.00|0.00|0.00", "SA|0.00|0.00|0.00|0.00|0.00|0.00|0.00"},
             [](core::ReportRun& r) {
                 // E02 keeps the 400 sold and the share of 10, while the net amount, cost and
                 // profit, which come from the limited work table, are 0.
                 r.range(ReportPanel::Employee) = {core::RangeBetween, "E01", "E01"};
             }},
            {"1007001",
             {"EMPLOYEE_ID", "EMPLOYEE_NAME", "PROD_ID", "TSALE_QTY", "TSALE_AMT", "AVG_PRICE", "T_COST", "T_PROFIT"},
             {"E01|王業務|P01|11.00|2100.00|190.91|1100.00|1000.00",
              "E01|王業務|P02|12.00|1500.00|125.00|600.00|900.00", "E02|李業務|P01|2.00|400.00|200.00|240.00|160.00"}},
            // A return is negative throughout; an allowance has an amount only.
            // The box of P02 is one box at 1,500 a box, twelve pieces at cost.
            {"1007002",
             {"EMPLOYEE_ID", "BILL_DATE", "FLAG", "PROD_ID", "V_NAME", "V_QTY", "V_UNIT", "V_PRICE", "QTY", "AMT",
              "T_COST", "T_PROFIT"},
             {"E01|2024/01/10|銷貨單|P01|商品P01|6.00|PCS|200.00|6.00|1200.00|600.00|600.00",
              "E01|2024/01/10|銷貨單|P01|商品P01|6.00|PCS|200.00|6.00|1200.00|600.00|600.00",
              "E01|2024/01/10|銷貨單|P02|商品P02|1.00|BOX|1500.00|12.00|1500.00|600.00|900.00",
              "E01|2024/01/18|銷貨退回單|P01|商品P01|-1.00|PCS|200.00|-1.00|-200.00|-100.00|-100.00",
              "E01|2024/01/28|銷貨折讓單|P01|商品P01|0.00|PCS|0.00|0.00|-100.00|0.00|-100.00",
              "E02|2024/02/15|銷貨單|P01|商品P01|2.00|PCS|200.00|2.00|400.00|240.00|160.00"}},
            {"1007006",
             {"EMPLOYEE_ID", "CUST_CORP_ID", "SALE_AMT", "SALEBK_AMT", "SALEDIS_AMT", "TSALE_QTY", "TSALE_AMT",
              "T_COST"},
             {"E01|C01|3900.00|200.00|100.00|23.00|3600.00|1700.00", "E02|C02|400.00|0.00|0.00|2.00|400.00|240.00"}},
            // By account customer: E02's sale to C02 counts under C01.
            {"1007006",
             {"EMPLOYEE_ID", "CUST_CORP_ID", "SALE_AMT"},
             {"E01|C01|3900.00", "E02|C01|400.00"},
             option("RG_CustRule")},
            // By account date: E02's February sale is booked in March.
            {"1007006",
             {"EMPLOYEE_ID"},
             {},
             [](core::ReportRun& r) {
                 // No document date but that of E02's sale, 2024/02/15, falls in this period. The
                 // empty result therefore shows that the account date 2024/03/05 decides.
                 r.iniDate = "2024/02/01";
                 r.endDate = "2024/02/29";
                 r.options["RG_DateRule"] = "1";
             }},
            // The year adds returns and allowances as stored: 3,900 + 200 + 100, 24 + 1.
            {"1007004",
             {"EMPLOYEE_ID", "AMT_01", "QTY_01", "AMT_02", "QTY_02", "AMT_12"},
             {"E01|4200.00|25.00|0.00|0.00|0.00", "E02|0.00|0.00|400.00|2.00|0.00", "E03|0.00|0.00|0.00|0.00|0.00",
              "SA|0.00|0.00|0.00|0.00|0.00"}},
        });
    const core::ReportResult year = runCase(session->connection(), "1007004", [](core::ReportRun& r) {
        // In the yearly report the range limits the list itself, so two rows are left, E03 with
        // zeros among them. In 1007003 the same kind of range leaves the full list.
        r.range(ReportPanel::Employee) = {core::RangeBetween, "E02", "E03"};
    });
    EXPECT_EQ(year.rows.rowCount(), 2);
    EXPECT_EQ(year.header.value("SField_2").toString(), "統計年度: 2024");
    EXPECT_EQ(year.header.value("SField_3").toString(), "業務區間:E02~E03");
}

TEST_F(SalesReports, TheFormsOptionsChooseTheTemplateShowTheClassPanelAndTheAccountRules)
{
    // The cast is unchecked, so the class name must be that of a report form. The form belongs to
    // the test, which deletes it by hand further down.
    QPointer<core::TFormReport> form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1006007"));
    form->show();
    form->ED_IniDate->setText("2024/01/01");
    form->ED_EndDate->setText("2024/12/31");
    auto* group = qobject_cast<QCheckBox*>(form->control("CheckGroup"));
    auto* quantities = qobject_cast<QCheckBox*>(form->control("CheckInclueQty"));
    // An option that is absent or is no check box gives a null pointer, and the clicks below would
    // then crash, so the test stops here.
    ASSERT_TRUE(group && quantities);
    EXPECT_FALSE(form->PanelProdItem->isVisible());
    // The click goes near the left edge, onto the box itself, because the middle of a wide check
    // box can lie beside its label and miss. Grouping also changes the row order checked after the
    // run: P01 and P03 of class K1 come before P02 of K2.
    QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(5, group->height() / 2));
    EXPECT_TRUE(form->PanelProdItem->isVisible());
    QTest::mouseClick(quantities, Qt::LeftButton, {}, QPoint(5, quantities->height() / 2));
    {
        testsupport::DialogScript script;
        // The expected message is registered before the click that brings it up, and pending()
        // then shows that it came. The run still fills its data sets although the preview ends in
        // this message, so the checks below can read them.
        script.expectMessage("Unable to Load DLL");
        form->runButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
    // The shipped setting values by the moving average: no ledger rows here, so the average costs.
    EXPECT_EQ(rowsOf(form->CDS_DataFill->data(), {"PROD_ID", "T_COST"}).join('\n').toStdString(),
              "P01|1170.00\nP03|\nP02|540.00");
    EXPECT_TRUE(form->statementMemo->toPlainText().startsWith("SELECT"));
    // The form reaches the same 30 - 5 as the direct run in the first test.
    EXPECT_EQ(form->CDS->fieldByName("DField_1")->asFloat(), 25);
    // The second click switches grouping off again, and the class panel has to go with it.
    QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(5, group->height() / 2));
    EXPECT_FALSE(form->PanelProdItem->isVisible());

    // The spreadsheet instead of the preview.
    QTest::mouseClick(form->ChkExcel, Qt::LeftButton, {}, QPoint(5, form->ChkExcel->height() / 2));
    // The name is given without an extension; the file is looked for below with .xlsx added.
    const QString file = session->folder().file("products");
    {
        testsupport::DialogScript script;
        script.expectFile(file);
        form->runButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
    EXPECT_TRUE(QFile::exists(file + ".xlsx"));
    EXPECT_EQ(form->CDS_DataFill->fieldByName("T_PROFIT")->displayLabel(), "銷售毛利");
    // The form has to be gone before the work tables are counted, as the count checks that no rows
    // of its runs outlive it. The QPointer turns null by itself and can take the next form.
    delete form.data();
    EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);

    form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1007006"));
    form->show();
    form->ED_IniDate->setText("2024/01/01");
    form->ED_EndDate->setText("2024/12/31");
    // The radio button is found by its object name inside the option's group. It is the choice
    // that the direct runs make by setting RG_CustRule to 1.
    auto* account = form->control("RG_CustRule")->findChild<QRadioButton*>("RG_CustRule1");
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(form->optionStrip->isAncestorOf(account));
    QTest::mouseClick(account, Qt::LeftButton, {}, QPoint(5, account->height() / 2));
    {
        testsupport::DialogScript script;
        // The message has to be expected on this form too, as the spreadsheet choice was made on
        // the form that is now deleted.
        script.expectMessage("Unable to Load DLL");
        form->runButton->click();
    }
    // E02 sold to C02, but that line's account customer is C01, so both rows name C01 once the
    // account rule is chosen.
    EXPECT_EQ(rowsOf(form->CDS_DataFill->data(), {"EMPLOYEE_ID", "CUST_CORP_ID"}).join('\n').toStdString(),
              "E01|C01\nE02|C01");
    EXPECT_EQ(form->CDS->fieldByName("SField_5")->asString(), "帳款歸附別");
    delete form.data();
}

TEST_F(SalesReports, TheSalespersonsLinesPrintTheQuantityInTheUnitItsPriceIsFor)
{
    // The columns are taken from the report's own layout, by caption and kind, so the check
    // follows what is printed and not a fixed field name. Where several columns match, the last
    // one counts.
    const core::ReportDescription& report = *core::findReport("1007002");
    QString name, qty, unit, price;
    for (const core::ReportColumn& c : report.layout.columns) {
        if (c.caption == "品名")
            name = c.field;
        if (c.kind == core::ColumnKind::Quantity)
            qty = c.field;
        if (c.caption == "單位")
            unit = c.field;
        if (c.kind == core::ColumnKind::Price)
            price = c.field;
    }
    const data::DataPacket rows = runCase(session->connection(), "1007002", {}).rows;
    // One row for each entry of lines(): the two equal sales must stay separate and the allowance
    // must not be dropped. The test stops here on a wrong count.
    ASSERT_EQ(rows.rowCount(), 6);
    for (int r = 0; r < rows.rowCount(); ++r) {
        SCOPED_TRACE(r);
        auto at = [&](const QString& f) { return rows.value(r, rows.indexOf(f)); };
        EXPECT_FALSE(at(name).toString().isEmpty());
        EXPECT_FALSE(at(unit).toString().isEmpty());
        // What the row prints multiplies out to its amount (an allowance has an amount only).
        if (at(qty).toDouble() != 0) {
            // For the box this is 1 x 1,500 = 1,500. Had the layout printed the 12 base units
            // beside the box price, the product would be 18,000. The return gives -1 x 200 = -200,
            // so the sign has to sit on the quantity.
            EXPECT_DOUBLE_EQ(at(qty).toDouble() * at(price).toDouble(), at("AMT").toDouble());
        }
    }
}

namespace {

/// One sale in dollars and one in NT$ (its rate empty) of the same product at a cost of NT$5; and the
/// same of purchases of another product from a supplier.
class SalesReportsInDollars : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        session = new testsupport::ProgramSession("sales_reports_dollars");
        testsupport::ProgramSession& s = *session;
        // EMPLOYEE is left alone here too, so the lists of all employees show SA beside E03.
        for (const char* t : {"PRODUCT", "PRODUCT2", "CUSTOMER", "SUPPLIER", "PROD_CHGDATA"})
            s.exec(QStringLiteral("DELETE FROM %1").arg(t));
        for (const char* id : {"P03", "P04"}) {
            insert(s, "PRODUCT", {{"PROD_ID", id}, {"PROD_NAME", id}, {"PD_ITEMID", "K1"}, {"UNIT_ID", "PCS"}});
            // P03 has no purchase lines in this suite, so its cost comes from here. Both costs are
            // 5, and the result is the same whichever of the two is read.
            insert(s, "PRODUCT2", {{"PROD_ID", id}, {"STD_COST", 5}, {"AVG_COST", 5}});
        }
        insert(s, "CUSTOMER", {{"CORP_ID", "C01"}, {"CORP_NAME", "C01"}, {"CORP_SNAME", "C01"}});
        insert(s, "SUPPLIER", {{"CORP_ID", "S01"}, {"CORP_NAME", "S01"}, {"CORP_SNAME", "S01"}});
        insert(s, "EMPLOYEE", {{"EMPLOYEE_ID", "E03"}, {"EMPLOYEE_NAME", "E03"}});
        const struct {
            // The party is the start of a column name, completed with _ID and _NAME below, so that
            // one loop can write both sales and purchases.
            const char *stem, *party, *prod, *number, *date;
            double qty, price, tax;
            // The rate is a QVariant because an invalid one is bound as NULL, which stands for the
            // empty rate of an NT$ document. The reports have to count such a line at its own
            // amount: NT$40 stays 40.
            QVariant money, rate;
        } lines[] = {{"CUSTSALE", "CUST_CORP", "P03", "BC20240301001", "2024/03/01", 10, 2, 1, "USD", 31.5},
                     {"CUSTSALE", "CUST_CORP", "P03", "BC20240302001", "2024/03/02", 2, 20, 2, "NTD", QVariant()},
                     {"PURCHASE", "SUPP_CORP", "P04", "AC20240301001", "2024/03/01", 5, 40, 10, "USD", 31.5},
                     {"PURCHASE", "SUPP_CORP", "P04", "AC20240302001", "2024/03/02", 4, 30, 6, "NTD", QVariant()}};
        for (const auto& l : lines) {
            const QString stem = l.stem, party = QLatin1String(l.party) + "_ID";
            const QString corp = stem == "CUSTSALE" ? "C01" : "S01";
            // Price, amount and tax are stored in the currency of the document. The dollar sale is
            // stored as 20 with 1 of tax, and the NT$ figures expected below come from the
            // reports' own conversion at 31.5.
            const double amt = l.qty * l.price;
            insert(s, stem + "_MASTER",
                   {{"MASTERBILLID", l.number},
                    {"BILL_DATE", l.date},
                    {party, corp},
                    {QLatin1String(l.party) + "_NAME", corp},
                    {"PROJ_ID", "J1"},
                    {"TOTAL_NETAMT", amt},
                    {"TOTAL_TAXAMT", l.tax},
                    {"TOTAL_TOTAMT", amt + l.tax},
                    {"TOTAL_SURPLUS", amt + l.tax},
                    {"MONEY_ID", l.money},
                    {"MONEY_RATE", l.rate}});
            // A constant KEYINTIME is enough here because each document has a single line.
            QVariantMap v{{"MASTERBILLID", l.number},
                          {"KEYINTIME", "1"},
                          {"BILL_DATE", l.date},
                          {"ACC_DATE", l.date},
                          {party, corp},
                          {"TEMPPRODID", l.prod},
                          {"PROD_ID", l.prod},
                          {"PROD_NAME", l.prod},
                          {"PD_ITEMID", "K1"},
                          {"V_NAME", l.prod},
                          {"V_QTY", l.qty},
                          {"V_UNIT", "PCS"},
                          {"PACK_QTY", 1},
                          {"QTY", l.qty},
                          {"V_PRICE", l.price},
                          {"NET_PRICE", l.price},
                          {"AMT", amt},
                          {"TAX_AMT", l.tax},
                          {"TOT_AMT", amt + l.tax},
                          {"MONEY_ID", l.money},
                          {"MONEY_RATE", l.rate}};
            // The salesperson and the account customer are filled for sales only, and the
            // salesperson reports group by them.
            if (stem == "CUSTSALE")
                v.insert({{"EMPLOYEE_ID", "E03"}, {"CUST_CORP_IDAC", corp}});
            insert(s, stem + "_DETAIL", v);
        }
        // The project's receipts: US$10 of the dollar sale and NT$42 of the other.
        for (auto [number, sale, cash] :
             {std::tuple{"R1", "BC20240301001", 10.0}, std::tuple{"R2", "BC20240302001", 42.0}}) {
            insert(s, "REC_MASTER",
                   {{"MASTERBILLID", number},
                    {"BILL_DATE", "2024/03/05"},
                    {"PAY_DATE", "2024/03/05"},
                    {"CUST_CORP_ID", "C01"},
                    {"CASH_AMT", cash}});
            // TRAN_BILLID ties the receipt to the sale it settles. Neither receipt row is given a
            // currency or a rate, so the 315.00 expected for the 10 dollars can only come from the
            // sale's rate of 31.5.
            insert(s, "REC_SUB",
                   {{"MASTERBILLID", number},
                    {"TRAN_BILLID", sale},
                    {"FLAG_MARK", "P"},
                    {"PATCH_AMT", cash},
                    {"PROJ_ID", "J1"}});
        }
    }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    static testsupport::ProgramSession* session;
};
testsupport::ProgramSession* SalesReportsInDollars::session = nullptr;

} // namespace

// Sales are added and set against their NT$ cost in NT$: US$20 at 31.5 is 630 against 50, NT$40 against 10.
TEST_F(SalesReportsInDollars, TheProfitColumnsCountTheSalesInLocalMoney)
{
    // The average price is taken after conversion, 670 / 12 = 55.83, and the unit price is
    // converted as well, 2 x 31.5 = 63. Cost is already in NT$ and must not be multiplied by the
    // rate: 12 pieces at 5 are 60.
    check(session->connection(),
          {
              {"1007001",
               {"EMPLOYEE_ID", "PROD_ID", "TSALE_QTY", "TSALE_AMT", "AVG_PRICE", "T_COST", "T_PROFIT"},
               {"E03|P03|12.00|670.00|55.83|60.00|610.00"}},
              {"1007002",
               {"MASTERBILLID", "V_QTY", "V_PRICE", "AMT", "T_COST", "T_PROFIT"},
               {"BC20240301001|10.00|63.00|630.00|50.00|580.00", "BC20240302001|2.00|20.00|40.00|10.00|30.00"}},
              {"1007005",
               {"EMPLOYEE_ID", "PURCHASE_AMT", "SALE_AMT", "SALECOST", "SALEPROFIT", "STPV"},
               {"E03|670.00|670.00|60.00|610.00|100.00", "SA|0.00|0.00|0.00|0.00|0.00"}},
              {"1007006",
               {"EMPLOYEE_ID", "CUST_CORP_ID", "SALE_AMT", "TSALE_AMT", "T_COST", "T_PROFIT"},
               {"E03|C01|670.00|670.00|60.00|610.00"}},
              {"1007004",
               {"EMPLOYEE_ID", "AMT_03", "QTY_03"},
               {"E03|670.00|12.00", "SA|0.00|0.00"},
               [](core::ReportRun& r) { r.options["Ed_Year"] = "2024"; }},
              {"1006007",
               {"PROD_ID", "CUSTSALEALL_AMT", "T_COST", "T_PROFIT"},
               {"P03|670.00|60.00|610.00"},
               [](core::ReportRun& r) {
                   r.options["CheckInclueQty"] = "1";
                   // P04 has purchases but no sales, so this option keeps it out of the list.
                   r.options["CheckProdForDayOnly"] = "1";
               }},
          });
}

// Every report that adds documents adds them in NT$: the sales of 630 and 40 (with tax 661.5 and 42), and a
// listing's rows, which its totals add, in NT$ as well.
TEST_F(SalesReportsInDollars, TheSalesReportsAddDollarAndNtSalesInNt)
{
    // Price, amount, tax and total of the two sales in NT$: 2, 20, 1 and 21 dollars at 31.5, then
    // the NT$ sale unchanged. Several listings share these texts, so they must agree on all four
    // figures.
    const QStringList lines{"BC20240301001|63.00|630.00|31.50|661.50", "BC20240302001|20.00|40.00|2.00|42.00"};
    const QStringList listed{"MASTERBILLID", "V_PRICE", "AMT", "TAX_AMT", "TOT_AMT"};
    // The customer reports 1006008 and 1006012 count amounts with tax, 661.50 + 42 = 703.50, while
    // the product and yearly reports count them without, 630 + 40 = 670. The yearly product list
    // also shows P04 with zeros.
    check(session->connection(),
          {
              {"1006001", listed + QStringList{"TOTAL_NETAMT"}, {lines[0] + "|630.00", lines[1] + "|40.00"}},
              {"1006002", listed, lines},
              {"1006003", listed, lines},
              {"1006009", listed, lines},
              {"1006004", {"PROD_ID", "AMT_03", "QTY_03"}, {"P03|670.00|12.00", "P04|0.00|0.00"}},
              {"1006005", {"CORP_ID", "AMT_03", "QTY_03"}, {"C01|670.00|12.00"}},
              {"1006008", {"CORP_ID", "CUSTSALE_AMT", "CUSTSALEALL_AMT", "STPV"}, {"C01|703.50|703.50|100.00"}},
              {"1006012", {"CORP_ID", "CUSTSALE_AMT", "CUSTSALEALL_AMT", "STPV"}, {"C01|703.50|703.50|100.00"}},
              {"1006007", {"PROD_ID", "CUSTSALEALL_AMT"}, {"P03|670.00"}, option("CheckProdForDayOnly")},
          });
    // A project's sales and purchases, which it sets against each other.
    core::ReportRun r;
    r.iniDate = "2024/01/01";
    r.endDate = "2024/12/31";
    // Both sales and both purchases carry J1 in their headers, so one range brings in all four
    // documents. The project reports are run directly because check() compares rows alone and
    // these also fill rows3.
    r.range(ReportPanel::Project) = {core::RangeBetween, "J1", "J1"};
    const core::ReportResult project = core::runReport(*core::findReport("1010005"), r, session->connection());
    EXPECT_EQ(rowsOf(project.rows, {"MASTERBILLID", "TOTAL_NETAMT"}).join(' ').toStdString(),
              "BC20240301001|630.00 BC20240302001|40.00");
    // The purchases come back in a row set of their own: 200 dollars at 31.5 are 6,300, and the
    // NT$ purchase stays at 120.
    EXPECT_EQ(rowsOf(project.rows3, {"MASTERBILLID", "TOTAL_NETAMT"}).join(' ').toStdString(),
              "AC20240301001|6300.00 AC20240302001|120.00");
    // Its collection: what was due and what came in, both in NT$, the receipt at the rate of the sale it settles.
    const core::ReportResult collection = core::runReport(*core::findReport("1010006"), r, session->connection());
    EXPECT_EQ(rowsOf(collection.rows, {"MASTERBILLID", "TOTAL_NETAMT", "TOTAL_TAXAMT", "TOTAL_SURPLUS"})
                  .join(' ')
                  .toStdString(),
              "BC20240301001|630.00|31.50|661.50 BC20240302001|40.00|2.00|42.00");
    // R2 pays its sale in full, 40 with 2 of tax. R1 covers 10 of the 21 dollars due, which is
    // 315.00 of the 661.50 above.
    EXPECT_EQ(rowsOf(collection.rows3, {"REC_BILLID", "CURR_AMT"}).join(' ').toStdString(), "R1|315.00 R2|42.00");
}

// The purchases the same: 200 dollars at 31.5 (6,300, with tax 6,615) and NT$120 (126).
TEST_F(SalesReportsInDollars, ThePurchaseReportsAddDollarAndNtPurchasesInNt)
{
    // The dollar purchase is 40 a piece, 200 in all, with 10 of tax; at 31.5 that gives 1,260,
    // 6,300, 315 and 6,615.
    const QStringList lines{"AC20240301001|1260.00|6300.00|315.00|6615.00", "AC20240302001|30.00|120.00|6.00|126.00"};
    const QStringList listed{"MASTERBILLID", "V_PRICE", "AMT", "TAX_AMT", "TOT_AMT"};
    // As with the sales, the product reports leave the tax out, 6,300 + 120 = 6,420, and the
    // supplier report 1005008 counts it in, 6,615 + 126 = 6,741. P03 was sold but not purchased,
    // so it is listed with zeros.
    check(session->connection(),
          {
              {"1005001", listed + QStringList{"TOTAL_NETAMT"}, {lines[0] + "|6300.00", lines[1] + "|120.00"}},
              {"1005002", listed, lines},
              {"1005003", listed, lines},
              {"1005009", listed, lines},
              {"1005004", {"PROD_ID", "AMT_03", "QTY_03"}, {"P03|0.00|0.00", "P04|6420.00|9.00"}},
              {"1005005", {"CORP_ID", "AMT_03", "QTY_03"}, {"S01|6420.00|9.00"}},
              {"1005007",
               {"PROD_ID", "PURCHASE_AMT", "PURCHASEALL_AMT", "STPV"},
               {"P03|0.00|0.00|0.00", "P04|6420.00|6420.00|100.00"}},
              {"1005008", {"CORP_ID", "PURCHASE_AMT", "PURCHASEALL_AMT", "STPV"}, {"S01|6741.00|6741.00|100.00"}},
          });
}
