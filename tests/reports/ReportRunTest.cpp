/*
 * Runs a small customer report from its condition window to the files handed to the preview, and
 * tests the window's own input rules. SetUp gives each test of the fixture a session with four
 * customers, the report's template, a link to the preview library and an open condition window.
 * Dialogs open inside the click that causes them, so a test queues its answers in a DialogScript
 * first and checks afterwards that none are pending. Results are then read from temp.cds,
 * temp2.cds and rpttemp.ini, or from what the form keeps of its last run. One test calls
 * core::runReport without a window, and one checks the handover folder without the fixture.
 */
#include "TestReport.h"

#include "core/FrmGetDate.h"
#include "core/FrmSearchData.h"
#include "core/report/PreviewHandover.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Packet.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/MaskEdit.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class ReportRun : public ::testing::Test {
  protected:
    void SetUp() override
    {
        session = std::make_unique<testsupport::ProgramSession>("report_run");
        QDir().mkpath(session->folder().file("rtm"));
        // Only a link goes into the session's folder, so a test can take the library away by
        // removing the link and leave the library itself alone.
        QFile::link(QStringLiteral(VELLUMRY_PATH), session->folder().file("libvellumry.so"));
        session->folder().write("rtm/1099001.rtm", testReportTemplate());
        session->exec("DELETE FROM CUSTOMER");
        // O'NEIL carries a quote that would break SQL put together from plain text. It also sorts
        // after the C codes, which is why the tests expect it in the last row.
        for (const char* code : {"C01", "C02", "C03", "O'NEIL"})
            session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES (?, ?)",
                          {code, QStringLiteral("客戶") + QString::fromLatin1(code)});
        // MATCHING makes this work whether or not the parameter already has a row: an existing one
        // is updated, a missing one inserted.
        session->exec("UPDATE OR INSERT INTO PARAM_DEFINE (PARAM_TYPE, PARAM_ID, PARAM_VALUE) VALUES ('0', "
                      "'corp_title', '晨光實業有限公司') MATCHING (PARAM_ID)");
        form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1099001"));
        form->show();
    }
    void TearDown() override
    {
        // Several tests close the window, which then frees itself. The QPointer is null by that
        // time, so nothing is deleted twice.
        delete form.data();
        session.reset();
    }
    // The reference points into the form, so it must not be kept or asked for after the window has
    // closed.
    core::ReportRange& customers() { return form->range(core::ReportPanel::Customer); }
    /// Runs the report; the preview's action sees the open window.
    void run(testsupport::DialogScript& script, const std::function<void(QDialog&)>& inPreview)
    {
        script.expectDialog("FormPrnPreview", [inPreview](QDialog& d) {
            inPreview(d);
            return int(QDialog::Rejected);
        });
        // The click returns only after the preview's action has ended, so callers can check the
        // files and the captured values on the next line.
        form->runButton->click();
    }
    data::DataPacket handedOver(const char* file) const
    {
        // Looks in the session's own folder, which is where the files go as long as that folder is
        // not shared with a group.
        return data::DataPacket::loadFromFile(session->folder().file(file));
    }

    std::unique_ptr<testsupport::ProgramSession> session;
    QPointer<core::TFormReport> form;
};

} // namespace

