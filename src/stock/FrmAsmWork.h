#pragma once

#include "core/document/WorkOrderForm.h"

class QToolButton;

namespace stock {

/// The assembly work order ("組合加工", kind AJ): the products made are entered, the requirement
/// explosion lists their components from the bills of materials, and the post rolls the components'
/// cost up into the products made.
class TFormAsmWork : public document::TFormWorkOrder {
    Q_OBJECT
  public:
    explicit TFormAsmWork(QWidget* owner = nullptr);

    QToolButton* explodeRequirementsButton;
    QToolButton* importSourceLinesButton;

    void linesOpened(data::ClientDataSet& lines, bool produced) override;
    void producedFilled(const core::LineProduct& product) override;
    void producedBeforePost() override;
    void consumedBeforePost() override;
    /// Requirement explosion: the consumed lines become the components of the produced products.
    void explodeRequirements();
    /// Takes the produced lines over from the source document named in the header.
    void importSourceLines();

  protected:
    void stampLines() override;
};

} // namespace stock
