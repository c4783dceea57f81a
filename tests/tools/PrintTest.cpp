// Printed documents and lists: what the printer reads for each kind ends up as text on the page.
#include "sales/SaleFixture.h"

#include "platform/Errors.h"
#include "preview/Output.h"
#include "preview/Report.h"
#include "tools/PrintLayouts.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

using saletest::SaleTest;

/// The text of the page set printed to PDF, as a reader of the file gets it.
QString printedText(db::Connection& c, const tools::PrintLayout& layout, const QString& number, const QString& dir,
                    const QStringList& masked = {})
{
    // The template shipped in rtm/, not one built on the spot: the file is what a user prints with.
    vellumry::Template t =
        vellumry::loadTemplate(QStringLiteral(TALLYVO_BIN_DIR "/rtm/") + layout.templateName() + ".rtm");
    tools::PrintData data = tools::readPrintData(c, layout, number, masked);
    vellumry::Pipelines pipes;
    pipes.packets[0] = data.rows;
    pipes.packets[1] = data.header;
    vellumry::Report report(std::move(t), std::move(pipes));
    report.layout();
    const QString pdf = dir + '/' + layout.form + ".pdf";
    vellumry::writePdf(report, pdf);
    if (const QString keep = qEnvironmentVariable("TALLYVO_SCREENSHOTS"); !keep.isEmpty())
        QFile::copy(pdf, keep + '/' + layout.form + ".pdf");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Print : public SaleTest {};

TEST_F(Print, SaleEnteredOnTheFormPrintsFirmPartyLinesAndTotalWithTax)
{
    exec("UPDATE PARAM_DEFINE SET PARAM_VALUE = '鼎盛五金行' WHERE PARAM_ID = 'corp_title'");
    sales::TFormCustSale& f = newSale();
    f.enterLine(QStringLiteral("P1"), 3);
    f.enterLine(QStringLiteral("P2"), 2);
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    ASSERT_FALSE(number.isEmpty());
    const double total = scalar("SELECT TOTAL_TOTAMT FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble();
    ASSERT_DOUBLE_EQ(total, 840); // 800 and 5% tax added

    const QString page = printedText(conn(), *tools::layoutForForm("FormCustSale"), number, dir);
    for (const char* expected : {"鼎盛五金行", "銷貨單", "大同商行", "螺絲起子", "尖嘴鉗", "800", "840", "客戶簽收"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected << "\n" << page.toStdString();
    EXPECT_TRUE(page.contains(number));
}

/// Every document kind: a document with two lines in each of its line tables prints its number,
/// every line and its total.
TEST_F(Print, EveryDocumentKindPrintsItsNumberLinesAndTotal)
{
    int kinds = 0;
    for (const tools::PrintLayout& layout : tools::printLayouts()) {
        if (layout.isList())
            continue;
        ++kinds;
        SCOPED_TRACE(layout.form.toStdString());
        const QString number = QStringLiteral("ZZ%1").arg(kinds, 4, 10, QLatin1Char('0'));
        const QString totalField = layout.totals.last().field;
        conn().exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, BILL_DATE, %2) VALUES (?, '2026/03/01', 12345.5)")
                        .arg(layout.table, totalField),
                    {number});
        int line = 0;
        for (const tools::Labelled& set : layout.lineTables)
            for (const char* name : {"扳手", "電鑽"})
                conn().exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, KEYINTIME, TEMPPRODID, V_NAME, V_QTY) "
                                           "VALUES (?, ?, 'P1', ?, 7)")
                                .arg(set.field),
                            {number, QString::number(++line), QString::fromUtf8(name) + set.caption});
        const QString page = printedText(conn(), layout, number, dir);
        EXPECT_TRUE(page.contains(number)) << page.toStdString();
        EXPECT_TRUE(page.contains(layout.title));
        EXPECT_TRUE(page.contains("12,345.5"));
        for (const tools::Labelled& set : layout.lineTables)
            for (const char* name : {"扳手", "電鑽"})
                EXPECT_TRUE(page.contains(QString::fromUtf8(name) + set.caption)) << page.toStdString();
        // The header's total is made up for the page, not the sum of its lines: it leaves no document behind.
        for (const tools::Labelled& set : layout.lineTables)
            conn().exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(set.field), {number});
        conn().exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(layout.table), {number});
    }
    EXPECT_EQ(kinds, 21);
}

