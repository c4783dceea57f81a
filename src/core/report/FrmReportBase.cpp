/*
 * Builds the criteria window that reports are based on: a date period, range panels generated from
 * one table, and a run button that checks right and period before runAndShow(). Events in a range
 * panel's combos and list move its radio choice, which panelValues(), addRange() and rangeHeader()
 * read later. openRows() or copyRows() fills CDS_DataFill, setHeaderText() and setHeaderNumber()
 * edit the header row that onCreate() appends to CDS, and handOver() passes both sets to the
 * preview. The rows therefore have to be loaded before handOver() or an export is called.
 */
#include "core/report/FrmReportBase.h"

#include "core/FrmGetDate.h"
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/Rights.h"
#include "core/report/PreviewHandover.h"
#include "core/report/ReportDescription.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Workbook.h"
#include "platform/db/Query.h"
#include "platform/os/Spreadsheet.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/MaskEdit.h"

#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace core {

namespace {

/// What a change of a combo does to its panel.
enum class LowerRule { CopyToUpper, RangeWhenFilled };

// One drop-down column of a range combo. Field names are converted as Latin-1 and titles as UTF-8,
// so a field name has to stay plain ASCII.
struct Column {
    const char* field;
    int width;
    const char* title;
};

/// A range panel as designed: names, look-up list, drop-down columns, list picker and combo rules.
struct RangeSpec {
    // Not consulted by spec(), which goes by position in the table; the two have to agree.
    ReportPanel which;
    const char* panel;
    const char* radio;
    const char* caption;
    const char* lower;
    const char* upper;
    const char* list;
    const char* sql;
    // The combos' key column, and also the field whose values pickList() takes from the search
    // dialog.
    const char* key;
    std::vector<Column> columns;
    const char* memo = nullptr;      ///< null: no list picker
    const char* pickTable = nullptr; ///< the table the search dialog names
    LowerRule lowerRule = LowerRule::CopyToUpper;
    bool upperSetsRange = false;   ///< a change of the upper combo chooses 區間 (store: only with a lower bound)
    bool keySetsRangeBoth = false; ///< a key press in either combo chooses 區間; otherwise see keySetsRangeLower
    // Looked at for the lower combo alone. Where keySetsRangeBoth is set this flag changes
    // nothing, as either one is enough there.
    bool keySetsRangeLower = false;
    bool autoDropDown = false;
};

// The table is built at the first call and shared by all report windows. Entries must stand in the
// order of the ReportPanel values, because spec() and eventFilter() use the value as an index. A
// new panel also needs its place in the constructor's panels array.
const std::vector<RangeSpec>& rangeSpecs()
{
    // Members left out of an entry keep the struct's defaults. The department entry, for instance,
    // names no key or upper flag, so in that panel just a filled lower combo chooses 區間.
    static const std::vector<RangeSpec> specs{
        {.which = ReportPanel::ProdItem,
         .panel = "PanelProdItem",
         .radio = "RadioGroup_ProdItem",
         .caption = "商品分類區間",
         .lower = "DBLook_PD_ITEMID1",
         .upper = "DBLook_PD_ITEMID2",
         .list = "CDS_ProdItem",
         .sql = "select PD_ITEMID, PD_ITEMNAME from PROD_ITEM\norder by PD_ITEMID",
         .key = "PD_ITEMID",
         .columns = {{"PD_ITEMID", 10, "分類代號"}, {"PD_ITEMNAME", 50, "分類名稱"}},
         .lowerRule = LowerRule::CopyToUpper,
         .upperSetsRange = true,
         .keySetsRangeLower = true,
         .autoDropDown = true},
        {.which = ReportPanel::Stock,
         .panel = "PanelStockItem",
         .radio = "RadioGroup_Stock",
         .caption = "分倉區間",
         .lower = "DBLook_Stock_ID1",
         .upper = "DBLook_Stock_ID2",
         .list = "CDS_StockItem",
         .sql = "select STOCK_ID, STOCK_NAME from STOCK_ITEM\nORDER BY STOCK_ID",
         .key = "STOCK_ID",
         .columns = {{"STOCK_ID", 10, "分倉代號"}, {"STOCK_NAME", 50, "分倉名稱"}},
         .lowerRule = LowerRule::RangeWhenFilled,
         .upperSetsRange = true,
         .autoDropDown = true},
        {.which = ReportPanel::Employee,
         .panel = "PanelEmployee",
         .radio = "RadioGroup_Employee",
         .caption = "員工區間",
         .lower = "DBLook_Employee_id1",
         .upper = "DBLook_Employee_id2",
         .list = "CDS_Employee",
         .sql = "select EMPLOYEE_ID, EMPLOYEE_NAME from EMPLOYEE\norder by EMPLOYEE_ID",
         .key = "EMPLOYEE_ID",
         .columns = {{"EMPLOYEE_ID", 10, "員工代號"}, {"EMPLOYEE_NAME", 30, "員工姓名"}},
         .lowerRule = LowerRule::CopyToUpper,
         .keySetsRangeBoth = true,
         .keySetsRangeLower = true,
         .autoDropDown = true},
        {.which = ReportPanel::BankAccount,
         .panel = "PanelBankAccount",
         .radio = "RadioGroup_BankAccount",
         .caption = "帳戶區間",
         .lower = "DBLook_ACNTID1",
         .upper = "DBLook_ACNTID2",
         .list = "CDS_BankAccount",
         .sql = "select ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME from BANK_ACCOUNT\norder by ACNT_ID",
         .key = "ACNT_ID",
         .columns = {{"ACNT_ID", 10, "帳戶代號"},
                     {"ACNT_NAME", 50, "帳戶名稱"},
                     {"ACNT_NO", 20, "帳號"},
                     {"BANK_ID", 20, "銀行代號"},
                     {"BANK_NAME", 100, "銀行名稱"}},
         .lowerRule = LowerRule::RangeWhenFilled,
         .keySetsRangeLower = true},
        {.which = ReportPanel::Depart,
         .panel = "PanelDepart",
         .radio = "RadioGroup_Depart",
         .caption = "部門區間",
         .lower = "DBLook_DepartID1",
         .upper = "DBLook_DepartID2",
         .list = "CDS_Depart",
         .sql = "select DEPART_ID, DEPART_NAME from CORP_DEPART\norder by DEPART_ID",
         .key = "DEPART_ID",
         .columns = {{"DEPART_ID", 10, "部門代號"}, {"DEPART_NAME", 50, "部門名稱"}},
         .lowerRule = LowerRule::RangeWhenFilled,
         .autoDropDown = true},
        {.which = ReportPanel::Account,
         .panel = "PanelAccount",
         .radio = "RadioGroup_Account",
         .caption = "科目區間",
         .lower = "DBLook_AccountID1",
         .upper = "DBLook_AccountID2",
         .list = "CDS_Accounts",
         .sql = "select ACCOUNT_ID, ACCOUNT_NAME, ACCOUNT_ENAME, ACCOUNT_REMARK from ACCOUNTS\norder by  ACCOUNT_ID",
         .key = "ACCOUNT_ID",
         .columns = {{"ACCOUNT_ID", 20, "科目代號"},
                     {"ACCOUNT_NAME", 50, "科目名稱"},
                     {"ACCOUNT_ENAME", 100, "英文名稱"},
                     {"ACCOUNT_REMARK", 100, "預設摘要"}},
         .lowerRule = LowerRule::RangeWhenFilled,
         .autoDropDown = true},
        {.which = ReportPanel::Product,
         .panel = "PanelProduct",
         .radio = "RadioGroup_Product",
         .caption = "商品區間",
         .lower = "DBLook_PROD_ID1",
         .upper = "DBLook_PROD_ID2",
         .list = "CDS_Product",
         .sql = "select PROD_ID, PROD_BARCODE, PROD_NAME, PROD_SNAME from PRODUCT\norder by PROD_ID",
         .key = "PROD_ID",
         .columns = {{"PROD_ID", 20, "商品編號"},
                     {"PROD_BARCODE", 20, "商品條碼"},
                     {"PROD_NAME", 100, "商品名稱"},
                     {"PROD_SNAME", 20, "商品簡稱"}},
         .memo = "Memo_Prod_id",
         .pickTable = "PRODUCT",
         .lowerRule = LowerRule::CopyToUpper,
         .keySetsRangeBoth = true,
         .keySetsRangeLower = true,
         .autoDropDown = true},
        {.which = ReportPanel::Supplier,
         .panel = "PanelSupplier",
         .radio = "RadioGroup_Supplier",
         .caption = "廠商區間",
         .lower = "DBLook_Supp_Corp_id1",
         .upper = "DBLook_Supp_Corp_id2",
         .list = "CDS_Supplier",
         .sql = "select CORP_ID, CORP_NAME, CORP_SNAME from SUPPLIER\norder by CORP_ID",
         .key = "CORP_ID",
         .columns = {{"CORP_ID", 20, "廠商代號"}, {"CORP_NAME", 100, "廠商名稱"}, {"CORP_SNAME", 50, "簡稱"}},
         .memo = "Memo_Supp_Corp_id",
         .pickTable = "SUPPLIER",
         .lowerRule = LowerRule::CopyToUpper,
         .keySetsRangeBoth = true,
         .keySetsRangeLower = true,
         .autoDropDown = true},
        {.which = ReportPanel::Customer,
         .panel = "PanelCustomer",
         .radio = "RadioGroup_Customer",
         .caption = "客戶區間",
         .lower = "DBLook_Cust_Corp_id1",
         .upper = "DBLook_Cust_Corp_id2",
         .list = "CDS_Customer",
         .sql = "select CORP_ID, CORP_NAME, CORP_SNAME from CUSTOMER\norder by CORP_ID",
         .key = "CORP_ID",
         .columns = {{"CORP_ID", 20, "客戶代號"}, {"CORP_NAME", 100, "客戶名稱"}, {"CORP_SNAME", 50, "簡稱"}},
         .memo = "Memo_Cust_Corp_id",
         .pickTable = "CUSTOMER",
         .lowerRule = LowerRule::CopyToUpper,
         .keySetsRangeBoth = true,
         .keySetsRangeLower = true,
         .autoDropDown = true},
        {.which = ReportPanel::Project,
         .panel = "PanelProject",
         .radio = "RadioGroup_ProjItem",
         .caption = "專案區間",
         .lower = "DBLook_Proj_id1",
         .upper = "DBLook_Proj_id2",
         .list = "CDS_ProjItem",
         .sql = "select PROJ_ID, PROJ_NAME from PROJ_ITEM\norder by PROJ_ID",
         .key = "PROJ_ID",
         .columns = {{"PROJ_ID", 20, "專案代號"}, {"PROJ_NAME", 50, "專案名稱"}},
         .memo = "Memo_Proj_id",
         .pickTable = "PROJ_ITEM",
         .lowerRule = LowerRule::CopyToUpper,
         .keySetsRangeBoth = true,
         .keySetsRangeLower = true,
         .autoDropDown = true},
    };
    return specs;
}

const RangeSpec& spec(ReportPanel which)
{
    // No bounds check: a value past the end of the table is undefined behaviour.
    return rangeSpecs()[size_t(which)];
}

// The parent owns the panel. With height 0 the layout may stretch it; with a height given it takes
// its size hint, but at least that height, so the 45 of Panel5 grows when its controls need more.
QFrame* makePanel(QWidget* parent, const char* name, int height = 0)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::StyledPanel);
    if (height > 0) {
        // A least height, not a fixed one: a captioned choice of two rows needs more, and squashed
        // it would show its caption and none of its buttons.
        p->setMinimumHeight(height);
        p->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    return p;
}

