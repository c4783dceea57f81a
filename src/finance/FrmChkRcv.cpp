/*
 * Keeps the register of cheques taken from customers: it describes the CHK_RCV table to the shared
 * register form, lays out the entry page and guards the records. A new cheque has its number
 * checked when it is typed and once more before it is stored, and its bank code fills in the
 * bank's name. An existing cheque must pass the checks made before editing, which look at its
 * stored state, the document holding it and the receipt it came from. The column and grid lists
 * are free functions, so that the returned-cheque register can use the same ones.
 */
#include "finance/FrmChkRcv.h"

#include "finance/rules/ChequeExport.h"
#include "finance/rules/Cheques.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataControls.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace finance {

// The order is more than looks: a return copies a cheque field by field in this sequence, so each
// code must stand before the value worked out from it, such as BANK_ID before BANK_NAME and
// MONEY_ID before MONEY_RATE. With a name ahead of its code, the code's check would overwrite the
// name just copied.
QList<QPair<QString, QString>> receivedChequeColumns()
{
    const char* const c[][2] = {
        {"RCVDATE", "收票日期"},      {"CHK_ID", "支票號碼"},       {"CORP_ID", "客戶代號"},
        {"CORP_NAME", "客戶名稱"},    {"BANK_ID", "銀行代碼"},      {"BANK_NAME", "銀行名稱"},
        {"CUST_ACNT", "票面帳號"},    {"EXPDATE", "到期日"},        {"ADVDATE", "預兌日"},
        {"MONEY_ID", "幣別"},         {"MONEY_RATE", "匯率"},       {"AMT", "票面金額"},
        {"CURR_AMT", "本幣金額"},     {"CHK_KIND", "票據種類"},     {"TITLE_YN", "抬頭"},
        {"BACK_YN", "背書"},          {"DRAW_YN", "劃線"},          {"GUESTED_YN", "客票"},
        {"REMARK", "備註"},           {"EMPLOYEE_ID", "經辦人員"},  {"EMPLOYEE_NAME", "人員姓名"},
        {"AGREE_YN", "覆核"},         {"CHK_TYPE", "票據狀態"},     {"CHG_DATE", "異動日期"},
        {"TRNDATE", "托收日期"},      {"TRNACNT_ID", "託收帳號"},   {"TRNSUPP_CORP_ID", "轉付廠商"},
        {"CHKCASH_DATE", "兌現日期"}, {"CHKRCHG_DATE", "轉付日期"}, {"CHKRCHG_ID", "轉付單號"},
        {"CHKRDIS_DATE", "貼現日期"}, {"KEYINTIME", "輸入時間"},    {"DEPART_ID", "部門代號"},
        {"SOURCE_TYPE", "來源單別"},  {"SOURCE_ID", "來源單號"},    {"ACID_TAR", "對方科目"}};
    QList<QPair<QString, QString>> out;
    // Field names are plain ASCII, but the captions are Chinese in UTF-8; read as Latin-1, each of
    // their bytes would become a character of its own.
    for (const auto& [field, caption] : c)
        out.append({QString::fromLatin1(field), QString::fromUtf8(caption)});
    // Appends to the list in place, so the position of this call decides where the audit columns
    // stand: after the cheque's own columns and before WUID.
    ui::text::appendAuditColumns(out);
    out.append({QStringLiteral("WUID"), QStringLiteral("WUID")});
    return out;
}

// The order is the one shown on screen and is independent of the column list. Each name must also
// occur in receivedChequeColumns, which holds its caption.
QStringList receivedChequeGrid()
{
    return {QStringLiteral("CHK_ID"),    QStringLiteral("RCVDATE"),   QStringLiteral("CORP_ID"),
            QStringLiteral("CORP_NAME"), QStringLiteral("BANK_NAME"), QStringLiteral("EXPDATE"),
            QStringLiteral("ADVDATE"),   QStringLiteral("MONEY_ID"),  QStringLiteral("AMT"),
            QStringLiteral("CURR_AMT"),  QStringLiteral("CHK_KIND"),  QStringLiteral("CHK_TYPE"),
            QStringLiteral("AGREE_YN"),  QStringLiteral("SOURCE_ID"), QStringLiteral("REMARK")};
}

namespace {

ChequeRegisterDef receivedDef()
{
    // Settings not named here keep the defaults of ChequeRegisterDef. The returned register
    // switches some of them off, so changing a default there also changes this form.
    return {
        .table = QStringLiteral("CHK_RCV"),
        .columns = receivedChequeColumns(),
        .grid = receivedChequeGrid(),
        .stateCodes = cheques::stateCodes(),
        .stateCaptions = cheques::stateCaptions(),
        .partyTable = QStringLiteral("CUSTOMER"),
        .partyRefusal = QStringLiteral("客戶代號錯誤..!"),
        .sourceWording = QStringLiteral("收款單"),
        .notInHandOnDelete = QStringLiteral("票據非庫存票 不可刪除..!"),
        .deleteQuestion = ui::text::removeRecord,
    };
}

} // namespace

