#include "masterdata/CodeTableForm.h"

#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"

namespace masterdata {

TFormCodeTable::TFormCodeTable(QWidget* owner, core::CodeListDef def, const CodeTable& rules)
    : core::TFormCodeList(owner, std::move(def)), m_rules(rules)
{
}

QStringList auditGridColumns()
{
    return {QStringLiteral("CR_DATETIME"),  QStringLiteral("CR_USER"),  QStringLiteral("CR_HOST"),
            QStringLiteral("CHG_DATETIME"), QStringLiteral("CHG_USER"), QStringLiteral("CHG_HOST")};
}

void TFormCodeTable::CDS_DataMasterBeforeEdit()
{
    core::TFormCodeList::CDS_DataMasterBeforeEdit();
    const QString code = CDS_DataMaster->fieldByName(codeField())->asString();
    // A code that other rows refer to stays as it is; its name can still change.
    DBEdit1->setReadOnly(findUse(*DSP_Master->connection(), m_rules.editLocks, code).has_value());
}

void TFormCodeTable::CDS_DataMasterBeforeDelete()
{
    // The code list's own step would check its own statements; these tables have their rules.
    core::TFormDataClass::CDS_DataMasterBeforeDelete();
    if (!ui::confirm(QStringLiteral("確定刪除該筆資料  ?"), ui::No, QStringLiteral("Confirm")))
        throw platform::SilentAbort();
    const QString code = CDS_DataMaster->fieldByName(codeField())->asString();
    if (const std::optional<CodeUse> use = findUse(*DSP_Master->connection(), m_rules.deleteBlocks, code)) {
        ui::showWarning(deleteRefusal(code, *use));
        throw platform::SilentAbort();
    }
    // The data set keeps no record of this delete, so the next apply after a post does not send it again.
    deleteCode(*DSP_Master->connection(), m_rules, code);
}

} // namespace masterdata
