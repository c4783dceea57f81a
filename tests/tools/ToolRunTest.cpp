// The printing and export programs as the forms start them, each in its own process on the
// program folder's database.
#include "sales/SaleFixture.h"

#include "masterdata/FrmProduct.h"
#include "platform/data/Packet.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/Spreadsheet.h"
#include "platform/os/WindowClass.h"
#include "support/DialogScript.h"
#include "tools/PrintLayouts.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QToolButton>

namespace {

/// Copies a built file of the program folder into the test's program folder.
void ship(const QString& dir, const QString& name)
{
    // Names such as rtm/FormCustSale.rtm carry a subfolder, and QFile::copy does not create
    // missing folders.
    QDir().mkpath(QFileInfo(dir + '/' + name).path());
    // QFile::copy returns false when the target already exists, so a name can be shipped once per
    // program folder. A failed assertion leaves this helper only; the calling test carries on and
    // is marked as failed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TALLYVO_BIN_DIR "/") + name, dir + '/' + name)) << name.toStdString();
}

// Polls the condition about every 50 ms while Qt events keep running, so the forms stay responsive
// while another process works. The condition is asked once more at the end, so one that comes true
// during the last wait still counts; false means the time ran out.
bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(50);
    return done();
}

class ToolRun : public saletest::SaleTest {};

TEST_F(ToolRun, PrintingASaleOpensItsPreviewInTheDocumentPrinter)
{
    testsupport::DialogScript script;
    for (const char* file : {"morrowick", "libvellumry.so", "rtm/FormCustSale.rtm"})
        ship(dir, QLatin1String(file));
    QString number;
    sales::TFormCustSale& f = savedSale(number);
    f.SBtnPrint->click();
    ASSERT_TRUE(waitFor([] { return os::windowExists(QStringLiteral("TFormMorrowick")); }));
    // The printer read the sale on its own connection and handed it to the preview.
    const QString header = os::handoverDir() + QStringLiteral("/temp2.cds");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(header); }));
    // The file exists from the moment it is created, so this pause leaves its writer time to fill
    // it before it is read.
    QTest::qWait(300);
    const data::DataPacket head = data::DataPacket::loadFromFile(header);
    EXPECT_EQ(head.value(0, head.indexOf(QStringLiteral("MASTERBILLID"))).toString(), number);
    EXPECT_EQ(head.value(0, head.indexOf(QStringLiteral("CUST_CORP_NAME"))).toString(), QStringLiteral("大同商行"));
    const data::DataPacket rows = data::DataPacket::loadFromFile(os::handoverDir() + QStringLiteral("/temp.cds"));
    EXPECT_EQ(rows.rowCount(), 1);

    // A second press brings the open preview forward instead of starting another printer.
    f.SBtnPrint->click();
    EXPECT_TRUE(os::requestClose(QStringLiteral("TFormMorrowick"), 10000)) << "the preview closes on request";
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ToolRun, ASalesLabelButtonOpensItsProductsLabelsInTheLabelPrinter)
{
    testsupport::DialogScript script;
    for (const char* file : {"labelmoor", "libvellumry.so", "rtm/labels.rtm"})
        ship(dir, QLatin1String(file));
    QString number;
    sales::TFormCustSale& f = savedSale(number);
    f.SBtnBarcode->click();
    ASSERT_TRUE(waitFor([] { return os::windowExists(QStringLiteral("TFormLabelmoor")); }));
    const QString rows = os::handoverDir() + QStringLiteral("/temp.cds");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(rows); }));
    QTest::qWait(300);
    const data::DataPacket labels = data::DataPacket::loadFromFile(rows);
    ASSERT_EQ(labels.rowCount(), 1);
    EXPECT_EQ(labels.value(0, labels.indexOf(QStringLiteral("BARCODE_1"))).toString(), "4710000000011");
    // One product fills position 1 of the label row; the product field of position 2 must be null.
    EXPECT_TRUE(labels.isNull(0, labels.indexOf(QStringLiteral("PROD_ID_2"))));
    // A second press closes the open label printer, as the forms do.
    f.SBtnBarcode->click();
    EXPECT_TRUE(waitFor([] { return !os::windowExists(QStringLiteral("TFormLabelmoor")); }));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ToolRun, EveryPrintLayoutIsTheNameOfAFormThePrintButtonHandsOver)
{
    testsupport::DialogScript script;
    for (const tools::PrintLayout& layout : tools::printLayouts()) {
        SCOPED_TRACE(layout.form.toStdString());
        // A layout's form name lacks the leading T of the class: FormCustSale would be created as
        // TFormCustSale, whose objectName must give FormCustSale back.
        std::unique_ptr<ui::Form> form(ui::createFormByClassName(QLatin1Char('T') + layout.form));
        EXPECT_EQ(form->objectName(), layout.form);
    }
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ToolRun, TheProductFormsExportWritesEveryProductToAWorkbook)
{
    testsupport::DialogScript script;
    session->grantAll(QStringLiteral("CLERK"), 28);
    // The export asks for a file name in its own window; here the name comes on its command line.
    ship(dir, QStringLiteral("tembrook"));
    // The form starts the program by the name tembrook, so the script takes that name and execs
    // the renamed binary with the file name added.
    QFile::rename(dir + "/tembrook", dir + "/tembrook-real");
    session->folder().write("tembrook", "#!/bin/sh\nexec ./tembrook-real products.xlsx\n");
    QFile::setPermissions(dir + "/tembrook", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    auto* form = static_cast<masterdata::TFormProduct*>(ui::createFormByClassName(QStringLiteral("TFormProduct")));
    forms.emplace_back(form);
    form->setCaption(QStringLiteral("app=28<商品基本資料維護>"));
    form->show();
    form->fireFormTimer();
    form->SBtnExport->click();
    const QString book = dir + "/products.xlsx";
    ASSERT_TRUE(waitFor([&] { return QFile::exists(book); }));
    // The order of the two waits matters: the window is also absent before the exporter has
    // started, so its absence means the export has ended only once the workbook exists.
    ASSERT_TRUE(waitFor([] { return !os::windowExists(QStringLiteral("TFormTembrook")); }));
    const QList<QStringList> cells = os::readSpreadsheet(book);
    // The header row plus three products, which makes cells[2] the second product.
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0].mid(0, 3), QStringList({"商品編號", "條碼", "商品名稱"}));
    EXPECT_EQ(cells[2].mid(0, 3), QStringList({"P2", "4710000000028", "尖嘴鉗"}));
    // Index 10 is the eleventh column. value() gives an empty string for a shorter row, so the
    // check would fail instead of reading out of range.
    EXPECT_EQ(cells[3].value(10), "10") << "the sale price as a number";
    EXPECT_EQ(script.pending(), 0);
}

} // namespace
