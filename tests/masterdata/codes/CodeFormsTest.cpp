// The project and product-code windows opened by class name from their menu rows, over one
// upgraded database for the suite; each test works on codes of its own.
#include "core/FrmGetDate.h"
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "masterdata/FrmProdConItem.h"
#include "masterdata/FrmProject.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

using masterdata::TFormRuledCodeList;

// The two spaces before the question mark belong to the text the tests expect.
const QString kDeleteQuestion = QStringLiteral("確定刪除該筆資料  ?");
const QString kCancelQuestion = QStringLiteral("確定放棄編輯該筆資料  ?");

// The session is static and the forms are not: rows one test saves are still there for the next,
// while its windows are gone. Counts are therefore compared with the table or asked for a single
// code, and a new test needs codes that no other test inserts or searches for.
class CodeForms : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("codeforms"), QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        dir = session->dir();
        QDir().mkpath(dir + QStringLiteral("/component"));
        // CLERK, the name given to the session above, gets one row for each menu item the tests
        // open, with insert, edit, delete and browse all set to 1. No row is made here for other
        // items.
        for (int item : {129, 133, 146, 149})
            conn().exec("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE) VALUES "
                        "('CLERK', ?, 1, 1, 1, 1)",
                        {item});
    }
    static void TearDownTestSuite() { session.reset(); }
    // Runs after each test, and so before the suite's teardown drops the session: the forms'
    // datasets are destroyed while the connection still exists.
    void TearDown() override { forms.clear(); }

    static db::Connection& conn() { return session->connection(); }
    static int count(const QString& sql, const QVariantList& values = {}) { return conn().scalar(sql, values).toInt(); }

    /// Opens the form of a menu row as the main window does: "T" + WINFORMNAME, captioned with the item.
    template <typename Form = TFormRuledCodeList> Form& open(int item)
    {
        // The fixture takes ownership and hands back a reference that holds until TearDown.
        // Opening more forms may move the vector's pointers but not the forms themselves, so
        // earlier references stay good.
        Form* form = testsupport::openFromMenu<Form>(conn(), item);
        forms.emplace_back(form);
        return *form;
    }

    // Returns the codes in the dataset's row order, so a comparison with a list checks which rows
    // are there and how they are sorted.
    static QStringList codes(TFormRuledCodeList& form)
    {
        QStringList out;
        data::ClientDataSet& set = *form.CDS_DataMaster;
        for (int r = 0; r < set.recordCount(); ++r) {
            data::ClientDataSet::RowScope row(set, r);
            out << set.fieldByName(form.codeField())->asString();
        }
        return out;
    }
    static data::Field* field(TFormRuledCodeList& form, const char* name)
    {
        return form.CDS_DataMaster->fieldByName(QString::fromLatin1(name));
    }

    static inline QString dir;
    static inline std::unique_ptr<testsupport::ProgramSession> session;
    // Windows in the order they were opened. Each test starts with none, because the test
    // framework builds a new fixture object for every test.
    std::vector<std::unique_ptr<TFormRuledCodeList>> forms;
};

