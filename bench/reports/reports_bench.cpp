// A report from its run button to the first page in the preview, against the bare statement that
// gives the same rows, read row by row on the same connection. The database is the shared scale
// database (100,000 products, 30,000 customers, five stores with their store rows) upgraded as the
// program does, with 100,000 sales of two lines over a year and some returns and allowances added as
// the document form saves them (totals, account dates, account customers); it is filled once and kept
// under a name of what it holds and of the statements that filled it, forced writes on as shipped,
// and each run works on a copy of it. A run on data no save of the program leaves measures nothing.
// The accounting reports run on 1,000,000 voucher lines over five years (filled only when one of them
// is asked for): the trial balance over 2024 with its openings from the years before, the general
// ledger over December 2024 with the openings of all the lines before it.
// The receivables reports (1002...) run with 20,000 of the sales settled by receipts, the rest open.
// The stock reports (1009005, 1009010, 1009011) run on 1,000,000 stock-ledger rows (filled only when
// asked for). The bank reports (2001...) run on five accounts moved over 2023 and 2024 by 60,000
// remittances, 10,000 deposits and withdrawals and 1,000 transfers, their balances kept by the
// triggers (filled only when asked for). The cheque aging (2001004) runs on 100,000 issued cheques of
// 2,000 suppliers due over 2024 and 2025, a third of them cashed by their batches (filled only when
// asked for).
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
// bank report with real rows. Targeted, cold and warm: every report run for its ratio; the four heaviest
// also for the hand-over's share.
#include "BareStatement.h"
#include "ScaleData.h"
#include "core/DatabaseCreate.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/report/ReportForm.h"
#include "core/report/WorkTable.h"
#include "finance/rules/BankBalance.h"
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
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cmath>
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

/// The statements that fill one part of the data, in order.
using Statements = QStringList;

/// 500,000 vouchers of two lines over 2020 to 2024 on 100 general accounts, each with two
/// sub-accounts, in five departments; R_AMOUNT signed to the account's normal side.
Statements voucherFill()
{
    return {
        QStringLiteral("DELETE FROM ACCOUNTS"),
        QString::fromUtf8(
            "EXECUTE BLOCK AS DECLARE K INTEGER = 0; DECLARE A VARCHAR(4); BEGIN WHILE (K < 100) DO BEGIN"
            "  A = (1 + MOD(:K, 8)) || '1' || LPAD(:K, 2, '0');"
            "  INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES (:A, '科目 ' || :A);"
            "  INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES (:A || '01', '子目 ' || :A || '01');"
            "  INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES (:A || '02', '子目 ' || :A || '02');"
            "  K = K + 1; END END"),
        QString::fromUtf8(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X DATE; DECLARE D VARCHAR(10); DECLARE N VARCHAR(20);"
            " DECLARE P VARCHAR(10); DECLARE DR VARCHAR(20); DECLARE CR VARCHAR(20); DECLARE AMT DOUBLE PRECISION; "
            "BEGIN"
            "  WHILE (I < 500000) DO BEGIN"
            "    X = DATEADD(DAY, MOD(:I * 7, 1827), DATE '2020-01-01');"
            "    D = EXTRACT(YEAR FROM X) || '/' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '/' || LPAD(EXTRACT(DAY "
            "FROM "
            "X), "
            "2, '0');"
            "    N = 'AV' || REPLACE(D, '/', '') || LPAD(:I, 7, '0');"
            "    P = 'D' || MOD(:I, 5);"
            "    DR = (1 + MOD(:I * 13, 8)) || '1' || LPAD(MOD(:I * 13, 100), 2, '0') || '0' || (1 + MOD(:I, 2));"
            "    CR = (1 + MOD(:I * 17 + 3, 8)) || '1' || LPAD(MOD(:I * 17 + 3, 100), 2, '0');"
            "    AMT = 100 + MOD(:I, 900);"
            "    INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, BILL_DATE, FLAG, BILL_TYPE, DEPART_ID, D_TAMT, "
            "C_TAMT, "
            "AGREE_YN, MONEY_ID, MONEY_RATE) VALUES (:N, :D, '轉帳傳票', '0', :P, :AMT, :AMT, 'Y', 'NTD', 1);"
            "    INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ITEM_NO, CORD_NO, CORD_NAME, ACCOUNT_ID, "
            "ACCOUNT_NAME, REMARK, D_AMT, C_AMT, MONEY_ID, MONEY_RATE, AMOUNT, R_AMOUNT, BILL_DATE, DEPART_ID) VALUES "
            "(:N, '1', 1, '1', '借', :DR, '子目', '摘要', :AMT, 0, 'NTD', 1, :AMT, IIF(LEFT(:DR, 1) IN "
            "('1','5','6','8'), "
            ":AMT, -:AMT), :D, :P);"
            "    INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ITEM_NO, CORD_NO, CORD_NAME, ACCOUNT_ID, "
            "ACCOUNT_NAME, REMARK, D_AMT, C_AMT, MONEY_ID, MONEY_RATE, AMOUNT, R_AMOUNT, BILL_DATE, DEPART_ID) VALUES "
            "(:N, '2', 2, '2', '貸', :CR, '科目', '摘要', 0, :AMT, 'NTD', 1, :AMT, IIF(LEFT(:CR, 1) IN "
            "('1','5','6','8'), "
            "-:AMT, :AMT), :D, :P);"
            "    I = I + 1;"
            "  END "
            "END"),
    };
}

