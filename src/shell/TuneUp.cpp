#include "shell/TuneUp.h"

#include "core/DatabaseCreate.h"
#include "core/upgrade/Catalogue.h"
#include "platform/db/Connection.h"

#include <QRegularExpression>

namespace shell {

namespace {

TuneUpIndex ix(const char* name, const char* table, std::initializer_list<const char*> columns)
{
    TuneUpIndex i{QString::fromLatin1(name), QString::fromLatin1(table), {}};
    for (const char* c : columns)
        i.columns << QString::fromLatin1(c);
    return i;
}

QString createIndexSql(const TuneUpIndex& index)
{
    return QStringLiteral("CREATE INDEX ") + index.name + QStringLiteral(" ON ") + index.table + QLatin1Char('(') +
           index.columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString alterTriggerSql(const TuneUpTrigger& trigger)
{
    return QStringLiteral("ALTER TRIGGER ") + trigger.name + QStringLiteral(" ACTIVE ") + trigger.event +
           QStringLiteral(" POSITION 0\n") + trigger.body;
}

/// Stored trigger sources differ from ours only in layout when they are the same definition.
QString normalised(const QString& source)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return source.simplified().replace(space, QStringLiteral(" ")).toUpper();
}

} // namespace

const std::vector<TuneUpIndex>& tuneUpIndexes()
{
    static const std::vector<TuneUpIndex> indexes = {
        ix("IX_PURCHASE_DET2", "PURCHASE_DETAIL", {"PROD_ID", "BILL_DATE"}),
        ix("IDX_PROD_PACK2", "PROD_PACK", {"PACK_BARCODE"}),
        ix("IDX_PRODUCT1", "PRODUCT", {"PROD_ID"}),
        ix("IDX_PRODUCT2", "PRODUCT", {"PROD_BARCODE"}),
        ix("IDX_PRODUCT3", "PRODUCT", {"PROD_ID2"}),
        ix("IX_CUSTOMER1", "CUSTOMER", {"CORP_ID"}),
        ix("IX_CUSTOMER2", "CUSTOMER", {"CLASS_ID"}),
        ix("IX_CUSTOMER3", "CUSTOMER", {"CORP_SNAME"}),
        ix("IX_CUSTQUOTE_MASTER1", "CUSTQUOTE_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTQUOTE_DETAIL1", "CUSTQUOTE_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTORDER_MASTER1", "CUSTORDER_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTORDER_DETAIL1", "CUSTORDER_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTSALE_MASTER1", "CUSTSALE_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTSALE_DETAIL1", "CUSTSALE_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTSALEBK_MASTER1", "CUSTSALEBK_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTSALEBK_DETAIL1", "CUSTSALEBK_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTSALEDIS_MASTER1", "CUSTSALEDIS_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTSALEDIS_DETAIL1", "CUSTSALEDIS_DETAIL", {"MASTERBILLID"}),
        ix("IX_PURCHASEDIS_MASTER1", "PURCHASEDIS_MASTER", {"MASTERBILLID"}),
        ix("IX_PURCHASEDIS_DETAIL1", "PURCHASEDIS_DETAIL", {"MASTERBILLID"}),
        ix("IX_SUPPBROW_MASTER1", "SUPPBROW_MASTER", {"MASTERBILLID"}),
        ix("IX_SUPPBROW_DETAIL1", "SUPPBROW_DETAIL", {"MASTERBILLID"}),
        ix("IX_SUPPBROWBK_MASTER1", "SUPPBROWBK_MASTER", {"MASTERBILLID"}),
        ix("IX_SUPPBROWBK_DETAIL1", "SUPPBROWBK_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTLEND_MASTER1", "CUSTLEND_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTLEND_DETAIL1", "CUSTLEND_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTLENDBK_MASTER1", "CUSTLENDBK_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTLENDBK_DETAIL1", "CUSTLENDBK_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTOMER2_1", "CUSTOMER2", {"CORP_ID"}),
        ix("IX_CUSTOMER_ACCOUNTS1", "CUSTOMER_ACCOUNTS", {"CORP_ID"}),
        ix("IX_CUSTOMER_DESCRIPTION1", "CUSTOMER_DESCRIPTION", {"CORP_ID"}),
        ix("IX_CUSTOMER_FREI1", "CUSTOMER_FREI", {"CORP_ID"}),
        ix("IX_SUPPLIER1", "SUPPLIER", {"CORP_ID"}),
        ix("IX_SUPPLIER_ACCOUNTS1", "SUPPLIER_ACCOUNTS", {"CORP_ID"}),
        ix("IX_SUPPLIER_DESCRIPTION1", "SUPPLIER_DESCRIPTION", {"CORP_ID"}),
        ix("IX_CHGQTY_MASTER1", "CHGQTY_MASTER", {"MASTERBILLID"}),
        ix("IX_CHGQTY_DETAIL1", "CHGQTY_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTSALE_MASTER0", "CUSTSALE_MASTER", {"CR_DATETIME"}),
        ix("IX_CUSTSALE_MASTER2", "CUSTSALE_MASTER", {"BILL_DATE"}),
        ix("IX_CUSTSALEBK_MASTER2", "CUSTSALEBK_MASTER", {"BILL_DATE"}),
        ix("IX_CUSTSALE_DET0", "CUSTSALE_DETAIL", {"BILL_DATE"}),
        ix("IX_CUSTSALEBK_DET0", "CUSTSALEBK_DETAIL", {"BILL_DATE"}),
        ix("IX_CUSTSALEDIS_DET0", "CUSTSALEDIS_DETAIL", {"BILL_DATE"}),
        ix("IX_CUSTSALE_DET1", "CUSTSALE_DETAIL", {"PROD_ID", "BILL_DATE"}),
        ix("IX_CUSTSALEBK_DET1", "CUSTSALEBK_DETAIL", {"PROD_ID", "BILL_DATE"}),
        ix("IX_CUSTSALEDIS_DET1", "CUSTSALEDIS_DETAIL", {"PROD_ID", "BILL_DATE"}),
        ix("IX_CUSTSALE_DET2", "CUSTSALE_DETAIL", {"CUST_CORP_ID", "BILL_DATE"}),
        ix("IX_CUSTSALEBK_DET2", "CUSTSALEBK_DETAIL", {"CUST_CORP_ID", "BILL_DATE"}),
        ix("IX_CUSTSALEDIS_DET2", "CUSTSALEDIS_DETAIL", {"CUST_CORP_ID", "BILL_DATE"}),
        ix("IX_CUSTSALE_DET3", "CUSTSALE_DETAIL", {"PD_ITEMID", "BILL_DATE"}),
        ix("IX_CUSTSALEBK_DET3", "CUSTSALEBK_DETAIL", {"PD_ITEMID", "BILL_DATE"}),
        ix("IX_CUSTSALEDIS_DET3", "CUSTSALEDIS_DETAIL", {"PD_ITEMID", "BILL_DATE"}),
        ix("IX_CUSTSALEBK_MASTER3", "CUSTSALEBK_MASTER", {"CUST_CORP_ID"}),
    };
    return indexes;
}

const std::vector<TuneUpTrigger>& tuneUpTriggers()
{
    // The definitions the schema ships, so a tune-up puts back exactly what a new database has.
    static const std::vector<TuneUpTrigger> triggers = [] {
        std::vector<TuneUpTrigger> out = {
            {QStringLiteral("CHGQTY_DET_EDIT1"),
             QStringLiteral("CHGQTY_DETAIL"),
             QStringLiteral("AFTER UPDATE"),
             4,
             {}},
            {QStringLiteral("REC_SUB_TRGDEL1"), QStringLiteral("REC_SUB"), QStringLiteral("BEFORE DELETE"), 5, {}},
            {QStringLiteral("REC_SUB_TRGINS1"), QStringLiteral("REC_SUB"), QStringLiteral("AFTER INSERT"), 2, {}},
        };
        for (TuneUpTrigger& t : out)
            t.body = core::shippedTriggerBody(t.name);
        return out;
    }();
    return triggers;
}

TuneUpResult tuneUpDatabase(db::Connection& connection, const std::function<void(const QString&)>& onStatement)
{
    TuneUpResult result;
    core::Catalogue catalogue;
    QStringList triggerTables;
    for (const TuneUpTrigger& t : tuneUpTriggers())
        triggerTables << t.table;
    catalogue.load(connection, triggerTables);

    auto send = [&](const QString& sql) {
        if (onStatement)
            onStatement(sql);
        connection.exec(sql);
    };
    auto indexStep = [&](const TuneUpIndex& index) {
        // Present by name, on whatever table: the name is what the programs ask for.
        if (catalogue.hasIndex(index.name))
            return;
        bool usable = catalogue.hasTable(index.table) && !catalogue.isView(index.table);
        for (const QString& c : index.columns)
            usable = usable && catalogue.hasColumn(index.table, c);
        if (!usable) {
            result.skippedIndexes << index.name;
            return;
        }
        send(createIndexSql(index));
        catalogue.noteIndex(index.name);
        result.createdIndexes << index.name;
    };
    auto triggerStep = [&](const TuneUpTrigger& trigger) {
        if (!catalogue.hasTrigger(trigger.table, trigger.name))
            return;
        // Same body, event, position and state: re-sending it would only take a metadata lock.
        const core::Catalogue::Trigger* stored = catalogue.trigger(trigger.name);
        if (stored && stored->active && stored->type == trigger.type && stored->position == 0 &&
            normalised(stored->source) == normalised(trigger.body))
            return;
        send(alterTriggerSql(trigger));
        result.alteredTriggers << trigger.name;
    };

    const std::vector<TuneUpIndex>& indexes = tuneUpIndexes();
    for (int i = 0; i < kIndexesBeforeTriggers; ++i)
        indexStep(indexes[size_t(i)]);
    for (const TuneUpTrigger& t : tuneUpTriggers())
        triggerStep(t);
    for (size_t i = kIndexesBeforeTriggers; i < indexes.size(); ++i)
        indexStep(indexes[i]);
    return result;
}

} // namespace shell
