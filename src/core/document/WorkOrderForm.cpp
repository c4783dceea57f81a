/*
 * Runs the entry form of a work order: one header record with two sets of lines, the products made
 * and the materials used. Construction builds the datasets, then the widgets bound to them, then
 * the handlers that tie both together. A product code entered in a line fills that line from the
 * product and adds its costs. Posting the header settles open lines, refuses an empty new order,
 * numbers it and then stores header and lines together through SaveBill. Handlers and helpers work
 * on the current row of the shared datasets, so the cursor position matters throughout.
 */
#include "core/document/WorkOrderForm.h"

#include "core/Globals.h"
#include "core/ListColumns.h"
#include "core/MorvaneDataMod.h"
#include "core/document/DocumentSave.h"
#include "core/document/DocumentSettings.h"
#include "core/document/FormParts.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace document {

using namespace formparts;

namespace {

using data::ClientDataSet;
using data::Field;

// A line key made of the time down to the millisecond. The year comes first and the width is
// fixed, so sorting the text sorts by time, and the ORDER BY KEYINTIME of the line queries returns
// lines in the order they were entered.
QString keyNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

} // namespace

// The order of the three steps is fixed: the pages bind to data sources that buildData makes, and
// bindHandlers needs both the datasets and the grids.
TFormWorkOrder::TFormWorkOrder(QWidget* owner, const DocumentKind& kind, bool consumedFirst)
    : TFormBill(owner, kind, &kind), m_kind(kind)
{
    buildData();
    buildPages(consumedFirst);
    bindHandlers();
}

TFormWorkOrder::~TFormWorkOrder()
{
    // The links listen to data sources that QObject children of this form own.
    m_producedLink.reset();
    m_consumedLink.reset();
}

// Reads the field of whichever produced line is current, so a caller must have the set on the row
// it means.
Field* TFormWorkOrder::P(const char* name) const
{
    return producedLines->fieldByName(QLatin1String(name));
}

// The same for the current consumed line.
Field* TFormWorkOrder::C(const char* name) const
{
    return consumedLines->fieldByName(QLatin1String(name));
}

// The position in the combo box is cast straight to the enum, so its first four entries must stay
// in the order of the enum values. No selection (-1) or a later entry means Any.
core::ProductCodeKind TFormWorkOrder::codeKind() const
{
    const int mode = codeModeBox->currentIndex();
    return mode >= 0 && mode <= 3 ? static_cast<core::ProductCodeKind>(mode) : core::ProductCodeKind::Any;
}

// Each row goes through a real edit and post, so the handlers of the line sets run for every row:
// the check against changes while browsing and the set's own beforePost. The callback works on the
// current row, as P and C do.
void TFormWorkOrder::editEachRow(ClientDataSet& lines, const std::function<void()>& change)
{
    data::forEachRow(lines, [&] {
        lines.edit();
        change();
        lines.post();
    });
}

// Asked from PRODUCT2 on each call and not kept, so a line gets the cost that stands when its code
// is entered.
double TFormWorkOrder::standardCost(const QString& prodId)
{
    return connection()
        .scalar(QStringLiteral("SELECT FIRST 1 STD_COST FROM PRODUCT2 WHERE PROD_ID = ?"), {prodId})
        .toDouble();
}

// --- creation ----------------------------------------------------------------------------------------

