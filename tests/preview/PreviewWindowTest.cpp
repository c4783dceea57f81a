/*
 * Drives the preview window through its buttons and keys and checks the page and zoom fields, the
 * drawn pages and the files it writes. Before each test the fixture puts the sales template and a
 * hand-over into the program folder; a test may change them before it opens the window. A
 * DialogScript answers dialogs and messages, so expectations are set before the step that raises
 * them, and pending() at 0 shows that all were met. Some tests create the window directly, others
 * reach it through the library loader. Where pdftotext is installed, written PDFs are read back as
 * text.
 */
#include "PreviewFixture.h"

#include "core/report/PreviewHandover.h"
#include "platform/os/IniFile.h"
#include "platform/os/Library.h"
#include "preview/FrmPrnPreview.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace previewtest;
using vellumry::TFormPrnPreview;

namespace {
/// Answers the print dialog by printing to a PDF file.
std::function<int(QDialog&)> printTo(const QString& file, const std::function<void()>& whilePrinting = {})
{
    // Captured by value because the handler runs long after printTo has returned.
    return [file, whilePrinting](QDialog& d) {
        QPrinter* printer = static_cast<QPrintDialog&>(d).printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        // A zero timer fires when events are next processed. That is after the dialog has been
        // accepted, so the callback lands in the middle of printing.
        if (whilePrinting)
            QTimer::singleShot(0, whilePrinting);
        return int(QDialog::Accepted);
    };
}
} // namespace

class PreviewWindowTest : public ProgramFolderTest {
  protected:
    // The base SetUp has to run first: it creates the folder and points os::programDir() at it,
    // and the two calls after it write there.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        writeFile("rtm/1001001.rtm", salesTemplate());
        handOver();
    }
    // Loading reports its failures in message boxes, so files, ini keys and script expectations
    // have to be in place before this call. The fixed size keeps the zoom that fits the viewer
    // comparable between runs, and processEvents handles what is queued before the test looks at
    // the window.
    std::unique_ptr<TFormPrnPreview> open()
    {
        auto w = std::make_unique<TFormPrnPreview>();
        w->resize(1100, 800);
        w->show();
        w->FormShow();
        QApplication::processEvents();
        return w;
    }
};

TEST_F(PreviewWindowTest, ShowsTheReportAndNavigates)
{
    testsupport::DialogScript script;
    const auto w = open();
    EXPECT_EQ(w->windowTitle(), "表報預覽");
    ASSERT_NE(w->report(), nullptr);
    const int pages = w->report()->pageCount();
    // The steps below need three pages to tell the buttons apart: with two, the next page would
    // already be the last.
    ASSERT_GE(pages, 3);
    EXPECT_EQ(w->mskPreviewPage->text(), "1");
    // Empty at first, although the window starts in page-width mode.
    EXPECT_EQ(w->mskPreviewPercentage->text(), "");
    EXPECT_FALSE(w->mskPreviewPage->isEnabled());
    // Each step starts from the page the one before it left. With 5 pages the field would read 2,
    // 5, 5, 4, 1, 1: next on the last page and previous on the first stay where they are.
    struct Step {
        QToolButton* button;
        int page;
    } steps[] = {{w->nextPageButton, 2},     {w->lastPageButton, pages},
                 {w->nextPageButton, pages}, {w->previousPageButton, pages - 1},
                 {w->firstPageButton, 1},    {w->previousPageButton, 1}};
    for (const Step& s : steps) {
        s.button->click();
        EXPECT_EQ(w->mskPreviewPage->text(), QString::number(s.page)) << s.button->objectName().toStdString();
        EXPECT_EQ(w->pageViewer->absolutePageNo(), s.page);
    }
    EXPECT_EQ(w->pageViewer->zoomMode(), vellumry::PageViewer::ZoomMode::PageWidth);
}

