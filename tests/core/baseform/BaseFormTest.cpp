// The base form through its smallest descendant: toolbar and keys, rights, audit columns,
// confirmations, the caption protocol, grid layouts, printing and languages.
#include "TestDataForm.h"
#include "core/FormLanguage.h"
#include "core/FrmDataClass.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testsupport::press;
using testsupport::type;

// The number before the bracket must stay equal to ITEM_NO 900 in SetUp(), because the form's
// rights are looked up by the item in its caption.
const QString kItem = QStringLiteral("900<測試表單>");

// Gives each test its own session with three rows, B001 to B003, and a clerk holding all six
// rights on item 900. A test narrows the rights with grant(), opens forms with open() and reads
// stored values back with column(), so it compares what reached the table and not only what the
// form shows.
class BaseForm : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The running test's name becomes part of the session name, for example
        // "baseform_KeysAndFocusColours", so two tests of this fixture never ask for the same
        // session name.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("baseform_") + name, QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        dir = session->dir();
        // Saved grid layouts go to this folder; the layout test expects its file there.
        QDir().mkpath(dir + QStringLiteral("/component"));
        TFormTestData::createTable(conn());                     // connects, which loads the settings
        core::sCorp_email = QStringLiteral("owner@example.tw"); // the row-owner stamp
        // Only the number and the note are filled. The audit columns stay empty, which lets a test
        // tell a row the form has stamped from one it has not.
        for (const char* id : {"B001", "B002", "B003"})
            conn().exec(QStringLiteral("INSERT INTO TEST_MASTER (MASTERBILLID, NOTE) VALUES (?, 'n')"),
                        {QString::fromLatin1(id)});
        // The menu item the test window opens from: its rights are the window's.
        conn().exec(QStringLiteral("INSERT INTO SYS_MENU (ITEM_NO, ITEM_NAME, PARENT_NO, WINFORMNAME) "
                                   "VALUES (900, '測試表單', 0, 'FormTestData')"));
        // Full rights are the starting point; a test that needs a refusal calls grant() again with
        // one flag set to 0.
        grant(QStringLiteral("1, 1, 1, 1, 1, 1"));
    }

    void TearDown() override
    {
        // The forms go first, while the connection their data sets work on still exists. Resetting
        // the session before them would leave open forms without it.
        forms.clear();
        session.reset();
    }

    // The reference belongs to the session and must not be used after TearDown() has reset it.
    db::Connection& conn() { return session->connection(); }

    /// Rights of role CLERK on item 900: insert, edit, delete, browse, print, approve.
    void grant(const QString& flags)
    {
        // Removes the role's rows for every item, not just 900, so a test that adds rights for
        // another item must do so after its last grant(). The flags are pasted into the SQL as
        // they stand and must be six comma-separated values in the column order below. The print
        // test calls this while a form is open and expects the very next click to obey the new
        // rights.
        conn().exec(QStringLiteral("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK'"));
        conn().exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE, "
                                   "S_PRINT, S_AGREE) VALUES ('CLERK', 900, %1)")
                        .arg(flags));
    }

    /// Opens the test form as OpenForm does: created by class name, captioned, shown.
    TFormTestData& open(const QString& title = kItem)
    {
        // The cast is unchecked: the class name must be registered and must yield a TFormTestData.
        auto* form = static_cast<TFormTestData*>(ui::createFormByClassName(QStringLiteral("TFormTestData")));
        // The caption carries the item number and any action, so it has to be in place before the
        // form is shown and its timer step runs.
        form->setCaption(QStringLiteral("app=") + title);
        form->show();
        // press() and type() are given no target widget, so the form is made the active window
        // before a test sends keys.
        QApplication::setActiveWindow(form);
        // Runs the timer step at once instead of waiting for the event loop. A caption action has
        // therefore taken effect when open() returns, and tests check the resulting state straight
        // away.
        form->fireFormTimer();
        // The list owns the form from here until TearDown(). It holds pointers, so the returned
        // reference stays valid when a later open() makes the list grow.
        forms.emplace_back(form);
        return *form;
    }

    QString column(const QString& id, const QString& col)
    {
        // A column name cannot be a bound parameter, so it is put into the text while the id is
        // bound. An SQL NULL comes back as an empty string, which the audit test relies on.
        return conn()
            .scalar(QStringLiteral("SELECT %1 FROM TEST_MASTER WHERE MASTERBILLID = ?").arg(col), {id})
            .toString();
    }

    QString dir;
    std::unique_ptr<testsupport::ProgramSession> session;
    std::vector<std::unique_ptr<TFormTestData>> forms;
};

