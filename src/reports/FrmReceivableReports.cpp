// What customers owe and what the firm owes its suppliers over a period, from the documents' own open
// and settled amounts. SURPLUS carries the sign of its effect and is added over every kind; the
// other amounts of returns and allowances are stored positive and count against the balance.
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;
using core::ReportStatement;

const core::ReportOption kDateRule{.kind = core::ReportOption::Choice,
                                   .name = "RG_DateRule",
                                   .caption = "日期依據:",
                                   .items = {"單據日期", "帳款日期"}};

QString dateColumn(const ReportRun& run)
{
    return run.option("RG_DateRule") == "1" ? QStringLiteral("ACC_DATE") : QStringLiteral("BILL_DATE");
}

/// A kind of document of a party's balance: its number in the column names, its table, and whether
/// its amounts count against the balance.
struct Kind {
    int number;
    const char* table;
    bool against;
};

/// A figure of the statistics: its column stem, what it sums of a document, over which dates, and
/// whether SURPLUS-like (added as stored over every kind).
struct Figure {
    const char* name;
    const char* expression;
    enum Span { Before, Within, ToEnd } span;
    bool asStored;
};

/// The party side of the statistics.
struct Ledger {
    const Side& side;
    std::vector<Kind> kinds;
    std::vector<Figure> figures;
    /// The expression whose sum over `rowKinds` up to the end must not be 0 for a party to be listed.
    const char* listedBy;
    std::vector<int> rowKinds;
};

const Ledger kReceivables{
    kCustomerSide,
    {{1, "CUSTSALE_MASTER", false}, {2, "CUSTSALEBK_MASTER", true}, {3, "CUSTSALEDIS_MASTER", true}},
    {{"BEFORE_SURPLUS", "SURPLUS", Figure::Before, true},
     {"THIS_NETAMT", "TOTAL_NETAMT", Figure::Within, false},
     {"THIS_TAXAMT", "TOTAL_TAXAMT", Figure::Within, false},
     {"THIS_AMT", "COALESCE(TOTAL_SURPLUS, 0) + COALESCE(NOW_PAY, 0)", Figure::Within, false},
     {"PAYED_AMT", "COALESCE(PAYED_AMT, 0) + COALESCE(NOW_PAY, 0)", Figure::Within, false},
     {"THIS_SURPLUS", "SURPLUS", Figure::Within, true},
     {"END_SURPLUS", "SURPLUS", Figure::ToEnd, true}},
    "TOTAL_MONEY",
    {1, 2}};

const Ledger kPayables{kSupplierSide,
                       {{0, "PURCHASECOST_MASTER", false},
                        {1, "PURCHASE_MASTER", false},
                        {2, "PURCHASEBK_MASTER", true},
                        {3, "PURCHASEDIS_MASTER", true}},
                       {{"BEFORE_SURPLUS", "SURPLUS", Figure::Before, true},
                        {"THIS_AMT", "TOTAL_SURPLUS", Figure::Within, false},
                        {"PAYED_AMT", "PAYED_AMT", Figure::Within, false},
                        {"THIS_SURPLUS", "SURPLUS", Figure::Within, true},
                        {"END_SURPLUS", "SURPLUS", Figure::ToEnd, true}},
                       "TOTAL_SURPLUS",
                       {0, 1, 2}};

bool withCosts(const ReportRun& run)
{
    return run.option("CheckBoxCostInclude") == "1";
}

bool byAccountCustomer(const ReportRun& run)
{
    return run.option("RG_CustRule") == "1";
}

/// The party column of the documents: the account customer under "歸附客戶", so that its
/// sub-customers' documents count in its figures.
QString partyColumn(const Ledger& l, const ReportRun& run)
{
    return &l == &kReceivables && byAccountCustomer(run) ? QStringLiteral("CUST_CORP_IDAC") : l.side.party;
}

