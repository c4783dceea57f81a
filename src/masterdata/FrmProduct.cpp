/*
 * Edits one product together with what is kept beside it: costs, level prices, remark and picture,
 * store quantities, packs, components and split ratios. The master set drives it: opening,
 * inserting, scrolling or cancelling runs loadCurrentProduct, which reopens seven detail sets for
 * the current code, and posting gathers their values and writes them with the master row in one
 * transaction. Rules hang on field and set hooks, which are put on again after each load.
 * Component and split lines go to the database on their own post, unless the product is still
 * being inserted.
 */
#include "masterdata/FrmProduct.h"

#include "core/CodeLookup.h"
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/ListColumns.h"
#include "core/MainWindowLink.h"
#include "core/MorvaneDataMod.h"
#include "core/ProductLine.h"
#include "core/Settings.h"
#include "core/StoredRefresh.h"
#include "core/pricing/PriceLookup.h"
#include "masterdata/FrmProductQtyView.h"
#include "masterdata/ProductRules.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/IniFile.h"
#include "platform/os/Process.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/Spreadsheet.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "platform/widgets/StringGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <iterator>

namespace masterdata {

TALLYVO_REGISTER_FORM(TFormProduct);

namespace {

// The columns asked of PRODUCT for the browse list and the edit pages. The helpers below pass over
// a column the set lacks without a message, so a new bound field or rule needs its column listed
// here as well.
const char* const kColumns[] = {
    "PROD_ID",      "PROD_BARCODE", "PROD_NAME",  "PROD_SNAME",       "PROD_SCALE",   "PROD_ID2",       "PROD_ENAME",
    "PD_ITEMID",    "PD_ITEMNAME",  "PD_CLASSID", "PD_CLASSNAME",     "SUPP_CORP_ID", "SUPP_CORP_NAME", "UNIT_ID",
    "BRAND_ID",     "BRAND_NAME",   "TAX_KIND",   "STK_QTY_YN",       "MS_YN",        "WEBSHOW_YN",     "STOP_IN_YN",
    "STOP_SALE_YN", "DEL_FLAG_YN",  "SALE_PRICE", "PRODUCTION_PLACE", "MONEY_ID",     "ORIGINAL_PRICE", "PR_VALUE",
    "COMMI_ID",     "CHG_DATETIME", "CHG_USER",   "CHG_HOST",         "CR_DATETIME",  "CR_USER",        "CR_HOST",
    "WUID"};

// Used twice: as titles of the browse grid and as display labels of the master fields. Columns
// without an entry, such as TAX_KIND or WUID, keep the label they have.
const QList<QPair<const char*, const char*>> kCaptions = {
    {"PROD_ID", "商品編號"},        {"PROD_BARCODE", "商品條碼"}, {"PROD_NAME", "商品名稱"},
    {"PROD_SNAME", "商品簡稱"},     {"PROD_SCALE", "商品規格"},   {"PROD_ID2", "第二代碼"},
    {"PROD_ENAME", "第二名稱"},     {"PD_ITEMID", "分類代號"},    {"PD_ITEMNAME", "分類名稱"},
    {"PD_CLASSID", "屬性代號"},     {"PD_CLASSNAME", "屬性名稱"}, {"SUPP_CORP_ID", "廠商代號"},
    {"SUPP_CORP_NAME", "廠商名稱"}, {"UNIT_ID", "單位"},          {"BRAND_ID", "品牌代號"},
    {"BRAND_NAME", "品牌名稱"},     {"SALE_PRICE", "市價"},       {"PRODUCTION_PLACE", "產地"},
    {"ORIGINAL_PRICE", "產地售價"}, {"PR_VALUE", "拆解比例"},     {"COMMI_ID", "傭金代號"}};

// Text with zero-padded parts from year down to second and a 24-hour clock, so sorting the text
// sorts by time.
QString nowStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

// A column the set does not hold gives an empty string, so a caller cannot tell a missing column
// from an empty one.
QString fieldText(data::ClientDataSet* set, const char* name)
{
    data::Field* f = set->findField(QLatin1String(name));
    return f ? f->asString() : QString();
}

// Missing column and null both give an invalid QVariant. That keeps "no value" apart from 0, which
// the component rules need: an unset DIV_C and a DIV_C of 0 are treated differently there.
QVariant fieldValue(data::ClientDataSet* set, const char* name)
{
    data::Field* f = set->findField(QLatin1String(name));
    return f && !f->isNull() ? f->value() : QVariant();
}

// Does nothing when the column is missing. Otherwise the value passes through the field, so the
// rules hooked to that field run too, and one setField may set off others.
void setField(data::ClientDataSet* set, const char* name, const QVariant& v)
{
    if (data::Field* f = set->findField(QLatin1String(name)))
        f->setValue(v);
}

// Null and a missing column count as 0.0. Several rules use that as "not filled in yet", for
// instance the price levels that take over the sale price.
double asNumber(data::ClientDataSet* set, const char* name)
{
    data::Field* f = set->findField(QLatin1String(name));
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

/// The code fields of a product: each drops down its code list, and those with a refusal text must
/// name a row of it.
struct CodeField {
    const char* field;
    // Object name given to the drop-down box of this field.
    const char* combo;
    core::CodeLookup lookup;
};

// Built on the first call and shared by two users: the constructor finds an entry by its field
// name to make the drop-down, and hookMasterFields binds the code check for entries with a refusal
// text. UNIT_ID and COMMI_ID have no such text, so they get a list but no check.
const std::vector<CodeField>& codeFields()
{
    using core::CodeLookup;
    // PD_CLASSID and BRAND_ID carry ClearsName and so differ from PD_ITEMID and SUPP_CORP_ID in
    // how an emptied code is handled.
    static const std::vector<CodeField> fields = {
        {"PD_ITEMID",
         "wwDBLookupCombo1",
         {QStringLiteral("PROD_ITEM"), QStringLiteral("PD_ITEMID"), QStringLiteral("PD_ITEMNAME"),
          QStringLiteral("PD_ITEMNAME"), QStringLiteral("分類代號錯誤..!")}},
        {"PD_CLASSID",
         "wwDBLookupCombo2",
         {QStringLiteral("PROD_CLASS"), QStringLiteral("PD_CLASSID"), QStringLiteral("PD_CLASSNAME"),
          QStringLiteral("PD_CLASSNAME"), QStringLiteral("屬性代號錯誤..!"), CodeLookup::Empty::ClearsName}},
        {"SUPP_CORP_ID",
         "wwDBLookupCombo3",
         {QStringLiteral("SUPPLIER"), QStringLiteral("CORP_ID"), QStringLiteral("CORP_NAME"),
          QStringLiteral("SUPP_CORP_NAME"), QStringLiteral("廠商代號錯誤..!")}},
        {"UNIT_ID",
         "wwDBLookupCombo4",
         {QStringLiteral("PROD_UNIT"), QStringLiteral("UNIT_ID"), QStringLiteral("UNIT_NAME")}},
        {"BRAND_ID",
         "wwDBLookupCombo5",
         {QStringLiteral("PROD_BRAND"), QStringLiteral("BRAND_ID"), QStringLiteral("BRAND_NAME"),
          QStringLiteral("BRAND_NAME"), QStringLiteral("品牌代號錯誤..!"), CodeLookup::Empty::ClearsName}},
        {"COMMI_ID",
         "wwDBLookupCommi",
         {QStringLiteral("COMMI_CLASS"), QStringLiteral("COMMI_ID"), QStringLiteral("COMMI_NAME")}}};
    return fields;
}

// Makes a bound edit box owned by its parent widget, so it needs no delete. Name and field are
// turned into QStrings here, which lets callers pass a temporary for the name.
widgets::DBEdit* edit(QWidget* parent, const char* name, data::DataSource* source, const char* field)
{
    auto* e = new widgets::DBEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setDataSource(source);
    e->setDataField(QLatin1String(field));
    return e;
}

/// The first opening shows this many products; the browse tools reach the rest.
constexpr int kFirstOpenRows = 5000;

} // namespace

QStringList TFormProduct::masterColumns()
{
    QStringList names;
    for (const char* c : kColumns)
        names << QLatin1String(c);
    return names;
}

// Builds in a fixed order: master settings and hooks, detail sets, pages, rights, clicks, and the
// detail rules at the end. The pages bind to the sets and the click wiring needs the buttons, so a
// step moved further up would use a pointer that is not set yet. No product is read here; that
// starts when the list is opened.
TFormProduct::TFormProduct(QWidget* owner) : core::TFormDataClass(owner)
{
    setObjectName(QStringLiteral("FormProduct"));
    setBrowseTable({QStringLiteral("PRODUCT"), masterColumns(), QStringLiteral("PROD_ID")});
    DSP_Master->setUpdateTable(QStringLiteral("PRODUCT"));
    DSP_Master->setFirstMatchOnly(true);
    // The before-delete step removes the product's rows itself.
    CDS_DataMaster->setLogDeletes(false);
    CDS_DataMaster->onNewRecord = [this](data::ClientDataSet&) { CDS_DataMasterNewRecord(); };
    // The code is still blank at this point, so the detail queries match no rows. The price levels
    // are the exception: they are led by PRICE_ITEM and appear with an empty price each.
    CDS_DataMaster->afterInsert = [this](data::ClientDataSet&) {
        // A new product starts with empty companions, never the previous product's.
        loadCurrentProduct();
        editPages->setCurrentWidget(basicPage);
    };
    CDS_DataMaster->afterScroll = [this](data::ClientDataSet&) { CDS_DataMasterAfterScroll(); };
    CDS_DataMaster->afterPost = [this](data::ClientDataSet&) { CDS_DataMasterAfterPost(); };
    CDS_DataMaster->afterCancel = [this](data::ClientDataSet&) { CDS_DataMasterAfterCancel(); };

    // Widths that show the whole list on a 1366 × 768 screen.
    std::vector<widgets::GridColumn> browse;
    for (const auto& [f, width] : {std::pair{"PROD_ID", 110},
                                   {"PROD_BARCODE", 120},
                                   {"PROD_NAME", 220},
                                   {"PROD_SCALE", 100},
                                   {"UNIT_ID", 50},
                                   {"SALE_PRICE", 80},
                                   {"PD_ITEMNAME", 100},
                                   {"SUPP_CORP_NAME", 140},
                                   {"BRAND_NAME", 90},
                                   {"PROD_ID2", 100}}) {
        // Looked up in kCaptions by field name; a column without an entry there gets an empty
        // title. The captions are plain char texts in UTF-8, hence fromUtf8.
        QString title;
        for (const auto& c : kCaptions)
            if (qstrcmp(c.first, f) == 0)
                title = QString::fromUtf8(c.second);
        browse.emplace_back(QLatin1String(f), title, width);
    }
    // The ten widths add up to 1110, so a column made wider should take its room from another one.
    browseGrid->setColumns(std::move(browse));

    // Of these seven sets, CDS_BOM and CDS_PDWork are written back through applyUpdates. The
    // others serve as working copies: what is saved from them is read out in
    // CDS_DataMasterAfterPost and handed to writeProductCompanions, so a change made in them stays
    // in memory until the product is posted.
    CDSProduct2 = makeDetail(QStringLiteral("PRODUCT2"));
    CDS_ProdPrice = makeDetail(QString());
    CDS_Remark = makeDetail(QString());
    CDS_StockData = makeDetail(QString());
    CDS_ProdPack = makeDetail(QString());
    CDS_BOM = makeDetail(QStringLiteral("PROD_BOM"));
    // RECID and SUB_AMT_V exist in the set alone and are filled by onCalcFields. SUB_AMT, by
    // contrast, is a column of the table and gets its amount in the set's beforePost.
    CDS_BOM->addField(QStringLiteral("RECID"), data::FieldKind::Integer, 0, data::FieldRole::Calculated);
    CDS_BOM->addField(QStringLiteral("SUB_AMT_V"), data::FieldKind::Float, 0, data::FieldRole::Calculated);
    // A null DIV_C does not hold the amount back: the invalid value is passed on and bomLineAmount
    // deals with it. Only a real 0 skips the assignment.
    CDS_BOM->onCalcFields = [](data::ClientDataSet& s) {
        setField(&s, "RECID", s.recNo());
        // A ratio of 0 leaves the subtotal empty rather than dividing by it.
        if (!fieldValue(&s, "DIV_C").isValid() || asNumber(&s, "DIV_C") != 0)
            setField(&s, "SUB_AMT_V",
                     bomLineAmount(asNumber(&s, "DE_QTY"), asNumber(&s, "DE_COST"), fieldValue(&s, "DIV_C")));
    };
    CDS_PDWork = makeDetail(QStringLiteral("PROD_WORK"));
    // Each source is a child of the form, so it lives as long as the form does and needs no
    // delete.
    auto sourceOf = [this](data::ClientDataSet* set) {
        auto* s = new data::DataSource(this);
        s->setDataSet(set);
        return s;
    };
    // One source serves two pages: storage place, safety days and costs on the basic page and the
    // quantities on the stock page all show the same PRODUCT2 row.
    data::DataSource* dsProduct2 = sourceOf(CDSProduct2);

    // --- pages ---
    auto* outer = new QVBoxLayout(editPanel);
    outer->setContentsMargins(2, 2, 2, 2);
    // The head lies outside the page control, so code, barcode and names stay in view whichever
    // page is open.
    auto* head = new QGridLayout;
    outer->addLayout(head);
    // Kept in a member because newPressed unlocks this box and CDS_DataMasterBeforeEdit locks or
    // unlocks it for each product.
    codeBox = edit(editPanel, "DBEdit1", masterSource, "PROD_ID");
    head->addWidget(new QLabel(QStringLiteral("商品編號"), editPanel), 0, 0);
    head->addWidget(codeBox, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("商品條碼"), editPanel), 0, 2);
    head->addWidget(edit(editPanel, "DBEdit2", masterSource, "PROD_BARCODE"), 0, 3);
    head->addWidget(new QLabel(QStringLiteral("商品名稱"), editPanel), 1, 0);
    head->addWidget(edit(editPanel, "DBEdit3", masterSource, "PROD_NAME"), 1, 1, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("商品簡稱"), editPanel), 2, 0);
    head->addWidget(edit(editPanel, "DBEdit4", masterSource, "PROD_SNAME"), 2, 1);