TEST_F(BaseForm, EveryRefusedRightWarnsAndLeavesTheDataAlone)
{
    // Each case takes away exactly one right and then uses the key or button that needs it.
    struct Case {
        const char* flags; // S_INSERT, S_EDIT, S_DELETE, S_BROWSE, S_PRINT, S_AGREE
        int key;           // a key, or 0 for the button below
        const char* button;
        bool warns = true; // false: the list shows no rows, so the button has nothing to move to
    } cases[] = {
        {"0, 1, 1, 1, 1, 1", Qt::Key_F5, nullptr},
        {"1, 0, 1, 1, 1, 1", Qt::Key_F7, nullptr},
        {"1, 1, 0, 1, 1, 1", Qt::Key_F6, nullptr},
        {"1, 1, 1, 0, 1, 1", 0, "dbSBtnNext", false},
        {"1, 1, 1, 0, 1, 1", 0, "SBtnSearch"},
        // Shown disabled without the right: a click does nothing at all.
        {"1, 1, 1, 1, 1, 0", 0, "SBtnAgree", false},
    };
    for (const Case& c : cases) {
        // Must precede open(): without the browse right the form is expected to come up with no
        // rows, so the right has to be gone before the data is loaded.
        grant(QString::fromLatin1(c.flags));
        TFormTestData& form = open();
        // Without the browse right the form shows no rows at all.
        const bool browses = QString::fromLatin1(c.flags).split(QStringLiteral(", ")).at(3) == QLatin1String("1");
        testsupport::DialogScript script;
        if (c.warns)
            script.expectMessage(QStringLiteral("900功能權限不足..!"));
        if (c.key)
            press(c.key);
        else
            form.findChild<QToolButton*>(QString::fromLatin1(c.button))->click();
        // The names are compared with qstrcmp because == on two char pointers would compare
        // addresses. The null check comes first since the key cases have no button.
        if (c.button && qstrcmp(c.button, "SBtnAgree") == 0) {
            EXPECT_FALSE(form.SBtnAgree->isEnabled());
        }
        // Zero means the queued warning really appeared; a case that queues none starts at zero.
        EXPECT_EQ(script.pending(), 0) << c.flags;
        EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse) << c.flags;
        // The fourth flag decides the expected count: "1, 1, 1, 0, 1, 1" splits into six parts,
        // part 3 is "0", so no rows are expected. The other cases expect all three.
        EXPECT_EQ(form.CDS_DataMaster->recordCount(), browses ? 3 : 0) << c.flags;
        if (browses) {
            EXPECT_EQ(form.CDS_DataMaster->recNo(), 1) << c.flags;
        }
        EXPECT_EQ(form.newClicks, 0) << "the descendant's part of the handler must not run";
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM TEST_MASTER").toInt(), 3);
    }

    // Typing into a bound edit starts an edit: refused the same way.
    grant(QStringLiteral("1, 0, 1, 1, 1, 1"));
    TFormTestData& form = open();
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("900功能權限不足..!"));
    form.noteBox->setFocus();
    type(QStringLiteral("x"));
    EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(BaseForm, RightsFollowEachFormsOwnItem)
{
    // Added after SetUp() has called grant(), which would otherwise delete it. The test makes no
    // further grant() call, so items 900 and 901 keep different rights side by side.
    conn().exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE) VALUES ('CLERK', 901, 0)"));
    TFormTestData& allowed = open();
    TFormTestData& other = open(QStringLiteral("901<其他表單>"));
    EXPECT_EQ(core::sCurApp, QStringLiteral("901<其他表單>")); // handled last
    allowed.nextButton->click();                               // its own item 900 decides, not 901
    EXPECT_EQ(allowed.CDS_DataMaster->recNo(), 2);
    EXPECT_EQ(other.CDS_DataMaster->recordCount(), 0) << "901 may not be browsed";
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("901功能權限不足..!"));
    other.nextButton->click();

    // A caption without an item number gives no right.
    std::unique_ptr<TFormTestData> bare(static_cast<TFormTestData*>(ui::createFormByClassName("TFormTestData")));
    script.expectMessage(QStringLiteral("功能權限不足..!"));
    bare->nextButton->click();
    // Checked in full because expectMessage() also accepts part of a text: "900功能權限不足..!" would
    // satisfy the expectation above, and only this comparison shows that no number precedes it.
    EXPECT_EQ(script.messages().back().text, QStringLiteral("功能權限不足..!"));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(BaseForm, PostWritesTheAuditColumns)
{
    TFormTestData& form = open();
    press(Qt::Key_F5);
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(form.newClicks, 1);
    EXPECT_EQ(form.formPages->currentWidget(), form.editPage);
    // Filled in by the test, as column() finds the saved row by this number.
    form.CDS_DataMaster->fieldByName("MASTERBILLID")->setAsString(QStringLiteral("N001"));
    press(Qt::Key_F8);
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
    for (const char* col : {"CR_USER", "CHG_USER"})
        EXPECT_EQ(column("N001", QLatin1String(col)), QStringLiteral("A01"));
    // The stamp is the value SetUp() put into core::sCorp_email, not the user's id.
    EXPECT_EQ(column("N001", "WUID"), QStringLiteral("owner@example.tw"));
    EXPECT_EQ(column("N001", "CR_HOST"), core::TMorvaneDataMod::LocalIP());
    // The value depends on the clock, so only its length is checked: a date of 10 characters, a
    // space and a time of 8 make 19.
    EXPECT_EQ(column("N001", "CR_DATETIME").size(), 19);
    EXPECT_EQ(column("N001", "CHG_DATETIME").size(), 19);

    // An edited row changes only the change columns and the stamp.
    form.CDS_DataMaster->locate("MASTERBILLID", "B002");
    // F7 edits the current record, hence the locate to B002 just before.
    press(Qt::Key_F7);
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Edit);
    form.CDS_DataMasterNOTE->setAsString(QStringLiteral("changed"));
    press(Qt::Key_F8);
    EXPECT_EQ(column("B002", "NOTE"), QStringLiteral("changed"));
    EXPECT_EQ(column("B002", "CHG_USER"), QStringLiteral("A01"));
    EXPECT_EQ(column("B002", "WUID"), QStringLiteral("owner@example.tw"));
    // SetUp() inserted B002 without a creator. A post that filled the creation columns on every
    // save would put A01 here.
    EXPECT_EQ(column("B002", "CR_USER"), QString());
}

