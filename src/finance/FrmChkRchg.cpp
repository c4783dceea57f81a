/*
 * Sets up the form for batches that pass customers' cheques on to a supplier. The bill's
 * description and the mapping from cheque to line go to the shared batch form, and the constructor
 * adds the supplier picker, the payment number and the totals. Before a batch is edited or
 * deleted, payingDocument looks in the stored master for a source document; if there is one, the
 * action is refused and the clerk is told which document to go to. Saving a line also stamps it
 * with the current day.
 */
#include "finance/FrmChkRchg.h"

#include "core/document/DocumentKind.h"
#include "finance/rules/ChequeBatch.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QDate>
#include <QGridLayout>
#include <QMap>

namespace finance {

namespace {

// Expects one blank between names. A literal that goes on in the next source line must end with
// that blank, or its last name merges with the first one of the next literal.
QStringList names(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '));
}

const document::BillKind& endorsementKind()
{
    // A line knows two parties: the CUST_ columns hold the customer the cheque came from,
    // SUPP_CORP_ID the supplier it goes to. The grid shows less than is stored: currency, rate and
    // local amount are copied into the line but have no column. CHK_ID is the one column not
    // marked read-only, since the others follow from it.
    static const document::BillKind kind{
        .kindCode = QStringLiteral("CH"),
        .name = QStringLiteral("應收票據轉付"),
        .stem = QStringLiteral("CHKRCHG"),
        .menuTitle = QStringLiteral("68<應收票據轉付>"),
        .masterColumns =
            names("MASTERBILLID BILL_DATE SUPP_CORP_ID SUPP_CORP_NAME EMPLOYEE_ID EMPLOYEE_NAME "
                  "TOTAL_COUNT TOTAL_AMOUNT TOTAL_CURRAMT PAY_BILLID SOURCE_TYPE SOURCE_ID DEPART_ID "
                  "ACID_MAIN AGREE_YN NOTE CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID"),
        .lineColumns = names("MASTERBILLID KEYINTIME CHK_ID ADVDATE MONEY_ID MONEY_RATE AMT CURR_AMT BANK_NAME REMARK "
                             "CHG_DATE SUPP_CORP_ID CUST_CORP_ID CUST_CORP_NAME"),
        .lineGrid =
            {{.field = QStringLiteral("RECNO"), .caption = QStringLiteral("序"), .width = 32, .readOnly = true},
             {.field = QStringLiteral("CHK_ID"), .caption = QStringLiteral("支票號碼"), .width = 120},
             {.field = QStringLiteral("ADVDATE"), .caption = QStringLiteral("預兌日"), .width = 90, .readOnly = true},
             {.field = QStringLiteral("BANK_NAME"),
              .caption = QStringLiteral("銀行名稱"),
              .width = 120,
              .readOnly = true},
             {.field = QStringLiteral("AMT"), .caption = QStringLiteral("票面金額"), .width = 90, .readOnly = true},
             {.field = QStringLiteral("CUST_CORP_NAME"),
              .caption = QStringLiteral("客戶名稱"),
              .width = 140,
              .readOnly = true}},
        .browseColumns = names("MASTERBILLID BILL_DATE SUPP_CORP_NAME EMPLOYEE_NAME TOTAL_COUNT TOTAL_AMOUNT "
                               "TOTAL_CURRAMT PAY_BILLID AGREE_YN NOTE"),
        .makesVoucher = true,
        .oneVoucher = true,
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(endorsementKind);

ChequeEntry endorsementEntry()
{
    QList<std::pair<QString, QString>> copies;
    // These six columns have the same name in the cheque and in the line, so each is paired with
    // itself.
    for (const char* c : {"ADVDATE", "AMT", "MONEY_ID", "MONEY_RATE", "CURR_AMT", "BANK_NAME"})
        copies.append({QString::fromLatin1(c), QString::fromLatin1(c)});
    // The line's column comes first, the cheque's second. The cheque calls its customer CORP_NAME
    // and CORP_ID; in the line they go under CUST_ names, which keeps them apart from the
    // supplier.
    copies.append({QStringLiteral("CUST_CORP_NAME"), QStringLiteral("CORP_NAME")});
    copies.append({QStringLiteral("CUST_CORP_ID"), QStringLiteral("CORP_ID")});
    return {QStringLiteral("票據號碼輸入錯誤..!"), QStringLiteral("票據已託收或兌現..!"), copies};
}

} // namespace

TFormChkRchg::TFormChkRchg(QWidget* owner)
    : TFormChkBatch(owner, endorsementKind(), batches::endorsement(), endorsementEntry())
{
    // The pick list has to exist before the combo below, which is given it as its source of
    // choices.
    CDS_Supplier = makePickList(this, &connection(), "CDS_Supplier",
                                QStringLiteral("SELECT CORP_ID, CORP_NAME, CORP_SNAME FROM SUPPLIER ORDER BY CORP_ID"));
    QWidget* header = HeaderLayout->parentWidget();
    // The chosen row's CORP_ID goes into the master's SUPP_CORP_ID. The name box beside the combo
    // is read-only, so the name cannot drift from the code by typing.
    supplierBox = makeLookup(header, "wwDBLookupCombo1", masterSource, "SUPP_CORP_ID", CDS_Supplier, "CORP_ID",
                             {{QStringLiteral("CORP_ID"), QStringLiteral("廠商代號"), 10},
                              {QStringLiteral("CORP_NAME"), QStringLiteral("廠商名稱"), 20},
                              {QStringLiteral("CORP_SNAME"), QStringLiteral("簡稱"), 10}});
    headerRow(1, 0, QStringLiteral("轉付廠商"),
              inRow(header, {supplierBox, masterBox("DBEditSuppName", "SUPP_CORP_NAME", 180, true)}), 3);
    // Filled by the supplier payment that wrote the batch; a typed number would tie nothing.
    headerRow(1, 4, QStringLiteral("付款單號"), masterBox("DBEditPayBillId", "PAY_BILLID", 140, true));
    headerRow(2, 0, QStringLiteral("備註"), masterBox("DBMemoNote", "NOTE", 0), 5);
    addTotals("PanelTotals1", {{"TOTAL_COUNT", QStringLiteral("張數")},
                               {"TOTAL_AMOUNT", QStringLiteral("票面合計")},
                               {"TOTAL_CURRAMT", QStringLiteral("本幣金額")}});
}

QList<document::TFormBill::HeaderCheck> TFormChkRchg::headerChecks() const
{
    // The base's checks stay first and the supplier's is added behind them. The one column the
    // query selects, CORP_NAME, belongs to the one field listed, SUPP_CORP_NAME; a further column
    // in the query needs its field in that list, in the same order.
    return TFormChkBatch::headerChecks() +
           QList<HeaderCheck>{{QStringLiteral("SUPP_CORP_ID"),
                               QStringLiteral("SELECT FIRST 1 CORP_NAME FROM SUPPLIER WHERE CORP_ID = ?"),
                               QStringLiteral("廠商代號錯誤..!"),
                               {QStringLiteral("SUPP_CORP_NAME")},
                               true}};
}

QString TFormChkRchg::listCaption(const QString& field) const
{
    // These headings serve the list alone. TOTAL_CURRAMT, for example, reads 金額合計 here but 本幣金額 in
    // the totals panel, so a change of wording may have to be made in both places.
    static const QMap<QString, QString> captions{{QStringLiteral("MASTERBILLID"), QStringLiteral("轉付單號")},
                                                 {QStringLiteral("BILL_DATE"), QStringLiteral("轉付日期")},
                                                 {QStringLiteral("SUPP_CORP_NAME"), QStringLiteral("轉付廠商")},
                                                 {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("承辦人員")},
                                                 {QStringLiteral("TOTAL_COUNT"), QStringLiteral("張數合計")},
                                                 {QStringLiteral("TOTAL_AMOUNT"), QStringLiteral("票面金額")},
                                                 {QStringLiteral("TOTAL_CURRAMT"), QStringLiteral("金額合計")},
                                                 {QStringLiteral("PAY_BILLID"), QStringLiteral("付款單號")}};
    // Fields without an entry, such as AGREE_YN and NOTE, take the base's caption.
    return captions.value(field, TFormChkBatch::listCaption(field));
}

QString TFormChkRchg::payingDocument(const QString& number)
{
    // Asks the database and not the loaded record, so a source document stored since the batch was
    // opened counts too. A null and an empty SOURCE_ID are both filtered out by the query, and
    // both callers read an empty result as a batch free to be changed here.
    return connection()
        .scalar(QStringLiteral("SELECT FIRST 1 SOURCE_ID FROM CHKRCHG_MASTER WHERE MASTERBILLID = ? AND "
                               "SOURCE_ID IS NOT NULL AND SOURCE_ID <> ''"),
                {number})
        .toString()
        .trimmed();
}

void TFormChkRchg::CDS_DataMasterBeforeEdit()
{
    // The base's own conditions for editing come first; the payment is only looked up once they
    // are met.
    TFormChkBatch::CDS_DataMasterBeforeEdit();
    // The payment's every save writes the batch again: changed here, the two would differ.
    if (const QString payment = payingDocument(M("MASTERBILLID")->asString()); !payment.isEmpty())
        refuse(QStringLiteral("轉付單屬於付款單%1, 請由該單據修改..!").arg(payment));
}

void TFormChkRchg::CheckDeletable(const QString& number)
{
    // Asked before the base's checks, the other way round from editing, so that the clerk of a
    // payment's batch is sent to the payment at once. The number comes in as an argument, so the
    // answer does not depend on which record is current.
    if (const QString payment = payingDocument(number); !payment.isEmpty())
        refuse(QStringLiteral("轉付單屬於付款單%1, 請由該單據移除..!").arg(payment));
    TFormChkBatch::CheckDeletable(number);
}

void TFormChkRchg::stampLine()
{
    TFormChkBatch::stampLine();
    // Written after the base has stamped the line, so this value stands whatever was set there.
    // The day is taken from this computer's clock, and the zero-padded year-first form makes text
    // order the same as date order.
    L("CHG_DATE")->setAsString(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
}

TALLYVO_REGISTER_FORM(TFormChkRchg);

} // namespace finance
