/*
 * Builds the customer window on top of the party form and keeps the rows that hang on one customer
 * code. The constructor creates the extra pages, data sets and handlers, FormShow hides the pages
 * that do not apply, and loadCompanions refills the sets for the current master record. Addresses
 * and to-dos have their own providers and are written from their post and delete handlers. Special
 * prices and class discounts stay in memory until collectCompanions hands them over. The web
 * account buttons and the discount delete button write to the database at once.
 */
#include "masterdata/FrmCustomer.h"

#include "core/CodeLookup.h"
#include "core/FrmGetDate.h"
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/StringGrid.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// Local clock of this computer as text; the parts are zero-padded and the hour runs from 00 to 23,
// since the format has no AM/PM mark.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

// A column missing from the result set is skipped without an error, so the same stamping code can
// run over tables that lack one of the audit columns. Elsewhere fieldByName is used for columns
// the query must deliver.
void setText(data::ClientDataSet& set, const char* field, const QString& value)
{
    if (data::Field* f = set.findField(QString::fromLatin1(field)))
        f->setAsString(value);
}

// The marker is looked up at each call and not kept. FormShow, loadCompanions and
// collectCompanions all ask here, so the special prices are shown, loaded and collected under the
// same condition.
bool hasOstrovane()
{
    return os::markerExists(QStringLiteral("ostrovane"));
}

} // namespace