TEST_F(ReportRun, FiltersRowsHandOverAndPreviewWithTheWorkTableRowsOnlyDuringTheRun)
{
    testsupport::DialogScript script;
    // Only a lower bound: from C02 up, the quoted code included.
    customers().lower->setText("C02");
    // Setting the lower code has just copied it into the empty upper box, so the upper one is
    // cleared again to leave the range open at the top.
    customers().upper->setText("");
    EXPECT_EQ(customers().radio->itemIndex(), core::RangeBetween);
    int rowsDuringPreview = 0;
    const QString pdf = session->folder().file("run.pdf");
    script.expectDialog("FormPrnPreview", [&](QDialog& d) {
        // Counted while the preview is open: the work table must still hold its rows here and be
        // empty once the click has returned.
        rowsDuringPreview = testsupport::rowsInWorkTables(session->connection());
        testsupport::screenshot(&d, "report_preview");
        testsupport::screenshot(form, "report_form");
        d.findChild<QToolButton*>("SpeedButton13")->click(); // save as PDF
        return int(QDialog::Rejected);
    });
    // Queued second because it opens from within the preview's action, when the save button there
    // is clicked.
    script.expectDialog("SaveDialog1", [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.selectNameFilter("Adobe PDF 文件 (*.pdf)");
        f.selectFile(pdf);
        return int(QDialog::Accepted);
    });
    form->runButton->click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(form->lastWorkTables.value(0), "TMP_1099001");
    EXPECT_GT(rowsDuringPreview, 0);
    EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);
    // The code typed by the clerk must reach the database as a parameter and not as part of the
    // statement's text.
    EXPECT_FALSE(form->lastStatements.first().sql.contains("C02"));

    const data::DataPacket rows = handedOver("temp.cds");
    // C02, C03 and O'NEIL remain of the four customers; C01 lies below the bound.
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(0, 0).toString(), "C02");
    EXPECT_EQ(rows.value(2, 0).toString(), "O'NEIL");
    const data::DataPacket header = handedOver("temp2.cds");
    // Names are checked at positions 0, 6 and 29 because the order of the header's fields is part
    // of the handover: with SField_1 at 6, SField_3 is found at 8.
    ASSERT_EQ(header.fieldCount(), 30);
    EXPECT_EQ(header.fields()[0].name, "CORP_TITLE");
    EXPECT_EQ(header.fields()[6].name, "SField_1");
    EXPECT_EQ(header.fields()[29].name, "DField_12");
    EXPECT_EQ(header.value(0, 0).toString(), "晨光實業有限公司");
    // An open upper bound leaves nothing after the tilde.
    EXPECT_EQ(header.value(0, header.indexOf("SField_3")).toString(), "客戶區間:C02~");
    const QString today = QDate::currentDate().toString("yyyy/MM/dd");
    EXPECT_EQ(header.value(0, header.indexOf("SField_2")).toString(), today + "~" + today);
    const os::IniFile ini(session->folder().file("rpttemp.ini"));
    EXPECT_EQ(ini.readString("rpttemp", "path"), session->folder().file("rtm/1099001.rtm"));
    EXPECT_EQ(ini.readString("rpttemp", "S_EXPORT"), "1"); // SA

    QProcess text;
    // The dash sends the extracted text to standard output. A missing program makes
    // waitForFinished() return false, and FAIL() then ends the test before the text is compared.
    text.start("pdftotext", {pdf, "-"});
    if (!text.waitForFinished() || text.exitCode() != 0)
        FAIL() << "pdftotext is not available (scripts/setup.sh installs it)";
    const QString extracted = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(extracted.contains("測試客戶表"));
    EXPECT_TRUE(extracted.contains("客戶C03"));
    // The filter has to show in the printed pages as well, not only in the data file.
    EXPECT_FALSE(extracted.contains("客戶C01"));
}

