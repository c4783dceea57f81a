#include "sales/FrmCustOrder.h"
#include "core/document/FormParts.h"

#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/document/DocumentRules.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace sales {

namespace {

QString nowStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

QToolButton* toolButton(const char* name, const QString& text, QWidget* parent)
{
    QToolButton* b = widgets::toolButton(parent, QString::fromLatin1(name), text);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TFormCustOrder::TFormCustOrder(QWidget* owner) : document::TFormDocument(owner, document::orderKind())
{
    setObjectName(QStringLiteral("FormCustOrder"));
    // An order holds no invoice and takes no payment.
    PageControl2->setPageVisible(TabSheetInvoice, false);
    PageControl2->setPageVisible(TabSheetAccount, false);
    buildDeliveryPage();
    buildAssemblyPage();
    buildWebPage();
    SBtnPutReSort = toolButton("SBtnPutReSort", QStringLiteral("儲位排序"), TabSheetLines);
    SBtnPutReSort->setToolTip(QStringLiteral("依儲位排序"));
    SBtnPutReSort->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    LineButtons->insertWidget(LineButtons->count() - 1, SBtnPutReSort);
    connect(SBtnPutReSort, &QToolButton::clicked, this, ui::guard([this] { SBtnPutReSortClick(); }));
}

void TFormCustOrder::buildDeliveryPage()
{
    TabSheet6 = PageControl2->addPage(QStringLiteral("TabSheet6"), QStringLiteral("送貨資料"));
    auto* grid = new QGridLayout(TabSheet6);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);
    auto edit = [this](const char* name, const char* field, int width) {
        auto* e = new widgets::DBEdit(TabSheet6);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource1);
        e->setDataField(QString::fromLatin1(field));
        e->setFixedWidth(width);
        return e;
    };
    grid->addWidget(document::formparts::label(QStringLiteral("送貨地址"), TabSheet6), 0, 0);
    grid->addWidget(edit("DBEditFrAddress", "FR_ADDRESS", 400), 0, 1, 1, 2);
    grid->addWidget(document::formparts::label(QStringLiteral("收貨人"), TabSheet6), 1, 0);
    grid->addWidget(edit("DBEditFrName", "FR_NAME", 200), 1, 1);
    grid->addWidget(document::formparts::label(QStringLiteral("收貨電話"), TabSheet6), 2, 0);
    grid->addWidget(edit("DBEditFrPhone", "FR_PHONE", 160), 2, 1);
    SBtnSaveFrei = toolButton("SBtnSaveFrei", QStringLiteral("存為常用資料"), TabSheet6);
    SBtnLoadFrei = toolButton("SBtnLoadFrei", QStringLiteral("取用常用資料"), TabSheet6);
    grid->addWidget(SBtnSaveFrei, 3, 1, Qt::AlignLeft);
    grid->addWidget(SBtnLoadFrei, 3, 2, Qt::AlignLeft);
    connect(SBtnSaveFrei, &QToolButton::clicked, this, ui::guard([this] { SBtnSaveFreiClick(); }));
    connect(SBtnLoadFrei, &QToolButton::clicked, this, ui::guard([this] { SBtnLoadFreiClick(); }));
}

void TFormCustOrder::buildAssemblyPage()
{
    TabSheet9 = PageControl2->addPage(QStringLiteral("TabSheet9"), QStringLiteral("生產關聯"));
    auto* grid = new QGridLayout(TabSheet9);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(1, 1);
    Ed_AsmBillID = document::formparts::readOnlyBox("Ed_AsmBillID", 150, TabSheet9);
    Ed_AsmBillID->setCursor(Qt::PointingHandCursor);
    SpeedButton11 = toolButton("SpeedButton11", QStringLiteral("組合加工拋轉"), TabSheet9);
    SpeedButton13 = toolButton("SpeedButton13", QStringLiteral("組合加工開啟"), TabSheet9);
    grid->addWidget(document::formparts::label(QStringLiteral("組合單號"), TabSheet9), 0, 0);
    grid->addWidget(Ed_AsmBillID, 0, 1);
    grid->addWidget(SpeedButton11, 0, 2);
    grid->addWidget(SpeedButton13, 0, 3);
    connect(SpeedButton11, &QToolButton::clicked, this, ui::guard([this] { startAssemblyClick(); }));
    connect(SpeedButton13, &QToolButton::clicked, this, ui::guard([this] { showAssemblyClick(); }));
}

