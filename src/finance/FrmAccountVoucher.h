#pragma once

#include "core/document/LineBillForm.h"
#include "finance/FinanceParts.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace widgets {
class DBComboBox;
class DBEdit;
class DBLookupComboBox;
class DBMemo;
class LookupCombo;
} // namespace widgets

namespace finance {

/// The journal voucher kind: numbered from ACCOUNTVOUCHER_NUM with the menu row's code.
const document::BillKind& voucherKind();

/// Journal vouchers: transfer vouchers whose debits and credits balance, and cash receipt and
/// payment vouchers whose other side is a cash line the save writes and the grid never shows.
/// Lines are entered in the voucher's currency and booked at its rate.
class TFormAccountVoucher : public document::TFormBillBase {
    Q_OBJECT
  public:
    explicit TFormAccountVoucher(QWidget* owner = nullptr);

    widgets::DBLookupComboBox* voucherTypeBox;
    widgets::LookupCombo* departmentBox;
    widgets::LookupCombo* currencyBox;
    widgets::LookupCombo* clerkBox;
    widgets::LookupCombo* sourceKindBox;
    QComboBox* sourceNumberBox;
    widgets::DBComboBox* voucherLevelBox;
    widgets::DBMemo* remarksMemo;
    QToolButton* voucherDateButton;
    QToolButton* importSourceButton; ///< voucher generation

    PickList CDS_AccType;
    PickList CDS_Depart;
    PickList CDS_MoneyItem;
    PickList CDS_Employee;
    PickList CDS_Accounts;
    PickList CDS_AccRemark;
    PickList CDS_BillFlag;

    /// The side and remark of the line posted last, shared by every voucher window.
    static QString rememberedSide();
    static QString rememberedRemark();

    void FormCreate() override;
    void FormShow() override;
    void afterOpening() override;
    void CDS_DataMasterAfterOpen() override;
    QList<HeaderCheck> headerChecks() const override;
    QString listCaption(const QString& field) const override;
    void CDS_DataMasterNewRecord() override;
    void CDS_DataMasterAfterInsert() override;
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforePost() override;
    void CDS_DataSubNewRecord() override;
    void CDS_DataSubBeforePost() override;
    void CalcBillTotal() override;
    void insertLine() override;
    void deleteLine() override;
    void pickVoucherDate();
    /// Writes the lines of the voucher's source document, once.
    void importSource();
    /// The side column's choices follow the voucher type.
    void voucherTypeLeft();
    /// The currency's rate goes to every line, whose amounts follow.
    void SetDetailMoney();
    /// The source kind's documents that have no voucher yet.
    void sourceKindLeft();
    /// Pickers of the line grid: accounts, phrases, departments.
    void pickForLineCell();

  protected:
    void CDS_DataSubACCOUNT_IDValidate(data::Field& field);
    /// A line's department names one the firm has, as its account does.
    void lineDepartmentTyped(data::Field& field);
    void CDS_DataSubCORD_NAMEChange(data::Field& field);
    /// The line's local amount and the voucher's totals follow a typed amount.
    void lineAmountTyped();
    void postOpenRows() override;
    bool lineLeftBlank() const override;
    /// Refuses a line with an amount and no account, naming it, and a voucher with no line that
    /// names an account.
    void refuseLinesWithoutAccount();
    void stampLines() override;
    void saveDocument() override;

  private:
    QStringList sideChoices() const;
    /// The side a key typed in the side column stands for; empty for any other key.
    QString sideForKey(const QString& shown, const QString& key) const;
    void applySideChoices();
    /// The line's side digit, amounts and signed amount from its side, amount and rate.
    void fillLine();
    /// Books every line's amount at its rate to the ledger's decimals, balanced where the rounding
    /// of the lines one by one alone parts the sides (a foreign voucher balanced in its currency).
    void bookLocalAmounts();
    /// While set, a posted line keeps its local amount instead of working it out again.
    bool m_keepLocalAmounts = false;
    void setSide(const QString& side);
    void pickAccounts();
    void pickRemark();
    void pickDepartment();
};

} // namespace finance
