/*
 * Builds a repair-order form on the shared document form: the frame's trade header gives way to a
 * new one, pages for the customer's call and the outside repair are put in front, and a history
 * page is added. The boxes are bound to the master record, so the validators write to its fields.
 * Supplier and tax-mode changes lead to CalcBillTotal, which keeps a sales total and a cost total
 * over the same lines. Sales and goods receipts made from the order are found again by its type
 * and number. The history page queries trade lines by serial number and opens a listed document on
 * a double click.
 */
#include "stock/FrmFixBill.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/document/FormParts.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/StringGrid.h"

#include <QButtonGroup>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace stock {

using namespace document::formparts;
using data::Field;

namespace {

// Buttons made here take no focus: a click leaves the focus in the box being edited, and Tab
// passes the button by.
QToolButton* toolButton(const char* name, const QString& text, QWidget* parent)
{
    QToolButton* b = widgets::toolButton(parent, QString::fromLatin1(name), text);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

/// The trade tables of the service history, in the order of its radio group, with their party.
struct StoryTable {
    // Detail table both history queries read; it must have FLAG, BILL_DATE, MASTERBILLID and
    // PD_SERNO, plus the quantity and price columns named in listSerialLines.
    const char* table;
    // Table whose CORP_ID and CORP_NAME listSerialParties shows; the name SUPPLIER also switches
    // that list's titles from customer to supplier.
    const char* partyTable;
    // Column of the detail table that holds the party's CORP_ID.
    const char* partyColumn;
};
// Indexed by the radio button's id, so a new or moved row needs the same change in buildStoryPage
// and in the upper bound of both qBound calls. Id 2, the button 銷貨, gives CUSTSALE_DETAIL with
// CUSTOMER.
const StoryTable kStoryTables[] = {{"PURCHASE_DETAIL", "SUPPLIER", "SUPP_CORP_ID"},
                                   {"PURCHASEBK_DETAIL", "SUPPLIER", "SUPP_CORP_ID"},
                                   {"CUSTSALE_DETAIL", "CUSTOMER", "CUST_CORP_ID"},
                                   {"CUSTSALEBK_DETAIL", "CUSTOMER", "CUST_CORP_ID"}};

/// The document form a history row opens, by the document name in its first column.
struct StoryForm {
    // Compared in full with the trimmed FLAG text of the history row, so it has to match the
    // stored wording exactly.
    const char* flag;
    const char* className;
    // Passed along with the class name; makeSale, openSale, makeReceipt and openReceipt repeat two
    // of these texts, so a change here must be made there too.
    const char* item;
};
// A FLAG that is missing from this table makes the double click do nothing.
const StoryForm kStoryForms[] = {{"進貨單", "TFormPurchase", "31<進貨單據維護>"},
                                 {"進貨退出單", "TFormPurchasebk", "33<進退單據維護>"},
                                 {"銷貨單", "TFormCustSale", "36<銷貨單據維護>"},
                                 {"銷貨退回單", "TFormCustSalebk", "37<銷退單據維護>"}};

} // namespace

// The base has to have built the frame first, since the steps here move and hide its widgets. The
// call page goes in at index 0 and the send page at 1, so buildCallPage must run before
// buildSendPage.
TFormFixBill::TFormFixBill(QWidget* owner) : document::TFormDocument(owner, document::repairKind())
{
    setObjectName(QStringLiteral("FormFixBill"));
    buildHeader();
    buildCallPage();
    buildSendPage();
    buildLinePages();
    buildStoryPage();
}

// Boxes kept as members are listed directly, the others are looked up by object name. findChild
// gives null for a name that no longer exists, so renaming a box in buildHeader or buildCallPage
// means changing it here too.
QList<QWidget*> TFormFixBill::headerEnterOrder()
{
    // Enter goes down the header as it reads, through the customer's call and on to the lines;
    // the boxes are made page by page, not in that order.
    QList<QWidget*> order{DBEditBillDate, clerkBox, wwDBLookupProduct};
    for (const char* name : {"DBEditProdScale", "DBEditSerial", "RadioGroupWarranty"})
        order << findChild<QWidget*>(QLatin1String(name));
    order << partyBox;
    for (const char* name :
         {"DBEditContact", "DBEditPhone", "DBEditMobile", "DBEditCallDate", "DBEditAgreedDate", "DBEditAgreedTime",
          "DBEditAddress", "RadioGroupTakeFlag", "RadioGroupBuyFlag", "DBEditErrRemark"})
        order << findChild<QWidget*>(QLatin1String(name));
    order << linesGrid;
    return order;
}

// The old header panel is hidden, not deleted, so widgets that stay in it remain alive for the
// base form.
void TFormFixBill::buildHeader()
{
    // The frame's trade header gives way to the repair order's; its date, number, engineer and
    // customer boxes move over.
    findChild<QWidget*>(QStringLiteral("PanelHeader"))->hide();
    auto* header = new QFrame(editPanel);
    header->setObjectName(QStringLiteral("PanelFixHeader"));
    // Index 0 puts the new header above whatever the edit panel holds; the cast relies on the
    // panel's layout being a QVBoxLayout.
    static_cast<QVBoxLayout*>(editPanel->layout())->insertWidget(0, header);
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    auto edit = [this, header](const char* name, const char* field, int width) {
        return fieldBox(header, name, field, width);
    };
    // A change of PROD_ID runs ProductValidate, hooked up in CDS_DataMasterAfterOpen, which fills
    // in the name and specification.
    wwDBLookupProduct = lookupCombo(
        header, "wwDBLookupProduct", "PROD_ID",
        pickList(this, connection(), QStringLiteral("select PROD_ID, PROD_NAME from PRODUCT order by PROD_ID")),
        "PROD_ID", "PROD_NAME");
    wwDBLookupProduct->setFixedWidth(140);
    wwDBLookupProduct->setToolTip(QStringLiteral("雙擊滑鼠進階查詢"));
    // The data module is a global pointer that may be null; the double click then does nothing.
    connect(wwDBLookupProduct, &widgets::LookupCombo::dblClicked, this, ui::guard([this] {
                if (core::MorvaneDataMod)
                    searchInto(QStringLiteral("PROD_ID"), *core::MorvaneDataMod->CDS_Prod, QStringLiteral("PRODUCT"),
                               QStringLiteral("PROD_ID"));
            }));
    // ProductValidate supplies PROD_NAME, so the box takes neither typing nor focus.
    auto* productName = edit("DBEditProdName", "PROD_NAME", 240);
    productName->setReadOnly(true);
    productName->setFocusPolicy(Qt::NoFocus);

    RadioGroupWarranty = new widgets::DBRadioGroup(QStringLiteral("貨品保固"), header);
    RadioGroupWarranty->setObjectName(QStringLiteral("RadioGroupWarranty"));
    // No separate codes are given, so the captions double as stored values:
    // CDS_DataMasterNewRecord writes 保固內 to pick the first.
    RadioGroupWarranty->setItems({QStringLiteral("保固內"), QStringLiteral("已過保"), QStringLiteral("其他")});
    RadioGroupWarranty->setColumns(3);
    RadioGroupWarranty->setDataSource(masterSource);
    RadioGroupWarranty->setDataField(QStringLiteral("WARRANTY_FLAG"));
    SBTN_SaleSeek = toolButton("SBTN_SaleSeek", QStringLiteral("銷貨紀錄檢視"), header);

    // The frame's own date button, found by its object name so that it can move beside the date
    // box.
    QWidget* dateButton = findChild<QWidget*>(QStringLiteral("SpeedButton5"));
    int r = 0;
    grid->addWidget(label(QStringLiteral("單據日期"), header), r, 0);
    grid->addWidget(row(header, {DBEditBillDate, dateButton}), r, 1);
    grid->addWidget(label(QStringLiteral("單據編號"), header), r, 2);
    grid->addWidget(row(header, {DBEditBillId, Edit_Agree}), r, 3);
    grid->addWidget(label(QStringLiteral("工程人員"), header), r, 4);
    grid->addWidget(row(header, {clerkBox, DBEditEmployeeName}), r, 5);
    ++r;
    grid->addWidget(label(QStringLiteral("商品編號"), header), r, 0);
    grid->addWidget(row(header, {wwDBLookupProduct, productName}), r, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("貨品規格"), header), r, 4);
    grid->addWidget(edit("DBEditProdScale", "PROD_SCALE", 200), r, 5);
    ++r;
    grid->addWidget(label(QStringLiteral("貨品序號"), header), r, 0);
    grid->addWidget(edit("DBEditSerial", "PD_SERNO", 200), r, 1, 1, 2);
    grid->addWidget(RadioGroupWarranty, r, 3, 1, 2);
    grid->addWidget(SBTN_SaleSeek, r, 5, Qt::AlignLeft);
    // The rows end at column 5; the empty column 6 takes the spare width and keeps the boxes
    // together at the left.
    grid->setColumnStretch(6, 1);
    // TabSheetStory is not built yet at this point. The lambda reads the member at the time of the
    // click, after buildStoryPage has set it.
    connect(SBTN_SaleSeek, &QToolButton::clicked, this,
            ui::guard([this] { documentPages->setCurrentWidget(TabSheetStory); }));
}

