// The add/deduct page of a payment or receipt: items that raise or lower what is paid.
#include "finance/FrmPay.h"

#include "core/FrmSearchData.h"
#include "core/Rounding.h"
#include "core/document/DocumentRules.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldRounding.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"

#include <QDateTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

namespace finance {

using data::ClientDataSet;
using data::Field;

// Called once to lay out the page: the grid is bound to CDS_PayPlus, and its buttons and callbacks
// lead to the row methods below. The two name columns are closed to typing because
// plusItemValidate and plusAccountValidate fill them from the codes.
void TFormSettlement::buildPlusPage()
{
    QVBoxLayout* plusButtons = nullptr;
    plusGrid = rowsPage("TabSheetPlus", QStringLiteral("加減項目"), "DBGrid3", CDS_PayPlus, plusButtons);
    std::vector<widgets::GridColumn> plus{{QStringLiteral("PLUS_ITEMID"), QStringLiteral("項目"), 70},
                                          {QStringLiteral("PLUS_ITEMNAME"), QStringLiteral("項目名稱"), 120},
                                          {QStringLiteral("ACCOUNT_ID"), QStringLiteral("科目代號"), 90},
                                          {QStringLiteral("ACCOUNT_NAME"), QStringLiteral("科目名稱"), 120},
                                          {QStringLiteral("P_M"), QStringLiteral("加減"), 45},
                                          {QStringLiteral("U_RATE"), QStringLiteral("比率%"), 60},
                                          {QStringLiteral("V_PLUS_AMT"), QStringLiteral("金額"), 90},
                                          {QStringLiteral("PLUS_REMARK"), QStringLiteral("備註"), 160}};
    // These settings go by position in the list above (0 is the item code, 4 the sign), so a
    // column added or moved there means renumbering them.
    plus[0].withButton();
    plus[1].readOnly = true;
    plus[3].readOnly = true;
    plus[4].withPickList({QStringLiteral("+"), QStringLiteral("-")});
    plusGrid->setColumns(plus);
    // Insert takes a row before the current one as the insert button does; Down on the last row and
    // Enter past its last cell take one after the last, as the lines do.
    plusGrid->setRowsAddable(true);
    // This callback only makes the row; the insert button below also has to bring the cursor into
    // the new row.
    plusGrid->onAddRow = [this](bool atEnd) { atEnd ? appendPlusRow() : insertPlusRow(); };
    insertPlusRowButton = rowsButton(plusGrid->parentWidget(), "SpeedButton10", QStringLiteral("插入細項"));
    removePlusRowButton = rowsButton(plusGrid->parentWidget(), "SpeedButton11b", QStringLiteral("移除"));
    plusButtons->addWidget(insertPlusRowButton);
    plusButtons->addWidget(removePlusRowButton);
    plusButtons->addStretch();
    connect(insertPlusRowButton, &QToolButton::clicked, this, ui::guard([this] {
                insertPlusRow();
                plusGrid->enterCurrentRow();
            }));
    connect(removePlusRowButton, &QToolButton::clicked, this, ui::guard([this] { removePlusRow(); }));
    connect(plusGrid, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int) { pickPlusItem(); }));
}

