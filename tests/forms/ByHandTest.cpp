// What a clerk does with keys and clicks in the main window, on a database as the program makes it:
// a product typed with its pack units and kit, an edit kept through window changes, a sale typed
// line by line, and a save of nothing refused.
#include "core/Globals.h"
#include "core/document/BillForm.h"
#include "core/document/DocumentForm.h"
#include "core/document/DocumentKind.h"
#include "finance/FrmAccountVoucher.h"
#include "finance/FrmPay.h"
#include "masterdata/FrmProduct.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Mdi.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "shell/FrmMainErp.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/MainMenu.h"
#include "support/ProgramSession.h"
#include "support/SmallFirm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <tuple>

namespace {

using testsupport::click;
using testsupport::press;
using testsupport::settle;
using testsupport::type;

QWidget* focused()
{
    QWidget* w = QApplication::focusWidget();
    EXPECT_NE(w, nullptr);
    return w;
}

/// A new document by keys: F5, past the date to the party, its code, then the first line's product.
void startLine(const QString& party, const QString& product)
{
    press(Qt::Key_F5);
    press(Qt::Key_Return);
    type(party);
    press(Qt::Key_Return);
    type(product);
    press(Qt::Key_Return);
}

QString nameOf(const QWidget* w)
{
    return !w                          ? QStringLiteral("(none)")
           : w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                       : w->objectName();
}

/// The main window at 1366x768 with a form opened from its menu.
class ByHand : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                                 .replace(QLatin1Char('/'), QLatin1Char('_'));
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("byhand_") + name);
        testsupport::seedASmallFirm(*session);
        window = std::make_unique<shell::TFormMainErp>();
        window->setGeometry(0, 0, 1366, 768);
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
    }
    void TearDown() override
    {
        window.reset();
        session.reset();
    }

    ui::Form* open(int item)
    {
        ui::Form* form = testsupport::openFromMenu(*window, item);
        EXPECT_NE(form, nullptr) << item;
        settle();
        return form;
    }
    /// A document's form from the menu, or by its class where the menu has no row for it.
    ui::Form* openKind(const document::DocumentKind& kind)
    {
        static const std::map<QString, QString> byClass{{QStringLiteral("YA"), QStringLiteral("TFormFixBill")},
                                                        {QStringLiteral("AJ"), QStringLiteral("TFormAsmWork")},
                                                        {QStringLiteral("AI"), QStringLiteral("TFormOpenWork")}};
        const auto it = byClass.find(kind.kindCode);
        if (it == byClass.end())
            return open(kind.menuItem().toInt());
        ui::Form* form = ui::createFormByClassName(it->second, window.get());
        form->setCaption(QStringLiteral("app=") + kind.menuTitle);
        ui::addMdiChild(window->MDIClient, form)->showMaximized();
        form->fireFormTimer();
        settle();
        return form;
    }
    static QMdiSubWindow* frameOf(QWidget* form) { return qobject_cast<QMdiSubWindow*>(form->parentWidget()); }

    /// On a new line of a document being typed: its product, then its quantity half typed (the cell's
    /// editor open with 6).
    static void typeAQuantityHalfway(const document::TFormDocument& doc)
    {
        while (doc.linesGrid->selectedField()->fieldName() != QLatin1String("TEMPPRODID"))
            press(Qt::Key_Return);
        type(QStringLiteral("P001"));
        press(Qt::Key_Return);
        ASSERT_EQ(doc.linesGrid->selectedField()->fieldName(), "V_QTY");
        type(QStringLiteral("6"));
        ASSERT_TRUE(doc.linesGrid->isEditingCell());
    }
    /// The keys are on the line: the digit typed next is its quantity, and a header field keeps its
    /// value; then on to the next line's code.
    static void expectTheKeysOnTheLine(const document::TFormDocument& doc, const char* headerField,
                                       const QString& headerValue)
    {
        const QWidget* at = QApplication::focusWidget();
        EXPECT_TRUE(at && (at == doc.linesGrid || doc.linesGrid->isAncestorOf(at))) << nameOf(at).toStdString();
        type(QStringLiteral("2"));
        press(Qt::Key_Return);
        EXPECT_EQ(doc.CDS_DataSub->fieldByName(QStringLiteral("V_QTY"))->asString(), "2");
        EXPECT_EQ(doc.CDS_DataMaster->fieldByName(QLatin1String(headerField))->asString(), headerValue);
        for (int cells = 0; doc.linesGrid->selectedField()->fieldName() != QLatin1String("TEMPPRODID"); ++cells) {
            ASSERT_LT(cells, 6);
            press(Qt::Key_Return);
        }
    }

    static void clickTab(QTabWidget* pages, const QString& title)
    {
        QTabBar* bar = pages->tabBar();
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == title) {
                click(bar, bar->tabRect(i).center());
                return;
            }
        ADD_FAILURE() << title.toStdString();
    }

    int count(const QString& sql, const QVariantList& values = {}) { return session->scalar(sql, values).toInt(); }

    std::unique_ptr<testsupport::ProgramSession> session;
    std::unique_ptr<shell::TFormMainErp> window;
};

