/*
 * Maintains the list of bank accounts: bankAccountDef() describes the table to the code-list base
 * form, and the constructor adds the remaining controls by hand. Opening the data hooks rules onto
 * the fields, so that a typed bank code fills in the bank's name, a typed last cheque number sets
 * the number length and a typed opening balance moves the current one. masterChanged() refills the
 * ledger account names when the data source reports a change. The two buttons work in opposite
 * states: the balance reset needs the list at rest, the date picker a row being edited.
 */
#include "finance/FrmBankAccount.h"

#include "core/FrmGetDate.h"
#include "core/Globals.h"
#include "core/Rounding.h"
#include "finance/rules/BankBalance.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldRounding.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

namespace finance {

namespace {

// Only ACNT_ID and ACNT_NAME are listed under edits; the constructor builds the other input
// controls itself. RPT_FILE, EXPORT_FILE, PAGE_NOWCODE and NOTE are columns of the table but are
// left out of the grid. The grid in turn names the four CR_ and CHG_ fields, which are not among
// the columns listed here. A new column has to be added to each list in which it should appear.
core::CodeListDef bankAccountDef()
{
    // Field names are plain ASCII, so Latin-1 reads them correctly; the captions are Chinese and
    // must go through fromUtf8, or they would show as garbage.
    const auto c = [](const char* field, const char* caption, const char* format = "") {
        return core::CodeListColumn{QString::fromLatin1(field), QString::fromUtf8(caption),
                                    QString::fromLatin1(format)};
    };
    return {
        .table = QStringLiteral("BANK_ACCOUNT"),
        .columns = {c("ACNT_ID", "帳戶編號"),
                    c("ACNT_NAME", "帳戶名稱"),
                    c("BANK_ID", "銀行代號"),
                    c("BANK_NAME", "銀行名稱"),
                    c("ACNT_NO", "帳號"),
                    c("ACNT_CLASS", "帳戶類別"),
                    c("CON_PHONE", "聯絡電話"),
                    c("CON_PEOPLE", "聯絡人員"),
                    c("OPEN_DATE", "開戶日期"),
                    c("MONEY_ID", "幣別"),
                    c("BEFORE_AMT", "期初餘額"),
                    c("SAFE_AMT", "安全餘額"),
                    c("NOW_AMT", "現有餘額"),
                    c("ACID_CASHINBANK", "存款科目"),
                    c("ACID_BANKLOAN", "借款科目"),
                    c("RPT_FILE", "支票套表"),
                    c("EXPORT_FILE", "輸出檔名"),
                    c("PAGE_LEADCODE", "支票字軌"),
                    c("PAGE_INICODE", "起始編號"),
                    c("PAGE_ENDCODE", "終止編號"),
                    c("PAGE_NOWCODE", "開立編號"),
                    c("PAGE_LENGTH", "號碼長度"),
                    c("NOTE", "備註")},
        .edits = {QStringLiteral("ACNT_ID"), QStringLiteral("ACNT_NAME")},
        .grid = {QStringLiteral("ACNT_ID"),       QStringLiteral("ACNT_NAME"),       QStringLiteral("BANK_ID"),
                 QStringLiteral("BANK_NAME"),     QStringLiteral("ACNT_NO"),         QStringLiteral("ACNT_CLASS"),
                 QStringLiteral("MONEY_ID"),      QStringLiteral("BEFORE_AMT"),      QStringLiteral("SAFE_AMT"),
                 QStringLiteral("NOW_AMT"),       QStringLiteral("ACID_CASHINBANK"), QStringLiteral("ACID_BANKLOAN"),
                 QStringLiteral("PAGE_LEADCODE"), QStringLiteral("PAGE_INICODE"),    QStringLiteral("PAGE_ENDCODE"),
                 QStringLiteral("PAGE_LENGTH"),   QStringLiteral("CON_PHONE"),       QStringLiteral("CON_PEOPLE"),
                 QStringLiteral("OPEN_DATE"),     QStringLiteral("CR_DATETIME"),     QStringLiteral("CR_USER"),
                 QStringLiteral("CHG_DATETIME"),  QStringLiteral("CHG_USER")},
    };
}

// The parent owns the button, so callers keep a plain pointer and do not delete it. The click is
// connected by the caller.
QToolButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

// Makes a box that shows the name belonging to a code. It refuses both typing and focus, so the
// keyboard passes it by; its text is set by masterChanged().
QLineEdit* nameBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMinimumWidth(200);
    return e;
}

} // namespace