// Hooks the row rules to the dataset. It must run before CDS_PayPlus is opened, since the field
// handlers are attached in afterOpen, where the fields can be looked up by name.
void TFormSettlement::bindPlusRows()
{
    ClientDataSet& plus = *CDS_PayPlus;
    plus.onNewRecord = [this](ClientDataSet&) { plusNewRecord(); };
    // Changes that reach the dataset without passing insertPlusRow or removePlusRow, such as
    // typing in a cell, are checked against browsing here.
    plus.beforeInsert = [this](ClientDataSet&) { guardRows(); };
    plus.beforeEdit = [this](ClientDataSet&) { guardRows(); };
    plus.beforeDelete = [this](ClientDataSet&) { guardRows(); };
    plus.beforePost = [this](ClientDataSet&) { plusBeforePost(); };
    plus.afterPost = [this](ClientDataSet&) { CalcBillTotal(); };
    plus.afterDelete = [this](ClientDataSet&) { CalcBillTotal(); };
    // The footer already counts a row being typed: a row given up (removed before it was posted) leaves it.
    plus.afterCancel = [this](ClientDataSet&) {
        // A cancel that comes while the form is browsing leaves the header's totals alone.
        if (!browsing())
            CalcBillTotal();
    };
    plus.afterOpen = [this](ClientDataSet& s) {
        s.fieldByName(QStringLiteral("PLUS_ITEMID"))->onValidate = [this](Field& f) { plusItemValidate(f); };
        s.fieldByName(QStringLiteral("U_RATE"))->onValidate = [this](Field& f) { plusRateValidate(f); };
        s.fieldByName(QStringLiteral("ACCOUNT_ID"))->onValidate = [this](Field& f) { plusAccountValidate(f); };
        // The decimals are read through paidDecimals() when a value is rounded rather than fixed
        // at opening, so they can follow the payment's current setting.
        for (const char* amount : {"V_PLUS_AMT", "PLUS_AMT"})
            data::roundAsWritten(*s.fieldByName(QLatin1String(amount)),
                                 [this](double v) { return core::RoundNum(v, paidDecimals()); });
        showAmounts(s, {"V_PLUS_AMT", "PLUS_AMT"}, [this] { return paidDecimals(); });
        // The footer follows the row being typed, not only the rows posted.
        for (const char* name : {"P_M", "V_PLUS_AMT"})
            s.fieldByName(QLatin1String(name))->onChange = [this](Field&) { plusRowChanged(); };
    };
}

// Runs when the sign or the unsigned amount changes. The signed amount is brought up to date
// before the total is taken. PLUS_AMT has no change handler of its own here, so writing it does
// not lead back into this method.
void TFormSettlement::plusRowChanged()
{
    if (browsing() || m_stamping || !CDS_PayPlus->isEditing())
        return;
    signPlusRow();
    CalcBillTotal();
}

// Derives the stored PLUS_AMT from the sign and the unsigned amount. Both the typing path and
// plusBeforePost use it, so the running total and the saved row follow one rule.
void TFormSettlement::signPlusRow()
{
    ClientDataSet& p = *CDS_PayPlus;
    p.fieldByName(QStringLiteral("PLUS_AMT"))
        ->setAsFloat(plusAmount(p.fieldByName(QStringLiteral("P_M"))->asString(),
                                p.fieldByName(QStringLiteral("V_PLUS_AMT"))->asFloat()));
}

// Ties the new row to the header by MASTERBILLID and gives it its defaults. The zero in V_PLUS_AMT
// matters: plusRateValidate fills in an amount only where it finds zero.
void TFormSettlement::plusNewRecord()
{
    ClientDataSet& p = *CDS_PayPlus;
    p.fieldByName(QStringLiteral("MASTERBILLID"))->setAsString(M("MASTERBILLID")->asString());
    p.fieldByName(QStringLiteral("KEYINTIME"))->setAsString(document::keyInTime(QDateTime::currentDateTime()));
    p.fieldByName(QStringLiteral("V_PLUS_AMT"))->setAsFloat(0);
    p.fieldByName(QStringLiteral("PLUS_AMT"))->setAsFloat(0);
    p.fieldByName(QStringLiteral("U_RATE"))->setAsFloat(0);
    // A row counts as "-" unless marked "+": it shows so from the start, as the footer counts it.
    p.fieldByName(QStringLiteral("P_M"))->setAsString(QStringLiteral("-"));
}

// Copies the item's sign, name, rate and account into the row. A code that is not found, or an
// item without a name, changes nothing else; on a fresh row the name then stays empty and
// plusBeforePost refuses the row.
void TFormSettlement::plusItemValidate(Field& field)
{
    db::Query q(connection(), QStringLiteral("SELECT FIRST 1 PLUS_ITEMNAME, P_M, U_RATE, ACCOUNT_ID FROM PLUS_ITEM "
                                             "WHERE PLUS_ITEMID = ?"));
    q.bind(0, field.asString().trimmed());
    q.open();
    if (!q.next() || q.asString(0).isEmpty())
        return;
    ClientDataSet& p = *CDS_PayPlus;
    const QString sign = q.asString(1).trimmed();
    // An item without a sign counts as "-", the same default a new row gets. The sign goes in
    // ahead of the rate, so an amount worked out from the rate is signed with the new item's sign.
    p.fieldByName(QStringLiteral("P_M"))->setAsString(sign.isEmpty() ? QStringLiteral("-") : sign);
    p.fieldByName(QStringLiteral("PLUS_ITEMNAME"))->setAsString(q.asString(0));
    p.fieldByName(QStringLiteral("U_RATE"))->setAsFloat(q.asFloat(2));
    // ACCOUNT_NAME is not set here; filling it is the work of plusAccountValidate, the handler on
    // this field.
    p.fieldByName(QStringLiteral("ACCOUNT_ID"))->setAsString(q.asString(3));
}

