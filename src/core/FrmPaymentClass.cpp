/*
 * Runs a modal picker over the PAYMENT_CLASS table, whose rows can also be added and deleted from
 * the same dialog. Rows flow from DSP_Payment through CDS_Payment and DS_Payment into the grid. A
 * double-click copies the current row's code into the edit box, the take button accepts the
 * dialog, and GetMemo() returns the box's text. The box, not the grid's current row, is therefore
 * what the caller receives.
 */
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

    // The provider gets the connection by address and each Show() reads through it again, so the
    // connection has to live as long as the form is in use.
    DSP_Payment = new data::Provider(&connection, this);
    DSP_Payment->setSql(QStringLiteral("select * from  PAYMENT_CLASS order by PAYMENT_CLASSID"));
    // Codes are whatever the user types, duplicates included: change one row at a time.
    DSP_Payment->setFirstMatchOnly(true);
    CDS_Payment = new data::ClientDataSet(this);
    CDS_Payment->setObjectName(QStringLiteral("CDS_Payment"));
    CDS_Payment->setProvider(DSP_Payment);
    DS_Payment = new data::DataSource(this);
    DS_Payment->setDataSet(CDS_Payment);

    codeEdit = new QLineEdit(this);
    codeEdit->setObjectName(QStringLiteral("Edit1"));
    // Each button is parented to the form, which deletes it; the caller only keeps the pointer.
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
    termsGrid = new widgets::DataGrid(this);
    termsGrid->setObjectName(QStringLiteral("DBGrid1"));
    termsGrid->setToolTip(QStringLiteral("直接輸入內容後按Enter 或 Tab 直接存檔"));
    termsGrid->setDataSource(DS_Payment);
    termsGrid->setColumns({{QStringLiteral("PAYMENT_CLASSID"), QStringLiteral("代號"), 135},
                           {QStringLiteral("PAYMENT_CLASSNAME"), QStringLiteral("付款條件"), 402}});
    hintLabel = new QLabel(QStringLiteral("雙擊滑鼠帶出內容到上方文字編輯區"), this);
    hintLabel->setObjectName(QStringLiteral("Label1"));

    auto* top = new QHBoxLayout;
    top->addWidget(codeEdit, 1);
    top->addWidget(SBtnClear);
    top->addWidget(SBtnTake);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(SBtnNew);
    listButtons->addWidget(SBtnDelete);
    listButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(termsGrid, 1);
    layout->addLayout(listButtons);
    layout->addWidget(hintLabel);

    keepListInPlace(*termsGrid, *CDS_Payment);
    connect(SBtnClear, &QToolButton::clicked, codeEdit, &QLineEdit::clear);
    // Accepts whatever the box holds, even nothing, so Show() can return true while GetMemo() is
    // empty.
    connect(SBtnTake, &QToolButton::clicked, this, &QDialog::accept);
    connect(SBtnNew, &QToolButton::clicked, this, ui::guard([this] { appendInPlace(*termsGrid, *CDS_Payment); }));
    connect(SBtnDelete, &QToolButton::clicked, this, ui::guard([this] { SBtnDeleteClick(); }));
    // The double-click only fills the box and leaves the dialog open; the user still has to press
    // the take button.
    connect(termsGrid, &widgets::DataGrid::dblClicked, this, [this] { takeCode(); });
}

TFormPaymentClass* TFormPaymentClass::init(db::Connection& connection, QWidget* owner)
{
    // FormPaymentClass is a QPointer, so it turns null by itself once the dialog is destroyed.
    FormPaymentClass = ui::makeForm<TFormPaymentClass>(connection, owner);
    return FormPaymentClass;
}

bool TFormPaymentClass::Show()
{
    setResult(QDialog::Rejected);
    // Closing before opening makes the data set read the table afresh, since the same form can be
    // shown many times. The box is emptied too, so a code from an earlier showing cannot be
    // returned as this one's.
    CDS_Payment->close();
    CDS_Payment->open();
    codeEdit->clear();
    return ui::execModal(this) == QDialog::Accepted;
}

QString TFormPaymentClass::GetMemo() const
{
    // The text is returned as it stands, untrimmed and not looked up in the list, so a code typed
    // by hand comes back as well.
    return codeEdit->text();
}

void TFormPaymentClass::takeCode()
{
    // The field is read only while the data set is open; a closed one counts as an empty code.
    const QString code =
        CDS_Payment->active() ? CDS_Payment->fieldByName(QStringLiteral("PAYMENT_CLASSID"))->asString() : QString();
    // A row without a code leaves the box alone: with "A1" in it, double-clicking such a row keeps
    // "A1".
    if (!code.isEmpty())
        codeEdit->setText(code);
}

void TFormPaymentClass::SBtnDeleteClick()
{
    // The empty check comes first, so with no rows the question is never asked and deleteRecord()
    // is not reached.
    if (CDS_Payment->isEmpty() || !ui::confirm(QStringLiteral("確定刪除該筆摘要備註資料  ?")))
        return;
    CDS_Payment->deleteRecord();
}

} // namespace core
