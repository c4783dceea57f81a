/*
 * Describes the PROD_CLASS table to TFormRuledCodeList, which does the work of the form, and puts
 * the class into the form registry.
 */
#include "masterdata/RuledCodeListForm.h"
#include "platform/ui/FormRegistry.h"

namespace masterdata {

/// Product attribute classes, named by the products' PD_CLASSID.
class TFormProdClass : public TFormRuledCodeList {
    Q_OBJECT
  public:
    // The grid list is the two own columns with auditGridColumns() appended, so a further own
    // column goes in front of the plus sign to stand ahead of the audit columns.
    explicit TFormProdClass(QWidget* owner = nullptr)
        : TFormRuledCodeList(owner,
                             {
                                 .table = QStringLiteral("PROD_CLASS"),
                                 .columns = {{QStringLiteral("PD_CLASSID"), QStringLiteral("屬性代號")},
                                             {QStringLiteral("PD_CLASSNAME"), QStringLiteral("屬性名稱")}},
                                 .grid = QStringList{QStringLiteral("PD_CLASSID"), QStringLiteral("PD_CLASSNAME")} +
                                         auditGridColumns(),
                                 .widths = {{QStringLiteral("PD_CLASSID"), 200}, {QStringLiteral("PD_CLASSNAME"), 200}},
                             },
                             prodClassCodeList())
    {
    }
};

TALLYVO_REGISTER_FORM(TFormProdClass);

} // namespace masterdata

#include "FrmProdClass.moc"
