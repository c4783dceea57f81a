// A 200-line sale entered and totalled through the sale form's line entry, against the bare work
// it needs: the same price look-ups, line arithmetic and document totals without a form.
#include "BenchData.h"
#include "core/DatabaseCreate.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/document/DocumentRules.h"
#include "core/pricing/PriceLookup.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "sales/FrmCustSale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

constexpr int kProducts = 5000;
constexpr int kCustomers = 200;
constexpr int kHistoryLines = 20000;
constexpr int kLines = 200;
/// Sales per side: a sale takes a few milliseconds, so twenty keep a passing load on the machine from
/// deciding the ratio; an even number, as each round's products are new to whichever side goes first
/// and the sides take turns. BENCH_ROUNDS sets another number (fewer for a profile).
const int kRounds = qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROUNDS")
                                                                     : 20;

using benchdata::barcode;
using benchdata::custId;
using benchdata::packBarcode;
using benchdata::prodId;

/// Every box answers Yes (the cancel of each benchmark sale asks).
class YesToAll : public ui::DialogService {
  public:
    ui::Button message(const ui::MessageRequest& request) override
    {
        if (request.icon != ui::Icon::Question)
            std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return ui::Yes;
    }
    std::optional<QString> input(const ui::InputRequest&) override { return std::nullopt; }
    QString fileName(const ui::FileRequest&) override { return {}; }
    int execModal(QDialog&) override { return 0; }
};

void fill(db::Connection& c)
{
    c.startTransaction();
    db::Query prod(c, QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_ID2, PROD_BARCODE, PROD_NAME, UNIT_ID, "
                                     "SALE_PRICE, STK_QTY_YN, MS_YN, MONEY_ID) VALUES (?, ?, ?, ?, '支', ?, 'Y', 'N', "
                                     "'NTD')"));
    db::Query prod2(c, QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, PUT_ID, STD_COST, LAST_COST, NOW_QTY) VALUES (?, "
                                      "'A-01', ?, ?, 1000)"));
    db::Query pack(c, QStringLiteral("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_BARCODE, "
                                     "PACK_SALEPRICE) VALUES (?, '箱', 12, ?, ?)"));
    for (int n = 0; n < kProducts; ++n) {
        const double price = 10 + n % 900;
        prod.bindAll(
            {prodId(n), QStringLiteral("X%1").arg(n), barcode(n), QStringLiteral("商品名稱 %1").arg(n), price});
        prod.exec();
        prod2.bindAll({prodId(n), price * 0.6, price * 0.6});
        prod2.exec();
        if (n % 10 == 0) {
            pack.bindAll({prodId(n), packBarcode(n), price * 11});
            pack.exec();
        }
    }
    db::Query cust(c, QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO, HISTPRICE_YN) "
                                     "VALUES (?, ?, '0', 1, 'Y')"));
    for (int n = 0; n < kCustomers; ++n) {
        cust.bindAll({custId(n), QStringLiteral("客戶 %1").arg(n)});
        cust.exec();
    }
    // Earlier sales: the repeat-price and first-purchase steps of the look-up read them.
    db::Query line(c, QStringLiteral("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, PROD_ID, "
                                     "CUST_CORP_ID, BILL_DATE, B_PRICE, U_DIS, FLAG_ID) VALUES (?, ?, ?, ?, ?, "
                                     "'2024/01/15', ?, 95, 'BC')"));
    for (int n = 0; n < kHistoryLines; ++n) {
        const int p = (n * 7) % kProducts;
        line.bindAll({QStringLiteral("BC20240115%1").arg(n / 20, 4, 10, QLatin1Char('0')),
                      QStringLiteral("240115-1000%1 %2")
                          .arg(n % 60, 2, 10, QLatin1Char('0'))
                          .arg(n % 1000, 3, 10, QLatin1Char('0')),
                      prodId(p), prodId(p), custId(n % kCustomers), 10.0 + p % 900});
        line.exec();
    }
    c.commit();
    benchdata::refreshIndexStatistics(c);
}

struct Line {
    QString code;
    double qty;
};

/// The lines of one sale: product codes, barcodes and pack barcodes in turn.
std::vector<Line> saleLines(int round)
{
    std::vector<Line> lines;
    for (int i = 0; i < kLines; ++i) {
        const int p = (round * 997 + i * 31) % kProducts;
        const QString code = i % 3 == 0 ? prodId(p) : i % 3 == 1 ? barcode(p) : packBarcode(p - p % 10);
        lines.push_back({code, double(1 + i % 5)});
    }
    return lines;
}

double formSale(sales::TFormCustSale& form, const QString& customer, const std::vector<Line>& lines, double& total)
{
    QElapsedTimer t;
    t.start();
    form.newButton->click();
    form.CDS_DataMaster->fieldByName(QStringLiteral("CUST_CORP_ID"))->setAsString(customer);
    for (const Line& l : lines)
        form.enterLine(l.code, l.qty);
    // The grid's rows for the new lines count too: it makes room for lines entered in one go on its
    // next turn. What it and the boxes show is drawn then, as ever, and is not timed.
    form.linesGrid->dataModel()->tellHeldRows();
    total += form.CDS_DataMaster->fieldByName(QStringLiteral("TOTAL_MONEY"))->asFloat();
    const double ms = t.nsecsElapsed() / 1e6;
    form.CDS_DataMaster->cancel();
    return ms;
}