TFormCustomer::TFormCustomer(QWidget* owner) : TFormPartyBase(owner, customerDef())
{
    // Relies on the base form having put a grid layout as the first item of the TabBasic layout.
    // With another item there the cast yields null and the addWidget calls on basicGrid fail, so a
    // change to the base page must keep this order.
    auto* basicGrid = qobject_cast<QGridLayout*>(TabBasic->layout()->itemAt(0)->layout());
    useLastPriceCheck = new widgets::DBCheckBox(QStringLiteral("末次售價取用"), TabBasic);
    useLastPriceCheck->setObjectName(QStringLiteral("DBCheckBox1"));
    useLastPriceCheck->setDataSource(masterSource);
    useLastPriceCheck->setDataField(QStringLiteral("HISTPRICE_YN"));
    basicGrid->addWidget(useLastPriceCheck, 11, 5, 1, 2);

    TabFrei = editPages->addPage(QStringLiteral("TabFrei"), QStringLiteral("送貨地址"));
    TabDo = editPages->addPage(QStringLiteral("TabDo"), QStringLiteral("待辦事項"));
    TabPoint = editPages->addPage(QStringLiteral("TabPoint"), QStringLiteral("點數資料"));
    TabWeb = editPages->addPage(QStringLiteral("TabWeb"), QStringLiteral("網路資訊"));
    TabPrices = editPages->addPage(QStringLiteral("TabPrices"), QStringLiteral("各類價格"));
    TabPdClass = editPages->addPage(QStringLiteral("TabPdClass"), QStringLiteral("屬性折扣"));

    // Delivery addresses and to-dos are written row by row as they are posted.
    auto directProvider = [this](const QString& table) {
        // Each table gets a provider of its own, which lets applyUpdates on that set write its
        // rows without touching the companions kept for the customer's save.
        auto* p = new data::Provider(DSP_Master->connection(), this);
        p->setConnection(DSP_Master->connection());
        p->setUpdateTable(table);
        p->setFirstMatchOnly(true);
        return p;
    };
    m_freiProvider = directProvider(QStringLiteral("CUSTOMER_FREI"));
    m_doProvider = directProvider(QStringLiteral("CUSTOMER_DO"));
    // The form is the parent of both the set and its source, so neither needs deleting. The source
    // comes back through the pointer argument because only some callers bind a grid to it.
    auto makeSet = [this](const char* name, data::Provider* provider, data::DataSource** source) {
        auto* set = new data::ClientDataSet(this);
        set->setObjectName(QString::fromLatin1(name));
        set->setProvider(provider);
        *source = new data::DataSource(this);
        (*source)->setDataSet(set);
        return set;
    };
    CDS_CustFrei = makeSet("CDS_CustFrei", m_freiProvider, &DS_CustFrei);
    CDS_CustDo = makeSet("CDS_CustDo", m_doProvider, &DS_CustDo);
    // Shares the companion provider and gets no afterPost handler: a posted discount row stays in
    // memory until collectCompanions reads it.
    CDS_CustPdclassDis = makeSet("CDS_CustPdclassDis", m_companionProvider, &DS_CustPdclassDis);

    // What CheckRight returns is not looked at here, so a refusal can stop the insert, edit or
    // delete only by throwing out of the handler.
    const auto needEdit = [this](data::ClientDataSet&) { CheckRight(QStringLiteral("S_EDIT")); };
    const auto needDelete = [this](data::ClientDataSet&) { CheckRight(QStringLiteral("S_DELETE")); };
    // Reads the code when a handler runs, not when the form is built, so new rows follow whichever
    // customer the master set is on at that moment.
    const auto code = [this] { return CDS_DataMaster->fieldByName(QStringLiteral("CORP_ID"))->asString(); };

    CDS_CustFrei->beforeInsert = needEdit;
    CDS_CustFrei->beforeEdit = needEdit;
    CDS_CustFrei->beforeDelete = needDelete;
    CDS_CustFrei->onNewRecord = [code](data::ClientDataSet& s) { setText(s, "CORP_ID", code()); };
    CDS_CustFrei->beforePost = [code](data::ClientDataSet& s) {
        // One clock reading serves both time columns, so they cannot differ by a second within the
        // same post.
        const QString now = nowText();
        setText(s, "CHG_USER", core::sLoginUser_id);
        setText(s, "CR_USER", core::sLoginUser_id);
        setText(s, "CHG_HOST", core::TMorvaneDataMod::LocalIP());
        setText(s, "CR_HOST", core::TMorvaneDataMod::LocalIP());
        setText(s, "CHG_DATETIME", now);
        setText(s, "CR_DATETIME", now);
        setText(s, "WUID", core::TMorvaneDataMod::wuid());
        // Set again although onNewRecord has filled it: the customer code may have been typed or
        // changed after the row was opened, and the row must carry the code valid at the post.
        setText(s, "CORP_ID", code());
    };
    // Zero means no failed row is tolerated. While rowsWaitForSave() is true the post remains a
    // pending change in the set and nothing is written from here.
    CDS_CustFrei->afterPost = [this](data::ClientDataSet& s) {
        if (!rowsWaitForSave())
            s.applyUpdates(0);
    };
    // Takes over the handler as it stands now, so this must come after the assignment of
    // afterPost; it makes a delete reach the table the same way as a post.
    CDS_CustFrei->afterDelete = CDS_CustFrei->afterPost;

    CDS_CustDo->beforeInsert = needEdit;
    CDS_CustDo->beforeEdit = needEdit;
    CDS_CustDo->beforeDelete = needDelete;
    // The creation columns are stamped when the row is opened and the change columns in
    // beforePost, so a later edit of a to-do leaves its creator and creation time alone.
    CDS_CustDo->onNewRecord = [code](data::ClientDataSet& s) {
        const QString now = nowText();
        setText(s, "CR_USER", core::sLoginUser_id);
        setText(s, "CR_HOST", core::TMorvaneDataMod::LocalIP());
        setText(s, "CR_DATETIME", now);
        setText(s, "CORP_ID", code());
    };
    CDS_CustDo->beforePost = [code](data::ClientDataSet& s) {
        setText(s, "CHG_USER", core::sLoginUser_id);
        setText(s, "CHG_HOST", core::TMorvaneDataMod::LocalIP());
        setText(s, "CHG_DATETIME", nowText());
        setText(s, "WUID", core::TMorvaneDataMod::wuid());
        setText(s, "CORP_ID", code());
    };
    // Same order rule as for the addresses: the source handler has to be assigned before it is
    // taken over here and in the next line.
    CDS_CustDo->afterPost = CDS_CustFrei->afterPost;
    CDS_CustDo->afterDelete = CDS_CustDo->afterPost;

    // Both percentages start at 100, so code that appends a row, such as SBtnImpPdClassClick,
    // needs to set only PD_CLASSID.
    CDS_CustPdclassDis->onNewRecord = [code](data::ClientDataSet& s) {
        setText(s, "CUST_CORP_ID", code());
        s.fieldByName(QStringLiteral("PER_DIS"))->setAsFloat(100);
        s.fieldByName(QStringLiteral("PER_PROFIT"))->setAsFloat(100);
    };
    // The lookup is bound again at each open because loadCompanions closes and reopens this set
    // for every customer it loads.
    CDS_CustPdclassDis->afterOpen = [this](data::ClientDataSet& s) {
        core::bindCodeLookup(*s.fieldByName(QStringLiteral("PD_CLASSID")), connection(),
                             {QStringLiteral("PROD_CLASS"), QStringLiteral("PD_CLASSID"),
                              QStringLiteral("PD_CLASSNAME"), QStringLiteral("PD_CLASSNAME"),
                              QStringLiteral("屬性代號錯誤..!")});
    };

    // The two pick lists are never shown in a grid of this form; pickFrom puts them on DS_Search
    // instead, so the sources made for them are not kept.
    data::DataSource* unused = nullptr;
    CDS_ProdClass = makeSet("CDS_ProdClass", m_companionProvider, &unused);
    CDS_Customer = makeSet("CDS_Customer", m_companionProvider, &unused);
    pickParentButton = widgets::toolButton(TabBasic, QStringLiteral("SpeedButton14"), QStringLiteral("查詢"),
                                           QStringLiteral("應收帳款歸屬於哪家母公司的代號"));
    basicGrid->addWidget(pickParentButton, 0, 7);
    connect(pickParentButton, &QToolButton::clicked, this, ui::guard([this] { pickParentCustomer(); }));

    // --- delivery addresses ---
    {
        auto* l = new QVBoxLayout(TabFrei);
        addressesGrid = new widgets::DataGrid(TabFrei);
        addressesGrid->setObjectName(QStringLiteral("DBGrid2"));
        addressesGrid->setRowsAddable(true);
        addressesGrid->setDataSource(DS_CustFrei);
        addressesGrid->setColumns({{QStringLiteral("FR_NAME"), QStringLiteral("收件人"), 150},
                                   {QStringLiteral("FR_ADDRESS"), QStringLiteral("送件地址"), 300},
                                   {QStringLiteral("FR_PHONE"), QStringLiteral("聯絡電話"), 150}});
        removeAddressButton = widgets::toolButton(TabFrei, QStringLiteral("SpeedButton13"), QStringLiteral("資料移除"));
        l->addWidget(removeAddressButton, 0, Qt::AlignLeft);
        l->addWidget(addressesGrid);
        connect(removeAddressButton, &QToolButton::clicked, this, ui::guard([this] { removeAddress(); }));
    }
    // --- to-dos ---
    {
        auto* l = new QVBoxLayout(TabDo);
        todosGrid = new widgets::DataGrid(TabDo);
        todosGrid->setObjectName(QStringLiteral("DBGrid3"));
        todosGrid->setRowsAddable(true);
        todosGrid->setDataSource(DS_CustDo);
        todosGrid->setColumns(
            {widgets::GridColumn(QStringLiteral("DO_DATE"), QStringLiteral("待辦日期"), 100).withButton(),
             {QStringLiteral("DO_REMARK"), QStringLiteral("待辦事項"), 400},
             {QStringLiteral("PROCESS_STATE"), QStringLiteral("處理狀態"), 200}});
        deleteTodoButton = widgets::toolButton(TabDo, QStringLiteral("SpeedButton17"), QStringLiteral("刪除"),
                                               QStringLiteral("刪除待辦事項"));
        l->addWidget(deleteTodoButton, 0, Qt::AlignLeft);
        l->addWidget(todosGrid);
        // The column argument can be ignored because DO_DATE is the only column of this grid that
        // has a button.
        connect(todosGrid, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int) { pickTodoDate(); }));
        connect(deleteTodoButton, &QToolButton::clicked, this, ui::guard([this] { deleteTodo(); }));
    }
    // --- points ---
    {
        auto* l = new QVBoxLayout(TabPoint);
        auto* bar = new QHBoxLayout;
        showPointsButton = widgets::toolButton(TabPoint, QStringLiteral("SpeedButton16"), QStringLiteral("查詢"),
                                               QStringLiteral("查詢記錄"));
        bar->addWidget(showPointsButton);
        bar->addWidget(new QLabel(QStringLiteral("客戶累計積點"), TabPoint));
        Ed_Point = new QLineEdit(QStringLiteral("0"), TabPoint);
        Ed_Point->setObjectName(QStringLiteral("Ed_Point"));
        Ed_Point->setReadOnly(true);
        bar->addWidget(Ed_Point);
        bar->addStretch();
        l->addLayout(bar);
        pointsGrid = new widgets::StringGrid(TabPoint);
        pointsGrid->setObjectName(QStringLiteral("AdvStringGrid2"));
        l->addWidget(pointsGrid);
        connect(showPointsButton, &QToolButton::clicked, this, ui::guard([this] { showPoints(); }));
    }
    // --- web account ---
    {
        // These are plain edits without a data source. loadCompanions fills them, and what the
        // user types reaches the database only through changeWebMail.
        auto* f = new QFormLayout(TabWeb);
        auto edit = [this](const char* name) {
            auto* e = new QLineEdit(TabWeb);
            e->setObjectName(QString::fromLatin1(name));
            return e;
        };
        Ed_UEpaper = edit("Ed_UEpaper");
        Ed_UEMail = edit("Ed_UEMail");
        Ed_UPassWord = edit("Ed_UPassWord");
        Ed_ActiveYN = edit("Ed_ActiveYN");
        // The mail address is the one box left open for typing; the active flag changes through
        // the two buttons, which go through the right check and the question first.
        Ed_UEpaper->setReadOnly(true);
        Ed_UPassWord->setReadOnly(true);
        Ed_UPassWord->setEchoMode(QLineEdit::Password);
        Ed_ActiveYN->setReadOnly(true);
        f->addRow(QStringLiteral("電子報訂:"), Ed_UEpaper);
        f->addRow(QStringLiteral("電子信箱:"), Ed_UEMail);
        f->addRow(QStringLiteral("個人密碼:"), Ed_UPassWord);
        f->addRow(QStringLiteral("帳號啟用:"), Ed_ActiveYN);
        auto* bar = new QHBoxLayout;
        sbtn_active = widgets::toolButton(TabWeb, QStringLiteral("sbtn_active"), QStringLiteral("啟用"));
        SbtnUNActive = widgets::toolButton(TabWeb, QStringLiteral("SbtnUNActive"), QStringLiteral("停用"));
        changeWebMailButton = widgets::toolButton(TabWeb, QStringLiteral("SpeedButton18"), QStringLiteral("信箱異動"));
        bar->addWidget(sbtn_active);
        bar->addWidget(SbtnUNActive);
        bar->addWidget(changeWebMailButton);
        f->addRow(bar);
        connect(sbtn_active, &QToolButton::clicked, this, ui::guard([this] { sbtn_activeClick(); }));
        connect(SbtnUNActive, &QToolButton::clicked, this, ui::guard([this] { SbtnUNActiveClick(); }));
        connect(changeWebMailButton, &QToolButton::clicked, this, ui::guard([this] { changeWebMail(); }));
    }
    // --- special prices ---
    {
        auto* l = new QHBoxLayout(TabPrices);
        // The three arrays and specialPriceList share one index, as do the arrays in
        // loadCompanions and collectCompanions. The index also travels with each collected price,
        // so a new order in one place alone would file prices under the wrong list.
        const QString titles[] = {QStringLiteral("材質單價"), QStringLiteral("護膜單價"), QStringLiteral("加工單價")};
        const char* names[] = {"CDS_MaterialPrice", "CDS_ProtectorPrice", "CDS_WorkProcessPrice"};
        data::ClientDataSet** sets[] = {&CDS_MaterialPrice, &CDS_ProtectorPrice, &CDS_WorkProcessPrice};
        for (int i = 0; i < 3; ++i) {
            data::DataSource* source = nullptr;
            *sets[i] = makeSet(names[i], m_companionProvider, &source);
            const SpecialPriceList& list = specialPriceList(i);
            auto* box = new QVBoxLayout;
            box->addWidget(new QLabel(titles[i], TabPrices));
            auto* grid = new widgets::DataGrid(TabPrices);
            grid->setObjectName(QStringLiteral("DBGridPrice%1").arg(i + 1));
            grid->setDataSource(source);
            // Only the price can be typed: the item code and name come from the item table and
            // serve as the key and label of the row.
            grid->setColumns({widgets::GridColumn(list.idColumn, {}, 90).asReadOnly(),
                              widgets::GridColumn(list.nameColumn, {}, 120).asReadOnly(),
                              {QStringLiteral("PSALE_PRICE"), QStringLiteral("單價/才"), 80}});
            box->addWidget(grid);
            l->addLayout(box);
            priceGrids << grid;
        }
    }
    // --- class discounts ---
    {
        auto* l = new QVBoxLayout(TabPdClass);
        auto* bar = new QHBoxLayout;
        SBtnImpPdClass =
            widgets::toolButton(TabPdClass, QStringLiteral("SBtnImpPdClass"), QStringLiteral("匯入所有屬性"));
        SBTNCustPdclassDis =
            widgets::toolButton(TabPdClass, QStringLiteral("SBTNCustPdclassDis"), QStringLiteral("刪除細項"));
        bar->addWidget(SBtnImpPdClass);
        bar->addWidget(SBTNCustPdclassDis);
        bar->addStretch();
        l->addLayout(bar);
        classDiscountsGrid = new widgets::DataGrid(TabPdClass);
        classDiscountsGrid->setObjectName(QStringLiteral("DBGrid7"));
        classDiscountsGrid->setRowsAddable(true);
        classDiscountsGrid->setDataSource(DS_CustPdclassDis);
        // PER_PROFIT has no column here. Its value comes from the stored row or from the 100 set
        // in onNewRecord, and collectCompanions passes it on all the same.
        classDiscountsGrid->setColumns(
            {widgets::GridColumn(QStringLiteral("PD_CLASSID"), QStringLiteral("屬性代號"), 100).withButton(),
             widgets::GridColumn(QStringLiteral("PD_CLASSNAME"), QStringLiteral("屬性名稱"), 150).asReadOnly(),
             {QStringLiteral("PER_DIS"), QStringLiteral("指定折扣%"), 100},
             {QStringLiteral("REMARK"), QStringLiteral("備註"), 250}});
        l->addWidget(classDiscountsGrid);
        // PD_CLASSID is the only button column here, so the column number is not needed.
        connect(classDiscountsGrid, &widgets::DataGrid::editButtonClick, this,
                ui::guard([this](int) { pickDiscountClasses(); }));
        connect(SBtnImpPdClass, &QToolButton::clicked, this, ui::guard([this] { SBtnImpPdClassClick(); }));
        connect(SBTNCustPdclassDis, &QToolButton::clicked, this, ui::guard([this] { SBTNCustPdclassDisClick(); }));
    }
}