// A long report shows its first page before its rows are all read, and a person pages on while the
// rest come; the page count and the grand total, known only at the end, follow. Once in, the pages
// are those of the same rows laid out at once.
TEST_F(PreviewWindowTest, FirstPageShowsWhileTheRestOfTheRowsAreRead)
{
    testsupport::DialogScript script;
    constexpr int perCustomer = 6000; // 18,000 rows: several slices
    handOver("1001001", true, perCustomer);
    // Built by hand rather than with open(), whose processEvents would let more rows be read
    // before the checks on the unfinished report.
    auto w = std::make_unique<TFormPrnPreview>();
    w->resize(1100, 800);
    w->show();
    w->FormShow();
    ASSERT_NE(w->report(), nullptr);
    EXPECT_FALSE(w->report()->isComplete());
    EXPECT_GE(w->report()->pageCount(), 2);
    EXPECT_FALSE(w->pageViewer->viewport()->grab().toImage().isNull());
    const QStringList firstSoFar = pageTexts(*w->report(), 0);
    // The page footer is drawn last, and its page count shows a question mark until the total is
    // known.
    EXPECT_TRUE(firstSoFar.last().contains('?')) << firstSoFar.last().toStdString();

    QTest::mouseClick(w->nextPageButton, Qt::LeftButton);
    EXPECT_EQ(w->mskPreviewPage->text(), "2");
    QTest::mouseClick(w->lastPageButton, Qt::LeftButton);
    // The last page laid out so far, not the last of the finished report. The checks below rely on
    // that difference.
    const int lastSoFar = w->pageViewer->absolutePageNo();

    // Waiting this way keeps the event loop running, which is what lets the remaining rows be
    // read.
    QTRY_VERIFY_WITH_TIMEOUT(w->report()->isComplete(), 30000);
    const auto atOnce = salesReport(perCustomer);
    ASSERT_EQ(w->report()->pageCount(), atOnce->pageCount());
    EXPECT_GT(atOnce->pageCount(), lastSoFar);
    // Indexes from 0: two pages that could be seen early, the page that was last at the time of
    // the click, and the real last page with the grand total.
    for (int page : {0, 1, lastSoFar - 1, atOnce->pageCount() - 1})
        EXPECT_EQ(pageTexts(*w->report(), page), pageTexts(*atOnce, page)) << "page " << page + 1;
    EXPECT_EQ(w->pageViewer->absolutePageNo(), lastSoFar) << "the page a person is on stays";
    QTest::mouseClick(w->lastPageButton, Qt::LeftButton);
    EXPECT_EQ(w->pageViewer->absolutePageNo(), atOnce->pageCount());

    // Printing before the rows are in prints them all: it reads the rest first.
    auto again = std::make_unique<TFormPrnPreview>();
    again->show();
    again->FormShow();
    ASSERT_FALSE(again->report()->isComplete());
    // The checks sit inside the handler because the rows must already be complete when the dialog
    // opens, for its page range to be right. Rejecting it means nothing is printed.
    script.expectDialog("PrintDialog", [&](QDialog& d) {
        EXPECT_TRUE(again->report()->isComplete());
        EXPECT_EQ(static_cast<QPrintDialog&>(d).maxPage(), atOnce->pageCount());
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(again->printButton, Qt::LeftButton);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(PreviewWindowTest, ZoomRules)
{
    testsupport::DialogScript script;
    const auto w = open();
    QToolButton *in = w->zoomInButton, *out = w->zoomOutButton, *whole = w->wholePageButton,
                *full = w->actualSizeButton;
    // The buttons work on the stored percentage, not on the zoom a fitted page is drawn at. In,
    // in, out from 100 gives 101, 102, 92. Out from 30 would give 20 but stops at 25, and in at
    // 250 stays at 250.
    struct Case {
        const char* name;
        int stored; // -1: as the window starts (page width, 100)
        std::vector<QToolButton*> clicks;
        QString shown;
    } cases[] = {
        {"in from page width", -1, {in}, "101 %"},
        {"out from page width", -1, {out}, "90 %"},
        {"out at 30", 30, {out}, "25 %"},
        {"out at 25", 25, {out}, "25 %"},
        {"in at 250", 250, {in}, "250 %"},
        {"in after whole page starts from the stored value", -1, {whole, in}, "101 %"},
        {"100 % keeps the stored value", 60, {full}, "60 %"},
        {"steps of one up, ten down", -1, {in, in, out}, "92 %"},
    };
    for (const Case& c : cases) {
        // One window serves all cases, so both mode and stored value are reset before the clicks
        // of each.
        w->pageViewer->setZoomMode(vellumry::PageViewer::ZoomMode::PageWidth);
        w->pageViewer->setZoomPercentage(c.stored < 0 ? 100 : c.stored);
        for (QToolButton* b : c.clicks)
            b->click();
        EXPECT_EQ(w->mskPreviewPercentage->text(), c.shown) << c.name;
    }
    // Whole page and page width show the zoom the page is drawn at, which fits the viewer.
    whole->click();
    // Cuts off the trailing " %" so that the number converts: "57 %" becomes 57.
    const int wholeZoom = w->mskPreviewPercentage->text().chopped(2).toInt();
    w->pageWidthButton->click();
    const int widthZoom = w->mskPreviewPercentage->text().chopped(2).toInt();
    EXPECT_GT(wholeZoom, 10);
    // The whole page must fit the height of the viewer as well as its width, which makes it the
    // smaller zoom for a portrait page.
    EXPECT_LT(wholeZoom, widthZoom);
}

// F6 as a person presses it, in two previews one after the other, each opened through the loader
// as a report opens it: the library may stay loaded between them, and still every preview's first
// F6 prints, with the dialog even when the hand-over turned the flag off, and the second closes.
TEST_F(PreviewWindowTest, EveryPreviewsFirstF6PrintsAndTheSecondCloses)
{
    os::IniFile(path("rpttemp.ini")).writeString("rpttemp", "ShowPrintDialog", "False");
    testsupport::DialogScript script;
    for (const char* printed : {"first.pdf", "second.pdf"}) {
        bool shownAfterFirstF6 = false, closedBySecondF6 = false;
        script.expectDialog("FormPrnPreview", [&](QDialog& d) {
            d.show();
            // Qt delivers shortcuts only to the active window, so the preview is activated before
            // F6 is pressed.
            QApplication::setActiveWindow(&d);
            testsupport::pressAtWindow(Qt::Key_F6);
            shownAfterFirstF6 = d.isVisible();
            // If the first F6 already closed the window, the second is not sent, and both flags
            // stay false and fail below.
            if (shownAfterFirstF6)
                testsupport::pressAtWindow(Qt::Key_F6);
            closedBySecondF6 = shownAfterFirstF6 && !d.isVisible();
            return d.result();
        });
        // Registered before showPreview because the print dialog opens from within the preview's
        // own handler, during the first F6.
        script.expectDialog("PrintDialog", printTo(path(printed)));
        core::showPreview();
        EXPECT_EQ(script.pending(), 0) << printed;
        EXPECT_TRUE(shownAfterFirstF6) << printed;
        EXPECT_TRUE(closedBySecondF6) << printed;
        EXPECT_GT(QFileInfo(path(printed)).size(), 0) << printed;
    }
}

// Printed to a PDF file, the text reads back as it was typed, as in the exported PDF: the CJK fonts
// draw these with the glyph of a radical or a look-alike, which extraction gave instead (⽇, ⾴,
// ∕, ⼊, ⾦).
TEST_F(PreviewWindowTest, TextPrintedToAPdfFileReadsBackAsTyped)
{
    const QString title = QStringLiteral("日期／頁次 入庫 金額 長期借款 食品");
    // Replaces the template SetUp wrote, which works because the window is not open yet.
    writeFile("rtm/1001001.rtm", salesTemplate(title));
    testsupport::DialogScript script;
    const QString pdf = path("printed.pdf");
    script.expectDialog("PrintDialog", printTo(pdf));
    const auto w = open();
    testsupport::click(w->printButton);
    EXPECT_EQ(script.pending(), 0);
    // The "-" makes pdftotext write to standard output, which run() returns.
    const auto text = run("pdftotext", {pdf, "-"});
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // Whole lines are compared, so one substituted character in the title or the footer is enough
    // to fail.
    const QStringList lines = text->split('\n');
    EXPECT_TRUE(lines.contains(title)) << text->toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("第 1 頁，共 %1 頁").arg(w->report()->pageCount())));
    EXPECT_TRUE(text->contains("晨光實業有限公司"));
    // The grand total. The customer sums are 820, 2,420 and 4,020, so this figure comes from the
    // summary band and shows that the print reached the end.
    EXPECT_TRUE(text->contains("7,260.00"));
}

TEST_F(PreviewWindowTest, ClosingWhilePrintingIsRefused)
{
    testsupport::DialogScript script;
    // Declared ahead of the expectation because the callback refers to it, and filled by open()
    // later. By the time the callback runs, w holds the window.
    std::unique_ptr<TFormPrnPreview> w;
    script.expectDialog("PrintDialog", printTo(path("p.pdf"), [&] { w->close(); }));
    script.expectMessage("Unable to close form - ReportBuilder is currently printing.");
    w = open();
    w->printButton->click();
    // The refused close leaves the window open, and the refusal ends with the printing: the leave
    // button below closes it.
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isPrinting());
    EXPECT_EQ(script.pending(), 0);
    w->leaveButton->click();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(PreviewWindowTest, RightsDisableTheirButtons)
{
    testsupport::DialogScript script;
    // Writes the hand-over again without rights, since SetUp granted them all.
    handOver("1001001", false);
    const auto w = open();
    for (QToolButton* b : {w->printButton, w->saveFileButton, w->exportRowsButton, w->editTemplateButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    w->printOrCloseAction->trigger(); // the first F6 clicks a disabled print button: nothing
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->nextPageButton->isEnabled());
}

TEST_F(PreviewWindowTest, FailuresShowOnceAndTheWindowStillOpens)
{
    {
        // A script for each block keeps the messages of one failure apart from those of the next.
        testsupport::DialogScript script;
        os::IniFile(path("rpttemp.ini")).writeString("rpttemp", "tempfile", path("missing.cds"));
        // One missing file gives two messages: first the file itself, then the data set that
        // stayed empty.
        script.expectMessage("missing.cds");
        script.expectMessage("ClientDataSet1: Missing data provider or data packet.");
        const auto w = open();
        EXPECT_EQ(w->report(), nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(script.pending(), 0);
    }
    // Restores the ini keys. With tempfile still naming the missing file, the next block would
    // fail for the old reason.
    handOver();
    {
        testsupport::DialogScript script;
        os::IniFile(path("rpttemp.ini")).writeString("rpttemp", "path", "");
        script.expectMessage("Report File not setting, yet");
        const auto w = open();
        EXPECT_EQ(w->report(), nullptr);
        EXPECT_EQ(script.pending(), 0);
    }
    handOver();
    {
        testsupport::DialogScript script;
        // The comma between "detail" and "height" is left out on the third line of the text, the
        // line the message has to name.
        writeFile("rtm/1001001.rtm", "{\n\"bands\": [\n  {\"type\": \"detail\" \"height\": 5}\n]}");
        script.expectMessage(path("rtm/1001001.rtm") + " 第 3 行");
        const auto w = open();
        EXPECT_EQ(w->report(), nullptr);
        EXPECT_EQ(script.pending(), 0);
    }
    {
        testsupport::DialogScript script;
        // The hand-over is still good here, as the block before changed only the template.
        QFile::remove(path("rtm/1001001.rtm"));
        script.expectMessage("無法開啟報表樣板");
        const auto w = open();
        EXPECT_EQ(script.pending(), 0);
    }
}

TEST_F(PreviewWindowTest, ThirdPacketLeftByAnEarlierReportLoadsAgain)
{
    testsupport::DialogScript script;
    const data::DataPacket rows = salesRows(1);
    // One line for each of three customers gives the 3 rows checked in the third packet.
    rows.saveToFile(path("temp3.cds"));
    os::IniFile(path("rpttemp.ini")).writeString("rpttemp", "tempfile3", path("temp3.cds"));
    auto w = open();
    EXPECT_EQ(w->report()->data().packets[2].rowCount(), 3);
    const int pages = w->report()->pageCount();
    // The key still names the file, but a third packet that is gone loads as an empty one and the
    // report is laid out all the same.
    QFile::remove(path("temp3.cds"));
    w = open();
    EXPECT_EQ(w->report()->data().packets[2].rowCount(), 0);
    EXPECT_EQ(w->report()->pageCount(), pages); // the template does not use DBPipeline3
}

TEST_F(PreviewWindowTest, ShowPreviewThroughTheLoader)
{
    // The user's copy wins over the shipped template.
    writeFile("rtm/modify/1001001.rtm", salesTemplate("修改後的銷貨明細表"));
    testsupport::DialogScript script;
    const QString pdf = path("out.pdf");
    QString caption, lastPage;
    script.expectDialog("FormPrnPreview", [&](QDialog& d) {
        // Deep copies: the library's literals leave with the library.
        caption = QString::fromUtf8(d.windowTitle().toUtf8());
        // The handler has only a QDialog, so it finds the buttons by object name. The first goes
        // to the last page, which is why the field must then read at least 3; the second opens the
        // save dialog.
        d.findChild<QToolButton*>("SpeedButton10")->click();
        lastPage = QString::fromUtf8(d.findChild<QLineEdit*>("mskPreviewPage")->text().toUtf8());
        d.findChild<QToolButton*>("SpeedButton13")->click();
        return d.result();
    });
    script.expectDialog("SaveDialog1", [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.selectNameFilter("Adobe PDF 文件 (*.pdf)");
        f.selectFile(pdf);
        return int(QDialog::Accepted);
    });
    // The preview opens, exports and closes within this call, so both handlers have to be
    // registered by now.
    EXPECT_EQ(os::callLibraryExport("Vellumry.DLL", "ShowPreview"), 0);
    // An unknown export yields nullopt, whereas a library that cannot be loaded throws
    // LibraryLoadError.
    EXPECT_EQ(os::callLibraryExport("Vellumry.DLL", "NoSuchExport"), std::nullopt);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(caption, "表報預覽");
    EXPECT_GE(lastPage.toInt(), 3);
    const auto text = run("pdftotext", {pdf, "-"});
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text->contains("修改後的銷貨明細表"));
    // The last customer's name shows that the export holds the final group, not just the first
    // page.
    EXPECT_TRUE(text->contains("高雄五金"));
}

TEST_F(PreviewWindowTest, RowsToSpreadsheetButtonAndExportByFilterIndex)
{
    testsupport::DialogScript script;
    // Given without an extension: the file is expected as rows.xlsx, so the export adds it.
    script.expectFile(path("rows"));
    script.expectFile(""); // cancelled: nothing written, no message
    // Two expectations carry this dialog name and are used in order, one for each click on the
    // save button.
    script.expectDialog("SaveDialog1", [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.selectNameFilter("Lotus 1-2-3 試算表 (*.wk2)");
        f.selectFile(path("sheet.wk2"));
        return int(QDialog::Accepted);
    });
    // The second save starts in the folder the first was saved in.
    QString secondFolder;
    // The folder is read as the dialog opens, then the dialog is rejected so that no second sheet
    // is written.
    script.expectDialog("SaveDialog1", [&](QDialog& d) {
        secondFolder = static_cast<QFileDialog&>(d).directory().absolutePath();
        return int(QDialog::Rejected);
    });
    const auto w = open();
    w->exportRowsButton->click();
    EXPECT_TRUE(QFileInfo(path("rows.xlsx")).size() > 0);
    w->exportRowsButton->click();
    w->saveFileButton->click();
    w->saveFileButton->click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(secondFolder, QFileInfo(path("sheet.wk2")).absolutePath());
    QFile wk(path("sheet.wk2"));
    ASSERT_TRUE(wk.open(QIODevice::ReadOnly));
    // The length is passed because the bytes contain zeros; without it the array would end at the
    // first one.
    EXPECT_EQ(wk.read(6), QByteArray("\x00\x00\x02\x00\x06\x04", 6)); // a Lotus worksheet's first record
    // Only the first export left a workbook, so the cancelled one wrote nothing under another name
    // either.
    EXPECT_EQ(QDir(path("")).entryList({"*.xlsx"}), QStringList{"rows.xlsx"});
}