TEST_F(BaseForm, CancelAndCloseAskWithNoPreselected)
{
    TFormTestData& form = open();
    testsupport::DialogScript script;
    press(Qt::Key_F7);
    // The answer is queued before the key is pressed, because the question is asked while the key
    // is being handled.
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::No);
    press(Qt::Key_F9);
    EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Edit);
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    press(Qt::Key_F9);
    EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);

    press(Qt::Key_F5);
    script.expectMessage(QStringLiteral("確定關閉測試表單?"), ui::No);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
    // Covers the three questions so far, two for cancelling and one for closing. With No as the
    // default button, a stray Enter keeps the unsaved record.
    for (const ui::MessageRequest& m : script.messages()) {
        EXPECT_EQ(m.title, QStringLiteral("確認"));
        EXPECT_EQ(m.buttons, ui::Yes | ui::No);
        EXPECT_EQ(m.defaultButton, ui::No);
    }
    script.expectMessage(QStringLiteral("確定關閉"), ui::Yes);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(script.pending(), 0);

    // A browsing form closes without a question.
    TFormTestData& quiet = open();
    EXPECT_TRUE(quiet.close());
}

/// A base form straight on one table, as the product, supplier and customer forms are.
class TFormTableData : public core::TFormDataClass {
  public:
    // The query is set in the constructor so that it is ready when FormCreate() opens the data
    // set. The table name goes into the SQL unquoted.
    explicit TFormTableData(const QString& table) { DSP_Master->setSql(QStringLiteral("SELECT * FROM ") + table); }
    void FormCreate() override
    {
        // The base class sets itself up first; the data set is opened only afterwards.
        core::TFormDataClass::FormCreate();
        CDS_DataMaster->open();
    }
};

