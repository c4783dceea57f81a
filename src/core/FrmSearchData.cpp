#include "core/FrmSearchData.h"

#include "core/SearchConditions.h"
#include "core/search/ContainsSearch.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Query.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/text/Chinese.h"
#include "platform/text/Identifiers.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace core {

// --- the statement ------------------------------------------------------------------------------

QString SearchCondition::pattern() const
{
    switch (match) {
    case SearchMatch::Exact:
        return keyword;
    case SearchMatch::Prefix:
        return keyword + '%';
    case SearchMatch::Contains:
        break;
    }
    return '%' + keyword + '%';
}

QString SearchCondition::operatorText() const
{
    return match == SearchMatch::Exact ? QStringLiteral(" = ") : QStringLiteral(" like ");
}

void SearchStatement::applyTo(data::ClientDataSet& set) const
{
    set.setCommandText(sql);
    set.clearParams();
    for (const auto& p : params)
        set.setParam(p.first, p.second);
}

QString sqlIdentifier(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"';
}

SearchStatement composeSearch(const QString& selectFields, const QString& table,
                              const QList<SearchCondition>& conditions, const QString& tail,
                              const SearchNarrowing& narrow)
{
    SearchStatement s;
    const QString select = selectFields.trimmed().isEmpty() ? QStringLiteral(" * ") : selectFields;
    QStringList lines{QStringLiteral("SELECT ") + select + QStringLiteral(" FROM "), table + ' '};
    for (int i = 0; i < conditions.size(); ++i) {
        const SearchCondition& c = conditions[i];
        const QString joiner = i == 0                            ? QStringLiteral("WHERE")
                               : c.joiner == QLatin1String("OR") ? QStringLiteral("OR")
                                                                 : QStringLiteral("AND");
        QString column = sqlIdentifier(c.field);
        if (c.match != SearchMatch::Exact && !c.textColumn)
            column = QStringLiteral("CAST(%1 AS VARCHAR(64))").arg(column);
        const QString marker = QStringLiteral("K%1").arg(i + 1);
        lines << ' ' + joiner + ' ' + column + ' ' + c.operatorText() + ' ' + db::wideText(':' + marker) + ' ';
        s.params.append({marker, c.pattern()});
    }
    const bool anyOr = std::any_of(conditions.begin() + 1, conditions.end(),
                                   [](const SearchCondition& c) { return c.joiner == QLatin1String("OR"); });
    if (narrow && !anyOr)
        for (const SearchCondition& c : conditions) {
            const QString extra = narrow(c, [&s](const QVariant& value) {
                s.params.append({QStringLiteral("N%1").arg(s.params.size()), value});
                return QLatin1Char(':') + s.params.last().first;
            });
            if (!extra.isEmpty())
                lines << QStringLiteral(" AND ") + extra + ' ';
        }
    lines << ' ' + tail;
    s.sql = lines.join('\n') + '\n';
    return s;
}

SearchNarrowing gramNarrowing(db::Connection* connection, const QString& table)
{
    if (!connection)
        return {};
    // The parts of a keyword between its wildcards must all be in the text.
    return [connection, table](const SearchCondition& c, const db::BindValue& bind) {
        static const QRegularExpression wildcards(QStringLiteral("[%_]"));
        if (c.match != SearchMatch::Contains || !c.textColumn)
            return QString();
        const QStringList pieces = c.keyword.split(wildcards, Qt::SkipEmptyParts);
        const std::optional<GramColumn> g = gramColumn(table, c.field);
        if (pieces.isEmpty() || !g)
            return QString();
        const std::optional<QStringList> keys = gramCandidates(*connection, table, c.field, pieces);
        return keys ? db::inCondition(g->key, QVariantList(keys->begin(), keys->end()), bind) : QString();
    };
}

SearchRequest SearchRequest::ofList(const QString& table, data::ClientDataSet& list, const QStringList& order,
                                    data::DataSource* source)
{
    SearchRequest r;
    r.table = table;
    for (const data::Field* f : list.storedFields())
        r.columns << f->fieldName();
    r.order = order;
    r.list = &list;
    r.source = source;
    return r;
}

QString SearchRequest::tail() const
{
    QStringList names;
    for (const QString& c : order)
        names << sqlIdentifier(c);
    return names.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + names.join(QLatin1Char(','));
}

// --- the dialog -------------------------------------------------------------------------------------

