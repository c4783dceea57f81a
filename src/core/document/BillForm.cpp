/*
 * Carries a stored document through opening, editing, saving, approval and deletion, with the
 * checks that guard each step. Opening the master hooks the code checks to their fields; a post
 * then checks date, required codes and the connection, and a new document gets its number just
 * before the save. Each refusal goes through one routine that warns and throws a silent abort, so
 * the steps after it do not run. Approval, settlement and voucher are read from the database
 * rather than from the screen before an edit or delete.
 */
#include "core/document/BillForm.h"

#include "core/FrmGetDate.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/MorvaneDataMod.h"
#include "core/StoredRefresh.h"
#include "core/document/DocumentRules.h"
#include "core/document/DocumentSave.h"
#include "core/document/FormParts.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"

#include <QDate>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

namespace document {

// The kind is held by reference and the trade kind by pointer, so both must outlive the form. The
// menu row may replace sMainFlag later, in afterOpening().
TFormBill::TFormBill(QWidget* owner, const BillKind& kind, const DocumentKind* trade)
    : core::TFormDataClass(owner), sMainFlag(kind.kindCode), m_kind(kind), m_trade(trade)
{
    Edit_Agree = new QLineEdit(this);
    Edit_Agree->setObjectName(QStringLiteral("Edit_Agree"));
    Edit_Agree->setReadOnly(true);
    Edit_Agree->setFocusPolicy(Qt::NoFocus);
    Edit_Agree->setFixedWidth(28);
    Edit_Agree->setAlignment(Qt::AlignCenter);
    // textChanged fires for setText() too, so wherever the code writes the approval the colour
    // follows. Setting the same text again emits nothing.
    connect(Edit_Agree, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Red while approved, the form's own background otherwise.
        const bool red = m_kind.redApproval && text == QLatin1String("Y");
        const QString sheet =
            red ? QStringLiteral("background:#ff0000;color:white") : QStringLiteral("background:#FDDBDD");
        // A sheet set again is parsed again; each new document sets the mark.
        if (Edit_Agree->styleSheet() != sheet)
            Edit_Agree->setStyleSheet(sheet);
    });
}

db::Connection& TFormBill::connection() const
{
    return *DSP_Master->connection();
}

// Callers rely on this not returning: the code after a refusal takes the check as passed.
void TFormBill::refuse(const QString& text)
{
    ui::showWarning(text);
    throw platform::SilentAbort();
}

// For fields the form takes as present; those a kind may lack are looked up with findField() and
// tested for null.
data::Field* TFormBill::M(const char* name) const
{
    return CDS_DataMaster->fieldByName(QLatin1String(name));
}

// A closed data set counts as browsing, so callers need no separate test for it.
bool TFormBill::browsing() const
{
    return CDS_DataMaster->state() == data::DataSetState::Browse || !CDS_DataMaster->active();
}

QString TFormBill::placeholderNumber()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-XXXX");
}

// The number follows the document's own date, not today's, so its date part can differ from the
// placeholder's.
QString TFormBill::nextNumber()
{
    return freeNumber(connection(), m_kind, M("BILL_DATE")->asString(), sMainFlag);
}

// emptyClears stays false, so an empty code is looked up like any other and refused when no row
// has it.
TFormBill::HeaderCheck TFormBill::employeeCheck()
{
    return {QStringLiteral("EMPLOYEE_ID"),
            QStringLiteral("SELECT FIRST 1 EMPLOYEE_NAME FROM EMPLOYEE WHERE EMPLOYEE_ID = ?"),
            QStringLiteral("員工代號錯誤..!"),
            {QStringLiteral("EMPLOYEE_NAME")}};
}

TFormBill::HeaderCheck TFormBill::bankAccountCheck(const QString& field)
{
    return {field, QStringLiteral("SELECT FIRST 1 ACNT_ID FROM BANK_ACCOUNT WHERE ACNT_ID = ?"),
            QStringLiteral("銀行帳號不存在..!")};
}