TEST_F(BaseForm, CaptionActionsSelectTheOneRecord)
{
    // Each entry is the start of an INSERT: "PRODUCT (PROD_ID" becomes "INSERT INTO PRODUCT
    // (PROD_ID) VALUES (?)". The key is the table's first letter plus the id, giving P1 and P2, S1
    // and S2, C1 and C2.
    for (const char* table : {"PRODUCT (PROD_ID", "SUPPLIER (CORP_ID", "CUSTOMER (CORP_ID"})
        for (const char* id : {"1", "2"})
            conn().exec(QStringLiteral("INSERT INTO %1) VALUES (?)").arg(QLatin1String(table)),
                        {QString::fromLatin1(table).mid(0, 1) + QLatin1String(id)});
    // The expected row count separates the kinds of action: 2 moves to the record and keeps all
    // three rows, 5, 6 and 7 narrow the form to the one record, and 9 leaves both customers in
    // place.
    struct Case {
        const char* table;
        const char* action;
        const char* sourceId;
        const char* keyField;
        int rows;
    } cases[] = {
        {"TEST_MASTER", "2", "B002", "MASTERBILLID", 3}, {"PRODUCT", "5", "P2", "PROD_ID", 1},
        {"SUPPLIER", "6", "S2", "CORP_ID", 1},           {"CUSTOMER", "7", "C1", "CORP_ID", 1},
        {"CUSTOMER", "9", "C2", "CORP_ID", 2}, // any other number does nothing
    };
    for (const Case& c : cases) {
        std::unique_ptr<TFormTableData> form(ui::makeForm<TFormTableData>(QLatin1String(c.table)));
        // The window the test item opens: the item's rights, browsing included, are its own.
        form->setObjectName(QStringLiteral("FormTestData"));
        // arg() applies to the last literal only, so the item text is never searched for place
        // markers. The product case yields "app=900<測試表單>&sourcetype=ZP&sourceid=P2&action=5".
        form->setCaption(QStringLiteral("app=") + kItem +
                         QStringLiteral("&sourcetype=ZP&sourceid=%1&action=%2")
                             .arg(QLatin1String(c.sourceId), QLatin1String(c.action)));
        form->show();
        form->fireFormTimer();
        EXPECT_EQ(form->CDS_DataMaster->recordCount(), c.rows) << c.action;
        // Action 9 selects nothing, so its current record is not checked.
        if (c.rows == 1 || QLatin1String(c.action) == QLatin1String("2")) {
            EXPECT_EQ(form->CDS_DataMaster->fieldByName(QLatin1String(c.keyField))->asString(),
                      QLatin1String(c.sourceId))
                << c.action;
        }
        EXPECT_EQ(core::sCurSourceID, QLatin1String(c.sourceId));
    }

    // The form's timer step: the document is current once it has run.
    auto* form = static_cast<TFormTestData*>(ui::createFormByClassName(QStringLiteral("TFormTestData")));
    // Built by hand because open() would already have run the timer step, and the test has to see
    // the form on its first row before that.
    forms.emplace_back(form);
    form->setCaption(QStringLiteral("app=") + kItem + QStringLiteral("&sourcetype=&sourceid=B003&action=2"));
    form->show();
    EXPECT_EQ(form->CDS_DataMaster->recNo(), 1);
    form->fireFormTimer();
    EXPECT_EQ(form->CDS_DataMaster->fieldByName("MASTERBILLID")->asString(), QStringLiteral("B003"));

    // One form opens another on a record: the caption carries the target item, the kind and the key.
    form->OpenLinkedForm(QStringLiteral("TFormTestData"), kItem, QStringLiteral("ZZ"), QStringLiteral("B002"), 2);
    EXPECT_EQ(core::sSourceID, QString());
    EXPECT_EQ(core::sOpenAction, QStringLiteral("2"));
    // The new window is found among the top-level widgets by its complete caption, which also
    // proves how the caption is put together.
    TFormTestData* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (ui::captionOf(w) == QStringLiteral("app=900<測試表單>&sourcetype=ZZ&sourceid=B002&action=2"))
            opened = qobject_cast<TFormTestData*>(w);
    ASSERT_TRUE(opened);
    // Handed to the list so that TearDown() deletes it before the session goes.
    forms.emplace_back(opened);
    opened->fireFormTimer();
    EXPECT_EQ(opened->CDS_DataMaster->fieldByName("MASTERBILLID")->asString(), QStringLiteral("B002"));
}