void TFormCustOrder::buildWebPage()
{
    TabSheet10 = PageControl2->addPage(QStringLiteral("TabSheet10"), QStringLiteral("網訂資訊"));
    auto* grid = new QGridLayout(TabSheet10);
    grid->setColumnStretch(3, 1);
    auto combo = [this](const char* name, const char* field, data::ClientDataSet* list, const char* key,
                        const char* nameColumn) {
        auto* c = new widgets::LookupCombo(TabSheet10);
        c->setObjectName(QString::fromLatin1(name));
        c->setDataSource(DataSource1);
        c->setDataField(QString::fromLatin1(field));
        auto* source = new data::DataSource(this);
        source->setDataSet(list);
        c->setLookup(source, QString::fromLatin1(key),
                     {{QString::fromLatin1(key), {}, 10}, {QString::fromLatin1(nameColumn), {}, 30}});
        c->setFixedWidth(100);
        c->beforeDropDown = [list] {
            bool ok = false;
            ui::guarded([&] {
                if (!list->active())
                    list->open();
                ok = true;
            });
            return ok;
        };
        return c;
    };
    wwDBLookupFr_Flag = combo("wwDBLookupFr_Flag", "FR_FLAG", core::MorvaneDataMod->CDS_FRITEM, "FR_ID", "FR_NAME");
    Ed_Fr_Name = document::formparts::readOnlyBox("Ed_Fr_Name", 160, TabSheet10);
    wwDBLookupCustPay =
        combo("wwDBLookupCustPay", "CUSTPAY_ID", core::MorvaneDataMod->CDS_CustPayItem, "CUSTPAY_ID", "CUSTPAY_NAME");
    Ed_CustPay_Name = document::formparts::readOnlyBox("Ed_CustPay_Name", 160, TabSheet10);
    ListBoxPayed = new QListWidget(TabSheet10);
    ListBoxPayed->setObjectName(QStringLiteral("ListBoxPayed"));
    grid->addWidget(document::formparts::label(QStringLiteral("送貨方式"), TabSheet10), 0, 0);
    grid->addWidget(wwDBLookupFr_Flag, 0, 1);
    grid->addWidget(Ed_Fr_Name, 0, 2);
    grid->addWidget(document::formparts::label(QStringLiteral("付款方式"), TabSheet10), 1, 0);
    grid->addWidget(wwDBLookupCustPay, 1, 1);
    grid->addWidget(Ed_CustPay_Name, 1, 2);
    grid->addWidget(ListBoxPayed, 0, 4, 3, 1);
}

void TFormCustOrder::FormShow()
{
    document::TFormDocument::FormShow();
    PageControl2->setPageVisible(TabSheet10, os::markerExists(QStringLiteral("Venmarch.txt")));
}

// --- showing an order ------------------------------------------------------------------------------

QString TFormCustOrder::assemblyNumber(const QString& order)
{
    return connection()
        .scalar(
            QStringLiteral("SELECT FIRST 1 MASTERBILLID FROM ASMPROD_MASTER WHERE SOURCE_TYPE = ? AND SOURCE_ID = ?"),
            {sMainFlag, order})
        .toString();
}

void TFormCustOrder::fillWebPayment(const QString& order)
{
    ListBoxPayed->clear();
    db::Query q(connection(), QStringLiteral("SELECT LAST5, PAY_TIME, PAY_AMT, BANK_ID, CON_MAN, CON_PHONE FROM "
                                             "CUSTORDER_MASTER2 WHERE MASTERBILLID = ?"));
    q.bind(0, order);
    q.open();
    const bool found = q.next();
    static const char* const labels[] = {"帳號末碼:", "匯款日期:", "匯款金額:", "銀行代碼:", "聯絡姓名:", "聯絡電話:"};
    for (int i = 0; i < 6; ++i)
        ListBoxPayed->addItem(QString::fromUtf8(labels[i]) + (found ? q.asString(i) : QString()));
}

void TFormCustOrder::CDS_DataMasterAfterScroll()
{
    document::TFormDocument::CDS_DataMasterAfterScroll();
    const QString number = CDS_DataMaster->isEmpty() ? QString() : M("MASTERBILLID")->asString();
    // The assembly order and the web payment belong to a stored order; asked once per order shown.
    Ed_AsmBillID->setText(number.isEmpty() ? QString() : assemblyNumber(number));
    fillWebPayment(number);
}