// No fills: the row only has to exist. The final true is emptyClears, which lets an empty account
// pass without a look-up.
TFormBill::HeaderCheck TFormBill::ledgerAccountCheck(const QString& field, const QString& caption)
{
    return {field,
            QStringLiteral("SELECT FIRST 1 ACCOUNT_ID FROM ACCOUNTS WHERE ACCOUNT_ID = ?"),
            caption + QStringLiteral("不存在..!"),
            {},
            true};
}

void TFormBill::labelAmounts(data::ClientDataSet& set, const QList<core::AmountRule>& rules)
{
    // A typed text that is no number is refused by the field itself, under its label.
    for (const core::AmountRule& rule : rules)
        if (data::Field* f = set.findField(QLatin1String(rule.field)))
            f->setDisplayLabel(rule.caption);
}

// The first amount out of range ends the loop, as refuse() throws; the clerk sees one message at a
// time.
void TFormBill::refuseAmounts(const data::ClientDataSet& set, const QList<core::AmountRule>& rules)
{
    for (const core::AmountRule& rule : rules)
        if (const data::Field* f = set.findField(QLatin1String(rule.field)); f && !f->isNull())
            if (const QString refusal = core::amountRefusal(rule, f->asFloat()); !refusal.isEmpty())
                refuse(refusal);
}

// The column order must match the fills: name, then rate. COALESCE turns only a missing rate into
// 1; a stored 0 stays 0.
TFormBill::HeaderCheck TFormBill::moneyCheck()
{
    return {QStringLiteral("MONEY_ID"),
            QStringLiteral("SELECT MONEY_NAME, COALESCE(MONEY_RATE, 1) FROM MONEY_ITEM WHERE MONEY_ID = ?"),
            QStringLiteral("幣別代號未設定..!"),
            {QStringLiteral("MONEY_NAME"), QStringLiteral("MONEY_RATE")}};
}

void TFormBill::CDS_DataMasterAfterOpen()
{
    // Each handler copies its check, because the list returned by headerChecks() is gone once the
    // loop ends. A field this kind lacks is skipped.
    for (const HeaderCheck& check : headerChecks())
        if (data::Field* f = CDS_DataMaster->findField(check.field))
            f->onValidate = [this, check](data::Field& field) { HeaderCodeValidate(check, field); };
    labelAmounts(*CDS_DataMaster, amountRules());
    core::TFormDataClass::CDS_DataMasterAfterOpen();
}

void TFormBill::HeaderCodeValidate(const HeaderCheck& check, data::Field& field)
{
    // Spaces around a typed code would be stored and miss the row in later joins; the trimmed
    // code comes back through this check.
    const QString code = field.asString().trimmed();
    // Setting the field validates again: " A01 " is replaced by "A01", the inner call does the
    // look-up and fills, and the outer one must return or it would do both twice. The inner call
    // finds nothing left to trim, so this ends after one round.
    if (code != field.asString() && !field.isNull()) {
        field.setAsString(code);
        return;
    }
    // The filled fields are cleared with the code, or the name of the previous code would stay
    // beside an empty box.
    if (code.isEmpty() && check.emptyClears) {
        for (const QString& name : check.fills)
            if (data::Field* f = CDS_DataMaster->findField(name))
                f->clear();
        return;
    }
    const db::StatementCache::Use q = statements().use(check.statement);
    q->bind(0, code);
    q->open();
    if (!q->next())
        refuse(check.message);
    // Column i goes into fill i, so a fill the master lacks is skipped without shifting the
    // others. Text is trimmed; other types, such as a rate, keep their type.
    for (int i = 0; i < check.fills.size(); ++i) {
        data::Field* f = CDS_DataMaster->findField(check.fills[i]);
        if (!f)
            continue;
        const QVariant value = q->value(i);
        if (value.typeId() == QMetaType::QString)
            f->setAsString(value.toString().trimmed());
        else
            f->setValue(value);
    }
}

void TFormBill::checkAmounts()
{
    refuseAmounts(*CDS_DataMaster, amountRules());
}