/// A document priced at cost printed for a clerk without the cost right: its costs, the amounts
/// made of them and their totals print as the mask, its quantities as they are; printed for a clerk
/// with the right, every figure shows. Documents priced otherwise have no cost figures.
TEST_F(Print, DocumentsPricedAtCostPrintTheirCostsAsTheMaskForAClerkWithoutTheCostRight)
{
    QStringList masking;
    for (const tools::PrintLayout& layout : tools::printLayouts()) {
        const QStringList masked = tools::costFigures(layout);
        if (masked.isEmpty())
            continue;
        masking << layout.form;
        SCOPED_TRACE(layout.form.toStdString());
        const QString number = QStringLiteral("ZC%1").arg(masking.size(), 4, 10, QLatin1Char('0'));
        conn().exec(
            QStringLiteral("INSERT INTO %1 (MASTERBILLID, BILL_DATE) VALUES (?, '2026/03/01')").arg(layout.table),
            {number});
        for (const tools::Labelled& t : layout.totals)
            conn().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE MASTERBILLID = ?").arg(layout.table, t.field),
                        {masked.contains(t.field) ? 2331.77 : 41.0, number});
        int line = 0;
        for (const tools::Labelled& set : layout.lineTables) {
            const QString key = QString::number(++line);
            conn().exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, KEYINTIME, TEMPPRODID, V_NAME, V_QTY) "
                                       "VALUES (?, ?, 'P1', '扳手', 3)")
                            .arg(set.field),
                        {number, key});
            for (const tools::PrintColumn& c : layout.columns)
                if (masked.contains(c.field))
                    conn().exec(
                        QStringLiteral("UPDATE %1 SET %2 = 777.77 WHERE MASTERBILLID = ?").arg(set.field, c.field),
                        {number});
        }
        const QString shown = printedText(conn(), layout, number, dir);
        EXPECT_TRUE(shown.contains("2,331.77")) << shown.toStdString();

        const QString page = printedText(conn(), layout, number, dir, masked);
        EXPECT_TRUE(page.contains(number) && page.contains("扳手") && page.contains("*****")) << page.toStdString();
        for (const char* figure : {"777", "2,331", "2331"})
            EXPECT_FALSE(page.contains(QLatin1String(figure))) << figure << "\n" << page.toStdString();
        // Made up for the page: no document is left behind.
        for (const tools::Labelled& set : layout.lineTables)
            conn().exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(set.field), {number});
        conn().exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(layout.table), {number});
    }
    EXPECT_EQ(masking, QStringList({"FormStockChg", "FormStockMove", "FormStockVoid", "FormAsmWork", "FormOpenWork"}));
}

/// A field the page names but its table lacks would print blank without a word: every one is checked.
TEST_F(Print, EveryPrintedFieldIsAColumnOfItsTable)
{
    const QStringList own = {"LINE_NO", "SECTION", "CORP_TITLE", "CORP_ADDR", "CORP_TEL", "CORP_IDNO"};
    for (const tools::PrintLayout& layout : tools::printLayouts()) {
        SCOPED_TRACE(layout.form.toStdString());
        QStringList lineTables = {layout.table};
        if (!layout.isList()) {
            lineTables.clear();
            for (const tools::Labelled& set : layout.lineTables)
                lineTables << set.field;
            for (const tools::Labelled& f : layout.header + layout.totals)
                EXPECT_TRUE(conn().columnExists(layout.table, f.field)) << f.field.toStdString();
        }
        for (const QString& table : lineTables)
            for (const tools::PrintColumn& c : layout.columns)
                EXPECT_TRUE(own.contains(c.field) || conn().columnExists(table, c.field))
                    << table.toStdString() << "." << c.field.toStdString();
    }
}

TEST_F(Print, MasterDataPrintsItsListAndAnUnknownDocumentIsRefused)
{
    const QString page = printedText(conn(), *tools::layoutForForm("FormProduct"), {}, dir);
    for (const char* expected : {"商品資料表", "4710000000028", "螺絲起子", "尖嘴鉗", "捲尺"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected << "\n" << page.toStdString();
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("共\\s*3\\s*筆")))) << page.toStdString();
    const QString stores = printedText(conn(), *tools::layoutForForm("FormStockItem"), {}, dir);
    EXPECT_TRUE(stores.contains("分倉資料表") && stores.contains("總倉")) << stores.toStdString();
    try {
        tools::readPrintData(conn(), *tools::layoutForForm("formcustsale"), QStringLiteral("NOSUCH"));
        ADD_FAILURE() << "printed a document that is not there";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("找不到單據 NOSUCH"));
    }
}

} // namespace