// The pages are built in the constructor whatever the setup and only hidden here, so the other
// methods can use their widgets without testing for null.
void TFormCustomer::FormShow()
{
    TFormPartyBase::FormShow();
    editPages->setPageVisible(TabPoint, core::iPoint_Open == 1);
    editPages->setPageVisible(TabPrices, hasOstrovane());
    editPages->setPageVisible(TabWeb, webAccountShown());
}

// Either the marker or the file in the program folder is enough. loadCompanions asks the same
// question, so CUSTOMER2 is not queried while the page is hidden.
bool TFormCustomer::webAccountShown() const
{
    return hasOstrovane() || QFileInfo::exists(QDir(os::programDir()).filePath(QStringLiteral("Venmarch.txt")));
}

// Writes into the master set, which must therefore already be on a new record in edit state. The
// tax flag comes from the global setting; the flag behind useLastPriceCheck starts as "N".
void TFormCustomer::applyNewDefaults()
{
    CDS_DataMaster->fieldByName(QStringLiteral("TAX_FLAG"))->setAsString(QString::number(core::iSal_taxflag));
    CDS_DataMaster->fieldByName(QStringLiteral("HISTPRICE_YN"))->setAsString(QStringLiteral("N"));
}

// A name already in use only brings a warning, and the base check runs afterwards either way. In
// Browse state the query is skipped, since nothing is being typed then.
void TFormCustomer::NameValidate(data::Field& field)
{
    if (CDS_DataMaster->state() != data::DataSetState::Browse) {
        db::Query q(connection(), QStringLiteral("SELECT CORP_ID, CORP_NAME FROM CUSTOMER WHERE CORP_NAME = ?"));
        q.bind(0, field.asString());
        q.open();
        // Comparing with the stored code keeps the record from reporting itself: with C01 open, a
        // hit on C01 stays silent while a hit on C07 shows the warning ending in C07.
        if (q.next() && q.asString(0) != storedCode())
            ui::showWarning(QStringLiteral("該客戶名稱已建檔客戶代號:") + q.asString(0));
    }
    TFormPartyBase::NameValidate(field);
}

