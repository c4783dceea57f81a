/*
 * Registers sales and purchase invoices through one shared form; m_sales and the bill kind decide
 * the party, the tables and the captions. An invoice has two sets of rows: CDS_DataSub links the
 * party's documents, filled by loadPartyDocuments, and CDS_DataDetail holds the invoice items,
 * whose sum CalcInvoiceAmounts turns into net, tax and total. Before a post the entry is checked,
 * then numbered, then its rows are stamped with the header's values, in that order. The invoice
 * number is tested for duplicates at the post, inside the save and when the database rejects the
 * insert. A small dialog at the end maintains the list of items.
 */
#include "finance/FrmOutvoice.h"

#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/document/DocumentRules.h"
#include "core/document/DocumentSave.h"
#include "core/document/FormParts.h"
#include "finance/FinanceParts.h"
#include "finance/rules/Settlement.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace finance {

namespace {

using data::ClientDataSet;
using data::Field;

QStringList words(const char* names)
{
    return document::columnNames(names);
}

// The party is put in after the split: "CUST" gives CUST_CORP_ID and CUST_CORP_NAME, "SUPP" the
// matching supplier columns. partyColumn builds the same prefix from m_sales, so both have to
// agree for the field lookups to succeed.
QStringList masterColumns(const char* party)
{
    return words("MASTERBILLID BILL_DATE ACC_DATE EMPLOYEE_ID EMPLOYEE_NAME DEPART_ID %1_CORP_ID %1_CORP_NAME "
                 "BUSINESS_NUM INI_DATE END_DATE INVOICE_CLASS INVOICE_DATE INVOICE_NUM INVOICE_TOTAMT INVOICE_TAXAMT "
                 "INVOICE_NETAMT REMARK PROJ_ID AGREE_YN AGREE_USER CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER "
                 "CR_HOST WUID TAX_FLAG CMONEY")
        .replaceInStrings(QStringLiteral("%1"), QString::fromLatin1(party));
}

// The link rows: every column but the project, which the register never writes.
const QStringList kLinkColumns =
    words("MASTERBILLID TRAN_FLAG TRAN_BILLID TRAN_DATE ACC_DATE TOTAL_SURPLUS SURPLUS PATCH_AMT NEW_SURPLUS "
          "REMARKSUB FLAG_MARK INVOICE_CLASS INVOICE_DATE INVOICE_NUM TAX_FLAG TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT "
          "TOTAL_DISCOUNT CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID");
// KEYINTIME is given when a row is inserted and written again by stampLines, so the value a row
// gets first is not the one that is stored.
const QStringList kItemColumns =
    words("MASTERBILLID KEYINTIME INVOICE_ITEMID INVOICE_ITEMNAME ITEM_AMT ITEM_REMARK WUID");

QList<document::LineColumn> linkGrid(bool receivable)
{
    return settledDocumentColumns(receivable) +
           QList<document::LineColumn>{
               {.field = QStringLiteral("REMARKSUB"), .caption = QStringLiteral("備忘錄"), .width = 160}};
}

QStringList browse(const char* party)
{
    return words("MASTERBILLID BILL_DATE %1_CORP_ID %1_CORP_NAME INVOICE_CLASS INVOICE_DATE INVOICE_NUM "
                 "INVOICE_TOTAMT INVOICE_TAXAMT INVOICE_NETAMT AGREE_YN EMPLOYEE_NAME REMARK")
        .replaceInStrings(QStringLiteral("%1"), QString::fromLatin1(party));
}

// The party text fills the column names and also picks the grid's side: only "CUST" gives the
// receivable columns. Name and menu title are read as UTF-8 because they hold Chinese text, which
// Latin-1 would garble; code and stem are plain ASCII.
document::BillKind registerKind(const char* code, const char* name, const char* stem, const char* menu,
                                const char* party)
{
    return document::BillKind{
        .kindCode = QString::fromLatin1(code),
        .name = QString::fromUtf8(name),
        .stem = QString::fromLatin1(stem),
        .menuTitle = QString::fromUtf8(menu),
        .lineSuffix = QStringLiteral("_SUB"),
        .masterColumns = masterColumns(party),
        .lineColumns = kLinkColumns,
        .lineGrid = linkGrid(qstrcmp(party, "CUST") == 0),
        .browseColumns = browse(party),
        .lineSets = {{QStringLiteral("_SUB"), kLinkColumns, {}, {}, {}, QStringLiteral("TRAN_FLAG, TRAN_BILLID")},
                     {QStringLiteral("_DETAIL"), kItemColumns}},
        // Both registers draw on one daily sequence; their kind codes keep the numbers apart.
        .counter = QStringLiteral("INVOICE_NUM"),
    };
}

/// The linked document tables by mark; the only names the load uses.
QList<std::pair<QString, QString>> linkedTables(bool sales)
{
    // The mark is stored in FLAG_MARK of a link row and tells which table its document came from.
    // Table names cannot be bound as query parameters, so loadPartyDocuments writes them into the
    // SQL text from this fixed list.
    if (sales)
        return {{QStringLiteral("P"), QStringLiteral("CUSTSALE_MASTER")},
                {QStringLiteral("N"), QStringLiteral("CUSTSALEBK_MASTER")},
                {QStringLiteral("D"), QStringLiteral("CUSTSALEDIS_MASTER")}};
    return {{QStringLiteral("P"), QStringLiteral("PURCHASE_MASTER")},
            {QStringLiteral("N"), QStringLiteral("PURCHASEBK_MASTER")},
            {QStringLiteral("D"), QStringLiteral("PURCHASEDIS_MASTER")}};
}

} // namespace