// Amounts are checked first so that a refused one draws no number. An edited document keeps the
// number it has.
void TFormBill::numberIfNew()
{
    checkAmounts();
    if (CDS_DataMaster->state() == data::DataSetState::Insert)
        // Drawn before the save's transaction: the counter commits on its own.
        M("MASTERBILLID")->setAsString(nextNumber());
}

// The code from the kind stands unless the menu gives another: an empty or non-numeric item
// number, a missing row or a blank MAINFLAG leaves it alone.
void TFormBill::afterOpening()
{
    core::TFormDataClass::afterOpening();
    const QString item = itemNumber();
    if (item.isEmpty())
        return;
    bool ok = false;
    const int number = item.toInt(&ok);
    if (!ok)
        return;
    const QVariant flag =
        connection().scalar(QStringLiteral("SELECT MAINFLAG FROM SYS_MENU WHERE ITEM_NO = ?"), {number});
    if (!flag.toString().trimmed().isEmpty())
        sMainFlag = flag.toString().trimmed();
}

void TFormBill::CDS_DataMasterBeforePost()
{
    core::TFormDataClass::CDS_DataMasterBeforePost();
    // The number, the counter row and every ledger look-up are made of the date's digits.
    const QString date = M("BILL_DATE")->asString().trimmed();
    // Both messages name the date box as the form captions it.
    const data::Field* dateField = M("BILL_DATE");
    // A label equal to the field name means no caption was set, so the default one is used.
    const QString caption =
        dateField->displayLabel() == dateField->fieldName() ? QStringLiteral("單據日期") : dateField->displayLabel();
    // The length test and the parse work together: 2024/2/5 has 8 characters and is refused for
    // its length, while 2024/02/30 has 10 but is no real day.
    if (date.size() != 10 || !QDate::fromString(date, QStringLiteral("yyyy/MM/dd")).isValid())
        refuse(caption + QStringLiteral("錯誤，請輸入 YYYY/MM/DD..!"));
    // A real day outside the years the books take is named as the save's own range check names it.
    if (const QString refusal = core::dateRefusal(caption, date); !refusal.isEmpty())
        refuse(refusal);
    // Only checks with a required caption count here. This catches a code that was never typed,
    // whose field validation may not have run.
    for (const HeaderCheck& check : headerChecks()) {
        data::Field* code = check.required.isEmpty() ? nullptr : CDS_DataMaster->findField(check.field);
        if (code && code->asString().trimmed().isEmpty()) {
            code->focusControl();
            refuse(check.required + QStringLiteral("不可空白..!"));
        }
    }
    // The save must be all of the document in its own transaction; inside another one it would
    // store nothing or half. The header stays in edit so the clerk can simply save again.
    if (connection().inTransaction())
        refuse(QStringLiteral("資料庫正在處理另一筆存檔，本單據尚未存檔，請稍候再存檔一次..!"));
}

// Kinds without the rule pass without a query. Otherwise the highest number is read afresh, so a
// later document saved by someone else already blocks this one.
bool TFormBill::newest(const QString& number)
{
    if (!m_kind.newestOnly)
        return true;
    return connection()
               .scalar(QStringLiteral("SELECT MAX(MASTERBILLID) FROM %1").arg(m_kind.masterTable()))
               .toString() == number;
}

// The three locks run from newest to approval to settlement, and the first that holds gives the
// message. Reading the stored approval catches one given elsewhere after this document was loaded.
void TFormBill::CDS_DataMasterBeforeEdit()
{
    core::TFormDataClass::CDS_DataMasterBeforeEdit();
    const QString number = M("MASTERBILLID")->asString();
    if (!newest(number))
        refuse(QStringLiteral("單據不是最近一張,不可刪修"));
    const QString approval = approvalRefusal(number, storedApproval(number));
    if (!approval.isEmpty())
        refuse(approval);
    const QString settlement = settlementRefusal(settled(number), false);
    if (!settlement.isEmpty())
        refuse(settlement);
}

