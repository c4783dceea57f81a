#include "core/document/DocumentForm.h"

#include "core/CodeLookup.h"
#include "core/FrmSearchData.h"
#include "core/FrmSearchProd.h"
#include "core/FrmSearchStoryProd.h"
#include "core/FrmStkMemo.h"
#include "core/Globals.h"
#include "core/ListColumns.h"
#include "core/LocalMoney.h"
#include "core/Lookups.h"
#include "core/MorvaneDataMod.h"
#include "core/Rounding.h"
#include "core/RuleSettings.h"
#include "core/Settings.h"
#include "core/document/DocumentSave.h"
#include "core/document/FormParts.h"
#include "core/document/KitOrders.h"
#include "core/document/WorkOrderForm.h"
#include "core/pricing/PriceLookup.h"
#include "core/pricing/PurchasePrice.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldRounding.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/text/DateText.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace document {

using namespace formparts;

namespace {

using data::ClientDataSet;
using data::DataSetState;
using data::Field;

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

QString nowStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

// Writes a figure only where it differs: each write tells the field's listeners and the line's
// sums, and the arithmetic runs several times over a line whose figures mostly stand.
void setIfChanged(Field* f, double value)
{
    if (!f)
        return;
    // Figures typed beyond any number give a line figure no field can hold: told as out of range, by
    // the line's words rather than the field's name.
    if (!std::isfinite(value))
        throw platform::Error(QStringLiteral("數量或單價太大，金額數值超出範圍..!"));
    f->setAsFloatIfChanged(value);
}

double valueOf(const Field* f)
{
    return f ? f->asFloat() : 0;
}

void setIfText(Field* f, const QString& value)
{
    if (f)
        f->setAsString(value);
}

QToolButton* button(const char* name, const QString& text, QWidget* parent)
{
    QToolButton* b = widgets::toolButton(parent, QString::fromLatin1(name), text);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

TFormDocument::TFormDocument(QWidget* owner, const DocumentKind& kind)
    : TFormBillBase(owner, kind, &kind, HeaderOnly{}), m_kind(kind)
{
    m_prices = std::make_unique<pricing::PriceLookup>(connection());
    m_lineAction.finder = std::make_shared<core::ProductFinder>(connection());
    m_lineAction.fields = {{"PROD_ID", "PROD_ID"},       {"V_NAME", "PROD_NAME"},          {"PROD_NAME", "PROD_NAME"},
                           {"V_UNIT", "UNIT_ID"},        {"UNIT_ID", "UNIT_ID"},           {"PACK_QTY", "PACK_RATE"},
                           {"TAX_KIND", "TAX_KIND"},     {"PROD_BARCODE", "PROD_BARCODE"}, {"PROD_SCALE", "PROD_SCALE"},
                           {"STK_QTY_YN", "STK_QTY_YN"}, {"PD_ITEMID", "PD_ITEMID"},       {"SALE_PRICE", "SALE_PRICE"},
                           {"PUT_ID", "PUT_ID"}};
    // A sale-priced line finds its product and its price in one statement, where the code is read
    // as the price look-up reads it (any code column, packs first).
    m_lineAction.lookup = [this](const QString& code) -> std::optional<core::LineProduct> {
        m_entry.forgetPrice();
        if (m_kind.price == PriceSource::Sale && m_lineAction.kind == core::ProductCodeKind::Any &&
            m_lineAction.packs) {
            const QString party = partyField()->asString();
            const int level = priceLevel();
            const QString date = billDate();
            if (std::optional<pricing::SaleLine> line = m_prices->saleLine(customerFacts(party), code, level, date)) {
                m_entry.keepPrice(party, code, level, date, line->price);
                return core::lineProductOf(std::move(*line));
            }
        }
        return m_lineAction.finder->find(code, m_lineAction.kind, m_lineAction.packs);
    };
    buildData();
    buildHeader();
    buildPages();
    buildHistoryPage();
    buildTotals();
    bindBillHandlers();
    bindDocumentHandlers();
    bindToolHandlers();
    if (m_kind.hasPoints) {
        Ed_Point = readOnlyBox("Ed_Point", 80, this);
        Ed_Point->setAlignment(Qt::AlignRight);
        m_pointLabel = label(QStringLiteral("客戶累計積點"), this);
        m_pointLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        HeaderLayout->addWidget(m_pointLabel, 3, 4);
        HeaderLayout->addWidget(Ed_Point, 3, 5, Qt::AlignLeft);
    }
}

TFormDocument::~TFormDocument()
{
    // A cell editor still open would write into the lines while the form is half gone.
    linesGrid->reset();
    DBGridDataPlus->reset();
    // The link listens to data sources that QObject children of this form own.
    m_plusLink.reset();
    // Prepared statements go before the connection's owner may.
    m_lineAction.finder.reset();
    m_prices.reset();
}

void TFormDocument::copyHeaderColumns(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        Field* f = CDS_DataSub->findField(QLatin1String(name));
        const Field* from = CDS_DataMaster->findField(QLatin1String(name));
        if (f && from)
            f->setValue(from->value());
    }
}

DocumentSettings TFormDocument::settings() const
{
    DocumentSettings s = currentSettings(m_kind.settings);
    // The decimals a firm sets are those of its own currency: a dollar price of 5.5 at 0 decimals
    // would become 6, ten of them US$60 where the supplier bills US$55.
    if (inForeignMoney()) {
        s.priceDecimals = std::max(s.priceDecimals, 2);
        s.totalDecimals = std::max(s.totalDecimals, 2);
    }
    return s;
}

double TFormDocument::moneyRate() const
{
    return m_entry.moneyRate(*CDS_DataMaster);
}

bool TFormDocument::inForeignMoney() const
{
    if (!CDS_DataMaster->active())
        return false;
    const Field* money = m_entry.headerEntry(*CDS_DataMaster, LineEntryCache::HeaderMoney);
    return money && core::isForeignMoney(money->asString());
}

double TFormDocument::documentPrice(double localPrice) const
{
    const double rate = core::localRate(moneyRate());
    return rate == 1 ? localPrice : core::RoundNum(localPrice / rate, settings().priceDecimals);
}

double TFormDocument::documentPrice(double price, const QString& moneyId, double rate) const
{
    const Field* money = m_entry.headerEntry(*CDS_DataMaster, LineEntryCache::HeaderMoney);
    if (money && !moneyId.isEmpty() && moneyId == money->asString().trimmed())
        return price;
    if (core::localRate(rate) == 1)
        return documentPrice(price);
    return core::RoundNum(price * core::localRate(rate) / core::localRate(moneyRate()), settings().priceDecimals);
}

double TFormDocument::documentPrice(const pricing::SalePrice& price)
{
    // The product's prices are local money, a quotation's or an earlier sale's its own bill's.
    const pricing::SourceMoney from = m_prices->sourceMoney(price);
    return documentPrice(price.bPrice.value_or(0), from.moneyId, from.moneyRate);
}

Field* TFormDocument::taxField() const
{
    return m_entry.taxField(*CDS_DataMaster, m_kind.taxColumn);
}

int TFormDocument::priceLevel() const
{
    // A kind without a price condition prices every line at level 0.
    const Field* level = m_entry.headerEntry(*CDS_DataMaster, LineEntryCache::HeaderLevel);
    return level ? level->asInteger() : 0;
}

Field* TFormDocument::entryField(size_t index, const char* name) const
{
    return m_entry.entryField(*CDS_DataSub, index, name);
}

QString TFormDocument::billDate() const
{
    const Field* date = m_entry.headerEntry(*CDS_DataMaster, LineEntryCache::HeaderDate);
    return (date ? date : M("BILL_DATE"))->asString();
}

Field* TFormDocument::partyField() const
{
    return m_entry.partyField(*CDS_DataMaster, m_kind);
}

// --- creation ----------------------------------------------------------------------------------------

void TFormDocument::buildData()
{
    CDS_DataSub->addField(QStringLiteral("DISCOUNT_RATE"), data::FieldKind::Float, 0, data::FieldRole::Calculated);

    CDS_DataPlus = new ClientDataSet(this);
    CDS_DataPlus->setObjectName(QStringLiteral("CDS_DataPlus"));
    CDS_DataPlus->setProvider(linesProvider);
    CDS_DataPlus->setCommandText(
        QStringLiteral("SELECT * FROM %1 WHERE MASTERBILLID = :MASTERBILLID ORDER BY KEYINTIME")
            .arg(m_kind.plusTable()));
    DS_DataPlus = new data::DataSource(this);
    DS_DataPlus->setDataSet(CDS_DataPlus);
    if (m_kind.hasPlusRows)
        m_plusLink = std::make_unique<data::MasterDetailLink>(masterSource, CDS_DataPlus, QStringList{"MASTERBILLID"},
                                                              QStringList{"MASTERBILLID"});

    const QString partyTable =
        m_kind.party == PartySide::Supplier ? QStringLiteral("SUPPLIER") : QStringLiteral("CUSTOMER");
    CDS_Party =
        pickList(this, connection(),
                 QStringLiteral("select CORP_ID, CORP_NAME, CORP_SNAME from %1\norder by CORP_ID").arg(partyTable));
    CDS_Employee = pickList(
        this, connection(),
        QStringLiteral("select EMPLOYEE_ID, EMPLOYEE_NAME from EMPLOYEE\nwhere ACTIVE_YN='Y'\norder by EMPLOYEE_ID"));
    CDS_MoneyItem =
        pickList(this, connection(),
                 QStringLiteral("select MONEY_ID, MONEY_NAME, MONEY_RATE from MONEY_ITEM\norder by MONEY_ID"));
    CDS_StockItem =
        pickList(this, connection(), QStringLiteral("select STOCK_ID, STOCK_NAME from STOCK_ITEM\norder by STOCK_ID"));
    CDS_PlusItem = pickList(this, connection(), QStringLiteral("select PLUS_ITEMID, PLUS_ITEMNAME from PLUS_ITEM"),
                            QStringLiteral("PLUS_ITEMID=項目代號;PLUS_ITEMNAME=項目名稱"));
    CDS_BillFlag = pickList(this, connection(),
                            QStringLiteral("select FLAG, NAME from BILL_FLAGITEM where MAINFLAG = :MAINFLAG\n"
                                           "order by FLAG_NO"),
                            QStringLiteral("FLAG=單別;NAME=單別名稱"));
    // Sales are priced by the price levels in use; every other kind by the purchase price rules.
    CDS_PriceItem = pickList(
        this, connection(),
        m_kind.price == PriceSource::Sale
            ? QStringLiteral("select PRICE_NO, PRICE_NAME from PRICE_ITEM\nWHERE ACTIVE_YN='Y'\norder by PRICE_NO")
            : QStringLiteral("select PRICE_NO, PRICE_NAME from COST_ITEM\norder by PRICE_NO"));
    CDS_ProdPack =
        pickList(this, connection(), QStringLiteral("select * from PROD_PACK\n ORDER BY PROD_ID,PACK_BARCODE"),
                 core::sharedCaptions(QStringLiteral("PROD_PACK")));
}

void TFormDocument::buildHeader()
{
    // The bill put the date and the number on the header's first row.
    QWidget* header = HeaderLayout->parentWidget();

    auto edit = [this, header](const char* name, const char* field, int width, bool readOnly = false) {
        return widgets::boundEdit(header, name, masterSource, field, width, readOnly);
    };
    auto combo = [this, header](const char* name, const char* field, data::ClientDataSet* list, const char* key,
                                const char* nameColumn) {
        return lookupCombo(header, name, field, list, key, nameColumn);
    };

    const bool supplier = m_kind.party == PartySide::Supplier;
    const QByteArray partyId = m_kind.partyIdColumn().toLatin1();
    const QByteArray partyName = m_kind.partyNameColumn().toLatin1();

    sourceKindBox = combo("wwDBLookupCombo4", "SOURCE_TYPE", CDS_BillFlag, "FLAG", "NAME");
    sourceKindBox->setFixedWidth(70);
    // The kinds are those of the form's own kind code, known once the form has read its menu row.
    sourceKindBox->beforeDropDown = [this] {
        CDS_BillFlag->close();
        CDS_BillFlag->setParam(QStringLiteral("MAINFLAG"), sMainFlag);
        CDS_BillFlag->open();
        return true;
    };
    DBEditSourceId = new widgets::DBComboBox(header);
    DBEditSourceId->setObjectName(QStringLiteral("DBEditSourceId"));
    DBEditSourceId->setDataSource(masterSource);
    DBEditSourceId->setDataField(QStringLiteral("SOURCE_ID"));
    DBEditSourceId->setFixedWidth(150);

    partyBox = combo("wwDBLookupCombo3", partyId.constData(), CDS_Party, "CORP_ID", "CORP_NAME");
    partyBox->setToolTip(QStringLiteral("雙擊滑鼠進階查詢"));
    DBEditPartyName = edit("DBEditPartyName", partyName.constData(), 0, true);
    DBEditPriceNo = edit("DBEditPriceNo", "PRICE_NO", 40);
    priceConditionBox = new widgets::DBLookupComboBox(header);
    priceConditionBox->setObjectName(QStringLiteral("DBLookupComboBox1"));
    priceConditionBox->setDataSource(masterSource);
    priceConditionBox->setDataField(QStringLiteral("PRICE_NO"));
    priceConditionBox->setFixedWidth(110);
    clerkBox = combo("wwDBLookupCombo2", "EMPLOYEE_ID", CDS_Employee, "EMPLOYEE_ID", "EMPLOYEE_NAME");
    DBEditEmployeeName = edit("DBEditEmployeeName", "EMPLOYEE_NAME", 100, true);
    currencyBox = combo("wwDBLookupCombo1", "MONEY_ID", CDS_MoneyItem, "MONEY_ID", "MONEY_NAME");
    currencyBox->setFixedWidth(80);
    DBEditMoneyRate = edit("DBEditMoneyRate", "MONEY_RATE", 60, true);
    wwDBLookupStock = combo("wwDBLookupStock", "STOCK_ID", CDS_StockItem, "STOCK_ID", "STOCK_NAME");
    wwDBLookupStock->setToolTip(QStringLiteral("請務必先選擇分倉代號再輸入商品"));
    wwDBLookupStock->setFixedWidth(80);
    DBEditStockName = edit("DBEditStockName", "STOCK_NAME", 100, true);
    DBEditPaymentClass = edit("DBEditPaymentClass", "PAYMENT_CLASSID", 60);
    auto* paymentName = edit("DBEditPaymentName", "PAYMENT_CLASSNAME", 120, true);
    DBEditProject = edit("DBEditProject", "PROJ_ID", 100);
    Ed_Proj_Name = new QLineEdit(header);
    Ed_Proj_Name->setObjectName(QStringLiteral("Ed_Proj_Name"));
    Ed_Proj_Name->setReadOnly(true);
    Ed_Proj_Name->setFocusPolicy(Qt::NoFocus);
    Ed_Proj_Name->setFixedWidth(140);

    // The boxes a clerk fills go first in the tab order: date, party, then the rest.
    int r = 0;
    HeaderLayout->addWidget(label(QStringLiteral("來源單據"), header), r, 4);
    HeaderLayout->addWidget(row(header, {sourceKindBox, DBEditSourceId}), r, 5);
    ++r;
    const bool hasParty = m_kind.party != PartySide::None;
    if (hasParty) {
        QLabel* partyLabel = label(supplier ? QStringLiteral("廠商代號") : QStringLiteral("客戶代號"), header);
        HeaderLayout->addWidget(partyLabel, r, 0);
        if (m_kind.party == PartySide::Customer) {
            partyLabel->setObjectName(QStringLiteral("Label3"));
            partyLabel->setToolTip(QStringLiteral("雙擊滑鼠開啟客戶"));
            widgets::onDoubleClick(partyLabel, [this] { openPartyForm(); });
        }
        HeaderLayout->addWidget(codeAndName(header, partyBox, DBEditPartyName, 260), r, 1, 1, 3);
    } else {
        partyBox->hide();
        DBEditPartyName->hide();
    }
    const QString employee = !m_kind.employeeLabel.isEmpty() ? m_kind.employeeLabel
                             : hasParty && !supplier         ? QStringLiteral("業務人員")
                                                             : QStringLiteral("採購人員");
    HeaderLayout->addWidget(label(employee, header), r, 4);
    HeaderLayout->addWidget(row(header, {clerkBox, DBEditEmployeeName}), r, 5);
    ++r;
    // A kind with stores of its own (a transfer's two) puts them where its form wants them.
    if (m_kind.masterColumns.contains(QStringLiteral("STOCK_ID"))) {
        HeaderLayout->addWidget(label(QStringLiteral("分倉代號"), header), r, 0);
        HeaderLayout->addWidget(row(header, {wwDBLookupStock, DBEditStockName}), r, 1);
    } else {
        wwDBLookupStock->hide();
        DBEditStockName->hide();
    }
    HeaderLayout->addWidget(label(QStringLiteral("幣別/匯率"), header), r, 2);
    HeaderLayout->addWidget(row(header, {currencyBox, DBEditMoneyRate}), r, 3);
    if (m_kind.masterColumns.contains(QStringLiteral("PRICE_NO"))) {
        HeaderLayout->addWidget(label(QStringLiteral("取價條件"), header), r, 4);
        HeaderLayout->addWidget(row(header, {DBEditPriceNo, priceConditionBox}), r, 5);
    } else {
        DBEditPriceNo->hide();
        priceConditionBox->hide();
    }
    ++r;
    if (m_kind.masterColumns.contains(QStringLiteral("PAYMENT_CLASSID"))) {
        HeaderLayout->addWidget(label(QStringLiteral("付款條件"), header), r, 0);
        HeaderLayout->addWidget(row(header, {DBEditPaymentClass, paymentName}), r, 1);
    } else {
        DBEditPaymentClass->hide();
        paymentName->hide();
    }
    HeaderLayout->addWidget(label(QStringLiteral("專案代號"), header), r, 2);
    HeaderLayout->addWidget(row(header, {DBEditProject, Ed_Proj_Name}), r, 3);
    if (m_kind.masterColumns.contains(QStringLiteral("CLOSED_YN"))) {
        // Shown, never set by the system: a document stays open whatever is made from it.
        HeaderLayout->addWidget(label(QStringLiteral("結案"), header), r, 4);
        HeaderLayout->addWidget(row(header, {edit("DBEditClosed", "CLOSED_YN", 28, true)}), r, 5);
    }
    HeaderLayout->setColumnStretch(6, 1);
    setTabOrder(DBEditBillDate, partyBox);
    setTabOrder(partyBox, clerkBox);
    setTabOrder(clerkBox, wwDBLookupStock);
    setTabOrder(wwDBLookupStock, currencyBox);
    setTabOrder(currencyBox, DBEditPriceNo);
    setTabOrder(DBEditPriceNo, priceConditionBox);
    setTabOrder(priceConditionBox, DBEditPaymentClass);
    setTabOrder(DBEditPaymentClass, DBEditProject);
}

widgets::LookupCombo* TFormDocument::lookupCombo(QWidget* parent, const char* name, const char* field,
                                                 data::ClientDataSet* list, const char* key, const char* nameColumn)
{
    auto* c = new widgets::LookupCombo(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setDataSource(masterSource);
    c->setDataField(QString::fromLatin1(field));
    auto* source = new data::DataSource(this);
    source->setDataSet(list);
    c->setLookup(source, QString::fromLatin1(key),
                 {{QString::fromLatin1(key), {}, 12}, {QString::fromLatin1(nameColumn), {}, 30}});
    c->setFixedWidth(120);
    // A typed code and Enter is the fast way; the list drops down on Alt+Down or a click.
    c->setAutoDropDown(false);
    c->readListBeforeDropDown(list, widgets::LookupCombo::ListRead::EachDropDown);
    return c;
}

void TFormDocument::buildPages()
{
    std::vector<widgets::GridColumn> columns;
    for (const LineColumn& c : m_kind.lineGrid) {
        widgets::GridColumn g(c.field, c.caption, c.width);
        // Costs are typed only by those who may see them.
        g.readOnly =
            c.readOnly || (c.field == QLatin1String("V_NAME") && m_kind.nameBySetting && !settings().nameEditable) ||
            (!settings().costVisible && (core::isCostColumn(c.field) || m_kind.costFigures().contains(c.field)));
        g.button = c.button;
        columns.push_back(g);
    }
    // What a clerk types on a line comes first, and Enter goes through it to the next line's code.
    QStringList entry;
    for (const char* name : {"TEMPPRODID", "V_QTY", "B_PRICE", "U_DIS"})
        if (std::any_of(columns.begin(), columns.end(),
                        [&](const widgets::GridColumn& g) { return g.field == QLatin1String(name) && !g.readOnly; }))
            entry << QLatin1String(name);
    buildLinePage(columns, entry);
    // After the customer the clerk goes straight to the lines.
    setTabOrder(partyBox, linesGrid);
    setTabOrder(linesGrid, clerkBox);
    SBtnDetailCopy = button("SBtnDetailCopy", QStringLiteral("覆製細項"), TabSheetLines);
    SBtnProdQOpen = button("SBtnProdQOpen", QStringLiteral("商品關聯"), TabSheetLines);
    for (QToolButton* b : {SBtnDetailCopy, SBtnProdQOpen}) {
        b->setFocusPolicy(Qt::NoFocus);
        LineButtons->addWidget(b);
    }
    LineButtons->addStretch();

    // Add/deduct rows.
    TabSheetPlus = documentPages->addPage(QStringLiteral("TabSheetPlus"), QStringLiteral("加減項目"));
    auto* plus = new QHBoxLayout(TabSheetPlus);
    plus->setContentsMargins(2, 2, 2, 2);
    DBGridDataPlus = new widgets::DataGrid(TabSheetPlus);
    DBGridDataPlus->setObjectName(QStringLiteral("DBGridDataPlus"));
    DBGridDataPlus->setDataSource(DS_DataPlus);
    DBGridDataPlus->setRowSelect(false);
    DBGridDataPlus->setSelectionBehavior(QAbstractItemView::SelectItems);
    widgets::GridColumn plusItem(QStringLiteral("PLUS_ITEMID"), QStringLiteral("項目代號"), 80);
    plusItem.button = true;
    // Insert takes a row before the current one as the insert button does; Down on the last row and
    // Enter past its last cell take one after the last, as the lines do. Enter walks the cells as Tab.
    DBGridDataPlus->setRowsAddable(true);
    DBGridDataPlus->onAddRow = [this](bool atEnd) { atEnd ? appendPlusRow() : SbtnPlusInsertClick(); };
    DBGridDataPlus->setColumns({
        plusItem,
        widgets::GridColumn(QStringLiteral("PLUS_ITEMNAME"), QStringLiteral("項目名稱"), 140).asReadOnly(),
        widgets::GridColumn(QStringLiteral("ACCOUNT_ID"), QStringLiteral("科目代號"), 90),
        widgets::GridColumn(QStringLiteral("ACCOUNT_NAME"), QStringLiteral("科目名稱"), 140).asReadOnly(),
        widgets::GridColumn(QStringLiteral("P_M"), QStringLiteral("加減"), 45).withPickList({"+", "-"}),
        widgets::GridColumn(QStringLiteral("U_RATE"), QStringLiteral("比率%"), 60),
        widgets::GridColumn(QStringLiteral("V_PLUS_AMT"), QStringLiteral("金額"), 90),
        widgets::GridColumn(QStringLiteral("PLUS_REMARK"), QStringLiteral("說明"), 200),
    });
    plus->addWidget(DBGridDataPlus, 1);
    auto* plusButtons = new QVBoxLayout;
    SbtnPlusInsert = button("SbtnPlusInsert", QStringLiteral("插入細項"), TabSheetPlus);
    SbtnPlusDelete = button("SbtnPlusDelete", QStringLiteral("刪除細項"), TabSheetPlus);
    plusButtons->addWidget(SbtnPlusInsert);
    plusButtons->addWidget(SbtnPlusDelete);
    plusButtons->addStretch();
    plus->addLayout(plusButtons);
    documentPages->setPageVisible(TabSheetPlus, m_kind.hasPlusRows);

    auto pageForm = [](QWidget* page) {
        auto* grid = new QGridLayout(page);
        grid->setColumnStretch(2, 1);
        grid->setRowStretch(10, 1);
        return grid;
    };
    auto pageEdit = [this](QWidget* page, const char* name, const char* field, int width, bool readOnly = false) {
        auto* e = new widgets::DBEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(masterSource);
        e->setDataField(QString::fromLatin1(field));
        e->setFixedWidth(width);
        e->setReadOnly(readOnly);
        return e;
    };

    TabSheetDoc = documentPages->addPage(QStringLiteral("TabSheetDoc"), QStringLiteral("單據資料"));
    QGridLayout* doc = pageForm(TabSheetDoc);
    doc->addWidget(label(QStringLiteral("備註"), TabSheetDoc), 0, 0);
    doc->addWidget(pageEdit(TabSheetDoc, "DBEditNote", "NOTE", 500), 0, 1);
    doc->addWidget(label(QStringLiteral("憑證號碼"), TabSheetDoc), 1, 0);
    auto* secBill = pageEdit(TabSheetDoc, "DBEditSecBillId", "SECBILLID", 160);
    secBill->setToolTip(m_kind.secBillHint);
    doc->addWidget(secBill, 1, 1);
    doc->addWidget(label(QStringLiteral("帳款日期"), TabSheetDoc), 2, 0);
    auto* accDate = pageEdit(TabSheetDoc, "DBEditAccDate", "ACC_DATE", 100);
    // The box and its picker share one cell, so a form that hides the accounting date hides both.
    doc->addWidget(
        formparts::row(TabSheetDoc, {accDate, dateButton("SpeedButton12", QStringLiteral("ACC_DATE"), TabSheetDoc)}), 2,
        1, Qt::AlignLeft);
    if (!m_kind.voucherFields)
        for (int row : {1, 2})
            for (int cell : {0, 1})
                doc->itemAtPosition(row, cell)->widget()->hide();

    TabSheetInvoice = documentPages->addPage(QStringLiteral("TabSheetInvoice"), QStringLiteral("發票資料"));
    QGridLayout* invoice = pageForm(TabSheetInvoice);
    invoice->addWidget(label(QStringLiteral("發票類別"), TabSheetInvoice), 0, 0);
    invoice->addWidget(pageEdit(TabSheetInvoice, "DBEditInvoiceClass", "INVOICE_CLASS", 80), 0, 1);
    invoice->addWidget(label(QStringLiteral("發票日期"), TabSheetInvoice), 1, 0);
    invoiceDateBox = pageEdit(TabSheetInvoice, "DBEdit12", "INVOICE_DATE", 100);
    invoice->addWidget(invoiceDateBox, 1, 1);
    invoice->addWidget(label(QStringLiteral("發票號碼"), TabSheetInvoice), 2, 0);
    invoiceNumberBox = pageEdit(TabSheetInvoice, "DBEdit11", "INVOICE_NUM", 120);
    invoiceNumberBox->setMaxLength(10);
    invoice->addWidget(invoiceNumberBox, 2, 1);

    const bool supplier = m_kind.party == PartySide::Supplier;
    TabSheetAccount = documentPages->addPage(QStringLiteral("TabSheetAccount"), QStringLiteral("帳款資料"));
    QGridLayout* account = pageForm(TabSheetAccount);
    account->addWidget(label(QStringLiteral("已付金額"), TabSheetAccount), 0, 0);
    account->addWidget(pageEdit(TabSheetAccount, "DBEditPayed", "PAYED_AMT", 120, true), 0, 1);
    account->addWidget(label(QStringLiteral("未付總額"), TabSheetAccount), 1, 0);
    account->addWidget(pageEdit(TabSheetAccount, "DBEditSurplus", "SURPLUS", 120, true), 1, 1);
    account->addWidget(label(supplier ? QStringLiteral("現付金額") : QStringLiteral("現收金額"), TabSheetAccount), 2,
                       0);
    DBEditNowPay = pageEdit(TabSheetAccount, "DBEditNowPay", "NOW_PAY", 120);
    account->addWidget(DBEditNowPay, 2, 1);
    account->addWidget(label(supplier ? QStringLiteral("進貨折讓") : QStringLiteral("銷貨折讓"), TabSheetAccount), 3,
                       0);
    account->addWidget(pageEdit(TabSheetAccount, "DBEditDiscount", "TOTAL_DISCOUNT", 120), 3, 1);
    if (!m_kind.paysOnEntry)
        for (int row : {2, 3})
            for (int column : {0, 1})
                account->itemAtPosition(row, column)->widget()->hide();

    documentPages->setPageVisible(TabSheetInvoice, m_kind.masterColumns.contains(QStringLiteral("INVOICE_NUM")));
    documentPages->setPageVisible(TabSheetAccount, m_kind.masterColumns.contains(QStringLiteral("NOW_PAY")) &&
                                                       m_kind.party != PartySide::None);

    if (m_kind.makesVoucher)
        buildVoucherPage(documentPages, true);

    TabSheetUi = documentPages->addPage(QStringLiteral("TabSheetUi"), QStringLiteral("介面設定"));
    QGridLayout* uiPage = pageForm(TabSheetUi);
    uiPage->addWidget(label(QStringLiteral("品號識別"), TabSheetUi), 0, 0);
    codeModeBox = codeModeCombo(TabSheetUi, core::iProdCodeKind);
    connect(codeModeBox, &QComboBox::currentIndexChanged, this, [](int index) { core::iProdCodeKind = index; });
    uiPage->addWidget(codeModeBox, 0, 1);
}

void TFormDocument::buildHistoryPage()
{
    historyPage = nullptr;
    CDS_Story = nullptr;
    DS_Story = nullptr;
    DBGridStory = nullptr;
    SBtnStory = nullptr;
    if (m_kind.historyTable.isEmpty())
        return;
    historyPage = documentPages->addPage(QStringLiteral("TabSheet5"), QStringLiteral("歷史資料"));
    auto* layout = new QVBoxLayout(historyPage);
    layout->setContentsMargins(2, 2, 2, 2);
    SBtnStory = new QToolButton(historyPage);
    SBtnStory->setObjectName(QStringLiteral("SBtnStory"));
    SBtnStory->setText(QStringLiteral("查詢"));
    SBtnStory->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(SBtnStory, 0, Qt::AlignLeft);
    CDS_Story = pickList(this, connection(),
                         QStringLiteral("SELECT FIRST 10 BILL_DATE,MASTERBILLID,FLAG,TEMPPRODID,V_NAME,V_QTY,V_UNIT,"
                                        "B_PRICE,U_DIS,V_PRICE,AMT,V_GIVE_QTY,REMARK FROM %1 WHERE %2 = :PARTY AND "
                                        "PROD_ID = :PROD ORDER BY BILL_DATE DESC, MASTERBILLID DESC")
                             .arg(m_kind.historyTable, m_kind.partyIdColumn()));
    CDS_Story->setObjectName(QStringLiteral("CDS_Story"));
    DS_Story = new data::DataSource(this);
    DS_Story->setDataSet(CDS_Story);
    DBGridStory = new widgets::DataGrid(historyPage);
    DBGridStory->setObjectName(QStringLiteral("DBGridStory"));
    DBGridStory->setDataSource(DS_Story);
    DBGridStory->setColumns({{QStringLiteral("BILL_DATE"), QStringLiteral("日期"), 70},
                             {QStringLiteral("MASTERBILLID"), QStringLiteral("單號"), 108},
                             {QStringLiteral("FLAG"), QStringLiteral("單別"), 50},
                             {QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 100},
                             {QStringLiteral("V_NAME"), QStringLiteral("品名"), 190},
                             {QStringLiteral("V_QTY"), QStringLiteral("數量"), 40},
                             {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 40},
                             {QStringLiteral("B_PRICE"), QStringLiteral("單價"), 40},
                             {QStringLiteral("U_DIS"), QStringLiteral("折扣%"), 50},
                             {QStringLiteral("V_PRICE"), QStringLiteral("金額"), 50},
                             {QStringLiteral("AMT"), QStringLiteral("小計"), 80},
                             {QStringLiteral("V_GIVE_QTY"), QStringLiteral("贈"), 40},
                             {QStringLiteral("REMARK"), QStringLiteral("備註"), 120}});
    layout->addWidget(DBGridStory, 1);
    connect(SBtnStory, &QToolButton::clicked, this, ui::guard([this] { SBtnStoryClick(); }));
    // The customer side reads the history afresh whenever its page comes up; the supplier side
    // only when the button asks.
    if (m_kind.party == PartySide::Customer)
        connect(documentPages, &QTabWidget::currentChanged, this, ui::guard([this](int) {
                    if (documentPages->currentWidget() == historyPage)
                        SBtnStoryClick();
                }));
}

void TFormDocument::SBtnStoryClick()
{
    if (!CDS_Story)
        return;
    CDS_Story->close();
    const bool hasLine = CDS_DataSub->active() && !CDS_DataSub->isEmpty();
    CDS_Story->setParam(QStringLiteral("PARTY"), CDS_DataMaster->isEmpty()
                                                     ? QString()
                                                     : CDS_DataMaster->fieldByName(m_kind.partyIdColumn())->asString());
    CDS_Story->setParam(QStringLiteral("PROD"), hasLine ? L("PROD_ID")->asString() : QString());
    CDS_Story->open();
}

void TFormDocument::addValidityPeriod(const QString& endCaption)
{
    QWidget* header = DBEditBillDate->parentWidget()->parentWidget();
    auto date = [this, header](const char* name, const char* field) {
        auto* e = new widgets::DBEdit(header);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(masterSource);
        e->setDataField(QString::fromLatin1(field));
        e->setFixedWidth(100);
        return e;
    };
    DBEditIniDate = date("DBEditIniDate", "INI_DATE");
    DBEditEndDate = date("DBEditEndDate", "END_DATE");
    HeaderLayout->addWidget(label(QStringLiteral("生效日期"), header), 2, 0);
    HeaderLayout->addWidget(row(header, {DBEditIniDate, label(endCaption, header), DBEditEndDate}), 2, 1);
}

void TFormDocument::hideHeaderCells(std::initializer_list<std::pair<int, int>> cells)
{
    for (const auto& [row, column] : cells) {
        if (row == 3 && (column == 2 || column == 3))
            m_projectRow = false;
        if (QLayoutItem* item = HeaderLayout->itemAtPosition(row, column))
            if (QWidget* w = item->widget())
                w->hide();
    }
}

void TFormDocument::buildTotals()
{
    buildTotalsPanel();
    auto* layout = static_cast<QHBoxLayout*>(PanelTotals->layout());

    taxModeGroup = new widgets::DBRadioGroup(QStringLiteral("稅別"), PanelTotals);
    taxModeGroup->setObjectName(QStringLiteral("DBRadioGroupTAX_FLAG"));
    taxModeGroup->setItems(
        {QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("免稅"), QStringLiteral("零稅")},
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    taxModeGroup->setColumns(4);
    taxModeGroup->setDataSource(masterSource);
    taxModeGroup->setDataField(m_kind.taxColumn);
    taxModeGroup->setVisible(m_kind.masterColumns.contains(m_kind.taxColumn));
    layout->addWidget(taxModeGroup);

    const bool supplier = m_kind.party == PartySide::Supplier;
    tradeTotals =
        totalsPanel("PanelTotals1", {{"TOTAL_NETAMT", QStringLiteral("未稅合計")},
                                     {"TOTAL_TAXAMT", QStringLiteral("稅額")},
                                     {"TOTAL_TOTAMT", QStringLiteral("含稅總計")},
                                     {"TOTAL_PLUS", QStringLiteral("加減項")},
                                     {"TOTAL_MONEY", QStringLiteral("單據合計")},
                                     {"TOTAL_SURPLUS", supplier ? QStringLiteral("應付額") : QStringLiteral("應收額")},
                                     {"TOTAL_QTY", QStringLiteral("數量合計")},
                                     {"TOTAL_AMT", QStringLiteral("金額合計")}});
    Ed_Profit = new widgets::FigureBox(tradeTotals);
    Ed_Profit->setObjectName(QStringLiteral("Ed_Profit"));
    Ed_Profit->setToolTip(QStringLiteral("單據預估毛利..\r成本以末次進貨成本為依據..\r若要隱藏請設定員工成本權限為否"));
    QWidget* profitBox =
        totalCell(static_cast<QBoxLayout*>(tradeTotals->layout()), QStringLiteral("預估毛利"), Ed_Profit);
    // The estimated profit is the sale side's: costs against selling prices, where lines keep them.
    profitBox->setVisible(m_kind.price == PriceSource::Sale &&
                          m_kind.lineColumns.contains(QLatin1String("STD_PROFIT")));
    cashRegisterTotals = totalsPanel("PanelTotals2", {{"TOTAL_TOTAMT", QStringLiteral("小計")},
                                                      {"TOTAL_PLUS", QStringLiteral("折讓金額")},
                                                      {"NOW_PAY", QStringLiteral("現收金額")},
                                                      {"TOTAL_GAMT", QStringLiteral("補助金額")},
                                                      {"TOTAL_SURPLUS", QStringLiteral("應收合計")},
                                                      {"SURPLUS", QStringLiteral("未付總額")}});
    cashRegisterTotals->hide();
    layout->addWidget(tradeTotals);
    layout->addWidget(cashRegisterTotals);
    layout->addStretch();
}

void TFormDocument::bindDocumentHandlers()
{
    masterSource->onDataChange = [this](data::DataSource&, Field* field) {
        // The header's derived boxes follow what is typed; the totals the lines work out change at
        // every line and name nothing.
        if (!field || !isWorkedOutTotal(*field)) {
            m_entry.headerChanged();
            masterChanged();
        }
    };

    ClientDataSet& s = *CDS_DataSub;
    s.afterOpen = [this](ClientDataSet&) { bindLineFields(); };
    s.beforeInsert = [this](ClientDataSet&) {
        CDS_DataSubBeforeInsert();
        keepNewLineValues();
    };
    linesGrid->dataModel()->rowTextColor = [this] { return lineColor(); };

    ClientDataSet& p = *CDS_DataPlus;
    p.afterOpen = [this](ClientDataSet& set) {
        set.fieldByName(QStringLiteral("PLUS_ITEMID"))->onValidate = [this](Field& f) { PlusItemValidate(f); };
        set.fieldByName(QStringLiteral("U_RATE"))->onValidate = [this](Field& f) { PlusRateValidate(f); };
        set.fieldByName(QStringLiteral("ACCOUNT_ID"))->onValidate = [this](Field& f) { PlusAccountValidate(f); };
        for (const char* amount : {"V_PLUS_AMT", "PLUS_AMT"})
            data::roundAsWritten(*set.fieldByName(QLatin1String(amount)), totalsRounding());
        // The footer follows the row being typed, not only the rows posted.
        for (const char* name : {"P_M", "V_PLUS_AMT"})
            set.fieldByName(QLatin1String(name))->onChange = [this](Field&) { plusRowChanged(); };
    };
    p.onNewRecord = [this](ClientDataSet&) { CDS_DataPlusNewRecord(); };
    p.beforeInsert = [this](ClientDataSet&) { CDS_DataSubBeforeChange(); };
    p.beforeEdit = [this](ClientDataSet&) { CDS_DataSubBeforeChange(); };
    p.beforeDelete = [this](ClientDataSet&) { CDS_DataSubBeforeChange(); };
    p.beforePost = [this](ClientDataSet&) { CDS_DataPlusBeforePost(); };
    p.afterPost = [this](ClientDataSet&) { CDS_DataPlusAfterChange(); };
    p.afterDelete = [this](ClientDataSet&) { CDS_DataPlusAfterChange(); };
    // The totals already count a row being typed: a row given up (removed before it was posted) leaves them.
    p.afterCancel = [this](ClientDataSet&) { CDS_DataPlusAfterChange(); };

    const std::pair<QToolButton*, void (TFormDocument::*)()> buttons[] = {
        {SBtnDetailCopy, &TFormDocument::SBtnDetailCopyClick},
        {SBtnProdQOpen, &TFormDocument::SBtnProdQOpenClick},
        {SbtnPlusInsert, &TFormDocument::SbtnPlusInsertClick},
        {SbtnPlusDelete, &TFormDocument::SbtnPlusDeleteClick}};
    for (const auto& [b, handler] : buttons)
        connect(b, &QToolButton::clicked, this, ui::guard([this, handler = handler] { (this->*handler)(); }));
    connect(taxModeGroup, &widgets::DBRadioGroup::clicked, this, ui::guard([this] { applyTaxMode(); }));
    connect(currencyBox, &widgets::LookupCombo::exited, this, ui::guard([this] {
                // The document's currency goes onto every line.
                if (browsing() || !CDS_DataSub->active())
                    return;
                const QString money = M("MONEY_ID")->asString();
                const double rate = M("MONEY_RATE")->isNull() ? 0 : M("MONEY_RATE")->asFloat();
                data::forEachRow(*CDS_DataSub, [&] {
                    CDS_DataSub->edit();
                    L("MONEY_ID")->setAsString(money);
                    L("MONEY_RATE")->setAsFloat(rate);
                    CDS_DataSub->post();
                });
            }));
    connect(SBtnQuery, &QToolButton::clicked, this, ui::guard([this] { SBtnQueryClick(); }));
    connect(DBGridDataPlus, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int column) {
                if (const Field* f = DBGridDataPlus->dataModel()->fieldAt(column);
                    f && f->fieldName() == QLatin1String("PLUS_ITEMID"))
                    pickAddDeductItems();
            }));
    linesGrid->onKeyDown = [this](ui::Key& key) { lineGridKey(key); };
    connect(linesGrid, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int column) {
                if (const Field* f = linesGrid->dataModel()->fieldAt(column)) {
                    // What was typed in the code cell gives way to what is picked.
                    if (f->fieldName() == QLatin1String("TEMPPRODID"))
                        linesGrid->discardTypedText();
                    pickForLineCell(f->fieldName());
                }
            }));
    PopupMenuProd = new QMenu(this);
    PopupMenuProd->setObjectName(QStringLiteral("PopupMenuProd"));
    const std::pair<const char*, void (TFormDocument::*)()> items[] = {{"單品查詢", &TFormDocument::pickFromCatalogue},
                                                                       {"包裝查詢", &TFormDocument::pickPack},
                                                                       {"歷史商品", &TFormDocument::pickFromHistory}};
    for (const auto& [text, handler] : items)
        connect(PopupMenuProd->addAction(QString::fromUtf8(text)), &QAction::triggered, this,
                ui::guard([this, handler = handler] { (this->*handler)(); }));
}

