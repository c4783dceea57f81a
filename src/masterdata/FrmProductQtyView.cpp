/*
 * Runs a modal dialog that lists products with their stock, lets the user pile up conditions on
 * product columns and reports whether the choice was confirmed. Show prepares the dialog once,
 * runs it and returns the confirm flag; GetValue reads the current row through DS. Each condition
 * is a row of CDS_SQL, written by addCondition and read back by conditions() when runQuery has the
 * SQL built. Two result sets take turns, and DS moves to the newly filled one only when it has
 * rows. The last column, match mode and keyword are kept in Search.ini between openings.
 */
#include "masterdata/FrmProductQtyView.h"

#include "core/SearchConditions.h"
#include "masterdata/HomeServices.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata {

TALLYVO_REGISTER_FORM(TFormProductQtyView);

namespace {

// These captions also serve as values: addCondition compares the chosen text with kAnd and kOr to
// pick the SQL joiner, so the radio items and the comparison must keep using the same constants.
const QString kFirst = QStringLiteral("首要");
const QString kAnd = QStringLiteral("加上");
const QString kOr = QStringLiteral("或者");

QToolButton* textButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    QToolButton* b = widgets::toolButton(parent, QLatin1String(name), caption, hint);
    b->setMinimumWidth(72);
    return b;
}

} // namespace