void TFormWorkOrder::buildData()
{
    // T_AVG_COST and T_NEAR_COST must stay in this list, because CDS_DataMasterAfterOpen masks
    // them by name.
    DSP_Master->setSql(QStringLiteral("SELECT %1, T_STD_COST, T_AVG_COST, T_NEAR_COST FROM %2 ORDER BY MASTERBILLID")
                           .arg(kind().masterSelectList(), kind().masterTable()));
    // The delete runs its own statements; the list only drops the row.
    CDS_DataMaster->setLogDeletes(false);
    browseGrid->setColumns({{QStringLiteral("MASTERBILLID"), QStringLiteral("單據號碼"), 130},
                            {QStringLiteral("BILL_DATE"), QStringLiteral("單據日期"), 90},
                            {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("負責人員"), 90},
                            {QStringLiteral("SOURCE_TYPE"), QStringLiteral("來源類別"), 70},
                            {QStringLiteral("SOURCE_ID"), QStringLiteral("來源單號"), 130},
                            {QStringLiteral("AGREE_YN"), QStringLiteral("覆核"), 40},
                            {QStringLiteral("NOTE"), QStringLiteral("備註"), 300}});

    // Makes one line set with its provider and data source, all children of the form. The set is
    // returned, the other two come back through the reference parameters. The master's
    // MASTERBILLID selects the rows.
    auto lineSet = [this](const char* name, const QString& table, data::Provider*& provider,
                          data::DataSource*& source) {
        provider = new data::Provider(&connection(), this);
        auto* set = new ClientDataSet(this);
        set->setObjectName(QLatin1String(name));
        set->setProvider(provider);
        set->setCommandText(
            QStringLiteral("SELECT * FROM %1 WHERE MASTERBILLID = :MASTERBILLID ORDER BY KEYINTIME").arg(table));
        source = new data::DataSource(this);
        source->setDataSet(set);
        return set;
    };
    // The table names come from the kind's stem: _TARSUB holds the produced lines, _SRCSUB the
    // consumed ones.
    producedLines = lineSet("CDS_DataSub1", kind().stem + QStringLiteral("_TARSUB"), producedProvider, producedSource);
    consumedLines = lineSet("CDS_DataSub2", kind().stem + QStringLiteral("_SRCSUB"), consumedProvider, consumedSource);
    // Not a column of the table: the onCalcFields handler set in bindHandlers fills it with the
    // row's position in the set.
    consumedLines->addField(QStringLiteral("RECID"), data::FieldKind::Integer, 0, data::FieldRole::Calculated);
    // Both links join on MASTERBILLID, so the lines shown belong to the current order. They are
    // held outside Qt's parent and child tree, which is why the destructor resets them itself.
    m_producedLink = std::make_unique<data::MasterDetailLink>(masterSource, producedLines, QStringList{"MASTERBILLID"},
                                                              QStringList{"MASTERBILLID"});
    m_consumedLink = std::make_unique<data::MasterDetailLink>(masterSource, consumedLines, QStringList{"MASTERBILLID"},
                                                              QStringList{"MASTERBILLID"});

    // Only prepared here; the employee combo reads the list before it first drops down.
    CDS_Employee = pickList(this, connection(),
                            QStringLiteral("SELECT EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE ORDER BY EMPLOYEE_ID"));
}

