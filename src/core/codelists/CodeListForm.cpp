/*
 * Builds a browse and edit form for one code table from a CodeListDef: the constructor derives the
 * grid, labels and edits from it, FormCreate opens the data, and the data set's events then guard
 * the code. Opening hooks the duplicate check to the code field, starting an edit locks a code in
 * use, posting applies the change at once, and a delete first asks and then runs its own
 * statement. A duplicate code or a delete of a used one shows a warning and throws SilentAbort.
 */
#include "core/codelists/CodeListForm.h"

#include "core/FrmSearchData.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace core {

namespace {

const QList<CodeListColumn> kAudit{
    {QStringLiteral("CHG_DATETIME"), ui::text::changedAt}, {QStringLiteral("CHG_USER"), ui::text::changedBy},
    {QStringLiteral("CHG_HOST"), ui::text::changedFrom},   {QStringLiteral("CR_DATETIME"), ui::text::createdAt},
    {QStringLiteral("CR_USER"), ui::text::createdBy},      {QStringLiteral("CR_HOST"), ui::text::createdFrom},
    {QStringLiteral("WUID"), QStringLiteral("WUID")}};

// Creation comes before change here, and WUID is left out, unlike in kAudit.
const QStringList kAuditInGrid{QStringLiteral("CR_DATETIME"),  QStringLiteral("CR_USER"),  QStringLiteral("CR_HOST"),
                               QStringLiteral("CHG_DATETIME"), QStringLiteral("CHG_USER"), QStringLiteral("CHG_HOST")};

/// The table's columns followed by the audit columns.
QList<CodeListColumn> allColumns(const CodeListDef& def)
{
    return def.columns + kAudit;
}

// A field that no column entry describes is shown under its own name.
QString captionOf(const CodeListDef& def, const QString& field)
{
    for (const CodeListColumn& c : allColumns(def))
        if (c.field == field)
            return c.caption;
    return field;
}

} // namespace

TFormCodeList::TFormCodeList(QWidget* owner, CodeListDef def) : TFormDataClass(owner), m_def(std::move(def))
{
    // Without a list of edits the first two columns are used, so such a definition needs at least
    // two.
    if (m_def.edits.isEmpty())
        m_def.edits = QStringList{m_def.columns.at(0).field, m_def.columns.at(1).field};
    // Must follow the default for the edits, because the default grid is those fields plus the
    // audit columns.
    if (m_def.grid.isEmpty())
        m_def.grid = m_def.edits + kAuditInGrid;

    QStringList names;
    for (const CodeListColumn& c : allColumns(m_def))
        names << c.field;
    setBrowseTable({m_def.table, names, codeField()});
    // No key in these tables: a change touches one row, and a delete is done by the form's own statement.
    DSP_Master->setFirstMatchOnly(true);
    CDS_DataMaster->setLogDeletes(false);
    CDS_DataMaster->afterPost = [this](data::ClientDataSet&) { CDS_DataMasterAfterPost(); };

    std::vector<widgets::GridColumn> columns;
    for (const QString& field : m_def.grid)
        columns.emplace_back(field, captionOf(m_def, field), m_def.widths.value(field));
    browseGrid->setColumns(std::move(columns));

    auto* layout = new QFormLayout(editPanel);
    QList<widgets::DBEdit*> edits;
    for (int i = 0; i < m_def.edits.size(); ++i) {
        auto* label = new QLabel(captionOf(m_def, m_def.edits[i]), editPanel);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        auto* edit = new widgets::DBEdit(editPanel);
        edit->setObjectName(QStringLiteral("DBEdit%1").arg(i + 1));
        edit->setDataSource(masterSource);
        edit->setDataField(m_def.edits[i]);
        edit->setMaximumWidth(i == 0 ? 160 : 420);
        layout->addRow(label, edit);
        labels << label;
        edits << edit;
    }
    // value() gives null past the end of the list, so with two edits extraEdit is null. codeEdit
    // is used unchecked later, so there must be at least one edit.
    codeEdit = edits.value(0);
    nameEdit = edits.value(1);
    extraEdit = edits.value(2);
}