TEST_F(ByHand, AProductTypedKeepsItsEditThroughWindowChangesAndSavesItsPacksAndKit)
{
    testsupport::DialogScript script;
    auto* form = dynamic_cast<masterdata::TFormProduct*>(open(28));
    ASSERT_NE(form, nullptr);
    QMdiSubWindow* sub = frameOf(form);
    press(Qt::Key_F5);
    ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    ASSERT_EQ(focused(), static_cast<QWidget*>(form->codeBox));
    type(QStringLiteral("K100"));
    press(Qt::Key_Return);
    type(QStringLiteral("4719999000017"));
    press(Qt::Key_Return);
    type(QStringLiteral("工具組"));

    // Maximise, restore, minimise and restore, another window in front and back again: the edit stays.
    sub->showMaximized();
    settle();
    sub->showNormal();
    settle();
    sub->showMinimized();
    settle();
    sub->showNormal();
    settle();
    ui::Form* other = open(27);
    ASSERT_NE(other, nullptr);
    window->MDIClient->setActiveSubWindow(sub);
    settle();
    sub->showMaximized();
    settle();
    ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("PROD_ID"))->asString(), "K100");
    EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("PROD_BARCODE"))->asString(), "4719999000017");
    EXPECT_EQ(form->codeBox->text(), "K100");

    // Two pack units: a click in the empty grid starts the first, Down the second.
    clickTab(form->editPages, QStringLiteral("包裝單位"));
    click(form->packsGrid->viewport(), QPoint(40, 40));
    ASSERT_EQ(form->CDS_ProdPack->recordCount(), 1);
    type(QStringLiteral("箱"));
    press(Qt::Key_Return);
    type(QStringLiteral("12"));
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    ASSERT_EQ(form->CDS_ProdPack->recordCount(), 2);
    press(Qt::Key_Down); // the new row is not doubled
    EXPECT_EQ(form->CDS_ProdPack->recordCount(), 2);
    type(QStringLiteral("盒"));
    press(Qt::Key_Return);
    type(QStringLiteral("6"));
    press(Qt::Key_Return);

    // A kit of two components by the "+" button.
    clickTab(form->editPages, QStringLiteral("產品組合"));
    for (const auto& [code, qty] : {std::pair{"P001", "2"}, std::pair{"P002", "1"}}) {
        click(form->insertBomLineButton);
        ASSERT_EQ(form->bomGrid->selectedField()->fieldName(), "TEMPPRODID") << nameOf(focused()).toStdString();
        type(QString::fromLatin1(code));
        press(Qt::Key_Return);
        while (form->bomGrid->selectedField()->fieldName() != "DE_QTY")
            press(Qt::Key_Return);
        type(QString::fromLatin1(qty));
        press(Qt::Key_Return);
    }
    EXPECT_EQ(form->CDS_BOM->recordCount(), 2);

    press(Qt::Key_F8);
    ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Browse) << script.messages().size();
    EXPECT_EQ(
        testsupport::rowText(session->connection(),
                             QStringLiteral("SELECT LIST(PACK_UNITNAME || '=' || CAST(PACK_RATE AS INTEGER), ' ') "
                                            "FROM (SELECT * FROM PROD_PACK WHERE PROD_ID = 'K100' "
                                            "ORDER BY PACK_UNITNAME)")),
        QStringLiteral("盒=6 箱=12"));
    EXPECT_EQ(testsupport::rowText(session->connection(),
                                   QStringLiteral("SELECT LIST(DE_PROD_ID || '=' || CAST(DE_QTY AS INTEGER), ' ') "
                                                  "FROM (SELECT * FROM PROD_BOM WHERE PROD_ID = 'K100' "
                                                  "ORDER BY DE_PROD_ID)")),
              QStringLiteral("P001=2 P002=1"));
    EXPECT_EQ(script.pending(), 0);
}

// A product in browse takes no pack row and says why; the "−" of the kit asks before it deletes.
TEST_F(ByHand, LinesOfAProductInBrowseAreRefusedOrStartTheEdit)
{
    testsupport::DialogScript script;
    auto* form = dynamic_cast<masterdata::TFormProduct*>(open(28));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->CDS_DataMaster->locate(QStringLiteral("PROD_ID"), QStringLiteral("P001")));
    clickTab(form->formPages, QStringLiteral("檢視編輯"));
    clickTab(form->editPages, QStringLiteral("包裝單位"));
    script.expectMessage(QStringLiteral("請先進入編輯或新增狀態..!"));
    click(form->packsGrid->viewport(), QPoint(40, 40));
    EXPECT_EQ(form->CDS_ProdPack->recordCount(), 0);
    EXPECT_EQ(script.pending(), 0);

    // The kit's "+" puts the product into edit and starts a line.
    clickTab(form->editPages, QStringLiteral("產品組合"));
    click(form->insertBomLineButton);
    EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Edit);
    EXPECT_EQ(form->CDS_BOM->recordCount(), 1);
    script.expectMessage(QStringLiteral("確定刪除該筆資料?"), ui::Yes);
    click(form->deleteBomLineButton);
    EXPECT_EQ(form->CDS_BOM->recordCount(), 0);
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    form->cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// F5 then F8 with nothing typed stores nothing and draws no number.
TEST_F(ByHand, AnEmptySaleIsNotSaved)
{
    testsupport::DialogScript script;
    auto* form = dynamic_cast<document::TFormDocument*>(open(36));
    ASSERT_NE(form, nullptr);
    press(Qt::Key_F5);
    ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    script.expectMessage(QStringLiteral("客戶代號不可空白..!"));
    press(Qt::Key_F8);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTSALE_MASTER")), 0);
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    form->cancelButton->click();
}

// A party's name of 20 characters shows whole beside its code, picked by that code, on the headers
// of a sale, a goods receipt, a receipt and a payment maximised in the main window at 1366x768.
TEST_F(ByHand, ALongPartyNameShowsWholeBesideItsCode)
{
    const QString customer = QStringLiteral("臺灣北區五金建材工具機械設備股份有限公司");
    const QString supplier = QStringLiteral("高雄南區精密機械零件製造工業股份有限公司");
    ASSERT_EQ(customer.size(), 20);
    ASSERT_EQ(supplier.size(), 20);
    session->exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C020', ?)"), {customer});
    session->exec(QStringLiteral("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S020', ?)"), {supplier});
    const struct {
        int item;
        const char* code;
        const QString& name;
        const char* shot;
    } cases[] = {{36, "C020", customer, "long-name-sale"},
                 {31, "S020", supplier, "long-name-goods-receipt"},
                 {65, "C020", customer, "long-name-receipt"},
                 {64, "S020", supplier, "long-name-payment"}};
    testsupport::DialogScript script;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        auto* form = dynamic_cast<core::TFormDataClass*>(open(c.item));
        ASSERT_NE(form, nullptr);
        frameOf(form)->showMaximized();
        settle();
        press(Qt::Key_F5);
        ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
        auto* party = form->findChild<QComboBox*>(QStringLiteral("wwDBLookupCombo3"));
        ASSERT_NE(party, nullptr);
        click(party->lineEdit());
        type(QString::fromLatin1(c.code));
        press(Qt::Key_Tab);
        settle();
        auto* name = form->findChild<QLineEdit*>(QStringLiteral("DBEditPartyName"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), c.name);
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width() - 8)
            << name->contentsRect().width();
        testsupport::screenshot(window.get(), QString::fromLatin1(c.shot));
        script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
        form->cancelButton->click();
        frameOf(form)->close();
        settle();
    }
    EXPECT_EQ(script.pending(), 0);
}

