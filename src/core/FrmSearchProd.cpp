/*
 * Runs a modal dialog in which the user collects several products from a list into a pick set,
 * with a catalogue version that fills the list by group or by keyword. ProductPicker owns the
 * picks in CDS_GET and works on whatever dataset DS currently points to, so a subclass changes the
 * list through showList and the pick code stays the same. A subclass builds its own controls, then
 * calls buildBody; SHOW runs opening before the modal loop, and done stores the settings on the
 * way out. In TFormSearchProd a move in the group list refills CDS_PRODUCT, while search and
 * resetSearch fill foundProducts. The connection has to be set before SHOW, because opening
 * already queries. The caller reads getData once SHOW has returned true.
 */
#include "core/FrmSearchProd.h"
#include "platform/db/Conditions.h"
#include "platform/db/Query.h"

#include "core/Globals.h"
#include "core/ListColumns.h"
#include "core/search/ContainsSearch.h"

#include "platform/Errors.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/text/Identifiers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace core {

namespace {

// A fixed text, so its length gives no hint of the size of the hidden amount.
const QString kMasked = QStringLiteral("###.##");

QToolButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    QToolButton* b = widgets::toolButton(parent, QString::fromLatin1(name), caption, hint);
    b->setMinimumHeight(26);
    return b;
}

} // namespace

// --- the shared picker --------------------------------------------------------------------------

ProductPicker::ProductPicker(QWidget* parent, const QString& iniName)
    : ui::Form(parent, ui::FormKind::Modal), CDS_PRODUCT(new data::ClientDataSet(this)),
      DS_PRODUCT(new data::DataSource(this)), CDS_GET(new data::ClientDataSet(this)),
      DS_GET(new data::DataSource(this)), productGrid(new widgets::DataGrid(this)),
      pickGrid(new widgets::DataGrid(this)), columnSearchEdit(new widgets::SearchEdit(this)),
      LabelCount(new QLabel(this)), m_iniName(iniName)
{
    // Picking, marking and getvalue go through DS, so the current row is that of the dataset last
    // given to showList, which need not be CDS_PRODUCT.
    DS = DS_PRODUCT;
    CDS_PRODUCT->setObjectName(QStringLiteral("CDS_PRODUCT"));
    DS_PRODUCT->setObjectName(QStringLiteral("DS_PRODUCT"));
    DS_PRODUCT->setDataSet(CDS_PRODUCT);
    DS_PRODUCT->setAutoEdit(false);

    // The name is as wide as the product's own, so a pick never carries a shortened name.
    CDS_GET->setObjectName(QStringLiteral("CDS_GET"));
    CDS_GET->addField(QStringLiteral("PROD_ID"), data::FieldKind::WideString, 20);
    CDS_GET->addField(QStringLiteral("PROD_NAME"), data::FieldKind::WideString, 100);
    CDS_GET->addField(QStringLiteral("PROD_BARCODE"), data::FieldKind::WideString, 20);
    CDS_GET->addField(QStringLiteral("PROD_ID2"), data::FieldKind::WideString, 20);
    // The pick set has no provider; it is created empty in memory from the fields added above, so
    // picks can be appended before a query has run.
    CDS_GET->createDataSet();
    DS_GET->setObjectName(QStringLiteral("DS_GET"));
    DS_GET->setDataSet(CDS_GET);
    DS_GET->setAutoEdit(false);

    // Esc is the cancel key anywhere in the dialog, not a step back through the controls.
    setEnterEscNavigation(false);
    setKeyAction(Qt::Key_F3, [this] { confirm(); });
    setKeyAction(Qt::Key_Escape, [this] { cancel(); });

    // The user's cost right from the database decides; the local ini can only add masking.
    m_costCtrl = !core::seesCosts() || os::IniFile(os::programPath(QStringLiteral("Pyrvale.ini")))
                                               .readInt(QStringLiteral("privite"), QStringLiteral("COST_CTRL"), 0) != 0;
}