// This kind has to go with sales = true in the form's constructor call, and invoiceKind with
// false. The kind supplies the column names and the flag supplies the lookups, so a mixed pair
// would ask for party fields the master does not have.
const document::BillKind& outvoiceKind()
{
    static const document::BillKind kind = registerKind("BG", "銷項發票", "OUTVOICE", "145<銷項發票維護>", "CUST");
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(outvoiceKind);

const document::BillKind& invoiceKind()
{
    static const document::BillKind kind = registerKind("AG", "進項發票", "INVOICE", "144<進項發票維護>", "SUPP");
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(invoiceKind);

// --- creation --------------------------------------------------------------------------------------------

TFormInvoiceRegister::TFormInvoiceRegister(QWidget* owner, const document::BillKind& kind, bool sales)
    : TFormBillBase(owner, kind), m_sales(sales)
{
    // LineSets counts the sets beyond CDS_DataSub: index 0 is the "_DETAIL" set with the item
    // rows, although that set comes second in the kind's lineSets.
    CDS_DataDetail = LineSets.at(0);
    CDS_DataDetail->setObjectName(QStringLiteral("CDS_DataDetail"));
    db::Connection* conn = &connection();
    CDS_Employee = makePickList(this, conn, "CDS_Employee",
                                QStringLiteral("SELECT EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE ORDER BY EMPLOYEE_ID"));
    CDS_Party = makePickList(this, conn, sales ? "CDS_Customer" : "CDS_Supplier",
                             QStringLiteral("SELECT CORP_ID, CORP_NAME, CORP_SNAME FROM %1 ORDER BY CORP_ID")
                                 .arg(sales ? QStringLiteral("CUSTOMER") : QStringLiteral("SUPPLIER")));
    CDS_InvoiceClass = makePickList(
        this, conn, "CDS_InvoiceClass",
        QStringLiteral("SELECT INVOICE_CLASS, INVOICE_CLASSNAME FROM INVOICE_CLASSITEM ORDER BY INVOICE_CLASS"));

    using document::formparts::label;
    using document::formparts::row;
    QWidget* header = HeaderLayout->parentWidget();
    const auto edit = [this, header](const char* name, const char* field, int width, bool readOnly = false) {
        return widgets::boundEdit(header, name, masterSource, field, width, readOnly);
    };
    const auto dateEdit = [this, header](const char* name, const char* field) {
        return widgets::boundDateEdit(header, name, masterSource, field, 100);
    };
    // The prefix without its ending; "_ID" and "_NAME" are added where a field is bound, so the
    // same code binds the customer or the supplier.
    const QString party = partyColumn();
    HeaderLayout->addWidget(label(QStringLiteral("帳款日期"), header), 0, 4);
    HeaderLayout->addWidget(
        row(header, {dateEdit("DBEdit5", "ACC_DATE"), dateButton("SpeedButton6", "ACC_DATE", header)}), 0, 5);
    clerkBox = makeLookup(header, "wwDBLookupCombo2", masterSource, "EMPLOYEE_ID", CDS_Employee, "EMPLOYEE_ID",
                          {{QStringLiteral("EMPLOYEE_ID"), QStringLiteral("員工代號"), 10},
                           {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("員工名稱"), 20}});
    HeaderLayout->addWidget(label(QStringLiteral("登錄人員"), header), 1, 0);
    HeaderLayout->addWidget(row(header, {clerkBox, edit("DBEdit6", "EMPLOYEE_NAME", 100, true)}), 1, 1);
    partyBox = makeLookup(header, "wwDBLookupCombo3", masterSource, (party + "_ID").toLatin1().constData(), CDS_Party,
                          "CORP_ID",
                          {{QStringLiteral("CORP_ID"), QStringLiteral("代號"), 10},
                           {QStringLiteral("CORP_NAME"), QStringLiteral("名稱"), 24},
                           {QStringLiteral("CORP_SNAME"), QStringLiteral("簡稱"), 12}});
    HeaderLayout->addWidget(label(sales ? QStringLiteral("客戶代號") : QStringLiteral("廠商代號"), header), 1, 2);
    HeaderLayout->addWidget(
        row(header, {partyBox, edit("DBEdit4", (party + "_NAME").toLatin1().constData(), 180, true)}), 1, 3);
    HeaderLayout->addWidget(label(QStringLiteral("統一編號"), header), 1, 4);
    HeaderLayout->addWidget(edit("DBEdit3", "BUSINESS_NUM", 100), 1, 5);

    auto* invoiceClass = new widgets::DBLookupComboBox(header);
    invoiceClass->setObjectName(QStringLiteral("DBLookupInvoiceClass"));
    invoiceClass->setDataSource(masterSource);
    invoiceClass->setDataField(QStringLiteral("INVOICE_CLASS"));
    invoiceClass->setList(CDS_InvoiceClass.set, QStringLiteral("INVOICE_CLASS"), QStringLiteral("INVOICE_CLASSNAME"));
    invoiceClass->setMinimumWidth(150);
    HeaderLayout->addWidget(label(QStringLiteral("發票種類"), header), 2, 0);
    HeaderLayout->addWidget(invoiceClass, 2, 1, Qt::AlignLeft);
    widgets::DBEdit* invoiceDate = dateEdit("DBEdit19", "INVOICE_DATE");
    HeaderLayout->addWidget(label(QStringLiteral("發票日期"), header), 2, 2);
    HeaderLayout->addWidget(row(header, {invoiceDate, dateButton("SpeedButton19", "INVOICE_DATE", header)}), 2, 3);
    widgets::DBEdit* number = edit("DBEdit20", "INVOICE_NUM", 110);
    number->setMaxLength(10);
    HeaderLayout->addWidget(label(QStringLiteral("發票號碼"), header), 2, 4);
    // The button is made for sales alone, because takeNextNumber reads the number blocks of
    // OUTVOICEBOOK and the numbers used in OUTVOICE_MASTER. A purchase invoice's number is typed.
    if (sales) {
        takeNumberButton = widgets::toolButton(header, QStringLiteral("SpeedButton9"), QStringLiteral("取號"));
        HeaderLayout->addWidget(row(header, {number, takeNumberButton}), 2, 5);
    } else {
        HeaderLayout->addWidget(number, 2, 5);
    }
    HeaderLayout->addWidget(label(QStringLiteral("發票金額"), header), 3, 0);
    HeaderLayout->addWidget(
        row(header, {edit("DBEdit21", "INVOICE_TOTAMT", 100), label(QStringLiteral("發票稅額"), header),
                     edit("DBEdit22", "INVOICE_TAXAMT", 100), label(QStringLiteral("發票淨額"), header),
                     edit("DBEdit23", "INVOICE_NETAMT", 100)}),
        3, 1, 1, 3);
    loadButton = widgets::toolButton(header, QStringLiteral("SBtnLoad"), QStringLiteral("載入單據"));
    HeaderLayout->addWidget(label(QStringLiteral("起始日期"), header), 4, 0);
    HeaderLayout->addWidget(
        row(header, {dateEdit("DBEdit7", "INI_DATE"), dateButton("SpeedButton7", "INI_DATE", header)}), 4, 1);
    HeaderLayout->addWidget(label(QStringLiteral("終止日期"), header), 4, 2);
    HeaderLayout->addWidget(
        row(header, {dateEdit("DBEdit8", "END_DATE"), dateButton("SpeedButton8", "END_DATE", header), loadButton}), 4,
        3);

    // The base form's label is found by its text, as no member for it is used here. If that text
    // changes in the base, nothing matches and the old caption stays without any error.
    for (QLabel* l : header->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("單據號碼"))
            l->setText(QStringLiteral("登錄單號"));
    // The documents page: no insert, rows come from the load.
    insertLineButton->hide();
    deleteLineButton->setText(QStringLiteral("移除"));
    deleteLineButton->setToolTip(QStringLiteral("移除交易單於本發票"));

    QWidget* items = documentPages->addPage(QStringLiteral("TabSheetItems"), QStringLiteral("開立項目"));
    auto* itemsLayout = new QHBoxLayout(items);
    itemsLayout->setContentsMargins(2, 2, 2, 2);
    auto* itemSource = new data::DataSource(this);
    itemSource->setDataSet(CDS_DataDetail);
    itemGrid = new widgets::DataGrid(items);
    itemGrid->setObjectName(QStringLiteral("DBGrid3"));
    itemGrid->setDataSource(itemSource);
    itemGrid->setRowSelect(false);
    itemGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    itemGrid->setEnterWalksCells(true);
    std::vector<widgets::GridColumn> itemColumns{{QStringLiteral("INVOICE_ITEMID"), QStringLiteral("項目代號"), 100},
                                                 {QStringLiteral("INVOICE_ITEMNAME"), QStringLiteral("項目名稱"), 180},
                                                 {QStringLiteral("ITEM_AMT"), QStringLiteral("金額"), 100},
                                                 {QStringLiteral("ITEM_REMARK"), QStringLiteral("說明"), 220}};
    // The button in the code cell leads to pickInvoiceItem through editButtonClick. The name cell
    // is read-only because itemValidate fills it from the code.
    itemColumns[0].withButton();
    itemColumns[1].readOnly = true;
    itemGrid->setColumns(itemColumns);
    // Insert and Down on the last row take an item as the insert button does.
    itemGrid->setRowsAddable(true);
    itemGrid->onAddRow = [this](bool) { insertItemLine(); };
    itemsLayout->addWidget(itemGrid, 1);
    auto* itemButtons = new QVBoxLayout;
    const auto button = [items](const char* name, const QString& text, const QString& hint) {
        QToolButton* b = widgets::toolButton(items, QString::fromLatin1(name), text);
        b->setToolTip(hint);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    insertItemButton = button("SpeedButton10", QStringLiteral("插入細項"), QStringLiteral("插入細項"));
    deleteItemButton = button("SpeedButton11b", QStringLiteral("刪除細項"), QStringLiteral("刪除細項"));
    SBtnInvoiceItem = button("SBtnInvoiceItem", QStringLiteral("項目編輯"),
                             sales ? QStringLiteral("發票開立項目編輯") : QStringLiteral("發票項目編輯"));
    itemButtons->addWidget(insertItemButton);
    itemButtons->addWidget(deleteItemButton);
    itemButtons->addWidget(SBtnInvoiceItem);
    itemButtons->addStretch();
    itemsLayout->addLayout(itemButtons);

    QWidget* memoPage = documentPages->addPage(QStringLiteral("TabSheetMemo"), QStringLiteral("傳票備註"));
    auto* memoRows = new QFormLayout(memoPage);
    auto* memo = new widgets::DBMemo(memoPage);
    memo->setObjectName(QStringLiteral("DBMemo1"));
    memo->setDataSource(masterSource);
    memo->setDataField(QStringLiteral("REMARK"));
    memoRows->addRow(QStringLiteral("備註"), memo);

    // Not bound to a field: it shows what CalcLoadedTotal last computed, so whatever changes the
    // linked rows has to call that method.
    Ed_Total = new QLineEdit(QStringLiteral("0"), PanelTotals);
    Ed_Total->setObjectName(QStringLiteral("Ed_Total"));
    Ed_Total->setReadOnly(true);
    Ed_Total->setFocusPolicy(Qt::NoFocus);
    Ed_Total->setAlignment(Qt::AlignRight);
    Ed_Total->setFixedWidth(120);
    // The cast is unchecked and relies on the base form giving PanelTotals a horizontal box
    // layout; another layout type there would make the calls below undefined. Positions 0 and 1
    // put the caption and the total in front of the base's own widgets.
    auto* totals = static_cast<QHBoxLayout*>(PanelTotals->layout());
    totals->insertWidget(0, label(sideCaption(QStringLiteral("應付金額"), sales), PanelTotals));
    totals->insertWidget(1, Ed_Total);

    connect(loadButton, &QToolButton::clicked, this, ui::guard([this] { loadPartyDocuments(); }));
    // The purchase register has no such button, so there is nothing to connect.
    if (takeNumberButton)
        connect(takeNumberButton, &QToolButton::clicked, this, ui::guard([this] { takeNextNumber(); }));
    // insertItemLine does nothing while browsing. The cell editor is therefore opened only when a
    // row really is being inserted, or the clerk would be put into an existing row.
    connect(insertItemButton, &QToolButton::clicked, this, ui::guard([this] {
                insertItemLine();
                if (CDS_DataDetail->state() == data::DataSetState::Insert)
                    itemGrid->enterCurrentRow();
            }));
    connect(deleteItemButton, &QToolButton::clicked, this, ui::guard([this] { deleteItemLine(); }));
    connect(SBtnInvoiceItem, &QToolButton::clicked, this, ui::guard([this] { SBtnInvoiceItemClick(); }));
    connect(linesGrid, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int) { openCoveredDocument(); }));
    connect(itemGrid, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int) { pickInvoiceItem(); }));

    // Item rows follow the same rule as the linked rows: insert, edit and delete all pass
    // CDS_DataSubBeforeChange first. A row without a code is refused at its post, and each post or
    // delete recalculates the invoice amounts.
    ClientDataSet& d = *CDS_DataDetail;
    const auto guardRows = [this](ClientDataSet&) { CDS_DataSubBeforeChange(); };
    d.onNewRecord = [this](ClientDataSet&) { itemLineNewRecord(); };
    d.beforeInsert = guardRows;
    d.beforeEdit = guardRows;
    d.beforeDelete = guardRows;
    d.beforePost = [this](ClientDataSet& s) {
        if (s.fieldByName(QStringLiteral("INVOICE_ITEMID"))->asString().trimmed().isEmpty())
            refuse(QStringLiteral("項目代號不可空白.."));
    };
    // stampLines posts every item row as well and so comes through here; m_stamping makes
    // CalcInvoiceAmounts return at once then, which keeps typed amounts from being recalculated
    // during a save.
    d.afterPost = [this](ClientDataSet&) { CalcInvoiceAmounts(); };
    d.afterDelete = [this](ClientDataSet&) { CalcInvoiceAmounts(); };
    // The validation hangs on the field, so it is attached when the set opens and its fields can
    // be looked up.
    d.afterOpen = [this](ClientDataSet& s) {
        s.fieldByName(QStringLiteral("INVOICE_ITEMID"))->onValidate = [this](Field& f) { itemValidate(f); };
    };
}