/// The date variable X as the program stores a date: "2024/03/01".
const char* const kDateText = "EXTRACT(YEAR FROM X) || '/' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '/' || "
                              "LPAD(EXTRACT(DAY FROM X), 2, '0')";

/// The customers and the sales side as the program's saves leave them. A customer saved without an
/// account customer (帳款歸附) is its own; one in twenty is a branch whose account is the first of its
/// twenty. The documents, dated over 2024 and spread over the customers and the products, carry
/// what the document form's save writes: the customer's name and account customer, the account
/// date (the bill date, as the form defaults it), the salesperson, and the totals of their lines
/// with 5% tax added, each open for its whole amount; their lines carry the header's account date,
/// account customer and salesperson.
Statements salesFill()
{
    Statements out{QStringLiteral(
        "UPDATE CUSTOMER SET PARANT_CORP = IIF(MOD(CAST(SUBSTRING(CORP_ID FROM 2) AS INTEGER), 20) = 19, 'C' || "
        "LPAD(CAST(SUBSTRING(CORP_ID FROM 2) AS INTEGER) - 19, 6, '0'), CORP_ID) WHERE COALESCE(PARANT_CORP, '') = "
        "''")};
    // Kind, count, lines each; a return or an allowance holds its amounts positive and its SURPLUS
    // negative, as it counts against the balance.
    struct Kind {
        const char* stem;
        const char* code;
        int count;
        int lines;
        const char* surplusSign;
    } kinds[] = {
        {"CUSTSALE", "BC", 100000, 2, ""}, {"CUSTSALEBK", "BD", 5000, 1, "-"}, {"CUSTSALEDIS", "BE", 2000, 1, "-"}};
    for (const Kind& k : kinds)
        out << QStringLiteral(
                   "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE L INTEGER; DECLARE Q INTEGER; DECLARE D "
                   "VARCHAR(10); DECLARE N VARCHAR(20); DECLARE C VARCHAR(20); DECLARE CN VARCHAR(100); DECLARE A "
                   "VARCHAR(20); DECLARE P VARCHAR(20); DECLARE X DATE; DECLARE NET DOUBLE PRECISION; DECLARE TAX "
                   "DOUBLE PRECISION; BEGIN"
                   "  WHILE (I < %2) DO BEGIN"
                   "    X = DATEADD(DAY, MOD(:I * 7, 366), DATE '2024-01-01');"
                   "    D = %6;"
                   "    N = '%3' || REPLACE(D, '/', '') || LPAD(:I, 6, '0');"
                   "    C = 'C' || LPAD(MOD(:I * 13, 30000), 6, '0');"
                   "    SELECT CORP_NAME, PARANT_CORP FROM CUSTOMER WHERE CORP_ID = :C INTO :CN, :A;"
                   "    Q = 1 + MOD(:I, 5);"
                   "    NET = 50 * :Q * %4;"
                   "    TAX = ROUND(:NET * 0.05, 0);"
                   "    INSERT INTO %1_MASTER (MASTERBILLID, BILL_DATE, ACC_DATE, FLAG, CUST_CORP_ID, CUST_CORP_NAME, "
                   "CUST_CORP_IDAC, EMPLOYEE_ID, STOCK_ID, MONEY_ID, MONEY_RATE, TAX_FLAG, TOTAL_NETAMT, TOTAL_TAXAMT, "
                   "TOTAL_TOTAMT, TOTAL_DISCOUNT, TOTAL_DISTAX, TOTAL_MONEY, NOW_PAY, PAYED_AMT, TOTAL_SURPLUS, "
                   "SURPLUS, AGREE_YN) VALUES (:N, :D, :D, '%3', :C, :CN, :A, 'SA', 'S1', 'NTD', 1, '0', :NET, :TAX, "
                   ":NET + :TAX, 0, 0, :NET + :TAX, 0, 0, :NET + :TAX, %5(:NET + :TAX), 'N');"
                   "    L = 0;"
                   "    WHILE (L < %4) DO BEGIN"
                   "      P = 'P' || LPAD(MOD(:I * 31 + :L * 17, 100000), 6, '0');"
                   "      INSERT INTO %1_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_NAME, V_QTY, V_UNIT, B_PRICE, "
                   "U_DIS, V_PRICE, AMT, MONEY_ID, MONEY_RATE, TAX_FLAG, TAX_AMT, NET_PRICE, TOT_PRICE, TOT_AMT, "
                   "PROD_ID, PROD_NAME, UNIT_ID, PD_ITEMID, PACK_QTY, QTY, GIVE_QTY, BILL_DATE, ACC_DATE, STOCK_ID, "
                   "CUST_CORP_ID, CUST_CORP_IDAC, EMPLOYEE_ID) VALUES (:N, '2024' || LPAD(:L, 13, '0'), :P, "
                   "'商品名稱', :Q, 'PCS', 50, 100, 50, 50 * :Q, 'NTD', 1, '0', 2.5 * :Q, 50, 52.5, 52.5 * :Q, :P, "
                   "'商品名稱', 'PCS', 'C' || MOD(:I, 50), 1, :Q, 0, :D, :D, 'S1', :C, :A, 'SA');"
                   "      L = L + 1;"
                   "    END"
                   "    I = I + 1;"
                   "  END "
                   "END")
                   .arg(QLatin1String(k.stem))
                   .arg(k.count)
                   .arg(QLatin1String(k.code))
                   .arg(k.lines)
                   .arg(QLatin1String(k.surplusSign), QLatin1String(kDateText));
    return out;
}

