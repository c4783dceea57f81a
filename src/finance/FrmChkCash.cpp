/*
 * Two batch forms for cashing cheques, built on one shared class. A query fills the lines with the
 * cheques due at the chosen account plus those the batch has already stored, the user ticks lines,
 * and only ticked lines count as part of the batch. The mark is held in the CHECKED line field as
 * T or F, and the calculated TICK field turns it into Y or N for the check box. New lines come in
 * only while insertLine holds m_listing raised; the before-insert hook aborts otherwise. The two
 * derived forms supply the document kind, the batch kind and the register columns that differ.
 */
#include "finance/FrmChkCash.h"

#include "core/document/DocumentKind.h"
#include "finance/rules/ChequeBatch.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QDate>
#include <QGridLayout>
#include <QLineEdit>
#include <QMap>
#include <QScopedValueRollback>
#include <QToolButton>

namespace finance {

namespace {

// Splits at every single space, so a list spread over several adjoining literals needs a space at
// the end of each piece but the last. Without it two column names run together, and a doubled
// space yields an empty name.
QStringList names(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '));
}

// TICK has to stay first, because the form's constructor turns the front column into the check
// box. Every column is read-only: cheque data comes from the register, and a mark changes only
// through the click and Space handlers.
QList<document::LineColumn> cashingGrid(bool collected)
{
    QList<document::LineColumn> grid{
        {.field = QStringLiteral("TICK"), .caption = QStringLiteral("兌付"), .width = 40, .readOnly = true},
        {.field = QStringLiteral("CHK_ID"), .caption = QStringLiteral("支票號碼"), .width = 120, .readOnly = true},
        {.field = QStringLiteral("CORP_NAME"),
         .caption = collected ? QStringLiteral("客戶名稱") : QStringLiteral("廠商名稱"),
         .width = 140,
         .readOnly = true},
        {.field = QStringLiteral("EXPDATE"), .caption = QStringLiteral("到期日"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("ADVDATE"), .caption = QStringLiteral("預兌日"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("MONEY_ID"), .caption = QStringLiteral("幣別"), .width = 50, .readOnly = true},
        {.field = QStringLiteral("AMT"), .caption = QStringLiteral("票面金額"), .width = 90, .readOnly = true}};
    // Only the received kind has CHKRAGT_DATE among its line columns, so the issued grid must not
    // ask for it.
    if (collected)
        grid.append({.field = QStringLiteral("CHKRAGT_DATE"),
                     .caption = QStringLiteral("託收日期"),
                     .width = 90,
                     .readOnly = true});
    return grid;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid for the registration and for every form made from it.
const document::BillKind& issuedCashingKind()
{
    static const document::BillKind kind{
        .kindCode = QStringLiteral("CJ"),
        .name = QStringLiteral("應付票據兌現"),
        .stem = QStringLiteral("CHKPCSH"),
        .menuTitle = QStringLiteral("69<應付票據兌現>"),
        .masterColumns = names("MASTERBILLID BILL_DATE ACNT_ID EMPLOYEE_ID EMPLOYEE_NAME AGREE_YN TOTAL_COUNT "
                               "TOTAL_AMOUNT TOTAL_CURRAMT NOTE DEPART_ID ACID_MAIN CHG_DATETIME CHG_USER CHG_HOST "
                               "CR_DATETIME CR_USER CR_HOST WUID"),
        .lineColumns = names("MASTERBILLID CHK_ID CORP_ID CORP_NAME EXPDATE ADVDATE AMT MONEY_ID MONEY_RATE CURR_AMT "
                             "REMARK KEYINTIME CHECKED CHG_DATE"),
        .lineGrid = cashingGrid(false),
        .browseColumns =
            names("MASTERBILLID BILL_DATE ACNT_ID EMPLOYEE_NAME TOTAL_COUNT TOTAL_AMOUNT TOTAL_CURRAMT AGREE_YN NOTE"),
        .makesVoucher = true,
        .oneVoucher = true,
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(issuedCashingKind);

// Beyond what the issued kind stores, this one has CHG_DATE on the header and BILL_DATE and
// CHKRAGT_DATE on the lines. Code shared by both forms must not take these fields for granted.
const document::BillKind& receivedCashingKind()
{
    static const document::BillKind kind{
        .kindCode = QStringLiteral("CL"),
        .name = QStringLiteral("應收票據兌現"),
        .stem = QStringLiteral("CHKRCSH"),
        .menuTitle = QStringLiteral("70<應收票據兌現>"),
        .masterColumns = names("MASTERBILLID BILL_DATE ACNT_ID EMPLOYEE_ID EMPLOYEE_NAME AGREE_YN TOTAL_COUNT "
                               "TOTAL_AMOUNT TOTAL_CURRAMT NOTE CHG_DATE DEPART_ID ACID_MAIN CHG_DATETIME CHG_USER "
                               "CHG_HOST CR_DATETIME CR_USER CR_HOST WUID"),
        .lineColumns = names("MASTERBILLID CHK_ID CORP_ID CORP_NAME EXPDATE ADVDATE AMT MONEY_ID MONEY_RATE CURR_AMT "
                             "REMARK KEYINTIME CHECKED BILL_DATE CHKRAGT_DATE CHG_DATE"),
        .lineGrid = cashingGrid(true),
        .browseColumns =
            names("MASTERBILLID BILL_DATE ACNT_ID EMPLOYEE_NAME TOTAL_COUNT TOTAL_AMOUNT TOTAL_CURRAMT AGREE_YN NOTE"),
        .makesVoucher = true,
        .oneVoucher = true,
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(receivedCashingKind);

// Looks at the first character only, so "T" followed by padding still counts as ticked. "F", a
// lower-case "t" and an empty mark all count as not ticked.
bool ticked(const QString& mark)
{
    return mark.startsWith(QLatin1Char('T'));
}

} // namespace

TFormChkCash::TFormChkCash(QWidget* owner, const document::BillKind& kind, const batches::BatchKind& batch,
                           CashingSide side)
    : TFormChkBatch(owner, kind, batch), m_side(std::move(side))
{
    // TICK is not one of the kind's line columns, so it is added here as a calculated field;
    // CDS_DataSubCalcFields gives it its value and nothing is stored for it.
    CDS_DataSub->addField(QStringLiteral("TICK"), data::FieldKind::String, 1, data::FieldRole::Calculated);
    std::vector<widgets::GridColumn> columns = kindGridColumns();
    columns.front().asCheckBox();
    linesGrid->setColumns(columns);
    // Lines come only from the listing; the grid takes no typing.
    linesGrid->setRowsAddable(false);
    linesGrid->onEnterPastRowEnd = {};
    // The line button is relabelled because insertLine here rebuilds the whole listing instead of
    // adding one line. A cheque is left out of the batch by unticking it, so there is no button
    // for deleting lines.
    insertLineButton->setText(QStringLiteral("應兌票據顯示"));
    deleteLineButton->hide();
    connect(linesGrid, &widgets::DataGrid::cellClicked, this, ui::guard([this](int) { toggleClickedTick(); }));
    linesGrid->onKeyDown = [this](ui::Key& key) {
        // Space away from the tick column, or with no lines, is passed on unswallowed and keeps
        // its usual meaning in the grid.
        if (key.key != Qt::Key_Space || !onTick())
            return;
        key.swallow();
        ui::guarded([this] { toggleTick(); });
    };

    // The whole set is kept for showAccount in refreshDisplay; the three public pointers below
    // refer to the same widgets.
    m_account = accountBoxes("wwDBLookupCombo1", "ACNT_ID", "Ed_ACNT_NO", "Ed_BANK_NAME");
    accountBox = m_account.combo;
    Ed_ACNT_NO = m_account.number;
    Ed_BANK_NAME = m_account.bank;
    QWidget* header = HeaderLayout->parentWidget();
    headerRow(1, 0, QStringLiteral("帳戶代號"), inRow(header, {accountBox, Ed_ACNT_NO, Ed_BANK_NAME}), 3);
    headerRow(2, 0, QStringLiteral("備註"), masterBox("DBMemoNote", "NOTE", 0), 5);
}

// True only when the selected column is TICK and there is a current line to change. toggleTick
// makes no such test itself, so both the mouse and the keyboard path ask here first.
bool TFormChkCash::onTick() const
{
    const data::Field* f = linesGrid->selectedField();
    return f && f->fieldName() == QLatin1String("TICK") && CDS_DataSub->active() && !CDS_DataSub->isEmpty();
}

// The exception stops the insert before a line exists. Only while insertLine has m_listing raised
// does the call reach the base handler.
void TFormChkCash::CDS_DataSubBeforeInsert()
{
    if (!m_listing)
        throw platform::SilentAbort();
    TFormChkBatch::CDS_DataSubBeforeInsert();
}

// Judged by the cheque number alone, with spaces ignored: a listed cheque that is not ticked is
// still not a blank line.
bool TFormChkCash::lineLeftBlank() const
{
    return L("CHK_ID")->asString().trimmed().isEmpty();
}

// Checks the header, empties the lines, then refills them from the register. Marks come from the
// database, so listing again discards ticks changed since the last save: a stored cheque that was
// unticked returns ticked, and a newly ticked one returns unticked.
void TFormChkCash::insertLine()
{
    if (!CDS_DataMaster->active())
        return;
    // From browsing, the header is first put into edit, so that the new lines belong to an open
    // change of the batch. With no batch at all there is nothing to edit.
    if (browsing()) {
        if (CDS_DataMaster->isEmpty())
            return;
        CDS_DataMaster->edit();
    }
    // The date must have ten characters and exist in the calendar: 2024/2/5 has eight and is
    // refused, 2024/02/30 has ten but is no real day. The test stands before the clearing below,
    // so a wrong date leaves the present lines alone.
    const QString date = M("BILL_DATE")->asString().trimmed();
    if (date.size() != 10 || !QDate::fromString(date, QStringLiteral("yyyy/MM/dd")).isValid())
        refuse(QStringLiteral("單據日期錯誤，請輸入 YYYY/MM/DD..!"));
    // Restores the flag on every way out, including an exception from the query or a post;
    // otherwise the form would go on accepting lines from elsewhere.
    const QScopedValueRollback<bool> listing(m_listing, true);
    // A half-edited line is dropped rather than posted, since all lines are about to be removed.
    if (CDS_DataSub->isEditing())
        CDS_DataSub->cancel();
    // Goes back to the first line on each pass, so the loop does not depend on where a deletion
    // leaves the cursor.
    while (!CDS_DataSub->isEmpty()) {
        CDS_DataSub->first();
        CDS_DataSub->deleteRecord();
    }
    const batches::BatchKind& kind = batch();
    // The batch's own stored cheques are cashed already: they come back ticked, so listing again
    // never drops what the batch has cashed.
    const QString mine = QStringLiteral("EXISTS (SELECT 1 FROM %1 D WHERE D.MASTERBILLID = ? AND D.CHK_ID = C.CHK_ID)")
                             .arg(kind.lineTable());
    // The issued side has no collection date, so an empty literal takes that place in the select
    // list. The tick mark therefore stays at index 10 for both forms.
    const QString extra =
        m_side.collectedDate.isEmpty() ? QStringLiteral("''") : QStringLiteral("C.") + m_side.collectedDate;
    // A cheque qualifies if it is due by the batch date and in the state the batch accepts, or if
    // the batch already stores it, whatever its date and state are now. The account condition
    // applies to both cases.
    db::Query q(connection(),
                QStringLiteral("SELECT C.CHK_ID, C.CORP_ID, C.CORP_NAME, C.EXPDATE, C.ADVDATE, C.MONEY_ID, C.AMT, "
                               "C.CURR_AMT, C.MONEY_RATE, %1, CASE WHEN %2 THEN 'T' ELSE 'F' END FROM %3 C "
                               "WHERE C.%4 = ? AND ((C.ADVDATE <= ? AND C.CHK_TYPE = ?) OR %2) ORDER BY C.CHK_ID")
                    .arg(extra, mine, kind.chequeTable, m_side.accountColumn));
    const QString number = M("MASTERBILLID")->asString();
    // Values follow the question marks in the text. The EXISTS clause is used twice, in the CASE
    // and at the end of the WHERE, so the batch number is bound both first and last.
    q.bindAll({number, M("ACNT_ID")->asString(), date, kind.accepts, number});
    q.open();
    // The order must match columns 0 to 5 of the SELECT, because the loop index serves as the
    // column number.
    const char* const fields[] = {"CHK_ID", "CORP_ID", "CORP_NAME", "EXPDATE", "ADVDATE", "MONEY_ID"};
    while (q.next()) {
        CDS_DataSub->append();
        for (int i = 0; i < int(std::size(fields)); ++i)
            L(fields[i])->setAsString(q.asString(i).trimmed());
        L("AMT")->setAsFloat(q.asFloat(6));
        L("CURR_AMT")->setAsFloat(q.asFloat(7));
        L("MONEY_RATE")->setAsFloat(q.asFloat(8));
        // Tested for null because the issued kind has no such line field.
        if (data::Field* f = lineField("CHKRAGT_DATE"))
            f->setAsString(q.asString(9).trimmed());
        L("CHECKED")->setAsString(q.asString(10));
        CDS_DataSub->post();
    }
    // Totals are taken once the listing is complete, with the cursor back on the first line.
    CDS_DataSub->first();
    CalcBillTotal();
}

// When the batch has a voucher number the user is asked before the mark changes, and declining
// leaves it as it was. The voucher box may be absent, hence the null test.
void TFormChkCash::toggleClickedTick()
{
    if (!onTick())
        return;
    if (Ed_AccBillID && !Ed_AccBillID->text().trimmed().isEmpty() &&
        !ui::confirm(QStringLiteral("確定異動該筆資料.  Exit now?"), ui::No))
        return;
    toggleTick();
}

// Needs a current line, which the callers establish through onTick. T becomes F, and anything
// else, an empty mark included, becomes T.
void TFormChkCash::toggleTick()
{
    CDS_DataSub->edit();
    L("CHECKED")->setAsString(ticked(L("CHECKED")->asString()) ? QStringLiteral("F") : QStringLiteral("T"));
    CDS_DataSub->post();
}

void TFormChkCash::CDS_DataSubCalcFields()
{
    TFormChkBatch::CDS_DataSubCalcFields();
    L("TICK")->setAsString(ticked(L("CHECKED")->asString()) ? QStringLiteral("Y") : QStringLiteral("N"));
}

// Reads the current line, so a caller going through the lines must move the cursor first. A
// numbered cheque with CHECKED at F is listed but does not count.
bool TFormChkCash::lineCounts() const
{
    return TFormChkBatch::lineCounts() && ticked(L("CHECKED")->asString());
}

// An empty listing gets its own message about the account; lines that are present but do not count
// are left to the base check.
void TFormChkCash::refuseEmptyDocument()
{
    if (CDS_DataSub->isEmpty())
        refuse(QStringLiteral("該帳戶無未兌票據資料"));
    TFormChkBatch::refuseEmptyDocument();
}

void TFormChkCash::refreshDisplay()
{
    showAccount(m_account, "ACNT_ID");
}

// An issued cheque is matched by ACNT_ID, and the empty second name means no collection date is
// read.
TFormChkPcsh::TFormChkPcsh(QWidget* owner)
    : TFormChkCash(owner, issuedCashingKind(), batches::issuedCashing(), {QStringLiteral("ACNT_ID"), {}})
{
    addTotals("PanelTotals1", {{"TOTAL_COUNT", QStringLiteral("兌現張數")},
                               {"TOTAL_AMOUNT", QStringLiteral("票面合計")},
                               {"TOTAL_CURRAMT", QStringLiteral("本幣金額")}});
}

// Fields outside the map, such as AGREE_YN and NOTE from the browse columns, take the base
// caption.
QString TFormChkPcsh::listCaption(const QString& field) const
{
    static const QMap<QString, QString> captions{{QStringLiteral("MASTERBILLID"), QStringLiteral("兌現單號")},
                                                 {QStringLiteral("BILL_DATE"), QStringLiteral("兌現日期")},
                                                 {QStringLiteral("ACNT_ID"), QStringLiteral("兌現帳戶")},
                                                 {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("承辦人員")},
                                                 {QStringLiteral("TOTAL_COUNT"), QStringLiteral("兌現張數")},
                                                 {QStringLiteral("TOTAL_AMOUNT"), QStringLiteral("票面合計")},
                                                 {QStringLiteral("TOTAL_CURRAMT"), QStringLiteral("本幣金額")}};
    return captions.value(field, TFormChkCash::listCaption(field));
}

// Received cheques are matched by TRNACNT_ID, and the register's TRNDATE ends up in the line field
// CHKRAGT_DATE.
TFormChkRcsh::TFormChkRcsh(QWidget* owner)
    : TFormChkCash(owner, receivedCashingKind(), batches::receivedCashing(),
                   {QStringLiteral("TRNACNT_ID"), QStringLiteral("TRNDATE")})
{
    addTotals("PanelTotals1", {{"TOTAL_COUNT", QStringLiteral("張數合計")},
                               {"TOTAL_AMOUNT", QStringLiteral("金額合計")},
                               {"TOTAL_CURRAMT", QStringLiteral("票面合計")}});
}

QString TFormChkRcsh::listCaption(const QString& field) const
{
    static const QMap<QString, QString> captions{{QStringLiteral("MASTERBILLID"), QStringLiteral("單據編號")},
                                                 {QStringLiteral("BILL_DATE"), QStringLiteral("單據日期")},
                                                 {QStringLiteral("ACNT_ID"), QStringLiteral("帳戶代號")},
                                                 {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("承辦人員")},
                                                 {QStringLiteral("TOTAL_COUNT"), QStringLiteral("張數合計")},
                                                 {QStringLiteral("TOTAL_AMOUNT"), QStringLiteral("金額合計")},
                                                 {QStringLiteral("TOTAL_CURRAMT"), QStringLiteral("票面合計")},
                                                 {QStringLiteral("CHG_DATE"), QStringLiteral("異動日期")}};
    return captions.value(field, TFormChkCash::listCaption(field));
}

TALLYVO_REGISTER_FORM(TFormChkPcsh);
TALLYVO_REGISTER_FORM(TFormChkRcsh);

} // namespace finance
