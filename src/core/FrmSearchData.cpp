/*
 * Builds SELECT statements with bound values from a list of conditions, and runs the modal dialog
 * in which a user composes such conditions, searches a table and picks rows. SHOW() copies the
 * request, prepare() sets the dialog up from it and from the stored settings, and done() writes
 * those settings back on closing. A condition passes from the controls through addCondition() into
 * a row of CDS_SQL, is read back by conditions(), turned into SQL by composeSearch() and opened in
 * foundRows. The data source returned by source() decides what is on show, the caller's list or
 * foundRows, and picking, sorting and the on-hand memo work on what it points at. The connection
 * has to be set before SHOW(), because prepare() may already search.
 */
#include "core/FrmSearchData.h"
#include "core/ListColumns.h"

#include "core/SearchConditions.h"
#include "core/search/ContainsSearch.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Conditions.h"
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
    // For the keyword AB the results are AB, AB% and %AB%. A % or _ inside the keyword is not
    // escaped, so under LIKE it acts as a wildcard; gramNarrowing() splits the keyword at the same
    // two characters and has to stay in step with this.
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
    // Has to agree with pattern(): a pattern with added % signs finds nothing useful under "=", so
    // both methods branch on the same match value.
    return match == SearchMatch::Exact ? QStringLiteral(" = ") : QStringLiteral(" like ");
}

void SearchStatement::applyTo(data::ClientDataSet& set) const
{
    set.setCommandText(sql);
    // The number and names of the markers differ from one statement to the next, so the values of
    // the previous statement are dropped before the new ones are set.
    set.clearParams();
    for (const auto& p : params)
        set.setParam(p.first, p.second);
}

QString sqlIdentifier(const QString& name)
{
    // The first character must be a letter, so a name such as _ID or 2ND goes on to the quoted
    // form, as does one with a space or a Chinese character.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    // A quote inside the name is doubled so that it cannot end the quoted identifier early: A"B
    // becomes "A""B".
    return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"';
}

// Two conditions, prefix AB on the text column NAME and contains 5 on the number column QTY joined
// by OR, give "WHERE NAME like" with marker :K1 and "OR CAST(QTY AS VARCHAR(64)) like" with marker
// :K2. The values are AB% and %5%. The keywords themselves never enter the text, only their
// markers do.
SearchStatement composeSearch(const QString& selectFields, const QString& table,
                              const QList<SearchCondition>& conditions, const QString& tail,
                              const SearchNarrowing& narrow)
{
    SearchStatement s;
    // search() passes a single blank when the request names no columns, so the test is made on the
    // trimmed text.
    const QString select = selectFields.trimmed().isEmpty() ? QStringLiteral(" * ") : selectFields;
    // The SELECT part stays alone in the first line because the no-row case below rewrites
    // lines[0] by itself.
    QStringList lines{QStringLiteral("SELECT ") + select + QStringLiteral(" FROM "), table + ' '};
    for (int i = 0; i < conditions.size(); ++i) {
        const SearchCondition& c = conditions[i];
        // The position decides for the first condition, whatever joiner it carries. After that,
        // anything other than OR counts as AND, including an empty joiner.
        const QString joiner = i == 0                            ? QStringLiteral("WHERE")
                               : c.joiner == QLatin1String("OR") ? QStringLiteral("OR")
                                                                 : QStringLiteral("AND");
        QString column = sqlIdentifier(c.field);
        // LIKE compares text, so a number or date column is cast first. An exact match compares
        // the column itself and needs no cast.
        if (c.match != SearchMatch::Exact && !c.textColumn)
            column = QStringLiteral("CAST(%1 AS VARCHAR(64))").arg(column);
        // Markers count from 1 in condition order, and the value is appended under the same name
        // in the same pass, so text and values cannot drift apart.
        const QString marker = QStringLiteral("K%1").arg(i + 1);
        lines << ' ' + joiner + ' ' + column + ' ' + c.operatorText() + ' ' + db::wideText(':' + marker) + ' ';
        s.params.append({marker, c.pattern()});
    }
    // The first condition is left out because its joiner is replaced by WHERE above. Narrowing has
    // to stay off once an OR is present: AND binds tighter than OR, so in "a OR b AND extra" the
    // extra part would restrict b alone, and put around the whole it would drop rows that meet
    // only the other condition.
    const bool anyOr = std::any_of(conditions.begin() + 1, conditions.end(),
                                   [](const SearchCondition& c) { return c.joiner == QLatin1String("OR"); });
    bool inNoRow = false;
    if (narrow && !anyOr)
        for (const SearchCondition& c : conditions) {
            // Three answers are possible: a text is added with AND, an empty text leaves the
            // statement as it is, and no value means that no row can meet the condition.
            const std::optional<QString> extra = narrow(c, [&s](const QVariant& value) {
                // The number is the count of values so far, which grows with each append, so the
                // names stay unique. After two conditions the list holds K1 and K2, and the first
                // narrowing value becomes N2, the next N3.
                s.params.append({QStringLiteral("N%1").arg(s.params.size()), value});
                return QLatin1Char(':') + s.params.last().first;
            });
            // One condition no row meets empties the list: the others need not ask the grams.
            if (!extra) {
                inNoRow = true;
                break;
            }
            if (!extra->isEmpty())
                lines << QStringLiteral(" AND ") + *extra + ' ';
        }
    // The conditions and their values stay in the statement, so markers and parameters still match
    // although nothing will be read.
    if (inNoRow)
        lines[0] = db::readingNoRow(lines[0]);
    lines << ' ' + tail;
    s.sql = lines.join('\n') + '\n';
    return s;
}

