#pragma once

#include "core/FrmDataClass.h"
#include "core/NumberChecks.h"
#include "core/document/DocumentKind.h"
#include "core/document/StockLedger.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QLineEdit;
class QToolButton;

namespace data {
class ClientDataSet;
class Field;
} // namespace data
namespace widgets {
class PageControl;
}

namespace document {

/// What every stored document form does whatever its lines: the kind code from the menu row, the
/// numbered placeholder of a new document, the header's code checks, the approval and settlement
/// locks, the approval toggle, the save's failure and the delete of the whole document with its
/// voucher in one transaction. The bills of one line grid (TFormBillBase, under the trade documents)
/// and the work orders (TFormWorkOrder) build their pages on it.
class TFormBill : public core::TFormDataClass {
    Q_OBJECT
  public:
    /// `trade`: the same kind as a trade document, whose delete also takes its add/deduct, point and
    /// ledger rows and the orders made from it; null for a bill that trades nothing.
    TFormBill(QWidget* owner, const BillKind& kind, const DocumentKind* trade = nullptr);

    const BillKind& kind() const { return m_kind; }

    /// Whether the last post of the master reached the save and the save failed (its rows rolled
    /// back after "資料存檔失敗..!"), rather than a check refusing the post.
    bool lastSaveFailed() const { return m_saveFailed; }

    /// A header field whose code must name a row: `statement` takes the trimmed code and gives the
    /// values of `fills` (master fields, in its column order; one the kind lacks is skipped); no row
    /// refuses with `message`.
    struct HeaderCheck {
        QString field;
        QString statement;
        QString message;
        QStringList fills = {};
        bool emptyClears = false; ///< an empty code passes and clears the filled fields
        /// The box's caption when the document cannot stand without the code: left empty, the post
        /// is refused naming the box, before a number is drawn.
        QString required = {};
    };
    /// The clerk: EMPLOYEE_ID names an employee, whose name goes beside it.
    static HeaderCheck employeeCheck();
    /// A bank account of the firm: the field names a row of BANK_ACCOUNT.
    static HeaderCheck bankAccountCheck(const QString& field);
    /// The currency: MONEY_ID names one, whose name and rate (1 when it has none) come along.
    static HeaderCheck moneyCheck();
    /// A ledger account of the books in the box `caption`: the field names a row of ACCOUNTS; left
    /// empty, it passes (what must be filled is the form's own check).
    static HeaderCheck ledgerAccountCheck(const QString& field, const QString& caption);

    /// The kind code, from the menu row once the form has been shown ("BC"); known from creation
    /// on, so a document inserted by a caption action carries it too.
    QString sMainFlag;

    /// The stored approval "Y"/"N" of the document on screen; red while approved.
    QLineEdit* Edit_Agree;

    // --- page "傳票資料" (built by the descendant that shows it) ----------------------------------
    QLineEdit* Ed_AccBillID = nullptr; ///< the voucher made from the document; a click looks again
    QLineEdit* ED_AccBillRemark = nullptr;
    QToolButton* makeVoucherButton = nullptr; ///< "會計傳票拋轉"
    QToolButton* openVoucherButton = nullptr; ///< "會計傳票開啟"
    /// The voucher form makes this document's voucher.
    virtual void makeVoucher();
    /// The voucher form shows the document's voucher; nothing without one.
    virtual void openVoucher();

    void afterOpening() override;
    /// Hooks each check of headerChecks() to its master field, then the base step.
    void CDS_DataMasterAfterOpen() override;
    /// The header's code checks, hooked to their fields when the master opens.
    virtual QList<HeaderCheck> headerChecks() const { return {}; }
    /// Runs one header check on its field (a descendant may refuse more first).
    virtual void HeaderCodeValidate(const HeaderCheck& check, data::Field& field);
    /// The master's money fields the clerk types or the form works out, with what each may hold;
    /// checked once the form's own checks have passed (checkAmounts). None in the base.
    virtual QList<core::AmountRule> amountRules() const { return {}; }
    /// The audit step, then the checks every document passes before it is numbered and saved: a
    /// real date "YYYY/MM/DD" between 1900 and 2999, and no other save under way on the connection.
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
    /// Refuses (a warning and a silent abort) the first amount of the current row of `set` that its
    /// rule does not allow; a field the set lacks, or left empty, is the form's own check of what
    /// must be filled.
    static void refuseAmounts(const data::ClientDataSet& set, const QList<core::AmountRule>& rules);
    /// Gives the rules' fields their captions as labels, so every message about them names the box.
    static void labelAmounts(data::ClientDataSet& set, const QList<core::AmountRule>& rules);
    /// Master field by name.
    data::Field* M(const char* name) const;
    bool browsing() const;
    /// The numbered placeholder of a new document: today "YYYYMMDD-XXXX".
    static QString placeholderNumber();
    /// The next number from the kind's counter for the master's date; drawn before the save's
    /// transaction, the counter commits on its own.
    QString nextNumber();
    /// Refuses the first amount of the master its rule does not allow (amountRules), naming it.
    void checkAmounts();
    /// The amounts checked, a new document takes its number (nextNumber) in place of the placeholder;
    /// the last step of every bill's checks before the save.
    void numberIfNew();
    /// Runs the save of the posted document. A save that fails tells why, refuses the post
    /// (lastSaveFailed()) and leaves what was typed in the edit: another user's rows ("in use"), the
    /// document's own values, or the database's error ("資料存檔失敗..!" where the kind has it, and
    /// always for a bill that trades nothing). Then the sets keep what was saved, the approval box
    /// shows the stored approval and `shown` brings the rest of the stored document to the screen; a
    /// failure there comes after the commit: the clerk is told the document is stored and only the
    /// screen is behind.
    void storeDocument(const std::function<void()>& save, std::initializer_list<data::ClientDataSet*> sets,
                       const std::function<void()>& shown = {});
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
    void FormActivate() override;
    /// Rows other tables keep for the document (orders made from it), removed inside the delete's
    /// transaction.
    virtual void deleteCompanions(const QString& number);
    /// Adds the product and store rows the companions of a save or delete move, so that they are
    /// taken with the document's own before anything is written. None in the base.
    virtual void companionRows(const QString& number, MovedRows& moved);
    bool m_saveFailed = false;

  private:
    void deleteDocument(const QString& number, const QString& voucher);

    const BillKind& m_kind;
    const DocumentKind* m_trade;
};

} // namespace document
