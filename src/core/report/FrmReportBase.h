#pragma once

#include "core/report/ReportRun.h"
#include "platform/ui/Form.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

class QFrame;
class QPlainTextEdit;
class QToolButton;
class QCheckBox;

namespace data {
class ClientDataSet;
class DataSource;
class Provider;
} // namespace data
namespace db {
class Connection;
class Query;
} // namespace db
namespace widgets {
class DBRadioGroup;
class LookupCombo;
class MaskEdit;
} // namespace widgets

namespace core {

/// One range panel: its radio group (全部, 區間, 指定), the two bound combos over the panel's look-up
/// list, and the list memo of the panels that have one.
struct ReportRange {
    QFrame* panel = nullptr;
    widgets::DBRadioGroup* radio = nullptr;
    widgets::LookupCombo* lower = nullptr;
    widgets::LookupCombo* upper = nullptr;
    QPlainTextEdit* memo = nullptr;
    data::ClientDataSet* list = nullptr;
    data::Provider* provider = nullptr;
    data::DataSource* source = nullptr;
    QString copied; ///< what the lower bound last copied into the upper one
};

/// The base of every report form (TForm + seven-digit report number): the filter panels, the header
/// row CDS, the rows CDS_DataFill, and the run's steps: bound conditions, rows, header, the
/// hand-over to the preview library, the spreadsheet export. A descendant shows its panels in
/// onCreate (after the base's) and runs its report in runAndShow.
class TFormReportBase : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormReportBase(QWidget* owner = nullptr);
    ~TFormReportBase() override;

    /// The report number: the digits of the class name after "TForm", or the number the form was given.
    QString reportNumber() const;
    void setReportNumber(const QString& number) { m_number = number; }
    /// What the date and range panels hold now, for a window-free run.
    ReportRun panelValues() const;
    db::Connection& connection() const;

    // --- filters -----------------------------------------------------------------------------------
    ReportRange& range(ReportPanel panel) { return m_ranges[size_t(panel)]; }
    const ReportRange& range(ReportPanel panel) const { return m_ranges[size_t(panel)]; }
    /// Adds the panel's condition on `column` (全部, 區間 or 指定 as chosen; every code bound).
    void addRange(ReportConditions& conditions, ReportPanel panel, const QString& column) const;
    /// The panel's header text: label + from~to, or label + 全部.
    QString rangeHeader(ReportPanel panel, const QString& label = {}) const;
    /// Adds the period ED_IniDate..ED_EndDate on a text date column.
    void addPeriod(ReportConditions& conditions, const QString& column) const;
    /// ED_IniDate + "~" + ED_EndDate.
    QString periodText() const;

    // --- the run -------------------------------------------------------------------------------------
    /// Direct fill: CDS_DataFill closed, given the statement and its values, opened.
    void openRows(const ReportStatement& statement);
    /// Copied fill: the statement's rows copied by field name into CDS_MainData (whose fields the
    /// descendant defined; numbers through their text, a text that is no number giving 0), then
    /// CDS_DataFill given its content.
    void copyRows(const ReportStatement& statement);
    /// Sets "SField_n" (text) of the header row; the other slots keep what the last run set.
    void setHeaderText(int slot, const QString& text);
    /// Sets "DField_n" (number) of the header row.
    void setHeaderNumber(int slot, double value);
    /// Writes the hand-over (rows, header, an optional third set) for the template, with this
    /// user's rights on the report, and shows the preview; returns when the preview closes.
    void handOver(const QString& templateName, const data::ClientDataSet* third = nullptr, bool clearThird = false);
    /// The spreadsheet step: asks for a file and writes CDS_DataFill with DataToExcel. False when
    /// ChkExcel is not ticked, so the run goes on to the preview.
    bool exportWhenChecked(const QString& sType);
    /// Writes the data set's rows into a workbook: "all" every field under its display label, any
    /// other kind only the fields whose label differs from their name. An empty name (a cancelled
    /// dialog) writes nothing. Needs the user's export right on the report.
    void DataToExcel(data::ClientDataSet* aCDS, const QString& aFileName, const QString& sType);

    /// The run of the descendant (確定); the base has none.
    virtual void runAndShow() {}
    /// Refuses the run (item + "功能權限不足..!") unless the role may preview the report; the user
    /// "SA" always may, as with the preview's own rights.
    void requirePreviewRight();
    void closeWindow();
    void pickStartDate();
    void pickEndDate();

    // --- components ----------------------------------------------------------------------------------
    QFrame* topStrip;
    QFrame* optionStrip; ///< the report's own options
    QFrame* PanelDate;
    widgets::MaskEdit* ED_IniDate;
    widgets::MaskEdit* ED_EndDate;
    QToolButton* startDateButton;
    QToolButton* endDateButton;
    QFrame* PanelProdItem;
    QFrame* PanelStockItem;
    QFrame* PanelEmployee;
    QFrame* PanelBankAccount;
    QFrame* PanelDepart;
    QFrame* PanelAccount;
    QFrame* PanelProduct;
    QFrame* PanelSupplier;
    QFrame* PanelCustomer;
    QFrame* PanelProject;
    QFrame* Panelzp;
    QFrame* PanelPrivate;          ///< the report's own fields
    QPlainTextEdit* statementMemo; ///< the rows statement, on the reports that show it
    QCheckBox* ChkExcel;           ///< hidden unless the report offers the spreadsheet step
    QFrame* buttonStrip;
    QToolButton* runButton;    ///< 確定
    QToolButton* cancelButton; ///< 取消

    data::ClientDataSet* CDS;          ///< the one-row header
    data::ClientDataSet* CDS_DataFill; ///< the rows
    data::ClientDataSet* CDS_MainData; ///< rows of the copied fill, fields defined by the descendant
    data::Provider* rowsProvider;
    data::DataSource* rowsSource;

  protected:
    void onCreate() override;
    void onShow() override;
    void onClose(ui::CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    /// The shared date dialog for a date edit: the edit's text first, the picked date written back.
    void pickDate(widgets::MaskEdit* box);

  private:
    /// Enter and Tab go through what a person fills in, as the window reads, then 確定 and 取消.
    void arrangeKeyOrder();
    /// The top and option strips shown only while they hold a control.
    void showTopStripsWhenFilled();
    /// False, with a message naming both dates, when the period starts after it ends.
    bool periodInOrder();
    void buildRangePanel(ReportPanel which, QFrame* panel);
    void pickList(ReportPanel which);
    void lowerChanged(ReportPanel which);
    void upperChanged(ReportPanel which);

    std::array<ReportRange, kReportPanelCount> m_ranges;
    QString m_number;
};

} // namespace core