void TFormFixBill::buildCallPage()
{
    // Goes in front of the frame's pages; FormShow and a newly inserted record both turn to it.
    TabSheetCall = documentPages->insertPage(0, QStringLiteral("TabSheetCall"), QStringLiteral("客戶叫修"));
    auto* grid = new QGridLayout(TabSheetCall);
    auto edit = [this](const char* name, const char* field, int width) {
        return fieldBox(TabSheetCall, name, field, width);
    };
    auto date = [this](const char* name, const char* field, const char* button) {
        return dateBox(TabSheetCall, name, field, button);
    };
    RadioGroupTakeFlag = new widgets::DBRadioGroup(QStringLiteral("叫修方式"), TabSheetCall);
    RadioGroupTakeFlag->setObjectName(QStringLiteral("RadioGroupTakeFlag"));
    RadioGroupTakeFlag->setItems({QStringLiteral("自送"), QStringLiteral("到府"), QStringLiteral("委外")});
    RadioGroupTakeFlag->setColumns(3);
    RadioGroupTakeFlag->setDataSource(masterSource);
    RadioGroupTakeFlag->setDataField(QStringLiteral("TAKE_FLAG"));
    // Stored repair orders keep the first two codes of the call type for the kind of purchase.
    RadioGroupBuyFlag = new widgets::DBRadioGroup(QStringLiteral("購買型態"), TabSheetCall);
    RadioGroupBuyFlag->setObjectName(QStringLiteral("RadioGroupBuyFlag"));
    // Captions first, stored codes second: 公司購買 is saved as 自送 and 他處購買 as 到府. Storing the
    // captions instead would leave older orders without a matching button.
    RadioGroupBuyFlag->setItems({QStringLiteral("公司購買"), QStringLiteral("他處購買")},
                                {QStringLiteral("自送"), QStringLiteral("到府")});
    RadioGroupBuyFlag->setColumns(2);
    RadioGroupBuyFlag->setDataSource(masterSource);
    RadioGroupBuyFlag->setDataField(QStringLiteral("BUY_FLAG"));

    int r = 0;
    grid->addWidget(label(QStringLiteral("客戶代號"), TabSheetCall), r, 0);
    grid->addWidget(row(TabSheetCall, {partyBox, DBEditPartyName}), r, 1, 1, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("聯絡人"), TabSheetCall), r, 0);
    grid->addWidget(edit("DBEditContact", "CONT_PEOPLE", 120), r, 1);
    grid->addWidget(label(QStringLiteral("聯絡電話"), TabSheetCall), r, 2);
    grid->addWidget(edit("DBEditPhone", "CONT_PHONE", 140), r, 3);
    grid->addWidget(label(QStringLiteral("行動電話"), TabSheetCall), r, 4);
    grid->addWidget(edit("DBEditMobile", "CONT_MOBILE", 140), r, 5);
    ++r;
    grid->addWidget(label(QStringLiteral("叫修日期"), TabSheetCall), r, 0);
    grid->addWidget(date("DBEditCallDate", "CALL_DATE", "SpeedButton3"), r, 1);
    grid->addWidget(label(QStringLiteral("約定日期"), TabSheetCall), r, 2);
    grid->addWidget(date("DBEditAgreedDate", "AGREED_DATE", "SpeedButton4"), r, 3);
    grid->addWidget(label(QStringLiteral("約定時間"), TabSheetCall), r, 4);
    grid->addWidget(edit("DBEditAgreedTime", "AGREED_TIME", 80), r, 5);
    ++r;
    grid->addWidget(label(QStringLiteral("維修地址"), TabSheetCall), r, 0);
    grid->addWidget(edit("DBEditAddress", "TAKE_ADDRESS", 520), r, 1, 1, 5);
    ++r;
    grid->addWidget(RadioGroupTakeFlag, r, 1, 1, 2);
    grid->addWidget(RadioGroupBuyFlag, r, 3, 1, 2);
    ++r;
    grid->addWidget(label(QStringLiteral("故障原因"), TabSheetCall), r, 0);
    grid->addWidget(edit("DBEditErrRemark", "ERR_REMARK", 520), r, 1, 1, 5);
    grid->setColumnStretch(6, 1);
    // The row after the last one takes the spare height, so the boxes stay at the top.
    grid->setRowStretch(r + 1, 1);
}

