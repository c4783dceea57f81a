#pragma once

#include "core/document/DocumentForm.h"

class QLineEdit;
class QListWidget;
class QToolButton;

namespace sales {

/// The customer order ("訂購單", kind BB): the document form without stock or ledger rows, with its
/// delivery data and saved addresses, the customer's sales history of a line's product, the
/// assembly order made from it and, in the "Venmarch.txt" edition, the web-order page.
class TFormCustOrder : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormCustOrder(QWidget* owner = nullptr);

    // --- pages beyond the frame ---------------------------------------------------------------------
    QWidget* productionPage;
    QWidget* webOrderPage;
    QLineEdit* Ed_AsmBillID;
    QToolButton* startAssemblyButton;
    QToolButton* showAssemblyButton;
    widgets::LookupCombo* wwDBLookupFr_Flag;
    QLineEdit* Ed_Fr_Name;
    widgets::LookupCombo* wwDBLookupCustPay;
    QLineEdit* Ed_CustPay_Name;
    QListWidget* ListBoxPayed;
    QToolButton* SBtnPutReSort; ///< "依儲位排序"

    // --- handlers -----------------------------------------------------------------------------------
    void FormShow() override;
    void CDS_DataMasterAfterScroll() override;
    void masterChanged() override;
    /// Starts an assembly order from this order.
    void startAssemblyClick();
    /// Shows the assembly order made from this order.
    void showAssemblyClick();
    /// The lines in storage-place order, keyed so that they stay in it once saved.
    void SBtnPutReSortClick();

    /// The number of the assembly order made from an order ("" when none).
    QString assemblyNumber(const QString& order);

  private:
    void buildAssemblyPage();
    void buildWebPage();
    void fillWebPayment(const QString& order);
};

} // namespace sales