TEST_F(CodeForms, EachMenuRowOpensItsListInCodeOrder)
{
    // ZB goes in before AB, so a list in order of insertion would fail the check at the end.
    conn().exec("INSERT INTO PROD_BRAND (BRAND_ID, BRAND_NAME) VALUES ('ZB', '末牌')");
    conn().exec("INSERT INTO PROD_BRAND (BRAND_ID, BRAND_NAME) VALUES ('AB', '首牌')");
    struct Case {
        int item;
        const char* className;
        const char* table;
        QStringList titles; // the browse grid's first columns
        QStringList edits;  // the edit page's labels
    } cases[] = {
        {133,
         "TFormProject",
         "PROJ_ITEM",
         {"專案代號", "專案名稱", "備註", "客戶代號", "起始日期", "結束日期", "預估金額", "異動時間"},
         {"專案代號", "專案名稱", "客戶代號", "起始日期", "結束日期", "備註", "預估金額"}},
        {146,
         "TFormProdClass",
         "PROD_CLASS",
         {"屬性代號", "屬性名稱", "建檔時間", "建檔人員"},
         {"屬性代號", "屬性名稱"}},
        {149,
         "TFormProdBrand",
         "PROD_BRAND",
         {"廠牌代號", "廠牌名稱", "建檔時間", "建檔人員"},
         {"廠牌代號", "廠牌名稱"}},
        {129,
         "TFormProdConItem",
         "PROD_CONITEM",
         {"項目代號", "項目名稱", "網頁展示", "異動時間"},
         {"項目代號", "項目名稱"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        TFormRuledCodeList& form = open(c.item);
        // The meta object names the class that was really built, with its namespace:
        // "masterdata::TFormProject" is cut to "TFormProject" before it is compared.
        EXPECT_EQ(QString::fromLatin1(form.metaObject()->className()).section("::", -1), c.className);
        EXPECT_EQ(form.rules().table, QLatin1String(c.table));
        EXPECT_EQ(form.itemNumber(), QString::number(c.item));
        ASSERT_TRUE(form.CDS_DataMaster->active());
        // Compared with the table's own count instead of a fixed number, as other tests leave rows
        // in the same tables.
        EXPECT_EQ(form.CDS_DataMaster->recordCount(), count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)));
        QStringList titles;
        // Reads only as many entries as the case names, so further columns may follow them. An
        // entry that does not exist reads as an empty text and fails the comparison.
        for (int i = 0; i < c.titles.size(); ++i)
            titles << form.searchColumn->itemText(i);
        EXPECT_EQ(titles, c.titles);
        QStringList edits;
        auto* layout = static_cast<QFormLayout*>(form.editPanel->layout());
        // A row with nothing in the label position returns null and is left out of the list.
        for (int row = 0; row < layout->rowCount(); ++row)
            if (QLayoutItem* label = layout->itemAt(row, QFormLayout::LabelRole))
                edits << static_cast<QLabel*>(label->widget())->text();
        EXPECT_EQ(edits, c.edits);
    }
    // Index 2 is the third case, item 149 with the brands. Reordering the cases means changing
    // this index too.
    const QStringList brands = codes(*forms[2]);
    EXPECT_LT(brands.indexOf("AB"), brands.indexOf("ZB"));
}