void TFormFixBill::buildSendPage()
{
    // Index 1 falls right behind the call page, which already sits at 0.
    TabSheetSend = documentPages->insertPage(1, QStringLiteral("TabSheetSend"), QStringLiteral("送修維修"));
    auto* grid = new QGridLayout(TabSheetSend);
    auto edit = [this](const char* name, const char* field, int width) {
        return fieldBox(TabSheetSend, name, field, width);
    };
    auto date = [this](const char* name, const char* field, const char* button) {
        return dateBox(TabSheetSend, name, field, button);
    };
    // A code chosen here goes through SupplierValidate, so picking a supplier also changes the
    // cost side's tax mode and totals.
    wwDBLookupSupplier =
        lookupCombo(TabSheetSend, "wwDBLookupSupplier", "SUPP_CORP_ID",
                    pickList(this, connection(),
                             QStringLiteral("select CORP_ID, CORP_NAME, CORP_SNAME from SUPPLIER order by CORP_ID")),
                    "CORP_ID", "CORP_NAME");
    wwDBLookupSupplier->setToolTip(QStringLiteral("雙擊滑鼠進階查詢"));
    connect(wwDBLookupSupplier, &widgets::LookupCombo::dblClicked, this, ui::guard([this] {
                if (core::MorvaneDataMod)
                    searchInto(QStringLiteral("SUPP_CORP_ID"), *core::MorvaneDataMod->CDS_Supp,
                               QStringLiteral("SUPPLIER"), QStringLiteral("CORP_ID"));
            }));
    // Filled by SupplierValidate, and emptied there when the supplier code is cleared.
    auto* supplierName = edit("DBEditSuppName", "SUPP_CORP_NAME", 260);
    supplierName->setReadOnly(true);
    supplierName->setFocusPolicy(Qt::NoFocus);
    RadioGroupFixState = new widgets::DBRadioGroup(QStringLiteral("維修狀態"), TabSheetSend);
    RadioGroupFixState->setObjectName(QStringLiteral("RadioGroupFixState"));
    // The captions are the stored states; 未處理 has to keep this spelling because
    // CDS_DataMasterNewRecord writes it as text.
    RadioGroupFixState->setItems({QStringLiteral("未處理"), QStringLiteral("內修中"), QStringLiteral("外修中"),
                                  QStringLiteral("待送中"), QStringLiteral("已完修")});
    RadioGroupFixState->setColumns(5);
    RadioGroupFixState->setDataSource(masterSource);
    RadioGroupFixState->setDataField(QStringLiteral("FIX_STATE"));

    int r = 0;
    grid->addWidget(label(QStringLiteral("廠商代號"), TabSheetSend), r, 0);
    grid->addWidget(row(TabSheetSend, {wwDBLookupSupplier, supplierName}), r, 1, 1, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("送件日期"), TabSheetSend), r, 0);
    grid->addWidget(date("DBEditRepairDate", "REPAIR_DATE", "SpeedButton6"), r, 1);
    grid->addWidget(label(QStringLiteral("完修日期"), TabSheetSend), r, 2);
    grid->addWidget(date("DBEditRepairedDate", "REPAIRED_DATE", "SpeedButton7"), r, 3);
    ++r;
    grid->addWidget(RadioGroupFixState, r, 1, 1, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("維修說明"), TabSheetSend), r, 0);
    grid->addWidget(edit("DBEditRepairRemark", "REPAIR_REMARK", 520), r, 1, 1, 4);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(r + 1, 1);
}

