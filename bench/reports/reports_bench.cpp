// A report from its run button to the first page in the preview, against the bare statement that
// gives the same rows, read row by row on the same connection. The database is the shared scale
// database (100,000 products, 30,000 customers, five stores with their store rows) upgraded as the
// program does, with 100,000 sales of two lines over a year and some returns and allowances added;
// it is filled once and kept, forced writes on as shipped, and each run works on a copy of it.
// The accounting reports run on 1,000,000 voucher lines over five years (filled only when one of them
// is asked for): the trial balance over 2024 with its openings from the years before, the general
// ledger over December 2024 with the openings of all the lines before it.
// The aging analysis (1002006) runs with 20,000 of the sales settled by receipts, the rest open.
// The stock reports (1009005, 1009010, 1009011) run on 1,000,000 stock-ledger rows (filled only when
// asked for). The cheque aging (2001004) runs on 100,000 issued cheques of 2,000 suppliers due over
// 2024 and 2025, a third of them cashed (filled only when asked for).
// Cold, each run follows a restart (the file's pages dropped from the system's cache, a new
// connection): three runs through the window and three of the bare statement, interleaved, and the
// median of each. Warm, the rounds alternate which goes first. A report that gives no rows on this
// data, or shows no page, in any run, measures nothing: the run stops without a figure.
// The preview shows its first page while the statement still gives rows; printed beside the figure:
// the bare statement's first 40 rows (a page's), and the run's end when the preview is closed at its
// first page (the rest of the rows are read and written then).
// Beside each report, the hand-over on its own: its rows written to the packet file straight from
// the set that holds them and read back whole as the preview reads them, against the statement's time.
// Usage: bench_reports [report number ...]; without one, the four heaviest, then a receivables and a
// bank report with real rows. Targeted: the four heaviest, cold and warm.
#include "BareStatement.h"
#include "ScaleData.h"
#include "core/DatabaseCreate.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/report/ReportForm.h"
#include "core/report/WorkTable.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Packet.h"
#include "platform/data/PacketFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/MaskEdit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Five warm rounds unless TALLYVO_BENCH_ROUNDS says otherwise: on a shared machine a passing load
// decides less of the median.
const int kRounds = std::max(
    1, qEnvironmentVariableIsSet("TALLYVO_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("TALLYVO_BENCH_ROUNDS") : 5);
// The heaviest: the year's stock book (1,000,000 movements), the sales by customer and product over
// the year (205,000 lines of a hundred columns), the stock balances per product, and the year's
// sales statistics by product.
const char* const kHeaviest[] = {"1009010", "1006002", "1009011", "1006004"};
// With real rows on this data: the receivables aging (open sales beside settled ones) and the
// issued cheques' aging of the bank side.
const char* const kWithRealRows[] = {"1002006", "2001004"};
constexpr int kColdRuns = 3;
constexpr double kTarget = 1.2;
constexpr double kHandoverShare = 0.15;

/// The preview is shown and its first page drawn; then it closes. Other boxes are answered No.
class FirstPage : public ui::DialogService {
  public:
    ui::Button message(const ui::MessageRequest& request) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return ui::No;
    }
    std::optional<QString> input(const ui::InputRequest&) override { return std::nullopt; }
    QString fileName(const ui::FileRequest&) override { return {}; }
    int execModal(QDialog& dialog) override
    {
        dialog.resize(1200, 900);
        dialog.show();
        for (auto* area : dialog.findChildren<QAbstractScrollArea*>())
            if (area->objectName() == QLatin1String("ppViewer1"))
                shown = !area->viewport()->grab().toImage().isNull();
        elapsed = timer.nsecsElapsed() / 1e6;
        // TALLYVO_BENCH_SHOT=stem: the window at its first page, then a few seconds on, paged forward
        // while the rest of the rows come in (once, the first report).
        if (const QString shot = qEnvironmentVariable("TALLYVO_BENCH_SHOT"); !shot.isEmpty() && !shotTaken) {
            shotTaken = true;
            dialog.grab().save(shot + QStringLiteral("-first.png"));
            QElapsedTimer later;
            later.start();
            for (auto* next : dialog.findChildren<QToolButton*>(QStringLiteral("SpeedButton9")))
                for (int i = 0; i < 3; ++i)
                    next->click();
            while (later.elapsed() < 3000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            dialog.grab().save(shot + QStringLiteral("-later.png"));
        }
        return QDialog::Rejected;
    }
    QElapsedTimer timer;
    double elapsed = 0;
    bool shown = false;
    bool shotTaken = false;
};

/// 500,000 vouchers of two lines over 2020 to 2024 on 100 general accounts, each with two
/// sub-accounts, in five departments; R_AMOUNT signed to the account's normal side.
void fillVouchers(db::Connection& c)
{
    c.exec(QStringLiteral("DELETE FROM ACCOUNTS"));
    c.exec(QString::fromUtf8(
        "EXECUTE BLOCK AS DECLARE K INTEGER = 0; DECLARE A VARCHAR(4); BEGIN WHILE (K < 100) DO BEGIN"
        "  A = (1 + MOD(:K, 8)) || '1' || LPAD(:K, 2, '0');"
        "  INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES (:A, '科目 ' || :A);"
        "  INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES (:A || '01', '子目 ' || :A || '01');"
        "  INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES (:A || '02', '子目 ' || :A || '02');"
        "  K = K + 1; END END"));
    c.exec(QString::fromUtf8(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X DATE; DECLARE D VARCHAR(10); DECLARE N VARCHAR(20);"
        " DECLARE P VARCHAR(10); DECLARE DR VARCHAR(20); DECLARE CR VARCHAR(20); DECLARE AMT DOUBLE PRECISION; BEGIN"
        "  WHILE (I < 500000) DO BEGIN"
        "    X = DATEADD(DAY, MOD(:I * 7, 1827), DATE '2020-01-01');"
        "    D = EXTRACT(YEAR FROM X) || '/' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '/' || LPAD(EXTRACT(DAY FROM "
        "X), "
        "2, '0');"
        "    N = 'AV' || REPLACE(D, '/', '') || LPAD(:I, 7, '0');"
        "    P = 'D' || MOD(:I, 5);"
        "    DR = (1 + MOD(:I * 13, 8)) || '1' || LPAD(MOD(:I * 13, 100), 2, '0') || '0' || (1 + MOD(:I, 2));"
        "    CR = (1 + MOD(:I * 17 + 3, 8)) || '1' || LPAD(MOD(:I * 17 + 3, 100), 2, '0');"
        "    AMT = 100 + MOD(:I, 900);"
        "    INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, BILL_DATE, FLAG, BILL_TYPE, DEPART_ID, D_TAMT, C_TAMT, "
        "AGREE_YN, MONEY_ID, MONEY_RATE) VALUES (:N, :D, '轉帳傳票', '0', :P, :AMT, :AMT, 'Y', 'NTD', 1);"
        "    INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ITEM_NO, CORD_NO, CORD_NAME, ACCOUNT_ID, "
        "ACCOUNT_NAME, REMARK, D_AMT, C_AMT, MONEY_ID, MONEY_RATE, AMOUNT, R_AMOUNT, BILL_DATE, DEPART_ID) VALUES "
        "(:N, '1', 1, '1', '借', :DR, '子目', '摘要', :AMT, 0, 'NTD', 1, :AMT, IIF(LEFT(:DR, 1) IN ('1','5','6','8'), "
        ":AMT, -:AMT), :D, :P);"
        "    INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ITEM_NO, CORD_NO, CORD_NAME, ACCOUNT_ID, "
        "ACCOUNT_NAME, REMARK, D_AMT, C_AMT, MONEY_ID, MONEY_RATE, AMOUNT, R_AMOUNT, BILL_DATE, DEPART_ID) VALUES "
        "(:N, '2', 2, '2', '貸', :CR, '科目', '摘要', 0, :AMT, 'NTD', 1, :AMT, IIF(LEFT(:CR, 1) IN ('1','5','6','8'), "
        "-:AMT, :AMT), :D, :P);"
        "    I = I + 1;"
        "  END "
        "END"));
}

/// The sales-side documents open for their whole amount, then 20,000 receipts that each settle one
/// sale in full through the settlement rows, as the receipt form stores them.
void fillReceipts(db::Connection& c)
{
    c.exec(QStringLiteral("UPDATE CUSTSALE_MASTER SET TOTAL_SURPLUS = 105, SURPLUS = 105, PAYED_AMT = 0, NOW_PAY = 0"));
    for (const char* t : {"CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER"})
        c.exec(QStringLiteral("UPDATE %1 SET TOTAL_SURPLUS = 105, SURPLUS = -105, PAYED_AMT = 0, NOW_PAY = 0")
                   .arg(QLatin1String(t)));
    c.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE N VARCHAR(20); DECLARE C VARCHAR(20); DECLARE D VARCHAR(10);"
        " DECLARE R VARCHAR(20); BEGIN"
        "  FOR SELECT MASTERBILLID, CUST_CORP_ID, BILL_DATE FROM CUSTSALE_MASTER"
        "    WHERE MOD(CAST(RIGHT(MASTERBILLID, 6) AS INTEGER), 5) = 0 INTO :N, :C, :D DO BEGIN"
        "    I = I + 1; R = 'BR' || LPAD(:I, 8, '0');"
        "    INSERT INTO REC_MASTER (MASTERBILLID, BILL_DATE, PAY_DATE, CUST_CORP_ID, CASH_AMT, TOT_PATCH)"
        "      VALUES (:R, :D, :D, :C, 105, 105);"
        "    INSERT INTO REC_SUB (MASTERBILLID, TRAN_BILLID, TRAN_DATE, FLAG_MARK, PATCH_AMT) VALUES (:R, :N, :D, 'P', "
        "105);"
        "  END "
        "END"));
}

