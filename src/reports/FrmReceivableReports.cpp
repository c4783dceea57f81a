// What customers owe, also by salesperson, and what the firm owes its suppliers over a period, from the
// documents' own open and settled amounts. SURPLUS carries the sign of its effect and is added over every kind; the
// other amounts of returns and allowances are stored positive and count against the balance. Every amount is shown
// local, each document's at its own rate: parties of several currencies add up, and the figures agree with the
// receivable and payable accounts of the books.
#include "core/LocalMoney.h"
#include "core/report/ReportForm.h"
#include "core/upgrade/Indexes.h"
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
    /// The party master's code and name columns.
    const char* key = "CORP_ID";
    const char* name = "CORP_NAME";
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

/// The salesperson recorded on each sales-side document, as the party of its receivable.
const Side kEmployeeSide{QStringLiteral("EMPLOYEE_ID"), QStringLiteral("EMPLOYEE_NAME"), {},
                         QStringLiteral("EMPLOYEE"),    ReportPanel::Employee,           QStringLiteral("業務")};
const Ledger kSalespeople{kEmployeeSide, kReceivables.kinds, kReceivables.figures, "TOTAL_MONEY",
                          {1, 2},        "EMPLOYEE_ID",      "EMPLOYEE_NAME"};

/// `amount` of a document of kind `k` (its table aliased `alias`) in the local currency, at the
/// decimals its side's totals are booked at.
QString local(const Kind& k, const QString& amount, const QString& alias = {})
{
    const int decimals = QByteArray(k.table).startsWith("CUST") ? core::iSal_totdot : core::iIn_totdot;
    return core::localAmountSql(QLatin1Char('(') + amount + QLatin1Char(')'), alias + QStringLiteral("MONEY_RATE"),
                                decimals);
}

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

/// The documents of a party's figures in one table: those of the period, and before it only those
/// still open, the only ones a balance brought forward adds. The open ones are found through their
/// own index, so a settled history is not read again at every run; a party whose every earlier
/// document is settled and who has none in the period has nothing to show and is not listed.
QString balanceDocuments(const QString& date, const ReportRun& run, core::ReportConditions& own)
{
    if (core::isBlankDate(run.iniDate))
        return core::isBlankDate(run.endDate) ? QStringLiteral("1=1") : date + " <= " + own.bind(run.endDate);
    const QString within = run.periodPiece(own, date);
    return QStringLiteral("(%1 OR %2 < %3)").arg(within, core::openDocumentDate(date), own.bind(run.iniDate));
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
            values << QStringLiteral("%1 AS %2").arg(local(k, QLatin1String(f.expression)), QLatin1String(f.name));
        core::ReportConditions own;
        const QString end = balanceDocuments(date, run, own);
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
    const QString head = QStringLiteral("SELECT c.%1, c.%2, t.* FROM (SELECT d.P AS PARTY, %3 FROM (")
                             .arg(QLatin1String(l.key), QLatin1String(l.name), sums.join(", "));
    const QString tail =
        QStringLiteral(") d GROUP BY d.P HAVING SUM(CASE WHEN d.KIND IN (%1) THEN d.LISTED ELSE 0 END) <> 0) t "
                       "INNER JOIN %2 c ON c.%3 = t.PARTY ORDER BY 1")
            .arg(listed.join(','), l.side.partyTable, QLatin1String(l.key));
    // The outer pieces' values first, then the parts' own, numbered on.
    ReportStatement outer = w.statement(head);
    return outer.joined(QString(), union_).joined(tail, ReportStatement{});
}

// --- summaries and details: one row per document or per document line ---------------------------------

/// A select list whose repeated names are told apart as the data layer tells them apart ("_1"), so
/// that it can stand in a derived table.
class SelectList {
  public:
    void add(const QString& expression, const QString& name)
    {
        QString unique = name;
        for (int n = 1; m_names.contains(unique); ++n)
            unique = name + QStringLiteral("_%1").arg(n);
        m_names << unique;
        m_items << expression + QStringLiteral(" AS ") + unique;
    }
    QString text() const { return m_items.join(QStringLiteral(", ")); }

  private:
    QStringList m_names, m_items;
};

/// The header amounts that a return or an allowance holds positive and a listing shows against the
/// balance; SURPLUS is stored with its sign.
const QStringList kHeaderAmounts{"TOTAL_NETAMT", "TOTAL_TAXAMT", "TOTAL_TOTAMT", "TOTAL_DISCOUNT", "TOTAL_DISTAX",
                                 "TOTAL_MONEY",  "NOW_PAY",      "PAYED_AMT",    "TOTAL_SURPLUS"};