// The frame's pages and totals panel are hidden, not deleted, so the base form's pointers to them
// stay valid. The two link calls must come before the button table near the end, which copies the
// pointers they set.
void TFormFixBill::buildLinePages()
{
    // The repair order has no add/deduct rows, notes, invoice or payment: its lines carry two sets
    // of totals, shown below them.
    for (QWidget* page : {TabSheetPlus, TabSheetDoc, TabSheetInvoice, TabSheetAccount})
        documentPages->setPageVisible(page, false);
    documentPages->setTabText(documentPages->indexOf(TabSheetLines), QStringLiteral("維修明細"));
    PanelTotals->hide();

    tradeSidePages = new widgets::PageControl(TabSheetLines);
    tradeSidePages->setObjectName(QStringLiteral("PageControl3"));
    tradeSidePages->setTabPosition(QTabWidget::North);
    tradeSidePages->setMaximumHeight(170);
    LinesLayout->addWidget(tradeSidePages);

    // Builds a strip of captioned boxes on total fields of the master record. Each box is named
    // from prefix and field, such as PanelSale_TOTAL_NETAMT1; CalcBillTotal supplies the values.
    auto totals = [this](QWidget* page, const char* prefix, const QList<std::pair<const char*, QString>>& boxes) {
        auto* box = new QWidget(page);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const auto& [field, caption] : boxes) {
            auto* e = new widgets::DBEdit(box);
            e->setObjectName(QString::fromLatin1(prefix) + QLatin1Char('_') + QString::fromLatin1(field));
            e->setDataSource(masterSource);
            e->setDataField(QString::fromLatin1(field));
            document::formparts::totalCell(layout, caption, e);
        }
        return box;
    };
    // Makes one row with a number box and two buttons. The buttons go straight into the members
    // through the reference parameters, while the box and its row come back as a pair. The box is
    // read-only because refreshLinks fills it.
    auto link = [this](QWidget* page, const char* name, const char* make, const char* open, QToolButton*& makeButton,
                       QToolButton*& openButton, const QString& caption) {
        auto* box = readOnlyBox(name, 150, page);
        makeButton = toolButton(make, QStringLiteral("出貨單拋轉"), page);
        openButton = toolButton(open, QStringLiteral("出貨單開啟"), page);
        makeButton->setToolTip(QStringLiteral("出貨單拋轉"));
        openButton->setToolTip(QStringLiteral("出貨單開啟"));
        auto* cell = row(page, {new QLabel(caption, page), box, makeButton, openButton});
        return std::make_pair(box, cell);
    };

    TabSheetSale = tradeSidePages->addPage(QStringLiteral("TabSheetSale"), QStringLiteral("銷項資料"));
    auto* sale = new QGridLayout(TabSheetSale);
    // The frame's own tax group moves to the sales side, whose totals CalcBillTotal works out with
    // TAX_FLAG1.
    taxModeGroup->setParent(TabSheetSale);
    taxModeGroup->setTitle(QStringLiteral("銷項稅別"));
    sale->addWidget(taxModeGroup, 0, 0);
    sale->addWidget(totals(TabSheetSale, "PanelSale",
                           {{"TOTAL_NETAMT1", QStringLiteral("稅前金額")},
                            {"TOTAL_TAXAMT1", QStringLiteral("稅額")},
                            {"TOTAL_TOTAMT1", QStringLiteral("總計")}}),
                    0, 1);
    auto [saleBox, saleRow] = link(TabSheetSale, "Ed_CustSaleBillID", "SpeedButton11", "SpeedButton13", newSaleButton,
                                   openSaleButton, QStringLiteral("銷貨單號"));
    Ed_CustSaleBillID = saleBox;
    sale->addWidget(saleRow, 1, 0, 1, 2, Qt::AlignLeft);
    sale->setColumnStretch(2, 1);

    TabSheetPurchase = tradeSidePages->addPage(QStringLiteral("TabSheetPurchase"), QStringLiteral("進項資料"));
    auto* purchase = new QGridLayout(TabSheetPurchase);
    purchaseTaxModeGroup = new widgets::DBRadioGroup(QStringLiteral("進銷稅別"), TabSheetPurchase);
    purchaseTaxModeGroup->setObjectName(QStringLiteral("DBRadioGroupTAX_FLAG2"));
    // The second list holds the codes kept in TAX_FLAG2, in the order of the captions: 1 stands
    // for 內含.
    purchaseTaxModeGroup->setItems(
        {QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("免稅"), QStringLiteral("零稅")},
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    purchaseTaxModeGroup->setColumns(4);
    purchaseTaxModeGroup->setDataSource(masterSource);
    purchaseTaxModeGroup->setDataField(QStringLiteral("TAX_FLAG2"));
    purchase->addWidget(purchaseTaxModeGroup, 0, 0);
    // The cost right governs the display alone: with the strip hidden, CalcBillTotal still writes
    // the cost totals to the record.
    QWidget* costTotals = totals(TabSheetPurchase, "PanelPurchase",
                                 {{"TOTAL_NETAMT2", QStringLiteral("未稅金額")},
                                  {"TOTAL_TAXAMT2", QStringLiteral("進項稅額")},
                                  {"TOTAL_TOTAMT2", QStringLiteral("進項合計")}});
    // The job's cost is seen only by those who may see costs.
    costTotals->setVisible(settings().costVisible);
    purchase->addWidget(costTotals, 0, 1);
    auto [purchaseBox, purchaseRow] = link(TabSheetPurchase, "Ed_PurchaseBillID", "SpeedButton15", "SpeedButton16",
                                           newReceiptButton, openReceiptButton, QStringLiteral("進貨單號"));
    Ed_PurchaseBillID = purchaseBox;
    purchase->addWidget(purchaseRow, 1, 0, 1, 2, Qt::AlignLeft);
    purchase->setColumnStretch(2, 1);

    // The code kind and the line-grid layout sit below the lines too.
    const int ui = documentPages->indexOf(TabSheetUi);
    // Removing a tab does not delete its page, so TabSheetUi can be added again below. The local
    // ui does not get in the way of ui::guard further down, because a name before :: is looked up
    // among namespaces and types.
    documentPages->removeTab(ui);
    tradeSidePages->addTab(TabSheetUi, QStringLiteral("介面設定"));

    connect(purchaseTaxModeGroup, &widgets::DBRadioGroup::clicked, this, ui::guard([this] { applyPurchaseTaxMode(); }));
    // Turning a side page repeats the lookup, so a sale or receipt made meanwhile shows its
    // number.
    connect(tradeSidePages, &widgets::PageControl::changed, this, ui::guard([this] { refreshLinks(); }));
    const std::pair<QToolButton*, void (TFormFixBill::*)()> buttons[] = {
        {newSaleButton, &TFormFixBill::makeSale},
        {openSaleButton, &TFormFixBill::openSale},
        {newReceiptButton, &TFormFixBill::makeReceipt},
        {openReceiptButton, &TFormFixBill::openReceipt}};
    // The init capture copies the member pointer: C++17 does not let a structured binding be
    // captured by name, and the local table is gone by the time of the click.
    for (const auto& [b, handler] : buttons)
        connect(b, &QToolButton::clicked, this, ui::guard([this, handler = handler] { (this->*handler)(); }));
}

