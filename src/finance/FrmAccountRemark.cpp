/*
 * Maintains the phrases offered for voucher remarks, on top of the generic code list. CodeValidate
 * keeps a phrase from being entered twice, CDS_DataMasterBeforePost refuses a blank one, and a new
 * phrase gets a sort value that places it after those already listed. Copying goes through the
 * normal insert, so the same checks apply to the copy.
 */
#include "core/codelists/CodeListForm.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/RecordButtons.h"

#include <QToolButton>

namespace finance {

/// The remark phrases the voucher lines pick from, listed there by their sort value.
class TFormAccountRemark : public core::TFormCodeList {
    Q_OBJECT
  public:
    explicit TFormAccountRemark(QWidget* owner = nullptr)
        : TFormCodeList(owner, {
                                   .table = QStringLiteral("ACCOUNT_REMARK"),
                                   .columns = {{QStringLiteral("REMARK"), QStringLiteral("詞彙")},
                                               {QStringLiteral("ORDSEQ"), QStringLiteral("排序")}},
                                   .widths = {{QStringLiteral("REMARK"), 260}},
                               })
    {
        SBtnCopy->setEnabled(true);
        CDS_DataMaster->onNewRecord = [this](data::ClientDataSet&) { CDS_DataMasterNewRecord(); };
    }

    void CodeValidate(data::Field& field) override
    {
        const QString phrase = field.asString();
        // An unchanged phrase would find its own stored row in the count below and be refused as a
        // duplicate of itself.
        if (CDS_DataMaster->state() == data::DataSetState::Edit && phrase == field.oldValue().toString())
            return;
        if (DSP_Master->connection()
                ->scalar(QStringLiteral("SELECT COUNT(*) FROM ACCOUNT_REMARK WHERE REMARK = ?"), {phrase})
                .toInt() == 0)
            return;
        ui::showWarning(phrase + QStringLiteral("已建檔..!"));
        throw platform::SilentAbort();
    }

    void CDS_DataMasterBeforePost() override
    {
        TFormCodeList::CDS_DataMasterBeforePost();
        if (CDS_DataMaster->fieldByName(QStringLiteral("REMARK"))->asString().trimmed().isEmpty()) {
            CDS_DataMaster->fieldByName(QStringLiteral("REMARK"))->focusControl();
            ui::showWarning(QStringLiteral("詞彙不可空白"));
            // Stops the post; the focus is already back on the phrase.
            throw platform::SilentAbort();
        }
    }

    /// The phrase entered last is listed last until its sort value changes.
    void CDS_DataMasterNewRecord()
    {
        // The new row is already in the list.
        const int listed = CDS_DataMaster->recordCount() - 1;
        // The first phrase gives 1 - 1 = 0 listed and sort value 1; with 12 phrases on file the
        // new one gets 13.
        CDS_DataMaster->fieldByName(QStringLiteral("ORDSEQ"))->setAsInteger(listed + 1);
    }

    void SBtnCopyClick() override
    {
        if (CDS_DataMaster->state() != data::DataSetState::Browse || CDS_DataMaster->isEmpty())
            return;
        // Read before the click, since the new record becomes the current one.
        const QString phrase = CDS_DataMaster->fieldByName(QStringLiteral("REMARK"))->asString();
        newButton->click();
        // The two dots make the copy differ from its source, which CodeValidate would report as
        // already on file.
        if (CDS_DataMaster->state() == data::DataSetState::Insert)
            CDS_DataMaster->fieldByName(QStringLiteral("REMARK"))->setAsString(QStringLiteral("..") + phrase);
    }
};

TALLYVO_REGISTER_FORM(TFormAccountRemark);

} // namespace finance

#include "FrmAccountRemark.moc"