// Called once from the subclass constructor, since it installs the dialog's layout and a widget
// takes only one. The left widget may be null, and productGrid gets no columns here, so the
// subclass has to set them itself.
void ProductPicker::buildBody(QWidget* top, QWidget* left)
{
    productGrid->setObjectName(QStringLiteral("DBGrid1"));
    productGrid->setDataSource(DS);
    productGrid->dataModel()->setReadOnly(true);
    productGrid->setRowSelect(true);
    productGrid->setAlternatingRowColors(true);
    productGrid->setCtrlDeleteEnabled(false);
    // Repeated Enter works down the list: a picked row, or one that was picked before, moves on to
    // the next. A discontinued product makes pickCurrent return false, and the cursor stays on it.
    productGrid->onKeyDown = [this](ui::Key& key) {
        if (!key.isEnter())
            return;
        key.swallow();
        if (pickCurrent() && DS->dataSet())
            DS->dataSet()->next();
    };
    connect(productGrid, &widgets::DataGrid::dblClicked, this, ui::guard([this] { pickCurrent(); }));

    pickGrid->setObjectName(QStringLiteral("DBGrid2"));
    pickGrid->setDataSource(DS_GET);
    pickGrid->setColumns({{QStringLiteral("PROD_ID"), QStringLiteral("商品編號"), 80},
                          {QStringLiteral("PROD_NAME"), QStringLiteral("商品名稱"), 160},
                          {QStringLiteral("PROD_BARCODE"), QStringLiteral("商品條碼"), 80},
                          {QStringLiteral("PROD_ID2"), QStringLiteral("第二代碼"), 80}});
    pickGrid->dataModel()->setReadOnly(true);
    pickGrid->setRowSelect(true);
    pickGrid->setCtrlDeleteEnabled(false);
    // Plain Delete takes a pick out again. The grid's own Ctrl+Delete is switched off above so
    // that removal goes through removePick, which also clears the mark in the product list and
    // updates the count.
    pickGrid->onKeyDown = [this](ui::Key& key) {
        if (key.key == Qt::Key_Delete && key.modifiers == Qt::NoModifier) {
            key.swallow();
            removePick();
        }
    };

    columnSearchEdit->setObjectName(QStringLiteral("SearchEdit1"));
    // Bound to the data source and not to a dataset, like the record buttons below, so both follow
    // when showList puts another dataset behind DS.
    columnSearchEdit->setDataSource(DS);
    columnSearchEdit->setDataField(QStringLiteral("PROD_ID"));

    auto* records = new widgets::RecordToolbar(this);
    records->setObjectName(QStringLiteral("Panel_Records"));
    records->setDataSource(DS);
    records->addButton(widgets::RecordAction::First, QStringLiteral("dbSBtnFirst"), QStringLiteral("首筆"),
                       QStringLiteral("首筆"));
    records->addButton(widgets::RecordAction::Prior, QStringLiteral("dbSBtnPrior"), QStringLiteral("前筆"),
                       QStringLiteral("前筆"));
    records->addButton(widgets::RecordAction::Next, QStringLiteral("dbSBtnNext"), QStringLiteral("次筆"),
                       QStringLiteral("次筆"));
    records->addButton(widgets::RecordAction::Last, QStringLiteral("dbSBtnLast"), QStringLiteral("末筆"),
                       QStringLiteral("末筆"));

    auto* shown = new QVBoxLayout;
    shown->addWidget(productGrid, 1);
    auto* under = new QHBoxLayout;
    under->addWidget(records);
    under->addWidget(new QLabel(QStringLiteral("商品編號"), this));
    under->addWidget(columnSearchEdit, 1);
    shown->addLayout(under);

    auto* mid = new QHBoxLayout;
    if (left)
        mid->addWidget(left);
    mid->addLayout(shown, 3);
    mid->addWidget(pickGrid, 2);

    auto* all = button(this, "SBtnSelectAll", QStringLiteral("全選"));
    auto* clear = button(this, "SBtnClear", QStringLiteral("清除重選"));
    auto* ok = button(this, "BtnOK", QStringLiteral("確定F3"));
    auto* no = button(this, "BtnCancel", QStringLiteral("取消Esc"));
    connect(all, &QToolButton::clicked, this, ui::guard([this] { pickAll(); }));
    connect(clear, &QToolButton::clicked, this, ui::guard([this] { clearPicks(); }));
    connect(ok, &QToolButton::clicked, this, ui::guard([this] { confirm(); }));
    connect(no, &QToolButton::clicked, this, ui::guard([this] { cancel(); }));
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    LabelCount->setMinimumWidth(40);
    LabelCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateCount();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(all);
    bottom->addWidget(clear);
    bottom->addStretch(1);
    bottom->addWidget(new QLabel(QStringLiteral("選擇產品有"), this));
    bottom->addWidget(LabelCount);
    bottom->addWidget(new QLabel(QStringLiteral("筆"), this));
    bottom->addSpacing(24);
    bottom->addWidget(ok);
    bottom->addWidget(no);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addLayout(mid, 1);
    layout->addLayout(bottom);
    resize(1100, 620);
}

QString ProductPicker::iniPath() const
{
    return os::programPath(m_iniName);
}

// Swaps the dataset behind DS, which moves the grid, the record buttons and the column search
// together. The picks live in CDS_GET and survive the change.
void ProductPicker::showList(data::ClientDataSet* set)
{
    DS->setDataSet(set);
}

// Has to run after a dataset opens, when its fields exist. The name is upper-cased before the
// test, so Avg_Cost is masked as well as COST, while SALE_PRICE is left alone.
void ProductPicker::maskCosts(data::ClientDataSet& set) const
{
    if (!m_costCtrl)
        return;
    for (data::Field* f : set.fields())
        if (platform::upperAscii(f->fieldName()).contains(QLatin1String("COST")))
            f->setOnGetText([](data::Field&, bool) { return kMasked; });
}

