/*
 * Entry form for the cheques the company issues, kept in CHK_PAY, as a layer over the shared
 * cheque register form. A definition record gives the base its table, columns, captions, states
 * and messages, and the constructor adds the bank account look-up and the number button and lays
 * out the page. The cheque holds only the account code, so the account's number and bank are read
 * again whenever the master changes. A cheque number is checked against the other records when it
 * is entered and once more before the post, with KEYINTIME telling one record from another.
 */
#include "finance/FrmChkPay.h"

#include "finance/rules/Cheques.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataControls.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

namespace finance {

namespace {

// Describes the table for the base form. The grid list picks from the columns declared here, so a
// field added to the grid needs its entry and caption in the column table too.
ChequeRegisterDef issuedDef()
{
    const char* const c[][2] = {{"CHK_ID", "支票號碼"},        {"RCVDATE", "開票日期"},
                                {"EXPDATE", "到期日期"},       {"ADVDATE", "預兌日期"},
                                {"CORP_ID", "公司代號"},       {"CORP_NAME", "公司名稱"},
                                {"CHKTITLE", "支票抬頭"},      {"ACNT_ID", "開立帳戶"},
                                {"MONEY_ID", "幣別"},          {"MONEY_RATE", "幣別匯率"},
                                {"AMT", "票面金額"},           {"CURR_AMT", "本幣金額"},
                                {"TITLE_YN", "抬頭"},          {"BACK_YN", "背書"},
                                {"DRAW_YN", "劃線"},           {"EMPLOYEE_ID", "經辦人員"},
                                {"EMPLOYEE_NAME", "人員姓名"}, {"CHK_TYPE", "支票狀況"},
                                {"CHG_DATE", "異動日期"},      {"KEYINTIME", "輸入時間"},
                                {"DEPART_ID", "部門代號"},     {"SOURCE_TYPE", "來源單別"},
                                {"SOURCE_ID", "來源單號"},     {"ACID_TAR", "對方科目"},
                                {"AGREE_YN", "覆核"},          {"REMARK", "備註"}};
    QList<QPair<QString, QString>> columns;
    // Captions hold Chinese text and must be read as UTF-8; as Latin-1 they would come out
    // garbled. The field names are plain ASCII. Audit columns and WUID follow in the order
    // appended.
    for (const auto& [field, caption] : c)
        columns.append({QString::fromLatin1(field), QString::fromUtf8(caption)});
    ui::text::appendAuditColumns(columns);
    columns.append({QStringLiteral("WUID"), QStringLiteral("WUID")});
    return {
        .table = QStringLiteral("CHK_PAY"),
        .columns = columns,
        .grid = {QStringLiteral("CHK_ID"), QStringLiteral("RCVDATE"), QStringLiteral("EXPDATE"),
                 QStringLiteral("ADVDATE"), QStringLiteral("ACNT_ID"), QStringLiteral("CORP_ID"),
                 QStringLiteral("CORP_NAME"), QStringLiteral("CHKTITLE"), QStringLiteral("AMT"),
                 QStringLiteral("CURR_AMT"), QStringLiteral("CHK_TYPE"), QStringLiteral("AGREE_YN"),
                 QStringLiteral("SOURCE_ID"), QStringLiteral("REMARK")},
        .stateCodes = cheques::issuedStateCodes(),
        .stateCaptions = cheques::issuedStateCaptions(),
        .partyTable = QStringLiteral("SUPPLIER"),
        .partyRefusal = QStringLiteral("廠商代號錯誤..!"),
        .sourceWording = QStringLiteral("付款單"),
        .notInHandOnDelete = QStringLiteral("支票已兌現不可刪除..!"),
        .deleteQuestion = ui::text::removeRecord,
    };
}

} // namespace

TFormChkPay::TFormChkPay(QWidget* owner) : TFormChequeRegister(owner, issuedDef())
{
    // The look-up below takes this list, so it is made first. It also brings each account's number
    // and bank, to help the user choose.
    CDS_BankAccount =
        makePickList(this, DSP_Master->connection(), "CDS_BankAccount",
                     QStringLiteral("SELECT ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME FROM BANK_ACCOUNT ORDER BY "
                                    "ACNT_ID"));
    bankAccountBox = makeLookup(editPanel, "wwDBLookupCombo1", masterSource, "ACNT_ID", CDS_BankAccount, "ACNT_ID",
                                {{QStringLiteral("ACNT_ID"), QStringLiteral("帳戶代號"), 10},
                                 {QStringLiteral("ACNT_NAME"), QStringLiteral("帳戶名稱"), 16},
                                 {QStringLiteral("ACNT_NO"), QStringLiteral("帳號"), 14},
                                 {QStringLiteral("BANK_ID"), QStringLiteral("銀行代號"), 8},
                                 {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱"), 16}});
    // These two boxes are tied to no field of the cheque; masterChanged fills and clears them.
    Ed_ACNT_NO = displayBox("Ed_ACNT_NO", 180);
    Ed_BANK_NAME = displayBox("Ed_BANK_NAME", 200);
    nextNumberButton = button("SpeedButton6", QStringLiteral("取號"), QStringLiteral("取號"));
    onClick(nextNumberButton, [this] { takeNextNumber(); });

    dateBox = dateEdit("DBEdit1", "RCVDATE");
    widgets::DBEdit* due = dateEdit("DBEdit8", "EXPDATE");
    widgets::DBEdit* planned = dateEdit("DBEdit9", "ADVDATE");
    // The account is the first box to fill in, as takeNextNumber works out the cheque number from
    // it.
    firstTyped = bankAccountBox;

    // r moves on only in the calls that say r++, so a call with plain r shares its row with the
    // next one. The account and its number both land in row 0, the cheque number and issue date
    // both in row 1. A new pair must keep this pattern or boxes will overlap.
    int r = 0;
    place(r, 0, QStringLiteral("開立帳戶"), inRow(editPanel, {bankAccountBox, Ed_BANK_NAME}));
    place(r++, 1, QStringLiteral("帳號"), Ed_ACNT_NO);
    place(r, 0, QStringLiteral("支票號碼"), inRow(editPanel, {chequeNumberBox, nextNumberButton}));
    place(r++, 1, QStringLiteral("開票日期"), inRow(editPanel, {dateBox, dateButton("SpeedButton5", "RCVDATE")}));
    place(r, 0, QStringLiteral("公司代號"), inRow(editPanel, {partyBox, edit("DBEdit4", "CORP_NAME", 240, true)}));
    place(r++, 1, QStringLiteral("到期日期"), inRow(editPanel, {due, dateButton("SpeedButton3", "EXPDATE")}));
    place(r, 0, QStringLiteral("支票抬頭"), edit("DBEdit7", "CHKTITLE", 300));
    place(r++, 1, QStringLiteral("預兌日期"), inRow(editPanel, {planned, dateButton("SpeedButton4", "ADVDATE")}));
    place(r, 0, QStringLiteral("幣別"), inRow(editPanel, {currencyBox, edit("DBEdit11", "MONEY_RATE", 90, true)}));
    place(r++, 1, QStringLiteral("票面金額"), edit("DBEdit12", "AMT", 140));
    place(r, 0, QString(), flagRow(false));
    place(r++, 1, QStringLiteral("本幣金額"), edit("DBEdit13", "CURR_AMT", 140, true));
    place(r, 0, QStringLiteral("經辦人員"),
          inRow(editPanel, {employeeBox, edit("DBEdit21", "EMPLOYEE_NAME", 140, true)}));
    place(r++, 1, QStringLiteral("部門代號"), edit("DBEdit33", "DEPART_ID", 110));
    place(r, 0, QStringLiteral("對方科目"), inRow(editPanel, {contraAccountBox, Ed_ACID_TAR}));
    place(r++, 1, QStringLiteral("傳票號碼"), inRow(editPanel, {Ed_AccBillID, makeVoucherButton, openVoucherButton}));
    place(r++, 0, QStringLiteral("備註"), remarkMemo());
    place(r++, 0, QString(), stateGroup);
    place(r, 0, QStringLiteral("異動日期"), edit("DBEdit20", "CHG_DATE", 110, true));
    place(r++, 1, QStringLiteral("覆核"), Edit_Agree);
    place(r++, 0, QStringLiteral("來源單號"),
          inRow(editPanel, {edit("DBEdit34", "SOURCE_TYPE", 40, true), edit("DBEdit35", "SOURCE_ID", 160, true)}));
    // r is 12 here, one past the last row used, so spare height gathers below the boxes instead of
    // spreading between them.
    page->setRowStretch(r, 1);
    enterInReadingOrder();
}

// Runs after the shared defaults and starts both dates at today. The cashing batch compares
// ADVDATE with its own date, so a cheque left at this default falls due for batches dated from
// that same day on.
void TFormChkPay::CDS_DataMasterNewRecord()
{
    fillNewChequeDefaults(true);
    M("EXPDATE")->setAsString(today());
    M("ADVDATE")->setAsString(today());
}

// Both texts start empty, so having no record, or an account code that is not found, clears the
// boxes instead of leaving the previous cheque's account on show. The field is read only when
// there is a record. Each call with a record costs one query.
void TFormChkPay::masterChanged()
{
    const bool shown = CDS_DataMaster->active() && !CDS_DataMaster->isEmpty();
    QString number, bank;
    if (shown) {
        db::Query q(connection(),
                    QStringLiteral("SELECT FIRST 1 ACNT_NO, BANK_NAME FROM BANK_ACCOUNT WHERE ACNT_ID = ?"));
        q.bind(0, M("ACNT_ID")->asString());
        q.open();
        if (q.next()) {
            number = q.asString(0);
            bank = q.asString(1);
        }
    }
    Ed_ACNT_NO->setText(number);
    Ed_BANK_NAME->setText(bank);
    TFormChequeRegister::masterChanged();
}

// Returns an empty string when the number is free, otherwise the message naming the entry time of
// the record that holds it. The record's own KEYINTIME is excluded, so a stored cheque does not
// clash with itself: editing the one entered at K1 finds nothing, while a new one entered at K2
// with the same number is told of K1. IS DISTINCT FROM also catches a row whose KEYINTIME is null,
// which a plain <> would pass over.
QString TFormChkPay::numberTaken(const QString& number) const
{
    db::Query q(connection(), QStringLiteral("SELECT FIRST 1 KEYINTIME FROM CHK_PAY WHERE CHK_ID = ? AND KEYINTIME IS "
                                             "DISTINCT FROM ?"));
    q.bind(0, number);
    q.bind(1, M("KEYINTIME")->asString());
    q.open();
    if (!q.next())
        return {};
    return number + QStringLiteral("代號已在輸入時間◤") + q.asString(0) + QStringLiteral("◢使用..!");
}

// Refuses a used number at the field itself, before the rest of the cheque is filled in.
void TFormChkPay::CDS_DataMasterCHK_IDValidate(data::Field& field)
{
    if (const QString taken = numberTaken(field.asString()); !taken.isEmpty())
        refuse(taken);
}

void TFormChkPay::takeNextNumber()
{
    // A stored cheque keeps its number: the batch and return rows follow it by that number.
    if (!CDS_DataMaster->active() || CDS_DataMaster->state() != data::DataSetState::Insert)
        return;
    // The proposal carries either a refusal or a number, so the refusal must be looked at before
    // the number is used.
    const cheques::Proposal p = cheques::nextChequeNumber(connection(), M("ACNT_ID")->asString());
    if (!p.refusal.isEmpty())
        refuse(p.refusal);
    M("CHK_ID")->setAsString(p.number);
}

// The number is looked up again because another user may have stored the same one since it was
// entered here. The shared checks come first, and a refusal at any step stops the post.
void TFormChkPay::CDS_DataMasterBeforePost()
{
    TFormChequeRegister::CDS_DataMasterBeforePost();
    checkBeforePost();
    if (const QString taken = numberTaken(M("CHK_ID")->asString()); !taken.isEmpty())
        refuse(taken);
}

// The decision rests on the row as stored under this number, not on the copy in the form, which
// may be older than an approval made elsewhere.
void TFormChkPay::CDS_DataMasterBeforeEdit()
{
    TFormChequeRegister::CDS_DataMasterBeforeEdit();
    refuseApprovedAndKeepNumber(cheques::stored(connection(), QStringLiteral("CHK_PAY"), M("CHK_ID")->asString()));
}

// An empty result means the voucher may be made. A cheque with a source document is turned down,
// since its message says that settlement imports need no further voucher.
QString TFormChkPay::makeVoucherRefusal() const
{
    return M("SOURCE_ID")->asString().isEmpty() ? QString() : QStringLiteral("沖帳匯入,不需再拋轉傳票..!");
}

// Goes by the voucher number shown in the box; spaces alone count as no voucher, and an empty
// result lets the voucher be opened.
QString TFormChkPay::openVoucherRefusal() const
{
    return Ed_AccBillID->text().trimmed().isEmpty() ? QStringLiteral("無相關聯傳票..!") : QString();
}

TALLYVO_REGISTER_FORM(TFormChkPay);

} // namespace finance
