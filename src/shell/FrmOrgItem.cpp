/*
 * Maintains the list of roles on top of a general data form, whose hooks are overridden to guard
 * each step. Edits pass through the data set: the code is checked when entered, a blank code is
 * refused before posting, and each post is sent on to the database at once. Deleting takes another
 * path, with its own statements run before the row leaves the set. A hook that refuses a step
 * shows its message and then throws SilentAbort, which stops the step. The two rights windows are
 * opened for the current role through one shared template.
 */
#include "shell/FrmOrgItem.h"

#include "core/MorvaneDataMod.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "shell/EditRows.h"
#include "shell/FrmOrgPower.h"
#include "shell/FrmOrgPowerReport.h"
#include "shell/UserRoleRules.h"

#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

namespace shell {

namespace {

// The columns handed to setBrowseTable for the role table. WUID is among them although the grid
// set up in the constructor does not show it.
const QStringList kColumns =
    QString::fromLatin1("ORG_ID,ORG_NAME,CHG_DATETIME,CHG_USER,CHG_HOST,CR_DATETIME,CR_USER,CR_HOST,WUID")
        .split(QLatin1Char(','));

// Shared by the role checks and the delete below. The data module must exist before any of them
// runs, as it is not tested here.
db::Connection& connection()
{
    return core::MorvaneDataMod->connection;
}

} // namespace

TFormOrgItem::TFormOrgItem(QWidget* owner) : core::TFormDataClass(owner)
{
    setObjectName(QStringLiteral("FormOrgItem"));
    setBrowseTable({QStringLiteral("ORG_ITEM"), kColumns, QStringLiteral("ORG_ID")});
    // Deletes go out as their own statements; the set only drops the row.
    CDS_DataMaster->setLogDeletes(false);
    // This hook is assigned as a callback, unlike the overridden ones, so CDS_DataMasterAfterPost
    // runs only because of this line.
    CDS_DataMaster->afterPost = [this](data::ClientDataSet&) { CDS_DataMasterAfterPost(); };

    auto* grid = new QGridLayout(editPanel);
    auto bound = [this](const char* name, const char* field) {
        auto* e = new widgets::DBEdit(editPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(masterSource);
        e->setDataField(QString::fromLatin1(field));
        return e;
    };
    codeBox = bound("DBEdit1", "ORG_ID");
    nameBox = bound("DBEdit2", "ORG_NAME");
    addEditRow(grid, 0, 0, QStringLiteral("層級代號"), codeBox);
    addEditRow(grid, 1, 0, QStringLiteral("層級名稱"), nameBox);
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QToolButton(editPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(QStringLiteral("權限設定"));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        return b;
    };
    functionRightsButton = button("SpeedButton3", QStringLiteral("功能權限"));
    reportRightsButton = button("SpeedButton4", QStringLiteral("報表權限"));
    grid->addWidget(functionRightsButton, 2, 1, Qt::AlignLeft);
    grid->addWidget(reportRightsButton, 3, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    connect(functionRightsButton, &QToolButton::clicked, this, ui::guard([this] { functionRightsClick(); }));
    connect(reportRightsButton, &QToolButton::clicked, this, ui::guard([this] { reportRightsClick(); }));

    browseGrid->setColumns({
        {QStringLiteral("ORG_ID"), QStringLiteral("層級代號"), 90},
        {QStringLiteral("ORG_NAME"), QStringLiteral("層級名稱"), 200},
        {QStringLiteral("CR_DATETIME"), ui::text::createdAt, 140},
        {QStringLiteral("CR_USER"), ui::text::createdBy, 80},
        {QStringLiteral("CR_HOST"), ui::text::createdFrom, 110},
        {QStringLiteral("CHG_DATETIME"), ui::text::changedAt, 140},
        {QStringLiteral("CHG_USER"), ui::text::changedBy, 80},
        {QStringLiteral("CHG_HOST"), ui::text::changedFrom, 110},
    });
}

void TFormOrgItem::FormCreate()
{
    core::TFormDataClass::FormCreate();
    openBrowseList({}, {}, QStringLiteral("ORG_ID"));
}

// Attaches the code check to the field after each opening of the set. findField may return null
// when the column is not in the set, and then no check is attached.
void TFormOrgItem::CDS_DataMasterAfterOpen()
{
    core::TFormDataClass::CDS_DataMasterAfterOpen();
    if (data::Field* f = CDS_DataMaster->findField(QStringLiteral("ORG_ID")))
        f->onValidate = [this](data::Field&) { CDS_DataMasterORG_IDValidate(); };
}

// Sends the posted row on immediately, so posted changes do not pile up in the set.
void TFormOrgItem::CDS_DataMasterAfterPost()
{
    CDS_DataMaster->applyUpdates(0);
}

// Looks the entered code up among the roles. If a name comes back the code is taken, and the
// warning tells the user which role has it.
void TFormOrgItem::CDS_DataMasterORG_IDValidate()
{
    const QString code = CDS_DataMaster->fieldByName(QStringLiteral("ORG_ID"))->asString();
    if (const auto name = roleNameOf(connection(), code)) {
        ui::showWarning(codeTakenMessage(code, *name));
        throw platform::SilentAbort();
    }
}

// Entry validation does not refuse a blank code, so it is caught here, before the row can be
// posted. The focus goes to the code box first, so the user is back in it once the message is
// closed.
void TFormOrgItem::CDS_DataMasterBeforePost()
{
    core::TFormDataClass::CDS_DataMasterBeforePost();
    if (CDS_DataMaster->fieldByName(QStringLiteral("ORG_ID"))->asString().isEmpty()) {
        CDS_DataMaster->fieldByName(QStringLiteral("ORG_ID"))->focusControl();
        ui::showWarning(QStringLiteral("編號不可空白"));
        throw platform::SilentAbort();
    }
}

// The lock set here stays on the box until something sets it again. That is why newPressed and
// SBtnCopyClick both lift it before a new code is typed.
void TFormOrgItem::CDS_DataMasterBeforeEdit()
{
    core::TFormDataClass::CDS_DataMasterBeforeEdit();
    // A role whose rights were saved keeps its code: the rights rows name it.
    codeBox->setReadOnly(
        roleHasRights(connection(), CDS_DataMaster->fieldByName(QStringLiteral("ORG_ID"))->asString()));
}

// The order matters: the question comes first, then the check for an employee holding the role,
// and only then the delete. Throwing at either earlier step leaves both the database and the set
// unchanged.
void TFormOrgItem::CDS_DataMasterBeforeDelete()
{
    core::TFormDataClass::CDS_DataMasterBeforeDelete();
    if (!ui::confirm(ui::text::removeRecord, ui::No))
        throw platform::SilentAbort();
    const QString code = CDS_DataMaster->fieldByName(QStringLiteral("ORG_ID"))->asString();
    if (const auto holder = roleHolder(connection(), code)) {
        ui::showWarning(code + QStringLiteral("代號已關聯於員工資料◤") + *holder + QStringLiteral("◢..!"));
        throw platform::SilentAbort();
    }
    // Deletes in the database while the row is still in the set. The set keeps no log of deletes,
    // so without this call the role would vanish only from the screen.
    deleteRole(connection(), code);
}

void TFormOrgItem::newPressed()
{
    core::TFormDataClass::newPressed();
    codeBox->setFocus();
    codeBox->setReadOnly(false);
}

// Starts a new role that takes over just the name; the code is left for the user and no rights are
// copied. It does nothing during an edit or on an empty list.
void TFormOrgItem::SBtnCopyClick()
{
    data::ClientDataSet& m = *CDS_DataMaster;
    if (m.state() != data::DataSetState::Browse || m.isEmpty())
        return;
    // Read before insert, because afterwards the fields belong to the new, blank row.
    const QString name = m.fieldByName(QStringLiteral("ORG_NAME"))->asString();
    codeBox->setReadOnly(false);
    m.insert();
    m.fieldByName(QStringLiteral("ORG_NAME"))->setAsString(name);
    showEditPage();
    codeBox->setFocus();
}

// Works for any window type with these three members; both uses are in this file, so the template
// can be defined here. The members must be set before execModal, because the window loads the
// rights for the code in Ed_Org_id as soon as it is shown.
template <class Matrix> void TFormOrgItem::openMatrix()
{
    auto* matrix = new Matrix(this);
    matrix->Ed_Org_id->setText(CDS_DataMaster->fieldByName(QStringLiteral("ORG_ID"))->asString());
    matrix->Ed_Org_Name->setText(CDS_DataMaster->fieldByName(QStringLiteral("ORG_NAME"))->asString());
    // Saving in the rights window checks the user's permission against this item number; if it is
    // empty, the window looks one up itself.
    matrix->sRoleItemNo = itemNumber();
    ui::execModal(matrix);
}

void TFormOrgItem::functionRightsClick()
{
    openMatrix<TFormOrgPower>();
}

void TFormOrgItem::reportRightsClick()
{
    openMatrix<TFormOrgPowerReport>();
}

void TFormOrgItem::SBtnSearchClick()
{
    core::TFormDataClass::SBtnSearchClick();
    searchBrowseTable();
}

TALLYVO_REGISTER_FORM(TFormOrgItem);

} // namespace shell
