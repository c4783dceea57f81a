/*
 * Lets the user enter the opening quantity and cost of each product in one store and save them as
 * a batch. The store selected in the left grid and the chosen sort order shape the query that
 * loads the entry grid. Entries gather in the client dataset until the write-back collects the
 * rows and hands them to saveOpeningQuantities, which reports its progress to the bar. A list must
 * therefore be loaded before anything can be written back.
 */
#include "stock/FrmBeforeQty.h"

#include "core/Globals.h"
#include "core/ListColumns.h"
#include "core/MorvaneDataMod.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataGrid.h"
#include "stock/FrmStockRun.h"
#include "stock/OpeningQuantities.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace stock {

namespace {

// The list orders of "排序選擇", by item index.
const char* const kOrders[] = {"A.PROD_ID", "A.PROD_BARCODE", "A.PROD_ID2"};

// The two columns the user types into stand out from the read-only ones.
const QColor kEntryColor(0xFF, 0xFF, 0xC8);

} // namespace

TFormBeforeQty::TFormBeforeQty(QWidget* owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("FormBeforeQty"));
    setCaption(QStringLiteral("期初庫存批次輸入"));
    setPosition(ui::FormPosition::Maximized);
    auto* provider = new data::Provider(&connection(), this);
    CDS_StockItem = new data::ClientDataSet(this);
    CDS_StockItem->setObjectName(QStringLiteral("CDS_StockItem"));
    CDS_StockItem->setProvider(provider);
    CDS_StockItem->setCommandText(QStringLiteral("SELECT STOCK_ID, STOCK_NAME FROM STOCK_ITEM ORDER BY STOCK_ID"));
    CDS_DataMain = new data::ClientDataSet(this);
    CDS_DataMain->setObjectName(QStringLiteral("CDS_DataMain"));
    CDS_DataMain->setProvider(provider);
    // Rows are the store's products; none is added here.
    CDS_DataMain->beforeInsert = [](data::ClientDataSet&) { throw platform::SilentAbort(); };

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    storesGrid = new widgets::DataGrid(this);
    storesGrid->setObjectName(QStringLiteral("DBGrid2"));
    auto* stores = new data::DataSource(this);
    stores->setDataSet(CDS_StockItem);
    storesGrid->setDataSource(stores);
    storesGrid->setColumns(
        {widgets::GridColumn(QStringLiteral("STOCK_ID"), QStringLiteral("分倉代號"), 80).asReadOnly(),
         widgets::GridColumn(QStringLiteral("STOCK_NAME"), QStringLiteral("分倉名稱"), 140).asReadOnly()});
    left->addWidget(storesGrid, 1);
    auto* orderBox = new QGroupBox(QStringLiteral("排序選擇"), this);
    auto* orderLayout = new QVBoxLayout(orderBox);
    sortOrderGroup = new QButtonGroup(this);
    sortOrderGroup->setObjectName(QStringLiteral("RadioGroup1"));
    // The index serves as button id and as subscript into kOrders, so these captions must keep the
    // order of that array. The first button starts checked.
    int index = 0;
    for (const QString& text : {QStringLiteral("商品編號"), QStringLiteral("國際條碼"), QStringLiteral("第二代號")}) {
        auto* b = new QRadioButton(text, orderBox);
        b->setChecked(index == 0);
        sortOrderGroup->addButton(b, index++);
        orderLayout->addWidget(b);
    }
    left->addWidget(orderBox);
    ChkBoxStd = new QCheckBox(QStringLiteral("標準成本一併回存"), this);
    ChkBoxStd->setObjectName(QStringLiteral("ChkBoxStd"));
    left->addWidget(ChkBoxStd);
    // Builds one button of the left column; the buttons appear in the order of the calls below.
    auto button = [this, left](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        left->addWidget(b);
        return b;
    };
    loadStockButton = button("SpeedButton1", QStringLiteral("載入庫存"));
    writeBackButton = button("SpeedButton2", QStringLiteral("資料回存"));
    leaveButton = button("SpeedButton3", QStringLiteral("    離開    "));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    left->addWidget(progressBar);
    layout->addLayout(left);

    entryGrid = new widgets::DataGrid(this);
    entryGrid->setObjectName(QStringLiteral("DBGrid1"));
    auto* main = new data::DataSource(this);
    main->setDataSet(CDS_DataMain);
    entryGrid->setDataSource(main);
    // Single cells are selected instead of whole rows, so that Enter can walk from one entry cell
    // to the next.
    entryGrid->setRowSelect(false);
    entryGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    entryGrid->setEnterWalksCells(true);
    entryGrid->setColumns({
        widgets::GridColumn(QStringLiteral("STOCK_ID"), QStringLiteral("分倉代號"), 70).asReadOnly(),
        widgets::GridColumn(QStringLiteral("PROD_ID"), QStringLiteral("商品編號"), 120).asReadOnly(),
        widgets::GridColumn(QStringLiteral("PROD_BARCODE"), QStringLiteral("國際條碼"), 120).asReadOnly(),
        widgets::GridColumn(QStringLiteral("PROD_ID2"), QStringLiteral("第二代號"), 100).asReadOnly(),
        widgets::GridColumn(QStringLiteral("PROD_NAME"), QStringLiteral("商品名稱"), 220).asReadOnly(),
        widgets::GridColumn(QStringLiteral("BEFORE_QTY"), QStringLiteral("期初數量"), 90).withColor(kEntryColor),
        widgets::GridColumn(QStringLiteral("FIRST_COST"), QStringLiteral("期初成本"), 90).withColor(kEntryColor),
    });
    layout->addWidget(entryGrid, 1);

    connect(loadStockButton, &QToolButton::clicked, this, ui::guard([this] { loadStock(); }));
    connect(writeBackButton, &QToolButton::clicked, this, ui::guard([this] { writeBack(); }));
    connect(leaveButton, &QToolButton::clicked, this, ui::guard([this] { leave(); }));
    // Only the store list opens here, once its grid is wired. CDS_DataMain stays closed until
    // loadStock gives it a command text.
    CDS_StockItem->open();
}

