// Receivables and profit by project, from the sales-side and purchase-side document headers: returns
// and allowances count against sales and purchases, and the receipts that settled a project's
// documents show what came in for it.
#include "core/LocalMoney.h"
#include "core/report/ReportForm.h"
#include "finance/rules/Settlement.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;
using core::ReportStatement;

/// The date column of the documents: "單據日期" (0) their date, "帳款日期" (1) their account date.
QString dateColumn(const ReportRun& run)
{
    // Anything but "1", an unset option included, falls back to BILL_DATE.
    return run.option("RG_DateRule") == "1" ? QStringLiteral("ACC_DATE") : QStringLiteral("BILL_DATE");
}

// The choice is read back as the item's position in text form, so the order of `items` must keep
// matching the tests against "1" in dateColumn() and projectReceipts().
const core::ReportOption kDateRule{.kind = core::ReportOption::Choice,
                                   .name = "RG_DateRule",
                                   .caption = "日期依據:",
                                   .items = {"單據日期", "帳款日期"}};

/// The three kinds of a side: the documents that add and the two that count against them.
struct Kinds {
    const char* add;
    const char* back;
    const char* allowance;
};
// Besides sideDocuments(), unpaidDocuments() reads these three tables through a union of its own,
// so a changed table name reaches both.
const Kinds kSales{"CUSTSALE_MASTER", "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER"};
const Kinds kPurchases{"PURCHASE_MASTER", "PURCHASEBK_MASTER", "PURCHASEDIS_MASTER"};

/// The headers of one side in the period and within the project range, as one UNION ALL: `columns`
/// are selected as stored from the adding kind and with `negated` times -1 from the others, those in
/// `local` in the local currency at each document's rate.
ReportStatement sideDocuments(const ReportRun& run, const Kinds& k, const QStringList& columns,
                              const QStringList& negated, const QStringList& local = {})
{
    // Builds the SELECT of one table. `against` is set for returns and allowances and turns the
    // sign of the `negated` columns.
    auto part = [&](const char* table, bool against) {
        QStringList list;
        // Each part walks the same list in the same order, because UNION ALL matches columns by
        // position and not by name.
        for (const QString& c : columns) {
            const QString value = local.contains(c) ? core::localAmountSql(c, "MONEY_RATE") : c;
            // The sign is applied after the conversion: a return stored as 200 with no conversion
            // comes out as (200)*-1 = -200. A computed value gets its column's name back as an
            // alias, since the enclosing queries address the columns by name; an untouched column
            // needs none.
            list << (against && negated.contains(c) ? "(" + value + ")*-1 AS " + c
                     : value != c                   ? value + " AS " + c
                                                    : c);
        }
        // Each part has conditions of its own, so the period and the project range are bound once
        // per table and filter the rows before the union is formed.
        core::ReportConditions w;
        run.period(w, dateColumn(run));
        run.range(w, ReportPanel::Project, "PROJ_ID");
        // WHERE 1=1 gives the conditions something to follow, so the statement stays valid when
        // neither the period nor the range adds one.
        return w.statement("SELECT " + list.join(',') + " FROM " + QLatin1String(table) + " WHERE 1=1");
    };
    // The adding kind comes first, and a union takes its column names from its first SELECT.
    return part(k.add, false).joined(" UNION ALL ", part(k.back, true)).joined(" UNION ALL ", part(k.allowance, true));
}

// Puts `inner` in a derived table called P, which `head` and `tail` refer to. Only the parameters
// of `inner` are passed on, so `head` and `tail` must not contain bound values of their own.
ReportStatement wrapped(const ReportStatement& inner, const QString& head, const QString& tail)
{
    return ReportStatement{head + " FROM (" + inner.sql + ") P " + tail, inner.params};
}

// Returns a message when the project range has no starting code, blanks counting as none, and a
// null string otherwise. The end of the range is not looked at, in keeping with projectHeader(),
// which prints the starting code at both ends.
QString noProject(const ReportRun& run)
{
    return run.range(ReportPanel::Project).from.trimmed().isEmpty() ? QStringLiteral("專案代號未指定..!") : QString();
}

// The header of the two reports that are run for one project. The starting code is printed as both
// ends of the range: "P01" gives "P01~P01".
std::vector<core::HeaderField> projectHeader(const char* title)
{
    return {fixedHeader(core::header::Title, title),
            periodHeader(),
            {core::header::Filter2, [](const ReportRun& run) {
                 const QString p = run.range(ReportPanel::Project).from.trimmed();
                 return QVariant(p + "~" + p);
             }}};
}

