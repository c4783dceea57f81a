/*
 * Builds and runs an edit form over one cheque table, whose name, columns, states and wordings
 * come from a ChequeRegisterDef. The constructor makes the controls and hooks them to the master
 * dataset; the after-open handler attaches the checks to its fields. Every data change then
 * refreshes the unbound display boxes and the shared globals that name the voucher's source. The
 * checks before a save recompute the local amount and refuse bad input, while approval and delete
 * go to the database through the cheque rules, beside the dataset.
 */
#include "finance/ChequeRegister.h"

#include "core/FrmGetDate.h"
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/LocalMoney.h"
#include "core/MorvaneDataMod.h"
#include "core/NumberChecks.h"
#include "core/Rounding.h"
#include "finance/FinanceParts.h"
#include "finance/rules/ChequeExport.h"
#include "finance/rules/Cheques.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldRounding.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>
#include <memory>

namespace finance {
using core::sIn_money_id;
using core::sLoginUser_id;
using core::sMain_departid;
using core::sPrintBillID;
using core::sSourceID;
using core::sSourceType;

namespace {
const char* const kVoucherClass = "TFormAccountVoucher";
const char* const kVoucherItem = "66<會計傳票維護>";
} // namespace

// The date and time as fourteen digits, then the milliseconds padded to at least two: 7 ms adds
// "07" and 345 ms adds "345", so the text is 16 or 17 characters long.
QString chequeEntryTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QString::number(now.time().msec()).rightJustified(2, QLatin1Char('0'));
}

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

TFormChequeRegister::TFormChequeRegister(QWidget* owner, ChequeRegisterDef def)
    : TFormDataClass(owner), m_def(std::move(def))
{
    QStringList names;
    for (const auto& c : m_def.columns)
        names << c.first;
    setBrowseTable({m_def.table, names, QStringLiteral("CHK_ID")});
    // The delete is the form's own statements; the list only lets the row go.
    CDS_DataMaster->setLogDeletes(false);
    // Each posted record is sent to the database straight away, so the list does not gather
    // unsaved changes over several cheques.
    CDS_DataMaster->afterPost = [this](data::ClientDataSet&) { CDS_DataMaster->applyUpdates(0); };
    SBtnCopy->setEnabled(false);

    std::vector<widgets::GridColumn> columns;
    for (const QString& field : m_def.grid) {
        // A grid field that has no entry among the columns keeps its field name as its caption.
        QString caption = field;
        for (const auto& c : m_def.columns)
            if (c.first == field)
                caption = c.second;
        columns.emplace_back(field, caption);
    }
    browseGrid->setColumns(std::move(columns));

    // The pick lists have to exist before the look-up boxes below, which take them as their source
    // of rows.
    db::Connection* conn = DSP_Master->connection();
    CDS_MoneyItem =
        makePickList(this, conn, "CDS_MoneyItem",
                     QStringLiteral("SELECT MONEY_ID, MONEY_NAME, MONEY_RATE FROM MONEY_ITEM ORDER BY MONEY_ID"));
    CDS_Employee = makePickList(this, conn, "CDS_Employee",
                                QStringLiteral("SELECT EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE ORDER BY EMPLOYEE_ID"));
    CDS_Accounts = accountPickList(this, conn);

    page = new QGridLayout(editPanel);
    page->setColumnStretch(3, 1);
    chequeNumberBox = edit("DBEdit2", "CHK_ID", 180);
    chequeNumberBox->setUpperCase(true);
    partyBox = edit("DBEdit3", "CORP_ID", 140);
    connect(partyBox, &widgets::DBEdit::dblClicked, this, ui::guard([this] { pickParty(); }));
    currencyBox = makeLookup(editPanel, "wwDBLookupCombo2", masterSource, "MONEY_ID", CDS_MoneyItem, "MONEY_ID",
                             {{QStringLiteral("MONEY_ID"), QStringLiteral("幣別代號"), 10},
                              {QStringLiteral("MONEY_NAME"), QStringLiteral("幣別名稱"), 20}});
    employeeBox = makeLookup(editPanel, "wwDBLookupCombo3", masterSource, "EMPLOYEE_ID", CDS_Employee, "EMPLOYEE_ID",
                             {{QStringLiteral("EMPLOYEE_ID"), QStringLiteral("員工代號"), 10},
                              {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("員工姓名"), 20}});
    contraAccountBox = makeLookup(editPanel, "wwDBLookupCombo4", masterSource, "ACID_TAR", CDS_Accounts, "ACCOUNT_ID",
                                  accountColumns());
    stateGroup = new widgets::DBRadioGroup(QStringLiteral("支票現況"), editPanel);
    stateGroup->setObjectName(QStringLiteral("DBRadioGroup2"));
    stateGroup->setDataSource(masterSource);
    stateGroup->setDataField(QStringLiteral("CHK_TYPE"));
    stateGroup->setItems(m_def.stateCaptions, m_def.stateCodes);
    stateGroup->setColumns(int(m_def.stateCodes.size()));
    // The state is only displayed: the group is read-only and takes no focus, so a user cannot
    // move a cheque to another state from here.
    stateGroup->setReadOnly(true);
    stateGroup->setFocusPolicy(Qt::NoFocus);
    Edit_Agree = displayBox("Edit_Agree", 40);
    Ed_ACID_TAR = displayBox("Ed_ACID_TAR", 200);
    Ed_AccBillID = displayBox("Ed_AccBillID", 160);
    makeVoucherButton = button("SpeedButton11", QStringLiteral("拋轉"), QStringLiteral("會計傳票拋轉"));
    openVoucherButton = button("SpeedButton13", QStringLiteral("開啟"), QStringLiteral("會計傳票開啟"));
    onClick(makeVoucherButton, [this] { makeVoucher(); });
    onClick(openVoucherButton, [this] { openVoucher(); });

    // The approval, account and voucher boxes are plain line edits without a data field, so this
    // hook is what keeps them in step with the record.
    masterSource->onDataChange = [this](data::DataSource&, data::Field*) { masterChanged(); };
    CDS_DataMaster->onNewRecord = [this](data::ClientDataSet&) { CDS_DataMasterNewRecord(); };
}