TEST_F(BaseForm, NewDocumentFromASourceStartsExactlyOnce)
{
    TFormTestData& form = open(kItem + QStringLiteral("&sourcetype=QA&sourceid=Q0001&action=1"));
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(form.CDS_DataMaster->fieldByName("SOURCE_TYPE")->asString(), QStringLiteral("QA"));
    EXPECT_EQ(form.CDS_DataMaster->fieldByName("SOURCE_ID")->asString(), QStringLiteral("Q0001"));
    form.CDS_DataMaster->fieldByName("MASTERBILLID")->setAsString(QStringLiteral("N100"));
    form.saveButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);

    // Later activations, toolbar steps and timer runs leave the caption's action alone.
    form.FormActivate();
    form.formTimer()->start();
    // Waits until the restarted timer has run; checking earlier would miss a second insert made by
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.formTimer()->isActive(); }));
    form.firstButton->click();
    form.SBtnSearch->click();
    form.editButton->click();
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    form.cancelButton->click();
    // The three rows from SetUp() plus N100. A caption action carried out twice would show up as
    // another row here or in the table count below.
    EXPECT_EQ(form.CDS_DataMaster->recordCount(), 4);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM TEST_MASTER WHERE SOURCE_ID = 'Q0001'").toInt(), 1);
}

TEST_F(BaseForm, GridLayoutIsSavedAndRestoredPerFormAndGrid)
{
    TFormTestData& first = open();
    QHeaderView* header = first.browseGrid->horizontalHeader();
    header->moveSection(1, 0); // NOTE first
    // moveSection() takes shown positions but resizeSection() takes a logical index. Position 0 is
    // translated first so that the moved NOTE column gets the width; a plain 0 would name a column
    // by its original index.
    header->resizeSection(header->logicalIndex(0), 177);
    first.saveLayoutButton->click();
    // The file name joins the form's object name and the grid's name, which keeps the layouts of
    // different forms and grids apart.
    const QString path = dir + QStringLiteral("/component/FormTestData_DBGrid1");
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(first.gridLayoutPath(), path);

    TFormTestData& second = open();
    const auto columns = second.browseGrid->layout();
    // Stops the test here if no columns came back, since front() on an empty list is undefined.
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.front().field, QStringLiteral("NOTE"));
    EXPECT_EQ(columns.front().width, 177);
    // The side bar lists the columns in their shown order.
    EXPECT_EQ(second.searchColumn->itemText(0), QStringLiteral("備註"));
    EXPECT_EQ(second.searchColumn->currentText(), QStringLiteral("備註"));
}

TEST_F(BaseForm, PrintHandsTheDocumentToTheReportListProgram)
{
    // A stub stands in for the report program: it is copied into the session's folder under the
    // name the form starts.
    QFile::copy(QStringLiteral(TOOLSTUB_PATH), dir + QStringLiteral("/morrowick"));
    // setPermissions() replaces the whole set, so reading and writing are listed along with the
    // execute right.
    QFile::setPermissions(dir + QStringLiteral("/morrowick"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TFormTestData& form = open();
    // A clerk who may see costs: the printer is given the form and the number alone.
    core::iLoginSeek_cost = 1;
    core::sPrintBillID = QStringLiteral("B002");
    form.SBtnPrint->click();
    EXPECT_EQ(core::sPrintBillID, QString());
    // The program runs as a separate process and its window appears some time after the click, so
    // the test polls for up to 10 seconds while events go on being handled.
    QDeadlineTimer deadline(10000);
    while (!os::windowExists(QStringLiteral("TFormMorrowick")) && !deadline.hasExpired())
        QTest::qWait(50);
    ASSERT_TRUE(os::windowExists(QStringLiteral("TFormMorrowick")));
    core::sPrintBillID = QStringLiteral("B003");
    form.SBtnPrint->click(); // already open: only brought forward
    EXPECT_EQ(core::sPrintBillID, QString());
    QFile log(dir + QStringLiteral("/morrowick.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The first click passed the form name and B002; the second left only "raise". B003 is thus
    // never handed over, although the number is cleared both times.
    EXPECT_EQ(log.readAll(), QByteArray("[\"FormTestData\",\"B002\"]\nraise\n"));
    os::requestClose(QStringLiteral("TFormMorrowick"), 3000);

    // Without the print right nothing starts.
    grant(QStringLiteral("1, 1, 1, 1, 0, 1"));
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("900功能權限不足..!"));
    form.SBtnPrint->click();
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(BaseForm, KeysAndFocusColours)
{
    TFormTestData& form = open();
    QApplication::setActiveWindow(&form);
    form.numberBox->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.numberBox);
    // The focused edit is marked by its background colour, which must be gone again once Enter has
    // moved on.
    EXPECT_EQ(form.numberBox->palette().color(QPalette::Base), QColor(0xFD, 0xFA, 0x8E));
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.noteBox);
    EXPECT_NE(form.numberBox->palette().color(QPalette::Base), QColor(0xFD, 0xFA, 0x8E));
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), form.numberBox);
    EXPECT_TRUE(form.isVisible()); // Esc never closes the form
}