// Five lines by code and quantity: Enter after the quantity goes through price and discount to the
// next line's code, and Down past the last line starts one.
TEST_F(ByHand, ASaleOfFiveLinesTakesCodeQuantityAndThreeEntersALine)
{
    testsupport::DialogScript script;
    auto* form = dynamic_cast<document::TFormDocument*>(open(36));
    ASSERT_NE(form, nullptr);
    press(Qt::Key_F5);
    ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    int keys = 1;
    // From the date to the customer.
    press(Qt::Key_Return);
    type(QStringLiteral("C001"));
    press(Qt::Key_Return);
    keys += 2;
    ASSERT_EQ(form->linesGrid->selectedField()->fieldName(), "TEMPPRODID") << nameOf(focused()).toStdString();
    const std::pair<const char*, const char*> lines[] = {
        {"P001", "3"}, {"P002", "1"}, {"P003", "2"}, {"4710000000042", "1"}, {"P005", "4"}};
    for (const auto& [code, qty] : lines) {
        ASSERT_EQ(form->linesGrid->selectedField()->fieldName(), "TEMPPRODID");
        type(QString::fromLatin1(code));
        press(Qt::Key_Return);
        EXPECT_EQ(form->linesGrid->selectedField()->fieldName(), "V_QTY");
        if (QLatin1String(code) == QLatin1String("P001")) {
            EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("TOTAL_NETAMT"))->asFloat(), 100)
                << "the footer counts the line as soon as its code is taken";
        }
        type(QString::fromLatin1(qty));
        press(Qt::Key_Return);
        EXPECT_EQ(form->linesGrid->selectedField()->fieldName(), "B_PRICE");
        if (QLatin1String(code) == QLatin1String("P001")) {
            EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("TOTAL_NETAMT"))->asFloat(), 300)
                << "the footer follows the line being typed";
        }
        press(Qt::Key_Return);
        EXPECT_EQ(form->linesGrid->selectedField()->fieldName(), "U_DIS");
        press(Qt::Key_Return);
        keys += 4;
    }
    testsupport::screenshot(window.get(), QStringLiteral("sale-five-lines"));
    EXPECT_EQ(form->CDS_DataSub->recordCount(), 6) << "the next line's code is open";
    press(Qt::Key_Down);
    EXPECT_EQ(form->CDS_DataSub->recordCount(), 6) << "a line nothing was typed on is not doubled";
    press(Qt::Key_F8);
    ++keys;
    ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(keys, 24) << "F5, Enter, Enter, four a line, F8";
    const QString number = form->CDS_DataMaster->fieldByName(QStringLiteral("MASTERBILLID"))->asString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?"), {number}), 5);
    // 3 x 100 + 250 + 2 x 120 + 300 + 4 x 180
    EXPECT_EQ(
        session->scalar(QStringLiteral("SELECT TOTAL_NETAMT FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?"), {number})
            .toDouble(),
        1810);

    // Down on the last stored line of the sale in edit starts a new one.
    press(Qt::Key_F7);
    form->linesGrid->setFocus();
    form->CDS_DataSub->last();
    settle();
    press(Qt::Key_Down);
    EXPECT_EQ(form->CDS_DataSub->recordCount(), 6);
    EXPECT_EQ(form->linesGrid->selectedField()->fieldName(), "TEMPPRODID");
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    form->cancelButton->click();
}

// The margin under a tax-inclusive price is made of the price without its tax, and the clicked mode
// is what the footer shows at once.
TEST_F(ByHand, TheMarginUnderTaxIncludedUsesTheUntaxedAmount)
{
    testsupport::DialogScript script;
    auto* form = dynamic_cast<document::TFormDocument*>(open(36));
    ASSERT_NE(form, nullptr);
    startLine(QStringLiteral("C001"), QStringLiteral("P001"));
    press(Qt::Key_Return);
    EXPECT_EQ(form->Ed_Profit->text(), "40");
    auto* included = form->taxModeGroup->findChildren<QRadioButton*>().at(1);
    ASSERT_EQ(included->text(), "內含");
    click(included, QPoint(5, included->height() / 2));
    EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("TOTAL_NETAMT"))->asFloat(), 95);
    EXPECT_EQ(form->Ed_Profit->text(), "35") << "100 / 1.05 - 60, whole at the shipped 0 decimals";
    testsupport::screenshot(window.get(), QStringLiteral("sale-margin-tax-included"));
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    form->cancelButton->click();
}