void TFormDocument::lineGridKey(ui::Key& key)
{
    // F2 on the lines opens the catalogue picker.
    if (key.key == Qt::Key_F2) {
        key.swallow();
        linesGrid->discardTypedText();
        pickFromCatalogue();
    }
}

void TFormDocument::bindMasterFields()
{
    for (data::Field* f : CDS_DataMaster->fields())
        f->setDisplayLabel(masterCaption(f->fieldName(), m_kind.party));
    const QString party = m_kind.partyIdColumn();
    if (!party.isEmpty())
        CDS_DataMaster->fieldByName(party)->onValidate = [this](Field& f) { PartyValidate(f); };
    // The code checks of the header are the bill's (headerChecks); these do more than name a row.
    const std::pair<const char*, void (TFormDocument::*)(Field&)> rules[] = {
        {"PROJ_ID", &TFormDocument::ProjectValidate},
        {"BILL_DATE", &TFormDocument::BillDateValidate},
        {"INVOICE_NUM", &TFormDocument::InvoiceNumValidate},
        {"NOW_PAY", &TFormDocument::NowPayValidate}};
    for (const auto& [name, rule] : rules)
        if (Field* f = masterField(name))
            f->onValidate = [this, rule = rule](Field& f) { (this->*rule)(f); };
    for (const char* name : {"TOTAL_NETAMT", "TOTAL_TAXAMT", "TOTAL_TOTAMT", "TOTAL_PLUS", "TOTAL_MONEY",
                             "TOTAL_SURPLUS", "SURPLUS", "PAYED_AMT", "NOW_PAY", "TOTAL_DISCOUNT"})
        if (Field* f = CDS_DataMaster->findField(QLatin1String(name))) {
            f->setDisplayFormat(core::sSalTotFormat);
            // A foreign document's totals keep the cents its lines and its stored totals hold.
            f->setOnGetText([this](Field& field, bool display) {
                if (!display || field.isNull())
                    return field.asString();
                return platform::formatFloat(inForeignMoney() ? core::decimalsFormat(settings().totalDecimals)
                                                              : field.displayFormat(),
                                             field.asFloat());
            });
        }
    hideCostFigures(*CDS_DataMaster);
    if (Field* f = masterField("INVOICE_NUM"))
        f->onChange = [](Field& f) {
            if (f.asString() != f.asString().toUpper())
                f.setAsString(f.asString().toUpper());
        };
    // The receivable follows the cash and the allowance at once.
    for (const char* name : {"NOW_PAY", "TOTAL_DISCOUNT"})
        if (Field* f = masterField(name))
            f->onChange = [this](Field&) { CalcBillTotal(); };
    // Typed amounts of the totals are stored as they show, so the totals add up as stored.
    for (const char* name : {"NOW_PAY", "TOTAL_DISCOUNT", "TOTAL_DISTAX"})
        if (Field* f = masterField(name))
            data::roundAsWritten(*f, totalsRounding());
}