/// The stock ledger at its shared scale: 1,000,000 rows, ten for each product over the year, with
/// receipts to the stores and a purchase line for every tenth product (what the unit cost reads).
void fillLedger(db::Connection& c)
{
    c.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE K INTEGER; DECLARE P VARCHAR(20); DECLARE D VARCHAR(10);"
        " DECLARE X DATE; DECLARE Q DOUBLE PRECISION; BEGIN WHILE (I < 100000) DO BEGIN"
        "  P = 'P' || LPAD(:I, 6, '0'); K = 0; Q = 0;"
        "  WHILE (K < 10) DO BEGIN"
        "    X = DATEADD(DAY, MOD(:I + :K * 37, 366), DATE '2024-01-01');"
        "    D = EXTRACT(YEAR FROM X) || '/' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '/' || LPAD(EXTRACT(DAY "
        "FROM X), 2, '0');"
        "    INSERT INTO PROD_CHGDATA (FLAG_ID, FLAG, MASTERBILLID, BILL_DATE, CORP_ID, STOCK_ID, KEYINTIME, PROD_ID,"
        "      QTY, GIVE_QTY, NET_PRICE, BEFORE_QTY, BEFORE_COST, BEFORE_AMT, IN_QTY, IN_COST, IN_AMT, END_QTY, "
        "END_COST, END_AMT)"
        "    VALUES (IIF(MOD(:K, 2) = 0, 'AC', 'BC'), 'X', IIF(MOD(:K, 2) = 0, 'AC', 'BC') || REPLACE(:D, '/', '') ||"
        "      LPAD(:I, 6, '0'), :D, 'S000001', 'S1', LPAD(:K, 4, '0'), :P, 3, 0, 6, :Q, 6, :Q * 6, 3, 6, 18, :Q + 3,"
        "      6, (:Q + 3) * 6);"
        "    Q = Q + 3; K = K + 1; END"
        "  IF (MOD(:I, 10) = 0) THEN"
        "    INSERT INTO PURCHASE_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, QTY, GIVE_QTY, NET_PRICE, PACK_QTY, "
        "MONEY_RATE, BILL_DATE, STOCK_ID, SUPP_CORP_ID) VALUES ('AC' || LPAD(:I, 12, '0'), '1', :P, 5, 0, 60, 12, 1,"
        " '2024/03/01', 'S1', 'S000001');"
        "  I = I + 1; END END"));
}