void TFormCustomer::loadCompanions()
{
    TFormPartyBase::loadCompanions();
    // Without an open master set there is no customer code to load by, so the sets are left as
    // they are.
    if (!CDS_DataMaster->active())
        return;
    const QString code = CDS_DataMaster->fieldByName(QStringLiteral("CORP_ID"))->asString();
    // The set is closed before it gets new SQL, and old parameters are cleared so that CODE is the
    // only one bound. It is opened even when no row matches, which leaves an empty grid ready for
    // new rows.
    auto load = [&](data::ClientDataSet* set, const QString& sql) {
        set->close();
        set->setCommandText(sql);
        set->clearParams();
        set->setParam(QStringLiteral("CODE"), code);
        set->open();
    };
    load(CDS_CustFrei, QStringLiteral("SELECT * FROM CUSTOMER_FREI WHERE CORP_ID = :CODE"));
    load(CDS_CustDo, QStringLiteral("SELECT * FROM CUSTOMER_DO WHERE CORP_ID = :CODE"));
    load(CDS_CustPdclassDis,
         QStringLiteral("SELECT * FROM CUSTOMER_PDCLASS_DIS WHERE CUST_CORP_ID = :CODE ORDER BY PD_CLASSID"));
    if (hasOstrovane()) {
        data::ClientDataSet* sets[] = {CDS_MaterialPrice, CDS_ProtectorPrice, CDS_WorkProcessPrice};
        for (int i = 0; i < 3; ++i) {
            const SpecialPriceList& l = specialPriceList(i);
            // Lists each item of the item table, priced or not, so a first price can be typed
            // beside it. With M1 priced at 12 and M2 without a price, the rows are M1 with 12 and
            // M2 with null. FIRST 1 keeps the subquery to a single value, which a subquery in a
            // select list must be.
            load(sets[i],
                 QStringLiteral("SELECT a.%1, a.%2, (SELECT FIRST 1 PSALE_PRICE FROM %3 WHERE CUST_CORP_ID = :CODE "
                                "AND %1 = a.%1) AS PSALE_PRICE FROM %4 a ORDER BY a.%1")
                     .arg(l.idColumn, l.nameColumn, l.priceTable, l.itemTable));
        }
    }
    // Cleared before the query, because a customer without a CUSTOMER2 row would otherwise show
    // the account of the customer viewed before.
    for (QLineEdit* e : {Ed_UEpaper, Ed_UEMail, Ed_UPassWord, Ed_ActiveYN})
        e->clear();
    if (webAccountShown()) {
        db::Query q(connection(),
                    QStringLiteral("SELECT EPAPER_YN, EMAIL, ACTIVE_YN FROM CUSTOMER2 WHERE CORP_ID = ?"));
        q.bind(0, code);
        q.open();
        if (q.next()) {
            Ed_UEpaper->setText(q.asString(0));
            Ed_UEMail->setText(q.asString(1));
            Ed_ActiveYN->setText(q.asString(2));
        }
    }
}