/// A key that types into a box, as against one that only passes through it (Tab, Enter, arrows).
bool typesIntoBox(const QKeyEvent& key)
{
    // These two edit the box but carry no printable text, so they are recognised by key code
    // before the text is looked at.
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete)
        return true;
    // Tab and Enter carry control characters, which isPrint() rejects, and arrows carry no text at
    // all. Ctrl or Alt held down marks a shortcut such as Ctrl+C, which must not move the radio
    // choice.
    return !key.text().isEmpty() && key.text().at(0).isPrint() &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

/// The cached pick list of the data module behind a list picker.
data::ClientDataSet* pickList(ReportPanel which)
{
    // The lists are members of the data module, so without it there is nothing to return.
    if (!MorvaneDataMod)
        throw platform::Error(QStringLiteral("資料模組尚未建立"));
    switch (which) {
    case ReportPanel::Product:
        return MorvaneDataMod->CDS_Prod;
    case ReportPanel::Supplier:
        return MorvaneDataMod->CDS_Supp;
    case ReportPanel::Customer:
        return MorvaneDataMod->CDS_Cust;
    default:
        // Stands for the project list. The other panels have no memo, and eventFilter() asks for a
        // list only on a double click in a memo.
        return MorvaneDataMod->CDS_Proj;
    }
}

} // namespace

