/*
 * Lists what was last traded with one supplier or customer, product by product, for picking into a
 * document. The caller sets a connection, the kind of trade and the party code, then shows the
 * dialog; opening copies the last two into the controls and runs the first search. Each search
 * builds its statement from the controls, binds the party and reopens the list, while picking and
 * the modal protocol come from the base class.
 */
#include "core/FrmSearchStoryProd.h"

#include "platform/os/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace core {

namespace {

// One grid column: the field it reads, its heading as UTF-8 bytes and its width.
struct Column {
    const char* field;
    const char* label;
    int width;
};

// Each field named here must be in the select list of historySql. DEL_FLAG_YN and PROD_ID2 are
// fetched there without having a column here.
const Column kHistoryColumns[] = {
    {"SELECT_YN", "選", 30},        {"TEMPPRODID", "品號條碼", 100},
    {"PROD_ID", "商品編號", 90},    {"PROD_NAME", "商品名稱", 160},
    {"UNIT_ID", "基本單位", 64},    {"V_QTY", "數量", 64},
    {"B_PRICE", "單價", 70},        {"U_DIS", "折扣", 50},
    {"MONEY_ID", "幣別", 50},       {"MONEY_RATE", "匯率", 50},
    {"REAL_PRICE", "實際金額", 80}, {"V_NAME", "商品名稱", 160},
    {"FLAG", "單別", 50},           {"MASTERBILLID", "單號", 120},
    {"BILL_DATE", "日期", 80},      {"V_UNIT", "單位", 50},
    {"V_PRICE", "金額", 70},        {"AMT", "小計", 80},
    {"REMARK", "備註", 120},        {"PROD_BARCODE", "商品條碼", 100},
};

// Purchases by supplier, sales by customer: detail table and party column.
struct HistoryKind {
    const char* table;
    const char* party;
};
const HistoryKind kPurchases{"PURCHASE_DETAIL", "SUPP_CORP_ID"};
const HistoryKind kSales{"CUSTSALE_DETAIL", "CUST_CORP_ID"};

/// The lines of each product's latest document with the party. The product's flags come from a
/// first match, since nothing keeps product codes unique in the table; the party is a bound value.
QString historySql(const HistoryKind& k)
{
    // The names are spliced into the text because SQL parameters stand for values, not for tables
    // or columns. They come from the two constants above, not from user input.
    const QString table = QString::fromLatin1(k.table);
    const QString party = QString::fromLatin1(k.party);
    // The subquery takes the greatest MASTERBILLID per product and party: with P1 on bills 001 and
    // 005 of the party, the P1 lines of 005 are listed and those of 001 are not. REAL_PRICE is the
    // price times the rate, so 100 at rate 30 gives 3000. ORDER BY 1 sorts by the first selected
    // column, so PROD_ID must stay first.
    return QStringList{
        QStringLiteral("SELECT A.PROD_ID,A.PROD_NAME,A.V_QTY,A.B_PRICE,A.UNIT_ID,A.U_DIS,A.MONEY_ID,A.MONEY_RATE,"
                       "A.B_PRICE*A.MONEY_RATE AS REAL_PRICE, "),
        QStringLiteral("       A.TEMPPRODID,A.V_NAME,A.FLAG,A.MASTERBILLID,A.BILL_DATE,"),
        QStringLiteral("       A.V_UNIT,A.V_PRICE,A.AMT,A.REMARK,"
                       "(SELECT FIRST 1 P.DEL_FLAG_YN FROM PRODUCT P WHERE P.PROD_ID = A.PROD_ID) AS DEL_FLAG_YN, "),
        QStringLiteral("       (SELECT FIRST 1 P.PROD_ID2 FROM PRODUCT P WHERE P.PROD_ID = A.PROD_ID) AS PROD_ID2, "),
        QStringLiteral(
            "       (SELECT FIRST 1 P.PROD_BARCODE FROM PRODUCT P WHERE P.PROD_ID = A.PROD_ID) AS PROD_BARCODE,"
            "'N' AS SELECT_YN "),
        QStringLiteral(" FROM ") + table + QStringLiteral(" A "),
        QStringLiteral(" WHERE A.MASTERBILLID = (SELECT MAX(B.MASTERBILLID) FROM ") + table +
            QStringLiteral(" B WHERE B.") + party + QStringLiteral(" = A.") + party +
            QStringLiteral(" AND B.PROD_ID = A.PROD_ID)"),
        QStringLiteral(" AND A.") + party + QStringLiteral(" = :PARTY"),
        QStringLiteral(" ORDER BY 1 "),
    }
        .join('\n');
}

// The pointer does not own the form and turns null when the form is destroyed, so instance() can
// return null.
QPointer<TFormSearchStoryProd>& globalInstance()
{
    static QPointer<TFormSearchStoryProd> instance;
    return instance;
}

} // namespace

