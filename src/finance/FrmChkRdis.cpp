/*
 * Runs the entry form for a batch of cheques discounted at a bank and works out what the bank
 * keeps as interest. The bill kind lists the columns, and the cheque entry says which values of a
 * cheque are copied into a line. The clerk types the payout; CalcBillTotal derives its local
 * amount and the interest from it, and refuseEmptyDocument repeats that calculation before it
 * tests the figures. The expense account's name is plain text rather than a bound field, so
 * refreshDisplay has to set it whenever the account or the record changes.
 */
#include "finance/FrmChkRdis.h"

#include "core/Globals.h"
#include "core/Rounding.h"
#include "core/document/DocumentKind.h"
#include "finance/rules/ChequeBatch.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QMap>

namespace finance {

namespace {

// Splits on single spaces and keeps empty parts. A list broken over several literals therefore
// needs the space inside the quotes: without it the last name of one literal and the first of the
// next would become one unknown column, and a doubled space would add an empty name.
QStringList names(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '));
}

// Built on the first call and then shared: the registration below and the form's constructor both
// get this one object, so the menu and the form cannot describe the batch differently.
const document::BillKind& discountKind()
{
    static const document::BillKind kind{
        .kindCode = QStringLiteral("CD"),
        .name = QStringLiteral("應收票據貼現"),
        .stem = QStringLiteral("CHKRDIS"),
        .menuTitle = QStringLiteral("59<應收票據貼現>"),
        .masterColumns = names("MASTERBILLID BILL_DATE ACNT_ID EMPLOYEE_ID EMPLOYEE_NAME TOTAL_COUNT TOTAL_AMOUNT "
                               "TOTAL_CURRAMT NOTE IN_ACNT_ID IN_MONEY_ID IN_MONEY_RATE IN_AMT IN_CURR_AMT DEPART_ID "
                               "DEF_AMT DEF_RATE DEF_CURR_AMT ACID_EXPENSES AGREE_YN CHG_DATETIME CHG_USER CHG_HOST "
                               "CR_DATETIME CR_USER CR_HOST WUID"),
        .lineColumns = names("MASTERBILLID CHK_ID EXPDATE ADVDATE AMT MONEY_ID MONEY_RATE CURR_AMT CUST_CORP_ID "
                             "CUST_CORP_NAME BANK_NAME CUST_ACNT BILL_DATE ACNT_ID REMARK IN_ACNT_ID OLD_CHKTYPE "
                             "CHG_DATE KEYINTIME"),
        .lineGrid =
            {{.field = QStringLiteral("RECNO"), .caption = QStringLiteral("序"), .width = 32, .readOnly = true},
             {.field = QStringLiteral("CHK_ID"), .caption = QStringLiteral("票據號碼"), .width = 120},
             {.field = QStringLiteral("EXPDATE"), .caption = QStringLiteral("到期日期"), .width = 90, .readOnly = true},
             {.field = QStringLiteral("MONEY_ID"), .caption = QStringLiteral("幣別"), .width = 50, .readOnly = true},
             {.field = QStringLiteral("AMT"), .caption = QStringLiteral("票據面額"), .width = 90, .readOnly = true},
             {.field = QStringLiteral("CURR_AMT"),
              .caption = QStringLiteral("本幣金額"),
              .width = 90,
              .readOnly = true},
             {.field = QStringLiteral("BANK_NAME"),
              .caption = QStringLiteral("銀行名稱"),
              .width = 120,
              .readOnly = true},
             {.field = QStringLiteral("CUST_ACNT"),
              .caption = QStringLiteral("票面帳號"),
              .width = 110,
              .readOnly = true},
             {.field = QStringLiteral("CUST_CORP_NAME"),
              .caption = QStringLiteral("客戶名稱"),
              .width = 140,
              .readOnly = true}},
        .browseColumns = names("MASTERBILLID BILL_DATE ACNT_ID EMPLOYEE_NAME TOTAL_COUNT TOTAL_AMOUNT TOTAL_CURRAMT "
                               "IN_AMT DEF_AMT AGREE_YN NOTE"),
        .makesVoucher = true,
        .oneVoucher = true,
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(discountKind);

// In each pair the line's column comes first and the cheque's column second. Most share a name;
// the three added after the loop do not, so CORP_ID of the cheque lands in CUST_CORP_ID of the
// line. OLD_CHKTYPE keeps the type the cheque had when it was entered, which the line could not
// tell once the type changes.
ChequeEntry discountEntry()
{
    const QString wrong = QStringLiteral("支票號碼錯誤...!");
    QList<std::pair<QString, QString>> copies;
    for (const char* c : {"EXPDATE", "ADVDATE", "AMT", "MONEY_ID", "MONEY_RATE", "CURR_AMT", "BANK_NAME", "CUST_ACNT"})
        copies.append({QString::fromLatin1(c), QString::fromLatin1(c)});
    copies.append({QStringLiteral("CUST_CORP_NAME"), QStringLiteral("CORP_NAME")});
    copies.append({QStringLiteral("CUST_CORP_ID"), QStringLiteral("CORP_ID")});
    copies.append({QStringLiteral("OLD_CHKTYPE"), QStringLiteral("CHK_TYPE")});
    return {wrong, wrong, copies};
}

/// The doubles a clerk compares are sums of typed amounts: their last bits say nothing.
bool sameAmount(double a, double b)
{
    // Both sides are rounded before the comparison, so 0.1 + 0.2 equals 0.3 here although the
    // plain doubles differ.
    return core::RoundNum(a, 6) == core::RoundNum(b, 6);
}

} // namespace

TFormChkRdis::TFormChkRdis(QWidget* owner) : TFormChkBatch(owner, discountKind(), batches::discount(), discountEntry())
{
    // The account list has to exist before the expense box further down, which is handed it as its
    // source of choices.
    CDS_Accounts = accountPickList(this, &connection());
    QWidget* header = HeaderLayout->parentWidget();
    m_account = accountBoxes("wwDBLookupCombo1", "ACNT_ID", "Ed_ACNT_NO", "Ed_BANK_NAME");
    m_payout = accountBoxes("wwDBLookupCombo3", "IN_ACNT_ID", "Ed_IN_ACNT_NO", "Ed_IN_BANK_NAME");
    // The public members name the same widgets that m_account and m_payout hold. refreshDisplay
    // works through those two structures, so replacing a widget means changing both places.
    discountAccountBox = m_account.combo;
    Ed_ACNT_NO = m_account.number;
    Ed_BANK_NAME = m_account.bank;
    payoutAccountBox = m_payout.combo;
    Ed_IN_ACNT_NO = m_payout.number;
    Ed_IN_BANK_NAME = m_payout.bank;
    expenseAccountBox = makeLookup(header, "wwDBLookupCombo4", masterSource, "ACID_EXPENSES", CDS_Accounts,
                                   "ACCOUNT_ID", accountColumns());
    Ed_ACID_EXPENSES = new QLineEdit(header);
    Ed_ACID_EXPENSES->setObjectName(QStringLiteral("Ed_ACID_EXPENSES"));
    Ed_ACID_EXPENSES->setReadOnly(true);
    Ed_ACID_EXPENSES->setFocusPolicy(Qt::NoFocus);
    headerRow(1, 0, QStringLiteral("貼現帳戶"), inRow(header, {discountAccountBox, Ed_ACNT_NO, Ed_BANK_NAME}), 3);
    headerRow(2, 0, QStringLiteral("撥入帳戶"), inRow(header, {payoutAccountBox, Ed_IN_ACNT_NO, Ed_IN_BANK_NAME}), 3);
    headerRow(3, 0, QStringLiteral("撥入金額"), masterBox("DBEditInAmt", "IN_AMT", 110));
    headerRow(3, 2, QStringLiteral("利息費用"), masterBox("DBEditDefAmt", "DEF_AMT", 110, true));
    headerRow(4, 0, QStringLiteral("費用科目"), inRow(header, {expenseAccountBox, Ed_ACID_EXPENSES}), 3);
    headerRow(5, 0, QStringLiteral("備註"), masterBox("DBMemoNote", "NOTE", 0), 5);
    addTotals("PanelTotals1", {{"TOTAL_COUNT", QStringLiteral("張數")},
                               {"TOTAL_AMOUNT", QStringLiteral("票面合計")},
                               {"TOTAL_CURRAMT", QStringLiteral("本幣金額")}});
}

// Each entry gives the field, the query that must find a row, the message if it does not, and the
// fields that take the query's columns. The ACNT_ID query returns the account itself, which is how
// the typed account reaches IN_ACNT_ID. A currency stored without a rate counts as rate 1 through
// COALESCE.
QList<document::TFormBill::HeaderCheck> TFormChkRdis::headerChecks() const
{
    return TFormChkBatch::headerChecks() +
           QList<HeaderCheck>{
               // The payout account follows the discount account; the clerk may pick another after.
               {QStringLiteral("ACNT_ID"),
                QStringLiteral("SELECT FIRST 1 ACNT_ID FROM BANK_ACCOUNT WHERE ACNT_ID = ?"),
                QStringLiteral("銀行帳號不存在..!"),
                {QStringLiteral("IN_ACNT_ID")}},
               bankAccountCheck(QStringLiteral("IN_ACNT_ID")),
               {QStringLiteral("IN_MONEY_ID"),
                QStringLiteral("SELECT FIRST 1 COALESCE(MONEY_RATE, 1) FROM MONEY_ITEM WHERE MONEY_ID = ?"),
                QStringLiteral("幣別代號未設定..!"),
                {QStringLiteral("IN_MONEY_RATE")}},
               // The interest is booked to it: an account the books lack would make a voucher of nothing.
               ledgerAccountCheck(QStringLiteral("ACID_EXPENSES"), QStringLiteral("費用科目"))};
}

// The payout and its rate must be positive. The local amount is their product, computed in
// CalcBillTotal, so it needs no sign rule of its own.
QList<core::AmountRule> TFormChkRdis::amountRules() const
{
    using core::AmountKind;
    return {{"IN_AMT", QStringLiteral("撥入金額"), AmountKind::Positive},
            {"IN_MONEY_RATE", QStringLiteral("撥入匯率"), AmountKind::Positive},
            {"IN_CURR_AMT", QStringLiteral("撥入本幣額"), AmountKind::Any}};
}

QString TFormChkRdis::listCaption(const QString& field) const
{
    static const QMap<QString, QString> captions{{QStringLiteral("MASTERBILLID"), QStringLiteral("貼現單號")},
                                                 {QStringLiteral("BILL_DATE"), QStringLiteral("貼現日期")},
                                                 {QStringLiteral("ACNT_ID"), QStringLiteral("貼現帳戶")},
                                                 {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("承辦人員")},
                                                 {QStringLiteral("TOTAL_COUNT"), QStringLiteral("張數")},
                                                 {QStringLiteral("TOTAL_AMOUNT"), QStringLiteral("票面合計")},
                                                 {QStringLiteral("TOTAL_CURRAMT"), QStringLiteral("本幣金額")},
                                                 {QStringLiteral("IN_AMT"), QStringLiteral("撥入金額")},
                                                 {QStringLiteral("DEF_AMT"), QStringLiteral("利息費用")}};
    // Columns without a caption of their own here, such as AGREE_YN and NOTE, fall back to the
    // batch's caption.
    return captions.value(field, TFormChkBatch::listCaption(field));
}

// The field handlers are attached each time the master opens. CalcBillTotal writes other fields
// but not IN_AMT, so the payout's handler does not call itself.
void TFormChkRdis::CDS_DataMasterAfterOpen()
{
    TFormChkBatch::CDS_DataMasterAfterOpen();
    M("IN_AMT")->onChange = [this](data::Field&) { CalcBillTotal(); };
    M("ACID_EXPENSES")->onChange = [this](data::Field&) { refreshDisplay(); };
}

// A new batch starts with a payout of 0, which refuseEmptyDocument rejects, so the clerk has to
// type one before the batch can be saved.
void TFormChkRdis::CDS_DataMasterNewRecord()
{
    TFormChkBatch::CDS_DataMasterNewRecord();
    M("IN_AMT")->setAsFloat(0);
    M("IN_MONEY_ID")->setAsString(core::sIn_money_id);
    M("IN_CURR_AMT")->setAsFloat(0);
    M("DEF_RATE")->setAsFloat(1);
    M("DEF_AMT")->setAsFloat(0);
    M("DEF_CURR_AMT")->setAsFloat(0);
}

// The base call comes first because the interest is taken from its totals. Example: cheques of
// 1000 worth 31000 locally, paid out as 980 at a rate of 31.5, give a local payout of 30870,
// interest of 20 and local interest of 130. While browsing nothing is written, since the record is
// only being shown.
void TFormChkRdis::CalcBillTotal()
{
    TFormChkBatch::CalcBillTotal();
    if (browsing())
        return;
    const double payout = M("IN_AMT")->asFloat();
    const double local = payout * M("IN_MONEY_RATE")->asFloat();
    M("IN_CURR_AMT")->setAsFloat(local);
    M("DEF_AMT")->setAsFloat(M("TOTAL_AMOUNT")->asFloat() - payout);
    M("DEF_CURR_AMT")->setAsFloat(M("TOTAL_CURRAMT")->asFloat() - local);
}

void TFormChkRdis::refuseEmptyDocument()
{
    // Calculated afresh, so the tests below read figures that match the current lines, payout and
    // rate.
    CalcBillTotal();
    const double payout = M("IN_AMT")->asFloat();
    if (payout == 0)
        refuse(QStringLiteral("撥入金額不可等於 0.!"));
    // A payout that cannot stand is refused as such, before what it would leave as interest.
    checkAmounts();
    // A payout equal to the face total is allowed. The second test keeps a difference in the last
    // bits of a double from refusing it.
    if (payout > M("TOTAL_AMOUNT")->asFloat() && !sameAmount(payout, M("TOTAL_AMOUNT")->asFloat()))
        refuse(QStringLiteral("撥入金額不可大於票面金額.!"));
    // The local amounts are compared, not the face amounts, because a difference in rate alone
    // also has to be booked. A face of 1000 worth 31000, paid out in full at 30.5, brings 30500
    // and leaves 500 that needs an account.
    if (!sameAmount(M("TOTAL_CURRAMT")->asFloat(), M("IN_CURR_AMT")->asFloat()) &&
        M("ACID_EXPENSES")->asString().trimmed().isEmpty())
        refuse(QStringLiteral("請指定利息費用科目.!"));
    TFormChkBatch::refuseEmptyDocument();
}

void TFormChkRdis::refreshDisplay()
{
    showAccount(m_account, "ACNT_ID");
    showAccount(m_payout, "IN_ACNT_ID");
    // With no record to read, the name is cleared instead of keeping that of the record shown
    // before.
    const bool shown = CDS_DataMaster->active() && !CDS_DataMaster->isEmpty();
    Ed_ACID_EXPENSES->setText(shown ? accountName(connection(), M("ACID_EXPENSES")->asString()) : QString());
}

TALLYVO_REGISTER_FORM(TFormChkRdis);

} // namespace finance