/// 100,000 issued cheques of 2,000 suppliers on five accounts, due over two years, every third cashed;
/// a few without a due date.
void fillCheques(db::Connection& c)
{
    c.exec(QString::fromUtf8(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO BEGIN"
        "  INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, CORP_SNAME) VALUES ('S' || LPAD(:I, 6, '0'), '供應商 ' || :I, "
        "'供' || :I);"
        "  I = I + 1; END END"));
    c.exec(QString::fromUtf8(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X DATE; DECLARE D VARCHAR(10); DECLARE R VARCHAR(10); "
        "DECLARE AMT DOUBLE PRECISION; BEGIN WHILE (I < 100000) DO BEGIN"
        "  X = DATEADD(DAY, MOD(:I * 7, 731), DATE '2024-01-01');"
        "  D = EXTRACT(YEAR FROM X) || '/' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '/' || LPAD(EXTRACT(DAY FROM X), "
        "2, '0');"
        "  X = DATEADD(DAY, -30, X);"
        "  R = EXTRACT(YEAR FROM X) || '/' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '/' || LPAD(EXTRACT(DAY FROM X), "
        "2, '0');"
        "  AMT = 1000 + MOD(:I, 9000);"
        "  INSERT INTO CHK_PAY (CHK_ID, RCVDATE, EXPDATE, ADVDATE, CORP_ID, CORP_NAME, ACNT_ID, MONEY_ID, MONEY_RATE, "
        "AMT, CURR_AMT, CHK_TYPE) VALUES ('AA' || LPAD(:I, 8, '0'), :R, IIF(MOD(:I, 997) = 0, NULL, :D), :D, 'S' || "
        "LPAD(MOD(:I * 13, 2000), 6, '0'), '供應商', 'B' || MOD(:I, 5), 'NTD', 1, :AMT, :AMT, IIF(MOD(:I, 3) = 0, '2', "
        "'0'));"
        "  I = I + 1; END END"));
}