// What locks a code at an edit and what stops its delete; a free code is deleted by the window's
// own statement, and the next save does not send that delete again.
TEST_F(CodeForms, CodesInUseKeepTheirCodeAndRefuseTheDelete)
{
    // Each project meets one rule alone: UJ1 has an order, UJ2 a return, UJ3 a sale, and UJ4 no
    // document at all.
    conn().exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, PROJ_AMT) VALUES ('UJ1', '訂單案', 0)");
    conn().exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, PROJ_AMT) VALUES ('UJ2', '退貨案', 0)");
    conn().exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, PROJ_AMT) VALUES ('UJ3', '銷貨案', 0)");
    conn().exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, PROJ_AMT) VALUES ('UJ4', '閒置案', 0)");
    conn().exec("INSERT INTO CUSTORDER_MASTER (MASTERBILLID, FLAG, PROJ_ID) VALUES ('AO20250101001', 'AO', 'UJ1')");
    conn().exec("INSERT INTO CUSTSALEBK_MASTER (MASTERBILLID, FLAG, PROJ_ID) VALUES ('AB20250101001', 'AB', 'UJ2')");
    conn().exec("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, FLAG, PROJ_ID) VALUES ('AA20250102001', 'AA', 'UJ3')");
    conn().exec("INSERT INTO PROD_CLASS (PD_CLASSID, PD_CLASSNAME) VALUES ('UC1', '用中')");
    conn().exec("INSERT INTO PROD_CLASS (PD_CLASSID, PD_CLASSNAME) VALUES ('UC2', '閒置')");
    conn().exec("INSERT INTO PROD_BRAND (BRAND_ID, BRAND_NAME) VALUES ('UB1', '用中')");
    conn().exec("INSERT INTO PROD_BRAND (BRAND_ID, BRAND_NAME) VALUES ('UB2', '閒置')");
    conn().exec("INSERT INTO PROD_CONITEM (CON_ITEMID, CON_ITEMNAME, WEBSHOW_YN) VALUES ('UR1', '用中', 'N')");
    conn().exec("INSERT INTO PROD_CONITEM (CON_ITEMID, CON_ITEMNAME, WEBSHOW_YN) VALUES ('UR2', '閒置', 'Y')");
    // A product marked deleted still holds its class and brand.
    conn().exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, PD_CLASSID, BRAND_ID, DEL_FLAG_YN) "
                "VALUES ('UP9', '停售品', 'UC1', 'UB1', 'Y')");
    // The test inserts no product UP7, yet the refusal expected for UR1 names it: this link row
    // alone is enough to hold the item.
    conn().exec("INSERT INTO PROD_CON (PROD_ID, CON_ITEMID) VALUES ('UP7', 'UR1')");
    // A customer's class discount does not keep a class.
    conn().exec("INSERT INTO CUSTOMER_PDCLASS_DIS (CUST_CORP_ID, PD_CLASSID, PER_DIS) VALUES ('UK1', 'UC2', 90)");

    // Lock and refusal are separate columns because they differ: UJ1 is locked at an edit but
    // still deleted. A null newCode ends the case after the refused delete; refusal is never null,
    // as its first character is read to tell the two outcomes apart.
    struct Case {
        int item;
        const char* code;
        bool locked;         // the code box is read-only at an edit
        const char* refusal; // the delete's refusal; "" when the row is deleted
        const char* newCode; // a row saved after the delete
    } cases[] = {
        // Projects lock on orders, sales and returns, but only a sale stops the delete.
        {133, "UJ1", true, "", "UJ5"},
        {133, "UJ2", true, "", "UJ6"},
        {133, "UJ3", true, "UJ3代號已關聯於AA檔◤AA20250102001◢..!", nullptr},
        {133, "UJ4", false, "", "UJ7"},
        {146, "UC1", true, "UC1代號已關聯於商品檔◤UP9◢..!", nullptr},
        {146, "UC2", false, "", "UC3"},
        {149, "UB1", true, "UB1代號已關聯於商品檔◤UP9◢..!", nullptr},
        {149, "UB2", false, "", "UB3"},
        {129, "UR1", true, "UR1代號已關聯於商品檔◤UP7◢..!", nullptr},
        {129, "UR2", false, "", "UR3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TFormRuledCodeList& form = open(c.item);
        const QString code = QString::fromLatin1(c.code);
        const QString table = form.rules().table, key = form.rules().keyColumn;
        const QString countSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, key);
        testsupport::DialogScript script;

        // The buttons below act on the current row, so the case must stop here if the code is not
        // in the list.
        ASSERT_TRUE(form.CDS_DataMaster->locate(key, code));
        form.editButton->click();
        ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Edit);
        EXPECT_EQ(form.codeEdit->isReadOnly(), c.locked);
        // The lock covers the code alone: the name is changed and saved for locked and free codes
        // alike, then read back from the table and not from the dataset.
        form.CDS_DataMaster->fieldByName(form.rules().nameColumn)->setAsString(QStringLiteral("改名"));
        form.saveButton->click();
        EXPECT_EQ(conn()
                      .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(form.rules().nameColumn, table, key),
                              {code})
                      .toString(),
                  "改名");
        if (c.locked) {
            // The list's code cell is locked as the code box is: typing there renames nothing.
            const std::vector<widgets::ColumnLayout> columns = form.browseGrid->layout();
            // The cell's column is found by field name, and its position in the layout serves as
            // the model's column number, so the test does not depend on where the code stands in
            // the grid.
            const auto at = std::find_if(columns.begin(), columns.end(),
                                         [&](const widgets::ColumnLayout& l) { return l.field == key; });
            ASSERT_NE(at, columns.end());
            const QModelIndex cell =
                form.browseGrid->model()->index(form.CDS_DataMaster->currentIndex(), int(at - columns.begin()));
            // Writes through the model with the edit role, the way a cell editor hands over its
            // text. The return value is not checked; what counts is that the old code is still in
            // the table.
            form.browseGrid->model()->setData(cell, QStringLiteral("ZZ9"), Qt::EditRole);
            // If the write did put the row into editing, it is saved, since a pending rename would
            // not show in the count read from the table.
            if (form.CDS_DataMaster->isEditing())
                form.saveButton->click();
            EXPECT_EQ(count(countSql, {code}), 1);
        }

        // No keeps the row without a further question.
        script.expectMessage(kDeleteQuestion, ui::No);
        form.deleteButton->click();
        EXPECT_EQ(count(countSql, {code}), 1);

        // The question comes for a code in use as well, and the refusal only after Yes, so they
        // are queued in that order.
        script.expectMessage(kDeleteQuestion, ui::Yes);
        if (*c.refusal)
            script.expectMessage(QString::fromUtf8(c.refusal));
        form.deleteButton->click();
        // Table and list must agree. For UJ3 the count stays 1 and the code stays listed; for UJ1
        // the count is 0 and the code has left the list.
        EXPECT_EQ(count(countSql, {code}), *c.refusal ? 1 : 0);
        EXPECT_EQ(codes(form).contains(code), bool(*c.refusal));
        // Message 0 is the question that was answered No. With No as its default button, pressing
        // Enter alone deletes nothing.
        EXPECT_EQ(script.messages().at(0).defaultButton, ui::No);
        EXPECT_EQ(script.messages().at(0).title, "確認");

        if (c.newCode) {
            form.newButton->click();
            // The lock belongs to the row and not to the window: after locked UJ1 was edited and
            // deleted here, the code box must take UJ5.
            EXPECT_FALSE(form.codeEdit->isReadOnly());
            form.CDS_DataMaster->fieldByName(key)->setAsString(QString::fromLatin1(c.newCode));
            form.saveButton->click();
            EXPECT_EQ(count(countSql, {QString::fromLatin1(c.newCode)}), 1);
            // Zero means nothing is left waiting to be sent, neither the new row nor the row
            // deleted before it.
            EXPECT_EQ(form.CDS_DataMaster->changeCount(), 0);
        }
        EXPECT_EQ(script.pending(), 0);
    }
}