SearchNarrowing gramNarrowing(db::Connection* connection, const QString& table)
{
    // An empty function tests false in composeSearch(), which then skips narrowing altogether.
    if (!connection)
        return {};
    // The parts of a keyword between its wildcards must all be in the text.
    return [connection, table](const SearchCondition& c, const db::BindValue& bind) -> std::optional<QString> {
        static const QRegularExpression wildcards(QStringLiteral("[%_]"));
        // Exact and prefix conditions, and columns that would be cast, are left to the main
        // condition alone.
        if (c.match != SearchMatch::Contains || !c.textColumn)
            return QString();
        // The keyword AB%CD is looked up as the two parts AB and CD; a leading, trailing or
        // doubled wildcard yields no empty part. A keyword made only of wildcards gives an empty
        // list of parts.
        const std::optional<GramNarrowing> n =
            narrowContains(*connection, table, c.field, c.keyword.split(wildcards, Qt::SkipEmptyParts), bind);
        // No result here means that the lookup cannot help, which is different from having found
        // that no row matches. It must not be turned into nullopt, or the search would come back
        // empty.
        if (!n)
            return QString();
        if (n->none)
            return std::nullopt;
        return n->condition;
    };
}

// The request keeps plain pointers to the list and the source and owns neither, so both must
// outlive the showing of the dialog.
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
    // Order columns go through the same quoting as condition columns: NAME and UNIT PRICE give
    // ORDER BY NAME,"UNIT PRICE".
    QStringList names;
    for (const QString& c : order)
        names << sqlIdentifier(c);
    return names.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + names.join(QLatin1Char(','));
}

// --- the dialog -------------------------------------------------------------------------------------

namespace {

// The order has to follow SearchMatch, since addCondition() casts the index of the chosen button
// straight to that enum: 0 is Exact, 1 Prefix, 2 Contains. The index is also what is stored in the
// settings file and in SCH_MODE, so reordering would change the meaning of stored choices.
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
    // In a QDialog push buttons are auto-default, and Enter would press one of them. Turning that
    // off leaves Enter to onKeyDown().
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
    searchProvider = new data::Provider(nullptr, this);
    foundRows = new data::ClientDataSet(this);
    foundRows->setObjectName(QStringLiteral("CDS_Query"));
    foundRows->setProvider(searchProvider);
    foundRows->setReadOnly(true);
    // Moving through the result, by the record buttons or otherwise, refreshes the on-hand text
    // for the new row.
    foundRows->afterScroll = [this](data::ClientDataSet&) { showOnHand(); };

