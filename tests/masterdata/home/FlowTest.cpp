/*
 * Tests the flow page form: how its links become menu clicks, and how its lists of open orders,
 * low stock, reminders and to-dos are filled. A link is parsed into an item number and a caption,
 * the browse right is asked for the number, and the caption goes to the directClick hook. Tests
 * enter their rows and set their homeServices hooks before openFlow, because showing the form
 * already reads most of the lists. The to-do list is the exception and is read when its tab is
 * chosen.
 */
#include "HomeFixture.h"

#include "masterdata/FlowLink.h"
#include "masterdata/FrmFlow.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"

#include <QDate>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <memory>

using namespace masterdata;

namespace hometest {
namespace {

// Records what the form asks of homeServices. The installed lambdas hold this object's address, so
// it must neither move nor go away while the form can still call them; the tests declare it before
// the form, which is then destroyed first.
struct Fakes {
    QStringList clicks;
    QStringList asked;
    QStringList granted;
    void install()
    {
        // The number is noted before the answer is given, so a test can tell a refused link from
        // one that never reached the rights check.
        homeServices().canBrowse = [this](const QString& no) {
            asked << no;
            return granted.contains(no);
        };
        homeServices().directClick = [this](const QString& caption) { clicks << caption; };
    }
};

// The form is looked up by its lower-case class name and the cast is unchecked, so that name has
// to stay registered for TFormFlow. The caller owns the form.
std::unique_ptr<TFormFlow> openFlow()
{
    std::unique_ptr<TFormFlow> f(static_cast<TFormFlow*>(ui::createFormByClassName(QStringLiteral("tformflow"))));
    f->show();
    return f;
}

// A closed set gives an empty list just as an open set without rows does; tests that care about
// the difference ask active() themselves.
QStringList column(data::ClientDataSet* set, const char* field)
{
    QStringList values;
    if (!set->active())
        return values;
    for (int i = 0; i < set->recordCount(); ++i) {
        data::ClientDataSet::RowScope row(*set, i);
        values << set->fieldByName(QLatin1String(field))->asString();
    }
    return values;
}

// Qt keeps a link as text fragments with an anchor format, and one link may span several of them.
// Removing duplicates merges these, and also separate links to the same address.
QStringList anchors(const QTextDocument* doc)
{
    QStringList hrefs;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                hrefs << it.fragment().charFormat().anchorHref();
    hrefs.removeDuplicates();
    return hrefs;
}

TEST(FlowLinkTest, ItemNumberAndCaptionComeFromTheTextAfterTheQuestionMark)
{
    struct Case {
        const char* address;
        bool names;
        const char* itemNo;
        const char* caption;
    } cases[] = {
        {"tallyvoflow.html?36<銷貨單據維護>", true, "36", "36<銷貨單據維護>"},
        {"file:///opt/tallyvo/Corvilow/tallyvoflow.html?82<系統參數設定>", true, "82", "82<系統參數設定>"},
        // Only the first "?" splits; a later one belongs to the caption.
        {"a.html?9<x?y>", true, "9", "9<x?y>"},
        {"tallyvoflow.html?36", false, "", ""},    // no "<": not a menu link
        {"tallyvoflow.html#36<x>", false, "", ""}, // no "?"
        {"a<b.html?36", false, "", ""},            // the "<" must be in the caption
    };
    for (const Case& c : cases) {
        const auto link = parseFlowLink(QString::fromUtf8(c.address));
        // The assertion ends the test on a mismatch. For "tallyvoflow.html?82<系統參數設定>" the caption
        // is all the text after the "?", and the item number is the part of it before the "<", 82.
        ASSERT_EQ(link.has_value(), c.names) << c.address;
        if (link) {
            EXPECT_EQ(link->itemNo, QString::fromUtf8(c.itemNo));
            EXPECT_EQ(link->caption, QString::fromUtf8(c.caption));
        }
    }
}

TEST_F(HomeTest, FlowPageLinksOpenMenuItemsOnlyWithTheBrowseRight)
{
    Fakes fakes;
    fakes.granted << QStringLiteral("36");
    fakes.install();
    auto form = openFlow();
    ASSERT_TRUE(form->flowBrowser->source().isLocalFile());

    // What the browser hands over for a link of the page: "<" and ">" percent-encoded.
    form->followFlowLink(QUrl(QStringLiteral("tallyvoflow.html?36<銷貨單據維護>")));
    EXPECT_EQ(fakes.clicks, QStringList{QStringLiteral("36<銷貨單據維護>")});

    {
        // The expected message is registered before the link is followed, since the refusal is
        // raised during that call.
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("41功能權限不足..!"));
        form->followFlowLink(QUrl(QStringLiteral("tallyvoflow.html?41<訂購單據維護>")));
    }
    // Still the one click of item 36; the refused item 41 added none.
    EXPECT_EQ(fakes.clicks.size(), 1);

