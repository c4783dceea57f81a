/*
 * Extends the document form for customer orders with a delivery page, a page linking to the
 * assembly order, a page for web orders and a button that sorts lines by storage place. The
 * constructor builds all the controls once. After that, scrolling to another order looks up its
 * assembly number and web payment, while changes to the master record refresh the names beside the
 * delivery and payment codes. The assembly buttons hand over to another form, and sorting rewrites
 * the line keys so that the new order is stored with the lines.
 */
#include "sales/FrmCustOrder.h"
#include "core/document/FormParts.h"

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

// The pages are built whether or not they are shown later, so the scroll and change handlers can
// use their controls without checking for null.
TFormCustOrder::TFormCustOrder(QWidget* owner) : document::TFormDocument(owner, document::orderKind())
{
    setObjectName(QStringLiteral("FormCustOrder"));
    // An order holds no invoice and takes no payment.
    documentPages->setPageVisible(TabSheetInvoice, false);
    documentPages->setPageVisible(TabSheetAccount, false);
    buildDeliveryPage(
        {QStringLiteral("送貨資料"), QStringLiteral("收貨人"), QStringLiteral("送貨地址"), QStringLiteral("收貨電話")});
    buildAssemblyPage();
    buildWebPage();
    SBtnPutReSort = document::formparts::toolButton("SBtnPutReSort", QStringLiteral("儲位排序"), TabSheetLines);
    SBtnPutReSort->setToolTip(QStringLiteral("依儲位排序"));
    SBtnPutReSort->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Inserting at count - 1 puts the button before the layout's last item, which stays at the
    // end.
    LineButtons->insertWidget(LineButtons->count() - 1, SBtnPutReSort);
    connect(SBtnPutReSort, &QToolButton::clicked, this, ui::guard([this] { SBtnPutReSortClick(); }));
}

void TFormCustOrder::buildAssemblyPage()
{
    productionPage = documentPages->addPage(QStringLiteral("TabSheet9"), QStringLiteral("生產關聯"));
    auto* grid = new QGridLayout(productionPage);
    // Column 4 and row 1 hold no control; they take up the spare space and keep the controls
    // together at the top left.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(1, 1);
    Ed_AsmBillID = document::formparts::readOnlyBox("Ed_AsmBillID", 150, productionPage);
    Ed_AsmBillID->setCursor(Qt::PointingHandCursor);
    startAssemblyButton =
        document::formparts::toolButton("SpeedButton11", QStringLiteral("組合加工拋轉"), productionPage);
    showAssemblyButton =
        document::formparts::toolButton("SpeedButton13", QStringLiteral("組合加工開啟"), productionPage);
    grid->addWidget(document::formparts::label(QStringLiteral("組合單號"), productionPage), 0, 0);
    grid->addWidget(Ed_AsmBillID, 0, 1);
    grid->addWidget(startAssemblyButton, 0, 2);
    grid->addWidget(showAssemblyButton, 0, 3);
    connect(startAssemblyButton, &QToolButton::clicked, this, ui::guard([this] { startAssemblyClick(); }));
    connect(showAssemblyButton, &QToolButton::clicked, this, ui::guard([this] { showAssemblyClick(); }));
}

void TFormCustOrder::buildWebPage()
{
    webOrderPage = documentPages->addPage(QStringLiteral("TabSheet10"), QStringLiteral("網訂資訊"));
    auto* grid = new QGridLayout(webOrderPage);
    grid->setColumnStretch(3, 1);
    // Both combos on this page are made here, so they share width and drop-down behaviour. The
    // same list serves as the look-up source and as the data set read before the first drop-down.
    auto combo = [this](const char* name, const char* field, data::ClientDataSet* list, const char* key,
                        const char* nameColumn) {
        // These lists drop down as the clerk types and are read once.
        auto* c = lookupCombo(webOrderPage, name, field, list, key, nameColumn);
        c->setFixedWidth(100);
        c->setAutoDropDown(true);
        c->readListBeforeDropDown(list, widgets::LookupCombo::ListRead::Once);
        return c;
    };
    wwDBLookupFr_Flag = combo("wwDBLookupFr_Flag", "FR_FLAG", core::MorvaneDataMod->CDS_FRITEM, "FR_ID", "FR_NAME");
    Ed_Fr_Name = document::formparts::readOnlyBox("Ed_Fr_Name", 160, webOrderPage);
    wwDBLookupCustPay =
        combo("wwDBLookupCustPay", "CUSTPAY_ID", core::MorvaneDataMod->CDS_CustPayItem, "CUSTPAY_ID", "CUSTPAY_NAME");
    Ed_CustPay_Name = document::formparts::readOnlyBox("Ed_CustPay_Name", 160, webOrderPage);
    ListBoxPayed = new QListWidget(webOrderPage);
    ListBoxPayed->setObjectName(QStringLiteral("ListBoxPayed"));
    grid->addWidget(document::formparts::label(QStringLiteral("送貨方式"), webOrderPage), 0, 0);
    grid->addWidget(wwDBLookupFr_Flag, 0, 1);
    grid->addWidget(Ed_Fr_Name, 0, 2);
    grid->addWidget(document::formparts::label(QStringLiteral("付款方式"), webOrderPage), 1, 0);
    grid->addWidget(wwDBLookupCustPay, 1, 1);
    grid->addWidget(Ed_CustPay_Name, 1, 2);
    // The payment list spans three rows, though only two hold combos, and the stretching column 3
    // keeps it apart from them.
    grid->addWidget(ListBoxPayed, 0, 4, 3, 1);
}