/// A header amount of a listed document, local, counted against where `k` is a return or an allowance.
QString signedColumn(const Kind& k, const QString& column)
{
    return local(k, k.against ? QStringLiteral("-a.") + column : QStringLiteral("a.") + column, QStringLiteral("a."));
}

/// The document header's columns of a listing, from MASTERBILLID to MONEY_RATE.
void headerColumns(SelectList& s, const Ledger& l, const Kind& k, const ReportRun& run, bool receivableSummary)
{
    const bool customers = &l == &kReceivables;
    s.add("a.MASTERBILLID", "MASTERBILLID");
    if (receivableSummary) {
        s.add("a.BILL_DATE", "BILL_DATE");
        s.add("a.ACC_DATE", "ACC_DATE");
    } else {
        s.add("a." + dateColumn(run), dateColumn(run));
    }
    s.add("a.FLAG", "FLAG");
    s.add("a." + l.side.party, l.side.party);
    if (customers)
        s.add("a.CUST_CORP_IDAC", "CUST_CORP_IDAC");
    s.add("a." + l.side.partyName, l.side.partyName);
    for (const char* c : {"TAX_FLAG", "SOURCE_TYPE", "SOURCE_ID"})
        s.add(QStringLiteral("a.") + c, c);
    for (const QString& c : kHeaderAmounts)
        s.add(signedColumn(k, c), c);
    s.add(local(k, QStringLiteral("a.SURPLUS"), QStringLiteral("a.")), QStringLiteral("SURPLUS"));
    for (const char* c : {"STOCK_ID", "STOCK_NAME", "NOTE", "FR_FLAG", "FR_NAME", "FR_ADDRESS", "FR_PHONE",
                          "INVOICE_CLASS", "INVOICE_DATE", "INVOICE_NUM", "BILL_KIND", "ACC_DATE", "PROJ_ID"})
        s.add(QStringLiteral("a.") + c, c);
    if (receivableSummary)
        s.add("(SELECT FIRST 1 PROJ_NAME FROM PROJ_ITEM WHERE PROJ_ID = a.PROJ_ID)", "PROJ_NAME");
    s.add("a.DEPART_ID", "DEPART_ID");
    if (!customers)
        s.add("a.SUPP_CORP_IDAC", "SUPP_CORP_IDAC");
    for (const char* c : {"SECBILLID", "AGREE_YN", "MONEY_ID", "MONEY_NAME", "MONEY_RATE"})
        s.add(QStringLiteral("a.") + c, c);
    if (receivableSummary) {
        s.add("a.EMPLOYEE_ID", "EMPLOYEE_ID");
        s.add("a.EMPLOYEE_NAME", "EMPLOYEE_NAME");
    }
}

/// The amounts and the prices of a line, shown local at its document's rate; the prices keep their decimals.
const QStringList kLineAmounts{"AMT", "TAX_AMT", "TOT_AMT"};
const QStringList kLinePrices{"B_PRICE", "V_PRICE", "NET_PRICE", "TOT_PRICE"};

/// The line's columns of a detail listing. A return's quantity and amount count against the balance;
/// an allowance moves no goods, so its quantity is 0 and its amount counts against.
void lineColumns(SelectList& s, const Kind& k)
{
    const bool allowance = k.number == 3;
    for (const char* c :
         {"TEMPPRODID", "V_NAME",       "V_QTY",       "V_UNIT",     "B_PRICE",   "U_DIS",      "V_PRICE",
          "AMT",        "MONEY_ID",     "MONEY_RATE",  "TAX_FLAG",   "TAX_KIND",  "TAX_AMT",    "NET_PRICE",
          "TOT_PRICE",  "TOT_AMT",      "V_GIVE_QTY",  "REMARK",     "PD_SERNO",  "PH_NO",      "PACK_REMARK",
          "PROD_ID",    "PROD_BARCODE", "PROD_NAME",   "PROD_SCALE", "UNIT_ID",   "STK_QTY_YN", "PD_ITEMID",
          "SALE_PRICE", "PACK_QTY",     "QTY",         "GIVE_QTY",   "U_V_PRICE", "U_TAX_FLAG", "U_TAX_KIND",
          "U_SAL_TAX",  "U_NET_PRICE",  "U_TOT_PRICE", "BK_DATE",    "PRFS"}) {
        const QString name = QLatin1String(c);
        const QString column = (k.against && (name == "V_QTY" || name == "AMT") ? "-b." : "b.") + name;
        if (allowance && name == "V_QTY")
            s.add("CAST(0 AS DOUBLE PRECISION)", name);
        else if (kLineAmounts.contains(name))
            s.add(local(k, column, QStringLiteral("a.")), name);
        else if (kLinePrices.contains(name))
            s.add(core::localAmountSql(column, QStringLiteral("a.MONEY_RATE")), name);
        else
            s.add(column, name);
    }
}