// Gathers the rows that have no write path of their own. Addresses and to-dos are left out, as
// their handlers and rowByRowSets deal with them.
void TFormCustomer::collectCompanions(PartyCompanions& rows)
{
    if (hasOstrovane()) {
        data::ClientDataSet* sets[] = {CDS_MaterialPrice, CDS_ProtectorPrice, CDS_WorkProcessPrice};
        for (int i = 0; i < 3; ++i) {
            data::ClientDataSet& p = *sets[i];
            // A price set is closed until loadCompanions has run for a customer, and then has no
            // rows to give.
            if (!p.active())
                continue;
            // A price still being typed is posted first; otherwise the loop could read the row
            // without it.
            if (p.isEditing())
                p.post();
            for (int r = 0; r < p.recordCount(); ++r) {
                data::ClientDataSet::RowScope scope(p, r);
                const data::Field* price = p.fieldByName(QStringLiteral("PSALE_PRICE"));
                // Items without a price are handed over too, with an invalid QVariant in place of
                // the price, so a price the user has emptied can be told from one of 0.
                rows.specialPrices.append({i, p.fieldByName(specialPriceList(i).idColumn)->asString(),
                                           price->isNull() ? QVariant() : price->value()});
            }
        }
    }
    data::ClientDataSet& s = *CDS_CustPdclassDis;
    // Posts the row under the cursor so that its last typed values are part of the collected rows.
    if (s.isEditing())
        s.post();
    for (int r = 0; r < s.recordCount(); ++r) {
        data::ClientDataSet::RowScope scope(s, r);
        // Keeps an empty percentage apart from 0: null becomes an invalid QVariant, while a typed
        // 0 stays a number.
        auto v = [&](const char* f) {
            const data::Field* field = s.fieldByName(QString::fromLatin1(f));
            return field->isNull() ? QVariant() : field->value();
        };
        const PartyClassDiscount row{s.fieldByName(QStringLiteral("PD_CLASSID"))->asString(),
                                     s.fieldByName(QStringLiteral("PD_CLASSNAME"))->asString(),
                                     s.fieldByName(QStringLiteral("REMARK"))->asString(), v("PER_DIS"),
                                     v("PER_PROFIT")};
        // Enter or Down past the last row opens one; a row left blank is no discount.
        if (!(row.classId.trimmed().isEmpty() && row.remark.trimmed().isEmpty() && row.perDis.isNull() &&
              row.perProfit.isNull()))
            rows.classDiscounts.append(row);
    }
}