    // Condition panel.
    conditionPanel = new QFrame(this);
    conditionPanel->setObjectName(QStringLiteral("Panel1"));
    conditionPanel->setFrameShape(QFrame::StyledPanel);
    ui::setKind(conditionPanel, ui::Kind::Panel);
    fieldLabel = new QLabel(QStringLiteral("搜尋欄位選擇"), conditionPanel);
    fieldLabel->setObjectName(QStringLiteral("Label1"));
    ui::setKind(fieldLabel, ui::Kind::Label);
    fieldBox = new QComboBox(conditionPanel);
    fieldBox->setObjectName(QStringLiteral("ComboBox1"));
    fieldBox->setMinimumContentsLength(12);
    // Never shown: it carries the field names in the same order as the labels in fieldBox, so that
    // an index chosen there can be turned into a column name.
    fieldNameBox = new QComboBox(conditionPanel);
    fieldNameBox->setObjectName(QStringLiteral("ComboBox2"));
    fieldNameBox->hide();
    keywordEdit = new QLineEdit(conditionPanel);
    keywordEdit->setObjectName(QStringLiteral("Edit1"));
    keywordEdit->setToolTip(QStringLiteral("輸入關鍵字後按 Enter 尋找"));
    keywordEdit->setPlaceholderText(keywordEdit->toolTip());
    // Equals the size of SCH_KEY in the condition list. With a % on both sides the bound text
    // reaches 257 characters, which still fits the 260 given to SCH_VALUE in prepare().
    keywordEdit->setMaxLength(255);
    matchModeGroup = new widgets::DBRadioGroup(QString(), conditionPanel);
    matchModeGroup->setObjectName(QStringLiteral("RadioGroup1"));
    matchModeGroup->setItems(kMatchCaptions);
    matchModeGroup->setColumns(3);
    matchModeGroup->setItemIndex(0);
    joinerGroup = new widgets::DBRadioGroup(QString(), conditionPanel);
    joinerGroup->setObjectName(QStringLiteral("RadioGroup2"));
    joinerGroup->setColumns(2);
    resetJoiners();
    addConditionButton = speedButton(conditionPanel, QStringLiteral("SpeedButton3"), QStringLiteral("加入條件"));
    searchButton = speedButton(conditionPanel, QStringLiteral("SpeedButton1"), QStringLiteral("開始尋找"));
    resetButton = speedButton(conditionPanel, QStringLiteral("SpeedButton2"), QStringLiteral("條件重設"),
                              QStringLiteral("重設條件"));
    auto recordButton = [this](widgets::RecordAction action, const QString& name, const QString& caption,
                               const QString& hint) {
        auto* b = new widgets::RecordButton(action, conditionPanel);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        ui::setKind(b, ui::Kind::DataButton);
        return b;
    };
    firstButton = recordButton(widgets::RecordAction::First, QStringLiteral("dbSBtnFirst"), QStringLiteral("首筆"),
                               QStringLiteral("首筆記錄"));
    priorButton = recordButton(widgets::RecordAction::Prior, QStringLiteral("dbSBtnPrior"), QStringLiteral("前筆"),
                               QStringLiteral("前筆記錄"));
    nextButton = recordButton(widgets::RecordAction::Next, QStringLiteral("dbSBtnNext"), QStringLiteral("次筆"),
                              QStringLiteral("次筆記錄"));
    lastButton = recordButton(widgets::RecordAction::Last, QStringLiteral("dbSBtnLast"), QStringLiteral("末筆"),
                              QStringLiteral("末筆記錄"));
    onHandMemo = new QPlainTextEdit(conditionPanel);
    onHandMemo->setObjectName(QStringLiteral("Memo1"));
    onHandMemo->setReadOnly(true);
    onHandMemo->setMaximumWidth(180);
    onHandMemo->hide();

    DBGridSQL = new widgets::DataGrid(conditionPanel);
    DBGridSQL->setObjectName(QStringLiteral("DBGridSQL"));
    DBGridSQL->dataModel()->setReadOnly(true);
    DBGridSQL->setCtrlDeleteEnabled(false);
    DBGridSQL->setMaximumHeight(120);
    // The condition list is for reading only and stays out of the focus chain, so a click on it
    // does not take the focus from the keyword box or a radio group.
    DBGridSQL->setFocusPolicy(Qt::NoFocus);

    auto* keywordRow = new QHBoxLayout;
    keywordRow->addWidget(fieldLabel);
    keywordRow->addWidget(fieldBox, 1);
    keywordRow->addWidget(keywordEdit, 2);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(matchModeGroup);
    choiceRow->addWidget(joinerGroup);
    choiceRow->addStretch();
    auto* buttonRow = new QHBoxLayout;
    for (QToolButton* b : {addConditionButton, searchButton, resetButton})
        buttonRow->addWidget(b);
    buttonRow->addSpacing(16);
    for (QToolButton* b : {firstButton, priorButton, nextButton, lastButton})
        buttonRow->addWidget(b);
    buttonRow->addStretch();
    auto* controls = new QVBoxLayout;
    controls->addLayout(keywordRow);
    controls->addLayout(choiceRow);
    controls->addLayout(buttonRow);
    auto* panelLayout = new QHBoxLayout(conditionPanel);
    panelLayout->addLayout(controls, 3);
    panelLayout->addWidget(DBGridSQL, 2);
    panelLayout->addWidget(onHandMemo);

