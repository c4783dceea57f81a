/*
 * Lets the user compose a remark from stored phrases while keeping the phrase lists up to date in
 * the same dialog. The group list drives the phrase list: opening it or moving to another row
 * reloads the phrases of the current group through loadItems. Double clicks add text to the edit
 * box, and the take button closes the dialog as accepted. The caller runs Show() and, when it
 * returns true, reads the text with GetMemo().
 */
#include "core/FrmStkMemo.h"

#include "core/PickerList.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/text/DateText.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace core {

namespace {

const QString kListHint = QStringLiteral("直接輸入內容後按Enter 或 Tab 直接存檔");
const QString kDeleteQuestion = QStringLiteral("確定刪除該筆摘要備註資料  ?");

} // namespace

// The parts run from year down to millisecond at fixed width, so sorting by the key gives creation
// order within a century. For example, 5 March 2024 at 14:07:09.042 gives "240305-140709 042". Two
// calls within the same millisecond give the same text.
QString timeStampKey()
{
    return platform::formatDateTime(QStringLiteral("yymmdd-hhnnss zzz"), platform::now());
}

TFormStkMemo::TFormStkMemo(db::Connection& connection, QWidget* owner) : ui::Form(owner, ui::FormKind::Modal)
{
    setObjectName(QStringLiteral("FormStkMemo"));
    setCaption(QStringLiteral("摘要備註"));
    // Leaves Enter to the lists, whose tooltip tells the user that Enter or Tab saves what was
    // typed.
    setEnterEscNavigation(false);
    resize(640, 440);

    DSP_Group = new data::Provider(&connection, this);
    DSP_Group->setSql(QStringLiteral("select * from STK_MEMO_GROUP order by GROUP_ID"));
    DSP_Group->setFirstMatchOnly(true);
    CDS_Group = new data::ClientDataSet(this);
    CDS_Group->setObjectName(QStringLiteral("CDS_Group"));
    CDS_Group->setProvider(DSP_Group);
    DS_Group = new data::DataSource(this);
    DS_Group->setDataSet(CDS_Group);
    DSP_Item = new data::Provider(&connection, this);
    // The parameter is filled by loadItems with the key of the current group, so this list holds
    // the phrases of one group at a time. SBtnDeleteGroupClick relies on that when it tests for
    // remaining phrases.
    DSP_Item->setSql(QStringLiteral("SELECT * FROM STK_MEMO WHERE GROUP_ID = :GROUP_ID ORDER BY ITEM_ID"));
    DSP_Item->setFirstMatchOnly(true);
    CDS_Item = new data::ClientDataSet(this);
    CDS_Item->setObjectName(QStringLiteral("CDS_Item"));
    CDS_Item->setProvider(DSP_Item);
    DS_Item = new data::DataSource(this);
    DS_Item->setDataSet(CDS_Item);

    memoEdit = new QPlainTextEdit(this);
    memoEdit->setObjectName(QStringLiteral("Memo1"));
    memoEdit->setMaximumHeight(72);
    SBtnClear =
        widgets::toolButton(this, QStringLiteral("SBtnClear"), QStringLiteral("清除"), QStringLiteral("清除備註欄"));
    SBtnTake =
        widgets::toolButton(this, QStringLiteral("SBtnTake"), QStringLiteral("取回"), QStringLiteral("取回備註欄"));
    groupGrid = new widgets::DataGrid(this);
    groupGrid->setObjectName(QStringLiteral("DBGrid1"));
    groupGrid->setToolTip(kListHint);
    groupGrid->setDataSource(DS_Group);
    groupGrid->setColumns({{QStringLiteral("GROUP_NAME"), QStringLiteral("組別"), 200}});
    groupGrid->horizontalHeader()->setStretchLastSection(true);
    phraseGrid = new widgets::DataGrid(this);
    phraseGrid->setObjectName(QStringLiteral("DBGrid2"));
    phraseGrid->setToolTip(kListHint);
    phraseGrid->setDataSource(DS_Item);
    phraseGrid->setColumns({{QStringLiteral("ITEM_NAME"), QStringLiteral("摘要"), 300}});
    phraseGrid->horizontalHeader()->setStretchLastSection(true);
    SBtnNewGroup = widgets::toolButton(this, QStringLiteral("SBtnNewGroup"), QStringLiteral("新增組別"),
                                       QStringLiteral("新增組別"));
    SBtnDeleteGroup = widgets::toolButton(this, QStringLiteral("SBtnDeleteGroup"), QStringLiteral("移除組別"),
                                          QStringLiteral("移除組別"));
    SBtnNewItem = widgets::toolButton(this, QStringLiteral("SBtnNewItem"), QStringLiteral("新增摘要"),
                                      QStringLiteral("新增摘要"));
    SBtnDeleteItem = widgets::toolButton(this, QStringLiteral("SBtnDeleteItem"), QStringLiteral("刪除摘要"),
                                         QStringLiteral("刪除摘要"));
    hintLabel = new QLabel(QStringLiteral("雙擊滑鼠帶出內容到上方文字編輯區"), this);
    hintLabel->setObjectName(QStringLiteral("Label1"));

    auto* top = new QHBoxLayout;
    top->addWidget(memoEdit, 1);
    auto* topButtons = new QVBoxLayout;
    topButtons->addWidget(SBtnClear);
    topButtons->addWidget(SBtnTake);
    topButtons->addStretch();
    top->addLayout(topButtons);
    auto* lists = new QGridLayout;
    lists->addWidget(groupGrid, 0, 0);
    lists->addWidget(phraseGrid, 0, 1);
    auto* groupButtons = new QHBoxLayout;
    groupButtons->addWidget(SBtnNewGroup);
    groupButtons->addWidget(SBtnDeleteGroup);
    groupButtons->addStretch();
    auto* itemButtons = new QHBoxLayout;
    itemButtons->addWidget(SBtnNewItem);
    itemButtons->addWidget(SBtnDeleteItem);
    itemButtons->addStretch();
    lists->addLayout(groupButtons, 1, 0);
    lists->addLayout(itemButtons, 1, 1);
    lists->setColumnStretch(0, 2);
    lists->setColumnStretch(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addWidget(hintLabel);

    keepListInPlace(*groupGrid, *CDS_Group);
    keepListInPlace(*phraseGrid, *CDS_Item);
    // The user types only a name; the key is filled in as the row is created. The list is ordered
    // by this key, so after a reload new groups stand last.
    CDS_Group->onNewRecord = [](data::ClientDataSet& s) {
        s.fieldByName(QStringLiteral("GROUP_ID"))->setAsString(timeStampKey());
    };
    // Both events are needed: the first fills the phrases when the dialog loads its groups, the
    // second follows the user from group to group.
    CDS_Group->afterOpen = [this](data::ClientDataSet&) { loadItems(); };
    CDS_Group->afterScroll = [this](data::ClientDataSet&) { loadItems(); };
    // Gives the key of the current group, or an empty text while the group list is closed. The
    // phrase handlers below hold a copy of this function, not of the key, so they read the group
    // that is current when they run.
    auto groupId = [this] {
        return CDS_Group->active() ? CDS_Group->fieldByName(QStringLiteral("GROUP_ID"))->asString() : QString();
    };
    CDS_Item->onNewRecord = [groupId](data::ClientDataSet& s) {
        s.fieldByName(QStringLiteral("GROUP_ID"))->setAsString(groupId());
        s.fieldByName(QStringLiteral("ITEM_ID"))->setAsString(timeStampKey());
    };
    // Sets the group key once more at the moment of saving, whatever the row held since it was
    // created.
    CDS_Item->beforePost = [groupId](data::ClientDataSet& s) {
        s.fieldByName(QStringLiteral("GROUP_ID"))->setAsString(groupId());
    };

    connect(SBtnClear, &QToolButton::clicked, memoEdit, &QPlainTextEdit::clear);
    // The only button here that accepts the dialog, which is what makes Show() return true.
    connect(SBtnTake, &QToolButton::clicked, this, &QDialog::accept);
    connect(SBtnNewGroup, &QToolButton::clicked, this, ui::guard([this] { appendInPlace(*groupGrid, *CDS_Group); }));
    // A phrase takes its key from a group, so with no groups the button does nothing.
    connect(SBtnNewItem, &QToolButton::clicked, this, ui::guard([this] {
                if (!CDS_Group->isEmpty())
                    appendInPlace(*phraseGrid, *CDS_Item);
            }));
    connect(SBtnDeleteGroup, &QToolButton::clicked, this, ui::guard([this] { SBtnDeleteGroupClick(); }));
    connect(SBtnDeleteItem, &QToolButton::clicked, this, ui::guard([this] { SBtnDeleteItemClick(); }));
    connect(groupGrid, &widgets::DataGrid::dblClicked, this, [this] { appendGroup(); });
    connect(phraseGrid, &widgets::DataGrid::dblClicked, this, [this] { appendPhrase(); });
    // A phrase needs its group in the database: entering the phrase list posts the group.
    connect(qApp, &QApplication::focusChanged, this, ui::guard([this](QWidget* old, QWidget* now) {
                if (ui::isInside(now, phraseGrid) && !ui::isInside(old, phraseGrid) && CDS_Group->isEditing())
                    CDS_Group->post();
            }));
}

TFormStkMemo* TFormStkMemo::init(db::Connection& connection, QWidget* owner)
{
    // The global pointer does not own the form and turns null when the form is destroyed.
    FormStkMemo = ui::makeForm<TFormStkMemo>(connection, owner);
    return FormStkMemo;
}

bool TFormStkMemo::Show()
{
    // Clears the result of an earlier showing, so a former accept cannot count for this one.
    setResult(QDialog::Rejected);
    // Reopening reads the groups afresh and, through afterOpen, the phrases too.
    CDS_Group->close();
    CDS_Group->open();
    // Each showing starts with an empty text; what was composed stays readable through GetMemo()
    // until the next one.
    memoEdit->clear();
    return ui::execModal(this) == QDialog::Accepted;
}

QString TFormStkMemo::GetMemo() const
{
    return memoEdit->toPlainText();
}

void TFormStkMemo::loadItems()
{
    if (CDS_Item->active())
        CDS_Item->checkBrowseMode();
    CDS_Item->close();
    // The key is set while the list is closed, so that the open below runs the statement for the
    // new group.
    CDS_Item->setParam(QStringLiteral("GROUP_ID"), CDS_Group->fieldByName(QStringLiteral("GROUP_ID"))->asString());
    CDS_Item->open();
}

// Adds at the very end, wherever the cursor stands, and puts nothing in between. Replacing the
// whole text also clears the undo history of the edit box.
void TFormStkMemo::append(const QString& text)
{
    memoEdit->setPlainText(memoEdit->toPlainText() + text);
}

// The colon makes the group name a heading for the phrases that follow: group "Packing" and then
// phrase "fragile" give "Packing:fragile". An empty name adds nothing, not even the colon.
void TFormStkMemo::appendGroup()
{
    const QString name =
        CDS_Group->active() ? CDS_Group->fieldByName(QStringLiteral("GROUP_NAME"))->asString() : QString();
    if (!name.isEmpty())
        append(name + ':');
}

void TFormStkMemo::appendPhrase()
{
    const QString phrase =
        CDS_Item->active() ? CDS_Item->fieldByName(QStringLiteral("ITEM_NAME"))->asString() : QString();
    if (!phrase.isEmpty())
        append(phrase);
}

void TFormStkMemo::SBtnDeleteGroupClick()
{
    // The emptiness test comes first, so the user is not asked about a row that does not exist.
    if (CDS_Group->isEmpty() || !ui::confirm(kDeleteQuestion))
        return;
    // A group that still has phrases stays, without a word.
    if (CDS_Item->isEmpty())
        CDS_Group->deleteRecord();
}

void TFormStkMemo::SBtnDeleteItemClick()
{
    if (CDS_Item->isEmpty() || !ui::confirm(kDeleteQuestion))
        return;
    CDS_Item->deleteRecord();
}

} // namespace core