void TFormBill::CDS_DataMasterBeforeDelete()
{
    core::TFormDataClass::CDS_DataMasterBeforeDelete();
    // As the save: a delete joined to someone else's transaction would be undone by its rollback
    // after the list had shown it gone.
    if (connection().inTransaction())
        refuse(QStringLiteral("資料庫正在處理另一筆存檔，本單據尚未刪除，請稍候再刪除一次..!"));
    const QString number = M("MASTERBILLID")->asString();
    if (!newest(number))
        refuse(QStringLiteral("單據不是最近一張,不可刪除"));
    const QString settlement = settlementRefusal(settled(number), true);
    if (!settlement.isEmpty())
        refuse(settlement);
    // The kind's own objections come before the question, so the clerk is not asked to confirm a
    // delete that would then be refused.
    CheckDeletable(number);
    if (!ui::confirm(ui::text::removeRecord, ui::No))
        throw platform::SilentAbort();
    // Read after the question is answered, so an approval given while it stood open still stops
    // the delete.
    const QString approval =
        approvalRefusal(m_kind.deleteRefusalNamesKind ? m_kind.name + number : number, storedApproval(number));
    if (!approval.isEmpty())
        refuse(approval);
    const QString voucher = voucherNumber(number);
    // Keeping the voucher keeps the document: a document must never vanish from the list while it
    // is still stored.
    confirmVoucherDeletion(voucher);
    // Last on purpose: whatever throws above leaves the document stored in full.
    deleteDocument(number, voucher);
}

void TFormBill::CheckDeletable(const QString&) {}

// The kind code is part of the key, because documents of different kinds can carry the same
// number. Should several vouchers match, the first row is taken.
QString TFormBill::voucherNumber(const QString& number)
{
    db::Query q(connection(), QStringLiteral("SELECT MASTERBILLID FROM ACCOUNTVOUCHER_MASTER WHERE SOURCE_TYPE = ? "
                                             "AND SOURCE_ID = ?"));
    q.bind(0, sMainFlag);
    q.bind(1, number);
    q.open();
    return q.next() ? q.asString(0) : QString();
}

void TFormBill::deleteDocument(const QString& number, const QString& voucher)
{
    const data::Field* flag = CDS_DataMaster->findField(QStringLiteral("FLAG_ID"));
    try {
        // The two hooks hand the descendant's companion rows and deletes to DeleteBill. FLAG_ID is
        // optional, and a master without it passes an empty text.
        DeleteBill(connection(), m_kind, m_trade, number, flag ? flag->asString() : QString(), voucher,
                   {[&](MovedRows& moved) { companionRows(number, moved); }, [&] { deleteCompanions(number); }});
    } catch (const SaveRefused& e) {
        refuse(e.message());
    }
}

void TFormBill::storeDocument(const std::function<void()>& save, std::initializer_list<data::ClientDataSet*> sets,
                              const std::function<void()>& shown)
{
    // Cleared at the start of each save, then set in the handlers below for failures of the save
    // itself.
    m_saveFailed = false;
    // A bill that trades nothing has no database message of its own to show.
    const bool warns = !m_trade || m_trade->saveFailureWarning;
    // The busy cursor is local to the try block, so it is destroyed before a handler runs and no
    // warning appears under it.
    try {
        // A save queued behind another user's may take a moment.
        const ui::BusyCursor busy;
        save();
    } catch (const platform::SilentAbort&) {
        // The clerk has already been told, so this passes on without another message and without
        // marking the save as failed.
        throw;
    } catch (const SaveRefused& e) {
        m_saveFailed = true;
        refuse(e.message());
    } catch (const data::RecordChanged&) {
        // Told as every form tells it, with the document read again as it is stored now.
        m_saveFailed = true;
        throw;
    } catch (const db::Error& e) {
        m_saveFailed = true;
        // Rows in use have their own message for every kind, so this is tested before the general
        // warning. With warns false, other database errors travel on unchanged.
        if (e.inUse())
            refuse(db::Error::inUseMessage());
        if (warns)
            refuse(QStringLiteral("資料存檔失敗..!"));
        throw;
    } catch (const std::exception&) {
        m_saveFailed = true;
        if (warns)
            refuse(QStringLiteral("資料存檔失敗..!"));
        throw;
    }
    // Reached only when the save returned. The change logs are merged first so that saved rows no
    // longer count as pending; null and closed sets are skipped, which lets callers pass optional
    // ones.
    core::refreshStored([&] {
        for (data::ClientDataSet* set : sets)
            if (set && set->active())
                set->mergeChangeLog();
        Edit_Agree->setText(storedApproval(M("MASTERBILLID")->asString()));
        if (shown)
            shown();
    });
}