    // Result grid.
    resultGrid = new widgets::DataGrid(this);
    resultGrid->setObjectName(QStringLiteral("DBGrid1"));
    resultGrid->dataModel()->setReadOnly(true);
    resultGrid->setRowSelect(true);
    resultGrid->setMultiSelect(true);
    resultGrid->setCtrlDeleteEnabled(false);
    // Mouse events of a table view arrive at its viewport, not at the view itself, so
    // eventFilter() has to be installed there.
    resultGrid->viewport()->installEventFilter(this);

    // Bottom panel.
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    columnSearchEdit = new widgets::SearchEdit(bottom);
    columnSearchEdit->setObjectName(QStringLiteral("SearchEdit1"));
    columnSearchEdit->setMaximumWidth(240);
    BTCMDOKALL = pushButton(bottom, QStringLiteral("BTCMDOKALL"), QStringLiteral("全選"));
    BTCMDCLRALL = pushButton(bottom, QStringLiteral("BTCMDCLRALL"), QStringLiteral("重選"));
    BTCMDOK = pushButton(bottom, QStringLiteral("BTCMDOK"), QStringLiteral("確定&Y"));
    BDCMDNOT = pushButton(bottom, QStringLiteral("BDCMDNOT"), QStringLiteral("取消&C"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(columnSearchEdit);
    bottomLayout->addStretch();
    for (QPushButton* b : {BTCMDOKALL, BTCMDCLRALL})
        bottomLayout->addWidget(b);
    bottomLayout->addSpacing(24);
    for (QPushButton* b : {BTCMDOK, BDCMDNOT})
        bottomLayout->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(conditionPanel);
    layout->addWidget(resultGrid, 1);
    layout->addWidget(bottom);

    connect(addConditionButton, &QToolButton::clicked, this, ui::guard([this] { addCondition(); }));
    connect(searchButton, &QToolButton::clicked, this, ui::guard([this] { startSearch(); }));
    connect(resetButton, &QToolButton::clicked, this, ui::guard([this] { resetConditions(); }));
    // The OK button, a double click on a row and Enter in the grid all end in accept(), which
    // passes through done(), as reject() does. That makes done() the one place for saving on
    // close.
    connect(BTCMDOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BDCMDNOT, &QPushButton::clicked, this, &QDialog::reject);
    connect(BTCMDOKALL, &QPushButton::clicked, resultGrid, &QTableView::selectAll);
    connect(BTCMDCLRALL, &QPushButton::clicked, resultGrid, &QTableView::clearSelection);
    connect(resultGrid, &widgets::DataGrid::dblClicked, this, &QDialog::accept);
    connect(resultGrid, &widgets::DataGrid::titleClicked, this, ui::guard([this](int c) { sortByColumn(c); }));
    connect(resultGrid, &widgets::DataGrid::cellClicked, this, ui::guard([this] { showOnHand(); }));
    // Leaving a radio group searches; moving between its own buttons does not.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        for (QWidget* group : {static_cast<QWidget*>(matchModeGroup), static_cast<QWidget*>(joinerGroup)})
            if (ui::isInside(old, group) && !ui::isInside(now, group) && isVisible() &&
                !keywordEdit->text().isEmpty() && fieldBox->currentIndex() >= 0)
                ui::guarded([this] { search(); });
    });
}

TFormSearchData::~TFormSearchData() = default;

TFormSearchData* TFormSearchData::init(QWidget* owner)
{
    // The program-wide pointer is replaced by each call, so a later init() makes it refer to the
    // newer dialog. Being a QPointer it turns null when that dialog is destroyed.
    FormSearchData = ui::makeForm<TFormSearchData>(owner);
    return FormSearchData;
}

void TFormSearchData::setConnection(db::Connection* connection)
{
    searchProvider->setConnection(connection);
}

data::DataSource* TFormSearchData::source() const
{
    // A request without a source of its own falls back to the dialog's, so the rest of the code
    // need not tell the two cases apart.
    return m_request.source ? m_request.source : m_ownSource;
}