double bareSale(pricing::PriceLookup& lookup, const QString& customer, const std::vector<Line>& lines,
                const QString& date, double& total)
{
    QElapsedTimer t;
    t.start();
    // The customer's part of the price once per sale, as the form reads it.
    const pricing::CustomerFacts facts = lookup.customer(customer);
    document::DocumentSettings s;
    document::TotalsInput in;
    for (const Line& l : lines) {
        const pricing::SalePrice p = lookup.salePrice(facts, l.code, 1, date);
        document::LineInput li;
        li.vQty = l.qty;
        li.bPrice = p.bPrice.value_or(0);
        li.uDis = p.uDis.value_or(0);
        li.stdCost = p.lastCost.value_or(0);
        const document::LineAmounts a = calcLine(li, document::TaxMode::Added, s);
        in.sumAmt += a.amt;
        in.sumGAmt += a.gAmt;
    }
    total += calcTotals(in, document::TaxMode::Added, s).money;
    return t.nsecsElapsed() / 1e6;
}

/// The form's own look-up of each line (price and product in one), to tell the form's other work apart.
double formLookUps(pricing::PriceLookup& lookup, const QString& customer, const std::vector<Line>& lines,
                   const QString& date)
{
    QElapsedTimer t;
    t.start();
    const pricing::CustomerFacts facts = lookup.customer(customer);
    for (const Line& l : lines)
        lookup.saleLine(facts, l.code, 1, date);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());
    const QString dbPath = dir.path() + QStringLiteral("/document.fdb");
    {
        db::Params p;
        p.setValue(QStringLiteral("Database"), dbPath);
        p.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
        db::Connection c(p);
        core::createDatabase(c, QStringLiteral("bench-admin"));
    }
    QFile cfg(dir.path() + QStringLiteral("/dbconfig.txt"));
    cfg.open(QIODevice::WriteOnly);
    cfg.write(QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(dbPath).toUtf8());
    cfg.close();
    os::setProgramDir(dir.path());
    YesToAll yes;
    ui::setDialogService(&yes);

    QElapsedTimer setup;
    setup.start();
    auto dm = std::make_unique<core::TMorvaneDataMod>(nullptr, dir.path());
    core::MorvaneDataMod = dm.get();
    db::Connection& c = dm->connection;
    fill(c);
    core::sLoginUser_id = QStringLiteral("SA");
    core::sLoginOrg_id = QStringLiteral("ADMIN");
    core::iLoginSeek_cost = 1;
    core::fSal_tax = 0.05;
    std::printf("database as shipped and upgraded: %d products, %d customers, %d earlier sale lines (set-up %.1f s)\n",
                kProducts, kCustomers, kHistoryLines, setup.elapsed() / 1000.0);

    std::unique_ptr<sales::TFormCustSale> form(
        static_cast<sales::TFormCustSale*>(ui::createFormByClassName(QStringLiteral("TFormCustSale"))));
    form->setCaption(QStringLiteral("app=36<銷貨單據維護>"));
    form->show();
    form->afterOpening();
    // Its statements belong to the data module's connection: it goes before the data module.
    auto lookup = std::make_unique<pricing::PriceLookup>(c);
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));

    // BENCH_PROFILE=form enters the sales through the form alone, for a profiler to see its work.
    const bool profileForm = qEnvironmentVariable("BENCH_PROFILE") == QLatin1String("form");
    double formTotal = 0, bareTotal = 0;
    // Warm both up, then alternate so neither meets a colder cache.
    formSale(*form, custId(1), saleLines(99), formTotal);
    bareSale(*lookup, custId(1), saleLines(99), date, bareTotal);
    formTotal = bareTotal = 0;
    double formMs = 0, bareMs = 0, lookUpMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        const QString customer = custId(round * 17 % kCustomers);
        const std::vector<Line> lines = saleLines(round);
        if (profileForm) {
            formMs += formSale(*form, customer, lines, formTotal);
            continue;
        }
        if (round % 2) {
            bareMs += bareSale(*lookup, customer, lines, date, bareTotal);
            formMs += formSale(*form, customer, lines, formTotal);
        } else {
            formMs += formSale(*form, customer, lines, formTotal);
            bareMs += bareSale(*lookup, customer, lines, date, bareTotal);
        }
        // After both sides, so that it reads the pages they read: the look-up alone, its cache warm.
        lookUpMs += formLookUps(*lookup, customer, lines, date);
    }
    const int lines = kRounds * kLines;
    std::printf("sale form: %d sales of %d lines in %.1f ms, %.3f ms per line (totals %.0f)\n", kRounds, kLines, formMs,
                formMs / lines, formTotal);
    if (!profileForm) {
        std::printf("bare look-ups and arithmetic: %.1f ms, %.3f ms per line (totals %.0f)\n", bareMs, bareMs / lines,
                    bareTotal);
        std::printf("per line in the form: its look-up (timed alone) %.3f ms, the rest %.3f ms\n", lookUpMs / lines,
                    (formMs - lookUpMs) / lines);
    }
    form.reset();
    lookup.reset();
    core::MorvaneDataMod = nullptr;
    dm.reset();
    ui::setDialogService(nullptr);
    if (!profileForm)
        std::printf("ratio sale form/bare: %.2f\n", formMs / bareMs);
    return 0;
}
