/*
 * Edits three kinds of one-row bank bill: deposits and withdrawals, remittances, and transfers
 * between two accounts. TFormBankBill holds what they share and wires the data set's events;
 * TFormBankSlip and TFormBankTran add their controls, field rules and checks. Opening the data
 * leads to hookFields(), after which a typed amount or currency sets the rate and the local amount
 * through validators. A save runs checkRow(), then numbers a new bill, and hands the row to
 * SaveBill() after the post. masterChanged() keeps the names beside the codes in step with the
 * row.
 */
#include "finance/FrmBankSlip.h"

#include "core/Globals.h"
#include "core/NumberChecks.h"
#include "core/Rounding.h"
#include "core/document/DocumentSave.h"
#include "core/document/FormParts.h"
#include "finance/FinanceParts.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldRounding.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace finance {

using data::ClientDataSet;
using data::Field;

namespace {

// One list serves deposits and remittances, which differ here in the caption of the date alone. It
// is used twice: namesOf() takes the field names for the bill kind, and the form takes the
// captions for its grid.
QList<QPair<QString, QString>> slipColumns(bool remittance)
{
    QList<QPair<QString, QString>> columns{{"MASTERBILLID", "單據編號"},
                                           {"BILL_DATE", remittance ? "匯款日期" : "存提日期"},
                                           {"ACNT_ID", "帳戶代號"},
                                           {"CASH_ETYPE", "存提類別"},
                                           {"CASH_TYPE", "存提類別"},
                                           {"MONEY_ID", "幣別"},
                                           {"MONEY_RATE", "幣別匯率"},
                                           {"AMT", "存提金額"},
                                           {"CURR_AMT", "本幣金額"},
                                           {"CASH_COST", "存提費用"},
                                           {"EMPLOYEE_ID", "經辦人員"},
                                           {"EMPLOYEE_NAME", "人員姓名"},
                                           {"DEPART_ID", "部門代號"},
                                           {"ACID_TAR", "對方科目"},
                                           {"ACID_MAIN", "主要科目"},
                                           {"ACID_CASH_COST", "費用科目"},
                                           {"AGREE_YN", "覆核"},
                                           {"SOURCE_TYPE", "來源單別"},
                                           {"SOURCE_MEMO", "來源備註"},
                                           {"SOURCE_ID", "來源單號"},
                                           {"NOTE", "備註"}};
    ui::text::appendAuditColumns(columns);
    // WUID has an empty caption, so it is loaded with the row but gets no grid column.
    columns.append({QStringLiteral("WUID"), QString()});
    return columns;
}

// The rates, BALC_AMT and DIS_AMT have empty captions: they belong to the stored row but are kept
// out of the grid.
QList<QPair<QString, QString>> tranColumns()
{
    QList<QPair<QString, QString>> columns{{"MASTERBILLID", "轉帳單號"},
                                           {"BILL_DATE", "轉帳日期"},
                                           {"OUT_ACNT_ID", "轉出帳戶"},
                                           {"OUT_MONEY_ID", "轉出幣別"},
                                           {"OUT_MONEY_RATE", ""},
                                           {"OUT_AMT", "轉出金額"},
                                           {"OUT_COST", "轉出匯費"},
                                           {"OUT_CURR_AMT", "轉出本幣額"},
                                           {"IN_ACNT_ID", "轉入帳戶"},
                                           {"IN_MONEY_ID", "轉入幣別"},
                                           {"IN_MONEY_RATE", ""},
                                           {"IN_AMT", "轉入金額"},
                                           {"IN_CURR_AMT", "轉入本幣額"},
                                           {"BALC_AMT", ""},
                                           {"DIS_AMT", ""},
                                           {"EMPLOYEE_ID", "承辦人員"},
                                           {"EMPLOYEE_NAME", "人員姓名"},
                                           {"OUT_DEPART_ID", "轉出部門"},
                                           {"IN_DEPART_ID", "轉入部門"},
                                           {"ACID_EXPENSES", "費用科目"},
                                           {"NOTE", "備註"},
                                           {"AGREE_YN", "覆核"}};
    ui::text::appendAuditColumns(columns);
    columns.append({QStringLiteral("WUID"), QString()});
    return columns;
}

// Keeps the order of the list, so the columns of a bill kind stand in the same order as the
// captions they were declared with.
QStringList namesOf(const QList<QPair<QString, QString>>& columns)
{
    QStringList names;
    for (const auto& c : columns)
        names << c.first;
    return names;
}

// Builds the kind for the two slip forms. The remittance flag has no effect on the names, as it
// changes a caption that namesOf() drops. The same columns serve the row and the list, because
// such a bill consists of a single row.
document::BillKind slipKind(const char* code, const char* name, const char* table, const char* menu, bool remittance)
{
    const QStringList columns = namesOf(slipColumns(remittance));
    return {
        .kindCode = QString::fromLatin1(code),
        .name = QString::fromUtf8(name),
        .stem = QString::fromLatin1(table),
        .menuTitle = QString::fromUtf8(menu),
        .masterColumns = columns,
        .browseColumns = columns,
        .makesVoucher = true,
        .oneRow = true,
    };
}

// Gives the date as text in the form that the mask of the date box expects: four digits for the
// year, two each for month and day, with slashes.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

// The kind is built on the first call and lives until the program ends, so the reference may be
// kept. The form and the registration below go through this function and thereby share one object.
const document::BillKind& bankCashKind()
{
    static const document::BillKind kind = slipKind("CC", "存提款單", "BANK_CASH", "54<存提款資料維護>", false);
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(bankCashKind);

const document::BillKind& bankIoKind()
{
    static const document::BillKind kind = slipKind("CI", "匯款單", "BANK_IO", "53<匯款資料維護>", true);
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(bankIoKind);

// Written out in full because slipKind() is tied to the columns of the slips, while a transfer has
// an out side and an in side.
const document::BillKind& bankTranKind()
{
    static const document::BillKind kind{
        .kindCode = QStringLiteral("CT"),
        .name = QStringLiteral("轉帳單"),
        .stem = QStringLiteral("BANK_TRAN"),
        .menuTitle = QStringLiteral("55<帳戶轉帳維護>"),
        .masterColumns = namesOf(tranColumns()),
        .browseColumns = namesOf(tranColumns()),
        .makesVoucher = true,
        .oneRow = true,
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(bankTranKind);

// --- the one-row bill ----------------------------------------------------------------------------------

TFormBankBill::TFormBankBill(QWidget* owner, const document::BillKind& kind,
                             const QList<QPair<QString, QString>>& columns)
    : TFormBill(owner, kind)
{
    // The key is drawn, not typed: a new row carries placeholder() in MASTERBILLID until
    // numberIfNew() runs during the save.
    setBrowseTable(
        {kind.masterTable(), kind.masterColumns, QStringLiteral("MASTERBILLID"), core::BrowseTable::KeyEntry::Drawn});
    // The delete runs its own statements; the list only drops the row.
    CDS_DataMaster->setLogDeletes(false);
    SBtnCopy->setEnabled(false);

    std::vector<widgets::GridColumn> grid;
    // The date's caption differs between the bills. It is kept here because the field it labels
    // can be reached only once the data set is open.
    for (const auto& [field, caption] : columns)
        if (field == QLatin1String("BILL_DATE"))
            m_dateCaption = caption;
    // Fields without a caption are skipped. The note gets the widest column and the bill number a
    // middle one; the rest share a width of 90.
    for (const auto& [field, caption] : columns)
        if (!caption.isEmpty())
            grid.emplace_back(field, caption,
                              field == QLatin1String("NOTE")           ? 200
                              : field == QLatin1String("MASTERBILLID") ? 130
                                                                       : 90);
    browseGrid->setColumns(std::move(grid));

    db::Connection* conn = &connection();
    // These lists are made before the subclass constructors run, since their lookups are built on
    // them.
    CDS_BankAccount = makePickList(
        this, conn, "CDS_BankAccount",
        QStringLiteral("SELECT ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME FROM BANK_ACCOUNT ORDER BY ACNT_ID"));
    CDS_MoneyItem =
        makePickList(this, conn, "CDS_MoneyItem",
                     QStringLiteral("SELECT MONEY_ID, MONEY_NAME, MONEY_RATE FROM MONEY_ITEM ORDER BY MONEY_ID"));
    CDS_Accounts = accountPickList(this, conn);

    page = new QGridLayout(editPanel);
    page->setHorizontalSpacing(6);
    page->setVerticalSpacing(4);
    // place() puts a label and its control in two neighbouring grid columns, so two such pairs
    // fill columns 0 to 3. Column 4 stays empty and takes up the spare width.
    page->setColumnStretch(4, 1);
    dateBox = edit("DBEdit1", "BILL_DATE", 100);
    dateBox->setEditMask(QStringLiteral("!0000/99/99;1;_"));
    datePickerButton = dateButton("SpeedButton5", QStringLiteral("BILL_DATE"), editPanel);
    numberBox = edit("DBEdit2", "MASTERBILLID", 150, true);

    ClientDataSet& m = *CDS_DataMaster;
    m.onNewRecord = [this](ClientDataSet&) { CDS_DataMasterNewRecord(); };
    // The approval box is not bound to a field, so a new row has to set it by hand, in line with
    // the N that CDS_DataMasterNewRecord() writes to AGREE_YN.
    m.afterInsert = [this](ClientDataSet&) {
        Edit_Agree->setText(QStringLiteral("N"));
        refreshVoucher();
    };
    m.afterScroll = [this](ClientDataSet&) { CDS_DataMasterAfterScroll(); };
    // The failure flag is cleared before the checks, so that a failed earlier save does not count
    // against this one.
    m.beforePost = [this](ClientDataSet&) {
        m_saveFailed = false;
        CDS_DataMasterBeforePost();
    };
    m.afterPost = [this](ClientDataSet&) { CDS_DataMasterAfterPost(); };
    m.afterCancel = [this](ClientDataSet&) { CDS_DataMasterAfterCancel(); };
    // Names follow the codes they belong to; other fields leave them as they are.
    static const QSet<QString> codes{"ACNT_ID",   "OUT_ACNT_ID",    "IN_ACNT_ID",    "ACID_TAR",
                                     "ACID_MAIN", "ACID_CASH_COST", "ACID_EXPENSES", "MASTERBILLID"};
    // A null field means that the row as a whole may have changed. Testing the name keeps a typed
    // amount or note from setting off the database lookups in masterChanged(). A new code field
    // with a name shown beside it must be added to the set above.
    masterSource->onDataChange = [this](data::DataSource&, Field* f) {
        if (!f || codes.contains(f->fieldName()))
            masterChanged();
    };
}

// Turns a logical position into grid columns. Column 1 puts the label in grid column 2 and the
// control in 3. A span of 2 from column 0 gives the control 2 * 2 - 1 = 3 grid columns, from 1 to
// 3, so it reaches the right edge of the second pair.
void TFormBankBill::place(int row, int column, const QString& label, QWidget* control, int span)
{
    auto* l = new QLabel(label, editPanel);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    page->addWidget(l, row, column * 2);
    page->addWidget(control, row, column * 2 + 1, 1, span * 2 - 1);
}

widgets::DBEdit* TFormBankBill::edit(const char* name, const char* field, int width, bool readOnly)
{
    return widgets::boundEdit(editPanel, name, masterSource, field, width, readOnly);
}

QLineEdit* TFormBankBill::shownBox(const char* name, int width)
{
    return document::formparts::readOnlyBox(name, width, editPanel);
}

// Offers the bank accounts with number and bank, but stores just the ACNT_ID in the given field.
// The transfer form uses it once for each side.
widgets::LookupCombo* TFormBankBill::bankAccountLookup(const char* name, const char* field)
{
    return makeLookup(editPanel, name, masterSource, field, CDS_BankAccount, "ACNT_ID",
                      {{QStringLiteral("ACNT_ID"), QStringLiteral("帳戶代號"), 10},
                       {QStringLiteral("ACNT_NAME"), QStringLiteral("帳戶名稱"), 16},
                       {QStringLiteral("ACNT_NO"), QStringLiteral("帳號"), 14},
                       {QStringLiteral("BANK_ID"), QStringLiteral("銀行代號"), 8},
                       {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱"), 16}});
}

// The rate is shown here for information; the row gets its rate from currencyValidate().
widgets::LookupCombo* TFormBankBill::moneyLookup(const char* name, const char* field)
{
    return makeLookup(editPanel, name, masterSource, field, CDS_MoneyItem, "MONEY_ID",
                      {{QStringLiteral("MONEY_ID"), QStringLiteral("幣別代號"), 10},
                       {QStringLiteral("MONEY_NAME"), QStringLiteral("幣別名稱"), 16},
                       {QStringLiteral("MONEY_RATE"), QStringLiteral("匯率"), 10}});
}

widgets::LookupCombo* TFormBankBill::ledgerLookup(const char* name, const char* field)
{
    return makeLookup(editPanel, name, masterSource, field, CDS_Accounts, "ACCOUNT_ID", accountColumns());
}

// Builds the box with the ledger accounts handed in, followed by the voucher number, its buttons
// and its remark. The voucher controls are members that are created here, so the constructor of a
// bill form has to call this before the data is opened and refreshVoucher() runs.
QGroupBox* TFormBankBill::ledgerPanel(const QList<std::pair<QString, QWidget*>>& accounts)
{
    auto* box = new QGroupBox(editPanel);
    box->setObjectName(QStringLiteral("PanelLedger"));
    auto* grid = new QGridLayout(box);
    int row = 0;
    for (const auto& [caption, control] : accounts) {
        grid->addWidget(document::formparts::label(caption, box), row, 0);
        // The caller made this control as a child of editPanel; from here on it belongs to the
        // box.
        control->setParent(box);
        grid->addWidget(control, row++, 1, 1, 3);
    }
    Ed_AccBillID = document::formparts::readOnlyBox("Ed_AccBillID", 150, box);
    Ed_AccBillID->setCursor(Qt::PointingHandCursor);
    // A click on the voucher number reads the voucher again without leaving the row.
    widgets::onClick(Ed_AccBillID, [this] { refreshVoucher(); });
    makeVoucherButton = document::formparts::toolButton("SpeedButton11", QStringLiteral("拋轉"), box);
    makeVoucherButton->setToolTip(QStringLiteral("會計傳票拋轉"));
    openVoucherButton = document::formparts::toolButton("SpeedButton13", QStringLiteral("開啟"), box);
    openVoucherButton->setToolTip(QStringLiteral("會計傳票開啟"));
    connect(makeVoucherButton, &QToolButton::clicked, this, ui::guard([this] { makeVoucher(); }));
    connect(openVoucherButton, &QToolButton::clicked, this, ui::guard([this] { openVoucher(); }));
    ED_AccBillRemark = document::formparts::readOnlyBox("ED_AccBillRemark", 300, box);
    grid->addWidget(document::formparts::label(QStringLiteral("傳票編號"), box), row, 0);
    grid->addWidget(Ed_AccBillID, row, 1);
    grid->addWidget(makeVoucherButton, row, 2);
    grid->addWidget(openVoucherButton, row++, 3);
    grid->addWidget(document::formparts::label(QStringLiteral("傳票摘要"), box), row, 0);
    grid->addWidget(ED_AccBillRemark, row, 1, 1, 3);
    grid->setColumnStretch(4, 1);
    return box;
}

// The data is opened after construction is complete. Opening it in the constructor of
// TFormBankBill would be too early: calls to hookFields() and masterChanged() would not yet reach
// the subclass, and the boxes they fill would not exist.
void TFormBankBill::FormCreate()
{
    TFormBill::FormCreate();
    CDS_DataMaster->open();
}

// The date box is unlocked after the base has started the new row, and takes the focus as the
// first thing to fill in.
void TFormBankBill::newPressed()
{
    TFormBill::newPressed();
    dateBox->setReadOnly(false);
    dateBox->setFocus();
}

void TFormBankBill::SBtnSearchClick()
{
    TFormBill::SBtnSearchClick();
    searchBrowseTable();
}

// Sets how the amounts are shown, then adds the subclass's rules, and finally fills the boxes for
// the first row. The lists name the fields of both slips and transfers, although one data set
// holds only some of them.
void TFormBankBill::CDS_DataMasterAfterOpen()
{
    TFormBill::CDS_DataMasterAfterOpen();
    M("BILL_DATE")->setDisplayLabel(m_dateCaption);
    ClientDataSet& m = *CDS_DataMaster;
    // Local amounts show with the decimals of the home currency. The other amounts below go by the
    // currency of their own row, and on a transfer by that of their own side.
    showAmounts(m, {"CURR_AMT", "OUT_CURR_AMT", "IN_CURR_AMT"}, [] { return core::iIn_totdot; });
    showAmountsAtCurrency(m, {"AMT", "CASH_COST"}, core::iIn_totdot, "MONEY_ID");
    showAmountsAtCurrency(m, {"OUT_AMT", "OUT_COST"}, core::iIn_totdot, "OUT_MONEY_ID");
    showAmountsAtCurrency(m, {"IN_AMT"}, core::iIn_totdot, "IN_MONEY_ID");
    hookFields();
    CDS_DataMasterAfterScroll();
}

// Sets what the bills have in common. The subclass versions call this first and then add their own
// defaults.
void TFormBankBill::CDS_DataMasterNewRecord()
{
    M("BILL_DATE")->setAsString(today());
    M("MASTERBILLID")->setAsString(placeholder());
    M("AGREE_YN")->setAsString(QStringLiteral("N"));
}

// The approval is read from storage by bill number, not from the row in the list. The text matters
// beyond display: CDS_DataMasterAfterPost() passes it on to SaveBill(). An empty list leaves the
// box blank.
void TFormBankBill::CDS_DataMasterAfterScroll()
{
    Edit_Agree->setText(CDS_DataMaster->isEmpty() ? QString() : storedApproval(M("MASTERBILLID")->asString()));
    masterChanged();
}

// Numbering comes last, so a row that checkRow() refuses is stopped while it still carries its
// placeholder.
void TFormBankBill::CDS_DataMasterBeforePost()
{
    TFormBill::CDS_DataMasterBeforePost();
    checkRow();
    numberIfNew();
}

// The save is handed over as a function for storeDocument() to run, together with the data set
// concerned and the refresh of the names. The approval text is read when that function runs, not
// when it is passed.
void TFormBankBill::CDS_DataMasterAfterPost()
{
    storeDocument([this] { document::SaveBill(connection(), kind(), *CDS_DataMaster, Edit_Agree->text()); },
                  {CDS_DataMaster}, [this] { masterChanged(); });
}

// Cancelling brings back the former values without a move to another row, so the approval and the
// names are read again as after a scroll.
void TFormBankBill::CDS_DataMasterAfterCancel()
{
    CDS_DataMasterAfterScroll();
}

// The base looks after the voucher alone. The subclasses call this and then fill in their own
// names.
void TFormBankBill::masterChanged()
{
    refreshVoucher();
}

// Text made up of blanks counts as missing. A number is missing only when it is null, so a zero
// passes here and is left to the amount rules.
bool TFormBankBill::missing(const char* field) const
{
    const Field* f = M(field);
    return f->isNull() || (f->isText() && f->asString().trimmed().isEmpty());
}

// Works out the local amount of a typed amount, after checking the amount's size. The fields are
// passed by name so that the slips and both sides of a transfer can share it.
void TFormBankBill::localAmount(const char* amountField, const char* rateField, const char* localField)
{
    // An amount beyond reach is refused as typed, so that the box goes back to the last one taken
    // rather than holding a number wider than itself until the save.
    for (const core::AmountRule& rule : amountRules())
        if (qstrcmp(rule.field, amountField) == 0)
            if (const QString refusal =
                    core::amountRefusal({rule.field, rule.caption, core::AmountKind::Any}, M(amountField)->asFloat());
                !refusal.isEmpty())
                refuse(refusal);
    // A missing rate counts as 1, so the local amount then equals the amount. With 100 at a rate
    // of 32.5 the field gets 3250. The rounding is not done here but by the rule that hookFields()
    // puts on the local field.
    const Field* rate = M(rateField);
    M(localField)->setAsFloatIfChanged(M(amountField)->asFloat() * (rate->isNull() ? 1.0 : rate->asFloat()));
}

// Takes the rate of a newly chosen currency into the row and works out the local amount with it.
// The row then has its own copy of the rate, so a later change in MONEY_ITEM does not reach it by
// itself.
void TFormBankBill::currencyValidate(Field& field, const char* rateField, const char* amountField,
                                     const char* localField)
{
    const QString code = field.asString().trimmed();
    const db::StatementCache::Use q =
        statements().use(QStringLiteral("SELECT MONEY_RATE FROM MONEY_ITEM WHERE MONEY_ID = ?"));
    q->bind(0, code);
    q->open();
    // What follows reads the fetched row, so it relies on refuse() leaving the method when the
    // currency is not found.
    if (!q->next())
        refuse(QStringLiteral("幣別代號未設定..!"));
    // Without a rate the local amount, and so the balance, would be a guess.
    if (q->isNull(0) || q->asFloat(0) <= 0)
        refuse(QStringLiteral("幣別") + code + QStringLiteral("未設定匯率,請先至幣別資料設定匯率..!"));
    // The rate has to be written first, because localAmount() reads it back from the row.
    M(rateField)->setAsFloatIfChanged(q->asFloat(0));
    localAmount(amountField, rateField, localField);
}

// Returns the account number first and the bank's name second; both are strings, so a mix-up would
// not be caught by the compiler. A blank or unknown account gives two empty strings, which clears
// the boxes of the caller.
std::pair<QString, QString> TFormBankBill::bankOf(const QString& account)
{
    if (account.trimmed().isEmpty())
        return {};
    const db::StatementCache::Use q =
        statements().use(QStringLiteral("SELECT FIRST 1 ACNT_NO, BANK_NAME FROM BANK_ACCOUNT WHERE ACNT_ID = ?"));
    q->bind(0, account);
    q->open();
    if (!q->next())
        return {};
    return {q->asString(0), q->asString(1)};
}

// Calls show with the trimmed code whenever the lookup reports a change. The function is moved
// into the connection and lives as long as that does. masterChanged() fills the same boxes when
// the row itself changes.
void TFormBankBill::followCode(widgets::LookupCombo* box, std::function<void(const QString& code)> show)
{
    connect(box, &widgets::LookupCombo::changed, this,
            ui::guard([show = std::move(show)](const QString& code) { show(code.trimmed()); }));
}

// Clearing the lookup clears both boxes too, since bankOf() returns empty strings for a blank
// code.
void TFormBankBill::followBankAccount(widgets::LookupCombo* box, QLineEdit* number, QLineEdit* bank)
{
    followCode(box, [this, number, bank](const QString& code) {
        const auto [accountNumber, bankName] = bankOf(code);
        number->setText(accountNumber);
        bank->setText(bankName);
    });
}

void TFormBankBill::followLedgerAccount(widgets::LookupCombo* box, QLineEdit* name)
{
    followCode(box, [this, name](const QString& code) { name->setText(accountName(connection(), code)); });
}

// --- deposits, withdrawals and remittances --------------------------------------------------------------

TFormBankSlip::TFormBankSlip(QWidget* owner, const document::BillKind& kind, bool remittance)
    : TFormBankBill(owner, kind, slipColumns(remittance)), m_remittance(remittance)
{
    // This constructor builds both the deposit and the remittance form. The flag picks the
    // wording, the two types on offer and whether there is a group for the source document.
    CDS_Employee = makePickList(this, &connection(), "CDS_Employee",
                                QStringLiteral("SELECT EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE ORDER BY EMPLOYEE_ID"));
    const QString word = remittance ? QStringLiteral("匯款") : QStringLiteral("存提");

    typeBox = new widgets::DBComboBox(editPanel);
    typeBox->setObjectName(QStringLiteral("DBComboBox1"));
    typeBox->setDataSource(masterSource);
    typeBox->setDataField(QStringLiteral("CASH_TYPE"));
    // The box can be typed into, so the list alone does not limit the value; refuseUnknownType()
    // does. The words offered must equal those of inward() and outward(), or a picked one would be
    // refused.
    typeBox->setEditable(true);
    typeBox->addItems(remittance ? QStringList{QStringLiteral("匯入"), QStringLiteral("匯出")}
                                 : QStringList{QStringLiteral("存入"), QStringLiteral("提出")});
    typeBox->setFixedWidth(100);
    accountBox = bankAccountLookup("wwDBLookupCombo1", "ACNT_ID");
    Ed_ACNT_NO = shownBox("Ed_ACNT_NO", 140);
    Ed_BANK_NAME = shownBox("Ed_BANK_NAME", 180);
    currencyBox = moneyLookup("wwDBLookupCombo2", "MONEY_ID");
    // The rate and the local amount are read-only because the validators of the currency and the
    // amount write them.
    rateBox = edit("DBEdit5", "MONEY_RATE", 90, true);
    amountBox = edit("DBEdit3", "AMT", 150);
    localAmountBox = edit("DBEdit4", "CURR_AMT", 150, true);
    // Made in the order they stand, so Enter goes from the amount to the fee below it.
    feeBox = edit("DBEdit7", "CASH_COST", 120);
    employeeBox = makeLookup(editPanel, "wwDBLookupCombo3", masterSource, "EMPLOYEE_ID", CDS_Employee, "EMPLOYEE_ID",
                             {{QStringLiteral("EMPLOYEE_ID"), QStringLiteral("員工代號"), 10},
                              {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("員工姓名"), 20}});
    employeeNameBox = edit("DBEdit6", "EMPLOYEE_NAME", 120, true);
    noteMemo = new widgets::DBMemo(editPanel);
    noteMemo->setObjectName(QStringLiteral("DBMemo1"));
    noteMemo->setDataSource(masterSource);
    noteMemo->setDataField(QStringLiteral("NOTE"));
    noteMemo->setFixedHeight(60);
    contraAccountBox = ledgerLookup("wwDBLookupCombo4", "ACID_TAR");
    Ed_ACID_TAR = shownBox("Ed_ACID_TAR", 180);
    feeAccountBox = ledgerLookup("wwDBLookupCombo5", "ACID_CASH_COST");
    Ed_ACID_CASH_COST = shownBox("Ed_ACID_CASH_COST", 180);
    // These links show the name as soon as a code is picked in a lookup.
    followBankAccount(accountBox, Ed_ACNT_NO, Ed_BANK_NAME);
    followLedgerAccount(contraAccountBox, Ed_ACID_TAR);
    followLedgerAccount(feeAccountBox, Ed_ACID_CASH_COST);

    place(0, 0, word + QStringLiteral("日期"), inRow(editPanel, {dateBox, datePickerButton}));
    place(0, 1, word + QStringLiteral("單號"),
          inRow(editPanel, {numberBox, new QLabel(QStringLiteral("覆核")), Edit_Agree}));
    place(1, 0, word + QStringLiteral("類別"), typeBox);
    place(2, 0, QStringLiteral("帳戶代號"), inRow(editPanel, {accountBox, Ed_ACNT_NO, Ed_BANK_NAME}), 2);
    place(3, 0, QStringLiteral("幣別"), currencyBox);
    place(3, 1, QStringLiteral("匯率"), rateBox);
    place(4, 0, word + QStringLiteral("金額"), amountBox);
    place(4, 1, QStringLiteral("本幣金額"), localAmountBox);
    place(5, 0, word + QStringLiteral("費用"), feeBox);
    place(6, 0, QStringLiteral("經辦人員"), inRow(editPanel, {employeeBox, employeeNameBox}), 2);
    // The rows from here on depend on the form. On a remittance the source group takes row 7, the
    // note 8, the ledger box 9, and row 10 stretches. On a deposit the note takes row 7, the
    // ledger box 8, and row 9 stretches.
    int row = 7;
    if (remittance) {
        auto* source = new QGroupBox(QStringLiteral("原始憑證"), editPanel);
        source->setObjectName(QStringLiteral("GroupSource"));
        // The source boxes and the import button are created for remittances alone, so code shared
        // with the deposit form must not touch them.
        sourceKindBox = edit("DBEdit9", "SOURCE_TYPE", 50, true);
        sourceNumberBox = edit("DBEdit10", "SOURCE_ID", 150, true);
        importSourceButton = document::formparts::toolButton("SpeedButton6", QStringLiteral("匯入"), source);
        importSourceButton->setToolTip(QStringLiteral("資料匯入"));
        connect(importSourceButton, &QToolButton::clicked, this, ui::guard([this] { importSourceAmount(); }));
        auto* layout = new QVBoxLayout(source);
        layout->addWidget(inRow(source, {new QLabel(QStringLiteral("來源單別")), sourceKindBox,
                                         new QLabel(QStringLiteral("來源單號")), sourceNumberBox, importSourceButton}));
        page->addWidget(source, row++, 0, 1, 4);
    }
    place(row++, 0, QStringLiteral("備註"), noteMemo, 2);
    page->addWidget(ledgerPanel({{QStringLiteral("對方科目"), inRow(editPanel, {contraAccountBox, Ed_ACID_TAR})},
                                 {QStringLiteral("費用科目"), inRow(editPanel, {feeAccountBox, Ed_ACID_CASH_COST})}}),
                    row++, 0, 1, 4);
    page->setRowStretch(row, 1);
}

// This word is stored in CASH_TYPE and compared as text, so it is data and not just a label.
// Changing it would make rows saved with the former word fail refuseUnknownType().
QString TFormBankSlip::inward() const
{
    return m_remittance ? QStringLiteral("匯入") : QStringLiteral("存入");
}

QString TFormBankSlip::outward() const
{
    return m_remittance ? QStringLiteral("匯出") : QStringLiteral("提出");
}

// Expects a trimmed word and accepts exactly the two of this form; an empty one is refused as
// well. It runs when the type is entered and again before the save.
void TFormBankSlip::refuseUnknownType(const QString& type)
{
    // Any other word would move the balance one way or the other by a guess.
    if (type == inward() || type == outward())
        return;
    typeBox->setFocus();
    refuse(QStringLiteral("%1類別只能是「%2」或「%3」..!")
               .arg(m_remittance ? QStringLiteral("匯款") : QStringLiteral("存提"), inward(), outward()));
}

// Stands in for the number of a new slip: the eight digits of today's date, a hyphen and four x.
QString TFormBankSlip::placeholder() const
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-xxxx");
}

// Ties the fields of a slip together. An amount leads to its local amount, a currency to the rate
// and then the local amount, and a type to the direction code.
void TFormBankSlip::hookFields()
{
    M("AMT")->onValidate = [this](Field&) { localAmount("AMT", "MONEY_RATE", "CURR_AMT"); };
    M("MONEY_ID")->onValidate = [this](Field& f) { currencyValidate(f, "MONEY_RATE", "AMT", "CURR_AMT"); };
    // The type is checked before CASH_ETYPE is written, so an unknown word cannot fall through to
    // "1". The inward word gives "0", the outward one "1".
    M("CASH_TYPE")->onValidate = [this](Field& f) {
        const QString type = f.asString().trimmed();
        refuseUnknownType(type);
        // The direction the balance moves follows the type: a type changed later turns the row round.
        M("CASH_ETYPE")->setAsString(type == inward() ? QStringLiteral("0") : QStringLiteral("1"));
    };
    // The product of amount and rate can have more decimals than the home currency. With two
    // decimals, 33.33 at a rate of 3.215 comes to 107.15595 and is kept as 107.16.
    data::roundAsWritten(*M("CURR_AMT"), core::roundsTo(core::iIn_totdot));
    // The amount and the fee are rounded by the currency of the slip, not by the home currency.
    for (const char* amount : {"AMT", "CASH_COST"})
        roundAtCurrency(*CDS_DataMaster, amount, "MONEY_ID");
    // Links the account to the currency, so that the slip takes the currency of the account
    // chosen.
    takeAccountCurrency(*CDS_DataMaster, connection(), "ACNT_ID", "MONEY_ID");
}

// MONEY_RATE and CASH_ETYPE are not set here: they depend on the validators of MONEY_ID and
// CASH_TYPE, which hookFields() must have put in place before a row is added.
void TFormBankSlip::CDS_DataMasterNewRecord()
{
    TFormBankBill::CDS_DataMasterNewRecord();
    M("MONEY_ID")->setAsString(core::sIn_money_id);
    M("AMT")->setAsFloat(0);
    M("CURR_AMT")->setAsFloat(0);
    M("EMPLOYEE_ID")->setAsString(core::sLoginUser_id);
    M("CASH_TYPE")->setAsString(inward());
    M("CASH_COST")->setAsFloat(0);
    M("DEPART_ID")->setAsString(core::sMain_departid);
    M("ACID_TAR")->setAsString(QStringLiteral("1111"));
}

// The amount, its rate and its local amount must be above zero, while a fee may be zero.
// localAmount() finds its rule by field name, so the names here must match those used in
// hookFields().
QList<core::AmountRule> TFormBankSlip::amountRules() const
{
    const QString word = m_remittance ? QStringLiteral("匯款") : QStringLiteral("存提");
    using core::AmountKind;
    return {{"AMT", word + QStringLiteral("金額"), AmountKind::Positive},
            {"MONEY_RATE", QStringLiteral("匯率"), AmountKind::Positive},
            {"CURR_AMT", QStringLiteral("本幣金額"), AmountKind::Positive},
            {"CASH_COST", word + QStringLiteral("費用"), AmountKind::NotNegative}};
}

// Last check before a slip is numbered. The type is tested again because a stored row can carry a
// word that was not entered through this form.
void TFormBankSlip::checkRow()
{
    if (missing("ACNT_ID") || missing("CASH_TYPE") || M("AMT")->isNull() || M("CURR_AMT")->isNull())
        refuse(QStringLiteral("輸入資料不完整..!"));
    refuseUnknownType(M("CASH_TYPE")->asString().trimmed());
    // A ledger account for the fee is asked for only when there is a fee.
    if (M("CASH_COST")->asFloat() != 0 && missing("ACID_CASH_COST"))
        refuse(QStringLiteral("費用金額科目未指定..!"));
}

// Looks up the names for the current row. With a closed or empty list the strings are empty, so
// the boxes are cleared instead of keeping those of the last row.
void TFormBankSlip::masterChanged()
{
    TFormBankBill::masterChanged();
    const bool shown = CDS_DataMaster->active() && !CDS_DataMaster->isEmpty();
    const auto [number, bank] = shown ? bankOf(M("ACNT_ID")->asString()) : std::pair<QString, QString>{};
    Ed_ACNT_NO->setText(number);
    Ed_BANK_NAME->setText(bank);
    Ed_ACID_TAR->setText(shown ? accountName(connection(), M("ACID_TAR")->asString()) : QString());
    Ed_ACID_CASH_COST->setText(shown ? accountName(connection(), M("ACID_CASH_COST")->asString()) : QString());
}

// Fetches the amount of the source document into a new remittance. Outside Insert state it does
// nothing, so the amount of a stored remittance is left alone.
void TFormBankSlip::importSourceAmount()
{
    if (CDS_DataMaster->state() != data::DataSetState::Insert)
        return;
    const QString type = M("SOURCE_TYPE")->asString().trimmed();
    // The source type decides the table: DB reads REC_MASTER and DA reads PAY_MASTER. With another
    // type, or none, the method ends without a change.
    const QString table = type == QLatin1String("DB")   ? QStringLiteral("REC_MASTER")
                          : type == QLatin1String("DA") ? QStringLiteral("PAY_MASTER")
                                                        : QString();
    if (table.isEmpty())
        return;
    // A table name cannot be bound as a parameter, so it is put into the text from the two
    // literals above; the bill number is bound.
    const QVariant amount =
        connection().scalar(QStringLiteral("SELECT FIRST 1 BANK_IO FROM %1 WHERE MASTERBILLID = ?").arg(table),
                            {M("SOURCE_ID")->asString()});
    // Not found: no amount, so the save is refused as incomplete.
    M("AMT")->setValue(amount.isNull() ? QVariant() : QVariant(amount.toDouble()));
}

// The kind and the flag must agree: the kind names the table, the flag the words and controls that
// go with it.
TFormBankCash::TFormBankCash(QWidget* owner) : TFormBankSlip(owner, bankCashKind(), false) {}

TFormBankIO::TFormBankIO(QWidget* owner) : TFormBankSlip(owner, bankIoKind(), true) {}

// --- transfers ---------------------------------------------------------------------------------------

TFormBankTran::TFormBankTran(QWidget* owner) : TFormBankBill(owner, bankTranKind(), tranColumns())
{
    // The controls of the out side are made before those of the in side, in the order in which
    // they stand, so Enter goes through one side and then the other.
    outAccountBox = bankAccountLookup("wwDBLookupCombo1", "OUT_ACNT_ID");
    Ed_OUT_BANK_NAME = shownBox("Ed_OUT_BANK_NAME", 180);
    Ed_OUT_ACNT_NO = shownBox("Ed_OUT_ACNT_NO", 140);
    outCurrencyBox = moneyLookup("wwDBLookupCombo2", "OUT_MONEY_ID");
    outRateBox = edit("DBEdit5", "OUT_MONEY_RATE", 90, true);
    outAmountBox = edit("DBEdit3", "OUT_AMT", 150);
    outLocalAmountBox = edit("DBEdit4", "OUT_CURR_AMT", 150, true);
    outFeeBox = edit("DBEdit6", "OUT_COST", 120);
    inAccountBox = bankAccountLookup("wwDBLookupCombo3", "IN_ACNT_ID");
    Ed_IN_BANK_NAME = shownBox("Ed_IN_BANK_NAME", 180);
    Ed_IN_ACNT_NO = shownBox("Ed_IN_ACNT_NO", 140);
    inCurrencyBox = moneyLookup("wwDBLookupCombo4", "IN_MONEY_ID");
    inRateBox = edit("DBEdit7", "IN_MONEY_RATE", 90, true);
    inAmountBox = edit("DBEdit8", "IN_AMT", 150);
    inLocalAmountBox = edit("DBEdit9", "IN_CURR_AMT", 150, true);
    expenseAccountBox = ledgerLookup("wwDBLookupCombo5", "ACID_EXPENSES");
    Ed_ACID_EXPENSES = shownBox("Ed_ACID_EXPENSES", 180);
    // Each side has its own pair of boxes, so picking an account on one side leaves the other
    // side's number and bank alone.
    followBankAccount(outAccountBox, Ed_OUT_ACNT_NO, Ed_OUT_BANK_NAME);
    followBankAccount(inAccountBox, Ed_IN_ACNT_NO, Ed_IN_BANK_NAME);
    followLedgerAccount(expenseAccountBox, Ed_ACID_EXPENSES);

    place(0, 0, QStringLiteral("轉帳日期"), inRow(editPanel, {dateBox, datePickerButton}));
    place(0, 1, QStringLiteral("轉帳單號"),
          inRow(editPanel, {numberBox, new QLabel(QStringLiteral("覆核")), Edit_Agree}));
    // Builds the group for one side of the transfer, so that both sides get the same rows in the
    // same order. The controls already exist and are moved into the group.
    auto side = [this](const QString& title, const char* name, widgets::LookupCombo* account, QLineEdit* bank,
                       QLineEdit* number, widgets::LookupCombo* money, widgets::DBEdit* rate, widgets::DBEdit* amount,
                       widgets::DBEdit* local, widgets::DBEdit* fee) {
        auto* group = new QGroupBox(title, editPanel);
        group->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(group);
        int row = 0;
        auto add = [&](const QString& caption, QWidget* w) {
            grid->addWidget(document::formparts::label(caption, group), row, 0);
            w->setParent(group);
            grid->addWidget(w, row++, 1);
        };
        add(QStringLiteral("帳戶編號"), account);
        add(QStringLiteral("銀行名稱"), bank);
        add(QStringLiteral("銀行帳號"), number);
        add(QStringLiteral("幣別"), inRow(group, {money, rate}));
        add(QStringLiteral("轉帳金額"), amount);
        add(QStringLiteral("本幣金額"), local);
        // The fee belongs to the out side; the in side passes null and gets no such row.
        if (fee)
            add(QStringLiteral("手續費"), fee);
        grid->setRowStretch(row, 1);
        return group;
    };
    // The two groups stand side by side in row 1: the out side takes grid columns 0 and 1, the in
    // side 2 and 3. The ledger box below spans the four of them.
    page->addWidget(side(QStringLiteral("轉出帳戶"), "GroupOut", outAccountBox, Ed_OUT_BANK_NAME, Ed_OUT_ACNT_NO,
                         outCurrencyBox, outRateBox, outAmountBox, outLocalAmountBox, outFeeBox),
                    1, 0, 1, 2);
    page->addWidget(side(QStringLiteral("轉入帳戶"), "GroupIn", inAccountBox, Ed_IN_BANK_NAME, Ed_IN_ACNT_NO,
                         inCurrencyBox, inRateBox, inAmountBox, inLocalAmountBox, nullptr),
                    1, 2, 1, 2);
    page->addWidget(
        ledgerPanel({{QStringLiteral("費用科目"), inRow(editPanel, {expenseAccountBox, Ed_ACID_EXPENSES})}}), 2, 0, 1,
        4);
    page->setRowStretch(3, 1);
}

// Unlike on the slips, there is no hyphen between the date and the four x.
QString TFormBankTran::placeholder() const
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("xxxx");
}

// Puts the same rules on both sides and links them in one direction: a change on the out side sets
// the in-amount, while typing the in-amount leaves the out side as it is. That also keeps the two
// validators from calling each other in turn.
void TFormBankTran::hookFields()
{
    M("OUT_AMT")->onValidate = [this](Field&) {
        localAmount("OUT_AMT", "OUT_MONEY_RATE", "OUT_CURR_AMT");
        // The in-amount follows; a different one is typed after.
        followOutAmount();
    };
    M("IN_AMT")->onValidate = [this](Field&) { localAmount("IN_AMT", "IN_MONEY_RATE", "IN_CURR_AMT"); };
    // Local amounts are rounded by the home currency, the amounts below by the currency of their
    // own side.
    for (const char* local : {"OUT_CURR_AMT", "IN_CURR_AMT"})
        data::roundAsWritten(*M(local), core::roundsTo(core::iIn_totdot));
    for (const char* amount : {"OUT_AMT", "OUT_COST"})
        roundAtCurrency(*CDS_DataMaster, amount, "OUT_MONEY_ID");
    roundAtCurrency(*CDS_DataMaster, "IN_AMT", "IN_MONEY_ID");
    takeAccountCurrency(*CDS_DataMaster, connection(), "OUT_ACNT_ID", "OUT_MONEY_ID");
    // Has to come before the handler below is set. That handler captures the one found on
    // IN_ACNT_ID and calls it, so with the order reversed it would find no currency rule to call.
    takeAccountCurrency(*CDS_DataMaster, connection(), "IN_ACNT_ID", "IN_MONEY_ID");
    // An in-account picked after the amount takes the amount in its own currency.
    M("IN_ACNT_ID")->onChange = [this, takeCurrency = M("IN_ACNT_ID")->onChange](Field& f) {
        // The currency is taken over first, so that followOutAmount() converts with the rate of
        // the newly chosen account.
        if (takeCurrency)
            takeCurrency(f);
        followOutAmount();
    };
    M("OUT_MONEY_ID")->onValidate = [this](Field& f) {
        currencyValidate(f, "OUT_MONEY_RATE", "OUT_AMT", "OUT_CURR_AMT");
    };
    M("IN_MONEY_ID")->onValidate = [this](Field& f) { currencyValidate(f, "IN_MONEY_RATE", "IN_AMT", "IN_CURR_AMT"); };
}

// Sets the in-amount from the out-amount by way of the home currency. An out-amount of 100 at a
// rate of 32.5 is worth 3250, which at an in-rate of 6.5 gives 500. It overwrites an in-amount
// typed earlier; without an out-amount it changes nothing.
void TFormBankTran::followOutAmount()
{
    const Field* out = M("OUT_AMT");
    if (out->isNull())
        return;
    // A missing rate counts as 1, as it does in localAmount(), so both calculations agree.
    const auto rate = [this](const char* name) {
        const Field* f = M(name);
        return f->isNull() ? 1.0 : f->asFloat();
    };
    const double inRate = rate("IN_MONEY_RATE");
    // Within one currency the value is copied as it is, which avoids rounding differences from
    // multiplying and dividing. An in-rate of zero or less takes the same way, as it cannot be
    // divided by.
    if (M("OUT_MONEY_ID")->asString().trimmed() == M("IN_MONEY_ID")->asString().trimmed() || inRate <= 0)
        M("IN_AMT")->setValue(out->value());
    else
        M("IN_AMT")->setAsFloat(out->asFloat() * rate("OUT_MONEY_RATE") / inRate);
}

// Both sides start in the home currency and the main department. The currencies are set before the
// amounts, so the rates are there when the amounts are worked out.
void TFormBankTran::CDS_DataMasterNewRecord()
{
    TFormBankBill::CDS_DataMasterNewRecord();
    M("OUT_MONEY_ID")->setAsString(core::sIn_money_id);
    M("IN_MONEY_ID")->setAsString(core::sIn_money_id);
    for (const char* amount : {"OUT_AMT", "OUT_CURR_AMT", "IN_AMT", "IN_CURR_AMT", "OUT_COST"})
        M(amount)->setAsFloat(0);
    M("EMPLOYEE_ID")->setAsString(core::sLoginUser_id);
    M("OUT_DEPART_ID")->setAsString(core::sMain_departid);
    M("IN_DEPART_ID")->setAsString(core::sMain_departid);
}

// Both sides must have an amount, a rate and a local amount above zero; the fee may be zero. The
// captions name the side, so a refusal tells which box is meant.
QList<core::AmountRule> TFormBankTran::amountRules() const
{
    using core::AmountKind;
    return {{"OUT_AMT", QStringLiteral("轉出金額"), AmountKind::Positive},
            {"OUT_MONEY_RATE", QStringLiteral("轉出匯率"), AmountKind::Positive},
            {"OUT_CURR_AMT", QStringLiteral("轉出本幣額"), AmountKind::Positive},
            {"IN_AMT", QStringLiteral("轉入金額"), AmountKind::Positive},
            {"IN_MONEY_RATE", QStringLiteral("轉入匯率"), AmountKind::Positive},
            {"IN_CURR_AMT", QStringLiteral("轉入本幣額"), AmountKind::Positive},
            {"OUT_COST", QStringLiteral("手續費"), AmountKind::NotNegative}};
}

// Both accounts and both amounts have to be there before the transfer is numbered. An expense
// account is asked for only when the fee is not zero.
void TFormBankTran::checkRow()
{
    if (missing("OUT_ACNT_ID") || missing("IN_ACNT_ID") || M("OUT_AMT")->isNull() || M("IN_AMT")->isNull())
        refuse(QStringLiteral("輸入資料不完整..!"));
    if (M("OUT_COST")->asFloat() != 0 && missing("ACID_EXPENSES"))
        refuse(QStringLiteral("費用金額科目未指定..!"));
}

// Fills the boxes of both sides for the current row, and clears them when there is no row. Each
// side is looked up separately in the database.
void TFormBankTran::masterChanged()
{
    TFormBankBill::masterChanged();
    const bool shown = CDS_DataMaster->active() && !CDS_DataMaster->isEmpty();
    const auto [outNumber, outBank] = shown ? bankOf(M("OUT_ACNT_ID")->asString()) : std::pair<QString, QString>{};
    const auto [inNumber, inBank] = shown ? bankOf(M("IN_ACNT_ID")->asString()) : std::pair<QString, QString>{};
    Ed_OUT_ACNT_NO->setText(outNumber);
    Ed_OUT_BANK_NAME->setText(outBank);
    Ed_IN_ACNT_NO->setText(inNumber);
    Ed_IN_BANK_NAME->setText(inBank);
    Ed_ACID_EXPENSES->setText(shown ? accountName(connection(), M("ACID_EXPENSES")->asString()) : QString());
}

// The deposit and remittance forms are registered as two classes, although they differ only in
// what they pass to TFormBankSlip.
TALLYVO_REGISTER_FORM(TFormBankCash);
TALLYVO_REGISTER_FORM(TFormBankIO);
TALLYVO_REGISTER_FORM(TFormBankTran);

} // namespace finance
