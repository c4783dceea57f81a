#pragma once

#include "core/document/LineBillForm.h"
#include "finance/FinanceParts.h"

#include <QDialog>

class QLineEdit;
class QToolButton;

namespace widgets {
class DataGrid;
class LookupCombo;
} // namespace widgets

namespace finance {

/// Sales invoices issued ("BG") and purchase invoices received ("AG"); both number from INVOICE_NUM.
const document::BillKind& outvoiceKind();
const document::BillKind& invoiceKind();

/// One uniform invoice: its class, number, date and amounts, the party's documents it covers and
/// the item lines it is issued for. The database stamps the covered documents with the invoice as
/// the links are stored and clears them as they are removed.
class TFormInvoiceRegister : public document::TFormBillBase {
    Q_OBJECT
  public:
    TFormInvoiceRegister(QWidget* owner, const document::BillKind& kind, bool sales);

    data::ClientDataSet* CDS_DataDetail; ///< item lines
    widgets::DataGrid* itemGrid;
    widgets::LookupCombo* clerkBox;
    widgets::LookupCombo* partyBox;
    QLineEdit* Ed_Total;                     ///< "應付金額": the covered documents' total
    QToolButton* loadButton;                 ///< "載入單據"
    QToolButton* takeNumberButton = nullptr; ///< "取號" (sales only)
    QToolButton* insertItemButton;
    QToolButton* deleteItemButton;
    QToolButton* SBtnInvoiceItem; ///< the item name list

    PickList CDS_Employee;
    PickList CDS_Party;
    PickList CDS_InvoiceClass;

    bool sales() const { return m_sales; }

    QList<HeaderCheck> headerChecks() const override;
    QList<core::AmountRule> amountRules() const override;
    QString listCaption(const QString& field) const override;
    void FormShow() override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterAfterScroll() override;
    void CDS_DataMasterNewRecord() override;
    void CDS_DataMasterBeforePost() override;
    void CDS_DataSubBeforePost() override;
    void deleteLine() override;
    void loadPartyDocuments();
    /// "取號": the next number of the book block for the class and invoice date.
    void takeNextNumber();
    void insertItemLine();
    void deleteItemLine();
    void SBtnInvoiceItemClick();
    void openCoveredDocument();
    void pickInvoiceItem();
    /// The invoice amounts from the item lines, by class.
    void CalcInvoiceAmounts();
    /// The covered documents' total in Ed_Total.
    void CalcLoadedTotal();

  protected:
    bool lineLeftBlank() const override;
    void stampLines() override;
    void CDS_DataSubNewRecord() override {}
    void checkWithinSave(db::Connection& connection) override;
    void saveDocument() override;

  private:
    QString partyColumn() const;
    QString numberTakenMessage(const QString& holder) const;
    QString duplicateOf(db::Connection& connection) const;
    void itemLineNewRecord();
    void itemValidate(data::Field& field);

    bool m_sales;
    bool m_calculating = false;
};

class TFormOutvoice : public TFormInvoiceRegister {
    Q_OBJECT
  public:
    explicit TFormOutvoice(QWidget* owner = nullptr);
};

class TFormInvoice : public TFormInvoiceRegister {
    Q_OBJECT
  public:
    explicit TFormInvoice(QWidget* owner = nullptr);
};

/// The invoice item name list ("發票開立項目"), edited in place; every change is written at once
/// and only as far as the register that opened it allows its user to add, change or delete.
class TFormInvoiceItem : public QDialog {
    Q_OBJECT
  public:
    TFormInvoiceItem(core::TFormDataClass& rightsOf, db::Connection& connection);

    data::ClientDataSet* CDS_InvoiceItem;
    widgets::DataGrid* itemGrid;
};

} // namespace finance
