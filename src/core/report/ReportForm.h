#pragma once

#include "core/report/FrmReportBase.h"
#include "core/report/ReportDescription.h"

#include <map>

namespace core {

/// The window of a described report: the description's panels and own controls, and a run that
/// reads them into a ReportRun, runs the report and hands its rows over to the preview (or to a
/// workbook when the spreadsheet step is ticked).
class TFormReport : public TFormReportBase {
    Q_OBJECT
  public:
    explicit TFormReport(const ReportDescription& report, QWidget* owner = nullptr);

    const ReportDescription& description() const { return m_report; }
    /// The panels' and own controls' values now.
    ReportRun values() const;
    /// An own edit (year or date) by its object name; null when the report has none of that name.
    widgets::MaskEdit* option(const QString& name) const;
    /// Any own control by its object name.
    QWidget* control(const QString& name) const;
    void pickOwnDate(); ///< the date dialog for the report's own date
    void runAndShow() override;

    QList<ReportStatement> lastStatements; ///< what the last run ran, the rows statement last
    QStringList lastWorkTables;            ///< the last run's work tables

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    const ReportDescription& m_report;
    std::map<QString, QWidget*> m_options;
    data::ClientDataSet* m_rows3; ///< the second rows set of the reports that have one
};

/// Registers described reports at program start, each also as the form "TForm" + number.
struct ReportRegistration {
    explicit ReportRegistration(ReportDescription report);
    explicit ReportRegistration(std::vector<ReportDescription> reports);
};

} // namespace core

#define TALLYVO_REPORT_CAT2(a, b) a##b
#define TALLYVO_REPORT_CAT(a, b) TALLYVO_REPORT_CAT2(a, b)
/// Registers a report description (or a family's vector of them) at program start.
#define TALLYVO_REGISTER_REPORT(...)                                                                                   \
    static const ::core::ReportRegistration TALLYVO_REPORT_CAT(tallyvoReport_, __COUNTER__)(__VA_ARGS__)