// A long report shows its first page while its statement still gives rows: the clerk pages forward
// meanwhile, the rest come between the window's events up to the last page's count, and the files
// and the window's rows end whole.
TEST_F(ReportRun, TheFirstPageShowsWhileTheRestOfTheRowsArrive)
{
    session->exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1500) DO BEGIN "
                  "INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('K' || LPAD(:I, 5, '0'), '客戶'); I = I + 1; "
                  "END END");
    testsupport::DialogScript script;
    int rowsAtFirstPage = 0;
    bool moreAtFirstPage = false;
    QString pageAfterPaging, lastPage;
    bool allArrived = false;
    run(script, [&](QDialog& d) {
        // Both values are taken before any event is processed here, so they describe the moment
        // the first page is ready.
        rowsAtFirstPage = form->CDS_DataFill->recordCount();
        moreAtFirstPage = form->CDS_DataFill->hasMoreRows();
        d.show();
        auto* next = d.findChild<QToolButton*>("SpeedButton9");
        // Three steps forward from page 1 give the page 4 expected below.
        for (int i = 0; i < 3; ++i)
            testsupport::click(next);
        pageAfterPaging = d.findChild<QLineEdit*>("mskPreviewPage")->text();
        QElapsedTimer waited;
        waited.start();
        // The remaining rows arrive only while events are processed, so the loop keeps processing
        // them. The 30 second limit ends the wait if the rows never finish, and allArrived then
        // turns false.
        while (form->CDS_DataFill->hasMoreRows() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        allArrived = !form->CDS_DataFill->hasMoreRows();
        testsupport::click(d.findChild<QToolButton*>("SpeedButton10"));
        // At about 42 rows a page, 1504 rows need roughly 36 pages; the check asks for 35 at
        // least, which leaves room for small changes of layout.
        lastPage = d.findChild<QLineEdit*>("mskPreviewPage")->text();
        testsupport::screenshot(&d, "report_preview_last_page");
    });
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(moreAtFirstPage);
    EXPECT_LT(rowsAtFirstPage, 1504);
    EXPECT_EQ(pageAfterPaging, "4");
    EXPECT_TRUE(allArrived);
    // 1,504 rows of about 42 a page.
    EXPECT_GE(lastPage.toInt(), 35);
    EXPECT_EQ(form->CDS_DataFill->recordCount(), 1504);
    const data::DataPacket rows = handedOver("temp.cds");
    ASSERT_EQ(rows.rowCount(), 1504);
    EXPECT_EQ(rows.value(1503, 0).toString(), "O'NEIL");
    EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);

    // Closed at the first page: the rest are read all the same, and the files end whole.
    testsupport::DialogScript again;
    // This action does nothing but look, so the preview closes with most rows probably still
    // unread; the count and the dump below must still equal those of the full run.
    run(again, [&](QDialog&) { moreAtFirstPage = form->CDS_DataFill->hasMoreRows(); });
    EXPECT_TRUE(moreAtFirstPage);
    EXPECT_EQ(form->CDS_DataFill->recordCount(), 1504);
    EXPECT_EQ(handedOver("temp.cds").dump(), rows.dump());
}

// Codes typed longer than any code match nothing, and the range heading the pages is cut to what its
// slot holds: the first click on 確定 runs the report.
TEST_F(ReportRun, LongTypedCodesRunAtTheFirstClick)
{
    testsupport::DialogScript script;
    customers().lower->setFocus();
    QTest::keyClicks(customers().lower->lineEdit(), QString(30, 'A'));
    // The code typed into the lower box was copied here as well. Selecting it makes the first key
    // replace it instead of adding to it.
    customers().upper->lineEdit()->selectAll();
    QTest::keyClicks(customers().upper->lineEdit(), QString(30, 'Z'));
    bool previewed = false;
    script.expectDialog("FormPrnPreview", [&](QDialog&) {
        previewed = true;
        return int(QDialog::Rejected);
    });
    // A real mouse press and release, not click(), because the typed text has just been left in a
    // focused box and the first press must already count.
    QTest::mouseClick(form->runButton, Qt::LeftButton);
    EXPECT_TRUE(previewed);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(handedOver("temp.cds").rowCount(), 4); // every code sorts between the two
    const data::DataPacket header = handedOver("temp2.cds");
    // The heading is 5 characters, 30 A, a tilde and 30 Z, 66 in all. Cut to 50 it keeps every A
    // and the first 14 Z.
    EXPECT_EQ(header.value(0, header.indexOf("SField_3")).toString(),
              ("客戶區間:" + QString(30, 'A') + "~" + QString(30, 'Z')).left(50));
}

