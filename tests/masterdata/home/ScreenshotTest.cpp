/*
 * Fills the test database with a small, readable set of orders, products and stock, then opens the
 * home form and the stock overview in turn and saves a picture of each. Without the environment
 * variable the test is skipped before it touches a table. The rows go in before the forms are
 * created, since the forms read them when they open.
 */
#include "HomeFixture.h"

#include "masterdata/FrmFlow.h"
#include "masterdata/FrmProductQtyView.h"
#include "platform/ui/FormRegistry.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace masterdata;

namespace hometest {
namespace {

// Pictures of the home page and the stock overview for a person to look at:
// TALLYVO_SCREENSHOT_DIR=/some/folder test_masterdata_home --gtest_filter='*Screenshot*'
TEST_F(HomeTest, Screenshot)
{
    const QString dir = qEnvironmentVariable("TALLYVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLYVO_SCREENSHOT_DIR not set";
    clear({"CUSTSALE_MASTER", "CUSTORDER_MASTER", "STORE_QTY", "STOCK_ITEM", "PRODUCT2", "PRODUCT"});
    const char* customers[] = {"大同商行", "永豐五金", "新光貿易", "宏碁文具"};
    for (int i = 0; i < 4; ++i)
        exec(QStringLiteral(
                 "INSERT INTO CUSTORDER_MASTER (MASTERBILLID, BILL_DATE, CUST_CORP_NAME) VALUES (?, '2024/05/02', ?)"),
             {QStringLiteral("BB2405020%1").arg(i + 1), QString::fromUtf8(customers[i])});
    const char* names[] = {"十字螺絲起子", "活動扳手 8 吋", "尖嘴鉗", "電工膠帶", "捲尺 5M", "安全手套"};
    // The number is padded to three digits, giving A001 to A006. The stock rows below build the
    // same codes and must keep the same format.
    for (int i = 0; i < 6; ++i)
        product(QStringLiteral("A%1").arg(i + 1, 3, 10, QChar('0')), QString::fromUtf8(names[i]), 20, i * 7);
    exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('01', '總倉')"));
    exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('02', '門市')"));
    for (int i = 0; i < 6; ++i) {
        exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, '01', ?)"),
             {QStringLiteral("A%1").arg(i + 1, 3, 10, QChar('0')), i * 5});
        // Only A001, A003 and A005 get a row in the second store, so the picture also shows
        // products without a quantity there.
        if (i % 2 == 0)
            exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, '02', ?)"),
                 {QStringLiteral("A%1").arg(i + 1, 3, 10, QChar('0')), i * 2});
    }
    homeServices().corpTitle = [] { return QStringLiteral("請輸入公司名稱"); };

    auto* flow = static_cast<TFormFlow*>(ui::createFormByClassName(QStringLiteral("TFormFlow")));
    flow->show();
    flow->resize(1000, 680);
    // The news rows are put in by hand, so the picture has some without a news server.
    for (const auto& [t, l] :
         {std::pair{"新版 1.2 發行", "http://news.example/a"}, {"年底結帳提醒", "http://news.example/b"}})
        new QTreeWidgetItem(flow->newsList, {QString::fromUtf8(t), QLatin1String(l), QString()});
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(flow->grab().save(dir + QStringLiteral("/home.png")));
    delete flow;

    auto* view = static_cast<TFormProductQtyView*>(ui::createFormByClassName(QStringLiteral("TFormProductQtyView")));
    view->SQLConnection = connection.get();
    view->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->grab().save(dir + QStringLiteral("/stock.png")));
    delete view;
}

} // namespace
} // namespace hometest