/// 20,000 receipts that each settle one sale in full through the settlement rows, as the receipt
/// form stores them; the settlement triggers close the sale.
Statements receiptFill()
{
    return {QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE N VARCHAR(20); DECLARE C VARCHAR(20); DECLARE D VARCHAR(10);"
        " DECLARE R VARCHAR(20); DECLARE T DOUBLE PRECISION; BEGIN"
        "  FOR SELECT MASTERBILLID, CUST_CORP_ID, BILL_DATE, TOTAL_SURPLUS FROM CUSTSALE_MASTER"
        "    WHERE MOD(CAST(RIGHT(MASTERBILLID, 6) AS INTEGER), 5) = 0 INTO :N, :C, :D, :T DO BEGIN"
        "    I = I + 1; R = 'BR' || LPAD(:I, 8, '0');"
        "    INSERT INTO REC_MASTER (MASTERBILLID, BILL_DATE, PAY_DATE, CUST_CORP_ID, CASH_AMT, TOT_PATCH)"
        "      VALUES (:R, :D, :D, :C, :T, :T);"
        "    INSERT INTO REC_SUB (MASTERBILLID, TRAN_BILLID, TRAN_DATE, ACC_DATE, FLAG_MARK, TOTAL_SURPLUS, SURPLUS, "
        "PATCH_AMT, NEW_SURPLUS) VALUES (:R, :N, :D, :D, 'P', :T, :T, :T, 0);"
        "  END "
        "END")};
}

