/*
 * Turns the shared document form into the quotation screen. The constructor hides header cells and
 * pages, then adds a validity period, a bank account picker with two read-only boxes beside it, a
 * works name and two line-move actions. FormCreate shows or hides the works name by a marker file.
 * The bound controls write to the master row through masterSource, and masterChanged follows that
 * row and looks up the account number and bank name again when its ACNT_ID differs.
 */
#include "sales/FrmCustQuote.h"
#include "core/document/FormParts.h"

#include "core/MorvaneDataMod.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QAction>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace sales {

TFormCustQuote::TFormCustQuote(QWidget* owner) : document::TFormDocument(owner, document::quoteKind())
{
    setObjectName(QStringLiteral("FormCustQuote"));
    // A quotation imports nothing, keeps no store, invoice or payment.
    hideHeaderCells({{0, 4}, {0, 5}, {2, 0}, {2, 1}});
    documentPages->setPageVisible(TabSheetInvoice, false);
    documentPages->setPageVisible(TabSheetAccount, false);
    // Climbs two levels from the date box to the widget that parents the controls added below, so
    // this depends on how the frame nests that box.
    QWidget* header = DBEditBillDate->parentWidget()->parentWidget();

    auto readOnly = [header](const char* name, int width) {
        return document::formparts::readOnlyBox(name, width, header);
    };
    auto label = [header](const QString& text) { return document::formparts::label(text, header); };
    auto row = [header](std::initializer_list<QWidget*> widgets) { return document::formparts::row(header, widgets); };

    addValidityPeriod(QStringLiteral("有效日期"));
    bankAccountBox = new widgets::LookupCombo(header);
    bankAccountBox->setObjectName(QStringLiteral("wwDBLookupCombo5"));
    bankAccountBox->setDataSource(masterSource);
    bankAccountBox->setDataField(QStringLiteral("ACNT_ID"));
    auto* accounts = new data::DataSource(this);
    accounts->setDataSet(core::MorvaneDataMod->CDS_BankAccount);
    bankAccountBox->setLookup(accounts, QStringLiteral("ACNT_ID"),
                              {{QStringLiteral("ACNT_ID"), QStringLiteral("帳戶代號"), 10},
                               {QStringLiteral("ACNT_NAME"), QStringLiteral("帳戶名稱"), 20},
                               {QStringLiteral("ACNT_NO"), QStringLiteral("帳號"), 16},
                               {QStringLiteral("BANK_ID"), QStringLiteral("銀行代號"), 8},
                               {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱"), 20}});
    bankAccountBox->setAutoDropDown(false);
    bankAccountBox->setFixedWidth(100);
    // The accounts are read at each drop-down, so one added while the form is open can still be
    // picked.
    bankAccountBox->readListBeforeDropDown(core::MorvaneDataMod->CDS_BankAccount,
                                           widgets::LookupCombo::ListRead::EachDropDown);
    Ed_ACNT_NO = readOnly("Ed_ACNT_NO", 130);
    Ed_BANK_NAME = readOnly("Ed_BANK_NAME", 130);
    worksNameLabel = label(QStringLiteral("工程名稱"));
    worksNameLabel->setObjectName(QStringLiteral("Label17"));
    worksNameBox = new widgets::DBEdit(header);
    worksNameBox->setObjectName(QStringLiteral("DBEdit21"));
    worksNameBox->setDataSource(masterSource);
    worksNameBox->setDataField(QStringLiteral("FR_NAME"));
    worksNameBox->setFixedWidth(260);

    HeaderLayout->addWidget(label(QStringLiteral("付款帳戶")), 4, 0);
    HeaderLayout->addWidget(row({bankAccountBox, Ed_ACNT_NO, Ed_BANK_NAME}), 4, 1, 1, 3);
    HeaderLayout->addWidget(worksNameLabel, 3, 4);
    HeaderLayout->addWidget(worksNameBox, 3, 5);

    moveLineUpAction = new QAction(QStringLiteral("上移"), linesGrid);
    moveLineUpAction->setObjectName(QStringLiteral("MenuItem5"));
    moveLineDownAction = new QAction(QStringLiteral("下移"), linesGrid);
    moveLineDownAction->setObjectName(QStringLiteral("MenuItem6"));
    // With this policy Qt builds the grid's right-click menu from the actions added to it, so no
    // menu object is needed.
    linesGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    linesGrid->addAction(moveLineUpAction);
    linesGrid->addAction(moveLineDownAction);
    connect(moveLineUpAction, &QAction::triggered, this, ui::guard([this] { moveLine(-1); }));
    connect(moveLineDownAction, &QAction::triggered, this, ui::guard([this] { moveLine(1); }));
}

void TFormCustQuote::FormCreate()
{
    document::TFormDocument::FormCreate();
    // Label and box follow the same marker, so a caption is not left without its field.
    const bool works = os::markerExists(QStringLiteral("engine.txt"));
    worksNameLabel->setVisible(works);
    worksNameBox->setVisible(works);
}

void TFormCustQuote::masterChanged()
{
    document::TFormDocument::masterChanged();
    // M() reads the current master row, so there must be one before ACNT_ID is fetched.
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty())
        return;
    const QString account = M("ACNT_ID")->asString();
    // Asked again only when the account changes, not at every keystroke of the header.
    if (Ed_ACNT_NO->property("account").toString() == account && Ed_ACNT_NO->property("known").toBool())
        return;
    // The account shown is remembered on the box itself. "known" tells a first run from an empty
    // account: an unset "account" property also reads as "", so without the flag a first quotation
    // with no account would count as already looked up.
    Ed_ACNT_NO->setProperty("account", account);
    Ed_ACNT_NO->setProperty("known", true);
    db::Query q(connection(), QStringLiteral("SELECT ACNT_NO, BANK_NAME FROM BANK_ACCOUNT WHERE ACNT_ID = ?"));
    q.bind(0, account);
    q.open();
    // An account that is not in BANK_ACCOUNT empties both boxes, so they do not go on showing the
    // previous one.
    const bool found = q.next();
    Ed_ACNT_NO->setText(found ? q.asString(0) : QString());
    Ed_BANK_NAME->setText(found ? q.asString(1) : QString());
}

void TFormCustQuote::CDS_DataSubBeforeChange()
{
    // Lines may change once the document is being modified or added; while it is browsed the
    // change is refused with a hint to press one of those buttons first.
    if (browsing())
        refuse(QStringLiteral("請先按修改或新增..!"));
}

TALLYVO_REGISTER_FORM(TFormCustQuote);

} // namespace sales
