#include "masterdata/RuledCodeListForm.h"

#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"

namespace masterdata {

TFormRuledCodeList::TFormRuledCodeList(QWidget* owner, core::CodeListDef def, const CodeListRules& rules)
    : core::TFormCodeList(owner, std::move(def)), m_rules(rules)
{
}

QStringList auditGridColumns()
{
    return {QStringLiteral("CR_DATETIME"),  QStringLiteral("CR_USER"),  QStringLiteral("CR_HOST"),
            QStringLiteral("CHG_DATETIME"), QStringLiteral("CHG_USER"), QStringLiteral("CHG_HOST")};
}

void TFormRuledCodeList::CDS_DataMasterBeforeEdit()
{
    core::TFormCodeList::CDS_DataMasterBeforeEdit();
    const QString code = CDS_DataMaster->fieldByName(codeField())->asString();
    // A code that other rows refer to stays as it is; its name can still change.
    codeEdit->setReadOnly(findUse(*DSP_Master->connection(), m_rules.editLocks, code).has_value());
}

void TFormRuledCodeList::deleteUnusedCode(const data::Field& code)
{
    if (const std::optional<CodeUse> use = findUse(*DSP_Master->connection(), m_rules.deleteBlocks, code.asString())) {
        ui::showWarning(deleteRefusal(code.asString(), *use));
        throw platform::SilentAbort();
    }
    // The data set keeps no record of this delete, so the next apply after a post does not send it again.
    deleteCode(*DSP_Master->connection(), m_rules, code.asString());
}

} // namespace masterdata
