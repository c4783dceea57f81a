#pragma once

#include "core/document/BillForm.h"
#include "finance/FinanceParts.h"

#include <QList>
#include <QPair>
#include <functional>
#include <utility>

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QToolButton;

namespace widgets {
class DBComboBox;
class DBEdit;
class DBMemo;
class LookupCombo;
} // namespace widgets

namespace finance {

/// Deposits and withdrawals at the bank (BANK_CASH), one row each.
const document::BillKind& bankCashKind();
/// Remittances received and sent (BANK_IO), one row each; a payment's or a receipt's remittance
/// names it in SOURCE_TYPE and SOURCE_ID.
const document::BillKind& bankIoKind();
/// Transfers between two of the firm's accounts (BANK_TRAN), one row each.
const document::BillKind& bankTranKind();

/// A bill that is one row of its table and moves bank balances: the row is numbered, saved in one
/// transaction (the database's triggers move the balances with it), approved, deleted with its
/// voucher and linked to the voucher form like every other bill. A descendant builds its boxes on
/// `page` and says what its row must hold.
class TFormBankBill : public document::TFormBill {
    Q_OBJECT
  public:
    /// `columns`: the table's columns with their list captions, in table order; those without a
    /// caption are read but not listed.
    TFormBankBill(QWidget* owner, const document::BillKind& kind, const QList<QPair<QString, QString>>& columns);

    widgets::DBEdit* dateBox;
    widgets::DBEdit* numberBox;
    QToolButton* datePickerButton;

    PickList CDS_BankAccount;
    PickList CDS_MoneyItem;
    PickList CDS_Accounts;

    void FormCreate() override;
    void newPressed() override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterBeforePost() override;
    /// The search dialog over the form's table.
    void SBtnSearchClick() override;
    virtual void CDS_DataMasterNewRecord();
    virtual void CDS_DataMasterAfterScroll();
    virtual void CDS_DataMasterAfterPost();
    virtual void CDS_DataMasterAfterCancel();
    /// What is shown beside the codes of the row on screen: bank and ledger account names, voucher.
    virtual void masterChanged();

  protected:
    /// The edit page's grid of labels and boxes.
    QGridLayout* page;
    /// A label and its control (or a row of controls) in the page's grid.
    void place(int row, int column, const QString& label, QWidget* control, int span = 1);
    widgets::DBEdit* edit(const char* name, const char* field, int width, bool readOnly = false);
    QLineEdit* shownBox(const char* name, int width);
    widgets::LookupCombo* bankAccountLookup(const char* name, const char* field);
    widgets::LookupCombo* moneyLookup(const char* name, const char* field);
    widgets::LookupCombo* ledgerLookup(const char* name, const char* field);
    /// The group of the ledger accounts and the voucher: `accounts` (label, look-up, name box) first,
    /// then the voucher number with its two buttons and the voucher remark.
    QGroupBox* ledgerPanel(const QList<std::pair<QString, QWidget*>>& accounts);
    /// The placeholder a new row shows until it is numbered.
    virtual QString placeholder() const = 0;
    /// What the row must hold before it is numbered; refuses with a warning.
    virtual void checkRow() = 0;
    /// Field handlers of the descendant, hooked each time the master opens.
    virtual void hookFields() = 0;

    /// The currency's rate into `rateField`: an unknown currency or one without a rate is refused;
    /// the local amount of that side is worked out again, so the balance moves by the new rate.
    void currencyValidate(data::Field& field, const char* rateField, const char* amountField, const char* localField);
    /// local := amount × rate; a missing amount counts 0, a missing rate 1.
    void localAmount(const char* amountField, const char* rateField, const char* localField);
    /// The bank account's number and its bank's name ("" each when it is not there).
    std::pair<QString, QString> bankOf(const QString& account);
    /// What stands beside a code box follows the code as it is typed or picked, before it is taken.
    void followCode(widgets::LookupCombo* box, std::function<void(const QString& code)> show);
    /// A bank account box's number and bank name follow its code.
    void followBankAccount(widgets::LookupCombo* box, QLineEdit* number, QLineEdit* bank);
    /// A ledger account box's name follows its code.
    void followLedgerAccount(widgets::LookupCombo* box, QLineEdit* name);
    /// Whether a field is empty text, or a number without a value.
    bool missing(const char* field) const;