QString TFormDocument::moneyFormat() const
{
    // Costs and margins are home money, a dollar document's too: the firm's own decimals.
    return core::decimalsFormat(currentSettings(m_kind.settings).totalDecimals);
}

std::function<double(double)> TFormDocument::totalsRounding() const
{
    return [this](double v) { return core::RoundNum(v, settings().totalDecimals); };
}

void TFormDocument::bindLineFields()
{
    L("TEMPPRODID")->onValidate = [this](Field& f) { CDS_DataSubTEMPPRODIDValidate(f); };
    L("TEMPPRODID")->onChange = [this](Field& f) {
        if (m_chosenProduct.isEmpty())
            return;
        m_byProductId = true;
        f.setAsString(std::exchange(m_chosenProduct, QString()));
    };
    // The arithmetic reads the value being set, so it runs once the field holds it.
    for (const QString& name : m_kind.amountFields)
        if (Field* f = CDS_DataSub->findField(name))
            f->onChange = [this](Field&) {
                if (m_enteringLine)
                    return;
                CalcDetailRow();
                // The footer follows the line being typed, not only the lines posted.
                CalcBillTotal();
            };
    // Purchase prices are costs and show the cost decimals; so do the values of goods on loan.
    const QString priceFormat =
        m_kind.price == PriceSource::Sale && !m_kind.costDecimalPrices ? core::sPriceFormat : core::sCostFormat;
    // A foreign document's prices and amounts keep the cents its lines are worked out and stored with.
    for (const char* name : {"B_PRICE", "V_PRICE", "AMT"})
        if (Field* f = lineField(name)) {
            f->setDisplayFormat(priceFormat);
            const bool amount = qstrcmp(name, "AMT") == 0;
            // A trade line's amount is worked out at the totals' decimals and shows at them,
            // whatever the decimals of the prices it comes from.
            const bool atTotals =
                amount && (m_kind.price == PriceSource::Sale || m_kind.price == PriceSource::Purchase);
            f->setOnGetText([this, amount, atTotals](Field& field, bool display) {
                if (!display || field.isNull())
                    return field.asString();
                if (!inForeignMoney() && !atTotals)
                    return field.displayFormat().isEmpty()
                               ? field.asString()
                               : platform::formatFloat(field.displayFormat(), field.asFloat());
                const DocumentSettings s = settings();
                return platform::formatFloat(core::decimalsFormat(amount ? s.totalDecimals : s.priceDecimals),
                                             field.asFloat());
            });
        }
    if (Field* cost = lineField("STD_COST"))
        cost->setOnGetText([this](Field& f, bool) {
            return settings().costVisible ? QString::number(f.asFloat(), 'f', 2) : QStringLiteral("XXX");
        });
    // A margin or a profit beside its price tells the cost as well. The margin is a percent; the
    // profit and cost are money.
    for (const char* name : {"PRFS", "STD_PROFIT", "T_COST", "T_PROFIT"})
        if (Field* f = lineField(name))
            f->setOnGetText([this, percent = qstrcmp(name, "PRFS") == 0](Field& field, bool display) {
                if (!settings().costVisible)
                    return QStringLiteral("XXX");
                if (!display || field.isNull())
                    return field.asString();
                return platform::formatFloat(percent ? QStringLiteral("#,##0.00") : moneyFormat(), field.asFloat());
            });
    hideCostFigures(*CDS_DataSub);
}