    editPages = new widgets::PageControl(editPanel);
    editPages->setObjectName(QStringLiteral("PageControl2"));
    outer->addWidget(editPages, 1);
    basicPage = editPages->addPage(QStringLiteral("TabSheet3"), QStringLiteral("基本資料"));
    remarkPage = editPages->addPage(QStringLiteral("TabSheet4"), QStringLiteral("備註圖檔"));
    stockPage = editPages->addPage(QStringLiteral("TabSheet5"), QStringLiteral("商品庫存"));
    packsPage = editPages->addPage(QStringLiteral("TabSheet6"), QStringLiteral("包裝單位"));
    historyPage = editPages->addPage(QStringLiteral("TabSheet7"), QStringLiteral("進銷歷史"));
    bomPage = editPages->addPage(QStringLiteral("TabSheet8"), QStringLiteral("產品組合"));
    splitPage = editPages->addPage(QStringLiteral("TabSheet9"), QStringLiteral("拆解比例"));

    // 基本資料
    {
        auto* page = new QHBoxLayout(basicPage);
        auto* g = new QGridLayout;
        page->addLayout(g, 3);
        int r = 0;
        // Puts a label and its widget side by side in the current row r. A row holds two such
        // pairs: col 0 uses columns 0 and 1, col 2 uses columns 2 and 3. The caller moves on with
        // ++r, since r is captured by reference.
        auto row = [&](const QString& label, QWidget* w, int col = 0) {
            g->addWidget(new QLabel(label, basicPage), r, col);
            g->addWidget(w, r, col + 1);
        };
        // The field name has to match an entry of codeFields(). An unknown name gives nullptr, and
        // the callers put the result straight into a layout.
        auto codeCombo = [this](QWidget* parent, const char* field) -> QWidget* {
            for (const CodeField& c : codeFields())
                if (qstrcmp(c.field, field) == 0)
                    return core::codeLookupCombo(parent, QLatin1String(c.combo), masterSource, QLatin1String(field),
                                                 conn(), c.lookup);
            return nullptr;
        };
        row(QStringLiteral("單位"), codeCombo(basicPage, "UNIT_ID"));
        row(QStringLiteral("售價"), edit(basicPage, "DBEdit6", masterSource, "SALE_PRICE"), 2);
        ++r;
        row(QStringLiteral("商品規格"), edit(basicPage, "DBEdit7", masterSource, "PROD_SCALE"));
        row(QStringLiteral("第二代碼"), edit(basicPage, "DBEdit8", masterSource, "PROD_ID2"), 2);
        ++r;
        row(QStringLiteral("第二名稱"), edit(basicPage, "DBEdit9", masterSource, "PROD_ENAME"));
        row(QStringLiteral("分類代號"), codeCombo(basicPage, "PD_ITEMID"), 2);
        ++r;
        row(QStringLiteral("屬性代號"), codeCombo(basicPage, "PD_CLASSID"));
        row(QStringLiteral("品牌代號"), codeCombo(basicPage, "BRAND_ID"), 2);
        ++r;
        auto* supp = new QWidget(basicPage);
        auto* sl = new QHBoxLayout(supp);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->addWidget(codeCombo(supp, "SUPP_CORP_ID"), 1);
        SBtnSupplier = widgets::toolButton(supp, "SBtnSupplier", QStringLiteral("..."), QStringLiteral("關聯廠商檔"));
        sl->addWidget(SBtnSupplier);
        row(QStringLiteral("廠商代號"), supp);
        row(QStringLiteral("傭金代號"), codeCombo(basicPage, "COMMI_ID"), 2);
        ++r;
        row(QStringLiteral("儲位"), edit(basicPage, "DBEdit15", dsProduct2, "PUT_ID"));
        row(QStringLiteral("安全天數"), edit(basicPage, "DBEdit16", dsProduct2, "SAFE_DAY"), 2);
        ++r;
        auto* tax = new widgets::DBRadioGroup(QStringLiteral("稅別"), basicPage);
        tax->setObjectName(QStringLiteral("DBRadioGroup1"));
        // Shown texts and stored values are paired by position: 應稅 stores Y and 免稅 stores N.
        tax->setItems({QStringLiteral("應稅"), QStringLiteral("免稅")}, {QStringLiteral("Y"), QStringLiteral("N")});
        tax->setColumns(2);
        tax->setDataSource(masterSource);
        tax->setDataField(QStringLiteral("TAX_KIND"));
        g->addWidget(tax, r, 0, 1, 2);
        auto* checks = new QHBoxLayout;
        // Numbers the object names DBCheckBox1 to DBCheckBox3 in the order of the list, so moving
        // an entry gives the box another name.
        int n = 1;
        for (const auto& [f, t] : {std::pair{"STK_QTY_YN", "庫存計算"}, std::pair{"STOP_IN_YN", "停止進貨"},
                                   std::pair{"STOP_SALE_YN", "停止銷貨"}}) {
            auto* c = new widgets::DBCheckBox(QString::fromUtf8(t), basicPage);
            c->setObjectName(QStringLiteral("DBCheckBox%1").arg(n++));
            c->setValues(QStringLiteral("Y"), QStringLiteral("N"));
            c->setDataSource(masterSource);
            c->setDataField(QLatin1String(f));
            checks->addWidget(c);
        }
        g->addLayout(checks, r, 2, 1, 2);
        ++r;
        DBComboPlace = new QComboBox(basicPage);
        DBComboPlace->setObjectName(QStringLiteral("DBComboPlace"));
        DBComboPlace->setEditable(true);
        auto* place = new QWidget(basicPage);
        auto* pl = new QHBoxLayout(place);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->addWidget(DBComboPlace, 1);
        addPlaceButton =
            widgets::toolButton(place, "SpeedButton4", QStringLiteral("+"), QStringLiteral("加入產地資料"));
        pl->addWidget(addPlaceButton);
        row(QStringLiteral("產地"), place);
        row(QStringLiteral("產地售價"), edit(basicPage, "DBEdit17", masterSource, "ORIGINAL_PRICE"), 2);
        ++r;
        // A member, since FormShow disables the whole group for a clerk without the cost right.
        costPanel = new QGroupBox(QStringLiteral("成本"), basicPage);
        costPanel->setObjectName(QStringLiteral("Panel11"));
        auto* cg = new QGridLayout(costPanel);
        int i = 0;
        for (const auto& [f, t] : {std::pair{"FIRST_COST", "期初成本"}, std::pair{"STD_COST", "標準成本"},
                                   std::pair{"AVG_COST", "平均成本"}, std::pair{"LAST_COST", "末次進價"}}) {
            // The text behind qPrintable lives until the end of this statement, which is enough
            // because edit() makes its own copy of the name.
            auto* e = edit(costPanel, qPrintable(QStringLiteral("DBEditCost%1").arg(i + 1)), dsProduct2, f);
            // Opening and standard cost (i = 0 and 1) can be typed. Average cost and last purchase
            // price (i = 2 and 3) are shown only.
            e->setReadOnly(i >= 2);
            // Two costs to a row, a label and a box each. LAST_COST with i = 3 lands in row 1, its
            // label in column 2 and its box in column 3.
            cg->addWidget(new QLabel(QString::fromUtf8(t), costPanel), i / 2, (i % 2) * 2);
            cg->addWidget(e, i / 2, (i % 2) * 2 + 1);
            ++i;
        }
        g->addWidget(costPanel, r, 0, 1, 4);
        // The unused row below takes up the spare height, which keeps the fields together at the
        // top.
        g->setRowStretch(r + 1, 1);

        levelPricesGrid = new widgets::DataGrid(basicPage);
        levelPricesGrid->setObjectName(QStringLiteral("DBGrid2"));
        levelPricesGrid->setDataSource(sourceOf(CDS_ProdPrice));
        // Only the amount can be typed. The levels themselves come from PRICE_ITEM, and
        // hookDetailFields stops new rows in this set.
        levelPricesGrid->setColumns(
            {widgets::GridColumn(QStringLiteral("PRICE_NAME"), QStringLiteral("價格等級"), 90).asReadOnly(),
             widgets::GridColumn(QStringLiteral("DEFINE_PRICE"), QStringLiteral("金額"), 90)});
        page->addWidget(levelPricesGrid, 1);
    }

    // 備註圖檔
    {
        auto* l = new QVBoxLayout(remarkPage);
        auto* box = new QGroupBox(QStringLiteral("備註"), remarkPage);
        auto* bl = new QVBoxLayout(box);
        // Neither this box nor Ed_PhotoPath is bound to a data source. loadCurrentProduct fills
        // both and CDS_DataMasterAfterPost reads both back, so putting the product into edit has
        // to be arranged separately; for the remark the textChanged hook in this constructor does
        // it.
        remarkEdit = new QPlainTextEdit(box);
        remarkEdit->setObjectName(QStringLiteral("Memo1"));
        bl->addWidget(remarkEdit);
        l->addWidget(box);
        auto* pathRow = new QHBoxLayout;
        pathRow->addWidget(new QLabel(QStringLiteral("圖檔"), remarkPage));
        Ed_PhotoPath = new QLineEdit(remarkPage);
        Ed_PhotoPath->setObjectName(QStringLiteral("Ed_PhotoPath"));
        pathRow->addWidget(Ed_PhotoPath, 1);
        browsePhotoButton =
            widgets::toolButton(remarkPage, "SpeedButton3", QStringLiteral("..."), QStringLiteral("瀏覽"));
        pathRow->addWidget(browsePhotoButton);
        l->addLayout(pathRow);
        photo = new widgets::PictureBox(remarkPage);
        photo->setObjectName(QStringLiteral("Image1"));
        photo->setStretch(true);
        l->addWidget(photo, 1);
    }

