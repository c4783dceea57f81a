#include "core/report/ReportForm.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/MaskEdit.h"

#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace core {

TFormReport::TFormReport(const ReportDescription& report, QWidget* owner) : TFormReportBase(owner), m_report(report)
{
    setReportNumber(report.number);
    auto* row = static_cast<QHBoxLayout*>(PanelPrivate->layout());
    int at = 0;
    for (const ReportOption& o : report.options) {
        row->insertWidget(at++, new QLabel(o.caption, PanelPrivate));
        auto* edit = new widgets::MaskEdit(PanelPrivate);
        edit->setObjectName(o.name);
        edit->setEditMask(QStringLiteral("!0000;1;_"));
        edit->setMaximumWidth(60);
        row->insertWidget(at++, edit);
        m_options[o.name] = edit;
    }
}

void TFormReport::onCreate()
{
    TFormReportBase::onCreate();
    PanelDate->setVisible(m_report.period);
    for (ReportPanel p : m_report.panels)
        range(p).panel->show();
    ChkExcel->setVisible(!m_report.exportKind.isEmpty());
}

void TFormReport::onShow()
{
    TFormReportBase::onShow();
    for (const ReportOption& o : m_report.options)
        if (o.kind == ReportOption::Year)
            m_options[o.name]->setText(QDate::currentDate().toString(QStringLiteral("yyyy")));
}

widgets::MaskEdit* TFormReport::option(const QString& name) const
{
    const auto it = m_options.find(name);
    return it == m_options.end() ? nullptr : it->second;
}

ReportRun TFormReport::values() const
{
    ReportRun run = panelValues();
    for (const auto& [name, edit] : m_options)
        run.options.insert(name, edit->text().trimmed());
    return run;
}

void TFormReport::SpeedButton2Click()
{
    const ReportRun run = values();
    ReportResult result = runReport(m_report, run, connection(), CDS_DataFill);
    lastStatements = result.statements;
    lastWorkTables = result.workTableNames;
    if (m_report.showStatement)
        Memo1->setPlainText(result.statements.last().sql);
    if (!m_report.exportKind.isEmpty() && exportWhenChecked(m_report.exportKind))
        return;
    CDS->edit();
    for (auto it = result.header.begin(); it != result.header.end(); ++it)
        CDS->fieldByName(it.key())->setValue(it.value());
    CDS->post();
    // The work tables go with the result, after the preview closes or fails.
    handOver(result.templateName);
}

ReportRegistration::ReportRegistration(ReportDescription report)
{
    const QString number = report.number;
    registerReport(std::move(report));
    ui::registerForm(QStringLiteral("TForm") + number,
                     [number](QWidget* owner) -> ui::Form* { return new TFormReport(*findReport(number), owner); });
}

ReportRegistration::ReportRegistration(std::vector<ReportDescription> reports)
{
    for (ReportDescription& r : reports)
        ReportRegistration{std::move(r)};
}

} // namespace core
