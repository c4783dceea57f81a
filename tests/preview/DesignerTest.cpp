/*
 * Tests that an edit made in the template designer reaches the saved file and the next preview,
 * and that undo takes it back. The fixture writes the sales template into a program folder before
 * each test. The first test goes through the forms: a scripted dialog handler moves an item and
 * saves, and the preview is then drawn into a text sink to read the item's place. The second
 * drives a designer directly with mouse events, the property panel and undo, and checks that
 * nothing was written. A disabled test saves pictures of both forms.
 */
#include "PreviewFixture.h"

#include "preview/Designer.h"
#include "preview/FrmPrnPreview.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace previewtest;
using namespace vellumry;

namespace {
/// Where a text lands on a page, in millimetres.
QRectF placeOf(const Report& report, const QString& text)
{
    // Keeps the place of the first text equal to the wanted one and ignores later matches and all
    // other drawing. When the text is not on page 0 the result stays a null rectangle, whose left
    // is 0, so a position check fails.
    struct Sink : PageSink {
        QString wanted;
        QRectF found;
        void text(const QRectF& r, const FontSpec&, Qt::Alignment, bool, const QString& t) override
        {
            if (t == wanted && found.isNull())
                found = r;
        }
        void line(const QLineF&, double) override {}
        void box(const QRectF&, double, const QColor&) override {}
        void image(const QRectF&, const QImage&) override {}
    } sink;
    sink.wanted = text;
    report.drawPage(0, sink);
    return sink.found;
}
// Zero-based indexes into the sales template's bands and that band's items; a band added or
// reordered there means changing these.
constexpr int detailBand = 3, amountItem = 2;
} // namespace

class DesignerTest : public ProgramFolderTest {
  protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        writeFile("rtm/1001001.rtm", salesTemplate());
        handOver();
    }
};

TEST_F(DesignerTest, MovedItemIsSavedToModifyAndTheNextPreviewShowsIt)
{
    testsupport::DialogScript script;
    const QByteArray shipped = salesTemplate();
    auto w = std::make_unique<TFormPrnPreview>();
    w->FormShow();
    EXPECT_DOUBLE_EQ(placeOf(*w->report(), "1.00").left(), 15 + 140);
    // The handler is queued before the click that opens the designer. It returns Rejected after
    // saving, so the preview must take up a saved template even though the dialog was not
    // accepted.
    script.expectDialog("ppDesigner1", [](QDialog& d) {
        auto& designer = static_cast<TFormDesigner&>(d);
        designer.select(detailBand, amountItem);
        designer.moveSelected(-20, 0);
        designer.Tabs->setCurrentIndex(1); // the designer's own preview
        EXPECT_GE(designer.previewPageCount(), 3);
        designer.BtnSave->click();
        return int(QDialog::Rejected);
    });
    w->editTemplateButton->click();
    // Proves the designer did open; otherwise the checks inside the handler would never have run
    // and nobody would notice.
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(w->templatePath(), path("rtm/modify/1001001.rtm"));
    EXPECT_DOUBLE_EQ(placeOf(*w->report(), "1.00").left(), 15 + 120);
    QFile original(path("rtm/1001001.rtm"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), shipped); // the shipped template is never written

    // A fresh form has no memory of the edit, so the moved place can only come from the file under
    // modify.
    w = std::make_unique<TFormPrnPreview>();
    w->FormShow();
    EXPECT_DOUBLE_EQ(placeOf(*w->report(), "1.00").left(), 15 + 120);
}