    // No "<": the link names no item and nothing is asked.
    fakes.asked.clear();
    form->followFlowLink(QUrl(QStringLiteral("tallyvoflow.html?36")));
    EXPECT_TRUE(fakes.asked.isEmpty());

    // Without any rights check given, every link is refused.
    homeServices().canBrowse = nullptr;
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("36功能權限不足..!"));
        // OpenFlowLink takes the address as text. Item 36 is still in the granted list, so the
        // refusal comes from the missing hook alone.
        form->OpenFlowLink(QStringLiteral("x.html?36<銷貨單據維護>"));
    }
    EXPECT_EQ(fakes.clicks.size(), 1);
}

TEST_F(HomeTest, LinksOfOtherLocalPagesAreNotMenuClicks)
{
    Fakes fakes;
    // With the right granted, a missing click can only come from the page the link belongs to.
    fakes.granted << QStringLiteral("36");
    fakes.install();
    auto form = openFlow();
    const QString other = programDir + QStringLiteral("/Corvilow/other.html");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><a href='tallyvoflow.html'>back</a></body></html>");
    f.close();
    form->flowBrowser->setSource(QUrl::fromLocalFile(other));
    form->followFlowLink(QUrl(QStringLiteral("other.html?36<銷貨單據維護>")));
    EXPECT_TRUE(fakes.clicks.isEmpty());

    form->goHome(); // 首頁 goes back to the flow page
    form->followFlowLink(QUrl(QStringLiteral("tallyvoflow.html?36<銷貨單據維護>")));
    EXPECT_EQ(fakes.clicks.size(), 1);
}

TEST_F(HomeTest, EveryLinkOfTheShippedFlowPageNamesAMenuItem)
{
    auto form = openFlow();
    const QStringList hrefs = anchors(form->flowBrowser->document());
    // Without a minimum, a page that failed to load would have no links and the loop would pass
    // without checking anything.
    ASSERT_GE(hrefs.size(), 20);
    db::Query q(*connection, QStringLiteral("SELECT ITEM_NAME, U_YN FROM SYS_MENU WHERE ITEM_NO = ?"));
    for (const QString& href : hrefs) {
        // linkAddress gives the address as parseFlowLink needs it, with a plain "<" in place of
        // the percent-encoded one.
        const auto link = parseFlowLink(linkAddress(QUrl(href)));
        ASSERT_TRUE(link) << href.toStdString();
        q.bind(0, link->itemNo.toInt());
        q.open();
        ASSERT_TRUE(q.next()) << "no menu item " << link->itemNo.toStdString();
        // Number and menu name must match the page's caption exactly: 36 and 銷貨單據維護 give
        // "36<銷貨單據維護>". Renaming a menu item therefore means changing the page as well.
        EXPECT_EQ(link->itemNo + '<' + q.asString(0) + '>', link->caption);
        EXPECT_EQ(q.asString(1), QStringLiteral("Y")) << link->caption.toStdString();
        q.close();
    }
}

