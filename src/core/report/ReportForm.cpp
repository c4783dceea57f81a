/*
 * Builds the window of a report from its description and carries a run from the controls to the
 * preview or the spreadsheet step. The constructor makes one control per option and keeps it in
 * m_options under the option's name, which is also the key under which values() stores its text in
 * the ReportRun. runAndShow() reads that run, lets the description refuse it, runs the report into
 * CDS_DataFill and only then fills the header row and hands over. The registrations at the end put
 * a description into the registry first, because the form they register looks it up there when it
 * is created.
 */
#include "core/report/ReportForm.h"

#include "core/RuleSettings.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/MaskEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

namespace core {

// The form keeps a reference to the description, not a copy, so the description has to outlive the
// window.
TFormReport::TFormReport(const ReportDescription& report, QWidget* owner)
    : TFormReportBase(owner), m_report(report), m_rows3(new data::ClientDataSet(this))
{
    setReportNumber(report.number);
    // Each strip has its own insert position, so the controls come in the description's order,
    // ahead of whatever the strip's layout already held. A label, its edit and its button each
    // take one position.
    int atPrivate = 0, atTop = 0;
    for (const ReportOption& o : report.options) {
        QFrame* strip = o.onTop ? optionStrip : PanelPrivate;
        auto* row = static_cast<QHBoxLayout*>(strip->layout());
        int& at = o.onTop ? atTop : atPrivate;
        QWidget* control = nullptr;
        switch (o.kind) {
        case ReportOption::Year:
        case ReportOption::Date: {
            row->insertWidget(at++, new QLabel(o.caption, strip));
            auto* edit = new widgets::MaskEdit(strip);
            edit->setEditMask(o.kind == ReportOption::Year ? QStringLiteral("!0000;1;_")
                                                           : QStringLiteral("!0000/99/99;1;_"));
            edit->setMaximumWidth(o.kind == ReportOption::Year ? 60 : 110);
            control = edit;
            row->insertWidget(at++, edit);
            if (o.kind == ReportOption::Date) {
                auto* button =
                    widgets::toolButton(strip, "SpeedButton4", QStringLiteral("..."), QStringLiteral("日期選擇"));
                row->insertWidget(at++, button);
                connect(button, &QToolButton::clicked, this, ui::guard([this] { pickOwnDate(); }));
            }
            break;
        }
        case ReportOption::Check: {
            auto* check = new QCheckBox(o.caption, strip);
            if (o.showsPanel) {
                // The panel is copied out of the option because the handler runs long after this
                // loop. It fires on a change of the tick only, so building the box leaves the
                // panel as it is.
                const ReportPanel panel = *o.showsPanel;
                connect(check, &QCheckBox::toggled, this,
                        [this, panel](bool on) { range(panel).panel->setVisible(on); });
            }
            control = check;
            row->insertWidget(at++, control);
            break;
        }
        case ReportOption::Choice: {
            auto* box = new QGroupBox(o.caption, strip);
            auto* grid = new QGridLayout(box);
            grid->setContentsMargins(4, 0, 4, 0);
            auto* group = new QButtonGroup(box);
            for (qsizetype i = 0; i < o.items.size(); ++i) {
                auto* item = new QRadioButton(o.items[i], box);
                item->setObjectName(o.name + QString::number(i));
                // The group starts on its first item. The button ids are the item indexes, which
                // is what values() reports and what shownOn is compared with.
                item->setChecked(i == 0);
                group->addButton(item, int(i));
                grid->addWidget(item, int(i / 2), int(i % 2)); // two columns
            }
            // The box stands for the option, and the button group is its child. Code that needs
            // the chosen item finds the group through findChild on the box.
            control = box;
            row->insertWidget(at++, box);
            break;
        }
        case ReportOption::List: {
            row->insertWidget(at++, new QLabel(o.caption, strip));
            auto* list = new QComboBox(strip);
            list->addItems(o.items);
            list->setCurrentIndex(o.initial);
            control = list;
            row->insertWidget(at++, list);
            break;
        }
        case ReportOption::Text: {
            if (!o.caption.isEmpty())
                row->insertWidget(at++, new QLabel(o.caption, strip));
            auto* edit = new QLineEdit(strip);
            edit->setMaximumWidth(150);
            control = edit;
            row->insertWidget(at++, edit);
            break;
        }
        }
        control->setObjectName(o.name);
        // The name is the key, so it must be unique within a report: a second option of the same
        // name would take the place of the first here.
        m_options[o.name] = control;
    }
    // A second pass, once every control exists, so shownBy may name an option that comes later in
    // the description. An option with shownBy must be a check box, and the name must be one of the
    // report's options, or at() throws.
    for (const ReportOption& o : report.options) {
        if (o.shownBy.isEmpty())
            continue;
        auto* check = static_cast<QCheckBox*>(m_options.at(o.name));
        auto* group = m_options.at(o.shownBy)->findChild<QButtonGroup*>();
        check->hide();
        // The group signals both the item left and the item taken. With shownOn 1, going from item
        // 0 to item 1 sends (0, false), which is passed over, and (1, true), which shows and ticks
        // the box; going back sends (1, false), which hides and unticks it.
        connect(group, &QButtonGroup::idToggled, check, [check, on = o.shownOn](int id, bool checked) {
            if (id != on)
                return;
            check->setVisible(checked);
            // Changing the tick also runs the box's own toggled handler, so a box that has
            // showsPanel opens and closes its panel along with itself.
            check->setChecked(checked);
        });
    }
}

void TFormReport::onCreate()
{
    TFormReportBase::onCreate();
    PanelDate->setVisible(m_report.period);
    for (ReportPanel p : m_report.panels)
        range(p).panel->show();
    ChkExcel->setVisible(!m_report.exportKind.isEmpty());
    if (m_report.oneProject) {
        // One project is chosen in the first combo; the range is always that project alone.
        ReportRange& r = range(ReportPanel::Project);
        r.radio->setItemIndex(RangeBetween);
        r.radio->setEnabled(false);
        r.upper->hide();
        if (r.memo)
            r.memo->hide();
        // The hidden upper combo still holds the end of the range, so it copies each change of the
        // lower one: choosing P01 gives a range from P01 to P01.
        connect(r.lower, &widgets::LookupCombo::changed, this, [r](const QString& text) { r.upper->setText(text); });
    }
}

// Puts the current year or today's date into the report's own edits, in the shape of their masks:
// 5 March 2024 gives "2024" or "2024/03/05". A date with blankAtStart is not touched.
void TFormReport::onShow()
{
    TFormReportBase::onShow();
    for (const ReportOption& o : m_report.options)
        if (o.kind == ReportOption::Year)
            option(o.name)->setText(QDate::currentDate().toString(QStringLiteral("yyyy")));
        else if (o.kind == ReportOption::Date && !o.blankAtStart)
            option(o.name)->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
}

QWidget* TFormReport::control(const QString& name) const
{
    const auto it = m_options.find(name);
    return it == m_options.end() ? nullptr : it->second;
}

// The cast gives null for a control of another kind as well as for an unknown name, so this serves
// Year and Date options only.
widgets::MaskEdit* TFormReport::option(const QString& name) const
{
    return qobject_cast<widgets::MaskEdit*>(control(name));
}

void TFormReport::pickOwnDate()
{
    for (const ReportOption& o : m_report.options)
        if (o.kind == ReportOption::Date) {
            pickDate(option(o.name));
            return;
        }
}

// Turns each control into text by its widget class, without changing the window. The third item of
// a list or radio group gives "2".
ReportRun TFormReport::values() const
{
    ReportRun run = panelValues();
    for (const auto& [name, control] : m_options) {
        QString value;
        if (auto* edit = qobject_cast<widgets::MaskEdit*>(control))
            value = edit->text().trimmed();
        else if (auto* check = qobject_cast<QCheckBox*>(control))
            value = check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else if (auto* list = qobject_cast<QComboBox*>(control))
            value = QString::number(std::max(list->currentIndex(), 0));
        else if (auto* text = qobject_cast<QLineEdit*>(control))
            value = text->text().trimmed();
        else if (auto* group = control->findChild<QButtonGroup*>())
            value = QString::number(std::max(group->checkedId(), 0));
        run.options.insert(name, value);
    }
    // The cost rule has no control on the window; it is taken from the settings at the moment the
    // values are read.
    run.costRule = RuleSettings::current().costRule;
    return run;
}

void TFormReport::runAndShow()
{
    // This must come before values(), so that the run uses the text filled in here. The options
    // are filled in order, so a text filled earlier can in turn fill a later one.
    for (const ReportOption& o : m_report.options)
        if (o.kind == ReportOption::Text && !o.emptyTakes.isEmpty()) {
            auto* edit = qobject_cast<QLineEdit*>(control(o.name));
            auto* from = qobject_cast<QLineEdit*>(control(o.emptyTakes));
            if (edit && from && edit->text().trimmed().isEmpty())
                edit->setText(from->text());
        }
    const ReportRun run = values();
    // The refusal sees the finished values, and a non-empty text ends the run before the database
    // is used and before the record of the last run changes.
    if (m_report.refusal)
        if (const QString why = m_report.refusal(run); !why.isEmpty()) {
            ui::showWarning(why);
            return;
        }
    // The preview shows the first page while the rest of the rows come.
    ReportResult result = runReport(m_report, run, connection(), CDS_DataFill, true);
    // Recorded before the export and the preview, so both lists describe this run whichever way it
    // goes on.
    lastStatements = result.statements;
    lastWorkTables = result.workTableNames;
    if (m_report.showStatement)
        statementMemo->setPlainText(result.statements.last().sql);
    // A true answer ends the run here, with the header row still as the previous run left it.
    if (!m_report.exportKind.isEmpty() && exportWhenChecked(m_report.exportKind))
        return;
    CDS->edit();
    // A text of an earlier run that this one does not set would describe the wrong rows.
    for (int i = 1; i <= 12; ++i) {
        CDS->fieldByName(QStringLiteral("SField_%1").arg(i))->clear();
        CDS->fieldByName(QStringLiteral("DField_%1").arg(i))->clear();
    }
    // The keys are field names of the header row, so each must exist in CDS. A slot the run gives
    // no value stays cleared.
    for (auto it = result.header.begin(); it != result.header.end(); ++it)
        setHeaderValue(*CDS->fieldByName(it.key()), it.value());
    CDS->post();
    // The work tables go with the result, after the preview closes or fails.
    if (result.hasRows3)
        m_rows3->setData(result.rows3);
    // The last two arguments tell three cases apart: second rows to show, none from a report that
    // can have them (null and true), and a report without a second set (null and false).
    handOver(result.templateName, result.hasRows3 ? m_rows3 : nullptr, m_report.rows3 && !result.hasRows3);
}

ReportRegistration::ReportRegistration(ReportDescription report)
{
    // The number is copied first because the move below may leave the description's own number
    // empty. The form's factory keeps this copy and finds the registered description by it each
    // time a form is made.
    const QString number = report.number;
    registerReport(std::move(report));
    ui::registerForm(QStringLiteral("TForm") + number,
                     [number](QWidget* owner) -> ui::Form* { return new TFormReport(*findReport(number), owner); });
}

// Each description goes through the single registration above. The temporary object holds nothing,
// so its end undoes nothing.
ReportRegistration::ReportRegistration(std::vector<ReportDescription> reports)
{
    for (ReportDescription& r : reports)
        ReportRegistration{std::move(r)};
}

} // namespace core