std::vector<Kind> kindsOf(const Ledger& l, const ReportRun& run)
{
    std::vector<Kind> kinds;
    for (const Kind& k : l.kinds)
        if (k.number != 0 || withCosts(run))
            kinds.push_back(k);
    return kinds;
}

/// Per party: each figure per kind of document and in total, summed once over the documents up to
/// the end date.
ReportStatement statistics(const Ledger& l, const ReportRun& run)
{
    core::ReportConditions w;
    const QString date = dateColumn(run), party = partyColumn(l, run);
    const std::vector<Kind> kinds = kindsOf(l, run);
    // The documents up to the end, each kind with its own bound filters.
    ReportStatement union_;
    for (const Kind& k : kinds) {
        QStringList values;
        for (const Figure& f : l.figures)
            values << QStringLiteral("%1 AS %2").arg(QLatin1String(f.expression), QLatin1String(f.name));
        core::ReportConditions own;
        const QString end =
            core::isBlankDate(run.endDate) ? QStringLiteral("1=1") : date + " <= " + own.bind(run.endDate);
        if (run.option("CheckSurplus") == "1")
            own.add("SURPLUS <> 0");
        run.range(own, ReportPanel::Project, "PROJ_ID");
        run.range(own, l.side.panel, party);
        const ReportStatement part =
            own.statement(QStringLiteral("SELECT %1 AS P, %2 AS KIND, %3 AS DT, %4, %5 AS LISTED FROM %6 WHERE %7")
                              .arg(party)
                              .arg(k.number)
                              .arg(date, values.join(", "), QLatin1String(l.listedBy), QLatin1String(k.table), end));
        union_ = union_.sql.isEmpty() ? part : union_.joined(" UNION ALL ", part);
    }
    const QString before = core::isBlankDate(run.iniDate) ? QStringLiteral("1=0") : "d.DT < " + w.bind(run.iniDate);
    const QString within = run.periodPiece(w, "d.DT");
    QStringList sums;
    for (const Figure& f : l.figures) {
        const QString when = f.span == Figure::Before ? before : f.span == Figure::Within ? within : "1=1";
        QStringList total;
        for (const Kind& k : kinds) {
            const QString sign = k.against && !f.asStored ? QStringLiteral("-") : QString();
            sums << QStringLiteral("SUM(CASE WHEN d.KIND = %1 AND %2 THEN %3d.%4 ELSE 0 END) AS %4")
                            .arg(k.number)
                            .arg(when, sign, QLatin1String(f.name)) +
                        QString::number(k.number);
            total << QStringLiteral("%1d.%2").arg(sign, QLatin1String(f.name));
        }
        sums << QStringLiteral("SUM(CASE WHEN %1 THEN CASE d.KIND %2 END ELSE 0 END) AS %3")
                    .arg(
                        when,
                        [&] {
                            QString c;
                            for (size_t i = 0; i < kinds.size(); ++i)
                                c += QStringLiteral(" WHEN %1 THEN %2").arg(kinds[i].number).arg(total[qsizetype(i)]);
                            return c;
                        }(),
                        QLatin1String(f.name));
    }
    QStringList listed;
    for (int k : l.rowKinds)
        listed << QString::number(k);
    const QString head =
        QStringLiteral("SELECT c.CORP_ID, c.CORP_NAME, t.* FROM (SELECT d.P AS PARTY, %1 FROM (").arg(sums.join(", "));
    const QString tail =
        QStringLiteral(") d GROUP BY d.P HAVING SUM(CASE WHEN d.KIND IN (%1) THEN d.LISTED ELSE 0 END) <> 0) t "
                       "INNER JOIN %2 c ON c.CORP_ID = t.PARTY ORDER BY 1")
            .arg(listed.join(','), l.side.partyTable);
    // The outer pieces' values first, then the parts' own, numbered on.
    ReportStatement outer = w.statement(head);
    return outer.joined(QString(), union_).joined(tail, ReportStatement{});
}