// A clerk without the cost right reads no cost and no margin made of one, on the product in browse
// and in edit, and on a quotation's line as it is typed.
TEST_F(ByHand, AClerkWithoutTheCostRightReadsNoCost)
{
    session->exec(QStringLiteral("UPDATE PRODUCT2 SET FIRST_COST = 61.5, STD_COST = 62.5, AVG_COST = 63.5, "
                                 "LAST_COST = 64.5 WHERE PROD_ID = 'P001'"));
    core::iLoginSeek_cost = 0;
    testsupport::DialogScript script;
    const auto leaks = [](QWidget* form) {
        QStringList found;
        for (const QString& text : testsupport::textsOnScreen(form))
            for (const char* cost : {"61.5", "62.5", "63.5", "64.5", "37.5"})
                if (text.contains(QLatin1String(cost)))
                    found << text;
        return found;
    };
    auto* product = dynamic_cast<masterdata::TFormProduct*>(open(28));
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(product->CDS_DataMaster->locate(QStringLiteral("PROD_ID"), QStringLiteral("P001")));
    clickTab(product->formPages, QStringLiteral("檢視編輯"));
    EXPECT_EQ(leaks(product), QStringList());
    press(Qt::Key_F7);
    ASSERT_EQ(product->CDS_DataMaster->state(), data::DataSetState::Edit);
    testsupport::screenshot(window.get(), QStringLiteral("product-without-cost-right"));
    for (int i = 0; i < 40; ++i) {
        press(Qt::Key_Tab);
        EXPECT_EQ(leaks(product), QStringList()) << nameOf(focused()).toStdString();
    }
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    product->cancelButton->click();

    auto* quote = dynamic_cast<document::TFormDocument*>(open(40));
    ASSERT_NE(quote, nullptr);
    startLine(QStringLiteral("C001"), QStringLiteral("P001"));
    ASSERT_EQ(quote->CDS_DataSub->fieldByName(QStringLiteral("PRFS"))->asFloat(), 37.5) << "the margin on 100";
    EXPECT_EQ(leaks(quote), QStringList());
    testsupport::screenshot(window.get(), QStringLiteral("quote-without-cost-right"));
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    quote->cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// A button of a step the clerk's role may not take shows disabled on every form, and a click on it
// does nothing; with the right it is there to press.
TEST_F(ByHand, AButtonTheRoleMayNotUseIsDisabledAndItsClickDoesNothing)
{
    // A transfer and an assembly to copy, and the label printer a label button would start.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    session->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('B1', '門市')"));
    session->exec(QStringLiteral("INSERT INTO STOCKMOVE_MASTER (MASTERBILLID, BILL_DATE, FLAG, FLAG_ID, SRC_STOCK_ID, "
                                 "TAR_STOCK_ID, AGREE_YN) VALUES ('EC0001', ?, '分倉調撥單', 'EC', 'A1', 'B1', 'N')"),
                  {today});
    session->exec(QStringLiteral("INSERT INTO ASMPROD_MASTER (MASTERBILLID, BILL_DATE) VALUES ('AJ0001', ?)"), {today});
    QFile::copy(QStringLiteral(TOOLSTUB_PATH), session->folder().file(QStringLiteral("labelmoor")));
    QFile::setPermissions(session->folder().file(QStringLiteral("labelmoor")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct Case {
        const document::DocumentKind* kind; // null: the product
        const char* button;
        const char* right;
    } cases[] = {
        {&document::transferKind(), "SBtnCopy", "S_INSERT"},
        {&document::asmWorkKind(), "SBtnCopy", "S_INSERT"},
        {nullptr, "SBtnBarcode", "S_PRINT"},
    };
    session->logIn(QStringLiteral("C01"), QStringLiteral("CLERK"));
    for (const Case& c : cases) {
        const int item = c.kind ? c.kind->menuItem().toInt() : 28;
        for (const bool granted : {false, true}) {
            SCOPED_TRACE(std::to_string(item) + " " + c.button + (granted ? " granted" : " refused"));
            session->grantAll(QStringLiteral("CLERK"), item);
            session->exec(QStringLiteral("UPDATE ORG_POWER SET %1 = ? WHERE ORG_ID = 'CLERK' AND ITEM_NO = ?")
                              .arg(QLatin1String(c.right)),
                          {int(granted), item});
            auto* form = dynamic_cast<core::TFormDataClass*>(c.kind ? openKind(*c.kind) : open(item));
            ASSERT_NE(form, nullptr);
            auto* button = form->findChild<QToolButton*>(QLatin1String(c.button));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            EXPECT_EQ(button->isEnabled(), granted);
            if (!granted) {
                testsupport::DialogScript script;
                const int rows = form->CDS_DataMaster->recordCount();
                ASSERT_GT(rows, 0);
                click(button);
                QTest::qWait(300); // time for a started program to record its start
                EXPECT_TRUE(script.messages().empty());
                EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Browse);
                EXPECT_EQ(form->CDS_DataMaster->recordCount(), rows);
                EXPECT_FALSE(QFile::exists(session->folder().file(QStringLiteral("labelmoor.log"))));
            }
            delete frameOf(form);
            settle();
        }
    }
}

} // namespace

namespace {

// After the product picker the keyboard is in the line where the clerk goes on, with the real
// picker shown and closed by keys, on a sale and a goods receipt maximised in the main window: Esc
// leaves the code cell to type in; F3 on the product the picker stands on, or on the products marked
// by Enter, puts them on lines with the last one's quantity cell open, as a typed code leaves it; the
// quantity typed lands there and F8 saves. After each dialog the main window is left as the window
// system leaves it without a window manager, or activated again as a window manager activates it.
TEST_F(ByHand, AfterTheProductPickerTheKeysGoOnInTheLine)
{
    session->exec(
        QStringLiteral("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG) VALUES ('S001', '永信工具', '0')"));
    const struct {
        int item;
        const char* party;
        const char* detail;
    } documents[] = {{36, "C001", "CUSTSALE_DETAIL"}, {31, "S001", "PURCHASE_DETAIL"}};
    // P004 is discontinued: the picker refuses to mark it, in a box of its own.
    session->exec(QStringLiteral("UPDATE PRODUCT SET DEL_FLAG_YN = IIF(PROD_ID = 'P004', 'Y', 'N')"));
    using testsupport::key;
    const auto picker = [](std::vector<testsupport::Stroke> strokes) {
        return testsupport::KeysAtDialogs::Answer{QStringLiteral("FormSearchProd"), std::move(strokes)};
    };
    const struct {
        std::vector<testsupport::KeysAtDialogs::Answer> dialogs;
        bool cancelled;
        const char* code; // the line's product then: the one typed after a cancel, else the last taken
        const char* qty;
    } lines[] = {
        {{picker({key(Qt::Key_Escape)})}, true, "P003", "2"},
        // The product the picker stands on.
        {{picker({key(Qt::Key_Home, Qt::ControlModifier), key(Qt::Key_F3)})}, false, "P001", "5"},
        // P002 and P003 marked by Enter, after the box that refuses P004.
        {{picker({key(Qt::Key_Home, Qt::ControlModifier), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Down),
                  key(Qt::Key_Return), key(Qt::Key_Up), key(Qt::Key_Up), key(Qt::Key_Return), key(Qt::Key_Return),
                  key(Qt::Key_F3)}),
          {QStringLiteral("QMessageBox"), {key(Qt::Key_Return)}}},
         false,
         "P003",
         "4"},
    };
    // Outside the picker a box nobody expects fails the test rather than waiting for a clerk.
    testsupport::DialogScript script;
    for (const bool windowManager : {false, true})
        for (const auto& d : documents) {
            SCOPED_TRACE(
                QStringLiteral("item %1%2").arg(d.item).arg(windowManager ? ", window manager" : "").toStdString());
            auto* form = dynamic_cast<document::TFormDocument*>(open(d.item));
            ASSERT_NE(form, nullptr);
            frameOf(form)->showMaximized();
            settle();
            press(Qt::Key_F5);
            press(Qt::Key_Return);
            type(QString::fromLatin1(d.party));
            press(Qt::Key_Return);
            for (const auto& line : lines) {
                SCOPED_TRACE(line.code);
                ASSERT_EQ(form->linesGrid->selectedField()->fieldName(), "TEMPPRODID");
                {
                    const testsupport::KeysAtDialogs clerk(line.dialogs);
                    press(Qt::Key_F2);
                }
                if (windowManager)
                    QApplication::setActiveWindow(window.get());
                settle();
                const QWidget* at = QApplication::focusWidget();
                ASSERT_TRUE(at && (at == form->linesGrid || form->linesGrid->isAncestorOf(at)))
                    << nameOf(at).toStdString();
                if (line.cancelled) {
                    EXPECT_EQ(form->linesGrid->selectedField()->fieldName(), "TEMPPRODID");
                    type(QString::fromLatin1(line.code));
                    press(Qt::Key_Return);
                }
                EXPECT_EQ(form->CDS_DataSub->fieldByName(QStringLiteral("TEMPPRODID"))->asString(), line.code);
                ASSERT_EQ(form->linesGrid->selectedField()->fieldName(), "V_QTY");
                EXPECT_TRUE(form->linesGrid->isEditingCell());
                type(QString::fromLatin1(line.qty));
                press(Qt::Key_Return);
                EXPECT_EQ(form->linesGrid->selectedField()->fieldName(), "B_PRICE");
                // On to the next line's code.
                const int before = form->CDS_DataSub->recordCount();
                for (int cells = 0; form->CDS_DataSub->recordCount() == before; ++cells) {
                    ASSERT_LT(cells, 4);
                    press(Qt::Key_Return);
                }
            }
            press(Qt::Key_F8);
            ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Browse) << "F8 reached the form";
            const QString number = form->CDS_DataMaster->fieldByName(QStringLiteral("MASTERBILLID"))->asString();
            // The first of the two marked came with a quantity of 1, the quantity typed went to the last.
            EXPECT_EQ(testsupport::savedLines(*session, d.detail, number), "P001=5,P002=1,P003=2,P003=4");
            delete frameOf(form);
            settle();
        }
}