// Returns true only if confirm ran during this showing. Both flags are reset so the form can be
// shown again, but opening does not run a second time, so the list and the picks of the earlier
// showing are still there.
bool ProductPicker::SHOW()
{
    m_confirmed = false;
    m_saved = false;
    runOpening();
    ui::execModal(this);
    return m_confirmed;
}

// The flag is set before the call, so a show event that arrives while opening is still at work
// does not start it again.
void ProductPicker::runOpening()
{
    if (m_opened)
        return;
    m_opened = true;
    opening();
}

// Covers a form shown by another way than SHOW; after SHOW it finds m_opened set and does nothing.
void ProductPicker::onShow()
{
    ui::guarded([this] { runOpening(); });
}

// Hands over the pick set with its four fields. Cancelling does not empty it, so the caller must
// go by the result of SHOW and not by whether there are rows.
data::DataPacket ProductPicker::getData() const
{
    return CDS_GET->data();
}

// Reads the current row of the product list, not of the picks. Without an open list or a field of
// that name it returns an invalid QVariant.
QVariant ProductPicker::getvalue(const QString& fieldName) const
{
    data::ClientDataSet* set = DS ? DS->dataSet() : nullptr;
    if (!set || !set->active())
        return {};
    data::Field* f = set->findField(fieldName);
    return f ? f->value() : QVariant();
}

// The result means "carry on", not "added": it is true for a closed or empty list and for a
// product already picked, and false only for one that is refused. The Enter key and pickAll use it
// to decide whether to step on.
bool ProductPicker::pickCurrent()
{
    data::ClientDataSet* set = DS ? DS->dataSet() : nullptr;
    if (!set || !set->active() || set->isEmpty())
        return true;
    data::Field* flag = set->findField(QStringLiteral("DEL_FLAG_YN"));
    // Only the exact text N lets a product through. A list without this column, or a row with
    // another value in it, is refused with the warning.
    if (!flag || flag->asString() != QLatin1String("N")) {
        ui::showWarning(QStringLiteral("商品已淘汰！"));
        return false;
    }
    // A list that lacks one of the copied columns gives an empty string for it in the pick.
    const auto text = [set](const char* name) {
        data::Field* f = set->findField(QString::fromLatin1(name));
        return f ? f->asString() : QString();
    };
    const QString id = text("PROD_ID");
    // CDS_GET decides what is already picked, not the SELECT_YN mark, because the catalogue
    // statements deliver their rows with the mark at N even for products picked earlier.
    if (CDS_GET->locate(QStringLiteral("PROD_ID"), id))
        return true;
    CDS_GET->append();
    CDS_GET->fieldByName(QStringLiteral("PROD_ID"))->setAsString(id);
    CDS_GET->fieldByName(QStringLiteral("PROD_ID2"))->setAsString(text("PROD_ID2"));
    CDS_GET->fieldByName(QStringLiteral("PROD_BARCODE"))->setAsString(text("PROD_BARCODE"));
    CDS_GET->fieldByName(QStringLiteral("PROD_NAME"))->setAsString(text("PROD_NAME"));
    CDS_GET->post();
    // The mark is optional, so a list without SELECT_YN can still be picked from. It is set in the
    // client dataset, and no step here applies it to the database.
    if (data::Field* mark = set->findField(QStringLiteral("SELECT_YN"))) {
        set->edit();
        mark->setAsString(QStringLiteral("Y"));
        set->post();
    }
    updateCount();
    return true;
}

// Walks the list from the first row and stops at the first refused product. With five rows and the
// third discontinued, two are picked, one warning appears and the cursor rests on the third.
void ProductPicker::pickAll()
{
    data::ClientDataSet* set = DS ? DS->dataSet() : nullptr;
    if (!set || !set->active())
        return;
    // The grids redraw once at the end, not once per picked row.
    set->disableControls();
    CDS_GET->disableControls();
    // The guard also runs on the early return below and when an error is thrown; each
    // disableControls needs its enableControls, or the grids would stay frozen.
    const auto redraw = qScopeGuard([&] {
        CDS_GET->enableControls();
        set->enableControls();
    });
    set->first();
    while (!set->eof()) {
        if (!pickCurrent())
            return;
        set->next();
    }
}

void ProductPicker::removePick()
{
    if (CDS_GET->isEmpty())
        return;
    // The number is read before the delete, since afterwards the current row is another pick or
    // none.
    const QString id = CDS_GET->fieldByName(QStringLiteral("PROD_ID"))->asString();
    CDS_GET->deleteRecord();
    markShown({id}, QStringLiteral("N"));
    updateCount();
}

// Gathers the product numbers while emptying the set, so the shown list is walked once for all of
// them and not once for each pick.
void ProductPicker::clearPicks()
{
    CDS_GET->disableControls();
    CDS_GET->first();
    QSet<QString> ids;
    // Deleting leaves the cursor on a remaining record, so the loop tests for an empty set and
    // never calls next.
    while (!CDS_GET->isEmpty()) {
        ids.insert(CDS_GET->fieldByName(QStringLiteral("PROD_ID"))->asString());
        CDS_GET->deleteRecord();
    }
    markShown(ids, QStringLiteral("N"));
    CDS_GET->enableControls();
    updateCount();
}