// Returns only the common prefix. Callers append "_ID" or "_NAME", and loadPartyDocuments places
// it in its SQL.
QString TFormInvoiceRegister::partyColumn() const
{
    return m_sales ? QStringLiteral("CUST_CORP") : QStringLiteral("SUPP_CORP");
}

QString TFormInvoiceRegister::listCaption(const QString& field) const
{
    static const QHash<QString, QString> captions{{QStringLiteral("MASTERBILLID"), QStringLiteral("登錄單號")},
                                                  {QStringLiteral("INVOICE_CLASS"), QStringLiteral("發票種類")},
                                                  {QStringLiteral("INVOICE_TOTAMT"), QStringLiteral("發票金額")},
                                                  {QStringLiteral("INVOICE_TAXAMT"), QStringLiteral("發票稅額")},
                                                  {QStringLiteral("INVOICE_NETAMT"), QStringLiteral("發票淨額")},
                                                  {QStringLiteral("REMARK"), QStringLiteral("備註")},
                                                  {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("登錄人員")}};
    // The captions above replace the shared ones for this register. A field missing from them
    // gives an empty string and goes on to the common captions, where the side decides between the
    // customer's and the supplier's wording.
    QString caption = captions.value(field);
    if (!caption.isEmpty())
        return caption;
    return document::masterCaption(field, m_sales ? document::PartySide::Customer : document::PartySide::Supplier);
}

