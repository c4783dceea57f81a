// The cheque page of a payment or receipt: its cheque rows, and their way into the cheque registers
// with the save and by the export button.
#include "finance/FrmPay.h"

#include "core/FrmGetDate.h"
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/LocalMoney.h"
#include "core/Numbering.h"
#include "core/Rounding.h"
#include "core/document/DocumentRules.h"
#include "core/document/DocumentSave.h"
#include "finance/rules/ChequeBatch.h"
#include "finance/rules/Cheques.h"
#include "finance/rules/Ledger.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldRounding.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/text/DateText.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

namespace finance {

using data::ClientDataSet;
using data::Field;

// Builds the cheque tab over CDS_PayChk in three steps: the six columns both sides share, then the
// side's own columns, then the buttons and the hint. A receipt describes a cheque received, so it
// asks for the drawing bank and account; a payment asks for title, issuing account and remark. The
// row rules are not set here but in bindChequeRows.
void TFormSettlement::buildChequePage()
{
    QVBoxLayout* chequeButtons = nullptr;
    chequeGrid = rowsPage("TabSheetCheque", QStringLiteral("支票明細"), "DBGrid4", CDS_PayChk, chequeButtons);
    const QStringList classes = receipt() ? QStringList{QStringLiteral("應收票據")}
                                          : QStringList{QStringLiteral("應付票據"), QStringLiteral("轉付票據")};
    // The lines below reach into this list by position: 0 is RECNO, 1 CHK_CLASS, 3 MONEY_ID and 5
    // EXPDATE. A column inserted among these six shifts them, so the read-only marks, the pick
    // list and the date mask would land on the wrong cells.
    std::vector<widgets::GridColumn> cheques{{QStringLiteral("RECNO"), QStringLiteral("序"), 35},
                                             {QStringLiteral("CHK_CLASS"), QStringLiteral("支付票別"), 80},
                                             {QStringLiteral("CHK_ID"), QStringLiteral("票據號碼"), 110},
                                             {QStringLiteral("MONEY_ID"), QStringLiteral("幣別"), 50},
                                             {QStringLiteral("AMT"), QStringLiteral("票面金額"), 90},
                                             {QStringLiteral("EXPDATE"), QStringLiteral("到期日"), 90}};
    cheques[0].readOnly = true;
    // The currency is not typed: chequeNewRecord and chequeBeforePost take it from the document,
    // and an endorsed cheque brings its own from the register.
    cheques[3].readOnly = true;
    cheques[1].withPickList(classes).withPickKeys(
        [this](const QString& shown, const QString& key) { return chequeClassForKey(shown, key); });
    cheques[5].withMask(platform::kDateMask).withButton();
    if (receipt()) {
        cheques.emplace_back(QStringLiteral("BANK_ID"), QStringLiteral("銀行代號"), 70);
        cheques.back().withButton();
        // The bank's name comes from its code: Enter passes it on to the account.
        cheques.emplace_back(QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱"), 110);
        cheques.back().readOnly = true;
        cheques.emplace_back(QStringLiteral("CUST_ACNT"), QStringLiteral("票面帳號"), 110);
    } else {
        cheques.emplace_back(QStringLiteral("CHKTITLE"), QStringLiteral("抬頭"), 110);
        cheques.back().withButton();
        cheques.emplace_back(QStringLiteral("ACNT_ID"), QStringLiteral("開立帳號"), 90);
        cheques.back().withButton();
        cheques.emplace_back(QStringLiteral("REMARK"), QStringLiteral("備註"), 120);
    }
    chequeGrid->setColumns(cheques);
    // Down on the last row and Insert take a cheque as the button does, also where no button shows.
    chequeGrid->setRowsAddable(true);
    chequeGrid->onAddRow = [this](bool) { appendChequeRow(); };
    appendChequeButton = rowsButton(chequeGrid->parentWidget(), "SpeedButton12", QStringLiteral("插入細項"));
    // On a payment the button is created but stays hidden; rows are still added there through
    // onAddRow, which calls the same appendChequeRow.
    appendChequeButton->setVisible(receipt());
    removeChequeButton = rowsButton(chequeGrid->parentWidget(), "SpeedButton13b", QStringLiteral("移除"));
    exportChequesButton = rowsButton(chequeGrid->parentWidget(), "SpeedButton16", QStringLiteral("聯結票據系統"));
    exportChequesButton->setToolTip(QStringLiteral("聯結票據系統"));
    chequeButtons->addWidget(appendChequeButton);
    chequeButtons->addWidget(removeChequeButton);
    chequeButtons->addWidget(exportChequesButton);
    chequeButtons->addStretch();
    auto* hint = new QLabel(receipt() ? QStringLiteral("【支付票別可輸入數字如 1:應收票據】")
                                      : QStringLiteral("【支付票別可輸入數字如 1:應付票據 , 2:轉付票據】"),
                            chequeGrid->parentWidget());
    hint->setObjectName(QStringLiteral("LabelChequeHint"));
    chequeButtons->addWidget(hint);
    connect(appendChequeButton, &QToolButton::clicked, this, ui::guard([this] {
                appendChequeRow();
                chequeGrid->enterCurrentRow();
            }));
    connect(removeChequeButton, &QToolButton::clicked, this, ui::guard([this] { removeChequeRow(); }));
    connect(exportChequesButton, &QToolButton::clicked, this, ui::guard([this] { exportCheques(); }));
    connect(chequeGrid, &widgets::DataGrid::editButtonClick, this, ui::guard([this](int) { pickForChequeCell(); }));
}

// Ties the rules of a cheque row to the dataset. Row events are set once on the dataset, while the
// field handlers are attached in afterOpen, where the fields can be looked up. A row is checked
// when it is posted, and the footer is recalculated after each post and delete.
void TFormSettlement::bindChequeRows()
{
    ClientDataSet& chk = *CDS_PayChk;
    chk.onNewRecord = [this](ClientDataSet&) { chequeNewRecord(); };
    // Insert, edit and delete all pass guardRows first, so a change that does not come through the
    // page's buttons meets the same check.
    chk.beforeInsert = [this](ClientDataSet&) { guardRows(); };
    chk.beforeEdit = [this](ClientDataSet&) { guardRows(); };
    chk.beforeDelete = [this](ClientDataSet&) { guardRows(); };
    chk.beforePost = [this](ClientDataSet&) { chequeBeforePost(); };
    chk.afterPost = [this](ClientDataSet&) { CalcBillTotal(); };
    chk.afterDelete = [this](ClientDataSet&) { CalcBillTotal(); };
    chk.onCalcFields = [](ClientDataSet& s) { s.fieldByName(QStringLiteral("RECNO"))->setAsInteger(s.recNo()); };
    chk.afterOpen = [this](ClientDataSet& s) {
        s.fieldByName(QStringLiteral("CHK_ID"))->onValidate = [this](Field& f) { chequeIdValidate(f); };
        // Cheque numbers are kept in upper case, as the books' lead codes are: r0001 is R0001.
        data::upperCaseAsWritten(*s.fieldByName(QStringLiteral("CHK_ID")));
        s.fieldByName(QStringLiteral("MONEY_ID"))->onValidate = [this](Field& f) { chequeMoneyValidate(f); };
        // BANK_ID is looked up with findField because the row set need not have it; the other
        // fields here are taken as present and are used without a check.
        if (Field* bank = s.findField(QStringLiteral("BANK_ID")))
            bank->onValidate = [this](Field& f) { chequeBankValidate(f); };
        // A cheque in the home currency is its home amount; a foreign one keeps its cents.
        data::roundAsWritten(*s.fieldByName(QStringLiteral("CURR_AMT")), core::roundsTo(core::iIn_totdot));
        roundAtCurrency(s, "AMT", "MONEY_ID");
        showAmounts(s, {"CURR_AMT"}, [] { return core::iIn_totdot; });
        showAmountsAtCurrency(s, {"AMT"}, core::iIn_totdot, "MONEY_ID");
        // The footer's cheque total follows each amount typed, not only the rows posted.
        for (const char* amount : {"AMT", "CURR_AMT"})
            s.fieldByName(QLatin1String(amount))->onChange = [this](Field&) { CalcBillTotal(); };
    };
}

// Fills a new row with the side's own cheque class, the document's number and currency, and zero
// amounts. The zeros do not pass chequeBeforePost, which asks for positive amounts, so a row left
// untouched cannot be posted.
void TFormSettlement::chequeNewRecord()
{
    ClientDataSet& c = *CDS_PayChk;
    c.fieldByName(QStringLiteral("CHK_CLASSNO"))->setAsString(QStringLiteral("1"));
    c.fieldByName(QStringLiteral("CHK_CLASS"))
        ->setAsString(receipt() ? QStringLiteral("應收票據") : QStringLiteral("應付票據"));
    c.fieldByName(QStringLiteral("MASTERBILLID"))->setAsString(M("MASTERBILLID")->asString());
    c.fieldByName(QStringLiteral("KEYINTIME"))->setAsString(document::keyInTime(QDateTime::currentDateTime()));
    const auto documentCurrency = documentMoney();
    const QString money = documentCurrency.first;
    const double rate = documentCurrency.second;
    ui::fillDefault([&] { c.fieldByName(QStringLiteral("MONEY_ID"))->setAsString(money); });
    // The rate is written after MONEY_ID because that field's validation, chequeMoneyValidate,
    // puts the rate from MONEY_ITEM here. The document's rate, which may be a weighted one, has to
    // be the last one written.
    c.fieldByName(QStringLiteral("MONEY_RATE"))->setAsFloat(rate);
    c.fieldByName(QStringLiteral("AMT"))->setAsFloat(0);
    c.fieldByName(QStringLiteral("CURR_AMT"))->setAsFloat(0);
    c.fieldByName(QStringLiteral("SOURCE_TYPE"))->setAsString(sMainFlag);
    c.fieldByName(QStringLiteral("SOURCE_ID"))->setAsString(M("MASTERBILLID")->asString());
}

// Turns a key pressed in the class cell into the class it stands for. On a receipt only "1" gives
// a class; on a payment "1" and "2" do, and a space switches between the two. Any other key gives
// an empty string.
QString TFormSettlement::chequeClassForKey(const QString& shown, const QString& key) const
{
    if (receipt())
        return key == QLatin1String("1") ? QStringLiteral("應收票據") : QString();
    if (key == QLatin1String("1"))
        return QStringLiteral("應付票據");
    if (key == QLatin1String("2"))
        return QStringLiteral("轉付票據");
    // The space goes by what the cell shows: 應付票據 becomes 轉付票據, and anything else, an empty cell
    // included, becomes 應付票據.
    if (key == QLatin1String(" "))
        return shown == QStringLiteral("應付票據") ? QStringLiteral("轉付票據") : QStringLiteral("應付票據");
    return {};
}

// Checks a cheque number as it is entered, and the row's class decides how. An endorsed cheque
// (轉付票據) must already be in CHK_RCV and fills the row from there; any other must not be held by
// another document in this side's register. The class therefore has to be chosen before the
// number. An empty number passes here and is refused in chequeBeforePost.
void TFormSettlement::chequeIdValidate(Field& field)
{
    const QString id = field.asString().trimmed();
    if (id.isEmpty())
        return;
    ClientDataSet& c = *CDS_PayChk;
    const QString cls = c.fieldByName(QStringLiteral("CHK_CLASS"))->asString();
    if (cls == QStringLiteral("轉付票據")) {
        db::Query q(connection(),
                    QStringLiteral("SELECT FIRST 1 ADVDATE, EXPDATE, BACK_YN, DRAW_YN, TITLE_YN, CHK_TYPE, "
                                   "CORP_ID, CORP_NAME, AMT, MONEY_ID, MONEY_RATE, CURR_AMT FROM CHK_RCV "
                                   "WHERE CHK_ID = ?"));
        q.bind(0, id);
        q.open();
        if (!q.next()) {
            chequeGrid->setFocus();
            refuse(QStringLiteral("票據號碼輸入錯誤..!"));
        }
        // The payment's own batch holds its endorsed cheques: typed again, they stay its own.
        const bool ownBatch =
            q.asString(5) == cheques::kEndorsed &&
            connection()
                .scalar(QStringLiteral("SELECT FIRST 1 1 FROM CHK_RCV R JOIN CHKRCHG_MASTER B ON B.MASTERBILLID = "
                                       "R.CHKRCHG_ID WHERE R.CHK_ID = ? AND B.SOURCE_TYPE = ? AND B.SOURCE_ID = ?"),
                        {id, sMainFlag, M("MASTERBILLID")->asString()})
                .isValid();
        if (q.asString(5) != cheques::kInHand && !ownBatch)
            refuse(QStringLiteral("票據已託收或兌現..!"));
        // These names pair by position with the twelve columns of the SELECT above, so list, query
        // and loop bound change together. The order matters too: MONEY_RATE comes after MONEY_ID,
        // whose validation writes the rate from MONEY_ITEM, so the rate the cheque was registered
        // at is the one that stays.
        const char* const names[] = {"ADVDATE", "EXPDATE",   "BACK_YN", "DRAW_YN",  "TITLE_YN",   "CHK_TYPE",
                                     "CORP_ID", "CORP_NAME", "AMT",     "MONEY_ID", "MONEY_RATE", "CURR_AMT"};
        for (int i = 0; i < 12; ++i) {
            Field* f = c.fieldByName(QLatin1String(names[i]));
            if (f->isNumeric())
                f->setAsFloat(q.asFloat(i));
            else
                f->setAsString(q.asString(i));
        }
        c.fieldByName(QStringLiteral("SUPPORCUST"))->setAsString(QStringLiteral("C"));
        return;
    }
    // The document's own cheques in the register are its earlier save's, which this one replaces.
    if (const QString holder =
            chequeexport::chequeHolder(connection(), chequeRegister(), id, sMainFlag, M("MASTERBILLID")->asString());
        !holder.isEmpty())
        refuse(cheques::takenChequeText(id, holder));
}

// Refuses a currency code that MONEY_ITEM does not have and otherwise takes over its rate.
// CURR_AMT is not touched here; chequeBeforePost works it out again from the rate the row ends up
// with.
void TFormSettlement::chequeMoneyValidate(Field& field)
{
    const QString id = field.asString().trimmed();
    db::Query q(connection(), QStringLiteral("SELECT FIRST 1 MONEY_RATE FROM MONEY_ITEM WHERE MONEY_ID = ?"));
    q.bind(0, id);
    q.open();
    if (!q.next())
        refuse(QStringLiteral("幣別代號未設定..!"));
    CDS_PayChk->fieldByName(QStringLiteral("MONEY_RATE"))->setAsFloat(rateOrOne(q.value(0)));
}

// Looks the bank's name up from its code. A code that is not found leaves the name empty, and
// chequeBeforePost then refuses the receipt's cheque for its missing bank.
void TFormSettlement::chequeBankValidate(Field& field)
{
    CDS_PayChk->fieldByName(QStringLiteral("BANK_NAME"))
        ->setAsString(connection()
                          .scalar(QStringLiteral("SELECT FIRST 1 BANK_NAME FROM BANK_ITEM WHERE BANK_ID = ?"),
                                  {field.asString().trimmed()})
                          .toString());
}

// Completes the row, then checks it. The order is fixed: currency, rate, face amount, local
// amount, and only then the refusals, which judge the amounts as they will be stored. A refusal
// keeps the row from being posted.
void TFormSettlement::chequeBeforePost()
{
    ClientDataSet& c = *CDS_PayChk;
    const auto text = [&](const char* name) { return c.fieldByName(QLatin1String(name))->asString().trimmed(); };
    // The document's own cheques are in its currency, at its rate; endorsed ones keep the register's.
    if (text("CHK_CLASS") != QStringLiteral("轉付票據")) {
        const auto documentCurrency = documentMoney();
        const QString money = documentCurrency.first;
        const double rate = documentCurrency.second;
        // A home cheque stored without a currency stays as it is.
        if (text("MONEY_ID") != money && (core::isForeignMoney(money) || !text("MONEY_ID").isEmpty()))
            c.fieldByName(QStringLiteral("MONEY_ID"))->setAsString(money);
        // Written even when the currency did not change, since the document's rate can move with
        // what it settles. It also replaces the MONEY_ITEM rate that setting MONEY_ID just above
        // brings in.
        c.fieldByName(QStringLiteral("MONEY_RATE"))->setAsFloat(rate);
        // The face amount keeps the decimals of its currency.
        c.fieldByName(QStringLiteral("AMT"))->setAsFloat(c.fieldByName(QStringLiteral("AMT"))->asFloat());
    }
    // The local amount is derived for every class, whatever the field held before: a face amount
    // of 100 at a rate of 31.5 gives 3150.
    c.fieldByName(QStringLiteral("CURR_AMT"))
        ->setAsFloat(c.fieldByName(QStringLiteral("AMT"))->asFloat() *
                     rateOrOne(c.fieldByName(QStringLiteral("MONEY_RATE"))->value()));
    if (text("CHK_ID").isEmpty())
        refuse(QStringLiteral("票據號碼 不可空白.."));
    refuseAmounts(c, {{"AMT", QStringLiteral("票面金額"), core::AmountKind::Positive},
                      {"CURR_AMT", QStringLiteral("本幣金額"), core::AmountKind::Positive}});
    // Only a real calendar date in this form counts, so an empty field and 2023/02/30 are both
    // undated.
    const bool dated = QDate::fromString(text("EXPDATE"), QStringLiteral("yyyy/MM/dd")).isValid();
    const QString cls = text("CHK_CLASS");
    if (cls == QStringLiteral("應付票據")) {
        c.fieldByName(QStringLiteral("CHK_CLASSNO"))->setAsString(QStringLiteral("1"));
        if (!dated)
            refuse(QStringLiteral("應付票據 到期日不可空白.."));
        if (text("ACNT_ID").isEmpty())
            refuse(QStringLiteral("應付票據 開立帳戶不可空白.."));
    } else if (cls == QStringLiteral("轉付票據")) {
        // An endorsed cheque needs no date, bank or account check here: chequeIdValidate copied
        // its details from the register.
        c.fieldByName(QStringLiteral("CHK_CLASSNO"))->setAsString(QStringLiteral("2"));
    } else if (cls == QStringLiteral("應收票據")) {
        c.fieldByName(QStringLiteral("CHK_CLASSNO"))->setAsString(QStringLiteral("1"));
        if (!dated)
            refuse(QStringLiteral("應收票據 到期日不可空白.."));
        if (text("BANK_NAME").isEmpty())
            refuse(QStringLiteral("應收票據 銀行資料不可空白.."));
        if (text("CUST_ACNT").isEmpty())
            refuse(QStringLiteral("應收票據 票面帳戶不可空白.."));
    }
}

// Adds a cheque row while the document is being edited and does nothing while it is only browsed.
// Both the button and the grid's own add-row key end up here.
void TFormSettlement::appendChequeRow()
{
    if (browsing())
        return;
    // The row in hand is posted first, so chequeBeforePost checks it; if it is refused, no new row
    // is added.
    if (CDS_PayChk->isEditing())
        CDS_PayChk->post();
    CDS_PayChk->append();
}

void TFormSettlement::removeChequeRow()
{
    removeRow(*CDS_PayChk);
}

// Serves the "…" button of a cheque cell according to the column it stands in: a date picker, the
// supplier's cheque title, or a bank or account search. Columns without a branch here do nothing.
void TFormSettlement::pickForChequeCell()
{
    if (browsing())
        return;
    const Field* f = chequeGrid->selectedField();
    const QString column = f ? f->fieldName() : QString();
    ClientDataSet& c = *CDS_PayChk;
    // Makes sure there is a row open to write to: a new one when the page is empty, else the
    // current one put into edit unless it already is.
    const auto editRow = [&] {
        if (c.isEmpty())
            c.append();
        else if (!c.isEditing())
            c.edit();
    };
    if (column == QLatin1String("EXPDATE")) {
        core::TFormGetDate* picker = core::TFormGetDate::init(this);
        picker->sDefaultDate = c.isEmpty() ? QString() : c.fieldByName(column)->asString();
        // Leaving before editRow means a cancelled date neither adds a row nor opens one for edit.
        if (!picker->Show())
            return;
        editRow();
        c.fieldByName(column)->setAsString(picker->GetDate(QStringLiteral("yyyy/MM/dd")).toString());
    } else if (column == QLatin1String("CHKTITLE")) {
        // The title from SUPPLIER replaces whatever the cell held, and empties it when the
        // supplier has none.
        editRow();
        c.fieldByName(column)->setAsString(
            connection()
                .scalar(QStringLiteral("SELECT FIRST 1 CHECK_TITLE FROM SUPPLIER WHERE CORP_ID = ?"),
                        {M("SUPP_CORP_ID")->asString()})
                .toString());
    } else if (column == QLatin1String("ACNT_ID") || column == QLatin1String("BANK_ID")) {
        const bool account = column == QLatin1String("ACNT_ID");
        core::TFormSearchData* dialog = core::TFormSearchData::init(this);
        dialog->setConnection(&connection());
        if (!dialog->SHOW(searchOf(account ? QStringLiteral("BANK_ACCOUNT") : QStringLiteral("BANK_ITEM"),
                                   account ? CDS_BankAccountSearch : CDS_BankItemSearch, column)))
            return;
        // Text still being typed in the cell is dropped before the pick, so that it cannot
        // overwrite the code chosen in the search.
        chequeGrid->discardTypedText();
        dialog->pickInto(c, column, column);
    }
}

// A document's own cheques go into the register with the document itself: a receipt stored without
// them could not be collected, a payment's could not be cashed against its account, and one told as
// failed while stored would be entered and settled twice.
void TFormSettlement::exportChequesWithinSave(db::Connection& c)
{
    const chequeexport::Document doc = chequeDocument();
    // There is no question to the user inside a save: a refusal comes back as text and is thrown
    // as SaveRefused, which carries it out to the save.
    if (const QString refusal = chequeexport::writeWithSave(c, chequeRegister(), doc); !refusal.isEmpty())
        throw document::SaveRefused(refusal);
    // Only payments endorse cheques, so a receipt is finished once its own are in the register.
    if (receipt())
        return;
    if (const QString refusal = chequeexport::writeEndorsementWithSave(c, doc); !refusal.isEmpty())
        throw document::SaveRefused(refusal);
}

QString TFormSettlement::chequeRegister() const
{
    return receipt() ? QStringLiteral("CHK_RCV") : QStringLiteral("CHK_PAY");
}

QString TFormSettlement::movedOnRefusal() const
{
    return receipt() ? QStringLiteral("支票已兌付或託收不可重新匯出..!") : QStringLiteral("支票已兌付不可重新匯出..!");
}

// Collects the document into plain values for the export rules: the master columns that exist on
// this form, and one map per cheque row. Calculated fields are left out, as they are not stored
// data.
chequeexport::Document TFormSettlement::chequeDocument() const
{
    chequeexport::Document doc{sMainFlag, {}, {}};
    for (const QString& c : kind().masterColumns)
        if (Field* f = masterField(c.toLatin1().constData()))
            doc.master.insert(c, f->value());
    for (int r = 0; r < CDS_PayChk->recordCount(); ++r) {
        ClientDataSet::RowScope row(*CDS_PayChk, r);
        QVariantMap values;
        for (Field* f : CDS_PayChk->fields())
            if (!f->isCalculated())
                values.insert(f->fieldName(), f->value());
        doc.cheques.append(values);
    }
    return doc;
}

void TFormSettlement::exportCheques()
{
    // Only a document at rest is exported: in edit or insert, the rows on screen may differ from
    // what is stored.
    if (!CDS_DataMaster->active() || CDS_DataMaster->isEmpty() || CDS_DataMaster->state() != data::DataSetState::Browse)
        return;
    const chequeexport::Document doc = chequeDocument();
    db::Connection& c = connection();
    const QString number = doc.number();
    const QString table = chequeRegister();
    // Every question and refusal comes before the first write: the export is all of it or none.
    // A document whose cheque rows are gone takes its earlier cheques out of the registers too:
    // left in hand there, they could still be collected or cashed.
    QString batch;
    bool endorse = false;
    if (!receipt()) {
        // An empty batch number means this payment has no endorsement batch yet. The choices below
        // depend on it: whether to ask, and whether to draw a new number.
        batch = chequeexport::earlierBatch(c, sMainFlag, number);
        // Every save writes the endorsement batch: one that holds the payment's rows is left alone.
        endorse =
            (doc.has(QStringLiteral("2")) || !batch.isEmpty()) && !chequeexport::endorsementMatches(c, doc, batch);
        if (endorse && !batch.isEmpty()) {
            if (!batches::movedOn(c, batches::endorsement(), batch).isEmpty())
                refuse(QStringLiteral("支票已兌付不可重新匯出..!"));
            if (!ui::confirm(QStringLiteral("已有相關轉付票據資料單:") + batch +
                                 QStringLiteral(",確定重新匯出票據資料到[ 應收票據轉付單 ] ?"),
                             ui::No))
                return;
        }
    }
    const chequeexport::Earlier earlier = chequeexport::earlierCheques(c, table, sMainFlag, number);
    // Every save writes the document's own cheques to the register: once it holds them as stored,
    // nothing of them is left to export.
    const bool own =
        (doc.has(QStringLiteral("1")) || !earlier.cheques.isEmpty()) && !chequeexport::registerMatches(c, table, doc);
    if (!own && !endorse)
        return;
    if (own && !earlier.cheques.isEmpty()) {
        if (earlier.movedOn)
            refuse(movedOnRefusal());
        if (!ui::confirm(receipt() ? QStringLiteral("已有相關應收票據資料,確定重新匯出票據資料到應收票據資料  ?")
                                   : QStringLiteral("已有相關應付票據資料,確定重新匯出票據資料到應付票據資料  ?"),
                         ui::No))
            return;
    }
    // Checked on every export that gets this far, even when only the endorsement batch is to be
    // written.
    if (const QString taken = chequeexport::numberTaken(c, table, doc); !taken.isEmpty())
        refuse(taken);
    if (endorse)
        if (const QString refusal = chequeexport::endorsementRefusal(c, doc, batch); !refusal.isEmpty())
            refuse(refusal);
    // The counter commits on its own, as every number drawn.
    const QString batchNumber =
        endorse && batch.isEmpty()
            ? core::GetMaxBillID(c, QStringLiteral("CHKRCHG_NUM"), M("PAY_DATE")->asString(), QStringLiteral("FI"))
            : batch;
    // Batch and register are written in this one transaction, so a failure in the second does not
    // leave the first stored alone.
    db::Transaction transaction(c);
    if (endorse) {
        try {
            // The last argument tells whether the batch is new: true with a number just drawn,
            // false when an earlier batch is written again.
            chequeexport::writeEndorsement(c, doc, batchNumber, batch.isEmpty());
        } catch (const batches::BatchRefused& e) {
            // Rolled back before the refusal is raised, so the transaction is no longer open when
            // the user is told.
            transaction.rollback();
            refuse(e.message());
        }
    }
    if (own) {
        if (receipt())
            chequeexport::writeReceived(c, doc);
        else
            chequeexport::writeIssued(c, doc);
    }
    transaction.commit();
}

} // namespace finance