// The report center lists only what a role may preview; a report opened another way is held to
// the same right when it is run, and then runs nothing at all.
TEST_F(ReportRun, ARoleWithoutThePreviewRightRunsNothing)
{
    testsupport::DialogScript script;
    // The login changes after the window was opened, so the right has to be looked up when the
    // report is run, not when its window is created.
    session->logIn(QStringLiteral("E1"), QStringLiteral("CLERK"));
    script.expectMessage(QStringLiteral("1099001功能權限不足..!"));
    form->runButton->click();
    // Both lists being empty shows that the refusal comes before the first statement and before
    // any work table is filled.
    EXPECT_TRUE(form->lastStatements.isEmpty());
    EXPECT_TRUE(form->lastWorkTables.isEmpty());
    EXPECT_EQ(script.pending(), 0);

    // Only the preview right is set: the other three at 0 must not stop the run. The same window
    // is used again, so a newly stored right counts from the next click.
    session->exec("INSERT INTO ORG_POWER_REPORT (ORG_ID, ITEM_NO, S_PREVIEW, S_PRINT, S_EXPORT, S_EDIT) VALUES "
                  "('CLERK', 1099001, 1, 0, 0, 0)");
    run(script, [](QDialog&) {});
    EXPECT_FALSE(form->lastStatements.isEmpty());
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ReportRun, RunsWithoutAWindowAndItsWorkTableLastsAsLongAsTheResult)
{
    const core::ReportDescription* report = core::findReport("1099001");
    ASSERT_NE(report, nullptr);
    // A name as wide as its column: the work table's column is as wide as the one it is filled from.
    const QString wide(100, QChar(0x5BA2));
    session->exec("UPDATE CUSTOMER SET CORP_NAME = ? WHERE CORP_ID = 'C03'", {wide});
    core::ReportRun run;
    run.iniDate = "2024/01/01";
    run.endDate = "2024/01/31";
    // List mode with bounds filled in too: the list alone selects the rows, its empty entry is
    // skipped, and C01 and C02 do not add any. That leaves C03 and O'NEIL.
    run.range(core::ReportPanel::Customer) = {core::RangeList, "C01", "C02", {"C03", "", "O'NEIL"}};
    // Declared outside the block because the name is needed after the result has gone.
    QString table;
    {
        // The result owns the rows of its work table: they exist while it lives and are removed
        // when the block ends, so code that needs them must keep the result alive.
        const core::ReportResult result = core::runReport(*report, run, session->connection());
        table = result.workTableNames.value(0);
        // A table name cannot be a bound parameter, so it is joined into the text; it comes from
        // the result and not from input.
        EXPECT_GT(session->scalar("SELECT COUNT(*) FROM " + table).toInt(), 0);
        ASSERT_EQ(result.rows.rowCount(), 2);
        EXPECT_EQ(result.rows.value(0, 1).toString(), wide);
        EXPECT_EQ(result.rows.value(1, 0).toString(), "O'NEIL");
        EXPECT_EQ(result.rows.value(1, 2).toDouble(), 12.5);
        EXPECT_EQ(result.header.value(core::header::Title).toString(), "測試客戶表");
        EXPECT_EQ(result.header.value(core::header::Period).toString(), "2024/01/01~2024/01/31");
        EXPECT_EQ(result.header.value(core::header::Filter1).toString(),
                  "客戶區間:C01~C02"); // the bounds, not the list
        EXPECT_EQ(result.templateName, "1099001");
    }
    EXPECT_EQ(session->scalar("SELECT COUNT(*) FROM " + table).toInt(), 0);
}

TEST_F(ReportRun, RunningAgainReplacesRowsAndHeaderAndAnEmptyResultStillPreviews)
{
    testsupport::DialogScript script;
    run(script, [](QDialog&) {});
    EXPECT_EQ(handedOver("temp.cds").rowCount(), 4);

    customers().radio->setItemIndex(core::RangeList);
    // No customer has this code, so the second run finds nothing. Its file must replace the four
    // rows of the first run rather than leave them behind.
    customers().memo->setPlainText("NOPE");
    bool previewed = false;
    run(script, [&](QDialog&) { previewed = true; });
    EXPECT_TRUE(previewed);
    const data::DataPacket rows = handedOver("temp.cds");
    EXPECT_EQ(rows.rowCount(), 0);
    // An empty result keeps its three fields, so the preview can still lay out its page.
    EXPECT_EQ(rows.fieldCount(), 3);
    EXPECT_EQ(handedOver("temp2.cds").value(0, 8).toString(), "客戶區間:~"); // SField_3 of this run
}

TEST_F(ReportRun, AFailingPreviewStillEmptiesTheWorkTable)
{
    testsupport::DialogScript script;
    // Removes the link that SetUp made, so loading the preview library fails after the report has
    // done its own work.
    QFile::remove(session->folder().file("libvellumry.so"));
    script.expectMessage("Unable to Load DLL");
    form->runButton->click();
    EXPECT_EQ(script.pending(), 0);
    // Without this check the zero below would prove little: a run that failed before filling a
    // work table would leave none to empty.
    ASSERT_FALSE(form->lastWorkTables.isEmpty());
    EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);
}

