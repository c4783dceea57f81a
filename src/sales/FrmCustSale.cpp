/*
 * Extends the shared document form for sales, with line quantity checks, a bulk discount, a
 * consignment button and assembly orders for kit products. Marker files and the presence of a
 * separate program decide which of the extra controls and sources are offered. Saving runs in
 * steps: the before-post handler checks rights and kits, companionRows gathers the rows affected,
 * and saveCompanions replaces the assembly orders by ones made from the stored lines. Deleting
 * follows the same pattern, with the right checked first and the orders removed in
 * deleteCompanions. The flag m_withoutKitOrders carries the finding of companionRows to
 * saveCompanions.
 */
#include "sales/FrmCustSale.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/document/DocumentSave.h"
#include "core/document/FormParts.h"
#include "core/document/KitOrders.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/Process.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <utility>

namespace sales {

using document::Check;

TFormCustSale::TFormCustSale(QWidget* owner) : document::TFormDocument(owner, document::saleKind())
{
    setObjectName(QStringLiteral("FormCustSale"));
    PanelBulkDiscount = new QGroupBox(QStringLiteral("整批折扣"), TabSheetUi);
    PanelBulkDiscount->setObjectName(QStringLiteral("PanelBulkDiscount"));
    auto* grid = new QGridLayout(PanelBulkDiscount);
    auto box = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(PanelBulkDiscount);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        e->setFixedWidth(100);
        return e;
    };
    Edit_U_DIS = box("Edit_U_DIS", false);
    // The same value that SBtnBUDISClick falls back on when the text is not a number.
    Edit_U_DIS->setText(QStringLiteral("100"));
    SBtnBUDIS = new QToolButton(PanelBulkDiscount);
    SBtnBUDIS->setObjectName(QStringLiteral("SBtnBUDIS"));
    SBtnBUDIS->setText(QStringLiteral("整批折扣"));
    Ed_BeforeDis = box("Ed_BeforeDis", true);
    Ed_AfterDis = box("Ed_AfterDis", true);
    Ed_Dis = box("Ed_Dis", true);
    grid->addWidget(new QLabel(QStringLiteral("折扣%"), PanelBulkDiscount), 0, 0);
    grid->addWidget(Edit_U_DIS, 0, 1);
    grid->addWidget(SBtnBUDIS, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("折前金額"), PanelBulkDiscount), 1, 0);
    grid->addWidget(Ed_BeforeDis, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("折後金額"), PanelBulkDiscount), 2, 0);
    grid->addWidget(Ed_AfterDis, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("折扣額"), PanelBulkDiscount), 3, 0);
    grid->addWidget(Ed_Dis, 3, 1);
    // The cast relies on the page's layout being a grid; the panel takes row 1 across its first
    // two columns.
    static_cast<QGridLayout*>(TabSheetUi->layout())->addWidget(PanelBulkDiscount, 1, 0, 1, 2);
    connect(SBtnBUDIS, &QToolButton::clicked, this, ui::guard([this] { SBtnBUDISClick(); }));

    SBtnLoomcrest =
        document::formparts::toolButton("SBtnLoomcrest", QStringLiteral("寄倉待取"), DBEditSourceId->parentWidget());
    // The button joins the end of the source number's row when that row is laid out horizontally.
    if (auto* layout = qobject_cast<QHBoxLayout*>(DBEditSourceId->parentWidget()->layout()))
        layout->addWidget(SBtnLoomcrest);
    connect(SBtnLoomcrest, &QToolButton::clicked, this, ui::guard([this] { SBtnLoomcrestClick(); }));
    buildDeliveryPage(
        {QStringLiteral("送貨資料"), QStringLiteral("收貨人"), QStringLiteral("送貨地址"), QStringLiteral("收貨電話")});
}

void TFormCustSale::FormCreate()
{
    document::TFormDocument::FormCreate();
    PanelBulkDiscount->setVisible(os::markerExists(QStringLiteral("Venmarch.txt")));
}

