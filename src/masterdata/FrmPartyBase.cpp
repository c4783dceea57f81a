/*
 * Edits one business party, a customer or a supplier, along with the rows other tables hold for
 * it: opening balances, account codes, contacts and a remark. A PartyDef supplies table names,
 * columns and texts, so both kinds run through the same code. Moving to a record stores rows left
 * waiting and then reloads the companions through loadCompanions(). A save goes in two steps: the
 * before-post handler checks the record and brings the companion sets to rest, then the after-post
 * handler gathers their values and writes everything in one transaction. Deleting bypasses the
 * data set's change log and uses its own statements.
 */
#include "masterdata/FrmPartyBase.h"

#include "core/CodeLookup.h"
#include "core/FrmPaymentClass.h"
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/MorvaneDataMod.h"
#include "core/NumberChecks.h"
#include "core/StoredRefresh.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/Process.h"
#include "platform/os/Spreadsheet.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/StringGrid.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// Returns an empty string when the set has no such field, so callers cannot tell a missing column
// from an empty one. That lets the same code run over tables whose columns differ.
QString text(const data::ClientDataSet& set, const QString& field)
{
    const data::Field* f = set.findField(field);
    return f ? f->asString() : QString();
}

QString text(const data::ClientDataSet& set, const char* field)
{
    return text(set, QString::fromLatin1(field));
}

// Unlike text(), keeps null apart from a value: a balance that was never entered is handed on as
// an invalid QVariant and not as 0 or an empty string.
QVariant value(const data::ClientDataSet& set, const char* field)
{
    const data::Field* f = set.findField(QString::fromLatin1(field));
    return f && !f->isNull() ? f->value() : QVariant();
}

} // namespace