// Works out the amount from the rate and the header's TOT_NPAY, but only while the amount is zero,
// so a typed amount is kept. For example, a rate of 5 on a zero amount fills it in; changing the
// rate to 10 afterwards leaves that amount until it is set back to 0.
void TFormSettlement::plusRateValidate(Field& field)
{
    Field* amount = CDS_PayPlus->fieldByName(QStringLiteral("V_PLUS_AMT"));
    if (amount->asFloat() == 0)
        amount->setAsFloat(rateAmount(field.asFloat(), M("TOT_NPAY")->asFloat()));
}

// Checks the account code against ACCOUNTS and fetches its name. An emptied code is accepted
// without a lookup and leaves the name as it is.
void TFormSettlement::plusAccountValidate(Field& field)
{
    const QString code = field.asString().trimmed();
    if (code.isEmpty())
        return;
    const QVariant name =
        connection().scalar(QStringLiteral("SELECT FIRST 1 ACCOUNT_NAME FROM ACCOUNTS WHERE ACCOUNT_ID = ?"), {code});
    // An invalid result means that no account has this code. The refusal has to leave the method,
    // or the name below would be overwritten with an empty one.
    if (!name.isValid()) {
        plusGrid->setFocus();
        refuse(QStringLiteral("科目代號錯誤..!"));
    }
    CDS_PayPlus->fieldByName(QStringLiteral("ACCOUNT_NAME"))->setAsString(name.toString());
}

// Last check before a row is stored: amounts first, then the item name, and the signed amount only
// once both have passed.
void TFormSettlement::plusBeforePost()
{
    ClientDataSet& p = *CDS_PayPlus;
    // The row's sign is its 加減 column; the amount itself is never below zero.
    refuseAmounts(p, {{"V_PLUS_AMT", QStringLiteral("加減項金額"), core::AmountKind::NotNegative},
                      {"U_RATE", QStringLiteral("比率%"), core::AmountKind::NotNegative}});
    if (p.fieldByName(QStringLiteral("PLUS_ITEMNAME"))->asString().trimmed().isEmpty())
        refuse(QStringLiteral("加減項目不可空白.."));
    // plusRowChanged skips its work while m_stamping is set, so the signed amount is derived again
    // here for each row that gets posted.
    signPlusRow();
}

// Returns quietly while browsing, as appendPlusRow does, so a click or key press then does not run
// into the message guardRows gives.
void TFormSettlement::insertPlusRow()
{
    if (browsing())
        return;
    insertLineBefore(*CDS_PayPlus);
}

void TFormSettlement::appendPlusRow()
{
    if (browsing())
        return;
    CDS_PayPlus->append();
}

// Shares the confirmation and the browsing check with the settlement rows; the total follows from
// the dataset's afterDelete.
void TFormSettlement::removePlusRow()
{
    removeRow(*CDS_PayPlus);
}

// The grid reports a button click without this handler using the column it passes, so the selected
// field is checked instead: the search opens only from the item code.
void TFormSettlement::pickPlusItem()
{
    if (browsing())
        return;
    const Field* f = plusGrid->selectedField();
    if (!f || f->fieldName() != QLatin1String("PLUS_ITEMID"))
        return;
    core::TFormSearchData* dialog = core::TFormSearchData::init(this);
    dialog->setConnection(&connection());
    if (!dialog->SHOW(searchOf(QStringLiteral("PLUS_ITEM"), CDS_PlusItemSearch, QStringLiteral("PLUS_ITEMID"))))
        return;
    // Text half typed in the cell has to go first, or it could later be written over the code
    // picked in the dialog.
    plusGrid->discardTypedText();
    dialog->pickInto(*CDS_PayPlus, QStringLiteral("PLUS_ITEMID"), QStringLiteral("PLUS_ITEMID"));
}

} // namespace finance
