#pragma once

#include "core/FrmDataClass.h"
#include "core/document/DocumentKind.h"

#include <QString>

class QLineEdit;
class QToolButton;

namespace data {
class Field;
}
namespace widgets {
class PageControl;
}

namespace document {

/// What every stored document form does whatever its lines: the kind code from the menu row, the
/// numbered placeholder of a new document, the approval and settlement locks, the approval toggle
/// and the delete of the whole document with its voucher in one transaction. The trade documents
/// (TFormDocument) and the work orders (TFormWorkOrder) build their pages on it.
class TFormBill : public core::TFormDataClass {
    Q_OBJECT
  public:
    TFormBill(QWidget* owner, const DocumentKind& kind);

    const DocumentKind& kind() const { return m_kind; }

    /// The kind code, from the menu row once the form has been shown ("BC"); known from creation
    /// on, so a document inserted by a caption action carries it too.
    QString sMainFlag;

    /// The stored approval "Y"/"N" of the document on screen; red while approved.
    QLineEdit* Edit_Agree;

    // --- page "傳票資料" (built by the descendant that shows it) ----------------------------------
    QLineEdit* Ed_AccBillID = nullptr; ///< the voucher made from the document; a click looks again
    QLineEdit* ED_AccBillRemark = nullptr;
    QToolButton* SpeedButton11 = nullptr; ///< "會計傳票拋轉"
    QToolButton* SpeedButton13 = nullptr; ///< "會計傳票開啟"
    /// The voucher form makes this document's voucher.
    virtual void SpeedButton11Click();
    /// The voucher form shows the document's voucher; nothing without one.
    virtual void SpeedButton13Click();

    void Timer1Timer() override;
    /// The audit step, then the checks every document passes before it is numbered and saved: a
    /// real date "YYYY/MM/DD", and no other save under way on the connection.
    void CDS_DataMasterBeforePost() override;
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforeDelete() override;
    void SBtnAgreeClick() override;
    /// What only a kind refuses a delete for, before it is confirmed (a repair order a sale was
    /// made from); refuses with a warning and a silent abort.
    virtual void CheckDeletable(const QString& number);
    /// The report-list program gets the document on screen.
    void SBtnPrintClick() override;

  protected:
    db::Connection& connection() const;
    /// A warning and a silent abort.
    [[noreturn]] static void refuse(const QString& text);
    /// Master field by name.
    data::Field* M(const char* name) const;
    bool browsing() const;
    /// The numbered placeholder of a new document: today "YYYYMMDD-XXXX".
    static QString placeholderNumber();
    /// The next number from the kind's counter for the master's date; drawn before the save's
    /// transaction, the counter commits on its own.
    QString nextNumber();
    /// The calendar over a master date field while the header is edited; the picked day goes into
    /// the field as "YYYY/MM/DD". Nothing while browsing.
    void pickDate(const QString& field);
    /// A "..." button beside a date box that picks the field's date.
    QToolButton* dateButton(const char* name, const QString& field, QWidget* parent);
    /// The stored approval of a document ("" when not stored).
    QString storedApproval(const QString& number);
    /// Whether a receipt or payment line settles the document.
    bool settled(const QString& number);
    /// Whether the document may change under the kind's newest-only rule: the highest number of
    /// all, in text order (the latest date, then the day's highest counter).
    bool newest(const QString& number);
    /// The voucher made from the document ("" when none).
    QString voucherNumber(const QString& number);
    /// Adds the page "傳票資料": the voucher number and remark and, where the kind makes vouchers,
    /// the buttons that make and open it.
    QWidget* buildVoucherPage(widgets::PageControl* pages, bool withButtons);
    /// Shows the voucher of the document on screen in Ed_AccBillID.
    void refreshVoucher();
    /// Rows other tables keep for the document (orders made from it), removed inside the delete's
    /// transaction.
    virtual void deleteCompanions(const QString& number);

  private:
    void deleteDocument(const QString& number, const QString& voucher);

    const DocumentKind& m_kind;
};

} // namespace document