/// Per party (the documents' party column under the customer rule): the figures summed over its
/// documents up to the end date, each kind's non-stored figures counted against where it is a return
/// or an allowance. Restricted by the project panel where `byProject`. Documents without a party are
/// keyed '' and count nothing, so that every listed document finds its row (see figuresJoin).
ReportStatement partyFigures(const Ledger& l, const std::vector<Figure>& figures, const ReportRun& run, bool byProject)
{
    core::ReportConditions w;
    const QString date = dateColumn(run), party = partyColumn(l, run);
    // Each span's values are bound where the statement first names it, and only then: a value bound
    // but not named cannot be given to the statement.
    QString before, within;
    const auto when = [&](Figure::Span span) {
        if (span == Figure::Before && before.isNull())
            before = core::isBlankDate(run.iniDate) ? QStringLiteral("1=0") : "d.DT < " + w.bind(run.iniDate);
        else if (span == Figure::Within && within.isNull())
            within = run.periodPiece(w, "d.DT");
        return span == Figure::Before ? before : span == Figure::Within ? within : QStringLiteral("1=1");
    };
    QStringList sums;
    for (const Figure& f : figures)
        sums << QStringLiteral("SUM(CASE WHEN %1 THEN d.%2 ELSE 0 END) AS %2").arg(when(f.span), QLatin1String(f.name));
    ReportStatement out = w.statement(QStringLiteral("SELECT d.P AS PARTY, %1 FROM (").arg(sums.join(", ")));
    bool first = true;
    for (const Kind& k : kindsOf(l, run)) {
        QStringList values;
        for (const Figure& f : figures)
            values << QStringLiteral("IIF(%1 IS NULL, 0, %2(%3)) AS %4")
                          .arg(party, k.against && !f.asStored ? QStringLiteral("-") : QString(),
                               local(k, QLatin1String(f.expression)), QLatin1String(f.name));
        core::ReportConditions own;
        const QString end = balanceDocuments(date, run, own);
        if (byProject)
            run.range(own, ReportPanel::Project, "PROJ_ID");
        run.range(own, l.side.panel, party);
        out = out.joined(first ? QString() : QStringLiteral(" UNION ALL "),
                         own.statement(QStringLiteral("SELECT COALESCE(%1, '') AS P, %2 AS DT, %3 FROM %4 WHERE %5")
                                           .arg(party, date, values.join(", "), QLatin1String(k.table), end)));
        first = false;
    }
    return out.joined(QStringLiteral(") d GROUP BY d.P"), {});
}

/// `columns` of the listed `rows` (as u) beside their party's `figures` (as f), joined by the rows'
/// `party`, then `tail`. Every listed document is among the documents the figures sum (the same period,
/// party and project ranges), so an inner join keeps every row. The join's key is one no index serves,
/// so that the figures are summed once and hashed: a join the engine could follow through the party's
/// index would sum each listed row's party again, reading all of its settled history for every row.
/// Written figures first, the listed rows lead and the figures are the hashed side.
ReportStatement figuresJoin(const QString& columns, const ReportStatement& rows, const ReportStatement& figures,
                            const QString& party, const QString& tail)
{
    return ReportStatement{QStringLiteral("SELECT %1 FROM (").arg(columns), {}}
        .joined(QString(), figures)
        .joined(") f INNER JOIN (", rows)
        .joined(QStringLiteral(") u ON f.PARTY = COALESCE(u.%1, '')%2").arg(party, tail), {});
}

/// A party figure of a listed row: none where the row has no party.
QString listedFigure(const char* name, const QString& party)
{
    return QStringLiteral("IIF(u.%1 IS NULL, 0, COALESCE(f.%2, 0)) AS %2").arg(party, QLatin1String(name));
}

const std::vector<Figure> kBalances{{"BEFORE_SURPLUS", "SURPLUS", Figure::Before, true},
                                    {"END_SURPLUS", "SURPLUS", Figure::ToEnd, true}};