int ProductPicker::pickCount() const
{
    return CDS_GET->recordCount();
}

// Sets SELECT_YN to the given mark on the rows of the shown list whose product is in the set. It
// does nothing for an empty set, a closed or empty list, or a list without the two columns.
void ProductPicker::markShown(const QSet<QString>& prodIds, const QString& mark)
{
    data::ClientDataSet* set = DS ? DS->dataSet() : nullptr;
    if (!set || !set->active() || set->isEmpty() || prodIds.isEmpty())
        return;
    // The fields are looked up once; a field object gives the value of the current record, so both
    // follow setRecNo through the loop.
    data::Field* id = set->findField(QStringLiteral("PROD_ID"));
    data::Field* selected = set->findField(QStringLiteral("SELECT_YN"));
    if (!id || !selected)
        return;
    // A history list may hold several lines of one product; each of them loses its mark. Rows
    // the list has not read yet come unmarked from the database.
    const data::Bookmark here = set->bookmark();
    set->disableControls();
    // Record numbers count from 1, so the last row is recordCount itself.
    for (int row = 1; row <= set->recordCount(); ++row) {
        set->setRecNo(row);
        if (prodIds.contains(id->asString()) && selected->asString() != mark) {
            set->edit();
            selected->setAsString(mark);
            set->post();
        }
    }
    // The user's row is restored before the controls are enabled, so the grid redraws at the old
    // place and does not show the walk.
    if (set->bookmarkValid(here))
        set->gotoBookmark(here);
    set->enableControls();
}

void ProductPicker::updateCount()
{
    LabelCount->setText(QString::number(CDS_GET->recordCount()));
}

// The flag is set before accept, because accept ends the dialog through done and SHOW then returns
// the flag.
void ProductPicker::confirm()
{
    m_confirmed = true;
    accept();
}

void ProductPicker::cancel()
{
    reject();
}

// Both accept and reject end here, so the settings are stored after a cancel too. m_saved is set
// before the saving starts, so a second call in the same showing skips it.
void ProductPicker::done(int result)
{
    if (!m_saved) {
        m_saved = true;
        ui::guarded([this] { saveMemory(); });
    }
    ui::Form::done(result);
}

// --- the catalogue picker -----------------------------------------------------------------------

namespace {

struct Column {
    const char* field;
    const char* label;
    int width;
};

// The catalogue's columns in grid order with their titles.
const Column kProductColumns[] = {
    {"PROD_ID", "商品編號", 90},         {"PROD_BARCODE", "商品條碼", 100}, {"PROD_NAME", "商品名稱", 180},
    {"PROD_SNAME", "商品簡稱", 90},      {"PROD_SCALE", "規格", 90},        {"PROD_ID2", "第二代碼", 90},
    {"PROD_ENAME", "第二名稱", 120},     {"PD_ITEMID", "分類代號", 70},     {"PD_ITEMNAME", "分類名稱", 90},
    {"PD_CLASSID", "屬性代號", 70},      {"PD_CLASSNAME", "屬性名稱", 90},  {"SUPP_CORP_ID", "廠商編號", 80},
    {"SUPP_CORP_NAME", "廠商名稱", 120}, {"UNIT_ID", "基本單位", 64},       {"BRAND_ID", "廠牌代號", 70},
    {"BRAND_NAME", "廠牌名稱", 90},      {"TAX_KIND", "應免稅別", 64},      {"STK_QTY_YN", "庫存計算", 64},
    {"STOP_IN_YN", "停止進貨", 64},      {"STOP_SALE_YN", "停止銷貨", 64},  {"DEL_FLAG_YN", "作廢", 40},
    {"SALE_PRICE", "市價", 80},          {"SELECT_YN", "選", 30},
};

/// The group kinds: caption, group-list statement, and the product column a group narrows.
struct CatalogKind {
    const char* caption;
    // Must name its result columns CATALOG_ID and CATALOG_NAME, as the group grid and
    // groupCondition read them by those names.
    const char* sql;
    // Goes into the statement as text, so it has to be a real column of the searched table; null
    // stands for no narrowing.
    const char* column;
};

// The position is the index in ComboBoxCatalog and is stored as a number in the ini, so a new kind
// belongs at the end. Entry 0 must stay the one without a group, because groupCondition treats
// index 0 that way.
const CatalogKind kCatalogKinds[] = {
    {"全部",
     "select BRAND_ID as CATALOG_ID, BRAND_NAME AS CATALOG_NAME from PROD_BRAND \n WHERE BRAND_ID = '-1' \n order by "
     "BRAND_ID",
     nullptr},
    {"商品分類", "select PD_ITEMID as CATALOG_ID, PD_ITEMNAME AS CATALOG_NAME from PROD_ITEM \n order by PD_ITEMID",
     "PD_ITEMID"},
    {"商品屬性", "select PD_CLASSID as CATALOG_ID, PD_CLASSNAME AS CATALOG_NAME from PROD_CLASS \n order by PD_CLASSID",
     "PD_CLASSID"},
    {"商品廠牌", "select BRAND_ID as CATALOG_ID, BRAND_NAME AS CATALOG_NAME from PROD_BRAND \n order by BRAND_ID",
     "BRAND_ID"},
    {"商品廠商", "select CORP_ID as CATALOG_ID, CORP_NAME AS CATALOG_NAME from SUPPLIER \n order by CORP_ID",
     "SUPP_CORP_ID"},
};

// The product list has no column for the check mark; the statement adds it, unticked.
const char* const kMarkColumn = ", 'N' AS SELECT_YN";

// The QPointer turns null when the form is destroyed, so instance() gives null afterwards and not
// a stale address.
QPointer<TFormSearchProd>& globalInstance()
{
    static QPointer<TFormSearchProd> instance;
    return instance;
}

} // namespace