void TFormCustSale::FormShow()
{
    document::TFormDocument::FormShow();
    // Visibility is settled before showConsignment runs, because that method returns at once for a
    // hidden button.
    SBtnLoomcrest->setVisible(os::programExists(QStringLiteral("Loomcrest")));
    showConsignment();
}

// --- workshop edition -------------------------------------------------------------------------------

namespace {

// Looks for the marker at each call; it switches both the source choices in afterOpening and the
// import itself.
bool workshop()
{
    return os::markerExists(QStringLiteral("Ostrovane"));
}

} // namespace

void TFormCustSale::afterOpening()
{
    // In the workshop edition the source choices of this document are then adjusted in
    // BILL_FLAGITEM: the 'IB' entry goes and an 'IA' entry for work quotations is present
    // afterwards. Without a main flag there is no document to attach them to.
    document::TFormDocument::afterOpening();
    if (!workshop() || sMainFlag.isEmpty())
        return;
    db::Connection& c = connection();
    c.exec(QStringLiteral("DELETE FROM BILL_FLAGITEM WHERE MAINFLAG = ? AND FLAG = 'IB'"), {sMainFlag});
    // An 'IA' entry from an earlier opening is kept, so opening the form again does not add a
    // second one.
    if (c.scalar(QStringLiteral("SELECT FIRST 1 1 FROM BILL_FLAGITEM WHERE MAINFLAG = ? AND FLAG = 'IA'"), {sMainFlag})
            .isValid())
        return;
    // The aggregate yields one row even from an empty table, so the insert works there too: a
    // highest FLAG_NO of 41 gives 42, and no rows give 1.
    c.exec(QStringLiteral("INSERT INTO BILL_FLAGITEM (FLAG_NO, MAINFLAG, FLAG, NAME, MAINTABLE, DETAILTABLE) SELECT "
                          "COALESCE(MAX(FLAG_NO), 0) + 1, ?, 'IA', ?, 'CUSTWORKQUOTE_MASTER', 'CUSTWORKQUOTE_DETAIL' "
                          "FROM BILL_FLAGITEM"),
           {sMainFlag, QStringLiteral("工程報價單")});
}

void TFormCustSale::importSourceDocument()
{
    if (!workshop()) {
        document::TFormDocument::importSourceDocument();
        return;
    }
    // The work quotation is named by SOURCE_ID. An empty number ends quietly, while a number on a
    // document that is only being browsed is refused, since the import writes to the master and
    // the lines.
    const QString number = M("SOURCE_ID")->asString().trimmed();
    if (number.isEmpty())
        return;
    if (browsing())
        refuse(QStringLiteral("請先按修改或新增程序.."));
    db::Query q(connection(), QStringLiteral("SELECT CUST_CORP_ID, V_OBJECT_NAME, PD_SERNO, B_PRICE, V_CBM FROM "
                                             "CUSTWORKQUOTE_DETAIL WHERE MASTERBILLID = ? ORDER BY KEYINTIME"));
    q.bind(0, number);
    q.open();
    // One quoted piece of work: its customer, the fields copied onto the sale line, and V_CBM as
    // the line's quantity.
    struct Row {
        QString customer;
        LineValues values;
        double qty;
    };
    // The rows are collected and the query closed before the form is touched, so no cursor stays
    // open while takeLine fills the lines. KEYINTIME decides their order.
    std::vector<Row> rows;
    while (q.next())
        rows.push_back({q.asString(0).trimmed(),
                        {{QStringLiteral("V_NAME"), q.asString(1)},
                         {QStringLiteral("PD_SERNO"), q.asString(2)},
                         {QStringLiteral("B_PRICE"), q.asFloat(3, 0)}},
                        q.asFloat(4, 0)});
    q.close();
    if (rows.empty())
        return;
    // A customer already entered is kept; otherwise the first row's customer is used, and it is in
    // place before the first line is taken.
    if (M("CUST_CORP_ID")->asString().trimmed().isEmpty() && !rows.front().customer.isEmpty())
        M("CUST_CORP_ID")->setAsString(rows.front().customer);
    // Every quoted piece of work is a line of the workshop's service product.
    for (const Row& row : rows)
        takeLine(QStringLiteral("99013"), row.qty, row.values);
}