TFormProductQtyView::TFormProductQtyView(QWidget* parent) : ui::Form(parent, ui::FormKind::Modal)
{
    setObjectName(QStringLiteral("FormProductQtyView"));
    setCaption(QStringLiteral("商品庫存總覽"));

    auto* search = new QGroupBox(this);
    search->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(search);
    auto* columnLabel = new QLabel(QStringLiteral("搜尋欄位選擇"), search);
    columnBox = new QComboBox(search);
    columnBox->setObjectName(QStringLiteral("ComboBox1"));
    columnBox->setMinimumWidth(140);
    // Filled in step with columnBox, so one index serves both. Sorting or filtering only one of
    // them would pair captions with the wrong field names.
    columnFieldBox = new QComboBox(search);
    columnFieldBox->setObjectName(QStringLiteral("ComboBox2"));
    columnFieldBox->setVisible(false);
    matchModeGroup = new widgets::DBRadioGroup(QStringLiteral("比對方式"), search);
    matchModeGroup->setObjectName(QStringLiteral("RadioGroup1"));
    // The order of these items is the order of MatchMode: addCondition casts the chosen index, 0
    // to 2, straight to that enum.
    matchModeGroup->setItems({QStringLiteral("完全"), QStringLiteral("字首"), QStringLiteral("其中有")});
    matchModeGroup->setColumns(3);
    matchModeGroup->setItemIndex(2);
    // Gets no items here; setJoinFirst and setJoinNext swap them as the condition list goes from
    // empty to filled.
    joinGroup = new widgets::DBRadioGroup(QStringLiteral("條件連接"), search);
    joinGroup->setObjectName(QStringLiteral("RadioGroup2"));
    joinGroup->setColumns(2);
    keywordEdit = new QLineEdit(search);
    keywordEdit->setObjectName(QStringLiteral("Edit1"));
    keywordEdit->setToolTip(QStringLiteral("輸入關鍵字後按 Enter 尋找"));
    keywordEdit->setPlaceholderText(QStringLiteral("輸入關鍵字後按 Enter 尋找"));
    // Tied to the width of 60 that FormShow gives the condition list, which must also hold the
    // quotes and wildcards; raise both together.
    keywordEdit->setMaxLength(50);
    keywordEdit->setMinimumWidth(200);
    addConditionButton = textButton(search, "SpeedButton3", QStringLiteral("加入條件"));
    findButton = textButton(search, "SpeedButton1", QStringLiteral("開始尋找"));
    clearConditionsButton = textButton(search, "SpeedButton2", QStringLiteral("條件重設"), QStringLiteral("重設條件"));

    CDS_SQL = new data::ClientDataSet(this);
    CDS_SQL->setObjectName(QStringLiteral("CDS_SQL"));
    DS_SQL = new data::DataSource(this);
    DS_SQL->setDataSet(CDS_SQL);
    DBGridSQL = new widgets::DataGrid(search);
    DBGridSQL->setObjectName(QStringLiteral("DBGridSQL"));
    DBGridSQL->dataModel()->setReadOnly(true);
    // Removing single rows by hand could take away the first condition and leave a list that
    // starts with AND or OR instead of WHERE.
    DBGridSQL->setCtrlDeleteEnabled(false);
    DBGridSQL->setDataSource(DS_SQL);
    DBGridSQL->setMaximumHeight(110);

    grid->addWidget(columnLabel, 0, 0);
    grid->addWidget(columnBox, 0, 1);
    grid->addWidget(matchModeGroup, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("關鍵字"), search), 1, 0);
    grid->addWidget(keywordEdit, 1, 1);
    grid->addWidget(joinGroup, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addConditionButton);
    buttons->addWidget(findButton);
    buttons->addWidget(clearConditionsButton);
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 0, 1, 3);
    grid->addWidget(DBGridSQL, 0, 3, 3, 1);
    grid->setColumnStretch(3, 1);

    // Starts without a connection because the caller assigns SQLConnection only after
    // construction; FormActivate passes it on before the first query.
    provider = new data::Provider(nullptr, this);
    provider->setObjectName(QStringLiteral("DataSetProvider1"));
    // Both sets need the same setup, since runQuery swaps their roles after each search that finds
    // rows. The loop goes over the addresses of the members so that it can assign them.
    for (data::ClientDataSet** set : {&CDS_Result, &m_nextQuery}) {
        *set = new data::ClientDataSet(this);
        (*set)->setObjectName(QStringLiteral("CDS_Query"));
        (*set)->setProvider(provider);
        (*set)->setReadOnly(true);
        // The overview of the whole catalogue shows its first screen without reading the rest.
        (*set)->setPacketRecords(data::kListPacketRecords);
    }

    resultGrid = new widgets::DataGrid(this);
    resultGrid->setObjectName(QStringLiteral("DBGrid1"));
    resultGrid->dataModel()->setReadOnly(true);
    resultGrid->setRowSelect(true);
    resultGrid->setCtrlDeleteEnabled(false);

    auto* bottom = new QHBoxLayout;
    Navigator = new widgets::RecordToolbar(this);
    Navigator->setObjectName(QStringLiteral("DBNavigator1"));
    Navigator->addButton(widgets::RecordAction::First, QStringLiteral("dbSBtnFirst"), QStringLiteral("|<"),
                         QStringLiteral("第一筆"));
    Navigator->addButton(widgets::RecordAction::Prior, QStringLiteral("dbSBtnPrior"), QStringLiteral("<"),
                         QStringLiteral("上一筆"));
    Navigator->addButton(widgets::RecordAction::Next, QStringLiteral("dbSBtnNext"), QStringLiteral(">"),
                         QStringLiteral("下一筆"));
    Navigator->addButton(widgets::RecordAction::Last, QStringLiteral("dbSBtnLast"), QStringLiteral(">|"),
                         QStringLiteral("最後一筆"));
    resultSearch = new widgets::SearchEdit(this);
    resultSearch->setObjectName(QStringLiteral("SearchEdit1"));
    resultSearch->setMaximumWidth(180);
    BTCMDOK = new QPushButton(QStringLiteral("確定&Y"), this);
    BTCMDOK->setObjectName(QStringLiteral("BTCMDOK"));
    BDCMDNOT = new QPushButton(QStringLiteral("取消&C"), this);
    BDCMDNOT->setObjectName(QStringLiteral("BDCMDNOT"));
    bottom->addWidget(Navigator);
    bottom->addWidget(resultSearch);
    bottom->addStretch(1);
    bottom->addWidget(BTCMDOK);
    bottom->addWidget(BDCMDNOT);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addWidget(resultGrid, 1);
    layout->addLayout(bottom);

    connect(findButton, &QToolButton::clicked, this, ui::guard([this] { findProducts(); }));
    connect(clearConditionsButton, &QToolButton::clicked, this, ui::guard([this] { clearConditions(); }));
    connect(addConditionButton, &QToolButton::clicked, this, ui::guard([this] { addCondition(); }));
    connect(BTCMDOK, &QPushButton::clicked, this, ui::guard([this] { BTCMDOKClick(); }));
    connect(BDCMDNOT, &QPushButton::clicked, this, ui::guard([this] { BDCMDNOTClick(); }));
    // The match mode group consists of several radio buttons, so losing focus is judged for the
    // group as a whole: moving from one button to another inside it does not start a search,
    // moving out of it does.
    connect(qApp, &QApplication::focusChanged, this, ui::guard([this](QWidget* old, QWidget* now) {
                if (ui::isInside(old, matchModeGroup) && !ui::isInside(now, matchModeGroup))
                    matchModeLeft();
            }));
    resize(900, 560);
}

TFormProductQtyView::~TFormProductQtyView() = default;