// Wires up datasets and controls without reading data. The providers start with no connection;
// setConnection supplies it before opening loads the lists.
TFormSearchProd::TFormSearchProd(QWidget* parent)
    : ProductPicker(parent, QStringLiteral("FormSearchProd.ini")), foundProducts(new data::ClientDataSet(this)),
      CDS_Catalog(new data::ClientDataSet(this)), DS_Catalog(new data::DataSource(this)),
      searchProvider(new data::Provider(nullptr, this)), SQL_PRODUCT(new data::Provider(nullptr, this)),
      groupGrid(new widgets::DataGrid(this)), fieldBox(new QComboBox(this)), ComboBoxCatalog(new QComboBox(this)),
      matchModeGroup(new widgets::DBRadioGroup(QString(), this)), keywordEdit(new QLineEdit(this)),
      SQL_Catalog(new data::Provider(nullptr, this))
{
    setObjectName(QStringLiteral("FormSearchProd"));
    setCaption(QStringLiteral("資料查詢擷取(覆選)"));

    CDS_PRODUCT->setProvider(SQL_PRODUCT);
    // Rows come in packets, so opening a large catalogue does not fetch it whole.
    CDS_PRODUCT->setPacketRecords(data::kListPacketRecords);
    // Masking is repeated after each open, and foundProducts gets the same handler, since either
    // dataset can be the one behind the grid.
    CDS_PRODUCT->afterOpen = [this](data::ClientDataSet& set) { maskCosts(set); };
    foundProducts->setObjectName(QStringLiteral("CDS_Query"));
    foundProducts->setProvider(searchProvider);
    foundProducts->setPacketRecords(data::kListPacketRecords);
    foundProducts->afterOpen = [this](data::ClientDataSet& set) { maskCosts(set); };
    CDS_Catalog->setObjectName(QStringLiteral("CDS_Catalog"));
    CDS_Catalog->setProvider(SQL_Catalog);
    CDS_Catalog->afterOpen = [](data::ClientDataSet& set) {
        if (data::Field* f = set.findField(QStringLiteral("CATALOG_ID")))
            f->setDisplayLabel(QStringLiteral("分組代號"));
        if (data::Field* f = set.findField(QStringLiteral("CATALOG_NAME")))
            f->setDisplayLabel(QStringLiteral("分組名稱"));
    };
    // Moving to another group also replaces a search result on screen, because reloadProducts ends
    // by showing CDS_PRODUCT.
    CDS_Catalog->afterScroll = [this](data::ClientDataSet&) { reloadProducts(); };
    DS_Catalog->setDataSet(CDS_Catalog);

    std::vector<widgets::GridColumn> columns;
    for (const Column& c : kProductColumns) {
        widgets::GridColumn col(QString::fromLatin1(c.field), QString::fromUtf8(c.label), c.width);
        if (col.field == QLatin1String("SELECT_YN"))
            col.asCheckBox();
        columns.push_back(col);
    }
    productGrid->setColumns(columns);

    groupGrid->setObjectName(QStringLiteral("DBGrid3"));
    groupGrid->setDataSource(DS_Catalog);
    groupGrid->setColumns({{QStringLiteral("CATALOG_NAME"), QStringLiteral("分組名稱"), 200}});
    groupGrid->dataModel()->setReadOnly(true);
    groupGrid->setRowSelect(true);
    groupGrid->setCtrlDeleteEnabled(false);
    groupGrid->setFixedWidth(230);

    ComboBoxCatalog->setObjectName(QStringLiteral("ComboBoxCatalog"));
    for (const CatalogKind& k : kCatalogKinds)
        ComboBoxCatalog->addItem(QString::fromUtf8(k.caption));
    fieldBox->setObjectName(QStringLiteral("ComboBox1"));
    fieldBox->setMinimumWidth(110);
    matchModeGroup->setObjectName(QStringLiteral("RadioGroup1"));
    // The order is the mode number used by search and stored in the ini: 0 for the whole value, 1
    // for its beginning, 2 for anywhere inside, which is the default.
    matchModeGroup->setItems({QStringLiteral("完全"), QStringLiteral("字首"), QStringLiteral("其中有")});
    matchModeGroup->setColumns(3);
    matchModeGroup->setItemIndex(2);
    keywordEdit->setObjectName(QStringLiteral("Edit1"));
    keywordEdit->setMinimumWidth(160);

    auto* find = button(this, "SBtnSearch", QStringLiteral("開始尋找"));
    auto* reset = button(this, "SBtnReset", QStringLiteral("條件重設"), QStringLiteral("重設條件"));
    connect(find, &QToolButton::clicked, this, ui::guard([this] { search(); }));
    connect(reset, &QToolButton::clicked, this, ui::guard([this] { resetSearch(); }));

    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("分組依據"), top));
    row->addWidget(ComboBoxCatalog);
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("查詢欄位"), top));
    row->addWidget(fieldBox);
    row->addWidget(matchModeGroup);
    row->addWidget(keywordEdit, 1);
    row->addWidget(find);
    row->addWidget(reset);
    buildBody(top, groupGrid);

    // Leaving the match-mode group searches, as a change of mind about the mode usually means.
    for (QObject* child : matchModeGroup->children())
        if (child->isWidgetType())
            child->installEventFilter(this);
}