TEST_F(CodeForms, DuplicateCodesAreRefusedNamingTheExistingRow)
{
    // The doubled quote is SQL's way to write one, so the stored code is DJ'1. The lookup of the
    // existing row must cope with that quote inside the value.
    conn().exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME) VALUES ('DJ''1', '引號案')");
    conn().exec("INSERT INTO PROD_CLASS (PD_CLASSID, PD_CLASSNAME) VALUES ('DC1', '重複屬性')");
    conn().exec("INSERT INTO PROD_BRAND (BRAND_ID, BRAND_NAME) VALUES ('DB1', '重複廠牌')");
    conn().exec("INSERT INTO PROD_CONITEM (CON_ITEMID, CON_ITEMNAME) VALUES ('DR1', '重複項目')");
    struct Case {
        int item;
        const char* code;
        const char* warning;
    } cases[] = {
        {133, "DJ'1", "DJ'1代號已被◤引號案◢使用..!"},
        {146, "DC1", "DC1代號已被◤重複屬性◢使用..!"},
        {149, "DB1", "DB1代號已被◤重複廠牌◢使用..!"},
        {129, "DR1", "DR1代號已被◤重複項目◢使用..!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TFormRuledCodeList& form = open(c.item);
        testsupport::DialogScript script;
        // Queued first because the warning opens inside the assignment below, which does not
        // return until it is answered.
        script.expectMessage(QString::fromUtf8(c.warning));
        form.newButton->click();
        data::Field* code = form.CDS_DataMaster->fieldByName(form.codeField());
        // The refusal leaves the assignment as an exception. The typed code is not kept, the field
        // reads empty again, and the new row stays open for another code.
        EXPECT_THROW(code->setAsString(QString::fromUtf8(c.code)), platform::SilentAbort);
        EXPECT_EQ(code->asString(), "");
        EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
        // The empty code cannot be posted: the required check of the code or the column's NOT NULL.
        EXPECT_ANY_THROW(form.CDS_DataMaster->post());
        // Cancelling asks before it drops the unfinished row, which has to be gone before the
        // existing row is located and edited.
        script.expectMessage(kCancelQuestion, ui::Yes);
        form.cancelButton->click();

        // An edited row keeps its own code without a warning.
        ASSERT_TRUE(form.CDS_DataMaster->locate(form.codeField(), QString::fromUtf8(c.code)));
        form.editButton->click();
        // The pointer taken during the insert still serves: it is the dataset's field, not one
        // row's value, and now writes to the located row. No warning is queued for this
        // assignment.
        code->setAsString(QString::fromUtf8(c.code));
        form.saveButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
}

TEST_F(CodeForms, ProjectStoresItsCustomerDatesAndAZeroAmount)
{
    // PJ1 names a real customer and PJ2 one that does not exist, which the table accepts. Both
    // amounts start at 5, so the later change of PJ1 to 0 shows.
    conn().exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('PC1', '宏達建設')");
    conn().exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('PC2', '大同營造')");
    conn().exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, CUST_CORP_ID, PROJ_AMT) VALUES ('PJ1', '一案', 'PC1', 5)");
    conn().exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, CUST_CORP_ID, PROJ_AMT) VALUES ('PJ2', '二案', 'NOPE', 5)");
    auto& form = open<masterdata::TFormProject>(133);
    testsupport::DialogScript script;

    // The name beside the customer box follows every scroll; an unknown code shows no name.
    form.CDS_DataMaster->locate("PROJ_ID", "PJ1");
    EXPECT_EQ(form.Ed_Cust_Name->text(), "宏達建設");
    form.CDS_DataMaster->locate("PROJ_ID", "PJ2");
    EXPECT_EQ(form.Ed_Cust_Name->text(), "");

    // While browsing, the date buttons and the customer double click open nothing.
    form.pickStartDateButton->click();
    form.pickEndDateButton->click();
    emit form.customerBox->dblClicked();
    // The clicks must not start an edit either: the project stays in browse state, and no dialog
    // has been queued for them.
    EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);

    form.newButton->click();
    field(form, "PROJ_ID")->setAsString("PJ3");
    field(form, "PROJ_NAME")->setAsString("三案");
    // Only queues the answer, so it is called before the button that opens the calendar. The date
    // is captured by value because the handler runs after this call has returned.
    auto pick = [&](QDate date) {
        script.expectDialog("TFormGetDate", [date](QDialog& dlg) {
            auto& d = static_cast<core::TFormGetDate&>(dlg);
            d.calendar->setSelectedDate(date);
            d.okButton->click();
            return d.result();
        });
    };
    pick(QDate(2025, 3, 1));
    form.pickStartDateButton->click();
    pick(QDate(2025, 12, 31));
    form.pickEndDateButton->click();
    // The double click searches the customer list and takes the chosen code.
    script.expectDialog("TFormSearchData", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        d.fieldBox->setCurrentIndex(0);
        d.matchModeGroup->setItemIndex(0);
        d.keywordEdit->setText("PC2");
        d.searchButton->click();
        // No row is marked here, so OK takes the row the search itself left current, which has to
        // be PC2.
        d.BTCMDOK->click();
        return d.result();
    });
    emit form.customerBox->dblClicked();
    // Field and name are checked before the save: the chosen code is already in the row, and the
    // name beside it has followed.
    EXPECT_EQ(field(form, "CUST_CORP_ID")->asString(), "PC2");
    EXPECT_EQ(form.Ed_Cust_Name->text(), "大同營造");
    form.saveButton->click();
    EXPECT_EQ(script.pending(), 0);

    db::Query q(conn(), "SELECT CUST_CORP_ID, INI_DATE, END_DATE, PROJ_AMT FROM PROJ_ITEM WHERE PROJ_ID = 'PJ3'");
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.asString(0), "PC2");
    // The dates picked as 1 March and 31 December come back with year first, slashes and two
    // digits for month and day.
    EXPECT_EQ(q.asString(1), "2025/03/01");
    EXPECT_EQ(q.asString(2), "2025/12/31");
    // The amount was never touched in the new row. Null is ruled out first, so the 0.0 below is a
    // stored zero.
    EXPECT_FALSE(q.isNull(3)) << "an empty amount is stored as 0";
    EXPECT_EQ(q.asFloat(3), 0.0);
    q.close();

    // A customer code that names no customer is stored as typed; a cleared amount becomes 0 again.
    form.CDS_DataMaster->locate("PROJ_ID", "PJ1");
    form.editButton->click();
    // PJ1 held PC1 and 5, so both changes are visible in the table afterwards. The name box
    // empties at once, before the save.
    field(form, "CUST_CORP_ID")->setAsString("C-NONE");
    field(form, "PROJ_AMT")->clear();
    EXPECT_EQ(form.Ed_Cust_Name->text(), "");
    form.saveButton->click();
    EXPECT_EQ(conn().scalar("SELECT CUST_CORP_ID FROM PROJ_ITEM WHERE PROJ_ID = 'PJ1'").toString(), "C-NONE");
    EXPECT_EQ(conn().scalar("SELECT PROJ_AMT FROM PROJ_ITEM WHERE PROJ_ID = 'PJ1'").toDouble(), 0.0);

    // The customer box's list is read on its first drop-down.
    EXPECT_FALSE(form.CDS_Customer->active());
    form.customerBox->showPopup();
    EXPECT_TRUE(form.CDS_Customer->active());
    form.customerBox->hidePopup();
}