void TFormCustOrder::DataSource1DataChange()
{
    document::TFormDocument::DataSource1DataChange();
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty() || !core::MorvaneDataMod)
        return;
    auto follow = [](QLineEdit* box, const QString& code, const std::function<QString()>& name) {
        if (box->property("code").toString() == code && box->property("known").toBool())
            return;
        box->setProperty("code", code);
        box->setProperty("known", true);
        box->setText(code.isEmpty() ? QString() : name());
    };
    const QString fr = M("FR_FLAG")->asString();
    const QString pay = M("CUSTPAY_ID")->asString();
    follow(Ed_Fr_Name, fr, [&] { return core::MorvaneDataMod->GetFrName(fr); });
    follow(Ed_CustPay_Name, pay, [&] { return core::MorvaneDataMod->GetCustPayName(pay); });
}

// --- delivery addresses ----------------------------------------------------------------------------

void TFormCustOrder::SBtnSaveFreiClick()
{
    if (!ui::confirm(QStringLiteral("確定該筆資料加入常用送貨資料?"), ui::No))
        return;
    const QString customer = M("CUST_CORP_ID")->asString();
    const QString address = M("FR_ADDRESS")->asString();
    db::Connection& c = connection();
    if (c.scalar(QStringLiteral("SELECT FIRST 1 1 FROM CUSTOMER_FREI WHERE CORP_ID = ? AND FR_ADDRESS = ?"),
                 {customer, address})
            .isValid())
        return;
    const QString now = nowStamp();
    const QString host = core::MorvaneDataMod->LocalIP();
    c.exec(QStringLiteral("INSERT INTO CUSTOMER_FREI (CORP_ID,FR_FLAG,FR_NAME,FR_ADDRESS,FR_PHONE,CHG_DATETIME,"
                          "CHG_USER,CHG_HOST,CR_DATETIME,CR_USER,CR_HOST,WUID) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
           {customer, M("FR_FLAG")->asString(), M("FR_NAME")->asString(), address, M("FR_PHONE")->asString(), now,
            core::sLoginUser_id, host, now, core::sLoginUser_id, host, M("WUID")->asString()});
}

void TFormCustOrder::SBtnLoadFreiClick()
{
    if (browsing())
        return;
    data::ClientDataSet* list = core::MorvaneDataMod->CDS_CustFrei;
    list->close();
    list->clearParams();
    list->setCommandText(QStringLiteral("select * from CUSTOMER_FREI WHERE CORP_ID = :CORP_ID"));
    list->setParam(QStringLiteral("CORP_ID"), M("CUST_CORP_ID")->asString());
    list->open();
    core::TFormSearchData* dialog = core::TFormSearchData::init(this);
    dialog->setConnection(&connection());
    if (!dialog->SHOW(core::SearchRequest::ofList(QStringLiteral("CUSTOMER_FREI"), *list, {QStringLiteral("CORP_ID")})))
        return;
    for (const char* name : {"FR_NAME", "FR_PHONE", "FR_ADDRESS"}) {
        const QVariant v = dialog->GetValue(QLatin1String(name));
        if (v.isValid())
            M(name)->setAsString(v.toString());
    }
}

// --- assembly order ----------------------------------------------------------------------------------

void TFormCustOrder::startAssemblyClick()
{
    OpenLinkedForm(QStringLiteral("TFormAsmWork"), QStringLiteral("131<組合加工>"), sMainFlag,
                   M("MASTERBILLID")->asString(), 1);
}

void TFormCustOrder::showAssemblyClick()
{
    const QString number = Ed_AsmBillID->text().trimmed();
    if (number.isEmpty())
        return;
    OpenLinkedForm(QStringLiteral("TFormAsmWork"), QStringLiteral("131<組合加工>"), sMainFlag, number, 2);
}

// --- lines -----------------------------------------------------------------------------------------

void TFormCustOrder::SBtnPutReSortClick()
{
    if (browsing())
        return;
    if (CDS_DataSub->isEditing())
        CDS_DataSub->post();
    // Fresh increasing keys in storage-place order, so the saved order is the sorted one.
    CDS_DataSub->setIndexFieldNames(QStringLiteral("PUT_ID"));
    QStringList keys;
    data::forEachRow(*CDS_DataSub, [&] { keys << QString(); });
    const QStringList fresh = document::renumberKeys(keys, QDateTime::currentDateTime());
    int i = 0;
    data::forEachRow(*CDS_DataSub, [&] {
        CDS_DataSub->edit();
        L("KEYINTIME")->setAsString(fresh.at(i++));
        CDS_DataSub->post();
    });
    CDS_DataSub->setIndexFieldNames(QStringLiteral("KEYINTIME"));
}

TALLYVO_REGISTER_FORM(TFormCustOrder);

} // namespace sales