// consumedFirst decides which grid stands on top and how the two groups are titled; the datasets
// and the rest of the page are the same either way.
void TFormWorkOrder::buildPages(bool consumedFirst)
{
    auto* layout = new QVBoxLayout(editPanel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* header = new QFrame(editPanel);
    HeaderLayout = new QGridLayout(header);
    HeaderLayout->setContentsMargins(0, 0, 0, 0);
    HeaderLayout->setHorizontalSpacing(6);
    layout->addWidget(header);

    // Makes a header box bound to a master field. A read-only box also refuses focus, so moving
    // through the header by keyboard passes it by.
    auto edit = [this, header](const char* name, const char* field, int width, bool readOnly = false) {
        auto* e = new widgets::DBEdit(header);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(masterSource);
        e->setDataField(QLatin1String(field));
        e->setFixedWidth(width);
        e->setReadOnly(readOnly);
        if (readOnly)
            e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    dateBox = edit("DBEdit1", "BILL_DATE", 100);
    datePickButton = dateButton("SpeedButton5", QStringLiteral("BILL_DATE"), header);
    numberBox = edit("DBEdit2", "MASTERBILLID", 150, true);
    clerkBox = new widgets::LookupCombo(header);
    clerkBox->setObjectName(QStringLiteral("wwDBLookupCombo2"));
    clerkBox->setDataSource(masterSource);
    clerkBox->setDataField(QStringLiteral("EMPLOYEE_ID"));
    auto* employees = new data::DataSource(this);
    employees->setDataSet(CDS_Employee);
    clerkBox->setLookup(employees, QStringLiteral("EMPLOYEE_ID"),
                        {{QStringLiteral("EMPLOYEE_ID"), {}, 12}, {QStringLiteral("EMPLOYEE_NAME"), {}, 30}});
    clerkBox->setFixedWidth(120);
    clerkBox->setAutoDropDown(false);
    // The list is read once, at the first drop-down, so opening the form does not wait for the
    // employee table.
    clerkBox->readListBeforeDropDown(CDS_Employee, widgets::LookupCombo::ListRead::Once);
    auto* employeeName = edit("DBEditEmployeeName", "EMPLOYEE_NAME", 100, true);
    kindNameBox = edit("DBText1", "FLAG", 80, true);
    DBEditSourceType = edit("DBEditSourceType", "SOURCE_TYPE", 50);
    sourceNumberBox = edit("DBComboBox1", "SOURCE_ID", 150);

    HeaderLayout->addWidget(label(QStringLiteral("單據日期"), header), 0, 0);
    HeaderLayout->addWidget(row(header, {dateBox, datePickButton}), 0, 1);
    HeaderLayout->addWidget(label(QStringLiteral("單據號碼"), header), 0, 2);
    HeaderLayout->addWidget(row(header, {numberBox, Edit_Agree}), 0, 3);
    HeaderLayout->addWidget(label(QStringLiteral("單據類別"), header), 0, 4);
    HeaderLayout->addWidget(row(header, {kindNameBox}), 0, 5);
    HeaderLayout->addWidget(label(QStringLiteral("負責人員"), header), 1, 0);
    HeaderLayout->addWidget(row(header, {clerkBox, employeeName}), 1, 1);
    HeaderLayout->addWidget(label(QStringLiteral("來源單據"), header), 1, 2);
    HeaderLayout->addWidget(row(header, {DBEditSourceType, sourceNumberBox}), 1, 3);
    HeaderLayout->setColumnStretch(7, 1);

    // Makes a titled box with a grid in it and hands the grid back through the reference
    // parameter. Single cells are selected instead of rows, because lines are typed in cell by
    // cell and Enter walks from one to the next.
    auto group = [this](const char* name, const QString& title, widgets::DataGrid*& grid, const char* gridName,
                        data::DataSource* source) {
        auto* box = new QGroupBox(title, editPanel);
        box->setObjectName(QLatin1String(name));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(2, 2, 2, 2);
        grid = new widgets::DataGrid(box);
        grid->setObjectName(QLatin1String(gridName));
        grid->setDataSource(source);
        grid->setRowSelect(false);
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->setEnterWalksCells(true);
        v->addWidget(grid);
        return box;
    };
    const bool assembly = !consumedFirst;
    // The groups are always created in this order and only placed differently below. Qt's tab
    // order follows creation, so it has to be turned round when the consumed grid stands first.
    GroupProduced = group("GroupProduced", assembly ? QStringLiteral("成品需求") : QStringLiteral("產出項目"),
                          producedGrid, "DBGrid2", producedSource);
    GroupConsumed = group("GroupConsumed", assembly ? QStringLiteral("物料需求") : QStringLiteral("領料項目"),
                          consumedGrid, "DBGrid3", consumedSource);
    layout->addWidget(consumedFirst ? GroupConsumed : GroupProduced, 1);
    layout->addWidget(consumedFirst ? GroupProduced : GroupConsumed, 1);
    // Enter from the header reaches the grid shown first.
    if (consumedFirst)
        setTabOrder(consumedGrid, producedGrid);

    linePages = new widgets::PageControl(editPanel);
    linePages->setObjectName(QStringLiteral("PageControl2"));
    linePages->setMaximumHeight(110);
    layout->addWidget(linePages);
    QWidget* doc = linePages->addPage(QStringLiteral("TabSheetDoc"), QStringLiteral("單據資料"));
    auto* docLayout = new QGridLayout(doc);
    docLayout->addWidget(label(QStringLiteral("備註"), doc), 0, 0);
    auto* note = new widgets::DBEdit(doc);
    note->setObjectName(QStringLiteral("DBEditNote"));
    note->setDataSource(masterSource);
    note->setDataField(QStringLiteral("NOTE"));
    docLayout->addWidget(note, 0, 1);
    docLayout->setColumnStretch(1, 1);

    TabSheetUi = linePages->addPage(QStringLiteral("TabSheetUi"), QStringLiteral("介面設定"));
    auto* uiLayout = new QGridLayout(TabSheetUi);
    uiLayout->addWidget(label(QStringLiteral("編號識別"), TabSheetUi), 0, 0);
    codeModeBox = codeModeCombo(TabSheetUi, 3);
    uiLayout->addWidget(codeModeBox, 0, 1);
    uiLayout->setColumnStretch(4, 1);

    // Work orders only take their voucher with them when deleted.
    buildVoucherPage(linePages, false);
}

void TFormWorkOrder::setGridColumns(const std::vector<widgets::GridColumn>& produced,
                                    const std::vector<widgets::GridColumn>& consumed)
{
    producedGrid->setColumns(produced);
    consumedGrid->setColumns(consumed);
}

// Connects the datasets and grids to the methods below. Both line sets share the guard against
// changes while browsing, but each has its own handlers for new rows and for posting.
void TFormWorkOrder::bindHandlers()
{
    ClientDataSet& m = *CDS_DataMaster;
    m.onNewRecord = [this](ClientDataSet&) { CDS_DataMasterNewRecord(); };
    m.afterInsert = [this](ClientDataSet&) { CDS_DataMasterAfterInsert(); };
    m.afterScroll = [this](ClientDataSet&) { CDS_DataMasterAfterScroll(); };
    m.afterPost = [this](ClientDataSet&) { CDS_DataMasterAfterPost(); };
    m.afterCancel = [this](ClientDataSet&) { CDS_DataMasterAfterCancel(); };

    for (ClientDataSet* lines : {producedLines, consumedLines}) {
        const bool produced = lines == producedLines;
        // Bound at each opening rather than once, because the validator and the cost masks are
        // attached to the fields of the opened set.
        lines->afterOpen = [this, produced](ClientDataSet& set) { bindLineFields(set, produced); };
        lines->beforeInsert = [this](ClientDataSet&) { CDS_DataSubBeforeChange(); };
        lines->beforeEdit = [this](ClientDataSet&) { CDS_DataSubBeforeChange(); };
        lines->beforeDelete = [this](ClientDataSet&) { CDS_DataSubBeforeChange(); };
    }
    producedLines->onNewRecord = [this](ClientDataSet&) { producedNewRecord(); };
    consumedLines->onNewRecord = [this](ClientDataSet&) { consumedNewRecord(); };
    producedLines->beforePost = [this](ClientDataSet&) { producedBeforePost(); };
    consumedLines->beforePost = [this](ClientDataSet&) { consumedBeforePost(); };
    consumedLines->onCalcFields = [this](ClientDataSet&) { C("RECID")->setAsInteger(consumedLines->recNo()); };

    for (auto [grid, lines] : {std::pair{producedGrid, producedLines}, std::pair{consumedGrid, consumedLines}}) {
        enterWalksToNextLine(*grid, *lines);
        grid->installEventFilter(this);
        // Only the button of the TEMPPRODID column opens the product picker; other columns are
        // ignored. Grid and line set are captured by value under their own names, as the loop's
        // bindings are gone by the time the button is pressed.
        connect(grid, &widgets::DataGrid::editButtonClick, this,
                ui::guard([this, grid = grid, lines = lines](int column) {
                    const Field* f = grid->dataModel()->fieldAt(column);
                    if (!f || f->fieldName() != QLatin1String("TEMPPRODID"))
                        return;
                    // The picker writes into the line, so the browsing check comes before it opens
                    // and not after a product has been chosen.
                    CDS_DataSubBeforeChange();
                    core::ProductLineAction().pick(*lines, connection(), this);
                }));
    }
}

// Prepares the fields of a freshly opened line set. Validating TEMPPRODID looks the product up and
// copies its fields into the line; afterFill then adds currency, quantity and price, and last the
// cost figures that differ between produced and consumed lines.
void TFormWorkOrder::bindLineFields(ClientDataSet& lines, bool produced)
{
    core::ProductLineAction action;
    action.kind = codeKind();
    action.refusal = QStringLiteral("商品條碼或編號[%1]錯誤...!");
    action.fields = {{"V_NAME", "PROD_NAME"},      {"V_UNIT", "UNIT_ID"},        {"UNIT_ID", "UNIT_ID"},
                     {"PROD_ID", "PROD_ID"},       {"PACK_QTY", "PACK_RATE"},    {"PROD_BARCODE", "PROD_BARCODE"},
                     {"PROD_SCALE", "PROD_SCALE"}, {"STK_QTY_YN", "STK_QTY_YN"}, {"PD_ITEMID", "PD_ITEMID"}};
    action.afterFill = [this, produced](ClientDataSet& set, const core::LineProduct& product) {
        set.fieldByName(QStringLiteral("MONEY_ID"))->setValue(M("MONEY_ID")->value());
        // An order without a rate counts as 1, so amounts in the line are not multiplied by
        // nothing.
        set.fieldByName(QStringLiteral("MONEY_RATE"))
            ->setAsFloat(M("MONEY_RATE")->isNull() ? 1 : M("MONEY_RATE")->asFloat());
        // Every accepted code sets the quantity back to 1, so code that enters lines must set the
        // code first and the quantity after it.
        set.fieldByName(QStringLiteral("V_QTY"))->setAsFloat(1);
        set.fieldByName(QStringLiteral("PSALE_PRICE"))
            ->setAsFloat(product.value(QStringLiteral("SALE_PRICE")).toDouble());
        produced ? producedFilled(product) : consumedFilled(product);
    };
    Field* code = lines.fieldByName(QStringLiteral("TEMPPRODID"));
    code->onValidate = [this, action](Field& f) {
        // Works on a copy, so the code mode and the cleared message hold for this entry only and
        // the captured action keeps its own text.
        core::ProductLineAction a = action;
        // The code mode may change between two entries.
        a.kind = codeKind();
        if (m_quietCodes)
            a.refusal.clear();
        a.fill(*f.dataSet(), connection());
    };
    // A line's unit cost and subtotals are its product's costs times a quantity.
    core::maskCosts(lines, {QStringLiteral("COST"), QStringLiteral("COST_AMT"), QStringLiteral("U_COST"),
                            QStringLiteral("CACU_COST"), QStringLiteral("T_STD_AMT"), QStringLiteral("T_AVG_AMT")});
    // Called last, so whatever it adds finds the validator and the masks already in place.
    linesOpened(lines, produced);
}

// Nothing more to bind by default.
void TFormWorkOrder::linesOpened(ClientDataSet&, bool) {}

bool TFormWorkOrder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == producedGrid || watched == consumedGrid)) {
        auto* grid = static_cast<widgets::DataGrid*>(watched);
        ClientDataSet* lines = grid == producedGrid ? producedLines : consumedLines;
        // Focus is still changing hands while this event is handled, so opening a cell editor
        // waits for the event loop. With the form as context, Qt drops the queued call if the form
        // is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, grid, lines] { ui::guarded([&] { linesEntered(*grid, *lines); }); }, Qt::QueuedConnection);
    }
    return TFormBill::eventFilter(watched, event);
}