namespace {

const QStringList kMatchCaptions{QStringLiteral("完全"), QStringLiteral("字首"), QStringLiteral("其中有")};

QToolButton* speedButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint = {})
{
    QToolButton* b = widgets::toolButton(parent, name, caption, hint);
    ui::setKind(b, ui::Kind::SpeedButton);
    return b;
}

QPushButton* pushButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFormSearchData::TFormSearchData(QWidget* owner)
    : ui::Form(owner, ui::FormKind::Modal), m_ownSource(new data::DataSource(this))
{
    setObjectName(QStringLiteral("FormSearchData"));
    setCaption(QStringLiteral("資料查詢擷取"));
    // Esc closes without confirming and Enter is handled per control below.
    setEnterEscNavigation(false);

    CDS_SQL = new data::ClientDataSet(this);
    CDS_SQL->setObjectName(QStringLiteral("CDS_SQL"));
    DS_SQL = new data::DataSource(this);
    DS_SQL->setDataSet(CDS_SQL);
    DataSetProvider1 = new data::Provider(nullptr, this);
    CDS_Query = new data::ClientDataSet(this);
    CDS_Query->setObjectName(QStringLiteral("CDS_Query"));
    CDS_Query->setProvider(DataSetProvider1);
    CDS_Query->setReadOnly(true);
    CDS_Query->afterScroll = [this](data::ClientDataSet&) { showOnHand(); };

    // Condition panel.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    ui::setKind(Panel1, ui::Kind::Panel);
    Label1 = new QLabel(QStringLiteral("搜尋欄位選擇"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    ui::setKind(Label1, ui::Kind::Label);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumContentsLength(12);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->hide();
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("輸入關鍵字後按 Enter 尋找"));
    Edit1->setPlaceholderText(Edit1->toolTip());
    Edit1->setMaxLength(255);
    RadioGroup1 = new widgets::DBRadioGroup(QString(), Panel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setItems(kMatchCaptions);
    RadioGroup1->setColumns(3);
    RadioGroup1->setItemIndex(0);
    RadioGroup2 = new widgets::DBRadioGroup(QString(), Panel1);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setColumns(2);
    resetJoiners();
    SpeedButton3 = speedButton(Panel1, QStringLiteral("SpeedButton3"), QStringLiteral("加入條件"));
    SpeedButton1 = speedButton(Panel1, QStringLiteral("SpeedButton1"), QStringLiteral("開始尋找"));
    SpeedButton2 =
        speedButton(Panel1, QStringLiteral("SpeedButton2"), QStringLiteral("條件重設"), QStringLiteral("重設條件"));
    auto recordButton = [this](widgets::RecordAction action, const QString& name, const QString& caption,
                               const QString& hint) {
        auto* b = new widgets::RecordButton(action, Panel1);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        ui::setKind(b, ui::Kind::DataButton);
        return b;
    };
    dbSBtnFirst = recordButton(widgets::RecordAction::First, QStringLiteral("dbSBtnFirst"), QStringLiteral("首筆"),
                               QStringLiteral("首筆記錄"));
    dbSBtnPrior = recordButton(widgets::RecordAction::Prior, QStringLiteral("dbSBtnPrior"), QStringLiteral("前筆"),
                               QStringLiteral("前筆記錄"));
    dbSBtnNext = recordButton(widgets::RecordAction::Next, QStringLiteral("dbSBtnNext"), QStringLiteral("次筆"),
                              QStringLiteral("次筆記錄"));
    dbSBtnLast = recordButton(widgets::RecordAction::Last, QStringLiteral("dbSBtnLast"), QStringLiteral("末筆"),
                              QStringLiteral("末筆記錄"));
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumWidth(180);
    Memo1->hide();

    DBGridSQL = new widgets::DataGrid(Panel1);
    DBGridSQL->setObjectName(QStringLiteral("DBGridSQL"));
    DBGridSQL->dataModel()->setReadOnly(true);
    DBGridSQL->setCtrlDeleteEnabled(false);
    DBGridSQL->setMaximumHeight(120);
    DBGridSQL->setFocusPolicy(Qt::NoFocus);

    auto* keywordRow = new QHBoxLayout;
    keywordRow->addWidget(Label1);
    keywordRow->addWidget(ComboBox1, 1);
    keywordRow->addWidget(Edit1, 2);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(RadioGroup1);
    choiceRow->addWidget(RadioGroup2);
    choiceRow->addStretch();
    auto* buttonRow = new QHBoxLayout;
    for (QToolButton* b : {SpeedButton3, SpeedButton1, SpeedButton2})
        buttonRow->addWidget(b);
    buttonRow->addSpacing(16);
    for (QToolButton* b : {dbSBtnFirst, dbSBtnPrior, dbSBtnNext, dbSBtnLast})
        buttonRow->addWidget(b);
    buttonRow->addStretch();
    auto* controls = new QVBoxLayout;
    controls->addLayout(keywordRow);
    controls->addLayout(choiceRow);
    controls->addLayout(buttonRow);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addLayout(controls, 3);
    panelLayout->addWidget(DBGridSQL, 2);
    panelLayout->addWidget(Memo1);

    // Result grid.
    DBGrid1 = new widgets::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->dataModel()->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    DBGrid1->setMultiSelect(true);
    DBGrid1->setCtrlDeleteEnabled(false);
    DBGrid1->viewport()->installEventFilter(this);

    // Bottom panel.
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    SearchEdit1 = new widgets::SearchEdit(bottom);
    SearchEdit1->setObjectName(QStringLiteral("SearchEdit1"));
    SearchEdit1->setMaximumWidth(240);
    BTCMDOKALL = pushButton(bottom, QStringLiteral("BTCMDOKALL"), QStringLiteral("全選"));
    BTCMDCLRALL = pushButton(bottom, QStringLiteral("BTCMDCLRALL"), QStringLiteral("重選"));
    BTCMDOK = pushButton(bottom, QStringLiteral("BTCMDOK"), QStringLiteral("確定&Y"));
    BDCMDNOT = pushButton(bottom, QStringLiteral("BDCMDNOT"), QStringLiteral("取消&C"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(SearchEdit1);
    bottomLayout->addStretch();
    for (QPushButton* b : {BTCMDOKALL, BTCMDCLRALL})
        bottomLayout->addWidget(b);
    bottomLayout->addSpacing(24);
    for (QPushButton* b : {BTCMDOK, BDCMDNOT})
        bottomLayout->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(bottom);

    connect(SpeedButton3, &QToolButton::clicked, this, ui::guard([this] { SpeedButton3Click(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, ui::guard([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, ui::guard([this] { SpeedButton2Click(); }));
    connect(BTCMDOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BDCMDNOT, &QPushButton::clicked, this, &QDialog::reject);
    connect(BTCMDOKALL, &QPushButton::clicked, DBGrid1, &QTableView::selectAll);
    connect(BTCMDCLRALL, &QPushButton::clicked, DBGrid1, &QTableView::clearSelection);
    connect(DBGrid1, &widgets::DataGrid::dblClicked, this, &QDialog::accept);
    connect(DBGrid1, &widgets::DataGrid::titleClicked, this, ui::guard([this](int c) { DBGrid1TitleClick(c); }));
    connect(DBGrid1, &widgets::DataGrid::cellClicked, this, ui::guard([this] { showOnHand(); }));
    // Leaving a radio group searches; moving between its own buttons does not.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        for (QWidget* group : {static_cast<QWidget*>(RadioGroup1), static_cast<QWidget*>(RadioGroup2)})
            if (ui::isInside(old, group) && !ui::isInside(now, group) && isVisible() && !Edit1->text().isEmpty() &&
                ComboBox1->currentIndex() >= 0)
                ui::guarded([this] { search(); });
    });
}

TFormSearchData::~TFormSearchData() = default;

TFormSearchData* TFormSearchData::init(QWidget* owner)
{
    FormSearchData = ui::makeForm<TFormSearchData>(owner);
    return FormSearchData;
}

void TFormSearchData::setConnection(db::Connection* connection)
{
    DataSetProvider1->setConnection(connection);
}

data::DataSource* TFormSearchData::source() const
{
    return m_request.source ? m_request.source : m_ownSource;
}

bool TFormSearchData::SHOW(const SearchRequest& request)
{
    m_request = request;
    setResult(QDialog::Rejected);
    m_closed = false;
    m_lastSearch = {};
    prepare();
    return ui::execModal(this) == QDialog::Accepted;
}

// Runs once per showing, before the dialog appears: the condition list, the remembered choices,
// the field lists and the first search.
void TFormSearchData::prepare()
{
    // SCH_VALUE holds the keyword as bound (K, K% or %K%), unquoted and wide enough for the keyword box.
    createConditionList(*CDS_SQL, 260, [](data::ClientDataSet& set) {
        set.addField(QStringLiteral("SCH_MODE"), data::FieldKind::Integer)->setVisible(false);
        set.addField(QStringLiteral("SCH_KEY"), data::FieldKind::WideString, 255)->setVisible(false);
    });
    CDS_SQL->fieldByName(QStringLiteral("SQL_WHERE"))->onGetText = [](data::Field& f, bool) {
        const QString joiner = f.asString();
        return joiner == QLatin1String("WHERE") ? QStringLiteral("首要")
               : joiner == QLatin1String("OR")  ? QStringLiteral("或者")
                                                : QStringLiteral("加上");
    };
    DBGridSQL->setDataSource(DS_SQL);
    DBGridSQL->setColumns({{QStringLiteral("SQL_WHERE"), QStringLiteral("連接"), 50},
                           {QStringLiteral("Col_DisplayName"), QStringLiteral("欄位"), 90},
                           {QStringLiteral("SQL_GEN"), QStringLiteral("比對"), 50},
                           {QStringLiteral("SCH_VALUE"), QStringLiteral("關鍵字"), 140}});
    resetJoiners();

    if (os::markerExists(QStringLiteral("zh_cn.txt")))
        toSimplifiedCaptions();

    Panel1->setVisible(!m_request.hideConditions);
    Memo1->setVisible(platform::sameText(m_request.table, u"PRODUCT"));
    readSettings();
    Edit1->setText(m_request.keyword);

    data::DataSource* ds = source();
    ds->setDataSet(m_request.list);
    DBGrid1->setDataSource(ds);
    for (widgets::RecordButton* b : {dbSBtnFirst, dbSBtnPrior, dbSBtnNext, dbSBtnLast})
        b->setDataSource(ds);
    SearchEdit1->setDataSource(ds);
    fillFieldLists(m_rememberedField);
    DBGrid1->loadLayout({gridLayoutPath(), {}});

    if (!Edit1->text().isEmpty()) {
        m_quietWhenNothingFound = m_request.keywordMayFindNothing;
        ui::guarded([this] { search(); });
        m_quietWhenNothingFound = false;
    }
}

void TFormSearchData::toSimplifiedCaptions()
{
    for (ui::Kind kind : {ui::Kind::Label, ui::Kind::SpeedButton, ui::Kind::DataButton}) {
        for (QObject* c : ui::componentsOfKind(this, kind)) {
            ui::setCaption(c, platform::toSimplified(ui::caption(c)));
            ui::setHint(c, platform::toSimplified(ui::hint(c)));
        }
    }
}

QString TFormSearchData::settingsPath() const
{
    return os::programPath(QStringLiteral("SearchData.ini"));
}

QString TFormSearchData::gridLayoutPath() const
{
    return os::programPath(m_request.table + QStringLiteral("_DBGrid.ini"));
}

void TFormSearchData::readSettings()
{
    const os::IniFile ini(settingsPath());
    const QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1280, 800);
    resize(ini.readInt(m_request.table, QStringLiteral("Width"), qRound(screen.width() * 0.9)),
           ini.readInt(m_request.table, QStringLiteral("Height"), qRound(screen.height() * 0.9)));
    move(ini.readInt(m_request.table, QStringLiteral("left"), 0),
         ini.readInt(m_request.table, QStringLiteral("top"), 0));
    m_rememberedField = ini.readInt(m_request.table, QStringLiteral("Combo"), 0);
    const int radio = ini.readInt(m_request.table, QStringLiteral("Radio"), 0);
    RadioGroup1->setItemIndex(radio >= 0 && radio < kMatchCaptions.size() ? radio : 0);
    Edit1->setText(ini.readString(m_request.table, QStringLiteral("Edit")));
}

void TFormSearchData::writeSettings()
{
    os::IniFile ini(settingsPath());
    ini.writeInt(m_request.table, QStringLiteral("Width"), width());
    ini.writeInt(m_request.table, QStringLiteral("Height"), height());
    ini.writeInt(m_request.table, QStringLiteral("top"), y());
    ini.writeInt(m_request.table, QStringLiteral("left"), x());
    ini.writeInt(m_request.table, QStringLiteral("Combo"), ComboBox1->currentIndex());
    ini.writeInt(m_request.table, QStringLiteral("Radio"), RadioGroup1->itemIndex());
    ini.writeString(m_request.table, QStringLiteral("Edit"), Edit1->text());
}

void TFormSearchData::fillFieldLists(int wanted)
{
    ComboBox1->clear();
    ComboBox2->clear();
    std::vector<widgets::GridColumn> columns;
    if (m_request.list) {
        for (const data::Field* f : m_request.list->storedFields()) {
            ComboBox1->addItem(f->displayLabel());
            ComboBox2->addItem(f->fieldName());
            // Wide enough for the title and up to 24 characters of the value.
            const int chars = f->isText() && f->size() > 0 ? qMin(f->size(), 24) : 12;
            const QFontMetrics metrics = DBGrid1->fontMetrics();
            const int width = qMax(metrics.horizontalAdvance(f->displayLabel()) + 16,
                                   metrics.horizontalAdvance(QLatin1Char('0')) * chars + 12);
            if (f->visible())
                columns.emplace_back(f->fieldName(), f->displayLabel(), width);
        }
    }
    // A remembered index beyond this data set's fields falls back to the first field.
    ComboBox1->setCurrentIndex(wanted >= 0 && wanted < ComboBox1->count() ? wanted : 0);
    DBGrid1->setColumns(std::move(columns));
    SearchEdit1->setDataField(ComboBox2->count() > 0 ? ComboBox2->itemText(0) : QString());
}

void TFormSearchData::resetJoiners()
{
    RadioGroup2->setItems({QStringLiteral("首要")}, {QStringLiteral("WHERE")});
    RadioGroup2->setItemIndex(0);
}

// --- conditions and search ------------------------------------------------------------------------

void TFormSearchData::SpeedButton3Click()
{
    const int index = ComboBox1->currentIndex();
    if (index < 0)
        return;
    const QString fieldName = ComboBox2->itemText(index);
    const int mode = qMax(0, RadioGroup1->itemIndex());
    SearchCondition c;
    c.match = SearchMatch(mode);
    c.keyword = Edit1->text();
    const ConditionRow row{RadioGroup2->value().isEmpty() ? QStringLiteral("AND") : RadioGroup2->value(), fieldName,
                           ComboBox1->currentText(), c.operatorText(), c.pattern()};
    appendConditionRow(*CDS_SQL, row, [&](data::ClientDataSet& set) {
        set.fieldByName(QStringLiteral("SCH_MODE"))->setAsInteger(mode);
        set.fieldByName(QStringLiteral("SCH_KEY"))->setAsString(c.keyword);
    });
    RadioGroup2->setItems({QStringLiteral("加上"), QStringLiteral("或者")},
                          {QStringLiteral("AND"), QStringLiteral("OR")});
    RadioGroup2->setItemIndex(0);
}

QList<SearchCondition> TFormSearchData::conditions() const
{
    QList<SearchCondition> out;
    if (!CDS_SQL->active())
        return out;
    const int count = CDS_SQL->recordCount();
    for (int i = 0; i < count; ++i) {
        data::ClientDataSet::RowScope row(*CDS_SQL, i);
        const ConditionRow shown = currentConditionRow(*CDS_SQL);
        SearchCondition c;
        c.joiner = shown.joiner;
        c.field = shown.column;
        c.label = shown.displayName;
        c.match = SearchMatch(CDS_SQL->fieldByName(QStringLiteral("SCH_MODE"))->asInteger());
        c.keyword = CDS_SQL->fieldByName(QStringLiteral("SCH_KEY"))->asString();
        const data::Field* f = m_request.list ? m_request.list->findField(c.field) : nullptr;
        c.textColumn = !f || f->isText();
        out << c;
    }
    return out;
}

void TFormSearchData::SpeedButton1Click()
{
    search();
}

void TFormSearchData::search()
{
    SearchEdit1->setDataField(QString());
    if (CDS_SQL->recordCount() == 0)
        SpeedButton3Click();
    // A search that finds nothing leaves the list as it was, also when it shows an earlier result.
    std::optional<data::DataPacket> shown;
    if (source()->dataSet() == CDS_Query && CDS_Query->active())
        shown = CDS_Query->data();
    const SearchStatement previous = m_lastSearch;
    m_lastSearch =
        composeSearch(m_request.columns.join(QLatin1Char(',')) + QLatin1Char(' '), m_request.table, conditions(),
                      m_request.tail(), gramNarrowing(DataSetProvider1->connection(), m_request.table));
    CDS_Query->close();
    m_lastSearch.applyTo(*CDS_Query);
    CDS_Query->open();
    if (CDS_Query->isEmpty()) {
        if (shown) {
            CDS_Query->setData(*shown);
            m_lastSearch = previous;
            SearchEdit1->setDataField(ComboBox2->count() > 0 ? ComboBox2->itemText(0) : QString());
        }
        if (!m_quietWhenNothingFound)
            ui::showMessage(QStringLiteral("找不到該條件資料!"));
        return;
    }
    source()->setDataSet(CDS_Query);
    // Typing in the bottom edit then goes through the result's first column.
    SearchEdit1->setDataField(ComboBox2->count() > 0 ? ComboBox2->itemText(0) : QString());
    showOnHand();
}

void TFormSearchData::Edit1Enter()
{
    if (Edit1->text().isEmpty())
        return;
    // With one condition Enter searches by the current controls alone; with more it re-runs the list.
    if (CDS_SQL->recordCount() == 1) {
        CDS_SQL->emptyDataSet();
        resetJoiners();
    }
    search();
    DBGrid1->setFocus();
}

void TFormSearchData::SpeedButton2Click()
{
    Edit1->clear();
    source()->setDataSet(m_request.list);
    fillFieldLists(ComboBox1->currentIndex());
    DBGrid1->loadLayout({gridLayoutPath(), {}});
    CDS_SQL->emptyDataSet();
    resetJoiners();
}

void TFormSearchData::DBGrid1TitleClick(int column)
{
    const data::Field* f = DBGrid1->dataModel()->fieldAt(column);
    data::ClientDataSet* set = source()->dataSet();
    if (!f || !set)
        return;
    const QString name = f->fieldName();
    set->clearIndexDefs();
    set->addIndex(QStringLiteral("idIndex"), name);
    set->setIndexName(QStringLiteral("idIndex"));
    SearchEdit1->setDataField(name);
    SearchEdit1->setFocus();
}

void TFormSearchData::showOnHand()
{
    if (!Memo1->isVisibleTo(this) || source()->dataSet() != CDS_Query || !CDS_Query->active() ||
        !DataSetProvider1->connection())
        return;
    const data::Field* id = CDS_Query->findField(QStringLiteral("PROD_ID"));
    if (!id)
        return;
    db::Query q(*DataSetProvider1->connection(), QStringLiteral("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = ?"));
    q.bind(0, id->asString());
    q.open();
    Memo1->setPlainText(QStringLiteral("現有庫存:") + (q.next() ? q.asString(0) : QString()));
}

// --- picking --------------------------------------------------------------------------------------------

QVariant TFormSearchData::GetValue(const QString& fieldName) const
{
    const data::ClientDataSet* set = source()->dataSet();
    const data::Field* f = set && set->active() ? set->findField(fieldName) : nullptr;
    return f ? f->value() : QVariant();
}

QStringList TFormSearchData::pickedValues(const QString& fieldName) const
{
    return DBGrid1->selectedValues(fieldName);
}

QString TFormSearchData::GetMutiValue(const QString& fieldName) const
{
    QString out;
    for (const QString& v : pickedValues(fieldName))
        out += v + '\n';
    return out;
}

QString TFormSearchData::GetSQLText() const
{
    return m_lastSearch.sql.trimmed();
}

// --- keys and closing ------------------------------------------------------------------------------------

void TFormSearchData::onKeyDown(ui::Key& key)
{
    if (!key.isEnter())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus == Edit1) {
        key.swallow();
        ui::guarded([this] { Edit1Enter(); });
    } else if (focus == ComboBox1) {
        key.swallow();
        DBGrid1->setFocus();
    } else if (ui::isInside(focus, DBGrid1)) {
        key.swallow();
        accept();
    }
}

bool TFormSearchData::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonPress)
        ui::guarded([this] { showOnHand(); });
    return ui::Form::eventFilter(watched, event);
}

void TFormSearchData::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        ui::guarded([this] {
            writeSettings();
            DBGrid1->saveLayout({gridLayoutPath(), {}});
            const QString memory = os::programPath(QStringLiteral("Search.ini"));
            if (os::fileExists(memory))
                os::removeFile(memory);
        });
    }
    ui::Form::done(result);
}

} // namespace core
