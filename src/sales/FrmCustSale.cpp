#include "sales/FrmCustSale.h"

#include "core/Globals.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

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
    static_cast<QGridLayout*>(TabSheetUi->layout())->addWidget(PanelBulkDiscount, 1, 0, 1, 2);
    connect(SBtnBUDIS, &QToolButton::clicked, this, ui::guard([this] { SBtnBUDISClick(); }));
}

void TFormCustSale::FormCreate()
{
    document::TFormDocument::FormCreate();
    PanelBulkDiscount->setVisible(os::markerExists(QStringLiteral("Venmarch.txt")));
}

void TFormCustSale::CDS_DataSubBeforePost()
{
    const document::DocumentSettings s = settings();
    const double qty = L("QTY")->asFloat();
    const Check onHand = document::quantityCheck(qty, L("NOW_QTY")->asFloat(), s.lowerNowQty);
    if (onHand != Check::Pass) {
        ui::showWarning(QStringLiteral("出貨量大於現有數量..!"));
        if (onHand == Check::Refuse)
            throw platform::SilentAbort();
    }
    if (s.lowerSafeQty == 1 || s.lowerSafeQty == 2) {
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

void TFormCustSale::SBtnBUDISClick()
{
    if (browsing()) {
        ui::showWarning(QStringLiteral("單據請按修改或新增..!"));
        return;
    }
    bool ok = false;
    double percent = Edit_U_DIS->text().trimmed().toDouble(&ok);
    if (!ok)
        percent = 100;
    double before = 0;
    double after = 0;
    data::forEachRow(*CDS_DataSub, [&] {
        const QVariant money = connection().scalar(QStringLiteral("SELECT MONEY_ID FROM PRODUCT WHERE PROD_ID = ?"),
                                                   {L("PROD_ID")->asString()});
        if (money.toString() != QLatin1String("CNY"))
            return;
        before += L("AMT")->asFloat();
        CDS_DataSub->edit();
        L("U_DIS")->setAsFloat(percent);
        CDS_DataSub->post();
        after += L("AMT")->asFloat();
    });
    Ed_BeforeDis->setText(QString::number(before, 'f', 2));
    Ed_AfterDis->setText(QString::number(after, 'f', 2));
    Ed_Dis->setText(QString::number(before - after, 'f', 2));
}

TALLYVO_REGISTER_FORM(TFormCustSale);

} // namespace sales
