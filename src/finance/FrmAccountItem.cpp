/*
 * Maintains the chart of accounts and, beside each account, its opening balance. A master-detail
 * link brings the ACCOUNTS_START rows of the current account into CDS_AccountStart, which serves
 * as an edit buffer: whenever the account goes into insert or edit, beginOpening puts the buffer
 * there too. On saving, CDS_DataMasterBeforePost checks the code and collects the typed values,
 * then CDS_DataMasterAfterPost applies the account and writes the buffer with SQL in one
 * transaction. The buffer's own pending edit is cancelled afterwards and the rows are read again.
 */
#include "finance/FrmAccountItem.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/StoredRefresh.h"
#include "core/document/DocumentRules.h"
#include "finance/rules/Ledger.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/RecordButtons.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTableWidget>

namespace finance {

namespace {

// Takes an account code and yields the highest voucher number among the lines booked on it. No row
// means the account is unused. The same text serves the lock, the delete rule and
// deleteUnusedCode, so its single parameter and single column must stay.
const QString kUse =
    QStringLiteral("SELECT FIRST 1 MASTERBILLID FROM ACCOUNTVOUCHER_DETAIL WHERE ACCOUNT_ID = ? ORDER BY 1 DESC");

// Every part is zero-padded from year down to second, so these texts sort in time order.
QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

} // namespace

// The body uses DSP_Master, masterSource, SBtnCopy and editPanel at once, so the base constructor
// must have made them by the time it returns.
TFormAccountItem::TFormAccountItem(QWidget* owner)
    : TFormCodeList(owner, {
                               .table = QStringLiteral("ACCOUNTS"),
                               .columns = {{QStringLiteral("ACCOUNT_ID"), QStringLiteral("科目代號")},
                                           {QStringLiteral("ACCOUNT_NAME"), QStringLiteral("科目名稱")},
                                           {QStringLiteral("ACCOUNT_ENAME"), QStringLiteral("英文名稱")},
                                           {QStringLiteral("ACCOUNT_REMARK"), QStringLiteral("常用摘要")}},
                               .edits = {QStringLiteral("ACCOUNT_ID"), QStringLiteral("ACCOUNT_NAME"),
                                         QStringLiteral("ACCOUNT_ENAME"), QStringLiteral("ACCOUNT_REMARK")},
                               .widths = {{QStringLiteral("ACCOUNT_NAME"), 180},
                                          {QStringLiteral("ACCOUNT_ENAME"), 180},
                                          {QStringLiteral("ACCOUNT_REMARK"), 180}},
                               .lockQuery = kUse,
                               .deleteQuery = kUse,
                               .deleteRefusal = QStringLiteral("代號已關聯於傳票檔◤"),
                           })
{
    SBtnCopy->setEnabled(true);

    // The opening rows are read through the master's own connection, the same one
    // CDS_DataMasterAfterPost and writeOpening use for their SQL.
    auto* provider = new data::Provider(DSP_Master->connection(), this);
    CDS_AccountStart = new data::ClientDataSet(this);
    CDS_AccountStart->setObjectName(QStringLiteral("CDS_AccountStart"));
    CDS_AccountStart->setProvider(provider);
    // An account may have several opening rows. The order by department decides which of them
    // comes first and so is the one shown and edited.
    CDS_AccountStart->setCommandText(
        QStringLiteral("SELECT * FROM ACCOUNTS_START WHERE ACCOUNT_ID = :ACCOUNT_ID ORDER BY DEPART_ID"));
    CDS_AccountStart->onNewRecord = [this](data::ClientDataSet&) { CDS_AccountStartNewRecord(); };
    DS_AccountStart = new data::DataSource(this);
    DS_AccountStart->setDataSet(CDS_AccountStart);
    m_startLink = std::make_unique<data::MasterDetailLink>(masterSource, CDS_AccountStart,
                                                           QStringList{QStringLiteral("ACCOUNT_ID")},
                                                           QStringList{QStringLiteral("ACCOUNT_ID")});

    detailPages = new QTabWidget(editPanel);
    detailPages->setObjectName(QStringLiteral("PageControl2"));
    auto* opening = new QWidget(detailPages);
    opening->setObjectName(QStringLiteral("TabSheet3"));
    auto* openingRows = new QFormLayout(opening);
    openingSideBox = new widgets::DBComboBox(opening);
    openingSideBox->setObjectName(QStringLiteral("DBComboBox1"));
    openingSideBox->setDataSource(DS_AccountStart);
    openingSideBox->setDataField(QStringLiteral("CORD_NAME"));
    // The side is read back from CORD_NAME as text, so these choices must remain texts that sideOf
    // recognises.
    openingSideBox->addItems({QStringLiteral("借"), QStringLiteral("貸")});
    openingSideBox->setFixedList(true);
    openingSideBox->setMaximumWidth(80);
    const auto startEdit = [&](const char* name, const char* field, int width) {
        auto* e = new widgets::DBEdit(opening);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DS_AccountStart);
        e->setDataField(QString::fromLatin1(field));
        e->setMaximumWidth(width);
        return e;
    };
    openingAmountEdit = startEdit("DBEdit5", "AMOUNT", 160);
    openingRemarkEdit = startEdit("DBEdit6", "REMARK", 420);
    // Lets eventFilter see each key before the amount box handles it, which is what makes it
    // possible to hold the key back.
    openingAmountEdit->installEventFilter(this);
    openingRows->addRow(QStringLiteral("借貸"), openingSideBox);
    openingRows->addRow(QStringLiteral("金額"), openingAmountEdit);
    openingRows->addRow(QStringLiteral("摘要"), openingRemarkEdit);
    detailPages->addTab(opening, QStringLiteral("期初餘額"));

