/*
 * Drives the entry form for a batch of cheques, where one master row heads lines that each name a
 * cheque. The BatchKind decides the cheque table, the columns saved and the cheque state accepted,
 * and the ChequeEntry decides what a typed number copies into its line and which refusals it
 * gives. A number entered in a line is validated against the stored cheque, then the totals are
 * worked out again from the lines that hold a number. Saving collects those same lines into a
 * Batch and hands it to the batches functions, whose refusals are turned into the form's own.
 */
#include "finance/FrmChkBatch.h"

#include "core/Globals.h"
#include "core/document/DocumentSave.h"
#include "core/document/FormParts.h"
#include "finance/rules/ChequeBatch.h"
#include "finance/rules/Cheques.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldRounding.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace finance {

TFormChkBatch::TFormChkBatch(QWidget* owner, const document::BillKind& kind, const batches::BatchKind& batch,
                             ChequeEntry entry)
    : TFormBillBase(owner, kind), m_batch(batch), m_entry(std::move(entry))
{
    db::Connection* conn = &connection();
    CDS_Employee = makePickList(this, conn, "CDS_Employee",
                                QStringLiteral("SELECT EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE ORDER BY EMPLOYEE_ID"));
    CDS_BankAccount =
        makePickList(this, conn, "CDS_BankAccount",
                     QStringLiteral("SELECT ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME FROM BANK_ACCOUNT ORDER BY "
                                    "ACNT_ID"));
    QWidget* header = HeaderLayout->parentWidget();
    handlerBox = makeLookup(header, "wwDBLookupCombo2", masterSource, "EMPLOYEE_ID", CDS_Employee, "EMPLOYEE_ID",
                            {{QStringLiteral("EMPLOYEE_ID"), QStringLiteral("員工代號"), 10},
                             {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("員工姓名"), 20}});
    headerRow(0, 4, QStringLiteral("承辦人員"),
              inRow(header, {handlerBox, masterBox("DBEditEmployeeName", "EMPLOYEE_NAME", 110, true)}));
    SBtnCopy->setEnabled(false);
    buildVoucherPage(documentPages, true);
    // The handlers are set in afterOpen so that they go onto the fields of the lines just opened,
    // and are set again at every opening.
    CDS_DataSub->afterOpen = [this](data::ClientDataSet& lines) {
        showAmountsAtCurrency(lines, {"AMT"}, core::iIn_totdot, "MONEY_ID");
        showAmountsAsStored(lines, {"CURR_AMT"}, core::iIn_totdot);
        // An entry without an "unknown cheque" message turns off checking by number: the lines
        // then get neither the look-up, the upper-casing nor the recount on change.
        if (m_entry.unknown.isEmpty())
            return;
        L("CHK_ID")->onValidate = [this](data::Field& f) { CDS_DataSubCHK_IDValidate(f); };
        data::upperCaseAsWritten(*L("CHK_ID"));
        // The totals follow the cheque taken into the line, before the line is posted.
        L("CHK_ID")->onChange = [this](data::Field&) {
            // Totals are left alone while m_stamping is set or the lines are not being edited, so
            // a CHK_ID written then does not touch the master.
            if (CDS_DataSub->isEditing() && !m_stamping)
                CalcBillTotal();
        };
    };
    masterSource->onDataChange = [this](data::DataSource&, data::Field*) { refreshDisplay(); };
}

void TFormChkBatch::CDS_DataMasterAfterOpen()
{
    TFormBillBase::CDS_DataMasterAfterOpen();
    // The totals, the payout and what it falls short by, in the home currency's figures.
    showAmountsAsStored(*CDS_DataMaster,
                        {"TOTAL_AMOUNT", "TOTAL_CURRAMT", "IN_AMT", "IN_CURR_AMT", "DEF_AMT", "DEF_CURR_AMT"},
                        core::iIn_totdot);
}

void TFormChkBatch::headerRow(int row, int column, const QString& caption, QWidget* box, int span)
{
    QWidget* header = HeaderLayout->parentWidget();
    // A caption and its box take neighbouring grid columns: headerRow(0, 4, ...) puts the label in
    // column 4 and the box in column 5, and the span widens only the box. The next caption in the
    // row must start after column + span.
    HeaderLayout->addWidget(document::formparts::label(caption, header), row, column);
    HeaderLayout->addWidget(box, row, column + 1, 1, span);
}

QWidget* TFormChkBatch::masterBox(const char* name, const char* field, int width, bool readOnly)
{
    return widgets::boundEdit(HeaderLayout->parentWidget(), name, masterSource, field, width, readOnly);
}

