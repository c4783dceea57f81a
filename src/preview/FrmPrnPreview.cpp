/*
 * Shows a report page by page in a window and starts printing, exporting and template editing from
 * it. The constructor reads the hand-over and opens the rows packet; FormShow then resolves the
 * template and loadReport builds the Report. Rows arrive in slices through readRowSlice, driven by
 * a zero-delay timer, and a non-null m_rowsReader is the shared sign that some are still to be
 * read. Actions that need the complete report call readAllRows first. The viewer only borrows
 * m_report, so it is detached before that report is destroyed.
 */
#include "preview/FrmPrnPreview.h"

#include "platform/Errors.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FileDialog.h"
#include "preview/Designer.h"
#include "preview/Exports.h"
#include "preview/Output.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vellumry {

// ---- page viewer

class PageViewer::Canvas : public QWidget {
  public:
    explicit Canvas(PageViewer* viewer) : QWidget(viewer), m_viewer(viewer) {}
    // Pixels per millimetre, not a zoom factor; relayout sets it together with the widget's size,
    // and the two must agree for the page to fill the canvas.
    double scale = 1;

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        // Without a report only the blank sheet is painted.
        if (const Report* r = m_viewer->report())
            r->paintPage(m_viewer->m_page, p, scale);
    }

  private:
    PageViewer* m_viewer;
};

namespace {
constexpr int viewerMargin = 10;
// At 96 dpi this gives 96 / 25.4, about 3.78 pixels per millimetre.
double screenPixelsPerMm(const QWidget* w)
{
    return w->logicalDpiX() / 25.4;
}
} // namespace

PageViewer::PageViewer(QWidget* parent) : QScrollArea(parent), m_canvas(new Canvas(this))
{
    setObjectName(QStringLiteral("ppViewer1"));
    setAlignment(Qt::AlignCenter);
    setWidget(m_canvas);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark)); // pages on a shadowed background
    setPalette(pal);
    setBackgroundRole(QPalette::Window);
    m_canvas->setAutoFillBackground(false);
    relayout();
}

// Keeps the pointer without owning it, so the caller must pass nullptr before deleting the report.
// A new report always starts at its first page.
void PageViewer::setReport(const Report* report)
{
    m_report = report;
    m_page = 0;
    relayout();
    emit pageChanged(absolutePageNo());
}

int PageViewer::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

void PageViewer::gotoPage(int pageNo)
{
    // The inner qMax keeps the upper bound at 0 when there are no pages, since qBound needs a
    // minimum that is not above its maximum. With 3 pages, a request for 9 becomes index 2.
    const int page = qBound(0, pageNo - 1, qMax(0, pageCount() - 1));
    if (page != m_page) {
        m_page = page;
        m_canvas->update();
    }
    // Sent even when the page stays the same, so the page box is rewritten after a request beyond
    // either end.
    emit pageChanged(absolutePageNo());
}

// The current page is kept; only its drawing and the announced number are renewed.
void PageViewer::refreshPages()
{
    m_canvas->update();
    emit pageChanged(absolutePageNo());
}

void PageViewer::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    relayout();
}

// Stores the percentage without changing the mode, so in a fitted mode it has no visible effect
// until setZoomMode selects Percentage.
void PageViewer::setZoomPercentage(int percentage)
{
    m_percentage = qBound(25, percentage, 250);
    relayout();
}

double PageViewer::calculatedZoom() const
{
    if (m_mode == ZoomMode::Percentage || !m_report)
        return m_percentage;
    // The page size at 100 per cent, in pixels. A page 210 mm wide at 96 dpi is about 794 pixels,
    // so a viewport of 1000, less two margins of 10, gives a page-width zoom of about 123.
    const QSizeF page = m_report->pageSize() * screenPixelsPerMm(this);
    const QSize room = viewport()->size() - QSize(2 * viewerMargin, 2 * viewerMargin);
    const double byWidth = room.width() / page.width() * 100;
    // A viewport smaller than its margins would give a zero or negative zoom; the floor of 1 keeps
    // the canvas size positive.
    if (m_mode == ZoomMode::PageWidth)
        return qMax(1.0, byWidth);
    // The smaller of the two ratios lets both sides of the page fit.
    return qMax(1.0, qMin(byWidth, room.height() / page.height() * 100));
}

