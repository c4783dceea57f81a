/*
 * Builds the parameter window from the table of settings, fills it from the stored values and
 * writes them back. buildPage makes one widget per setting and records the pair in m_controls;
 * loading, reading and saving all walk that list, so a setting missing from it would be neither
 * filled nor saved. The first show triggers the load, and saving first checks the user's edit
 * right. Look-up lists are queried only when a box first drops down and are then kept in m_lists,
 * where boxes naming the same list share one model.
 */
#include "shell/FrmParam.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/Rights.h"
#include "platform/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

// Each button's id is its position, so the checked id is directly the value: the third choice
// reads as 2. The first choice is preselected, so a group with choices has a value before anything
// is loaded.
ParamRadioGroup::ParamRadioGroup(const QString& caption, const QStringList& choices, QWidget* parent)
    : QGroupBox(caption, parent), m_buttons(new QButtonGroup(this))
{
    auto* row = new QHBoxLayout(this);
    for (int i = 0; i < choices.size(); ++i) {
        auto* b = new QRadioButton(choices[i], this);
        m_buttons->addButton(b, i);
        row->addWidget(b);
    }
    row->addStretch();
    setItemIndex(0);
}

int ParamRadioGroup::itemIndex() const
{
    return m_buttons->checkedId();
}

void ParamRadioGroup::setItemIndex(int index)
{
    // An index without a button leaves the present choice as it is.
    if (QAbstractButton* b = m_buttons->button(index))
        b->setChecked(true);
}

int ParamRadioGroup::count() const
{
    return int(m_buttons->buttons().size());
}

// ---------------------------------------------------------------------------------------------

ParamLookupBox::ParamLookupBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumWidth(140);
    lineEdit()->setMaxLength(200);
}

void ParamLookupBox::setText(const QString& text)
{
    // Dropping the selection also clears the edit line, so the text has to be set after it. A code
    // that is in no list row can be shown this way.
    setCurrentIndex(-1);
    setEditText(text);
}

void ParamLookupBox::setList(QStandardItemModel* list)
{
    // Installing a model selects a row of it and overwrites the edit line; the code is kept here
    // and put back at the end, so filling the list does not change the setting.
    const QString keep = currentText();
    auto* view = new QTableView(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setShowGrid(false);
    setModel(list);
    setView(view);
    setModelColumn(0);
    int width = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
        // The header item carries the column's width in characters, 10 without a header; less than
        // 4 counts as 4. With an average character of 7 pixels, 10 characters give 78 pixels and 2
        // give 36.
        const int chars =
            list->horizontalHeaderItem(c) ? list->horizontalHeaderItem(c)->data(Qt::UserRole).toInt() : 10;
        view->setColumnWidth(c, fontMetrics().averageCharWidth() * qMax(chars, 4) + 8);
        width += view->columnWidth(c);
    }
    view->setMinimumWidth(qMin(width + 24, 720));
    m_hasList = true;
    setText(keep);
}

void ParamLookupBox::showPopup()
{
    // The listener runs within this emit, so on the first opening the rows are in the box before
    // the base class shows the popup.
    emit beforeDropDown();
    QComboBox::showPopup();
}

// ---------------------------------------------------------------------------------------------

