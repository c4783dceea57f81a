/*
 * Maintains the employees who log in to the program: browsing, editing, deleting and setting
 * passwords. The constructor builds the edit page and hooks the form's methods to the master data
 * set; the field checks are attached whenever that set opens. A new password is held in
 * m_newPassword, apart from the row's fields, and is written in the same transaction as the row.
 * Leaving the row, cancelling or reopening the list drops it. Checks that refuse a step show their
 * message first and then throw SilentAbort.
 */
#include "shell/FrmEmployee.h"

#include "core/CodeLookup.h"
#include "core/FrmGetDate.h"
#include "core/MorvaneDataMod.h"
#include "core/PasswordHash.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "shell/EditRows.h"
#include "shell/UserRoleRules.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <memory>

namespace shell {

namespace {

// PASS_WD is left out on purpose: the stored hash never reaches the window, its grid or its search.
const QStringList kColumns =
    QString::fromLatin1("EMPLOYEE_ID,EMPLOYEE_NAME,DEPART_ID,DEPART_NAME,EMAIL,MOBILE_PHONE,TEL,MSN,SKYPHONE,ADDRESS,"
                        "JOB_TITLE,ORG_ID,ORG_NAME,BIRTH_DAY,IDENTITY_ID,SEEK_COST,REMARK,RFD_DATE,LEFT_DATE,GENDER,"
                        "ACTIVE_YN,CHG_DATETIME,CHG_USER,CHG_HOST,CR_DATETIME,CR_USER,CR_HOST,WUID")
        .split(QLatin1Char(','));

// The data module must exist before the form is created, because the constructor already takes
// this connection for the pick lists.
db::Connection& connection()
{
    return core::MorvaneDataMod->connection;
}

} // namespace

TFormEmployee::TFormEmployee(QWidget* owner) : core::TFormDataClass(owner)
{
    setObjectName(QStringLiteral("FormEmployee"));
    setBrowseTable({QStringLiteral("EMPLOYEE"), kColumns, QStringLiteral("EMPLOYEE_ID")});
    // Deletes are not logged in the data set, because CDS_DataMasterBeforeDelete removes the
    // employee itself through deleteEmployee.
    CDS_DataMaster->setLogDeletes(false);
    CDS_DataMaster->afterPost = [this](data::ClientDataSet&) { CDS_DataMasterAfterPost(); };
    CDS_DataMaster->onNewRecord = [this](data::ClientDataSet&) { CDS_DataMasterNewRecord(); };
    // A new password belongs to the row it was given for.
    CDS_DataMaster->afterCancel = [this](data::ClientDataSet&) { setNewPassword({}); };
    CDS_DataMaster->afterScroll = [this](data::ClientDataSet&) { setNewPassword({}); };

    // Pick lists, opened on their first drop-down.
    m_listProvider = new data::Provider(&connection(), this);
    // Only the query is set here; openDepartments and openRoles open the two sets when a list is
    // first dropped down.
    CDS_DEPART = new data::ClientDataSet(this);
    CDS_DEPART->setObjectName(QStringLiteral("CDS_DEPART"));
    CDS_DEPART->setProvider(m_listProvider);
    CDS_DEPART->setCommandText(QStringLiteral("select DEPART_ID, DEPART_NAME from CORP_DEPART ORDER BY DEPART_ID"));
    CDS_ORG = new data::ClientDataSet(this);
    CDS_ORG->setObjectName(QStringLiteral("CDS_ORG"));
    CDS_ORG->setProvider(m_listProvider);
    CDS_ORG->setCommandText(QStringLiteral("select ORG_ID, ORG_NAME from ORG_ITEM ORDER BY ORG_ID"));
    m_departSource = new data::DataSource(this);
    m_departSource->setDataSet(CDS_DEPART);
    m_orgSource = new data::DataSource(this);
    m_orgSource->setDataSet(CDS_ORG);

    auto* grid = new QGridLayout(editPanel);
    int n = 0;
    // Boxes are named by the order of creation: the code box becomes DBEdit1, the job title
    // DBEdit5. Adding a call in between renames the boxes after it.
    auto bound = [&](const char* field, bool readOnly = false) {
        auto* e = new widgets::DBEdit(editPanel);
        e->setObjectName(QStringLiteral("DBEdit%1").arg(++n));
        e->setDataSource(masterSource);
        e->setDataField(QString::fromLatin1(field));
        e->setReadOnly(readOnly);
        return e;
    };
    codeBox = bound("EMPLOYEE_ID");
    addEditRow(grid, 0, 0, QStringLiteral("員工代號"), codeBox);
    addEditRow(grid, 1, 0, QStringLiteral("員工姓名"), bound("EMPLOYEE_NAME"));
    // The row's field takes the key; the list shows the key beside the name, with widths of 10 and
    // 20.
    auto lookup = [&](const char* name, const char* field, data::DataSource* list, const char* key,
                      const char* nameField) {
        auto* box = new widgets::LookupCombo(editPanel);
        box->setObjectName(QString::fromLatin1(name));
        box->setDataSource(masterSource);
        box->setDataField(QString::fromLatin1(field));
        box->setLookup(list, QString::fromLatin1(key),
                       {{QString::fromLatin1(key), {}, 10}, {QString::fromLatin1(nameField), {}, 20}});
        return box;
    };
    departmentBox = lookup("wwDBLookupCombo1", "DEPART_ID", m_departSource, "DEPART_ID", "DEPART_NAME");
    departmentBox->beforeDropDown = [this] { return ui::guarded([this] { openDepartments(); }); };
    roleBox = lookup("wwDBLookupCombo2", "ORG_ID", m_orgSource, "ORG_ID", "ORG_NAME");
    roleBox->setAutoDropDown(false);
    roleBox->beforeDropDown = [this] { return ui::guarded([this] { openRoles(); }); };
    addEditRow(grid, 2, 0, QStringLiteral("部門代號"), departmentBox);
    // The name cannot be typed: it belongs to the department code and comes from the lookup made
    // when DEPART_ID is checked. The role name below works the same way.
    addEditRow(grid, 3, 0, QStringLiteral("部門名稱"), bound("DEPART_NAME", true));
    addEditRow(grid, 4, 0, QStringLiteral("層級代號"), roleBox);
    addEditRow(grid, 5, 0, QStringLiteral("層級名稱"), bound("ORG_NAME", true));
    addEditRow(grid, 6, 0, QStringLiteral("職稱"), bound("JOB_TITLE"));

    // No box on the page takes a password: typing meant for another field can never become one.
    auto* passwordRow = new QWidget(editPanel);
    auto* passwordLayout = new QHBoxLayout(passwordRow);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    BtnPassWd = widgets::toolButton(passwordRow, QStringLiteral("BtnPassWd"), QStringLiteral("變更密碼"),
                                    QStringLiteral("輸入兩次新密碼，存檔時生效"));
    // Without a focus policy the button leaves the focus in the box the user was typing in.
    BtnPassWd->setFocusPolicy(Qt::NoFocus);
    LabelPassWd = new QLabel(passwordRow);
    LabelPassWd->setObjectName(QStringLiteral("LabelPassWd"));
    passwordLayout->addWidget(BtnPassWd);
    passwordLayout->addWidget(LabelPassWd, 1);
    addEditRow(grid, 7, 0, QStringLiteral("登錄密碼"), passwordRow);
    connect(BtnPassWd, &QToolButton::clicked, this, ui::guard([this] { BtnPassWdClick(); }));
    // This first call must come after LabelPassWd is created, since setNewPassword writes to the
    // label.
    setNewPassword({});

    // Captions and values pair up by position, so the first caption stores the first value. Each
    // group goes to the first free row: rows 0 to 7 are taken by now, so the two groups land in
    // rows 8 and 9.
    auto radio = [&](const char* name, const QString& title, const char* field, const QStringList& captions,
                     const QStringList& values) {
        auto* r = new widgets::DBRadioGroup(QString(), editPanel);
        r->setObjectName(QString::fromLatin1(name));
        r->setItems(captions, values);
        r->setColumns(int(captions.size()));
        r->setDataSource(masterSource);
        r->setDataField(QString::fromLatin1(field));
        addEditRow(grid, grid->rowCount(), 0, title, r);
        return r;
    };
    radio("DBRadioGroup1", QStringLiteral("成本權限"), "SEEK_COST", {QStringLiteral("否"), QStringLiteral("是")},
          {QStringLiteral("0"), QStringLiteral("1")});
    radio("DBRadioGroup2", QStringLiteral("性別"), "GENDER", {QStringLiteral("男"), QStringLiteral("女")},
          {QStringLiteral("M"), QStringLiteral("F")});
    auto* active = new widgets::DBCheckBox(QStringLiteral("啟用"), editPanel);
    active->setObjectName(QStringLiteral("DBCheckBox1"));
    active->setDataSource(masterSource);
    active->setDataField(QStringLiteral("ACTIVE_YN"));
    // The check box carries its own caption, so it goes straight into the control column, in row
    // 10.
    grid->addWidget(active, grid->rowCount(), 1);

    // The right half counts its rows from 0 again. Its eleven fields fill rows 0 to 10, level with
    // the left half, which also ends at row 10.
    int row = 0;
    const std::pair<const char*, QString> right[] = {
        {"EMAIL", QStringLiteral("電子信箱")},     {"MOBILE_PHONE", QStringLiteral("行動電話")},
        {"TEL", QStringLiteral("聯絡電話")},       {"MSN", QStringLiteral("MSN")},
        {"SKYPHONE", QStringLiteral("SKYPE")},     {"ADDRESS", QStringLiteral("聯絡地址")},
        {"BIRTH_DAY", QStringLiteral("出生日期")}, {"IDENTITY_ID", QStringLiteral("身分證號")},
        {"RFD_DATE", QStringLiteral("到職日期")},  {"LEFT_DATE", QStringLiteral("離職日期")},
        {"REMARK", QStringLiteral("備註")},
    };
    for (const auto& [field, caption] : right) {
        widgets::DBEdit* e = bound(field);
        if (QLatin1String(field) == QLatin1String("BIRTH_DAY")) {
            e->setObjectName(QStringLiteral("DBEdit11"));
            birthdayBox = e;
        }
        addEditRow(grid, row++, 1, caption, e);
    }
    // Only the control columns grow with the window; the captions in columns 0 and 2 keep their
    // size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // The stretch goes to the row after the last used one, here row 11, so spare height gathers at
    // the bottom instead of spreading the boxes apart.
    grid->setRowStretch(grid->rowCount(), 1);

    // Columns loaded but not listed here, such as SEEK_COST and GENDER, are still edited on the
    // page.
    browseGrid->setColumns({
        {QStringLiteral("EMPLOYEE_ID"), QStringLiteral("員工代號"), 80},
        {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("員工姓名"), 100},
        {QStringLiteral("DEPART_ID"), QStringLiteral("部門代號"), 80},
        {QStringLiteral("DEPART_NAME"), QStringLiteral("部門名稱"), 100},
        {QStringLiteral("EMAIL"), QStringLiteral("電子信箱"), 140},
        {QStringLiteral("MOBILE_PHONE"), QStringLiteral("行動電話"), 100},
        {QStringLiteral("TEL"), QStringLiteral("聯絡電話"), 100},
        {QStringLiteral("MSN"), QStringLiteral("MSN"), 100},
        {QStringLiteral("SKYPHONE"), QStringLiteral("SKYPE"), 100},
        {QStringLiteral("ADDRESS"), QStringLiteral("聯絡地址"), 180},
        {QStringLiteral("JOB_TITLE"), QStringLiteral("職稱"), 80},
        {QStringLiteral("ORG_ID"), QStringLiteral("層級代號"), 80},
        {QStringLiteral("ORG_NAME"), QStringLiteral("層級名稱"), 100},
        {QStringLiteral("BIRTH_DAY"), QStringLiteral("出生日期"), 90},
        {QStringLiteral("IDENTITY_ID"), QStringLiteral("身分證號"), 100},
        {QStringLiteral("REMARK"), QStringLiteral("備註"), 160},
        {QStringLiteral("CHG_DATETIME"), ui::text::changedAt, 140},
        {QStringLiteral("CHG_USER"), ui::text::changedBy, 80},
        {QStringLiteral("CHG_HOST"), ui::text::changedFrom, 110},
        {QStringLiteral("CR_DATETIME"), ui::text::createdAt, 140},
        {QStringLiteral("CR_USER"), ui::text::createdBy, 80},
        {QStringLiteral("CR_HOST"), ui::text::createdFrom, 110},
    });
    SBtnAgree->setEnabled(false);
    SBtnCopy->setEnabled(false);
    // This must stay below the loop above, which is where birthdayBox gets its value.
    connect(birthdayBox, &widgets::DBEdit::dblClicked, this, ui::guard([this] { pickBirthday(); }));
}

void TFormEmployee::FormCreate()
{
    core::TFormDataClass::FormCreate();
    openBrowseList({}, {}, QStringLiteral("EMPLOYEE_ID"));
}

// The checks are set on the fields as they stand after an open, so they are attached anew each
// time. A pending password is dropped, as the reopened list may stand on another row.
void TFormEmployee::CDS_DataMasterAfterOpen()
{
    core::TFormDataClass::CDS_DataMasterAfterOpen();
    data::ClientDataSet& m = *CDS_DataMaster;
    const std::pair<const char*, std::function<void()>> validators[] = {
        {"EMPLOYEE_ID", [this] { CDS_DataMasterEMPLOYEE_IDValidate(); }},
        {"DEPART_ID", [this] { CDS_DataMasterDEPART_IDValidate(); }},
        {"ORG_ID", [this] { CDS_DataMasterORG_IDValidate(); }},
    };
    // The handler is copied into the lambda because the array is gone when this method returns. A
    // column the query does not hold is passed over.
    for (const auto& [name, handler] : validators)
        if (data::Field* f = m.findField(QLatin1String(name)))
            f->onValidate = [handler = handler](data::Field&) { handler(); };
    setNewPassword({});
}

QString TFormEmployee::currentId() const
{
    return CDS_DataMaster->fieldByName(QStringLiteral("EMPLOYEE_ID"))->asString();
}

// A new user starts without the cost right (0) and active ("Y"), before anything is typed.
void TFormEmployee::CDS_DataMasterNewRecord()
{
    // Costs are shown to those given the right, not to everyone by default.
    CDS_DataMaster->fieldByName(QStringLiteral("SEEK_COST"))->setAsInteger(0);
    CDS_DataMaster->fieldByName(QStringLiteral("ACTIVE_YN"))->setAsString(QStringLiteral("Y"));
}

void TFormEmployee::CDS_DataMasterAfterPost()
{
    // The row and its new password go out together or not at all.
    db::Transaction transaction(connection());
    // The row goes first, so that a new employee exists in the table when the password is stored
    // under its id.
    CDS_DataMaster->applyUpdates(0);
    // An employee saved without a password starts with the initial one, which must be changed at
    // the first log-in; without any the employee could never log in.
    const QString id = currentId();
    // The order of the conditions matters. If the first call stores the typed password, nothing
    // more is done. If it stores none, an employee who already has a password keeps it, and only
    // one without any gets the initial password.
    if (!setEmployeePassword(connection(), id, m_newPassword) && !core::hasEmployeePassword(connection(), id))
        setEmployeePassword(connection(), id, core::initialEmployeePassword(connection()));
    transaction.commit();
    // Cleared only after the commit: if a step above throws, the typed password is still there for
    // another attempt at saving.
    setNewPassword({});
}

// The value and the label change together, so a change to m_newPassword should go through here. An
// empty string means "leave the password as it is". The label tells only whether a new password
// waits, not what it is.
void TFormEmployee::setNewPassword(const QString& password)
{
    m_newPassword = password;
    LabelPassWd->setText(password.isEmpty() ? QStringLiteral("不變更") : QStringLiteral("新密碼已輸入，存檔時生效"));
}

void TFormEmployee::BtnPassWdClick()
{
    // A row already being inserted or edited is left in that state. In browse state an edit is
    // opened, so that there is something to save, since the password is written only after a post.
    // An empty list has no user to change.
    if (CDS_DataMaster->state() == data::DataSetState::Browse) {
        if (CDS_DataMaster->isEmpty())
            return;
        // A new password is an edit of the user: the edit right applies.
        CDS_DataMaster->edit();
    }
    // Without a result from the dialog, a password entered earlier for this row stays pending, and
    // the row remains in edit.
    if (const auto password = ui::inputNewSecret(QStringLiteral("變更密碼"), QStringLiteral("請輸入新密碼:"),
                                                 QStringLiteral("請再輸入一次新密碼:")))
        setNewPassword(*password);
}

// The id is looked up in the database, not in the loaded rows, so a code hidden by the current
// search is found too. The message names the employee who holds it.
void TFormEmployee::CDS_DataMasterEMPLOYEE_IDValidate()
{
    const QString id = currentId();
    if (const auto name = employeeNameOf(connection(), id)) {
        ui::showWarning(codeTakenMessage(id, *name));
        throw platform::SilentAbort();
    }
}

// An unknown code is answered with the message given last; the role check below does the same
// against ORG_ITEM.
void TFormEmployee::CDS_DataMasterDEPART_IDValidate()
{
    core::applyCodeLookup(*CDS_DataMaster->fieldByName(QStringLiteral("DEPART_ID")), connection(),
                          {QStringLiteral("CORP_DEPART"), QStringLiteral("DEPART_ID"), QStringLiteral("DEPART_NAME"),
                           QStringLiteral("DEPART_NAME"), QStringLiteral("部門代號不存在..!")});
}

void TFormEmployee::CDS_DataMasterORG_IDValidate()
{
    core::applyCodeLookup(*CDS_DataMaster->fieldByName(QStringLiteral("ORG_ID")), connection(),
                          {QStringLiteral("ORG_ITEM"), QStringLiteral("ORG_ID"), QStringLiteral("ORG_NAME"),
                           QStringLiteral("ORG_NAME"), QStringLiteral("層級代號不存在..!")});
}

// The lock is worked out anew for each edit, because the code box is shared by all rows and keeps
// the state of the last one. One recorded sale is enough to lock the code.
void TFormEmployee::CDS_DataMasterBeforeEdit()
{
    core::TFormDataClass::CDS_DataMasterBeforeEdit();
    const QString id = currentId();
    // Documents name the user by id, and the default account keeps its name.
    codeBox->setReadOnly(lastSaleOf(connection(), id).has_value() || isProtectedAccount(id));
}

// The refusals come before the delete, and each one throws, so deleteEmployee is reached only by
// an unprotected, confirmed employee without sales. The sale is looked up after the confirmation,
// so the answer is as fresh as possible when the row is removed.
void TFormEmployee::CDS_DataMasterBeforeDelete()
{
    core::TFormDataClass::CDS_DataMasterBeforeDelete();
    const QString id = currentId();
    if (isProtectedAccount(id)) {
        ui::showWarning(QStringLiteral("預設帳號請勿刪除.!"));
        throw platform::SilentAbort();
    }
    if (!ui::confirm(ui::text::removeRecord, ui::No))
        throw platform::SilentAbort();
    if (const auto sale = lastSaleOf(connection(), id)) {
        ui::showWarning(id + QStringLiteral("代號已關聯於") + sale->flag + QStringLiteral("檔◤") + sale->billId +
                        QStringLiteral("◢..!"));
        throw platform::SilentAbort();
    }
    deleteEmployee(connection(), id);
}

// The base class starts the new record first. The code box may still be read-only from the last
// edited employee, so it is unlocked here; otherwise no code could be typed for the new one.
void TFormEmployee::newPressed()
{
    core::TFormDataClass::newPressed();
    codeBox->setFocus();
    codeBox->setReadOnly(false);
    setNewPassword({});
}

// The rows read at the first drop-down are reused while the set stays open, so a department added
// later does not show until it is reopened. Returning true lets the list drop down.
bool TFormEmployee::openDepartments()
{
    if (!CDS_DEPART->active())
        CDS_DEPART->open();
    return true;
}

bool TFormEmployee::openRoles()
{
    if (!CDS_ORG->active())
        CDS_ORG->open();
    return true;
}

void TFormEmployee::SBtnSearchClick()
{
    core::TFormDataClass::SBtnSearchClick();
    searchBrowseTable();
}

void TFormEmployee::onKeyDown(ui::Key& key)
{
    // The key is swallowed so that the box does not also delete a single character. The edit is
    // opened only when the row is not already being edited or inserted.
    if (key.key == Qt::Key_Backspace && focusWidget() == birthdayBox) {
        // Backspace empties the birthday at once.
        key.swallow();
        ui::guarded([this] {
            if (!CDS_DataMaster->isEditing())
                CDS_DataMaster->edit();
            CDS_DataMaster->fieldByName(QStringLiteral("BIRTH_DAY"))->clear();
        });
    }
}

void TFormEmployee::pickBirthday()
{
    // The dialog has this form as its owner, but the pointer frees it at the end of each call, so
    // repeated picks do not pile up dialogs.
    std::unique_ptr<core::TFormGetDate> dialog(core::TFormGetDate::init(this));
    dialog->sDefaultDate = birthdayBox->text();
    // Leaving the dialog without a date returns before edit(), so the row is not put into edit for
    // nothing.
    if (!dialog->Show())
        return;
    CDS_DataMaster->edit();
    CDS_DataMaster->fieldByName(QStringLiteral("BIRTH_DAY"))
        ->setAsString(dialog->GetDate(QStringLiteral("YYYY/MM/DD")).toString());
}

TALLYVO_REGISTER_FORM(TFormEmployee);

} // namespace shell
