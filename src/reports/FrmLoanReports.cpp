// Goods on loan: goods borrowed from suppliers and returned to them, goods lent to customers and
// returned by them; returns count negative, so that a period's rows add up to what is still out.
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;

// The shape decides the path through loanReport: Daily, ByParty and ByProduct get their rows from
// listing(), which shows document lines, and the two summaries from summary(), which shows one row
// per party and product. It also fixes the panels, header lines and layout, so a new shape needs a
// case in the switch and a sort order of its own.
enum class Shape { Daily, ByParty, ByProduct, SummaryByParty, SummaryByProduct };

// The report closures keep a reference to an object of this type, not a copy, so it must outlive
// the reports built from it, as the two constants below do.
struct Loans {
    // Must refer to the shared Side object itself: loanReport recognises the supplier side by
    // address, and a copy would fail that test.
    const Side& side;
    Documents loans, returns;
    QString word;  ///< BROW or LEND: the summaries' column names
    QString count; ///< the summaries' count column
    QString lent;  ///< 借入 or 借出
    QString back;  ///< 還出 or 還入
};
const Loans kBorrowed{kSupplierSide,
                      {"SUPPBROW_MASTER", "SUPPBROW_DETAIL"},
                      {"SUPPBROWBK_MASTER", "SUPPBROWBK_DETAIL"},
                      "BROW",
                      "BROWRECORDCOUNT",
                      "借入",
                      "還出"};
// The customer side's count column is spelled so in the templates that read it.
const Loans kLent{kCustomerSide,
                  {"CUSTLEND_MASTER", "CUSTLEND_DETAIL"},
                  {"CUSTLENDBK_MASTER", "CUSTLENDBK_DETAIL"},
                  "LEND",
                  "LENDECORDCOUNT",
                  "借出",
                  "還入"};

// Columns that change sign in the return half of a listing. Unit prices are left out, so 3 pieces
// returned at 10 show as -3, 10 and -30.
const QSet<QString> kReturned{"V_QTY", "AMT", "V_GIVE_QTY", "QTY", "GIVE_QTY"};

// Both halves of the listing's UNION use this list, which keeps their columns matched by position.
// The sort clause names positions too, so moving a leading column changes the sort.
Columns columnsOf(Shape shape, const Side& s)
{
    if (shape == Shape::Daily)
        return Columns{"a.BILL_DATE", "a.MASTERBILLID", "b.KEYINTIME", "a.FLAG", "a." + s.party, "a." + s.partyName} +
               headerBody(s, false) + Columns{"b.TEMPPRODID"} + lineBody() + Columns{"b.BK_DATE", "b.PRFS"};
    return Columns{"a." + s.party, "b.TEMPPRODID",  "a.MASTERBILLID",  "a.BILL_DATE",
                   "a.FLAG",       "a.EMPLOYEE_ID", "a.EMPLOYEE_NAME", "a." + s.partyName} +
           headerBody(s, true) + headerAudit() + Columns{"b.KEYINTIME"} + lineBody() + lineTail(s, true);
}

/// The listings: loan lines and return lines of the period, returns negated.
core::RunStatement listing(const Loans& l, Shape shape, const QSet<QString>& negated)
{
    // shape and negated are copied because the closure runs after listing() has returned.
    return [&l, shape, negated](const ReportRun& run) {
        const Side& s = l.side;
        auto part = [&](const Documents& d, const QSet<QString>& signs) {
            core::ReportConditions where;
            run.period(where, "a.BILL_DATE");
            // The ranges read here match the panels loanReport offers: stock for Daily, party and
            // product for the other two shapes.
            if (shape == Shape::Daily) {
                run.range(where, ReportPanel::Stock, "a.STOCK_ID");
            } else {
                run.range(where, s.panel, "a." + s.party);
                run.range(where, ReportPanel::Product, "b.PROD_ID");
            }
            return where.statement(joinedHead(selectList(columnsOf(shape, s), signs), d));
        };
        // The sort follows the joined halves, so loans and returns are ordered together. "2,1"
        // means TEMPPRODID, then the party code. The first sort column is also the layout's group
        // column, which keeps a group's rows together.
        core::ReportStatement st = part(l.loans, {}).joined(" UNION ", part(l.returns, negated));
        st.sql += shape == Shape::Daily     ? " ORDER BY 1,2,3"
                  : shape == Shape::ByParty ? " ORDER BY 1,2"
                                            : " ORDER BY 2,1";
        return st;
    };
}

