#pragma once

#include "core/codelists/CodeListForm.h"
#include "masterdata/CodeRules.h"

namespace masterdata {

/// The code-list window over one of the master-data code tables: the list, tools and uniqueness
/// check of the code list, with the locks and delete stops of the table's CodeRules.
class TFormCodeTable : public core::TFormCodeList {
    Q_OBJECT
  public:
    TFormCodeTable(QWidget* owner, core::CodeListDef def, const CodeTable& rules);

    const CodeTable& rules() const { return m_rules; }

    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforeDelete() override;

  private:
    const CodeTable& m_rules;
};

/// The audit columns of a browse grid after the table's own: the creation, then the change columns.
QStringList auditGridColumns();

} // namespace masterdata