const std::vector<Figure> kDetailFigures{
    {"BEFORE_SURPLUS", "SURPLUS", Figure::Before, true},    {"THIS_SURPLUS", "SURPLUS", Figure::Within, true},
    {"THIS_PAYEDAMT", "PAYED_AMT", Figure::Within, false},  {"THIS_NETAMT", "TOTAL_NETAMT", Figure::Within, false},
    {"THIS_TAXAMT", "TOTAL_TAXAMT", Figure::Within, false}, {"THIS_TSURPLUS", "TOTAL_SURPLUS", Figure::Within, false},
    {"END_SURPLUS", "SURPLUS", Figure::ToEnd, true}};

bool receivable(const Ledger& l)
{
    return &l == &kReceivables;
}

/// One row per document (or per line where `lines`) of the period, with its party's figures.
ReportStatement listing(const Ledger& l, const ReportRun& run, bool lines)
{
    const bool customers = receivable(l);
    const QString date = dateColumn(run), party = partyColumn(l, run);
    const std::vector<Figure>& figures = lines ? kDetailFigures : kBalances;
    QStringList outer;
    QString joins;
    if (customers && lines) {
        // The account customer's card.
        outer << "ac.CORP_NAME AS CORP_NAME_AC"
              << "ac.CORP_TEL AS CORP_TEL_AC"
              << "ac.CORP_FAX AS CORP_FAX_AC"
              << "ac.CORP_ADDRESS AS CORP_ADDRESS_AC";
        joins = QStringLiteral(" LEFT JOIN CUSTOMER ac ON ac.CORP_ID = u.CUST_CORP_IDAC");
    }
    for (const Figure& f : figures)
        outer << listedFigure(f.name, party);
    if (customers && lines) {
        outer << "COALESCE((SELECT FIRST 1 ADVPAY FROM CUSTOMER_ACCOUNTS WHERE CORP_ID = u.CUST_CORP_IDAC), 0) AS "
                 "ADVPAY";
    } else if (customers) {
        outer << "c.*";
        joins = QStringLiteral(" LEFT JOIN CUSTOMER c ON c.CORP_ID = u.%1").arg(party);
    }
    ReportStatement rows;
    bool first = true;
    for (const Kind& k : kindsOf(l, run)) {
        if (lines && k.number == 0)
            continue; // the expense documents have no lines
        SelectList s;
        if (lines)
            s.add("b.KEYINTIME", "KEYINTIME");
        headerColumns(s, l, k, run, customers && !lines);
        if (lines)
            lineColumns(s, k);
        core::ReportConditions w;
        run.period(w, "a." + date);
        if (customers && !lines && run.option("ChkBox1") == "1")
            w.add("a.SURPLUS <> 0");
        run.range(w, l.side.panel, "a." + party);
        if (customers)
            run.range(w, ReportPanel::Project, "a.PROJ_ID");
        if (customers && !lines)
            run.range(w, ReportPanel::Employee, "a.EMPLOYEE_ID");
        const QString master = QLatin1String(k.table);
        const QString from =
            lines ? QStringLiteral("%1 a INNER JOIN %2 b ON a.MASTERBILLID = b.MASTERBILLID")
                        .arg(master, QString(master).replace(QLatin1String("_MASTER"), QLatin1String("_DETAIL")))
                  : master + QStringLiteral(" a");
        rows = rows.joined(first ? QString() : QStringLiteral(" UNION ALL "),
                           w.statement(QStringLiteral("SELECT %1 FROM %2 WHERE 1=1").arg(s.text(), from)));
        first = false;
    }
    QString order;
    if (!customers)
        order = lines ? "5, 2, 1" : "4, 3, 2";
    else if (lines)
        order = byAccountCustomer(run) ? "6, 2, 1" : "5, 2, 1";
    else if (!byAccountCustomer(run))
        order = "5, 4, 2, 1";
    else
        order = run.option("ChkBox3") == "1" ? "6, 5, 4, 2, 1" : "6, 4, 2, 1";
    return figuresJoin("u.*, " + outer.join(", "), rows, partyFigures(l, figures, run, customers), party,
                       joins + " ORDER BY " + order);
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

core::HeaderField payableTitle(const char* plain, const char* withExpenses)
{
    return {core::header::Title, [plain, withExpenses](const ReportRun& run) {
                return QVariant(QString::fromUtf8(withCosts(run) ? withExpenses : plain));
            }};
}

const QStringList kSupplierHeader{"日期區間：{DBPipeline2.SField_2}", "廠商區間：{DBPipeline2.SField_3}"};
const QStringList kCustomerHeader{"日期區間：{DBPipeline2.SField_2}",
                                  "客戶區間：{DBPipeline2.SField_3}　{DBPipeline2.SField_5}",
                                  "專案區間：{DBPipeline2.SField_4}"};

/// The printed columns of a listing of documents.
std::vector<core::ReportColumn> documentColumns(const QString& party)
{
    return {{"MASTERBILLID", "單據編號", 30},
            {"FLAG", "單別", 12},
            {party, "客戶", 20},
            {"ACC_DATE", "帳款日期", 20, ColumnKind::Date},
            {"TOTAL_NETAMT", "未稅金額", 22, ColumnKind::Amount, true},
            {"TOTAL_TAXAMT", "稅額", 18, ColumnKind::Amount, true},
            {"TOTAL_SURPLUS", "應結金額", 24, ColumnKind::Amount, true},
            {"PAYED_AMT", "已結金額", 22, ColumnKind::Amount, true},
            {"SURPLUS", "未結金額", 22, ColumnKind::Amount, true}};
}

/// The printed columns of a listing of lines.
std::vector<core::ReportColumn> lineColumnsPrinted()
{
    return {{"MASTERBILLID", "單據編號", 30},
            {"TEMPPRODID", "品號", 24},
            {"V_NAME", "品名", 44},
            {"V_QTY", "數量", 16, ColumnKind::Quantity, true},
            {"V_UNIT", "單位", 12},
            {"V_PRICE", "單價", 20, ColumnKind::Price},
            {"AMT", "金額", 24, ColumnKind::Amount, true},
            {"TAX_AMT", "稅額", 20, ColumnKind::Amount, true}};
}

core::ReportDescription payableSummary()
{
    std::vector<core::ReportColumn> columns = documentColumns("SUPP_CORP_ID");
    columns.erase(columns.begin() + 2);
    columns[0].width += 8;
    columns[1].width += 12;
    return {
        .number = "1001002",
        .title = "應付帳款簡要表",
        .panels = {ReportPanel::Supplier},
        .options = {kDateRule,
                    {.kind = core::ReportOption::Check, .name = "CheckBoxCostInclude", .caption = "包含進項費用憑證"}},
        .rows = [](const ReportRun& run) { return listing(kPayables, run, false); },
        .header = {payableTitle("應付帳款簡要表", "應付帳款(既費用)簡要表"), periodHeader(),
                   rangeHeader(core::header::Filter1, ReportPanel::Supplier, {})},
        .layout = {.columns = columns,
                   .groups = {{"SUPP_CORP_ID", "廠商", "SUPP_CORP_NAME"}},
                   .headerLines = kSupplierHeader},
    };
}

core::ReportDescription payableDetail()
{
    return {
        .number = "1001003",
        .title = "應付帳款明細表",
        .panels = {ReportPanel::Supplier},
        .options = {kDateRule},
        .rows = [](const ReportRun& run) { return listing(kPayables, run, true); },
        .header = {fixedHeader(core::header::Title, "應付帳款明細表"), periodHeader(),
                   rangeHeader(core::header::Filter1, ReportPanel::Supplier, {})},
        .layout = {.columns = lineColumnsPrinted(),
                   .groups = {{"SUPP_CORP_ID", "廠商", "SUPP_CORP_NAME"}},
                   .headerLines = kSupplierHeader},
    };
}

const core::ReportOption kCustRule{.kind = core::ReportOption::Choice,
                                   .name = "RG_CustRule",
                                   .caption = "客戶依據:",
                                   .items = {"個別客戶", "歸附客戶"}};

core::ReportDescription receivableSummary()
{
    // One page per customer; by account customer the pages are the account customers', their
    // sub-customers' documents listed together or grouped.
    std::vector<core::ReportColumn> own = documentColumns("CUST_CORP_ID");
    own.erase(own.begin() + 2);
    own[0].width += 8;
    own[1].width += 12;
    const core::ReportGroup byCustomer{"CUST_CORP_ID", "客戶", "CUST_CORP_NAME", true};
    const core::ReportGroup byAccount{"CUST_CORP_IDAC", "歸附客戶", "CORP_NAME", true};
    std::vector<core::HeaderField> header{fixedHeader(core::header::Title, "應收帳款簡要表"),
                                          periodHeader(),
                                          rangeHeader(core::header::Filter1, ReportPanel::Customer, {}),
                                          rangeHeader(core::header::Filter2, ReportPanel::Project, {}),
                                          customerRule(),
                                          rangeHeader("SField_6", ReportPanel::Employee, {})};
    QStringList headerLines = kCustomerHeader;
    headerLines << "業務區間：{DBPipeline2.SField_6}";
    const core::ReportLayout paged{.columns = own, .groups = {byCustomer}, .headerLines = headerLines};
    core::ReportLayout unpaged = paged;
    unpaged.groups[0].newPage = false;
    const core::ReportLayout account{
        .columns = documentColumns("CUST_CORP_ID"), .groups = {byAccount}, .headerLines = headerLines};
    core::ReportLayout accountUnpaged = account;
    accountUnpaged.groups[0].newPage = false;
    core::ReportLayout accountGrouped = account;
    accountGrouped.groups.push_back({"CUST_CORP_ID", "客戶", "CUST_CORP_NAME"});
    return {
        .number = "1002002",
        .title = "應收帳款簡要表",
        .panels = {ReportPanel::Customer, ReportPanel::Project, ReportPanel::Employee},
        .options =
            {kDateRule,
             kCustRule,
             {.kind = core::ReportOption::Check, .name = "ChkBox1", .caption = "未收金額為零不顯示"},
             {.kind = core::ReportOption::Check, .name = "ChkBox2", .caption = "客戶不分頁顯示"},
             {.kind = core::ReportOption::Check, .name = "ChkBox3", .caption = "子客戶分組", .shownBy = "RG_CustRule"}},
        .rows = [](const ReportRun& run) { return listing(kReceivables, run, false); },
        .header = header,
        .templateName =
            [](const ReportRun& run) {
                if (!byAccountCustomer(run))
                    return run.option("ChkBox2") == "1" ? QStringLiteral("1002002_2") : QStringLiteral("1002002");
                if (run.option("ChkBox3") == "1")
                    return QStringLiteral("1002002_3_ac");
                return run.option("ChkBox2") == "1" ? QStringLiteral("1002002_2_ac") : QStringLiteral("1002002_ac");
            },
        .layout = paged,
        .variants = {{"1002002_2", unpaged},
                     {"1002002_ac", account},
                     {"1002002_2_ac", accountUnpaged},
                     {"1002002_3_ac", accountGrouped}},
    };
}

core::ReportDescription receivableDetail()
{
    const core::ReportLayout own{.columns = lineColumnsPrinted(),
                                 .groups = {{"CUST_CORP_ID", "客戶", "CUST_CORP_NAME"}},
                                 .headerLines = kCustomerHeader};
    core::ReportLayout account = own;
    account.groups = {{"CUST_CORP_IDAC", "歸附客戶", "CORP_NAME_AC"}};
    return {
        .number = "1002003",
        .title = "應收帳款明細表",
        .panels = {ReportPanel::Customer, ReportPanel::Project},
        .options = {kDateRule, kCustRule},
        .rows = [](const ReportRun& run) { return listing(kReceivables, run, true); },
        .header = {fixedHeader(core::header::Title, "應收帳款明細表"), periodHeader(),
                   rangeHeader(core::header::Filter1, ReportPanel::Customer, {}),
                   rangeHeader(core::header::Filter2, ReportPanel::Project, {}), customerRule()},
        .templateName =
            [](const ReportRun& run) {
                return byAccountCustomer(run) ? QStringLiteral("1002003_ac") : QStringLiteral("1002003");
            },
        .layout = own,
        .variants = {{"1002003_ac", account}},
    };
}

// --- by salesperson ------------------------------------------------------------------------------------

/// Per salesperson and customer (the account customer under "歸附客戶"): the documents of the period
/// and the older ones still open bring a pair in; its balances are summed over all its documents, so
/// that by account customer they include the sub-customers' documents as the rows do. A settled
/// document before the period adds nothing, so only the open ones are read.
ReportStatement salespersonCustomers(const ReportRun& run)
{
    core::ReportConditions w;
    const QString date = dateColumn(run), party = partyColumn(kReceivables, run);
    const QString before = core::isBlankDate(run.iniDate) ? QStringLiteral("1=0") : "d.DT < " + w.bind(run.iniDate);
    const QString within = run.periodPiece(w, "d.DT");
    const QString shown = QStringLiteral("(%1 OR (%2 AND d.SURPLUS <> 0))").arg(within, before);
    ReportStatement out = w.statement(
        QStringLiteral(
            "SELECT t.EMPLOYEE_ID, (SELECT FIRST 1 EMPLOYEE_NAME FROM EMPLOYEE WHERE EMPLOYEE_ID = t.EMPLOYEE_ID) AS "
            "EMPLOYEE_NAME, t.CORP_ID, (SELECT FIRST 1 CORP_NAME FROM CUSTOMER WHERE CORP_ID = t.CORP_ID) AS "
            "CORP_NAME, t.BEFORE_SURPLUS, t.THIS_AMT, t.PAYED_AMT, t.THIS_SURPLUS, t.END_SURPLUS, t.ALL_SURPLUS FROM "
            "(SELECT d.E AS EMPLOYEE_ID, d.P AS CORP_ID, SUM(CASE WHEN %1 THEN d.SURPLUS ELSE 0 END) AS "
            "BEFORE_SURPLUS, SUM(CASE WHEN %2 THEN d.THIS_AMT ELSE 0 END) AS THIS_AMT, SUM(CASE WHEN %2 THEN "
            "d.PAYED_AMT ELSE 0 END) AS PAYED_AMT, SUM(CASE WHEN %2 THEN d.SURPLUS ELSE 0 END) AS THIS_SURPLUS, "
            "SUM(d.SURPLUS) AS END_SURPLUS, SUM(CASE WHEN %3 THEN d.SURPLUS ELSE 0 END) AS ALL_SURPLUS FROM (")
            .arg(before, within, shown));
    bool first = true;
    for (const Kind& k : kReceivables.kinds) {
        core::ReportConditions own;
        const QString end = balanceDocuments(date, run, own);
        run.range(own, ReportPanel::Employee, "EMPLOYEE_ID");
        const QString sign = k.against ? QStringLiteral("-") : QString();
        out = out.joined(first ? QString() : QStringLiteral(" UNION ALL "),
                         own.statement(QStringLiteral("SELECT EMPLOYEE_ID AS E, %1 AS P, %2 AS DT, %3 AS SURPLUS, "
                                                      "%4 AS THIS_AMT, %5 AS PAYED_AMT FROM %6 WHERE %7")
                                           .arg(party, date, local(k, QStringLiteral("SURPLUS")),
                                                local(k, sign + "(COALESCE(TOTAL_SURPLUS, 0) + COALESCE(NOW_PAY, 0))"),
                                                local(k, sign + "(COALESCE(PAYED_AMT, 0) + COALESCE(NOW_PAY, 0))"),
                                                QLatin1String(k.table), end)));
        first = false;
    }
    return out.joined(QStringLiteral(") d GROUP BY d.E, d.P HAVING SUM(CASE WHEN %1 THEN 1 ELSE 0 END) > 0) t "
                                     "ORDER BY 1, 3")
                          .arg(shown),
                      {});
}

/// The period's documents per salesperson and customer, with the customer's balances over all
/// salespeople.
ReportStatement salespersonDocuments(const ReportRun& run)
{
    const QString party = QStringLiteral("CUST_CORP_ID");
    ReportStatement rows;
    bool first = true;
    for (const Kind& k : kReceivables.kinds) {
        SelectList s;
        for (const char* c : {"EMPLOYEE_ID", "EMPLOYEE_NAME", "CUST_CORP_ID", "CUST_CORP_NAME", "MASTERBILLID",
                              "BILL_DATE", "FLAG", "TAX_FLAG", "SOURCE_TYPE", "SOURCE_ID"})
            s.add(QStringLiteral("a.") + c, c);
        for (const QString& c : kHeaderAmounts)
            s.add(signedColumn(k, c), c);
        s.add(local(k, QStringLiteral("a.SURPLUS"), QStringLiteral("a.")), QStringLiteral("SURPLUS"));
        for (const char* c :
             {"STOCK_ID",       "STOCK_NAME",   "NOTE",        "FR_FLAG",   "FR_NAME",    "FR_ADDRESS", "FR_PHONE",
              "INVOICE_CLASS",  "INVOICE_DATE", "INVOICE_NUM", "BILL_KIND", "ACC_DATE",   "PROJ_ID",    "DEPART_ID",
              "CUST_CORP_IDAC", "SECBILLID",    "AGREE_YN",    "MONEY_ID",  "MONEY_NAME", "MONEY_RATE"})
            s.add(QStringLiteral("a.") + c, c);
        core::ReportConditions w;
        run.period(w, "a." + dateColumn(run));
        run.range(w, ReportPanel::Employee, "a.EMPLOYEE_ID");
        rows = rows.joined(
            first ? QString() : QStringLiteral(" UNION ALL "),
            w.statement(QStringLiteral("SELECT %1 FROM %2 a WHERE 1=1").arg(s.text(), QLatin1String(k.table))));
        first = false;
    }
    return figuresJoin(QStringLiteral("u.*, %1, %2, c.*")
                           .arg(listedFigure("BEFORE_SURPLUS", party), listedFigure("END_SURPLUS", party)),
                       rows, partyFigures(kReceivables, kBalances, run, false), party,
                       QStringLiteral(" LEFT JOIN CUSTOMER c ON c.CORP_ID = u.CUST_CORP_ID ORDER BY 1, 3, 5"));
}

const QStringList kEmployeeHeader{"日期區間：{DBPipeline2.SField_2}", "業務區間：{DBPipeline2.SField_3}"};

std::vector<core::HeaderField> salespersonHeader(const QString& title)
{
    return {fixedHeader(core::header::Title, title), periodHeader(),
            rangeHeader(core::header::Filter1, ReportPanel::Employee, {})};
}

core::ReportDescription salespersonTotals()
{
    const QString title = "業務員應收帳款彙總表";
    return {
        .number = "1002007",
        .title = title,
        .panels = {ReportPanel::Employee},
        .options = {kDateRule},
        .rows = [](const ReportRun& run) { return statistics(kSalespeople, run); },
        .header = salespersonHeader(title),
        .layout = {.columns = {{"EMPLOYEE_ID", "業務代號", 20},
                               {"EMPLOYEE_NAME", "業務名稱", 26},
                               {"BEFORE_SURPLUS", "期初未收", 24, ColumnKind::Amount, true},
                               {"THIS_NETAMT", "本期未稅", 24, ColumnKind::Amount, true},
                               {"THIS_AMT", "本期應收", 24, ColumnKind::Amount, true},
                               {"PAYED_AMT", "本期已收", 24, ColumnKind::Amount, true},
                               {"END_SURPLUS", "期末未收", 24, ColumnKind::Amount, true},
                               {"THIS_SURPLUS", "本期未收", 24, ColumnKind::Amount, true}},
                   .headerLines = kEmployeeHeader},
    };
}

core::ReportDescription salespersonStatistics()
{
    const QString title = "業務員應收帳款統計表";
    std::vector<core::HeaderField> header = salespersonHeader(title);
    header.push_back(customerRule());
    return {
        .number = "1002008",
        .title = title,
        .panels = {ReportPanel::Employee},
        .options = {kDateRule, kCustRule},
        .rows = salespersonCustomers,
        .header = header,
        .layout = {.columns = {{"CORP_ID", "客戶代號", 22},
                               {"CORP_NAME", "客戶名稱", 48},
                               {"BEFORE_SURPLUS", "期初未收", 24, ColumnKind::Amount, true},
                               {"THIS_AMT", "本期應收", 24, ColumnKind::Amount, true},
                               {"PAYED_AMT", "本期已收", 24, ColumnKind::Amount, true},
                               {"END_SURPLUS", "期末未收", 24, ColumnKind::Amount, true},
                               {"THIS_SURPLUS", "本期未收", 24, ColumnKind::Amount, true}},
                   .groups = {{"EMPLOYEE_ID", "業務", "EMPLOYEE_NAME"}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}",
                                   "業務區間：{DBPipeline2.SField_3}　{DBPipeline2.SField_5}"}},
    };
}