void TFormDocument::captionLineSearch()
{
    // The lines' columns under the captions the lines page gives them, or the header's; a column that
    // neither names, nor the lists' shared captions, means nothing to a person and stays out of sight.
    for (data::Field* f : m_lineSearch->fields()) {
        const auto column = std::find_if(m_kind.lineGrid.begin(), m_kind.lineGrid.end(),
                                         [&](const LineColumn& c) { return c.field == f->fieldName(); });
        QString caption = column != m_kind.lineGrid.end() ? column->caption : listCaption(f->fieldName());
        if (caption.isEmpty() || caption == f->fieldName())
            caption = core::sharedCaption(f->fieldName());
        f->setDisplayLabel(caption.isEmpty() ? f->fieldName() : caption);
        f->setVisible(!caption.isEmpty());
    }
}

void TFormDocument::hideCostFigures(data::ClientDataSet& set) const
{
    // A kind priced at cost hides its price and amount figures from a clerk without the cost right;
    // the figures are still worked out and stored as the program finds them.
    if (!settings().costVisible && !m_kind.costFigures().isEmpty())
        core::maskCosts(set, m_kind.costFigures());
}

// --- form events -------------------------------------------------------------------------------------

QString TFormDocument::listCaption(const QString& field) const
{
    return masterCaption(field, m_kind.party);
}

void TFormDocument::FormCreate()
{
    // The condition names are read before the first document shows, so that its box names it.
    if (m_kind.masterColumns.contains(QStringLiteral("PRICE_NO")))
        priceConditionBox->setList(CDS_PriceItem, QStringLiteral("PRICE_NO"), QStringLiteral("PRICE_NAME"));
    TFormBillBase::FormCreate();
}

void TFormDocument::FormShow()
{
    TFormBillBase::FormShow();
    const bool cash = m_kind.cashTotals && os::markerExists(QStringLiteral("fs.txt"));
    tradeTotals->setVisible(!cash);
    cashRegisterTotals->setVisible(cash);
    if (m_kind.party == PartySide::Supplier && m_projectRow) {
        // The project boxes stay out of the buyer's way until the firm keeps projects.
        const bool projects = !core::TableIsEmpty(connection(), QStringLiteral("PROJ_ITEM"));
        for (int column : {2, 3})
            if (QLayoutItem* item = HeaderLayout->itemAtPosition(3, column))
                item->widget()->setVisible(projects);
    }
    if (Ed_Point) {
        Ed_Point->setVisible(settings().pointOpen);
        m_pointLabel->setVisible(settings().pointOpen);
    }
    setEnterOrder(headerEnterOrder());
}

QList<QWidget*> TFormDocument::headerEnterOrder()
{
    // After the party the clerk goes straight to the lines, and from them on to the totals below;
    // from there round to the header's other boxes as they read, the source boxes first, whose last
    // goes on to the lines again.
    const QList<QWidget*> fastWay{DBEditBillDate, partyBox, linesGrid};
    QList<QWidget*> order = fastWay;
    order << controlsInReadingOrder(PanelTotals->layout());
    for (QWidget* w : controlsInReadingOrder(HeaderLayout))
        if (!fastWay.contains(w))
            order << w;
    return order << linesGrid;
}