void TFormCustOrder::FormShow()
{
    document::TFormDocument::FormShow();
    // The web page appears only where the marker file exists. This is tested at each showing of
    // the form, after the base class has done its own work.
    documentPages->setPageVisible(webOrderPage, os::markerExists(QStringLiteral("Venmarch.txt")));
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

// The list gets six entries in either case: with no stored row the labels stand alone, so the page
// keeps its shape. Only the first row found is read.
void TFormCustOrder::fillWebPayment(const QString& order)
{
    ListBoxPayed->clear();
    db::Query q(connection(), QStringLiteral("SELECT LAST5, PAY_TIME, PAY_AMT, BANK_ID, CON_MAN, CON_PHONE FROM "
                                             "CUSTORDER_MASTER2 WHERE MASTERBILLID = ?"));
    q.bind(0, order);
    q.open();
    const bool found = q.next();
    // The labels pair with the SELECT's columns by index, so the first label goes with LAST5 and
    // the last with CON_PHONE. Changing one list means changing the other, and the loop's 6 as
    // well.
    static const char* const labels[] = {"帳號末碼:", "匯款日期:", "匯款金額:", "銀行代碼:", "聯絡姓名:", "聯絡電話:"};
    for (int i = 0; i < 6; ++i)
        ListBoxPayed->addItem(QString::fromUtf8(labels[i]) + (found ? q.asString(i) : QString()));
}

void TFormCustOrder::CDS_DataMasterAfterScroll()
{
    document::TFormDocument::CDS_DataMasterAfterScroll();
    // With no record there is no field value to read, so an empty number stands for no order and
    // clears the assembly box without a query.
    const QString number = CDS_DataMaster->isEmpty() ? QString() : M("MASTERBILLID")->asString();
    // The assembly order and the web payment belong to a stored order; asked once per order shown.
    Ed_AsmBillID->setText(number.isEmpty() ? QString() : assemblyNumber(number));
    fillWebPayment(number);
}

// Keeps the two name boxes in step with their codes. It may be called for changes that touch
// neither code, so the names are looked up only when a code differs from the one last shown.
void TFormCustOrder::masterChanged()
{
    document::TFormDocument::masterChanged();
    // Without an open, filled master or the shared data module there is nothing to read a code or
    // a name from, and the boxes stay as they are.
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty() || !core::MorvaneDataMod)
        return;
    // Each box remembers the code it shows in its own properties. The separate "known" mark is
    // needed because an unset code reads as an empty string and would otherwise match a genuinely
    // empty code on the first call.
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

// --- assembly order ----------------------------------------------------------------------------------

void TFormCustOrder::startAssemblyClick()
{
    // Starting passes the order's own number with 1 as the last argument; showing passes the
    // assembly order's number with 2.
    OpenLinkedForm(QStringLiteral("TFormAsmWork"), QStringLiteral("131<組合加工>"), sMainFlag,
                   M("MASTERBILLID")->asString(), 1);
}

void TFormCustOrder::showAssemblyClick()
{
    // The number comes from the box filled when the order was scrolled to; an empty box means no
    // assembly order was found, so nothing opens.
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
    // A line still being edited is posted first, so that it is sorted by the values just entered.
    if (CDS_DataSub->isEditing())
        CDS_DataSub->post();
    // Fresh increasing keys in storage-place order, so the saved order is the sorted one.
    CDS_DataSub->setIndexFieldNames(QStringLiteral("PUT_ID"));
    // One empty entry per line tells renumberKeys how many keys to make; an order without lines
    // gives an empty list, and the second walk does nothing.
    QStringList keys;
    data::forEachRow(*CDS_DataSub, [&] { keys << QString(); });
    const QStringList fresh = document::renumberKeys(keys, QDateTime::currentDateTime());
    int i = 0;
    // The walk still follows PUT_ID, so writing KEYINTIME does not move the current line. Lines at
    // places C, A and B get the third, first and second key, and i stays in step with the walk.
    data::forEachRow(*CDS_DataSub, [&] {
        CDS_DataSub->edit();
        L("KEYINTIME")->setAsString(fresh.at(i++));
        CDS_DataSub->post();
    });
    // Returning to the KEYINTIME index shows the lines by their new keys, which is now the
    // storage-place order.
    CDS_DataSub->setIndexFieldNames(QStringLiteral("KEYINTIME"));
}

TALLYVO_REGISTER_FORM(TFormCustOrder);

} // namespace sales