// --- page buttons --------------------------------------------------------------------------------

void TFormCustomer::removeAddress()
{
    // The handlers set in the constructor do the rest: deleteRecord first runs the S_DELETE check
    // in beforeDelete, then afterDelete writes the removal unless rows wait for the save. The
    // question therefore appears before the right is checked.
    if (CDS_CustFrei->isEmpty())
        return;
    if (!ui::confirm(QStringLiteral("確定移除該筆常用送貨資料?"), ui::Yes))
        return;
    CDS_CustFrei->deleteRecord();
}

void TFormCustomer::deleteTodo()
{
    // Unlike the address button, this one does nothing while the customer is being edited. The
    // right check and the write again come from the set's delete handlers.
    if (CDS_DataMaster->state() != data::DataSetState::Browse || CDS_CustDo->isEmpty())
        return;
    if (!ui::confirm(ui::text::removeLine, ui::Yes))
        return;
    CDS_CustDo->deleteRecord();
}

void TFormCustomer::showPoints()
{
    const QString code = CDS_DataMaster->fieldByName(QStringLiteral("CORP_ID"))->asString();
    fillGrid(
        connection(), *pointsGrid,
        QStringLiteral("SELECT a.MASTERBILLID, a.I_POINT, a.U_POINT FROM CUSTSALE_POINT a WHERE a.CUST_CORP_ID = ?"),
        {code}, {QStringLiteral("單號"), QStringLiteral("消費點數"), QStringLiteral("耗用點數")});
    const int widths[] = {150, 100, 100};
    for (int c = 0; c < 3; ++c)
        pointsGrid->setColWidth(c, widths[c]);
    // The balance is points earned less points used over all sales: rows of 120/0 and 30/50 give
    // 120 - 20 = 100. COALESCE turns the null sum of a customer without rows into 0.
    const QVariant sum = connection().scalar(
        QStringLiteral("SELECT COALESCE(SUM(a.I_POINT - a.U_POINT), 0) FROM CUSTSALE_POINT a WHERE a.CUST_CORP_ID = ?"),
        {code});
    bool ok = false;
    const double v = sum.toDouble(&ok);
    // A value that does not convert shows as 0, and no decimals are printed, so 12.6 appears as
    // 13.
    Ed_Point->setText(QString::number(ok ? v : 0, 'f', 0));
}