void TFormDocument::SBtnQueryClick()
{
    core::TFormDataClass::SBtnSearchClick();
    // The dialog starts on the current document's lines and searches them all. Its data set lives
    // with the form: the dialog frees itself only after this handler.
    if (!m_lineSearch) {
        m_lineSearch = pickList(this, connection(),
                                QStringLiteral("SELECT %1 FROM %2 WHERE MASTERBILLID = :M")
                                    .arg(m_kind.lineColumns.join(QLatin1Char(',')), m_kind.detailTable()));
        m_lineSearchSource = new data::DataSource(this);
        m_lineSearchSource->setDataSet(m_lineSearch);
    }
    m_lineSearch->close();
    m_lineSearch->setParam(QStringLiteral("M"), CDS_DataMaster->isEmpty() ? QString() : M("MASTERBILLID")->asString());
    m_lineSearch->open();
    captionLineSearch();
    hideCostFigures(*m_lineSearch);
    core::TFormSearchData* search = core::TFormSearchData::init(this);
    search->setConnection(&connection());
    if (!search->SHOW(core::SearchRequest::ofList(m_kind.detailTable(), *m_lineSearch, {QStringLiteral("MASTERBILLID")},
                                                  m_lineSearchSource)))
        return;
    QStringList picked = search->pickedValues(QStringLiteral("MASTERBILLID"));
    picked.removeDuplicates();
    const QString current = search->GetValue(QStringLiteral("MASTERBILLID")).toString();
    if (picked.size() > 1)
        openBrowseKeys(picked);
    // A document the list does not hold brings the whole list back.
    if (!current.isEmpty() && !CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), current)) {
        openBrowseList({}, {}, QStringLiteral("MASTERBILLID"));
        CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), current);
    }
}

// --- master ------------------------------------------------------------------------------------------

void TFormDocument::CDS_DataMasterAfterOpen()
{
    bindMasterFields();
    if (DBEditIniDate)
        // A period never ends before it starts: a later start carries the end along.
        M("INI_DATE")->onChange = [this](data::Field& start) {
            if (M("END_DATE")->asString() < start.asString())
                M("END_DATE")->setAsString(start.asString());
        };
    TFormBillBase::CDS_DataMasterAfterOpen();
}

void TFormDocument::CDS_DataMasterAfterScroll()
{
    TFormBillBase::CDS_DataMasterAfterScroll();
    if (CDS_DataMaster->isEmpty())
        return;
    CalcBillProfit();
    showPoints(true);
}

void TFormDocument::CDS_DataMasterNewRecord()
{
    TFormBillBase::CDS_DataMasterNewRecord();
    // Kinds differ in a few master columns; each default goes where the kind has the column.
    if (Field* f = CDS_DataMaster->findField(QStringLiteral("MANAGER_USER")))
        f->setAsString(core::sLoginUser_id);
    if (Field* f = CDS_DataMaster->findField(QStringLiteral("CLOSED_YN")))
        f->setAsString(QStringLiteral("N"));
    if (Field* f = taxField())
        f->setAsString(QStringLiteral("0"));
    if (DBEditIniDate) {
        M("INI_DATE")->setAsString(today());
        M("END_DATE")->setAsString(today());
    }
    for (const char* name :
         {"TOTAL_NETAMT", "TOTAL_TAXAMT", "TOTAL_TOTAMT", "TOTAL_DISCOUNT", "TOTAL_DISTAX", "TOTAL_MONEY", "NOW_PAY",
          "PAYED_AMT", "TOTAL_SURPLUS", "SURPLUS", "TOTAL_PLUS", "TOTAL_GAMT"})
        if (Field* f = CDS_DataMaster->findField(QLatin1String(name)))
            f->setAsFloat(0);
    // Defaults from the settings pass their own checks when they name something that exists; a
    // database that fails the check ends the new record, which would be stored at a rate of 0.
    ui::fillDefault([&] {
        const QString money = m_kind.settings == SettingsSide::Sale ? core::sSal_money_id : core::sIn_money_id;
        if (Field* f = masterField("MONEY_ID"); f && !money.isEmpty())
            f->setAsString(money);
    });
    // The default store is the one goods leave from.
    ui::fillDefault([&] {
        if (!core::sMain_stockid.isEmpty() && !m_kind.storeColumns.isEmpty())
            M(m_kind.storeColumns.value(0).toLatin1().constData())->setAsString(core::sMain_stockid);
    });
}

void TFormDocument::CDS_DataMasterAfterInsert()
{
    // A new document reads its customer's price facts afresh.
    m_customerFacts.reset();
    if (m_plusLink)
        m_plusLink->startEmpty();
    Ed_Profit->clear();
    TFormBillBase::CDS_DataMasterAfterInsert();
}

void TFormDocument::CDS_DataMasterBeforeEdit()
{
    TFormBillBase::CDS_DataMasterBeforeEdit();
    refuseApprovedKitOrders();
    // The customer's price facts may have changed since the document was made or last edited.
    m_customerFacts.reset();
    DBEditBillId->setReadOnly(true);
}

void TFormDocument::CheckDeletable(const QString&)
{
    refuseApprovedKitOrders();
}

void TFormDocument::refuseApprovedKitOrders()
{
    const DocumentKind* orders = kitOrderKind();
    if (!orders || CDS_DataMaster->state() == DataSetState::Insert)
        return;
    const QString refusal = approvedOrderRefusal(connection(), *orders, m_kind.kindCode, M("MASTERBILLID")->asString());
    if (!refusal.isEmpty())
        refuse(refusal);
}

bool TFormDocument::lineLeftBlank() const
{
    for (const char* name : {"TEMPPRODID", "PROD_ID", "V_NAME", "REMARK"})
        if (const Field* f = CDS_DataSub->findField(QLatin1String(name)); f && !f->asString().trimmed().isEmpty())
            return false;
    // The discount starts at 100 on every new line.
    for (const QString& name : m_kind.amountFields)
        if (name != QLatin1String("U_DIS"))
            if (const Field* f = CDS_DataSub->findField(name); f && f->asFloat() != 0)
                return false;
    return true;
}

void TFormDocument::refuseEmptyDocument()
{
    // Checked before a number is drawn: a document without its party, or without anything on it,
    // is no document.
    if (m_kind.party != PartySide::None && partyField()->asString().trimmed().isEmpty()) {
        partyBox->setFocus();
        ui::refuse(m_kind.party == PartySide::Supplier ? QStringLiteral("廠商代號不可空白..!")
                                                       : QStringLiteral("客戶代號不可空白..!"));
    }
    // A stored document emptied line by line may be saved as it is; a new one must hold something.
    if (m_kind.party != PartySide::None || CDS_DataMaster->state() != DataSetState::Insert)
        return;
    bool anyLine = false;
    data::forEachRow(*CDS_DataSub, [&] { anyLine = anyLine || !lineLeftBlank(); });
    if (!anyLine)
        ui::refuse(QStringLiteral("單據明細不可空白..!"));
}

void TFormDocument::stampLines()
{
    const QScopedValueRollback<bool> stamping(m_stamping, true);
    m_stampRate = moneyRate();
    TFormBillBase::stampLines();
    if (m_kind.hasPlusRows && CDS_DataPlus->active()) {
        // A row left as it was started (the one Enter or Down adds at the end) is no part of the document.
        for (int i = CDS_DataPlus->recordCount(); i >= 1; --i) {
            CDS_DataPlus->setRecNo(i);
            if (formparts::addDeductRowLeftBlank(*CDS_DataPlus))
                CDS_DataPlus->deleteRecord();
        }
        Field* plusKey = CDS_DataPlus->fieldByName(QStringLiteral("KEYINTIME"));
        const QStringList plusRenumbered = lineKeysInOrder(*CDS_DataPlus);
        int row = 0;
        data::forEachRow(*CDS_DataPlus, [&] {
            CDS_DataPlus->edit();
            if (plusKey->asString() != plusRenumbered.at(row))
                plusKey->setAsString(plusRenumbered.at(row));
            ++row;
            CDS_DataPlus->fieldByName(QStringLiteral("MASTERBILLID"))->setValue(M("MASTERBILLID")->value());
            CDS_DataPlus->post();
        });
    }
}

void TFormDocument::stampLine()
{
    TFormBillBase::stampLine();
    QStringList shared = {"EMPLOYEE_ID", "ACC_DATE", "SOURCE_TYPE", "SOURCE_ID", "MONEY_ID", "INI_DATE", "END_DATE"};
    shared << m_kind.storeColumns;
    for (const QString& name : shared) {
        // A line carries what its kind's header has of these (a quotation's validity period too).
        Field* f = CDS_DataSub->findField(name);
        const Field* from = CDS_DataMaster->findField(name);
        if (f && from)
            f->setValue(from->value());
    }
    if (const Field* tax = taxField())
        setIfText(lineField("TAX_FLAG"), tax->asString());
    if (const QString party = m_kind.partyIdColumn(); !party.isEmpty()) {
        CDS_DataSub->fieldByName(party)->setValue(CDS_DataMaster->fieldByName(party)->value());
        const QString partyAccount = m_kind.partyAccountColumn();
        const Field* account = CDS_DataMaster->findField(partyAccount);
        if (Field* f = CDS_DataSub->findField(partyAccount); f && account)
            f->setValue(account->value());
    }
    L("MONEY_RATE")->setAsFloat(m_stampRate);
    L("CHG_USER")->setAsString(core::sLoginUser_id);
    L("CHG_HOST")->setAsString(core::MorvaneDataMod->LocalIP());
    L("CHG_DATETIME")->setAsString(nowStamp());
}

void TFormDocument::postOpenRows()
{
    TFormBillBase::postOpenRows();
    if (CDS_DataPlus->active() && CDS_DataPlus->isEditing())
        CDS_DataPlus->checkBrowseMode();
}

void TFormDocument::CDS_DataMasterBeforePost()
{
    // Approved since the edit began.
    refuseApprovedKitOrders();
    TFormBillBase::CDS_DataMasterBeforePost();
    CalcBillProfit();
}

void TFormDocument::saveDocument()
{
    DocumentRows rows{
        m_kind,          *CDS_DataMaster, *CDS_DataSub, m_kind.hasPlusRows ? CDS_DataPlus : nullptr, Edit_Agree->text(),
        CalcBillProfit()};
    rows.companions = [this](db::Connection&) { saveCompanions(M("MASTERBILLID")->asString()); };
    rows.companionRows = [this](db::Connection&, MovedRows& moved) {
        companionRows(M("MASTERBILLID")->asString(), moved);
    };
    rows.isNew = CDS_DataMaster->rowStatus() == data::RowStatus::Inserted;
    SaveBill(connection(), rows, settings());
}

void TFormDocument::showStored()
{
    if (CDS_DataPlus->active())
        CDS_DataPlus->mergeChangeLog();
    TFormBillBase::showStored();
    // The save wrote the document's own point row.
    showPoints(true);
    // The document is stored whatever becomes of its orders: a failed order is told as such, never
    // as a save that did not happen, or the clerk enters the document twice.
    if (m_kind.kitOrders) {
        try {
            KitOrdersHandOff();
        } catch (const platform::SilentAbort&) {
        } catch (...) {
            ui::showWarning(QStringLiteral("資料已存檔，但%1單未能產生:\n").arg(m_kind.kitOrders->name) +
                            ui::exceptionMessage(std::current_exception()));
        }
    }
}

void TFormDocument::KitOrdersHandOff()
{
    const QString number = M("MASTERBILLID")->asString();
    // Free kits come back too and are taken apart with the others.
    const QList<KitLine> kits = storedKitLines(connection(), m_kind, number);
    if (kits.isEmpty())
        return;
    std::unique_ptr<ui::Form> form(ui::createFormByClassName(m_kind.kitOrderForm, this));
    auto* orders = qobject_cast<TFormWorkOrder*>(form.get());
    if (!orders)
        throw platform::Error(m_kind.kitOrderForm + QStringLiteral(" is no work order"));
    // Opened as its menu item would open it, so its rights and kind code are the order's own.
    orders->setCaption(QStringLiteral("app=") + m_kind.kitOrders->menuTitle);
    orders->afterOpening();
    orders->sMainFlag = m_kind.kitOrders->kindCode;
    for (const KitLine& kit : kits)
        orders->orderFromKitLine(m_kind.kindCode, number, kit);
}

void TFormDocument::saveCompanions(const QString&) {}

void TFormDocument::CDS_DataMasterAfterCancel()
{
    if (m_plusLink)
        m_plusLink->reopen();
    TFormBillBase::CDS_DataMasterAfterCancel();
}

void TFormDocument::masterChanged()
{
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty() || !core::MorvaneDataMod)
        return;
    const Field* projectField = masterField("PROJ_ID");
    const QString project = projectField ? projectField->asString() : QString();
    // Asked when the project changes, not at every change of the header: the totals change at
    // every line.
    if (!m_shownProject || *m_shownProject != project) {
        m_shownProject = project;
        Ed_Proj_Name->setText(project.isEmpty() ? QString() : core::MorvaneDataMod->GetProjName(project));
    }
    showPoints(false);
}

void TFormDocument::showPoints(bool again)
{
    if (!Ed_Point)
        return;
    if (!settings().pointOpen || !CDS_DataMaster->active() || CDS_DataMaster->isEmpty()) {
        if (!Ed_Point->text().isEmpty())
            Ed_Point->clear();
        return;
    }
    const QString customer = M("CUST_CORP_ID")->asString();
    // Asked again when the document or its customer changes, not at every keystroke of the header.
    if (!again && customer == Ed_Point->property("customer").toString() && !Ed_Point->text().isEmpty())
        return;
    Ed_Point->setProperty("customer", customer);
    Ed_Point->setText(customer.isEmpty() ? QString() : QString::number(pointBalance(customer), 'f', 0));
}