// The buttons take no focus, so a click does not make the box being typed in give up its text. The
// record is therefore updated first, and the action reads what the user sees. The guard wraps both
// steps, so an abort thrown by either ends the click.
void TFormChequeRegister::onClick(QToolButton* button, std::function<void()> action)
{
    connect(button, &QToolButton::clicked, this, ui::guard([this, action = std::move(action)] {
                CDS_DataMaster->updateRecord();
                action();
            }));
}

// For columns that every register's table is expected to have. A column that only some registers
// have, such as GUESTED_YN or ACNT_ID, is fetched with findField and tested for null instead.
data::Field* TFormChequeRegister::M(const char* name) const
{
    return CDS_DataMaster->fieldByName(QString::fromLatin1(name));
}

db::Connection& TFormChequeRegister::connection() const
{
    return *DSP_Master->connection();
}

// Never returns. Callers rely on the throw and put no return after it: the validators, for
// example, read the query's row right after a refusal that must have stopped them when there was
// none.
void TFormChequeRegister::refuse(const QString& warning)
{
    ui::showWarning(warning);
    throw platform::SilentAbort();
}

// --- page building ---------------------------------------------------------------------------------

widgets::DBEdit* TFormChequeRegister::edit(const char* name, const char* field, int width, bool readOnly)
{
    auto* e = new widgets::DBEdit(editPanel);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(masterSource);
    e->setDataField(QString::fromLatin1(field));
    e->setMaximumWidth(width);
    // The width acts as an upper limit, with 110 or the width itself, if smaller, as the lower
    // one: a box of 180 may shrink to 110, while a box of 90 stays at 90.
    e->setMinimumWidth(std::min(width, 110));
    // An amount box shows the largest amount the books take whole, as its list format writes it.
    if (qstrcmp(field, "AMT") == 0 || qstrcmp(field, "CURR_AMT") == 0)
        widgets::fitWidthToText(e, QStringLiteral("-999,999,999,999.99"));
    if (readOnly) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

// Each page column is a pair of grid columns, label then control: column 1 puts its label in grid
// column 2 and its control in 3. A control over two page columns spans 2 * 2 - 1 = 3 grid columns,
// covering the next pair as well. An empty label leaves its cell free.
void TFormChequeRegister::place(int row, int column, const QString& label, QWidget* control, int columns)
{
    if (!label.isEmpty())
        page->addWidget(new QLabel(label, editPanel), row, column * 2, Qt::AlignRight);
    page->addWidget(control, row, column * 2 + 1, 1, columns * 2 - 1);
}

// The order is read from the page's layout, so this belongs after the last control has been
// placed.
void TFormChequeRegister::enterInReadingOrder()
{
    setEnterOrder(controlsInReadingOrder(page));
}

QToolButton* TFormChequeRegister::button(const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(editPanel);
    b->setObjectName(QString::fromLatin1(name));
    // Clicked, never stopped on: Enter and typing stay in the boxes.
    b->setFocusPolicy(Qt::NoFocus);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

QToolButton* TFormChequeRegister::dateButton(const char* name, const char* field)
{
    QToolButton* b = button(name, QStringLiteral("..."), QStringLiteral("日期選擇"));
    // The closure keeps the pointer and not a copy of the text, so the field name must live as
    // long as the button, as a string literal does.
    onClick(b, [this, field] { openDatePicker(field); });
    return b;
}

widgets::DBEdit* TFormChequeRegister::dateEdit(const char* name, const char* field)
{
    widgets::DBEdit* e = edit(name, field, 110);
    e->setEditMask(QStringLiteral("!0000/99/99;1;_"));
    return e;
}

QWidget* TFormChequeRegister::flagRow(bool guested)
{
    QWidget* row = inRow(editPanel, {flag("DBCheckBox1", "TITLE_YN", QStringLiteral("抬頭")),
                                     flag("DBCheckBox2", "BACK_YN", QStringLiteral("背書")),
                                     flag("DBCheckBox3", "DRAW_YN", QStringLiteral("劃線"))});
    if (guested)
        row->layout()->addWidget(flag("DBCheckBox4", "GUESTED_YN", QStringLiteral("客票")));
    return row;
}

widgets::DBMemo* TFormChequeRegister::remarkMemo()
{
    auto* remark = new widgets::DBMemo(editPanel);
    remark->setObjectName(QStringLiteral("DBMemo1"));
    remark->setDataSource(masterSource);
    remark->setDataField(QStringLiteral("REMARK"));
    remark->setMaximumHeight(60);
    return remark;
}

widgets::DBRadioGroup* TFormChequeRegister::noteKindGroup()
{
    auto* group = new widgets::DBRadioGroup(QStringLiteral("票據種類"), editPanel);
    group->setObjectName(QStringLiteral("DBRadioGroup1"));
    group->setDataSource(masterSource);
    group->setDataField(QStringLiteral("CHK_KIND"));
    group->setItems({QStringLiteral("支票"), QStringLiteral("本票"), QStringLiteral("匯票"), QStringLiteral("其它")});
    group->setColumns(4);
    return group;
}

QLineEdit* TFormChequeRegister::displayBox(const char* name, int width)
{
    auto* e = new QLineEdit(editPanel);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMaximumWidth(width);
    return e;
}

widgets::DBCheckBox* TFormChequeRegister::flag(const char* name, const char* field, const QString& caption)
{
    auto* box = new widgets::DBCheckBox(caption, editPanel);
    box->setObjectName(QString::fromLatin1(name));
    box->setDataSource(masterSource);
    box->setDataField(QString::fromLatin1(field));
    return box;
}

// --- opening ---------------------------------------------------------------------------------------

void TFormChequeRegister::FormCreate()
{
    TFormDataClass::FormCreate();
    CDS_DataMaster->open();
}

void TFormChequeRegister::afterOpening()
{
    TFormDataClass::afterOpening();
    // The menu number stands before the "<" of the caption: "66<...>" gives "66", and a caption
    // without "<" is taken whole. The menu row's flag becomes the kind under which vouchers are
    // looked up; with an empty caption the flag stays as it was.
    const QString item = itemCaption().section(QLatin1Char('<'), 0, 0);
    if (!item.isEmpty())
        sMainFlag = connection()
                        .scalar(QStringLiteral("SELECT FIRST 1 MAINFLAG FROM SYS_MENU WHERE ITEM_NO = ?"), {item})
                        .toString()
                        .trimmed();
    // A refresh made before the flag was read may have found no voucher kind, so the boxes and
    // globals are filled again now that it is known.
    masterChanged();
}

void TFormChequeRegister::CDS_DataMasterAfterOpen()
{
    for (const auto& [name, caption] : m_def.columns)
        if (data::Field* f = CDS_DataMaster->findField(name))
            f->setDisplayLabel(caption);
    showAmountsAtCurrency(*CDS_DataMaster, {"AMT"}, core::iIn_totdot, "MONEY_ID");
    showAmounts(*CDS_DataMaster, {"CURR_AMT"}, [] { return core::iIn_totdot; });
    // The number is the cheque's key: an edit writes the row of its own number and the columns it changed.
    M("CHK_ID")->setKey(true);
    const std::pair<const char*, void (TFormChequeRegister::*)(data::Field&)> validators[] = {
        {"MONEY_ID", &TFormChequeRegister::CDS_DataMasterMONEY_IDValidate},
        {"EMPLOYEE_ID", &TFormChequeRegister::CDS_DataMasterEMPLOYEE_IDValidate},
        {"AMT", &TFormChequeRegister::CDS_DataMasterAMTValidate},
        {"CORP_ID", &TFormChequeRegister::CDS_DataMasterCORP_IDValidate},
        {"CHK_ID", &TFormChequeRegister::CDS_DataMasterCHK_IDValidate},
    };
    // The member pointer is copied into the closure, because the loop's own binding is gone by the
    // time a field calls its check.
    for (const auto& [name, handler] : validators)
        M(name)->onValidate = [this, handler = handler](data::Field& f) { (this->*handler)(f); };
    // Cheque numbers are kept in upper case, as the books' lead codes are: r0001 is R0001.
    data::upperCaseAsWritten(*M("CHK_ID"));
    roundAtCurrency(*CDS_DataMaster, "AMT", "MONEY_ID");
    // An issued cheque is in the currency of the account it is drawn on.
    if (CDS_DataMaster->findField(QStringLiteral("ACNT_ID")))
        takeAccountCurrency(*CDS_DataMaster, connection(), "ACNT_ID", "MONEY_ID");
    data::roundAsWritten(*M("CURR_AMT"), core::roundsTo(core::iIn_totdot));
    TFormDataClass::CDS_DataMasterAfterOpen();
}

void TFormChequeRegister::masterChanged()
{
    // With no current record the boxes are cleared rather than left showing the previous cheque.
    const bool shown = CDS_DataMaster->active() && !CDS_DataMaster->isEmpty();
    // The approval box follows the record through every change: a scroll, a new cheque's
    // defaults, a return copying its cheque, an approval read back.
    Edit_Agree->setText(shown ? M("AGREE_YN")->asString() : QString());
    Ed_ACID_TAR->setText(shown ? accountName(connection(), M("ACID_TAR")->asString()) : QString());
    // Without a voucher kind there is nothing to look up, and the shared source globals are left
    // as they are.
    const QString kind = voucherKind();
    if (kind.isEmpty())
        return;
    // These globals are shared with the rest of the program and must name the cheque on screen. An
    // empty list clears the number but still sets the kind.
    sSourceType = kind;
    sSourceID = shown ? M("CHK_ID")->asString() : QString();
    Ed_AccBillID->setText(shown ? cheques::voucherOf(connection(), kind, M("CHK_ID")->asString()) : QString());
}

// The menu's flag comes first; without one, the definition may allow the kind "CE". An empty
// result tells callers that this register has no voucher to look for.
QString TFormChequeRegister::voucherKind() const
{
    if (!sMainFlag.isEmpty())
        return sMainFlag;
    return m_def.voucherUnderCE ? QStringLiteral("CE") : QString();
}

void TFormChequeRegister::FormActivate()
{
    // Another form may have put its own source in the shared globals while this one was in the
    // background, so they are set again. A record in the middle of an edit is left alone.
    TFormDataClass::FormActivate();
    if (CDS_DataMaster->active() && CDS_DataMaster->state() == data::DataSetState::Browse)
        masterChanged();
}

// --- a new cheque ----------------------------------------------------------------------------------

void TFormChequeRegister::newPressed()
{
    TFormDataClass::newPressed();
    // Undoes the lock that refuseApprovedAndKeepNumber put on the box: the number can be typed for
    // a new cheque only, since an edit finds its row by it.
    chequeNumberBox->setReadOnly(false);
    chequeNumberBox->setFocusPolicy(Qt::StrongFocus);
    if (firstTyped)
        firstTyped->setFocus();
}

// Guards the start of an edit. Only a stored flag of exactly "N" lets it go on; a row that no
// longer exists is refused with the same warning as an approved one. Once past the check, the
// number box is locked, because the number is the key the update is written by.
void TFormChequeRegister::refuseApprovedAndKeepNumber(const std::optional<cheques::Stored>& row)
{
    const QString number = M("CHK_ID")->asString();
    if (!row || row->approved != QLatin1String("N"))
        refuse(QStringLiteral("◤") + number + QStringLiteral("票號已覆核") + QStringLiteral("◢..!"));
    chequeNumberBox->setReadOnly(true);
    chequeNumberBox->setFocusPolicy(Qt::NoFocus);
}

// Without withApproval the approval flag is left untouched. MONEY_RATE and EMPLOYEE_NAME are not
// set here either: the checks on MONEY_ID and EMPLOYEE_ID are what write them.
void TFormChequeRegister::fillNewChequeDefaults(bool withApproval)
{
    if (withApproval)
        M("AGREE_YN")->setAsString(QStringLiteral("N"));
    M("KEYINTIME")->setAsString(chequeEntryTime());
    M("MONEY_ID")->setAsString(sIn_money_id);
    M("AMT")->setAsFloat(0);
    M("CURR_AMT")->setAsFloat(0);
    M("EMPLOYEE_ID")->setAsString(sLoginUser_id);
    M("DRAW_YN")->setAsString(QStringLiteral("Y"));
    M("BACK_YN")->setAsString(QStringLiteral("N"));
    M("TITLE_YN")->setAsString(QStringLiteral("Y"));
    if (data::Field* guested = CDS_DataMaster->findField(QStringLiteral("GUESTED_YN")))
        guested->setAsString(QStringLiteral("N"));
    M("CHK_TYPE")->setAsString(cheques::kInHand);
    if (data::Field* kind = CDS_DataMaster->findField(QStringLiteral("CHK_KIND")))
        kind->setAsString(QStringLiteral("支票"));
    M("DEPART_ID")->setAsString(sMain_departid);
    M("RCVDATE")->setAsString(today());
    // A cheque falls due on some day: it starts at today, as an issued cheque's does.
    M("EXPDATE")->setAsString(today());
}

QString TFormChequeRegister::heldByDocument(const QString& number) const
{
    // An empty wording marks a register whose cheques belong to no document, so no query is made.
    // The result is the finished warning text and not the document's number; empty means the
    // cheque is free to change.
    if (m_def.sourceWording.isEmpty() || number.trimmed().isEmpty())
        return {};
    const QString holder = chequeexport::holdingDocument(connection(), m_def.table, number.trimmed());
    return holder.isEmpty()
               ? QString()
               : QStringLiteral("支票屬於%1%2, 號碼與金額請由該單據修改..!").arg(m_def.sourceWording, holder);
}

void TFormChequeRegister::checkBeforePost()
{
    // The document's every save writes its cheque again: changed here, the register would differ
    // from the document's row until then.
    if (CDS_DataMaster->state() == data::DataSetState::Edit) {
        // The number itself is kept from the edit's start (refuseApprovedAndKeepNumber).
        const QString number = M("CHK_ID")->asString().trimmed();
        if (const QString held = heldByDocument(number); !held.isEmpty()) {
            // The typed amount is compared with the stored one, so the other fields of a
            // document's cheque can still be edited here. With 1500 stored, saving 1500 passes and
            // 1500.01 is refused; the small tolerance only absorbs floating-point noise.
            const double amount =
                connection()
                    .scalar(QStringLiteral("SELECT AMT FROM %1 WHERE CHK_ID = ?").arg(m_def.table), {number})
                    .toDouble();
            if (std::abs(M("AMT")->asFloat() - amount) > 1e-9)
                refuse(held);
        }
    }
    // Blank or unreadable text counts as 0, so a missing rate reaches localRate as 0 and is
    // settled there.
    const auto number = [](data::Field* f) {
        bool ok = false;
        const double v = f->asString().trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    };
    // A cheque stored without a rate (by another program) is in the local currency, not worth nothing.
    M("CURR_AMT")->setAsFloat(number(M("AMT")) * core::localRate(number(M("MONEY_RATE"))));
    M("CHG_DATE")->setAsString(today());
    if (M("CHK_ID")->asString().trimmed().isEmpty()) {
        M("CHK_ID")->focusControl();
        refuse(QStringLiteral("支票號碼未輸入"));
    }
    if (M("AMT")->isNull() || M("AMT")->asString().trimmed().isEmpty())
        refuse(QStringLiteral("票面金額未輸入"));
    // Written as a negation so that a value that is not a number is refused too, which a plain "<=
    // 0" would let through.
    if (!(M("AMT")->asFloat() > 0))
        refuse(QStringLiteral("票面金額不可小於等於零"));
    // The refusals name a field by the caption the user sees in the list, or by its field name
    // when the definition gives it none.
    const auto caption = [this](const char* field) {
        for (const auto& [name, text] : m_def.columns)
            if (name == QLatin1String(field))
                return text;
        return QString::fromLatin1(field);
    };
    using core::AmountKind;
    for (const auto& [field, kind] :
         {std::pair{"AMT", AmountKind::Positive}, std::pair{"MONEY_RATE", AmountKind::Positive},
          std::pair{"CURR_AMT", AmountKind::Any}})
        if (const data::Field* f = CDS_DataMaster->findField(QLatin1String(field)); f && !f->isNull())
            if (const QString refusal = core::amountRefusal({field, caption(field), kind}, f->asFloat());
                !refusal.isEmpty())
                refuse(refusal);
    // A received cheque's due date decides when it is collected or cashed: it needs one.
    if (data::Field* due = CDS_DataMaster->findField(QStringLiteral("EXPDATE"));
        due && m_def.table == QLatin1String("CHK_RCV") &&
        due->asString().remove(QLatin1Char('/')).trimmed().isEmpty()) {
        // A blank date may still hold the mask's slashes and spaces, so the test above strips both
        // before it calls the date empty.
        due->focusControl();
        refuse(QStringLiteral("「%1」不可空白..!").arg(caption("EXPDATE")));
    }
    // The dates a cheque is received or written on, falls due and is cashed, as the documents take theirs.
    for (const char* field : {"RCVDATE", "EXPDATE", "ADVDATE"})
        if (const data::Field* f = CDS_DataMaster->findField(QLatin1String(field)))
            if (const QString refusal = core::dateRefusal(caption(field), f->asString(), false); !refusal.isEmpty())
                refuse(refusal);
}

// --- field checks ----------------------------------------------------------------------------------

void TFormChequeRegister::CDS_DataMasterCORP_IDValidate(data::Field& field)
{
    // A register without a party table accepts any code and leaves the name as it is.
    if (m_def.partyTable.isEmpty())
        return;
    // A table name cannot be a statement parameter, so it is pasted in from the form's definition;
    // the typed code is bound.
    db::Query q(connection(),
                QStringLiteral("SELECT FIRST 1 CORP_NAME FROM %1 WHERE CORP_ID = ?").arg(m_def.partyTable));
    q.bind(0, field.asString());
    q.open();
    if (!q.next())
        refuse(m_def.partyRefusal);
    M("CORP_NAME")->setAsString(q.asString(0));
}

void TFormChequeRegister::CDS_DataMasterMONEY_IDValidate(data::Field& field)
{
    // The rate is copied onto the cheque, so the cheque keeps it when the currency's rate changes
    // later. A rate that does not read as a number becomes 1. CURR_AMT is not recalculated here;
    // checkBeforePost does that before the save.
    db::Query q(connection(), QStringLiteral("SELECT FIRST 1 MONEY_RATE FROM MONEY_ITEM WHERE MONEY_ID = ?"));
    q.bind(0, field.asString());
    q.open();
    if (!q.next())
        refuse(QStringLiteral("幣別代號未設定..!"));
    bool ok = false;
    const double rate = q.asString(0).trimmed().toDouble(&ok);
    M("MONEY_RATE")->setAsFloat(ok ? rate : 1);
}

void TFormChequeRegister::CDS_DataMasterEMPLOYEE_IDValidate(data::Field& field)
{
    db::Query q(connection(), QStringLiteral("SELECT FIRST 1 EMPLOYEE_NAME FROM EMPLOYEE WHERE EMPLOYEE_ID = ?"));
    q.bind(0, field.asString());
    q.open();
    if (!q.next())
        refuse(QStringLiteral("員工代號錯誤..!"));
    M("EMPLOYEE_NAME")->setAsString(q.asString(0));
}

void TFormChequeRegister::CDS_DataMasterAMTValidate(data::Field& field)
{
    // Beyond reach is refused as it is typed: the box would otherwise hold more than it can show.
    for (const auto& [name, caption] : m_def.columns)
        if (name == QLatin1String("AMT"))
            if (const QString refusal = core::amountRefusal({"AMT", caption, core::AmountKind::Any}, field.asFloat());
                !refusal.isEmpty())
                refuse(refusal);
    // While an existing cheque is edited, an amount held by a document is refused as soon as it is
    // entered, without comparing it with the stored one; checkBeforePost makes that comparison at
    // the save.
    if (CDS_DataMaster->state() == data::DataSetState::Edit)
        if (const QString held = heldByDocument(M("CHK_ID")->asString()); !held.isEmpty())
            refuse(held);
    bool ok = false;
    // Gives the local amount while the user is still typing: 100 at a rate of 31.5 shows 3150. An
    // unreadable rate counts as 1 and an unreadable amount as 0.
    double rate = M("MONEY_RATE")->asString().trimmed().toDouble(&ok);
    if (!ok)
        rate = 1;
    double amount = field.asString().trimmed().toDouble(&ok);
    if (!ok)
        amount = 0;
    M("CURR_AMT")->setAsFloat(rate * amount);
}

// --- delete, approval, print -------------------------------------------------------------------------

void TFormChequeRegister::CDS_DataMasterBeforeDelete()
{
    TFormDataClass::CDS_DataMasterBeforeDelete();
    const QString number = M("CHK_ID")->asString();
    // Empty when the cheque is no longer stored. The list's own values then stand in for the
    // checks below, no delete statement is run, and the row just leaves the list.
    const std::optional<cheques::Stored> row = cheques::stored(connection(), m_def.table, number);
    // The stored state decides, not the list's: a batch may have taken the cheque since the list was read.
    const QString state = row ? row->state : M("CHK_TYPE")->asString();
    if (state != cheques::kInHand)
        refuse(m_def.notInHandOnDelete);
    const QString source = row ? row->sourceId : M("SOURCE_ID")->asString();
    // Every save of that document writes the cheque again: it leaves with its row on the document.
    if (const QString holder = m_def.sourceWording.isEmpty()
                                   ? QString()
                                   : chequeexport::holdingDocument(connection(), m_def.table, number);
        !holder.isEmpty())
        refuse(QStringLiteral("支票屬於%1%2, 請由該單據移除..!").arg(m_def.sourceWording, holder));
    // Reached only when no document holds the cheque any more. One that still carries a source
    // number gets this extra question, before the general one that every delete asks; both start
    // on No.
    if (!m_def.sourceWording.isEmpty() && !source.isEmpty() &&
        !ui::confirm(m_def.sourceWording + source + QStringLiteral("轉入單") + ui::text::removeDocument, ui::No))
        throw platform::SilentAbort();
    if (!ui::confirm(m_def.deleteQuestion, ui::No, QStringLiteral("Confirm")))
        throw platform::SilentAbort();
    // Checked ahead of the delete so that the user gets a warning naming the cheque. The same
    // requirement is also passed to deleteRow.
    if (m_def.deleteNeedsUnapproved && row && row->approved != QLatin1String("N"))
        refuse(QStringLiteral("◤") + number + QStringLiteral("單號已覆核") + QStringLiteral("◢..!"));
    const QString kind = voucherKind();
    const QString voucher = kind.isEmpty() ? QString() : cheques::voucherOf(connection(), kind, number);
    // Keeping the voucher keeps the cheque: a row must never leave the list while it is still stored.
    confirmVoucherDeletion(voucher);
    // A false result means the stored row was not deleted. The refusal throws, which keeps the
    // cheque in the list instead of dropping a row the database still has.
    if (row && !cheques::deleteRow(connection(), m_def.table, number, voucher, m_def.deleteNeedsUnapproved))
        refuse(QStringLiteral("此筆資料已被其他使用者修改..!"));
}

void TFormChequeRegister::SBtnAgreeClick()
{
    TFormDataClass::SBtnAgreeClick();
    // Only a record at rest is toggled: the flag is changed in the database directly, so it must
    // not mix with an edit that has yet to be saved or cancelled.
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty() || CDS_DataMaster->state() != data::DataSetState::Browse)
        return;
    const QString number = M("CHK_ID")->asString();
    // The call gives back the flag now stored, or an empty text when there is none to take over;
    // the list then keeps the value it had.
    const QString flag = cheques::toggleApproval(connection(), m_def.table, number);
    // The list, the box and the guards all see the stored flag.
    if (!flag.isEmpty())
        CDS_DataMaster->takeStoredValues({{M("AGREE_YN"), flag}});
}

void TFormChequeRegister::SBtnPrintClick()
{
    // Set before the base handler runs, so that whatever it starts finds this cheque's number, or
    // an empty one when the list has no record.
    sPrintBillID = CDS_DataMaster->active() && !CDS_DataMaster->isEmpty() ? M("CHK_ID")->asString() : QString();
    TFormDataClass::SBtnPrintClick();
}

void TFormChequeRegister::SBtnSearchClick()
{
    TFormDataClass::SBtnSearchClick();
    searchBrowseTable();
}

// --- vouchers ----------------------------------------------------------------------------------------

void TFormChequeRegister::makeVoucher()
{
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty())
        return;
    if (const QString why = makeVoucherRefusal(); !why.isEmpty())
        refuse(why);
    // The voucher form is handed the cheque's number here, whereas openVoucher hands it the
    // voucher's own number; the last argument tells the two calls apart.
    OpenLinkedForm(QLatin1String(kVoucherClass), QString::fromUtf8(kVoucherItem), sMainFlag, M("CHK_ID")->asString(),
                   1);
    // Looks the voucher up again, so that one made by now appears in its box and openVoucher can
    // use it.
    masterChanged();
}