/// The summaries: per pair of party and product with a loan up to the end, what was out at the start,
/// lent and returned in the period, and out at the end.
core::RunStatement summary(const Loans& l, Shape shape)
{
    return [&l, shape](const ReportRun& run) {
        const Side& s = l.side;
        // One conditions object serves the whole statement: the text bind returns for a date is
        // put into several subqueries.
        core::ReportConditions w;
        // A blank start has nothing before it; a blank end leaves the period open.
        const QString before = core::isBlankDate(run.iniDate) ? "1=0" : "BILL_DATE < " + w.bind(run.iniDate);
        const QString within = run.periodPiece(w, "BILL_DATE");
        const QString end = core::isBlankDate(run.endDate) ? QString() : w.bind(run.endDate);
        // The column is a parameter because the subqueries mean their own table's BILL_DATE, while
        // the outer query needs the a. prefix.
        auto upToEnd = [&](const QString& column) { return end.isEmpty() ? "1=1" : column + " <= " + end; };
        // Builds a subquery tied to the outer row by product and party. It reads the detail table
        // alone, so it tests the dates on the detail lines, not the master's as the listings do.
        auto sum = [&](const Documents& d, const QString& dates) {
            return QStringLiteral("(SELECT %1 FROM %2 WHERE PROD_ID = a.PROD_ID AND %3 = a.%3 AND %4)")
                .arg(sumOrZero("QTY"), d.detail, s.party, dates);
        };
        const bool byParty = shape == Shape::SummaryByParty;
        const QString keys = byParty ? "a." + s.party + ", a.PROD_ID" : "a.PROD_ID, a." + s.party;
        // The first arg call fills %1 to %9, the second %10 to %12. With 10 lent before the start,
        // 5 lent and 4 returned in the period, BEFORE is 10 - 0 = 10, THIS is 5, its BK column 4
        // and TOTAL 15 - 4 = 11. The count covers loan lines up to the end, including those before
        // the period, but no return lines.
        const QString head =
            QStringLiteral("SELECT %1, (SELECT CORP_NAME FROM %2 WHERE CORP_ID = a.%3) AS CORP_NAME, (SELECT PROD_NAME "
                           "FROM PRODUCT WHERE PROD_ID = a.PROD_ID) AS PROD_NAME, %4 - %5 AS BEFORE_%6, %7 AS THIS_%6, "
                           "%8 AS THIS_%6BK, %9 - %10 AS TOTAL_%6, COUNT(*) AS %11 FROM %12 a WHERE ")
                .arg(keys, s.partyTable, s.party, sum(l.loans, before), sum(l.returns, before), l.word,
                     sum(l.loans, within), sum(l.returns, within), sum(l.loans, upToEnd("BILL_DATE")))
                .arg(sum(l.returns, upToEnd("BILL_DATE")), l.count, l.loans.detail) +
            upToEnd("a.BILL_DATE");
        if (byParty)
            run.range(w, s.panel, "a." + s.party);
        else
            run.range(w, ReportPanel::Product, "a.PROD_ID");
        return w.statement(head, "GROUP BY a." + s.party + ", a.PROD_ID ORDER BY 1,2");
    };
}

