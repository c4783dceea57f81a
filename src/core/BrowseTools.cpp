/*
 * Searches and sorts a browse form's master list by building a new SELECT and reopening the data
 * set with it. quickSearch, sortByList and searchAndReopen each work out a condition, an order or
 * both, and hand them to reopenList, which runs the statement. Column names and SQL parts are
 * joined into the text, while searched values travel as parameters.
 */
#include "core/BrowseTools.h"

#include "core/FrmDataClass.h"
#include "core/FrmSearchData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace core {

namespace {

/// The field of the grid column at a list position; empty when there is none.
QString gridField(TFormDataClass& form, int index)
{
    // A list position is used directly as a grid column position, so ComboBox1 and ListBox1 must
    // list the columns in the grid's layout order.
    const auto layout = form.DBGrid1->layout();
    if (index < 0 || index >= int(layout.size()))
        return {};
    const QString field = layout[size_t(index)].field;
    return form.CDS_DataMaster->findField(field) ? field : QString();
}

} // namespace

void reopenList(TFormDataClass& form, const QString& selectPart, const QString& table, const QString& where,
                const QList<QPair<QString, QVariant>>& params, const QString& orderBy)
{
    // Reopening refills both lists; each keeps the position the user chose.
    const int search = form.ComboBox1->currentIndex();
    const int sort = form.ListBox1->currentRow();
    data::ClientDataSet& set = *form.CDS_DataMaster;
    set.close();
    set.clearIndexDefs(); // a sort left by the search dialog would hide the statement's order
    set.setCommandText(QStringLiteral("%1 FROM %2%3 ORDER BY %4")
                           .arg(selectPart, table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                                sqlIdentifier(orderBy)));
    // The last statement's parameters must go: a sort after a quick search has no :TEXT.
    set.clearParams();
    for (const auto& p : params)
        set.setParam(p.first, p.second);
    set.open();
    form.ComboBox1->setCurrentIndex(search);
    form.ListBox1->setCurrentRow(sort);
    form.PageControl1->setCurrentWidget(form.TabSheet1);
}

void quickSearch(TFormDataClass& form, const QString& selectPart, const QString& table)
{
    const QString field = gridField(form, form.ComboBox1->currentIndex());
    if (field.isEmpty())
        return;
    const data::Field* f = form.CDS_DataMaster->findField(field);
    // Other types are cast so that LIKE can match part of the value: 12 finds 3125. An empty
    // search text becomes '%%', which still leaves out rows where the column is NULL.
    const QString column =
        f->isText() ? sqlIdentifier(field) : QStringLiteral("CAST(%1 AS VARCHAR(64))").arg(sqlIdentifier(field));
    reopenList(form, selectPart, table, column + QStringLiteral(" LIKE :TEXT"),
               {{QStringLiteral("TEXT"), QLatin1Char('%') + form.Edit1->text() + QLatin1Char('%')}}, field);
}

void sortByList(TFormDataClass& form, const QString& selectPart, const QString& table)
{
    const QString field = gridField(form, form.ListBox1->currentRow());
    if (field.isEmpty())
        return;
    // The empty condition drops an earlier search, so sorting brings back the whole table.
    reopenList(form, selectPart, table, {}, {}, field);
}

// Builds "(key IN (...) OR key IN (...))" with at most 1000 markers a list: 2500 values make lists
// of 1000, 1000 and 500. Values must not be empty, or the result is a bare "()".
QString keyInLists(const QString& keyColumn, const QStringList& values, QList<QPair<QString, QVariant>>& params)
{
    QStringList lists, markers;
    // Numbering goes on from the parameters already present: with two there, the first new one is
    // K3.
    const int first = int(params.size());
    for (int i = 0; i < values.size(); ++i) {
        const QString name = QStringLiteral("K%1").arg(first + i + 1);
        markers << QLatin1Char(':') + name;
        params.append({name, values[i]});
        if (markers.size() == 1000 || i == values.size() - 1) {
            lists << sqlIdentifier(keyColumn) + QStringLiteral(" IN (") + markers.join(QLatin1Char(',')) +
                         QLatin1Char(')');
            markers.clear();
        }
    }
    return QLatin1Char('(') + lists.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

bool searchAndReopen(TFormDataClass& form, const QString& selectPart, const QString& table, const QString& keyColumn)
{
    form.DS_Search->setDataSet(form.CDS_DataMaster);
    TFormSearchData* search = TFormSearchData::init(&form);
    search->setConnection(form.DSP_Master->connection());
    search->DS = form.DS_Search;
    search->TB = form.CDS_DataMaster;
    search->sTableName = table;
    // Cuts the six letters of SELECT, so selectPart must start with that word.
    search->sSelectField = QString(selectPart).remove(0, 6).trimmed() + QLatin1Char(' ');
    search->sSQLString = QStringLiteral(" ORDER BY ") + keyColumn;
    if (!search->SHOW())
        return false;
    const QStringList picked = search->pickedValues(keyColumn);
    const QVariant current = search->GetValue(keyColumn);
    form.DS_Search->setDataSet(form.CDS_DataMaster);
    QList<QPair<QString, QVariant>> params;
    // Only two or more picked rows narrow the list; with one or none the whole table is reopened
    // and the cursor goes to the current key.
    const QString where = picked.size() > 1 ? keyInLists(keyColumn, picked, params) : QString();
    reopenList(form, selectPart, table, where, params, keyColumn);
    if (!current.toString().isEmpty())
        form.CDS_DataMaster->locate(keyColumn, current);
    return true;
}

} // namespace core