// Creates the controls and data sets in code, from top to bottom of the window. The data module
// has to exist by then: buildRangePanel() and the row provider ask for connection(), which throws
// without it.
TFormReportBase::TFormReportBase(QWidget* owner) : ui::Form(owner, ui::FormKind::TopLevel)
{
    setObjectName(QStringLiteral("FormReportBase"));
    // Qt must not delete the window by itself on closing; onClose() names the action instead.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    topStrip = makePanel(this, "Panel1", 9);
    optionStrip = makePanel(this, "Panel5", 45);
    optionStrip->setLayout(new QHBoxLayout);
    layout->addWidget(topStrip);
    layout->addWidget(optionStrip);

    PanelDate = makePanel(this, "PanelDate");
    {
        auto* row = new QHBoxLayout(PanelDate);
        row->addWidget(new QLabel(QStringLiteral("日期區間"), PanelDate));
        auto dateBox = [this](const char* name) {
            auto* e = new widgets::MaskEdit(PanelDate);
            e->setObjectName(QString::fromLatin1(name));
            // Ten characters with slashes, the shape that onShow() writes and periodInOrder()
            // parses as yyyy/MM/dd.
            e->setEditMask(QStringLiteral("!0000/99/99;1;_"));
            e->setMaximumWidth(110);
            return e;
        };
        ED_IniDate = dateBox("ED_IniDate");
        startDateButton =
            widgets::toolButton(PanelDate, "SpeedButton5", QStringLiteral("..."), QStringLiteral("日期選擇"));
        ED_EndDate = dateBox("ED_EndDate");
        endDateButton =
            widgets::toolButton(PanelDate, "SpeedButton1", QStringLiteral("..."), QStringLiteral("日期選擇"));
        row->addWidget(ED_IniDate);
        row->addWidget(startDateButton);
        row->addWidget(new QLabel(QStringLiteral("~"), PanelDate));
        row->addWidget(ED_EndDate);
        row->addWidget(endDateButton);
        row->addStretch();
        connect(startDateButton, &QToolButton::clicked, this, ui::guard([this] { pickStartDate(); }));
        connect(endDateButton, &QToolButton::clicked, this, ui::guard([this] { pickEndDate(); }));
    }
    layout->addWidget(PanelDate);

    // The i-th member gets the i-th entry of rangeSpecs(). Swapping two members would put one
    // panel's controls into the other's frame without any compile error.
    QFrame** panels[] = {&PanelProdItem, &PanelStockItem, &PanelEmployee, &PanelBankAccount, &PanelDepart,
                         &PanelAccount,  &PanelProduct,   &PanelSupplier, &PanelCustomer,    &PanelProject};
    for (int i = 0; i < kReportPanelCount; ++i) {
        const auto which = ReportPanel(i);
        *panels[i] = makePanel(this, spec(which).panel);
        buildRangePanel(which, *panels[i]);
        layout->addWidget(*panels[i]);
    }

    Panelzp = makePanel(this, "Panelzp");
    {
        auto* col = new QVBoxLayout(Panelzp);
        col->setContentsMargins(0, 0, 0, 0);
        PanelPrivate = makePanel(Panelzp, "PanelPrivate", 43);
        auto* row = new QHBoxLayout(PanelPrivate);
        ChkExcel = new QCheckBox(QStringLiteral("匯出到Excel"), PanelPrivate);
        ChkExcel->setObjectName(QStringLiteral("ChkExcel"));
        // Hidden and unticked to begin with, so exportWhenChecked() returns false until a report
        // shows the box and the user ticks it.
        ChkExcel->hide();
        row->addWidget(ChkExcel);
        row->addStretch();
        statementMemo = new QPlainTextEdit(Panelzp);
        statementMemo->setObjectName(QStringLiteral("Memo1"));
        statementMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab leaves the memo instead of typing a tab character into it.
        statementMemo->setTabChangesFocus(true);
        col->addWidget(PanelPrivate);
        col->addWidget(statementMemo, 1);
    }
    layout->addWidget(Panelzp, 1);

    buttonStrip = makePanel(this, "Panel3", 41);
    {
        auto* row = new QHBoxLayout(buttonStrip);
        runButton = widgets::toolButton(buttonStrip, "SpeedButton2", QStringLiteral("確定"));
        cancelButton = widgets::toolButton(buttonStrip, "SpeedButton3", QStringLiteral("取消"));
        runButton->setMinimumWidth(90);
        cancelButton->setMinimumWidth(90);
        // Reached by Tab and Enter, pressed by Enter or Space; a click leaves the focus where it was.
        runButton->setFocusPolicy(Qt::TabFocus);
        cancelButton->setFocusPolicy(Qt::TabFocus);
        row->addStretch();
        row->addWidget(runButton);
        row->addWidget(cancelButton);
        // The right is asked for before anything else, and a period in the wrong order ends the
        // click before runAndShow() is reached.
        connect(runButton, &QToolButton::clicked, this, ui::guard([this] {
                    requirePreviewRight();
                    if (!periodInOrder())
                        return;
                    runAndShow();
                }));
        connect(cancelButton, &QToolButton::clicked, this, ui::guard([this] { closeWindow(); }));
        // Esc cancels the conditions as in any dialog, rather than stepping back a condition as in a
        // record form. A dropped-down list is a window of its own and takes its Esc first.
        setKeyAction(Qt::Key_Escape, [this] { cancelButton->click(); });
    }
    layout->addWidget(buttonStrip);

    rowsProvider = new data::Provider(&connection(), this);
    rowsProvider->setObjectName(QStringLiteral("DataSetProvider1"));
    // The set the preview and the Excel export read. openRows() fills it through the provider,
    // copyRows() from a finished packet.
    CDS_DataFill = new data::ClientDataSet(this);
    CDS_DataFill->setObjectName(QStringLiteral("CDS_DataFill"));
    CDS_DataFill->setProvider(rowsProvider);
    rowsSource = new data::DataSource(this);
    rowsSource->setDataSet(CDS_DataFill);
    // The header set has no provider: onCreate() gives it its fields and its one row locally.
    CDS = new data::ClientDataSet(this);
    CDS->setObjectName(QStringLiteral("CDS"));
    // Has no provider either. copyRows() fills it row by row, and its field list decides which
    // result columns are kept.
    CDS_MainData = new data::ClientDataSet(this);
    CDS_MainData->setObjectName(QStringLiteral("CDS_MainData"));
}