QList<core::AmountRule> TFormInvoiceRegister::amountRules() const
{
    // An allowance's invoice may be negative; within reach is all an invoice's figures share.
    using core::AmountKind;
    return {{"INVOICE_TOTAMT", QStringLiteral("發票金額"), AmountKind::Any},
            {"INVOICE_TAXAMT", QStringLiteral("發票稅額"), AmountKind::Any},
            {"INVOICE_NETAMT", QStringLiteral("發票淨額"), AmountKind::Any}};
}

// The party query's two columns fill the two listed fields in the same order: CORP_NAME goes to
// the party's name and BUSINESS_NUM to the field of that name. Changing the order of one list
// without the other would swap them.
QList<document::TFormBill::HeaderCheck> TFormInvoiceRegister::headerChecks() const
{
    const QString table = m_sales ? QStringLiteral("CUSTOMER") : QStringLiteral("SUPPLIER");
    return {employeeCheck(),
            {partyColumn() + QStringLiteral("_ID"),
             QStringLiteral("SELECT FIRST 1 CORP_NAME, BUSINESS_NUM FROM %1 WHERE CORP_ID = ?").arg(table),
             m_sales ? QStringLiteral("客戶代號錯誤..!") : QStringLiteral("廠商代號錯誤..!"),
             {partyColumn() + QStringLiteral("_NAME"), QStringLiteral("BUSINESS_NUM")},
             false,
             m_sales ? QStringLiteral("客戶代號") : QStringLiteral("廠商代號")}};
}

void TFormInvoiceRegister::FormShow()
{
    TFormBillBase::FormShow();
    // The class combo reads its choices straight from this set, so it has to be open by the time
    // the form is used. The test keeps a second showing from opening it again.
    if (!CDS_InvoiceClass.set->active())
        CDS_InvoiceClass.set->open();
}

void TFormInvoiceRegister::CDS_DataMasterAfterOpen()
{
    TFormBillBase::CDS_DataMasterAfterOpen();
    // Writing the field fires this handler again; the comparison ends that, because the second
    // time the text is already in capitals. "ab12" is rewritten once as "AB12", and "AB12" not at
    // all.
    M("INVOICE_NUM")->onChange = [](Field& f) {
        if (f.asString() != f.asString().toUpper())
            f.setAsString(f.asString().toUpper());
    };
    // Net and tax follow every typed amount: split once, they would otherwise keep an earlier
    // amount's figures.
    M("INVOICE_TOTAMT")->onChange = [this](Field&) {
        if (!m_calculating && !m_defaulting && !browsing())
            splitTypedInvoiceTotal(*CDS_DataMaster);
    };
}

// Moving to another invoice changes the linked rows, and the total box follows only when it is
// recalculated.
void TFormInvoiceRegister::CDS_DataMasterAfterScroll()
{
    TFormBillBase::CDS_DataMasterAfterScroll();
    CalcLoadedTotal();
}

