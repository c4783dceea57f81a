/*
 * Holds the database rules that customers and suppliers share. A PartyDef names the tables and
 * columns of one kind of party, and writeCompanions, firstDocument and deleteParty build their SQL
 * from it, so one set of statements serves both. Names go into the text through arg() because SQL
 * cannot bind them, while values are bound as parameters. The rest creates ledger accounts,
 * updates customers' web accounts and maps document flags to forms.
 */
#include "masterdata/PartyRules.h"

#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace masterdata {

namespace {

// HISTPRICE_YN is added for customers only, just before WUID, which stays last. The text is split
// at commas without trimming, so a blank after a comma would become part of a column name.
QStringList baseColumns(bool customer)
{
    QStringList c =
        QStringLiteral("CORP_ID,CORP_NAME,CORP_SNAME,CORP_TEL,CORP_FAX,CORP_MAIL,CORP_ZIPCODE,PARANT_CORP,CLASS_ID,"
                       "CLASS_NAME,TAX_FLAG,BUSINESS_NUM,CORP_ADDRESS,INVO_ADDRESS,FAC_ADDRESS,FREI_ADDRESS,BOSS,"
                       "CONT_PEOPLE,CONT_PHONE,CONT_MOBILE,EMPLOYEE_ID,EMPLOYEE_NAME,PAY_CLASS,CHECK_TITLE,PRICE_NO,"
                       "PAYMENT_CLASSID,PAYMENT_CLASSNAME,CHG_DATETIME,CHG_USER,CHG_HOST,CR_DATETIME,CR_USER,CR_HOST,"
                       "CLOSEACC_DAY")
            .split(QLatin1Char(','));
    if (customer)
        c << QStringLiteral("HISTPRICE_YN");
    c << QStringLiteral("WUID");
    return c;
}

QVariant orZero(const QVariant& v, double fallback = 0)
{
    return v.isNull() || v.toString().trimmed().isEmpty() ? QVariant(fallback) : QVariant(v.toDouble());
}

bool exists(db::Connection& conn, const QString& sql, const QVariantList& values)
{
    db::Query q(conn, sql);
    q.bindAll(values);
    q.open();
    return q.next();
}

} // namespace

PartyDef customerDef()
{
    PartyDef d;
    d.table = QStringLiteral("CUSTOMER");
    d.prefix = QStringLiteral("CUSTOMER_");
    d.docColumn = QStringLiteral("CUST_CORP_ID");
    d.codeLabel = QStringLiteral("客戶編號");
    d.emptyCodeText = QStringLiteral("客戶編號不可空白");
    d.columns = baseColumns(true);
    d.lockTables = {QStringLiteral("CUSTORDER_MASTER"), QStringLiteral("CUSTSALE_MASTER"),
                    QStringLiteral("CUSTSALEBK_MASTER")};
    d.deleteTables = {QStringLiteral("CUSTSALE_MASTER"), QStringLiteral("CUSTWORKORDER_MASTER")};
    d.acidColumns = {QStringLiteral("ACID_ACCOUNTS_RECEIVABLE"), QStringLiteral("ACID_UNEARNED_SALES_REVENUE"),
                     QStringLiteral("ACID_NOTES_RECEIVABLE")};
    // Same order as acidColumns: entry 0 is the default for column 0. The settings are read when
    // the definition is built, so a definition kept for long does not follow later changes.
    d.acidDefaults = {core::sAccounts_receivable, core::sUnearned_sales_revenue, core::sNotes_receivable};
    d.deleteAlso = {QStringLiteral("CUSTOMER2")};
    return d;
}

PartyDef supplierDef()
{
    PartyDef d;
    d.table = QStringLiteral("SUPPLIER");
    d.prefix = QStringLiteral("SUPPLIER_");
    d.docColumn = QStringLiteral("SUPP_CORP_ID");
    d.codeLabel = QStringLiteral("廠商編號");
    d.emptyCodeText = QStringLiteral("廠商編號不可空白");
    d.columns = baseColumns(false);
    d.lockTables = {QStringLiteral("PURCHASE_MASTER"), QStringLiteral("PURCHASEORDER_MASTER"),
                    QStringLiteral("PURCHASEBK_MASTER")};
    d.deleteTables = {QStringLiteral("PURCHASE_MASTER")};
    d.acidColumns = {QStringLiteral("ACID_ACCOUNTS_PAYABLE"), QStringLiteral("ACID_PREPAYMENT_FOR_PURCHASES"),
                     QStringLiteral("ACID_NOTES_PAYABLE")};
    d.acidDefaults = {core::sAccounts_payable, core::sPrepayment_for_purchases, core::sNotes_payable};
    return d;
}