core::ReportDescription loanReport(const Loans& l, Shape shape, const char* number, const char* title)
{
    const Side& s = l.side;
    const auto party = rangeHeader(core::header::Filter1, s.panel, s.label + "區間:");
    const auto product = rangeHeader(core::header::Filter1, ReportPanel::Product, "商品區間:");
    // Party and product lines are both built for Filter1; this gives a copy moved to Filter2, so
    // either can come first.
    auto second = [](core::HeaderField f) {
        f.field = core::header::Filter2;
        return f;
    };
    std::vector<core::HeaderField> header{fixedHeader(core::header::Title, title), periodHeader()};
    std::vector<ReportPanel> panels;
    core::RunStatement rows;
    core::ReportLayout layout;
    // Shared by the two detailed listings, which put a width of 56 in front: 24 + 32 for the
    // product, or 56 for the party name. With the 134 here both come to 190, as the other shapes
    // do.
    const std::vector<core::ReportColumn> lineColumns{
        {"BILL_DATE", "日期", 20},
        {"MASTERBILLID", "單據編號", 28},
        {"FLAG", "單別", 16},
        {"V_QTY", "數量", 16, ColumnKind::Quantity, true},
        {"V_UNIT", "單位", 10},
        {"V_PRICE", "單價", 20, ColumnKind::Price},
        {"AMT", "金額", 24, ColumnKind::Amount, true},
    };
    switch (shape) {
    case Shape::Daily:
        panels = {ReportPanel::Stock};
        header.push_back(rangeHeader(core::header::Filter1, ReportPanel::Stock, "分倉區間: "));
        rows = listing(l, shape, kReturned);
        layout = {.columns = {{"MASTERBILLID", "單據編號", 28},
                              {"FLAG", "單別", 16},
                              {s.partyName, s.label + "名稱", 30},
                              {"TEMPPRODID", "品號", 24},
                              {"V_NAME", "品名", 34},
                              {"V_QTY", "數量", 16, ColumnKind::Quantity},
                              {"V_UNIT", "單位", 10},
                              {"AMT", "金額", 32, ColumnKind::Amount, true}},
                  .groups = {{"BILL_DATE", "日期", {}}}};
        break;
    case Shape::ByParty:
    case Shape::ByProduct: {
        panels = {s.panel, ReportPanel::Product};
        const bool byParty = shape == Shape::ByParty;
        header.push_back(byParty ? party : product);
        header.push_back(second(byParty ? product : party));
        // Only the supplier side's by-product listing turns a return's tax and totals negative too.
        QSet<QString> negated = kReturned;
        if (!byParty && &s == &kSupplierSide)
            negated += {"TAX_AMT", "NET_PRICE", "TOT_PRICE", "TOT_AMT"};
        rows = listing(l, shape, negated);
        layout.columns = lineColumns;
        if (byParty) {
            layout.columns.insert(layout.columns.begin(), {{"TEMPPRODID", "品號", 24}, {"V_NAME", "品名", 32}});
            layout.groups = {{s.party, s.label, s.partyName}};
        } else {
            layout.columns.insert(layout.columns.begin(), {s.partyName, s.label + "名稱", 56});
            layout.groups = {{"TEMPPRODID", "品號", "V_NAME"}};
        }
        break;
    }
    case Shape::SummaryByParty:
    case Shape::SummaryByProduct: {
        const bool byParty = shape == Shape::SummaryByParty;
        panels = {byParty ? s.panel : ReportPanel::Product};
        header.push_back(byParty ? party : product);
        rows = summary(l, shape);
        // The four quantities carry the closing flag just in the by-product summary, where a group
        // holds a single product; by party, a group can mix products. The line count carries it in
        // both.
        const std::vector<core::ReportColumn> figures{
            {"BEFORE_" + l.word, "期初未還", 20, ColumnKind::Quantity, !byParty},
            {"THIS_" + l.word, "本期" + l.lent, 20, ColumnKind::Quantity, !byParty},
            {"THIS_" + l.word + "BK", "本期" + l.back, 20, ColumnKind::Quantity, !byParty},
            {"TOTAL_" + l.word, "期末未還", 20, ColumnKind::Quantity, !byParty},
            {l.count, "筆數", 16, ColumnKind::Quantity, true}};
        if (byParty) {
            layout.columns = {{"PROD_ID", "商品編號", 28}, {"PROD_NAME", "商品名稱", 66}};
            layout.groups = {{s.party, s.label, "CORP_NAME"}};
        } else {
            layout.columns = {{s.party, s.label + "代號", 28}, {"CORP_NAME", s.label + "名稱", 66}};
            layout.groups = {{"PROD_ID", "商品", "PROD_NAME"}};
        }
        layout.columns.insert(layout.columns.end(), figures.begin(), figures.end());
        // A summary fills one filter field, so the last of the layout's default header lines is
        // dropped. This needs that default list not to be empty.
        layout.headerLines.removeLast();
        break;
    }
    }
    return {
        .number = number,
        .title = title,
        .panels = panels,
        .rows = rows,
        .header = header,
        .layout = layout,
    };
}

} // namespace

// Both sides run through the same five shapes, so a change to one shape alters two reports.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    loanReport(kBorrowed, Shape::Daily, "1008001", "借入+還出明細日報表"),
    loanReport(kBorrowed, Shape::ByParty, "1008002", "廠商產品別借出還入明細表"),
    loanReport(kBorrowed, Shape::ByProduct, "1008003", "產品廠商別借出還入明細表"),
    loanReport(kBorrowed, Shape::SummaryByParty, "1008004", "廠商別借入還出匯總表"),
    loanReport(kBorrowed, Shape::SummaryByProduct, "1008005", "商品別借入還出匯總表"),
    loanReport(kLent, Shape::Daily, "1008011", "借出+還入明細日報表"),
    loanReport(kLent, Shape::ByParty, "1008012", "客戶產品別借出還入明細表"),
    loanReport(kLent, Shape::ByProduct, "1008013", "產品客戶別借出還入明細表"),
    loanReport(kLent, Shape::SummaryByParty, "1008014", "客戶別借出還入匯總表"),
    loanReport(kLent, Shape::SummaryByProduct, "1008015", "商品別借出還入匯總表"),
});

} // namespace reports