  private:
    /// The date box's caption (存提日期, 匯款日期, 轉帳日期): what the date's messages name.
    QString m_dateCaption;
};

/// The twin forms of single movements of one account: deposits and withdrawals (TFormBankCash)
/// and remittances (TFormBankIO).
class TFormBankSlip : public TFormBankBill {
    Q_OBJECT
  public:
    TFormBankSlip(QWidget* owner, const document::BillKind& kind, bool remittance);

    widgets::DBComboBox* typeBox;
    widgets::LookupCombo* accountBox;
    QLineEdit* Ed_ACNT_NO;
    QLineEdit* Ed_BANK_NAME;
    widgets::LookupCombo* currencyBox;
    widgets::DBEdit* rateBox;
    widgets::DBEdit* amountBox;
    widgets::DBEdit* localAmountBox;
    widgets::LookupCombo* employeeBox;
    widgets::DBEdit* employeeNameBox;
    widgets::DBEdit* feeBox;
    widgets::DBMemo* noteMemo;
    widgets::LookupCombo* contraAccountBox;
    QLineEdit* Ed_ACID_TAR;
    widgets::LookupCombo* feeAccountBox;
    QLineEdit* Ed_ACID_CASH_COST;
    widgets::DBEdit* sourceKindBox = nullptr;   ///< remittances only
    widgets::DBEdit* sourceNumberBox = nullptr; ///< remittances only
    QToolButton* importSourceButton = nullptr;  ///< "資料匯入" (remittances)
    PickList CDS_Employee;

    bool remittance() const { return m_remittance; }
    /// "存入" or "匯入": the type that brings money in.
    QString inward() const;
    /// "提出" or "匯出": the type that takes money out.
    QString outward() const;

    QList<HeaderCheck> headerChecks() const override { return {employeeCheck(), bankAccountCheck("ACNT_ID")}; }
    QList<core::AmountRule> amountRules() const override;
    void CDS_DataMasterNewRecord() override;
    void masterChanged() override;
    /// A new remittance takes the remittance amount of the payment or receipt it is made for.
    void importSourceAmount();

  protected:
    QString placeholder() const override;
    void checkRow() override;
    void hookFields() override;

  private:
    /// Refuses a type other than inward() and outward(), naming the type box, which takes the focus.
    void refuseUnknownType(const QString& type);

    bool m_remittance;
};

class TFormBankCash : public TFormBankSlip {
    Q_OBJECT
  public:
    explicit TFormBankCash(QWidget* owner = nullptr);
};

class TFormBankIO : public TFormBankSlip {
    Q_OBJECT
  public:
    explicit TFormBankIO(QWidget* owner = nullptr);
};

/// Transfers: money leaves one account in its currency and reaches another in its own.
class TFormBankTran : public TFormBankBill {
    Q_OBJECT
  public:
    explicit TFormBankTran(QWidget* owner = nullptr);

    widgets::LookupCombo* outAccountBox;
    QLineEdit* Ed_OUT_BANK_NAME;
    QLineEdit* Ed_OUT_ACNT_NO;
    widgets::LookupCombo* outCurrencyBox;
    widgets::DBEdit* outRateBox;
    widgets::DBEdit* outAmountBox;
    widgets::DBEdit* outLocalAmountBox;
    widgets::DBEdit* outFeeBox;
    widgets::LookupCombo* inAccountBox;
    QLineEdit* Ed_IN_BANK_NAME;
    QLineEdit* Ed_IN_ACNT_NO;
    widgets::LookupCombo* inCurrencyBox;
    widgets::DBEdit* inRateBox;
    widgets::DBEdit* inAmountBox;
    widgets::DBEdit* inLocalAmountBox;
    widgets::LookupCombo* expenseAccountBox; ///< where the fee is booked
    QLineEdit* Ed_ACID_EXPENSES;

    QList<HeaderCheck> headerChecks() const override
    {
        return {bankAccountCheck("OUT_ACNT_ID"), bankAccountCheck("IN_ACNT_ID")};
    }
    QList<core::AmountRule> amountRules() const override;
    void CDS_DataMasterNewRecord() override;
    void masterChanged() override;

  protected:
    QString placeholder() const override;
    void checkRow() override;
    void hookFields() override;

  private:
    /// The in-amount the out-amount reaches: the same amount in the same currency, else its worth
    /// at the two rates.
    void followOutAmount();
};

} // namespace finance