/// A translation or capture table as the data module keeps them.
std::unique_ptr<data::ClientDataSet> languageTable()
{
    auto t = std::make_unique<data::ClientDataSet>();
    // The order matters: the translation test fills the fields by index, 0 to 3.
    for (const char* f : {"FORM_NAME", "COMPONENT_NAME", "COMPONENT_CAPTION", "COMPONENT_HINT"})
        t->addField(QLatin1String(f), data::FieldKind::WideString, 100);
    t->createDataSet();
    return t;
}

TEST_F(BaseForm, TranslationTableAndCaptureWorkOnNamedCaptions)
{
    TFormTestData& form = open();
    auto lang = languageTable();
    // Each row holds form, component, caption and hint. The OtherForm row also names Label1 and
    // comes last, so if the form name were ignored the label would read "别的" instead of "单号".
    const QStringList rows[] = {
        {"FormTestData", "Label1", "单号", "单据号码"},
        {"FormTestData", "dbSBtnNew1", "新增F5", "插入"},
        {"FormTestData", "CDS_DataMasterNOTE", "备注", ""},
        {"FormTestData", "CDS_DataMasterQTY", "数量", ""},
        {"OtherForm", "Label1", "别的", ""},
    };
    for (const QStringList& r : rows) {
        lang->append();
        for (int i = 0; i < 4; ++i)
            lang->field(i)->setAsString(r[i]);
        lang->post();
    }
    core::applyLanguage(&form, lang.get(), false);
    EXPECT_EQ(form.numberLabel->text(), QStringLiteral("单号"));
    EXPECT_EQ(form.numberLabel->toolTip(), QStringLiteral("单据号码"));
    EXPECT_EQ(form.newButton->toolTip(), QStringLiteral("插入"));
    EXPECT_EQ(form.CDS_DataMasterNOTE->displayLabel(), QStringLiteral("备注"));
    EXPECT_EQ(form.CDS_DataMasterQTY->displayLabel(), QStringLiteral("數量")); // numeric fields keep theirs

    // Simplified mode without a table converts the captions themselves.
    TFormTestData& plain = open();
    core::applyLanguage(&plain, nullptr, true, plain.sortList);
    EXPECT_EQ(plain.deleteButton->text(), QStringLiteral("删除F6"));
    EXPECT_EQ(plain.deleteButton->toolTip(), QStringLiteral("删除F6"));
    EXPECT_EQ(plain.formPages->tabText(0), QStringLiteral("资料浏览"));

    // Capture: one row per component, edited in place the second time.
    auto capture = languageTable();
    core::captureCaptions(&form, capture.get());
    // The count is taken from the first run, not written as a number, so adding a control to the
    // form does not break the test.
    const int rowsAfterFirst = capture->recordCount();
    core::captureCaptions(&form, capture.get());
    EXPECT_EQ(capture->recordCount(), rowsAfterFirst);
    ASSERT_TRUE(capture->locate("FORM_NAME;COMPONENT_NAME", QVariantList{"FormTestData", "SBtnExit"}));
    // The translation rows above do not mention this button, so its original caption is captured.
    EXPECT_EQ(capture->fieldByName("COMPONENT_CAPTION")->asString(), QStringLiteral("離開"));
    ASSERT_TRUE(capture->locate("FORM_NAME;COMPONENT_NAME", QVariantList{"FormTestData", "CDS_DataMasterNOTE"}));
    // For a field the display label lands in the hint column. It is the translated one, because
    // the table was applied to this form before the capture.
    EXPECT_EQ(capture->fieldByName("COMPONENT_HINT")->asString(), QStringLiteral("备注"));
}

} // namespace