    // 商品庫存
    {
        auto* l = new QVBoxLayout(stockPage);
        auto* bar = new QHBoxLayout;
        int i = 0;
        for (const auto& [f, t] : {std::pair{"BEFORE_QTY", "期初數量"}, std::pair{"NOW_QTY", "現有數量"},
                                   std::pair{"SAFE_QTY", "安全存量"}}) {
            bar->addWidget(new QLabel(QString::fromUtf8(t), stockPage));
            auto* e = edit(stockPage, qPrintable(QStringLiteral("DBEditQty%1").arg(++i)), dsProduct2, f);
            // These are the totals in PRODUCT2, shown for information; the figures for each store
            // stand in the grid below them.
            e->setReadOnly(true);
            bar->addWidget(e);
        }
        SBtnQtyReSet =
            widgets::toolButton(stockPage, "SBtnQtyReSet", QStringLiteral("庫存重置"), QStringLiteral("庫存重置"));
        resetStoresButton =
            widgets::toolButton(stockPage, "SpeedButton11", QStringLiteral("分倉重置"), QStringLiteral("分倉重置"));
        bar->addWidget(SBtnQtyReSet);
        bar->addWidget(resetStoresButton);
        bar->addStretch(1);
        l->addLayout(bar);
        storesGrid = new widgets::DataGrid(stockPage);
        storesGrid->setObjectName(QStringLiteral("DBGrid3"));
        storesGrid->setDataSource(sourceOf(CDS_StockData));
        using widgets::GridColumn;
        storesGrid->setColumns({GridColumn(QStringLiteral("STOCK_ID"), QStringLiteral("倉庫代號"), 80).asReadOnly(),
                                GridColumn(QStringLiteral("STOCK_NAME"), QStringLiteral("倉庫名稱"), 120).asReadOnly(),
                                GridColumn(QStringLiteral("BEFORE_QTY"), QStringLiteral("期初數量"), 80).asReadOnly(),
                                GridColumn(QStringLiteral("NOW_QTY"), QStringLiteral("現有數量"), 80).asReadOnly(),
                                GridColumn(QStringLiteral("UPPER_QTY"), QStringLiteral("滿載量"), 80),
                                GridColumn(QStringLiteral("SAFE_DAY"), QStringLiteral("安全天數"), 80),
                                GridColumn(QStringLiteral("SAFE_QTY"), QStringLiteral("安全存量"), 80),
                                GridColumn(QStringLiteral("LEND_QTY"), QStringLiteral("借出量"), 80).asReadOnly()});
        auto* menu = new QMenu(storesGrid);
        resetStoresAction = menu->addAction(QStringLiteral("Reset"));
        resetStoresAction->setObjectName(QStringLiteral("Reset1"));
        storesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position arrives in coordinates of the scrolled area, so it is mapped through
        // viewport(); mapping through the grid itself would shift the menu by the header and
        // frame.
        connect(storesGrid, &QWidget::customContextMenuRequested, menu,
                [this, menu](const QPoint& p) { menu->popup(storesGrid->viewport()->mapToGlobal(p)); });
        l->addWidget(storesGrid, 1);
    }

    // 包裝單位
    {
        auto* l = new QVBoxLayout(packsPage);
        packsGrid = new widgets::DataGrid(packsPage);
        packsGrid->setObjectName(QStringLiteral("DBGrid4"));
        packsGrid->setToolTip(QStringLiteral("按滑鼠右鍵刪除項目"));
        packsGrid->setDataSource(sourceOf(CDS_ProdPack));
        using widgets::GridColumn;
        // The unit is read-only because it belongs to the product: the query takes it from
        // PRODUCT, not from PROD_PACK.
        packsGrid->setColumns({GridColumn(QStringLiteral("PACK_UNITNAME"), QStringLiteral("單位"), 70),
                               GridColumn(QStringLiteral("PACK_RATE"), QStringLiteral("包裝數"), 70),
                               GridColumn(QStringLiteral("UNIT_ID"), QStringLiteral("基本單位"), 70).asReadOnly(),
                               GridColumn(QStringLiteral("PACK_BARCODE"), QStringLiteral("包裝條碼"), 120),
                               GridColumn(QStringLiteral("PACK_INPRICE"), QStringLiteral("進價"), 80),
                               GridColumn(QStringLiteral("PACK_SALEPRICE"), QStringLiteral("售價"), 80),
                               GridColumn(QStringLiteral("PACK_REMARK"), QStringLiteral("包裝說明"), 160)});
        packsGrid->setRowsAddable(true);
        auto* menu = new QMenu(packsGrid);
        addPackAction = menu->addAction(QStringLiteral("新增項目"));
        addPackAction->setObjectName(QStringLiteral("addPackAction"));
        deletePackAction = menu->addAction(QStringLiteral("刪除項目"));
        deletePackAction->setObjectName(QStringLiteral("N1"));
        packsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(packsGrid, &QWidget::customContextMenuRequested, menu,
                [this, menu](const QPoint& p) { menu->popup(packsGrid->viewport()->mapToGlobal(p)); });
        l->addWidget(packsGrid);
    }

    // 進銷歷史
    {
        auto* l = new QVBoxLayout(historyPage);
        auto* bar = new QHBoxLayout;
        auto* box = new QGroupBox(QStringLiteral("單別選擇"), historyPage);
        auto* bl = new QHBoxLayout(box);
        // The order has to match kHistoryTables, since chosenKind returns the position of the
        // checked button and uses it as the index there. The first two must stay the purchase
        // kinds, as the queries test for kind < 2.
        for (const char* t : {"進貨", "進退", "銷貨", "銷退"}) {
            auto* b = new QRadioButton(QString::fromUtf8(t), box);
            // The list size is read before the button is added, so the names run from
            // RadioGroup1_0 to RadioGroup1_3 and end in the kind's own index.
            b->setObjectName(QStringLiteral("RadioGroup1_%1").arg(historyTableButtons.size()));
            bl->addWidget(b);
            historyTableButtons << b;
        }
        // One kind is chosen from the start, so the query buttons have a table to work on.
        historyTableButtons.first()->setChecked(true);
        bar->addWidget(box);
        queryHistoryButton =
            widgets::toolButton(historyPage, "SpeedButton5", QStringLiteral("查詢"), QStringLiteral("查詢"));
        historyPartiesButton =
            widgets::toolButton(historyPage, "SpeedButton6", QStringLiteral("交易對象"), QStringLiteral("交易對象"));
        bar->addWidget(queryHistoryButton);
        bar->addWidget(historyPartiesButton);
        bar->addStretch(1);
        l->addLayout(bar);
        historyGrid = new widgets::StringGrid(historyPage);
        historyGrid->setObjectName(QStringLiteral("AdvStringGrid1"));
        auto* menu = new QMenu(historyGrid);
        exportHistoryAction = menu->addAction(QStringLiteral("匯出到Excel"));
        exportHistoryAction->setObjectName(QStringLiteral("Excel1"));
        historyGrid->setPopupMenu(menu);
        l->addWidget(historyGrid, 1);
    }

    // 產品組合
    {
        auto* l = new QVBoxLayout(bomPage);
        auto* bar = new QHBoxLayout;
        auto* kit = new widgets::DBRadioGroup(QStringLiteral("子項自動扣庫存"), bomPage);
        kit->setObjectName(QStringLiteral("DBRadioGroup2"));
        kit->setItems({QStringLiteral("是"), QStringLiteral("否")}, {QStringLiteral("Y"), QStringLiteral("N")});
        kit->setColumns(2);
        kit->setDataSource(masterSource);
        kit->setDataField(QStringLiteral("MS_YN"));
        bar->addWidget(kit);
        insertBomLineButton =
            widgets::toolButton(bomPage, "SpeedButton7", QStringLiteral("+"), QStringLiteral("插入細項"));
        deleteBomLineButton =
            widgets::toolButton(bomPage, "SpeedButton8", QStringLiteral("-"), QStringLiteral("刪除細項"));
        bar->addWidget(insertBomLineButton);
        bar->addWidget(deleteBomLineButton);
        bar->addStretch(1);
        l->addLayout(bar);
        bomGrid = new widgets::DataGrid(bomPage);
        bomGrid->setObjectName(QStringLiteral("DBGrid6"));
        bomGrid->setDataSource(sourceOf(CDS_BOM));
        using widgets::GridColumn;
        bomGrid->setColumns({GridColumn(QStringLiteral("RECID"), QStringLiteral("序"), 30),
                             GridColumn(QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 120).withButton(),
                             GridColumn(QStringLiteral("DE_PROD_NAME"), QStringLiteral("商品名稱"), 160),
                             GridColumn(QStringLiteral("DE_QTY"), QStringLiteral("數量"), 60),
                             GridColumn(QStringLiteral("DE_UNIT_ID"), QStringLiteral("單位"), 50),
                             GridColumn(QStringLiteral("DE_COST"), QStringLiteral("單位成本"), 80),
                             GridColumn(QStringLiteral("SUB_AMT"), QStringLiteral("金額"), 80).asReadOnly(),
                             GridColumn(QStringLiteral("SUB_AMT_V"), QStringLiteral("小計"), 80),
                             GridColumn(QStringLiteral("DIV_C"), QStringLiteral("採購比"), 60),
                             GridColumn(QStringLiteral("REMARK"), QStringLiteral("備註"), 160)});
        bomGrid->setRowsAddable(true);
        // New component lines are made by addBomLine, which puts the product into edit first and
        // takes care of the line's sort key.
        bomGrid->onAddRow = [this](bool atEnd) { addBomLine(atEnd); };
        l->addWidget(bomGrid, 1);
    }

    // 拆解比例
    {
        auto* l = new QVBoxLayout(splitPage);
        auto* bar = new QHBoxLayout;
        bar->addWidget(new QLabel(QStringLiteral("拆解比例"), splitPage));
        bar->addWidget(edit(splitPage, "DBEdit43", masterSource, "PR_VALUE"));
        insertSplitLineButton =
            widgets::toolButton(splitPage, "SpeedButton9", QStringLiteral("+"), QStringLiteral("插入細項"));
        deleteSplitLineButton =
            widgets::toolButton(splitPage, "SpeedButton10", QStringLiteral("-"), QStringLiteral("刪除細項"));
        bar->addWidget(insertSplitLineButton);
        bar->addWidget(deleteSplitLineButton);
        bar->addStretch(1);
        l->addLayout(bar);
        splitGrid = new widgets::DataGrid(splitPage);
        splitGrid->setObjectName(QStringLiteral("DBGrid8"));
        splitGrid->setDataSource(sourceOf(CDS_PDWork));
        using widgets::GridColumn;
        // The number comes from the set's onNewRecord, and the component's code and name are
        // filled by splitLineAction from the chosen product. These three are therefore closed to
        // typing.
        splitGrid->setColumns(
            {GridColumn(QStringLiteral("SER_NO"), QStringLiteral("序"), 40).asReadOnly(),
             GridColumn(QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 120).withButton(),
             GridColumn(QStringLiteral("DE_PROD_NAME"), QStringLiteral("子項商品名稱"), 160).asReadOnly(),
             GridColumn(QStringLiteral("DE_PROD_ID"), QStringLiteral("子項商品"), 120).asReadOnly(),
             GridColumn(QStringLiteral("PR_VALUE"), QStringLiteral("拆解比例"), 80)});
        splitGrid->setRowsAddable(true);
        // The position asked for is ignored: split lines are ordered by SER_NO, so a new one goes
        // to the end.
        splitGrid->onAddRow = [this](bool) { addSplitLine(); };
        l->addWidget(splitGrid, 1);
    }

    SBtnQueryQty = recordToolbar->addPlainButton(QStringLiteral("SBtnQueryQty"), QStringLiteral("庫存總覽"),
                                                 QStringLiteral("商品庫存總覽"));
    SBtnAgree->setEnabled(false);
    // Held as QObject pointers because the list mixes buttons with menu actions, and a QAction is
    // not a widget.
    for (QObject* c : std::initializer_list<QObject*>{insertBomLineButton, deleteBomLineButton, insertSplitLineButton,
                                                      deleteSplitLineButton, addPackAction, deletePackAction})
        enableByRight(c, QStringLiteral("S_EDIT"));
    for (QObject* c : std::initializer_list<QObject*>{SBtnExport, exportHistoryAction})
        enableByRight(c, QStringLiteral("S_EXPORT"));

