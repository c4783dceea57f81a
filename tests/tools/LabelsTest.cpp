// Product labels: the barcodes on the rendered sheet are read back by a barcode reader.
#include "sales/SaleFixture.h"

#include "platform/Errors.h"
#include "preview/Barcode.h"
#include "preview/Output.h"
#include "preview/Report.h"
#include "tools/Labels.h"

#include <QProcess>

namespace {

using saletest::SaleTest;

/// What zbarimg reads from a picture, one value per symbol, sorted.
QStringList decoded(const QString& png)
{
    // Waits at most 30 seconds. If the reader cannot start or finds no symbol, standard output is
    // empty, so the list is empty and the caller's comparison fails.
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    p.waitForFinished(30000);
    QStringList values = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorting frees the result from the order in which the reader finds symbols; an expected list
    // must therefore be in sorted order too, digits before letters.
    values.sort();
    return values;
}

class Labels : public SaleTest {};

TEST_F(Labels, ASalesThreeProductsPrintBarcodesAReaderDecodes)
{
    // P1 and P2 carry EAN-13 codes; a product without a barcode is labelled with its own code.
    product(QStringLiteral("HX-07"), QString(), QStringLiteral("六角扳手"), 80, 40);
    sales::TFormCustSale& f = newSale();
    f.enterLine(QStringLiteral("P1"), 1);
    f.enterLine(QStringLiteral("P2"), 1);
    // The second P1 line gives the sale four lines but only three products, so a label per line
    // would show up as a fourth entry.
    f.enterLine(QStringLiteral("P1"), 2);
    f.enterLine(QStringLiteral("HX-07"), 1);
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");

    const QStringList products = tools::labelProducts(conn(), 6, number);
    EXPECT_EQ(products, QStringList({"P1", "P2", "HX-07"})) << "each product once, in line order";
    vellumry::Pipelines pipes;
    pipes.packets[0] = tools::labelRows(conn(), products);
    vellumry::Report report(vellumry::loadTemplate(QStringLiteral(TALLYVO_BIN_DIR "/rtm/labels.rtm")), pipes);
    report.layout();
    ASSERT_EQ(report.pageCount(), 1);
    const QString png = dir + "/labels.png";
    ASSERT_TRUE(vellumry::renderPage(report, 0, 300).save(png));
    // The variable names a folder that keeps a copy of the picture. QFile::copy does not
    // overwrite, so a picture already there stays.
    if (const QString keep = qEnvironmentVariable("TALLYVO_SCREENSHOTS"); !keep.isEmpty())
        QFile::copy(png, keep + "/labels.png");
    EXPECT_EQ(decoded(png), QStringList({"4710000000011", "4710000000028", "HX-07"}));
}

TEST_F(Labels, EncodingsAndModes)
{
    // The check digit weighs the first twelve digits 1 and 3 in turn: 4 + 7×3 + 1 + 2×3 = 32, and
    // 8 more reaches 40. Hence 8 passes and 7 fails.
    EXPECT_TRUE(vellumry::isEan13(QStringLiteral("4710000000028")));
    EXPECT_FALSE(vellumry::isEan13(QStringLiteral("4710000000027"))) << "a wrong check digit is Code 128";
    // An EAN-13 symbol is 3 guard modules, 42 for six digits, 5 in the middle, 42 and 3 again: 95.
    EXPECT_EQ(vellumry::barcodeModules(QStringLiteral("4710000000028")).size(), 95u);
    EXPECT_TRUE(vellumry::barcodeModules(QStringLiteral("品號")).empty()) << "no symbol for what cannot be encoded";
    EXPECT_EQ(tools::labelProducts(conn(), 9, QStringLiteral("P3")), QStringList({"P3"}));
    EXPECT_THROW(tools::labelProducts(conn(), 4, QStringLiteral("X")), platform::Error);
}

} // namespace