TFormReportBase::~TFormReportBase() = default;

// Looked up at each call rather than stored, and a missing data module becomes an error message
// instead of a null access.
db::Connection& TFormReportBase::connection() const
{
    if (!MorvaneDataMod)
        throw platform::Error(QStringLiteral("資料模組尚未建立"));
    return MorvaneDataMod->connection;
}

void TFormReportBase::requirePreviewRight()
{
    // The report center lists only what the role may preview; a report opened another way (a
    // favourite, a caption) is held to the same right before it runs anything.
    const QString number = reportNumber();
    // SA, in upper or lower case, passes without the role's right being looked up, since the
    // second test then isn't evaluated.
    if (sLoginUser_id.compare(QLatin1String("SA"), Qt::CaseInsensitive) == 0 ||
        GetOrgPowerReportState(connection(), sLoginOrg_id, number, QStringLiteral("S_PREVIEW"), &ui::showMessage))
        return;
    ui::refuse(number + QStringLiteral("功能權限不足..!"));
}

// A number that was set wins; otherwise it is read from the class name. A class TForm1234 gives
// "1234", while TFormReportBase itself has no digits at the end and gives an empty string.
QString TFormReportBase::reportNumber() const
{
    if (!m_number.isEmpty())
        return m_number;
    // The pattern is tied to the end of the name but not to its start, so a namespace in front of
    // TForm doesn't matter. The class name comes from the meta object, so a report class without
    // Q_OBJECT would show its base's name here.
    static const QRegularExpression digits(QStringLiteral("TForm(\\d+)$"));
    return digits.match(QString::fromLatin1(metaObject()->className())).captured(1);
}