// The load period starts as the last 365 days up to today; across a 29 February it begins one day
// later than the same date a year ago. Year first and padded with zeros, the texts sort in date
// order. The total of 0 is refused at the post, so an untouched entry cannot be stored.
void TFormInvoiceRegister::CDS_DataMasterNewRecord()
{
    TFormBillBase::CDS_DataMasterNewRecord();
    const QDate today = QDate::currentDate();
    const QString format = QStringLiteral("yyyy/MM/dd");
    M("INVOICE_DATE")->setAsString(today.toString(format));
    M("END_DATE")->setAsString(today.toString(format));
    M("INI_DATE")->setAsString(today.addDays(-365).toString(format));
    M("INVOICE_TOTAMT")->setAsFloat(0);
    M("INVOICE_TAXAMT")->setAsFloat(0);
    M("INVOICE_NETAMT")->setAsFloat(0);
    ui::fillDefault([this] { M("EMPLOYEE_ID")->setAsString(core::sLoginUser_id); });
}

// --- documents ------------------------------------------------------------------------------------------

void TFormInvoiceRegister::loadPartyDocuments()
{
    // Rows are loaded into an entry being entered or edited, where the save will take them.
    if (browsing() || !CDS_DataSub->isEmpty())
        return;
    // Since the test above requires an empty set, pressing the button twice adds no document a
    // second time. To load another period the rows already there have to be removed first.
    QStringList selects;
    QVariantList values;
    const QString partyId = M((partyColumn() + QStringLiteral("_ID")).toLatin1().constData())->asString();
    // One SELECT for each linked table, joined into a single result with UNION ALL. Mark, table
    // and party column are put in as text, while the values the clerk entered are bound.
    for (const auto& [mark, table] : linkedTables(m_sales)) {
        selects << QStringLiteral("SELECT '%1' AS FLAG_MARK, MASTERBILLID, FLAG, BILL_DATE, TOTAL_SURPLUS, SURPLUS, "
                                  "ACC_DATE, INVOICE_NUM, TAX_FLAG, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_TOTAMT, "
                                  "TOTAL_DISCOUNT FROM %2 WHERE INVOICE_NUM = '' AND %3_ID = ? "
                                  "AND BILL_DATE BETWEEN ? AND ?")
                       .arg(mark, table, partyColumn());
        // Each SELECT has three placeholders, so the values have to be added in the order party,
        // start, end. With three tables that makes indexes 0 to 8; index 3 is the party again, for
        // the second table.
        values << partyId << M("INI_DATE")->asString() << M("END_DATE")->asString();
    }
    // Sales by kind, purchases by date; then number and mark.
    db::Query q(connection(),
                selects.join(QStringLiteral(" UNION ALL ")) +
                    (m_sales ? QStringLiteral(" ORDER BY 3, 2, 1") : QStringLiteral(" ORDER BY 4, 2, 1")));
    // The ORDER BY above uses column positions: 1 is the mark, 2 the document number, 3 FLAG and 4
    // BILL_DATE. The reads below use the same list counted from 0, so a column added anywhere but
    // at the end of the SELECT shifts both.
    for (int i = 0; i < values.size(); ++i)
        q.bind(i, values.at(i));
    q.open();
    const QString number = M("MASTERBILLID")->asString();
    {
        // Bound controls stay quiet while the rows are appended and come back at the end of this
        // block, before the total is calculated. Without it the grid would follow each appended
        // row.
        data::ControlsDisabled quiet(*CDS_DataSub);
        while (q.next()) {
            CDS_DataSub->append();
            L("MASTERBILLID")->setAsString(number);
            L("FLAG_MARK")->setAsString(q.asString(0));
            L("TRAN_BILLID")->setAsString(q.asString(1));
            L("TRAN_FLAG")->setAsString(q.asString(2));
            L("TRAN_DATE")->setAsString(q.asString(3));
            L("TOTAL_SURPLUS")->setAsFloat(q.asFloat(4));
            L("SURPLUS")->setAsFloat(q.asFloat(5));
            // Nothing is settled yet, so the new surplus equals the old one. CDS_DataSubBeforePost
            // reaches the same value, SURPLUS minus 0.
            L("PATCH_AMT")->setAsFloat(0);
            L("NEW_SURPLUS")->setAsFloat(q.asFloat(5));
            L("REMARKSUB")->setAsString(QString());
            L("ACC_DATE")->setAsString(q.asString(6));
            L("INVOICE_NUM")->setAsString(q.asString(7));
            L("TAX_FLAG")->setAsString(q.asString(8));
            L("TOTAL_NETAMT")->setAsFloat(q.asFloat(9));
            L("TOTAL_TAXAMT")->setAsFloat(q.asFloat(10));
            L("TOTAL_TOTAMT")->setAsFloat(q.asFloat(11));
            L("TOTAL_DISCOUNT")->setAsFloat(q.asFloat(12));
            CDS_DataSub->post();
        }
        CDS_DataSub->first();
    }
    CalcLoadedTotal();
}

// Adds TOTAL_SURPLUS of the linked rows: 1200 and 300.5 show as 1500.50 with two decimals. A
// closed set or one without rows shows 0. The number of decimals depends on whether the register
// is for sales or purchases. The figure is for display and is not written to the invoice.
void TFormInvoiceRegister::CalcLoadedTotal()
{
    double total = 0;
    if (CDS_DataSub->active())
        for (int r = 0; r < CDS_DataSub->recordCount(); ++r) {
            ClientDataSet::RowScope row(*CDS_DataSub, r);
            total += L("TOTAL_SURPLUS")->asFloat();
        }
    Ed_Total->setText(platform::formatFixed(total, m_sales ? core::iSal_totdot : core::iIn_totdot));
}

// Derived at each post, so it cannot drift from its two sources: a surplus of 1000 with a patch of
// 200 leaves 800.
void TFormInvoiceRegister::CDS_DataSubBeforePost()
{
    L("NEW_SURPLUS")->setAsFloat(L("SURPLUS")->asFloat() - L("PATCH_AMT")->asFloat());
}

// A linked row is recognised by its document number; one that has nothing but spaces there counts
// as blank, whatever its other fields hold.
bool TFormInvoiceRegister::lineLeftBlank() const
{
    return CDS_DataSub->fieldByName(QStringLiteral("TRAN_BILLID"))->asString().trimmed().isEmpty();
}

