// Old data against this month's work: the reports whose rows are the open documents, and a period's
// listing, on a database of a year's documents, and on the same database with five earlier years of
// settled documents added. The year: 100,000 sales of two lines over 2024 with 5,000 returns and
// 2,000 allowances, every fifth sale settled, the rest open; the history: 160,000 sales of two lines
// over 2019 to 2023, all settled (107,000 documents, then 267,000). Both are made once from the
// shared scale database and kept, forced writes on as shipped; the benchmark only reads them.
// Each report's statement is fetched whole on both, cold (a new connection, the file's pages out of
// the system's cache) and warm, in alternating rounds; each figure is the median with history over
// the median without. Targeted, the worst of the reports on the last line: warm, the wall time; cold,
// the pages read from the file by the server's own count, since a cold run's wall time on a disk
// others share is mostly theirs (it is printed: same pages, it went from x0.76 to x1.17 between runs).
// The warm ratio in processor time is printed beside it for the same reason.
// The receivables reports are also run by 帳款日期 (the account date), which their own indexes serve.
// Usage: bench_report_history [report number[:acc] ...]; without one, the receivables aging, the
// receivables statistics and summary by either date and the detail by account date, and the year's
// sales listing by customer and product.
#include "BareStatement.h"
#include "ScaleData.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

const char* const kReports[] = {"1002006",     "1002001",     "1002002",    "1006002",
                                "1002001:acc", "1002002:acc", "1002003:acc"};