void PageViewer::relayout()
{
    // An A4 portrait sheet stands in until a report supplies its own page size.
    const QSizeF mm = m_report ? m_report->pageSize() : QSizeF(210, 297);
    m_canvas->scale = screenPixelsPerMm(this) * calculatedZoom() / 100;
    m_canvas->resize((mm * m_canvas->scale).toSize());
    m_canvas->update();
}

void PageViewer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Only the fitted modes depend on the viewport; a fixed percentage keeps its canvas size.
    if (m_mode != ZoomMode::Percentage)
        relayout();
}

// ---- the window

TFormPrnPreview::TFormPrnPreview(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPrnPreview"));
    setWindowTitle(QStringLiteral("表報預覽"));
    setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(1000, 700);

    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    auto button = [&](QToolButton*& b, const char* name, const char* text, QStyle::StandardPixmap icon = {}) {
        b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QString::fromUtf8(text));
        // The enum's zero value serves as "no icon" here, so such a button shows its text instead.
        if (icon != QStyle::StandardPixmap{}) {
            b->setIcon(style()->standardIcon(icon));
        } else {
            b->setText(QString::fromUtf8(text));
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        b->setAutoRaise(true);
        row->addWidget(b);
    };
    auto label = [&](QLabel*& l, const char* name, const char* text) {
        l = new QLabel(QString::fromUtf8(text), bar);
        l->setObjectName(QLatin1String(name));
        row->addWidget(l);
    };
    auto field = [&](QLineEdit*& e, const char* name, int width) {
        e = new QLineEdit(bar);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setFixedWidth(width);
        e->setAlignment(Qt::AlignCenter);
        row->addWidget(e);
    };
    button(printButton, "SpeedButton1", "列印");
    row->addSpacing(8);
    label(pageLabel, "Label1", "頁:");
    button(firstPageButton, "SpeedButton7", "第一頁", QStyle::SP_MediaSkipBackward);
    button(previousPageButton, "SpeedButton8", "上一頁", QStyle::SP_MediaSeekBackward);
    field(mskPreviewPage, "mskPreviewPage", 56);
    mskPreviewPage->setMaxLength(5);
    mskPreviewPage->setEnabled(false);
    mskPreviewPage->setText(QStringLiteral("1"));
    button(nextPageButton, "SpeedButton9", "下一頁", QStyle::SP_MediaSeekForward);
    button(lastPageButton, "SpeedButton10", "最後一頁", QStyle::SP_MediaSkipForward);
    row->addSpacing(8);
    label(zoomLabel, "Label2", "縮放:");
    button(zoomInButton, "SpeedButton2", "放大");
    button(zoomOutButton, "SpeedButton3", "縮小");
    button(wholePageButton, "SpeedButton4", "整頁");
    button(pageWidthButton, "SpeedButton5", "頁寬");
    button(actualSizeButton, "SpeedButton6", "原始尺寸");
    field(mskPreviewPercentage, "mskPreviewPercentage", 64);
    row->addSpacing(8);
    button(saveFileButton, "SpeedButton13", "另存檔案");
    button(editTemplateButton, "SpeedButton12", "報表編輯");
    button(exportRowsButton, "SpeedButton14", "資料輸出到Excel");
    row->addStretch(1);
    button(leaveButton, "SpeedButton11", "離開");

    pageViewer = new PageViewer(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(pageViewer, 1);

    printOrCloseAction = new QAction(this);
    printOrCloseAction->setObjectName(QStringLiteral("Action1"));
    printOrCloseAction->setShortcut(Qt::Key_F6);
    addAction(printOrCloseAction);

    // The viewer announces each page request and refresh, so this one connection keeps the box
    // current for the buttons and for rows still arriving.
    connect(pageViewer, &PageViewer::pageChanged, this,
            [this](int pageNo) { mskPreviewPage->setText(QString::number(pageNo)); });
    connect(printButton, &QToolButton::clicked, this, ui::guard([this] { printPages(); }));
    connect(firstPageButton, &QToolButton::clicked, this, [this] { pageViewer->gotoPage(1); });
    connect(previousPageButton, &QToolButton::clicked, this,
            [this] { pageViewer->gotoPage(pageViewer->absolutePageNo() - 1); });
    connect(nextPageButton, &QToolButton::clicked, this,
            [this] { pageViewer->gotoPage(pageViewer->absolutePageNo() + 1); });
    connect(lastPageButton, &QToolButton::clicked, this, [this] { pageViewer->gotoPage(pageViewer->pageCount()); });
    connect(zoomInButton, &QToolButton::clicked, this, [this] {
        // Steps from the stored percentage, not from the fitted zoom on screen. The value is set
        // before the mode, so switching to Percentage draws at the new size.
        pageViewer->setZoomPercentage(pageViewer->zoomPercentage() + 1);
        pageViewer->setZoomMode(PageViewer::ZoomMode::Percentage);
        showZoom();
    });
    connect(zoomOutButton, &QToolButton::clicked, this, [this] {
        if (pageViewer->zoomPercentage() > 20) {
            pageViewer->setZoomPercentage(pageViewer->zoomPercentage() - 10);
            pageViewer->setZoomMode(PageViewer::ZoomMode::Percentage);
        }
        showZoom();
    });
    connect(wholePageButton, &QToolButton::clicked, this, [this] {
        pageViewer->setZoomMode(PageViewer::ZoomMode::WholePage);
        showZoom();
    });
    connect(pageWidthButton, &QToolButton::clicked, this, [this] {
        pageViewer->setZoomMode(PageViewer::ZoomMode::PageWidth);
        showZoom();
    });
    connect(actualSizeButton, &QToolButton::clicked, this, [this] {
        pageViewer->setZoomMode(PageViewer::ZoomMode::Percentage);
        showZoom();
    });
    connect(saveFileButton, &QToolButton::clicked, this, ui::guard([this] { saveAsFile(); }));
    connect(editTemplateButton, &QToolButton::clicked, this, ui::guard([this] { editTemplate(); }));
    connect(exportRowsButton, &QToolButton::clicked, this, ui::guard([this] { exportRows(); }));
    connect(leaveButton, &QToolButton::clicked, this, [this] { close(); });
    connect(printOrCloseAction, &QAction::triggered, this, ui::guard([this] { printOrClose(); }));

    // Creation: every failure shows once and the window opens all the same.
    try {
        m_handover = readHandover();
        // The rows are read while the first pages show; here only their fields.
        m_rowsReader = std::make_unique<data::PacketFileReader>(m_handover.tempfile);
        m_data.packets[0] = m_rowsReader->packet();
        // Set before the other two packets are loaded, so a failure in one of those still lets
        // FormShow build the report from the rows.
        m_rowsLoaded = true;
        if (!m_handover.tempfile2.isEmpty())
            m_data.packets[1] = data::DataPacket::loadFromFile(m_handover.tempfile2);
        // A third packet that is named but does not exist is skipped silently, whereas a named
        // second packet is always loaded and its failure is reported.
        if (!m_handover.tempfile3.isEmpty() && QFileInfo(m_handover.tempfile3).isFile())
            m_data.packets[2] = data::DataPacket::loadFromFile(m_handover.tempfile3);
    } catch (...) {
        ui::handleException();
    }
    // Runs after the catch on purpose: if the hand-over could not be read, the rights still have
    // their default of false and these buttons stay disabled.
    printButton->setEnabled(m_handover.canPrint);
    saveFileButton->setEnabled(m_handover.canExport);
    exportRowsButton->setEnabled(m_handover.canExport);
    editTemplateButton->setEnabled(m_handover.canEdit);
}

TFormPrnPreview::~TFormPrnPreview()
{
    // m_report is destroyed with this class's members, before the base class deletes the child
    // widgets, so the viewer must let go of it first.
    pageViewer->setReport(nullptr);
}

void TFormPrnPreview::FormShow()
{
    try {
        // Only the path is taken afresh; the rights and packet names stay as read at creation.
        m_handover.path = readHandover().path;
        m_templatePath = resolveTemplatePath(m_handover.path);
        // Raised inside the try so that it reaches the user through the same error box as a failed
        // template load.
        if (!m_rowsLoaded)
            throw platform::Error(QStringLiteral("ClientDataSet1: Missing data provider or data packet."));
        if (m_templatePath.isEmpty()) {
            ui::showInformation(QStringLiteral("Report File not setting, yet"));
            return;
        }
        loadReport();
    } catch (...) {
        ui::handleException();
    }
}

void TFormPrnPreview::loadReport()
{
    // The viewer is detached before the report goes. m_report must also be null before readAllRows
    // below, which then collects the rows in m_data instead of laying them out.
    pageViewer->setReport(nullptr);
    m_report.reset();
    Template t = loadTemplate(m_templatePath);
    if (t.name.isEmpty())
        t.name = m_templatePath;
    // Only a template that lays out the rows being read can show its pages before they are all in.
    if (m_rowsReader && Pipelines::indexOf(t.pipeline) != 0)
        readAllRows();
    auto report = std::make_unique<Report>(std::move(t), m_data);
    // With every row already in m_data, as after an edit or for a template on another pipeline,
    // the layout is done in one pass.
    if (!m_rowsReader) {
        report->layout();
        m_report = std::move(report);
        pageViewer->setReport(m_report.get());
        return;
    }
    report->beginLayout();
    m_report = std::move(report);
    // The first page is shown once its rows are in (or all of them, for a short report); the rest
    // follow a slice at a time between the window's events, so a person can page on meanwhile.
    while (m_rowsReader && m_report->pageCount() < 2)
        readRowSlice();
    pageViewer->setReport(m_report.get());
    // Naming this window as the timer's context drops the call if the window is destroyed first.
    if (m_rowsReader)
        QTimer::singleShot(0, this, [this] { readMoreRows(); });
}

// Needs both a reader and a report. It may clear m_rowsReader, at the end or on a fault, so loops
// around it must test the pointer again each time.
void TFormPrnPreview::readRowSlice()
{
    try {
        m_rowsReader->readRows(m_report->arrivingRows(), kRowSlice);
        m_report->layoutArrived();
    } catch (...) {
        // A packet cut short shows once; the rows before the fault make the report.
        m_rowsReader.reset();
        // Finishing here lets the pages already placed be shown and printed like those of a
        // complete report.
        m_report->finishLayout();
        // The rows went into the report's own packet; m_data takes them back for the designer, the
        // spreadsheet and a later reload.
        m_data.packets[0] = m_report->data().packets[0];
        ui::handleException();
        return;
    }
    if (m_rowsReader->atEnd()) {
        m_rowsReader.reset();
        m_report->finishLayout();
        m_data.packets[0] = m_report->data().packets[0];
    }
}

void TFormPrnPreview::readMoreRows()
{
    // readAllRows may have taken the remaining rows between the posting of the timer and this
    // call, leaving nothing to do.
    if (!m_rowsReader || !m_report)
        return;
    QElapsedTimer slice;
    slice.start();
    // The time is checked between slices, so at least one slice is read and the last one may run
    // past kSliceMs.
    while (m_rowsReader && slice.elapsed() < kSliceMs)
        readRowSlice();
    // Redraws even if the page number is unchanged, because the visible page may have gained rows
    // or a new page total.
    pageViewer->refreshPages();
    if (m_rowsReader)
        QTimer::singleShot(0, this, [this] { readMoreRows(); });
}

// Afterwards m_data.packets[0] holds the rows on either path. Without a report they are read
// straight into it; with one they pass through readRowSlice, which also places them and copies
// them back.
void TFormPrnPreview::readAllRows()
{
    if (!m_rowsReader)
        return;
    ui::BusyCursor busy;
    if (!m_report) {
        while (!m_rowsReader->atEnd())
            m_rowsReader->readRows(m_data.packets[0], data::DataPacket::kAnyRows);
        m_rowsReader.reset();
        return;
    }
    while (m_rowsReader)
        readRowSlice();
    pageViewer->refreshPages();
}

void TFormPrnPreview::showZoom()
{
    mskPreviewPercentage->setText(QString::number(qRound(pageViewer->calculatedZoom())) + QStringLiteral(" %"));
}

void TFormPrnPreview::printPages()
{
    // The right is tested again because this public method can be called without going through the
    // button.
    if (!m_report || !m_handover.canPrint)
        return;
    // Comes before the dialog because setMinMax needs the final page count.
    readAllRows();
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(*m_report, printer);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setMinMax(1, m_report->pageCount());
    if (ui::dialogs().execModal(dialog) != QDialog::Accepted)
        return;
    m_printing = true;
    // The destructor clears the flag even when printReport throws; otherwise the window would
    // refuse to close from then on.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_printing};
    printReport(*m_report, printer, [](int) {
        // Lets the window repaint during a long print. It also lets close requests in, which is
        // why reject and closeEvent test m_printing.
        QCoreApplication::processEvents();
        return true;
    });
}

void TFormPrnPreview::saveAsFile()
{
    if (!m_report || !m_handover.canExport)
        return;
    readAllRows();
    ui::FileDialog dialog(this, QStringLiteral("另存檔案"), QStringLiteral("SAVEAS"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(exportFilters());
    if (dialog.run() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Filter positions start at 0 and export indexes at 1, so the first filter gives 1. A filter
    // that is not found gives 0 and leaves the last export format in force.
    const int index = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    if (index >= 1 && index <= exportFormatCount)
        m_lastExport = index;
    QStringList written;
    {
        ui::BusyCursor busy;
        written = exportReport(*m_report, m_lastExport, dialog.selectedFiles().first());
    }
    // For picture formats with a file per page, only the first one is opened.
    if (m_handover.openExported && !written.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(written.first()));
}

void TFormPrnPreview::editTemplate()
{
    if (!m_report || !m_handover.canEdit)
        return;
    readAllRows();
    TFormDesigner designer(m_report->layoutTemplate(), m_data, modifiedTemplatePath(m_handover.path), this);
    ui::dialogs().execModal(designer);
    // An empty path means the designer saved nothing, so the current report stays.
    if (designer.savedPath().isEmpty())
        return;
    // The path is resolved again because the saved copy in rtm/modify now takes precedence over
    // the caller's template.
    m_templatePath = resolveTemplatePath(m_handover.path);
    loadReport();
}

void TFormPrnPreview::exportRows()
{
    if (!m_handover.canExport)
        return;
    const QString name = spreadsheetName(ui::saveFileName(QStringLiteral("資料輸出到Excel"),
                                                          QStringLiteral("Microsoft Excel文件 (*.xlsx)"), {}, {},
                                                          QStringLiteral("EXPORT")));
    if (name.isEmpty())
        return;
    // Left until a name is chosen, so cancelling the dialog does not force the remaining rows to
    // be read.
    readAllRows();
    ui::BusyCursor busy;
    // Works without a report too: with no template to name the printed columns, null is passed.
    rowsToSpreadsheet(m_data.packets[0], name, m_report ? &m_report->layoutTemplate() : nullptr);
}

void TFormPrnPreview::printOrClose()
{
    // The press is counted even if the button is disabled; click() then does nothing, and the next
    // press closes the window.
    if (++m_f6Presses == 1)
        printButton->click();
    else
        close();
}

// Escape arrives here without a close event, so the printing test is needed in both places.
void TFormPrnPreview::reject()
{
    if (m_printing) {
        ui::showInformation(QStringLiteral("Unable to close form - ReportBuilder is currently printing."));
        return;
    }
    QDialog::reject();
}

void TFormPrnPreview::closeEvent(QCloseEvent* event)
{
    if (m_printing) {
        // Ignoring the event keeps the window open; returning alone would leave it accepted.
        event->ignore();
        ui::showInformation(QStringLiteral("Unable to close form - ReportBuilder is currently printing."));
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace vellumry