TFormSearchProd::~TFormSearchProd() = default;

// Makes a new form and lets the global pointer refer to it; a form made earlier can no longer be
// reached through instance().
TFormSearchProd* TFormSearchProd::init(QWidget* parent)
{
    QPointer<TFormSearchProd>& g = globalInstance();
    g = ui::makeForm<TFormSearchProd>(parent);
    return g;
}

TFormSearchProd* TFormSearchProd::instance()
{
    return globalInstance();
}

// Must come before SHOW: opening loads the groups and through them the products, and search looks
// up its connection on searchProvider.
void TFormSearchProd::setConnection(db::Connection* connection)
{
    searchProvider->setConnection(connection);
    SQL_PRODUCT->setConnection(connection);
    SQL_Catalog->setConnection(connection);
}

// Restores the last search settings without running the search. The field list is filled first,
// because the stored number is a position in it. Values out of range fall back to the default:
// field 12 of 10 becomes 0, and mode 5 becomes 2.
void TFormSearchProd::opening()
{
    fillChooser();
    os::IniFile ini(iniPath());
    const QString last = QStringLiteral("LAST");
    const int field = ini.readInt(last, QStringLiteral("ComboBox1"), 0);
    fieldBox->setCurrentIndex(field >= 0 && field < fieldBox->count() ? field : 0);
    const int mode = ini.readInt(last, QStringLiteral("RadioGroup1"), 2);
    matchModeGroup->setItemIndex(mode >= 0 && mode <= 2 ? mode : 2);
    keywordEdit->setText(ini.readString(last, QStringLiteral("Edit1")));
    const int kind = ini.readInt(last, QStringLiteral("ComboBoxCatalog"), 0);
    ComboBoxCatalog->setCurrentIndex(kind >= 0 && kind < ComboBoxCatalog->count() ? kind : 0);
    // Only a choice the user makes from here on reloads the group list.
    connect(ComboBoxCatalog, &QComboBox::currentIndexChanged, this, ui::guard([this] { loadCatalog(); }));
    // Called directly because the stored index was set before the signal was connected, so nothing
    // else has loaded the groups yet.
    loadCatalog();
}

// Loads the saved column layout and rebuilds the search fields from it, so they follow the grid's
// order and titles. The field name is kept as item data, from which search takes the column.
void TFormSearchProd::fillChooser()
{
    productGrid->loadLayout({iniPath(), QStringLiteral("DBGrid1")});
    // Kept by position, since clear() drops the selection. On the first call it is -1, and Qt
    // selects the first entry that is added.
    const int keep = fieldBox->currentIndex();
    fieldBox->clear();
    for (const widgets::ColumnLayout& c : productGrid->layout()) {
        // The check mark is the dialog's own column, not one the server can search.
        if (c.field == QLatin1String("SELECT_YN"))
            continue;
        fieldBox->addItem(c.title, c.field);
    }
    if (keep >= 0 && keep < fieldBox->count())
        fieldBox->setCurrentIndex(keep);
}

void TFormSearchProd::loadCatalog()
{
    // A combo box without a selection reports -1, which becomes 0, the kind without a group.
    const int kind = std::clamp(ComboBoxCatalog->currentIndex(), 0, int(std::size(kCatalogKinds)) - 1);
    CDS_Catalog->close();
    CDS_Catalog->setCommandText(QString::fromUtf8(kCatalogKinds[kind].sql));
    // Opening a non-empty list scrolls, which reloads the catalogue; an empty one does not.
    CDS_Catalog->open();
    if (CDS_Catalog->isEmpty())
        reloadProducts();
}

