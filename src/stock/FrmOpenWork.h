#pragma once

#include "core/document/WorkOrderForm.h"

class QCheckBox;

namespace widgets {
class DBRadioGroup;
}

namespace stock {

/// The disassembly work order ("拆解加工", kind AI): the products taken apart are entered, their
/// parts come from the split ratios (PROD_WORK) or the bill of materials (PROD_BOM), and the post
/// spreads the value taken apart over the parts.
class TFormOpenWork : public document::TFormWorkOrder {
    Q_OBJECT
  public:
    explicit TFormOpenWork(QWidget* owner = nullptr);

    widgets::DBRadioGroup* partsSourceGroup; ///< "產出資料從": split ratios (0) or bill of materials (1)
    QCheckBox* partsOnlyCheck;               ///< "強制比對": a produced product must be a part

    void producedNewRecord() override;
    void consumedNewRecord() override;
    void linesOpened(data::ClientDataSet& lines, bool produced) override;
    void producedFilled(const core::LineProduct& product) override;
    void consumedFilled(const core::LineProduct& product) override;
    void producedBeforePost() override;
    void consumedBeforePost() override;

  protected:
    void stampLines() override;
    /// A returned kit is taken apart into the parts of its bill of materials, in the store it came
    /// back to.
    void enterKitLine(const document::KitLine& line) override;

  private:
    bool ratioMode() const;
    /// Whether the product is a part in the chosen table.
    bool isPart(const QString& prodId);
    /// The produced lines of the consumed product's bill-of-materials rows at its quantity; with split
    /// ratios only the parts already listed.
    void partsFromBom();
};

} // namespace stock