double TFormDocument::pointBalance(const QString& customer)
{
    return connection()
        .scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(I_POINT, 0) - COALESCE(U_POINT, 0)), 0) FROM %1 "
                               "WHERE CUST_CORP_ID = ?")
                    .arg(m_kind.pointTable()),
                {customer})
        .toDouble();
}

// --- master field checks -------------------------------------------------------------------------------

void TFormDocument::PartyValidate(Field& field)
{
    const QString code = field.asString();
    const bool supplier = m_kind.party == PartySide::Supplier;
    const db::StatementCache::Use use = statements().use(
        supplier ? QStringLiteral("SELECT CORP_ID,CORP_NAME,TAX_FLAG,PRICE_NO,EMPLOYEE_ID FROM SUPPLIER "
                                  "WHERE CORP_ID = ?")
                 : QStringLiteral("SELECT CORP_ID,CORP_NAME,TAX_FLAG,PRICE_NO,EMPLOYEE_ID,PARANT_CORP,"
                                  "PAYMENT_CLASSID FROM CUSTOMER WHERE CORP_ID = ?"));
    db::Query& q = *use;
    q.bind(0, code);
    q.open();
    if (!q.next())
        refuse(supplier                ? QStringLiteral("廠商代號錯誤..!")
               : m_kind.codeInMessages ? code + QStringLiteral("客戶代號錯誤..!")
                                       : QStringLiteral("客戶代號錯誤..!"));
    if (!supplier) {
        if (Field* f = masterField("CUST_CORP_IDAC"))
            f->setAsString(q.asString(QStringLiteral("PARANT_CORP")));
        if (Field* f = masterField("PAYMENT_CLASSID"))
            f->setAsString(q.asString(QStringLiteral("PAYMENT_CLASSID")));
    }
    CDS_DataMaster->fieldByName(m_kind.partyNameColumn())->setAsString(q.asString(QStringLiteral("CORP_NAME")));
    if (Field* tax = taxField())
        tax->setAsString(QString::number(q.asInteger(QStringLiteral("TAX_FLAG"), 0)));
    if (Field* f = masterField("PRICE_NO"))
        f->setAsInteger(q.isNull(QStringLiteral("PRICE_NO")) ? 1 : q.asInteger(QStringLiteral("PRICE_NO"), 1));
    const QString employee = q.asString(QStringLiteral("EMPLOYEE_ID")).trimmed();
    M("EMPLOYEE_ID")->setAsString(employee.isEmpty() ? core::sLoginUser_id : employee);
    CalcBillTotal();
}

QList<TFormBill::HeaderCheck> TFormDocument::headerChecks() const
{
    return {employeeCheck(),
            moneyCheck(),
            {QStringLiteral("STOCK_ID"),
             QStringLiteral("SELECT FIRST 1 STOCK_NAME FROM STOCK_ITEM WHERE STOCK_ID = ?"),
             QStringLiteral("分倉代號錯誤!"),
             {QStringLiteral("STOCK_NAME")}},
            {QStringLiteral("PAYMENT_CLASSID"),
             QStringLiteral("SELECT FIRST 1 PAYMENT_CLASSNAME FROM PAYMENT_CLASS WHERE PAYMENT_CLASSID = ?"),
             QStringLiteral("條件代號錯誤..!"),
             {QStringLiteral("PAYMENT_CLASSNAME")},
             true}};
}

void TFormDocument::ProjectValidate(Field& field)
{
    if (field.asString().trimmed().isEmpty())
        return;
    const db::StatementCache::Use use =
        statements().use(QStringLiteral("SELECT INI_DATE,END_DATE FROM PROJ_ITEM WHERE PROJ_ID = ?"));
    db::Query& q = *use;
    q.bind(0, field.asString());
    q.open();
    // A project that does not exist is refused as the header's other codes are.
    if (!q.next())
        ui::refuse(QStringLiteral("專案代號錯誤..!"));
    const QString from = q.asString(0).trimmed();
    const QString to = q.asString(1).trimmed();
    if (from.size() != 10 || to.size() != 10)
        return;
    const QString date = M("BILL_DATE")->asString();
    if (date < from || date > to)
        ui::refuse(QStringLiteral("單據日期不再專案日期範圍內!"));
}

void TFormDocument::BillDateValidate(Field& field)
{
    Field* accDate = masterField("ACC_DATE");
    if (accDate && (CDS_DataMaster->state() == DataSetState::Insert || accDate->asString().isEmpty()))
        accDate->setAsString(field.asString());
}

void TFormDocument::InvoiceNumValidate(Field& field)
{
    const QString number = field.asString().toUpper();
    if (number.isEmpty() || !m_kind.checksInvoiceNumber)
        return;
    if (!core::TMorvaneDataMod::InvoiceNumCheck(number))
        ui::refuse(QStringLiteral("發票號碼格式異常"));
    db::Query q(connection(),
                QStringLiteral("SELECT MASTERBILLID FROM %1 WHERE INVOICE_NUM = ?").arg(m_kind.masterTable()));
    q.bind(0, number);
    q.open();
    const QString self = M("MASTERBILLID")->asString();
    while (q.next())
        if (q.asString(0) != self) {
            ui::showWarning(QStringLiteral("發票號碼已輸入於") + m_kind.name + QStringLiteral("號") + q.asString(0));
            break;
        }
}

void TFormDocument::NowPayValidate(Field& field)
{
    const Field* gAmt = CDS_DataMaster->findField(QStringLiteral("TOTAL_GAMT"));
    const QString refusal = nowPayRefusal(field.asFloat(), M("PAYED_AMT")->asFloat(), M("TOTAL_MONEY")->asFloat(),
                                          gAmt ? gAmt->asFloat() : 0, m_kind.returnsValue);
    if (!refusal.isEmpty())
        ui::refuse(refusal);
}

// --- approval and copy ----------------------------------------------------------------------------------

void TFormDocument::SBtnCopyClick()
{
    if (!m_kind.copies)
        return;
    if (CDS_DataMaster->state() != DataSetState::Browse) {
        if (m_kind.copyWarnsWhileEditing)
            ui::showWarning(QStringLiteral("資料正在編輯中.."));
        return;
    }
    if (CDS_DataMaster->isEmpty())
        return;
    const QString partyColumn = m_kind.partyIdColumn();
    QStringList copied = m_kind.copiedColumns;
    // The party first: its own defaults come before what the copy takes over.
    if (!partyColumn.isEmpty())
        copied.prepend(partyColumn);
    for (const char* column : {"NOTE", "PRICE_NO"})
        if (masterField(column))
            copied << QLatin1String(column);
    QVariantList copiedValues;
    for (const QString& column : copied)
        copiedValues << CDS_DataMaster->fieldByName(column)->value();
    struct Line {
        QString code;
        QVariant qty, give, price, dis;
    };
    std::vector<Line> snapshot;
    data::forEachRow(*CDS_DataSub, [&] {
        snapshot.push_back({L("TEMPPRODID")->asString(), L("V_QTY")->value(),
                            lineField("V_GIVE_QTY") ? L("V_GIVE_QTY")->value() : QVariant(), L("B_PRICE")->value(),
                            L("U_DIS")->value()});
    });
    CDS_DataMaster->append();
    for (qsizetype i = 0; i < copied.size(); ++i)
        CDS_DataMaster->fieldByName(copied[i])->setValue(copiedValues[i]);
    for (const Line& line : snapshot) {
        CDS_DataSub->append();
        L("TEMPPRODID")->setAsString(line.code);
        L("V_QTY")->setValue(line.qty);
        if (Field* f = lineField("V_GIVE_QTY"))
            f->setValue(line.give);
        L("B_PRICE")->setValue(line.price);
        L("U_DIS")->setValue(line.dis);
        CDS_DataSub->post();
    }
    showEditPage();
}

// --- lines -----------------------------------------------------------------------------------------------

void TFormDocument::CDS_DataSubBeforeInsert()
{
    CDS_DataSubBeforeChange();
    if (m_kind.party != PartySide::None && partyField()->asString().trimmed().isEmpty()) {
        ui::showWarning(m_kind.party == PartySide::Supplier ? QStringLiteral("廠商代號不可空白..!")
                                                            : QStringLiteral("客戶代號不可空白..!"));
        partyBox->setFocus();
        throw platform::SilentAbort();
    }
}

void TFormDocument::CDS_DataSubNewRecord()
{
    // The header's values, the discount and the rate are in the new line already (keepNewLineValues).
    entryField(LineEntryCache::EntryKeyTime, "KEYINTIME")->setAsString(keyInTime(platform::wallClock()));
}

quint64 TFormDocument::headerHeard() const
{
    // The header's changes are heard through its data source, unless its events wait or go nowhere.
    const bool heard = masterSource->dataSet() == CDS_DataMaster && masterSource->enabled() &&
                       !CDS_DataMaster->controlsDisabled() && CDS_DataMaster->active();
    return heard ? m_entry.headerChanges() : 0;
}

void TFormDocument::keepNewLineValues()
{
    m_entry.keepNewLineValues(*CDS_DataSub, *CDS_DataMaster, m_kind, headerHeard());
}

void TFormDocument::CDS_DataSubTEMPPRODIDValidate(Field& field)
{
    const QString code = field.asString().trimmed();
    if (code.isEmpty())
        return;
    const int mode = codeModeBox->currentIndex();
    core::iProdCodeKind = mode;
    m_calculating = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_calculating};

    // A product the user chose among those sharing a barcode comes back as its own code.
    const bool chosen = std::exchange(m_byProductId, false);
    if (!chosen && sharedBarcodeChoice(code, mode))
        return;
    static const core::ProductCodeKind kinds[] = {core::ProductCodeKind::Code, core::ProductCodeKind::SecondCode,
                                                  core::ProductCodeKind::Barcode, core::ProductCodeKind::Any};
    m_lineAction.kind = chosen ? core::ProductCodeKind::Code : kinds[mode >= 0 && mode <= 3 ? mode : 3];
    m_lineAction.packs = !chosen && m_kind.packBarcodes;
    if (!m_lineAction.fill(*CDS_DataSub, connection())) {
        ui::showWarning(m_kind.codeInMessages ? QStringLiteral("商品條碼或編號[") + code + QStringLiteral("]錯誤...!")
                                              : QStringLiteral("商品條碼或編號錯誤...!"));
        linesGrid->setFocus();
        throw platform::SilentAbort();
    }
    // The header's currency, which a new line took as its default already.
    if (Field* money = m_entry.lineEntry(*CDS_DataSub, LineEntryCache::EntryMoney))
        if (const Field* header = m_entry.headerEntry(*CDS_DataMaster, LineEntryCache::HeaderMoney);
            header && money->value() != header->value())
            money->setValue(header->value());
    setIfChanged(entryField(LineEntryCache::EntryRate, "MONEY_RATE"), moneyRate());
    // A line entered whole gets its quantity next.
    if (!m_enteringLine)
        entryField(LineEntryCache::EntryQty, "V_QTY")->setAsFloat(1);
    PriceLine();
    m_entry.forgetPrice(); // the price belongs to this look-up only
    m_calculating = false;
    if (!m_enteringLine) {
        CalcDetailRow();
        // The footer counts the line from its code on, not from its first figure typed.
        CalcBillTotal();
    }
}

bool TFormDocument::sharedBarcodeChoice(const QString& code, int mode)
{
    if (!settings().sharedBarcodes || (mode != 2 && mode != 3))
        return false;
    if (!m_sharedBarcode)
        m_sharedBarcode = pickList(this, connection(),
                                   QStringLiteral("select * from product where prod_barcode = :B order by prod_id"),
                                   core::sharedCaptions(QStringLiteral("PRODUCT")));
    m_sharedBarcode->close();
    m_sharedBarcode->setParam(QStringLiteral("B"), code);
    m_sharedBarcode->open();
    if (m_sharedBarcode->recordCount() < 2)
        return false;
    const QString picked = pickOne(*m_sharedBarcode, QStringLiteral("PRODUCT"), {QStringLiteral("PROD_ID")},
                                   QStringLiteral("PROD_ID"), true);
    if (picked.isEmpty())
        return false;
    // The typed barcode is stored first; its change then puts the chosen product's code in.
    m_chosenProduct = picked;
    return true;
}

pricing::SalePrice TFormDocument::salePrice(const QString& party, const QString& code, int level, const QString& date)
{
    if (std::optional<pricing::SalePrice> kept = m_entry.takePrice(party, code, level, date))
        return *kept;
    return m_prices->salePrice(customerFacts(party), code, level, date);
}

const pricing::CustomerFacts& TFormDocument::customerFacts(const QString& party)
{
    if (!m_customerFacts || m_customerFacts->custId != party)
        m_customerFacts = m_prices->customer(party);
    return *m_customerFacts;
}