    // Seven rows of five give the 35 cells that FormShow fills; its loop limit and its division by
    // 5 depend on these two numbers.
    accountClassGrid = new QTableWidget(7, 5, detailPages);
    accountClassGrid->setObjectName(QStringLiteral("StringGrid1"));
    accountClassGrid->horizontalHeader()->hide();
    accountClassGrid->verticalHeader()->hide();
    accountClassGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    accountClassGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    detailPages->addTab(accountClassGrid, QStringLiteral("編碼原則"));
    // The cast is unchecked: it relies on the base form laying out editPanel with a QFormLayout.
    auto* rows = static_cast<QFormLayout*>(editPanel->layout());
    // Enter goes on from the account's last box into its opening balance, whichever page shows.
    QList<QWidget*> order;
    // Collects the base form's boxes from top to bottom. It has to run before detailPages is added
    // as a row, or the tab widget itself would become a stop in the Enter order.
    for (int row = 0; row < rows->rowCount(); ++row)
        if (QLayoutItem* item = rows->itemAt(row, QFormLayout::FieldRole); item && item->widget())
            order << item->widget();
    setEnterOrder(order << openingSideBox << openingAmountEdit << openingRemarkEdit);
    rows->addRow(detailPages);

    // The set is emptied first so that beginOpening appends a new row. Were the previous account's
    // row still there, beginOpening would edit that one instead.
    CDS_DataMaster->afterInsert = [this](data::ClientDataSet&) {
        m_startLink->startEmpty();
        beginOpening();
    };
    CDS_DataMaster->afterEdit = [this](data::ClientDataSet&) { beginOpening(); };
    // beginOpening had put the opening row into edit along with the account, so a cancelled
    // account brings its stored opening balance back as well.
    CDS_DataMaster->afterCancel = [this](data::ClientDataSet&) { m_startLink->reopen(); };
}

// Defined here, where MasterDetail.h is included: the header merely declares MasterDetailLink, and
// unique_ptr needs the complete type to destroy it.
TFormAccountItem::~TFormAccountItem() = default;

void TFormAccountItem::FormShow()
{
    TFormCodeList::FormShow();
    accountClassGrid->setToolTip(QStringLiteral("\r科目代號起始編碼參考該資料.!\r"));
    // The form may be shown more than once, so the old cells are cleared first; otherwise a class
    // list that has become shorter would leave stale entries behind.
    accountClassGrid->clearContents();
    db::Query q(*DSP_Master->connection(),
                QStringLiteral("SELECT CLASS_ID, CLASS_NAME FROM ACCOUNT_CLASS ORDER BY CLASS_ID"));
    q.open();
    // Fills row by row: the eighth class is cell 7 and lands in row 1, column 2. Classes beyond
    // the 35th are not shown. The table widget owns the items given to it.
    for (int cell = 0; cell < 35 && q.next(); ++cell)
        accountClassGrid->setItem(cell / 5, cell % 5,
                                  new QTableWidgetItem(q.asString(0) + QLatin1Char(' ') + q.asString(1)));
    // Page 1 is the coding reference, page 0 the opening balance.
    detailPages->setCurrentIndex(1);
}

// Leaves the opening row in insert or edit state, so that its boxes take input and the save finds
// the values in the fields.
void TFormAccountItem::beginOpening()
{
    // An opening balance that could not be read back after the last save is read before it is
    // changed, as the save stores what it holds.
    if (!CDS_AccountStart->active())
        m_startLink->reopen();
    // Appending fires onNewRecord, which fills the key fields; an existing row is edited as it
    // stands.
    if (CDS_AccountStart->isEmpty())
        CDS_AccountStart->append();
    else
        CDS_AccountStart->edit();
}