/// The stock ledger at its shared scale: 1,000,000 rows, ten for each product over the year, with
/// receipts to the stores and a purchase line for every tenth product (what the unit cost reads).
Statements ledgerFill()
{
    return {QStringLiteral(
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
        "  I = I + 1; END END")};
}

/// The firm's five bank accounts at three banks, as the bank account form saves them: the current
/// balance starts at the opening balance, and every movement saved after moves it by its trigger.
Statements bankAccountFill()
{
    return {
        QString::fromUtf8("EXECUTE BLOCK AS DECLARE K INTEGER = 0; BEGIN WHILE (K < 3) DO BEGIN"
                          "  INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('K' || :K, '銀行 ' || :K);"
                          "  K = K + 1; END END"),
        QString::fromUtf8(
            "EXECUTE BLOCK AS DECLARE K INTEGER = 0; BEGIN WHILE (K < 5) DO BEGIN"
            "  INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, BANK_ID, BANK_NAME, ACNT_NO, ACNT_CLASS, OPEN_DATE, "
            "MONEY_ID, BEFORE_AMT, SAFE_AMT, NOW_AMT, ACID_CASHINBANK) VALUES ('B' || :K, '往來帳戶 ' || :K, 'K' || "
            "MOD(:K, 3), '銀行 ' || MOD(:K, 3), LPAD(:K * 7919 + 100000, 12, '0'), '支票存款', '2022/12/31', 'NTD', "
            "2000000 + :K * 500000, 500000, 2000000 + :K * 500000, '1113');"
            "  K = K + 1; END END")};
}