core::HeaderField customerRule()
{
    return {QStringLiteral("SField_5"), [](const ReportRun& run) {
                return QVariant(byAccountCustomer(run) ? QStringLiteral("帳款歸附別") : QStringLiteral("單一客戶別"));
            }};
}

std::vector<core::ReportColumn> statisticsColumns(const Ledger& l)
{
    std::vector<core::ReportColumn> columns{{"CORP_ID", l.side.label + "代號", 24},
                                            {"CORP_NAME", l.side.label + "名稱", 46}};
    const char* captions[][2] = {{"BEFORE_SURPLUS", "期初未結"},
                                 {"THIS_AMT", "本期金額"},
                                 {"PAYED_AMT", "本期已結"},
                                 {"THIS_SURPLUS", "本期未結"},
                                 {"END_SURPLUS", "期末未結"}};
    for (const auto& c : captions)
        columns.push_back({c[0], c[1], 24, ColumnKind::Amount, true});
    return columns;
}

core::ReportDescription receivableStatistics()
{
    const core::ReportLayout portrait{.columns = statisticsColumns(kReceivables),
                                      .headerLines = {"日期區間：{DBPipeline2.SField_2}",
                                                      "客戶區間：{DBPipeline2.SField_3}　{DBPipeline2.SField_5}",
                                                      "專案區間：{DBPipeline2.SField_4}"}};
    core::ReportLayout landscape = portrait;
    landscape.landscape = true;
    landscape.columns.insert(landscape.columns.begin() + 3,
                             {{"THIS_NETAMT", "本期未稅", 24, ColumnKind::Amount, true},
                              {"THIS_TAXAMT", "本期稅額", 24, ColumnKind::Amount, true}});
    return {
        .number = "1002001",
        .title = "應收帳款統計表",
        .panels = {ReportPanel::Customer, ReportPanel::Project},
        .options = {kDateRule,
                    {.kind = core::ReportOption::Choice,
                     .name = "RG_CustRule",
                     .caption = "客戶依據:",
                     .items = {"個別客戶", "歸附客戶"}},
                    {.kind = core::ReportOption::Choice, .name = "RadioGroup_Style", .items = {"直式", "橫式"}},
                    {.kind = core::ReportOption::Check, .name = "CheckSurplus", .caption = "僅未收帳"}},
        .rows = [](const ReportRun& run) { return statistics(kReceivables, run); },
        .header = {fixedHeader(core::header::Title, "應收帳款統計表"), periodHeader(),
                   rangeHeader(core::header::Filter1, ReportPanel::Customer, {}),
                   rangeHeader(core::header::Filter2, ReportPanel::Project, {}), customerRule()},
        .templateName =
            [](const ReportRun& run) {
                return run.option("RadioGroup_Style") == "1" ? QStringLiteral("1002001_1") : QStringLiteral("1002001");
            },
        .layout = portrait,
        .variants = {{"1002001_1", landscape}},
    };
}

core::ReportDescription payableStatistics()
{
    return {
        .number = "1001001",
        .title = "應付帳款統計表",
        .panels = {ReportPanel::Supplier},
        .options = {kDateRule,
                    {.kind = core::ReportOption::Check, .name = "CheckBoxCostInclude", .caption = "包含進項費用憑證"}},
        .rows = [](const ReportRun& run) { return statistics(kPayables, run); },
        .header = {{core::header::Title,
                    [](const ReportRun& run) {
                        return QVariant(withCosts(run) ? QStringLiteral("應付帳款(既費用)統計表")
                                                       : QStringLiteral("應付帳款統計表"));
                    }},
                   periodHeader(),
                   rangeHeader(core::header::Filter1, ReportPanel::Supplier, {})},
        .layout = {.columns = statisticsColumns(kPayables),
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "廠商區間：{DBPipeline2.SField_3}"}},
    };
}

} // namespace

TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    payableStatistics(),
    receivableStatistics(),
});

} // namespace reports