constexpr double kTarget = 1.1;
const int kRounds = std::max(
    1, qEnvironmentVariableIsSet("TALLYVO_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("TALLYVO_BENCH_ROUNDS") : 5);
const int kColdRounds = std::max(1, (kRounds + 1) / 2);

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

/// The year 2024, by the account date where `byAccountDate`; the aging at its last day.
core::ReportRun yearRun(bool byAccountDate)
{
    core::ReportRun run;
    run.iniDate = QStringLiteral("2024/01/01");
    run.endDate = QStringLiteral("2024/12/31");
    run.options.insert(QStringLiteral("ED_BaseDate"), run.endDate);
    run.options.insert(QStringLiteral("RG_DateRule"), byAccountDate ? QStringLiteral("1") : QStringLiteral("0"));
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

/// A kept database read by the benchmark: a connection that can be made anew, cold.
class Reader {
  public:
    explicit Reader(const QString& path) : m_path(path) { reopen(); }
    db::Connection& connection() { return *m_connection; }
    /// As after a restart: a new connection, whose engine cache starts empty, to a file whose pages are
    /// out of the system's cache.
    void reopen()
    {
        m_connection.reset();
        benchdata::dropFromSystemCache(m_path);
        m_connection = std::make_unique<db::Connection>(benchdata::paramsFor(m_path));
        m_connection->open();
    }

  private:
    QString m_path;
    std::unique_ptr<db::Connection> m_connection;
};

/// The pages this connection has read from the file since it was made, by the server's own count.
double pagesRead(db::Connection& c)
{
    // The monitoring tables are one snapshot per transaction: a new one each time.
    db::Transaction t(c);
    const double pages = c.scalar(QStringLiteral("SELECT i.MON$PAGE_READS FROM MON$ATTACHMENTS a JOIN MON$IO_STATS i "
                                                 "ON i.MON$STAT_ID = a.MON$STAT_ID WHERE a.MON$ATTACHMENT_ID = "
                                                 "CURRENT_CONNECTION"))
                             .toDouble();
    t.commit();
    return pages;
}

/// The figures of one way of running: wall and processor milliseconds on the year and with history,
/// and cold the pages read from the file.
struct Figures {
    std::vector<double> nowMs, oldMs, nowCpu, oldCpu, nowPages, oldPages;
    double ratio() const { return median(oldMs) / median(nowMs); }
    double cpuRatio() const { return median(oldCpu) / median(nowCpu); }
    double pagesRatio() const { return median(oldPages) / median(nowPages); }
};

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QCoreApplication app(argc, argv);
    QStringList cases = app.arguments().mid(1);
    if (cases.isEmpty())
        for (const char* n : kReports)
            cases << QString::fromLatin1(n);

    // The fills name base columns only: a kept file is upgraded at each use, not made again.
    const QString year = benchdata::kept(QStringLiteral("history-year"), benchdata::scaleBase(), fillYear);
    const QString withHistory = benchdata::kept(QStringLiteral("history-more"), year, fillHistory);
    Reader now(year), old(withHistory);
    const auto documents = [](db::Connection& c) {
        return c
            .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM CUSTSALE_MASTER) + (SELECT COUNT(*) FROM "
                                   "CUSTSALEBK_MASTER) + (SELECT COUNT(*) FROM CUSTSALEDIS_MASTER) FROM RDB$DATABASE"))
            .toInt();
    };
    std::printf("%s; a year of documents (%d, kept as %s) against it with five settled years beside it (%d, kept as "
                "%s)\n",
                qPrintable(benchdata::load()), documents(now.connection()), qPrintable(year),
                documents(old.connection()), qPrintable(withHistory));

    double worst = 0, worstCpu = 0, worstPages = 0;
    QString worstCase, worstPagesCase;
    for (const QString& item : cases) {
        const QString number = item.section(QLatin1Char(':'), 0, 0);
        const bool byAccountDate = item.section(QLatin1Char(':'), 1) == QLatin1String("acc");
        const core::ReportDescription* report = core::findReport(number);
        if (!report) {
            std::printf("no report %s\n", qPrintable(number));
            return 2;
        }
        const QString name =
            number + QLatin1Char(' ') + report->title + (byAccountDate ? QStringLiteral(" by 帳款日期") : QString());
        const core::ReportRun run = yearRun(byAccountDate);
        int rowsNow = 0, rowsOld = 0;
        const auto round = [&](Reader& r, int& rows, std::vector<double>& ms, std::vector<double>& cpu,
                               std::vector<double>& pages, bool cold) {
            if (cold)
                r.reopen();
            const Timing t = timed(r.connection(), *report, run, rows);
            ms.push_back(t.wall);
            cpu.push_back(t.processor);
            if (cold)
                pages.push_back(pagesRead(r.connection()));
        };
        // Alternated, so that what the shared machine does meanwhile falls on both alike.
        const auto rounds = [&](Figures& f, int count, bool cold) {
            for (int i = 0; i < count; ++i) {
                if (i % 2) {
                    round(old, rowsOld, f.oldMs, f.oldCpu, f.oldPages, cold);
                    round(now, rowsNow, f.nowMs, f.nowCpu, f.nowPages, cold);
                } else {
                    round(now, rowsNow, f.nowMs, f.nowCpu, f.nowPages, cold);
                    round(old, rowsOld, f.oldMs, f.oldCpu, f.oldPages, cold);
                }
            }
        };
        Figures cold, warm;
        rounds(cold, kColdRounds, true);
        if (rowsNow == 0 || rowsNow != rowsOld) {
            std::printf("%s gives %d rows without history and %d with it: no figure\n", qPrintable(name), rowsNow,
                        rowsOld);
            return 2;
        }
        // The cold runs brought the pages in; the rounds after them are warm.
        rounds(warm, kRounds, false);
        std::printf("%s, %d rows: warm %.0f ms on the year, %.0f ms with the settled years beside it, x%.2f (processor "
                    "%.0f and %.0f ms, x%.2f); cold %.0f and %.0f pages read, x%.2f (%.0f and %.0f ms, x%.2f)\n",
                    qPrintable(name), rowsNow, median(warm.nowMs), median(warm.oldMs), warm.ratio(),
                    median(warm.nowCpu), median(warm.oldCpu), warm.cpuRatio(), median(cold.nowPages),
                    median(cold.oldPages), cold.pagesRatio(), median(cold.nowMs), median(cold.oldMs), cold.ratio());
        if (warm.ratio() > worst) {
            worst = warm.ratio();
            worstCpu = warm.cpuRatio();
            worstCase = name;
        }
        if (cold.pagesRatio() > worstPages) {
            worstPages = cold.pagesRatio();
            worstPagesCase = name;
        }
    }
    std::printf("%s; with five settled years added, the slowest growth of a report: warm x%.2f, %s (processor time "
                "x%.2f); cold, in pages read, x%.2f, %s (target <= %.1f for both)\n",
                qPrintable(benchdata::load()), worst, qPrintable(worstCase), worstCpu, worstPages,
                qPrintable(worstPagesCase), kTarget);
    return worst <= kTarget && worstPages <= kTarget ? 0 : 1;
}