void TFormChequeRegister::openVoucher()
{
    if (const QString why = openVoucherRefusal(); !why.isEmpty())
        refuse(why);
    // The number comes from the display box that masterChanged filled, not from a new query. An
    // empty box means the cheque has no voucher, and the click does nothing.
    const QString voucher = Ed_AccBillID->text().trimmed();
    if (voucher.isEmpty())
        return;
    OpenLinkedForm(QLatin1String(kVoucherClass), QString::fromUtf8(kVoucherItem), sMainFlag, voucher, 2);
}

// --- pickers ---------------------------------------------------------------------------------------

void TFormChequeRegister::openDatePicker(const char* field)
{
    // A date can be picked only while the record is being edited or added; in Browse the button
    // does nothing.
    if (CDS_DataMaster->state() == data::DataSetState::Browse)
        return;
    std::unique_ptr<core::TFormGetDate> dialog(core::TFormGetDate::init(this));
    data::Field* date = M(field);
    // The dialog starts from the date already in the field, and the field is written only when the
    // user accepts, so a cancelled dialog changes nothing.
    dialog->sDefaultDate = date->asString();
    if (dialog->Show())
        date->setAsString(dialog->GetDate(QStringLiteral("YYYY/MM/DD")).toString());
}

void TFormChequeRegister::pickParty()
{
    if (!m_def.partyPicker || m_def.partyTable.isEmpty() || CDS_DataMaster->state() == data::DataSetState::Browse)
        return;
    // Any party table other than CUSTOMER is served by the suppliers' list, so a third kind of
    // party would need its own branch here.
    data::ClientDataSet* list =
        m_def.partyTable == QLatin1String("CUSTOMER") ? core::MorvaneDataMod->CDS_Cust : core::MorvaneDataMod->CDS_Supp;
    // The list belongs to the shared data module. It is opened on first use and left open, so
    // later searches find it ready.
    if (!list->active())
        list->open();
    core::TFormSearchData* search = core::TFormSearchData::init(this);
    // Owned by the search form, so it goes when that form does.
    auto* source = new data::DataSource(search);
    source->setDataSet(list);
    search->setConnection(&connection());
    const core::SearchRequest request =
        core::SearchRequest::ofList(m_def.partyTable, *list, {QStringLiteral("CORP_ID")}, source);
    if (!search->SHOW(request))
        return;
    const QString code = search->GetValue(QStringLiteral("CORP_ID")).toString().trimmed();
    // Only the code is written here; the check on CORP_ID looks it up again and fills in
    // CORP_NAME. A blank code leaves the cheque's party as it was.
    if (!code.isEmpty())
        M("CORP_ID")->setAsString(code);
}

} // namespace finance