// SField_4 is where the Filter2 header value is printed, here the single project; unpaidLayout()
// prints its project range in the same field.
const QStringList kProjectLines{"日期區間：{DBPipeline2.SField_2}", "專案：{DBPipeline2.SField_4}"};

// Two independent listings share one report: `rows` holds the sales side and `rows3` the purchase
// side, each printed with its own columns. Both convert TOTAL_NETAMT to local currency and turn
// its sign for returns and allowances, so the net amounts of the two sides are comparable.
core::ReportDescription projectProfit()
{
    // The lambdas below capture this list by value because they run after this function has
    // returned. Both date columns are in it, so the rows can be sorted and printed by BILL_DATE
    // even when ACC_DATE selects them.
    const QStringList common{"PROJ_ID", "MASTERBILLID", "FLAG", "BILL_DATE", "ACC_DATE", "TOTAL_NETAMT"};
    return {
        .number = "1010005",
        .title = "專案利潤分析表",
        .panels = {ReportPanel::Project},
        .options = {kDateRule},
        .rows =
            [common](const ReportRun& run) {
                // The names are fetched by subqueries instead of joins, so a document without a
                // matching project or employee stays in the list with a null name. FIRST 1 keeps
                // several matching EMPLOYEE rows from making the subquery fail.
                return wrapped(sideDocuments(run, kSales, common + QStringList{"CUST_CORP_ID", "EMPLOYEE_ID"},
                                             {"TOTAL_NETAMT"}, {"TOTAL_NETAMT"}),
                               "SELECT P.*, (SELECT PROJ_NAME FROM PROJ_ITEM WHERE PROJ_ID = P.PROJ_ID) AS PROJ_NAME, "
                               "(SELECT FIRST 1 EMPLOYEE_NAME FROM EMPLOYEE WHERE EMPLOYEE_ID = P.EMPLOYEE_ID) AS "
                               "EMPLOYEE_NAME",
                               "ORDER BY P.PROJ_ID, P.BILL_DATE, P.MASTERBILLID");
            },
        .rows3 =
            [common](const ReportRun& run) {
                // Sales set against purchases, dollar and NT$ documents alike, in NT$.
                return wrapped(sideDocuments(run, kPurchases, common + QStringList{"SUPP_CORP_ID", "EMPLOYEE_ID"},
                                             {"TOTAL_NETAMT"}, {"TOTAL_NETAMT"}),
                               "SELECT P.*, (SELECT PROJ_NAME FROM PROJ_ITEM WHERE PROJ_ID = P.PROJ_ID) AS PROJ_NAME, "
                               "(SELECT FIRST 1 CORP_NAME FROM SUPPLIER WHERE CORP_ID = P.SUPP_CORP_ID) AS "
                               "SUPP_CORP_NAME",
                               "ORDER BY P.PROJ_ID, P.BILL_DATE, P.MASTERBILLID");
            },
        .refusal = noProject,
        .oneProject = true,
        .header = projectHeader("專案利潤分析表"),
        .layout = {.columns = {{"BILL_DATE", "日期", 22},
                               {"MASTERBILLID", "單據編號", 34},
                               {"FLAG", "單別", 26},
                               {"CUST_CORP_ID", "客戶", 28},
                               {"EMPLOYEE_NAME", "業務員", 36},
                               {"TOTAL_NETAMT", "銷貨淨額", 44, ColumnKind::Amount, true}},
                   .third = {{"BILL_DATE", "日期", 22},
                             {"MASTERBILLID", "單據編號", 34},
                             {"FLAG", "單別", 26},
                             {"SUPP_CORP_ID", "廠商", 28},
                             {"SUPP_CORP_NAME", "廠商名稱", 36},
                             {"TOTAL_NETAMT", "進貨淨額", 44, ColumnKind::Amount, true}},
                   .thirdCaption = "進貨",
                   .headerLines = kProjectLines},
    };
}