void TFormInvoiceRegister::deleteLine()
{
    if (browsing() || CDS_DataSub->isEmpty())
        return;
    // No is the default answer, so a stray Enter keeps the row. What is deleted is the link row in
    // this invoice, not the document it points to.
    if (ui::confirm(ui::text::removeDocument, ui::No))
        CDS_DataSub->deleteRecord();
    CalcLoadedTotal();
}

// The button click does not say which column it came from, so the selected field is checked first.
// TRAN_FLAG then decides which form shows the document; a flag without a form gives an empty class
// name and nothing is opened.
void TFormInvoiceRegister::openCoveredDocument()
{
    const Field* f = linesGrid->selectedField();
    if (!f || f->fieldName() != QLatin1String("TRAN_BILLID") || CDS_DataSub->isEmpty())
        return;
    const QString number = L("TRAN_BILLID")->asString().trimmed();
    const auto [className, menuItem] = settledDocumentForm(L("TRAN_FLAG")->asString());
    if (number.isEmpty() || className.isEmpty())
        return;
    OpenLinkedForm(className, menuItem, QString(), number, 2);
}

// --- invoice number and amounts ---------------------------------------------------------------------------

void TFormInvoiceRegister::takeNextNumber()
{
    if (browsing())
        return;
    // The class selects the number blocks, so without it there is nothing to search.
    const QString cls = M("INVOICE_CLASS")->asString().trimmed();
    if (cls.isEmpty())
        refuse(QStringLiteral("請輸入發票字軌"));
    // Blocks are chosen by the invoice's own date, not by today's, so a back-dated invoice draws
    // from the block valid on its date. The order makes the choice repeatable: earliest start
    // first, then lead code and first number.
    db::Query book(connection(), QStringLiteral("SELECT INVOICE_LEADCODE, INVOICE_INICODE, INVOICE_ENDCODE "
                                                "FROM OUTVOICEBOOK WHERE INVOICE_CLASS = ? AND ? BETWEEN "
                                                "INVOICE_INIDATE AND INVOICE_ENDDATE "
                                                "ORDER BY INVOICE_INIDATE, INVOICE_LEADCODE, INVOICE_INICODE"));
    book.bind(0, cls);
    book.bind(1, M("INVOICE_DATE")->asString());
    book.open();
    // Stands when the query finds no block at all. Once blocks are found, the refusal of the last
    // one tried replaces it.
    QString refusal = QStringLiteral("請輸入發票字軌");
    // The first block of the date with a number left; a number never leaves its block.
    while (book.next()) {
        const QString lead = book.asString(0), first = book.asString(1), last = book.asString(2);
        // The highest number used so far inside this block. With lead "AB" and a block from
        // 12345650 to 12345699, a stored AB12345662 is found and AB12345700 is outside. The
        // comparison is made on text, so it is right only while the numbers have the same length.
        // An unused block gives a null, which becomes an empty string.
        const QString highest =
            connection()
                .scalar(
                    QStringLiteral("SELECT MAX(INVOICE_NUM) FROM OUTVOICE_MASTER WHERE INVOICE_NUM BETWEEN ? AND ?"),
                    {lead + first, lead + last})
                .toString();
        const InvoiceNumber next = nextInvoiceNumber(lead, first, last, highest);
        if (next.refusal.isEmpty()) {
            // The number is only written into the entry; nothing is reserved. Two clerks can be
            // offered the same one, and the duplicate checks of the save decide who keeps it.
            M("INVOICE_NUM")->setAsString(next.number);
            return;
        }
        refusal = next.refusal;
    }
    refuse(refusal);
}

// Called after each post or delete of an item row. It returns while browsing, while defaults are
// being set and while stampLines rewrites the rows, since none of these is a change of the items
// by the clerk.
void TFormInvoiceRegister::CalcInvoiceAmounts()
{
    if (browsing() || m_defaulting || m_stamping)
        return;
    double sum = 0;
    for (int r = 0; r < CDS_DataDetail->recordCount(); ++r) {
        ClientDataSet::RowScope row(*CDS_DataDetail, r);
        sum += CDS_DataDetail->fieldByName(QStringLiteral("ITEM_AMT"))->asFloat();
    }
    // No result means that nothing is to be calculated for this class and sum; the amounts in the
    // header then stay as they are.
    const auto a = invoiceFromLines(M("INVOICE_CLASS")->asString().trimmed(), sum, core::fIn_tax, core::iIn_totdot);
    if (!a)
        return;
    // The total is written last, and its change handler would split it again over the net and tax
    // just set. The flag stops that and returns to its former value even if one of the writes
    // throws.
    const QScopedValueRollback<bool> busy(m_calculating, true);
    M("INVOICE_NETAMT")->setAsFloat(a->net);
    M("INVOICE_TAXAMT")->setAsFloat(a->tax);
    M("INVOICE_TOTAMT")->setAsFloat(a->total);
}

// --- item lines -------------------------------------------------------------------------------------------

void TFormInvoiceRegister::itemLineNewRecord()
{
    // The bill number copied here may still be provisional, because a new invoice is numbered only
    // in CDS_DataMasterBeforePost. stampLines writes it into the row again after that.
    ClientDataSet& d = *CDS_DataDetail;
    d.fieldByName(QStringLiteral("MASTERBILLID"))->setAsString(M("MASTERBILLID")->asString());
    d.fieldByName(QStringLiteral("KEYINTIME"))->setAsString(document::keyInTime(QDateTime::currentDateTime()));
    d.fieldByName(QStringLiteral("ITEM_AMT"))->setAsFloat(0);
}

// Looks up the name for the typed code and fills it in beside it. A code that is not in the list
// yields an empty name, and then the name field keeps what it had. FIRST 1 is needed because
// several items may share a code, and scalar expects a single value.
void TFormInvoiceRegister::itemValidate(Field& field)
{
    const QString name =
        connection()
            .scalar(QStringLiteral("SELECT FIRST 1 INVOICE_ITEMNAME FROM INVOICE_ITEM WHERE INVOICE_ITEMID = ?"),
                    {field.asString().trimmed()})
            .toString();
    if (!name.isEmpty())
        CDS_DataDetail->fieldByName(QStringLiteral("INVOICE_ITEMNAME"))->setAsString(name);
}