bool TFormSearchData::SHOW(const SearchRequest& request)
{
    m_request = request;
    // What an earlier showing left behind is cleared before prepare() runs: the result code, the
    // closed flag that lets done() save again, and the last statement. The statement must be
    // cleared first, since prepare() may run a search that sets a new one.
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
    // Changes just the text shown in the grid. The stored value remains WHERE, AND or OR, which
    // the statement needs.
    CDS_SQL->fieldByName(QStringLiteral("SQL_WHERE"))->setOnGetText([](data::Field& f, bool) {
        const QString joiner = f.asString();
        return joiner == QLatin1String("WHERE") ? QStringLiteral("首要")
               : joiner == QLatin1String("OR")  ? QStringLiteral("或者")
                                                : QStringLiteral("加上");
    });
    DBGridSQL->setDataSource(DS_SQL);
    DBGridSQL->setColumns({{QStringLiteral("SQL_WHERE"), QStringLiteral("連接"), 50},
                           {QStringLiteral("Col_DisplayName"), QStringLiteral("欄位"), 90},
                           {QStringLiteral("SQL_GEN"), QStringLiteral("比對"), 50},
                           {QStringLiteral("SCH_VALUE"), QStringLiteral("關鍵字"), 140}});
    resetJoiners();

    if (os::markerExists(QStringLiteral("zh_cn.txt")))
        toSimplifiedCaptions();

    conditionPanel->setVisible(!m_request.hideConditions);
    // Decides for the whole showing whether on-hand quantities are looked up, because showOnHand()
    // tests this visibility first.
    onHandMemo->setVisible(platform::sameText(m_request.table, u"PRODUCT"));
    readSettings();
    // Has to follow readSettings(), which puts the stored keyword into the same box. The keyword
    // of the request wins, even when it is empty, and then no search runs on opening.
    keywordEdit->setText(m_request.keyword);

    data::DataSource* ds = source();
    // The caller's list is shown first, and stays on show until a search finds something.
    ds->setDataSet(m_request.list);
    resultGrid->setDataSource(ds);
    for (widgets::RecordButton* b : {firstButton, priorButton, nextButton, lastButton})
        b->setDataSource(ds);
    columnSearchEdit->setDataSource(ds);
    // The stored index can be applied only now, because the field box is filled here;
    // readSettings() therefore just keeps it in m_rememberedField.
    fillFieldLists(m_rememberedField);
    // Comes after fillFieldLists(), which replaces the grid's columns.
    resultGrid->loadLayout({gridLayoutPath(), {}});

    if (!keywordEdit->text().isEmpty()) {
        // The flag covers this one search. It is taken back right after, so a search the user
        // starts later does report an empty result.
        m_quietWhenNothingFound = m_request.keywordMayFindNothing;
        ui::guarded([this] { search(); });
        m_quietWhenNothingFound = false;
    }
}

void TFormSearchData::toSimplifiedCaptions()
{
    // Works by the kinds that the constructor assigns with ui::setKind(), so a new control of the
    // condition panel needs one of these three to have its caption and hint converted here.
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
    // One layout file per table: a search of PRODUCT uses PRODUCT_DBGrid.ini, while the other
    // settings of all tables share one file with a section for each.
    return os::programPath(m_request.table + QStringLiteral("_DBGrid.ini"));
}

void TFormSearchData::readSettings()
{
    const os::IniFile ini(settingsPath());
    // Without a stored size the dialog takes nine tenths of the screen; if no screen is reported,
    // 1280 by 800 gives 1152 by 720.
    const QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1280, 800);
    resize(ini.readInt(m_request.table, QStringLiteral("Width"), qRound(screen.width() * 0.9)),
           ini.readInt(m_request.table, QStringLiteral("Height"), qRound(screen.height() * 0.9)));
    move(ini.readInt(m_request.table, QStringLiteral("left"), 0),
         ini.readInt(m_request.table, QStringLiteral("top"), 0));
    m_rememberedField = ini.readInt(m_request.table, QStringLiteral("Combo"), 0);
    const int radio = ini.readInt(m_request.table, QStringLiteral("Radio"), 0);
    // The file may hold a number that fits no button, such as -1 or 3, and the first mode is taken
    // instead.
    matchModeGroup->setItemIndex(radio >= 0 && radio < kMatchCaptions.size() ? radio : 0);
    keywordEdit->setText(ini.readString(m_request.table, QStringLiteral("Edit")));
}