TFormChkRcv::TFormChkRcv(QWidget* owner) : TFormChequeRegister(owner, receivedDef())
{
    // Made before the bank combo, which takes its choices from it.
    CDS_BankItem = makePickList(this, DSP_Master->connection(), "CDS_BankItem",
                                QStringLiteral("SELECT BANK_ID, BANK_NAME FROM BANK_ITEM ORDER BY BANK_ID"));
    bankBox = makeLookup(editPanel, "wwDBLookupCombo1", masterSource, "BANK_ID", CDS_BankItem, "BANK_ID",
                         {{QStringLiteral("BANK_ID"), QStringLiteral("銀行代碼"), 10},
                          {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱"), 24}});
    kindOfNoteGroup = noteKindGroup();
    // The date boxes are made ahead of the layout because dateBox also serves as firstTyped and
    // the other two share their rows with a calendar button.
    dateBox = dateEdit("DBEdit1", "RCVDATE");
    widgets::DBEdit* due = dateEdit("DBEdit8", "EXPDATE");
    widgets::DBEdit* planned = dateEdit("DBEdit9", "ADVDATE");
    firstTyped = dateBox;

    // Rows pair what belongs together, so that the page read row by row (the way Enter goes) takes
    // a cheque as it is copied from the paper: who gave it, the drawer's bank and account, the dates,
    // then the amount in its currency.
    int r = 0;
    // Two calls fill one row: the left cell passes r, the right one r++, which still hands over
    // the old value and then moves on. The receipt date and the cheque number thus share row 0 and
    // the customer starts row 1. A cell that is added or moved must keep this pairing, or two
    // boxes land in the same place.
    place(r, 0, QStringLiteral("收票日期"), inRow(editPanel, {dateBox, dateButton("SpeedButton5", "RCVDATE")}));
    place(r++, 1, QStringLiteral("支票號碼"), chequeNumberBox);
    // A customer's name runs long: its box takes the rest of the row, so the whole name shows.
    widgets::DBEdit* customerName = edit("DBEdit4", "CORP_NAME", QWIDGETSIZE_MAX, true);
    // QWIDGETSIZE_MAX is Qt's value for no upper limit, so the box can grow freely; the minimum
    // keeps the name readable when the window is narrow.
    customerName->setMinimumWidth(240);
    QWidget* customer = inRow(editPanel, {partyBox, customerName});
    // The cast relies on inRow arranging its widgets in a QBoxLayout. If that helper changes to
    // another kind of layout, this line must change with it.
    static_cast<QBoxLayout*>(customer->layout())->setStretchFactor(customerName, 1);
    place(r++, 0, QStringLiteral("客戶代號"), customer, 2);
    place(r, 0, QStringLiteral("銀行代碼"), inRow(editPanel, {bankBox, edit("DBEdit6", "BANK_NAME", 200, true)}));
    place(r++, 1, QStringLiteral("票面帳號"), edit("DBEdit7", "CUST_ACNT", 200));
    place(r, 0, QStringLiteral("到期日"), inRow(editPanel, {due, dateButton("SpeedButton3", "EXPDATE")}));
    place(r++, 1, QStringLiteral("預兌日"), inRow(editPanel, {planned, dateButton("SpeedButton4", "ADVDATE")}));
    // Of the money fields, the clerk enters the currency and the face amount; the rate here and
    // the local amount further down are read-only.
    place(r, 0, QStringLiteral("幣別"), inRow(editPanel, {currencyBox, edit("DBEdit11", "MONEY_RATE", 90, true)}));
    place(r++, 1, QStringLiteral("票面金額"), edit("DBEdit12", "AMT", 140));
    // Paired up, so that the whole cheque shows in its window at 1366×768 without scrolling.
    place(r, 0, QString(), flagRow(true));
    place(r++, 1, QStringLiteral("本幣金額"), edit("DBEdit13", "CURR_AMT", 140, true));
    place(r, 0, QString(), kindOfNoteGroup);
    place(r++, 1, QString(), stateGroup);
    place(r, 0, QStringLiteral("經辦人員"),
          inRow(editPanel, {employeeBox, edit("DBEdit21", "EMPLOYEE_NAME", 140, true)}));
    place(r++, 1, QStringLiteral("部門代號"), edit("DBEdit33", "DEPART_ID", 110));
    place(r, 0, QStringLiteral("對方科目"), inRow(editPanel, {contraAccountBox, Ed_ACID_TAR}));
    place(r++, 1, QStringLiteral("傳票號碼"), inRow(editPanel, {Ed_AccBillID, makeVoucherButton, openVoucherButton}));
    place(r++, 0, QStringLiteral("備註"), remarkMemo());
    // The boxes from here to the discount date show what later steps did with the cheque:
    // collection, endorsement, cashing and discounting. They are read-only, so that these traces
    // are not altered by hand.
    place(r, 0, QStringLiteral("托收日期"), edit("DBEdit25", "TRNDATE", 110, true));
    place(r++, 1, QStringLiteral("託收帳號"), edit("DBEdit26", "TRNACNT_ID", 140, true));
    place(r, 0, QStringLiteral("轉付廠商"), edit("DBEdit27", "TRNSUPP_CORP_ID", 140, true));
    place(r++, 1, QStringLiteral("轉付單號"), edit("DBEdit30", "CHKRCHG_ID", 160, true));
    place(r, 0, QStringLiteral("兌現日期"), edit("DBEdit28", "CHKCASH_DATE", 110, true));
    place(r++, 1, QStringLiteral("貼現日期"), edit("DBEdit31", "CHKRDIS_DATE", 110, true));
    place(r, 0, QStringLiteral("來源單號"),
          inRow(editPanel, {edit("DBEdit34", "SOURCE_TYPE", 40, true), edit("DBEdit35", "SOURCE_ID", 160, true)}));
    place(r++, 1, QStringLiteral("覆核"), Edit_Agree);
    // By now r is one past the last filled row. Giving that empty row the stretch lets it take the
    // spare height, which keeps the filled rows together at the top.
    page->setRowStretch(r, 1);
    // Comes after the last place call, because the path of the Enter key depends on where the
    // boxes lie.
    enterInReadingOrder();
}

void TFormChkRcv::CDS_DataMasterAfterOpen()
{
    TFormChequeRegister::CDS_DataMasterAfterOpen();
    // Set after the base has handled the opening, when the field is there to be hooked, and set
    // again with each opening.
    M("BANK_ID")->onValidate = [this](data::Field& f) { CDS_DataMasterBANK_IDValidate(f); };
}

void TFormChkRcv::CDS_DataMasterNewRecord()
{
    fillNewChequeDefaults(true);
}

void TFormChkRcv::CDS_DataMasterCHK_IDValidate(data::Field& field)
{
    // Only a new cheque is checked. An existing one would find its own number in the register and
    // be refused.
    if (CDS_DataMaster->state() != data::DataSetState::Insert)
        return;
    // One number is one cheque: every batch, return and receipt names a received cheque by it.
    refuseTakenNumber(field.asString());
}

void TFormChkRcv::refuseTakenNumber(const QString& number)
{
    // An empty holder means the number is free. The number's validator and the check before
    // posting both come through here, so the clerk reads the same text either way.
    if (const QString holder = chequeexport::chequeHolder(connection(), QStringLiteral("CHK_RCV"), number);
        !holder.isEmpty())
        refuse(cheques::takenChequeText(number.trimmed(), holder));
}

void TFormChkRcv::CDS_DataMasterBANK_IDValidate(data::Field& field)
{
    // An unknown bank code is not refused here; the name simply ends up empty. The name box is
    // read-only, so this is how a typed code gets its name.
    M("BANK_NAME")
        ->setAsString(
            connection()
                .scalar(QStringLiteral("SELECT FIRST 1 BANK_NAME FROM BANK_ITEM WHERE BANK_ID = ?"), {field.asString()})
                .toString());
}

void TFormChkRcv::CDS_DataMasterBeforePost()
{
    TFormChequeRegister::CDS_DataMasterBeforePost();
    checkBeforePost();
    // Another user may have stored the number since it was typed.
    if (CDS_DataMaster->state() == data::DataSetState::Insert)
        refuseTakenNumber(M("CHK_ID")->asString());
}

void TFormChkRcv::CDS_DataMasterBeforeEdit()
{
    TFormChequeRegister::CDS_DataMasterBeforeEdit();
    const QString number = M("CHK_ID")->asString();
    // The stored row is preferred to the loaded one, because a batch may have taken the cheque
    // since the list was read. A cheque loaded as "0" but stored as "1" is refused, for instance.
    // Without a stored row, the loaded values decide.
    const auto row = cheques::stored(connection(), QStringLiteral("CHK_RCV"), number);
    if ((row ? row->state : M("CHK_TYPE")->asString()) != cheques::kInHand)
        refuse(QStringLiteral("票據非庫存票,不可修改..!"));
    // Asked after the state, so this text only appears for a cheque that still counts as in hand.
    if (const QString held = heldByDocument(number); !held.isEmpty())
        refuse(held);
    // A filled source means the cheque belongs to a receipt, and changing it here would make the
    // two disagree.
    if (!(row ? row->sourceId : M("SOURCE_ID")->asString()).isEmpty())
        refuse(QStringLiteral("收款沖帳關聯支票不可修改.."));
    // Gets the row already read above, which may be empty, so that its checks rest on the same
    // reading as the ones before.
    refuseApprovedAndKeepNumber(row);
}

TALLYVO_REGISTER_FORM(TFormChkRcv);

} // namespace finance
