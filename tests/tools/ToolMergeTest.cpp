// The real handheld and spreadsheet tools started by a document's buttons: their rows become lines.
#include "purchase/PurchaseFixture.h"
#include "sales/SaleFixture.h"

#include "platform/data/MasterDetail.h"
#include "platform/os/Spreadsheet.h"
#include "support/DialogScript.h"

#include <QFile>
#include <QToolButton>

namespace {

/// Puts a built tool in the program folder, started by the forms with the file it is to take, as
/// a user would pick it in the tool's window.
void installTool(const QString& dir, const QString& tool, const QString& file)
{
    QFile::copy(QStringLiteral(TALLYVO_BIN_DIR "/") + tool, dir + '/' + tool + "-real");
    QFile script(dir + '/' + tool);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\nexec ./%1-real %2\n").arg(tool, file).toUtf8());
    script.close();
    for (const QString& f : {dir + '/' + tool, dir + '/' + tool + "-real"})
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList lines(data::ClientDataSet* ds)
{
    QStringList shown;
    data::forEachRow(*ds, [&] {
        shown << QStringLiteral("%1=%2×%3@%4")
                     .arg(ds->fieldByName("TEMPPRODID")->asString(), ds->fieldByName("PROD_ID")->asString())
                     .arg(ds->fieldByName("V_QTY")->asFloat())
                     .arg(ds->fieldByName("B_PRICE")->asFloat());
    });
    return shown;
}

class HandheldMerge : public saletest::SaleTest {};

TEST_F(HandheldMerge, AScannersCsvBecomesSaleLines)
{
    testsupport::DialogScript script;
    session->folder().write("scans.csv", "條碼,數量\r\n4710000000028,3\r\nP1,2\r\nP2\r\n");
    installTool(dir, "brackwell", "scans.csv");
    sales::TFormCustSale& f = newSale();
    f.enterLine(QStringLiteral("P1"), 1);
    f.SBtnPDT->click();
    // A code already on the sale adds to its line; a barcode is entered as typed and finds its product.
    EXPECT_EQ(lines(f.CDS_DataSub), QStringList({"P1=P1×3@100", "4710000000028=P2×3@250", "P2=P2×1@250"}));
    f.saveButton->click();
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(V_QTY) FROM CUSTSALE_DETAIL").toDouble(), 7);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(HandheldMerge, AScannersFileSavedWithSemicolonsInBig5BecomesSaleLines)
{
    testsupport::DialogScript script;
    // "條碼;數量" in code page 950, as Excel on Traditional Chinese Windows saves it.
    session->folder().write("scans.csv", "\xB1\xF8\xBDX;\xBC\xC6\xB6q\r\nP1;1,200\r\nP2;2\r\n");
    installTool(dir, "brackwell", "scans.csv");
    sales::TFormCustSale& f = newSale();
    f.SBtnPDT->click();
    EXPECT_EQ(lines(f.CDS_DataSub), QStringList({"P1=P1×1200@100", "P2=P2×2@250"}));
    EXPECT_EQ(script.pending(), 0);
}

class WorkbookMerge : public purchasetest::PurchaseTest {};

TEST_F(WorkbookMerge, AWorkbookOfLinesBecomesReceiptLinesWithItsPrices)
{
    testsupport::DialogScript script;
    const std::vector<std::vector<os::SheetCell>> rows = {
        {{"P1", {}}, {3, {}}, {12.5, {}}},
        {{"4710000000035", {}}, {2, {}}, {QVariant(), {}}},
    };
    os::writeTypedSpreadsheet(dir + "/lines.xlsx", {"品號", "數量", "單價"}, 2, [&](int r) { return rows[size_t(r)]; });
    installTool(dir, "sheetwick", "lines.xlsx");
    purchase::TFormPurchase& f = newReceipt();
    f.SBtnExport->click();
    // A price in the workbook replaces the purchase price chain's; an empty one leaves it.
    EXPECT_EQ(lines(f.CDS_DataSub), QStringList({"P1=P1×3@12.5", "4710000000035=P3×2@4"}));
    EXPECT_EQ(script.pending(), 0);
}

} // namespace