TEST_F(ReportRun, RangeCombosFollowThePanelsRules)
{
    // Customer: a lower code chooses 區間 and fills an empty upper one; a set upper one stays.
    customers().lower->setText("C01");
    // Copying happens only into an empty upper box, as the next lines show with C09.
    EXPECT_EQ(customers().upper->text(), "C01");
    customers().upper->setText("C09");
    customers().lower->setText("C02");
    EXPECT_EQ(customers().upper->text(), "C09");
    // Typed key by key into the lower one, the whole code reaches the upper one; one typed there stays.
    customers().lower->setText({});
    customers().upper->setText({});
    // Keys sent at window level go to the focus widget of the active window, so the form has to be
    // active first.
    QApplication::setActiveWindow(form);
    customers().lower->setFocus();
    // Typing opens the list of matching codes. The helper closes it with Esc so that later keys
    // and checks do not meet an open list; a failed ASSERT inside leaves only the helper, not the
    // test.
    auto type = [](const char* text) {
        testsupport::typeAtWindow(QString::fromLatin1(text));
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        testsupport::pressAtWindow(Qt::Key_Escape);
    };
    type("C03");
    EXPECT_EQ(customers().lower->text(), "C03");
    EXPECT_EQ(customers().upper->text(), "C03");
    customers().upper->setText("C09");
    customers().lower->setText({});
    type("C01");
    EXPECT_EQ(customers().upper->text(), "C09");
    // Store: the range is chosen only with a lower code, and nothing is copied.
    core::ReportRange& stores = form->range(core::ReportPanel::Stock);
    stores.upper->setText("S9");
    // An upper code alone leaves the choice at all stores, unlike the lower code set next.
    EXPECT_EQ(stores.radio->itemIndex(), core::RangeAll);
    stores.lower->setText("S1");
    EXPECT_EQ(stores.radio->itemIndex(), core::RangeBetween);
    EXPECT_EQ(stores.upper->text(), "S9");
    // This panel has no box for a list, so code that goes through the ranges must allow for a null
    // memo.
    EXPECT_EQ(form->range(core::ReportPanel::Stock).memo, nullptr);
    // A key typed into a combo chooses 區間 where the panel says so; one only passing through does not.
    struct Key {
        core::ReportPanel panel;
        // Which of the panel's two boxes gets the key. The rule belongs to the box and not to the
        // panel: for ProdItem the lower one chooses the range and the upper one does not.
        bool upper;
        bool chooses;
    } keys[] = {
        {core::ReportPanel::Employee, true, true},  {core::ReportPanel::ProdItem, false, true},
        {core::ReportPanel::ProdItem, true, false}, {core::ReportPanel::BankAccount, false, true},
        {core::ReportPanel::Depart, false, false},  {core::ReportPanel::Account, true, false},
    };
    for (const Key& k : keys) {
        core::ReportRange& r = form->range(k.panel);
        // Set back for each case, because ProdItem appears twice and its first case changes the
        // choice.
        r.radio->setItemIndex(core::RangeAll);
        for (const Qt::Key passing : {Qt::Key_Shift, Qt::Key_Down, Qt::Key_Tab}) {
            QKeyEvent press(QEvent::KeyPress, passing, Qt::NoModifier);
            // sendEvent delivers at once and does not take the event over, so an event on the
            // stack is fine here.
            QApplication::sendEvent(k.upper ? r.upper : r.lower, &press);
        }
        EXPECT_EQ(r.radio->itemIndex(), core::RangeAll) << int(k.panel) << ' ' << k.upper;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier); // types, in an empty box changes nothing
        QApplication::sendEvent(k.upper ? r.upper : r.lower, &press);
        EXPECT_EQ(r.radio->itemIndex() == core::RangeBetween, k.chooses) << int(k.panel) << ' ' << k.upper;
    }
    // The look-up lists are read at the first drop-down, not when the window opens.
    core::ReportRange& products = form->range(core::ReportPanel::Product);
    EXPECT_FALSE(products.list->active());
    products.lower->showPopup();
    EXPECT_TRUE(products.list->active());
    products.lower->hidePopup();
    // The dates start at today, the panels the report did not show stay hidden.
    EXPECT_EQ(form->ED_IniDate->text(), QDate::currentDate().toString("yyyy/MM/dd"));
    EXPECT_TRUE(form->PanelCustomer->isVisible());
    // The report decides which condition panels its window shows; Customer is among them and
    // Supplier is not.
    EXPECT_FALSE(form->PanelSupplier->isVisible());
}

