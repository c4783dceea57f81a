#pragma once

#include "preview/Handover.h"
#include "preview/Report.h"

#include <QDialog>
#include <QScrollArea>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vellumry {

/// The page viewer: one page at a time on a shadowed background, in one of three zoom modes.
/// A percentage it is given is held within 25 to 250.
class PageViewer : public QScrollArea {
    Q_OBJECT
  public:
    enum class ZoomMode { Percentage, WholePage, PageWidth };
    explicit PageViewer(QWidget* parent = nullptr);

    void setReport(const Report* report);
    const Report* report() const { return m_report; }
    int pageCount() const;
    /// 1-based; clamped to the report's pages.
    int absolutePageNo() const { return m_page + 1; }
    void gotoPage(int pageNo);
    /// Draws the page again after the report gained pages or rows.
    void refreshPages();

    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);
    int zoomPercentage() const { return m_percentage; }
    void setZoomPercentage(int percentage);
    /// The zoom at which the page is drawn now, in per cent.
    double calculatedZoom() const;

  signals:
    void pageChanged(int pageNo);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Canvas;
    void relayout();
    const Report* m_report = nullptr;
    Canvas* m_canvas;
    int m_page = 0;
    ZoomMode m_mode = ZoomMode::PageWidth;
    int m_percentage = 100;
};

/// The preview window "表報預覽": reads the hand-over, fills the template and shows the pages, with
/// print, export, rows to a spreadsheet and the template designer.
class TFormPrnPreview : public QDialog {
    Q_OBJECT
  public:
    /// Creation: reads the hand-over and loads the packets; a failure shows once in the error box.
    explicit TFormPrnPreview(QWidget* parent = nullptr);
    ~TFormPrnPreview() override;

    /// Show: resolves and loads the template and renders the report into the viewer.
    void FormShow();

    QToolButton* printButton;
    QLabel* pageLabel;
    QToolButton* firstPageButton;
    QToolButton* previousPageButton;
    QLineEdit* mskPreviewPage; ///< current page
    QToolButton* nextPageButton;
    QToolButton* lastPageButton;
    QLabel* zoomLabel;
    QToolButton* zoomInButton;
    QToolButton* zoomOutButton;
    QToolButton* wholePageButton;
    QToolButton* pageWidthButton;
    QToolButton* actualSizeButton;
    QLineEdit* mskPreviewPercentage;
    QToolButton* saveFileButton;
    QToolButton* editTemplateButton;
    QToolButton* exportRowsButton; ///< the rows to a spreadsheet
    QToolButton* leaveButton;
    PageViewer* pageViewer;
    QAction* printOrCloseAction; ///< F6

    const Handover& handover() const { return m_handover; }
    const Report* report() const { return m_report.get(); }
    /// The template file in use (after the rtm/modify preference).
    const QString& templatePath() const { return m_templatePath; }
    bool isPrinting() const { return m_printing; }

    void printPages();
    void saveAsFile();
    void editTemplate();
    void exportRows();
    /// The first F6 of this preview prints, the next closes.
    void printOrClose();

  public slots:
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void showZoom();
    void loadReport();
    /// Reads the next slice of rows into the report and places them; at the end, finishes it.
    void readRowSlice();
    /// Slices for a short while, then lets the window's events in before the next.
    void readMoreRows();
    /// What prints, exports or edits the report takes every row first.
    void readAllRows();
    static constexpr int kRowSlice = 5000;
    static constexpr int kSliceMs = 40;
    Handover m_handover;
    Pipelines m_data;
    bool m_rowsLoaded = false;
    std::unique_ptr<data::PacketFileReader> m_rowsReader; ///< while rows are still to read
    QString m_templatePath;
    std::unique_ptr<Report> m_report;
    bool m_printing = false;
    // Each preview counts its own presses: the library that holds the window may stay loaded
    // from one preview to the next.
    int m_f6Presses = 0;
    int m_lastExport = 11; // the bitmap engine until the first export picks another
};

} // namespace vellumry