TFormParam::TFormParam(QWidget* owner) : ui::Form(owner, ui::FormKind::MdiChild)
{
    setObjectName(QStringLiteral("FormParam"));
    setCaption(QStringLiteral("系統參數設定"));

    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto makeButton = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(buttons);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    SBtnLoad = makeButton("SBtnLoad", QStringLiteral("資料載入"), QStyle::SP_BrowserReload);
    SBtnLoad->hide();
    SBtnSave = makeButton("SBtnSave", QStringLiteral("存檔"), QStyle::SP_DialogSaveButton);
    SBtnExit = makeButton("SBtnExit", QStringLiteral("離開"), QStyle::SP_DialogCloseButton);
    row->addStretch();

    pages = new widgets::PageControl(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    for (const ParamPage& page : paramPages()) {
        QWidget* tab = pages->addPage(page.name, page.title);
        auto* scroll = new QScrollArea(tab);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(buildPage(page));
        auto* l = new QVBoxLayout(tab);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(scroll);
        m_pointsPage = tab; // the last page is the points page
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(buttons);
    layout->addWidget(pages, 1);

    connect(SBtnLoad, &QToolButton::clicked, this, ui::guard([this] { SBtnLoadClick(); }));
    connect(SBtnSave, &QToolButton::clicked, this, ui::guard([this] { SBtnSaveClick(); }));
    connect(SBtnExit, &QToolButton::clicked, this, ui::guard([this] { SBtnExitClick(); }));
    resize(760, 600);
}

TFormParam::~TFormParam() = default;

QWidget* TFormParam::buildPage(const ParamPage& page)
{
    // Blocks in a two-column grid: a run of plain boxes spans both columns, a titled group of
    // boxes or a radio group takes one cell.
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    int row = 0, col = 0;
    // Puts a block at the current cell and moves on. Two narrow blocks go to (0,0) and (0,1); a
    // wide one after a single narrow block skips to (1,0) and leaves (0,1) empty, since it needs
    // both columns.
    auto place = [&](QWidget* block, bool wide) {
        if (wide && col != 0) {
            ++row;
            col = 0;
        }
        grid->addWidget(block, row, col, 1, wide ? 2 : 1, Qt::AlignTop);
        if (wide || col == 1) {
            ++row;
            col = 0;
        } else {
            col = 1;
        }
    };

    QWidget* block = nullptr;
    QFormLayout* form = nullptr;
    QString blockGroup;
    for (const ParamSetting& s : page.settings) {
        if (s.control == ParamSetting::Radio) {
            // A radio group ends the running block, so boxes after it start a new one even under
            // the same group title, and the screen keeps the order of the settings.
            block = nullptr;
            auto* radio = new ParamRadioGroup(s.caption, s.choices, content);
            radio->setObjectName(s.id);
            // The address of the setting is stored, not a copy, so the page table must outlive the
            // window.
            m_controls.emplace_back(&s, radio);
            place(radio, false);
            continue;
        }
        if (!block || blockGroup != s.group) {
            blockGroup = s.group;
            if (s.group.isEmpty())
                block = new QWidget(content);
            else
                block = new QGroupBox(s.group, content);
            form = new QFormLayout(block);
            place(block, s.group.isEmpty());
        }
        QWidget* control = nullptr;
        if (s.control == ParamSetting::Lookup) {
            auto* box = new ParamLookupBox(block);
            connect(box, &ParamLookupBox::beforeDropDown, this, ui::guard([this, box] { LookupBeforeDropDown(box); }));
            box->setProperty("paramList", int(s.list));
            control = box;
        } else {
            auto* edit = new QLineEdit(block);
            edit->setMaxLength(200);
            control = edit;
        }
        control->setObjectName(s.id);
        form->addRow(s.caption, control);
        m_controls.emplace_back(&s, control);
    }
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return content;
}

db::Connection& TFormParam::connection() const
{
    if (!core::MorvaneDataMod)
        throw platform::Error(QStringLiteral("No data module"));
    return core::MorvaneDataMod->connection;
}

void TFormParam::onShow()
{
    if (m_loaded)
        return;
    // Set before the load, so a load that fails is not repeated at the next show, and showing the
    // window again does not overwrite edits.
    m_loaded = true;
    ui::guarded([this] { SBtnLoadClick(); });
    pages->setCurrentIndex(0);
    pages->setPageVisible(m_pointsPage, pointsPageShown());
}

QWidget* TFormParam::control(const QString& paramId) const
{
    for (const auto& [setting, widget] : m_controls)
        if (setting->id == paramId)
            return widget;
    return nullptr;
}

// A radio group's value is its position as text: the second choice gives "1". An unknown key gives
// an empty string, since each cast of a null widget is null.
QString TFormParam::controlValue(const QString& paramId) const
{
    QWidget* w = control(paramId);
    if (auto* radio = qobject_cast<ParamRadioGroup*>(w))
        return QString::number(radio->itemIndex());
    if (auto* lookup = qobject_cast<ParamLookupBox*>(w))
        return lookup->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    return {};
}

void TFormParam::SBtnLoadClick()
{
    const ParamValues values = loadParamValues(connection());
    for (const auto& [setting, widget] : m_controls) {
        const auto found = values.find(setting->id);
        // Keeps a key without a row apart from a row with an empty value; radioIndex receives that
        // difference, while the text boxes show both as empty.
        const std::optional<QString> stored =
            found == values.end() ? std::nullopt : std::optional<QString>(found->second);
        if (auto* radio = qobject_cast<ParamRadioGroup*>(widget))
            radio->setItemIndex(radioIndex(stored, radio->count()));
        else if (auto* lookup = qobject_cast<ParamLookupBox*>(widget))
            lookup->setText(stored.value_or(QString()));
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->setText(stored.value_or(QString()));
    }
}

void TFormParam::SBtnSaveClick()
{
    // The right is looked up afresh at each save, before any control is read; a refusal leaves the
    // stored values and the controls as they were.
    const QString item = core::windowItemNumber(connection(), QStringLiteral("FormParam"));
    if (!core::GetOrgPowerState(connection(), core::sLoginOrg_id, item, QStringLiteral("S_EDIT"))) {
        ui::showWarning(item + QStringLiteral("功能權限不足..!"));
        return;
    }
    std::vector<std::pair<QString, QString>> values;
    values.reserve(m_controls.size());
    for (const auto& [setting, widget] : m_controls)
        values.emplace_back(setting->id, controlValue(setting->id));
    saveParamValues(connection(), values);
    ui::showInformation(QStringLiteral("資料異動完成..!,請登出系統重新進入.."));
}

void TFormParam::SBtnExitClick()
{
    close();
}

void TFormParam::LookupBeforeDropDown(ParamLookupBox* box)
{
    if (box->hasList())
        return;
    const auto list = ParamList(box->property("paramList").toInt());
    // A reference to the map's slot: it stays null until the model is complete, so a query that
    // throws leaves it empty and the next drop-down tries again.
    QStandardItemModel*& model = m_lists[list];
    if (!model) {
        const ParamListSpec& spec = paramListSpec(list);
        auto* m = new QStandardItemModel(this);
        m->setObjectName(spec.name);
        db::Query q(connection(), spec.sql);
        q.open();
        const int cols = q.columnCount();
        m->setColumnCount(cols);
        for (int c = 0; c < cols; ++c) {
            // Columns beyond the given titles or widths use the query's column name and 10. The
            // width is in characters; setList turns it into pixels.
            auto* head = new QStandardItem(c < spec.titles.size() ? spec.titles[c] : q.columns()[size_t(c)].name);
            head->setData(c < spec.widths.size() ? spec.widths[c] : 10, Qt::UserRole);
            m->setHorizontalHeaderItem(c, head);
        }
        while (q.next()) {
            QList<QStandardItem*> row;
            for (int c = 0; c < cols; ++c)
                row << new QStandardItem(q.asString(c));
            m->appendRow(row);
        }
        q.close();
        model = m;
    }
    box->setList(model);
}

TALLYVO_REGISTER_FORM(TFormParam);

} // namespace shell