void TFormSearchData::writeSettings()
{
    os::IniFile ini(settingsPath());
    ini.writeInt(m_request.table, QStringLiteral("Width"), width());
    ini.writeInt(m_request.table, QStringLiteral("Height"), height());
    ini.writeInt(m_request.table, QStringLiteral("top"), y());
    ini.writeInt(m_request.table, QStringLiteral("left"), x());
    ini.writeInt(m_request.table, QStringLiteral("Combo"), fieldBox->currentIndex());
    ini.writeInt(m_request.table, QStringLiteral("Radio"), matchModeGroup->itemIndex());
    ini.writeString(m_request.table, QStringLiteral("Edit"), keywordEdit->text());
}

// Rebuilds the two combo boxes, the grid columns and the search column together from the list's
// stored fields. The boxes must receive their items in pairs, since addCondition() uses one index
// for both. A hidden field that has a caption can be searched by but gets no grid column.
void TFormSearchData::fillFieldLists(int wanted)
{
    fieldBox->clear();
    fieldNameBox->clear();
    std::vector<widgets::GridColumn> columns;
    if (m_request.list) {
        for (const data::Field* f : m_request.list->storedFields()) {
            // A column the clerk may not read is neither shown nor searched by: a search by a cost
            // would tell it as well.
            if (!columnShown(*f))
                continue;
            // A column its list left uncaptioned takes the caption the program's lists share.
            const QString shared = f->displayLabel() == f->fieldName() ? sharedCaption(f->fieldName()) : QString();
            const QString label = shared.isEmpty() ? f->displayLabel() : shared;
            // A column its list hides and nothing captions means nothing to a person to search by.
            if (!f->visible() && label == f->fieldName())
                continue;
            fieldBox->addItem(label);
            fieldNameBox->addItem(f->fieldName());
            // Wide enough for the title and up to 24 characters of the value.
            const int chars = f->isText() && f->size() > 0 ? qMin(f->size(), 24) : 12;
            const QFontMetrics metrics = resultGrid->fontMetrics();
            const int width =
                qMax(metrics.horizontalAdvance(label) + 16, metrics.horizontalAdvance(QLatin1Char('0')) * chars + 12);
            if (f->visible())
                columns.emplace_back(f->fieldName(), label, width);
        }
    }
    // A remembered index beyond this data set's fields falls back to the first field.
    fieldBox->setCurrentIndex(wanted >= 0 && wanted < fieldBox->count() ? wanted : 0);
    resultGrid->setColumns(std::move(columns));
    columnSearchEdit->setDataField(fieldNameBox->count() > 0 ? fieldNameBox->itemText(0) : QString());
}

void TFormSearchData::resetJoiners()
{
    // The first condition has nothing to join to, so WHERE is the single choice. addCondition()
    // swaps it for AND and OR, and whatever empties the condition list has to call this again to
    // match.
    joinerGroup->setItems({QStringLiteral("首要")}, {QStringLiteral("WHERE")});
    joinerGroup->setItemIndex(0);
}

// --- conditions and search ------------------------------------------------------------------------

void TFormSearchData::addCondition()
{
    const int index = fieldBox->currentIndex();
    if (index < 0)
        return;
    const QString fieldName = fieldNameBox->itemText(index);
    // No chosen button reports a negative index, which is raised to 0, the exact match.
    const int mode = qMax(0, matchModeGroup->itemIndex());
    SearchCondition c;
    c.match = SearchMatch(mode);
    c.keyword = keywordEdit->text();
    // Just the match and the keyword are set on c, as operatorText() and pattern() need no more.
    // Keyword AB with the prefix mode stores " like " and AB% for display.
    const ConditionRow row{joinerGroup->value().isEmpty() ? QStringLiteral("AND") : joinerGroup->value(), fieldName,
                           fieldBox->currentText(), c.operatorText(), c.pattern()};
    appendConditionRow(*CDS_SQL, row, [&](data::ClientDataSet& set) {
        // The mode and the raw keyword are stored beside the displayed pattern because the pattern
        // cannot be read back: AB% may be AB as a prefix or AB% as an exact match.
        set.fieldByName(QStringLiteral("SCH_MODE"))->setAsInteger(mode);
        set.fieldByName(QStringLiteral("SCH_KEY"))->setAsString(c.keyword);
    });
    joinerGroup->setItems({QStringLiteral("加上"), QStringLiteral("或者")},
                          {QStringLiteral("AND"), QStringLiteral("OR")});
    joinerGroup->setItemIndex(0);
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
        // A field that the list does not know counts as text, so its column goes uncast into LIKE.
        c.textColumn = !f || f->isText();
        out << c;
    }
    return out;
}