// Returns the column and value of the selected group; an empty column means no condition. The
// second kind with group A01 current gives PD_ITEMID and A01. Browsing and search both use it, so
// a search stays inside the selected group.
std::pair<QString, QString> TFormSearchProd::groupCondition() const
{
    const int kind = ComboBoxCatalog->currentIndex();
    if (kind <= 0 || kind >= int(std::size(kCatalogKinds)))
        return {};
    // An empty group list narrows to the products with an empty code.
    QString value;
    if (CDS_Catalog->active() && !CDS_Catalog->isEmpty())
        value = CDS_Catalog->fieldByName(QStringLiteral("CATALOG_ID"))->asString();
    return {QString::fromLatin1(kCatalogKinds[kind].column), value};
}

// Builds the browsing list. With the brand kind and group B1 it reads PRODUCT where BRAND_ID =
// :GRP, with B1 bound; without a group the where line is left out.
void TFormSearchProd::reloadProducts()
{
    const auto [column, value] = groupCondition();
    QString sql = QStringLiteral("SELECT PRODUCT.*") + QLatin1String(kMarkColumn) + QStringLiteral(" FROM PRODUCT\n");
    CDS_PRODUCT->close();
    // Drops the GRP of the previous group, which the statement without a group does not have.
    CDS_PRODUCT->clearParams();
    if (!column.isEmpty()) {
        sql += QStringLiteral("where  ") + column + QStringLiteral(" = :GRP\n");
        CDS_PRODUCT->setParam(QStringLiteral("GRP"), value);
    }
    sql += QStringLiteral(" order by PROD_ID");
    CDS_PRODUCT->setCommandText(sql);
    CDS_PRODUCT->open();
    showList(CDS_PRODUCT);
}

// A table name cannot be a bound value and goes into the statement as text, so only a plain
// identifier is let through: PRODUCT passes, while "A.B" or "MY TABLE" throws. The trimmed name is
// what callers get.
QString TFormSearchProd::checkedTable() const
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    QString table = sTableName.trimmed();
    if (!identifier.match(table).hasMatch())
        throw platform::Error(QStringLiteral("Invalid table name: %1").arg(sTableName));
    return table;
}

// Runs the chosen field, match mode, keyword and group as one query into foundProducts and shows
// it if it has rows. Otherwise the user gets a message and keeps the list that was on screen.
void TFormSearchProd::search()
{
    const int chosen = fieldBox->currentIndex();
    if (chosen < 0) {
        ui::showMessage(QStringLiteral("請選擇查詢條件!"));
        return;
    }
    const QString column = fieldBox->itemData(chosen).toString();
    const QString table = checkedTable();
    // The percent signs added below are meant to be the only wildcards, so the typed text goes
    // through likeLiteral here and the comparison through likeEscaped.
    const QString keyword = db::likeLiteral(keywordEdit->text());
    QString pattern;
    // For the keyword AB the pattern is AB, AB% or %AB%.
    switch (matchModeGroup->itemIndex()) {
    case 0:
        pattern = keyword;
        break;
    case 1:
        pattern = keyword + '%';
        break;
    default:
        pattern = '%' + keyword + '%';
        break;
    }
    // The column comes from the grid's own list; the keyword and the group are bound values.
    QStringList lines{QStringLiteral("SELECT ") + table + QStringLiteral(".*") + QLatin1String(kMarkColumn) +
                          QStringLiteral(" FROM ") + table + ' ',
                      QStringLiteral("WHERE ") + db::likeEscaped(column, QStringLiteral(":K"))};
    // K has to stay the first parameter, because the lookup by code start replaces it by position.
    QueryParams params{{QStringLiteral("K"), pattern}};
    const auto [groupColumn, groupValue] = groupCondition();
    if (!groupColumn.isEmpty()) {
        lines << QStringLiteral("AND  ") + groupColumn + QStringLiteral(" = :GRP");
        params.append({QStringLiteral("GRP"), groupValue});
    }
    // A word inside the text is looked up by its character pairs where the database keeps them; a
    // word they show in no row is looked for in none.
    bool inNoRow = false;
    // The pairs only narrow the search: the LIKE condition stays in the statement and still
    // decides. Without a result from narrowContains it works alone.
    if (matchModeGroup->itemIndex() >= 2 && searchProvider->connection())
        if (const std::optional<GramNarrowing> n = narrowContains(
                *searchProvider->connection(), table, column, keywordEdit->text(), [&](const QVariant& key) {
                    // The number is the length of the list at that moment, which only grows, so
                    // names do not repeat: after K and GRP come G2 and G3, without a group G1 and
                    // G2.
                    params.append({QStringLiteral("G%1").arg(params.size()), key});
                    return QLatin1Char(':') + params.last().first;
                })) {
            inNoRow = n->none;
            if (!inNoRow)
                lines << QStringLiteral("AND  ") + n->condition;
        }
    // Appended after the conditions, so this text has to continue a statement that already has its
    // WHERE, for example with AND or ORDER BY.
    lines << sLScripts;

    // Copied before openQuery overwrites both, as the list on screen may be foundProducts itself
    // and then has to be opened again after a miss.
    const QString previousSql = foundProducts->commandText();
    const QueryParams previousParams = m_queryParams;
    const auto openQuery = [this](const QString& sql, const QueryParams& values) {
        foundProducts->close();
        foundProducts->clearParams();
        for (const auto& [name, value] : values)
            foundProducts->setParam(name, value);
        m_queryParams = values;
        foundProducts->setCommandText(sql);
        foundProducts->open();
    };
    // A code typed whole or in part is looked for at the start of the codes first, through the
    // code's index; only a text that begins no code is looked for inside every code, which reads the
    // whole catalogue.
    if (matchModeGroup->itemIndex() >= 2 && column.compare(QLatin1String("PROD_ID"), Qt::CaseInsensitive) == 0 &&
        !keywordEdit->text().isEmpty()) {
        QStringList prefix = lines;
        prefix[1] = QStringLiteral("WHERE ") + column + QStringLiteral(" STARTING WITH :K");
        QueryParams prefixParams = params;
        // STARTING WITH knows no wildcards, so the text is bound as typed, without escapes or
        // percent signs.
        prefixParams[0].second = keywordEdit->text();
        openQuery(prefix.join('\n'), prefixParams);
        // One hit is enough to stop here: if 12 begins some code, codes that merely contain 12
        // further on are not listed.
        if (!foundProducts->isEmpty()) {
            showList(foundProducts);
            return;
        }
    }
    // Done after the lookup by code start has taken its copy, so that lookup still reads the
    // table. The query is opened all the same and ends in the usual path for no result.
    if (inNoRow)
        lines[0] = db::readingNoRow(lines[0]);
    openQuery(lines.join('\n'), params);
    if (!foundProducts->isEmpty()) {
        showList(foundProducts);
        return;
    }
    // The list on screen stays, also when it is the previous result of this same search set.
    if (DS->dataSet() == foundProducts)
        openQuery(previousSql, previousParams);
    ui::showMessage(QStringLiteral("找不到該條件資料!"));
}

