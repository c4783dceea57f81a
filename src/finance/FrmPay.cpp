/*
 * Records payments to suppliers and receipts from customers against open documents; one class,
 * TFormSettlement, serves both, with the side picking tables, columns and captions. A master
 * record carries the totals, and three row sets carry the settled documents, the add/deduct items
 * and the cheques. Edits to the paid figures lead to CalcBillTotal, whose results depend on the
 * document's currency as documentMoney and m_rowsMoney give it. Before a post, open rows are
 * closed, cheques converted, totals redone and refusals raised, and only then is a number drawn
 * and stamped on the rows. checkWithinSave then tests the settled documents and exports the
 * cheques, and deletion takes those cheques out again.
 */
#include "finance/FrmPay.h"

#include "platform/Errors.h"

#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/LocalMoney.h"
#include "core/MorvaneDataMod.h"
#include "core/Numbering.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/document/DocumentRules.h"
#include "core/document/DocumentSave.h"
#include "core/document/FormParts.h"
#include "finance/FinanceParts.h"
#include "finance/rules/ChequeBatch.h"
#include "finance/rules/ChequeExport.h"
#include "finance/rules/Cheques.h"
#include "finance/rules/Ledger.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldRounding.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

namespace finance {

namespace {

using data::ClientDataSet;
using data::Field;

QStringList words(const char* names)
{
    return document::columnNames(names);
}

// The %1 is replaced after the names are split, so one list serves both sides: "%1_CORP_ID"
// becomes SUPP_CORP_ID for a payment and CUST_CORP_ID for a receipt. A column added here reaches
// both kinds, so both master tables need it.
QStringList masterColumns(const char* party)
{
    return words("MASTERBILLID BILL_DATE PAY_DATE EMPLOYEE_ID EMPLOYEE_NAME DEPART_ID %1_CORP_ID %1_CORP_NAME "
                 "MONTHCASH_DIS PRE_PAY INI_DATE END_DATE TOT_NPAY TOTAL_PLUS CASH_AMT BANK_IO PAGE_AMT TAKE_PRE "
                 "TOT_DISCOUNT TOT_PATCH OVER_PAY REMARK TOT_PATCHEDAMT PROJ_ID INVOICE_CLASS INVOICE_DATE INVOICE_NUM "
                 "INVOICE_TOTAMT INVOICE_TAXAMT INVOICE_NETAMT AGREE_YN AGREE_USER CHG_DATETIME CHG_USER CHG_HOST "
                 "CR_DATETIME CR_USER CR_HOST WUID")
        .replaceInStrings(QStringLiteral("%1"), QString::fromLatin1(party));
}

// These namespace-scope lists are initialised in the order written, ahead of the kind
// registrations further down. payKind and recKind copy them when first called, so the lists have
// to stay above anything that could call those functions at start-up.
const QStringList kSubColumns =
    words("MASTERBILLID TRAN_FLAG TRAN_BILLID TRAN_DATE ACC_DATE TOTAL_SURPLUS SURPLUS PATCH_AMT NEW_SURPLUS "
          "REMARKSUB FLAG_MARK INVOICE_NUM TAX_FLAG TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT CHG_DATETIME "
          "CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID PROJ_ID");
const QStringList kPlusColumns = words("MASTERBILLID KEYINTIME PLUS_ITEMID PLUS_ITEMNAME P_M V_PLUS_AMT PLUS_AMT "
                                       "PLUS_REMARK U_RATE ACCOUNT_ID ACCOUNT_NAME WUID");
const QStringList kChequeColumns =
    words("MASTERBILLID KEYINTIME CHK_CLASS CHK_CLASSNO CHK_ID RCVDATE EXPDATE ADVDATE SUPPORCUST CORP_ID CORP_NAME "
          "CHKTITLE ACNT_ID MONEY_ID MONEY_RATE AMT CURR_AMT TITLE_YN BACK_YN DRAW_YN EMPLOYEE_ID EMPLOYEE_NAME "
          "CHK_TYPE CHG_DATE DEPART_ID SOURCE_TYPE SOURCE_ID ACID_TAR AGREE_YN REMARK CHG_DATETIME CHG_USER CHG_HOST "
          "CR_DATETIME CR_USER CR_HOST WUID");

// PROJ_NAME and BILL_NOTE are not stored columns: the form's constructor adds them to the settled
// rows as calculated fields, hence read-only. REMARKSUB is stored with the row and can be typed.
QList<document::LineColumn> settlementGrid(bool receivable)
{
    return settledDocumentColumns(receivable) +
           QList<document::LineColumn>{
               {.field = QStringLiteral("PROJ_NAME"),
                .caption = QStringLiteral("專案名稱"),
                .width = 100,
                .readOnly = true},
               {.field = QStringLiteral("BILL_NOTE"),
                .caption = QStringLiteral("單據備註"),
                .width = 120,
                .readOnly = true},
               {.field = QStringLiteral("REMARKSUB"), .caption = QStringLiteral("備忘錄"), .width = 140}};
}

QStringList browse(const char* party)
{
    return words("MASTERBILLID BILL_DATE PAY_DATE %1_CORP_ID %1_CORP_NAME TOT_NPAY TOT_PATCH TOT_PATCHEDAMT OVER_PAY "
                 "AGREE_YN EMPLOYEE_NAME REMARK")
        .replaceInStrings(QStringLiteral("%1"), QString::fromLatin1(party));
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

} // namespace

// The kind is a function-local static, built at the first call and shared by reference afterwards.
// The order in lineSets matters: the form's constructor takes the add/deduct rows and the cheques
// by position, so _PLUS has to stay ahead of _CHK.
const document::BillKind& payKind()
{
    static const document::BillKind kind{
        .kindCode = QStringLiteral("DA"),
        .name = QStringLiteral("付款單"),
        .stem = QStringLiteral("PAY"),
        .menuTitle = QStringLiteral("64<付款沖帳維護>"),
        .lineSuffix = QStringLiteral("_SUB"),
        .masterColumns = masterColumns("SUPP"),
        .lineColumns = kSubColumns,
        .lineGrid = settlementGrid(false),
        .browseColumns = browse("SUPP"),
        .lineSets = {{QStringLiteral("_SUB"), kSubColumns, {}, {}, {}, QStringLiteral("TRAN_FLAG, TRAN_BILLID")},
                     {QStringLiteral("_PLUS"), kPlusColumns},
                     {QStringLiteral("_CHK"), kChequeColumns}},
        .makesVoucher = true,
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(payKind);

const document::BillKind& recKind()
{
    // A receipt's cheque rows carry three columns that a payment's do not: BANK_ID, BANK_NAME and
    // CUST_ACNT. Code shared by both sides has to ask receipt() before it touches them.
    static const QStringList cheques = kChequeColumns + words("BANK_ID BANK_NAME CUST_ACNT");
    static const document::BillKind kind{
        .kindCode = QStringLiteral("DB"),
        .name = QStringLiteral("收款單"),
        .stem = QStringLiteral("REC"),
        .menuTitle = QStringLiteral("65<收款沖帳維護>"),
        .lineSuffix = QStringLiteral("_SUB"),
        .masterColumns = masterColumns("CUST"),
        .lineColumns = kSubColumns,
        .lineGrid = settlementGrid(true),
        .browseColumns = browse("CUST"),
        .lineSets = {{QStringLiteral("_SUB"), kSubColumns, {}, {}, {}, QStringLiteral("TRAN_FLAG, TRAN_BILLID")},
                     {QStringLiteral("_PLUS"), kPlusColumns},
                     {QStringLiteral("_CHK"), cheques}},
        .makesVoucher = true,
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(recKind);

// A blank code answers an empty name without going to the database, which spares a query for each
// record that has no project. The code is trimmed before it is bound, so padding does not spoil
// the match.
QString TFormSettlement::projName(const QString& code)
{
    if (code.trimmed().isEmpty())
        return {};
    return connection()
        .scalar(QStringLiteral("SELECT FIRST 1 PROJ_NAME FROM PROJ_ITEM WHERE PROJ_ID = ?"), {code.trimmed()})
        .toString();
}

// --- creation ------------------------------------------------------------------------------------------

TFormSettlement::TFormSettlement(QWidget* owner, const document::BillKind& kind, core::SettleSide side)
    : TFormBillBase(owner, kind), m_side(side)
{
    // Taken by position, in the order the kind lists them after the settled documents: add/deduct
    // rows first, cheques second. Swapping the two in the kind would bind each page to the other's
    // columns.
    CDS_PayPlus = LineSets.at(0);
    CDS_PayChk = LineSets.at(1);
    CDS_PayPlus->setObjectName(QStringLiteral("CDS_PayPlus"));
    CDS_PayChk->setObjectName(QStringLiteral("CDS_PayChk"));
    // Calculated fields live only in the data set and belong to no stored column list, so they can
    // be shown in the grids without being part of what a save writes.
    CDS_DataSub->addField(QStringLiteral("PROJ_NAME"), data::FieldKind::WideString, 100, data::FieldRole::Calculated);
    CDS_DataSub->addField(QStringLiteral("BILL_NOTE"), data::FieldKind::WideString, 100, data::FieldRole::Calculated);
    CDS_PayChk->addField(QStringLiteral("RECNO"), data::FieldKind::Integer, 0, data::FieldRole::Calculated);
    // Lets eventFilter see the keys typed in the bill date box, where a letter is passed on to the
    // party box.
    DBEditBillDate->installEventFilter(this);

    db::Connection* conn = &connection();
    // A receipt offers only employees marked active; a payment offers the whole list.
    CDS_Employee = makePickList(
        this, conn, "CDS_Employee",
        receipt() ? QStringLiteral(
                        "SELECT EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE WHERE ACTIVE_YN = 'Y' ORDER BY EMPLOYEE_ID")
                  : QStringLiteral("SELECT EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE ORDER BY EMPLOYEE_ID"));
    CDS_Party = makePickList(
        this, conn, receipt() ? "CDS_Customer" : "CDS_Supplier",
        QStringLiteral("SELECT CORP_ID, CORP_NAME, CORP_SNAME FROM %1 ORDER BY CORP_ID").arg(partyTable()));
    // A receipt offers only its customer's projects.
    CDS_Proj = makePickList(this, conn, "CDS_Proj",
                            receipt() ? QStringLiteral("SELECT PROJ_ID, PROJ_NAME FROM PROJ_ITEM WHERE CUST_CORP_ID = "
                                                       ":CUST_CORP_ID ORDER BY PROJ_ID")
                                      : QStringLiteral("SELECT PROJ_ID, PROJ_NAME FROM PROJ_ITEM ORDER BY PROJ_ID"));
    CDS_InvoiceClass = makePickList(
        this, conn, "CDS_InvoiceClass",
        QStringLiteral("SELECT INVOICE_CLASS, INVOICE_CLASSNAME FROM INVOICE_CLASSITEM ORDER BY INVOICE_CLASS"));
    CDS_PlusItemSearch =
        makePickList(this, conn, "CDS_PlusItemSearch",
                     QStringLiteral("SELECT PLUS_ITEMID, PLUS_ITEMNAME FROM PLUS_ITEM ORDER BY PLUS_ITEMID"),
                     {{QStringLiteral("PLUS_ITEMID"), QStringLiteral("項目代號")},
                      {QStringLiteral("PLUS_ITEMNAME"), QStringLiteral("項目名稱")}});
    CDS_BankItemSearch = makePickList(this, conn, "CDS_BankItemSearch",
                                      QStringLiteral("SELECT BANK_ID, BANK_NAME FROM BANK_ITEM ORDER BY BANK_ID"),
                                      {{QStringLiteral("BANK_ID"), QStringLiteral("銀行代號")},
                                       {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱")}});
    CDS_BankAccountSearch = makePickList(
        this, conn, "CDS_BankAccountSearch",
        QStringLiteral("SELECT ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME FROM BANK_ACCOUNT ORDER BY ACNT_ID"),
        {{QStringLiteral("ACNT_ID"), QStringLiteral("帳戶代號")},
         {QStringLiteral("ACNT_NAME"), QStringLiteral("帳戶名稱")},
         {QStringLiteral("ACNT_NO"), QStringLiteral("帳號")},
         {QStringLiteral("BANK_ID"), QStringLiteral("銀行代號")},
         {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱")}});

    using document::formparts::codeAndName;
    using document::formparts::label;
    using document::formparts::row;
    QWidget* header = HeaderLayout->parentWidget();
    const auto edit = [this, header](const char* name, const char* field, int width, bool readOnly = false) {
        return widgets::boundEdit(header, name, masterSource, field, width, readOnly);
    };
    const auto dateEdit = [this, header](const char* name, const char* field) {
        return widgets::boundDateEdit(header, name, masterSource, field, 100);
    };
    // The party's column prefix, CUST_CORP or SUPP_CORP; "_ID" and "_NAME" are added where a box
    // is bound, giving for instance CUST_CORP_ID.
    const QString party = partyColumn();
    HeaderLayout->addWidget(label(sideWording(QStringLiteral("付款日期")), header), 0, 4);
    HeaderLayout->addWidget(
        row(header, {dateEdit("DBEditPayDate", "PAY_DATE"), dateButton("SpeedButton6", "PAY_DATE", header)}), 0, 5);
    clerkBox = makeLookup(header, "wwDBLookupCombo2", masterSource, "EMPLOYEE_ID", CDS_Employee, "EMPLOYEE_ID",
                          {{QStringLiteral("EMPLOYEE_ID"), QStringLiteral("員工代號"), 10},
                           {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("員工名稱"), 20}});
    HeaderLayout->addWidget(label(receipt() ? QStringLiteral("業務人員") : QStringLiteral("付款人員"), header), 1, 0);
    HeaderLayout->addWidget(row(header, {clerkBox, edit("DBEditEmployeeName", "EMPLOYEE_NAME", 100, true)}), 1, 1);
    // The pointer from toLatin1().constData() is valid only until this whole call ends. Kept in a
    // const char* variable for later use, it would point at freed memory.
    partyBox = makeLookup(header, "wwDBLookupCombo3", masterSource, (party + "_ID").toLatin1().constData(), CDS_Party,
                          "CORP_ID",
                          {{QStringLiteral("CORP_ID"), QStringLiteral("代號"), 10},
                           {QStringLiteral("CORP_NAME"), QStringLiteral("名稱"), 24},
                           {QStringLiteral("CORP_SNAME"), QStringLiteral("簡稱"), 12}});
    HeaderLayout->addWidget(label(receipt() ? QStringLiteral("客戶代號") : QStringLiteral("廠商代號"), header), 1, 2);
    // A party's name runs long: it takes its own column, the captions' column beside it (the
    // prepayment's caption goes with its box) and the header's spare width.
    HeaderLayout->addWidget(
        codeAndName(header, partyBox, edit("DBEditPartyName", (party + "_NAME").toLatin1().constData(), 0, true), 180),
        1, 3, 1, 2);
    QWidget* prepayment = row(
        header, {label(sideWording(QStringLiteral("預付金額")), header), edit("DBEditPrePay", "PRE_PAY", 100, true)});
    static_cast<QBoxLayout*>(prepayment->layout())->addStretch();
    HeaderLayout->addWidget(prepayment, 1, 5);
    HeaderLayout->setColumnStretch(3, 1);
    HeaderLayout->setColumnStretch(6, 0);
    SBtnLoad = widgets::toolButton(header, QStringLiteral("SBtnLoad"), QStringLiteral("載入單據"));
    SBtnLoad->setToolTip(QStringLiteral("專案代號空白則不過濾專案資料"));
    HeaderLayout->addWidget(label(QStringLiteral("起始日期"), header), 2, 0);
    HeaderLayout->addWidget(
        row(header, {dateEdit("DBEditIniDate", "INI_DATE"), dateButton("SpeedButton7", "INI_DATE", header)}), 2, 1);
    HeaderLayout->addWidget(label(QStringLiteral("終止日期"), header), 2, 2);
    HeaderLayout->addWidget(
        row(header, {dateEdit("DBEditEndDate", "END_DATE"), dateButton("SpeedButton8", "END_DATE", header), SBtnLoad}),
        2, 3);
    wwDBLookupProj = makeLookup(header, "wwDBLookupProj", masterSource, "PROJ_ID", CDS_Proj, "PROJ_ID",
                                {{QStringLiteral("PROJ_ID"), QStringLiteral("專案代號"), 10},
                                 {QStringLiteral("PROJ_NAME"), QStringLiteral("專案名稱"), 24}});
    // Re-read at every drop-down: a receipt's projects follow its customer.
    wwDBLookupProj->readListBeforeDropDown(CDS_Proj.set, widgets::LookupCombo::ListRead::EachDropDown);
    Ed_Proj_Name = new QLineEdit(header);
    Ed_Proj_Name->setObjectName(QStringLiteral("Ed_Proj_Name"));
    Ed_Proj_Name->setReadOnly(true);
    // The name only mirrors the project code and cannot be typed, so the tab key passes over it.
    // The code's onChange and the master's scroll fill it through projName.
    Ed_Proj_Name->setFocusPolicy(Qt::NoFocus);
    HeaderLayout->addWidget(label(QStringLiteral("專案代號"), header), 2, 4);
    HeaderLayout->addWidget(row(header, {wwDBLookupProj, Ed_Proj_Name}), 2, 5);

    // The bill number's label is not created in this constructor, so it is found by its caption
    // and reworded for the side. If that caption changes where the label is made, nothing matches
    // here and the general wording stays.
    for (QLabel* l : header->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("單據號碼"))
            l->setText(sideWording(QStringLiteral("付款單號")));
    buildPages();
    bindRowHandlers();
}

void TFormSettlement::buildPages()
{
    using document::formparts::label;
    using document::formparts::row;
    // The settlement page: no insert, rows come from the load.
    insertLineButton->hide();
    // A settled row is taken off this settlement, not deleted as a document, so the button and its
    // hint speak of removing.
    deleteLineButton->setText(QStringLiteral("移除"));
    deleteLineButton->setToolTip(receipt() ? QStringLiteral("移除交易單於本次收款")
                                           : QStringLiteral("移除交易單於本次付款"));
    connect(linesGrid, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int) { openSettledDocument(); }));

    buildPlusPage();
    buildChequePage();

    // The voucher page: the remark and the voucher hand-over.
    QWidget* voucherPage = buildVoucherPage(documentPages, true);
    voucherPage->setWindowTitle(QStringLiteral("傳票備註"));
    documentPages->setTabText(documentPages->indexOf(voucherPage), QStringLiteral("傳票備註"));
    auto* memo = new widgets::DBMemo(voucherPage);
    memo->setObjectName(QStringLiteral("DBMemo1"));
    memo->setDataSource(masterSource);
    memo->setDataField(QStringLiteral("REMARK"));
    memo->setMaximumHeight(70);
    // rowCount() is the index of the first row past the existing ones, so the memo lands below
    // everything and spans every column. Any other kind of layout simply gets it appended.
    if (auto* layout = qobject_cast<QGridLayout*>(voucherPage->layout()))
        layout->addWidget(memo, layout->rowCount(), 0, 1, layout->columnCount());
    else if (voucherPage->layout())
        voucherPage->layout()->addWidget(memo);

    QWidget* remittance = documentPages->addPage(QStringLiteral("TabSheet7"), QStringLiteral("匯款關聯"));
    // This box is not bound to a master field: the number is looked up in BANK_IO by
    // remittanceNumber. It therefore has to be refilled by hand after a scroll, a save and a
    // hand-over.
    Ed_BankIOID = new QLineEdit(remittance);
    Ed_BankIOID->setObjectName(QStringLiteral("Ed_BankIOID"));
    Ed_BankIOID->setReadOnly(true);
    makeRemittanceButton =
        widgets::toolButton(remittance, QStringLiteral("SpeedButton17"), QStringLiteral("匯款單拋轉"));
    openRemittanceButton =
        widgets::toolButton(remittance, QStringLiteral("SpeedButton18"), QStringLiteral("匯款單開啟"));
    auto* remitRows = new QFormLayout(remittance);
    remitRows->addRow(QStringLiteral("匯款單號"),
                      row(remittance, {Ed_BankIOID, makeRemittanceButton, openRemittanceButton}));

    QWidget* invoice = documentPages->addPage(QStringLiteral("TabSheetInvoice"), QStringLiteral("發票資料"));
    auto* invoiceRows = new QFormLayout(invoice);
    auto* invoiceClass = new widgets::DBLookupComboBox(invoice);
    invoiceClass->setObjectName(QStringLiteral("DBLookupInvoiceClass"));
    invoiceClass->setDataSource(masterSource);
    invoiceClass->setDataField(QStringLiteral("INVOICE_CLASS"));
    invoiceClass->setList(CDS_InvoiceClass.set, QStringLiteral("INVOICE_CLASS"), QStringLiteral("INVOICE_CLASSNAME"));
    invoiceClass->setMinimumWidth(160);
    const auto invoiceEdit = [this, invoice](const char* name, const char* field) {
        auto* e = new widgets::DBEdit(invoice);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(masterSource);
        e->setDataField(QString::fromLatin1(field));
        e->setFixedWidth(120);
        return e;
    };
    widgets::DBEdit* number = invoiceEdit("DBEditInvoiceNum", "INVOICE_NUM");
    number->setMaxLength(10);
    invoiceRows->addRow(QStringLiteral("發票種類"), invoiceClass);
    invoiceRows->addRow(
        QStringLiteral("發票日期"),
        row(invoice, {widgets::boundDateEdit(invoice, "DBEditInvoiceDate", masterSource, "INVOICE_DATE", 120),
                      dateButton("SpeedButton19", "INVOICE_DATE", invoice)}));
    invoiceRows->addRow(QStringLiteral("發票號碼"), number);
    invoiceRows->addRow(QStringLiteral("發票金額"), invoiceEdit("DBEditInvoiceTot", "INVOICE_TOTAMT"));
    invoiceRows->addRow(QStringLiteral("發票稅額"), invoiceEdit("DBEditInvoiceTax", "INVOICE_TAXAMT"));
    invoiceRows->addRow(QStringLiteral("發票淨額"), invoiceEdit("DBEditInvoiceNet", "INVOICE_NETAMT"));

    addTotals("PanelDue", {{"TOT_NPAY", sideWording(QStringLiteral("應付金額"))},
                           {"TOT_PATCHEDAMT", QStringLiteral("已沖小計")},
                           {"TOTAL_PLUS", QStringLiteral("加減項額")},
                           {"TOT_PATCH", sideWording(QStringLiteral("付款合計"))},
                           {"OVER_PAY", sideWording(QStringLiteral("溢付金額"))}});
    // The panel is asked for empty and filled here with bound edits. Four of the five figures are
    // inputs to CalcBillTotal; PAGE_AMT is one of its results, summed from the cheque rows.
    QFrame* paid = addTotals("PanelPaid", {});
    auto* paidLayout = static_cast<QHBoxLayout*>(paid->layout());
    for (const auto& [field, caption] :
         QList<std::pair<const char*, QString>>{{"CASH_AMT", sideWording(QStringLiteral("支付現金"))},
                                                {"BANK_IO", QStringLiteral("匯款金額")},
                                                {"PAGE_AMT", QStringLiteral("票據金額")},
                                                {"TAKE_PRE", sideWording(QStringLiteral("取用預付"))},
                                                {"TOT_DISCOUNT", QStringLiteral("折讓金額")}}) {
        auto* e = new widgets::DBEdit(paid);
        e->setObjectName(QStringLiteral("PanelPaid_") + QString::fromLatin1(field));
        e->setDataSource(masterSource);
        e->setDataField(QString::fromLatin1(field));
        document::formparts::totalCell(paidLayout, caption, e, true);
    }
    settleButton = widgets::toolButton(paid, QStringLiteral("SpeedButton9"), QStringLiteral("帳款沖銷"));
    paidLayout->addWidget(settleButton);
    // The totals take two rows: what is due, then what is paid.
    auto* panel = static_cast<QHBoxLayout*>(PanelTotals->layout());
    panel->setDirection(QBoxLayout::TopToBottom);

    // Handlers in this form stop a step by throwing, as paidChanged does with SilentAbort, and Qt
    // does not support exceptions leaving a slot. Each connection therefore goes through
    // ui::guard, and a new one needs the same.
    connect(SBtnLoad, &QToolButton::clicked, this, ui::guard([this] { loadOpenDocuments(); }));
    connect(settleButton, &QToolButton::clicked, this, ui::guard([this] { settleDocuments(); }));
    connect(makeRemittanceButton, &QToolButton::clicked, this, ui::guard([this] { makeRemittance(); }));
    connect(openRemittanceButton, &QToolButton::clicked, this, ui::guard([this] { openRemittance(); }));
}

void TFormSettlement::bindRowHandlers()
{
    // The field handlers are set again at every opening of the set. Assigning afterOpen replaces
    // whatever handler stood there, so further work at opening belongs inside this function.
    CDS_DataSub->afterOpen = [this](ClientDataSet& s) {
        s.fieldByName(QStringLiteral("PATCH_AMT"))->onValidate = [this](Field& f) { patchValidate(f); };
        // rowDecimals is asked at each write, not once at opening, so the rounding follows the
        // currency of the moment. With firm decimals of 0, a typed 100.456 is kept as 100 in NT$
        // and as 100.46 in a dollar document.
        data::roundAsWritten(*s.fieldByName(QStringLiteral("PATCH_AMT")),
                             [this](double v) { return core::RoundNum(v, rowDecimals()); });
        showAmounts(s, {"TOTAL_SURPLUS", "SURPLUS", "PATCH_AMT", "NEW_SURPLUS"}, [this] { return rowDecimals(); });
    };
    CDS_DataMaster->afterEdit = [this](ClientDataSet&) { showOpenAmountsNow(); };
    bindPlusRows();
    bindChequeRows();
}

// Builds a page with a grid on the left and a column for buttons on the right. The column comes
// back empty through the buttons reference, for the caller to fill. The grid is a direct child of
// the page widget, so its parentWidget() is the page itself.
widgets::DataGrid* TFormSettlement::rowsPage(const char* page, const QString& caption, const char* gridName,
                                             data::ClientDataSet* set, QVBoxLayout*& buttons)
{
    QWidget* w = documentPages->addPage(QString::fromLatin1(page), caption);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(2, 2, 2, 2);
    // The source is owned by the form, not by the page, so it lives as long as the data set's
    // other users on the form.
    auto* source = new data::DataSource(this);
    source->setDataSet(set);
    auto* grid = new widgets::DataGrid(w);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->setDataSource(source);
    grid->setRowSelect(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEnterWalksCells(true);
    layout->addWidget(grid, 1);
    buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    return grid;
}

// The horizontal Expanding policy gives the buttons in a column one common width. Without a focus
// policy of their own, a click leaves the focus in the grid, on the cell being worked on.
QToolButton* TFormSettlement::rowsButton(QWidget* parent, const char* name, const QString& text)
{
    QToolButton* b = widgets::toolButton(parent, QString::fromLatin1(name), text);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Both sides are rounded to four decimals first, so sums that differ only by binary fractions
// match: 0.1 + 0.2 equals 0.3 here, while 100 and 100.01 stay different.
bool TFormSettlement::sameAmount(double a, double b)
{
    return core::RoundNum(a, 4) == core::RoundNum(b, 4);
}

// The list is closed and opened again so that the search shows rows as they are in the database
// now, including items added since the last search. The request refers to the list's own set and
// source, so the pick list must stay alive while the search runs.
core::SearchRequest TFormSettlement::searchOf(const QString& table, const PickList& list, const QString& order)
{
    if (list.set->active())
        list.set->close();
    list.set->open();
    return core::SearchRequest::ofList(table, *list.set, {order}, list.source);
}

QString TFormSettlement::partyTable() const
{
    return receipt() ? QStringLiteral("CUSTOMER") : QStringLiteral("SUPPLIER");
}

QString TFormSettlement::partyColumn() const
{
    return receipt() ? QStringLiteral("CUST_CORP") : QStringLiteral("SUPP_CORP");
}

// The firm sets the decimals of totals separately for sales and purchases; a receipt settles the
// former, a payment the latter.
int TFormSettlement::dueDecimals() const
{
    return receipt() ? core::iSal_totdot : core::iIn_totdot;
}

// The firm's decimals are those of NT$: a dollar document keeps its cents, and what settles it too,
// so that it can be settled to nothing.
int TFormSettlement::rowDecimals() const
{
    // Foreign money raises the decimals to at least two and never lowers them: a setting of 0
    // becomes 2, a setting of 3 stays 3.
    return inForeignMoney() ? std::max(dueDecimals(), 2) : dueDecimals();
}

int TFormSettlement::paidDecimals() const
{
    return inForeignMoney() ? std::max(core::iIn_totdot, 2) : core::iIn_totdot;
}

// A set that is not open yet counts as having no documents, so callers can ask before the rows are
// loaded.
bool TFormSettlement::settlesNoDocument() const
{
    return !CDS_DataSub->active() || CDS_DataSub->isEmpty();
}

QString TFormSettlement::sideMoney() const
{
    return (receipt() ? core::sSal_money_id : core::sIn_money_id).trimmed();
}

bool TFormSettlement::inForeignMoney() const
{
    // Settled documents decide the currency, and m_rowsMoney names theirs only when it is foreign.
    // The side's own currency counts only while no document is settled: with a side currency of
    // USD, a settlement of NT$ documents has rows and an empty m_rowsMoney, and so is not foreign.
    return !m_rowsMoney.isEmpty() || (settlesNoDocument() && core::isForeignMoney(sideMoney()));
}

// Answers the currency and its rate to home money. Without documents it is the side's currency;
// with foreign documents the rate is weighted from theirs; otherwise it is home money at 1. The
// weighing runs a query for each settled row, so callers take the result once and not inside a
// loop.
std::pair<QString, double> TFormSettlement::documentMoney()
{
    if (settlesNoDocument()) {
        const QString money = sideMoney();
        if (!core::isForeignMoney(money))
            return {money, 1};
        // Stored, it keeps the rate its cheques were given; new, it takes the currency's of today.
        QVariant rate;
        if (CDS_DataMaster->active() && CDS_DataMaster->state() != data::DataSetState::Insert)
            rate = connection().scalar(
                QStringLiteral("SELECT FIRST 1 MONEY_RATE FROM %1 WHERE MASTERBILLID = ? AND CHK_CLASSNO = '1' AND "
                               "MONEY_ID = ?")
                    .arg(receipt() ? QStringLiteral("REC_CHK") : QStringLiteral("PAY_CHK")),
                {M("MASTERBILLID")->asString(), money});
        if (!rate.isValid() || rate.isNull())
            rate = connection().scalar(QStringLiteral("SELECT FIRST 1 MONEY_RATE FROM MONEY_ITEM WHERE MONEY_ID = ?"),
                                       {money});
        return {money, rateOrOne(rate)};
    }
    if (m_rowsMoney.isEmpty())
        return {core::homeMoneyId(), 1};
    // Three weighings are gathered in one pass: by the signed patches, by their size, and by the
    // open amounts, each with its value in home money. The later two stand by for when the signed
    // patches add up to nothing.
    double amount = 0, local = 0, size = 0, sizeLocal = 0, open = 0, openLocal = 0;
    QString money;
    for (int r = 0; r < CDS_DataSub->recordCount(); ++r) {
        ClientDataSet::RowScope row(*CDS_DataSub, r);
        const QString table = settledTable(m_side, L("FLAG_MARK")->asString());
        // A mark that names no table, or a document that is no longer found below, adds to none of
        // the sums, so it cannot pull the rate.
        if (table.isEmpty())
            continue;
        db::Query q(connection(),
                    QStringLiteral("SELECT FIRST 1 MONEY_ID, MONEY_RATE FROM %1 WHERE MASTERBILLID = ?").arg(table));
        q.bind(0, L("TRAN_BILLID")->asString());
        q.open();
        if (!q.next())
            continue;
        const double rate = rateOrOne(q.value(1)), patch = L("PATCH_AMT")->asFloat();
        // The first foreign currency met names the whole document; a currency further down the
        // rows does not change it.
        if (money.isEmpty() && core::isForeignMoney(q.asString(0)))
            money = q.asString(0).trimmed();
        amount += patch;
        local += patch * rate;
        size += std::abs(patch);
        sizeLocal += std::abs(patch) * rate;
        open += std::abs(L("SURPLUS")->asFloat());
        openLocal += std::abs(L("SURPLUS")->asFloat()) * rate;
    }
    if (money.isEmpty())
        return {core::homeMoneyId(), 1};
    // Patches of 100 at 30 and 200 at 33 give 9600 / 300 = 32. Patches of 100 at 30 and -100 at 32
    // cancel, so their size decides: 6200 / 200 = 31. With all patches at zero the open amounts
    // weigh in, and without those the rate is 1. The 1e-9 limit keeps a rounding remainder from
    // being used as a divisor, which would give a wild rate.
    const double rate = std::abs(amount) > 1e-9 ? local / amount
                        : size > 0              ? sizeLocal / size
                        : open > 0              ? openLocal / open
                                                : 1;
    return {money, rate};
}

// Brings the document's own cheques, class 1, to its currency and rate after the settled rows may
// have changed both. Class 2 cheques are left as they are, and CalcBillTotal converts those by
// their local amount.
void TFormSettlement::chequesInDocumentMoney()
{
    ClientDataSet& c = *CDS_PayChk;
    if (!c.active() || c.isEmpty())
        return;
    const auto documentCurrency = documentMoney();
    const QString money = documentCurrency.first;
    const double rate = documentCurrency.second;
    data::ControlsDisabled quiet(c);
    // While m_calculating is set CalcBillTotal returns at once, so the posts below do not each
    // redo the totals. The caller has to do that afterwards, as CDS_DataMasterBeforePost does.
    const QScopedValueRollback<bool> busy(m_calculating, true);
    data::forEachRow(c, [&] {
        // Rows already at the right currency and rate are passed over, so they are not posted for
        // nothing.
        if (c.fieldByName(QStringLiteral("CHK_CLASSNO"))->asString().trimmed() != QLatin1String("1") ||
            (c.fieldByName(QStringLiteral("MONEY_ID"))->asString().trimmed() == money &&
             rateOrOne(c.fieldByName(QStringLiteral("MONEY_RATE"))->value()) == rate))
            return;
        c.edit();
        c.post(); // its post puts it in the document's money
    });
}

// Finds the foreign currency among the stored settled documents, if there is one. Blank codes and
// home money are filtered out, so an empty answer means a home-money settlement. A record still
// being inserted has no stored rows and answers empty without a query.
QString TFormSettlement::storedRowsMoney()
{
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty() || CDS_DataMaster->state() == data::DataSetState::Insert)
        return {};
    return connection()
        .scalar(QStringLiteral("SELECT FIRST 1 TRIM(R.MONEY_ID) FROM (%1) R WHERE R.MASTERBILLID = ? AND "
                               "COALESCE(TRIM(R.MONEY_ID), '') NOT IN ('', ?)")
                    .arg(settledRowsSql(m_side)),
                {M("MASTERBILLID")->asString(), core::homeMoneyId()})
        .toString();
}

QString TFormSettlement::listCaption(const QString& field) const
{
    // The captions are kept in the payment's words and put through sideWording, so one table
    // serves both sides. Fields not listed fall back to the general master captions for a customer
    // or a supplier.
    static const QHash<QString, QString> captions{{QStringLiteral("MASTERBILLID"), QStringLiteral("付款單號")},
                                                  {QStringLiteral("PAY_DATE"), QStringLiteral("付款日期")},
                                                  {QStringLiteral("TOT_NPAY"), QStringLiteral("應付金額")},
                                                  {QStringLiteral("TOT_PATCH"), QStringLiteral("付款合計")},
                                                  {QStringLiteral("TOT_PATCHEDAMT"), QStringLiteral("已沖小計")},
                                                  {QStringLiteral("OVER_PAY"), QStringLiteral("溢付金額")},
                                                  {QStringLiteral("REMARK"), QStringLiteral("備註")},
                                                  {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("人員名稱")}};
    if (const QString given = captions.value(field); !given.isEmpty())
        return sideWording(given);
    return document::masterCaption(field, receipt() ? document::PartySide::Customer : document::PartySide::Supplier);
}

QList<core::AmountRule> TFormSettlement::amountRules() const
{
    using core::AmountKind;
    // What was paid and how: none of it below zero. What is due and the differences take either sign.
    return {{"CASH_AMT", sideWording(QStringLiteral("支付現金")), AmountKind::NotNegative},
            {"BANK_IO", QStringLiteral("匯款金額"), AmountKind::NotNegative},
            {"PAGE_AMT", QStringLiteral("票據金額"), AmountKind::NotNegative},
            {"TAKE_PRE", sideWording(QStringLiteral("取用預付")), AmountKind::NotNegative},
            {"TOT_DISCOUNT", QStringLiteral("折讓金額"), AmountKind::NotNegative},
            {"TOT_NPAY", sideWording(QStringLiteral("應付金額")), AmountKind::Any},
            {"TOTAL_PLUS", QStringLiteral("加減項額"), AmountKind::Any},
            {"TOT_PATCH", sideWording(QStringLiteral("付款合計")), AmountKind::Any},
            {"TOT_PATCHEDAMT", QStringLiteral("已沖小計"), AmountKind::Any},
            {"OVER_PAY", sideWording(QStringLiteral("溢付金額")), AmountKind::Any},
            {"INVOICE_TOTAMT", QStringLiteral("發票金額"), AmountKind::Any}};
}

// The party's query returns two columns, which fill the two named fields in the same order: the
// name, then the prepayment on account. COALESCE gives 0 for a party without an accounts row.
// PRE_PAY filled this way is the ceiling that paidChanged holds TAKE_PRE to.
QList<document::TFormBill::HeaderCheck> TFormSettlement::headerChecks() const
{
    const QString table = partyTable();
    return {
        employeeCheck(),
        {partyColumn() + QStringLiteral("_ID"),
         QStringLiteral("SELECT FIRST 1 a.CORP_NAME, COALESCE((SELECT FIRST 1 ADVPAY FROM %1_ACCOUNTS WHERE CORP_ID = "
                        "a.CORP_ID), 0) FROM %1 a WHERE a.CORP_ID = ?")
             .arg(table),
         receipt() ? QStringLiteral("客戶代號錯誤..!") : QStringLiteral("廠商代號錯誤..!"),
         {partyColumn() + QStringLiteral("_NAME"), QStringLiteral("PRE_PAY")},
         false,
         receipt() ? QStringLiteral("客戶代號") : QStringLiteral("廠商代號")}};
}

void TFormSettlement::CDS_DataMasterAfterOpen()
{
    // The base goes first: the receipt's party check below wraps the onValidate it finds on the
    // field, so any check set by the base must already be there.
    TFormBillBase::CDS_DataMasterAfterOpen();
    M("EMPLOYEE_ID")->setDisplayLabel(sideWording(QStringLiteral("付款人員")));
    for (const char* name : {"CASH_AMT", "BANK_IO", "PAGE_AMT", "TAKE_PRE", "TOT_DISCOUNT"}) {
        M(name)->onValidate = [this](Field& f) { paidChanged(f); };
        data::roundAsWritten(*M(name), [this](double v) { return core::RoundNum(v, paidDecimals()); });
    }
    showAmounts(*CDS_DataMaster, {"TOT_NPAY", "TOT_PATCHEDAMT"}, [this] { return rowDecimals(); });
    showAmounts(*CDS_DataMaster,
                {"TOTAL_PLUS", "TOT_PATCH", "OVER_PAY", "CASH_AMT", "BANK_IO", "PAGE_AMT", "TAKE_PRE", "TOT_DISCOUNT",
                 "PRE_PAY"},
                [this] { return paidDecimals(); });
    // Only a total entered during an edit is split into net and tax. Without the two guards,
    // showing a record or filling in defaults would overwrite its amounts.
    M("INVOICE_TOTAMT")->onChange = [this](Field&) {
        if (!browsing() && !m_defaulting)
            splitTypedInvoiceTotal(*CDS_DataMaster);
    };
    // Writing the field fires this handler again; the comparison ends it there, because the text
    // is then already in capitals. "ab12345678" is written back once as "AB12345678".
    M("INVOICE_NUM")->onChange = [](Field& f) {
        if (f.asString() != f.asString().toUpper())
            f.setAsString(f.asString().toUpper());
    };
    M("PROJ_ID")->onChange = [this](Field& f) { Ed_Proj_Name->setText(projName(f.asString())); };
    if (receipt()) {
        // Only the parameter is set here. The project list is read again at its next drop-down,
        // and that is when the new customer's projects appear.
        M("CUST_CORP_ID")->onChange = [this](Field& f) {
            CDS_Proj.set->setParam(QStringLiteral("CUST_CORP_ID"), f.asString());
        };
        Field* party = M("CUST_CORP_ID");
        // Wraps the check already on the field and adds a search when it refuses. The exception is
        // thrown on, since swallowing it would let the wrong code stand. The typed text is
        // captured by value because the field no longer holds it when the timer fires, and tying
        // the timer to this form drops the call if the form is gone.
        party->onValidate = [this, checked = party->onValidate](Field& f) {
            try {
                if (checked)
                    checked(f);
            } catch (const platform::SilentAbort&) {
                // The search opens once the refusal has put the field back, so that its pick is
                // checked as a typed code is.
                QTimer::singleShot(0, this,
                                   ui::guard([this, typed = f.asString().trimmed()] { searchRefusedCustomer(typed); }));
                throw;
            }
        };
    }
}

bool TFormSettlement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBEditBillDate && event->type() == QEvent::KeyPress && !browsing()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A date holds no letters, so a letter typed here is taken as the start of a party code.
        // Digits, separators and control keys go to the date box as usual, as does everything
        // while the party box is disabled.
        if (!key->text().isEmpty() && key->text().at(0).isLetter() && partyBox->isEnabled()) {
            partyBox->setFocus(Qt::OtherFocusReason);
            // The focus may land on an inner editor of the party box, so the key is sent to
            // whichever widget really has it. Returning true keeps the letter out of the date. If
            // the focus did not move, the key falls through to normal handling.
            if (QWidget* party = QApplication::focusWidget(); party && party != DBEditBillDate) {
                QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(party, &typed);
                return true;
            }
        }
    }
    return TFormBillBase::eventFilter(watched, event);
}

void TFormSettlement::searchRefusedCustomer(const QString& typed)
{
    if (!core::MorvaneDataMod)
        return;
    data::ClientDataSet* customers = core::MorvaneDataMod->CDS_Cust;
    if (!customers->active())
        customers->open();
    // The search goes by the code, the typed one anywhere in it (其中有).
    int codeField = 0;
    // The search setting wants a position, not a name, so CORP_ID is looked up among the stored
    // fields. If it is not found, the first field is used.
    const auto fields = customers->storedFields();
    for (int i = 0; i < int(fields.size()); ++i)
        if (fields[i]->fieldName() == QLatin1String("CORP_ID"))
            codeField = i;
    // The settings go to the file before the dialog is created. They stay there afterwards, so the
    // choice made here is not limited to this one search.
    os::IniFile settings(os::programPath(QStringLiteral("SearchData.ini")));
    settings.writeInt(QStringLiteral("CUSTOMER"), QStringLiteral("Combo"), codeField);
    settings.writeInt(QStringLiteral("CUSTOMER"), QStringLiteral("Radio"), 2);
    // This runs from a timer, so the edit may have ended since the code was refused. A pick must
    // not be written to a record that is only being viewed.
    if (browsing())
        return;
    core::TFormSearchData* search = core::TFormSearchData::init(this);
    // The dialog frees itself after this handler, its source with it.
    auto* source = new data::DataSource(search);
    source->setDataSet(customers);
    search->setConnection(&connection());
    core::SearchRequest request =
        core::SearchRequest::ofList(QStringLiteral("CUSTOMER"), *customers, {QStringLiteral("CORP_ID")}, source);
    request.keyword = typed;
    // The text was just refused as a code, so a search that finds nothing is an ordinary outcome
    // here and not an error.
    request.keywordMayFindNothing = true;
    if (!search->SHOW(request))
        return;
    const QString picked = search->GetValue(QStringLiteral("CORP_ID")).toString().trimmed();
    if (picked.isEmpty())
        return;
    M("CUST_CORP_ID")->setAsString(picked);
    partyBox->setFocus();
}

void TFormSettlement::CDS_DataMasterAfterScroll()
{
    TFormBillBase::CDS_DataMasterAfterScroll();
    const bool any = CDS_DataMaster->active() && !CDS_DataMaster->isEmpty();
    Ed_Proj_Name->setText(any ? projName(M("PROJ_ID")->asString()) : QString());
    Ed_BankIOID->setText(remittanceNumber());
    // The boxes showed the record's figures as the scroll reached them, before its currency was
    // known here: they show them again at its decimals.
    if (QString money = storedRowsMoney(); money != m_rowsMoney) {
        // The currency has to be stored before the source is switched off and on, because the
        // repaint asks rowDecimals and paidDecimals, which read it. Moving from a USD record to an
        // NT$ one empties m_rowsMoney, and the boxes drop back to the firm's decimals.
        m_rowsMoney = std::move(money);
        masterSource->setEnabled(false);
        masterSource->setEnabled(true);
    }
    showDocumentMoney();
}

void TFormSettlement::showDocumentMoney()
{
    // Home money is shown as an empty text. documentMoney is asked only for a foreign document,
    // which spares its queries on ordinary records.
    showAmountsMoney(inForeignMoney() ? documentMoney().first : QString());
}

// The link is kept on the remittance, not on this document: BANK_IO holds the kind and number it
// was made from. Searching by both keeps a payment and a receipt with the same number apart.
QString TFormSettlement::remittanceNumber()
{
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty() || CDS_DataMaster->state() == data::DataSetState::Insert)
        return {};
    return connection()
        .scalar(QStringLiteral("SELECT FIRST 1 MASTERBILLID FROM BANK_IO WHERE SOURCE_TYPE = ? AND SOURCE_ID = ?"),
                {sMainFlag, M("MASTERBILLID")->asString()})
        .toString();
}

void TFormSettlement::CDS_DataMasterNewRecord()
{
    TFormBillBase::CDS_DataMasterNewRecord();
    // Both members still describe the record shown before. They are emptied before the money is
    // shown, or a new document would start with the old one's currency and open balances.
    m_openWithoutThis.clear();
    m_rowsMoney.clear();
    showDocumentMoney();
    const QDate today = QDate::currentDate();
    const QString format = QStringLiteral("yyyy/MM/dd");
    M("PAY_DATE")->setAsString(today.toString(format));
    M("END_DATE")->setAsString(today.toString(format));
    // The load period starts 365 days back, not on the same calendar day: from 2024/03/01 it
    // begins at 2023/03/02, because a leap day lies between.
    M("INI_DATE")->setAsString(today.addDays(-365).toString(format));
    // The amounts start at 0 and not at null, so a new record shows and stores figures from the
    // start.
    for (const char* amount : {"TOT_NPAY", "TOTAL_PLUS", "CASH_AMT", "BANK_IO", "PAGE_AMT", "TAKE_PRE", "TOT_DISCOUNT",
                               "TOT_PATCH", "OVER_PAY", "TOT_PATCHEDAMT", "PRE_PAY", "MONTHCASH_DIS", "INVOICE_TOTAMT",
                               "INVOICE_TAXAMT", "INVOICE_NETAMT"})
        M(amount)->setAsFloat(0);
    ui::fillDefault([this] { M("EMPLOYEE_ID")->setAsString(core::sLoginUser_id); });
}

// --- totals ---------------------------------------------------------------------------------------------

void TFormSettlement::paidChanged(Field& field)
{
    // Runs for each of the five paid figures, and the prepayment limit is tested at each of them.
    // With a PRE_PAY of 500, a TAKE_PRE of 600 brings the warning, and the throw refuses the
    // entry.
    if (m_defaulting)
        return;
    // The value being typed already counts.
    const double take =
        qstrcmp(field.fieldName().toLatin1().constData(), "TAKE_PRE") == 0 ? field.asFloat() : M("TAKE_PRE")->asFloat();
    if (take > M("PRE_PAY")->asFloat()) {
        ui::showWarning(sideWording(QStringLiteral("取用預付")) + QStringLiteral("大於") +
                        sideWording(QStringLiteral("預付金額")));
        throw platform::SilentAbort();
    }
    // As a validator this runs while the write is still under way, and CalcBillTotal reads the
    // fields themselves. Queued, it runs from the event loop once the new value is in place.
    QMetaObject::invokeMethod(
        this, [this] { ui::guarded([this] { CalcBillTotal(); }); }, Qt::QueuedConnection);
}

void TFormSettlement::CalcBillTotal()
{
    // Totals are written only into a master being edited. The two flags stop calls that arise from
    // the calculation itself or from stamping rows, which would otherwise redo the sums at each
    // row.
    if (!CDS_DataMaster->active() || !CDS_DataMaster->isEditing() || m_calculating || m_stamping)
        return;
    const QScopedValueRollback<bool> busy(m_calculating, true);
    PaymentInputs in;
    // A set that is not open adds nothing, so the totals can be worked out before each page has
    // its rows.
    const auto collect = [](ClientDataSet& set, const char* name, std::vector<double>& out) {
        if (!set.active())
            return;
        for (int r = 0; r < set.recordCount(); ++r) {
            ClientDataSet::RowScope row(set, r);
            out.push_back(set.fieldByName(QLatin1String(name))->asFloat());
        }
    };
    collect(*CDS_DataSub, "SURPLUS", in.surpluses);
    collect(*CDS_DataSub, "PATCH_AMT", in.patches);
    collect(*CDS_PayPlus, "PLUS_AMT", in.plusAmounts);
    // Cheques count in the document's currency: its own at their face, endorsed ones by their local
    // amount at its rate.
    if (CDS_PayChk->active()) {
        // The rate is taken once before the loop, since each call may query every settled row. An
        // endorsed cheque with a CURR_AMT of 3200 counts as 100 in a document whose rate is 32;
        // the document's own cheque counts by its AMT.
        const double rate = documentMoney().second;
        for (int r = 0; r < CDS_PayChk->recordCount(); ++r) {
            ClientDataSet::RowScope row(*CDS_PayChk, r);
            const bool own =
                CDS_PayChk->fieldByName(QStringLiteral("CHK_CLASSNO"))->asString().trimmed() != QLatin1String("2");
            in.chequeAmounts.push_back(own ? CDS_PayChk->fieldByName(QStringLiteral("AMT"))->asFloat()
                                           : CDS_PayChk->fieldByName(QStringLiteral("CURR_AMT"))->asFloat() / rate);
        }
    }
    in.cash = M("CASH_AMT")->asFloat();
    in.remittance = M("BANK_IO")->asFloat();
    in.prepayment = M("TAKE_PRE")->asFloat();
    in.discount = M("TOT_DISCOUNT")->asFloat();
    in.dueDecimals = rowDecimals();
    in.paidDecimals = paidDecimals();
    const PaymentFigures f = paymentFigures(in);
    const std::pair<const char*, double> figures[] = {{"TOT_NPAY", f.due},    {"TOT_PATCHEDAMT", f.settled},
                                                      {"TOTAL_PLUS", f.plus}, {"PAGE_AMT", f.cheques},
                                                      {"TOT_PATCH", f.paid},  {"OVER_PAY", f.overpaid}};
    // Only figures that differ are written, so an unchanged total raises no change event. A null
    // field is written even when the result is 0, because it would otherwise read as 0 and stay
    // null.
    for (const auto& [name, value] : figures)
        if (M(name)->isNull() || M(name)->asFloat() != value)
            M(name)->setAsFloat(value);
}

// --- save ----------------------------------------------------------------------------------------------

void TFormSettlement::CDS_DataMasterBeforePost()
{
    // The balance question comes before the number is drawn: a payment left unsaved keeps no number.
    TFormBill::CDS_DataMasterBeforePost(); // NOLINT(bugprone-parent-virtual-call)
    // An add/deduct row started and left blank is given up, not refused as a row without an item.
    if (CDS_PayPlus->state() == data::DataSetState::Insert && document::formparts::addDeductRowLeftBlank(*CDS_PayPlus))
        CDS_PayPlus->cancel();
    // Rows still being typed are not settled values yet. They are posted first so that the checks
    // and totals below count them.
    postOpenRows();
    // A row started in the grid and given no document settles nothing: it goes before the totals.
    dropBlankLines();
    // The order matters: this can change the cheques' amounts, and the totals on the next line add
    // those up.
    chequesInDocumentMoney();
    CalcBillTotal();
    // Before the balance question: an amount that cannot stand is not worth asking about.
    checkAmounts();
    // The totals have just been redone, so an empty document shows as such. Only a new record is
    // refused; a stored one may be saved with nothing left on it.
    if (CDS_DataMaster->state() == data::DataSetState::Insert && movesNothing())
        refuse(receipt() ? QStringLiteral("收款單未收任何款項, 也未沖任何帳款, 無法存檔..!")
                         : QStringLiteral("付款單未付任何款項, 也未沖任何帳款, 無法存檔..!"));
    refuseRowsWithoutAccount();
    // A cheque number the register already holds is refused before a number is drawn; the save
    // checks again, in its transaction, for one registered meanwhile.
    const chequeexport::Document cheques = chequeDocument();
    // The cheques were gathered after their conversion, so the register is asked about the rows as
    // they will be saved.
    if (const QString taken = chequeexport::numberTaken(connection(), chequeRegister(), cheques); !taken.isEmpty())
        refuse(taken);
    // Only a payment can endorse cheques onward. The batch it made at an earlier save is passed
    // along, so that the check can tell its own endorsement from another's.
    if (!receipt())
        if (const QString refusal = chequeexport::endorsementRefusal(
                connection(), cheques, chequeexport::earlierBatch(connection(), sMainFlag, cheques.number()));
            !refusal.isEmpty())
            refuse(refusal);
    // An imbalance is a question, not a refusal: 1000 due against 900 settled asks, with No as the
    // default answer. Differences beyond the fourth decimal are ignored.
    if (!sameAmount(M("TOT_NPAY")->asFloat(), M("TOT_PATCHEDAMT")->asFloat()) &&
        !ui::confirm(sideWording(QStringLiteral("應付金額")) + QStringLiteral("與已沖小計不平衡.  確定存檔?"), ui::No))
        throw platform::SilentAbort();
    // Everything that can still refuse stands above this line. Stamping follows at once because it
    // writes the drawn number into every row.
    numberIfNew();
    stampLines();
}

void TFormSettlement::refuseRowsWithoutAccount()
{
    // A row passes if it has its own account, or if its item has one in PLUS_ITEM. The loop stops
    // at the first row with neither, which is the one reported.
    ClientDataSet& p = *CDS_PayPlus;
    int without = -1;
    QString item, name;
    for (int r = 0; r < p.recordCount() && without < 0; ++r) {
        ClientDataSet::RowScope row(p, r);
        if (!p.fieldByName(QStringLiteral("ACCOUNT_ID"))->asString().trimmed().isEmpty())
            continue;
        item = p.fieldByName(QStringLiteral("PLUS_ITEMID"))->asString().trimmed();
        name = p.fieldByName(QStringLiteral("PLUS_ITEMNAME"))->asString().trimmed();
        if (connection()
                .scalar(QStringLiteral("SELECT FIRST 1 ACCOUNT_ID FROM PLUS_ITEM WHERE PLUS_ITEMID = ?"), {item})
                .toString()
                .trimmed()
                .isEmpty())
            without = r;
    }
    if (without < 0)
        return;
    // The grid's parent has to be the page widget itself, or the tab would not change and the user
    // would not see the row in question.
    documentPages->setCurrentWidget(plusGrid->parentWidget());
    // Record numbers start at 1 while the loop counts from 0, so index 2 is record 3. The move is
    // made after the loop, outside the RowScope that moved through the rows there.
    p.setRecNo(without + 1);
    plusGrid->setFocus();
    // Item and name go in through one arg call, which replaces both places at once. With separate
    // calls, a "%3" inside an item code would be taken for the next placeholder.
    refuse(QStringLiteral("加減項目第%1列◤%2 %3◢未設定科目代號..!").arg(without + 1).arg(item, name));
}

bool TFormSettlement::movesNothing() const
{
    for (const char* name :
         {"CASH_AMT", "BANK_IO", "PAGE_AMT", "TAKE_PRE", "TOT_DISCOUNT", "TOTAL_PLUS", "TOT_PATCH", "TOT_PATCHEDAMT"})
        if (CDS_DataMaster->fieldByName(QLatin1String(name))->asFloat() != 0)
            return false;
    // The rows are looked at as well as the totals, because totals can cancel out: patches of 100
    // and -100 add up to 0 and still settle two documents.
    const auto allZero = [](ClientDataSet& set, const char* name) {
        if (!set.active())
            return true;
        for (int r = 0; r < set.recordCount(); ++r) {
            ClientDataSet::RowScope row(set, r);
            if (set.fieldByName(QLatin1String(name))->asFloat() != 0)
                return false;
        }
        return true;
    };
    return allZero(*CDS_DataSub, "PATCH_AMT") && allZero(*CDS_PayPlus, "PLUS_AMT") && allZero(*CDS_PayChk, "CURR_AMT");
}

void TFormSettlement::CDS_DataMasterBeforeEdit()
{
    TFormBillBase::CDS_DataMasterBeforeEdit();
    // Notes what each settled document would have open if this settlement did not exist, as the
    // base for checkWithinSave. The map belongs to one record, so it is emptied before the new
    // figures are read.
    m_openWithoutThis.clear();
    const QString stem = receipt() ? QStringLiteral("REC") : QStringLiteral("PAY");
    // Patches are summed for each document, since one document may stand on more than one row. The
    // stored rows are read, not the grid, so the figures are those before any change in this edit.
    db::Query stored(connection(), QStringLiteral("SELECT FLAG_MARK, TRAN_BILLID, SUM(COALESCE(PATCH_AMT, 0)) FROM "
                                                  "%1_SUB WHERE MASTERBILLID = ? GROUP BY FLAG_MARK, TRAN_BILLID")
                                       .arg(stem));
    stored.bind(0, M("MASTERBILLID")->asString());
    stored.open();
    while (stored.next()) {
        const QString mark = stored.asString(0), number = stored.asString(1);
        const QVariant open =
            connection().scalar(QStringLiteral("SELECT COALESCE(SURPLUS, 0) FROM %1 WHERE MASTERBILLID = ?")
                                    .arg(settledTable(m_side, mark)),
                                {number});
        // What is open now plus what this settlement took: 700 open and 300 settled here makes
        // 1000. A document no longer found gets no entry, and checkWithinSave then uses the row's
        // own SURPLUS.
        if (open.isValid())
            m_openWithoutThis.insert(mark + QLatin1Char('/') + number, open.toDouble() + stored.asFloat(2));
    }
}

void TFormSettlement::stampLines()
{
    TFormBillBase::stampLines();
    // With this set, CalcBillTotal returns at once, so posting every row below does not touch the
    // totals already checked.
    const QScopedValueRollback<bool> stamping(m_stamping, true);
    const QString number = M("MASTERBILLID")->asString();
    const QString user = core::sLoginUser_id;
    const QString host = core::TMorvaneDataMod::LocalIP();
    // Read once, so all rows of one save carry the same time.
    const QString at = now();
    const auto stamp = [&](ClientDataSet& set, bool audit, const QStringList& keys, bool namesSource = false) {
        data::ControlsDisabled quiet(set);
        int row = 0;
        data::forEachRow(set, [&] {
            set.edit();
            // Keys are handed out in row order, so a non-empty list needs one for each row. An
            // empty list leaves KEYINTIME alone.
            if (!keys.isEmpty())
                set.fieldByName(QStringLiteral("KEYINTIME"))->setAsString(keys.at(row++));
            set.fieldByName(QStringLiteral("MASTERBILLID"))->setAsString(number);
            // A cheque typed on a new document took the draft number as its source.
            if (namesSource)
                set.fieldByName(QStringLiteral("SOURCE_ID"))->setAsString(number);
            if (audit) {
                set.fieldByName(QStringLiteral("CHG_USER"))->setAsString(user);
                set.fieldByName(QStringLiteral("CHG_HOST"))->setAsString(host);
                set.fieldByName(QStringLiteral("CHG_DATETIME"))->setAsString(at);
            }
            set.post();
        });
    };
    stamp(*CDS_DataSub, true, {});
    // Add/deduct rows inserted before a row keep the order they stand in.
    stamp(*CDS_PayPlus, false, lineKeysInOrder(*CDS_PayPlus));
    stamp(*CDS_PayChk, true, {}, true);
}

void TFormSettlement::checkWithinSave(db::Connection& c)
{
    // Rows are gathered by mark and number, so a document settled on two rows with 300 and 200 is
    // tested once with 500. Tested row by row, each could pass while their sum is too much.
    std::map<std::pair<QString, QString>, SettledDocument> documents;
    for (int r = 0; r < CDS_DataSub->recordCount(); ++r) {
        ClientDataSet::RowScope row(*CDS_DataSub, r);
        SettledDocument& d = documents[{L("FLAG_MARK")->asString(), L("TRAN_BILLID")->asString()}];
        d.mark = L("FLAG_MARK")->asString();
        d.number = L("TRAN_BILLID")->asString();
        // The balance noted when the edit began comes first; a document loaded since then is not
        // in the map, so the SURPLUS on its row is used.
        d.loaded = m_openWithoutThis.value(d.mark + QLatin1Char('/') + d.number, L("SURPLUS")->asFloat());
        d.settled += L("PATCH_AMT")->asFloat();
    }
    std::vector<SettledDocument> list;
    list.reserve(documents.size());
    for (const auto& [key, d] : documents)
        list.push_back(d);
    // The balances are read through the save's own connection, so the test and the writes belong
    // to one transaction. A changed document ends the save by exception, before any cheque reaches
    // the registers.
    const QString refusal = settlementChanged(c, m_side, M("MASTERBILLID")->asString(), list);
    if (!refusal.isEmpty())
        throw document::SaveRefused(refusal);
    exportChequesWithinSave(c);
}

void TFormSettlement::showStored()
{
    TFormBillBase::showStored();
    // A record just inserted had no remittance lookup while it was new, so the number is fetched
    // again once it is stored.
    Ed_BankIOID->setText(remittanceNumber());
}

// The cheques a document put into the registers go with it: left in hand there, they could still
// be collected or cashed against a settlement that no longer exists.
void TFormSettlement::CheckDeletable(const QString& number)
{
    db::Connection& c = connection();
    // Deletion is refused as soon as one cheque of this document has gone further in the register.
    // A payment also has its endorsement batch tested; a receipt makes none.
    bool movedOn = chequeexport::earlierCheques(c, chequeRegister(), sMainFlag, number).movedOn;
    if (!receipt())
        if (const QString batch = chequeexport::earlierBatch(c, sMainFlag, number); !batch.isEmpty())
            movedOn = movedOn || !batches::movedOn(c, batches::endorsement(), batch).isEmpty();
    if (movedOn)
        refuse(QStringLiteral("支票已兌付或託收不可刪除..!"));
}

void TFormSettlement::deleteCompanions(const QString& number)
{
    db::Connection& c = connection();
    // A document with this number and no cheques. Handing it to the same routines that export a
    // save makes them take out what the document had put into the registers.
    const chequeexport::Document none{sMainFlag, {{QStringLiteral("MASTERBILLID"), number}}, {}};
    if (receipt()) {
        chequeexport::writeReceived(c, none);
        return;
    }
    chequeexport::writeIssued(c, none);
    // The endorsement is touched only if this payment made a batch before; without one there is
    // nothing to take back.
    if (const QString batch = chequeexport::earlierBatch(c, sMainFlag, number); !batch.isEmpty())
        chequeexport::writeEndorsement(c, none, batch, false);
}

// --- remittance hand-over -------------------------------------------------------------------------------

namespace {
const char* const kRemittanceClass = "TFormBankIO";
// The menu text holds Chinese characters, so it has to be read with fromUtf8; fromLatin1, good
// enough for the class name, would garble it.
const char* const kRemittanceItem = "53<匯款資料維護>";
} // namespace

void TFormSettlement::makeRemittance()
{
    // A record that is not stored yet has no lasting number for a remittance to refer to.
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty() || CDS_DataMaster->state() == data::DataSetState::Insert)
        return;
    // The number is looked up again before deciding, since a remittance may have been made after
    // this record was shown. A payment that already has one stops here; a receipt goes on to open
    // the form.
    Ed_BankIOID->setText(remittanceNumber());
    if (!receipt() && !Ed_BankIOID->text().isEmpty())
        return;
    // Here the document's own number is handed over with mode 1, whereas openRemittance passes the
    // remittance's number with mode 2. The box is then read again to show what was made.
    OpenLinkedForm(QString::fromLatin1(kRemittanceClass), QString::fromUtf8(kRemittanceItem), sMainFlag,
                   M("MASTERBILLID")->asString(), 1);
    Ed_BankIOID->setText(remittanceNumber());
}

void TFormSettlement::openRemittance()
{
    const QString number = Ed_BankIOID->text().trimmed();
    if (number.isEmpty())
        return;
    OpenLinkedForm(QString::fromLatin1(kRemittanceClass), QString::fromUtf8(kRemittanceItem), sMainFlag, number, 2);
}

// --- the two forms --------------------------------------------------------------------------------------

TFormPay::TFormPay(QWidget* owner) : TFormSettlement(owner, payKind(), core::SettleSide::Payment) {}

// The two forms add no behaviour of their own. The kind and the side passed here decide
// everything, through receipt() and m_side in the shared class.
TFormRec::TFormRec(QWidget* owner) : TFormSettlement(owner, recKind(), core::SettleSide::Receipt) {}

TALLYVO_REGISTER_FORM(TFormPay);
TALLYVO_REGISTER_FORM(TFormRec);

} // namespace finance