// Builds the pages and handlers from the definition passed in. It reads m_def throughout, because
// def has been moved from by then. FormCreate() replaces m_def later, but captions made here keep
// the texts of this first definition.
TFormPartyBase::TFormPartyBase(QWidget* owner, PartyDef def) : TFormDataClass(owner), m_def(std::move(def))
{
    setBrowseTable({m_def.table, m_def.columns, QStringLiteral("CORP_ID")});
    // Party tables have no key: a change touches one row, found by the values it was read with, and
    // a delete is done by the form's own statements.
    DSP_Master->setFirstMatchOnly(true);
    // The before-delete handler has already removed the rows from the database. Were the delete
    // logged as well, the next applyUpdates() would try to carry it out again.
    CDS_DataMaster->setLogDeletes(false);
    // These two belong together: rows typed for the old record are stored before the cursor moves,
    // and after the move loadCompanions() closes the companion sets and fills them for the new
    // record. Stored any later, they would be lost.
    CDS_DataMaster->beforeScroll = [this](data::ClientDataSet&) { storeTypedRows(); };
    CDS_DataMaster->afterScroll = [this](data::ClientDataSet&) { CDS_DataMasterAfterScroll(); };
    CDS_DataMaster->onNewRecord = [this](data::ClientDataSet&) { CDS_DataMasterNewRecord(); };
    CDS_DataMaster->afterPost = [this](data::ClientDataSet&) { CDS_DataMasterAfterPost(); };
    CDS_DataMaster->afterCancel = [this](data::ClientDataSet&) {
        if (m_contShown)
            SBtnContShowHideClick();
    };

    // A second provider on the same connection. The first-match setting above applies to
    // DSP_Master alone and does not reach the companion sets.
    m_companionProvider = new data::Provider(DSP_Master->connection(), this);
    m_companionProvider->setConnection(DSP_Master->connection());
    // Passing nullptr for the source leaves the set without a DataSource. CDS_Remark is made that
    // way because its text is shown in a plain text box that loadCompanions() fills by hand.
    auto makeSet = [this](const char* name, data::DataSource** source) {
        auto* set = new data::ClientDataSet(this);
        set->setObjectName(QString::fromLatin1(name));
        set->setProvider(m_companionProvider);
        if (source) {
            *source = new data::DataSource(this);
            (*source)->setDataSet(set);
        }
        return set;
    };
    CDS_Accounts = makeSet("CDS_Accounts", &DS_Accounts);
    CDS_ACID = makeSet("CDS_ACID", &DS_ACID);
    CDS_Cont = makeSet("CDS_Cont", &DS_Cont);
    CDS_Remark = makeSet("CDS_Remark", nullptr);
    // Contacts may be added or changed only while the party itself is being inserted or edited,
    // since they are written by the party's save. In browse state no save would follow.
    auto browsing = [this] { return CDS_DataMaster->state() == data::DataSetState::Browse; };
    CDS_Cont->beforeInsert = [browsing](data::ClientDataSet&) {
        if (browsing())
            ui::refuse(QStringLiteral("請先進入新增或修改模式"));
    };
    // Copies the handler just assigned, so this line must stay below it. The rewriting of codes in
    // the before-post handler also passes this check, as the party is then still in insert or edit
    // state.
    CDS_Cont->beforeEdit = CDS_Cont->beforeInsert;
    // A new contact takes the party's code as typed so far. If the code is changed afterwards, the
    // before-post handler brings the row into line.
    CDS_Cont->onNewRecord = [this](data::ClientDataSet& s) {
        s.fieldByName(QStringLiteral("CORP_ID"))->setAsString(text(*CDS_DataMaster, "CORP_ID"));
    };

    // --- edit page ---
    auto* outer = new QVBoxLayout(editPanel);
    outer->setContentsMargins(2, 2, 2, 2);
    editPages = new widgets::PageControl(editPanel);
    editPages->setObjectName(QStringLiteral("PageControl2"));
    outer->addWidget(editPages);
    TabBasic = editPages->addPage(QStringLiteral("TabBasic"), QStringLiteral("基本資料"));
    TabAccounts = editPages->addPage(QStringLiteral("TabAccounts"), QStringLiteral("帳款資料"));
    TabAcid = editPages->addPage(QStringLiteral("TabAcid"), QStringLiteral("會計科目"));
    TabTrans = editPages->addPage(QStringLiteral("TabTrans"), QStringLiteral("交易記錄"));

    // Within the constructor this flag changes captions and nothing else; table and column names
    // come from m_def.
    const bool customer = m_def.table == QStringLiteral("CUSTOMER");
    auto* basic = new QVBoxLayout(TabBasic);
    auto* g = new QGridLayout;
    basic->addLayout(g);
    addEditor(TabBasic, g, 0, 0, QStringLiteral("CORP_ID"), m_def.codeLabel);
    addEditor(TabBasic, g, 0, 2, QStringLiteral("CORP_SNAME"), QStringLiteral("公司簡稱"));
    addEditor(TabBasic, g, 0, 4, QStringLiteral("PARANT_CORP"), QStringLiteral("帳款歸附"));
    addEditor(TabBasic, g, 1, 0, QStringLiteral("CORP_NAME"), QStringLiteral("公司全名"), 3);
    addEditor(TabBasic, g, 1, 4, QStringLiteral("BUSINESS_NUM"), QStringLiteral("統一編號"));
    addEditor(TabBasic, g, 2, 0, QStringLiteral("CORP_TEL"), QStringLiteral("公司電話"));
    addEditor(TabBasic, g, 2, 2, QStringLiteral("CORP_FAX"), QStringLiteral("公司傳真"));
    addEditor(TabBasic, g, 2, 4, QStringLiteral("CORP_MAIL"),
              customer ? QStringLiteral("E-MAIL") : QStringLiteral("E-Mail"));
    addEditor(TabBasic, g, 3, 0, QStringLiteral("CLASS_ID"), QStringLiteral("類別代號"));
    addEditor(TabBasic, g, 3, 2, QStringLiteral("CLASS_NAME"), QStringLiteral("類別名稱"));
    addEditor(TabBasic, g, 3, 4, QStringLiteral("CORP_ZIPCODE"), QStringLiteral("郵遞區號"));
    addEditor(TabBasic, g, 4, 0, QStringLiteral("EMPLOYEE_ID"),
              customer ? QStringLiteral("業務員") : QStringLiteral("採購人"));
    addEditor(TabBasic, g, 4, 2, QStringLiteral("EMPLOYEE_NAME"),
              customer ? QStringLiteral("業務姓名") : QStringLiteral("採購姓名"));
    addEditor(TabBasic, g, 4, 4, QStringLiteral("PRICE_NO"), QStringLiteral("取價方式"));
    addEditor(TabBasic, g, 5, 0, QStringLiteral("BOSS"), QStringLiteral("負責人"));
    addEditor(TabBasic, g, 5, 2, QStringLiteral("CONT_PEOPLE"), QStringLiteral("聯絡人"));
    addEditor(TabBasic, g, 5, 4, QStringLiteral("CONT_PHONE"), QStringLiteral("聯絡電話"));
    addEditor(TabBasic, g, 6, 0, QStringLiteral("CONT_MOBILE"), QStringLiteral("行動電話"));
    addEditor(TabBasic, g, 6, 2, QStringLiteral("CHECK_TITLE"), QStringLiteral("支票抬頭"));
    addEditor(TabBasic, g, 6, 4, QStringLiteral("CLOSEACC_DAY"), QStringLiteral("結帳日"));
    addEditor(TabBasic, g, 7, 0, QStringLiteral("PAYMENT_CLASSID"), QStringLiteral("付款條件代碼"));
    addEditor(TabBasic, g, 7, 2, QStringLiteral("PAYMENT_CLASSNAME"), QStringLiteral("付款條件"));
    auto* terms = widgets::toolButton(TabBasic, QStringLiteral("SpeedButton10"), QStringLiteral("條件編輯"));
    g->addWidget(terms, 7, 4);
    connect(terms, &QToolButton::clicked, this, ui::guard([this] { PaymentTermsClick(); }));
    // The three names belong to the codes listed in codeLookups() and are not for typing. They can
    // be reached through edits because they are plain editors; the code fields themselves become
    // drop-downs and have no entry there.
    edits[QStringLiteral("CLASS_NAME")]->setReadOnly(true);
    edits[QStringLiteral("EMPLOYEE_NAME")]->setReadOnly(true);
    edits[QStringLiteral("PAYMENT_CLASSNAME")]->setReadOnly(true);
    edits[QStringLiteral("CLOSEACC_DAY")]->setMaxLength(2);
    edits[QStringLiteral("CLOSEACC_DAY")]->setToolTip(QStringLiteral("輸入1..31"));
    // The order matters: each row after the first gets a button that copies from the row above it.
    const struct {
        const char* field;
        QString caption;
    } addresses[] = {{"CORP_ADDRESS", QStringLiteral("公司地址")},
                     {"INVO_ADDRESS", QStringLiteral("發票地址")},
                     {"FAC_ADDRESS", QStringLiteral("工廠地址")},
                     {"FREI_ADDRESS", customer ? QStringLiteral("送貨地址") : QStringLiteral("聯絡地址")}};
    // Row i stands in grid row 8 + i. For i = 2 the button is SpeedButton8 in row 10 and copies
    // INVO_ADDRESS to FAC_ADDRESS; i = 0 has nothing above it and gets no button.
    for (int i = 0; i < 4; ++i) {
        addEditor(TabBasic, g, 8 + i, 0, QString::fromLatin1(addresses[i].field), addresses[i].caption, 3);
        if (i == 0)
            continue;
        auto* same = widgets::toolButton(TabBasic, QStringLiteral("SpeedButton%1").arg(6 + i), QStringLiteral("同上"));
        g->addWidget(same, 8 + i, 4);
        // Both names are copied into strings that the lambda captures by value, because the array
        // is gone by the time the button is pressed.
        const QString from = QString::fromLatin1(addresses[i - 1].field);
        const QString to = QString::fromLatin1(addresses[i].field);
        connect(same, &QToolButton::clicked, this, ui::guard([this, from, to] { AddressCopy(from, to); }));
    }
    taxKindGroup = new widgets::DBRadioGroup(QStringLiteral("稅別"), TabBasic);
    taxKindGroup->setObjectName(QStringLiteral("DBRadioGroup1"));
    // Captions and stored values are paired by position: the first caption is saved as 0, the
    // fourth as 3. Reordering one list alone would change what existing records show.
    taxKindGroup->setItems(
        {QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("免稅"), QStringLiteral("零稅")},
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    taxKindGroup->setColumns(2);
    taxKindGroup->setDataSource(masterSource);
    taxKindGroup->setDataField(QStringLiteral("TAX_FLAG"));
    // Beside the addresses rather than below them: the page then fits a 1366 × 768 screen.
    g->addWidget(taxKindGroup, 8, 5, 3, 2);
    SBtnCodeTool = widgets::toolButton(TabBasic, QStringLiteral("SBtnCodeTool"), QStringLiteral("編號批次更換"));
    g->addWidget(SBtnCodeTool, 0, 6);
    connect(SBtnCodeTool, &QToolButton::clicked, this,
            ui::guard([this] { runTool(codeTool(), {text(*CDS_DataMaster, "CORP_ID")}); }));

    SBtnContShowHide = widgets::toolButton(TabBasic, QStringLiteral("SBtnContShowHide"), QStringLiteral("更多聯絡人"));
    g->addWidget(SBtnContShowHide, 6, 6);
    connect(SBtnContShowHide, &QToolButton::clicked, this, ui::guard([this] { SBtnContShowHideClick(); }));
    GroupCont = new QGroupBox(QStringLiteral("其他聯絡人"), TabBasic);
    GroupCont->setObjectName(QStringLiteral("GroupCont"));
    auto* contLayout = new QVBoxLayout(GroupCont);
    DBGrid_Cont = new widgets::DataGrid(GroupCont);
    DBGrid_Cont->setObjectName(QStringLiteral("DBGrid_Cont"));
    DBGrid_Cont->setDataSource(DS_Cont);
    DBGrid_Cont->setColumns({{QStringLiteral("CONT_PEOPLE"), QStringLiteral("聯絡人"), 150},
                             {QStringLiteral("CONT_PHONE"), QStringLiteral("聯絡電話"), 120},
                             {QStringLiteral("CONT_MOBILE"), QStringLiteral("行動電話"), 120}});
    contLayout->addWidget(DBGrid_Cont);
    // Lets the grid open a blank row past the last contact; rows left blank are dropped when the
    // save gathers the contacts.
    DBGrid_Cont->setRowsAddable(true);
    // Starts folded, in step with the state SBtnContShowHideClick() toggles. Height and visibility
    // are changed together there as well.
    GroupCont->setFixedHeight(0);
    GroupCont->hide();
    basic->addWidget(GroupCont);

    auto* remarkBox = new QGroupBox(QStringLiteral("備註"), TabBasic);
    remarkBox->setObjectName(QStringLiteral("GroupBox1"));
    auto* remarkLayout = new QVBoxLayout(remarkBox);
    remarkEdit = new QPlainTextEdit(remarkBox);
    remarkEdit->setObjectName(QStringLiteral("Memo1"));
    // The remark takes what room the page has left, at least a few lines.
    remarkEdit->setMinimumHeight(70);
    remarkLayout->addWidget(remarkEdit);
    basic->addWidget(remarkBox, 1);
    // The box is not bound to a field, so typing has to put the record into edit state by hand.
    // The loading flag and the focus test keep text set by the program, such as that from
    // loadCompanions(), from doing the same.
    connect(remarkEdit, &QPlainTextEdit::textChanged, this, ui::guard([this] {
                if (!m_loadingMemo && remarkEdit->hasFocus() && CDS_DataMaster->state() == data::DataSetState::Browse)
                    CDS_DataMaster->edit();
            }));

    // --- opening balances ---
    auto* acc = new QGridLayout(TabAccounts);
    const QStringList accLabels =
        customer ? QStringList{QStringLiteral("期初未收"), QStringLiteral("期初預收"), QStringLiteral("預收貨款")}
                 : QStringList{QStringLiteral("期初未付"), QStringLiteral("期初預付"), QStringLiteral("預付貨款")};
    const QStringList accFields{QStringLiteral("BEFORE_NOTPAY"), QStringLiteral("BEFORE_ADVPAY"),
                                QStringLiteral("ADVPAY")};
    // Labels and fields are matched by index. The third, ADVPAY, is for display: its editor is
    // read-only, and the save picks up just the two opening balances before it.
    for (int i = 0; i < 3; ++i) {
        acc->addWidget(new QLabel(accLabels[i], TabAccounts), i, 0);
        auto* e = new widgets::DBEdit(TabAccounts);
        e->setObjectName(QStringLiteral("DBEdit_") + accFields[i]);
        e->setDataSource(DS_Accounts);
        e->setDataField(accFields[i]);
        e->setReadOnly(i == 2);
        acc->addWidget(e, i, 1);
    }
    SBtnBeforeStart =
        widgets::toolButton(TabAccounts, QStringLiteral("SBtnBeforeStart"),
                            customer ? QStringLiteral("客戶期初帳款開帳") : QStringLiteral("廠商期初帳款開帳"),
                            customer ? QStringLiteral("客戶期初帳款開帳") : QStringLiteral("廠商期初帳款開帳"));
    acc->addWidget(SBtnBeforeStart, 3, 1);
    acc->setRowStretch(4, 1);
    connect(SBtnBeforeStart, &QToolButton::clicked, this, ui::guard([this] { runTool(openingTool()); }));

    // --- account codes ---
    auto* ac = new QGridLayout(TabAcid);
    const QStringList acidLabels =
        customer ? QStringList{QStringLiteral("應收帳款"), QStringLiteral("預收帳款"), QStringLiteral("應收票據")}
                 : QStringList{QStringLiteral("應付帳款"), QStringLiteral("預付貨款"), QStringLiteral("應付票據")};
    // The index i ties together a label, a column in acidColumns, a default in acidDefaults and
    // the button that calls SubAccountClick(i). The definition must therefore name at least three
    // columns, in the order of the labels.
    for (int i = 0; i < 3; ++i) {
        ac->addWidget(new QLabel(acidLabels[i], TabAcid), i, 0);
        auto* e = new widgets::DBEdit(TabAcid);
        e->setObjectName(QStringLiteral("LOOK_") + m_def.acidColumns[i]);
        e->setDataSource(DS_ACID);
        e->setDataField(m_def.acidColumns[i]);
        ac->addWidget(e, i, 1);
        auto* name = new QLabel(TabAcid);
        name->setObjectName(QStringLiteral("Ed_") + m_def.acidColumns[i]);
        name->setMinimumWidth(200);
        ac->addWidget(name, i, 2);
        auto* sub =
            widgets::toolButton(TabAcid, QStringLiteral("SpeedButton%1").arg(4 + i), QStringLiteral("產生子科目"));
        ac->addWidget(sub, i, 3);
        connect(sub, &QToolButton::clicked, this, ui::guard([this, i] { SubAccountClick(i); }));
        acidEdits << e;
        acidNames << name;
        subAccountButtons << sub;
    }
    ac->setRowStretch(3, 1);
    ac->setColumnStretch(4, 1);
    // Looks up all three account names again whenever the row changes, whichever field it was.
    // While the set is closed or empty the labels keep their last text.
    DS_ACID->onDataChange = [this](data::DataSource&, data::Field*) {
        if (CDS_ACID->active() && !CDS_ACID->isEmpty())
            for (int i = 0; i < 3; ++i)
                acidNames[i]->setText(accountName(connection(), text(*CDS_ACID, m_def.acidColumns[i])));
    };

    // --- transactions ---
    auto* tr = new QVBoxLayout(TabTrans);
    auto* bar = new QHBoxLayout;
    tr->addLayout(bar);
    auto* kinds = new QGroupBox(QStringLiteral("單別選擇"), TabTrans);
    kinds->setObjectName(QStringLiteral("RadioGroup1"));
    auto* kl = new QHBoxLayout(kinds);
    RadioSale = new QRadioButton(customer ? QStringLiteral("銷貨") : QStringLiteral("進貨"), kinds);
    RadioReturn = new QRadioButton(customer ? QStringLiteral("銷退") : QStringLiteral("進退"), kinds);
    RadioSale->setChecked(true);
    kl->addWidget(RadioSale);
    kl->addWidget(RadioReturn);
    bar->addWidget(kinds);
    queryTradesButton = widgets::toolButton(TabTrans, QStringLiteral("SpeedButton11"), QStringLiteral("查詢"),
                                            QStringLiteral("查詢交易記錄"));
    lastTradesButton = widgets::toolButton(TabTrans, QStringLiteral("SpeedButton12"), QStringLiteral("末次"),
                                           QStringLiteral("商品末次交易"));
    bar->addWidget(queryTradesButton);
    bar->addWidget(lastTradesButton);
    bar->addStretch();
    tradesGrid = new widgets::StringGrid(TabTrans);
    tradesGrid->setObjectName(QStringLiteral("AdvStringGrid1"));
    tr->addWidget(tradesGrid);
    tradesMenu = new QMenu(this);
    QAction* excel = tradesMenu->addAction(QStringLiteral("匯出到Excel"));
    excel->setObjectName(QStringLiteral("Excel1"));
    tradesGrid->setPopupMenu(tradesMenu);
    // The menu entry is enabled by right, and exportTradesToExcel() checks the same right again
    // when it runs.
    connect(excel, &QAction::triggered, this, ui::guard([this] { exportTradesToExcel(); }));
    enableByRight(excel, QStringLiteral("S_EXPORT"));
    connect(queryTradesButton, &QToolButton::clicked, this, ui::guard([this] { queryTradesClick(); }));
    connect(lastTradesButton, &QToolButton::clicked, this, ui::guard([this] { lastTradesClick(); }));
    connect(tradesGrid, &widgets::StringGrid::dblClickCell, this,
            ui::guard([this](int c, int r) { openTradeDocument(c, r); }));

    connect(SBtnExport, &QToolButton::clicked, this, ui::guard([this] {
                ApplyCaptionParams(true);
                CheckRight(QStringLiteral("S_EXPORT"));
                runTool(exportTool());
            }));
    enableByRight(SBtnExport, QStringLiteral("S_EXPORT"));
    SBtnExport->setText(QStringLiteral("資料輸出"));
    SBtnAgree->setEnabled(false);
    SBtnCopy->setEnabled(false);

    // The browse list shows the table's columns except WUID and PAY_CLASS. Captions stay empty
    // here; the display labels are given to the fields once the table is open.
    std::vector<widgets::GridColumn> cols;
    for (const QString& f : m_def.columns)
        if (f != QStringLiteral("WUID") && f != QStringLiteral("PAY_CLASS"))
            cols.emplace_back(f, QString(), 0);
    browseGrid->setColumns(std::move(cols));
}

// Dereferences without a check, so DSP_Master must already have its connection when the form is
// built: the constructor calls this through addEditor().
db::Connection& TFormPartyBase::connection() const
{
    return *DSP_Master->connection();
}

// Puts a label in column col and its editor in the next one, which is why callers step by two.
// With span 3, CORP_NAME has its label in column 0 and its editor in columns 1 to 3, leaving 4 for
// the next label. A field that is the key of a code list gets a drop-down and is not entered in
// edits, so looking it up there yields no editor.
void TFormPartyBase::addEditor(QWidget* parent, QGridLayout* grid, int row, int col, const QString& field,
                               const QString& caption, int span)
{
    auto* label = new QLabel(caption, parent);
    grid->addWidget(label, row, col);
    for (const core::CodeLookup& lookup : codeLookups())
        if (lookup.keyColumn == field) {
            // A code of a list drops the list down; its rule still checks what is typed.
            grid->addWidget(core::codeLookupCombo(parent, QStringLiteral("wwDBLookup_") + field, masterSource, field,
                                                  connection(), lookup),
                            row, col + 1, 1, span);
            return;
        }
    auto* e = new widgets::DBEdit(parent);
    e->setObjectName(field == QStringLiteral("CORP_ID") ? QStringLiteral("DBEdit1")
                                                        : QStringLiteral("DBEdit_") + field);
    e->setDataSource(masterSource);
    e->setDataField(field);
    grid->addWidget(e, row, col + 1, 1, span);
    // Used for later access by field name, as in AddressCopy(). The code's editor is also kept as
    // codeBox, which is locked and unlocked apart from the others.
    edits[field] = e;
    if (field == QStringLiteral("CORP_ID"))
        codeBox = e;
}

// --- opening and loading -------------------------------------------------------------------------

void TFormPartyBase::FormCreate()
{
    TFormDataClass::FormCreate();
    // Has to come before open(): the after-open handler takes labels, companion tables and default
    // account codes from m_def. A table other than CUSTOMER is treated as the supplier's.
    m_def = m_def.table == QStringLiteral("CUSTOMER") ? customerDef() : supplierDef(); // settings are loaded now
    CDS_DataMaster->open();
}

void TFormPartyBase::FormShow()
{
    TFormDataClass::FormShow();
    editPages->setCurrentIndex(0);
}

// Runs once the fields exist: it labels them, attaches the rules, lets the base class do its part
// and then loads the companions of the current record.
void TFormPartyBase::CDS_DataMasterAfterOpen()
{
    // Matched to m_def.columns by position, so a column inserted there needs its label at the same
    // place here, or the later ones shift by one. The loop stops at the shorter list and passes
    // over columns the set does not have.
    const QStringList labels{m_def.codeLabel,
                             QStringLiteral("公司全名"),
                             QStringLiteral("公司簡稱"),
                             QStringLiteral("公司電話"),
                             QStringLiteral("公司傳真"),
                             QStringLiteral("E-MAIL"),
                             QStringLiteral("郵遞區號"),
                             QStringLiteral("帳款歸附"),
                             QStringLiteral("類別代號"),
                             QStringLiteral("類別名稱"),
                             QStringLiteral("稅別"),
                             QStringLiteral("統一編號"),
                             QStringLiteral("公司地址"),
                             QStringLiteral("發票地址"),
                             QStringLiteral("工廠地址"),
                             QStringLiteral("送貨地址"),
                             QStringLiteral("負責人"),
                             QStringLiteral("聯絡人"),
                             QStringLiteral("聯絡電話"),
                             QStringLiteral("行動電話"),
                             QStringLiteral("業務員"),
                             QStringLiteral("業務姓名"),
                             QStringLiteral("付款方式"),
                             QStringLiteral("支票抬頭"),
                             QStringLiteral("取價方式"),
                             QStringLiteral("付款條件代碼"),
                             QStringLiteral("付款條件"),
                             ui::text::changedAt,
                             ui::text::changedBy,
                             ui::text::changedFrom,
                             ui::text::createdAt,
                             ui::text::createdBy,
                             ui::text::createdFrom,
                             QStringLiteral("結帳日"),
                             QStringLiteral("末次售價取用")};
    const bool customer = m_def.table == QStringLiteral("CUSTOMER");
    for (int i = 0; i < m_def.columns.size() && i < labels.size(); ++i)
        if (data::Field* f = CDS_DataMaster->findField(m_def.columns[i])) {
            QString label = labels[i];
            // The list above is worded for customers. For suppliers four labels are replaced, and
            // these are found by column name, so they do not depend on position.
            if (!customer) {
                if (m_def.columns[i] == QStringLiteral("CORP_MAIL"))
                    label = QStringLiteral("E-Mail");
                else if (m_def.columns[i] == QStringLiteral("FREI_ADDRESS"))
                    label = QStringLiteral("聯絡地址");
                else if (m_def.columns[i] == QStringLiteral("EMPLOYEE_ID"))
                    label = QStringLiteral("採購人");
                else if (m_def.columns[i] == QStringLiteral("EMPLOYEE_NAME"))
                    label = QStringLiteral("採購姓名");
            }
            f->setDisplayLabel(label);
        }
    bindFieldRules();
    TFormDataClass::CDS_DataMasterAfterOpen();
    loadCompanions();
}

// One list serves two places: addEditor() turns each key column into a drop-down, and
// bindFieldRules() attaches the check for typed codes. Changing an entry here keeps both in step.
std::vector<core::CodeLookup> TFormPartyBase::codeLookups() const
{
    const bool customer = m_def.table == QStringLiteral("CUSTOMER");
    return {{customer ? QStringLiteral("CUST_CLASS") : QStringLiteral("SUPP_CLASS"), QStringLiteral("CLASS_ID"),
             QStringLiteral("CLASS_NAME"), QStringLiteral("CLASS_NAME"), QStringLiteral("分類代號錯誤..!")},
            {QStringLiteral("EMPLOYEE"), QStringLiteral("EMPLOYEE_ID"), QStringLiteral("EMPLOYEE_NAME"),
             QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("員工代號錯誤..!")},
            {QStringLiteral("PAYMENT_CLASS"), QStringLiteral("PAYMENT_CLASSID"), QStringLiteral("PAYMENT_CLASSNAME"),
             QStringLiteral("PAYMENT_CLASSNAME"), QStringLiteral("條件代號錯誤..!")}};
}

// The rules hang on the field objects, so they are attached after the table has been opened. The
// fields named here are dereferenced unchecked and must therefore be among the definition's
// columns.
void TFormPartyBase::bindFieldRules()
{
    CDS_DataMaster->fieldByName(QStringLiteral("CORP_ID"))->onValidate = [this](data::Field& f) { CodeValidate(f); };
    CDS_DataMaster->fieldByName(QStringLiteral("CORP_NAME"))->onValidate = [this](data::Field& f) { NameValidate(f); };
    for (const core::CodeLookup& lookup : codeLookups())
        core::bindCodeLookup(*CDS_DataMaster->fieldByName(lookup.keyColumn), connection(), lookup);
    CDS_DataMaster->fieldByName(QStringLiteral("PARANT_CORP"))->onValidate = [this](data::Field& f) {
        ParentValidate(f);
    };
    // An empty number is accepted; one that is filled in must pass the check in CheckBANO().
    CDS_DataMaster->fieldByName(QStringLiteral("BUSINESS_NUM"))->onValidate = [](data::Field& f) {
        if (!f.asString().isEmpty() && !core::CheckBANO(f.asString()))
            ui::refuse(QStringLiteral("統一編號錯誤.!"));
    };
}

void TFormPartyBase::CDS_DataMasterAfterScroll()
{
    loadCompanions();
}

// The code under which the record stands in the database. During an edit that is the old value: if
// A01 is being retyped as A02, this still returns A01. In other states it is the field's current
// text, and without the field it is empty.
QString TFormPartyBase::storedCode() const
{
    const data::Field* f = CDS_DataMaster->findField(QStringLiteral("CORP_ID"));
    if (!f)
        return {};
    return CDS_DataMaster->state() == data::DataSetState::Edit ? f->oldValue().toString() : f->asString();
}

// Fills the four companion sets for the current record, replacing whatever they held. Rows not yet
// stored are dropped, so callers must store them first, as the before-scroll handler does.
void TFormPartyBase::loadCompanions()
{
    if (!CDS_DataMaster->active())
        return;
    // The click handler toggles, so it is called only when the contacts are open; called blindly
    // it would unfold them.
    if (m_contShown)
        SBtnContShowHideClick();
    const QString code = text(*CDS_DataMaster, "CORP_ID");
    // Each query takes the party's code as the parameter CODE. Old parameters are cleared, because
    // the set is used again for one record after another.
    auto load = [&](data::ClientDataSet* set, const QString& sql) {
        set->close();
        set->setCommandText(sql);
        set->clearParams();
        set->setParam(QStringLiteral("CODE"), code);
        set->open();
    };
    load(CDS_Accounts, QStringLiteral("SELECT * FROM %1 WHERE CORP_ID = :CODE").arg(m_def.accountsTable()));
    load(CDS_Remark,
         QStringLiteral("SELECT CORP_ID,CORP_SIMPLEDESCRIPTION,CORP_DESCRIPTION,WUID FROM %1 WHERE CORP_ID = :CODE")
             .arg(m_def.descriptionTable()));
    load(CDS_ACID, QStringLiteral("SELECT * FROM %1 WHERE CORP_ID = :CODE").arg(m_def.acidTable()));
    // A party without a row for account codes gets one in memory with the default codes, so the
    // editors have something to work on. Nothing is written here; the values reach the database
    // with the next save. A missing default becomes an empty string.
    if (CDS_ACID->isEmpty()) {
        CDS_ACID->append();
        CDS_ACID->fieldByName(QStringLiteral("CORP_ID"))->setAsString(code);
        for (int i = 0; i < 3; ++i)
            CDS_ACID->fieldByName(m_def.acidColumns[i])->setAsString(m_def.acidDefaults.value(i));
        CDS_ACID->post();
    }
    load(CDS_Cont, QStringLiteral("SELECT * FROM %1 WHERE CORP_ID = :CODE").arg(m_def.contTable()));
    // Without the flag, filling the box while it has the focus would put the record into edit
    // state merely because the user moved to it.
    m_loadingMemo = true;
    remarkEdit->setPlainText(text(*CDS_Remark, "CORP_SIMPLEDESCRIPTION"));
    m_loadingMemo = false;
}

void TFormPartyBase::CDS_DataMasterNewRecord()
{
    // Common defaults come first, so the closing day of 31 set below stands. It is the upper end
    // of the range 1..31 named in the field's hint.
    applyNewDefaults();
    CDS_DataMaster->fieldByName(QStringLiteral("CLOSEACC_DAY"))->setAsInteger(31);
}

void TFormPartyBase::newPressed()
{
    TFormDataClass::newPressed();
    // The box may still be locked from editing a party that has documents; a new record needs its
    // code typed.
    codeBox->setReadOnly(false);
    codeBox->setFocus();
}

// --- field rules -----------------------------------------------------------------------------------

void TFormPartyBase::CodeValidate(data::Field& field)
{
    // Refuses a code another record holds, then lets the parent code follow. The current record is
    // skipped when it gets its own code back during an edit, as the query would find the record
    // itself.
    const QString code = field.asString();
    // A stored record typing its own code again is not a duplicate.
    if (CDS_DataMaster->state() == data::DataSetState::Edit && code == field.oldValue().toString())
        return;
    db::Query q(connection(),
                QStringLiteral("SELECT %1 FROM %2 WHERE CORP_ID = ?").arg(m_def.selectList(), m_def.table));
    q.bind(0, code);
    q.open();
    // The message quotes the second column of the select list, which the after-open handler labels
    // as the full company name. The order of the definition's columns therefore matters here too.
    if (q.next())
        ui::refuse(code + QStringLiteral("代號已被◤") + q.asString(1) + QStringLiteral("◢使用..!"));
    // On a new record the parent follows each accepted code, replacing one entered before. On an
    // edit it is filled only when empty, so an account assigned to another party is kept.
    data::Field* parent = CDS_DataMaster->fieldByName(QStringLiteral("PARANT_CORP"));
    if (CDS_DataMaster->state() == data::DataSetState::Insert || parent->asString().isEmpty())
        parent->setAsString(code);
}

// The party whose account takes this one's: itself (empty is itself) or another party already stored.
void TFormPartyBase::ParentValidate(data::Field& field)
{
    const QString parent = field.asString().trimmed();
    if (parent.isEmpty() || parent == text(*CDS_DataMaster, "CORP_ID").trimmed())
        return;
    // Only the existence of a row counts: the query returns the constant 1 for a match and no
    // value otherwise, which isValid() tells apart.
    if (!connection()
             .scalar(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE CORP_ID = ?").arg(m_def.table), {parent})
             .isValid())
        ui::refuse(QStringLiteral("帳款歸附代號錯誤..!"));
}

// Proposes the first five characters of the full name as the short name, so ABCDEFG gives ABCDE. A
// short name already present is left alone. The before-post handler fills in the other direction,
// from short to full.
void TFormPartyBase::NameValidate(data::Field& field)
{
    data::Field* shortName = CDS_DataMaster->fieldByName(QStringLiteral("CORP_SNAME"));
    if (shortName->asString().isEmpty())
        shortName->setAsString(field.asString().left(5));
}

// --- editing and the code lock -----------------------------------------------------------------------

void TFormPartyBase::CDS_DataMasterBeforeEdit()
{
    TFormDataClass::CDS_DataMasterBeforeEdit();
    // A refresh that failed after a stored save leaves the pages closed; the edit reads them again
    // so they take rows.
    const QList<data::ClientDataSet*> pages = rowByRowSets();
    if (std::any_of(pages.begin(), pages.end(), [](data::ClientDataSet* s) { return !s->active(); }) ||
        !CDS_Cont->active())
        loadCompanions();
    // Once a document in one of the lock tables uses the code, it may no longer be changed, since
    // those documents refer to the party by it. The test is made anew for each edit, so the box is
    // also unlocked again for a party without documents.
    codeBox->setReadOnly(
        !firstDocument(connection(), m_def, m_def.lockTables, text(*CDS_DataMaster, "CORP_ID")).isEmpty());
}

void TFormPartyBase::CDS_DataMasterBeforePost()
{
    // Works in a fixed order: checks and fills the party's own fields, gives the companion rows
    // the final code, creates the sub-account and finally posts the typed rows. The after-post
    // handler then relies on all the sets being at rest.
    TFormDataClass::CDS_DataMasterBeforePost();
    data::ClientDataSet& m = *CDS_DataMaster;
    const QString code = text(m, "CORP_ID");
    if (code.isEmpty()) {
        // The focus is set before the refusal, because nothing after the refusal is meant to run.
        m.fieldByName(QStringLiteral("CORP_ID"))->focusControl();
        ui::refuse(m_def.emptyCodeText);
    }
    if (text(m, "PARANT_CORP").trimmed().isEmpty())
        m.fieldByName(QStringLiteral("PARANT_CORP"))->setAsString(code);
    // Documents, cheques and reports print the full name: a party given only its short name is
    // printed by that rather than blank.
    if (text(m, "CORP_NAME").trimmed().isEmpty() && !text(m, "CORP_SNAME").trimmed().isEmpty())
        m.fieldByName(QStringLiteral("CORP_NAME"))->setAsString(text(m, "CORP_SNAME"));
    // The remark box is a plain text box, not a field, so its column's limit is told here.
    if (const data::Field* f = CDS_Remark->findField(QStringLiteral("CORP_SIMPLEDESCRIPTION"));
        f && f->size() > 0 && remarkEdit->toPlainText().trimmed().size() > f->size())
        ui::refuse(platform::tooLongMessage(QStringLiteral("備註"), f->size()));
    // Rows added before the code was final still carry the earlier one. With a contact entered
    // under A01 and the code then changed to A02, the loop rewrites that contact to A02. An open
    // row is posted first so that it is not lost when the cursor moves. Record numbers start at 1,
    // hence r + 1.
    for (data::ClientDataSet* set : {CDS_ACID, CDS_Cont}) {
        if (set->isEditing())
            set->post();
        for (int r = 0; r < set->recordCount(); ++r) {
            set->setRecNo(r + 1);
            if (text(*set, "CORP_ID") != code) {
                set->edit();
                set->fieldByName(QStringLiteral("CORP_ID"))->setAsString(code);
                set->post();
            }
        }
    }
    // Posted without adjusting its code: the save takes just the two balances from this set and
    // adds the code itself.
    if (CDS_Accounts->isEditing())
        CDS_Accounts->post();
    if (m.state() == data::DataSetState::Insert && core::iAcc_subject_auto == 1) {
        // The sub-account code must fit the account column, or the record is not saved.
        const QString sub = m_def.acidDefaults.value(0) + QLatin1Char('.') + code;
        // The length is tested here, ahead of the confirmation question in SubAccountClick(). A
        // default account that has no name on record skips the test, since there is no parent
        // account to attach to.
        if (sub.size() > kAccountIdLength && !accountName(connection(), m_def.acidDefaults.value(0)).isEmpty())
            ui::refuse(QStringLiteral("子科目代號") + sub +
                       QStringLiteral("超過%1字元, 無法產生子科目, 請縮短").arg(kAccountIdLength) + m_def.codeLabel +
                       QStringLiteral("..!"));
        // Creates the first of the three accounts alone. The user is asked, and declining does not
        // stop the save: the record keeps the account code it has.
        SubAccountClick(0);
    }
    // Posted now, written with the record in its transaction: a save that fails stores none of them.
    const QScopedValueRollback<bool> wait(m_rowsWaitForSave, true);
    // With the flag raised, this posts the rows but leaves them in their change logs for the
    // transaction in the after-post handler. The rollback object restores the flag even if posting
    // throws.
    storeTypedRows();
}

// Ends open edits in the row-by-row sets and, unless a save is in progress, writes their changes
// at once. The second part serves the before-scroll handler, where no later save would pick the
// rows up.
void TFormPartyBase::storeTypedRows()
{
    for (data::ClientDataSet* set : rowByRowSets()) {
        if (!set->active())
            continue;
        set->checkBrowseMode();
        // Rows a save that did not go through left waiting are stored when the record is left.
        if (!m_rowsWaitForSave && set->changeCount() > 0)
            set->applyUpdates(0);
    }
}

// Empty at this level. The save calls it after the common values are gathered and before the
// transaction begins, so a form built on this one can add its own values to the same write.
void TFormPartyBase::collectCompanions(PartyCompanions&) {}

// Gathers the values from the sets and the text box into PartyCompanions, writes them together
// with the record, and then reloads. Database work starts after the gathering is finished, which
// keeps the transaction short.
void TFormPartyBase::CDS_DataMasterAfterPost()
{
    data::ClientDataSet& m = *CDS_DataMaster;
    PartyCompanions rows;
    rows.code = text(m, "CORP_ID");
    // Kept in the order of acidColumns. Without a row the list still gets one empty string per
    // column, so the positions hold.
    for (const QString& c : m_def.acidColumns)
        rows.acid << (CDS_ACID->isEmpty() ? QString() : CDS_ACID->fieldByName(c)->asString());
    if (!CDS_Accounts->isEmpty()) {
        rows.beforeNotPay = value(*CDS_Accounts, "BEFORE_NOTPAY");
        rows.beforeAdvPay = value(*CDS_Accounts, "BEFORE_ADVPAY");
    }
    // Taken from the text box and not from CDS_Remark, which holds what was last loaded.
    rows.remark = remarkEdit->toPlainText();
    for (int r = 0; r < CDS_Cont->recordCount(); ++r) {
        // RowScope counts rows from 0, whereas setRecNo() in the before-post handler counts from
        // 1.
        data::ClientDataSet::RowScope scope(*CDS_Cont, r);
        const PartyContact contact{text(*CDS_Cont, "CONT_PEOPLE"), text(*CDS_Cont, "CONT_PHONE"),
                                   text(*CDS_Cont, "CONT_MOBILE")};
        // Enter or Down past the last contact opens a row; one left blank is no contact.
        if (!(contact.people.trimmed().isEmpty() && contact.phone.trimmed().isEmpty() &&
              contact.mobile.trimmed().isEmpty()))
            rows.contacts.append(contact);
    }
    // Filled by position: three fields of the last change, three of the creation, then WUID.
    rows.audit = {text(m, "CHG_DATETIME"), text(m, "CHG_USER"), text(m, "CHG_HOST"), text(m, "CR_DATETIME"),
                  text(m, "CR_USER"),      text(m, "CR_HOST"),  text(m, "WUID")};
    collectCompanions(rows);

    // The record and its companions are stored together or not at all. A failure leaves the edit as
    // typed (the post puts it back), so it can be corrected and saved again.
    {
        // An exception from one of the writes skips commit(), and leaving the block without it is
        // what keeps a half-stored party out of the database. Statements that belong to the save
        // must go between these two lines.
        db::Transaction transaction(connection());
        writeCompanions(connection(), m_def, rows);
        m.applyUpdates(0);
        // These are the rows the before-post handler posted but held back in their change logs.
        for (data::ClientDataSet* set : rowByRowSets())
            if (set->active() && set->changeCount() > 0)
                set->applyUpdates(0);
        transaction.commit();
    }
    // The three sets were written through the gathered values and not through applyUpdates(), so
    // their logs still list the changes as open. They are merged after the commit; had the save
    // failed, the changes would still count as pending.
    CDS_Accounts->mergeChangeLog();
    CDS_ACID->mergeChangeLog();
    CDS_Cont->mergeChangeLog();
    // The save is already final at this point. If reading back fails, the companion sets may
    // remain closed, and the before-edit handler loads them again.
    core::refreshStored([this] { loadCompanions(); });
}

// --- deleting ----------------------------------------------------------------------------------------

void TFormPartyBase::CDS_DataMasterBeforeDelete()
{
    // Asks, checks for documents and deletes, all before the data set drops the row. An exception
    // at one of these steps stops the delete, so the record stays on screen as long as it stays in
    // the database.
    TFormDataClass::CDS_DataMasterBeforeDelete();
    // The question defaults to No, and declining ends the delete without a further message.
    if (!ui::confirm(ui::text::removeRecord, ui::No))
        throw platform::SilentAbort();
    const QString code = text(*CDS_DataMaster, "CORP_ID");
    // Uses deleteTables, a list separate from the lockTables that guard the code during an edit. A
    // non-empty result must hold two entries, the kind of file and the document, both quoted in
    // the message.
    const QStringList doc = firstDocument(connection(), m_def, m_def.deleteTables, code);
    if (!doc.isEmpty())
        ui::refuse(code + QStringLiteral("代號已關聯於") + doc[0] + QStringLiteral("檔◤") + doc[1] +
                   QStringLiteral("◢..!"));
    db::Transaction transaction(connection());
    deleteParty(connection(), m_def, code);
    transaction.commit();
}

// --- basic page helpers ------------------------------------------------------------------------------

void TFormPartyBase::SBtnContShowHideClick()
{
    // Flips the state on each call, so code that wants the contacts folded must look at
    // m_contShown first, as loadCompanions() and the after-cancel handler do.
    m_contShown = !m_contShown;
    SBtnContShowHide->setText(m_contShown ? QStringLiteral("隱藏..") : QStringLiteral("更多聯絡人"));
    GroupCont->setFixedHeight(m_contShown ? 150 : 0);
    GroupCont->setVisible(m_contShown);
}

void TFormPartyBase::AddressCopy(const QString& from, const QString& to)
{
    // Ignored while browsing, where a copy would change a record nobody is editing. The text comes
    // from the editor and not the field, so an address still being typed is copied too.
    if (CDS_DataMaster->state() == data::DataSetState::Browse)
        return;
    // What the clerk typed, moved: refused by name where the other column is shorter.
    CDS_DataMaster->fieldByName(to)->setEditText(edits[from]->text());
}

void TFormPartyBase::PaymentTermsClick()
{
    if (CDS_DataMaster->state() == data::DataSetState::Browse)
        return;
    // The chosen code goes into the field as if typed, so the rule bound to PAYMENT_CLASSID
    // applies to it as well. Closing the picker without a choice leaves the field as it was.
    core::TFormPaymentClass* picker = core::TFormPaymentClass::init(connection(), this);
    if (picker->Show())
        CDS_DataMaster->fieldByName(QStringLiteral("PAYMENT_CLASSID"))->setAsString(picker->GetMemo());
}

void TFormPartyBase::SubAccountClick(int index)
{
    // The index picks one of the three account rows, 0 to 2. Sub-accounts are made only when the
    // program setting is 1; with another value the button has no effect.
    if (core::iAcc_subject_auto != 1)
        return;
    if (!ui::confirm(QStringLiteral("確定產生子科目?"), ui::No))
        return;
    // Built on the default account for the row and not on the code now shown in it, so pressing
    // the button again does not nest one sub-account under another.
    const SubAccount sub = makeSubAccount(connection(), m_def.acidDefaults.value(index),
                                          text(*CDS_DataMaster, "CORP_ID"), text(*CDS_DataMaster, "CORP_SNAME"));
    if (sub.result == SubAccount::Result::NoDefault)
        return;
    if (sub.result == SubAccount::Result::TooLong)
        ui::refuse(QStringLiteral("子科目代號") + sub.code +
                   QStringLiteral("超過%1字元, 無法產生子科目..!").arg(kAccountIdLength));
    // The row may already be open because the user is typing in it. It is posted afterwards, since
    // the save calls this after its own posting pass and then expects the set to be at rest.
    if (!CDS_ACID->isEditing())
        CDS_ACID->edit();
    CDS_ACID->fieldByName(m_def.acidColumns[index])->setAsString(sub.code);
    CDS_ACID->post();
}

// --- finding -----------------------------------------------------------------------------------------

void TFormPartyBase::browseListShown()
{
    editPages->setCurrentIndex(0);
}

void TFormPartyBase::SBtnSearchClick()
{
    TFormDataClass::SBtnSearchClick();
    searchBrowseTable();
}

// --- transaction page --------------------------------------------------------------------------------

void TFormPartyBase::fillGrid(db::Connection& conn, widgets::StringGrid& grid, const QString& sql,
                              const QVariantList& values, const QStringList& headers)
{
    // Row 0 takes the headers and records start in row 1, with columns in the order of the query.
    // Surplus headers are ignored.
    db::Query q(conn, sql);
    q.bindAll(values);
    q.open();
    grid.clear();
    grid.setColCount(q.columnCount());
    for (int c = 0; c < headers.size() && c < q.columnCount(); ++c)
        grid.setCells(c, 0, headers[c]);
    int r = 0;
    while (q.next()) {
        ++r;
        for (int c = 0; c < q.columnCount(); ++c) {
            grid.setCells(c, r, q.asString(c));
            // Gives the columns a common width, so callers must set their own widths after this
            // function has run.
            grid.setColWidth(c, 70);
        }
        // One row more than header and records need: after three records the count is 5, with row
        // 4 blank. That spare row is where the next record is written.
        grid.setRowCount(r + 2);
    }
}

void TFormPartyBase::queryTradesClick()
{
    // The first transaction table holds the sales or purchases, the second the returns.
    const QString table = transactionTables().value(RadioSale->isChecked() ? 0 : 1);
    // Table and column names cannot be bound as parameters, so they are inserted from the form's
    // definition, while the party's code is bound. Headers and column kinds must follow the order
    // of the SELECT list, and openTradeDocument() counts on the flag in column 0 and the number in
    // column 2.
    fillGrid(
        connection(), *tradesGrid,
        QStringLiteral("SELECT a.FLAG,a.BILL_DATE,a.MASTERBILLID,a.PROD_ID,a.PROD_NAME, a.V_QTY,a.V_UNIT,a.B_PRICE,"
                       "a.U_DIS,a.V_PRICE,a.REMARK, a.GIVE_QTY FROM %1 a WHERE a.%2 = ?")
            .arg(table, m_def.docColumn),
        {text(*CDS_DataMaster, "CORP_ID")},
        {QStringLiteral("單別"), QStringLiteral("日期"), QStringLiteral("單號"), QStringLiteral("商品編號"),
         QStringLiteral("商品名稱"), QStringLiteral("數量"), QStringLiteral("單位"), QStringLiteral("單價"),
         QStringLiteral("折扣%"), QStringLiteral("金額"), QStringLiteral("備註"), QStringLiteral("贈")});
    const int widths[] = {100, 100, 150};
    for (int c = 0; c < 3; ++c)
        tradesGrid->setColWidth(c, widths[c]);
    using Kind = widgets::StringGrid::ColumnKind;
    tradesGrid->setColumnKinds({Kind::Text, Kind::Date, Kind::Text, Kind::Text, Kind::Text, Kind::Number, Kind::Text,
                                Kind::Number, Kind::Number, Kind::Number, Kind::Text, Kind::Number});
}

// Lists, for each product, the lines of the party's last document containing it. Last means the
// highest document number, not the latest date: with S001 and S005 both selling a product, the
// lines of S005 appear. If that document lists the product twice, both lines are shown.
void TFormPartyBase::lastTradesClick()
{
    const QString table = transactionTables().value(RadioSale->isChecked() ? 0 : 1);
    fillGrid(
        connection(), *tradesGrid,
        QStringLiteral("SELECT A.FLAG,A.BILL_DATE,A.MASTERBILLID, A.PROD_ID,A.PROD_NAME,A.V_QTY,A.B_PRICE,A.U_DIS,"
                       "A.V_PRICE FROM %1 A WHERE MASTERBILLID IN (SELECT MAX(MASTERBILLID) FROM %1 WHERE %2 = A.%2 "
                       "AND PROD_ID = A.PROD_ID) AND A.%2 = ? ORDER BY A.PROD_ID")
            .arg(table, m_def.docColumn),
        {text(*CDS_DataMaster, "CORP_ID")},
        {QStringLiteral("交易單別"), QStringLiteral("末次日期"), QStringLiteral("末次單號"), QStringLiteral("商品編號"),
         QStringLiteral("商品名稱"), QStringLiteral("數量"), QStringLiteral("單價"), QStringLiteral("折扣%"),
         QStringLiteral("金額")});
    const int widths[] = {100, 100, 150, 100, 150};
    for (int c = 0; c < 5; ++c)
        tradesGrid->setColWidth(c, widths[c]);
    using Kind = widgets::StringGrid::ColumnKind;
    // Nine kinds for nine columns. There is no unit column in this query, so the price follows
    // directly on the quantity and the kinds differ from those in queryTradesClick().
    tradesGrid->setColumnKinds({Kind::Text, Kind::Date, Kind::Text, Kind::Text, Kind::Text, Kind::Number, Kind::Number,
                                Kind::Number, Kind::Number});
}

void TFormPartyBase::openTradeDocument(int col, int row)
{
    // Reacts to the document number column alone, and not to the header in row 0.
    if (col != 2 || row < 1)
        return;
    const QString number = tradesGrid->cells(2, row);
    // The blank row that fillGrid() leaves at the bottom has no number and ends here.
    if (number.isEmpty())
        return;
    // The flag in column 0 tells which form handles the document; a flag without a form leaves the
    // double-click without effect.
    const DocumentLink link = documentForFlag(tradesGrid->cells(0, row));
    if (link.className.isEmpty())
        return;
    // The number travels twice, in the program-wide keys and in the parameter string, so both must
    // be ready before OpenForm(). For S001 the string ends in &sourcetype=&sourceid=S001&action=2.
    core::sCurApp = link.itemCaption;
    core::sCurSourceID = number;
    core::sOpenAction = QStringLiteral("2");
    core::OpenForm({}, {}, link.className,
                   link.itemCaption + QStringLiteral("&sourcetype=&sourceid=") + number + QStringLiteral("&action=2"));
    // Emptied once the form is open, so that a form opened later does not pick up this document.
    core::sCurSourceID.clear();
}

void TFormPartyBase::exportTradesToExcel()
{
    ApplyCaptionParams(true);
    // The right is checked before the file dialog, so a user without it is not asked for a name
    // first. An empty path exports nothing.
    CheckRight(QStringLiteral("S_EXPORT"));
    const QString path = os::spreadsheetFileName(ui::saveFileName(QStringLiteral("匯出到Excel"),
                                                                  QStringLiteral("Microsoft Excel文件 (*.xlsx)"), {},
                                                                  {}, QStringLiteral("EXPORT")));
    if (!path.isEmpty())
        tradesGrid->exportSpreadsheet(path);
}

void TFormPartyBase::runTool(const PartyTool& tool, const QStringList& arguments)
{
    // A program that is not installed gives a warning only if the tool has a text for it;
    // otherwise the button quietly does nothing.
    if (!os::programExists(tool.program)) {
        if (!tool.missingText.isEmpty())
            ui::showWarning(tool.missingText);
        return;
    }
    // Pressed while the tool runs, the button closes it.
    if (os::windowExists(tool.windowClass)) {
        // The running tool is recognised by its window class, so the arguments play no part here:
        // pressing the button for another party closes the tool and does not switch it over.
        os::raiseWindow(tool.windowClass);
        os::requestClose(tool.windowClass);
        return;
    }
    os::startProgram(tool.program, arguments);
}

} // namespace masterdata