/// What the receipts brought in for the project: cheques, cash, remittances, allowances and
/// add/deduct items, one row per receipt and item, in NT$ at the rate of what each receipt settles
/// (as its voucher books it). "帳款日期" takes the receipts by their payment date.
ReportStatement projectReceipts(const ReportRun& run)
{
    // The option changes only which date is filtered; PAY_DATE is the date selected for printing
    // in either case.
    const QString date =
        run.option("RG_DateRule") == "1" ? QStringLiteral("A.PAY_DATE") : QStringLiteral("A.BILL_DATE");
    // One entry per way of paying, each becoming one SELECT. `kind` is output as FLAG and sets the
    // order within a project. `extra` must end in a WHERE with a condition, as the range and
    // period are appended to it; the <> 0 tests also drop null amounts, so a receipt paid wholly
    // in cash gives no remittance row.
    struct Item {
        int kind;
        const char* number; ///< a column, or a text for the kinds without a cheque
        const char* amount;
        const char* extra;
    } items[] = {
        {0, nullptr, "C.CURR_AMT", " INNER JOIN REC_CHK C ON C.MASTERBILLID = B.MASTERBILLID WHERE 1=1"},
        {1, "現金", "A.CASH_AMT", " WHERE A.CASH_AMT <> 0"},
        {2, "匯款", "A.BANK_IO", " WHERE A.BANK_IO <> 0"},
        {3, "折讓", "A.TOT_DISCOUNT", " WHERE A.TOT_DISCOUNT <> 0"},
        {4, "加減項", "A.TOTAL_PLUS", " WHERE A.TOTAL_PLUS <> 0"},
    };
    // The expression depends on the receipt alone, so the same text serves each kind. An amount of
    // 100 on a receipt with a settled rate of 31.5 is listed as 3150.
    const QString rate = finance::settledRateSql(core::SettleSide::Receipt, QStringLiteral("A.MASTERBILLID"));
    ReportStatement all;
    for (const Item& i : items) {
        core::ReportConditions w;
        // A bare parameter in a select list has no type the database could derive, hence the cast.
        // The cheque kind binds nothing here and takes its number from REC_CHK.
        const QString number =
            i.number ? "CAST(" + w.bind(QString::fromUtf8(i.number)) + " AS VARCHAR(20))" : QStringLiteral("C.CHK_ID");
        // Payments without a cheque have no due date. The cast gives the empty text a declared
        // width for its place in the union with EXPDATE.
        const QString due = i.number ? QStringLiteral("CAST('' AS VARCHAR(10))") : QStringLiteral("C.EXPDATE");
        // The project is read from the receipt's lines in REC_SUB, so a receipt that settles three
        // documents of one project matches three times. The DISTINCT below folds these into one
        // row: a cash receipt of 5000 is listed once and not as 15000.
        run.range(w, ReportPanel::Project, "B.PROJ_ID");
        run.period(w, date);
        // The receipt's number keeps two receipts of equal items apart.
        const ReportStatement s = w.statement(
            QStringLiteral("SELECT DISTINCT B.PROJ_ID, %1 AS FLAG, A.PAY_DATE, %2 AS CHK_ID, %3 AS EXPDATE, %4 AS "
                           "CURR_AMT, A.MASTERBILLID AS REC_BILLID FROM REC_MASTER A INNER JOIN REC_SUB B ON "
                           "A.MASTERBILLID = B.MASTERBILLID")
                .arg(i.kind)
                .arg(number, due, QLatin1String(i.amount) + QStringLiteral(" * ") + rate) +
            QLatin1String(i.extra));
        // The first statement is taken as it is, since there is nothing yet to put UNION after.
        // UNION drops equal rows, but FLAG differs from kind to kind, so 500 in cash and 500 by
        // remittance on one receipt both remain.
        all = all.sql.isEmpty() ? s : all.joined(" UNION ", s);
    }
    // The positions stand for PROJ_ID, FLAG and REC_BILLID. They have to be adjusted when the
    // select list above changes.
    all.sql += " ORDER BY 1, 2, 7";
    return all;
}