void TFormDocument::PriceLine()
{
    const QString code = entryField(LineEntryCache::EntryCode, "TEMPPRODID")->asString().trimmed();
    if (m_kind.price == PriceSource::Sale) {
        const pricing::SalePrice p = salePrice(partyField()->asString(), code, priceLevel(), billDate());
        const std::vector<Field*>& f = m_entry.linePrices.of(*CDS_DataSub);
        using E = LineEntryCache;
        (f[E::PricePrice] ? f[E::PricePrice] : L("B_PRICE"))->setAsFloat(documentPrice(p));
        (f[E::PriceDiscount] ? f[E::PriceDiscount] : L("U_DIS"))->setAsFloat(p.uDis.value_or(0));
        (f[E::PriceCost] ? f[E::PriceCost] : L("STD_COST"))->setAsFloat(p.lastCost.value_or(0));
        // Loan lines keep none of the look-up's informational columns.
        if (f[E::PriceNowQty])
            f[E::PriceNowQty]->setAsFloat(p.nowQty.value_or(0));
        if (f[E::PriceFirst])
            f[E::PriceFirst]->setAsString(p.frYn.value_or(QString()));
        if (f[E::PriceSpecial])
            f[E::PriceSpecial]->setAsString(p.msYn.value_or(QString()));
    } else if (m_kind.price == PriceSource::Purchase && !m_kind.offerPrices) {
        const pricing::InPrice p = m_prices->inPrice(CDS_DataMaster->fieldByName(m_kind.partyIdColumn())->asString(),
                                                     code, M("PRICE_NO")->asInteger());
        L("B_PRICE")->setAsFloat(documentPrice(p.bPrice.value_or(0)));
    } else if (m_kind.price == PriceSource::Purchase) {
        if (!m_purchasePrices)
            m_purchasePrices = std::make_unique<pricing::PurchasePriceChain>(connection(), *m_prices);
        pricing::PurchaseLine line;
        line.suppId = CDS_DataMaster->fieldByName(m_kind.partyIdColumn())->asString();
        line.code = code;
        line.prodId = L("PROD_ID")->asString();
        line.packQty = L("PACK_QTY")->isNull() ? 1 : L("PACK_QTY")->asFloat();
        line.priceRule = priceLevel();
        line.date = M("BILL_DATE")->asString();
        const int inquiry = core::RuleSettings::current().inquiryPrice;
        const pricing::PurchaseQuote q =
            m_purchasePrices->quote(line, inquiry == 1   ? pricing::InquiryLookup::AnySupplier
                                          : inquiry == 2 ? pricing::InquiryLookup::Off
                                                         : pricing::InquiryLookup::BySupplier);
        L("B_PRICE")->setAsFloat(documentPrice(q.bPrice, q.moneyId, q.moneyRate));
        L("U_DIS")->setAsFloat(q.uDis);
    } else if (m_kind.price == PriceSource::Cost) {
        // The document's own cost rule decides which cost prices it.
        const pricing::CostPrice p = m_prices->costPrice(code, M("PRICE_NO")->asInteger());
        L("B_PRICE")->setAsFloat(documentPrice(p.costPrice.value_or(0)));
    }
}

void TFormDocument::CalcDetailRow()
{
    if (m_calculating || !CDS_DataSub->isEditing())
        return;
    m_calculating = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_calculating};
    // A line is worked out at each figure typed and again at its post: where nothing was written
    // to the line or the header since, its figures stand.
    const DocumentSettings s = settings();
    if (m_entry.lineStands(*CDS_DataSub, *CDS_DataMaster, s))
        return;
    using E = LineEntryCache;
    const std::vector<Field*>& f = m_entry.lineInputs.of(*CDS_DataSub);
    const Field* packQty = f[E::InPackQty] ? f[E::InPackQty] : L("PACK_QTY");
    const Field* vQty = f[E::InQty] ? f[E::InQty] : L("V_QTY");
    LineInput in;
    in.packQty = packQty->isNull() ? 1 : packQty->asFloat();
    in.vQty = vQty->asFloat();
    in.vGiveQty = valueOf(f[E::InGiveQty]);
    in.bPrice = valueOf(f[E::InPrice]);
    in.uDis = valueOf(f[E::InDiscount]);
    in.stdCost = valueOf(f[E::InCost]);
    in.gPrice = valueOf(f[E::InSubsidy]);
    in.valueOnly = m_kind.valueLines;
    in.rate = moneyRate();
    const Field* taxFlag = taxField();
    const TaxMode mode = m_entry.taxMode(taxFlag);
    const LineAmounts& a = m_entry.amounts(in, mode, s);
    const double values[] = {a.qty,    a.giveQty,   a.vPrice, a.amt,     a.taxAmt, a.netPrice, a.totPrice,
                             a.totAmt, a.stdProfit, a.prfs,   a.grPrice, a.gAmt,   a.grAmt};
    const std::vector<Field*>& out = m_entry.lineOutputs.of(*CDS_DataSub);
    // A kind without a tax mode keeps its lines' tax columns as they are; PRFS is a sale's margin.
    const bool taxed = taxFlag != nullptr;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i == E::OutMargin && m_kind.price != PriceSource::Sale)
            continue;
        if (!taxed && i >= E::OutTax && i <= E::OutTaxedAmount)
            continue;
        setIfChanged(out[i], values[i]);
    }
    // A supplier-side line's margin is against the suggested price of one single unit, so a pack
    // line compares the price of one of its units; an allowance compares its amount. The suggested
    // price is local money, the line's price the document's.
    if (m_kind.party == PartySide::Supplier && m_kind.margins)
        if (const std::optional<double> margin =
                saleMargin(L("SALE_PRICE")->asFloat(),
                           (in.packQty != 0 ? a.vPrice / in.packQty : a.vPrice) * core::localRate(in.rate)))
            L("PRFS")->setAsFloat(*margin);
    m_entry.lineWorkedOut(*CDS_DataSub, *CDS_DataMaster);
}

void TFormDocument::CDS_DataSubBeforePost()
{
    CalcDetailRow();
}

void TFormDocument::CDS_DataSubCalcFields()
{
    using E = LineEntryCache;
    const std::vector<Field*>& f = m_entry.lineShown.of(*CDS_DataSub);
    (f[E::ShownRecNo] ? f[E::ShownRecNo] : L("RECNO"))->setAsInteger(CDS_DataSub->recNo());
    const Field* salePrice = f[E::ShownSalePrice] ? f[E::ShownSalePrice] : L("SALE_PRICE");
    (f[E::ShownDiscountRate] ? f[E::ShownDiscountRate] : L("DISCOUNT_RATE"))
        ->setAsFloat(discountRate((f[E::ShownAmount] ? f[E::ShownAmount] : L("V_PRICE"))->asFloat(),
                                  salePrice->isNull(), salePrice->asFloat()));
}

QColor TFormDocument::lineColor()
{
    using E = LineEntryCache;
    const std::vector<Field*>& f = m_entry.lineShown.of(*CDS_DataSub);
    const Field* cost = f[E::ShownCost];
    // The cost is local money, the price the document's.
    if (cost && !(f[E::ShownCode] ? f[E::ShownCode] : L("TEMPPRODID"))->asString().isEmpty() &&
        cost->asFloat() >=
            (f[E::ShownAmount] ? f[E::ShownAmount] : L("V_PRICE"))->asFloat() * core::localRate(moneyRate()))
        return QColor(Qt::red);
    if (const Field* first = f[E::ShownFirst]; first && first->asString() == QLatin1String("Y"))
        return QColor(Qt::blue);
    return {};
}

bool TFormDocument::isWorkedOutTotal(const Field& field)
{
    return m_entry.isWorkedOutTotal(*CDS_DataMaster, field);
}

void TFormDocument::CalcBillTotal()
{
    // While a new master takes its defaults the lines of the document shown before are still
    // loaded; its totals are the zeros it starts with.
    if (!CDS_DataMaster->isEditing() || m_defaulting)
        return;
    // The lines' sums are kept by the set as lines change, so a line costs the same at the end of a
    // long document as at its start.
    const std::vector<Field*>& lines = m_entry.lineSums.of(*CDS_DataSub);
    const auto sum = [this](const Field* f) { return f ? CDS_DataSub->sum(*f) : 0.0; };
    using E = LineEntryCache;
    const Field* amt = lines[E::SumSubtotal] ? lines[E::SumSubtotal] : L("AMT");
    TotalsInput in;
    in.sumAmt = sum(amt);
    in.sumGAmt = sum(lines[E::SumSubsidy]);
    const double profit = sum(lines[E::SumProfit]);
    // Kinds that total quantities count single units where their lines have them.
    const double sumQty = sum(lines[E::SumQty] ? lines[E::SumQty] : lines[E::SumTypedQty]);
    const std::vector<Field*>& m = m_entry.masterTotals.of(*CDS_DataMaster);
    // Unrounded sums, as the stock documents keep them.
    setIfChanged(m[E::TotalQty], sumQty);
    setIfChanged(m[E::TotalAmount], in.sumAmt);
    // Kinds without add/deduct rows have no TOTAL_PLUS.
    in.totalPlus = valueOf(m[E::TotalPlus]);
    in.totalDiscount = valueOf(m[E::TotalDiscount]);
    in.totalDisTax = valueOf(m[E::TotalDiscountTax]);
    in.nowPay = valueOf(m[E::TotalNowPay]);
    in.payedAmt = valueOf(m[E::TotalPaid]);
    const Field* taxFlag = taxField();
    const DocumentSettings s = settings();
    const Totals t = calcTotals(in, m_entry.taxMode(taxFlag), s, m_kind.returnsValue);
    const double values[] = {t.gAmt, t.net, t.tax, t.total, t.money, t.totalSurplus, t.surplus};
    for (size_t i = 0; i < std::size(values); ++i)
        setIfChanged(m[E::TotalSubsidy + i], values[i]);
    Ed_Profit->setText([profit, visible = s.costVisible, format = moneyFormat()] {
        return visible ? platform::formatFloat(format, profit) : QStringLiteral("***");
    });
}

double TFormDocument::CalcBillProfit()
{
    double profit = 0;
    if (CDS_DataSub->active())
        if (const Field* stdProfit = lineField("STD_PROFIT"))
            profit = CDS_DataSub->sum(*stdProfit);
    Ed_Profit->setEchoMode(settings().costVisible ? QLineEdit::Normal : QLineEdit::Password);
    Ed_Profit->setText(settings().costVisible ? platform::formatFloat(moneyFormat(), profit) : QStringLiteral("***"));
    return profit;
}

void TFormDocument::applyTaxMode()
{
    // Every line is computed again under the new tax mode.
    if (browsing() || !CDS_DataSub->active() || !taxField())
        return;
    data::forEachRow(*CDS_DataSub, [&] {
        CDS_DataSub->edit();
        setIfText(lineField("TAX_FLAG"), taxField()->asString());
        CalcDetailRow();
        CDS_DataSub->post();
    });
    CalcBillTotal();
}

void TFormDocument::enterLine(const QString& code, double qty, const LineValues& values)
{
    // A cell editor's pending text goes into the line it is on first; then the controls hear the
    // new line once, when it is complete, rather than at each of its fields.
    CDS_DataSub->updateRecord();
    const data::ControlsDisabled quiet(*CDS_DataSub);
    CDS_DataSub->append();
    {
        // No one sees the line before it is complete: it is worked out once, from all its figures,
        // rather than at its code and again at each figure given.
        const QScopedValueRollback<bool> entering(m_enteringLine, true);
        // A code cut to the column would name another product.
        entryField(LineEntryCache::EntryCode, "TEMPPRODID")->setEditText(code);
        entryField(LineEntryCache::EntryQty, "V_QTY")->setAsFloat(qty);
        for (const auto& [field, value] : values)
            CDS_DataSub->fieldByName(field)->setValue(value);
    }
    // Before the post, whose checks read the worked-out quantities.
    CalcDetailRow();
    CDS_DataSub->post();
}

bool TFormDocument::takeLine(const QString& code, double qty, const LineValues& values)
{
    const bool taken = ui::guarded([&] { enterLine(code, qty, values); });
    if (!taken && CDS_DataSub->state() == DataSetState::Insert)
        CDS_DataSub->cancel();
    return taken;
}

// --- line commands ---------------------------------------------------------------------------------------

void TFormDocument::SBtnDetailCopyClick()
{
    CDS_DataSubBeforeChange();
    if (CDS_DataSub->isEmpty())
        return;
    if (CDS_DataSub->isEditing())
        CDS_DataSub->post();
    QList<QPair<QString, QVariant>> values;
    for (const Field* f : CDS_DataSub->fields())
        if (!f->isCalculated() && f->fieldName() != QLatin1String("KEYINTIME") &&
            f->fieldName() != QLatin1String("PD_SERNO"))
            values.append({f->fieldName(), f->value()});
    CDS_DataSub->append();
    for (const auto& [name, value] : values)
        CDS_DataSub->fieldByName(name)->setValue(value);
}

void TFormDocument::SBtnProdQOpenClick()
{
    const QString product = CDS_DataSub->active() && !CDS_DataSub->isEmpty() ? L("PROD_ID")->asString() : QString();
    if (product.trimmed().isEmpty())
        return;
    const bool pos = connection()
                         .scalar(QStringLiteral("SELECT FIRST 1 1 FROM SYS_MENU WHERE WINFORMNAME = 'FormProductPos'"))
                         .isValid();
    OpenLinkedForm(pos ? QStringLiteral("TFormProductPos") : QStringLiteral("TFormProduct"),
                   QStringLiteral("28<商品基本資料維護>"), sMainFlag, product, 5);
}