void TFormFixBill::buildStoryPage()
{
    TabSheetStory = documentPages->addPage(QStringLiteral("TabSheetStory"), QStringLiteral("銷售記錄"));
    auto* layout = new QVBoxLayout(TabSheetStory);
    auto* choice = new QGroupBox(QStringLiteral("單別選擇"), TabSheetStory);
    choice->setObjectName(QStringLiteral("RadioGroup1"));
    auto* choices = new QHBoxLayout(choice);
    historyTableGroup = new QButtonGroup(this);
    int id = 0;
    // Ids run from 0 to 3 in this order and serve as the index into kStoryTables, so the order
    // here and there must agree.
    for (const char* text : {"進貨", "進退", "銷貨", "銷退"}) {
        auto* b = new QRadioButton(QString::fromUtf8(text), choice);
        historyTableGroup->addButton(b, id++);
        choices->addWidget(b);
    }
    // With one button checked from the start, checkedId does not begin at -1.
    historyTableGroup->button(0)->setChecked(true);
    listSerialLinesButton = toolButton("SpeedButton17", QStringLiteral("查詢"), TabSheetStory);
    listSerialPartiesButton = toolButton("SpeedButton18", QStringLiteral("交易對象"), TabSheetStory);
    layout->addWidget(row(TabSheetStory, {choice, listSerialLinesButton, listSerialPartiesButton}), 0, Qt::AlignLeft);
    historyGrid = new widgets::StringGrid(TabSheetStory);
    historyGrid->setObjectName(QStringLiteral("AdvStringGrid1"));
    // Row 0 is for the titles and row 1 is the blank row of an empty list, the same shape
    // fillStory leaves when nothing is found.
    historyGrid->setRowCount(2);
    layout->addWidget(historyGrid, 1);
    connect(listSerialLinesButton, &QToolButton::clicked, this, ui::guard([this] { listSerialLines(); }));
    connect(listSerialPartiesButton, &QToolButton::clicked, this, ui::guard([this] { listSerialParties(); }));
    connect(historyGrid, &widgets::StringGrid::dblClickCell, this,
            ui::guard([this](int col, int row) { openListedDocument(col, row); }));
}

// Binds a new edit box to one field of the master record. The object name is what headerEnterOrder
// searches for.
widgets::DBEdit* TFormFixBill::fieldBox(QWidget* parent, const char* name, const char* field, int width)
{
    auto* e = new widgets::DBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(masterSource);
    e->setDataField(QString::fromLatin1(field));
    e->setFixedWidth(width);
    return e;
}

// Box and button get the same field name, so both work on one column of the master record.
QWidget* TFormFixBill::dateBox(QWidget* parent, const char* name, const char* field, const char* button)
{
    return row(parent, {fieldBox(parent, name, field, 100), dateButton(button, QString::fromLatin1(field), parent)});
}

// --- form and record -----------------------------------------------------------------------------

void TFormFixBill::FormShow()
{
    document::TFormDocument::FormShow();
    // Set after the base has run, so that the call page and the sales side are what the user sees
    // first.
    documentPages->setCurrentWidget(TabSheetCall);
    tradeSidePages->setCurrentWidget(TabSheetSale);
}

void TFormFixBill::FormActivate()
{
    document::TFormDocument::FormActivate();
    // A sale or receipt may have been made in another form while this one was in the background;
    // coming back looks the numbers up again.
    refreshLinks();
}

// Validators and display formats sit on the field objects, which have to exist first, so they are
// attached after the open and after the base's own work.
void TFormFixBill::CDS_DataMasterAfterOpen()
{
    document::TFormDocument::CDS_DataMasterAfterOpen();
    M("SUPP_CORP_ID")->onValidate = [this](Field& f) { SupplierValidate(f); };
    M("PROD_ID")->onValidate = [this](Field& f) { ProductValidate(f); };
    for (const char* name :
         {"TOTAL_NETAMT1", "TOTAL_TAXAMT1", "TOTAL_TOTAMT1", "TOTAL_NETAMT2", "TOTAL_TAXAMT2", "TOTAL_TOTAMT2"})
        M(name)->setDisplayFormat(core::sSalTotFormat);
}