// The list number is the array index: 0 material, 1 protector item, 2 work process. Other numbers
// must not be passed, and reordering the entries would send PartySpecialPrice rows to the wrong
// table.
const SpecialPriceList& specialPriceList(int list)
{
    static const SpecialPriceList lists[] = {
        {QStringLiteral("CUST_MATERIAL_PRICE"), QStringLiteral("MATERIAL_ID"), QStringLiteral("MATERIAL"),
         QStringLiteral("MATERIAL_NAME")},
        {QStringLiteral("CUST_PROTECTOR_PRICE"), QStringLiteral("PROTECTORITEM_ID"), QStringLiteral("PROTECTORITEM"),
         QStringLiteral("PROTECTORITEM_NAME")},
        {QStringLiteral("CUST_WORKPROCESS_PRICE"), QStringLiteral("WORKPROCESS_ID"), QStringLiteral("WORKPROCESS"),
         QStringLiteral("WORKPROCESS_NAME")}};
    return lists[list];
}

// Stores the rows that accompany the party record of r.code. Apart from the contacts, each part
// looks for a stored row and then updates or inserts, so saving again adds no duplicates. No
// transaction is begun here; a caller that wants all or nothing must provide it.
void writeCompanions(db::Connection& conn, const PartyDef& def, const PartyCompanions& r)
{
    const PartyAudit& a = r.audit;

    for (const PartySpecialPrice& p : r.specialPrices) {
        const SpecialPriceList& l = specialPriceList(p.list);
        if (exists(conn,
                   QStringLiteral("SELECT 1 FROM %1 WHERE CUST_CORP_ID = ? AND %2 = ?").arg(l.priceTable, l.idColumn),
                   {r.code, p.itemId}))
            conn.exec(QStringLiteral("UPDATE %1 SET PSALE_PRICE = ? WHERE CUST_CORP_ID = ? AND %2 = ?")
                          .arg(l.priceTable, l.idColumn),
                      {orZero(p.price), r.code, p.itemId});
        else
            conn.exec(QStringLiteral("INSERT INTO %1(CUST_CORP_ID,%2,PSALE_PRICE) VALUES(?,?,?)")
                          .arg(l.priceTable, l.idColumn),
                      {r.code, p.itemId, orZero(p.price)});
    }

    // Class discounts: only the percentage and the remark of a stored row change.
    for (const PartyClassDiscount& d : r.classDiscounts) {
        // A blank discount becomes 100, not 0. An insert also writes the class name and
        // PER_PROFIT, which defaults to 100 too.
        if (exists(conn, QStringLiteral("SELECT 1 FROM CUSTOMER_PDCLASS_DIS WHERE CUST_CORP_ID = ? AND PD_CLASSID = ?"),
                   {r.code, d.classId}))
            conn.exec(QStringLiteral("UPDATE CUSTOMER_PDCLASS_DIS SET PER_DIS = ?, REMARK = ? "
                                     "WHERE CUST_CORP_ID = ? AND PD_CLASSID = ?"),
                      {orZero(d.perDis, 100), d.remark, r.code, d.classId});
        else
            conn.exec(QStringLiteral("INSERT INTO CUSTOMER_PDCLASS_DIS(CUST_CORP_ID,PD_CLASSID,PD_CLASSNAME,PER_DIS,"
                                     "PER_PROFIT,REMARK) VALUES(?,?,?,?,?,?)"),
                      {r.code, d.classId, d.className, orZero(d.perDis, 100), orZero(d.perProfit, 100), d.remark});
    }

    // Contacts are replaced as a whole: the delete must come before the inserts, or it would take
    // the new rows too. An empty contact list leaves the party with none.
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE CORP_ID = ?").arg(def.contTable()), {r.code});
    for (const PartyContact& c : r.contacts)
        conn.exec(QStringLiteral("INSERT INTO %1(CORP_ID,CONT_PEOPLE,CONT_PHONE,CONT_MOBILE) VALUES(?,?,?,?)")
                      .arg(def.contTable()),
                  {r.code, c.people, c.phone, c.mobile});

    const QString acid = def.acidTable();
    // The update leaves the CR_ creation stamp alone; only the insert writes it. acidColumns must
    // have three entries, whereas value() yields an empty value when r.acid is shorter.
    if (exists(conn, QStringLiteral("SELECT 1 FROM %1 WHERE CORP_ID = ?").arg(acid), {r.code}))
        conn.exec(
            QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, CHG_DATETIME = ?, CHG_USER = ?, CHG_HOST = ?, "
                           "WUID = ? WHERE CORP_ID = ?")
                .arg(acid, def.acidColumns[0], def.acidColumns[1], def.acidColumns[2]),
            {r.acid.value(0), r.acid.value(1), r.acid.value(2), a.chgDateTime, a.chgUser, a.chgHost, a.wuid, r.code});
    else
        conn.exec(QStringLiteral("INSERT INTO %1(CORP_ID,%2,%3,%4,CHG_DATETIME,CHG_USER,CHG_HOST,CR_DATETIME,CR_USER,"
                                 "CR_HOST,WUID) VALUES(?,?,?,?,?,?,?,?,?,?,?)")
                      .arg(acid, def.acidColumns[0], def.acidColumns[1], def.acidColumns[2]),
                  {r.code, r.acid.value(0), r.acid.value(1), r.acid.value(2), a.chgDateTime, a.chgUser, a.chgHost,
                   a.crDateTime, a.crUser, a.crHost, a.wuid});

    const QString acc = def.accountsTable();
    // Only the two BEFORE_ balances come from the caller. NOTPAY and ADVPAY start at 0 in a new
    // row and are left out of the update, so saving the party does not reset the stored figures.
    if (exists(conn, QStringLiteral("SELECT 1 FROM %1 WHERE CORP_ID = ?").arg(acc), {r.code}))
        conn.exec(
            QStringLiteral("UPDATE %1 SET BEFORE_NOTPAY = ?, BEFORE_ADVPAY = ?, CHG_DATETIME = ?, CHG_USER = ?, "
                           "CHG_HOST = ?, WUID = ? WHERE CORP_ID = ?")
                .arg(acc),
            {orZero(r.beforeNotPay), orZero(r.beforeAdvPay), a.chgDateTime, a.chgUser, a.chgHost, a.wuid, r.code});
    else
        conn.exec(QStringLiteral("INSERT INTO %1(CORP_ID,BEFORE_NOTPAY,BEFORE_ADVPAY,NOTPAY,ADVPAY,CHG_DATETIME,"
                                 "CHG_USER,CHG_HOST,CR_DATETIME,CR_USER,CR_HOST,WUID) VALUES(?,?,?,0,0,?,?,?,?,?,?,?)")
                      .arg(acc),
                  {r.code, orZero(r.beforeNotPay), orZero(r.beforeAdvPay), a.chgDateTime, a.chgUser, a.chgHost,
                   a.crDateTime, a.crUser, a.crHost, a.wuid});

    // The remark row also carries a long text and an owner stamp written elsewhere: keep them.
    const QString desc = def.descriptionTable();
    if (exists(conn, QStringLiteral("SELECT 1 FROM %1 WHERE CORP_ID = ?").arg(desc), {r.code}))
        conn.exec(QStringLiteral("UPDATE %1 SET CORP_SIMPLEDESCRIPTION = ? WHERE CORP_ID = ?").arg(desc),
                  {r.remark.trimmed(), r.code});
    else
        conn.exec(QStringLiteral("INSERT INTO %1 (CORP_ID,CORP_SIMPLEDESCRIPTION) VALUES(?,?)").arg(desc),
                  {r.code, r.remark.trimmed()});
}