void TFormDocument::openPartyForm()
{
    const QString customer = M("CUST_CORP_ID")->asString();
    if (customer.trimmed().isEmpty())
        return;
    if (!connection()
             .scalar(QStringLiteral("SELECT FIRST 1 1 FROM SYS_MENU WHERE WINFORMNAME = 'FormCustomer'"))
             .isValid())
        return;
    OpenLinkedForm(QStringLiteral("TFormCustomer"), QStringLiteral("27<客戶基本資料維護>"), sMainFlag, customer, 7);
}

// --- add/deduct rows -------------------------------------------------------------------------------------

void TFormDocument::CDS_DataPlusNewRecord()
{
    CDS_DataPlus->fieldByName(QStringLiteral("MASTERBILLID"))->setValue(M("MASTERBILLID")->value());
    CDS_DataPlus->fieldByName(QStringLiteral("KEYINTIME"))->setAsString(keyInTime(QDateTime::currentDateTime()));
    CDS_DataPlus->fieldByName(QStringLiteral("V_PLUS_AMT"))->setAsFloat(0);
    // A row deducts unless marked "+": it shows so from the start, as the footer counts it.
    CDS_DataPlus->fieldByName(QStringLiteral("P_M"))->setAsString(QStringLiteral("-"));
}

void TFormDocument::PlusItemValidate(Field& field)
{
    db::Query q(connection(),
                QStringLiteral("SELECT PLUS_ITEMNAME, P_M, U_RATE, ACCOUNT_ID FROM PLUS_ITEM WHERE PLUS_ITEMID = ?"));
    q.bind(0, field.asString());
    q.open();
    if (!q.next() || q.asString(0).isEmpty())
        return;
    ClientDataSet& p = *CDS_DataPlus;
    const QString sign = q.asString(1).trimmed();
    p.fieldByName(QStringLiteral("P_M"))->setAsString(sign.isEmpty() ? QStringLiteral("-") : sign);
    p.fieldByName(QStringLiteral("PLUS_ITEMNAME"))->setAsString(q.asString(0));
    p.fieldByName(QStringLiteral("U_RATE"))->setAsFloat(q.asFloat(2, 0));
    p.fieldByName(QStringLiteral("ACCOUNT_ID"))->setAsString(q.asString(3));
}

void TFormDocument::PlusRateValidate(Field& field)
{
    Field* amount = CDS_DataPlus->fieldByName(QStringLiteral("V_PLUS_AMT"));
    if (amount->asFloat() == 0)
        amount->setAsFloat(rateAmount(field.asFloat(), M("TOTAL_MONEY")->asFloat()));
}

void TFormDocument::PlusAccountValidate(Field& field)
{
    if (field.asString().isEmpty())
        return;
    db::Query q(connection(), QStringLiteral("SELECT ACCOUNT_NAME FROM ACCOUNTS WHERE ACCOUNT_ID = ?"));
    q.bind(0, field.asString());
    q.open();
    if (!q.next()) {
        ui::showWarning(QStringLiteral("科目代號錯誤..!"));
        DBGridDataPlus->setFocus();
        throw platform::SilentAbort();
    }
    CDS_DataPlus->fieldByName(QStringLiteral("ACCOUNT_NAME"))->setAsString(q.asString(0));
}

void TFormDocument::CDS_DataPlusBeforePost()
{
    ClientDataSet& p = *CDS_DataPlus;
    p.fieldByName(QStringLiteral("PLUS_AMT"))
        ->setAsFloat(signedPlus(p.fieldByName(QStringLiteral("P_M"))->asString(),
                                p.fieldByName(QStringLiteral("V_PLUS_AMT"))->asFloat()));
}

void TFormDocument::CDS_DataPlusAfterChange()
{
    if (browsing() || m_stamping)
        return;
    // The row being typed counts with what it holds so far.
    const double sum = CDS_DataPlus->sum(*CDS_DataPlus->fieldByName(QStringLiteral("PLUS_AMT")));
    M("TOTAL_PLUS")->setAsFloat(core::RoundNum(sum, settings().totalDecimals));
    CalcBillTotal();
}

void TFormDocument::plusRowChanged()
{
    if (browsing() || m_stamping || !CDS_DataPlus->isEditing())
        return;
    CDS_DataPlusBeforePost();
    CDS_DataPlusAfterChange();
}

void TFormDocument::SbtnPlusInsertClick()
{
    CDS_DataSubBeforeChange();
    insertLineBefore(*CDS_DataPlus);
}

void TFormDocument::appendPlusRow()
{
    CDS_DataSubBeforeChange();
    CDS_DataPlus->append();
}

void TFormDocument::pickAddDeductItems()
{
    CDS_DataSubBeforeChange();
    if (!CDS_PlusItem->active())
        CDS_PlusItem->open();
    core::TFormSearchData* search = core::TFormSearchData::init(this);
    // The dialog frees itself after this handler, its source with it.
    auto* source = new data::DataSource(search);
    source->setDataSet(CDS_PlusItem);
    search->setConnection(&connection());
    if (!search->SHOW(core::SearchRequest::ofList(QStringLiteral("PLUS_ITEM"), *CDS_PlusItem,
                                                  {QStringLiteral("PLUS_ITEMID")}, source)))
        return;
    Field* item = CDS_DataPlus->fieldByName(QStringLiteral("PLUS_ITEMID"));
    const QStringList marked = search->pickedValues(QStringLiteral("PLUS_ITEMID"));
    if (marked.isEmpty()) {
        const QString current = search->GetValue(QStringLiteral("PLUS_ITEMID")).toString().trimmed();
        if (current.isEmpty())
            return;
        if (CDS_DataPlus->isEmpty())
            CDS_DataPlus->append();
        else if (!CDS_DataPlus->isEditing())
            CDS_DataPlus->edit();
        item->setAsString(current);
        return;
    }
    // Every marked item becomes a row of its own; the first fills the row the clerk started, if still blank.
    bool fillCurrent = CDS_DataPlus->state() == data::DataSetState::Insert && item->asString().trimmed().isEmpty();
    for (const QString& id : marked) {
        if (!fillCurrent)
            CDS_DataPlus->append();
        fillCurrent = false;
        item->setAsString(id);
        CDS_DataPlus->post();
    }
}

void TFormDocument::SbtnPlusDeleteClick()
{
    CDS_DataSubBeforeChange();
    if (CDS_DataPlus->isEmpty())
        return;
    if (ui::confirm(ui::text::removeLine, ui::No))
        CDS_DataPlus->deleteRecord();
}

// --- pickers ---------------------------------------------------------------------------------------------

void TFormDocument::pickFromCatalogue()
{
    CDS_DataSubBeforeChange();
    core::TFormSearchProd* picker = core::TFormSearchProd::init(this);
    picker->setConnection(&connection());
    static const char* const orders[] = {" ORDER BY PROD_ID", " ORDER BY PROD_ID2", " ORDER BY PROD_BARCODE"};
    const int mode = codeModeBox->currentIndex();
    picker->sLScripts = QLatin1String(orders[mode >= 0 && mode <= 2 ? mode : 0]);
    takePicks(*picker);
}

void TFormDocument::pickFromHistory()
{
    CDS_DataSubBeforeChange();
    core::TFormSearchStoryProd* picker = core::TFormSearchStoryProd::init(this);
    picker->setConnection(&connection());
    picker->iSearchType = m_kind.party == PartySide::Supplier ? 0 : 1;
    picker->sSearchText = CDS_DataMaster->fieldByName(m_kind.partyIdColumn())->asString();
    takePicks(*picker);
}

void TFormDocument::takePicks(core::ProductPicker& picker)
{
    if (!picker.SHOW())
        return;
    const data::DataPacket picks = picker.getData();
    ClientDataSet list;
    list.setData(picks);
    if (list.isEmpty()) {
        const QVariant current = picker.getvalue(QStringLiteral("PROD_ID"));
        if (current.isValid() && !current.toString().isEmpty()) {
            setLineCode(current.toString());
            goOnAfterCode();
        }
        return;
    }
    static const char* const columns[] = {"PROD_ID", "PROD_ID2", "PROD_BARCODE", "PROD_ID"};
    const int mode = codeModeBox->currentIndex();
    const bool sale = m_kind.party != PartySide::Supplier;
    // A sale tests the sale stop, a purchase the purchase stop.
    const QString stopColumn = sale ? QStringLiteral("STOP_SALE_YN") : QStringLiteral("STOP_IN_YN");
    const QString stopText = sale ? QStringLiteral("禁止銷貨！") : QStringLiteral("禁止進貨！");
    bool taken = false;
    data::forEachRow(list, [&] {
        const QString value =
            list.fieldByName(QLatin1String(columns[mode >= 0 && mode <= 3 ? mode : 0]))->asString().trimmed();
        // A product without the code the kind asks for brings no line: an empty code would match
        // every product that lacks it.
        if (value.isEmpty())
            return;
        // The key is whatever the picker's code kind shows: a second code or a pack barcode too.
        const QVariant stop = connection().scalar(
            QStringLiteral("SELECT FIRST 1 p.%1 FROM PRODUCT p WHERE p.PROD_ID = ? OR p.PROD_ID2 = ? OR "
                           "p.PROD_BARCODE = ? OR EXISTS (SELECT 1 FROM PROD_PACK k WHERE k.PROD_ID = p.PROD_ID AND "
                           "k.PACK_BARCODE = ?)")
                .arg(stopColumn),
            {value, value, value, value});
        if (stop.toString() == QLatin1String("Y")) {
            ui::showWarning(QStringLiteral("商品") + value + stopText);
            return;
        }
        taken = takeLine(value, 1) || taken;
    });
    if (taken)
        goOnAfterCode();
}

void TFormDocument::goOnAfterCode()
{
    linesGrid->walkOnFrom(QStringLiteral("TEMPPRODID"));
}

void TFormDocument::setLineCode(const QString& code)
{
    CDS_DataSubBeforeChange();
    if (CDS_DataSub->isEmpty())
        CDS_DataSub->append();
    else if (!CDS_DataSub->isEditing())
        CDS_DataSub->edit();
    L("TEMPPRODID")->setAsString(code);
}

QString TFormDocument::pickOne(ClientDataSet& set, const QString& table, const QStringList& order, const QString& field,
                               bool hideSearch)
{
    core::TFormSearchData* search = core::TFormSearchData::init(this);
    // The dialog frees itself after the caller's handler, its source with it.
    auto* source = new data::DataSource(search);
    source->setDataSet(&set);
    search->setConnection(&connection());
    core::SearchRequest request = core::SearchRequest::ofList(table, set, order, source);
    request.hideConditions = hideSearch;
    return search->SHOW(request) ? search->GetValue(field).toString().trimmed() : QString();
}

void TFormDocument::pickPack()
{
    CDS_DataSubBeforeChange();
    if (CDS_ProdPack->active())
        CDS_ProdPack->refresh();
    else
        CDS_ProdPack->open();
    const QString barcode =
        pickOne(*CDS_ProdPack, QStringLiteral("PROD_PACK"), {QStringLiteral("PROD_ID"), QStringLiteral("PACK_BARCODE")},
                QStringLiteral("PACK_BARCODE"), false);
    if (!barcode.isEmpty()) {
        setLineCode(barcode);
        goOnAfterCode();
    }
}

void TFormDocument::pickForLineCell(const QString& field)
{
    if (field == QLatin1String("TEMPPRODID")) {
        PopupMenuProd->popup(linesGrid->pickerPosition());
        return;
    }
    CDS_DataSubBeforeChange();
    if (CDS_DataSub->isEmpty())
        return;
    if (field == QLatin1String("V_UNIT")) {
        // The packs of the line's product; the picked one turns the line into that pack.
        if (!m_unitPacks)
            m_unitPacks = pickList(this, connection(),
                                   QStringLiteral("SELECT * FROM PROD_PACK WHERE PROD_ID = :P ORDER BY PACK_RATE"),
                                   core::sharedCaptions(QStringLiteral("PROD_PACK")));
        m_unitPacks->close();
        m_unitPacks->setParam(QStringLiteral("P"), L("PROD_ID")->asString());
        m_unitPacks->open();
        if (m_unitPacks->isEmpty())
            return;
        const QString barcode =
            pickOne(*m_unitPacks, QStringLiteral("PROD_PACK"),
                    {QStringLiteral("PROD_ID"), QStringLiteral("PACK_BARCODE")}, QStringLiteral("PACK_BARCODE"), true);
        if (!barcode.isEmpty())
            setLineCode(barcode);
        return;
    }
    if (field == QLatin1String("REMARK") || field == QLatin1String("PROD_SCALE")) {
        core::TFormStkMemo* memo = core::TFormStkMemo::init(connection(), this);
        if (!memo->Show())
            return;
        if (!CDS_DataSub->isEditing())
            CDS_DataSub->edit();
        Field* f = L(field == QLatin1String("REMARK") ? "REMARK" : "PROD_SCALE");
        // A phrase replaces the remark but is appended to the size text, which usually holds several.
        f->setAsString(field == QLatin1String("REMARK") ? memo->GetMemo() : f->asString() + memo->GetMemo());
    }
}

} // namespace document