TEST_F(ReportRun, ClosingFreesTheWindowAndEachOpeningIsANewOne)
{
    QPointer<ui::Form> second = ui::createFormByClassName("TForm1099001");
    second->show();
    EXPECT_NE(second.data(), form.data());
    form->cancelButton->click();
    // Closing only schedules the deletion. No event loop runs in the test, so the pending delete
    // is delivered by hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(second.isNull());
    // The fixture knows only its own window, so the second one is freed here.
    delete second.data();
}

TEST(ReportHandoverFolder, ASharedProgramFolderSendsTheFilesToTheUsersOwnFolder)
{
    testsupport::ProgramFolder program("report_shared");
    const QString own = program.file("home");
    qputenv("XDG_DATA_HOME", own.toUtf8());
    // Write permission for the group is what marks the program folder as shared; the last part of
    // the test takes it away again.
    QFile::setPermissions(program.path(), QFile::permissions(program.path()) | QFileDevice::WriteGroup);
    const QString dir = os::handoverDir();
    EXPECT_EQ(dir, own + "/Tallyvo");
    // Neither the group nor others may read the folder, since report data ends up in it.
    EXPECT_EQ(QFile::permissions(dir) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    data::DataPacket rows, header;
    data::FieldDef field;
    field.name = "A";
    rows.addField(field);
    header.addField(field);
    // The rows and the header are passed by address, so both must live until the call returns. A
    // field without any rows is enough, as only the places of the files are checked.
    core::writePreviewHandover({"1099001", &rows, &header}, {});
    const os::IniFile ini(dir + "/rpttemp.ini");
    EXPECT_EQ(ini.readString("rpttemp", "tempfile"), dir + "/temp.cds");
    EXPECT_EQ(ini.readString("rpttemp", "path"), program.file("rtm/1099001.rtm")); // templates stay beside the program
    EXPECT_FALSE(QFile::exists(program.file("rpttemp.ini")));
    QFile::setPermissions(program.path(), QFile::permissions(program.path()) & ~QFileDevice::WriteGroup);
    // The folder is worked out anew on each call: without group write permission the files go
    // beside the program again.
    EXPECT_EQ(os::handoverDir(), program.path());
    // The variable holds for the whole process, so it is removed before other tests run.
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(ReportRun, ListPickerFillsTheMemoAndChoosesTheList)
{
    testsupport::DialogScript script;
    // The two answers are used in the order they are queued: the first double click accepts, the
    // second cancels.
    script.expectDialog("TFormSearchData", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        // Rows are picked as 2, then 0, which are C03 and C01. The memo must list them in the
        // order of picking and not in that of the grid.
        for (int row : {2, 0})
            d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(row, 0));
        d.BTCMDOK->click();
        return d.result();
    });
    script.expectDialog("TFormSearchData", [](QDialog& dlg) {
        static_cast<core::TFormSearchData&>(dlg).BDCMDNOT->click();
        return dlg.result();
    });
    auto doubleClick = [this] {
        // A text box with scroll bars gets its mouse events through its viewport, so the double
        // click is sent there.
        QWidget* area = customers().memo->viewport();
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), area->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    };
    doubleClick();
    EXPECT_EQ(customers().memo->toPlainText(), "C03\nC01");
    EXPECT_EQ(customers().radio->itemIndex(), core::RangeList);
    // Moved off the list choice so that a cancelled picker that still set it would be noticed.
    customers().radio->setItemIndex(core::RangeAll);
    doubleClick(); // cancelled: nothing changes
    EXPECT_EQ(customers().memo->toPlainText(), "C03\nC01");
    EXPECT_EQ(customers().radio->itemIndex(), core::RangeAll);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ReportRun, CopiedFillKeepsTheReportsFieldLayout)
{
    // These three fields are the layout that copyRows() fills. They differ from the query on
    // purpose: AMOUNT is a number fed from text, NOT_SELECTED has no column in the query, and
    // CORP_NAME is selected without having a field.
    form->CDS_MainData->addField("CORP_ID", data::FieldKind::String, 20);
    form->CDS_MainData->addField("AMOUNT", data::FieldKind::Float);
    form->CDS_MainData->addField("NOT_SELECTED", data::FieldKind::String, 5);
    session->exec("UPDATE CUSTOMER SET CORP_TEL = '12.5' WHERE CORP_ID = 'C01'");
    session->exec("UPDATE CUSTOMER SET CORP_TEL = 'n/a' WHERE CORP_ID = 'C02'");
    core::ReportConditions where;
    where.range("CORP_ID", core::RangeBetween, "C01", "C02");
    // Values are matched by field name, which is why the query renames CORP_TEL to AMOUNT.
    form->copyRows(
        where.statement("SELECT CORP_ID, CORP_TEL AS AMOUNT, CORP_NAME FROM CUSTOMER WHERE 1=1", "ORDER BY 1"));
    const data::DataPacket rows = form->CDS_DataFill->data();
    ASSERT_EQ(rows.fieldCount(), 3); // CORP_NAME is not in the layout
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, 1).toDouble(), 12.5);
    EXPECT_EQ(rows.value(1, 1).toDouble(), 0.0); // a text that is no number
    // A field of the layout that the query does not deliver stays null; it gets no default value.
    EXPECT_TRUE(rows.isNull(0, 2));
}