// A receipt's customer code that no customer has opens the customer search once refused; picked or
// cancelled by keys in the real dialogs, the keyboard is back in the receipt's customer box, the
// receipt's frame the main window's active one, and F9 reaches the form.
TEST_F(ByHand, AfterTheCustomerSearchTheKeysAreBackInTheReceipt)
{
    session->exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('AX7', 'C 字頭商號')"));
    using testsupport::key;
    testsupport::DialogScript script;
    auto* form = dynamic_cast<finance::TFormSettlement*>(open(65));
    ASSERT_NE(form, nullptr);
    frameOf(form)->showMaximized();
    settle();
    for (const bool windowManager : {false, true})
        for (const bool picked : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1%2")
                             .arg(picked ? "picked" : "cancelled", windowManager ? ", window manager" : "")
                             .toStdString());
            press(Qt::Key_F5);
            ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
            {
                const testsupport::KeysAtDialogs clerk({
                    {QStringLiteral("QMessageBox"), {key(Qt::Key_Return)}}, // 客戶代號錯誤..!
                    // From the field list Enter goes to the customers found, and there takes the first.
                    {QStringLiteral("FormSearchData"),
                     picked ? std::vector{key(Qt::Key_Return), key(Qt::Key_Return)} : std::vector{key(Qt::Key_Escape)}},
                });
                type(QStringLiteral("X7"));
                press(Qt::Key_Tab);
            }
            if (windowManager)
                QApplication::setActiveWindow(window.get());
            settle();
            const QWidget* at = QApplication::focusWidget();
            EXPECT_TRUE(at && (at == form->partyBox || form->partyBox->isAncestorOf(at))) << nameOf(at).toStdString();
            EXPECT_EQ(window->MDIClient->activeSubWindow(), frameOf(form));
            EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("CUST_CORP_ID"))->asString(),
                      picked ? "AX7" : "");
            script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
            press(Qt::Key_F9);
            EXPECT_EQ(script.pending(), 0) << "F9 reached the form";
            EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Browse);
        }
}