void TFormBill::pickDate(const QString& field)
{
    if (browsing())
        return;
    data::Field* f = CDS_DataMaster->fieldByName(field);
    core::TFormGetDate* picker = core::TFormGetDate::init(this);
    picker->sDefaultDate = f->asString();
    // A cancelled picker leaves the field as it was.
    if (picker->Show())
        f->setAsString(picker->GetDate(QStringLiteral("yyyy/MM/dd")).toString());
}

QToolButton* TFormBill::dateButton(const char* name, const QString& field, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("日期選擇"));
    // Without focus of its own the button leaves it in the box being edited. The field name is
    // captured by value, since the parameter is gone by the time of the click.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, ui::guard([this, field] { pickDate(field); }));
    return b;
}

// The table name is placed into the text because SQL cannot bind one; the number is bound.
QString TFormBill::storedApproval(const QString& number)
{
    const db::StatementCache::Use q =
        statements().use(QStringLiteral("SELECT AGREE_YN FROM %1 WHERE MASTERBILLID = ?").arg(m_kind.masterTable()));
    q->bind(0, number);
    q->open();
    return q->next() ? q->asString(0) : QString();
}

bool TFormBill::settled(const QString& number)
{
    return settledDocument(connection(), m_kind, number);
}

void TFormBill::SBtnAgreeClick()
{
    core::TFormDataClass::SBtnAgreeClick();
    // An inserted document has no stored row yet that the update could reach.
    if (CDS_DataMaster->isEmpty() || CDS_DataMaster->state() == data::DataSetState::Insert)
        return;
    const QString number = M("MASTERBILLID")->asString();
    // The toggle starts from the stored flag: "N" becomes "Y" with the user's id, and anything
    // else becomes "N" with the user emptied.
    const bool approve = storedApproval(number) == QLatin1String("N");
    const QString user = approve ? core::sLoginUser_id : QString();
    const QString flag = approve ? QStringLiteral("Y") : QStringLiteral("N");
    // Written at once, apart from any edit under way, so cancelling that edit does not take the
    // toggle back.
    connection().exec(
        QStringLiteral("UPDATE %1 SET AGREE_YN = ?, AGREE_USER = ? WHERE MASTERBILLID = ?").arg(m_kind.masterTable()),
        {flag, user, number});
    Edit_Agree->setText(flag);
    data::Field* agreeUser = CDS_DataMaster->findField(QStringLiteral("AGREE_USER"));
    // The record being edited carries the toggle, so the save that follows keeps it; a record in
    // browse takes it as stored, so the list shows it at once and nothing waits to be applied.
    if (CDS_DataMaster->isEditing()) {
        M("AGREE_YN")->setAsString(flag);
        if (agreeUser)
            agreeUser->setAsString(user);
    } else {
        std::vector<std::pair<data::Field*, QVariant>> stored{{M("AGREE_YN"), flag}};
        if (agreeUser)
            stored.emplace_back(agreeUser, user);
        CDS_DataMaster->takeStoredValues(stored);
    }
}

void TFormBill::deleteCompanions(const QString&) {}

void TFormBill::companionRows(const QString&, MovedRows&) {}

void TFormBill::SBtnPrintClick()
{
    // Set before the base step so the number is in place when that runs, and emptied when no
    // document is shown, so an earlier number does not linger.
    core::sPrintBillID =
        CDS_DataMaster->active() && !CDS_DataMaster->isEmpty() ? M("MASTERBILLID")->asString() : QString();
    core::TFormDataClass::SBtnPrintClick();
}

// --- voucher -------------------------------------------------------------------------------------

