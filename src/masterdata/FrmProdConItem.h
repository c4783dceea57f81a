#pragma once

#include "masterdata/RuledCodeListForm.h"

namespace widgets {
class DBCheckBox;
}

namespace masterdata {

/// Related-item codes, linked to products in PROD_CON; a web item is marked by WEBSHOW_YN.
class TFormProdConItem : public TFormRuledCodeList {
    Q_OBJECT
  public:
    explicit TFormProdConItem(QWidget* owner = nullptr);

    widgets::DBCheckBox* webItemCheck;

    virtual void CDS_DataMasterNewRecord();
};

} // namespace masterdata