// Gets a grid ready for typing once it has the focus. The conditions are tested here and not in
// eventFilter, because the focus or the state of the order may have changed between the event and
// this queued call.
void TFormWorkOrder::linesEntered(widgets::DataGrid& grid, ClientDataSet& lines)
{
    if (browsing() || !lines.active() || lines.isEditing() || grid.isEditingCell() || !grid.hasFocus())
        return;
    // An order without lines gets its first one at once, so the clerk can start typing a code
    // without adding a row.
    if (lines.isEmpty())
        lines.append();
    // The append above leaves the set inserting, so the new line opens at its code. Otherwise the
    // editor opens only when no cell is selected, and a clerk who returns to a grid stays on the
    // cell left before.
    if (lines.state() == data::DataSetState::Insert || !grid.selectedField())
        grid.editField(QStringLiteral("TEMPPRODID"));
}

// --- form events -------------------------------------------------------------------------------------

void TFormWorkOrder::FormCreate()
{
    TFormBill::FormCreate();
    // Comes after the base class has set up the form, because scrolling to a record writes the
    // approval text and refreshes the voucher.
    CDS_DataMaster->open();
}

void TFormWorkOrder::FormShow()
{
    TFormBill::FormShow();
}

void TFormWorkOrder::newPressed()
{
    TFormBill::newPressed();
    // The base class starts the new order first; only then is the date opened for typing and given
    // the focus as the first box to fill.
    dateBox->setReadOnly(false);
    dateBox->setFocus();
}