TFormProductQtyView* TFormProductQtyView::init(QWidget* owner)
{
    auto* f = ui::makeForm<TFormProductQtyView>(owner);
    f->setKind(ui::FormKind::Modal);
    return f;
}

// The caller's inputs must be set by now, because prepare reads them before the dialog appears.
// The later onShow calls prepare again and finds the work done.
bool TFormProductQtyView::Show()
{
    // Each opening answers for itself: only 確定 of this opening gives true.
    m_result = false;
    prepare();
    ui::execModal(this);
    return m_result;
}

// Reads through DS rather than CDS_Result: DS starts on TB and moves to a result only after a
// search that found rows. A closed or empty set and an unknown field name all give an invalid
// QVariant.
QVariant TFormProductQtyView::GetValue(const QString& FName) const
{
    data::ClientDataSet* set = DS ? DS->dataSet() : nullptr;
    if (!set || !set->active() || set->isEmpty())
        return {};
    const data::Field* f = set->findField(FName);
    return f ? f->value() : QVariant();
}

// Prepares the dialog when it is opened by some way other than Show.
void TFormProductQtyView::onShow()
{
    prepare();
}

void TFormProductQtyView::prepare()
{
    // Runs once: a later activation (after a message box) must not reset the user's conditions.
    if (m_prepared)
        return;
    // Set before the work, not after it: the first query in FormActivate may show a message box,
    // and an activation arising from that would otherwise start the preparation again.
    m_prepared = true;
    FormShow();
    FormActivate();
}

void TFormProductQtyView::FormShow()
{
    // Wider than the keyword box allows with its quotes and wildcards, so a value is never cut.
    core::createConditionList(*CDS_SQL, 60);
    // conditions() walks the rows in the order of this index, and the row that carries WHERE has
    // to come first.
    CDS_SQL->setIndexName(QStringLiteral("IntIndex"));
    DBGridSQL->setColumns({{QStringLiteral("Col_DisplayName"), QStringLiteral("欄位"), 80},
                           {QStringLiteral("SQL_GEN"), QStringLiteral("比較"), 80},
                           {QStringLiteral("SCH_VALUE"), QStringLiteral("條件值"), 160}});
    if (CDS_SQL->isEmpty())
        setJoinFirst();
}

void TFormProductQtyView::makeOwnProductColumns()
{
    // Opened from the menu, nobody hands over a product set: these columns serve the conditions.
    m_ownTable = new data::ClientDataSet(this);
    m_ownTable->setObjectName(QStringLiteral("CDS_Product"));
    const QList<std::pair<const char*, QString>> columns = {
        {"PROD_ID", QStringLiteral("商品編號")},       {"PROD_NAME", QStringLiteral("商品名稱")},
        {"PROD_BARCODE", QStringLiteral("商品條碼")},  {"PROD_SNAME", QStringLiteral("商品簡稱")},
        {"PD_CLASSNAME", QStringLiteral("類別名稱")},  {"BRAND_NAME", QStringLiteral("品牌名稱")},
        {"SUPP_CORP_NAME", QStringLiteral("主要廠商")}};
    // The name goes into the condition and the label into columnBox. No rows are stored here, so
    // one text type does for all the fields.
    for (const auto& [name, label] : columns)
        m_ownTable->addField(QLatin1String(name), data::FieldKind::WideString, 100)->setDisplayLabel(label);
    m_ownTable->createDataSet();
    m_ownSource = new data::DataSource(this);
    // Both inputs are replaced even if the caller supplied one of them; a lone DS or a lone TB
    // counts as none.
    TB = m_ownTable;
    DS = m_ownSource;
    if (sTableName.isEmpty())
        sTableName = QStringLiteral("PRODUCT");
}

// Loading and saving both go through this name, so each table name keeps its own remembered search
// in Search.ini.
QString TFormProductQtyView::section() const
{
    return sTableName.isEmpty() ? QStringLiteral("PRODUCT") : sTableName;
}