// Sets the project's sales documents in `rows` beside the receipts that settled them in `rows3`.
// The date option applies to each listing's own dates, so a receipt within the period may belong
// to a document outside it, and the two listings need not cover the same documents.
core::ReportDescription projectCollection()
{
    return {
        .number = "1010006",
        .title = "專案收款狀況分析表",
        .menuName = "專案收款狀況表",
        .panels = {ReportPanel::Project},
        .options = {kDateRule},
        .rows =
            [](const ReportRun& run) {
                // In NT$ at each document's rate, as the receipts below are.
                const QStringList figures{"TOTAL_NETAMT", "TOTAL_TAXAMT", "TOTAL_SURPLUS"};
                // `figures` is passed twice, as the columns to negate and as those to convert, so
                // the three amounts of a return or an allowance are converted first and then
                // counted against the sales.
                return wrapped(sideDocuments(run, kSales,
                                             QStringList{"PROJ_ID", "MASTERBILLID", "FLAG", "BILL_DATE", "ACC_DATE"} +
                                                 figures + QStringList{"CUST_CORP_ID", "EMPLOYEE_ID"},
                                             figures, figures),
                               "SELECT P.*, (SELECT PROJ_NAME FROM PROJ_ITEM WHERE PROJ_ID = P.PROJ_ID) AS PROJ_NAME, "
                               "(SELECT FIRST 1 EMPLOYEE_NAME FROM EMPLOYEE WHERE EMPLOYEE_ID = P.EMPLOYEE_ID) AS "
                               "EMPLOYEE_NAME",
                               "ORDER BY P.PROJ_ID, P.EMPLOYEE_ID, P.BILL_DATE, P.MASTERBILLID");
            },
        .rows3 = projectReceipts,
        .refusal = noProject,
        .oneProject = true,
        .header = projectHeader("專案收款狀況分析表"),
        .layout = {.columns = {{"BILL_DATE", "日期", 20},
                               {"MASTERBILLID", "單據編號", 32},
                               {"FLAG", "單別", 22},
                               {"EMPLOYEE_NAME", "業務員", 26},
                               {"TOTAL_NETAMT", "未稅金額", 30, ColumnKind::Amount, true},
                               {"TOTAL_TAXAMT", "稅額", 30, ColumnKind::Amount, true},
                               {"TOTAL_SURPLUS", "應收金額", 30, ColumnKind::Amount, true}},
                   .third = {{"PAY_DATE", "收款日期", 20},
                             {"REC_BILLID", "收款單號", 32},
                             {"CHK_ID", "票號/方式", 48},
                             {"EXPDATE", "到期日", 30},
                             {"CURR_AMT", "金額", 60, ColumnKind::Amount, true}},
                   .thirdCaption = "收款",
                   .headerLines = kProjectLines},
    };
}

// Works in two steps: the documents are summed per project into a work table, then the project
// master is read with those sums beside it. Starting from PROJ_ITEM keeps projects without
// documents in the list, with zero amounts.
core::ReportDescription receivablesByProject()
{
    return {
        .number = "1002010",
        .title = "專案別應收帳款統計表",
        .panels = {ReportPanel::Project},
        .options = {kDateRule},
        .workTables = {{"PRJ",
                        {"G VARCHAR(20) = PROJ_ITEM.PROJ_ID NOT NULL PRIMARY KEY", "TOTAL_SURPLUS DOUBLE PRECISION",
                         "PAYED_AMT DOUBLE PRECISION", "SURPLUS DOUBLE PRECISION"},
                        {[](const ReportRun& run) {
                            // Returns and allowances count their totals against the sales; SURPLUS carries its sign.
                            const ReportStatement docs =
                                sideDocuments(run, kSales, {"PROJ_ID", "SURPLUS", "TOTAL_SURPLUS", "PAYED_AMT"},
                                              {"TOTAL_SURPLUS", "PAYED_AMT"});
                            // The values go in by position, so the sums must follow the column
                            // order of the work table. G is its primary key: grouping makes each
                            // project unique, and documents without a project must be left out. A
                            // sale of 1000 with 400 paid and 600 open, plus a return of 200 whose
                            // SURPLUS is -200, gives 800, 400 and 400.
                            return ReportStatement{"INSERT INTO {WORK} SELECT PROJ_ID, SUM(TOTAL_SURPLUS), "
                                                   "SUM(PAYED_AMT), SUM(SURPLUS) FROM (" +
                                                       docs.sql + ") d WHERE PROJ_ID IS NOT NULL GROUP BY 1",
                                                   docs.params};
                        }}}},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                // The range is applied again here, because the left join would otherwise list
                // projects outside it with zeros. The period limits the amounts and not which
                // projects appear.
                run.range(w, ReportPanel::Project, "P.PROJ_ID");
                // The ORDER BY is handed over separately so that it lands after the range
                // conditions. COALESCE covers projects with no row in the work table as well as
                // sums over nulls alone.
                return w.statement("SELECT P.PROJ_ID, P.PROJ_NAME, P.REMARK, P.CUST_CORP_ID, (SELECT FIRST 1 CORP_NAME "
                                   "FROM CUSTOMER WHERE CORP_ID = P.CUST_CORP_ID) AS CUST_CORP_NAME, P.INI_DATE, "
                                   "P.END_DATE, P.PROJ_AMT, COALESCE(t.TOTAL_SURPLUS, 0) AS TOTAL_SURPLUS, "
                                   "COALESCE(t.PAYED_AMT, 0) AS PAYED_AMT, COALESCE(t.SURPLUS, 0) AS SURPLUS FROM "
                                   "PROJ_ITEM P LEFT JOIN {WORK} t ON t.G = P.PROJ_ID WHERE P.PROJ_ID IS NOT NULL",
                                   "ORDER BY P.PROJ_ID");
            },
        .header = {fixedHeader(core::header::Title, "專案別應收帳款統計表"), periodHeader(),
                   rangeHeader(core::header::Filter2, ReportPanel::Project, {})},
        .layout = {.columns = {{"PROJ_ID", "專案代號", 24},
                               {"PROJ_NAME", "專案名稱", 40},
                               {"CUST_CORP_NAME", "客戶", 34},
                               {"TOTAL_SURPLUS", "應收金額", 32, ColumnKind::Amount, true},
                               {"PAYED_AMT", "已收金額", 30, ColumnKind::Amount, true},
                               {"SURPLUS", "未收金額", 30, ColumnKind::Amount, true}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "專案區間：{DBPipeline2.SField_4}"}},
    };
}