// Fills the panel's ReportRange slot with its controls and its look-up list. The widgets belong to
// the panel, the provider, list and source to the form. The later handlers use the slot without
// null checks, except for the memo, so this has to run for each panel.
void TFormReportBase::buildRangePanel(ReportPanel which, QFrame* panel)
{
    const RangeSpec& s = spec(which);
    ReportRange& r = range(which);
    r.panel = panel;
    // Range panels start hidden; a report shows the ones it needs. The values of a hidden panel
    // can still be read.
    panel->hide();
    auto* row = new QHBoxLayout(panel);
    r.radio = new widgets::DBRadioGroup(QString::fromUtf8(s.caption), panel);
    r.radio->setObjectName(QString::fromLatin1(s.radio));
    // The positions of these items are the values stored as the choice, compared and set as
    // RangeAll, RangeBetween and RangeList. Reordering them would change what a choice means.
    r.radio->setItems({QStringLiteral("全部"), QStringLiteral("區間"), QStringLiteral("指定")});
    r.radio->setColumns(3);
    r.radio->setItemIndex(RangeAll);
    row->addWidget(r.radio);

    r.provider = new data::Provider(&connection(), this);
    r.list = new data::ClientDataSet(this);
    r.list->setObjectName(QString::fromLatin1(s.list));
    r.list->setProvider(r.provider);
    // The statement is only stored here. Reading is left to the combos, which are given the list
    // for the moment before they drop down.
    r.list->setCommandText(QString::fromUtf8(s.sql));
    r.list->setReadOnly(true);
    r.list->setPacketRecords(data::kListPacketRecords);
    r.source = new data::DataSource(this);
    r.source->setDataSet(r.list);
    std::vector<widgets::GridColumn> columns;
    for (const Column& c : s.columns)
        columns.emplace_back(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
    // Makes one of the two combos and adds it to the row, so the calls below also fix the order on
    // screen: lower, ~, upper. Both share one source and thus one list.
    auto combo = [&](const char* name) {
        auto* box = new widgets::LookupCombo(panel);
        box->setObjectName(QString::fromLatin1(name));
        box->setLookup(r.source, QString::fromLatin1(s.key), columns);
        box->setAutoDropDown(s.autoDropDown);
        // A code of the longest kind (20 characters) shows whole, not scrolled.
        box->setMinimumContentsLength(20);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->readListBeforeDropDown(r.list, widgets::LookupCombo::ListRead::Once);
        // Lets eventFilter() see typed keys, which set the choice even where the changed signal's
        // handler would not.
        box->installEventFilter(this);
        row->addWidget(box);
        return box;
    };
    r.lower = combo(s.lower);
    row->addWidget(new QLabel(QStringLiteral("~"), panel));
    r.upper = combo(s.upper);
    // Connected after both combos exist, because lowerChanged() may write into the upper one.
    connect(r.lower, &widgets::LookupCombo::changed, this, ui::guard([this, which] { lowerChanged(which); }));
    connect(r.upper, &widgets::LookupCombo::changed, this, ui::guard([this, which] { upperChanged(which); }));
    if (s.memo) {
        r.memo = new QPlainTextEdit(panel);
        r.memo->setObjectName(QString::fromLatin1(s.memo));
        // Codes are not typed here: pickList() writes them, and addRange() and panelValues() read
        // them back one to a line.
        r.memo->setReadOnly(true);
        r.memo->setToolTip(QStringLiteral("雙擊滑鼠進行查詢"));
        r.memo->setMaximumHeight(48);
        r.memo->setTabChangesFocus(true);
        // The filter sits on the viewport because a text edit gets its mouse events there, not on
        // the widget itself.
        r.memo->viewport()->installEventFilter(this);
        row->addWidget(r.memo, 1);
    } else {
        row->addStretch();
    }
}

// --- creation and showing -------------------------------------------------------------------------

void TFormReportBase::onCreate()
{
    // Prepares the window and the header row once. The strips are looked at again in onShow(),
    // since a report may add controls or hide them in between.
    showTopStripsWhenFilled();
    // At least 640 wide and 500 high: a width of 800 stays, 300 becomes 640.
    resize(width() > 0 ? qMax(width(), 640) : 640, 500);
    CDS->close();
    // A set that already has fields keeps them as they are; neither the standard fields nor a row
    // are added to it here.
    if (CDS->fieldCount() > 0)
        return;
    defineHeader(*CDS);
    CDS->createDataSet();
    // The row that setHeaderText() and setHeaderNumber() edit later. The company's details are
    // filled in now, each from the parameter of the same name as its field.
    CDS->append();
    for (const char* key : {"corp_title", "corp_addr", "corp_tel", "corp_fax", "corp_email", "corp_idno"}) {
        const QString name = QString::fromLatin1(key);
        CDS->fieldByName(name)->setAsString(MorvaneDataMod ? MorvaneDataMod->LoadParam(name) : QString());
    }
    CDS->post();
}

void TFormReportBase::showTopStripsWhenFilled()
{
    // The strips for a report's own controls at the top take room only when they hold some: empty,
    // they left a band above the criteria.
    for (QFrame* strip : {topStrip, optionStrip}) {
        // Asks whether a control would show if the strip did. Plain visibility would be false for
        // all of them while the strip or the window is hidden, and a strip once hidden could never
        // come back.
        bool holds = false;
        for (const QWidget* w : strip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            holds = holds || w->isVisibleTo(strip);
        strip->setVisible(holds);
    }
}

void TFormReportBase::onShow()
{
    // Runs at showing, so dates set earlier, for example in a constructor, are replaced by
    // today's.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    ED_IniDate->setText(today);
    ED_EndDate->setText(today);
    // A date typed as the window opens writes over today's from its first digit, as after Enter or
    // Tab, rather than going nowhere past its end.
    ED_IniDate->setCursorPosition(0);
    ED_EndDate->setCursorPosition(0);
    showTopStripsWhenFilled();
    arrangeKeyOrder();
}

void TFormReportBase::arrangeKeyOrder()
{
    // The statement memo only shows what a report ran.
    QList<QWidget*> order = controlsInReadingOrder(layout());
    order.removeAll(statementMemo);
    // The buttons follow the last condition, the run button first.
    order << runButton << cancelButton;
    setEnterOrder(order, OrderKeys::EnterAndTab);
}

bool TFormReportBase::periodInOrder()
{
    // Asks whether the panel itself was hidden, which does not depend on the window being on
    // screen. A report without a period has nothing to compare.
    if (PanelDate->isHidden())
        return true;
    const QString format = QStringLiteral("yyyy/MM/dd");
    const QDate from = QDate::fromString(ED_IniDate->text(), format);
    const QDate to = QDate::fromString(ED_EndDate->text(), format);
    // Only two real dates in the wrong order are refused. An unfinished date or one with month 13
    // is not valid and passes here, as does a period of a single day.
    if (!from.isValid() || !to.isValid() || from <= to)
        return true;
    // Run, it would show an empty report that reads as a period without data.
    ui::showWarning(QStringLiteral("起始日期 %1 晚於截止日期 %2，請重新輸入日期區間。")
                        .arg(ED_IniDate->text(), ED_EndDate->text()));
    // The start date is selected whole, so the next key typed replaces it.
    ED_IniDate->setFocus(Qt::OtherFocusReason);
    ED_IniDate->selectAll();
    return false;
}

void TFormReportBase::onClose(ui::CloseAction& action)
{
    // A closed report window is never shown again: free it rather than keep it for the program's life.
    action = ui::CloseAction::Free;
}

void TFormReportBase::closeWindow()
{
    close();
}

void TFormReportBase::pickStartDate()
{
    pickDate(ED_IniDate);
}

void TFormReportBase::pickEndDate()
{
    pickDate(ED_EndDate);
}

// The dialog starts from the text in the box, and the box changes only if the dialog is confirmed.
// The date comes back in the same shape as the edit mask.
void TFormReportBase::pickDate(widgets::MaskEdit* box)
{
    TFormGetDate* dialog = TFormGetDate::init(this);
    dialog->sDefaultDate = box->text();
    if (dialog->Show())
        box->setText(dialog->GetDate(QStringLiteral("YYYY/MM/DD")).toString());
}

// --- filter handlers ----------------------------------------------------------------------------------

void TFormReportBase::lowerChanged(ReportPanel which)
{
    ReportRange& r = range(which);
    if (spec(which).lowerRule == LowerRule::CopyToUpper) {
        // Under this rule any change of the lower combo chooses 區間, emptying it included.
        r.radio->setItemIndex(RangeBetween);
        // A code typed key by key changes the lower bound at each key: the upper one follows while
        // it holds what the lower one put there, not only the first character.
        if (r.upper->text().isEmpty() || r.upper->text() == r.copied) {
            // Typing A and then B: at "A" the upper combo is empty and gets "A", which is kept in
            // copied; at "AB" it still equals copied and becomes "AB". Once the user enters
            // another upper bound the two differ, and later keys in the lower combo leave it
            // alone.
            r.copied = r.lower->text();
            r.upper->setText(r.copied);
        }
    } else if (!r.lower->text().isEmpty()) {
        // Under the other rule the upper combo is not touched, and emptying the lower one leaves
        // the choice where it stands.
        r.radio->setItemIndex(RangeBetween);
    }
}

void TFormReportBase::upperChanged(ReportPanel which)
{
    const RangeSpec& s = spec(which);
    ReportRange& r = range(which);
    if (!s.upperSetsRange)
        return;
    // A stock range needs its lower bound: with that empty, an upper one alone leaves the choice
    // as it was.
    if (which == ReportPanel::Stock && r.lower->text().isEmpty())
        return;
    r.radio->setItemIndex(RangeBetween);
}

// One filter serves the combos and memos of all range panels, finding the panel by comparing the
// watched object. Key presses are only observed and go on to the combo; a double click on a memo
// is used up.
bool TFormReportBase::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < kReportPanelCount; ++i) {
        const RangeSpec& s = rangeSpecs()[size_t(i)];
        ReportRange& r = m_ranges[size_t(i)];
        // The type is tested first because the cast to QKeyEvent is valid for key events alone.
        if (event->type() == QEvent::KeyPress && typesIntoBox(*static_cast<QKeyEvent*>(event)) &&
            ((watched == r.lower && (s.keySetsRangeBoth || s.keySetsRangeLower)) ||
             (watched == r.upper && s.keySetsRangeBoth)))
            r.radio->setItemIndex(RangeBetween);
        if (event->type() == QEvent::MouseButtonDblClick && r.memo && watched == r.memo->viewport()) {
            // Opens the picker in place of the text edit's own double click, which would select a
            // word.
            ui::guarded([this, i] { pickList(ReportPanel(i)); });
            return true;
        }
    }
    return ui::Form::eventFilter(watched, event);
}

