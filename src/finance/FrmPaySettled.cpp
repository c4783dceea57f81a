// The settlement page of a payment or receipt: the party's open documents loaded as rows and the
// paid total spread over them.
#include "finance/FrmPay.h"

#include "core/LocalMoney.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Connection.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"

#include <QScopedValueRollback>
#include <vector>

namespace finance {

using data::ClientDataSet;
using data::Field;

// Fills the page only when it has no rows yet, so loading again cannot add the same documents
// twice; to reload, the rows must be removed first.
void TFormSettlement::loadOpenDocuments()
{
    if (browsing() || !CDS_DataSub->isEmpty())
        return;
    // The button takes no focus: a date or code still being typed counts, as it does at the save.
    CDS_DataMaster->updateRecord();
    // The party field's name is built from partyColumn() plus "_ID". The temporary bytes behind
    // constData() live until this whole statement ends, long enough for the lookup.
    std::vector<OpenDocument> open = openDocuments(
        connection(), m_side, M((partyColumn() + QStringLiteral("_ID")).toLatin1().constData())->asString(),
        M("INI_DATE")->asString(), M("END_DATE")->asString(), M("PROJ_ID")->asString());
    // The header's amounts carry no currency: one payment or receipt settles documents of one, that
    // of the first document loaded; the others are left for one of their own.
    const auto currency = [](const OpenDocument& d) {
        // Ids that are not foreign money all become the empty string, so local documents match
        // each other whatever their moneyId holds.
        return core::isForeignMoney(d.moneyId) ? d.moneyId.trimmed() : QString();
    };
    QStringList leftOut;
    if (!open.empty()) {
        // Kept as a copy, since erase_if moves the elements it is compared with. With documents in
        // USD, local money and USD, the first and third stay and the number of the second goes to
        // leftOut.
        const QString first = currency(open.front());
        std::erase_if(open, [&](const OpenDocument& d) {
            if (currency(d) == first)
                return false;
            leftOut << d.number;
            return true;
        });
        // The first document always matches itself, so the list cannot be empty here. When nothing
        // was open, m_rowsMoney keeps its earlier value.
        m_rowsMoney = currency(open.front());
    }
    const QString number = M("MASTERBILLID")->asString();
    {
        data::ControlsDisabled quiet(*CDS_DataSub);
        // Held only while the rows are filled and then put back, even if a post throws. The single
        // CalcBillTotal after the block covers all the rows.
        const QScopedValueRollback<bool> busy(m_calculating, true);
        for (const OpenDocument& d : open) {
            CDS_DataSub->append();
            L("MASTERBILLID")->setAsString(number);
            L("FLAG_MARK")->setAsString(d.mark);
            L("TRAN_BILLID")->setAsString(d.number);
            L("TRAN_FLAG")->setAsString(d.flag);
            L("TRAN_DATE")->setAsString(d.billDate);
            L("ACC_DATE")->setAsString(d.accDate);
            L("TOTAL_SURPLUS")->setAsFloat(d.totalSurplus);
            L("SURPLUS")->setAsFloat(d.surplus);
            L("PATCH_AMT")->setAsFloat(0);
            // Nothing is settled yet, so what remains equals what is open; CDS_DataSubBeforePost
            // works it out again as the difference of the two.
            L("NEW_SURPLUS")->setAsFloat(d.surplus);
            L("REMARKSUB")->setAsString(QString());
            L("INVOICE_NUM")->setAsString(d.invoiceNum);
            L("TAX_FLAG")->setAsString(d.taxFlag);
            L("TOTAL_NETAMT")->setAsFloat(d.net);
            L("TOTAL_TAXAMT")->setAsFloat(d.tax);
            L("TOTAL_TOTAMT")->setAsFloat(d.total);
            L("TOTAL_DISCOUNT")->setAsFloat(d.discount);
            L("PROJ_ID")->setAsString(d.projId);
            CDS_DataSub->post();
        }
        CDS_DataSub->first();
    }
    CalcBillTotal();
    showDocumentMoney();
    if (!leftOut.isEmpty())
        ui::showMessage(QStringLiteral("一張%1只沖同一幣別的單據, 以下其他幣別的單據未載入:\n%2")
                            .arg(receipt() ? QStringLiteral("收款單") : QStringLiteral("付款單"),
                                 leftOut.join(QStringLiteral(", "))));
}

// Spreads the paid total over the loaded rows in three steps: copy the rows out, let spreadPayment
// set their patch amounts, and write back those that changed. The header is totalled before,
// because the spread reads it, and after, because the rows have moved.
void TFormSettlement::settleDocuments()
{
    if (browsing() || CDS_DataSub->isEmpty())
        return;
    // A cheque or add/deduct row still being typed counts, as it does when the document is saved.
    postOpenRows();
    CalcBillTotal();
    std::vector<SettleRow> rows;
    // The second pass pairs rows with this list by position, so nothing may add, remove or reorder
    // rows between the two.
    data::forEachRow(*CDS_DataSub, [&] {
        rows.push_back({L("FLAG_MARK")->asString(), L("SURPLUS")->asFloat(), L("PATCH_AMT")->asFloat()});
    });
    spreadPayment(rows, M("TOT_PATCH")->asFloat(), M("TOT_NPAY")->asFloat(), m_side);
    {
        data::ControlsDisabled quiet(*CDS_DataSub);
        const QScopedValueRollback<bool> busy(m_calculating, true);
        std::size_t i = 0;
        data::forEachRow(*CDS_DataSub, [&] {
            // The index moves on before the test below, so a skipped row still uses up its place
            // in the list.
            const double patch = rows.at(i++).patch;
            // A row already holding the amount is not edited. An empty amount also reads as 0,
            // hence the null test: a row with no amount and a share of 0 still gets its 0 written.
            if (L("PATCH_AMT")->asFloat() == patch && !L("PATCH_AMT")->isNull())
                return;
            CDS_DataSub->edit();
            L("PATCH_AMT")->setAsFloat(patch);
            CDS_DataSub->post();
        });
    }
    CalcBillTotal();
}

// Refuses a settling amount that goes past the row's open amount, as settlesPast judges it. The
// warning names the row and document, and the abort that follows keeps the value out without a
// second message.
void TFormSettlement::patchValidate(Field& field)
{
    const double open = L("SURPLUS")->asFloat();
    if (!settlesPast(field.asFloat(), open))
        return;
    const QString amount = core::decimalsFormat(rowDecimals());
    ui::showWarning(QStringLiteral("第%1列 %2 %3 沖帳金額 %4 超過%5 %6..!")
                        .arg(CDS_DataSub->recNo())
                        .arg(L("TRAN_FLAG")->asString(), L("TRAN_BILLID")->asString(),
                             platform::formatFloat(amount, field.asFloat()), sideWording(QStringLiteral("未付金額")),
                             platform::formatFloat(amount, open)));
    throw platform::SilentAbort();
}

// Brings the open amounts of rows already on the page up to the figures in m_openWithoutThis. With
// no figures held or the rows closed, it does nothing.
void TFormSettlement::showOpenAmountsNow()
{
    if (m_openWithoutThis.isEmpty() || !CDS_DataSub->active())
        return;
    {
        data::ControlsDisabled quiet(*CDS_DataSub);
        const QScopedValueRollback<bool> busy(m_calculating, true);
        data::forEachRow(*CDS_DataSub, [&] {
            // Keys are the mark, a slash and the document number, as in "P/1001", so equal numbers
            // under different marks stay apart.
            const auto now = m_openWithoutThis.constFind(L("FLAG_MARK")->asString() + QLatin1Char('/') +
                                                         L("TRAN_BILLID")->asString());
            // A document without a figure keeps its amount, and one whose figure is the same is
            // not edited needlessly.
            if (now == m_openWithoutThis.constEnd() || sameAmount(L("SURPLUS")->asFloat(), *now))
                return;
            CDS_DataSub->edit();
            L("SURPLUS")->setAsFloat(*now);
            CDS_DataSub->post();
        });
    }
    CalcBillTotal();
}

// Keeps the remaining amount equal to open less settled in each posted row: 1000 open with 300
// settled leaves 700, and -200 with -50 leaves -150.
void TFormSettlement::CDS_DataSubBeforePost()
{
    L("NEW_SURPLUS")->setAsFloat(core::RoundNum(L("SURPLUS")->asFloat() - L("PATCH_AMT")->asFloat(), rowDecimals()));
}

void TFormSettlement::CDS_DataSubCalcFields()
{
    const QString flag = L("TRAN_FLAG")->asString();
    const QString mark = L("FLAG_MARK")->asString();
    L("PROJ_NAME")->setAsString(projName(L("PROJ_ID")->asString()));
    // Notes of goods documents and returns; allowances and cost documents show none.
    QString note;
    // A table name cannot be a bound parameter, so settledTable supplies it and only the number is
    // bound. This is one query each time such a row is calculated; a document not found gives an
    // empty note.
    if (mark == QLatin1String("P") || mark == QLatin1String("N"))
        note = connection()
                   .scalar(QStringLiteral("SELECT FIRST 1 NOTE FROM %1 WHERE MASTERBILLID = ?")
                               .arg(settledTable(m_side, mark)),
                           {L("TRAN_BILLID")->asString()})
                   .toString();
    L("BILL_NOTE")->setAsString(note);
    Q_UNUSED(flag);
}

bool TFormSettlement::lineLeftBlank() const
{
    // A loaded row settling nothing is kept: it is part of the payment as loaded.
    return CDS_DataSub->fieldByName(QStringLiteral("TRAN_BILLID"))->asString().trimmed().isEmpty();
}

void TFormSettlement::deleteLine()
{
    removeRow(*CDS_DataSub);
}

// Common to the settlement rows and the add/deduct rows. It only deletes; totals are left to the
// dataset's own events.
void TFormSettlement::removeRow(ClientDataSet& set)
{
    if (browsing() || set.isEmpty())
        return;
    if (ui::confirm(ui::text::removeRecord, ui::No, QStringLiteral("Confirm")))
        set.deleteRecord();
}

// The outspoken counterpart of the quiet browsing checks: it tells the user to start an edit or a
// new record first. The add/deduct rows call it before insert, edit and delete.
void TFormSettlement::guardRows()
{
    if (browsing())
        ui::refuse(QStringLiteral("請先按修改或新增程序.."));
}

// Opens the document behind the selected row, but only from its number cell. TRAN_FLAG decides
// which form is used; a flag that settledDocumentForm gives no class name for opens nothing.
void TFormSettlement::openSettledDocument()
{
    const Field* f = linesGrid->selectedField();
    if (!f || f->fieldName() != QLatin1String("TRAN_BILLID") || CDS_DataSub->isEmpty())
        return;
    const QString number = L("TRAN_BILLID")->asString().trimmed();
    if (number.isEmpty())
        return;
    const auto [className, menuItem] = settledDocumentForm(L("TRAN_FLAG")->asString());
    if (className.isEmpty())
        return;
    OpenLinkedForm(className, menuItem, QString(), number, 2);
}

} // namespace finance