// The voucher's date picker and its line's account picker, confirmed or cancelled by keys in the
// real dialogs, give the keyboard back where the clerk was: the date box the "..." beside it was
// clicked from, the account cell F4 was pressed in, with the account picked in it; F9 reaches the form.
TEST_F(ByHand, AfterTheDateAndAccountPickersTheKeysAreBackWhereTheyWere)
{
    using testsupport::key;
    testsupport::DialogScript script;
    auto* form = dynamic_cast<finance::TFormAccountVoucher*>(open(66));
    ASSERT_NE(form, nullptr);
    frameOf(form)->showMaximized();
    settle();
    press(Qt::Key_F5);
    ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    for (int stops = 0; QApplication::focusWidget() != form->DBEditBillDate; ++stops) {
        ASSERT_LT(stops, 3) << nameOf(QApplication::focusWidget()).toStdString();
        press(Qt::Key_Return);
    }
    const QString today = form->CDS_DataMaster->fieldByName(QStringLiteral("BILL_DATE"))->asString();
    const QString tomorrow =
        QDate::fromString(today, QStringLiteral("yyyy/MM/dd")).addDays(1).toString(QStringLiteral("yyyy/MM/dd"));
    for (const auto& [keys, date] : {std::pair{std::vector{key(Qt::Key_Escape)}, today},
                                     std::pair{std::vector{key(Qt::Key_Right), key(Qt::Key_Return)}, tomorrow}}) {
        {
            const testsupport::KeysAtDialogs clerk({{QStringLiteral("FormGetDate"), keys}});
            click(form->voucherDateButton);
        }
        EXPECT_EQ(QApplication::focusWidget(), form->DBEditBillDate)
            << nameOf(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("BILL_DATE"))->asString(), date);
    }

    for (int stops = 0;
         !form->linesGrid->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != form->linesGrid;
         ++stops) {
        ASSERT_LT(stops, 10) << nameOf(QApplication::focusWidget()).toStdString();
        press(Qt::Key_Return);
    }
    type(QStringLiteral("1")); // the debit side
    press(Qt::Key_Return);
    ASSERT_EQ(form->linesGrid->selectedField()->fieldName(), "ACCOUNT_ID");
    const QString first = session->scalar(QStringLiteral("SELECT MIN(ACCOUNT_ID) FROM ACCOUNTS")).toString();
    for (const auto& [keys, account] :
         {std::pair{std::vector{key(Qt::Key_Escape)}, QString()},
          // From the field list Enter goes to the accounts found, and there takes the first.
          std::pair{std::vector{key(Qt::Key_Return), key(Qt::Key_Return)}, first}}) {
        {
            const testsupport::KeysAtDialogs clerk({{QStringLiteral("FormSearchData"), keys}});
            press(Qt::Key_F4);
        }
        const QWidget* at = QApplication::focusWidget();
        EXPECT_TRUE(at && (at == form->linesGrid || form->linesGrid->isAncestorOf(at))) << nameOf(at).toStdString();
        EXPECT_EQ(form->linesGrid->selectedField()->fieldName(), "ACCOUNT_ID");
        EXPECT_EQ(form->CDS_DataSub->fieldByName(QStringLiteral("ACCOUNT_ID"))->asString(), account);
    }
    // The date's "..." clicked while an account is being typed in its cell: the cell's editor closes as
    // the picker takes the keyboard, and the keys come back to the lines, not to the form's first control.
    for (const bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "window manager" : "no window manager");
        while (form->linesGrid->isEditingCell() && !form->linesGrid->editorText().isEmpty())
            press(Qt::Key_Backspace);
        type(first);
        ASSERT_TRUE(form->linesGrid->isEditingCell());
        {
            const testsupport::KeysAtDialogs clerk({{QStringLiteral("FormGetDate"), {key(Qt::Key_Escape)}}});
            click(form->voucherDateButton);
        }
        if (windowManager)
            QApplication::setActiveWindow(window.get());
        settle();
        const QWidget* at = QApplication::focusWidget();
        EXPECT_TRUE(at && (at == form->linesGrid || form->linesGrid->isAncestorOf(at))) << nameOf(at).toStdString();
        EXPECT_EQ(form->linesGrid->selectedField()->fieldName(), "ACCOUNT_ID");
        EXPECT_EQ(form->CDS_DataSub->fieldByName(QStringLiteral("ACCOUNT_ID"))->asString(), first);
    }
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    press(Qt::Key_F9);
    EXPECT_EQ(script.pending(), 0) << "F9 reached the form";
    EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Browse);
}

// A goods receipt left while a line's quantity is being typed, for a voucher beside it, and come back
// to by a click on one of its labels, on its frame's title bar, or by Ctrl+Tab (the two side by side,
// or maximised): the keys are back on the line's quantity, where the next digit goes, not on the
// form's first control or on a header field the toolkit remembers.
TEST_F(ByHand, AFormLeftWhileALineWasTypedGetsTheKeysBackOnTheLine)
{
    session->exec(
        QStringLiteral("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG) VALUES ('S001', '永信工具', '0')"));
    testsupport::DialogScript script;
    auto* voucher = dynamic_cast<finance::TFormAccountVoucher*>(open(66));
    auto* receipt = dynamic_cast<document::TFormDocument*>(open(31));
    ASSERT_TRUE(voucher && receipt);
    const auto labelOf = [](QWidget* form, const QString& text) {
        for (QLabel* l : form->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == text)
                return l;
        ADD_FAILURE() << text.toStdString();
        return static_cast<QLabel*>(nullptr);
    };
    const auto titleBar = [](QMdiSubWindow* frame) { return QPoint(frame->width() / 2, 8); };
    enum class Way { Label, TitleBar, CtrlTab };
    const struct {
        bool maximised;
        Way way;
        const char* name;
    } cases[] = {{false, Way::Label, "side by side, a label"},
                 {false, Way::TitleBar, "side by side, the title bar"},
                 {false, Way::CtrlTab, "side by side, Ctrl+Tab"},
                 {true, Way::CtrlTab, "maximised, Ctrl+Tab"}};
    press(Qt::Key_F5);
    press(Qt::Key_Return);
    type(QStringLiteral("S001"));
    press(Qt::Key_Return);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (QMdiSubWindow* frame : {frameOf(voucher), frameOf(receipt)}) {
            if (c.maximised)
                frame->showMaximized();
            else
                frame->showNormal();
        }
        if (!c.maximised) {
            frameOf(voucher)->setGeometry(0, 0, 660, 600);
            frameOf(receipt)->setGeometry(680, 0, 660, 600);
        }
        window->MDIClient->setActiveSubWindow(frameOf(receipt));
        receipt->linesGrid->setFocus();
        settle();
        typeAQuantityHalfway(*receipt);
        ASSERT_FALSE(HasFatalFailure());
        if (c.way == Way::CtrlTab)
            press(Qt::Key_Tab, Qt::ControlModifier);
        else
            click(labelOf(voucher, QStringLiteral("單據日期")));
        ASSERT_EQ(window->MDIClient->activeSubWindow(), frameOf(voucher));
        switch (c.way) {
        case Way::Label:
            click(labelOf(receipt, QStringLiteral("廠商代號")));
            break;
        case Way::TitleBar:
            click(frameOf(receipt), titleBar(frameOf(receipt)));
            break;
        case Way::CtrlTab:
            press(Qt::Key_Tab, Qt::ControlModifier);
            break;
        }
        settle();
        ASSERT_EQ(window->MDIClient->activeSubWindow(), frameOf(receipt));
        expectTheKeysOnTheLine(*receipt, "SUPP_CORP_ID", QStringLiteral("S001"));
        ASSERT_FALSE(HasFatalFailure());
    }
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    press(Qt::Key_F9);
}