TFormBankAccount::TFormBankAccount(QWidget* owner) : TFormCodeList(owner, bankAccountDef())
{
    // The base constructor has already run at this point, so its button, editPanel, masterSource
    // and DSP_Master can be used from here on.
    SBtnCopy->setEnabled(false);
    db::Connection* conn = DSP_Master->connection();
    // The pick lists are made before the lookups because makeLookup() is handed the list it
    // offers.
    CDS_BankItem = makePickList(this, conn, "CDS_BankItem",
                                QStringLiteral("SELECT BANK_ID, BANK_NAME FROM BANK_ITEM ORDER BY BANK_ID"));
    CDS_MoneyItem =
        makePickList(this, conn, "CDS_MoneyItem",
                     QStringLiteral("SELECT MONEY_ID, MONEY_NAME, MONEY_RATE FROM MONEY_ITEM ORDER BY MONEY_ID"));
    // One list of ledger accounts serves both the deposit and the loan lookup.
    CDS_Accounts = accountPickList(this, conn);

    // The lookup writes the chosen BANK_ID into the account row. The bank's name is a column of
    // its own, which CDS_DataMasterBANK_IDValidate() fills in.
    bankBox = makeLookup(editPanel, "wwDBLookupCombo1", masterSource, "BANK_ID", CDS_BankItem, "BANK_ID",
                         {{QStringLiteral("BANK_ID"), QStringLiteral("銀行代碼"), 12},
                          {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱"), 30}});
    currencyBox = makeLookup(editPanel, "wwDBLookupCombo2", masterSource, "MONEY_ID", CDS_MoneyItem, "MONEY_ID",
                             {{QStringLiteral("MONEY_ID"), QStringLiteral("幣別代號"), 10},
                              {QStringLiteral("MONEY_NAME"), QStringLiteral("幣別名稱"), 20}});
    depositAccountBox = makeLookup(editPanel, "wwDBLookupCombo3", masterSource, "ACID_CASHINBANK", CDS_Accounts,
                                   "ACCOUNT_ID", accountColumns());
    loanAccountBox = makeLookup(editPanel, "wwDBLookupCombo4", masterSource, "ACID_BANKLOAN", CDS_Accounts,
                                "ACCOUNT_ID", accountColumns());

    accountClassBox = new widgets::DBComboBox(editPanel);
    accountClassBox->setObjectName(QStringLiteral("DBComboBox1"));
    accountClassBox->setDataSource(masterSource);
    accountClassBox->setDataField(QStringLiteral("ACNT_CLASS"));
    accountClassBox->addItems({QStringLiteral("活期存款"), QStringLiteral("活期儲蓄"), QStringLiteral("定期存款"),
                               QStringLiteral("支票存款"), QStringLiteral("其他")});
    accountClassBox->setMinimumWidth(140);

    // BANK_NAME is written by the check on BANK_ID, so its box takes neither typing nor focus; a
    // name typed here could disagree with the code.
    widgets::DBEdit* bankName = edit("DBEdit4", "BANK_NAME", 260);
    bankName->setReadOnly(true);
    bankName->setFocusPolicy(Qt::NoFocus);
    // The current balance is a derived figure: it changes through the opening balance or the reset
    // button, not by typing.
    balanceEdit = edit("DBEdit10", "NOW_AMT", 140);
    balanceEdit->setReadOnly(true);
    balanceEdit->setFocusPolicy(Qt::NoFocus);
    widgets::DBEdit* openDate = edit("DBEdit9", "OPEN_DATE", 110);
    widgets::DBEdit* leadCode = edit("DBEdit14", "PAGE_LEADCODE", 100);
    leadCode->setUpperCase(true);

    resetBalanceButton = button(editPanel, "SpeedButton3", QStringLiteral("重置"), QStringLiteral("現有餘額重置"));
    openDateButton = button(editPanel, "SpeedButton5", QStringLiteral("..."), QStringLiteral("日期選擇"));
    // The handlers run inside ui::guard because both can end in a refusal or an error, for
    // instance when CheckRight() denies the reset.
    connect(resetBalanceButton, &QToolButton::clicked, this, ui::guard([this] { resetBalance(); }));
    connect(openDateButton, &QToolButton::clicked, this, ui::guard([this] { pickOpenDate(); }));
    Ed_ACID_CASHINBANK = nameBox(editPanel, "Ed_ACID_CASHINBANK");
    Ed_ACID_BANKLOAN = nameBox(editPanel, "Ed_ACID_BANKLOAN");

    // The cast is unchecked: it relies on the base form having given editPanel a QFormLayout. If
    // the base changes its layout class, this line must change with it.
    auto* form = static_cast<QFormLayout*>(editPanel->layout());
    // Some edits are made above and others inside these row calls, so the order of creation does
    // not match the screen. The Enter order is therefore taken from the finished form, after the
    // last addRow().
    form->addRow(QStringLiteral("銀行代號"), inRow(editPanel, {bankBox, bankName}));
    form->addRow(
        QStringLiteral("銀行帳號"),
        inRow(editPanel, {edit("DBEdit5", "ACNT_NO", 200), new QLabel(QStringLiteral("帳戶類別")), accountClassBox}));
    form->addRow(QStringLiteral("聯絡電話"),
                 inRow(editPanel, {edit("DBEdit6", "CON_PHONE", 160), new QLabel(QStringLiteral("聯絡人員")),
                                   edit("DBEdit7", "CON_PEOPLE", 160)}));
    form->addRow(QStringLiteral("開戶日期"),
                 inRow(editPanel, {openDate, openDateButton, new QLabel(QStringLiteral("幣別")), currencyBox}));
    form->addRow(QStringLiteral("期初餘額"),
                 inRow(editPanel, {edit("DBEdit8", "BEFORE_AMT", 140), new QLabel(QStringLiteral("安全餘額")),
                                   edit("DBEdit11", "SAFE_AMT", 140), new QLabel(QStringLiteral("現有餘額")),
                                   balanceEdit, resetBalanceButton}));

    auto* ledger = new QGroupBox(editPanel);
    ledger->setObjectName(QStringLiteral("Panel2"));
    auto* ledgerRows = new QFormLayout(ledger);
    ledgerRows->addRow(QStringLiteral("存款科目"), inRow(ledger, {depositAccountBox, Ed_ACID_CASHINBANK}));
    ledgerRows->addRow(QStringLiteral("借款科目"), inRow(ledger, {loanAccountBox, Ed_ACID_BANKLOAN}));
    form->addRow(ledger);

    auto* cheques = new QGroupBox(QStringLiteral("支票設定"), editPanel);
    cheques->setObjectName(QStringLiteral("GroupBox1"));
    auto* chequeRows = new QFormLayout(cheques);
    chequeRows->addRow(QStringLiteral("支票字軌"), inRow(cheques, {leadCode}));
    chequeRows->addRow(QStringLiteral("起始編號"),
                       inRow(cheques, {edit("DBEdit15", "PAGE_INICODE", 110), new QLabel(QStringLiteral("終止編號")),
                                       edit("DBEdit16", "PAGE_ENDCODE", 110), new QLabel(QStringLiteral("號碼長度")),
                                       edit("DBEdit17", "PAGE_LENGTH", 60)}));
    form->addRow(cheques);
    // The date's "..." button is for the mouse: Enter goes on from the date to the currency.
    setEnterOrder(controlsInReadingOrder(form));

    // Both hooks lead to methods of this form. The changed field is ignored by the second one, so
    // a change to a single field looks up both ledger account names again.
    CDS_DataMaster->onNewRecord = [this](data::ClientDataSet&) { CDS_DataMasterNewRecord(); };
    masterSource->onDataChange = [this](data::DataSource&, data::Field*) { masterChanged(); };
}

widgets::DBEdit* TFormBankAccount::edit(const char* name, const char* field, int width)
{
    auto* e = new widgets::DBEdit(editPanel);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(masterSource);
    e->setDataField(QString::fromLatin1(field));
    e->setMaximumWidth(width);
    // The smaller of the two values keeps the minimum from exceeding the maximum: a width of 260
    // gives a box between 120 and 260, a width of 60 one fixed at 60.
    e->setMinimumWidth(std::min(width, 120));
    return e;
}

// Puts the field rules in place once the data set is open and its fields can be reached by name.
// The base version runs first, so the settings made here are applied on top of its own.
void TFormBankAccount::CDS_DataMasterAfterOpen()
{
    TFormCodeList::CDS_DataMasterAfterOpen();
    // Balances are kept in the home currency, whatever the account's: the slips move them by their
    // local amounts. A typed one is stored as it shows, and a stored one with more decimals (from an
    // earlier version or another program) shows whole.
    showAmountsAsStored(*CDS_DataMaster, {"BEFORE_AMT", "SAFE_AMT", "NOW_AMT"}, core::iIn_totdot);
    // Only the two typed amounts are rounded here. NOW_AMT is left out because it is worked out
    // from them and from the stored balance.
    for (const char* typed : {"BEFORE_AMT", "SAFE_AMT"})
        data::roundAsWritten(*CDS_DataMaster->fieldByName(QLatin1String(typed)), core::roundsTo(core::iIn_totdot));
    // An edit is found by its account id and writes the columns it changed: a balance the
    // database moved meanwhile is neither overwritten nor a reason to refuse the save.
    CDS_DataMaster->fieldByName(QStringLiteral("ACNT_ID"))->setKey(true);
    // An account's slips and cheques are in its currency: one stored without would give them none.
    data::Field* currency = CDS_DataMaster->fieldByName(QStringLiteral("MONEY_ID"));
    currency->setRequired(true);
    currency->setDisplayLabel(QStringLiteral("幣別"));
    // The current balance is the opening balance plus every movement: a typed opening balance moves
    // it at once by its change, and the save adds that change to the stored balance.
    CDS_DataMaster->fieldByName(QStringLiteral("NOW_AMT"))->setAppliesAsDifference(true);
    // The hooks below tie fields together: BEFORE_AMT drives NOW_AMT, BANK_ID drives BANK_NAME,
    // and PAGE_ENDCODE drives PAGE_LENGTH. PAGE_LENGTH has a check of its own as well, since it
    // can also be typed.
    CDS_DataMaster->fieldByName(QStringLiteral("BEFORE_AMT"))->onChange = [this](data::Field&) {
        CDS_DataMasterBEFORE_AMTChange();
    };
    CDS_DataMaster->fieldByName(QStringLiteral("BANK_ID"))->onValidate = [this](data::Field& f) {
        CDS_DataMasterBANK_IDValidate(f);
    };
    CDS_DataMaster->fieldByName(QStringLiteral("PAGE_ENDCODE"))->onValidate = [this](data::Field& f) {
        CDS_DataMasterPAGE_ENDCODEValidate(f);
    };
    CDS_DataMaster->fieldByName(QStringLiteral("PAGE_LENGTH"))->onValidate = [this](data::Field& f) {
        CDS_DataMasterPAGE_LENGTHValidate(f);
    };
}

// Starts a new account with zeros instead of nulls. NOW_AMT comes last, so its zero stands
// whatever the change handler of BEFORE_AMT has put there.
void TFormBankAccount::CDS_DataMasterNewRecord()
{
    for (const char* f : {"BEFORE_AMT", "SAFE_AMT", "NOW_AMT"})
        CDS_DataMaster->fieldByName(QLatin1String(f))->setAsFloat(0);
}

// Works from the old values of both fields, not from what is shown, so typing twice does not add
// up twice. With an old opening balance of 1000 and an old current balance of 1500, typing 1200
// gives 1500 + 1200 - 1000 = 1700; correcting it to 900 before saving gives 1500 + 900 - 1000 =
// 1400.
void TFormBankAccount::CDS_DataMasterBEFORE_AMTChange()
{
    const data::Field* opening = CDS_DataMaster->fieldByName(QStringLiteral("BEFORE_AMT"));
    data::Field* current = CDS_DataMaster->fieldByName(QStringLiteral("NOW_AMT"));
    current->setAsFloatIfChanged(current->oldValue().toDouble() + opening->asFloat() - opening->oldValue().toDouble());
}

// Checks the typed bank code against BANK_ITEM and copies the bank's name into the account row. An
// empty code is accepted and clears the name.
void TFormBankAccount::CDS_DataMasterBANK_IDValidate(data::Field& field)
{
    // A code no bank has would leave the account without a bank to print on its cheques.
    const QString code = field.asString().trimmed();
    QString name;
    if (!code.isEmpty()) {
        // COALESCE turns a missing name into an empty string, so a bank without a name still
        // returns a value. The validity test below therefore tells whether the bank exists, not
        // whether it has a name.
        const QVariant stored = DSP_Master->connection()->scalar(
            QStringLiteral("SELECT FIRST 1 COALESCE(BANK_NAME, '') FROM BANK_ITEM WHERE BANK_ID = ?"), {code});
        if (!stored.isValid())
            ui::refuse(QStringLiteral("銀行代號錯誤..!"));
        name = stored.toString();
    }
    CDS_DataMaster->fieldByName(QStringLiteral("BANK_NAME"))->setAsString(name);
}

// Works out the length of a whole cheque number from the lead code and the last number of the
// book, and overwrites PAGE_LENGTH with it. The lead code is read as it stands at that moment, so
// it should be entered before the end number, as the form's order has it.
void TFormBankAccount::CDS_DataMasterPAGE_ENDCODEValidate(data::Field& field)
{
    const QString lead = CDS_DataMaster->fieldByName(QStringLiteral("PAGE_LEADCODE"))->asString();
    CDS_DataMaster->fieldByName(QStringLiteral("PAGE_LENGTH"))
        ->setAsInteger(chequeNumberLength(lead, field.asString()));
}

void TFormBankAccount::CDS_DataMasterPAGE_LENGTHValidate(const data::Field& field)
{
    // A whole number is the lead code followed by a number of the book, each as long as its column
    // takes at most; a length outside that would give out numbers no book holds.
    constexpr int longest = 7 + 8;
    // An empty length is accepted and means that none has been set. Of the typed ones, 1 and 15
    // pass while 0 and 16 are refused.
    if (field.isNull())
        return;
    if (const int length = field.asInteger(); length < 1 || length > longest)
        ui::refuse(QStringLiteral("號碼長度須為1至%1碼..!").arg(longest));
}

// Fills the two ledger name boxes for the current row. A closed or empty list clears them, so that
// no names from an earlier row stay on screen.
void TFormBankAccount::masterChanged()
{
    const bool shown = CDS_DataMaster->active() && !CDS_DataMaster->isEmpty();
    db::Connection& conn = *DSP_Master->connection();
    Ed_ACID_CASHINBANK->setText(
        shown ? accountName(conn, CDS_DataMaster->fieldByName(QStringLiteral("ACID_CASHINBANK"))->asString())
              : QString());
    Ed_ACID_BANKLOAN->setText(
        shown ? accountName(conn, CDS_DataMaster->fieldByName(QStringLiteral("ACID_BANKLOAN"))->asString())
              : QString());
}

// Has the stored balance of the current account worked out anew, then shows the result. The user's
// answer and the edit right are both settled before anything is written.
void TFormBankAccount::resetBalance()
{
    // Allowed only while no row is being edited: the refresh below reads the list again and would
    // get in the way of unsaved input.
    if (CDS_DataMaster->state() != data::DataSetState::Browse || CDS_DataMaster->isEmpty())
        return;
    if (!ui::confirm(QStringLiteral("確定重置該帳號餘額  ?"), ui::No))
        return;
    ApplyCaptionParams();
    CheckRight(QStringLiteral("S_EDIT"));
    // The account id is taken before the refresh, because the cursor may stand on another row
    // afterwards; locate() uses it to come back.
    const QString account = CDS_DataMaster->fieldByName(QStringLiteral("ACNT_ID"))->asString();
    resetBankBalance(*DSP_Master->connection(), account);
    // Shown as stored, whatever the list held when it was read.
    CDS_DataMaster->refresh();
    CDS_DataMaster->locate(QStringLiteral("ACNT_ID"), account);
}

// Lets the user pick the opening date of the account. It does nothing in Browse state, since the
// chosen date needs a row open for editing to go into.
void TFormBankAccount::pickOpenDate()
{
    if (CDS_DataMaster->state() == data::DataSetState::Browse)
        return;
    // The unique_ptr deletes the dialog on each way out, including an exception. The date already
    // entered is handed over before Show(), so the dialog can start from it; if Show() returns
    // false, the field keeps its value.
    std::unique_ptr<core::TFormGetDate> dialog(core::TFormGetDate::init(this));
    data::Field* date = CDS_DataMaster->fieldByName(QStringLiteral("OPEN_DATE"));
    dialog->sDefaultDate = date->asString();
    if (dialog->Show())
        date->setAsString(dialog->GetDate(QStringLiteral("YYYY/MM/DD")).toString());
}

TALLYVO_REGISTER_FORM(TFormBankAccount);

} // namespace finance
