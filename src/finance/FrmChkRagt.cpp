#include "finance/FrmChkRagt.h"

#include "core/Globals.h"
#include "core/document/DocumentKind.h"
#include "core/document/DocumentSave.h"
#include "finance/rules/ChequeBatch.h"
#include "finance/rules/Cheques.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QToolButton>

namespace finance {

namespace {

QStringList names(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '));
}

const document::BillKind& collectionKind()
{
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
        .lineGrid = {{QStringLiteral("RECNO"), QStringLiteral("序"), 32, true},
                     {QStringLiteral("CHK_ID"), QStringLiteral("票據號碼"), 120},
                     {QStringLiteral("ADVDATE"), QStringLiteral("預兌日期"), 90, true},
                     {QStringLiteral("MONEY_ID"), QStringLiteral("幣別"), 50, true},
                     {QStringLiteral("AMT"), QStringLiteral("票據面額"), 90, true},
                     {QStringLiteral("CURR_AMT"), QStringLiteral("本幣金額"), 90, true},
                     {QStringLiteral("CORP_NAME"), QStringLiteral("客戶名稱"), 140, true},
                     {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱"), 120, true},
                     {QStringLiteral("REMARK"), QStringLiteral("備註"), 160}},
        .browseColumns = names("MASTERBILLID BILL_DATE ACNT_ID EMPLOYEE_NAME TOTAL_COUNT TOTAL_AMOUNT TOTAL_CURRAMT "
                               "AGREE_YN NOTE"),
        .makesVoucher = true,
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(collectionKind);

} // namespace

TFormChkRagt::TFormChkRagt(QWidget* owner) : TFormBillBase(owner, collectionKind())
{
    db::Connection* conn = &connection();
    CDS_BankAccount =
        makePickList(this, conn, "CDS_BankAccount",
                     QStringLiteral("SELECT ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME FROM BANK_ACCOUNT ORDER BY "
                                    "ACNT_ID"));
    CDS_Employee = makePickList(this, conn, "CDS_Employee",
                                QStringLiteral("SELECT EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE ORDER BY EMPLOYEE_ID"));
    QWidget* header = HeaderLayout->parentWidget();
    wwDBLookupCombo1 = makeLookup(header, "wwDBLookupCombo1", DataSource1, "ACNT_ID", CDS_BankAccount, "ACNT_ID",
                                  {{QStringLiteral("ACNT_ID"), QStringLiteral("帳戶代號"), 10},
                                   {QStringLiteral("ACNT_NAME"), QStringLiteral("帳戶名稱"), 16},
                                   {QStringLiteral("ACNT_NO"), QStringLiteral("帳號"), 14},
                                   {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱"), 16}});
    wwDBLookupCombo2 = makeLookup(header, "wwDBLookupCombo2", DataSource1, "EMPLOYEE_ID", CDS_Employee, "EMPLOYEE_ID",
                                  {{QStringLiteral("EMPLOYEE_ID"), QStringLiteral("員工代號"), 10},
                                   {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("員工姓名"), 20}});
    Ed_ACNT_NO = new QLineEdit(header);
    Ed_ACNT_NO->setObjectName(QStringLiteral("Ed_ACNT_NO"));
    Ed_ACNT_NO->setReadOnly(true);
    Ed_ACNT_NO->setFocusPolicy(Qt::NoFocus);
    auto* employeeName = new widgets::DBEdit(header);
    employeeName->setObjectName(QStringLiteral("DBEdit4"));
    employeeName->setDataSource(DataSource1);
    employeeName->setDataField(QStringLiteral("EMPLOYEE_NAME"));
    employeeName->setReadOnly(true);
    employeeName->setFocusPolicy(Qt::NoFocus);
    auto* note = new widgets::DBEdit(header);
    note->setObjectName(QStringLiteral("DBEdit5"));
    note->setDataSource(DataSource1);
    note->setDataField(QStringLiteral("NOTE"));
    HeaderLayout->addWidget(new QLabel(QStringLiteral("託收帳戶"), header), 1, 0);
    HeaderLayout->addWidget(inRow(header, {wwDBLookupCombo1, Ed_ACNT_NO}), 1, 1);
    HeaderLayout->addWidget(new QLabel(QStringLiteral("承辦人員"), header), 2, 0);
    HeaderLayout->addWidget(inRow(header, {wwDBLookupCombo2, employeeName}), 2, 1);
    HeaderLayout->addWidget(new QLabel(QStringLiteral("備註"), header), 3, 0);
    HeaderLayout->addWidget(note, 3, 1);
    SBtnCopy->setEnabled(false);
    addTotals("PanelTotals1", {{"TOTAL_COUNT", QStringLiteral("張數")},
                               {"TOTAL_AMOUNT", QStringLiteral("票面合計")},
                               {"TOTAL_CURRAMT", QStringLiteral("本幣金額")}});
    CDS_DataSub->afterOpen = [this](data::ClientDataSet&) {
        L("CHK_ID")->onValidate = [this](data::Field& f) { CDS_DataSubCHK_IDValidate(f); };
    };
    DataSource1->onDataChange = [this](data::DataSource&, data::Field*) {
        const bool shown = CDS_DataMaster->active() && !CDS_DataMaster->isEmpty();
        Ed_ACNT_NO->setText(
            shown ? connection()
                        .scalar(QStringLiteral("SELECT FIRST 1 ACNT_NO FROM BANK_ACCOUNT WHERE ACNT_ID = ?"),
                                {M("ACNT_ID")->asString()})
                        .toString()
                  : QString());
    };
}

QList<document::TFormBill::HeaderCheck> TFormChkRagt::headerChecks() const
{
    return {employeeCheck()};
}

QString TFormChkRagt::listCaption(const QString& field) const
{
    static const QMap<QString, QString> captions{{QStringLiteral("MASTERBILLID"), QStringLiteral("託收單號")},
                                                 {QStringLiteral("BILL_DATE"), QStringLiteral("託收日期")},
                                                 {QStringLiteral("ACNT_ID"), QStringLiteral("託收帳戶")},
                                                 {QStringLiteral("EMPLOYEE_NAME"), QStringLiteral("承辦人員")},
                                                 {QStringLiteral("TOTAL_COUNT"), QStringLiteral("張數")},
                                                 {QStringLiteral("TOTAL_AMOUNT"), QStringLiteral("票面合計")},
                                                 {QStringLiteral("TOTAL_CURRAMT"), QStringLiteral("本幣金額")}};
    return captions.value(field, TFormBillBase::listCaption(field));
}

void TFormChkRagt::CDS_DataMasterNewRecord()
{
    TFormBillBase::CDS_DataMasterNewRecord();
    M("EMPLOYEE_ID")->setAsString(core::sLoginUser_id);
}

void TFormChkRagt::CDS_DataSubCHK_IDValidate(data::Field& field)
{
    const QString number = field.asString().trimmed();
    if (number.isEmpty())
        return;
    db::Query q(connection(),
                QStringLiteral("SELECT CHK_TYPE, ADVDATE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, CORP_NAME, "
                               "BANK_NAME FROM CHK_RCV WHERE CHK_ID = ?"));
    q.bind(0, number);
    q.open();
    if (!q.next())
        refuse(QStringLiteral("票據號碼輸入錯誤..!"));
    if (q.asString(0) != batches::collection().accepts)
        refuse(QStringLiteral("票據已託收或兌現..!"));
    L("ADVDATE")->setAsString(q.asString(1));
    L("AMT")->setAsFloat(q.asFloat(2));
    L("MONEY_ID")->setAsString(q.asString(3));
    L("MONEY_RATE")->setAsFloat(q.asFloat(4));
    L("CURR_AMT")->setAsFloat(q.asFloat(5));
    L("CORP_NAME")->setAsString(q.asString(6));
    L("BANK_NAME")->setAsString(q.asString(7));
}

void TFormChkRagt::CalcBillTotal()
{
    // A line without a cheque is neither counted nor stored.
    int count = 0;
    double amount = 0, local = 0;
    data::forEachRow(*CDS_DataSub, [&] {
        if (L("CHK_ID")->asString().trimmed().isEmpty())
            return;
        ++count;
        amount += L("AMT")->asFloat();
        local += L("CURR_AMT")->asFloat();
    });
    M("TOTAL_COUNT")->setAsFloat(count);
    M("TOTAL_AMOUNT")->setAsFloat(amount);
    M("TOTAL_CURRAMT")->setAsFloat(local);
}

void TFormChkRagt::refuseEmptyDocument()
{
    batches::Batch b;
    data::forEachRow(*CDS_DataSub, [&] { b.lines.append({L("CHK_ID")->asString(), {}}); });
    try {
        batches::countedLines(batches::collection(), b);
    } catch (const batches::BatchRefused& e) {
        refuse(e.message());
    }
}

void TFormChkRagt::saveDocument()
{
    const batches::BatchKind& kind = batches::collection();
    batches::Batch b;
    b.number = M("MASTERBILLID")->asString();
    for (const QString& c : kind.masterColumns)
        if (data::Field* f = masterField(c.toLatin1().constData()))
            b.header.insert(c, f->value());
    data::forEachRow(*CDS_DataSub, [&] {
        QVariantMap values;
        for (const QString& c : kind.lineColumns)
            if (data::Field* f = lineField(c.toLatin1().constData()))
                values.insert(c, f->value());
        b.lines.append({L("CHK_ID")->asString(), values});
    });
    try {
        batches::saveBatch(connection(), kind, b, CDS_DataMaster->rowStatus() == data::RowStatus::Inserted);
    } catch (const batches::BatchRefused& e) {
        throw document::SaveRefused(e.message());
    }
}

void TFormChkRagt::CheckDeletable(const QString& number)
{
    if (!batches::movedOn(connection(), batches::collection(), number).isEmpty())
        refuse(QStringLiteral("託收單中已有兌現票據, 不可任意刪除..!"));
}

TALLYVO_REGISTER_FORM(TFormChkRagt);

} // namespace finance