// The provider starts without a connection, so setConnection must come before the first search.
TFormSearchStoryProd::TFormSearchStoryProd(QWidget* parent)
    : ProductPicker(parent, QStringLiteral("FormSearchStoryProd.ini")), SQL_Porduct(new data::Provider(nullptr, this)),
      tradeKindGroup(new widgets::DBRadioGroup(QString(), this)), partyEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("FormSearchStoryProd"));
    setCaption(QStringLiteral("歷史資料查詢擷取(覆選)"));

    CDS_PRODUCT->setProvider(SQL_Porduct);
    CDS_PRODUCT->afterOpen = [this](data::ClientDataSet& set) { maskCosts(set); };

    std::vector<widgets::GridColumn> columns;
    for (const Column& c : kHistoryColumns) {
        // The labels hold Chinese text and need UTF-8 decoding; the field names are plain ASCII.
        widgets::GridColumn col(QString::fromLatin1(c.field), QString::fromUtf8(c.label), c.width);
        if (col.field == QLatin1String("SELECT_YN"))
            col.asCheckBox();
        columns.push_back(col);
    }
    productGrid->setColumns(columns);

    partyEdit->setObjectName(QStringLiteral("Edit1"));
    partyEdit->setReadOnly(true);
    tradeKindGroup->setObjectName(QStringLiteral("RadioGroup1"));
    tradeKindGroup->setItems({QStringLiteral("進"), QStringLiteral("銷")});
    tradeKindGroup->setColumns(2);
    // The user cannot switch the kind here; opening sets it from iSearchType.
    tradeKindGroup->setEnabled(false);

    auto* find = new QToolButton(this);
    find->setObjectName(QStringLiteral("SBtnSearch"));
    find->setText(QStringLiteral("開始尋找"));
    find->setMinimumHeight(26);
    connect(find, &QToolButton::clicked, this, ui::guard([this] { search(); }));

    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("客廠代號"), top));
    row->addWidget(partyEdit);
    row->addWidget(tradeKindGroup);
    row->addWidget(find);
    row->addStretch(1);
    buildBody(top);
}

TFormSearchStoryProd::~TFormSearchStoryProd() = default;

TFormSearchStoryProd* TFormSearchStoryProd::init(QWidget* parent)
{
    QPointer<TFormSearchStoryProd>& g = globalInstance();
    g = ui::makeForm<TFormSearchStoryProd>(parent);
    return g;
}

TFormSearchStoryProd* TFormSearchStoryProd::instance()
{
    return globalInstance();
}

void TFormSearchStoryProd::setConnection(db::Connection* connection)
{
    SQL_Porduct->setConnection(connection);
}

void TFormSearchStoryProd::opening()
{
    productGrid->loadLayout({iniPath(), QString()});
    // search() reads the kind and the party from the controls, so both are filled first. An
    // iSearchType other than 1 selects purchases.
    tradeKindGroup->setItemIndex(iSearchType == 1 ? 1 : 0);
    partyEdit->setText(sSearchText);
    search();
}

void TFormSearchStoryProd::search()
{
    CDS_PRODUCT->close();
    CDS_PRODUCT->setCommandText(historySql(tradeKindGroup->itemIndex() == 1 ? kSales : kPurchases));
    // The name must match :PARTY in historySql, and the value is bound after the statement that
    // declares it is in place.
    CDS_PRODUCT->setParam(QStringLiteral("PARTY"), partyEdit->text());
    CDS_PRODUCT->open();
    showList(CDS_PRODUCT);
    if (CDS_PRODUCT->isEmpty())
        ui::showMessage(QStringLiteral("找不到該條件資料!"));
}

void TFormSearchStoryProd::onKeyDown(ui::Key& key)
{
    // The party field is read-only but can still hold the focus, and Enter there repeats the
    // search.
    if (key.isEnter() && focusWidget() == partyEdit) {
        key.swallow();
        search();
    }
}

void TFormSearchStoryProd::saveMemory()
{
    // Takes the same arguments as loadLayout in opening, so the next run finds what was saved.
    productGrid->saveLayout({iniPath(), QString()});
}

} // namespace core