TEST_F(DesignerTest, MouseEditsPropertiesAndUndo)
{
    testsupport::DialogScript script;
    const Template t = loadTemplate(path("rtm/1001001.rtm"));
    Pipelines data;
    data.packets[0] = salesRows(2);
    TFormDesigner d(t, data, path("rtm/modify/1001001.rtm"));
    d.resize(1000, 700);
    d.show();
    QApplication::processEvents();
    auto* canvas = d.findChild<QWidget*>("DesignCanvas");
    ASSERT_NE(canvas, nullptr);
    // Pixels per millimetre, 25.4 mm to the inch: 96 dpi gives about 3.78.
    const double px = canvas->logicalDpiX() / 25.4;

    // Drag the detail band's amount by its middle, 10 mm to the left.
    const QRectF before = t.bands[detailBand].items[amountItem].rect;
    // The canvas puts a 5 mm strip above each band. The sum takes four strips but only the heights
    // of bands 0 to 2, which gives the top of the detail band itself.
    double top = 0;
    for (int b = 0; b <= detailBand; ++b)
        top += 5 + (b < detailBand ? t.bands[size_t(b)].height : 0);
    const QPoint grab(qRound((before.center().x()) * px), qRound((top + before.center().y()) * px));
    QTest::mousePress(canvas, Qt::LeftButton, {}, grab);
    // Both moves are measured from the first grab point. A drag that added them up would end 15 mm
    // away instead of 10.
    QTest::mouseMove(canvas, grab - QPoint(qRound(5 * px), 0));
    QTest::mouseMove(canvas, grab - QPoint(qRound(10 * px), 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, grab - QPoint(qRound(10 * px), 0));
    EXPECT_EQ(d.selection(), std::make_pair(detailBand, amountItem));
    const QRectF moved = d.currentTemplate().bands[detailBand].items[amountItem].rect;
    // Mouse positions are whole pixels, so at 96 dpi the 10 mm become 38 pixels, or 10.05 mm;
    // hence the tolerance.
    EXPECT_NEAR(moved.left(), before.left() - 10, 0.2);
    EXPECT_EQ(d.SpX->value(), moved.left());

    // The property panel edits the selected item.
    d.SpW->setValue(25);
    d.CbAlign->setCurrentIndex(1);
    const Item& edited = d.currentTemplate().bands[detailBand].items[amountItem];
    EXPECT_EQ(edited.rect.width(), 25);
    EXPECT_TRUE(edited.align & Qt::AlignHCenter);

    d.addItem(Item::Text);
    EXPECT_EQ(d.currentTemplate().bands[detailBand].items.size(), 4u);
    d.deleteSelected();
    d.addBand(Band::Title);
    EXPECT_EQ(d.currentTemplate().bands.front().kind, Band::Title);
    d.deleteSelected(); // a band with nothing selected inside it goes as a whole
    EXPECT_EQ(d.currentTemplate().bands.size(), t.bands.size());

    // Undo walks every step back to the template as loaded.
    while (d.canUndo())
        d.BtnUndo->click();
    // Compared as saved text, so a difference in anything the file would hold is caught.
    EXPECT_EQ(templateToJson(d.currentTemplate()), templateToJson(t));
    EXPECT_TRUE(d.savedPath().isEmpty());
    EXPECT_FALSE(QFile::exists(path("rtm/modify/1001001.rtm")));
}

// Review pictures of the preview and the designer; run with --gtest_also_run_disabled_tests and
// VELLUMRY_SHOTS set to a folder.
TEST_F(DesignerTest, DISABLED_Screenshots)
{
    const QString out = qEnvironmentVariable("VELLUMRY_SHOTS");
    // With an empty folder name the pictures would go to the root directory.
    ASSERT_FALSE(out.isEmpty());
    testsupport::DialogScript script;
    TFormPrnPreview w;
    w.resize(1280, 860);
    w.show();
    w.FormShow();
    w.nextPageButton->click();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + "/preview.png"));
    w.wholePageButton->click();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + "/preview-whole-page.png"));

    TFormDesigner d(w.report()->layoutTemplate(), w.report()->data(), path("rtm/modify/x.rtm"));
    d.resize(1280, 860);
    d.show();
    d.select(detailBand, amountItem);
    QApplication::processEvents();
    EXPECT_TRUE(d.grab().save(out + "/designer.png"));
    d.Tabs->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(d.grab().save(out + "/designer-preview.png"));
}