// A line's quantity being typed, and the form's own frame used: its title bar clicked, maximised and
// restored (what its buttons do): the keys stay on the line, not on the form's first control or on the
// purchaser's box, where the next digit would change who bought.
TEST_F(ByHand, TheFormsOwnFrameUsedWhileALineIsTypedLeavesTheKeysOnTheLine)
{
    session->exec(
        QStringLiteral("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG) VALUES ('S001', '永信工具', '0')"));
    testsupport::DialogScript script;
    auto* receipt = dynamic_cast<document::TFormDocument*>(open(31));
    ASSERT_NE(receipt, nullptr);
    QMdiSubWindow* frame = frameOf(receipt);
    frame->showNormal();
    frame->setGeometry(0, 0, 900, 600);
    settle();
    press(Qt::Key_F5);
    press(Qt::Key_Return);
    type(QStringLiteral("S001"));
    press(Qt::Key_Return);
    const QString buyer = receipt->CDS_DataMaster->fieldByName(QStringLiteral("EMPLOYEE_ID"))->asString();
    enum class Use { TitleBar, Maximise, Restore };
    for (const auto& [use, name] : {std::pair{Use::TitleBar, "its title bar clicked"},
                                    std::pair{Use::Maximise, "maximised"}, std::pair{Use::Restore, "restored"}}) {
        SCOPED_TRACE(name);
        typeAQuantityHalfway(*receipt);
        ASSERT_FALSE(HasFatalFailure());
        switch (use) {
        case Use::TitleBar:
            click(frame, QPoint(frame->width() / 2, 8));
            break;
        case Use::Maximise:
            frame->showMaximized();
            break;
        case Use::Restore:
            frame->showNormal();
            break;
        }
        settle();
        expectTheKeysOnTheLine(*receipt, "EMPLOYEE_ID", buyer);
        ASSERT_FALSE(HasFatalFailure());
    }
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    press(Qt::Key_F9);
}