void TFormCustSale::CDS_DataMasterAfterScroll()
{
    document::TFormDocument::CDS_DataMasterAfterScroll();
    showConsignment();
}

void TFormCustSale::afterStored()
{
    // A sale just stored has left the insert state, so the button can now become available for it.
    showConsignment();
}

// Sets the button's caption and state from the LOOMCREST row of the current sale. No row leaves
// the hand-over open for a stored sale, AGREE_YN 'N' shows it as waiting, and another value shows
// it as picked up; with a row present the button is disabled.
void TFormCustSale::showConsignment()
{
    // isVisibleTo asks whether the button would show once the form does, so this also works before
    // the form is on screen, where isVisible would be false.
    if (!SBtnLoomcrest->isVisibleTo(this))
        return;
    const bool stored =
        CDS_DataMaster->active() && !CDS_DataMaster->isEmpty() && CDS_DataMaster->state() != data::DataSetState::Insert;
    // COALESCE gives a row with a NULL AGREE_YN the value '', so an invalid result can stand for
    // "no row". Such a row therefore shows the picked-up caption.
    const QVariant agreed =
        stored ? connection().scalar(QStringLiteral("SELECT FIRST 1 COALESCE(AGREE_YN, '') FROM LOOMCREST WHERE "
                                                    "MASTERBILLID = ?"),
                                     {M("MASTERBILLID")->asString()})
               : QVariant();
    if (!agreed.isValid()) {
        SBtnLoomcrest->setText(QStringLiteral("寄倉待取"));
        SBtnLoomcrest->setEnabled(stored);
        return;
    }
    SBtnLoomcrest->setText(agreed.toString() == QLatin1String("N") ? QStringLiteral("待取中..")
                                                                   : QStringLiteral("已取貨.."));
    SBtnLoomcrest->setEnabled(false);
}

void TFormCustSale::SBtnLoomcrestClick()
{
    if (!ui::confirm(QStringLiteral("確定轉入待取單資料  ?"), ui::No))
        return;
    const QString tool = QStringLiteral("TFormLoomcrest");
    // The tool's window is found by its class name. When it is open, this click brings it forward
    // and asks it to close without handing over the sale; a further click, once it is gone, starts
    // the tool with the sale's number.
    if (os::windowExists(tool)) {
        os::raiseWindow(tool);
        os::requestClose(tool);
        return;
    }
    os::startProgram(QStringLiteral("Loomcrest"), {M("MASTERBILLID")->asString()});
}

// --- kit products ---------------------------------------------------------------------------------

void TFormCustSale::requireAssemblyRight(const QString& right)
{
    // The menu item serves twice, as the key under which the right is looked up and as the start
    // of the refusal message.
    const QString item = document::asmWorkKind().menuItem();
    if (!core::MorvaneDataMod->GetOrgPowerState(core::sLoginOrg_id, item, right))
        refuse(item + QStringLiteral("功能權限不足..!"));
}

// Walks the lines on screen and keeps those whose product has MS_YN = 'Y'. A return inside the
// callback skips that one line, not the whole walk. Store and date come from the master, so the
// kits of a sale share them.
QList<document::KitLine> TFormCustSale::kitLines()
{
    QList<document::KitLine> kits;
    data::forEachRow(*CDS_DataSub, [&] {
        const QString product = L("PROD_ID")->asString().trimmed();
        if (product.isEmpty() ||
            !connection()
                 .scalar(QStringLiteral("SELECT FIRST 1 1 FROM PRODUCT WHERE PROD_ID = ? AND MS_YN = 'Y'"), {product})
                 .isValid())
            return;
        // Given pieces have to be assembled as well, so they count: QTY 10 with GIVE_QTY 2 asks
        // for 12 kits.
        kits.append({product, M("STOCK_ID")->asString().trimmed(), M("BILL_DATE")->asString(),
                     L("QTY")->asFloat() + L("GIVE_QTY")->asFloat()});
    });
    return kits;
}