// Shows the whole table again, without keyword or group; the chosen mode and group stay selected.
// The table name is checked before the dataset is closed, so a refused name leaves the list as it
// was.
void TFormSearchProd::resetSearch()
{
    keywordEdit->clear();
    const QString table = checkedTable();
    foundProducts->close();
    foundProducts->clearParams();
    // There is no WHERE in this statement, so sLScripts2 follows the table name directly and must
    // bring its own if it needs one.
    foundProducts->setCommandText(QStringLiteral("SELECT ") + table + QStringLiteral(".*") +
                                  QLatin1String(kMarkColumn) + QStringLiteral(" FROM ") + '\n' + table + '\n' +
                                  sLScripts2);
    foundProducts->open();
    showList(foundProducts);
    fillChooser();
}

// Enter searches from the keyword box and moves from the field box to the product grid. Elsewhere
// the key is left alone, so the grid's own handler can use it for picking.
void TFormSearchProd::onKeyDown(ui::Key& key)
{
    if (!key.isEnter())
        return;
    QWidget* focus = focusWidget();
    if (focus == keywordEdit) {
        key.swallow();
        search();
    } else if (focus == fieldBox) {
        key.swallow();
        productGrid->setFocus();
    }
}

// Watches the radio buttons inside the match-mode group, since the focus events go to them and not
// to the group. Other events get a reason that is not in the list below and pass straight to the
// base class, as does the focus event itself afterwards.
bool TFormSearchProd::eventFilter(QObject* watched, QEvent* event)
{
    const auto reason =
        event->type() == QEvent::FocusOut ? static_cast<QFocusEvent*>(event)->reason() : Qt::OtherFocusReason;
    if (isVisible() &&
        (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)) {
        // Qt has already set the new focus widget when FocusOut arrives, so a move from one radio
        // button to the next is recognised as staying in the group.
        QWidget* next = QApplication::focusWidget();
        const bool leftGroup = !next || !matchModeGroup->isAncestorOf(next);
        // Without a keyword or a field nothing is searched, so tabbing through an unused form
        // brings up neither a query nor a message.
        if (leftGroup && !keywordEdit->text().isEmpty() && fieldBox->currentIndex() >= 0)
            ui::guarded([this] { search(); });
    }
    return ProductPicker::eventFilter(watched, event);
}

// Writes the keys that opening reads back, so the two must change together. The field, mode and
// group kind are stored as positions, not names.
void TFormSearchProd::saveMemory()
{
    os::IniFile ini(iniPath());
    const QString last = QStringLiteral("LAST");
    ini.writeInt(last, QStringLiteral("ComboBox1"), fieldBox->currentIndex());
    ini.writeInt(last, QStringLiteral("RadioGroup1"), matchModeGroup->itemIndex());
    ini.writeString(last, QStringLiteral("Edit1"), keywordEdit->text());
    ini.writeInt(last, QStringLiteral("ComboBoxCatalog"), ComboBoxCatalog->currentIndex());
    // Stored in the same ini under the name that fillChooser loads, so the columns return as the
    // user left them.
    productGrid->saveLayout({iniPath(), QStringLiteral("DBGrid1")});
}

} // namespace core