/// The bank's movements over 2023 and 2024 as the bank slip forms save them, spread over the days and
/// the accounts, each numbered by its day as the forms number them, the balance triggers moving the
/// accounts: 60,000 remittances (two in three received, the rest sent with a fee), 10,000 deposits and
/// withdrawals, and 1,000 transfers between the accounts with a fee.
Statements bankFill()
{
    return {
        QString::fromUtf8(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X DATE; DECLARE D VARCHAR(10); DECLARE E VARCHAR(1); "
            "DECLARE AMT DOUBLE PRECISION; BEGIN WHILE (I < 60000) DO BEGIN"
            "  X = DATEADD(DAY, MOD(:I, 731), DATE '2023-01-01');"
            "  D = %1;"
            "  E = IIF(MOD(:I, 3) = 2, '1', '0');"
            "  AMT = 1000 + MOD(:I * 37, 49000);"
            "  INSERT INTO BANK_IO (MASTERBILLID, BILL_DATE, ACNT_ID, CASH_ETYPE, CASH_TYPE, MONEY_ID, MONEY_RATE, "
            "AMT, CURR_AMT, CASH_COST, EMPLOYEE_ID, EMPLOYEE_NAME, DEPART_ID, ACID_TAR, ACID_MAIN, ACID_CASH_COST, "
            "AGREE_YN) VALUES ('CI' || REPLACE(:D, '/', '') || LPAD(:I / 731 + 1, 4, '0'), :D, 'B' || "
            "MOD(:I / 731 + MOD(:I, 731) * 2, 5), :E, IIF(:E = '0', '匯入', '匯出'), 'NTD', 1, :AMT, :AMT, "
            "IIF(:E = '0', 0, 30), 'SA', '系統管理者', '001', IIF(:E = '0', '1141', '2141'), '1113', "
            "IIF(:E = '0', NULL, '6151'), 'N');"
            "  I = I + 1; END END")
            .arg(QLatin1String(kDateText)),
        QString::fromUtf8(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X DATE; DECLARE D VARCHAR(10); DECLARE E VARCHAR(1); "
            "DECLARE AMT DOUBLE PRECISION; BEGIN WHILE (I < 10000) DO BEGIN"
            "  X = DATEADD(DAY, MOD(:I, 731), DATE '2023-01-01');"
            "  D = %1;"
            "  E = IIF(MOD(:I, 2) = 0, '0', '1');"
            "  AMT = 5000 + MOD(:I * 53, 95000);"
            "  INSERT INTO BANK_CASH (MASTERBILLID, BILL_DATE, ACNT_ID, CASH_ETYPE, CASH_TYPE, MONEY_ID, MONEY_RATE, "
            "AMT, CURR_AMT, CASH_COST, EMPLOYEE_ID, EMPLOYEE_NAME, DEPART_ID, ACID_TAR, ACID_MAIN, AGREE_YN) VALUES "
            "('CC' || REPLACE(:D, '/', '') || LPAD(:I / 731 + 1, 4, '0'), :D, 'B' || MOD(:I / 731 + MOD(:I, 731) * 3, "
            "5), :E, IIF(:E = '0', '存入', '提出'), 'NTD', 1, :AMT, :AMT, 0, 'SA', '系統管理者', '001', '1111', "
            "'1113', 'N');"
            "  I = I + 1; END END")
            .arg(QLatin1String(kDateText)),
        QString::fromUtf8(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X DATE; DECLARE D VARCHAR(10); "
            "DECLARE AMT DOUBLE PRECISION; BEGIN WHILE (I < 1000) DO BEGIN"
            "  X = DATEADD(DAY, MOD(:I * 17, 731), DATE '2023-01-01');"
            "  D = %1;"
            "  AMT = 20000 + MOD(:I * 101, 80000);"
            "  INSERT INTO BANK_TRAN (MASTERBILLID, BILL_DATE, OUT_ACNT_ID, OUT_MONEY_ID, OUT_MONEY_RATE, OUT_AMT, "
            "OUT_COST, OUT_CURR_AMT, IN_ACNT_ID, IN_MONEY_ID, IN_MONEY_RATE, IN_AMT, IN_CURR_AMT, EMPLOYEE_ID, "
            "EMPLOYEE_NAME, OUT_DEPART_ID, IN_DEPART_ID, ACID_EXPENSES, AGREE_YN) VALUES ('CT' || REPLACE(:D, '/', '') "
            "|| LPAD(:I / 731 + 1, 4, '0'), :D, 'B' || MOD(:I, 5), 'NTD', 1, :AMT, 15, :AMT, 'B' || MOD(:I + 1 + "
            "MOD(:I / 5, 4), 5), 'NTD', 1, :AMT, :AMT, 'SA', '系統管理者', '001', '001', '6151', 'N');"
            "  I = I + 1; END END")
            .arg(QLatin1String(kDateText)),
    };
}