// Lets the user pick codes from the cached list and stores them in the panel's memo. Cancelling
// leaves both memo and choice unchanged.
void TFormReportBase::pickList(ReportPanel which)
{
    const RangeSpec& s = spec(which);
    ReportRange& r = range(which);
    // The core:: is needed: inside the class, the plain name finds this method and not the
    // function above.
    data::ClientDataSet* list = core::pickList(which);
    // Opened at first use and left open, so later picks start from the rows already read.
    if (!list->active())
        list->open();
    // A source made for this one search; without the deleteLater() below, each double click would
    // leave another one on the form.
    auto* source = new data::DataSource(this);
    source->setDataSet(list);
    TFormSearchData* search = TFormSearchData::init(this);
    search->setConnection(&connection());
    const QString key = QString::fromLatin1(s.key);
    const bool picked = search->SHOW(SearchRequest::ofList(QString::fromLatin1(s.pickTable), *list, {key}, source));
    // Taken from the dialog before its source is given up.
    const QString codes = picked ? search->GetMutiValue(key) : QString();
    source->deleteLater();
    if (!picked)
        return;
    // Trimming drops a line break at the end, which would otherwise come out as an empty code when
    // the text is split.
    r.memo->setPlainText(codes.trimmed());
    r.radio->setItemIndex(RangeList);
}

