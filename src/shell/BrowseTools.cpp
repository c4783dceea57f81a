/*
 * Runs the search and sort of a browse window by rebuilding its SQL and reopening the master data
 * set. A position in the search or sort list is turned into a field name by gridField, and reopen
 * then runs the new query and shows the browse page. List positions are taken as grid column
 * positions, so the lists must follow the grid's order.
 */
#include "shell/BrowseTools.h"

#include "core/FrmDataClass.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace shell {

namespace {

/// The field of the grid column at a list position; empty when there is none.
QString gridField(core::TFormDataClass& form, int index)
{
    // No selection gives -1 and ends as an empty name. The field must also exist in the data set,
    // because its name goes straight into the SQL.
    const auto layout = form.DBGrid1->layout();
    if (index < 0 || index >= int(layout.size()))
        return {};
    const QString field = layout[size_t(index)].field;
    return form.CDS_DataMaster->findField(field) ? field : QString();
}

void reopen(core::TFormDataClass& form, const QString& sql, const QString& text)
{
    // Reopening refills both lists; each keeps the position the user chose.
    const int search = form.ComboBox1->currentIndex();
    const int sort = form.ListBox1->currentRow();
    data::ClientDataSet& set = *form.CDS_DataMaster;
    set.close();
    set.setCommandText(sql);
    set.clearParams();
    // Null means the query has no TEXT parameter, as in sorting; an empty search still passes
    // "%%", which is not null.
    if (!text.isNull())
        set.setParam(QStringLiteral("TEXT"), text);
    set.open();
    form.ComboBox1->setCurrentIndex(search);
    form.ListBox1->setCurrentRow(sort);
    form.PageControl1->setCurrentWidget(form.TabSheet1);
}

} // namespace

void quickSearch(core::TFormDataClass& form, const QString& selectPart, const QString& table)
{
    const QString field = gridField(form, form.ComboBox1->currentIndex());
    if (field.isEmpty())
        return;
    // Typing "ab" binds "%ab%"; the field fills both places marked %3.
    reopen(form, QStringLiteral("%1 FROM %2 where %3 like :TEXT ORDER BY %3").arg(selectPart, table, field),
           QLatin1Char('%') + form.Edit1->text() + QLatin1Char('%'));
}

void sortByList(core::TFormDataClass& form, const QString& selectPart, const QString& table)
{
    const QString field = gridField(form, form.ListBox1->currentRow());
    if (field.isEmpty())
        return;
    reopen(form, QStringLiteral("%1 FROM %2 ORDER BY %3").arg(selectPart, table, field), QString());
}

void addEditRow(QGridLayout* grid, int row, int col, const QString& caption, QWidget* control)
{
    // Each caption and control pair takes two grid columns: col 1 fills columns 2 and 3.
    auto* label = new QLabel(caption, grid->parentWidget());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, row, col * 2);
    grid->addWidget(control, row, col * 2 + 1);
}

} // namespace shell