QWidget* TFormBill::buildVoucherPage(widgets::PageControl* pages, bool withButtons)
{
    QWidget* page = pages->addPage(QStringLiteral("TabSheetVoucher"), QStringLiteral("傳票資料"));
    auto* grid = new QGridLayout(page);
    Ed_AccBillID = formparts::readOnlyBox("Ed_AccBillID", 150, page);
    Ed_AccBillID->setCursor(Qt::PointingHandCursor);
    ED_AccBillRemark = formparts::readOnlyBox("ED_AccBillRemark", 400, page);
    grid->addWidget(formparts::label(QStringLiteral("傳票號碼"), page), 0, 0);
    grid->addWidget(Ed_AccBillID, 0, 1);
    grid->addWidget(formparts::label(QStringLiteral("傳票摘要"), page), 1, 0);
    grid->addWidget(ED_AccBillRemark, 1, 1, 1, 3);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(2, 1);
    widgets::onClick(Ed_AccBillID, [this] { refreshVoucher(); });
    // The button pointers stay null on a page without buttons, as Ed_AccBillID does until this
    // method runs; the voucher methods test that box before using it.
    if (!withButtons)
        return page;
    makeVoucherButton = formparts::toolButton("SpeedButton11", QStringLiteral("會計傳票拋轉"), page);
    openVoucherButton = formparts::toolButton("SpeedButton13", QStringLiteral("會計傳票開啟"), page);
    grid->addWidget(makeVoucherButton, 0, 2);
    grid->addWidget(openVoucherButton, 0, 3);
    connect(makeVoucherButton, &QToolButton::clicked, this, ui::guard([this] { makeVoucher(); }));
    connect(openVoucherButton, &QToolButton::clicked, this, ui::guard([this] { openVoucher(); }));
    return page;
}

void TFormBill::FormActivate()
{
    // Only in browse, so returning to a document being typed leaves its voucher box alone.
    TFormDataClass::FormActivate();
    // Coming back shows what the other forms did meanwhile: a voucher made or removed there.
    if (CDS_DataMaster->active() && CDS_DataMaster->state() == data::DataSetState::Browse)
        refreshVoucher();
}

void TFormBill::refreshVoucher()
{
    if (!Ed_AccBillID)
        return;
    // A document still being inserted holds no stored number, so the box is emptied rather than
    // searched with one.
    const bool stored =
        CDS_DataMaster->active() && !CDS_DataMaster->isEmpty() && CDS_DataMaster->state() != data::DataSetState::Insert;
    Ed_AccBillID->setText(stored ? voucherNumber(M("MASTERBILLID")->asString()) : QString());
}

namespace {
const char* const kVoucherClass = "TFormAccountVoucher";
// Holds non-Latin text, so it must be read with fromUtf8(); the class name above is plain ASCII
// and can go through QLatin1String.
const char* const kVoucherItem = "66<會計傳票維護>";
} // namespace

void TFormBill::makeVoucher()
{
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty() || CDS_DataMaster->state() == data::DataSetState::Insert)
        return;
    // Asks the database, not the box: another clerk may have made the voucher since it was shown.
    refreshVoucher();
    // Only kinds limited to one voucher stop here; the others go on even when one exists.
    if (m_kind.oneVoucher && Ed_AccBillID && !Ed_AccBillID->text().trimmed().isEmpty())
        return;
    // The mode goes with the number passed: 1 with the document's number to make a voucher, 2 in
    // openVoucher() with the voucher's own number.
    OpenLinkedForm(QLatin1String(kVoucherClass), QString::fromUtf8(kVoucherItem), sMainFlag,
                   M("MASTERBILLID")->asString(), 1);
    refreshVoucher();
}

void TFormBill::openVoucher()
{
    // Takes the number shown in the box and asks the database nothing, so an empty box or a form
    // without the page opens nothing.
    const QString voucher = Ed_AccBillID ? Ed_AccBillID->text().trimmed() : QString();
    if (voucher.isEmpty())
        return;
    OpenLinkedForm(QLatin1String(kVoucherClass), QString::fromUtf8(kVoucherItem), sMainFlag, voucher, 2);
}

} // namespace document