TEST_F(ReportRun, DateButtonsPickIntoTheirEditsAndACancelChangesNothing)
{
    testsupport::DialogScript script;
    QString preselected;
    script.expectDialog("FormGetDate", [&](QDialog& dlg) {
        auto& d = static_cast<core::TFormGetDate&>(dlg);
        // Read before the calendar is changed, to show that the dialog opens on the date already
        // in the edit.
        preselected = d.calendar->selectedDate().toString("yyyy/MM/dd");
        d.calendar->setSelectedDate(QDate(2024, 2, 29));
        d.okButton->click();
        return d.result();
    });
    script.expectDialog("FormGetDate", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormGetDate&>(dlg);
        // Far from the date in the edit, so a cancel that copied it anyway would show.
        d.calendar->setSelectedDate(QDate(2020, 1, 1));
        d.cancelButton->click();
        return d.result();
    });
    form->ED_IniDate->setText("2023/12/01");
    form->startDateButton->click();
    EXPECT_EQ(preselected, "2023/12/01");
    EXPECT_EQ(form->ED_IniDate->text(), "2024/02/29");
    const QString end = form->ED_EndDate->text();
    form->endDateButton->click();
    EXPECT_EQ(form->ED_EndDate->text(), end);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ReportRun, APeriodEndingBeforeItStartsIsRefusedNamingBoth)
{
    testsupport::DialogScript script;
    // Without an active window there is no focus widget, and the check of where the focus lands
    // would fail.
    QApplication::setActiveWindow(form);
    form->ED_IniDate->setText("2026/12/31");
    form->ED_EndDate->setText("2026/12/16");
    // Enter on 確定 presses it: refused, no preview, the start date to put right.
    form->runButton->setFocus(Qt::TabFocusReason);
    script.expectMessage("起始日期 2026/12/31 晚於截止日期 2026/12/16");
    QTest::keyClick(form->runButton, Qt::Key_Return);
    EXPECT_EQ(script.pending(), 0);
    // The refusal puts the focus on the start date, although the end date could be the wrong one
    // just as well.
    EXPECT_EQ(QApplication::focusWidget(), form->ED_IniDate);
    // The same day at both ends runs.
    form->ED_IniDate->setText("2026/12/16");
    bool previewed = false;
    script.expectDialog("FormPrnPreview", [&](QDialog&) {
        previewed = true;
        return int(QDialog::Rejected);
    });
    form->runButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->runButton, Qt::Key_Return);
    EXPECT_TRUE(previewed);
}