    // --- wiring ---
    auto click = [this](QToolButton* b, void (TFormProduct::*fn)()) {
        // The handlers stop by throwing, as startLines does, and an exception must not travel
        // through Qt's signal delivery. Each one is therefore run inside ui::guard; a new button
        // should be wired through this helper too.
        connect(b, &QToolButton::clicked, this, ui::guard([this, fn] { (this->*fn)(); }));
    };
    click(SBtnSupplier, &TFormProduct::SBtnSupplierClick);
    click(SBtnQtyReSet, &TFormProduct::SBtnQtyReSetClick);
    click(resetStoresButton, &TFormProduct::resetStoresClick);
    click(SBtnQueryQty, &TFormProduct::SBtnQueryQtyClick);
    click(browsePhotoButton, &TFormProduct::browsePhotoClick);
    click(addPlaceButton, &TFormProduct::addPlaceClick);
    click(queryHistoryButton, &TFormProduct::queryHistoryClick);
    click(historyPartiesButton, &TFormProduct::historyPartiesClick);
    click(insertBomLineButton, &TFormProduct::insertBomLineClick);
    click(deleteBomLineButton, &TFormProduct::deleteBomLineClick);
    click(insertSplitLineButton, &TFormProduct::insertSplitLineClick);
    click(deleteSplitLineButton, &TFormProduct::deleteSplitLineClick);
    click(SBtnExport, &TFormProduct::SBtnExportClick);
    click(SBtnBarcode, &TFormProduct::SBtnBarcodeClick);
    click(SBtnPDT, &TFormProduct::SBtnPDTClick);
    connect(exportHistoryAction, &QAction::triggered, this, ui::guard([this] { exportHistoryToExcel(); }));
    connect(deletePackAction, &QAction::triggered, this, ui::guard([this] { deletePack(); }));
    // This grid has no onAddRow handler, unlike the component and split grids, so startLines is
    // not involved. A product that is not in edit or insert is caught by the set's beforeInsert
    // rule.
    connect(addPackAction, &QAction::triggered, this, [this] { packsGrid->addRow(true); });
    connect(resetStoresAction, &QAction::triggered, this, ui::guard([this] { resetStoresClick(); }));
    connect(historyGrid, &widgets::StringGrid::dblClickCell, this,
            ui::guard([this](int col, int row) { openHistoryDocument(col, row); }));
    connect(bomGrid, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int) { pickBomProduct(); }));
    connect(splitGrid, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int) { pickSplitProduct(); }));
    // The focus is taken as the sign of typing, and m_loading covers a reload that happens while
    // the box has the focus. Without those two tests, scrolling through the list would put one
    // product after another into edit.
    connect(remarkEdit, &QPlainTextEdit::textChanged, this, ui::guard([this] {
                // Typing in the remark puts the product into edit; loading it does not.
                if (!m_loading && remarkEdit->hasFocus() && CDS_DataMaster->active() &&
                    CDS_DataMaster->state() == data::DataSetState::Browse)
                    CDS_DataMaster->edit();
            }));
    for (widgets::DataGrid* g : {levelPricesGrid, packsGrid, bomGrid, splitGrid})
        g->setEnterActsAsTab(true);
    // The detail sets are still closed here, so this call returns at once. The rules are attached
    // when loadCurrentProduct has opened the sets.
    hookDetailFields();
}

TFormProduct::~TFormProduct() = default;

// The master provider's connection, which must be set before this is called. makeDetail gives the
// detail providers the same one, and that is what lets a single transaction cover the master row,
// the lines and the companions.
db::Connection& TFormProduct::conn() const
{
    return *DSP_Master->connection();
}

// Makes a closed set with its own provider, both owned by the form. An empty table name leaves the
// update table unset, which suits the sets whose rows are not sent back through their provider.
data::ClientDataSet* TFormProduct::makeDetail(const QString& table)
{
    auto* provider = new data::Provider(DSP_Master->connection(), this);
    if (!table.isEmpty())
        provider->setUpdateTable(table);
    provider->setFirstMatchOnly(true);
    auto* set = new data::ClientDataSet(this);
    set->setProvider(provider);
    return set;
}

// Reopens a detail set for the current product. The SQL has to use :PROD_ID, the one parameter set
// here, and the code is read at the time of the call, so the master must already stand on the
// wanted row.
void TFormProduct::openDetail(data::ClientDataSet* set, const QString& sql)
{
    set->close();
    set->setCommandText(sql);
    set->clearParams();
    set->setParam(QStringLiteral("PROD_ID"), currentId());
    set->open();
}

// The code as the set holds it, not trimmed, or an empty string while the master set is closed. On
// a new product it is blank until the code is typed, so lines added before that carry a blank code
// and are corrected in applyLines.
QString TFormProduct::currentId() const
{
    return CDS_DataMaster->active() ? fieldText(CDS_DataMaster, "PROD_ID") : QString();
}

// --- creation and showing --------------------------------------------------------------------------

void TFormProduct::FormCreate()
{
    core::TFormDataClass::FormCreate();
}

// The list is opened before the costs are masked, because masking works on fields of the detail
// sets and these are there only after a product has been loaded. At most kFirstOpenRows products
// are asked for.
void TFormProduct::FormShow()
{
    core::TFormDataClass::FormShow();
    openBrowseList({}, {}, QStringLiteral("PROD_ID"), kFirstOpenRows);
    maskCosts();
    // Closes the boxes to typing as well; masking alone deals with what is shown.
    costPanel->setEnabled(core::seesCosts());
    editPages->setCurrentWidget(basicPage);
    fillPlaces();
}

// Fetches the MAINFLAG of the menu item this form was opened from. It is kept in sMainFlag for
// SBtnQtyReSetClick and SBtnSupplierClick, which pass it on when they open a linked form. With no
// matching menu row the member keeps its value.
void TFormProduct::afterOpening()
{
    core::TFormDataClass::afterOpening();
    // Takes the part before the first "<": a text such as 26<廠商基本資料維護> gives 26. Text that is not
    // a number becomes 0 in toInt().
    const QString item = core::sCurApp.section(QLatin1Char('<'), 0, 0);
    db::Query q(conn(), QStringLiteral("SELECT MAINFLAG FROM SYS_MENU WHERE ITEM_NO = ?"));
    q.bind(0, item.toInt());
    q.open();
    if (q.next())
        sMainFlag = q.asString(0).trimmed();
}

// Labels, the key mark and the rules sit on the field objects, so they are set after each opening.
// The details are loaded last, for the row the list then stands on.
void TFormProduct::CDS_DataMasterAfterOpen()
{
    core::TFormDataClass::CDS_DataMasterAfterOpen();
    for (const auto& c : kCaptions)
        if (data::Field* f = CDS_DataMaster->findField(QLatin1String(c.first)))
            f->setDisplayLabel(QString::fromUtf8(c.second));
    if (data::Field* f = CDS_DataMaster->findField(QStringLiteral("PROD_ID")))
        f->setKey(true);
    hookMasterFields();
    loadCurrentProduct();
}

// Each move to another row runs the seven detail queries again, which keeps the pages in step with
// the list. Code that walks through the master set pays that price for each row.
void TFormProduct::CDS_DataMasterAfterScroll()
{
    loadCurrentProduct();
}

// Reads again all that belongs to the current product. First come the queries, then the plain
// widgets, and at the end the key marks, masks and rules, because those work on the fields of the
// sets just opened. CDS_DataMasterBeforeEdit relies on one call opening all seven sets.
void TFormProduct::loadCurrentProduct()
{
    m_loading = true;
    // Clears the flag on each way out, a failing query included. If it stayed set, typing a remark
    // would no longer put the product into edit.
    const auto loaded = qScopeGuard([this] { m_loading = false; });
    openDetail(CDSProduct2, QStringLiteral("SELECT * FROM PRODUCT2 WHERE PROD_ID = :PROD_ID"));
    // PRICE_ITEM leads and the product code stands in the join condition, so each active level is
    // listed, with a null price where the product has none. Moved to the WHERE clause, the same
    // test would drop those levels.
    openDetail(
        CDS_ProdPrice,
        QStringLiteral("SELECT I.PRICE_NO, I.PRICE_NAME, P.DEFINE_PRICE, P.MONEY_ID, P.MONEY_NAME FROM PRICE_ITEM I "
                       "LEFT JOIN PROD_PRICE P ON P.PRICE_NO = I.PRICE_NO AND P.PROD_ID = :PROD_ID "
                       "WHERE I.ACTIVE_YN = 'Y' ORDER BY I.PRICE_NO"));
    openDetail(CDS_Remark, QStringLiteral("SELECT PROD_ID, PROD_SIMPLEDESCRIPTION, PHOTOPATH FROM PRODUCT_DESCRIPTION "
                                          "WHERE PROD_ID = :PROD_ID"));
    openDetail(
        CDS_StockData,
        QStringLiteral("SELECT Q.PROD_ID, Q.STOCK_ID, S.STOCK_NAME, Q.BEFORE_QTY, Q.NOW_QTY, Q.UPPER_QTY, Q.SAFE_DAY, "
                       "Q.SAFE_QTY, Q.LEND_QTY FROM STORE_QTY Q LEFT JOIN STOCK_ITEM S ON S.STOCK_ID = Q.STOCK_ID "
                       "WHERE Q.PROD_ID = :PROD_ID ORDER BY Q.STOCK_ID"));
    // UNIT_ID comes from the stored PRODUCT row. A pack added in the form has no such row behind
    // it yet, so the set's onNewRecord copies the unit from the master set instead.
    openDetail(
        CDS_ProdPack,
        QStringLiteral("SELECT K.PROD_ID, K.PACK_UNITNAME, K.PACK_RATE, P.UNIT_ID, K.PACK_BARCODE, K.PACK_INPRICE, "
                       "K.PACK_SALEPRICE, K.PACK_REMARK, K.CHG_DATETIME, K.CHG_USER, K.CHG_HOST, K.CR_DATETIME, "
                       "K.CR_USER, K.CR_HOST, K.WUID FROM PROD_PACK K LEFT JOIN PRODUCT P ON P.PROD_ID = K.PROD_ID "
                       "WHERE K.PROD_ID = :PROD_ID"));
    remarkEdit->clear();
    remarkEdit->setPlainText(CDS_Remark->isEmpty() ? QString() : fieldText(CDS_Remark, "PROD_SIMPLEDESCRIPTION"));
    Ed_PhotoPath->setText(CDS_Remark->isEmpty() ? QString() : fieldText(CDS_Remark, "PHOTOPATH"));
    // Has to follow setText above, since the path is read from the box.
    showPicture();
    // KEYINTIME decides the order of the component lines. addBomLine depends on this sorting when
    // it gives an inserted line a key that comes before its neighbour's.
    openDetail(CDS_BOM, QStringLiteral("SELECT * FROM PROD_BOM WHERE PROD_ID = :PROD_ID ORDER BY KEYINTIME"));
    openDetail(CDS_PDWork, QStringLiteral("SELECT * FROM PROD_WORK WHERE PROD_ID = :PROD_ID ORDER BY SER_NO"));
    // Sets the key mark by name and clears it on the other fields. A component line is thereby
    // identified by PROD_ID with KEYINTIME, and a split line by PROD_ID with SER_NO.
    for (data::ClientDataSet* set : {CDSProduct2, CDS_BOM, CDS_PDWork, CDS_ProdPack})
        for (data::Field* f : set->fields())
            f->setKey(f->fieldName() == QLatin1String("PROD_ID") || f->fieldName() == QLatin1String("KEYINTIME") ||
                      f->fieldName() == QLatin1String("SER_NO"));
    maskCosts();
    hookDetailFields();
}

// Called after each load and from FormShow. The number format depends on the cost right here,
// while the masking calls below are made in both cases and leave that question to core::maskCosts.
void TFormProduct::maskCosts()
{
    if (core::seesCosts())
        for (const char* f : {"FIRST_COST", "AVG_COST", "STD_COST", "LAST_COST"})
            if (data::Field* field = CDSProduct2->findField(QLatin1String(f)))
                field->setDisplayFormat(core::decimalsFormat(core::iCost_dot));
    // A pack's purchase price is a cost too; without the right it is neither shown nor typed over,
    // though it still follows the box's count.
    for (data::ClientDataSet* set : {CDSProduct2, CDS_ProdPack})
        core::maskCosts(*set);
    // A component's amounts are its quantity times its cost.
    core::maskCosts(*CDS_BOM, {QStringLiteral("SUB_AMT"), QStringLiteral("SUB_AMT_V")});
}

// An empty path or a file that is not there clears the box, so the previous product's picture does
// not stay on screen.
void TFormProduct::showPicture()
{
    const QString path = Ed_PhotoPath->text().trimmed();
    if (!path.isEmpty() && QFileInfo::exists(path))
        photo->loadFromFile(path);
    else
        photo->clear();
}