// The order matters: columns and connection are settled first, the remembered search is read
// before columnBox is filled, and the provider has its connection before resetConditions runs the
// first query.
void TFormProductQtyView::FormActivate()
{
    if (!TB || !DS)
        makeOwnProductColumns();
    if (!SQLConnection)
        SQLConnection = sharedConnection();

    const os::IniFile ini(os::programPath(QStringLiteral("Search.ini")));
    m_keptCombo = 0;
    if (ini.sectionExists(section())) {
        // A missing entry gives 2, and a value out of range is pulled back: 7 becomes 2 and -1
        // becomes 0.
        matchModeGroup->setItemIndex(qBound(0, ini.readInt(section(), QStringLiteral("Radio"), 2), 2));
        keywordEdit->setText(ini.readString(section(), QStringLiteral("Edit")));
        m_keptCombo = ini.readInt(section(), QStringLiteral("Combo"), 0);
    }
    DS->setDataSet(TB);
    resultGrid->setDataSource(DS);
    Navigator->setDataSource(DS);
    resultSearch->setDataSource(DS);
    // Until a search finds rows, the quick search works on the first field of TB; runQuery then
    // binds it to PROD_ID.
    resultSearch->setDataField(TB->fieldCount() > 0 ? TB->field(0)->fieldName() : QString());

    columnBox->clear();
    columnFieldBox->clear();
    for (const data::Field* f : TB->storedFields()) {
        columnBox->addItem(f->displayLabel());
        columnFieldBox->addItem(f->fieldName());
    }
    // The remembered index may come from a set with more columns. With the seven columns of
    // makeOwnProductColumns, a kept 3 selects the fourth and a kept 9 falls back to the first.
    columnBox->setCurrentIndex(m_keptCombo >= 0 && m_keptCombo < columnBox->count() ? m_keptCombo : 0);
    provider->setConnection(SQLConnection);
    // The reset without emptying the keyword, so that the remembered keyword is there to use.
    resetConditions();
}

// The first condition has nothing to be joined to, so a single choice is offered, which
// addCondition turns into WHERE.
void TFormProductQtyView::setJoinFirst()
{
    joinGroup->setItems({kFirst});
    joinGroup->setItemIndex(0);
}

// Selects "and" anew after each added condition, so "or" has to be chosen again for every
// condition that needs it.
void TFormProductQtyView::setJoinNext()
{
    joinGroup->setItems({kAnd, kOr});
    joinGroup->setItemIndex(0);
}

QList<StockCondition> TFormProductQtyView::conditions() const
{
    QList<StockCondition> list;
    if (!CDS_SQL->active())
        return list;
    for (int i = 0; i < CDS_SQL->recordCount(); ++i) {
        data::ClientDataSet::RowScope scope(*CDS_SQL, i);
        const core::ConditionRow row = core::currentConditionRow(*CDS_SQL);
        StockCondition c;
        c.join = row.joiner;
        c.column = row.column;
        c.displayName = row.displayName;
        // The spaces belong to the stored operator text; comparing with a bare equals sign would
        // turn an exact match into a pattern match.
        c.equals = row.op == QLatin1String(" = ");
        // For a shown value of five characters, 'ABC', this takes three from position 1 and gives
        // ABC.
        c.value = row.value.mid(1, row.value.size() - 2); // the shown value wears its single quotes
        list.append(c);
    }
    return list;
}

// Builds the query from the stores as they are now, so a store added meanwhile gets its column
// with the next search. Without a connection it returns and leaves the display as it was.
void TFormProductQtyView::runQuery(bool withConditions)
{
    if (!SQLConnection)
        return;
    const StockQuery q = buildStockQuery(readStores(*SQLConnection),
                                         withConditions ? conditions() : QList<StockCondition>{}, sSQLString);
    data::ClientDataSet* result = m_nextQuery;
    result->close();
    // The set is reused in turn and may still hold the parameters of an earlier search, which need
    // not have the same names or number.
    result->clearParams();
    result->setCommandText(q.sql);
    for (const auto& [name, value] : q.params)
        result->setParam(name, value);
    std::vector<widgets::GridColumn> columns;
    for (const StockColumn& c : q.columns) {
        widgets::GridColumn g(c.field, c.title, c.width);
        // A width of 0 marks a column whose value is wanted in the row, for instance by GetValue,
        // but not on screen.
        if (c.width == 0)
            g.asHidden();
        columns.push_back(g);
    }
    result->open();
    // Returning before the swap below keeps DS, the grid columns and CDS_Result together on the
    // earlier result.
    if (result->isEmpty()) {
        result->close();
        ui::showMessage(QStringLiteral("找不到該條件資料!"));
        return;
    }
    m_nextQuery = CDS_Result;
    CDS_Result = result;
    resultGrid->setColumns(columns);
    DS->setDataSet(CDS_Result);
    // Closed only once DS points to the new set; closing it sooner would empty the grid in the
    // middle of the change.
    m_nextQuery->close();
    resultSearch->setDataField(QStringLiteral("PROD_ID"));
}

// The button's version of the reset: it forgets the keyword too, which resetConditions
// deliberately keeps for FormActivate.
void TFormProductQtyView::clearConditions()
{
    keywordEdit->clear();
    resetConditions();
}