void TFormCustSale::CDS_DataMasterBeforePost()
{
    // A line still being edited is posted first, so that kitLines below sees its final values.
    if (CDS_DataSub->isEditing())
        CDS_DataSub->checkBrowseMode();
    const QList<document::KitLine> kits = kitLines();
    // Checked before the sale is numbered: the orders are made inside its save, all or nothing.
    const bool stored = CDS_DataMaster->state() != data::DataSetState::Insert;
    // Saving again deletes the orders made earlier, so the clerk needs the delete right for them.
    // A sale still being inserted is not asked about.
    if (stored &&
        !document::ordersMadeFrom(connection(), document::asmWorkKind(), sMainFlag, M("MASTERBILLID")->asString())
             .isEmpty())
        requireAssemblyRight(QStringLiteral("S_DELETE"));
    if (!kits.isEmpty()) {
        requireAssemblyRight(QStringLiteral("S_INSERT"));
        // kitRefusal answers with the reason as text; an empty text lets the save go on.
        const QString refusal = document::kitRefusal(connection(), kits);
        if (!refusal.isEmpty())
            refuse(refusal);
    }
    document::TFormDocument::CDS_DataMasterBeforePost();
}

// Runs within the save and rebuilds the assembly orders instead of updating them. The flag set by
// companionRows is read and cleared in one step, so it holds for a single save and cannot make a
// later one skip its orders.
void TFormCustSale::saveCompanions(const QString& number)
{
    // A sale without kits and without orders made before has none to remove or make, and its save
    // holds the products meanwhile.
    if (std::exchange(m_withoutKitOrders, false))
        return;
    db::Connection& c = connection();
    // Deletion comes before the test for kits, so a sale whose last kit line was removed also
    // loses its old orders.
    document::deleteOrdersMadeFrom(c, document::asmWorkKind(), sMainFlag, number);
    // Taken from the stored lines rather than from the grid, so the orders match what the save has
    // written.
    const QList<document::KitLine> kits = document::storedKitLines(c, kind(), number);
    if (kits.isEmpty())
        return;
    // The stamp is made once, so the orders of one save share the same user, machine, time and
    // currency.
    const document::KitStamp stamp{core::sLoginUser_id, core::MorvaneDataMod->LocalIP(), core::MorvaneDataMod->wuid(),
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                                   M("MONEY_ID")->asString()};
    document::makeAssemblyOrders(c, sMainFlag, number, kits, stamp);
}

// Gathers the rows touched by both halves of saveCompanions: those of the orders to be deleted and
// those the new kits will take. It has to run before saveCompanions, which relies on the flag set
// here.
void TFormCustSale::companionRows(const QString& number, document::MovedRows& moved)
{
    const QStringList orders = document::ordersMadeFrom(connection(), document::asmWorkKind(), sMainFlag, number);
    for (const QString& order : orders)
        document::addStoredRows(connection(), document::asmWorkKind(), order, moved);
    const QList<document::KitLine> kits = kitLines();
    document::addKitRows(connection(), kits, moved);
    // Read inside the save after it holds the sale's own number, so no other save of the sale
    // makes orders before its companions run.
    m_withoutKitOrders = orders.isEmpty() && kits.isEmpty();
}

// The sale makes its assembly orders inside its own save rather than through the order form.
const document::DocumentKind* TFormCustSale::kitOrderKind() const
{
    return &document::asmWorkKind();
}

void TFormCustSale::CDS_DataMasterBeforeDelete()
{
    // Deleting the sale takes its assembly orders along in deleteCompanions, so the right to
    // delete those is checked before anything is removed.
    if (!document::ordersMadeFrom(connection(), document::asmWorkKind(), sMainFlag, M("MASTERBILLID")->asString())
             .isEmpty())
        requireAssemblyRight(QStringLiteral("S_DELETE"));
    document::TFormDocument::CDS_DataMasterBeforeDelete();
}