// Clearing an editable combo box also empties its text, so the typed place is saved first and put
// back after the list has been read again.
void TFormProduct::fillPlaces()
{
    const QString text = DBComboPlace->currentText();
    DBComboPlace->clear();
    db::Query q(conn(), QStringLiteral("SELECT PRODUCTION_PLACE FROM PRODUCT_PLACE ORDER BY PRODUCTION_PLACE"));
    q.open();
    while (q.next())
        DBComboPlace->addItem(q.asString(0).trimmed());
    DBComboPlace->setEditText(text);
}

// --- field rules -----------------------------------------------------------------------------------

void TFormProduct::hookMasterFields()
{
    // The rules hang on single fields: onValidate may refuse a value, onChange passes an accepted
    // one on. They can set each other off, as when a new code is written to the barcode and the
    // barcode's own check runs, so a field added to a chain needs a look at the rules behind it.
    data::ClientDataSet* m = CDS_DataMaster;
    // The code must be new in PRODUCT. On a new product the barcode is then set to the code; on a
    // stored one a barcode already there is kept, and only a blank one is filled.
    if (data::Field* f = m->findField(QStringLiteral("PROD_ID")))
        f->onValidate = [this, m](data::Field& field) {
            const QString code = field.asString().trimmed();
            // When a stored product's own code is typed again, the look-up below would find that
            // very product and refuse it, so an unchanged code leaves here.
            if (m->state() == data::DataSetState::Edit && code == field.oldValue().toString().trimmed())
                return;
            const std::optional<QString> name = core::lookUpName(
                conn(), {QStringLiteral("PRODUCT"), QStringLiteral("PROD_ID"), QStringLiteral("PROD_NAME")}, code);
            if (name)
                ui::refuse(code + QStringLiteral("代號已被◤") + *name + QStringLiteral("◢使用..!"));
            // The barcode follows the code through its own rule, which may refuse the code too.
            if (m->state() == data::DataSetState::Insert || fieldText(m, "PROD_BARCODE").trimmed().isEmpty())
                setField(m, "PROD_BARCODE", code);
        };
    if (data::Field* f = m->findField(QStringLiteral("PROD_BARCODE")))
        f->onValidate = [this, m](data::Field& field) {
            // Barcodes are checked for doubles only when iBarcode_rule is 0. A blank barcode is
            // accepted, so several products may go without one.
            if (core::iBarcode_rule != 0)
                return;
            const QString barcode = field.asString().trimmed();
            if (barcode.isEmpty())
                return;
            // PROD_ID is fetched along with the name because the row found may be the product
            // being edited, and its own barcode is no double.
            db::Query q(conn(),
                        QStringLiteral("SELECT FIRST 1 PROD_ID, PROD_NAME FROM PRODUCT WHERE PROD_BARCODE = ?"));
            q.bind(0, barcode);
            q.open();
            if (q.next() && q.asString(0).trimmed() != fieldText(m, "PROD_ID").trimmed())
                ui::refuse(barcode + QStringLiteral("條碼已被◤") + q.asString(1).trimmed() +
                           QStringLiteral("◢使用..!"));
        };
    if (data::Field* f = m->findField(QStringLiteral("PROD_NAME")))
        f->onChange = [m](data::Field& field) {
            // The short name takes the first 10 characters of the name, or the whole of a shorter
            // one, and only while it is empty. A short name typed earlier is left as it is.
            if (m->state() != data::DataSetState::Browse && fieldText(m, "PROD_SNAME").isEmpty())
                setField(m, "PROD_SNAME", field.asString().left(10));
        };
    for (const CodeField& c : codeFields())
        if (data::Field* f = m->findField(QLatin1String(c.field)); f && !c.lookup.refusal.isEmpty())
            core::bindCodeLookup(*f, conn(), c.lookup);
    if (data::Field* f = m->findField(QStringLiteral("SALE_PRICE")))
        f->onChange = [this](data::Field& field) {
            // Levels without a price of their own follow the sale price.
            if (!CDS_ProdPrice->active())
                return;
            // The loop moves through the level rows, so the clerk's place in the grid is
            // remembered and restored afterwards.
            const data::Bookmark at = CDS_ProdPrice->bookmark();
            for (CDS_ProdPrice->first(); !CDS_ProdPrice->eof(); CDS_ProdPrice->next())
                if (asNumber(CDS_ProdPrice, "DEFINE_PRICE") == 0) {
                    // Null counts as 0 here. With levels at null, 90 and 0, a sale price of 100
                    // gives 100, 90 and 100. The value is written into the level, which from then
                    // on has a price of its own.
                    CDS_ProdPrice->edit();
                    setField(CDS_ProdPrice, "DEFINE_PRICE", field.value());
                    CDS_ProdPrice->post();
                }
            if (CDS_ProdPrice->bookmarkValid(at))
                CDS_ProdPrice->gotoBookmark(at);
        };
}

