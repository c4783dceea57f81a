/*
 * Records received cheques that are returned. The clerk enters a cheque number, and the validator
 * checks that cheque in CHK_RCV and copies its columns into the new CHK_RCVBK record, going by the
 * column list both registers share. The rules for what may be returned sit in returnRefusal, which
 * is asked when the number is typed and again before the record is stored. At that second point
 * the cheque's state is also read anew, because the return has to remember the state the cheque
 * really left.
 */
#include "finance/FrmChkRcvbk.h"

#include "core/Globals.h"
#include "finance/FrmChkRcv.h"
#include "finance/rules/Cheques.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataControls.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

namespace finance {
using core::sLoginUser_id;

namespace {

ChequeRegisterDef returnedDef()
{
    // Table columns and grid are those of the received register, which is what lets a cheque be
    // copied across by field name. The differences lie in the wording and in the settings turned
    // off here, such as the customer picker.
    return {
        .table = QStringLiteral("CHK_RCVBK"),
        .columns = receivedChequeColumns(),
        .grid = receivedChequeGrid(),
        .stateCodes = cheques::stateCodes(),
        .stateCaptions = cheques::stateCaptions(),
        .partyTable = QStringLiteral("CUSTOMER"),
        .partyRefusal = QStringLiteral("客戶代號錯誤..!"),
        .partyPicker = false,
        .notInHandOnDelete = QStringLiteral("票據非庫存票,不可刪除..!"),
        .deleteQuestion = ui::text::removeDocument,
        .deleteNeedsUnapproved = false,
        .voucherUnderCE = false,
    };
}

} // namespace

TFormChkRcvbk::TFormChkRcvbk(QWidget* owner) : TFormChequeRegister(owner, returnedDef())
{
    kindOfNoteGroup = noteKindGroup();
    // Only the number, the kind, the flags, the remark and the contra account are the return's own.
    dateBox = edit("DBEdit1", "RCVDATE", 110, true);
    firstTyped = chequeNumberBox;
    // The base provides this box for typing, but here the customer comes from the cheque. Without
    // focus, neither Tab nor a click stops at it.
    partyBox->setReadOnly(true);
    partyBox->setFocusPolicy(Qt::NoFocus);
    currencyBox->setEnabled(false);
    // Disabling stops the user, not the program: the number's validator still writes EMPLOYEE_ID.
    employeeBox->setEnabled(false);

    int r = 0;
    // As r++ passes the old value on, a call with r and the next one with r++ fill the two halves
    // of one row; a call with r++ alone, as for the note kind, takes a row to itself.
    place(r, 0, QStringLiteral("支票號碼"), chequeNumberBox);
    place(r++, 1, QStringLiteral("收票日期"), dateBox);
    place(r, 0, QStringLiteral("客戶代號"), inRow(editPanel, {partyBox, edit("DBEdit4", "CORP_NAME", 240, true)}));
    place(r++, 1, QStringLiteral("票面帳號"), edit("DBEdit7", "CUST_ACNT", 200, true));
    place(r, 0, QStringLiteral("銀行代碼"),
          inRow(editPanel, {edit("DBEdit5", "BANK_ID", 80, true), edit("DBEdit6", "BANK_NAME", 200, true)}));
    place(r++, 1, QStringLiteral("到期日"), edit("DBEdit8", "EXPDATE", 110, true));
    place(r, 0, QStringLiteral("幣別"), inRow(editPanel, {currencyBox, edit("DBEdit11", "MONEY_RATE", 90, true)}));
    place(r++, 1, QStringLiteral("預兌日"), edit("DBEdit9", "ADVDATE", 110, true));
    place(r, 0, QStringLiteral("票面金額"), edit("DBEdit12", "AMT", 140, true));
    place(r++, 1, QStringLiteral("本幣金額"), edit("DBEdit13", "CURR_AMT", 140, true));
    place(r++, 0, QString(), kindOfNoteGroup);
    place(r++, 0, QString(), flagRow(true));
    place(r, 0, QStringLiteral("經辦人員"),
          inRow(editPanel, {employeeBox, edit("DBEdit21", "EMPLOYEE_NAME", 140, true)}));
    place(r++, 1, QStringLiteral("部門代號"), edit("DBEdit33", "DEPART_ID", 110, true));
    place(r, 0, QStringLiteral("對方科目"), inRow(editPanel, {contraAccountBox, Ed_ACID_TAR}));
    place(r++, 1, QStringLiteral("傳票號碼"), inRow(editPanel, {Ed_AccBillID, makeVoucherButton, openVoucherButton}));
    place(r++, 0, QStringLiteral("備註"), remarkMemo());
    place(r++, 0, QString(), stateGroup);
    place(r, 0, QStringLiteral("來源單號"),
          inRow(editPanel, {edit("DBEdit34", "SOURCE_TYPE", 40, true), edit("DBEdit35", "SOURCE_ID", 160, true)}));
    place(r++, 1, QStringLiteral("覆核"), Edit_Agree);
    page->setRowStretch(r, 1);
    enterInReadingOrder();
}

void TFormChkRcvbk::CDS_DataMasterNewRecord()
{
    fillNewChequeDefaults(false);
}

// Returns the reason instead of refusing, so each caller decides when to stop; an empty text means
// the cheque may be returned. A missing cheque is ruled out first, because the later tests read
// its state. The cashed state has its own test ahead of the general one, otherwise the clerk would
// be told that a cashed cheque had already been returned.
QString TFormChkRcvbk::returnRefusal(const QString& number) const
{
    const auto cheque = cheques::stored(connection(), QStringLiteral("CHK_RCV"), number);
    if (!cheque)
        return QStringLiteral("支票號碼不存在..!");
    if (cheque->state == cheques::kCashed)
        return QStringLiteral("支票已兌現請查明正確號碼..!");
    // A second return would keep "returned" as the state to go back to.
    if (!cheques::moveOf(QStringLiteral("CHK_RCVBK"))->accept(cheque->state) ||
        cheques::stored(connection(), QStringLiteral("CHK_RCVBK"), number))
        return QStringLiteral("支票已退票,不可重複退票..!");
    return {};
}

void TFormChkRcvbk::CDS_DataMasterCHK_IDValidate(data::Field& field)
{
    const QString number = field.asString();
    if (const QString why = returnRefusal(number); !why.isEmpty())
        refuse(why);
    db::Query q(connection(), QStringLiteral("SELECT * FROM CHK_RCV WHERE CHK_ID = ?"));
    q.bind(0, number);
    q.open();
    // The cheque was there a moment ago in returnRefusal, but another user may have removed it
    // between the two reads.
    if (!q.next())
        refuse(QStringLiteral("支票號碼不存在..!"));
    // Each code before the column derived from it; the copied derived value then overrides what
    // the code's check put there, so the return shows the cheque as it was stored.
    for (const auto& [name, caption] : receivedChequeColumns()) {
        Q_UNUSED(caption);
        // The handling employee is the clerk's (below); a cheque entered without one is returned all the same.
        if (name == QLatin1String("CHK_ID") || name == QLatin1String("EMPLOYEE_ID"))
            continue;
        data::Field* f = CDS_DataMaster->findField(name);
        const int at = q.indexOf(name);
        // A column that either the form or the table lacks is passed over, so the shared list may
        // name more than both sides hold.
        if (!f || at < 0)
            continue;
        // Inside this loop the name now means a numeric field and hides the cheque number declared
        // above. Numeric fields are copied as numbers, with null becoming 0; everything else goes
        // across as text.
        const bool number = f->kind() == data::FieldKind::Float;
        if (number)
            f->setAsFloat(q.isNull(at) ? 0.0 : q.asFloat(at));
        else
            f->setAsString(q.asString(at));
    }
    // Comes after the loop because that also copies EMPLOYEE_NAME: whatever the employee code's
    // check fills in has to replace the name taken from the cheque.
    M("EMPLOYEE_ID")->setAsString(sLoginUser_id);
}

void TFormChkRcvbk::CDS_DataMasterBeforePost()
{
    TFormChequeRegister::CDS_DataMasterBeforePost();
    checkBeforePost();
    // An edited return stops here. Its own record is already in CHK_RCVBK, so returnRefusal would
    // take it for a second return and refuse the save.
    if (CDS_DataMaster->state() != data::DataSetState::Insert)
        return;
    // The cheque may have moved since its number was entered: the return keeps the state it has
    // now, the one a delete of the return gives back.
    const QString number = M("CHK_ID")->asString();
    if (const QString why = returnRefusal(number); !why.isEmpty())
        refuse(why);
    // Reading through the pointer without a test counts on refuse not coming back and on the
    // cheque having just been found. If the state was "0" when the number was typed and is "1"
    // now, "1" is stored, provided the rules still accept it.
    M("CHK_TYPE")->setAsString(cheques::stored(connection(), QStringLiteral("CHK_RCV"), number)->state);
}

void TFormChkRcvbk::CDS_DataMasterBeforeEdit()
{
    TFormChequeRegister::CDS_DataMasterBeforeEdit();
    const QString number = M("CHK_ID")->asString();
    // On a return, CHK_TYPE is the state the cheque had when it came back, so a return can only be
    // edited if its cheque was in hand at that time.
    if (M("CHK_TYPE")->asString() != cheques::kInHand)
        refuse(QStringLiteral("票據非庫存票,不可修改..!"));
    if (!M("SOURCE_ID")->asString().isEmpty())
        refuse(QStringLiteral("收款沖帳關聯支票不可修改.."));
    // Passes the return's own row from CHK_RCVBK, not the cheque's from CHK_RCV, as it is the
    // return that is being edited.
    refuseApprovedAndKeepNumber(cheques::stored(connection(), QStringLiteral("CHK_RCVBK"), number));
}

TALLYVO_REGISTER_FORM(TFormChkRcvbk);

} // namespace finance