void TFormCustSale::deleteCompanions(const QString& number)
{
    document::deleteOrdersMadeFrom(connection(), document::asmWorkKind(), sMainFlag, number);
}

// Compares the line's quantity with the stock on hand and then with the store's safety quantity
// before the shared checks run. The settings decide how strict each comparison is: a result of
// Refuse stops the post, while another result short of Pass shows the warning and lets the line
// through.
void TFormCustSale::CDS_DataSubBeforePost()
{
    const document::DocumentSettings s = settings();
    const std::vector<data::Field*>& f = m_postChecks.of(*CDS_DataSub);
    // The entries follow the order of m_postChecks, QTY then NOW_QTY; an entry that is null falls
    // back on a lookup by name.
    const double qty = (f[0] ? f[0] : L("QTY"))->asFloat();
    const Check onHand = document::quantityCheck(qty, (f[1] ? f[1] : L("NOW_QTY"))->asFloat(), s.lowerNowQty);
    if (onHand != Check::Pass) {
        ui::showWarning(QStringLiteral("出貨量大於現有數量..!"));
        // The user has already seen the warning, so the post is ended by an exception meant to
        // show no further message.
        if (onHand == Check::Refuse)
            throw platform::SilentAbort();
    }
    // The safety quantity costs a query for each line posted, so it is read just for the two
    // settings that use it.
    if (s.lowerSafeQty == 1 || s.lowerSafeQty == 2) {
        // A store row with a NULL SAFE_QTY counts as 0 and is compared, unlike a missing row,
        // which gives an invalid result.
        const QVariant safe = connection().scalar(
            QStringLiteral("SELECT CASE WHEN SAFE_QTY IS NULL THEN 0 ELSE SAFE_QTY END AS SAFE_QTY FROM STORE_QTY "
                           "WHERE PROD_ID = ? AND STOCK_ID = ?"),
            {L("PROD_ID")->asString(), L("STOCK_ID")->asString()});
        // Without a row of the store nothing is compared.
        if (safe.isValid()) {
            const Check check = document::quantityCheck(qty, safe.toDouble(), s.lowerSafeQty);
            if (check != Check::Pass) {
                ui::showWarning(QStringLiteral("出貨量大於安全數量..!"));
                if (check == Check::Refuse)
                    throw platform::SilentAbort();
            }
        }
    }
    document::TFormDocument::CDS_DataSubBeforePost();
}

// Writes the typed percent into U_DIS of each line whose product is priced in CNY and shows the
// total before, the total after and their difference. Lines in another currency are left alone and
// stay out of all three figures.
void TFormCustSale::SBtnBUDISClick()
{
    if (browsing()) {
        ui::showWarning(QStringLiteral("單據請按修改或新增..!"));
        return;
    }
    bool ok = false;
    double percent = Edit_U_DIS->text().trimmed().toDouble(&ok);
    // Text that is not a number, an empty box included, counts as 100.
    if (!ok)
        percent = 100;
    double before = 0;
    double after = 0;
    data::forEachRow(*CDS_DataSub, [&] {
        const QVariant money = connection().scalar(QStringLiteral("SELECT MONEY_ID FROM PRODUCT WHERE PROD_ID = ?"),
                                                   {L("PROD_ID")->asString()});
        if (money.toString() != QLatin1String("CNY"))
            return;
        // AMT is read before the edit and again after the post, so the order of these steps
        // matters. Amounts of 200 and 300 that become 180 and 270 show 500.00, 450.00 and 50.00.
        before += L("AMT")->asFloat();
        CDS_DataSub->edit();
        L("U_DIS")->setAsFloat(percent);
        // Each line is posted on its own, so it passes through the quantity checks of
        // CDS_DataSubBeforePost again.
        CDS_DataSub->post();
        after += L("AMT")->asFloat();
    });
    Ed_BeforeDis->setText(QString::number(before, 'f', 2));
    Ed_AfterDis->setText(QString::number(after, 'f', 2));
    Ed_Dis->setText(QString::number(before - after, 'f', 2));
}

TALLYVO_REGISTER_FORM(TFormCustSale);

} // namespace sales