void TFormInvoiceRegister::insertItemLine()
{
    if (browsing())
        return;
    insertLineBefore(*CDS_DataDetail);
}

// Asks first, with No as the default. The set's afterDelete handler then recalculates the invoice
// amounts, so no call is needed here.
void TFormInvoiceRegister::deleteItemLine()
{
    if (browsing() || CDS_DataDetail->isEmpty())
        return;
    if (ui::confirm(ui::text::removeDocument, ui::No))
        CDS_DataDetail->deleteRecord();
}

void TFormInvoiceRegister::pickInvoiceItem()
{
    if (browsing())
        return;
    // Only the code column offers the search; a click that leaves another field selected is
    // ignored.
    const Field* f = itemGrid->selectedField();
    if (!f || f->fieldName().toLower() != QLatin1String("invoice_itemid"))
        return;
    core::SearchRequest request;
    request.table = QStringLiteral("INVOICE_ITEM");
    request.columns = {QStringLiteral("INVOICE_ITEMID"), QStringLiteral("INVOICE_ITEMNAME")};
    request.order = {QStringLiteral("INVOICE_ITEMID")};
    core::TFormSearchData* dialog = core::TFormSearchData::init(this);
    dialog->setConnection(&connection());
    if (!dialog->SHOW(request))
        return;
    // Text half typed in the cell would otherwise still be waiting in the editor and could
    // overwrite the code picked from the dialog.
    itemGrid->discardTypedText();
    // Only the code is copied into the row; the name is left to itemValidate, as for a typed code.
    dialog->pickInto(*CDS_DataDetail, QStringLiteral("INVOICE_ITEMID"), QStringLiteral("INVOICE_ITEMID"));
}

void TFormInvoiceRegister::SBtnInvoiceItemClick()
{
    // The register passes itself so that the dialog can check the user's rights against it. The
    // dialog lives on the stack and is gone when this method returns, which is why it is run
    // modally.
    TFormInvoiceItem dialog(*this, connection());
    ui::execModal(&dialog);
}

// --- save -------------------------------------------------------------------------------------------------

QString TFormInvoiceRegister::duplicateOf(db::Connection& c) const
{
    // Returns the bill number of another invoice with the same number, or an empty string if there
    // is none. The entry's own bill number is excluded, so saving an edited invoice does not
    // collide with itself. The table comes from the kind: a sales and a purchase invoice may carry
    // the same number. The connection is a parameter so that checkWithinSave can ask on the one
    // the save uses.
    return c
        .scalar(QStringLiteral("SELECT FIRST 1 MASTERBILLID FROM %1 WHERE INVOICE_NUM = ? AND MASTERBILLID <> ?")
                    .arg(kind().masterTable()),
                {M("INVOICE_NUM")->asString().trimmed(), M("MASTERBILLID")->asString()})
        .toString();
}

void TFormInvoiceRegister::CDS_DataMasterBeforePost()
{
    // Calls TFormBill's version directly and so passes over the one in TFormBillBase; the steps
    // this register needs are spelled out below.
    TFormBill::CDS_DataMasterBeforePost(); // NOLINT(bugprone-parent-virtual-call)
    if (M("INVOICE_NUM")->asString().trimmed().isEmpty()) {
        // The focus is set before the refusal, which ends the method. The widget is found by the
        // object name given in the constructor and the result is not tested, so renaming it there
        // without changing this line would dereference a null pointer.
        findChild<QWidget*>(QStringLiteral("DBEdit20"))->setFocus();
        refuse(QStringLiteral("發票號碼未輸入"));
    }
    // Only zero is refused: the invoice of an allowance may have a negative total.
    if (M("INVOICE_TOTAMT")->asFloat() == 0) {
        findChild<QWidget*>(QStringLiteral("DBEdit21"))->setFocus();
        refuse(QStringLiteral("發票金額未輸入"));
    }
    if (M("INVOICE_CLASS")->asString().trimmed().isEmpty())
        refuse(QStringLiteral("發票種類未選擇"));
    if (const QString other = duplicateOf(connection()); !other.isEmpty())
        refuse(numberTakenMessage(other));
    // The order matters. An open row has to be posted before stampLines walks through the sets,
    // and the bill number has to exist before it is copied into the rows. Both come after the
    // checks, so an entry refused above has not yet been given a number.
    postOpenRows();
    numberIfNew();
    stampLines();
}

void TFormInvoiceRegister::stampLines()
{
    TFormBillBase::stampLines();
    // Posting the item rows below would trigger CalcInvoiceAmounts for each one; the flag holds it
    // off until this method ends, also when it ends by an exception.
    const QScopedValueRollback<bool> stamping(m_stamping, true);
    const QString number = M("MASTERBILLID")->asString();
    const QString at = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    const QString host = core::TMorvaneDataMod::LocalIP();
    // The linked rows carry copies of the invoice's class, date and number, so they have to be
    // written again at each save, or a change in the header would leave old values in them. The
    // time was taken once, before the loop, so the rows of one save share it.
    data::forEachRow(*CDS_DataSub, [&] {
        CDS_DataSub->edit();
        for (const char* name : {"MASTERBILLID", "INVOICE_CLASS", "INVOICE_DATE", "INVOICE_NUM"})
            L(name)->setAsString(M(name)->asString());
        L("CHG_USER")->setAsString(core::sLoginUser_id);
        L("CHG_HOST")->setAsString(host);
        L("CHG_DATETIME")->setAsString(at);
        CDS_DataSub->post();
    });
    // The keys are worked out for the whole set before any row is edited. The loop takes them one
    // by one in row order, so the list has to hold one key for each row.
    const QStringList keys = lineKeysInOrder(*CDS_DataDetail);
    int row = 0;
    data::forEachRow(*CDS_DataDetail, [&] {
        CDS_DataDetail->edit();
        CDS_DataDetail->fieldByName(QStringLiteral("KEYINTIME"))->setAsString(keys.at(row++));
        CDS_DataDetail->fieldByName(QStringLiteral("MASTERBILLID"))->setAsString(number);
        CDS_DataDetail->post();
    });
}

void TFormInvoiceRegister::checkWithinSave(db::Connection& c)
{
    // Again inside the save: another clerk may have stored the number since the post's check.
    if (const QString other = duplicateOf(c); !other.isEmpty())
        throw document::SaveRefused(numberTakenMessage(other));
}

