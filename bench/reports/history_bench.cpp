// Old data against this month's work: the reports whose rows are the open documents, and a period's
// listing, on a database of a year's documents, and on the same database with five earlier years of
// settled documents added. The year: 100,000 sales of two lines over 2024 with 5,000 returns and
// 2,000 allowances, every fifth sale settled, the rest open; the history: 160,000 sales of two lines
// over 2019 to 2023, all settled (107,000 documents, then 267,000). Both are made once from the
// shared scale database and kept, forced writes on as shipped; the benchmark only reads them.
// Each report's statement is fetched whole on both, warm, in alternating rounds; the figure is the
// median with history over the median without, the worst of the reports on the last line. The same
// ratio in processor time is printed beside it: on a machine others share, wall time is mostly theirs.
// Usage: bench_report_history [report number ...]; without one, the receivables aging, the
// receivables statistics and summary, and the year's sales listing by customer and product.
#include "BareStatement.h"
#include "ScaleData.h"

#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const char* const kReports[] = {"1002006", "1002001", "1002002", "1006002"};
constexpr double kTarget = 1.1;
const int kRounds = std::max(
    1, qEnvironmentVariableIsSet("TALLYVO_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("TALLYVO_BENCH_ROUNDS") : 5);

/// `count` documents of `lines` lines in `stem`, dated over `days` days from `from`, numbered from
/// `first`; each open for its whole amount when `open`, else settled.
void fillDocuments(db::Connection& c, const char* stem, const char* code, int first, int count, int lines,
                   const char* from, int days, bool open)
{
    const bool against = QByteArray(stem) != "CUSTSALE";
    c.exec(QStringLiteral(
               "EXECUTE BLOCK AS DECLARE I INTEGER = %5; DECLARE L INTEGER; DECLARE D VARCHAR(10); DECLARE N "
               "VARCHAR(20); DECLARE C VARCHAR(20); DECLARE P VARCHAR(20); DECLARE X DATE; BEGIN"
               "  WHILE (I < %5 + %2) DO BEGIN"
               "    X = DATEADD(DAY, MOD(:I * 7, %7), DATE '%6');"
               "    D = EXTRACT(YEAR FROM X) || '/' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '/' || LPAD(EXTRACT(DAY "
               "FROM X), 2, '0');"
               "    N = '%3' || REPLACE(D, '/', '') || LPAD(:I, 7, '0');"
               "    C = 'C' || LPAD(MOD(:I * 13, 30000), 6, '0');"
               "    INSERT INTO %1_MASTER (MASTERBILLID, BILL_DATE, ACC_DATE, FLAG, CUST_CORP_ID, CUST_CORP_NAME, "
               "STOCK_ID, MONEY_ID, MONEY_RATE, TAX_FLAG, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_MONEY, TOTAL_SURPLUS, "
               "PAYED_AMT, SURPLUS, NOW_PAY) VALUES (:N, :D, :D, '%3', :C, '客戶公司', 'S1', 'NTD', 1, '0', 100, 5, "
               "105, 105, %8, %9, 0);"
               "    L = 0;"
               "    WHILE (L < %4) DO BEGIN"
               "      P = 'P' || LPAD(MOD(:I * 31 + :L * 17, 100000), 6, '0');"
               "      INSERT INTO %1_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_NAME, V_QTY, V_UNIT, B_PRICE, "
               "U_DIS, V_PRICE, AMT, MONEY_ID, MONEY_RATE, TAX_FLAG, TAX_AMT, NET_PRICE, TOT_PRICE, TOT_AMT, "
               "PROD_ID, PROD_NAME, UNIT_ID, PD_ITEMID, PACK_QTY, QTY, GIVE_QTY, BILL_DATE, STOCK_ID, "
               "CUST_CORP_ID) VALUES (:N, '2024' || LPAD(:L, 13, '0'), :P, '商品名稱', 1 + MOD(:I, 5), 'PCS', 50, "
               "100, 50, 50 * (1 + MOD(:I, 5)), 'NTD', 1, '0', 2.5, 50, 52.5, 52.5 * (1 + MOD(:I, 5)), :P, "
               "'商品名稱', 'PCS', 'C' || MOD(:I, 50), 1, 1 + MOD(:I, 5), 0, :D, 'S1', :C);"
               "      L = L + 1;"
               "    END"
               "    I = I + 1;"
               "  END "
               "END")
               .arg(QLatin1String(stem))
               .arg(count)
               .arg(QLatin1String(code))
               .arg(lines)
               .arg(first)
               .arg(QLatin1String(from))
               .arg(days)
               .arg(open ? QStringLiteral("0") : QStringLiteral("105"))
               .arg(open ? (against ? QStringLiteral("-105") : QStringLiteral("105")) : QStringLiteral("0")));
}

/// The year: sales, returns and allowances of 2024, open, then every fifth sale settled.
void fillYear(db::Connection& c)
{
    fillDocuments(c, "CUSTSALE", "BC", 0, 100000, 2, "2024-01-01", 366, true);
    fillDocuments(c, "CUSTSALEBK", "BD", 0, 5000, 1, "2024-01-01", 366, true);
    fillDocuments(c, "CUSTSALEDIS", "BE", 0, 2000, 1, "2024-01-01", 366, true);
    c.exec(QStringLiteral("UPDATE CUSTSALE_MASTER SET SURPLUS = 0, PAYED_AMT = 105 WHERE MOD(CAST(RIGHT(MASTERBILLID, "
                          "7) AS INTEGER), 5) = 0"));
}

/// The history: five earlier years of settled sales.
void fillHistory(db::Connection& c)
{
    fillDocuments(c, "CUSTSALE", "BC", 100000, 160000, 2, "2019-01-01", 1826, false);
}

/// The year 2024; the aging at its last day.
core::ReportRun yearRun()
{
    core::ReportRun run;
    run.iniDate = QStringLiteral("2024/01/01");
    run.endDate = QStringLiteral("2024/12/31");
    run.options.insert(QStringLiteral("ED_BaseDate"), run.endDate);
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// A report's statement fetched whole: milliseconds of wall time, and of this process's processor time
/// (the engine runs in the process, so that is what the statement costs whatever else the shared
/// machine runs; the reads from the system's cache count in it, waits for other work do not).
struct Timing {
    double wall, processor;
};

Timing timed(db::Connection& c, const core::ReportDescription& report, const core::ReportRun& run, int& rows)
{
    const std::clock_t start = std::clock();
    const double wall = benchdata::bareStatement(c, report, run, rows);
    return {wall, double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC};
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QCoreApplication app(argc, argv);
    QStringList numbers = app.arguments().mid(1);
    if (numbers.isEmpty())
        for (const char* n : kReports)
            numbers << QString::fromLatin1(n);

    // The fills name base columns only: a kept file is upgraded at each use, not made again.
    const QString year = benchdata::kept(QStringLiteral("history-year"), benchdata::scaleBase(), fillYear);
    const QString withHistory = benchdata::kept(QStringLiteral("history-more"), year, fillHistory);
    db::Connection now(benchdata::paramsFor(year)), old(benchdata::paramsFor(withHistory));
    now.open();
    old.open();
    const auto documents = [](db::Connection& c) {
        return c
            .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM CUSTSALE_MASTER) + (SELECT COUNT(*) FROM "
                                   "CUSTSALEBK_MASTER) + (SELECT COUNT(*) FROM CUSTSALEDIS_MASTER) FROM RDB$DATABASE"))
            .toInt();
    };
    std::printf("%s; a year of documents (%d, kept as %s) against it with five settled years beside it (%d, kept as "
                "%s)\n",
                qPrintable(benchdata::load()), documents(now), qPrintable(year), documents(old),
                qPrintable(withHistory));

    double worst = 0, worstCpu = 0;
    for (const QString& number : numbers) {
        const core::ReportDescription* report = core::findReport(number);
        if (!report) {
            std::printf("no report %s\n", qPrintable(number));
            return 2;
        }
        const core::ReportRun run = yearRun();
        int rowsNow = 0, rowsOld = 0;
        // A first read of each brings its pages in; the rounds are warm.
        benchdata::bareStatement(now, *report, run, rowsNow);
        benchdata::bareStatement(old, *report, run, rowsOld);
        if (rowsNow == 0 || rowsNow != rowsOld) {
            std::printf("%s %s gives %d rows without history and %d with it: no figure\n", qPrintable(number),
                        qPrintable(report->title), rowsNow, rowsOld);
            return 2;
        }
        std::vector<double> nowMs, oldMs, nowCpu, oldCpu;
        const auto round = [&](db::Connection& c, int& rows, std::vector<double>& ms, std::vector<double>& cpu) {
            const Timing t = timed(c, *report, run, rows);
            ms.push_back(t.wall);
            cpu.push_back(t.processor);
        };
        for (int i = 0; i < kRounds; ++i) {
            if (i % 2) {
                round(old, rowsOld, oldMs, oldCpu);
                round(now, rowsNow, nowMs, nowCpu);
            } else {
                round(now, rowsNow, nowMs, nowCpu);
                round(old, rowsOld, oldMs, oldCpu);
            }
        }
        const double ratio = median(oldMs) / median(nowMs), cpuRatio = median(oldCpu) / median(nowCpu);
        std::printf("%s %s, %d rows: %.0f ms on the year, %.0f ms with the settled years beside it, x%.2f; processor "
                    "time %.0f ms and %.0f ms, x%.2f\n",
                    qPrintable(number), qPrintable(report->title), rowsNow, median(nowMs), median(oldMs), ratio,
                    median(nowCpu), median(oldCpu), cpuRatio);
        worst = std::max(worst, ratio);
        worstCpu = std::max(worstCpu, cpuRatio);
    }
    std::printf("%s; with five settled years added, the slowest growth of a report: x%.2f (target <= %.1f; in "
                "processor time x%.2f)\n",
                qPrintable(benchdata::load()), worst, kTarget, worstCpu);
    return worst <= kTarget ? 0 : 1;
}