// Runs from the append in beginOpening, when the code of a new account may still be blank. That
// does no harm, as writeOpening stores the code passed to it and not the one set here.
void TFormAccountItem::CDS_AccountStartNewRecord()
{
    CDS_AccountStart->fieldByName(QStringLiteral("ACCOUNT_ID"))
        ->setAsString(CDS_DataMaster->fieldByName(QStringLiteral("ACCOUNT_ID"))->asString());
    CDS_AccountStart->fieldByName(QStringLiteral("KEYINTIME"))
        ->setAsString(document::keyInTime(QDateTime::currentDateTime()));
    CDS_AccountStart->fieldByName(QStringLiteral("ITEM_NO"))->setAsFloat(1);
}

// Returning true swallows the key, so the amount stays untouched until a side is chosen.
// Everything else goes on to the base form, which has key handling of its own to do.
bool TFormAccountItem::eventFilter(QObject* watched, QEvent* event)
{
    // An amount means nothing without its side: typing one first sends the user to the side.
    if (watched == openingAmountEdit && event->type() == QEvent::KeyPress && CDS_AccountStart->isEditing()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab and Enter carry control characters and the arrow keys carry no text, so moving
        // through the boxes is not held up. Backspace and Delete also change the amount without
        // printing anything and are therefore tested by key code.
        const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint();
        if ((typing || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) &&
            sideOf(CDS_AccountStart->fieldByName(QStringLiteral("CORD_NAME"))->asString()) == Side::None) {
            ui::showWarning(QStringLiteral("借貸方未指定..!"));
            openingSideBox->setFocus();
            return true;
        }
    }
    return TFormCodeList::eventFilter(watched, event);
}

// Runs before the account is posted. Throwing SilentAbort after the warning stops the post, so
// nothing of the account or its opening balance is written.
void TFormAccountItem::CDS_DataMasterBeforePost()
{
    TFormCodeList::CDS_DataMasterBeforePost();
    const data::Field* code = CDS_DataMaster->fieldByName(QStringLiteral("ACCOUNT_ID"));
    if (code->asString().trimmed().isEmpty()) {
        CDS_DataMaster->fieldByName(QStringLiteral("ACCOUNT_ID"))->focusControl();
        ui::showWarning(QStringLiteral("科目代號不可空白"));
        throw platform::SilentAbort();
    }
    // The stored code has to be caught here, as after the post the field no longer tells old from
    // new. An empty string marks a new account, for which there are no opening rows to move.
    m_codeBefore = CDS_DataMaster->state() == data::DataSetState::Edit ? code->oldValue().toString() : QString();
    // Text still standing in a box that has not lost the focus would otherwise be missing from the
    // fields that CDS_DataMasterAfterPost reads.
    openingAmountEdit->writeToField();
    openingRemarkEdit->writeToField();
    openingSideBox->writeToField();
}

// Stores the account, moves its opening rows to a changed code and writes the balance, in that
// order and in one transaction, so a failure part-way does not leave an account apart from its
// balance.
void TFormAccountItem::CDS_DataMasterAfterPost()
{
    const QString code = CDS_DataMaster->fieldByName(QStringLiteral("ACCOUNT_ID"))->asString();
    db::Connection& conn = *DSP_Master->connection();
    // A missing amount counts as 0, which means there is no balance to write.
    const double amount = numberOr(CDS_AccountStart->fieldByName(QStringLiteral("AMOUNT"))->value(), 0);
    const Side side = sideOf(CDS_AccountStart->fieldByName(QStringLiteral("CORD_NAME"))->asString());
    db::Transaction tr(conn);
    CDS_DataMaster->applyUpdates(0);
    // The opening balance belongs to the account: it follows a new code.
    if (!m_codeBefore.isEmpty() && m_codeBefore != code)
        conn.exec(QStringLiteral("UPDATE ACCOUNTS_START SET ACCOUNT_ID = ? WHERE ACCOUNT_ID = ?"),
                  {code, m_codeBefore});
    // Has to follow the renaming above: writeOpening looks for existing rows under the new code.
    // If 1101 became 1102 and the rows were not moved yet, it would find none and insert a second
    // one.
    if (amount > 0 && side != Side::None)
        writeOpening(code);
    tr.commit();
    // SQL has already stored what the buffer held, so its pending edit is dropped before the rows
    // are read again.
    if (CDS_AccountStart->isEditing())
        CDS_AccountStart->cancel();
    core::refreshStored([this] { m_startLink->reopen(); });
    // The account stands without an opening balance whose side is unknown.
    if (amount > 0 && side == Side::None)
        ui::showWarning(QStringLiteral("未指定借貸方"));
}