db::Connection& TFormBeforeQty::connection() const
{
    return core::MorvaneDataMod->connection;
}

void TFormBeforeQty::loadStock()
{
    // Without a store there is no value for the query's parameters.
    if (CDS_StockItem->isEmpty())
        return;
    // checkedId() is -1 when no button is checked; the clamp turns that into 0, so the subscript
    // stays within the three entries of kOrders. A fourth order would need a higher upper bound.
    const int order = std::clamp(sortOrderGroup->checkedId(), 0, 2);
    CDS_DataMain->close();
    // Products the store has no quantity row for yet (a new product, a new store) are listed too:
    // their opening quantity is what gives them one.
    CDS_DataMain->setCommandText(
        QStringLiteral("SELECT CAST(:STOCK AS VARCHAR(10)) AS STOCK_ID, A.PROD_ID, A.PROD_BARCODE, A.PROD_ID2, "
                       "A.PROD_NAME, B.BEFORE_QTY, "
                       "(SELECT FIRST_COST FROM PRODUCT2 WHERE PROD_ID = A.PROD_ID) AS FIRST_COST "
                       "FROM PRODUCT A LEFT JOIN STORE_QTY B ON B.PROD_ID = A.PROD_ID AND B.STOCK_ID = :STOCK2 "
                       "ORDER BY ") +
        QLatin1String(kOrders[order]));
    // The same store is passed twice. STOCK supplies the STOCK_ID column, so a product without a
    // STORE_QTY row still carries its store. STOCK2 belongs to the join condition; in a WHERE
    // clause it would drop exactly those products.
    const QString store = CDS_StockItem->fieldByName(QStringLiteral("STOCK_ID"))->asString();
    CDS_DataMain->setParam(QStringLiteral("STOCK"), store);
    CDS_DataMain->setParam(QStringLiteral("STOCK2"), store);
    CDS_DataMain->open();
    core::maskCosts(*CDS_DataMain);
}

void TFormBeforeQty::writeBack()
{
    // Nothing happens before a list has been loaded or when editing is not allowed.
    if (!CDS_DataMain->active() || !editAllowed(*this))
        return;
    // The cell being edited must be settled first, or its value would be missing from the rows
    // gathered below.
    CDS_DataMain->checkBrowseMode();
    QList<OpeningRow> rows;
    // Both fields are looked up once and read again for each row, as a field gives the value of
    // the dataset's current row.
    const data::Field* qty = CDS_DataMain->fieldByName(QStringLiteral("BEFORE_QTY"));
    const data::Field* cost = CDS_DataMain->fieldByName(QStringLiteral("FIRST_COST"));
    // All loaded rows are gathered, changed or not. A null becomes nullopt, which keeps "nothing
    // entered" apart from an entered 0.
    data::forEachRow(*CDS_DataMain, [&] {
        rows.append({CDS_DataMain->fieldByName(QStringLiteral("STOCK_ID"))->asString(),
                     CDS_DataMain->fieldByName(QStringLiteral("PROD_ID"))->asString(),
                     qty->isNull() ? std::nullopt : std::optional<double>(qty->asFloat()),
                     cost->isNull() ? std::nullopt : std::optional<double>(cost->asFloat())});
    });
    // The range is the row count, matching the number of rows done that the callback reports: with
    // 200 rows, 50 done shows a quarter.
    progressBar->setRange(0, int(rows.size()));
    saveOpeningQuantities(connection(), rows, ChkBoxStd->isChecked(),
                          {core::sLoginUser_id, core::TMorvaneDataMod::LocalIP()},
                          [this](int done) { progressBar->setValue(done); });
    // Reached only when the save raised nothing. The entered values then become the dataset's
    // unchanged state; after an exception the change log is still there and the user can write
    // back again.
    CDS_DataMain->mergeChangeLog();
    ui::showInformation(QStringLiteral("資料回存完成..!"));
}

void TFormBeforeQty::leave()
{
    // The reminder to run the stock or average cost reset appears on each use of this button,
    // whether or not anything was written back.
    ui::showWarning(QStringLiteral("離開後請別忘記做庫存重置或平均成本重置作業..!"));
    close();
}

TALLYVO_REGISTER_FORM(TFormBeforeQty);

} // namespace stock