core::ReportDescription salespersonList()
{
    const QString title = "業務員應收帳款簡要表";
    return {
        .number = "1002009",
        .title = title,
        .panels = {ReportPanel::Employee},
        .options = {kDateRule},
        .rows = salespersonDocuments,
        .header = salespersonHeader(title),
        .layout = {.columns = {{"BILL_DATE", "日期", 20, ColumnKind::Date},
                               {"MASTERBILLID", "單據編號", 30},
                               {"CUST_CORP_ID", "客戶", 20},
                               {"FLAG", "單別", 12},
                               {"TOTAL_NETAMT", "未稅金額", 22, ColumnKind::Amount, true},
                               {"TOTAL_TAXAMT", "稅額", 18, ColumnKind::Amount, true},
                               {"TOTAL_SURPLUS", "應收金額", 24, ColumnKind::Amount, true},
                               {"PAYED_AMT", "已收金額", 22, ColumnKind::Amount, true},
                               {"SURPLUS", "未收金額", 22, ColumnKind::Amount, true}},
                   .groups = {{"EMPLOYEE_ID", "業務", "EMPLOYEE_NAME"}},
                   .headerLines = kEmployeeHeader},
    };
}

} // namespace

TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    payableStatistics(),
    payableSummary(),
    payableDetail(),
    receivableStatistics(),
    receivableSummary(),
    receivableDetail(),
    salespersonTotals(),
    salespersonStatistics(),
    salespersonList(),
});

} // namespace reports