// A click outside an open range list closes it and reaches what it was aimed at: another box takes
// the focus, 取消 closes the window.
TEST_F(ReportRun, AClickOutsideAnOpenListReachesWhatItWasAimedAt)
{
    QApplication::setActiveWindow(form);
    // The clicks go to the native window instead of a widget, so Qt itself decides whether the
    // open list or the box below receives them, as it does for a real mouse.
    QWindow* window = form->windowHandle();
    ASSERT_NE(window, nullptr);
    const auto clickAt = [window](QWidget* aimed) {
        // The aimed widget's centre is turned into screen coordinates and from there into those of
        // the window, because the click is given in window coordinates.
        const QPoint at = window->mapFromGlobal(aimed->mapToGlobal(aimed->rect().center()));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    };
    customers().lower->setFocus();
    customers().lower->showPopup();
    ASSERT_TRUE(customers().lower->view()->isVisible());
    clickAt(customers().upper);
    EXPECT_FALSE(customers().lower->view()->isVisible());
    QWidget* focus = form->focusWidget();
    // The focus may rest on the combo itself or on the line edit inside it; both count as having
    // reached the box.
    EXPECT_TRUE(focus && (focus == customers().upper || customers().upper->isAncestorOf(focus)))
        << (focus ? focus->objectName().toStdString() : "none");

    customers().upper->showPopup();
    ASSERT_TRUE(customers().upper->view()->isVisible());
    clickAt(form->cancelButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "取消 closed the window";
}

// Esc closes the condition window and frees it as 取消 does, from whichever condition holds the keys,
// a date half typed among them; an open list takes an Esc itself, and the code typed stays.
TEST_F(ReportRun, EscClosesTheWindowAsCancelDoesOnceNoListIsOpen)
{
    const struct Case {
        const char* what;
        // Finds the widget in the window it is given, since each round may work on a new window.
        std::function<QWidget*(core::TFormReport&)> box;
        const char* typed;
    } cases[] = {
        {"the start date, half typed", [](core::TFormReport& f) { return f.ED_IniDate; }, "2024"},
        {"the end date", [](core::TFormReport& f) { return f.ED_EndDate; }, ""},
        {"the customers' upper code, its list closed",
         [](core::TFormReport& f) { return f.range(core::ReportPanel::Customer).upper; }, ""},
        {"the customers' choice of range",
         [](core::TFormReport& f) {
             // The keys go to a single radio button and not to the group around it, so the first
             // button is taken.
             return static_cast<QWidget*>(
                 f.range(core::ReportPanel::Customer).radio->findChildren<QRadioButton*>().constFirst());
         },
         ""},
        {"確定", [](core::TFormReport& f) { return f.runButton; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first round uses the window of SetUp. Esc frees that one, form turns null, and later
        // rounds create their own.
        QPointer<core::TFormReport> window =
            form ? form.data() : static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1099001"));
        window->show();
        QApplication::setActiveWindow(window);
        QWidget* box = c.box(*window);
        box->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), box);
        testsupport::typeAtWindow(QString::fromUtf8(c.typed));
        // With a list open, Esc would close the list and the case would test something else.
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        testsupport::pressAtWindow(Qt::Key_Escape);
        EXPECT_FALSE(window && window->isVisible());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        // Does nothing when Esc has freed the window; after a failed check it keeps the window
        // from staying open into the next round.
        delete window.data();
    }

    QPointer<core::TFormReport> window = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1099001"));
    window->show();
    QApplication::setActiveWindow(window);
    // Refers into the window, so it is not used after the second Esc.
    core::ReportRange& range = window->range(core::ReportPanel::Customer);
    range.lower->setFocus(Qt::TabFocusReason);
    // C0 begins three of the customers' codes, so the list has something to offer.
    testsupport::typeAtWindow("C0");
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the list drops down as a code is typed";
    testsupport::pressAtWindow(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(window->isVisible()) << "the first Esc closes only the list";
    EXPECT_EQ(range.lower->text(), "C0");
    // With the list closed, the same key now reaches the window and closes it.
    testsupport::pressAtWindow(Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    delete window.data();
}