void TFormSearchData::startSearch()
{
    search();
}

void TFormSearchData::search()
{
    // The bottom edit lets go of its column while the data set behind it may be closed and
    // reopened; it gets the first column back once there are rows to show.
    columnSearchEdit->setDataField(QString());
    // With an empty condition list the current controls become the first condition. Otherwise the
    // list runs as it stands, and a keyword typed since then is not added.
    if (CDS_SQL->recordCount() == 0)
        addCondition();
    // A search that finds nothing leaves the list as it was, also when it shows an earlier result.
    std::optional<data::DataPacket> shown;
    // The rows are kept only if foundRows is what the user sees. After resetConditions() it may
    // still hold an old result, which must not count as the one on show.
    if (source()->dataSet() == foundRows && foundRows->active())
        shown = foundRows->data();
    const SearchStatement previous = m_lastSearch;
    m_lastSearch =
        composeSearch(m_request.columns.join(QLatin1Char(',')) + QLatin1Char(' '), m_request.table, conditions(),
                      m_request.tail(), gramNarrowing(searchProvider->connection(), m_request.table));
    foundRows->close();
    m_lastSearch.applyTo(*foundRows);
    foundRows->open();
    if (foundRows->isEmpty()) {
        if (shown) {
            // The rows and the statement go back together, so lastSearch() and GetSQLText() keep
            // describing what the grid shows.
            foundRows->setData(*shown);
            m_lastSearch = previous;
            columnSearchEdit->setDataField(fieldNameBox->count() > 0 ? fieldNameBox->itemText(0) : QString());
        }
        if (!m_quietWhenNothingFound)
            ui::showMessage(QStringLiteral("找不到該條件資料!"));
        return;
    }
    // The switch waits until rows are found, so a first search without a result leaves the
    // caller's list in the grid.
    source()->setDataSet(foundRows);
    // Typing in the bottom edit then goes through the result's first column.
    columnSearchEdit->setDataField(fieldNameBox->count() > 0 ? fieldNameBox->itemText(0) : QString());
    // Needed in addition to the scroll handler: on a first search foundRows was opened before the
    // source pointed at it, and showOnHand() ignores it until then.
    showOnHand();
}

void TFormSearchData::keywordEntered()
{
    if (keywordEdit->text().isEmpty())
        return;
    // With one condition Enter searches by the current controls alone; with more it re-runs the list.
    if (CDS_SQL->recordCount() == 1) {
        // Emptying the list makes search() build a fresh condition from the controls. After
        // searching for AB, typing CD and pressing Enter thus looks for CD alone, while two or
        // more conditions added by hand are kept and run again.
        CDS_SQL->emptyDataSet();
        resetJoiners();
    }
    search();
    resultGrid->setFocus();
}

void TFormSearchData::resetConditions()
{
    keywordEdit->clear();
    source()->setDataSet(m_request.list);
    // The current index is read before the boxes are cleared inside, so the chosen field survives
    // the reset.
    fillFieldLists(fieldBox->currentIndex());
    resultGrid->loadLayout({gridLayoutPath(), {}});
    CDS_SQL->emptyDataSet();
    resetJoiners();
}

void TFormSearchData::sortByColumn(int column)
{
    const data::Field* f = resultGrid->dataModel()->fieldAt(column);
    // Before a search this is the caller's own list, so the new index changes the order of that
    // data set too.
    data::ClientDataSet* set = source()->dataSet();
    if (!f || !set)
        return;
    const QString name = f->fieldName();
    // The index name is the same for whichever column is clicked, so the former definition has to
    // go before it is added again.
    set->clearIndexDefs();
    set->addIndex(QStringLiteral("idIndex"), name);
    set->setIndexName(QStringLiteral("idIndex"));
    columnSearchEdit->setDataField(name);
    columnSearchEdit->setFocus();
}