// --- master ------------------------------------------------------------------------------------------

void TFormWorkOrder::CDS_DataMasterAfterOpen()
{
    TFormBill::CDS_DataMasterAfterOpen();
    // The order's cost totals add up its lines' costs.
    core::maskCosts(*CDS_DataMaster, {QStringLiteral("T_AVG_COST"), QStringLiteral("T_NEAR_COST")});
    // Called directly so that the approval and the voucher fit the opened list even when it is
    // empty.
    CDS_DataMasterAfterScroll();
}

void TFormWorkOrder::CDS_DataMasterAfterScroll()
{
    // The approval shown comes from storedApproval for this number, not from the AGREE_YN value
    // held in the list. Without a record the box is blank.
    Edit_Agree->setText(CDS_DataMaster->isEmpty() ? QString() : storedApproval(M("MASTERBILLID")->asString()));
    refreshVoucher();
}

// Fills the defaults of a new order. The number is only a placeholder until numberIfNew runs in
// CDS_DataMasterBeforePost, so nothing should rely on it before then.
void TFormWorkOrder::CDS_DataMasterNewRecord()
{
    M("FLAG")->setAsString(kind().name);
    M("BILL_DATE")->setAsString(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    M("MASTERBILLID")->setAsString(placeholderNumber());
    M("AGREE_YN")->setAsString(QStringLiteral("N"));
    M("FLAG_ID")->setAsString(sMainFlag);
    // A default currency passes its own check when it names one that exists.
    ui::fillDefault([&] {
        // Without a default currency MONEY_ID stays unset, and the lines copy it as it is.
        if (!core::sIn_money_id.isEmpty())
            M("MONEY_ID")->setAsString(core::sIn_money_id);
    });
}

void TFormWorkOrder::CDS_DataMasterAfterInsert()
{
    // Nothing is stored under the placeholder number, so both line sets start without rows. The
    // approval and voucher boxes are set back as well, or they would go on showing the order that
    // was current before.
    m_producedLink->startEmpty();
    m_consumedLink->startEmpty();
    Edit_Agree->setText(QStringLiteral("N"));
    Ed_AccBillID->clear();
}

// The order of steps matters. Open lines are settled first, as a blank line still being inserted
// could make an empty order look filled; then the empty check runs, so that a refused order draws
// no number; stampLines follows once the number is settled.
void TFormWorkOrder::CDS_DataMasterBeforePost()
{
    TFormBill::CDS_DataMasterBeforePost();
    for (ClientDataSet* lines : {producedLines, consumedLines}) {
        // The empty line Enter adds at the end is not part of the order.
        if (lines->state() == data::DataSetState::Insert &&
            lines->fieldByName(QStringLiteral("TEMPPRODID"))->asString().trimmed().isEmpty())
            lines->cancel();
        // A line that does have a code is finished here, so its own checks run before the header
        // is stored.
        if (lines->isEditing())
            lines->checkBrowseMode();
    }
    refuseEmptyOrder();
    numberIfNew();
    stampLines();
}

// One line in either set is enough. An order that already exists passes without this check, even
// when its lines have been removed.
void TFormWorkOrder::refuseEmptyOrder()
{
    // Checked before a number is drawn, as every document is: a new order that makes and uses
    // nothing is no order.
    if (CDS_DataMaster->state() != data::DataSetState::Insert)
        return;
    for (ClientDataSet* lines : {producedLines, consumedLines})
        if (!lines->isEmpty())
            return;
    refuse(QStringLiteral("單據明細不可空白..!"));
}

void TFormWorkOrder::CDS_DataMasterAfterPost()
{
    DocumentRows rows{
        kind(), *CDS_DataMaster, *consumedLines, nullptr, Edit_Agree->text(), 0, {consumedLines, producedLines}};
    // After the post the dataset is no longer in its insert state, so whether the order is new is
    // read from the row's status instead.
    rows.isNew = CDS_DataMaster->rowStatus() == data::RowStatus::Inserted;
    // The header and both line sets are handed over together, as they make up one document. The
    // settings are read when the save runs, so a change made while the form was open counts.
    storeDocument([&] { SaveBill(connection(), rows, currentSettings(kind().settings)); },
                  {CDS_DataMaster, producedLines, consumedLines});
}

// Reopening both line sets drops the edits made to them. The scroll handler then restores the
// approval and voucher, which starting a new order had reset.
void TFormWorkOrder::CDS_DataMasterAfterCancel()
{
    m_producedLink->reopen();
    m_consumedLink->reopen();
    CDS_DataMasterAfterScroll();
}

// --- lines -----------------------------------------------------------------------------------------------

void TFormWorkOrder::CDS_DataSubBeforeChange()
{
    if (browsing())
        refuse(QStringLiteral("請先按修改或新增程序.."));
}

// The number copied here may still be the placeholder. The line takes the date as it stands in the
// header now, so code that builds an order sets the date before adding lines.
void TFormWorkOrder::producedNewRecord()
{
    P("MASTERBILLID")->setValue(M("MASTERBILLID")->value());
    P("BILL_DATE")->setValue(M("BILL_DATE")->value());
    P("KEYINTIME")->setAsString(keyNow());
    P("FLAG")->setAsString(kind().name);
    P("STOCK_ID")->setAsString(core::sMain_stockid);
}

void TFormWorkOrder::consumedNewRecord()
{
    C("MASTERBILLID")->setValue(M("MASTERBILLID")->value());
    C("KEYINTIME")->setAsString(keyNow());
    C("STOCK_ID")->setAsString(core::sMain_stockid);
    C("FLAG")->setAsString(kind().name);
}

// The cost is copied into the line on entry, so a later change of the product's cost reaches it
// only when the code is entered again.
void TFormWorkOrder::producedFilled(const core::LineProduct& product)
{
    P("STD_COST")->setAsFloat(standardCost(product.text(QStringLiteral("PROD_ID"))));
}

void TFormWorkOrder::consumedFilled(const core::LineProduct& product)
{
    const QString prodId = product.text(QStringLiteral("PROD_ID"));
    // A pack line counts single units, so it is valued at the product's cost of one single unit.
    const double cost = standardCost(prodId);
    // COST starts out equal to the standard cost; both are kept because COST is the unit cost used
    // for the order and STD_COST the reference beside it.
    C("COST")->setAsFloat(cost);
    C("STD_COST")->setAsFloat(cost);
    // The value that weighs a consumed line when a disassembly's cost is split. It comes from
    // PRODUCT, not from PRODUCT2 as the standard cost does.
    C("PR_VALUE")
        ->setAsFloat(connection()
                         .scalar(QStringLiteral("SELECT FIRST 1 PR_VALUE FROM PRODUCT WHERE PROD_ID = ?"), {prodId})
                         .toDouble());
}

// Enters a finished line from code. The quantity has to follow the code, since validating the code
// fills the line and sets V_QTY to 1; the other way round a quantity of 12 would end as 1.
void TFormWorkOrder::enterProduced(const QString& code, double qty)
{
    producedLines->append();
    P("TEMPPRODID")->setAsString(code);
    P("V_QTY")->setAsFloat(qty);
    producedLines->post();
}

// Leaves the line open after its code is filled in, so the caller can set the quantity and other
// fields and must then post it.
void TFormWorkOrder::enterConsumed(const QString& code)
{
    consumedLines->append();
    C("TEMPPRODID")->setAsString(code);
}

// Builds and saves a whole order without the clerk, through the same datasets and handlers as
// typed entry, so the same defaults, checks and numbering apply. On an error the half-made order
// is given up and the error goes on to the caller.
void TFormWorkOrder::orderFromKitLine(const QString& sourceType, const QString& sourceId, const KitLine& line)
{
    CDS_DataMaster->append();
    try {
        // Set before the lines are entered, because each produced line copies the header's date
        // when it is created.
        M("BILL_DATE")->setAsString(line.billDate);
        M("SOURCE_TYPE")->setAsString(sourceType);
        M("SOURCE_ID")->setAsString(sourceId);
        enterKitLine(line);
        CDS_DataMaster->post();
    } catch (...) {
        // The program gives up its own order: nothing is asked and nothing of it stays.
        for (ClientDataSet* lines : {producedLines, consumedLines})
            if (lines->isEditing())
                lines->cancel();
        // Open lines are cancelled before the header they belong to. The test is needed because
        // the error may come after the header has left its editing state, and then there is
        // nothing to cancel.
        if (CDS_DataMaster->isEditing())
            cancelQuietly();
        // Passes the original error on unchanged, so the caller learns why no order was made.
        throw;
    }
}

// A kind of order that takes no kit lines ends here. The error is thrown inside the try block of
// orderFromKitLine, so the order just begun is cancelled as for any other failure.
void TFormWorkOrder::enterKitLine(const KitLine&)
{
    throw platform::Error(QStringLiteral("%1 takes no kit lines").arg(kind().name));
}

} // namespace document