// Serves both buttons. The change goes straight to the database through setWebAccountActive and
// does not wait for the customer's save.
void TFormCustomer::switchWebAccount(bool active)
{
    CheckRight(QStringLiteral("S_EDIT"));
    if (!ui::confirm(active ? QStringLiteral("確定啟用該帳號資料  ?") : QStringLiteral("確定停用該帳號資料  ?"),
                     ui::No))
        return;
    const QString code = CDS_DataMaster->fieldByName(QStringLiteral("CORP_ID"))->asString();
    // A false result is taken as no account for this customer: the user is warned and the box
    // keeps its old flag, so "Y" or "N" appears only after a successful change.
    if (!setWebAccountActive(connection(), code, active)) {
        ui::showWarning(QStringLiteral("該客戶尚無網路帳號資料..!"));
        return;
    }
    Ed_ActiveYN->setText(active ? QStringLiteral("Y") : QStringLiteral("N"));
}

void TFormCustomer::sbtn_activeClick()
{
    switchWebAccount(true);
}

void TFormCustomer::SbtnUNActiveClick()
{
    switchWebAccount(false);
}

// Sends the box content as typed, with no check of its form. Like the account switch it is written
// at once, whatever state the master record is in.
void TFormCustomer::changeWebMail()
{
    CheckRight(QStringLiteral("S_EDIT"));
    if (!ui::confirm(QStringLiteral("確定異動信箱資料  ?"), ui::No))
        return;
    const QString code = CDS_DataMaster->fieldByName(QStringLiteral("CORP_ID"))->asString();
    if (!setWebAccountEmail(connection(), code, Ed_UEMail->text()))
        ui::showWarning(QStringLiteral("該客戶尚無網路帳號資料..!"));
}

// Adds a row for each product class the customer does not have yet. With A and C held and A, B and
// C in PROD_CLASS, only B is added, at 100 percent. Existing rows keep their discounts, so a
// second click adds nothing.
void TFormCustomer::SBtnImpPdClassClick()
{
    // The new rows live only in the set until the customer is saved, so the import asks for an
    // open edit first.
    if (CDS_DataMaster->state() == data::DataSetState::Browse) {
        ui::showWarning(QStringLiteral("請先進入編輯狀態..!"));
        return;
    }
    data::ClientDataSet& s = *CDS_CustPdclassDis;
    // A class typed into a row not yet posted must count as held, or the import would add it a
    // second time.
    if (s.isEditing())
        s.post();
    QStringList held;
    for (int r = 0; r < s.recordCount(); ++r) {
        data::ClientDataSet::RowScope scope(s, r);
        held << s.fieldByName(QStringLiteral("PD_CLASSID"))->asString();
    }
    db::Query q(connection(), QStringLiteral("SELECT PD_CLASSID FROM PROD_CLASS ORDER BY PD_CLASSID"));
    q.open();
    QStringList all;
    while (q.next())
        all << q.asString(0);
    q.close();
    // The comparison is exact, so codes that differ in case or in trailing blanks count as
    // different classes.
    for (const QString& id : all) {
        if (held.contains(id))
            continue;
        s.append();
        s.fieldByName(QStringLiteral("PD_CLASSID"))->setAsString(id);
        s.post();
    }
}

// Works in Browse state only, the reverse of the import, because it deletes from the table right
// away and not with the save.
void TFormCustomer::SBTNCustPdclassDisClick()
{
    if (CDS_DataMaster->state() != data::DataSetState::Browse || CDS_CustPdclassDis->isEmpty())
        return;
    CheckRight(QStringLiteral("S_DELETE"));
    if (!ui::confirm(ui::text::removeLine, ui::Yes))
        return;
    // This set has no delete handler that writes, so the row is removed by a statement of its own.
    // It must run before deleteRecord, as the class code is read from the current row; if it
    // throws, the row also stays on screen.
    connection().exec(QStringLiteral("DELETE FROM CUSTOMER_PDCLASS_DIS WHERE CUST_CORP_ID = ? AND PD_CLASSID = ?"),
                      {CDS_DataMaster->fieldByName(QStringLiteral("CORP_ID"))->asString(),
                       CDS_CustPdclassDis->fieldByName(QStringLiteral("PD_CLASSID"))->asString()});
    CDS_CustPdclassDis->deleteRecord();
    // The table row is already gone, so the deletion is folded into the base data and does not
    // linger as a pending change.
    CDS_CustPdclassDis->mergeChangeLog();
}