// Attaches the rules of the detail sets. loadCurrentProduct calls it after each reopening, and
// each hook is assigned rather than added, so a repeated call replaces the rule. While CDSProduct2
// is closed there are no fields to hook and it returns.
void TFormProduct::hookDetailFields()
{
    if (!CDSProduct2->active())
        return;
    CDSProduct2->onNewRecord = [this](data::ClientDataSet& s) { setField(&s, "PROD_ID", currentId()); };
    // A typed opening cost fills the standard and average cost where these are 0 or null. Typing
    // 50 with a standard cost of 0 and an average cost of 48 gives a standard cost of 50 and
    // leaves the 48.
    if (data::Field* f = CDSProduct2->findField(QStringLiteral("FIRST_COST")))
        f->onChange = [this](data::Field& field) {
            if (asNumber(CDSProduct2, "STD_COST") == 0)
                setField(CDSProduct2, "STD_COST", field.value());
            if (asNumber(CDSProduct2, "AVG_COST") == 0)
                setField(CDSProduct2, "AVG_COST", field.value());
        };
    // The rows stand for the price levels in PRICE_ITEM, so a grid that tries to open a fresh row,
    // as when the cursor runs past the last one, is stopped by the exception.
    CDS_ProdPrice->beforeInsert = [this](data::ClientDataSet&) {
        packsGrid->setFocus(); // the focus moves on; no new level rows
        throw platform::SilentAbort();
    };

    // pack units
    auto browseRefusal = [this](data::ClientDataSet&) {
        // Packs are saved only as part of the product's own post, so a change made while the
        // product is merely shown would have nothing to carry it to the database.
        if (!CDS_DataMaster->isEditing())
            ui::refuse(QStringLiteral("請先進入編輯或新增狀態..!"));
    };
    CDS_ProdPack->beforeInsert = browseRefusal;
    CDS_ProdPack->beforeEdit = browseRefusal;
    // Both pack prices are the rate times the price of one unit. With a rate of 12, a standard
    // cost of 5 and a sale price of 8 they become 60 and 96. This runs on each change of the rate
    // and replaces prices typed before it, so the rate is best entered first.
    auto packPrices = [this](data::ClientDataSet& s) {
        const double rate = asNumber(&s, "PACK_RATE");
        setField(&s, "PACK_INPRICE", rate * asNumber(CDSProduct2, "STD_COST"));
        setField(&s, "PACK_SALEPRICE", rate * asNumber(CDS_DataMaster, "SALE_PRICE"));
    };
    CDS_ProdPack->onNewRecord = [this, packPrices](data::ClientDataSet& s) {
        setField(&s, "PROD_ID", currentId());
        setField(&s, "UNIT_ID", fieldText(CDS_DataMaster, "UNIT_ID"));
        setField(&s, "PACK_RATE", 1.0);
        packPrices(s);
    };
    if (data::Field* f = CDS_ProdPack->findField(QStringLiteral("PACK_RATE")))
        f->onChange = [this, packPrices](data::Field&) { packPrices(*CDS_ProdPack); };
    // A pack barcode must differ from product barcodes, product codes and pack barcodes already
    // stored, since one scanned text has to lead to one article. An empty barcode is let through.
    if (data::Field* f = CDS_ProdPack->findField(QStringLiteral("PACK_BARCODE")))
        f->onValidate = [this](data::Field& field) {
            const QString code = field.asString().trimmed();
            if (code.isEmpty())
                return;
            if (conn().scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUCT WHERE PROD_BARCODE = ?"), {code}).toInt() >
                0)
                ui::refuse(QStringLiteral("商品條碼已建立於主檔條碼..!"));
            if (conn().scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUCT WHERE PROD_ID = ?"), {code}).toInt() > 0)
                ui::refuse(QStringLiteral("商品條碼已建立於主檔編號..!"));
            // Asks for the owner's code instead of a count, because the message names the product
            // that holds the barcode. No row found gives an invalid variant.
            const QVariant owner =
                conn().scalar(QStringLiteral("SELECT FIRST 1 PROD_ID FROM PROD_PACK WHERE PACK_BARCODE = ?"), {code});
            if (owner.isValid())
                ui::refuse(QStringLiteral("商品條碼已建立於") + owner.toString().trimmed() +
                           QStringLiteral("包裝資料..!"));
        };
    CDS_ProdPack->beforePost = [](data::ClientDataSet& s) {
        // Read once, so that the change and creation stamps of a new row are equal.
        const QString stamp = nowStamp();
        setField(&s, "WUID", core::TMorvaneDataMod::wuid());
        setField(&s, "CHG_USER", core::sLoginUser_id);
        setField(&s, "CHG_HOST", core::TMorvaneDataMod::LocalIP());
        setField(&s, "CHG_DATETIME", stamp);
        // The row is still in its insert state before the post is carried out, which tells a new
        // pack from a changed one. A changed pack keeps its creation values.
        if (s.state() == data::DataSetState::Insert) {
            setField(&s, "CR_USER", core::sLoginUser_id);
            setField(&s, "CR_HOST", core::TMorvaneDataMod::LocalIP());
            setField(&s, "CR_DATETIME", stamp);
        }
    };

    // bill of materials
    CDS_BOM->onNewRecord = [this](data::ClientDataSet& s) {
        setField(&s, "PROD_ID", currentId());
        // A key already in the row is kept. Otherwise it is made from the present time, the value
        // by which loadCurrentProduct sorts the lines.
        if (fieldText(&s, "KEYINTIME").isEmpty())
            setField(&s, "KEYINTIME", bomKey(QDateTime::currentDateTime()));
        setField(&s, "DE_QTY", 1.0);
        setField(&s, "SUB_AMT", 0.0);
        setField(&s, "ITEM_CHG", QStringLiteral("N"));
        setField(&s, "DIV_C", 1.0);
    };
    bomLineAction().bind(*CDS_BOM, conn());
    if (data::Field* f = CDS_BOM->findField(QStringLiteral("DIV_C")))
        f->onChange = [](data::Field& field) {
            // The ratio divides the amount, so a typed 0 is turned into 1 with a warning. A null
            // passes here and is replaced when the line is posted.
            if (!field.isNull() && field.asFloat() == 0) {
                ui::showWarning(QStringLiteral("採購比例不可為零..!"));
                field.setAsFloat(1);
            }
        };
    CDS_BOM->beforePost = [](data::ClientDataSet& s) {
        // Last point before a line is stored: a ratio that is null or 0 becomes 1, and the amount
        // is computed after that, so the stored ratio and the stored amount belong together. A
        // quantity of 3 at a cost of 20 with ratio 1 gives 60.
        if (!fieldValue(&s, "DIV_C").isValid() || asNumber(&s, "DIV_C") == 0)
            setField(&s, "DIV_C", 1.0);
        setField(&s, "SUB_AMT",
                 bomLineAmount(asNumber(&s, "DE_QTY"), asNumber(&s, "DE_COST"), fieldValue(&s, "DIV_C")));
    };
    CDS_BOM->afterPost = [this](data::ClientDataSet& s) {
        // A product being inserted has no row in the database yet, so its lines wait in the set
        // until applyLines sends them in the save. For a stored product the line is written now,
        // without waiting for the product's own post.
        if (CDS_DataMaster->state() != data::DataSetState::Insert)
            s.applyUpdates(0);
    };
    // A line deleted with the grid's own key reaches the database at once, as the button's does.
    CDS_BOM->afterDelete = [this](data::ClientDataSet& s) {
        if (CDS_DataMaster->state() != data::DataSetState::Insert)
            s.applyUpdates(0);
    };

    // split ratios
    CDS_PDWork->onNewRecord = [this](data::ClientDataSet& s) {
        setField(&s, "PROD_ID", currentId());
        // Collects the numbers in use and leaves the choice of the next one to nextSplitSerNo.
        // Rows in memory and the highest stored number are both taken, because either side may
        // hold a number the other lacks.
        QStringList numbers;
        for (data::Field* f : {s.findField(QStringLiteral("SER_NO"))})
            if (f) {
                const int n = s.recordCount();
                for (int i = 0; i < n; ++i) {
                    // Reads row i through a RowScope, so the line being inserted stays the current
                    // one; moving the set itself would end that insert.
                    data::ClientDataSet::RowScope scope(s, i);
                    numbers << f->asString();
                }
                // MAX over no rows gives null, so a product without stored lines adds an empty
                // text to the list.
                if (s.state() == data::DataSetState::Insert) // stored lines count too, deleted ones do not
                    numbers << conn()
                                   .scalar(QStringLiteral("SELECT MAX(SER_NO) FROM PROD_WORK WHERE PROD_ID = ?"),
                                           {currentId()})
                                   .toString();
            }
        setField(&s, "SER_NO", nextSplitSerNo(numbers));
    };
    splitLineAction().bind(*CDS_PDWork, conn());
    // A split line without a component must not be posted.
    if (data::Field* f = CDS_PDWork->findField(QStringLiteral("DE_PROD_ID")))
        f->setRequired(true);
    // Same timing as for component lines: at once for a stored product, together with the product
    // for a new one.
    CDS_PDWork->afterPost = [this](data::ClientDataSet& s) {
        if (CDS_DataMaster->state() != data::DataSetState::Insert)
            s.applyUpdates(0);
    };
    CDS_PDWork->afterDelete = [this](data::ClientDataSet& s) {
        if (CDS_DataMaster->state() != data::DataSetState::Insert)
            s.applyUpdates(0);
    };
}

// Describes how a chosen product fills a component line; each pair names the line's field and the
// product's field it is taken from. hookDetailFields binds this action to the set and
// pickBomProduct uses it for the grid button, so both ways fill a line alike. afterFill captures
// the form and must not outlive it.
core::ProductLineAction TFormProduct::bomLineAction()
{
    core::ProductLineAction a;
    a.fields = {{QStringLiteral("DE_PROD_ID"), QStringLiteral("PROD_ID")},
                {QStringLiteral("DE_PROD_NAME"), QStringLiteral("PROD_NAME")},
                {QStringLiteral("DE_UNIT_ID"), QStringLiteral("UNIT_ID")}};
    a.packs = false;
    a.afterFill = [this](data::ClientDataSet& line, const core::LineProduct& product) {
        // Level 0 of the cost look-up is the standard cost.
        pricing::PriceLookup lookup(conn());
        // With no cost found the line gets 0 and can still be completed by hand.
        setField(&line, "DE_COST",
                 lookup.costPrice(product.text(QStringLiteral("PROD_ID")), 0).costPrice.value_or(0.0));
    };
    return a;
}

// The counterpart for split lines. It has no afterFill step, since a split line carries a ratio
// and no cost.
core::ProductLineAction TFormProduct::splitLineAction()
{
    core::ProductLineAction a;
    a.fields = {{QStringLiteral("DE_PROD_ID"), QStringLiteral("PROD_ID")},
                {QStringLiteral("DE_PROD_NAME"), QStringLiteral("PROD_NAME")}};
    a.packs = false;
    return a;
}

// --- record steps ----------------------------------------------------------------------------------

void TFormProduct::newPressed()
{
    core::TFormDataClass::newPressed();
    // CDS_DataMasterBeforeEdit may have locked the box for the product shown before, and a new
    // product must be able to take a code.
    codeBox->setReadOnly(false);
    codeBox->setFocus();
}

// Starting values of a new product: stock counting and tax are on, the other flags are off. The
// flags are set explicitly because the check boxes and radio groups bound to them know only Y and
// N.
void TFormProduct::CDS_DataMasterNewRecord()
{
    data::ClientDataSet* m = CDS_DataMaster;
    for (const char* f : {"STK_QTY_YN", "TAX_KIND"})
        setField(m, f, QStringLiteral("Y"));
    for (const char* f : {"MS_YN", "WEBSHOW_YN", "STOP_IN_YN", "STOP_SALE_YN", "DEL_FLAG_YN"})
        setField(m, f, QStringLiteral("N"));
    // Prices start at 0 rather than null, so the boxes show a number.
    setField(m, "SALE_PRICE", 0.0);
    setField(m, "ORIGINAL_PRICE", 0.0);
    editPages->setCurrentWidget(basicPage);
}

void TFormProduct::CDS_DataMasterBeforeEdit()
{
    core::TFormDataClass::CDS_DataMasterBeforeEdit();
    // A product whose pages could not be read back after its last save is read again before it is
    // changed: what is saved comes from them, and a page left unread would store nothing or clear
    // its rows.
    for (data::ClientDataSet* set :
         {CDSProduct2, CDS_ProdPrice, CDS_Remark, CDS_StockData, CDS_ProdPack, CDS_BOM, CDS_PDWork})
        if (!set->active()) {
            // One call opens all seven sets again, so the search ends at the first closed one.
            loadCurrentProduct();
            break;
        }
    // Only the presence of a lock matters here. The box is set in both directions, so a product
    // without a lock becomes open again after one that had it.
    codeBox->setReadOnly(productCodeLock(conn(), currentId()).has_value());
}

void TFormProduct::CDS_DataMasterBeforePost()
{
    // Whatever may stop the save is checked in this hook, while nothing has been written.
    // CDS_DataMasterAfterPost then starts from a filled-in code and from pack units that were
    // accepted.
    core::TFormDataClass::CDS_DataMasterBeforePost();
    if (fieldText(CDS_DataMaster, "PROD_ID").trimmed().isEmpty()) {
        // The focus is moved first because ui::refuse does not come back.
        CDS_DataMaster->fieldByName(QStringLiteral("PROD_ID"))->focusControl();
        ui::refuse(QStringLiteral("商品編號不可空白"));
    }
    if (CDS_ProdPack->active()) {
        // Ends a pack row that is still being typed, so that its unit is in the list checked
        // below.
        CDS_ProdPack->checkBrowseMode();
        QStringList units;
        for (int i = 0; i < CDS_ProdPack->recordCount(); ++i) {
            data::ClientDataSet::RowScope row(*CDS_ProdPack, i);
            units << fieldText(CDS_ProdPack, "PACK_UNITNAME");
        }
        // The units are judged together, as a clash between two packs shows only in the whole
        // list. An empty text means there is no objection.
        const QString packs = packUnitRefusal(units);
        if (!packs.isEmpty())
            ui::refuse(packs);
    }
}

// Sends the component or split lines to the database as part of the product's save. It needs the
// transaction opened in CDS_DataMasterAfterPost, so that lines and product succeed or fail
// together.
void TFormProduct::applyLines(data::ClientDataSet* set)
{
    if (!set->active())
        return;
    // A line still being typed is ended first; it would otherwise be missing from the rows walked
    // through below.
    set->checkBrowseMode();
    // Lines typed before the product existed take its code now.
    for (set->first(); !set->eof(); set->next())
        if (fieldText(set, "PROD_ID") != currentId()) {
            set->edit();
            setField(set, "PROD_ID", currentId());
            set->post();
        }
    // Covers the lines that needed no new code. A line corrected in the loop has already been sent
    // by the set's afterPost hook, as the master is no longer in its insert state by now.
    set->applyUpdates(0);
}

// Saves in three stages: end the rows being typed, copy the companions into one ProductCompanions
// value, then write all of it in a transaction and read the product again. The copying is done
// before the transaction, so an error in it leaves the database as it was.
void TFormProduct::CDS_DataMasterAfterPost()
{
    // Both codes are taken before the master set is applied, while its field still knows the
    // stored code as its old value.
    const QString prodId = currentId();
    // A renamed product takes its stored rows along; a new one has no old code.
    const QString oldId = CDS_DataMaster->fieldByName(QStringLiteral("PROD_ID"))->oldValue().toString().trimmed();
    // CDS_Remark is not among these because the remark and the path are read from their boxes. The
    // component and split sets are ended in applyLines.
    for (data::ClientDataSet* set : {CDSProduct2, CDS_ProdPrice, CDS_StockData, CDS_ProdPack})
        if (set->active())
            set->checkBrowseMode();

    ProductCompanions d;
    // One set of stamp values serves the whole save, so the rows written from it agree in time and
    // user.
    d.stamp = nowStamp();
    d.user = core::sLoginUser_id;
    d.host = core::TMorvaneDataMod::LocalIP();
    d.wuid = core::TMorvaneDataMod::wuid();
    // Without a PRODUCT2 row the cost record stays as it was constructed. Numbers are read with
    // fieldValue, which hands a null on as null and does not turn it into 0.
    if (!CDSProduct2->isEmpty()) {
        CostRecord& k = d.cost;
        k.putId = fieldText(CDSProduct2, "PUT_ID");
        k.firstCost = fieldValue(CDSProduct2, "FIRST_COST");
        k.stdCost = fieldValue(CDSProduct2, "STD_COST");
        k.avgCost = fieldValue(CDSProduct2, "AVG_COST");
        k.mavgCost = fieldValue(CDSProduct2, "MAVG_COST");
        k.lastCost = fieldValue(CDSProduct2, "LAST_COST");
        k.netavgCost = fieldValue(CDSProduct2, "NETAVG_COST");
        k.safeDay = fieldValue(CDSProduct2, "SAFE_DAY");
        k.safeQty = fieldValue(CDSProduct2, "SAFE_QTY");
        k.beforeQty = fieldValue(CDSProduct2, "BEFORE_QTY");
        k.nowQty = fieldValue(CDSProduct2, "NOW_QTY");
        k.changeYn = fieldText(CDSProduct2, "P_CHANGE_YN");
    }
    d.remark = remarkEdit->toPlainText();
    d.photoPath = Ed_PhotoPath->text();
    // Keeps the grid from following the cursor through the loop. Levels without a price are handed
    // over as well, with an invalid value in place of the price.
    CDS_ProdPrice->disableControls();
    for (CDS_ProdPrice->first(); !CDS_ProdPrice->eof(); CDS_ProdPrice->next())
        d.prices.append({CDS_ProdPrice->fieldByName(QStringLiteral("PRICE_NO"))->asInteger(),
                         fieldValue(CDS_ProdPrice, "DEFINE_PRICE")});
    CDS_ProdPrice->enableControls();
    CDS_ProdPack->disableControls();
    for (CDS_ProdPack->first(); !CDS_ProdPack->eof(); CDS_ProdPack->next()) {
        // Unlike the other companions, each pack brings its own audit values. They were set by the
        // set's beforePost when the row was last changed, so saving the product does not restamp
        // packs nobody touched.
        PackRow p;
        p.unitName = fieldText(CDS_ProdPack, "PACK_UNITNAME");
        p.rate = fieldValue(CDS_ProdPack, "PACK_RATE");
        p.barcode = fieldValue(CDS_ProdPack, "PACK_BARCODE");
        p.remark = fieldValue(CDS_ProdPack, "PACK_REMARK");
        p.inPrice = fieldValue(CDS_ProdPack, "PACK_INPRICE");
        p.salePrice = fieldValue(CDS_ProdPack, "PACK_SALEPRICE");
        p.chgDatetime = fieldText(CDS_ProdPack, "CHG_DATETIME");
        p.chgUser = fieldText(CDS_ProdPack, "CHG_USER");
        p.chgHost = fieldText(CDS_ProdPack, "CHG_HOST");
        p.crDatetime = fieldText(CDS_ProdPack, "CR_DATETIME");
        p.crUser = fieldText(CDS_ProdPack, "CR_USER");
        p.crHost = fieldText(CDS_ProdPack, "CR_HOST");
        p.wuid = fieldText(CDS_ProdPack, "WUID");
        d.packs << p;
    }
    // The loop has left the set behind its last row; it goes back to the first before the grid
    // takes notice again.
    CDS_ProdPack->first();
    CDS_ProdPack->enableControls();
    for (CDS_StockData->first(); !CDS_StockData->eof(); CDS_StockData->next())
        d.stores << StoreSafety{fieldText(CDS_StockData, "STOCK_ID"), fieldValue(CDS_StockData, "SAFE_QTY")};

    // The product and everything beside it are stored together or not at all.
    db::Transaction transaction(conn());
    applyLines(CDS_BOM);
    applyLines(CDS_PDWork);
    // Reached only when a stored product got another code: with A100 stored and A200 typed, oldId
    // is A100 and prodId is A200. For a new product oldId is empty, and for an unchanged code the
    // two are equal.
    if (!oldId.isEmpty() && oldId != prodId)
        moveProductRows(conn(), oldId, prodId);
    writeProductCompanions(conn(), prodId, d);
    // The master row itself goes out last. An error in one of the steps before it leaves this
    // function, and the commit below is not reached.
    CDS_DataMaster->applyUpdates(0);
    transaction.commit();
    // The save already stands at this point. If reading back fails, detail sets may stay closed,
    // and CDS_DataMasterBeforeEdit looks for exactly that before the next change.
    core::refreshStored([this] { loadCurrentProduct(); });
}

// Drops the row being typed with cancel() and the posted but unsent changes with cancelUpdates().
// The reload then brings back the stored values, including the remark, the path and the picture,
// which no set would restore.
void TFormProduct::CDS_DataMasterAfterCancel()
{
    for (data::ClientDataSet* set :
         {CDSProduct2, CDS_ProdPrice, CDS_Remark, CDS_StockData, CDS_ProdPack, CDS_BOM, CDS_PDWork})
        if (set->active()) {
            if (set->isEditing())
                set->cancel();
            set->cancelUpdates();
        }
    loadCurrentProduct();
}

// Runs before the master row is deleted and removes the rows that hang on the product. Each
// refusal, and a No to the question, leaves by an exception, so deleteProductRows is reached only
// when all of them have been passed.
void TFormProduct::CDS_DataMasterBeforeDelete()
{
    core::TFormDataClass::CDS_DataMasterBeforeDelete();
    const QString prodId = currentId();
    dropOrphanOrderLines(conn(), prodId);
    const QString quantity = productQuantityRefusal(conn(), prodId);
    if (!quantity.isEmpty())
        ui::refuse(quantity);
    // Asked after the quantity check, so a product that fails it is refused without a question
    // first.
    if (!ui::confirm(ui::text::removeRecord, ui::No))
        throw platform::SilentAbort();
    const QString use = productUseRefusal(conn(), prodId);
    if (!use.isEmpty())
        ui::refuse(use);
    // Must come before the master row goes, and only after the checks; the steps above all read
    // the product by the same prodId.
    deleteProductRows(conn(), prodId);
}

// Starts a new product from the one shown. The values are read before the new-record button is
// pressed, because the insert empties the master fields and reloads the detail sets. Code and
// barcode are not copied, since each product needs its own.
void TFormProduct::SBtnCopyClick()
{
    data::ClientDataSet* m = CDS_DataMaster;
    // Also keeps a product that is being edited from being left through the copy button.
    if (m->state() != data::DataSetState::Browse)
        return;
    static const char* const copied[] = {"PROD_NAME",  "PROD_ENAME", "PROD_SNAME",       "PROD_SCALE",
                                         "PD_ITEMID",  "PD_CLASSID", "SUPP_CORP_ID",     "UNIT_ID",
                                         "TAX_KIND",   "SALE_PRICE", "PRODUCTION_PLACE", "ORIGINAL_PRICE",
                                         "STK_QTY_YN", "STOP_IN_YN", "STOP_SALE_YN"};
    QList<QVariant> values;
    for (const char* f : copied)
        values << fieldValue(m, f);
    const QVariant firstCost = fieldValue(CDSProduct2, "FIRST_COST");
    const QVariant safeDay = fieldValue(CDSProduct2, "SAFE_DAY");
    // Pressed as a button rather than appended to the set, so the insert right and newPressed take
    // part.
    newButton->click();
    if (m->state() != data::DataSetState::Insert)
        return; // refused by the insert right
    // Goes through the field rules again. The name cuts a short name of its own, which the copied
    // PROD_SNAME then replaces because it comes later in the list, and SALE_PRICE fills the price
    // levels of the new product.
    for (int i = 0; i < int(std::size(copied)); ++i)
        setField(m, copied[i], values[i]);
    // The new product has no PRODUCT2 row yet, so one is opened here. Setting FIRST_COST also
    // fills STD_COST and AVG_COST, which are still empty, through the rule in hookDetailFields.
    CDSProduct2->append();
    setField(CDSProduct2, "FIRST_COST", firstCost);
    setField(CDSProduct2, "SAFE_DAY", safeDay);
}

// --- finding ---------------------------------------------------------------------------------------

void TFormProduct::browseListShown()
{
    // Moving back to the list also resets the pages, so the next product opens on the basic data.
    editPages->setCurrentWidget(basicPage);
}

void TFormProduct::SBtnSearchClick()
{
    core::TFormDataClass::SBtnSearchClick();
    searchBrowseTable();
}

void TFormProduct::SBtnQueryQtyClick()
{
    // The window works on this form's connection and master set, which have to be handed over
    // before Show(). A false result means that nothing was chosen.
    auto* dlg = TFormProductQtyView::init(this);
    dlg->SQLConnection = &conn();
    DS_Search->setDataSet(CDS_DataMaster);
    dlg->DS = DS_Search;
    dlg->TB = CDS_DataMaster;
    if (!dlg->Show())
        return;
    const QString code = dlg->GetValue(QStringLiteral("PROD_ID")).toString();
    // Moves the master set to the chosen product; the scroll this causes then loads its details.
    if (!code.isEmpty())
        CDS_DataMaster->locate(QStringLiteral("PROD_ID"), code);
}

// --- pages -----------------------------------------------------------------------------------------

void TFormProduct::browsePhotoClick()
{
    // The path box is not bound to the master set, so choosing a file would not start an edit.
    // Without one there would be no post to save the path.
    if (CDS_DataMaster->state() == data::DataSetState::Browse)
        ui::refuse(QStringLiteral("請先進入修改程序..!"));
    const QString file = ui::openFileName(
        QStringLiteral("圖檔"), QStringLiteral("圖檔 (*.jpg *.jpeg *.png *.bmp *.gif)"), {}, QStringLiteral("PICTURE"));
    // A dialog closed without a choice gives an empty name, and the old path stays.
    if (file.isEmpty())
        return;
    Ed_PhotoPath->setText(file);
    showPicture();
}

void TFormProduct::addPlaceClick()
{
    // Offers the typed place for the list of common places. It is stored trimmed, and only if the
    // same text is not there yet, so confirming a known place adds no second row.
    const QString text = DBComboPlace->currentText();
    if (!text.isEmpty() && ui::confirm(QStringLiteral("確定將") + text + QStringLiteral("加入常用產地  ?"), ui::No)) {
        if (conn()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUCT_PLACE WHERE PRODUCTION_PLACE = ?"),
                        {text.trimmed()})
                .toInt() == 0)
            conn().exec(QStringLiteral("INSERT INTO PRODUCT_PLACE (PRODUCTION_PLACE, CHG_DATETIME, CHG_USER, CHG_HOST, "
                                       "CR_DATETIME, CR_USER, CR_HOST) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {text.trimmed(), nowStamp(), core::sLoginUser_id, core::TMorvaneDataMod::LocalIP(), nowStamp(),
                         core::sLoginUser_id, core::TMorvaneDataMod::LocalIP()});
    }
    // Done after a No as well; fillPlaces keeps the typed text.
    fillPlaces();
}