// --- conditions -----------------------------------------------------------------------------------------

void TFormReportBase::addRange(ReportConditions& conditions, ReportPanel panel, const QString& column) const
{
    // Hands over choice, bounds and list together and leaves it to the conditions to use what the
    // choice calls for. A panel without a memo gives an empty list, but an empty memo gives a list
    // holding one empty string.
    const ReportRange& r = range(panel);
    const QStringList list = r.memo ? r.memo->toPlainText().split(QLatin1Char('\n')) : QStringList();
    conditions.range(column, r.radio->itemIndex(), r.lower->text().trimmed(), r.upper->text().trimmed(), list);
}

ReportRun TFormReportBase::panelValues() const
{
    // Copies the criteria into plain values, so a run can work from them without touching the
    // controls. Hidden panels are included, with whatever choice they hold.
    ReportRun run;
    run.iniDate = ED_IniDate->text();
    run.endDate = ED_EndDate->text();
    for (int i = 0; i < kReportPanelCount; ++i) {
        const ReportRange& r = m_ranges[size_t(i)];
        RangeValue& v = run.ranges[size_t(i)];
        v.choice = r.radio->itemIndex();
        v.from = r.lower->text().trimmed();
        v.to = r.upper->text().trimmed();
        if (r.memo)
            v.list = r.memo->toPlainText().split(QLatin1Char('\n'));
    }
    return run;
}

QString TFormReportBase::rangeHeader(ReportPanel panel, const QString& label) const
{
    // Passes the choice and the two bounds but not the picked codes, so the text cannot name them.
    const ReportRange& r = range(panel);
    return rangeText(label, r.radio->itemIndex(), r.lower->text().trimmed(), r.upper->text().trimmed());
}

void TFormReportBase::addPeriod(ReportConditions& conditions, const QString& column) const
{
    // The texts go on as they stand in the boxes. periodInOrder() lets an unfinished date through,
    // so they need not be valid dates.
    conditions.period(column, ED_IniDate->text(), ED_EndDate->text());
}

QString TFormReportBase::periodText() const
{
    return ED_IniDate->text() + QLatin1Char('~') + ED_EndDate->text();
}

// --- the run ----------------------------------------------------------------------------------------------

void TFormReportBase::openRows(const ReportStatement& statement)
{
    // Closed first, so that open() runs the new statement instead of keeping the rows of an
    // earlier run.
    CDS_DataFill->close();
    statement.applyTo(*CDS_DataFill);
    CDS_DataFill->open();
}