QString TFormInvoiceRegister::numberTakenMessage(const QString& holder) const
{
    return QStringLiteral("發票號碼") + M("INVOICE_NUM")->asString() + QStringLiteral("已登錄於") + holder +
           QStringLiteral("..!");
}

// Turns one particular database error into a refusal the clerk can read, and passes everything
// else on unchanged.
void TFormInvoiceRegister::saveDocument()
{
    try {
        TFormBillBase::saveDocument();
    } catch (const db::Error& e) {
        // Another clerk stored the number between the check and this save's insert: the index
        // keeps it out, and the entry stays as typed.
        const QString index = QStringLiteral("UX_%1_NUM").arg(kind().masterTable());
        // Both conditions are needed: one of the two codes and this index's name in the text. The
        // same codes raised for another index are not about the invoice number and are rethrown.
        if ((e.gdsCode() != 335544349 && e.gdsCode() != 335544665) || !e.message().contains(index))
            throw;
        // The holder is looked up afterwards and may not be found, for instance when the other
        // invoice has been removed in the meantime. The message then does without its bill number.
        const QString holder = duplicateOf(connection());
        throw document::SaveRefused(holder.isEmpty() ? QStringLiteral("發票號碼") + M("INVOICE_NUM")->asString() +
                                                           QStringLiteral("已被其他使用者登錄..!")
                                                     : numberTakenMessage(holder));
    }
}

// --- the two registers --------------------------------------------------------------------------------------

TFormOutvoice::TFormOutvoice(QWidget* owner) : TFormInvoiceRegister(owner, outvoiceKind(), true) {}
TFormInvoice::TFormInvoice(QWidget* owner) : TFormInvoiceRegister(owner, invoiceKind(), false) {}

TALLYVO_REGISTER_FORM(TFormOutvoice);
TALLYVO_REGISTER_FORM(TFormInvoice);

// --- item list dialog ------------------------------------------------------------------------------------

TFormInvoiceItem::TFormInvoiceItem(core::TFormDataClass& rightsOf, db::Connection& connection) : QDialog(&rightsOf)
{
    setObjectName(QStringLiteral("FormInvoiceItem"));
    setWindowTitle(QStringLiteral("發票開立項目"));
    resize(480, 400);
    // Provider, data set and source are children of the dialog, so they are destroyed with it.
    auto* provider = new data::Provider(&connection, this);
    CDS_InvoiceItem = new ClientDataSet(this);
    CDS_InvoiceItem->setObjectName(QStringLiteral("CDS_InvoiceItem"));
    CDS_InvoiceItem->setProvider(provider);
    CDS_InvoiceItem->setCommandText(
        QStringLiteral("SELECT INVOICE_ITEMID, INVOICE_ITEMNAME FROM INVOICE_ITEM ORDER BY INVOICE_ITEMID"));
    provider->setUpdateTable(QStringLiteral("INVOICE_ITEM"));
    // Nothing keeps two items from sharing a code: a change touches one row.
    provider->setFirstMatchOnly(true);
    auto* source = new data::DataSource(this);
    source->setDataSet(CDS_InvoiceItem);
    itemGrid = new widgets::DataGrid(this);
    itemGrid->setObjectName(QStringLiteral("DBGrid1"));
    itemGrid->setDataSource(source);
    itemGrid->setEnterWalksCells(true);
    itemGrid->setColumns({{QStringLiteral("INVOICE_ITEMID"), QStringLiteral("項目代號"), 120},
                          {QStringLiteral("INVOICE_ITEMNAME"), QStringLiteral("項目名稱"), 260}});
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* name, const QString& text, auto action) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a QDialog a push button is by default pressed by Enter. The grid uses Enter to walk
        // from cell to cell, so that has to be switched off, or typing in the grid could insert or
        // delete an item.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, ui::guard(action));
        buttons->addWidget(b);
    };
    ClientDataSet& set = *CDS_InvoiceItem;
    // The reference captured by the button actions stays valid because the set and the buttons
    // belong to the same dialog.
    button("BtnInsert", QStringLiteral("新增資料"), [&set] { set.append(); });
    button("BtnDelete", QStringLiteral("刪除資料"), [&set] {
        if (!set.isEmpty())
            set.deleteRecord();
    });
    // Ends a pending edit by posting it, which leads through the checks in beforePost to the write
    // in afterPost. With no edit open there is nothing to do.
    button("BtnPost", QStringLiteral("資料儲存"), [&set] { set.checkBrowseMode(); });
    button("BtnCancel", QStringLiteral("取消編輯"), [&set] { set.cancel(); });
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(itemGrid, 1);

    // The register's own rights decide what its user may do to the list.
    core::TFormDataClass* form = &rightsOf;
    // The checks sit on the data set and not on the buttons, so a change started in the grid needs
    // the same right as one started by a button. The form is the dialog's parent and outlives
    // these handlers.
    set.beforeInsert = [form](ClientDataSet&) { form->CheckRight(QStringLiteral("S_INSERT")); };
    set.beforeEdit = [form](ClientDataSet&) { form->CheckRight(QStringLiteral("S_EDIT")); };
    set.beforeDelete = [form](ClientDataSet&) { form->CheckRight(QStringLiteral("S_DELETE")); };
    // Both code and name are required; spaces alone count as blank. The refusal comes before the
    // post, so the row stays open for the clerk to complete or cancel.
    set.beforePost = [](ClientDataSet& s) {
        for (const char* name : {"INVOICE_ITEMID", "INVOICE_ITEMNAME"})
            if (s.fieldByName(QLatin1String(name))->asString().trimmed().isEmpty())
                ui::refuse(QStringLiteral("項目代號與項目名稱不可空白.."));
    };
    // Each post or delete is sent to the database at once. The list has no save step of its own,
    // and cancelling an edit does not take back rows posted earlier.
    set.afterPost = [](ClientDataSet& s) { s.applyUpdates(0); };
    set.afterDelete = [](ClientDataSet& s) { s.applyUpdates(0); };
    // Opened last, when the columns, rights and checks are in place.
    set.open();
}

} // namespace finance