void fill(db::Connection& c, bool vouchers, bool receipts, bool ledger, bool cheques)
{
    // The documents: kind, count, lines each. Dates spread over 2024, parties and products spread
    // over their lists.
    struct Kind {
        const char* stem;
        const char* code;
        int count;
        int lines;
    } kinds[] = {{"CUSTSALE", "BC", 100000, 2}, {"CUSTSALEBK", "BD", 5000, 1}, {"CUSTSALEDIS", "BE", 2000, 1}};
    for (const Kind& k : kinds)
        c.exec(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE L INTEGER; DECLARE D VARCHAR(10); DECLARE N "
                "VARCHAR(20); DECLARE C VARCHAR(20); DECLARE P VARCHAR(20); DECLARE X DATE; BEGIN"
                "  WHILE (I < %2) DO BEGIN"
                "    X = DATEADD(DAY, MOD(:I * 7, 366), DATE '2024-01-01');"
                "    D = EXTRACT(YEAR FROM X) || '/' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '/' || LPAD(EXTRACT(DAY "
                "FROM X), 2, '0');"
                "    N = '%3' || REPLACE(D, '/', '') || LPAD(:I, 6, '0');"
                "    C = 'C' || LPAD(MOD(:I * 13, 30000), 6, '0');"
                "    INSERT INTO %1_MASTER (MASTERBILLID, BILL_DATE, FLAG, CUST_CORP_ID, CUST_CORP_NAME, STOCK_ID, "
                "MONEY_ID, MONEY_RATE, TAX_FLAG, TOTAL_NETAMT) VALUES (:N, :D, '%3', :C, '客戶公司', 'S1', 'NTD', 1, "
                "'0', 100);"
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
                .arg(QLatin1String(k.stem))
                .arg(k.count)
                .arg(QLatin1String(k.code))
                .arg(k.lines));
    if (vouchers)
        fillVouchers(c);
    if (receipts)
        fillReceipts(c);
    if (ledger)
        fillLedger(c);
    if (cheques)
        fillCheques(c);
}