// Loads rows by way of CDS_MainData, for reports that define their own fields: result columns are
// matched to them by name, and the finished set is then copied into CDS_DataFill. Unlike
// openRows(), it reads the whole result before it returns.
void TFormReportBase::copyRows(const ReportStatement& statement)
{
    db::Query query(connection(), statement.sql);
    for (const auto& p : statement.params)
        query.bind(p.first, p.second);
    query.open();
    if (!CDS_MainData->active())
        CDS_MainData->createDataSet();
    // Rows of an earlier run would otherwise stand in front of the new ones.
    CDS_MainData->emptyDataSet();
    // The pairing is worked out once, before the rows are read. Fields without a matching column
    // are left out and not set by the loop; columns without a field are ignored.
    std::vector<std::pair<data::Field*, int>> copied;
    for (data::Field* f : CDS_MainData->fields()) {
        const int column = query.indexOf(f->fieldName());
        if (column >= 0)
            copied.emplace_back(f, column);
    }
    // Attached controls stay quiet while rows are appended, instead of following each one.
    CDS_MainData->disableControls();
    try {
        while (query.next()) {
            CDS_MainData->append();
            for (const auto& [field, column] : copied) {
                if (field->isNumeric()) {
                    bool ok = false;
                    // Numbers go through text, so a column of another type can feed a numeric
                    // field. "12.50" gives 12.5, while a blank, a word or "1,234" fails to convert
                    // and is stored as 0.
                    const double value = query.asString(column).trimmed().toDouble(&ok);
                    field->setValue(ok ? value : 0.0);
                } else {
                    field->setValue(query.value(column));
                }
            }
            CDS_MainData->post();
        }
    } catch (...) {
        // The controls are switched on again on this path too; an error while reading must not
        // leave the set muted for the next run.
        CDS_MainData->enableControls();
        throw;
    }
    CDS_MainData->enableControls();
    CDS_DataFill->close();
    // Export and preview read CDS_DataFill, so both work the same after either way of loading.
    CDS_DataFill->setData(CDS_MainData->data());
}

// Writes one text slot of the header row: slot 3 is the field SField_3. Each call edits and posts
// on its own, so the slots can be set in any order, but the row has to exist.
void TFormReportBase::setHeaderText(int slot, const QString& text)
{
    CDS->edit();
    setHeaderValue(*CDS->fieldByName(QStringLiteral("SField_%1").arg(slot)), text);
    CDS->post();
}

// The same for the number slots, DField_ followed by the slot. Text and number slots are separate
// fields, so slot 1 of each can be used together.
void TFormReportBase::setHeaderNumber(int slot, double value)
{
    CDS->edit();
    CDS->fieldByName(QStringLiteral("DField_%1").arg(slot))->setAsFloat(value);
    CDS->post();
}

void TFormReportBase::handOver(const QString& templateName, const data::ClientDataSet* third, bool clearThird)
{
    // The sets' rows go to the packet files as they are, without a packet of them built first; rows
    // the statement has still to give go as they come, while the preview shows the first.
    const ReportRights rights = reportRights(connection(), sLoginUser_id, sLoginOrg_id, reportNumber());
    // With rows still to come, the request's row set is null and CDS_DataFill goes separately, to
    // be read on while the preview is open. Otherwise the complete set travels in the request.
    if (CDS_DataFill->hasMoreRows())
        runPreviewAsRowsArrive({templateName, nullptr, CDS, third, clearThird}, *CDS_DataFill, rights);
    else
        runPreview({templateName, CDS_DataFill, CDS, third, clearThird}, rights);
}

// False means the box is not ticked and nothing was done. True comes after DataToExcel() has
// returned, so a caller can tell an export from a run still to be previewed.
bool TFormReportBase::exportWhenChecked(const QString& sType)
{
    if (!ChkExcel->isChecked())
        return false;
    const QString name = ui::saveFileName(QStringLiteral("匯出到Excel"), QStringLiteral("Microsoft Excel文件 (*.xlsx)"),
                                          {}, {}, QStringLiteral("EXPORT"));
    DataToExcel(CDS_DataFill, name, sType);
    return true;
}

// Writes the set's rows to a workbook, with the display labels as column titles. The file name and
// the export right are settled before any row is gathered.
void TFormReportBase::DataToExcel(data::ClientDataSet* aCDS, const QString& aFileName, const QString& sType)
{
    const QString file = os::xlsxFileName(aFileName);
    // Leaves by an exception, so that exportWhenChecked() and its caller stop as well instead of
    // carrying on as if a file had been written.
    if (file.isEmpty())
        throw platform::SilentAbort();
    if (!reportRights(connection(), sLoginUser_id, sLoginOrg_id, reportNumber()).exportFile)
        ui::refuse(QStringLiteral("匯出功能權限不足..!"));
    // Set after the checks and kept until the method ends, so the messages above appear under the
    // normal cursor.
    ui::BusyCursor busy;
    // Compared exactly: "All" or an empty text gives the labelled columns only.
    const bool all = sType == QLatin1String("all");
    const data::DataPacket rows = aCDS->data();
    QList<data::WorkbookColumn> columns;
    for (int i = 0; i < aCDS->fieldCount(); ++i) {
        const data::Field* f = aCDS->field(i);
        // Calculated fields are left out even when all columns are asked for.
        if (f->role() == data::FieldRole::Calculated)
            continue;
        // A field whose label equals its name has no title of its own and is taken for internal:
        // PROD_NAME labelled 商品名稱 is exported, one labelled PROD_NAME only with "all". The column
        // number is looked up in the packet, as its order need not be that of the field list.
        if (all || f->displayLabel() != f->fieldName())
            columns.append({rows.indexOf(f->fieldName()), f->displayLabel()});
    }
    data::writeWorkbook(file, rows, columns);
}

} // namespace core
