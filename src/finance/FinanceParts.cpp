/*
 * Gives the finance forms their common wording, column lists, pick lists and amount handling. The
 * amount functions attach handlers to the fields of a data set, so those fields must exist before
 * the functions are called. Showing and storing are separate: the showAmounts family changes only
 * the text a field returns for display, while roundAtCurrency changes the value as it is written.
 * Both showAmountsAtCurrency and roundAtCurrency take their decimals from currencyDecimals, so a
 * currency is shown and stored alike when both are given the same home decimals. A pick list
 * starts with makePickList, which prepares the set without opening it, and makeLookup then ties it
 * to a box that has it read.
 */
#include "finance/FinanceParts.h"

#include "core/Globals.h"
#include "core/LocalMoney.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "finance/rules/Settlement.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldRounding.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/text/NumberText.h"
#include "platform/widgets/DataControls.h"

#include <QHBoxLayout>
#include <QHash>
#include <QWidget>
#include <cmath>

namespace finance {

QString sideCaption(const QString& payable, bool receivable)
{
    // Keys are whole payable captions, matched exactly. A new caption that differs between the two
    // sides needs its pair here, or the receivable side shows the payable wording.
    static const QHash<QString, QString> receivableWords{{QStringLiteral("付款單號"), QStringLiteral("收款單號")},
                                                         {QStringLiteral("付款日期"), QStringLiteral("收款日期")},
                                                         {QStringLiteral("付款人員"), QStringLiteral("收款人員")},
                                                         {QStringLiteral("預付金額"), QStringLiteral("預收金額")},
                                                         {QStringLiteral("應付金額"), QStringLiteral("應收金額")},
                                                         {QStringLiteral("未付金額"), QStringLiteral("未收金額")},
                                                         {QStringLiteral("沖帳後未付"), QStringLiteral("沖帳後未收")},
                                                         {QStringLiteral("付款合計"), QStringLiteral("收款合計")},
                                                         {QStringLiteral("溢付金額"), QStringLiteral("溢收金額")},
                                                         {QStringLiteral("支付現金"), QStringLiteral("收取現金")},
                                                         {QStringLiteral("取用預付"), QStringLiteral("取用預收")}};
    // The second argument is the fallback: 應付金額 becomes 應收金額, while 發票號碼 has no entry and returns
    // unchanged.
    return receivable ? receivableWords.value(payable, payable) : payable;
}

QList<document::LineColumn> settledDocumentColumns(bool receivable)
{
    const auto caption = [receivable](const char* payable) {
        return sideCaption(QString::fromUtf8(payable), receivable);
    };
    return {
        {.field = QStringLiteral("TRAN_FLAG"), .caption = QStringLiteral("交易單別"), .width = 100, .readOnly = true},
        {.field = QStringLiteral("TRAN_DATE"), .caption = QStringLiteral("交易日期"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("TRAN_BILLID"),
         .caption = QStringLiteral("交易單號"),
         .width = 130,
         .readOnly = true,
         .button = true},
        {.field = QStringLiteral("INVOICE_NUM"), .caption = QStringLiteral("發票號碼"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("TOTAL_SURPLUS"), .caption = caption("應付金額"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("SURPLUS"), .caption = caption("未付金額"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("PATCH_AMT"), .caption = QStringLiteral("沖帳金額"), .width = 90},
        {.field = QStringLiteral("NEW_SURPLUS"), .caption = caption("沖帳後未付"), .width = 90, .readOnly = true},
    };
}

std::pair<QString, QString> settledDocumentForm(const QString& tranFlag)
{
    // Keys are the document kinds as the rows store them in TRAN_FLAG, so they must match that
    // text and not a translated caption.
    static const QHash<QString, std::pair<QString, QString>> forms{
        {QStringLiteral("進貨單"), {QStringLiteral("TFormPurchase"), QStringLiteral("31<進貨單據維護>")}},
        {QStringLiteral("進貨退出單"), {QStringLiteral("TFormPurchasebk"), QStringLiteral("33<進退單據維護>")}},
        {QStringLiteral("銷貨單"), {QStringLiteral("TFormCustSale"), QStringLiteral("36<銷貨單據維護>")}},
        {QStringLiteral("銷貨退回單"), {QStringLiteral("TFormCustSalebk"), QStringLiteral("37<銷退單據維護>")}}};
    // Padding around the stored kind is trimmed before the lookup. A miss yields a default pair,
    // so a caller can test the class name for emptiness.
    return forms.value(tranFlag.trimmed());
}

int currencyDecimals(int homeDecimals, const QString& moneyId)
{
    // With 0 home decimals a foreign amount gets 2 and a home amount 0; with 3 home decimals both
    // get 3, since the cents are a minimum and not a fixed setting.
    return core::isForeignMoney(moneyId) ? std::max(homeDecimals, 2) : homeDecimals;
}

void showAmounts(data::ClientDataSet& set, std::initializer_list<const char*> fields,
                 const std::function<int()>& decimals)
{
    // A name the set does not have is skipped silently, so one list can serve sets with different
    // columns. Each handler keeps its own copy of the callback and calls it at every display, so
    // whatever the callback refers to must live as long as the fields do.
    for (const char* name : fields)
        if (data::Field* f = set.findField(QLatin1String(name)))
            f->setOnGetText([decimals](data::Field& field, bool display) {
                // Text for editing stays ungrouped, and a null keeps its own text instead of being
                // formatted as a number.
                if (!display || field.isNull())
                    return field.asString();
                return platform::formatFloat(core::decimalsFormat(decimals()), field.asFloat());
            });
}

void showAmountsAsStored(data::ClientDataSet& set, std::initializer_list<const char*> fields, int homeDecimals)
{
    for (const char* name : fields)
        if (data::Field* f = set.findField(QLatin1String(name)))
            f->setOnGetText([homeDecimals](data::Field& field, bool display) {
                if (!display || field.isNull())
                    return field.asString();
                const double v = field.asFloat();
                int decimals = std::max(homeDecimals, 0);
                // Adds decimals until rounding no longer changes the value: from 0, an amount of
                // 12.5 fails at 0 and passes at 1, so it shows one decimal. The tolerance of 1e-9
                // absorbs binary fractions that are not exact, and the finite check keeps
                // infinities and NaN out of the comparison. Home decimals above 4 skip the loop
                // and are used as given.
                while (decimals < 4 && std::isfinite(v) && std::abs(core::RoundNum(v, decimals) - v) > 1e-9)
                    ++decimals;
                return platform::formatFloat(core::decimalsFormat(decimals), v);
            });
}

void showAmountsAtCurrency(data::ClientDataSet& set, std::initializer_list<const char*> fields, int homeDecimals,
                           const char* moneyField)
{
    // The handlers keep the moneyField pointer, not a copy of its text, so pass a string literal
    // or something that lives as long. The currency is looked up at each display, and a set
    // without that field passes an empty code.
    showAmounts(set, fields, [&set, homeDecimals, moneyField] {
        const data::Field* money = set.findField(QLatin1String(moneyField));
        return currencyDecimals(homeDecimals, money ? money->asString() : QString());
    });
}

PickList makePickList(QObject* owner, db::Connection* connection, const char* name, const QString& sql,
                      const std::vector<widgets::GridColumn>& captions)
{
    auto* provider = new data::Provider(connection, owner);
    auto* set = new data::ClientDataSet(owner);
    set->setObjectName(QString::fromLatin1(name));
    set->setProvider(provider);
    set->setCommandText(sql);
    // Titles are applied after the set opens, when its fields can be found by name. The captions
    // are copied into the handler because the caller's vector may be gone by then.
    if (!captions.empty())
        set->afterOpen = [captions](data::ClientDataSet& s) {
            for (const widgets::GridColumn& c : captions)
                if (data::Field* f = s.findField(c.field); f && !c.title.isEmpty())
                    f->setDisplayLabel(c.title);
        };
    auto* source = new data::DataSource(owner);
    source->setDataSet(set);
    // PickList holds plain pointers and frees nothing; the objects were created with the owner
    // passed in.
    return {set, source};
}

widgets::LookupCombo* makeLookup(QWidget* parent, const char* name, data::DataSource* master, const char* field,
                                 const PickList& list, const char* key, const std::vector<widgets::GridColumn>& columns)
{
    auto* box = new widgets::LookupCombo(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDataSource(master);
    box->setDataField(QString::fromLatin1(field));
    box->setLookup(list.source, QString::fromLatin1(key), columns);
    box->readListBeforeDropDown(list.set, widgets::LookupCombo::ListRead::Once);
    box->setMinimumWidth(140);
    return box;
}

std::vector<widgets::GridColumn> accountColumns()
{
    // The field names must match the columns selected by accountListSql, because makePickList
    // finds the fields to title by these names.
    return {{QStringLiteral("ACCOUNT_ID"), QStringLiteral("科目代號"), 12},
            {QStringLiteral("ACCOUNT_NAME"), QStringLiteral("科目名稱"), 20},
            {QStringLiteral("ACCOUNT_ENAME"), QStringLiteral("英文名稱"), 20},
            {QStringLiteral("ACCOUNT_REMARK"), QStringLiteral("預設摘要"), 20}};
}

QString accountListSql()
{
    return QStringLiteral(
        "SELECT ACCOUNT_ID, ACCOUNT_NAME, ACCOUNT_ENAME, ACCOUNT_REMARK FROM ACCOUNTS ORDER BY ACCOUNT_ID");
}

PickList accountPickList(QObject* owner, db::Connection* connection)
{
    return makePickList(owner, connection, "CDS_Accounts", accountListSql(), accountColumns());
}

void splitTypedInvoiceTotal(data::ClientDataSet& master)
{
    // Net and tax come from one split of the same total and are both overwritten, so they always
    // belong together. The set must have all three fields.
    const InvoiceAmounts a = splitInvoiceTotal(master.fieldByName(QStringLiteral("INVOICE_TOTAMT"))->asFloat());
    master.fieldByName(QStringLiteral("INVOICE_NETAMT"))->setAsFloat(a.net);
    master.fieldByName(QStringLiteral("INVOICE_TAXAMT"))->setAsFloat(a.tax);
}

QWidget* inRow(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    // Without margins the row lines up with single controls on the page. The stretch added last
    // takes spare width, keeping the widgets together at the start.
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) {
        w->setParent(box);
        layout->addWidget(w);
    }
    layout->addStretch();
    return box;
}

QString accountName(db::Connection& connection, const QString& accountId)
{
    // A blank code returns an empty name without a query. Trimming serves only this test; the
    // query gets the code as it was passed.
    if (accountId.trimmed().isEmpty())
        return {};
    return connection
        .scalar(QStringLiteral("SELECT FIRST 1 ACCOUNT_NAME FROM ACCOUNTS WHERE ACCOUNT_ID = ?"), {accountId})
        .toString();
}

void roundAtCurrency(data::ClientDataSet& set, const char* amountField, const char* moneyField)
{
    // The currency and the firm's decimals are read at each write, so set the currency before the
    // amount. With 0 home decimals, 12.346 is stored as 12.35 in a foreign currency and as 12 in
    // the home one. Changing the currency afterwards does not round an amount already stored.
    data::roundAsWritten(*set.fieldByName(QLatin1String(amountField)), [&set, moneyField](double v) {
        return core::RoundNum(
            v, currencyDecimals(core::iIn_totdot, set.fieldByName(QLatin1String(moneyField))->asString()));
    });
}

void takeAccountCurrency(data::ClientDataSet& set, db::Connection& connection, const char* accountField,
                         const char* moneyField)
{
    data::Field& account = *set.fieldByName(QLatin1String(accountField));
    // The handler keeps references to the set and the connection, so both must outlive its use.
    account.onChange = [&set, &connection, moneyField](data::Field& f) {
        const QString money = connection
                                  .scalar(QStringLiteral("SELECT FIRST 1 MONEY_ID FROM BANK_ACCOUNT WHERE ACNT_ID = ?"),
                                          {f.asString().trimmed()})
                                  .toString()
                                  .trimmed();
        data::Field& currency = *set.fieldByName(QLatin1String(moneyField));
        // An equal code is not written again, which spares the currency field a change, and its
        // rate check a run, when the new account has the same currency.
        if (!money.isEmpty() && currency.asString().trimmed() != money)
            currency.setAsString(money);
    };
}

} // namespace finance