// Expects to run inside the caller's transaction, with an amount above zero and a known side. It
// updates when the account already has opening rows and inserts one otherwise.
void TFormAccountItem::writeOpening(const QString& code)
{
    data::ClientDataSet& s = *CDS_AccountStart;
    const auto text = [&](const char* field) { return s.fieldByName(QLatin1String(field))->asString(); };
    const Side side = sideOf(text("CORD_NAME"));
    const double amount = numberOr(s.fieldByName(QStringLiteral("AMOUNT"))->value(), 0);
    // The amount goes to one side and the other side gets zero: 500 on credit gives D_AMT 0, C_AMT
    // 500 and AMOUNT 500. R_AMOUNT takes the signed value, which also depends on the account code.
    const double debit = side == Side::Debit ? amount : 0;
    const double credit = side == Side::Credit ? amount : 0;
    const double signedValue = signedAmount(code, side, amount);
    db::Connection& conn = *DSP_Master->connection();
    const QString user = core::sLoginUser_id;
    const QString host = core::TMorvaneDataMod::LocalIP();
    const QString at = stamp();
    // Every opening row of the account takes the balance, as the list shows the first of them.
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ACCOUNTS_START WHERE ACCOUNT_ID = ?"), {code}).toInt() > 0) {
        // The department, entry time and creation stamps are not in the list, so they stay as they
        // were first stored.
        conn.exec(QStringLiteral("UPDATE ACCOUNTS_START SET CORD_NO = ?, CORD_NAME = ?, REMARK = ?, D_AMT = ?, "
                                 "C_AMT = ?, AMOUNT = ?, R_AMOUNT = ?, CHG_DATETIME = ?, CHG_USER = ?, CHG_HOST = ? "
                                 "WHERE ACCOUNT_ID = ?"),
                  {sideDigit(side), sideName(side), text("REMARK"), debit, credit, amount, signedValue, at, user, host,
                   code});
        return;
    }
    // ITEM_NO and ACC_CLASS are literals inside VALUES, so 19 bound values serve 21 columns. A new
    // column needs its place in all three lists. The change and creation stamps of a new row are
    // equal.
    conn.exec(QStringLiteral("INSERT INTO ACCOUNTS_START (ACCOUNT_ID, DEPART_ID, DEPART_NAME, KEYINTIME, ITEM_NO, "
                             "PROC_CODE, CORD_NO, CORD_NAME, REMARK, D_AMT, C_AMT, AMOUNT, R_AMOUNT, ACC_CLASS, "
                             "CHG_DATETIME, CHG_USER, CHG_HOST, CR_DATETIME, CR_USER, CR_HOST, WUID) "
                             "VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, '9', ?, ?, ?, ?, ?, ?, ?)"),
              {code, text("DEPART_ID"), text("DEPART_NAME"), text("KEYINTIME"), text("PROC_CODE"), sideDigit(side),
               sideName(side), text("REMARK"), debit, credit, amount, signedValue, at, user, host, at, user, host,
               core::TMorvaneDataMod::wuid()});
}

// Asks for a voucher before anything is deleted and names the one found in the refusal, so the
// clerk knows where the account is used.
void TFormAccountItem::deleteUnusedCode(const data::Field& code)
{
    db::Connection& conn = *DSP_Master->connection();
    const QString id = code.asString();
    const QString voucher = conn.scalar(kUse, {id}).toString();
    if (!voucher.isEmpty()) {
        ui::showWarning(id + QStringLiteral("代號已關聯於傳票檔◤") + voucher + QStringLiteral("◢..!"));
        throw platform::SilentAbort();
    }
    // The opening balance goes with its account.
    db::Transaction tr(conn);
    // The rows that refer to the account go before the account itself.
    conn.exec(QStringLiteral("DELETE FROM ACCOUNTS_START WHERE ACCOUNT_ID = ?"), {id});
    conn.exec(QStringLiteral("DELETE FROM ACCOUNTS WHERE ACCOUNT_ID = ?"), {id});
    tr.commit();
}

// Starts a new account with the names of the current one. The code is not carried over; the clerk
// types it, and CDS_DataMasterBeforePost refuses a blank one.
void TFormAccountItem::SBtnCopyClick()
{
    if (CDS_DataMaster->state() != data::DataSetState::Browse || CDS_DataMaster->isEmpty())
        return;
    // Both names are read before the click, as inserting makes the new, empty record the current
    // one.
    const QString name = CDS_DataMaster->fieldByName(QStringLiteral("ACCOUNT_NAME"))->asString();
    const QString english = CDS_DataMaster->fieldByName(QStringLiteral("ACCOUNT_ENAME"))->asString();
    newButton->click();
    // The click may not have led to an insert; writing the names then would change the account
    // that was to be copied.
    if (CDS_DataMaster->state() != data::DataSetState::Insert)
        return;
    CDS_DataMaster->fieldByName(QStringLiteral("ACCOUNT_NAME"))->setAsString(name);
    CDS_DataMaster->fieldByName(QStringLiteral("ACCOUNT_ENAME"))->setAsString(english);
}

TALLYVO_REGISTER_FORM(TFormAccountItem);

} // namespace finance
