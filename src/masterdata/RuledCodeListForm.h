#pragma once

#include "core/codelists/CodeListForm.h"
#include "masterdata/CodeListRules.h"

namespace masterdata {

/// The code-list window over one of the master-data code lists: the list, tools and uniqueness
/// check of the code list, with the locks and delete stops of its CodeListRules.
class TFormRuledCodeList : public core::TFormCodeList {
    Q_OBJECT
  public:
    TFormRuledCodeList(QWidget* owner, core::CodeListDef def, const CodeListRules& rules);

    const CodeListRules& rules() const { return m_rules; }

    void CDS_DataMasterBeforeEdit() override;

  protected:
    void deleteUnusedCode(const data::Field& code) override;

  private:
    const CodeListRules& m_rules;
};

/// The audit columns of a browse grid after the table's own: the creation, then the change columns.
QStringList auditGridColumns();

} // namespace masterdata