TEST_F(CodeForms, QuickFilterSortAndSearchWorkOnTheCodeList)
{
    // Inserted as TB3, TB1, TB2, an order that is neither that of the codes nor one of the results
    // expected below.
    for (const auto& [id, name] : {std::pair{"TB3", "台灣牌"}, {"TB1", "日本牌"}, {"TB2", "台北牌"}})
        conn().exec("INSERT INTO PROD_BRAND (BRAND_ID, BRAND_NAME) VALUES (?, ?)",
                    {QString::fromLatin1(id), QString::fromUtf8(name)});
    TFormRuledCodeList& form = open(149);
    form.searchColumn->setCurrentIndex(1); // 廠牌名稱
    form.searchText->setText("台");
    // Of the three names, 台灣牌 and 台北牌 contain the typed character and 日本牌 does not, so TB1 drops
    // out of the list.
    QTest::keyClick(form.searchText, Qt::Key_Return);
    EXPECT_EQ(codes(form), QStringList({"TB2", "TB3"})); // by name: 台北 before 台灣
    EXPECT_EQ(form.searchColumn->currentIndex(), 1);
    EXPECT_EQ(form.formPages->currentWidget(), form.browsePage);

    // Choosing an order also lifts the filter: the list goes from two rows back to the whole
    // table.
    form.sortListClick(0);
    EXPECT_EQ(form.CDS_DataMaster->recordCount(), count("SELECT COUNT(*) FROM PROD_BRAND"));
    EXPECT_EQ(form.sortList->currentRow(), 0);

    // The search dialog's marked rows make the list, in code order.
    testsupport::DialogScript script;
    script.expectDialog("TFormSearchData", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        d.fieldBox->setCurrentIndex(0);
        d.matchModeGroup->setItemIndex(1);
        d.keywordEdit->setText("TB");
        d.searchButton->click();
        // The rows are marked last first and TB2 in row 1 is left out. The result TB1, TB3
        // therefore shows that the order comes from the codes and not from the marking.
        for (int row : {2, 0}) // TB3, TB1
            d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(row, 0));
        d.BTCMDOK->click();
        return d.result();
    });
    form.SBtnSearch->click();
    EXPECT_EQ(codes(form), QStringList({"TB1", "TB3"}));
}

TEST_F(CodeForms, NewRelatedItemStartsAsNoWebItem)
{
    auto& form = open<masterdata::TFormProdConItem>(129);
    form.newButton->click();
    // The N is there before anything is typed, and the check box beside it shows the same value.
    EXPECT_EQ(field(form, "WEBSHOW_YN")->asString(), "N");
    EXPECT_FALSE(form.webItemCheck->isChecked());
    // Only the code is filled in, so this also shows that a related item can be saved without a
    // name.
    field(form, "CON_ITEMID")->setAsString("WR1");
    form.saveButton->click();
    EXPECT_EQ(conn().scalar("SELECT WEBSHOW_YN FROM PROD_CONITEM WHERE CON_ITEMID = 'WR1'").toString(), "N");

    // After the save the window still stands on WR1, so the edit needs no locate. One click turns
    // the box from N to Y, and the table is read to see that it was stored.
    form.editButton->click();
    form.webItemCheck->click();
    form.saveButton->click();
    EXPECT_EQ(conn().scalar("SELECT WEBSHOW_YN FROM PROD_CONITEM WHERE CON_ITEMID = 'WR1'").toString(), "Y");
}

} // namespace