TFormChkBatch::AccountBoxes TFormChkBatch::accountBoxes(const char* comboName, const char* field,
                                                        const char* numberName, const char* bankName)
{
    QWidget* header = HeaderLayout->parentWidget();
    AccountBoxes boxes{makeLookup(header, comboName, masterSource, field, CDS_BankAccount, "ACNT_ID",
                                  {{QStringLiteral("ACNT_ID"), QStringLiteral("帳戶代號"), 10},
                                   {QStringLiteral("ACNT_NAME"), QStringLiteral("帳戶名稱"), 16},
                                   {QStringLiteral("ACNT_NO"), QStringLiteral("帳號"), 14},
                                   {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱"), 16}}),
                       document::formparts::readOnlyBox(numberName, 110, header),
                       document::formparts::readOnlyBox(bankName, 120, header)};
    return boxes;
}

void TFormChkBatch::showAccount(const AccountBoxes& boxes, const char* field)
{
    // Both texts start empty, so a closed or empty master, or a code not found in BANK_ACCOUNT,
    // clears the boxes instead of leaving the previous row's account on show.
    QString number, bank;
    if (CDS_DataMaster->active() && !CDS_DataMaster->isEmpty()) {
        db::Query q(connection(),
                    QStringLiteral("SELECT FIRST 1 ACNT_NO, BANK_NAME FROM BANK_ACCOUNT WHERE ACNT_ID = ?"));
        q.bind(0, M(field)->asString());
        q.open();
        if (q.next()) {
            number = q.asString(0);
            bank = q.asString(1);
        }
    }
    boxes.number->setText(number);
    boxes.bank->setText(bank);
}

QList<document::TFormBill::HeaderCheck> TFormChkBatch::headerChecks() const
{
    // The account the batch's cheques go to or are drawn on moves its balance with them.
    if (kind().masterColumns.contains(QLatin1String("ACNT_ID")))
        return {employeeCheck(), bankAccountCheck(QStringLiteral("ACNT_ID"))};
    return {employeeCheck()};
}

void TFormChkBatch::CDS_DataMasterNewRecord()
{
    TFormBillBase::CDS_DataMasterNewRecord();
    M("EMPLOYEE_ID")->setAsString(core::sLoginUser_id);
}

void TFormChkBatch::CDS_DataMasterBeforeEdit()
{
    // Names the core class directly, so whatever TFormBillBase does in its own version of this
    // step is skipped here.
    core::TFormDataClass::CDS_DataMasterBeforeEdit(); // NOLINT(bugprone-parent-virtual-call)
}

void TFormChkBatch::SBtnAgreeClick()
{
    core::TFormDataClass::SBtnAgreeClick(); // NOLINT(bugprone-parent-virtual-call)
    // A row still being inserted has no stored batch whose approval could be toggled. The check
    // comes after the inherited click, so it judges the state which that call leaves.
    if (CDS_DataMaster->isEmpty() || CDS_DataMaster->state() == data::DataSetState::Insert)
        return;
    const QString flag = batches::toggleApproval(connection(), m_batch, M("MASTERBILLID")->asString());
    Edit_Agree->setText(flag);
    // The list shows the stored flag at once, and nothing waits to be applied.
    if (!flag.isEmpty() && !CDS_DataMaster->isEditing())
        CDS_DataMaster->takeStoredValues({{M("AGREE_YN"), flag}});
}

void TFormChkBatch::CDS_DataSubCHK_IDValidate(data::Field& field)
{
    const QString number = field.asString().trimmed();
    if (number.isEmpty())
        return;
    // The same cheque twice in one batch would be moved twice by one save.
    for (int r = 0; r < CDS_DataSub->recordCount(); ++r) {
        // The line being typed is passed over, otherwise the number could be compared with itself
        // and refused as its own duplicate.
        if (r == CDS_DataSub->currentIndex())
            continue;
        data::ClientDataSet::RowScope row(*CDS_DataSub, r);
        if (L("CHK_ID")->asString().trimmed() == number)
            refuse(cheques::kDuplicateCheque);
    }
    // CHK_TYPE is always selected first, so the copied columns start at result index 1. With two
    // copies the query returns CHK_TYPE, first, second, and the loop below reads copies.at(0) from
    // q.value(1) and copies.at(1) from q.value(2). A column added ahead of them would need that
    // offset changed too.
    QStringList columns{QStringLiteral("CHK_TYPE")};
    for (const auto& [line, column] : m_entry.copies)
        columns << column;
    // Table and column names cannot be bound as parameters, so they are put into the text from the
    // form's own definitions; the number the clerk typed is bound.
    db::Query q(
        connection(),
        QStringLiteral("SELECT %1 FROM %2 WHERE CHK_ID = ?").arg(columns.join(QLatin1Char(',')), m_batch.chequeTable));
    q.bind(0, number);
    q.open();
    if (!q.next())
        refuse(m_entry.unknown);
    // The cheque must be in the one state this kind of batch accepts. This is tested before
    // anything is copied, so a refused cheque leaves no values in the line.
    if (q.asString(0) != m_batch.accepts)
        refuse(m_entry.notAccepted);
    for (int i = 0; i < m_entry.copies.size(); ++i) {
        data::Field* f = L(m_entry.copies.at(i).first.toLatin1().constData());
        const QVariant value = q.value(i + 1);
        // A database null becomes 0 in a numeric field and empty text in any other.
        if (f->isNumeric())
            f->setAsFloat(value.toDouble());
        else
            f->setAsString(value.toString().trimmed());
    }
}

bool TFormChkBatch::lineCounts() const
{
    // Reads the line the data set stands on, so callers looping over the lines open a RowScope
    // first. A number of only spaces counts as none.
    return !L("CHK_ID")->asString().trimmed().isEmpty();
}

void TFormChkBatch::CalcBillTotal()
{
    // While browsing, the stored totals stay as they are and the master is not written to.
    if (browsing())
        return;
    // A line without a cheque is neither counted nor stored.
    int count = 0;
    double amount = 0, local = 0;
    for (int r = 0; r < CDS_DataSub->recordCount(); ++r) {
        data::ClientDataSet::RowScope row(*CDS_DataSub, r);
        if (!lineCounts())
            continue;
        // Lines of 100 and 50 with a line without a cheque between them give a count of 2 and an
        // amount of 150, whatever the middle line holds in AMT.
        ++count;
        amount += L("AMT")->asFloat();
        local += L("CURR_AMT")->asFloat();
    }
    M("TOTAL_COUNT")->setAsFloat(count);
    M("TOTAL_AMOUNT")->setAsFloat(amount);
    M("TOTAL_CURRAMT")->setAsFloat(local);
}

// Gathers the lines for both the emptiness check and the save, so the two judge the same set.
// Columns of the batch kind for which the lines have no field are left out of the map.
QList<std::pair<QString, QVariantMap>> TFormChkBatch::countedLines()
{
    QList<std::pair<QString, QVariantMap>> out;
    for (int r = 0; r < CDS_DataSub->recordCount(); ++r) {
        data::ClientDataSet::RowScope row(*CDS_DataSub, r);
        if (!lineCounts())
            continue;
        QVariantMap values;
        for (const QString& c : m_batch.lineColumns)
            if (data::Field* f = lineField(c.toLatin1().constData()))
                values.insert(c, f->value());
        out.append({L("CHK_ID")->asString(), values});
    }
    return out;
}

void TFormChkBatch::refuseEmptyDocument()
{
    batches::Batch b;
    for (const auto& [id, values] : countedLines())
        b.lines.append({id, values});
    try {
        // Called only for the refusal it may throw; its result is dropped. The batch carries lines
        // but no number or header, so the check must not depend on those.
        batches::countedLines(m_batch, b);
    } catch (const batches::BatchRefused& e) {
        refuse(e.message());
    }
}

void TFormChkBatch::saveDocument()
{
    batches::Batch b;
    b.number = M("MASTERBILLID")->asString();
    for (const QString& c : m_batch.masterColumns)
        if (data::Field* f = masterField(c.toLatin1().constData()))
            b.header.insert(c, f->value());
    for (const auto& [id, values] : countedLines())
        b.lines.append({id, values});
    try {
        // The row status tells saveBatch whether the master row is new or already stored. A
        // refusal is rethrown as SaveRefused, the save's own exception, rather than shown from
        // here through refuse as the other checks do.
        batches::saveBatch(connection(), m_batch, b, CDS_DataMaster->rowStatus() == data::RowStatus::Inserted);
    } catch (const batches::BatchRefused& e) {
        throw document::SaveRefused(e.message());
    }
}

void TFormChkBatch::CheckDeletable(const QString& number)
{
    // The database would refuse to give back a cheque that has moved on; the clerk is told why first.
    if (!batches::movedOn(connection(), m_batch, number).isEmpty())
        refuse(m_batch.movedOnRefusal);
}

} // namespace finance