// A document settled by two receipts takes two rows, each repeating its amounts, so adding up
// these columns would count it twice. They go without the last flag that the amount columns of the
// other reports here carry.
core::ReportLayout unpaidLayout()
{
    return {.columns = {{"BILL_DATE", "日期", 20},
                        {"MASTERBILLID", "單據編號", 30},
                        {"FLAG", "單別", 20},
                        {"TOTAL_SURPLUS", "應收金額", 24, ColumnKind::Amount},
                        {"TOTPAYED_AMT", "已收金額", 24, ColumnKind::Amount},
                        {"SURPLUS", "未收金額", 24, ColumnKind::Amount},
                        {"REC_BILLID", "收款單號", 30},
                        {"REC_DATE", "收款日期", 20}},
            .groups = {{"CUST_CORP_ID", "客戶", "CUST_CORP_NAME"}},
            .headerLines = {"日期區間：{DBPipeline2.SField_2}", "客戶區間：{DBPipeline2.SField_3}",
                            "專案區間：{DBPipeline2.SField_4}"}};
}

// Lists sales-side documents with the receipts that settled them, one row per document and
// settlement. The outer joins keep a document without a receipt or a customer record, leaving
// those columns null. There is no date option: the period is tested against BILL_DATE.
core::ReportDescription unpaidDocuments()
{
    return {
        .number = "1002011",
        .title = "單據餘額未收分析表",
        .panels = {ReportPanel::Project, ReportPanel::Customer},
        .options = {{.kind = core::ReportOption::Check, .name = "CheckBox1", .caption = "未收金額等於零顯示"},
                    {.kind = core::ReportOption::Check, .name = "CheckBox2", .caption = "客戶不分頁"}},
        .rows =
            [](const ReportRun& run) {
                // One list serves the three tables, and the outer query picks its columns from it
                // by name as a.… . A column added here must exist in each table or be substituted
                // as TOTAL_PLUS is below.
                const QStringList columns{"MASTERBILLID",   "BILL_DATE",      "EMPLOYEE_ID",    "CUST_CORP_ID",
                                          "CUST_CORP_NAME", "CUST_CORP_IDAC", "FLAG",           "FLAG_ID",
                                          "PROJ_ID",        "ACC_DATE",       "SURPLUS",        "TOTAL_SURPLUS",
                                          "PAYED_AMT",      "TOTAL_NETAMT",   "TOTAL_TAXAMT",   "TOTAL_TOTAMT",
                                          "TOTAL_MONEY",    "TOTAL_PLUS",     "TOTAL_DISCOUNT", "TOTAL_DISTAX",
                                          "NOW_PAY",        "INVOICE_DATE",   "INVOICE_NUM",    "NOTE"};
                auto part = [&](const char* table, bool plus) {
                    QStringList list = columns;
                    // The allowance part puts a constant 0 in this place, keeping the columns of
                    // the union aligned. The replacement relies on TOTAL_PLUS being in `columns`,
                    // because indexOf() gives -1 for a missing name.
                    if (!plus)
                        list.replace(list.indexOf("TOTAL_PLUS"), "0 AS TOTAL_PLUS");
                    core::ReportConditions w;
                    run.period(w, "BILL_DATE");
                    // Settled documents are left out unless the box is ticked; the comparison also
                    // drops rows whose SURPLUS is null.
                    if (run.option("CheckBox1") != "1")
                        w.add("SURPLUS <> 0");
                    run.range(w, ReportPanel::Project, "PROJ_ID");
                    run.range(w, ReportPanel::Customer, "CUST_CORP_ID");
                    return w.statement("SELECT " + list.join(',') + " FROM " + QLatin1String(table) + " WHERE 1=1");
                };
                const ReportStatement docs = part(kSales.add, true)
                                                 .joined(" UNION ALL ", part(kSales.back, true))
                                                 .joined(" UNION ALL ", part(kSales.allowance, false));
                // Every settlement of a listed document is listed, whatever its date.
                return ReportStatement{
                    "SELECT a.EMPLOYEE_ID, a.CUST_CORP_ID, a.CUST_CORP_NAME, c.PAYMENT_CLASSID, c.PAYMENT_CLASSNAME, "
                    "c.CORP_FAX, c.BOSS, c.CONT_PEOPLE, c.CORP_TEL, c.CORP_ADDRESS, a.BILL_DATE, a.MASTERBILLID, "
                    "a.FLAG, a.FLAG_ID, a.PROJ_ID, (SELECT PROJ_NAME FROM PROJ_ITEM WHERE PROJ_ID = a.PROJ_ID) AS "
                    "PROJ_NAME, a.TOTAL_NETAMT, a.TOTAL_TAXAMT, a.TOTAL_TOTAMT, a.TOTAL_DISCOUNT, a.TOTAL_DISTAX, "
                    "a.TOTAL_MONEY, a.NOW_PAY, a.PAYED_AMT, a.NOW_PAY + a.PAYED_AMT AS TOTPAYED_AMT, "
                    "a.TOTAL_SURPLUS, a.SURPLUS, a.NOTE, a.INVOICE_DATE, a.INVOICE_NUM, a.ACC_DATE, "
                    "a.CUST_CORP_IDAC, r.MASTERBILLID AS REC_BILLID, b.BILL_DATE AS REC_DATE, b.CASH_AMT, "
                    "b.PAGE_AMT, b.BANK_IO, b.TOTAL_PLUS, b.TOT_DISCOUNT, b.TOT_PATCH, b.TOT_PATCHEDAMT, b.REMARK "
                    "FROM (" +
                        docs.sql +
                        ") a LEFT OUTER JOIN CUSTOMER c ON c.CORP_ID = a.CUST_CORP_ID LEFT OUTER JOIN REC_SUB r ON "
                        "r.TRAN_BILLID = a.MASTERBILLID LEFT OUTER JOIN REC_MASTER b ON b.MASTERBILLID = "
                        "r.MASTERBILLID ORDER BY a.CUST_CORP_ID, a.MASTERBILLID, r.MASTERBILLID",
                    docs.params};
            },
        .header = {fixedHeader(core::header::Title, "單據餘額未收分析表"), periodHeader(),
                   rangeHeader(core::header::Filter1, ReportPanel::Customer, {}),
                   rangeHeader(core::header::Filter2, ReportPanel::Project, {})},
        .templateName =
            [](const ReportRun& run) {
                // The name returned for the ticked box has to stay equal to the key under
                // `variants`. Both names use the layout from unpaidLayout().
                return run.option("CheckBox2") == "1" ? QStringLiteral("1002011_1") : QStringLiteral("1002011");
            },
        .layout = unpaidLayout(),
        .variants = {{"1002011_1", unpaidLayout()}},
    };
}

} // namespace

// The descriptions copy kDateRule and kProjectLines, which are initialised in order of
// declaration, so this stays below them.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    receivablesByProject(),
    unpaidDocuments(),
    projectProfit(),
    projectCollection(),
});

} // namespace reports
