/*
 * Edits accounting vouchers: a header, its debit and credit lines, and the totals that follow
 * them. Lines are typed, chosen through pickers or generated from a source document by
 * importSource, and fillLine derives each line's local and signed amounts from its side, foreign
 * amount and rate. CDS_DataMasterBeforePost checks, stamps and balances the lines before the
 * voucher gets its number, then saveDocument stores everything and adds the cash line of a cash
 * voucher. Two flags steer the line events meanwhile: m_keepLocalAmounts stops fillLine from
 * recomputing a booked amount, and m_stamping marks writes made by the save itself.
 */
#include "finance/FrmAccountVoucher.h"

#include <QHash>

#include "core/FrmGetDate.h"
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/Rounding.h"
#include "core/document/DocumentRules.h"
#include "core/document/FormParts.h"
#include "finance/FinanceParts.h"
#include "finance/rules/Ledger.h"
#include "finance/rules/Voucher.h"
#include "finance/rules/VoucherGeneration.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldRounding.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>
#include <cmath>
#include <memory>

namespace finance {

namespace {

// A line's amounts: the side carries the direction, so neither goes below zero.
core::AmountRule foreignLineAmount()
{
    return {"V_AMOUNT", QStringLiteral("原幣金額"), core::AmountKind::NotNegative};
}
// Checked after fillLine, as this amount is derived there and not typed.
core::AmountRule homeLineAmount()
{
    return {"AMOUNT", QStringLiteral("本幣金額"), core::AmountKind::NotNegative};
}

using data::ClientDataSet;
using data::Field;

// Splits at single spaces, so a doubled space in the list would give an empty column name.
QStringList words(const char* names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '));
}

// Shared by every voucher window while the program runs.
QString g_side;
// The remark is cleared whenever a voucher is begun or opened for editing, while the side lives on
// from one voucher to the next.
QString g_remark;

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QLabel* labelFor(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// The description is built on the first call and lives until the program ends, so the reference
// handed out stays valid for the forms that keep it.
const document::BillKind& voucherKind()
{
    static const document::BillKind kind{
        .kindCode = QStringLiteral("CA"),
        .name = QStringLiteral("會計傳票"),
        .stem = QStringLiteral("ACCOUNTVOUCHER"),
        .menuTitle = QStringLiteral("66<會計傳票維護>"),
        .masterColumns = voucherMasterColumns(),
        .lineColumns = voucherLineColumns(),
        .lineGrid =
            {{.field = QStringLiteral("ITEM_NO"), .caption = QStringLiteral("序"), .width = 40, .readOnly = true},
             {.field = QStringLiteral("CORD_NAME"), .caption = QStringLiteral("借貸"), .width = 48},
             {.field = QStringLiteral("ACCOUNT_ID"),
              .caption = QStringLiteral("科目代號"),
              .width = 100,
              .button = true},
             {.field = QStringLiteral("ACCOUNT_NAME"),
              .caption = QStringLiteral("科目名稱"),
              .width = 160,
              .readOnly = true},
             {.field = QStringLiteral("MONEY_ID"), .caption = QStringLiteral("幣別"), .width = 56, .readOnly = true},
             {.field = QStringLiteral("V_AMOUNT"), .caption = QStringLiteral("原幣金額"), .width = 120},
             {.field = QStringLiteral("REMARK"), .caption = QStringLiteral("摘要"), .width = 260, .button = true},
             {.field = QStringLiteral("DEPART_ID"), .caption = QStringLiteral("部門"), .width = 80, .button = true}},
        .browseColumns = words("MASTERBILLID BILL_DATE BILL_TYPE DEPART_NAME SOURCE_TYPE SOURCE_ID SOURCE_MEMO "
                               "D_TAMT C_TAMT MONEY_ID AGREE_YN EMPLOYEE_NAME NOTE"),
        .deleteRefusalNamesKind = true,
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(voucherKind);

// Empty until a line has been posted outside stamping.
QString TFormAccountVoucher::rememberedSide()
{
    return g_side;
}

QString TFormAccountVoucher::rememberedRemark()
{
    return g_remark;
}

// Builds the pick lists first, then the header, the extra pages and the event hooks, since the
// controls are bound to the lists as they are made.
TFormAccountVoucher::TFormAccountVoucher(QWidget* owner) : TFormBillBase(owner, voucherKind())
{
    db::Connection* conn = &connection();
    CDS_AccType = makePickList(this, conn, "CDS_AccType",
                               QStringLiteral("SELECT TYPE_NO, TYPE_NAME FROM ACCOUNTS_TYPE ORDER BY TYPE_NO"));
    CDS_Depart = makePickList(this, conn, "CDS_Depart",
                              QStringLiteral("SELECT DEPART_ID, DEPART_NAME FROM CORP_DEPART ORDER BY DEPART_ID"));
    CDS_MoneyItem =
        makePickList(this, conn, "CDS_MoneyItem",
                     QStringLiteral("SELECT MONEY_ID, MONEY_NAME, MONEY_RATE FROM MONEY_ITEM ORDER BY MONEY_ID"));
    CDS_Employee = makePickList(this, conn, "CDS_Employee",
                                QStringLiteral("SELECT EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE ORDER BY EMPLOYEE_ID"));
    CDS_Accounts = accountPickList(this, conn);
    CDS_AccRemark = makePickList(this, conn, "CDS_AccRemark",
                                 QStringLiteral("SELECT REMARK, ORDSEQ FROM ACCOUNT_REMARK ORDER BY ORDSEQ"));
    // The kinds a voucher is made from are those the menu row's code names in BILL_FLAGITEM.
    CDS_BillFlag = makePickList(
        this, conn, "CDS_BillFlag",
        QStringLiteral("SELECT FLAG, NAME FROM BILL_FLAGITEM WHERE MAINFLAG = :MAINFLAG ORDER BY FLAG_NO"));

    // The cash line is the save's own: the grid never shows it.
    CDS_DataSub->setCommandText(QStringLiteral("SELECT * FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = :MASTERBILLID "
                                               "AND COALESCE(CODE1, '') <> 'Y' ORDER BY KEYINTIME"));

    QWidget* header = HeaderLayout->parentWidget();
    voucherTypeBox = new widgets::DBLookupComboBox(header);
    voucherTypeBox->setObjectName(QStringLiteral("DBLookupComboBox1"));
    voucherTypeBox->setDataSource(masterSource);
    voucherTypeBox->setDataField(QStringLiteral("BILL_TYPE"));
    voucherTypeBox->setList(CDS_AccType.set, QStringLiteral("TYPE_NO"), QStringLiteral("TYPE_NAME"));
    voucherTypeBox->setMinimumWidth(130);

    // Makes a box for a name or rate that belongs to a code beside it. It cannot take the focus,
    // so moving through the header passes it by. No data source is set here; each caller has to do
    // that.
    const auto nameBox = [header](const char* name, const char* field, int width) {
        auto* e = new widgets::DBEdit(header);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataField(QString::fromLatin1(field));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setFixedWidth(width);
        return e;
    };
    departmentBox = makeLookup(header, "wwDBLookupCombo1", masterSource, "DEPART_ID", CDS_Depart, "DEPART_ID",
                               {{QStringLiteral("DEPART_ID"), QStringLiteral("部門代號"), 10},
                                {QStringLiteral("DEPART_NAME"), QStringLiteral("部門名稱"), 20}});
    currencyBox = makeLookup(header, "wwDBLookupCombo2", masterSource, "MONEY_ID", CDS_MoneyItem, "MONEY_ID",
                             {{QStringLiteral("MONEY_ID"), QStringLiteral("幣別代號"), 10},
                              {QStringLiteral("MONEY_NAME"), QStringLiteral("幣別名稱"), 20}});
    sourceKindBox = makeLookup(
        header, "wwDBLookupCombo4", masterSource, "SOURCE_TYPE", CDS_BillFlag, "FLAG",
        {{QStringLiteral("FLAG"), QStringLiteral("代號"), 6}, {QStringLiteral("NAME"), QStringLiteral("單據"), 16}});
    sourceKindBox->setMinimumWidth(90);
    auto* sourceId = new widgets::DBComboBox(header);
    sourceId->setObjectName(QStringLiteral("wwDBLookupCombo5"));
    sourceId->setDataSource(masterSource);
    sourceId->setDataField(QStringLiteral("SOURCE_ID"));
    sourceId->setEditable(true);
    sourceId->setMinimumWidth(160);
    sourceNumberBox = sourceId;
    importSourceButton = widgets::toolButton(header, QStringLiteral("SpeedButton6"), QStringLiteral("匯入"));
    importSourceButton->setToolTip(QStringLiteral("資料匯入"));
    voucherDateButton = widgets::toolButton(header, QStringLiteral("SpeedButton5"), QStringLiteral("..."));
    voucherDateButton->setToolTip(QStringLiteral("日期選擇"));
    auto* memo = new widgets::DBEdit(header);
    memo->setObjectName(QStringLiteral("DBEdit3"));
    memo->setDataSource(masterSource);
    memo->setDataField(QStringLiteral("SOURCE_MEMO"));
    memo->setFixedWidth(200);
    widgets::DBEdit* departName = nameBox("DBEdit4", "DEPART_NAME", 120);
    widgets::DBEdit* moneyName = nameBox("DBEdit5", "MONEY_NAME", 90);
    widgets::DBEdit* moneyRate = nameBox("DBEdit6", "MONEY_RATE", 70);
    for (widgets::DBEdit* e : {departName, moneyName, moneyRate})
        e->setDataSource(masterSource);

    using document::formparts::row;
    // The date button beside the date.
    if (auto* dateRow = qobject_cast<QHBoxLayout*>(DBEditBillDate->parentWidget()->layout()))
        dateRow->insertWidget(dateRow->indexOf(DBEditBillDate) + 1, voucherDateButton);
    HeaderLayout->addWidget(labelFor(QStringLiteral("傳票種類"), header), 0, 4);
    HeaderLayout->addWidget(voucherTypeBox, 0, 5, 1, 2, Qt::AlignLeft);
    HeaderLayout->addWidget(labelFor(QStringLiteral("部門代號"), header), 1, 0);
    HeaderLayout->addWidget(row(header, {departmentBox, departName}), 1, 1);
    HeaderLayout->addWidget(labelFor(QStringLiteral("幣別"), header), 1, 2);
    HeaderLayout->addWidget(row(header, {currencyBox, moneyName, moneyRate}), 1, 3, 1, 4, Qt::AlignLeft);
    HeaderLayout->addWidget(labelFor(QStringLiteral("原始憑證"), header), 2, 0);
    HeaderLayout->addWidget(row(header, {sourceKindBox, sourceNumberBox, importSourceButton}), 2, 1);
    HeaderLayout->addWidget(labelFor(QStringLiteral("憑證摘要"), header), 2, 2);
    HeaderLayout->addWidget(memo, 2, 3, 1, 4, Qt::AlignLeft);
    // A clerk starts at the type, goes through the header as it reads and from its memo into the lines.
    setEnterOrder(
        {voucherTypeBox, DBEditBillDate, departmentBox, currencyBox, sourceKindBox, sourceNumberBox, memo, linesGrid});
    auto* hint = new QLabel(QStringLiteral("【借貸可輸入數字如 1:借 , 2:貸】"), header);
    hint->setObjectName(QStringLiteral("Label13"));
    HeaderLayout->addWidget(hint, 3, 1, 1, 6);

    // The voucher's own page: remarks, clerk and level.
    QWidget* billPage = documentPages->addPage(QStringLiteral("TabSheetBill"), QStringLiteral("單據資料"));
    auto* billRows = new QFormLayout(billPage);
    remarksMemo = new widgets::DBMemo(billPage);
    remarksMemo->setObjectName(QStringLiteral("DBMemo1"));
    remarksMemo->setDataSource(masterSource);
    remarksMemo->setDataField(QStringLiteral("NOTE"));
    remarksMemo->setMaximumHeight(60);
    clerkBox = makeLookup(billPage, "wwDBLookupCombo3", masterSource, "EMPLOYEE_ID", CDS_Employee, "EMPLOYEE_ID",
                          {{QStringLiteral("EMPLOYEE_ID"), QStringLiteral("員工代號"), 10},
                           {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("員工名稱"), 20}});
    widgets::DBEdit* employeeName = nameBox("DBEdit7", "EMPLOYEE_NAME", 120);
    // nameBox makes its boxes children of the header, so this one is moved to the page it is shown
    // on.
    employeeName->setParent(billPage);
    employeeName->setDataSource(masterSource);
    voucherLevelBox = new widgets::DBComboBox(billPage);
    voucherLevelBox->setObjectName(QStringLiteral("DBComboBox1"));
    voucherLevelBox->setDataSource(masterSource);
    voucherLevelBox->setDataField(QStringLiteral("ACC_CLASS"));
    // Offers levels 0 to 9; a new voucher starts at 9.
    for (int level = 0; level <= 9; ++level)
        voucherLevelBox->addItem(QString::number(level));
    voucherLevelBox->setFixedList(true);
    voucherLevelBox->setMaximumWidth(60);
    billRows->addRow(QStringLiteral("備註"), remarksMemo);
    QWidget* clerk = row(billPage, {clerkBox, employeeName});
    // The look-up would take the page's spare height and drift away from its label.
    clerk->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    billRows->addRow(QStringLiteral("製單人員"), clerk);
    billRows->addRow(QStringLiteral("傳票等級"), voucherLevelBox);
    // The page's spare height goes below the rows, not between them.
    auto* rest = new QWidget(billPage);
    rest->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    billRows->addRow(rest);

    // Which line columns show, kept for the next opening.
    QWidget* uiPage = documentPages->addPage(QStringLiteral("TabSheetUi"), QStringLiteral("介面設定"));
    auto* uiRow = new QHBoxLayout(uiPage);
    uiRow->addWidget(buildLineLayoutTools(uiPage));
    uiRow->addStretch();

    // Both fields are filled by CalcBillTotal.
    addTotals("PanelTotals1", {{"D_TAMT", QStringLiteral("借方合計")}, {"C_TAMT", QStringLiteral("貸方合計")}});

    // Handlers such as importSource throw when they refuse something, and Qt does not carry
    // exceptions through its event loop, so the slots run inside a guard.
    connect(voucherDateButton, &QToolButton::clicked, this, ui::guard([this] { pickVoucherDate(); }));
    connect(importSourceButton, &QToolButton::clicked, this, ui::guard([this] { importSource(); }));
    connect(sourceKindBox, &widgets::LookupCombo::exited, this, ui::guard([this] { sourceKindLeft(); }));
    connect(linesGrid, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int) { pickForLineCell(); }));
    // F4 runs the picker of the line grid's column, from the grid or from its open cell.
    setKeyAction(Qt::Key_F4, [this] {
        // An open cell editor is a child of the grid and holds the focus itself, so testing the
        // grid's own focus would not be enough.
        if (linesGrid->isAncestorOf(QApplication::focusWidget()) || linesGrid->hasFocus())
            pickForLineCell();
    });
    // The hooks sit on the field objects and are set whenever the line set opens. Validation hooks
    // may refuse a value; change hooks carry an accepted one on to the fields derived from it.
    CDS_DataSub->afterOpen = [this](ClientDataSet&) {
        L("ACCOUNT_ID")->onValidate = [this](Field& f) { CDS_DataSubACCOUNT_IDValidate(f); };
        L("DEPART_ID")->onValidate = [this](Field& f) { lineDepartmentTyped(f); };
        L("CORD_NAME")->onChange = [this](Field& f) { CDS_DataSubCORD_NAMEChange(f); };
        L("V_AMOUNT")->onChange = [this](Field&) { lineAmountTyped(); };
        if (!core::sAmtFormat.isEmpty())
            L("AMOUNT")->setDisplayFormat(core::sAmtFormat);
        // The foreign amount shows the decimals of the currency named on its own line.
        showAmountsAtCurrency(*CDS_DataSub, {"V_AMOUNT"}, core::iAccount_amtdot, "MONEY_ID");
        labelAmounts(*CDS_DataSub, {foreignLineAmount(), homeLineAmount()});
        // A home-currency amount is the stored amount itself; a foreign one keeps its cents, and its
        // home amount rounds.
        data::roundAsWritten(*L("V_AMOUNT"), [this](double v) {
            // The decimals are looked up by the line's currency at the moment the amount is
            // written. The currency therefore has to be on the line before the amount, as
            // CDS_DataSubNewRecord sees to.
            return core::RoundNum(v, currencyDecimals(core::iAccount_amtdot, L("MONEY_ID")->asString()));
        });
    };
    // No voucher is open yet, so this sets the grid up with the default choices; voucherTypeLeft
    // repeats it when the type changes.
    applySideChoices();
}

QString TFormAccountVoucher::listCaption(const QString& field) const
{
    static const QHash<QString, QString> captions{{QStringLiteral("MASTERBILLID"), QStringLiteral("傳票編號")},
                                                  {QStringLiteral("BILL_DATE"), QStringLiteral("傳票日期")},
                                                  {QStringLiteral("BILL_TYPE"), QStringLiteral("傳票種類")},
                                                  {QStringLiteral("DEPART_NAME"), QStringLiteral("部門名稱")},
                                                  {QStringLiteral("SOURCE_TYPE"), QStringLiteral("原始憑證")},
                                                  {QStringLiteral("SOURCE_ID"), QStringLiteral("憑證號碼")},
                                                  {QStringLiteral("SOURCE_MEMO"), QStringLiteral("憑證摘要")},
                                                  {QStringLiteral("D_TAMT"), QStringLiteral("借方合計")},
                                                  {QStringLiteral("C_TAMT"), QStringLiteral("貸方合計")},
                                                  {QStringLiteral("MONEY_ID"), QStringLiteral("幣別")},
                                                  {QStringLiteral("AGREE_YN"), QStringLiteral("覆核")},
                                                  {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("製單人員")},
                                                  {QStringLiteral("NOTE"), QStringLiteral("備註")}};
    // A field without a caption of its own here keeps the one the bill base gives it.
    return captions.value(field, TFormBillBase::listCaption(field));
}

// Each check ties a header code to the query that finds it, the message for a code that is not
// found and the fields that take the result.
QList<document::TFormBill::HeaderCheck> TFormAccountVoucher::headerChecks() const
{
    return {{QStringLiteral("DEPART_ID"),
             QStringLiteral("SELECT FIRST 1 DEPART_NAME FROM CORP_DEPART WHERE DEPART_ID = ?"),
             QStringLiteral("部門代號錯誤..!"),
             {QStringLiteral("DEPART_NAME")},
             true},
            employeeCheck(),
            moneyCheck()};
}

void TFormAccountVoucher::FormCreate()
{
    // Has to be open before the voucher list opens: CDS_DataMasterAfterOpen copies the type names
    // at that moment, and with the list closed it would show bare codes.
    CDS_AccType.set->open();
    TFormBillBase::FormCreate();
}

void TFormAccountVoucher::FormShow()
{
    TFormBillBase::FormShow();
    CDS_BillFlag.set->setParam(QStringLiteral("MAINFLAG"), sMainFlag);
    // The cash account of the settings is the one saveDocument books cash lines on. A missing one
    // is reported as soon as the form shows, but the form stays usable.
    if (connection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ACCOUNTS WHERE ACCOUNT_ID = ?"), {core::sCash})
            .toInt() == 0)
        ui::showWarning(core::sCash + QStringLiteral("現金會計科目未指定..!"));
}

void TFormAccountVoucher::afterOpening()
{
    TFormBillBase::afterOpening();
    // The menu row's code may differ from the one the list was opened with.
    if (CDS_BillFlag.set->active()) {
        // The parameter takes effect when the query runs, so an open list is closed, given the new
        // code and opened again.
        CDS_BillFlag.set->close();
        CDS_BillFlag.set->setParam(QStringLiteral("MAINFLAG"), sMainFlag);
        CDS_BillFlag.set->open();
    }
    // A voucher opened from its document is written at once.
    if (CDS_DataMaster->state() == data::DataSetState::Insert && !M("SOURCE_ID")->asString().trimmed().isEmpty() &&
        CDS_DataSub->active() && CDS_DataSub->isEmpty())
        importSource();
}

// Turns the source document named in the header into voucher lines. It works on a voucher that is
// being edited and has no lines yet, so a document cannot be brought in twice.
void TFormAccountVoucher::importSource()
{
    if (browsing())
        return;
    // A line just begun is settled first: a blank one is dropped, so it does not make the voucher
    // look filled.
    postOpenRows();
    if (!CDS_DataSub->isEmpty()) {
        ui::showWarning(QStringLiteral("資料已匯入不可再轉入..!"));
        return;
    }
    // The voucher date is handed over with the document's kind and number; the accounts to book on
    // come from the global settings.
    const std::vector<GeneratedLine> lines =
        generateVoucherLines(connection(), M("SOURCE_TYPE")->asString(), M("SOURCE_ID")->asString().trimmed(),
                             M("BILL_DATE")->asString(), VoucherSettings::fromGlobals());
    // The voucher of a foreign document is in its currency at its rate, so every line keeps the
    // document's amount and books it in the local currency.
    if (!lines.empty() && !lines.front().moneyId.isEmpty()) {
        // Changing the currency calls SetDetailMoney, which does nothing while there are no lines.
        // The rate is written second, so the document's own rate is the one that stands.
        M("MONEY_ID")->setAsString(lines.front().moneyId);
        M("MONEY_RATE")->setAsFloat(lines.front().rate);
    }
    for (const GeneratedLine& g : lines) {
        // The append runs CDS_DataSubNewRecord, which gives the line the voucher's currency and
        // rate set just above.
        CDS_DataSub->append();
        try {
            setSide(sideName(g.side));
            // A setting left empty names no account either: the lines stop there as at a wrong one.
            if (g.accountId.isEmpty()) {
                linesGrid->setFocus();
                refuse(QStringLiteral("科目代號錯誤..!"));
            }
            // The order matters here. Validating the account fills the remark, so the generated
            // remark must come after it. Writing V_AMOUNT recomputes AMOUNT through
            // lineAmountTyped, so the booked amount must come after that.
            L("ACCOUNT_ID")->setAsString(g.accountId);
            L("V_AMOUNT")->setAsFloat(g.amount);
            L("REMARK")->setAsString(g.remark);
            // The local amount is the one the document's rules book, balanced as they balance it.
            L("AMOUNT")->setAsFloat(g.booked);
            // Posting calls fillLine again, which would replace the booked amount by the rounded
            // product. If 100 at a rate of 31.256 was booked as 3125 to make the document balance,
            // the flag keeps it from turning into 3126.
            const QScopedValueRollback<bool> keep(m_keepLocalAmounts, true);
            CDS_DataSub->post();
        } catch (...) {
            // The lines made so far stay; the one that failed goes.
            if (CDS_DataSub->isEditing())
                CDS_DataSub->cancel();
            // Passed on after the clean-up, so the refusal still ends the import.
            throw;
        }
    }
    CalcBillTotal();
}

void TFormAccountVoucher::CDS_DataMasterAfterOpen()
{
    TFormBillBase::CDS_DataMasterAfterOpen();
    // The header totals take the display format of the local currency.
    for (const char* total : {"D_TAMT", "C_TAMT"})
        M(total)->setDisplayFormat(core::sAmtFormat);
    // Both hooks act on the lines: a new currency is carried to every line, and a new voucher type
    // changes which sides the grid offers.
    M("MONEY_ID")->onChange = [this](Field&) { SetDetailMoney(); };
    M("BILL_TYPE")->onChange = [this](Field&) { voucherTypeLeft(); };
    // The list shows the voucher type by its name, as the header's box does; the code stays the value.
    QHash<QString, QString> typeNames;
    data::ClientDataSet& types = *CDS_AccType.set;
    // The type list may be closed, in which case the map stays empty and the codes are shown as
    // they are.
    for (int i = 0; types.active() && i < types.recordCount(); ++i) {
        const data::ClientDataSet::RowScope row(types, i);
        typeNames.insert(types.fieldByName(QStringLiteral("TYPE_NO"))->asString().trimmed(),
                         types.fieldByName(QStringLiteral("TYPE_NAME"))->asString().trimmed());
    }
    // The map is captured by value because the hook outlives this function. A code without a name
    // is displayed as itself, and a request for the value rather than the display gets the plain
    // code.
    M("BILL_TYPE")->setOnGetText([typeNames](Field& f, bool displayText) {
        return displayText ? typeNames.value(f.asString().trimmed(), f.asString()) : f.asString();
    });
}

// Sets the starting values of a new voucher on top of the base's own. Both source fields start
// empty, and a SOURCE_ID filled in later is what makes afterOpening import at once.
void TFormAccountVoucher::CDS_DataMasterNewRecord()
{
    TFormBillBase::CDS_DataMasterNewRecord();
    M("BILL_TYPE")->setAsString(QStringLiteral("0"));
    M("ACC_CLASS")->setAsString(QStringLiteral("9"));
    M("SOURCE_TYPE")->setAsString(QString());
    M("SOURCE_ID")->setAsString(QString());
    // The defaults name their rows at once; a setting that names none leaves the box empty.
    const std::pair<const char*, QString> defaults[] = {
        {"DEPART_ID", core::sMain_departid}, {"MONEY_ID", core::sIn_money_id}, {"EMPLOYEE_ID", core::sLoginUser_id}};
    for (const auto& d : defaults)
        ui::fillDefault([&] { M(d.first)->setAsString(d.second); });
}

void TFormAccountVoucher::CDS_DataMasterAfterInsert()
{
    TFormBillBase::CDS_DataMasterAfterInsert();
    // With no remark carried over, the first line takes the usual remark of its account.
    g_remark.clear();
    voucherTypeBox->setFocus();
}

void TFormAccountVoucher::CDS_DataMasterBeforeEdit()
{
    TFormBillBase::CDS_DataMasterBeforeEdit();
    // Lines added to an existing voucher should not take over a remark from the voucher worked on
    // before.
    g_remark.clear();
}

void TFormAccountVoucher::voucherTypeLeft()
{
    applySideChoices();
}

// A cash voucher's lines all stand opposite the cash line: a receipt debits cash, so its lines are
// credits, and a payment's lines are debits. A transfer offers both, debit first, an order
// sideForKey relies on.
QStringList TFormAccountVoucher::sideChoices() const
{
    // With no voucher at hand an empty type is passed on, so the function can also be called from
    // the constructor.
    switch (voucherTypeOf(CDS_DataMaster->active() && !CDS_DataMaster->isEmpty() ? M("BILL_TYPE")->asString()
                                                                                 : QString())) {
    case VoucherType::CashReceipt:
        return {QStringLiteral("貸")};
    case VoucherType::CashPayment:
        return {QStringLiteral("借")};
    case VoucherType::Transfer:
        break;
    }
    return {QStringLiteral("借"), QStringLiteral("貸")};
}

// Rebuilds the grid's columns from the bill kind with the side choices that fit the current
// voucher type.
void TFormAccountVoucher::applySideChoices()
{
    std::vector<widgets::GridColumn> columns = kindGridColumns();
    for (widgets::GridColumn& c : columns)
        if (c.field == QLatin1String("CORD_NAME"))
            c.withPickList(sideChoices()).withPickKeys([this](const QString& shown, const QString& key) {
                return sideForKey(shown, key);
            });
    // The columns the clerk laid out stay as they are.
    const std::vector<widgets::ColumnLayout> kept = linesGrid->layout();
    // Setting the columns replaces the whole layout, so the saved one is applied after it and not
    // before.
    linesGrid->setColumns(std::move(columns));
    linesGrid->applyLayout(kept);
}

// --- lines -------------------------------------------------------------------------------------------------

void TFormAccountVoucher::CDS_DataSubNewRecord()
{
    // The base's defaults come first, then a new line copies what it shares with the header:
    // voucher number, date, currency, rate and department.
    TFormBillBase::CDS_DataSubNewRecord();
    L("MASTERBILLID")->setAsString(M("MASTERBILLID")->asString());
    // A provisional number; stampLines numbers all lines afresh when the voucher is saved.
    L("ITEM_NO")->setAsInteger(CDS_DataSub->recordCount());
    L("BILL_DATE")->setAsString(M("BILL_DATE")->asString());
    L("PROC_CODE")->setAsString(QStringLiteral("N"));
    L("CODE1")->setAsString(QString());
    L("AMOUNT")->setAsFloat(0);
    L("R_AMOUNT")->setAsFloat(0);
    L("MONEY_ID")->setAsString(M("MONEY_ID")->asString());
    // A header without a usable rate counts as rate 1, so the local amount equals the foreign one.
    L("MONEY_RATE")->setAsFloat(rateOrOne(M("MONEY_RATE")->value()));
    L("DEPART_ID")->setAsString(M("DEPART_ID")->asString());
    switch (voucherTypeOf(M("BILL_TYPE")->asString())) {
    case VoucherType::Transfer:
        // Transfer lines go on with the side of the line posted last, so a run of credits needs no
        // retyping. The very first line starts on debit.
        setSide(g_side.isEmpty() ? QStringLiteral("借") : g_side);
        break;
    case VoucherType::CashPayment:
        setSide(QStringLiteral("借"));
        break;
    case VoucherType::CashReceipt:
        setSide(QStringLiteral("貸"));
        break;
    }
}

// Writing CORD_NAME fires its change hook, which sets CORD_NO along with it.
void TFormAccountVoucher::setSide(const QString& side)
{
    if (!CDS_DataSub->isEditing())
        CDS_DataSub->edit();
    L("CORD_NAME")->setAsString(side);
}

QString TFormAccountVoucher::sideForKey(const QString& shown, const QString& key) const
{
    // "1" and "2" stand for the sides the voucher type offers, in its order; Space turns a
    // transfer line to credit, and a cash line to its voucher's own side unless it is a credit.
    const QStringList choices = sideChoices();
    if (key == QLatin1String("1"))
        return choices.at(0);
    // A cash receipt offers credit alone, so there is no second choice and "2" falls back on the
    // first: both digits give credit.
    if (key == QLatin1String("2"))
        return choices.value(1, choices.at(0));
    if (key == QLatin1String(" ")) {
        const bool transfer = voucherTypeOf(M("BILL_TYPE")->asString()) == VoucherType::Transfer;
        // On a cash payment, Space leaves a debit line on debit; a line still on credit stays
        // there too.
        return sideOf(shown) == Side::Credit || transfer ? QStringLiteral("貸") : QStringLiteral("借");
    }
    // An empty result says that the key stands for no side.
    return {};
}

void TFormAccountVoucher::CDS_DataSubCORD_NAMEChange(Field& field)
{
    // Name and digit describe the same side and have to change together.
    L("CORD_NO")->setAsString(sideDigit(sideOf(field.asString())));
}

// Looks the typed account up and fills its names and remark. The lookup goes by the trimmed code.
void TFormAccountVoucher::CDS_DataSubACCOUNT_IDValidate(Field& field)
{
    const QString code = field.asString().trimmed();
    // A blank account is let through while typing; refuseLinesWithoutAccount deals with it when
    // the voucher is saved.
    if (code.isEmpty())
        return;
    db::Query q(connection(), QStringLiteral("SELECT ACCOUNT_NAME, ACCOUNT_ENAME, ACCOUNT_REMARK FROM ACCOUNTS "
                                             "WHERE ACCOUNT_ID = ?"));
    q.bind(0, code);
    q.open();
    if (!q.next()) {
        linesGrid->setFocus();
        // The refusal throws, so the lines below are reached with a row found.
        refuse(QStringLiteral("科目代號錯誤..!"));
    }
    // The names are stored on the line itself, so the line keeps them as they were when the
    // account was entered.
    L("ACCOUNT_NAME")->setAsString(q.asString(0));
    L("ACCOUNT_ENAME")->setAsString(q.asString(1));
    // A remark carried from the line before wins over the account's own.
    L("REMARK")->setAsString(g_remark.isEmpty() ? q.asString(2) : g_remark);
}

// Refuses a department that is not on file and names the line and the code. Blank is allowed, and
// writes made by the save are not looked up again.
void TFormAccountVoucher::lineDepartmentTyped(Field& field)
{
    const QString code = field.asString().trimmed();
    if (code.isEmpty() || m_stamping)
        return;
    if (connection().scalar(QStringLiteral("SELECT COUNT(*) FROM CORP_DEPART WHERE DEPART_ID = ?"), {code}).toInt() > 0)
        return;
    linesGrid->setFocus();
    refuse(QStringLiteral("第 %1 筆分錄的部門代號「%2」錯誤..!").arg(CDS_DataSub->recNo()).arg(code));
}

// Brings the derived fields of the current line in step with its side, amount and rate. It needs
// the line to be in edit and is called both while typing and before every post.
void TFormAccountVoucher::fillLine()
{
    const Side side = sideOf(L("CORD_NAME")->asString());
    // A foreign amount at its rate has more decimals than the books keep.
    const double amount =
        m_keepLocalAmounts
            ? L("AMOUNT")->asFloat()
            : core::RoundNum(homeAmount(L("V_AMOUNT")->value(), L("MONEY_RATE")->value()), core::iAccount_amtdot);
    // For a credit of 100 at a rate of 31.256 with no decimals kept, 3125.6 rounds to AMOUNT 3126,
    // with D_AMT 0 and C_AMT 3126. R_AMOUNT is the same amount signed according to account and
    // side.
    L("CORD_NO")->setAsString(sideDigit(side));
    L("AMOUNT")->setAsFloat(amount);
    L("D_AMT")->setAsFloat(side == Side::Debit ? amount : 0);
    L("C_AMT")->setAsFloat(side == Side::Credit ? amount : 0);
    L("R_AMOUNT")->setAsFloat(signedAmount(L("ACCOUNT_ID")->asString(), side, amount));
}

void TFormAccountVoucher::lineAmountTyped()
{
    // The footer follows the amount as it is typed, before the line is posted.
    if (m_stamping || m_keepLocalAmounts || !CDS_DataSub->isEditing())
        return;
    // The totals are summed from AMOUNT, so the line has to be filled first.
    fillLine();
    CalcBillTotal();
}

// Last check of every line before it is posted, whether typed, imported or written by the save.
void TFormAccountVoucher::CDS_DataSubBeforePost()
{
    // Without a side both D_AMT and C_AMT would be zero and the amount would be booked nowhere.
    if (sideOf(L("CORD_NAME")->asString()) == Side::None)
        refuse(QStringLiteral("借貸方未指定"));
    // The side carries the direction: an amount below zero would book the line the other way.
    refuseAmounts(*CDS_DataSub, {foreignLineAmount()});
    // Stands between the two checks on purpose: the typed amount is checked before anything is
    // derived from it, the local amount once it exists.
    fillLine();
    refuseAmounts(*CDS_DataSub, {homeLineAmount()});
    // Stamping posts every line again; without this test the last line rewritten would decide what
    // the next new line starts with.
    if (!m_stamping) {
        g_side = L("CORD_NAME")->asString();
        g_remark = L("REMARK")->asString();
    }
}

bool TFormAccountVoucher::lineLeftBlank() const
{
    // A line with neither account nor amount is no part of the voucher; one with an amount must name
    // its account (refuseLinesWithoutAccount).
    return CDS_DataSub->fieldByName(QStringLiteral("ACCOUNT_ID"))->asString().trimmed().isEmpty() &&
           CDS_DataSub->fieldByName(QStringLiteral("V_AMOUNT"))->asFloat() == 0;
}

// Walks all lines at save time. Moving the record as it goes leaves the grid on the offending line
// when it refuses.
void TFormAccountVoucher::refuseLinesWithoutAccount()
{
    int booked = 0;
    // Record numbers count from 1, unlike the row index RowScope takes, so r can go into the
    // message unchanged.
    for (int r = 1; r <= CDS_DataSub->recordCount(); ++r) {
        CDS_DataSub->setRecNo(r);
        if (lineLeftBlank())
            continue;
        if (L("ACCOUNT_ID")->asString().trimmed().isEmpty()) {
            linesGrid->setFocus();
            refuse(QStringLiteral("第 %1 筆分錄的「科目代號」不可空白..!").arg(r));
        }
        // Blank lines do not reach this point, so a voucher consisting of nothing else counts zero
        // and is refused below.
        ++booked;
    }
    // A voucher of no line would be stored empty, booking nothing.
    if (booked == 0) {
        linesGrid->setFocus();
        refuse(QStringLiteral("傳票至少要有一筆輸入「科目代號」的分錄..!"));
    }
}

// Settles a line still being edited before code that goes through all lines. Posting runs
// CDS_DataSubBeforePost, so this can end in a refusal.
void TFormAccountVoucher::postOpenRows()
{
    if (!CDS_DataSub->isEditing())
        return;
    if (lineLeftBlank())
        CDS_DataSub->cancel();
    else
        CDS_DataSub->post();
}

// Sums the lines into the header's debit and credit totals.
void TFormAccountVoucher::CalcBillTotal()
{
    // The totals are header fields, so they can be written solely while the header is in edit;
    // m_defaulting and a closed line set also leave them alone.
    if (!CDS_DataMaster->isEditing() || m_defaulting || !CDS_DataSub->active())
        return;
    std::vector<VoucherLine> lines;
    for (int r = 0; r < CDS_DataSub->recordCount(); ++r) {
        // Reads each line through a row scope, because this also runs while the clerk is typing in
        // one of them.
        ClientDataSet::RowScope at(*CDS_DataSub, r);
        lines.push_back({sideOf(L("CORD_NAME")->asString()), L("AMOUNT")->asFloat()});
    }
    // The voucher type goes in as well, since a cash voucher's counter line is not among these
    // rows: the line query leaves it out.
    const VoucherTotals t = voucherTotals(voucherTypeOf(M("BILL_TYPE")->asString()), lines, core::iAccount_amtdot);
    M("C_TAMT")->setAsFloat(t.credit);
    M("D_TAMT")->setAsFloat(t.debit);
}

// Carries a changed voucher currency to the lines already entered.
void TFormAccountVoucher::SetDetailMoney()
{
    if (!CDS_DataMaster->isEditing() || m_defaulting || !CDS_DataSub->active() || CDS_DataSub->isEmpty())
        return;
    // The open line is posted first, as the loop below has to move away from it.
    if (CDS_DataSub->isEditing())
        CDS_DataSub->post();
    const QString money = M("MONEY_ID")->asString();
    const double rate = rateOrOne(M("MONEY_RATE")->value());
    {
        // The grid stays still while the loop passes through the rows.
        data::ControlsDisabled quiet(*CDS_DataSub);
        data::forEachRow(*CDS_DataSub, [&] {
            CDS_DataSub->edit();
            L("MONEY_ID")->setAsString(money);
            L("MONEY_RATE")->setAsFloat(rate);
            // The post recomputes the local amount in fillLine, as m_keepLocalAmounts is not set
            // here: 100 moved from rate 1 to rate 30 turns from 100 into 3000, while V_AMOUNT
            // itself is not changed.
            CDS_DataSub->post();
        });
    }
    CalcBillTotal();
}

// Puts the header's values, running numbers and user stamps on every line at save time, after the
// base has done its own stamping.
void TFormAccountVoucher::stampLines()
{
    {
        // Stamping changes no amount or rate: each line keeps the local amount it was booked at.
        const QScopedValueRollback<bool> keep(m_keepLocalAmounts, true);
        TFormBillBase::stampLines();
    }
    // From here on the posts neither look up departments nor change the remembered side and
    // remark.
    const QScopedValueRollback<bool> stamping(m_stamping, true);
    const QString money = M("MONEY_ID")->asString();
    const double rate = rateOrOne(M("MONEY_RATE")->value());
    const QString user = core::sLoginUser_id;
    const QString host = core::TMorvaneDataMod::LocalIP();
    const QString at = stamp();
    int item = 0;
    data::forEachRow(*CDS_DataSub, [&] {
        // A line still at the voucher's rate keeps the local amount it was booked at.
        const QScopedValueRollback<bool> keep(m_keepLocalAmounts, rateOrOne(L("MONEY_RATE")->value()) == rate);
        // With the voucher at 30, a line at 30 keeps its local amount, while a line still at 31
        // takes the new rate and is recomputed by the post.
        CDS_DataSub->edit();
        L("ITEM_NO")->setAsInteger(++item);
        L("MONEY_ID")->setAsString(money);
        L("MONEY_RATE")->setAsFloat(rate);
        L("ACC_CLASS")->setAsString(M("ACC_CLASS")->asString());
        L("CHG_USER")->setAsString(user);
        L("CHG_HOST")->setAsString(host);
        L("CHG_DATETIME")->setAsString(at);
        // The creation stamps are written once, on the first save, whereas the change stamps above
        // are renewed on each one.
        if (L("CR_DATETIME")->asString().isEmpty()) {
            L("CR_USER")->setAsString(user);
            L("CR_HOST")->setAsString(host);
            L("CR_DATETIME")->setAsString(at);
        }
        L("WUID")->setAsString(core::TMorvaneDataMod::wuid());
        CDS_DataSub->post();
    });
}

// Settles the local amounts so that rounding each line does not throw a foreign voucher out of
// balance. It leaves them alone where they already fit.
void TFormAccountVoucher::bookLocalAmounts()
{
    if (!CDS_DataSub->active() || CDS_DataSub->isEmpty())
        return;
    // Both passes below go through all rows, so no line may be left open.
    if (CDS_DataSub->isEditing())
        CDS_DataSub->post();
    std::vector<GeneratedLine> lines;
    std::vector<VoucherLine> stored;
    // Stays true as long as every line is close to its amount at the rate; one line too far off
    // settles it for the whole voucher.
    bool near = true;
    data::forEachRow(*CDS_DataSub, [&] {
        lines.push_back({.side = sideOf(L("CORD_NAME")->asString()),
                         .amount = L("V_AMOUNT")->asFloat(),
                         .rate = rateOrOne(L("MONEY_RATE")->value())});
        stored.push_back({lines.back().side, L("AMOUNT")->asFloat()});
        // The tolerance is one unit of the last decimal kept, plus a little for binary fractions.
        // With no decimals, 100 at 31.256 is 3125.6: a stored 3126 or 3125 passes, 3124 is 1.6
        // away and does not.
        near = near && std::abs(stored.back().amount - lines.back().amount * lines.back().rate) <=
                           std::pow(10.0, -core::iAccount_amtdot) + 1e-9;
    });
    // Local amounts that balance as they are, each within a unit of its amount at the rate, stay:
    // a generated voucher's rules may have put its rounding difference on a line of their choosing.
    const VoucherTotals own = voucherTotals(VoucherType::Transfer, stored, -1);
    // A cash voucher whose lines all stand on one side cannot balance by itself here, so its
    // amounts go on to be booked again.
    if (near && balanced(own.debit, own.credit, core::iAccount_amtdot))
        return;
    // Gives one amount per line in the order collected, which is why the second loop can match
    // them by position.
    const std::vector<double> booked = bookedAmounts(lines, core::iAccount_amtdot);
    // Keeps fillLine from overwriting the amount just set when the line is posted; it still
    // derives D_AMT, C_AMT and R_AMOUNT from it.
    const QScopedValueRollback<bool> keep(m_keepLocalAmounts, true);
    const QScopedValueRollback<bool> stamping(m_stamping, true);
    std::size_t i = 0;
    data::forEachRow(*CDS_DataSub, [&] {
        // The index moves on before the early return, so an unchanged line does not shift the
        // amounts of those after it.
        const double amount = booked[i++];
        if (L("AMOUNT")->asFloat() == amount)
            return;
        CDS_DataSub->edit();
        L("AMOUNT")->setAsFloat(amount);
        CDS_DataSub->post();
    });
}

// Checks and completes the voucher in an order each step depends on: settle the open line, refuse
// lines without account, stamp, settle the local amounts, total, test the balance, and last draw
// the number.
void TFormAccountVoucher::CDS_DataMasterBeforePost()
{
    // The bill base's step numbers the bill before its lines are checked; a voucher draws its number
    // only once it balances, so it runs the steps itself in its own order.
    TFormBill::CDS_DataMasterBeforePost(); // NOLINT(bugprone-parent-virtual-call)
    if (M("DEPART_ID")->asString().trimmed().isEmpty())
        refuse(QStringLiteral("部門未設置 ."));
    // Comes before the check of the accounts, so a blank line just begun is dropped rather than
    // looked at.
    postOpenRows();
    refuseLinesWithoutAccount();
    stampLines();
    bookLocalAmounts();
    // The amounts are final now; the posts further down, which write the voucher number, must not
    // compute them again.
    const QScopedValueRollback<bool> keep(m_keepLocalAmounts, true);
    CalcBillTotal();
    const VoucherType type = voucherTypeOf(M("BILL_TYPE")->asString());
    double debit = M("D_TAMT")->asFloat();
    double credit = M("C_TAMT")->asFloat();
    // A cash voucher's cash line takes the other side; a line left on the cash side (the type was
    // changed after it was entered) would leave the stored voucher out of balance.
    if (type != VoucherType::Transfer) {
        std::vector<VoucherLine> lines;
        for (int r = 0; r < CDS_DataSub->recordCount(); ++r) {
            ClientDataSet::RowScope line(*CDS_DataSub, r);
            lines.push_back({sideOf(L("CORD_NAME")->asString()), L("AMOUNT")->asFloat()});
        }
        // Summed by the transfer rule whatever the voucher's type, so that each side shows what
        // its lines really hold.
        const VoucherTotals own = voucherTotals(VoucherType::Transfer, lines, core::iAccount_amtdot);
        // A receipt with credits of 500 and 300 gets a cash debit of 800: debit 0 + 800 against
        // credit 800 balances. Had the 300 stayed on debit, debit would be 300 + 500 = 800 against
        // credit 500, and the voucher is refused.
        debit = type == VoucherType::CashReceipt ? own.debit + own.credit : own.debit;
        credit = type == VoucherType::CashPayment ? own.credit + own.debit : own.credit;
    }
    if (!balanced(debit, credit, core::iAccount_amtdot))
        refuse(imbalanceMessage(debit, credit));
    // Comes after every refusal above, so a voucher turned back by them does not use up a number.
    numberIfNew();
    const QString number = M("MASTERBILLID")->asString();
    const QScopedValueRollback<bool> stamping(m_stamping, true);
    data::forEachRow(*CDS_DataSub, [&] {
        // The lines took over the header's number when they were added, before a new voucher had
        // its final one. Lines that already carry it are not touched.
        if (L("MASTERBILLID")->asString() == number)
            return;
        CDS_DataSub->edit();
        L("MASTERBILLID")->setAsString(number);
        CDS_DataSub->post();
    });
}

// Stores the voucher through the base and adds the cash line inside the same transaction, so a
// cash voucher is not left without its counter entry if the insert fails.
void TFormAccountVoucher::saveDocument()
{
    db::Connection& c = connection();
    db::Transaction tr(c);
    TFormBillBase::saveDocument();
    const VoucherType type = voucherTypeOf(M("BILL_TYPE")->asString());
    // Yields a line for vouchers that need one; otherwise the block is skipped. The total and line
    // count are those CDS_DataMasterBeforePost left behind.
    if (const auto line = cashLine(type, M("C_TAMT")->asFloat(), CDS_DataSub->recordCount())) {
        // The cash line has no row in CDS_DataSub, so it is built from the header's values, the
        // cash account of the settings and a fresh entry time.
        QVariantMap header;
        for (const QString& column : voucherMasterColumns())
            header.insert(column, M(column.toLatin1().constData())->value());
        const QVariantMap row =
            cashLineRow(header, *line, core::sCash, document::keyInTime(QDateTime::currentDateTime()));
        QStringList marks;
        QVariantList values;
        // Column names, marks and values all come from the same list in the same order, so they
        // match up. A column the row does not supply is stored as an empty string.
        for (const QString& column : voucherLineColumns()) {
            marks << QStringLiteral("?");
            values << row.value(column, QString());
        }
        c.exec(QStringLiteral("INSERT INTO ACCOUNTVOUCHER_DETAIL (%1) VALUES (%2)")
                   .arg(voucherLineColumns().join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
               values);
    }
    tr.commit();
}

// Does nothing while the voucher is merely being looked at.
void TFormAccountVoucher::insertLine()
{
    if (browsing())
        return;
    TFormBillBase::insertLine();
}

// Removes the current line after a question whose default answer is No. The item numbers are put
// right by stampLines at the next save.
void TFormAccountVoucher::deleteLine()
{
    if (browsing() || CDS_DataSub->isEmpty())
        return;
    if (ui::confirm(ui::text::removeDocument, ui::No))
        CDS_DataSub->deleteRecord();
}

void TFormAccountVoucher::pickVoucherDate()
{
    pickDate(QStringLiteral("BILL_DATE"));
}

// Refills the list of document numbers when the clerk leaves the source kind, offering the
// documents of that kind that have no voucher yet.
void TFormAccountVoucher::sourceKindLeft()
{
    if (browsing())
        return;
    // Clearing the box also empties its edit text, so a number already typed is saved first and
    // put back after the refill.
    const QString current = sourceNumberBox->currentText();
    sourceNumberBox->clear();
    sourceNumberBox->addItems(unvouchedSources(connection(), M("SOURCE_TYPE")->asString()));
    sourceNumberBox->setEditText(current);
}

// --- pickers -------------------------------------------------------------------------------------------

void TFormAccountVoucher::pickForLineCell()
{
    if (browsing())
        return;
    const Field* f = linesGrid->selectedField();
    // Without a selected field the name is empty and matches no picker, so nothing happens; the
    // same goes for columns that have none.
    const QString column = f ? f->fieldName() : QString();
    if (column == QLatin1String("ACCOUNT_ID"))
        pickAccounts();
    else if (column == QLatin1String("REMARK"))
        pickRemark();
    else if (column == QLatin1String("DEPART_ID"))
        pickDepartment();
}

namespace {

/// The search dialog over a pick list; null when it was cancelled.
core::TFormSearchData* search(QWidget* owner, db::Connection& c, const PickList& list, const QString& table,
                              const QString& order)
{
    // A list is opened on its first use and stays open for later searches.
    if (!list.set->active())
        list.set->open();
    core::TFormSearchData* dialog = core::TFormSearchData::init(owner);
    dialog->setConnection(&c);
    // Runs the dialog; a false result means no row was chosen, and the callers then leave the line
    // as it is.
    if (!dialog->SHOW(core::SearchRequest::ofList(table, *list.set, {order}, list.source)))
        return nullptr;
    return dialog;
}

} // namespace

// Lets the clerk choose an account for the lines and hands the writing over to the dialog's
// pickInto.
void TFormAccountVoucher::pickAccounts()
{
    core::TFormSearchData* dialog =
        search(this, connection(), CDS_Accounts, QStringLiteral("ACCOUNTS"), QStringLiteral("ACCOUNT_ID"));
    if (!dialog)
        return;
    // Text half typed in the open cell is dropped, so that it cannot be written over the picked
    // code when the cell closes.
    linesGrid->discardTypedText();
    dialog->pickInto(*CDS_DataSub, QStringLiteral("ACCOUNT_ID"), QStringLiteral("ACCOUNT_ID"));
}

void TFormAccountVoucher::pickRemark()
{
    core::TFormSearchData* dialog =
        search(this, connection(), CDS_AccRemark, QStringLiteral("ACCOUNT_REMARK"), QStringLiteral("ORDSEQ"));
    if (!dialog)
        return;
    linesGrid->discardTypedText();
    if (!CDS_DataSub->isEditing())
        CDS_DataSub->edit();
    // The phrase is added to the remark and does not replace it, so several picks build up one
    // text: picking B on a line that reads A gives AB, with no space between.
    L("REMARK")->setAsString(L("REMARK")->asString() + dialog->GetValue(QStringLiteral("REMARK")).toString().trimmed());
}

// Writes the chosen department into the current line.
void TFormAccountVoucher::pickDepartment()
{
    core::TFormSearchData* dialog =
        search(this, connection(), CDS_Depart, QStringLiteral("CORP_DEPART"), QStringLiteral("DEPART_ID"));
    if (!dialog)
        return;
    linesGrid->discardTypedText();
    // A line at rest has to be put into edit before its field can be set.
    if (!CDS_DataSub->isEditing())
        CDS_DataSub->edit();
    // Setting the field runs lineDepartmentTyped, so a picked code passes the same check as a
    // typed one.
    L("DEPART_ID")->setAsString(dialog->GetValue(QStringLiteral("DEPART_ID")).toString());
}

TALLYVO_REGISTER_FORM(TFormAccountVoucher);

} // namespace finance