// The list is queried afresh at each call, so newly added codes appear. DS_Search is shared by the
// pick lists and is pointed at the current one before the dialog opens. The dialog is handed back
// so that the caller can read the picked values from it after a true result.
bool TFormCustomer::pickFrom(data::ClientDataSet& list, const QString& table, const QString& sql,
                             const QString& orderColumn, core::TFormSearchData** dialog)
{
    list.close();
    list.setCommandText(sql);
    list.open();
    DS_Search->setDataSet(&list);
    core::TFormSearchData* search = core::TFormSearchData::init(this);
    search->setConnection(DSP_Master->connection());
    *dialog = search;
    return search->SHOW(core::SearchRequest::ofList(table, list, {orderColumn}, DS_Search));
}

void TFormCustomer::pickParentCustomer()
{
    // The picked code goes into a field of the master record, which can be set only while that
    // record is being edited or added.
    if (CDS_DataMaster->state() == data::DataSetState::Browse)
        return;
    core::TFormSearchData* search = nullptr;
    if (!pickFrom(*CDS_Customer, QStringLiteral("CUSTOMER"),
                  QStringLiteral("SELECT CORP_ID, CORP_NAME FROM CUSTOMER ORDER BY CORP_ID"), QStringLiteral("CORP_ID"),
                  &search))
        return;
    CDS_DataMaster->fieldByName(QStringLiteral("PARANT_CORP"))
        ->setAsString(search->GetValue(QStringLiteral("CORP_ID")).toString());
}

// The row is opened only after a date has been chosen, so cancelling leaves no blank to-do behind.
// The master record need not be in edit state.
void TFormCustomer::pickTodoDate()
{
    core::TFormGetDate* picker = core::TFormGetDate::init(this);
    picker->sDefaultDate =
        CDS_CustDo->isEmpty() ? QString() : CDS_CustDo->fieldByName(QStringLiteral("DO_DATE"))->asString();
    if (!picker->Show())
        return;
    // An empty list needs a new row, otherwise the current one is edited; both ways run needEdit.
    // The row is not posted here, so the date is written only when the user leaves or posts it.
    if (!CDS_CustDo->isEditing())
        CDS_CustDo->isEmpty() ? CDS_CustDo->append() : CDS_CustDo->edit();
    CDS_CustDo->fieldByName(QStringLiteral("DO_DATE"))
        ->setAsString(picker->GetDate(QStringLiteral("YYYY/MM/DD")).toString());
}

// Takes two kinds of answer from the dialog. Ticked classes each get a new row, as in the import;
// with none ticked, the one chosen class goes into the current row.
void TFormCustomer::pickDiscountClasses()
{
    if (CDS_DataMaster->state() == data::DataSetState::Browse)
        return;
    core::TFormSearchData* search = nullptr;
    if (!pickFrom(*CDS_ProdClass, QStringLiteral("PROD_CLASS"),
                  QStringLiteral("SELECT PD_CLASSID, PD_CLASSNAME FROM PROD_CLASS ORDER BY PD_CLASSID"),
                  QStringLiteral("PD_CLASSID"), &search))
        return;
    data::ClientDataSet& s = *CDS_CustPdclassDis;
    const QStringList ticked = search->pickedValues(QStringLiteral("PD_CLASSID"));
    if (!ticked.isEmpty()) {
        // The row being edited is finished first, so that its values are kept as they are before
        // new rows are appended.
        if (s.isEditing())
            s.post();
        for (const QString& id : ticked) {
            s.append();
            s.fieldByName(QStringLiteral("PD_CLASSID"))->setAsString(id);
            s.post();
        }
        return;
    }
    // Replaces the class code of the current row, or opens a first row when there is none; the
    // other columns of an existing row keep their values.
    if (!s.isEditing())
        s.isEmpty() ? s.append() : s.edit();
    s.fieldByName(QStringLiteral("PD_CLASSID"))->setAsString(search->GetValue(QStringLiteral("PD_CLASSID")).toString());
}

// --- outside tools -------------------------------------------------------------------------------

QStringList TFormCustomer::transactionTables() const
{
    return {QStringLiteral("CUSTSALE_DETAIL"), QStringLiteral("CUSTSALEBK_DETAIL")};
}

// Names the add-on and its form together with the message that the Excel export add-on is not
// installed; codeTool is filled in the same way for the code change.
PartyTool TFormCustomer::exportTool() const
{
    return {QStringLiteral("lisswade"), QStringLiteral("TFormLisswade"), QStringLiteral("Excel 轉檔外掛檔未安裝.!")};
}

PartyTool TFormCustomer::codeTool() const
{
    return {QStringLiteral("orrimel"), QStringLiteral("TFormOrrimel"), QStringLiteral("客戶編號批換外掛未安裝.!")};
}

PartyTool TFormCustomer::openingTool() const
{
    return {QStringLiteral("pellagor"), QStringLiteral("FormPellagor"), {}};
}

TALLYVO_REGISTER_FORM(TFormCustomer);

} // namespace masterdata
