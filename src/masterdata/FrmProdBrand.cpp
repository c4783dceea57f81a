#include "masterdata/RuledCodeListForm.h"
#include "platform/ui/FormRegistry.h"

namespace masterdata {

/// Brands, named by the products' and the document lines' BRAND_ID. The picture column is left alone.
class TFormProdBrand : public TFormRuledCodeList {
    Q_OBJECT
  public:
    explicit TFormProdBrand(QWidget* owner = nullptr)
        : TFormRuledCodeList(
              owner,
              {
                  .table = QStringLiteral("PROD_BRAND"),
                  .columns = {{QStringLiteral("BRAND_ID"), QStringLiteral("廠牌代號")},
                              {QStringLiteral("BRAND_NAME"), QStringLiteral("廠牌名稱")}},
                  .grid = QStringList{QStringLiteral("BRAND_ID"), QStringLiteral("BRAND_NAME")} + auditGridColumns(),
                  .widths = {{QStringLiteral("BRAND_ID"), 126}, {QStringLiteral("BRAND_NAME"), 200}},
              },
              prodBrandCodeList())
    {
    }
};

TALLYVO_REGISTER_FORM(TFormProdBrand);

} // namespace masterdata

#include "FrmProdBrand.moc"
