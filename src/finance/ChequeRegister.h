#pragma once

#include "core/FrmDataClass.h"
#include "finance/FinanceParts.h"
#include "finance/rules/Cheques.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <optional>

class QGridLayout;
class QLineEdit;
class QToolButton;

namespace data {
class Field;
}
namespace widgets {
class DBCheckBox;
class DBEdit;
class DBMemo;
class DBRadioGroup;
class LookupCombo;
} // namespace widgets

namespace finance {

/// What sets one cheque register apart from the others: its table and columns, the states it
/// shows, and the words and checks of its delete.
struct ChequeRegisterDef {
    QString table;
    QList<QPair<QString, QString>> columns; ///< every column with its caption, in table order
    QStringList grid;                       ///< browse grid columns
    QStringList stateCodes;
    QStringList stateCaptions;
    QString partyTable;        ///< whose codes CORP_ID takes; empty: none
    QString partyRefusal;      ///< "客戶代號錯誤..!"
    bool partyPicker = true;   ///< a double click on the party code picks one
    QString sourceWording;     ///< "收款單": the document a cheque was exported from; empty: not asked
    QString notInHandOnDelete; ///< the refusal of a delete outside "0"
    QString deleteQuestion;
    bool deleteNeedsUnapproved = true;
    bool voucherUnderCE = true; ///< before the kind code is known, a voucher stored under "CE" is shown
};

/// The base of the three cheque registers (received, issued, returned): one row per cheque, the
/// list and its search, defaults and code checks of a new cheque, approval toggle, the guarded
/// delete with the cheque's voucher, the voucher buttons, date pickers and print. A cheque's state
/// is only shown: the database moves it when batch and return rows are stored and removed.
class TFormChequeRegister : public core::TFormDataClass {
    Q_OBJECT
  public:
    TFormChequeRegister(QWidget* owner, ChequeRegisterDef def);

    QString sMainFlag;

    widgets::DBEdit* dateBox; ///< the date received or issued
    widgets::DBEdit* chequeNumberBox;
    widgets::DBEdit* partyBox;
    widgets::DBRadioGroup* stateGroup; ///< state, read-only
    widgets::LookupCombo* currencyBox;
    widgets::LookupCombo* employeeBox;
    widgets::LookupCombo* contraAccountBox;
    QLineEdit* Edit_Agree;
    QLineEdit* Ed_ACID_TAR;
    QLineEdit* Ed_AccBillID;
    QToolButton* makeVoucherButton; ///< 會計傳票拋轉
    QToolButton* openVoucherButton; ///< 會計傳票開啟

    PickList CDS_MoneyItem;
    PickList CDS_Employee;
    PickList CDS_Accounts;

    void FormCreate() override;
    void afterOpening() override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterBeforeDelete() override;
    void newPressed() override;
    /// Coming back to the form shows what the other forms did meanwhile (a voucher made from it).
    void FormActivate() override;
    void SBtnAgreeClick() override;
    void SBtnPrintClick() override;
    void SBtnSearchClick() override;
    virtual void masterChanged();
    virtual void makeVoucher();
    virtual void openVoucher();
    /// A double click on the party code: the party search, where the register has one.
    void pickParty();
    virtual void CDS_DataMasterNewRecord() {}
    virtual void CDS_DataMasterCHK_IDValidate(data::Field& /*field*/) {}
    void CDS_DataMasterCORP_IDValidate(data::Field& field);
    void CDS_DataMasterMONEY_IDValidate(data::Field& field);
    void CDS_DataMasterEMPLOYEE_IDValidate(data::Field& field);
    void CDS_DataMasterAMTValidate(data::Field& field);

    const ChequeRegisterDef& definition() const { return m_def; }

  protected:
    data::Field* M(const char* name) const;
    db::Connection& connection() const;
    [[noreturn]] static void refuse(const QString& warning);
    /// The defaults every register gives a new cheque, in the order the registers set them.
    void fillNewChequeDefaults(bool withApproval);
    /// The before-post checks of the received cheques: home amount, change date, number and amount.
    void checkBeforePost();
    /// The kind code a voucher of the current cheque is stored under; empty: none known yet.
    QString voucherKind() const;
    /// Why the voucher buttons refuse; empty: they open.
    virtual QString makeVoucherRefusal() const { return {}; }
    virtual QString openVoucherRefusal() const { return {}; }
    /// The edit guard all registers end with: an approved cheque stays as it is, and a stored
    /// cheque keeps its number (batch and return rows follow it by that number).
    void refuseApprovedAndKeepNumber(const std::optional<cheques::Stored>& row);
    /// Why the stored cheque `number` may not change its number or amount here: a payment or
    /// receipt holds it as its own row, named; "" when none does.
    QString heldByDocument(const QString& number) const;
    /// Clicks of the page's own buttons: the text being typed in a box is written first, so its
    /// checks fill the boxes that follow from it before the button acts.
    void onClick(QToolButton* button, std::function<void()> action);
    /// The box a new cheque starts in.
    QWidget* firstTyped = nullptr;

    // Edit page building: a label and its control in a two-column grid.
    widgets::DBEdit* edit(const char* name, const char* field, int width, bool readOnly = false);
    /// `columns` 2 lets the control take the rest of the row as well.
    void place(int row, int column, const QString& label, QWidget* control, int columns = 1);
    /// Enter goes through the page as it reads, row by row and left to right, whatever order the
    /// controls were made in; a derived form calls it once its page is placed.
    void enterInReadingOrder();
    QToolButton* dateButton(const char* name, const char* field);
    QToolButton* button(const char* name, const QString& text, const QString& hint);
    QLineEdit* displayBox(const char* name, int width);
    widgets::DBCheckBox* flag(const char* name, const char* field, const QString& caption);
    widgets::DBEdit* dateEdit(const char* name, const char* field);
    /// 抬頭, 背書, 劃線 and, for received notes, 客票.
    QWidget* flagRow(bool guested);
    widgets::DBMemo* remarkMemo();
    /// 支票, 本票, 匯票, 其它.
    widgets::DBRadioGroup* noteKindGroup();
    QGridLayout* page;

  private:
    void openDatePicker(const char* field);
    ChequeRegisterDef m_def;
};

/// "yyyymmddhhnnsszz": the entry time a new cheque is stamped with.
QString chequeEntryTime();
/// Today as "YYYY/MM/DD".
QString today();

} // namespace finance