void TFormCodeList::FormCreate()
{
    TFormDataClass::FormCreate();
    CDS_DataMaster->open();
}

void TFormCodeList::CDS_DataMasterAfterOpen()
{
    for (const CodeListColumn& c : allColumns(m_def)) {
        if (data::Field* f = CDS_DataMaster->findField(c.field)) {
            f->setDisplayLabel(c.caption);
            f->setDisplayFormat(c.format);
        }
    }
    if (data::Field* code = CDS_DataMaster->findField(codeField()))
        code->onValidate = [this](data::Field& f) { CodeValidate(f); };
    TFormDataClass::CDS_DataMasterAfterOpen();
}

// Returns the first row of a query as texts, or an empty list when the query is blank or finds
// nothing, so callers read empty as "not in use". The statement must take the code as its
// parameter.
QVariantList TFormCodeList::firstUse(const QString& sql, const QString& code)
{
    QVariantList row;
    if (sql.isEmpty())
        return row;
    db::Query q(*DSP_Master->connection(), sql);
    q.bind(0, code);
    q.open();
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i)
            row << q.asString(i);
    return row;
}

// --- editing -------------------------------------------------------------------------------------

void TFormCodeList::newPressed()
{
    TFormDataClass::newPressed();
    // Undoes the lock that editing a code in use may have left on the box.
    codeEdit->setReadOnly(false);
    codeEdit->setFocus();
}

void TFormCodeList::CDS_DataMasterBeforeEdit()
{
    TFormDataClass::CDS_DataMasterBeforeEdit();
    // A code that other rows refer to stays as it is; its name can still change.
    codeEdit->setReadOnly(!firstUse(m_def.lockQuery, CDS_DataMaster->fieldByName(codeField())->asString()).isEmpty());
}

void TFormCodeList::CodeValidate(data::Field& field)
{
    const QString code = field.asString();
    // Without this test, a row validated with its code unchanged would find itself in the table
    // and be refused as a duplicate.
    if (CDS_DataMaster->state() == data::DataSetState::Edit && code == field.oldValue().toString())
        return; // the row keeps its own code
    db::Query q(*DSP_Master->connection(),
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                    .arg(browseTable().columns.join(QLatin1Char(',')), m_def.table, codeField()));
    q.bind(0, code);
    q.open();
    if (!q.next())
        return;
    // Columns are selected in the definition's order, so 0 is its first column and 1 its second;
    // the flag picks which of them the message names.
    const QString existing = q.asString(m_def.duplicateNamesCode ? 0 : 1);
    ui::showWarning(code + QStringLiteral("代號已被◤") + existing + QStringLiteral("◢使用..!"));
    throw platform::SilentAbort();
}

void TFormCodeList::SBtnSearchClick()
{
    TFormDataClass::SBtnSearchClick();
    searchBrowseTable();
}

void TFormCodeList::CDS_DataMasterAfterPost()
{
    CDS_DataMaster->applyUpdates(0);
}

void TFormCodeList::CDS_DataMasterBeforeDelete()
{
    TFormDataClass::CDS_DataMasterBeforeDelete();
    if (!ui::confirm(ui::text::removeRecord, ui::No))
        throw platform::SilentAbort();
    // The table row is deleted here, before the data set drops its own; declining above throws, so
    // this is not reached.
    deleteUnusedCode(*CDS_DataMaster->fieldByName(codeField()));
}

void TFormCodeList::deleteUnusedCode(const data::Field& code)
{
    const QVariantList use = firstUse(m_def.deleteQuery, code.asString());
    // The first column of the found row is quoted in the refusal, so deleteQuery has to select at
    // least one column.
    if (!use.isEmpty()) {
        ui::showWarning(code.asString() + m_def.deleteRefusal + use.at(0).toString() + QStringLiteral("◢..!"));
        throw platform::SilentAbort();
    }
    // In SQL "= NULL" is never true, so a row without a code needs IS NULL to be found.
    if (code.isNull())
        DSP_Master->connection()->exec(QStringLiteral("DELETE FROM %1 WHERE %2 IS NULL").arg(m_def.table, codeField()));
    else
        DSP_Master->connection()->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_def.table, codeField()),
                                       {code.asString()});
}

} // namespace core