// Looks for a document that names the party, table by table in the given order, and returns its
// FLAG and MASTERBILLID, or an empty list when none does. Within a table no order is asked for, so
// it is just one matching document, not the earliest.
QStringList firstDocument(db::Connection& conn, const PartyDef& def, const QStringList& tables, const QString& code)
{
    for (const QString& t : tables) {
        if (!conn.tableExists(t))
            continue;
        db::Query q(conn,
                    QStringLiteral("SELECT FIRST 1 FLAG, MASTERBILLID FROM %1 WHERE %2 = ?").arg(t, def.docColumn));
        q.bind(0, code);
        q.open();
        if (q.next())
            return {q.asString(0), q.asString(1)};
    }
    return {};
}

// Removes the main row first and then its companions, without looking for documents, so any check
// with firstDocument() has to come before the call.
void deleteParty(db::Connection& conn, const PartyDef& def, const QString& code)
{
    QStringList tables{def.table};
    tables << def.deleteAlso << def.accountsTable() << def.acidTable() << def.descriptionTable();
    for (const QString& t : tables)
        conn.exec(QStringLiteral("DELETE FROM %1 WHERE CORP_ID = ?").arg(t), {code});
}

QString accountName(db::Connection& conn, const QString& code)
{
    db::Query q(conn, QStringLiteral("SELECT ACCOUNT_NAME FROM ACCOUNTS WHERE ACCOUNT_ID = ?"));
    q.bind(0, code);
    q.open();
    return q.next() ? q.asString(0) : QString();
}