void TFormSearchData::showOnHand()
{
    // isVisibleTo() asks whether the memo would show once the dialog does, which isVisible() would
    // deny during the search that prepare() runs before the dialog appears. The caller's own list
    // gets no lookup, even for PRODUCT.
    if (!onHandMemo->isVisibleTo(this) || source()->dataSet() != foundRows || !foundRows->active() ||
        !searchProvider->connection())
        return;
    const data::Field* id = foundRows->findField(QStringLiteral("PROD_ID"));
    if (!id)
        return;
    db::Query q(*searchProvider->connection(), QStringLiteral("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = ?"));
    q.bind(0, id->asString());
    q.open();
    // A product without a row in PRODUCT2 leaves the quantity blank, so the figure of the previous
    // product does not stay on view.
    onHandMemo->setPlainText(QStringLiteral("現有庫存:") + (q.next() ? q.asString(0) : QString()));
}

// --- picking --------------------------------------------------------------------------------------------

QVariant TFormSearchData::GetValue(const QString& fieldName) const
{
    const data::ClientDataSet* set = source()->dataSet();
    // A closed data set, a missing one and an unknown field give the same invalid value, so a
    // caller cannot tell them apart.
    const data::Field* f = set && set->active() ? set->findField(fieldName) : nullptr;
    return f ? f->value() : QVariant();
}

QStringList TFormSearchData::pickedValues(const QString& fieldName) const
{
    return resultGrid->selectedValues(fieldName);
}

QString TFormSearchData::GetMutiValue(const QString& fieldName) const
{
    QString out;
    for (const QString& v : pickedValues(fieldName))
        out += v + '\n';
    return out;
}

void TFormSearchData::pickInto(data::ClientDataSet& rows, const QString& target, const QString& picked) const
{
    QStringList values = pickedValues(picked);
    // With no row marked, the value of the current row is taken, so there is at least one value
    // and the loop below always runs.
    if (values.size() <= 1)
        values = {values.isEmpty() ? GetValue(picked).toString() : values.first()};
    data::Field* field = rows.fieldByName(target);
    // The row being typed is kept as it is: posting it half-typed would refuse it and lose the pick.
    bool intoCurrent = values.size() == 1 || rows.isEmpty() || field->asString().trimmed().isEmpty();
    for (const QString& value : values) {
        // An empty data set has no current row to edit, so even the first value needs an appended
        // one.
        if (intoCurrent && !rows.isEmpty()) {
            if (!rows.isEditing())
                rows.edit();
        } else {
            // The row filled in the step before is posted before the next is appended. The last
            // one stays in edit state, so the caller can go on filling its other fields.
            if (rows.isEditing())
                rows.post();
            rows.append();
        }
        intoCurrent = false;
        field->setAsString(value.trimmed());
    }
}

QString TFormSearchData::GetSQLText() const
{
    return m_lastSearch.sql.trimmed();
}

// --- keys and closing ------------------------------------------------------------------------------------

void TFormSearchData::onKeyDown(ui::Key& key)
{
    // Enter depends on where the focus is: the keyword box searches, the field box moves on to the
    // grid, and the grid confirms. From the keyword box to a confirmed pick it thus takes Enter
    // twice, as keywordEntered() ends with the focus in the grid.
    if (!key.isEnter())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus == keywordEdit) {
        key.swallow();
        ui::guarded([this] { keywordEntered(); });
    } else if (focus == fieldBox) {
        key.swallow();
        resultGrid->setFocus();
    } else if (ui::isInside(focus, resultGrid)) {
        key.swallow();
        accept();
    }
}

bool TFormSearchData::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == resultGrid->viewport() && event->type() == QEvent::MouseButtonPress)
        ui::guarded([this] { showOnHand(); });
    // The press is passed on after the lookup, so the grid still selects the row as usual.
    return ui::Form::eventFilter(watched, event);
}

void TFormSearchData::done(int result)
{
    // done() may be reached more than once in a showing, and the flag keeps the saving to the
    // first time. SHOW() clears it again.
    if (!m_closed) {
        m_closed = true;
        ui::guarded([this] {
            // Saved for both results, so a cancelled dialog also remembers its size, field, match
            // mode and grid layout.
            writeSettings();
            resultGrid->saveLayout({gridLayoutPath(), {}});
            const QString memory = os::programPath(QStringLiteral("Search.ini"));
            if (os::fileExists(memory))
                os::removeFile(memory);
        });
    }
    ui::Form::done(result);
}

} // namespace core