TEST_F(HomeTest, OpenOrdersLowStockAndRemindersFillAtShowing)
{
    clear({"CUSTSALE_MASTER", "CUSTORDER_MASTER", "PRODUCT2", "PRODUCT"});
    // Entered out of order, so the expected BB001, BB003 also proves the sorting.
    for (const char* id : {"BB003", "BB001", "BB002"})
        exec(QStringLiteral(
                 "INSERT INTO CUSTORDER_MASTER (MASTERBILLID, BILL_DATE, CUST_CORP_NAME) VALUES (?, '2024/01/02', ?)"),
             {QLatin1String(id), QStringLiteral("客戶") + QLatin1String(id)});
    // A sale of BB002 closes that order; a sale without a source must not empty the list.
    exec(QStringLiteral(
        "INSERT INTO CUSTSALE_MASTER (MASTERBILLID, BILL_DATE, SOURCE_ID) VALUES ('BC001', '2024/01/03', 'BB002')"));
    // In SQL, NOT IN over a list containing NULL is never true, so one such sale could hide every
    // open order.
    exec(QStringLiteral(
        "INSERT INTO CUSTSALE_MASTER (MASTERBILLID, BILL_DATE, SOURCE_ID) VALUES ('BC002', '2024/01/03', NULL)"));
    // The numbers are safe quantity, then quantity on hand. Only stock strictly below the safe
    // quantity is listed: 3 under 10 and -2 under 0 are, 5 against 5 and 9 against 1 are not.
    product(QStringLiteral("P2"), QStringLiteral("低於"), 10, 3);
    product(QStringLiteral("P1"), QStringLiteral("等於"), 5, 5);
    product(QStringLiteral("P3"), QStringLiteral("高於"), 1, 9);
    product(QStringLiteral("P0"), QStringLiteral("負數"), 0, -2);
    // This title counts as not yet set and brings up the three-line reminder; the next test sets
    // another title and gets none.
    homeServices().corpTitle = [] { return QStringLiteral("請輸入公司名稱"); };

    auto form = openFlow();
    EXPECT_EQ(column(form->CDS_OrderMaster, "MASTERBILLID"), (QStringList{"BB001", "BB003"}));
    EXPECT_EQ(column(form->CDS_OrderMaster, "CUST_CORP_NAME"), (QStringList{"客戶BB001", "客戶BB003"}));
    EXPECT_EQ(column(form->CDS_LowerQty, "PROD_ID"), (QStringList{"P0", "P2"}));
    EXPECT_EQ(column(form->CDS_LowerQty, "PROD_NAME"), (QStringList{"負數", "低於"}));
    EXPECT_FALSE(form->Panel_LowerQty->isCollapsed());
    EXPECT_EQ(form->messagePages->currentIndex(), 0);
    EXPECT_EQ(form->messagesText->toPlainText().split('\n').size(), 3);
    EXPECT_TRUE(form->messagesText->toPlainText().startsWith(QStringLiteral("請到系統管理->系統參數設定")));
    EXPECT_FALSE(form->newsPending()); // no news host: nothing is fetched
}

TEST_F(HomeTest, LowStockListsTheFirstHundredByCode)
{
    clear({"PRODUCT2", "PRODUCT"});
    // All 120 products are low, and they are entered from Q120 down, so a list cut at 100 before
    // sorting would not start at Q001. The zero padding makes text order equal number order.
    for (int i = 120; i >= 1; --i)
        product(QStringLiteral("Q%1").arg(i, 3, 10, QChar('0')), QStringLiteral("商品"), 10, 1);
    homeServices().corpTitle = [] { return QStringLiteral("本公司"); };
    auto form = openFlow();
    const QStringList ids = column(form->CDS_LowerQty, "PROD_ID");
    ASSERT_EQ(ids.size(), 100);
    EXPECT_EQ(ids.first(), QStringLiteral("Q001"));
    EXPECT_EQ(ids.last(), QStringLiteral("Q100"));
    EXPECT_TRUE(form->messagesText->toPlainText().isEmpty()); // the title is set: no reminder
}