// Creates a party's own ledger account below a default one. With default 1123 and party C001 the
// code is 1123.C001, nine characters, which is compared with kAccountIdLength. A row is inserted
// only in the Created case; TooLong and Existed still return the code that was formed.
SubAccount makeSubAccount(db::Connection& conn, const QString& defaultCode, const QString& partyCode,
                          const QString& shortName)
{
    if (!exists(conn, QStringLiteral("SELECT 1 FROM ACCOUNTS WHERE ACCOUNT_ID = ?"), {defaultCode}))
        return {SubAccount::Result::NoDefault, {}};
    const QString code = defaultCode + QLatin1Char('.') + partyCode;
    if (code.size() > kAccountIdLength)
        return {SubAccount::Result::TooLong, code};
    if (exists(conn, QStringLiteral("SELECT 1 FROM ACCOUNTS WHERE ACCOUNT_ID = ?"), {code}))
        return {SubAccount::Result::Existed, code};
    // Cut to 50 characters first and trimmed afterwards, so a cut that falls behind a blank leaves
    // no trailing blank.
    const QString name = (accountName(conn, defaultCode) + QLatin1Char('-') + shortName).left(50).trimmed();
    conn.exec(QStringLiteral("INSERT INTO ACCOUNTS(ACCOUNT_ID,ACCOUNT_NAME) VALUES (?,?)"), {code, name});
    return {SubAccount::Result::Created, code};
}

bool setWebAccountActive(db::Connection& conn, const QString& code, bool active)
{
    return conn.exec(QStringLiteral("UPDATE CUSTOMER2 SET ACTIVE_YN = ? WHERE CORP_ID = ?"),
                     {active ? QStringLiteral("Y") : QStringLiteral("N"), code}) > 0;
}

bool setWebAccountEmail(db::Connection& conn, const QString& code, const QString& email)
{
    return conn.exec(QStringLiteral("UPDATE CUSTOMER2 SET EMAIL = ? WHERE CORP_ID = ?"), {email, code}) > 0;
}

// Translates a document's flag text into a form class and its numbered caption. The match is
// exact; an unlisted flag gives an empty link, which the caller has to check for.
DocumentLink documentForFlag(const QString& flag)
{
    if (flag == QStringLiteral("進貨單"))
        return {QStringLiteral("TFormPurchase"), QStringLiteral("31<進貨單據維護>")};
    if (flag == QStringLiteral("進貨退出單"))
        return {QStringLiteral("TFormPurchasebk"), QStringLiteral("33<進退單據維護>")};
    if (flag == QStringLiteral("銷貨單"))
        return {QStringLiteral("TFormCustSale"), QStringLiteral("36<銷貨單據維護>")};
    if (flag == QStringLiteral("銷貨退回單"))
        return {QStringLiteral("TFormCustSalebk"), QStringLiteral("37<銷退單據維護>")};
    return {};
}

} // namespace masterdata