// The base sets its defaults first, so where both write a field the value given here stays.
void TFormFixBill::CDS_DataMasterNewRecord()
{
    document::TFormDocument::CDS_DataMasterNewRecord();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    M("CALL_DATE")->setAsString(today);
    M("AGREED_DATE")->setAsString(today);
    M("AGREED_TIME")->setAsString(QTime::currentTime().toString(QStringLiteral("hh:mm")));
    M("TAKE_FLAG")->setAsString(QStringLiteral("自送"));
    // This is the stored code, not a caption: 自送 selects 公司購買 in RadioGroupBuyFlag, while in
    // TAKE_FLAG the same text is its own caption.
    M("BUY_FLAG")->setAsString(QStringLiteral("自送"));
    M("FIX_STATE")->setAsString(QStringLiteral("未處理"));
    M("WARRANTY_FLAG")->setAsString(QStringLiteral("保固內"));
    // Each side takes its tax mode from its party.
    M("TAX_FLAG1")->setAsString(QString());
    // Stays blank until SupplierValidate finds a supplier; CalcBillTotal treats a blank mode as
    // exempt.
    M("TAX_FLAG2")->setAsString(QString());
    // Zeros give a new order totals of 0 instead of null before any line is entered.
    for (const char* name :
         {"TOTAL_NETAMT1", "TOTAL_TAXAMT1", "TOTAL_TOTAMT1", "TOTAL_NETAMT2", "TOTAL_TAXAMT2", "TOTAL_TOTAMT2"})
        M(name)->setAsFloat(0);
}

void TFormFixBill::CDS_DataMasterAfterInsert()
{
    document::TFormDocument::CDS_DataMasterAfterInsert();
    documentPages->setCurrentWidget(TabSheetCall);
}

// Each move to another order runs the lookups of refreshLinks, so the two number boxes follow the
// record.
void TFormFixBill::CDS_DataMasterAfterScroll()
{
    document::TFormDocument::CDS_DataMasterAfterScroll();
    refreshLinks();
}

void TFormFixBill::afterStored()
{
    // Once stored, the order has the number that linkedNumber searches by.
    refreshLinks();
}

// A sale refers to its order through SOURCE_ID, and deleting the order would leave that reference
// without a target. The check goes by the current master record, not by the number passed in.
void TFormFixBill::CheckDeletable(const QString& number)
{
    if (!linkedNumber("CUSTSALE_MASTER").isEmpty())
        refuse(QStringLiteral("單據已轉銷貨單不可刪除..!"));
    Q_UNUSED(number);
}

// --- header checks -------------------------------------------------------------------------------

void TFormFixBill::PartyValidate(Field& field)
{
    document::TFormDocument::PartyValidate(field);
    db::Query q(connection(), QStringLiteral("SELECT CONT_PEOPLE, CONT_PHONE, CONT_MOBILE, CORP_ADDRESS FROM CUSTOMER "
                                             "WHERE CORP_ID = ?"));
    q.bind(0, field.asString());
    q.open();
    if (!q.next())
        return;
    // Replaces what stood in the contact boxes, including text typed for a former customer.
    // Without a matching CUSTOMER row the function has already returned and the boxes keep their
    // content.
    M("CONT_PEOPLE")->setAsString(q.asString(0));
    M("CONT_PHONE")->setAsString(q.asString(1));
    M("CONT_MOBILE")->setAsString(q.asString(2));
    M("TAKE_ADDRESS")->setAsString(q.asString(3));
}

// Keeps the name, tax mode and cost totals in step with SUPP_CORP_ID. CalcBillTotal comes last in
// both branches because it reads the TAX_FLAG2 just written.
void TFormFixBill::SupplierValidate(Field& field)
{
    // A blank code is allowed: the order then has no supplier, and the cost side falls back to
    // exempt.
    if (field.asString().trimmed().isEmpty()) {
        M("SUPP_CORP_NAME")->setAsString(QString());
        M("TAX_FLAG2")->setAsString(QString());
        CalcBillTotal();
        return;
    }
    db::Query q(connection(), QStringLiteral("SELECT CORP_NAME, TAX_FLAG FROM SUPPLIER WHERE CORP_ID = ?"));
    q.bind(0, field.asString());
    q.open();
    // The lines below read the fetched row, so they count on refuse not coming back here.
    if (!q.next())
        refuse(QStringLiteral("廠商代號錯誤..!"));
    M("SUPP_CORP_NAME")->setAsString(q.asString(0));
    // Written as digit text because the radio group's codes are texts: 0 selects 外加 and 3 selects
    // 零稅.
    M("TAX_FLAG2")->setAsString(QString::number(q.asInteger(1, 0)));
    CalcBillTotal();
}

// An unknown code brings a warning, where SupplierValidate refuses it; the name and specification
// then keep what they held. A blank code passes without a message.
void TFormFixBill::ProductValidate(Field& field)
{
    db::Query q(connection(), QStringLiteral("SELECT PROD_NAME, PROD_SCALE FROM PRODUCT WHERE PROD_ID = ?"));
    q.bind(0, field.asString());
    q.open();
    if (!q.next()) {
        // The typed code stays: an item the firm never sold may still be repaired.
        if (!field.asString().trimmed().isEmpty())
            ui::showWarning(QStringLiteral("商品編號未建檔..!"));
        return;
    }
    M("PROD_NAME")->setAsString(q.asString(0));
    M("PROD_SCALE")->setAsString(q.asString(1));
}

// --- lines and totals ----------------------------------------------------------------------------

void TFormFixBill::CalcDetailRow()
{
    // The base works out the line first, so the cost below uses the QTY it leaves. QTY 3 at
    // STD_COST 40 gives a T_COST of 120; a line set without T_COST is left alone.
    document::TFormDocument::CalcDetailRow();
    if (!CDS_DataSub->isEditing())
        return;
    // The job's cost of the line: single units at the unit cost.
    if (Field* cost = lineField("T_COST"))
        cost->setAsFloat(L("QTY")->asFloat() * L("STD_COST")->asFloat());
}