/// 100,000 issued cheques of 2,000 suppliers on the five accounts, due over 2024 and 2025, a few
/// without a due date; every third cashed by the cashing batch of its account and day, whose
/// triggers mark the cheque cashed and take it from the account's balance.
Statements chequeFill()
{
    return {
        QString::fromUtf8(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO BEGIN"
            "  INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, CORP_SNAME) VALUES ('S' || LPAD(:I, 6, '0'), '供應商 ' || :I, "
            "'供' || :I);"
            "  I = I + 1; END END"),
        QString::fromUtf8(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X DATE; DECLARE D VARCHAR(10); DECLARE R VARCHAR(10); "
            "DECLARE AMT DOUBLE PRECISION; BEGIN WHILE (I < 100000) DO BEGIN"
            "  X = DATEADD(DAY, MOD(:I * 7, 731), DATE '2024-01-01');"
            "  D = EXTRACT(YEAR FROM X) || '/' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '/' || LPAD(EXTRACT(DAY FROM "
            "X), 2, '0');"
            "  X = DATEADD(DAY, -30, X);"
            "  R = EXTRACT(YEAR FROM X) || '/' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '/' || LPAD(EXTRACT(DAY FROM "
            "X), 2, '0');"
            "  AMT = 1000 + MOD(:I, 9000);"
            "  INSERT INTO CHK_PAY (CHK_ID, RCVDATE, EXPDATE, ADVDATE, CORP_ID, CORP_NAME, ACNT_ID, MONEY_ID, "
            "MONEY_RATE, AMT, CURR_AMT, CHK_TYPE) VALUES ('AA' || LPAD(:I, 8, '0'), :R, IIF(MOD(:I, 997) = 0, NULL, "
            ":D), :D, 'S' || LPAD(MOD(:I * 13, 2000), 6, '0'), '供應商', 'B' || MOD(:I, 5), 'NTD', 1, :AMT, :AMT, "
            "'0');"
            "  I = I + 1; END END"),
        QStringLiteral(
            "INSERT INTO CHKPCSH_MASTER (MASTERBILLID, BILL_DATE, ACNT_ID, EMPLOYEE_ID, AGREE_YN, TOTAL_COUNT, "
            "TOTAL_AMOUNT, TOTAL_CURRAMT) SELECT 'CJ' || REPLACE(ADVDATE, '/', '') || LPAD(SUBSTRING(ACNT_ID FROM 2), "
            "4, '0'), ADVDATE, ACNT_ID, 'SA', 'N', COUNT(*), SUM(AMT), SUM(CURR_AMT) FROM CHK_PAY WHERE "
            "MOD(CAST(SUBSTRING(CHK_ID FROM 3) AS INTEGER), 3) = 0 GROUP BY ACNT_ID, ADVDATE"),
        QStringLiteral(
            "INSERT INTO CHKPCSH_DETAIL (MASTERBILLID, CHK_ID, CORP_ID, CORP_NAME, EXPDATE, ADVDATE, AMT, MONEY_ID, "
            "MONEY_RATE, CURR_AMT, KEYINTIME) SELECT 'CJ' || REPLACE(ADVDATE, '/', '') || LPAD(SUBSTRING(ACNT_ID FROM "
            "2), 4, '0'), CHK_ID, CORP_ID, CORP_NAME, EXPDATE, ADVDATE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, CHK_ID "
            "FROM CHK_PAY WHERE MOD(CAST(SUBSTRING(CHK_ID FROM 3) AS INTEGER), 3) = 0"),
    };
}

/// What a run asks of the data: the parts beyond the sales side, each named by a letter.
struct Parts {
    bool vouchers = false, receipts = false, ledger = false, bank = false, cheques = false;
};

/// Every part's statements in the order they are run, those of the parts `asked` only.
Statements fillStatements(const Parts& asked)
{
    Statements out = salesFill();
    if (asked.vouchers)
        out << voucherFill();
    if (asked.receipts)
        out << receiptFill();
    if (asked.ledger)
        out << ledgerFill();
    if (asked.bank || asked.cheques)
        out << bankAccountFill();
    if (asked.bank)
        out << bankFill();
    if (asked.cheques)
        out << chequeFill();
    return out;
}