void TFormProductQtyView::resetConditions()
{
    // Conditions go first: a failing query must not leave stale conditions behind.
    if (CDS_SQL->active())
        CDS_SQL->emptyDataSet();
    setJoinFirst();
    runQuery(false);
}

// Turns the current inputs into one condition row. The first gets WHERE, later ones AND or OR by
// the join group, so three conditions might read WHERE, AND, OR.
void TFormProductQtyView::addCondition()
{
    const int column = columnBox->currentIndex();
    if (column < 0 || column >= columnFieldBox->count())
        return;
    const QString join = joinGroup->value();
    const QString sqlJoin = join == kOr    ? QStringLiteral("OR")
                            : join == kAnd ? QStringLiteral("AND")
                                           : QStringLiteral("WHERE");
    const auto c = StockCondition::make(sqlJoin, columnFieldBox->itemText(column), columnBox->itemText(column),
                                        MatchMode(qBound(0, matchModeGroup->itemIndex(), 2)), keywordEdit->text());
    // Operator and value are stored as displayed, and conditions() takes these texts apart again;
    // a change to either format has to be made in both places.
    core::appendConditionRow(*CDS_SQL, {c.join, c.column, c.displayName, c.op(), c.shownValue()});
    setJoinNext();
}

// The typed keyword becomes a condition only when the list is empty. With conditions already
// listed, those run as they stand, and the keyword and match mode count only for the next
// condition added.
void TFormProductQtyView::findProducts()
{
    resultSearch->setDataField(QString());
    if (CDS_SQL->isEmpty())
        addCondition();
    runQuery(true);
}

void TFormProductQtyView::matchModeLeft()
{
    if (!keywordEdit->text().isEmpty() && columnBox->currentIndex() >= 0)
        findProducts();
}

void TFormProductQtyView::BTCMDOKClick()
{
    // Set before closing, because Show returns this flag as soon as the modal loop ends.
    m_result = true;
    close();
}

void TFormProductQtyView::BDCMDNOTClick()
{
    m_result = false;
    close();
}

// Routes keys by where the focus is. The combo boxes and the grid are tested with isInside, since
// the focus may sit on one of their child widgets; keys handled nowhere here are left unswallowed.
void TFormProductQtyView::onKeyDown(ui::Key& key)
{
    QWidget* focused = QApplication::focusWidget();
    if (focused == keywordEdit)
        keywordKeyDown(key);
    else if (ui::isInside(focused, columnBox) || ui::isInside(focused, columnFieldBox))
        columnKeyDown(key);
    else if (key.key == Qt::Key_Escape && ui::isInside(focused, resultGrid)) {
        // The result grid holds the focus most of the time, so Esc there cancels as the button does.
        key.swallow();
        BDCMDNOTClick();
    }
}

// Enter is swallowed even when the keyword is empty. With two or more conditions nothing is
// replaced and the whole list runs again.
void TFormProductQtyView::keywordKeyDown(ui::Key& key)
{
    if (!key.isEnter())
        return;
    key.swallow();
    if (keywordEdit->text().isEmpty())
        return;
    // One condition is the last quick search: the new keyword replaces it.
    if (CDS_SQL->recordCount() == 1) {
        CDS_SQL->first();
        CDS_SQL->deleteRecord();
        // Without this the join group would still offer "and" and "or", and the only condition
        // left would start with AND instead of WHERE.
        setJoinFirst();
    }
    findProducts();
    resultGrid->setFocus();
}

void TFormProductQtyView::columnKeyDown(ui::Key& key)
{
    if (key.isEnter()) {
        key.swallow();
        resultGrid->setFocus();
    } else if (key.key == Qt::Key_Escape) {
        key.swallow();
        // Leaves m_result alone: Show set it to false at the start, so this closing counts as a
        // cancel.
        close();
    }
}

// Saves the inputs after a cancel as well as after a confirmation. The condition list itself is
// not kept, only the column, match mode and keyword last entered.
void TFormProductQtyView::onClose(ui::CloseAction& action)
{
    os::IniFile ini(os::programPath(QStringLiteral("Search.ini")));
    ini.writeInt(section(), QStringLiteral("Combo"), columnBox->currentIndex());
    ini.writeInt(section(), QStringLiteral("Radio"), matchModeGroup->itemIndex());
    ini.writeString(section(), QStringLiteral("Edit"), keywordEdit->text());
    action = ui::CloseAction::Free;
}

} // namespace masterdata