// The code cell's menu, once an item of it was chosen by keys, still closes on Esc the next time it
// opens, and the keyboard stays in the code cell: the form does not take the Esc as a step back.
TEST_F(ByHand, EscClosesTheCodeMenuAfterAnItemOfItWasChosenByKeys)
{
    using testsupport::key;
    testsupport::DialogScript script;
    auto* form = dynamic_cast<document::TFormDocument*>(open(36));
    ASSERT_NE(form, nullptr);
    frameOf(form)->showMaximized();
    settle();
    press(Qt::Key_F5);
    press(Qt::Key_Return);
    type(QStringLiteral("C001"));
    press(Qt::Key_Return);
    ASSERT_EQ(form->linesGrid->selectedField()->fieldName(), "TEMPPRODID");
    {
        // 歷史商品, the menu's last item, reached by Up; the customer's history is empty (找不到該條件資料!),
        // its picker closed by Esc.
        const testsupport::KeysAtDialogs clerk({{QStringLiteral("QMessageBox"), {key(Qt::Key_Return)}},
                                                {QStringLiteral("FormSearchStoryProd"), {key(Qt::Key_Escape)}}});
        press(Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(form->PopupMenuProd->isVisible());
        testsupport::pressAtWindow(Qt::Key_Up);
        testsupport::pressAtWindow(Qt::Key_Return);
    }
    settle();
    ASSERT_TRUE(form->linesGrid->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == form->linesGrid)
        << nameOf(QApplication::focusWidget()).toStdString();
    type(QStringLiteral("P0"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(form->PopupMenuProd->isVisible());
    testsupport::pressAtWindow(Qt::Key_Escape);
    EXPECT_FALSE(form->PopupMenuProd->isVisible()) << "Esc closed the menu";
    const QWidget* at = QApplication::focusWidget();
    EXPECT_TRUE(at && form->linesGrid->isAncestorOf(at)) << nameOf(at).toStdString();
    EXPECT_EQ(form->linesGrid->selectedField()->fieldName(), "TEMPPRODID");
    EXPECT_EQ(form->linesGrid->editorText(), "P0") << "the typed code waits in its cell";
    form->PopupMenuProd->hide();
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    press(Qt::Key_F9);
}

// Each kind of document as a clerk makes one: new, the header by Enter with the party typed where
// it is asked for, two lines by code and quantity, save; opened again it shows the same figures.
class DocumentPath : public ByHand, public ::testing::WithParamInterface<const document::DocumentKind*> {};

/// The figures a document's header keeps of its lines.
QStringList headerFigures(const data::ClientDataSet& master)
{
    static const QStringList workOrderTotals{"S_QTY", "S_COST", "S_AMT", "T_QTY", "T_COST", "T_AMT"};
    QStringList out;
    for (const data::Field* f : master.fields())
        if (f->fieldName().startsWith(QLatin1String("TOTAL_")) || workOrderTotals.contains(f->fieldName()))
            out << f->fieldName() + QLatin1Char('=') + QString::number(f->asFloat());
    return out;
}

TEST_P(DocumentPath, NewHeaderTwoLinesSaveAndOpenedAgain)
{
    const document::DocumentKind& kind = *GetParam();
    session->exec(QStringLiteral("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, CORP_SNAME, TAX_FLAG) "
                                 "VALUES ('S001', '永信工具', '永信', '0')"));
    session->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('B1', '門市')"));
    // What a disassembly takes apart: each of the two products into two others.
    for (const char* row : {"'P001', '001', 'P004', 'P004', 1", "'P001', '002', 'P005', 'P005', 2",
                            "'P002', '001', 'P004', 'P004', 1", "'P002', '002', 'P005', 'P005', 1"})
        session->exec(
            QStringLiteral("INSERT INTO PROD_WORK (PROD_ID, SER_NO, DE_PROD_ID, TEMPPRODID, PR_VALUE) VALUES (%1)")
                .arg(QLatin1String(row)));
    testsupport::DialogScript script;
    auto* form = dynamic_cast<document::TFormBill*>(openKind(kind));
    ASSERT_NE(form, nullptr) << kind.menuTitle.toStdString();
    // The list's headings and the sort and search choices made of them read as labels.
    static const QRegularExpression rawName(QStringLiteral("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$"));
    QStringList raw;
    for (const QListWidget* list : form->findChildren<QListWidget*>())
        for (int i = 0; i < list->count(); ++i)
            if (rawName.match(list->item(i)->text()).hasMatch())
                raw << list->item(i)->text();
    for (const QComboBox* box : form->findChildren<QComboBox*>(QStringLiteral("ComboBox1")))
        for (int i = 0; i < box->count(); ++i)
            if (rawName.match(box->itemText(i)).hasMatch())
                raw << box->itemText(i);
    EXPECT_EQ(raw, QStringList());
    press(Qt::Key_F5);
    ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    // Enter through the header, typing where a person must, until a line grid takes the keys.
    QStringList walked;
    bool typedEmployee = false;
    widgets::DataGrid* lines = nullptr;
    for (int stops = 0; !lines; ++stops) {
        ASSERT_LT(stops, 25) << walked.join(QLatin1Char(' ')).toStdString();
        QWidget* at = focused();
        for (QWidget* w = at; w && !lines; w = w->parentWidget())
            lines = qobject_cast<widgets::DataGrid*>(w);
        if (lines)
            break;
        walked << nameOf(at);
        auto* combo =
            qobject_cast<QComboBox*>(at) ? qobject_cast<QComboBox*>(at) : qobject_cast<QComboBox*>(at->parentWidget());
        const QString box = combo ? nameOf(combo) : nameOf(at);
        if (box == QLatin1String("wwDBLookupCombo3"))
            type(kind.party == document::PartySide::Supplier ? QStringLiteral("S001") : QStringLiteral("C001"));
        // The clerk in charge, where nothing filled it.
        if (box == QLatin1String("wwDBLookupCombo2") && combo->currentText().isEmpty()) {
            type(QStringLiteral("SA"));
            typedEmployee = true;
        }
        // A transfer's goods go into another store.
        if (box == QLatin1String("wwDBLookupCombo5") && kind.kindCode == QLatin1String("EC"))
            type(QStringLiteral("B1"));
        press(Qt::Key_Return);
        ASSERT_EQ(script.messages().size(), 0u)
            << walked.join(QLatin1Char(' ')).toStdString() << " " << script.messages().front().text.toStdString();
    }
    EXPECT_EQ(QSet<QString>(walked.begin(), walked.end()).size(), walked.size()) << walked.join(' ').toStdString();
    // The repair order's header goes as it reads before its customer's page.
    if (kind.kindCode == QLatin1String("YA")) {
        EXPECT_EQ(walked.mid(0, 5), QStringList({"DBEditBillDate", "wwDBLookupCombo2", "wwDBLookupProduct",
                                                 "DBEditProdScale", "DBEditSerial"}));
    }
    if (typedEmployee) {
        EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("EMPLOYEE_ID"))->asString(), "SA");
    }
    const QString gridName = lines->objectName();
    data::ClientDataSet* sub = lines->dataModel()->dataSet();
    for (const auto& [code, qty] : {std::pair{"P001", "3"}, std::pair{"P002", "2"}}) {
        ASSERT_NE(lines->selectedField(), nullptr) << walked.join(QLatin1Char(' ')).toStdString();
        ASSERT_EQ(lines->selectedField()->fieldName(), "TEMPPRODID") << walked.join(QLatin1Char(' ')).toStdString();
        type(QString::fromLatin1(code));
        const int before = sub->recordCount();
        for (int cells = 0; sub->recordCount() == before || lines->selectedField()->fieldName() != "TEMPPRODID";
             ++cells) {
            ASSERT_LT(cells, 8) << lines->selectedField()->fieldName().toStdString();
            press(Qt::Key_Return);
            if (lines->selectedField()->fieldName() == "V_QTY" && lines->editorText() != QLatin1String(qty)) {
                type(QString::fromLatin1(qty));
                press(Qt::Key_Return);
            }
        }
    }
    testsupport::screenshot(window.get(), QStringLiteral("path-") + kind.kindCode);
    press(Qt::Key_F8);
    ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Browse)
        << (script.messages().empty() ? std::string() : script.messages().back().text.toStdString());
    const QString number = form->CDS_DataMaster->fieldByName(QStringLiteral("MASTERBILLID"))->asString();
    const QString table = kind.kindCode == QLatin1String("AJ") || kind.kindCode == QLatin1String("AI")
                              ? kind.stem + (gridName == QLatin1String("DBGrid3") ? "_SRCSUB" : "_TARSUB")
                              : kind.detailTable();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MASTERBILLID = ?").arg(table), {number}), 2);
    const QStringList figures = headerFigures(*form->CDS_DataMaster);

    // Opened again from the menu on that number.
    delete frameOf(form);
    settle();
    form = dynamic_cast<document::TFormBill*>(openKind(kind));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), number));
    settle();
    EXPECT_EQ(headerFigures(*form->CDS_DataMaster), figures);
    lines = form->findChild<widgets::DataGrid*>(gridName);
    EXPECT_EQ(lines->dataModel()->dataSet()->recordCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DocumentPath, ::testing::ValuesIn(document::documentKinds()),
                         [](const auto& info) { return info.param->kindCode.toStdString(); });

} // namespace