TEST_F(HomeTest, ToDoTabListsTodayAndTomorrowByDate)
{
    clear({"CUSTOMER_DO", "CUSTOMER"});
    exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C1', '大同商行')"));
    const QDate today = QDate::currentDate();
    // Today's row has state Y and is still expected, so the state does not filter the list. The
    // days just outside the range, -1 and 2, must stay out.
    const struct {
        int days;
        const char* remark;
        const char* state;
    } rows[] = {{1, "明天回電", "N"}, {0, "今天拜訪", "Y"}, {2, "後天", "N"}, {-1, "昨天", "N"}};
    for (const auto& r : rows)
        exec(QStringLiteral(
                 "INSERT INTO CUSTOMER_DO (CORP_ID, DO_DATE, DO_REMARK, PROCESS_STATE) VALUES ('C1', ?, ?, ?)"),
             {today.addDays(r.days).toString(QStringLiteral("yyyy/MM/dd")), QString::fromUtf8(r.remark),
              QLatin1String(r.state)});
    auto form = openFlow();
    EXPECT_FALSE(form->CDS_CustDo->active()); // read when the tab is chosen
    form->messagePages->setCurrentIndex(1);
    EXPECT_EQ(column(form->CDS_CustDo, "DO_REMARK"), (QStringList{"今天拜訪", "明天回電"}));
    EXPECT_EQ(column(form->CDS_CustDo, "CORP_NAME"), (QStringList{"大同商行", "大同商行"}));

    // Chosen again, the tab reads again.
    exec(QStringLiteral("DELETE FROM CUSTOMER_DO WHERE DO_REMARK = '今天拜訪'"));
    // Going to page 0 first makes the next line a real change of page; setting the index that is
    // already current would not count as choosing the tab again.
    form->messagePages->setCurrentIndex(0);
    form->messagePages->setCurrentIndex(1);
    EXPECT_EQ(column(form->CDS_CustDo, "DO_REMARK"), QStringList{"明天回電"});
}

TEST_F(HomeTest, WorkshopModeCollapsesLowStockButFillsIt)
{
    clear({"CUSTSALE_MASTER", "CUSTORDER_MASTER", "PRODUCT2", "PRODUCT"});
    exec(QStringLiteral("INSERT INTO CUSTORDER_MASTER (MASTERBILLID, BILL_DATE) VALUES ('BB001', '2024/01/02')"));
    product(QStringLiteral("P1"), QStringLiteral("低於"), 10, 3);
    // This folder switches the form to workshop mode and must exist before the form opens. SetUp
    // removes it again for the next test.
    QDir().mkpath(programDir + QStringLiteral("/Ostrovane"));
    QStringList opened;
    homeServices().openForm = [&](const QString& cls, const QString& title) { opened << cls + ' ' + title; };

    auto form = openFlow();
    EXPECT_TRUE(form->Panel_LowerQty->isCollapsed());
    EXPECT_EQ(column(form->CDS_LowerQty, "PROD_ID"), QStringList{"P1"});
    // This database has no work orders: the list stays empty rather than failing.
    EXPECT_FALSE(form->CDS_OrderMaster->active());
    // The list has no rows here, so the double click hits an empty grid and must open nothing.
    testsupport::doubleClick(form->DBGrid_OrderMaster->viewport());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(HomeTest, OrderDoubleClickOutsideWorkshopModeDoesNothing)
{
    clear({"CUSTSALE_MASTER", "CUSTORDER_MASTER"});
    exec(QStringLiteral("INSERT INTO CUSTORDER_MASTER (MASTERBILLID, BILL_DATE) VALUES ('BB001', '2024/01/02')"));
    QStringList opened;
    homeServices().openForm = [&](const QString& cls, const QString& title) { opened << cls + ' ' + title; };
    auto form = openFlow();
    ASSERT_EQ(form->CDS_OrderMaster->recordCount(), 1);
    // The click is aimed at the middle of a real cell. On empty grid space nothing would open in
    // any mode, and the test would prove nothing.
    const QModelIndex order = form->DBGrid_OrderMaster->model()->index(0, 0);
    testsupport::doubleClick(form->DBGrid_OrderMaster->viewport(),
                             form->DBGrid_OrderMaster->visualRect(order).center());
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
} // namespace hometest