/// A short word naming what a fill makes: the schema and every part's statements, so that a file
/// filled by another edition of the fill, or under another schema, is made again.
QString fillKey()
{
    const Statements all = fillStatements({true, true, true, true, true});
    return QString::fromLatin1(QCryptographicHash::hash((benchdata::schemaKey() + all.join(QLatin1Char('\n'))).toUtf8(),
                                                        QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(10));
}

/// What in the data no save of the program would leave, empty when nothing: a sales-side document
/// without its total, account date or account customer, or whose totals are not its lines', and a
/// bank account whose balance is not what its movements make it. A report run on such rows measures
/// rows no clerk has.
QString unsavedData(db::Connection& c)
{
    for (const char* stem : {"CUSTSALE", "CUSTSALEBK", "CUSTSALEDIS"}) {
        const int unsaved =
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1_MASTER a WHERE a.TOTAL_MONEY IS NULL OR "
                                    "COALESCE(a.ACC_DATE, '') = '' OR COALESCE(a.CUST_CORP_IDAC, '') = '' OR "
                                    "a.TOTAL_NETAMT IS DISTINCT FROM (SELECT SUM(b.AMT) FROM %1_DETAIL b WHERE "
                                    "b.MASTERBILLID = a.MASTERBILLID)")
                         .arg(QLatin1String(stem)))
                .toInt();
        if (unsaved > 0)
            return QStringLiteral("%1 documents of %2_MASTER without their total, account date or account customer, "
                                  "or with totals not their lines'")
                .arg(unsaved)
                .arg(QLatin1String(stem));
    }
    std::vector<std::pair<QString, double>> balances;
    db::Query accounts(c, QStringLiteral("SELECT ACNT_ID, COALESCE(NOW_AMT, 0) FROM BANK_ACCOUNT ORDER BY ACNT_ID"));
    accounts.open();
    while (accounts.next())
        balances.emplace_back(accounts.asString(0), accounts.asFloat(1));
    accounts.close();
    for (const auto& [account, stored] : balances)
        if (const double figure = finance::bankBalanceFigure(c, account); std::abs(figure - stored) > 0.005)
            return QStringLiteral("bank account %1 holds %2 where its movements make %3")
                .arg(account)
                .arg(stored, 0, 'f', 2)
                .arg(figure, 0, 'f', 2);
    return {};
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

    const auto anyOf = [&numbers](const char* stem) {
        return std::any_of(numbers.begin(), numbers.end(),
                           [stem](const QString& n) { return n.startsWith(QLatin1String(stem)); });
    };
    Parts asked;
    asked.vouchers = std::any_of(numbers.begin(), numbers.end(), readsVouchers);
    asked.receipts = anyOf("1002");
    asked.ledger = anyOf("10090");
    asked.bank = anyOf("2001");
    asked.cheques = numbers.contains(QStringLiteral("2001004"));
    // Named by what it holds and by what made it, so that a file filled under another schema or by
    // another edition of the fill is made again; a copy, as the reports write their work tables.
    QElapsedTimer setup;
    setup.start();
    QString letters;
    for (const auto& [on, letter] : {std::pair{asked.vouchers, 'v'},
                                     {asked.receipts, 'r'},
                                     {asked.ledger, 'l'},
                                     {asked.bank, 'b'},
                                     {asked.cheques, 'c'}})
        if (on)
            letters += QLatin1Char(letter);
    const QString key = fillKey();
    QString name = QStringLiteral("reports-") + (letters.isEmpty() ? QString() : letters + QLatin1Char('-')) + key;
    // A kept file filled with more than these reports read serves them as well: a fill at this size
    // takes the better part of an hour, and the reports read only what they ask for.
    const QStringList keptFiles =
        QDir(benchdata::cacheDir())
            .entryList({QStringLiteral("reports-*-") + key + QStringLiteral(".fdb")}, QDir::Files, QDir::Name);
    for (const QString& file : keptFiles) {
        const QString held = file.section(QLatin1Char('-'), 1, 1);
        if (std::all_of(letters.begin(), letters.end(), [&held](QChar letter) { return held.contains(letter); })) {
            name = file.chopped(4);
            break;
        }
    }
    const QString kept = benchdata::kept(name, benchdata::scaleBase(), [&](db::Connection& c) {
        for (const QString& statement : fillStatements(asked))
            c.exec(statement);
    });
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
                "customers, %s issued cheques, %s remittances\n",
                qPrintable(benchdata::load()), qPrintable(kept), setup.elapsed() / 1000.0,
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTSALE_DETAIL")).toString()),
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM PROD_CHGDATA")).toString()),
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUCT")).toString()),
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER")).toString()),
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM CHK_PAY")).toString()),
                qPrintable(c->scalar(QStringLiteral("SELECT COUNT(*) FROM BANK_IO")).toString()));
    if (const QString unsaved = unsavedData(*c); !unsaved.isEmpty()) {
        std::printf("the data is not as the program saves it, %s: no figure\n", qPrintable(unsaved));
        return 2;
    }

    double ratio = 0, share = 0;
    try {
        for (const QString& number : numbers) {
            const core::ReportDescription* report = core::findReport(number);
            if (!report) {
                std::printf("no report %s\n", qPrintable(number));
                return 2;
            }
            const bool heaviest = std::find(std::begin(kHeaviest), std::end(kHeaviest), number) != std::end(kHeaviest);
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
                passing, 100 * passing / plain, emptyForm, emptyBare, heaviest ? "" : " (share printed, not targeted)",
                qPrintable(benchdata::load()));
            ratio = std::max({ratio, form / plain, formCold / plainCold});
            if (heaviest)
                share = std::max(share, passing / plain);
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