// Shared by both history queries, which differ in their columns. The number of titles sets the
// number of columns, and row 0 is the header, so result row r goes to grid row r + 1. The callers
// set the column kinds afterwards.
void TFormProduct::fillGrid(const QStringList& titles, const QList<QStringList>& rows, const QList<int>& widths)
{
    historyGrid->clear();
    historyGrid->setColCount(int(titles.size()));
    historyGrid->setRowCount(2);
    for (int c = 0; c < titles.size(); ++c)
        historyGrid->setCells(c, 0, titles[c]);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            historyGrid->setCells(c, r + 1, rows[r][c]);
        // Keeps one blank row under the results and makes room for the next turn, which writes to
        // row r + 2. Three results end with r = 2 and five grid rows: header, three results, one
        // blank. With no results the two rows set above remain.
        historyGrid->setRowCount(r + 3);
    }
    // Columns beyond the given widths get 70. The document list passes three widths for ten
    // columns, so its last seven are 70 wide.
    for (int c = 0; c < titles.size(); ++c)
        historyGrid->setColWidth(c, c < widths.size() ? widths[c] : 70);
}

namespace {
// In the order of the radio buttons on the history page. Positions 0 and 1 are the purchase
// tables, which both queries below recognise by kind < 2.
const char* const kHistoryTables[] = {"PURCHASE_DETAIL", "PURCHASEBK_DETAIL", "CUSTSALE_DETAIL", "CUSTSALEBK_DETAIL"};

// Position of the checked button, or 0 when none is checked, so the result is a valid index for
// kHistoryTables.
int chosenKind(const QList<QRadioButton*>& buttons)
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return 0;
}
} // namespace

void TFormProduct::queryHistoryClick()
{
    const int kind = chosenKind(historyTableButtons);
    const QString table = QLatin1String(kHistoryTables[kind]);
    // A table name cannot be bound as a parameter, so it is put into the text from the fixed list
    // above. The product code is bound.
    db::Query q(conn(), QStringLiteral("SELECT FLAG, BILL_DATE, MASTERBILLID, V_QTY, V_UNIT, B_PRICE, U_DIS, V_PRICE, "
                                       "REMARK, GIVE_QTY FROM %1 WHERE PROD_ID = ? ORDER BY MASTERBILLID")
                            .arg(table));
    q.bind(0, currentId());
    q.open();
    // A purchase's prices are costs: masked as the cost fields are for a clerk without the cost right.
    const bool masked = kind < 2 && !core::seesCosts();
    QList<QStringList> rows;
    while (q.next()) {
        QStringList r;
        // Masking goes by position: 5 is B_PRICE and 7 is V_PRICE. If the SELECT list is
        // reordered, these numbers, the titles, the column kinds and the columns 0 and 2 read by
        // openHistoryDocument have to move with it.
        for (int i = 0; i < 10; ++i)
            r << (masked && (i == 5 || i == 7) ? core::costMask() : q.asString(i).trimmed());
        rows << r;
    }
    fillGrid({QStringLiteral("單別"), QStringLiteral("日期"), QStringLiteral("單號"), QStringLiteral("數量"),
              QStringLiteral("單位"), QStringLiteral("單價"), QStringLiteral("折扣%"), QStringLiteral("金額"),
              QStringLiteral("備註"), QStringLiteral("贈")},
             rows, {100, 100, 150});
    using Kind = widgets::StringGrid::ColumnKind;
    historyGrid->setColumnKinds({Kind::Text, Kind::Date, Kind::Text, Kind::Number, Kind::Text, Kind::Number,
                                 Kind::Number, Kind::Number, Kind::Text, Kind::Number});
}

void TFormProduct::historyPartiesClick()
{
    // Lists the suppliers or customers who have traded the current product, each with the party's
    // highest document number in the chosen table. That number is looked up for the party as a
    // whole, whatever product the document was for.
    const int kind = chosenKind(historyTableButtons);
    const QString table = QLatin1String(kHistoryTables[kind]);
    const bool supplier = kind < 2;
    const QString party = supplier ? QStringLiteral("SUPP_CORP_ID") : QStringLiteral("CUST_CORP_ID");
    const QString parties = supplier ? QStringLiteral("SUPPLIER") : QStringLiteral("CUSTOMER");
    // %1 is the line table, %2 the party table and %3 the party column. For the first kind these
    // are PURCHASE_DETAIL, SUPPLIER and SUPP_CORP_ID. Only the product code is bound.
    db::Query q(conn(),
                QStringLiteral("SELECT L.FLAG, L.BILL_DATE, L.MASTERBILLID, C.CORP_ID, C.CORP_NAME FROM %2 C "
                               "LEFT JOIN %1 L ON L.%3 = C.CORP_ID AND L.MASTERBILLID = "
                               "(SELECT MAX(X.MASTERBILLID) FROM %1 X WHERE X.%3 = C.CORP_ID) "
                               "WHERE C.CORP_ID IN (SELECT D.%3 FROM %1 D WHERE D.PROD_ID = ?) ORDER BY C.CORP_ID")
                    .arg(table, parties, party));
    q.bind(0, currentId());
    q.open();
    QList<QStringList> rows;
    QString lastKey;
    while (q.next()) {
        // Comparing with the row before is enough because the result is sorted by CORP_ID, which
        // brings the lines of one party together.
        if (q.asString(3) == lastKey)
            continue; // one row per party even when its last document has several lines
        lastKey = q.asString(3);
        QStringList r;
        for (int i = 0; i < 5; ++i)
            r << q.asString(i).trimmed();
        rows << r;
    }
    fillGrid({QStringLiteral("交易單別"), QStringLiteral("末次日期"), QStringLiteral("末次單號"),
              supplier ? QStringLiteral("廠商編號") : QStringLiteral("客戶編號"),
              supplier ? QStringLiteral("廠商名稱") : QStringLiteral("客戶名稱")},
             rows, {100, 100, 150, 100, 150});
    using Kind = widgets::StringGrid::ColumnKind;
    historyGrid->setColumnKinds({Kind::Text, Kind::Date});
}

