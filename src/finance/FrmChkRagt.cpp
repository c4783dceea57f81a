/*
 * Sets up the form for batches that hand received cheques to a bank for collection. A static
 * description of the bill and a mapping from cheque to line go to the shared batch form's
 * constructor; this class then adds the account, the note, the totals and a calculated cheque
 * state. The caption, header check and calculated field overrides build on the base's versions
 * instead of replacing them. The state is not stored with the line: it is looked up in CHK_RCV by
 * cheque number, so it follows the cheque after the batch is saved.
 */
#include "finance/FrmChkRagt.h"

#include "core/document/DocumentKind.h"
#include "finance/rules/ChequeBatch.h"
#include "finance/rules/Cheques.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QGridLayout>
#include <QMap>

namespace finance {

namespace {

// Splits at each single blank. A list continued in a second string literal therefore needs exactly
// one blank at the join: without it two names run together, and with two an empty column name
// appears.
QStringList names(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '));
}

// The object is built on the first call and lives until the program ends, so a reference to it
// stays valid for any form that keeps one.
const document::BillKind& collectionKind()
{
    // CHK_STATE stands in the grid but not among the line columns, because it is calculated and
    // never stored. CHK_ID and REMARK are the only grid columns not marked read-only; MONEY_RATE
    // is copied and stored without being shown.
    static const document::BillKind kind{
        .kindCode = QStringLiteral("CG"),
        .name = QStringLiteral("應收票據託收"),
        .stem = QStringLiteral("CHKRAGT"),
        .menuTitle = QStringLiteral("67<應收票據託收>"),
        .masterColumns =
            names("MASTERBILLID BILL_DATE TOTAL_COUNT TOTAL_AMOUNT TOTAL_CURRAMT EMPLOYEE_ID EMPLOYEE_NAME "
                  "ACNT_ID DEPART_ID AGREE_YN NOTE CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER "
                  "CR_HOST WUID"),
        .lineColumns = names("MASTERBILLID KEYINTIME CHK_ID ADVDATE MONEY_ID MONEY_RATE AMT CURR_AMT CORP_NAME "
                             "BANK_NAME REMARK ACNT_ID CHG_DATE"),
        .lineGrid =
            {{.field = QStringLiteral("RECNO"), .caption = QStringLiteral("序"), .width = 32, .readOnly = true},
             {.field = QStringLiteral("CHK_ID"), .caption = QStringLiteral("支票號碼"), .width = 120},
             {.field = QStringLiteral("ADVDATE"), .caption = QStringLiteral("預兌日期"), .width = 90, .readOnly = true},
             {.field = QStringLiteral("BANK_NAME"),
              .caption = QStringLiteral("銀行名稱"),
              .width = 120,
              .readOnly = true},
             {.field = QStringLiteral("MONEY_ID"), .caption = QStringLiteral("幣別"), .width = 50, .readOnly = true},
             {.field = QStringLiteral("AMT"), .caption = QStringLiteral("票面金額"), .width = 90, .readOnly = true},
             {.field = QStringLiteral("CURR_AMT"),
              .caption = QStringLiteral("本幣金額"),
              .width = 90,
              .readOnly = true},
             {.field = QStringLiteral("CORP_NAME"),
              .caption = QStringLiteral("客戶名稱"),
              .width = 140,
              .readOnly = true},
             {.field = QStringLiteral("CHK_STATE"),
              .caption = QStringLiteral("票據狀況"),
              .width = 70,
              .readOnly = true},
             {.field = QStringLiteral("REMARK"), .caption = QStringLiteral("備記"), .width = 160}},
        .browseColumns = names("MASTERBILLID BILL_DATE ACNT_ID EMPLOYEE_NAME TOTAL_COUNT TOTAL_AMOUNT TOTAL_CURRAMT "
                               "AGREE_YN NOTE"),
        .makesVoucher = true,
        .oneVoucher = true,
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(collectionKind);

ChequeEntry collectionEntry()
{
    // Each pair names the line's column first and the cheque's column second. Here the two are
    // always equal, so a swapped pair would only show once a column is renamed on one side.
    return {QStringLiteral("票據號碼輸入錯誤..!"),
            QStringLiteral("票據已託收或兌現..!"),
            {{QStringLiteral("ADVDATE"), QStringLiteral("ADVDATE")},
             {QStringLiteral("AMT"), QStringLiteral("AMT")},
             {QStringLiteral("MONEY_ID"), QStringLiteral("MONEY_ID")},
             {QStringLiteral("MONEY_RATE"), QStringLiteral("MONEY_RATE")},
             {QStringLiteral("CURR_AMT"), QStringLiteral("CURR_AMT")},
             {QStringLiteral("CORP_NAME"), QStringLiteral("CORP_NAME")},
             {QStringLiteral("BANK_NAME"), QStringLiteral("BANK_NAME")}}};
}

} // namespace

// The descriptions come from free functions because the base constructor runs before any member of
// this class exists.
TFormChkRagt::TFormChkRagt(QWidget* owner)
    : TFormChkBatch(owner, collectionKind(), batches::collection(), collectionEntry())
{
    // Gives the grid's CHK_STATE column a field to show. CDS_DataSubCalcFields fills it, and that
    // method needs the field to exist.
    CDS_DataSub->addField(QStringLiteral("CHK_STATE"), data::FieldKind::String, 10, data::FieldRole::Calculated);
    // m_account keeps the combo and its two boxes together for refreshDisplay. The three public
    // members set below point to the same widgets, so replacing one there would not change what
    // refreshDisplay writes to.
    m_account = accountBoxes("wwDBLookupCombo1", "ACNT_ID", "Ed_ACNT_NO", "Ed_BANK_NAME");
    collectingAccountBox = m_account.combo;
    Ed_ACNT_NO = m_account.number;
    Ed_BANK_NAME = m_account.bank;
    QWidget* header = HeaderLayout->parentWidget();
    headerRow(1, 0, QStringLiteral("帳戶代號"), inRow(header, {collectingAccountBox, Ed_ACNT_NO, Ed_BANK_NAME}));
    headerRow(2, 0, QStringLiteral("備註"), masterBox("DBEdit5", "NOTE", 0), 5);
    addTotals("PanelTotals1", {{"TOTAL_COUNT", QStringLiteral("張數")},
                               {"TOTAL_AMOUNT", QStringLiteral("票面合計")},
                               {"TOTAL_CURRAMT", QStringLiteral("本幣金額")}});
}

QString TFormChkRagt::listCaption(const QString& field) const
{
    static const QMap<QString, QString> captions{{QStringLiteral("MASTERBILLID"), QStringLiteral("託收單號")},
                                                 {QStringLiteral("BILL_DATE"), QStringLiteral("託收日期")},
                                                 {QStringLiteral("ACNT_ID"), QStringLiteral("往來帳戶")},
                                                 {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("承辦人員")},
                                                 {QStringLiteral("TOTAL_COUNT"), QStringLiteral("票據張數")},
                                                 {QStringLiteral("TOTAL_AMOUNT"), QStringLiteral("票面金額")},
                                                 {QStringLiteral("TOTAL_CURRAMT"), QStringLiteral("本幣金額")}};
    // A field without an entry, such as NOTE, gets the base's caption. The default argument is
    // evaluated first, so the base is asked on every call, even when the map has the field.
    return captions.value(field, TFormChkBatch::listCaption(field));
}

QList<document::TFormBill::HeaderCheck> TFormChkRagt::headerChecks() const
{
    // The base's own account check is changed in place, so its lookup and its refusal stay as they
    // are and only the text in required is added. If the base listed no ACNT_ID check, the loop
    // would change nothing.
    QList<HeaderCheck> checks = TFormChkBatch::headerChecks();
    for (HeaderCheck& check : checks)
        if (check.field == QLatin1String("ACNT_ID"))
            check.required = QStringLiteral("帳戶代號");
    return checks;
}

void TFormChkRagt::CDS_DataSubCalcFields()
{
    TFormChkBatch::CDS_DataSubCalcFields();
    const QString number = L("CHK_ID")->asString().trimmed();
    QString text;
    if (!number.isEmpty()) {
        // This runs for each line calculated, so the statement is taken from the cache instead of
        // being built anew.
        const db::StatementCache::Use q =
            statements().use(QStringLiteral("SELECT FIRST 1 CHK_TYPE FROM CHK_RCV WHERE CHK_ID = ?"));
        q->bind(0, number);
        q->open();
        // No row, an empty or an unreadable state reads as in hand.
        const int state = q->next() ? q->asString(0).trimmed().toInt() : 0;
        // A code without a caption gives an empty text here, so an unexpected state leaves the
        // column blank instead of failing.
        text = cheques::collectionStateCaptions().value(state);
    }
    // Set even when the number is empty, so that clearing a number also clears the state shown for
    // the previous one.
    L("CHK_STATE")->setAsString(text);
}

void TFormChkRagt::refreshDisplay()
{
    showAccount(m_account, "ACNT_ID");
}

TALLYVO_REGISTER_FORM(TFormChkRagt);

} // namespace finance