bool readsVouchers(const QString& number)
{
    return number.startsWith(QLatin1String("3001"));
}

/// The run of a report: a year; the general ledger, a book printed by the month, December.
core::ReportRun runOf(const QString& number, const QString& year)
{
    core::ReportRun run;
    run.iniDate = year + (number == QLatin1String("3001002") ? "/12/01" : "/01/01");
    run.endDate = year + "/12/31";
    run.options.insert(QStringLiteral("Ed_Year"), year);
    run.options.insert(QStringLiteral("ED_BaseDate"), run.endDate);
    return run;
}

double bare(db::Connection& c, const core::ReportDescription& report, const core::ReportRun& run, int& rows,
            double* firstPageMs = nullptr)
{
    return benchdata::bareStatement(c, report, run, rows, firstPageMs);
}

struct FormRun {
    double ms = -1;    ///< to the first page
    double allMs = -1; ///< to the run's end: the preview closed at once, the rest of the rows read after it
    int rows = 0;
    bool shown = false;
};

/// The report's window: dates and year typed, run button pressed, until the preview's first page.
/// `handedOver`, when given, gets a set of the rows the run handed over.
FormRun throughForm(FirstPage& preview, const QString& number, const QString& year,
                    data::ClientDataSet* handedOver = nullptr)
{
    std::unique_ptr<ui::Form> form(ui::createFormByClassName(QStringLiteral("TForm") + number));
    auto* f = static_cast<core::TFormReport*>(form.get());
    f->show();
    const core::ReportRun run = runOf(number, year);
    f->ED_IniDate->setText(run.iniDate);
    f->ED_EndDate->setText(run.endDate);
    if (widgets::MaskEdit* y = f->option(QStringLiteral("Ed_Year")))
        y->setText(year);
    if (widgets::MaskEdit* base = f->option(QStringLiteral("ED_BaseDate")))
        base->setText(run.endDate);
    preview.shown = false;
    preview.elapsed = -1;
    preview.timer.start();
    f->runButton->click();
    const double all = preview.timer.nsecsElapsed() / 1e6;
    if (handedOver)
        handedOver->setData(f->CDS_DataFill->data());
    return {preview.elapsed, all, f->CDS_DataFill->recordCount(), preview.shown};
}