// Opens the document behind a double-clicked number. Both history lists keep the document kind in
// column 0 and the number in column 2, so it works for either; the header, the blank last row and
// other columns do nothing.
void TFormProduct::openHistoryDocument(int col, int row)
{
    if (col != 2 || row < 1)
        return;
    const QString bill = historyGrid->cells(2, row).trimmed();
    if (bill.isEmpty())
        return;
    // Each entry holds the kind as it appears in the grid, the form class that shows it, and the
    // menu text with the item number before "<". A kind not listed here opens nothing.
    static const QList<std::array<const char*, 3>> targets = {{"進貨單", "TFormPurchase", "31<進貨單據維護>"},
                                                              {"進貨退出單", "TFormPurchasebk", "33<進退單據維護>"},
                                                              {"銷貨單", "TFormCustSale", "36<銷貨單據維護>"},
                                                              {"銷貨退回單", "TFormCustSalebk", "37<銷退單據維護>"}};
    const QString kind = historyGrid->cells(0, row).trimmed();
    for (const auto& t : targets)
        if (kind == QString::fromUtf8(t[0]))
            OpenLinkedForm(QLatin1String(t[1]), QString::fromUtf8(t[2]), QString(), bill, 2);
}

void TFormProduct::exportHistoryToExcel()
{
    // Puts the history list on the clipboard as tab-separated text and then writes it to the
    // chosen file. The right is asked for here as well as on the menu item.
    ApplyCaptionParams(true);
    CheckRight(QStringLiteral("S_EXPORT"));
    const QString chosen = ui::saveFileName(QStringLiteral("匯出到Excel"),
                                            QStringLiteral("Microsoft Excel文件 (*.xlsx);;Microsoft Word文件 (*.doc)"),
                                            {}, {}, QStringLiteral("EXPORT"));
    const QString path = os::spreadsheetFileName(chosen);
    // No path means there is nothing to write to, and neither the clipboard nor the cursor has
    // been touched yet.
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString text;
    // Row 0 holds the titles and is written apart, without the character that goes in front of
    // each data cell. A tab follows each cell, the last one of a row too.
    for (int c = 0; c < historyGrid->colCount(); ++c)
        text += historyGrid->cells(c, 0) + QLatin1Char('\t');
    text += QLatin1Char('\n');
    for (int r = 1; r < historyGrid->rowCount(); ++r) {
        for (int c = 0; c < historyGrid->colCount(); ++c)
            text += QChar(0x7F) + historyGrid->cells(c, r) + QLatin1Char('\t');
        text += QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
    // Override cursors pile up in Qt, so each set needs its restore. A failing export would
    // otherwise leave the wait cursor on the whole program; the error itself is passed on.
    try {
        historyGrid->exportSpreadsheet(path);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// --- stock -----------------------------------------------------------------------------------------

void TFormProduct::SBtnQtyReSetClick()
{
    // The recount is done by another form, which gets the code and the sMainFlag read in
    // afterOpening. Without a current product there is nothing to hand over.
    const QString prodId = currentId();
    if (prodId.isEmpty())
        return;
    OpenLinkedForm(QStringLiteral("TFormQtyReset"), QStringLiteral("49<庫存量較正分析>"), sMainFlag, prodId, 5);
}

void TFormProduct::resetStoresClick()
{
    // A product that does not count stock has no store figures to rebuild, so the button does
    // nothing for it.
    if (fieldText(CDS_DataMaster, "STK_QTY_YN") != QLatin1String("Y"))
        return;
    if (!ui::confirm(QStringLiteral("確定重置") + currentId() + QStringLiteral("各倉庫存資料  ?"), ui::No))
        return;
    // The rebuild and the recount are one step here, so the recount window is not needed.
    resetProductStores(conn(), currentId());
    // Only the store rows are read again; a full reload would throw away what is being typed on
    // the other pages. The text has to stay equal to the query in loadCurrentProduct, since the
    // same grid shows both results.
    openDetail(
        CDS_StockData,
        QStringLiteral("SELECT Q.PROD_ID, Q.STOCK_ID, S.STOCK_NAME, Q.BEFORE_QTY, Q.NOW_QTY, Q.UPPER_QTY, Q.SAFE_DAY, "
                       "Q.SAFE_QTY, Q.LEND_QTY FROM STORE_QTY Q LEFT JOIN STOCK_ITEM S ON S.STOCK_ID = Q.STOCK_ID "
                       "WHERE Q.PROD_ID = :PROD_ID ORDER BY Q.STOCK_ID"));
    ui::showInformation(QStringLiteral("資料重置完成..!"));
}

void TFormProduct::SBtnSupplierClick()
{
    // Opens the supplier of the product shown. It ends without a message when the product has no
    // supplier or when SYS_MENU has no entry for the supplier form.
    const QString supp = fieldText(CDS_DataMaster, "SUPP_CORP_ID").trimmed();
    if (supp.isEmpty())
        return;
    if (conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_MENU WHERE WINFORMNAME = ?"),
                    {QStringLiteral("FormSupplier")})
            .toInt() == 0)
        return;
    OpenLinkedForm(QStringLiteral("TFormSupplier"), QStringLiteral("26<廠商基本資料維護>"), sMainFlag, supp, 6);
}

// --- outside tools ---------------------------------------------------------------------------------

void TFormProduct::SBtnExportClick()
{
    ApplyCaptionParams(true);
    CheckRight(QStringLiteral("S_EXPORT"));
    // Asked after the right and before looking for a window, so a missing program is reported by a
    // message and not by a failed start.
    if (!os::programExists(QStringLiteral("Tembrook")))
        ui::refuse(QStringLiteral("Excel 轉檔外掛檔未安裝.!"));
    if (os::windowExists(QStringLiteral("TFormTembrook"))) {
        os::raiseWindow(QStringLiteral("TFormTembrook"));
        os::requestClose(QStringLiteral("TFormTembrook"));
        return;
    }
    os::startProgram(QStringLiteral("Tembrook"));
}

void TFormProduct::SBtnBarcodeClick()
{
    if (os::windowExists(QStringLiteral("TFormLabelmoor"))) {
        os::raiseWindow(QStringLiteral("TFormLabelmoor"));
        os::requestClose(QStringLiteral("TFormLabelmoor"));
        return;
    }
    // The code of the product shown goes along as the second argument.
    os::startProgram(QStringLiteral("Labelmoor"), {QStringLiteral("9"), currentId()});
}

void TFormProduct::SBtnPDTClick()
{
    if (!os::programExists(QStringLiteral("Brackwell")))
        ui::refuse(QStringLiteral("手持裝置外掛檔未安裝.!"));
    if (os::windowExists(QStringLiteral("TFormBrackwell"))) {
        os::raiseWindow(QStringLiteral("TFormBrackwell"));
        return;
    }
    // Written before the program is started, so the values are in the file when it comes up. If
    // its window is already open, the method has returned above and the file is left alone.
    os::IniFile ini(os::programDir() + QStringLiteral("/Brackwell.ini"));
    ini.writeInt(QStringLiteral("PDTData"), QStringLiteral("MODE"), 1);
    ini.writeInt(QStringLiteral("PDTData"), QStringLiteral("CLASS"), 3);
    os::startProgram(QStringLiteral("Brackwell"));
}

// --- pack, bill-of-materials and split-ratio buttons ------------------------------------------------

void TFormProduct::deletePack()
{
    if (CDS_ProdPack->isEmpty())
        return;
    if (!ui::confirm(QStringLiteral("確定刪除該筆包裝資料  ?"), ui::No))
        return;
    // The stored packs follow the set only when the product is posted, so the product is put into
    // edit before the row is removed. If the edit is refused by an exception, the row stays.
    if (CDS_DataMaster->state() == data::DataSetState::Browse)
        CDS_DataMaster->edit();
    CDS_ProdPack->deleteRecord();
}

void TFormProduct::startLines()
{
    // Lines belong to the product: typing them puts it into edit, with its right and code lock.
    if (CDS_DataMaster->state() == data::DataSetState::Browse)
        masterSource->edit();
    // The edit may not have come about, for instance for want of the right. Throwing here keeps
    // addBomLine and addSplitLine from opening a line on a product that cannot be saved.
    if (!CDS_DataMaster->isEditing())
        throw platform::SilentAbort();
}

void TFormProduct::addBomLine(bool atEnd)
{
    startLines();
    // With no line being typed, or none at all, the new one is simply opened and the set's
    // onNewRecord gives it a key from the present time.
    if (!CDS_BOM->isEditing() || CDS_BOM->isEmpty()) {
        atEnd ? CDS_BOM->append() : CDS_BOM->insert();
        return;
    }
    // A line inserted among the typed ones sorts just before the current one.
    const QString key = fieldText(CDS_BOM, "KEYINTIME");
    // Ends the line being typed before another is opened. Its key was read above, because posting
    // may send the line to the database and the set may then stand elsewhere.
    CDS_BOM->post();
    if (atEnd) {
        CDS_BOM->append();
        return;
    }
    // Replaces the key that onNewRecord gave the line. The time of typing would sort it behind its
    // neighbour on the next load; a key made from the neighbour's keeps it in front.
    const QString before = bomKeyBefore(key, QDateTime::currentDateTime());
    CDS_BOM->insert();
    setField(CDS_BOM, "KEYINTIME", before);
}

void TFormProduct::addSplitLine()
{
    startLines();
    // The open line is posted first, so its number is counted when onNewRecord chooses the next
    // one.
    if (CDS_PDWork->isEditing())
        CDS_PDWork->post();
    CDS_PDWork->append();
}

void TFormProduct::insertBomLineClick()
{
    // Asks the grid for the row, and the grid's onAddRow leads to addBomLine. The false stands for
    // a place before the current line rather than at the end.
    bomGrid->addRow(false);
    bomGrid->setFocus();
}

void TFormProduct::deleteBomLineClick()
{
    // Lines are removed only while the product is in edit or insert; unlike adding a line, this
    // does not start the edit. For a stored product the set's afterDelete hook writes the removal
    // at once.
    if (!CDS_DataMaster->isEditing() || CDS_BOM->isEmpty())
        return;
    if (!ui::confirm(ui::text::removeLine, ui::No))
        return;
    CDS_BOM->deleteRecord();
}

void TFormProduct::insertSplitLineClick()
{
    // Uses the grid's own way of adding as well, which ends in addSplitLine and so starts the edit
    // if needed.
    splitGrid->addRow(true);
    splitGrid->setFocus();
}

void TFormProduct::deleteSplitLineClick()
{
    if (!CDS_DataMaster->isEditing() || CDS_PDWork->isEmpty())
        return;
    if (!ui::confirm(ui::text::removeLine, ui::No))
        return;
    CDS_PDWork->deleteRecord();
}

void TFormProduct::pickBomProduct()
{
    // Makes the same action that hookDetailFields bound to the set, so a product picked from the
    // list also brings its name, unit and standard cost into the line.
    bomLineAction().pick(*CDS_BOM, conn(), this);
}

void TFormProduct::pickSplitProduct()
{
    splitLineAction().pick(*CDS_PDWork, conn(), this);
}

} // namespace masterdata
