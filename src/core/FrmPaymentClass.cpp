#include "core/FrmPaymentClass.h"

#include "core/PickerList.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/DataGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace core {

TFormPaymentClass::TFormPaymentClass(db::Connection& connection, QWidget* owner) : ui::Form(owner, ui::FormKind::Modal)
{
    setObjectName(QStringLiteral("FormPaymentClass"));
    setCaption(QStringLiteral("付款條件"));
    setEnterEscNavigation(false);
    resize(600, 420);

    DSP_Payment = new data::Provider(&connection, this);
    DSP_Payment->setSql(QStringLiteral("select * from  PAYMENT_CLASS order by PAYMENT_CLASSID"));
    // Codes are whatever the user types, duplicates included: change one row at a time.
    DSP_Payment->setFirstMatchOnly(true);
    CDS_Payment = new data::ClientDataSet(this);
    CDS_Payment->setObjectName(QStringLiteral("CDS_Payment"));
    CDS_Payment->setProvider(DSP_Payment);
    DS_Payment = new data::DataSource(this);
    DS_Payment->setDataSet(CDS_Payment);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto button = [this](const QString& name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        return b;
    };
    SBtnClear = button(QStringLiteral("SBtnClear"), QStringLiteral("清除"), QStringLiteral("清除備註欄"));
    SBtnTake = button(QStringLiteral("SBtnTake"), QStringLiteral("取回"), QStringLiteral("取回備註欄"));
    SBtnNew = button(QStringLiteral("SBtnNew"), QStringLiteral("新增"), QStringLiteral("新增付款條件"));
    SBtnDelete = button(QStringLiteral("SBtnDelete"), QStringLiteral("刪除"), QStringLiteral("刪除付款條件"));
    DBGrid1 = new widgets::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setToolTip(QStringLiteral("直接輸入內容後按Enter 或 Tab 直接存檔"));
    DBGrid1->setDataSource(DS_Payment);
    DBGrid1->setColumns({{QStringLiteral("PAYMENT_CLASSID"), QStringLiteral("代號"), 135},
                         {QStringLiteral("PAYMENT_CLASSNAME"), QStringLiteral("付款條件"), 402}});
    Label1 = new QLabel(QStringLiteral("雙擊滑鼠帶出內容到上方文字編輯區"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    auto* top = new QHBoxLayout;
    top->addWidget(Edit1, 1);
    top->addWidget(SBtnClear);
    top->addWidget(SBtnTake);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(SBtnNew);
    listButtons->addWidget(SBtnDelete);
    listButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(listButtons);
    layout->addWidget(Label1);

    keepListInPlace(*DBGrid1, *CDS_Payment);
    connect(SBtnClear, &QToolButton::clicked, Edit1, &QLineEdit::clear);
    connect(SBtnTake, &QToolButton::clicked, this, &QDialog::accept);
    connect(SBtnNew, &QToolButton::clicked, this, ui::guard([this] { appendInPlace(*DBGrid1, *CDS_Payment); }));
    connect(SBtnDelete, &QToolButton::clicked, this, ui::guard([this] { SBtnDeleteClick(); }));
    connect(DBGrid1, &widgets::DataGrid::dblClicked, this, [this] { DBGrid1DblClick(); });
}

TFormPaymentClass* TFormPaymentClass::init(db::Connection& connection, QWidget* owner)
{
    FormPaymentClass = ui::makeForm<TFormPaymentClass>(connection, owner);
    return FormPaymentClass;
}

bool TFormPaymentClass::Show()
{
    setResult(QDialog::Rejected);
    CDS_Payment->close();
    CDS_Payment->open();
    Edit1->clear();
    return ui::execModal(this) == QDialog::Accepted;
}

QString TFormPaymentClass::GetMemo() const
{
    return Edit1->text();
}

void TFormPaymentClass::DBGrid1DblClick()
{
    const QString code =
        CDS_Payment->active() ? CDS_Payment->fieldByName(QStringLiteral("PAYMENT_CLASSID"))->asString() : QString();
    if (!code.isEmpty())
        Edit1->setText(code);
}

void TFormPaymentClass::SBtnDeleteClick()
{
    if (CDS_Payment->isEmpty() || !ui::confirm(QStringLiteral("確定刪除該筆摘要備註資料  ?")))
        return;
    CDS_Payment->deleteRecord();
}

} // namespace core