// Works out both pairs of totals in one pass over the lines and writes them to the master record.
// Outside an edit it returns at once, so browsing leaves the stored totals as they are.
void TFormFixBill::CalcBillTotal()
{
    if (!CDS_DataMaster->isEditing())
        return;
    document::TotalsInput sales;
    document::TotalsInput costs;
    for (int i = 0; i < CDS_DataSub->recordCount(); ++i) {
        // Makes line i the one that L reads within the loop body. Two lines, 2 units at cost 100
        // and 1 unit at cost 50, bring costs to 250, whatever their AMT adds to sales.
        data::ClientDataSet::RowScope scope(*CDS_DataSub, i);
        sales.sumAmt += L("AMT")->asFloat();
        // Multiplied out again instead of read from T_COST, a field that CalcDetailRow allows to
        // be absent.
        costs.sumAmt += L("QTY")->asFloat() * L("STD_COST")->asFloat();
    }
    // A side without a party has no tax mode: its amount stands untaxed.
    auto modeOf = [this](const char* column) {
        const QString flag = M(column)->asString().trimmed();
        return flag.isEmpty() ? document::TaxMode::Exempt : document::taxModeOf(flag);
    };
    // Each side is worked out with its own settings: the form's for sales, the purchase side's for
    // costs.
    const document::Totals s = document::calcTotals(sales, modeOf("TAX_FLAG1"), settings());
    const document::Totals c =
        document::calcTotals(costs, modeOf("TAX_FLAG2"), document::currentSettings(document::SettingsSide::Purchase));
    const std::pair<const char*, double> values[] = {{"TOTAL_NETAMT1", s.net},   {"TOTAL_TAXAMT1", s.tax},
                                                     {"TOTAL_TOTAMT1", s.total}, {"TOTAL_NETAMT2", c.net},
                                                     {"TOTAL_TAXAMT2", c.tax},   {"TOTAL_TOTAMT2", c.total}};
    // A total is written when it differs or is still null. A recalculation that changes nothing
    // leaves the fields alone, yet a null total becomes 0 when the result is 0.
    for (const auto& [name, value] : values)
        if (M(name)->isNull() || M(name)->asFloat() != value)
            M(name)->setAsFloat(value);
}

// Reached by a click on the cost side's tax group. While browsing there is no open edit to take
// new totals, so nothing is worked out.
void TFormFixBill::applyPurchaseTaxMode()
{
    if (!browsing())
        CalcBillTotal();
}

// --- sales and goods receipts made from the repair order -----------------------------------------

QString TFormFixBill::linkedNumber(const char* table)
{
    // Finds the document in the given master table that names this order as its source, by type
    // and number. Several matches yield the lowest number, none yields an empty string. The table
    // name goes into the text because an SQL parameter cannot stand for a table; the callers pass
    // fixed names.
    if (CDS_DataMaster->isEmpty())
        return {};
    return connection()
        .scalar(QStringLiteral("SELECT FIRST 1 MASTERBILLID FROM %1 WHERE SOURCE_TYPE = ? AND SOURCE_ID = ? ORDER BY "
                               "MASTERBILLID")
                    .arg(QLatin1String(table)),
                {sMainFlag, M("MASTERBILLID")->asString()})
        .toString();
}

// The lookups need the order's type and an open master table, so the call does nothing without
// them. With an open but empty table linkedNumber returns empty text and both boxes are cleared.
void TFormFixBill::refreshLinks()
{
    if (sMainFlag.isEmpty() || !CDS_DataMaster->active())
        return;
    Ed_CustSaleBillID->setText(linkedNumber("CUSTSALE_MASTER"));
    Ed_PurchaseBillID->setText(linkedNumber("PURCHASE_MASTER"));
}

void TFormFixBill::makeSale()
{
    // A repair order gets its number when it is first saved; only then can a sale name it.
    if (CDS_DataMaster->isEmpty() || CDS_DataMaster->state() == data::DataSetState::Insert)
        return;
    // The sale has to keep this type and number as SOURCE_TYPE and SOURCE_ID, or linkedNumber will
    // not find it. The closing 1 goes with the order's number; openSale passes 2 with the sale's
    // own number.
    OpenLinkedForm(QStringLiteral("TFormCustSale"), QStringLiteral("36<銷貨單據維護>"), sMainFlag,
                   M("MASTERBILLID")->asString(), 1);
}

void TFormFixBill::openSale()
{
    // Looked up again first, since the sale may have been made or removed after the box was last
    // filled.
    refreshLinks();
    const QString number = Ed_CustSaleBillID->text().trimmed();
    if (!number.isEmpty())
        OpenLinkedForm(QStringLiteral("TFormCustSale"), QStringLiteral("36<銷貨單據維護>"), sMainFlag, number, 2);
}

// An order that already has a receipt gets no second one from here. The lookup runs first, so the
// test sees the present state and not text from an earlier refresh. An order still being inserted
// has no number to hand over.
void TFormFixBill::makeReceipt()
{
    refreshLinks();
    if (!Ed_PurchaseBillID->text().trimmed().isEmpty() || CDS_DataMaster->isEmpty() ||
        CDS_DataMaster->state() == data::DataSetState::Insert)
        return;
    OpenLinkedForm(QStringLiteral("TFormPurchase"), QStringLiteral("31<進貨單據維護>"), sMainFlag,
                   M("MASTERBILLID")->asString(), 1);
}

// Opens the linked receipt by its own number; with none linked the click has no effect.
void TFormFixBill::openReceipt()
{
    refreshLinks();
    const QString number = Ed_PurchaseBillID->text().trimmed();
    if (!number.isEmpty())
        OpenLinkedForm(QStringLiteral("TFormPurchase"), QStringLiteral("31<進貨單據維護>"), sMainFlag, number, 2);
}