/// The hand-over alone: the rows written to the packet file from their set as the run writes them,
/// and read back whole as the preview reads them.
double handover(const data::ClientDataSet& rows, const QString& dir)
{
    QElapsedTimer t;
    t.start();
    const QString path = dir + QStringLiteral("/handover.cds");
    data::writePacketFile(&rows, path);
    data::PacketFileReader reader(path);
    data::DataPacket back = reader.packet();
    reader.readRows(back, data::DataPacket::kAnyRows);
    if (back.rowCount() != rows.recordCount())
        throw std::runtime_error("the packet read back differs");
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // The offscreen platform's note on every window shown.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList numbers = app.arguments().mid(1);
    if (numbers.isEmpty()) {
        for (const char* n : kHeaviest)
            numbers << QString::fromLatin1(n);
        for (const char* n : kWithRealRows)
            numbers << QString::fromLatin1(n);
    }

    const bool vouchers = std::any_of(numbers.begin(), numbers.end(), readsVouchers),
               receipts = numbers.contains(QStringLiteral("1002006")),
               ledger = std::any_of(numbers.begin(), numbers.end(),
                                    [](const QString&n) { return n.startsWith(QLatin1String("10090")); }),
               cheques = numbers.contains(QStringLiteral("2001004"));
    // Named by what it holds and by the schema, so that a file filled under another schema is made
    // again; a copy, as the reports write their work tables.
    QElapsedTimer setup;
    setup.start();
    QString letters;
    for (const auto& [on, letter] : {std::pair{vouchers, 'v'}, {receipts, 'r'}, {ledger, 'l'}, {cheques, 'c'}})
        if (on)
            letters += QLatin1Char(letter);
    QString name = QStringLiteral("reports-") + (letters.isEmpty() ? QString() : letters + QLatin1Char('-')) +
                   benchdata::schemaKey();
    // A kept file filled with more than these reports read serves them as well: a fill at this size
    // takes the better part of an hour, and the reports read only what they ask for.
    const QStringList keptFiles =
        QDir(benchdata::cacheDir())
            .entryList({QStringLiteral("reports-*-") + benchdata::schemaKey() + QStringLiteral(".fdb")}, QDir::Files,
                       QDir::Name);
    for (const QString& file : keptFiles) {
        const QString held = file.section(QLatin1Char('-'), 1, 1);
        if (std::all_of(letters.begin(), letters.end(), [&held](QChar letter) { return held.contains(letter); })) {
            name = file.chopped(4);
            break;
        }
    }
    const QString kept = benchdata::kept(name, benchdata::scaleBase(),
                                         [&](db::Connection& c) { fill(c, vouchers, receipts, ledger, cheques); });
    QTemporaryDir dir;
    db::configureClient(dir.path());
    const QString dbPath = benchdata::copyOf(kept, dir.path());
    benchdata::dropFromSystemCache(dbPath);
    QFile cfg(dir.path() + QStringLiteral("/dbconfig.txt"));
    cfg.open(QIODevice::WriteOnly);
    cfg.write(QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(dbPath).toUtf8());
    cfg.close();
    QDir().mkpath(dir.path() + QStringLiteral("/rtm/modify"));
    QFile::link(QStringLiteral(VELLUMRY_PATH), dir.path() + QStringLiteral("/libvellumry.so"));
    for (const QString& t : QDir(QStringLiteral(TALLYVO_RTM_DIR)).entryList({QStringLiteral("*.rtm")}))
        QFile::copy(QStringLiteral(TALLYVO_RTM_DIR "/") + t, dir.path() + QStringLiteral("/rtm/") + t);
    os::setProgramDir(dir.path());
    FirstPage preview;
    ui::setDialogService(&preview);

    auto dm = std::make_unique<core::TMorvaneDataMod>(nullptr, dir.path());
    core::MorvaneDataMod = dm.get();
    db::Connection* c = &dm->connection;
    // As after a restart: the file's pages out of the system's cache, and a new connection, whose
    // engine cache starts empty.
    auto restart = [&] {
        dm.reset();
        benchdata::dropFromSystemCache(dbPath);
        dm = std::make_unique<core::TMorvaneDataMod>(nullptr, dir.path());
        core::MorvaneDataMod = dm.get();
        c = &dm->connection;
    };
    core::sLoginUser_id = QStringLiteral("SA");
    core::sLoginOrg_id = QStringLiteral("ADMIN");
    std::printf("%s; database as shipped and upgraded, kept as %s, ready in %.1f s: %s sale lines, %s ledger rows, %s "
                "products, %s "
                "customers, %s issued cheques\n",
                qPrintable(benchdata::load()), qPrintable(kept), setup.elapsed() / 1000.0,
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTSALE_DETAIL")).toString()),
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM PROD_CHGDATA")).toString()),
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUCT")).toString()),
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER")).toString()),
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM CHK_PAY")).toString()));

    double ratio = 0, share = 0;
    try {
        for (const QString& number : numbers) {
            const core::ReportDescription* report = core::findReport(number);
            if (!report) {
                std::printf("no report %s\n", qPrintable(number));
                return 2;
            }
            const bool targeted = std::find(std::begin(kHeaviest), std::end(kHeaviest), number) != std::end(kHeaviest);
            const core::ReportRun run = runOf(number, QStringLiteral("2024"));
            int rows = 0;
            std::vector<double> bareFirstPage;
            // A run that measured nothing, without rows or without a page shown, stops the benchmark.
            const auto bareRun = [&] {
                double firstPage = 0;
                const double ms = bare(*c, *report, run, rows, &firstPage);
                bareFirstPage.push_back(firstPage);
                if (rows == 0)
                    throw std::runtime_error(number.toStdString() + " " + report->title.toStdString() +
                                             " gives no rows on this data: no figure");
                return ms;
            };
            const auto formRun = [&](data::ClientDataSet* handedOver = nullptr) {
                const FormRun r = throughForm(preview, number, QStringLiteral("2024"), handedOver);
                if (r.rows == 0 || !r.shown)
                    throw std::runtime_error(number.toStdString() + " " + report->title.toStdString() +
                                             (r.rows == 0 ? " shows no rows" : " shows no preview page") +
                                             " through its window: no figure");
                return r;
            };
            // Cold: each run after a restart, the window and the bare statement in turn.
            data::ClientDataSet handedOver;
            int formRows = 0;
            std::vector<double> coldForm, coldBare;
            for (int i = 0; i < kColdRuns; ++i)
                for (int k = 0; k < 2; ++k) {
                    restart();
                    if ((i + k) % 2 == 0) {
                        coldBare.push_back(bareRun());
                    } else {
                        const FormRun r = formRun(coldForm.empty() ? &handedOver : nullptr);
                        coldForm.push_back(r.ms);
                        formRows = r.rows;
                    }
                }
            const double coldBareFirstPage = median(bareFirstPage);
            bareFirstPage.clear();
            std::vector<double> formMs, formAllMs, bareMs, handoverMs;
            const auto warmFormRun = [&] {
                const FormRun r = formRun();
                formMs.push_back(r.ms);
                formAllMs.push_back(r.allMs);
            };
            for (int i = 0; i < kRounds; ++i) {
                if (i % 2) {
                    bareMs.push_back(bareRun());
                    warmFormRun();
                } else {
                    warmFormRun();
                    bareMs.push_back(bareRun());
                }
                handoverMs.push_back(handover(handedOver, dir.path()));
            }
            // An unfriendly case: a year without any line, every row a run of zeros.
            int emptyRows = 0;
            const double emptyForm = throughForm(preview, number, QStringLiteral("2019")).ms;
            const double emptyBare = bare(*c, *report, runOf(number, QStringLiteral("2019")), emptyRows);
            const double form = median(formMs), plain = median(bareMs), passing = median(handoverMs),
                         formCold = median(coldForm), plainCold = median(coldBare);
            std::printf(
                "%s %s, %d rows (%d handed over): run button to first preview page %.0f ms warm (%.0f cold), "
                "bare statement %.0f ms warm (%.0f cold), ratio %.2f warm (%.2f cold); the bare statement's first 40 "
                "rows %.0f ms warm (%.0f cold); every row in, the preview closed at its first page, %.0f ms warm; "
                "hand-over written and read %.0f ms, %.0f%% of the statement; a year without lines %.0f ms against "
                "%.0f ms%s; %s\n",
                qPrintable(number), qPrintable(report->title), rows, formRows, form, formCold, plain, plainCold,
                form / plain, formCold / plainCold, median(bareFirstPage), coldBareFirstPage, median(formAllMs),
                passing, 100 * passing / plain, emptyForm, emptyBare, targeted ? "" : " (printed, not targeted)",
                qPrintable(benchdata::load()));
            if (targeted) {
                ratio = std::max({ratio, form / plain, formCold / plainCold});
                share = std::max(share, passing / plain);
            }
        }
    } catch (const std::runtime_error& e) {
        std::printf("%s\n", e.what());
        return 2;
    }
    dm.reset();
    core::MorvaneDataMod = nullptr;
    ui::setDialogService(nullptr);
    std::printf("%s; run button to first page / bare fetch of all rows, the worst of cold and warm: %.2f (target <= "
                "%.1f); hand-over written and read, the largest share of the statement: %.0f%% (target <= %.0f%%)\n",
                qPrintable(benchdata::load()), ratio, kTarget, 100 * share, 100 * kHandoverShare);
    return ratio <= kTarget && share <= kHandoverShare ? 0 : 1;
}