// --- service history -----------------------------------------------------------------------------

void TFormFixBill::fillStory(const QString& sql, const QStringList& titles, const QList<int>& widths)
{
    // The SQL must have a single parameter, which gets the serial number. Without an order or a
    // serial it is bound as empty text, which the queries match, through COALESCE, to lines whose
    // PD_SERNO is null or empty.
    const QString serial = CDS_DataMaster->isEmpty() ? QString() : M("PD_SERNO")->asString().trimmed();
    db::Query q(connection(), sql);
    q.bind(0, serial);
    q.open();
    historyGrid->clear();
    // The column count follows the titles, so the query must return at least as many columns, in
    // the same order.
    historyGrid->setColCount(int(titles.size()));
    historyGrid->setRowCount(2);
    for (int c = 0; c < titles.size(); ++c) {
        historyGrid->setCells(c, 0, titles.at(c));
        // A width for the start; the last loop replaces it for the leading columns. With the three
        // widths of listSerialLines, columns 3 to 9 stay at 70.
        historyGrid->setColWidth(c, 70);
    }
    int row = 0;
    while (q.next()) {
        ++row;
        // Room for the titles, the rows so far and a blank one at the end: the first record makes
        // the count 3. A double click on the blank row is harmless, as openListedDocument returns
        // on an empty number.
        historyGrid->setRowCount(row + 2);
        for (int c = 0; c < titles.size(); ++c)
            historyGrid->setCells(c, row, q.asString(c));
    }
    for (int c = 0; c < widths.size(); ++c)
        historyGrid->setColWidth(c, widths.at(c));
}

// Lists the lines of the chosen table that carry the order's serial number, oldest first. FLAG and
// MASTERBILLID must stay in columns 0 and 2, where openListedDocument reads them.
void TFormFixBill::listSerialLines()
{
    // checkedId is -1 when no button is checked; the bound turns that into 0 and keeps the index
    // within the four table rows.
    const StoryTable& t = kStoryTables[qBound(0, historyTableGroup->checkedId(), 3)];
    // An item without a serial number lists the lines that have none.
    fillStory(QStringLiteral("SELECT a.FLAG, a.BILL_DATE, a.MASTERBILLID, a.V_QTY, a.V_UNIT, a.B_PRICE, a.U_DIS, "
                             "a.V_PRICE, a.REMARK, a.GIVE_QTY FROM %1 a WHERE COALESCE(a.PD_SERNO, '') = ? "
                             "ORDER BY a.BILL_DATE, a.MASTERBILLID")
                  .arg(QLatin1String(t.table)),
              {QStringLiteral("單別"), QStringLiteral("日期"), QStringLiteral("單號"), QStringLiteral("數量"),
               QStringLiteral("單位"), QStringLiteral("單價"), QStringLiteral("折扣%"), QStringLiteral("金額"),
               QStringLiteral("備註"), QStringLiteral("贈")},
              {100, 100, 150});
}

// Lists the parties that have lines with this serial number, one row per party however many lines
// match, since the IN test does not multiply rows as a join would.
void TFormFixBill::listSerialParties()
{
    const StoryTable& t = kStoryTables[qBound(0, historyTableGroup->checkedId(), 3)];
    // The party's latest line of the table, of any product.
    auto latest = [&t](const char* column) {
        // Latest means the highest MASTERBILLID, not the newest BILL_DATE. The subquery is tied to
        // the outer party by p.CORP_ID and has no parameter of its own, so the statement keeps the
        // single one that fillStory binds.
        return QStringLiteral("(SELECT FIRST 1 d.%1 FROM %2 d WHERE d.%3 = p.CORP_ID ORDER BY d.MASTERBILLID DESC)")
            .arg(QLatin1String(column), QLatin1String(t.table), QLatin1String(t.partyColumn));
    };
    const QString sql = QStringLiteral("SELECT %1, %2, %3, p.CORP_ID, p.CORP_NAME FROM %4 p WHERE p.CORP_ID IN "
                                       "(SELECT %5 FROM %6 WHERE COALESCE(PD_SERNO, '') = ?) ORDER BY p.CORP_ID")
                            .arg(latest("FLAG"), latest("BILL_DATE"), latest("MASTERBILLID"),
                                 QLatin1String(t.partyTable), QLatin1String(t.partyColumn), QLatin1String(t.table));
    // Compares the text; == on the two pointers would compare addresses.
    const bool supplier = qstrcmp(t.partyTable, "SUPPLIER") == 0;
    fillStory(sql,
              {QStringLiteral("交易單別"), QStringLiteral("末次日期"), QStringLiteral("末次單號"),
               supplier ? QStringLiteral("廠商編號") : QStringLiteral("客戶編號"),
               supplier ? QStringLiteral("廠商名稱") : QStringLiteral("客戶名稱")},
              {100, 100, 150, 100, 150});
}

// Serves both history lists, because each puts the document name in column 0 and the number in
// column 2.
void TFormFixBill::openListedDocument(int col, int row)
{
    // Row 0 holds the titles, and a double click outside the number column is ignored.
    if (col != 2 || row < 1)
        return;
    const QString number = historyGrid->cells(2, row).trimmed();
    if (number.isEmpty())
        return;
    const QString flag = historyGrid->cells(0, row).trimmed();
    for (const StoryForm& form : kStoryForms)
        if (flag == QString::fromUtf8(form.flag)) {
            // The source type is empty here, as the document is opened by its own number and not
            // through the repair order.
            OpenLinkedForm(QLatin1String(form.className), QString::fromUtf8(form.item), QString(), number, 2);
            return;
        }
}

TALLYVO_REGISTER_FORM(TFormFixBill);

} // namespace stock
