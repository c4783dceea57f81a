#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Connection;
}

namespace masterdata {

/// What differs between the customer and the supplier record: tables, labels, documents and settings.
struct PartyDef {
    QString table;            ///< "CUSTOMER"
    QString prefix;           ///< "CUSTOMER_": companion tables are prefix + ACCOUNTS, ACID, CONT, DESCRIPTION
    QString docColumn;        ///< the party column of the documents ("CUST_CORP_ID")
    QString codeLabel;        ///< "客戶編號"
    QString emptyCodeText;    ///< "客戶編號不可空白"
    QStringList columns;      ///< the master's select columns in order
    QStringList lockTables;   ///< document masters whose rows lock the code
    QStringList deleteTables; ///< document masters whose rows refuse a delete (when the table exists)
    QStringList acidColumns;  ///< the three account-code columns of the ACID table
    QStringList acidDefaults; ///< the settings' default codes for them, in the same order
    QStringList deleteAlso;   ///< further tables emptied for a deleted party (beside the companions)

    QString accountsTable() const { return prefix + QStringLiteral("ACCOUNTS"); }
    QString acidTable() const { return prefix + QStringLiteral("ACID"); }
    QString contTable() const { return prefix + QStringLiteral("CONT"); }
    QString descriptionTable() const { return prefix + QStringLiteral("DESCRIPTION"); }
    QString selectList() const { return columns.join(QLatin1Char(',')); }
};

/// The customer record (the account defaults come from the settings loaded at connect).
PartyDef customerDef();
/// The supplier record.
PartyDef supplierDef();

/// Audit values stamped on the companion rows, taken from the party row.
struct PartyAudit {
    QString chgDateTime, chgUser, chgHost, crDateTime, crUser, crHost, wuid;
};

struct PartyContact {
    QString people, phone, mobile;
};

struct PartyClassDiscount {
    QString classId, className, remark;
    QVariant perDis, perProfit; ///< null: 100
};

/// A customer's special unit price of one material, protective film or work process.
struct PartySpecialPrice {
    int list; ///< 0 material, 1 protective film, 2 work process
    QString itemId;
    QVariant price; ///< null: 0
};

/// The three special-price lists: price table, item column, item table, item name column.
struct SpecialPriceList {
    QString priceTable, idColumn, itemTable, nameColumn;
};
const SpecialPriceList& specialPriceList(int list);

/// The companion rows of one party as the form holds them when the record is saved.
struct PartyCompanions {
    QString code;
    QStringList acid;                    ///< the three account codes
    QVariant beforeNotPay, beforeAdvPay; ///< null: 0
    QString remark;                      ///< the memo text, trimmed when written
    QList<PartyContact> contacts;
    QList<PartyClassDiscount> classDiscounts; ///< customers only
    QList<PartySpecialPrice> specialPrices;   ///< customers only, with the special-price lists
    PartyAudit audit;
};

/// Writes the companion rows in the caller's transaction: account codes and opening balances
/// updated or inserted, contacts replaced, the remark's text updated (its long text and owner stamp
/// kept) or inserted, class discounts updated (percentage and remark) or inserted.
void writeCompanions(db::Connection& conn, const PartyDef& def, const PartyCompanions& rows);

/// The first document ("FLAG", "MASTERBILLID") among the tables that names the party, or nothing.
QStringList firstDocument(db::Connection& conn, const PartyDef& def, const QStringList& tables, const QString& code);

/// Deletes the party row and its companion rows that go with it, in the caller's transaction.
void deleteParty(db::Connection& conn, const PartyDef& def, const QString& code);

/// The width of ACCOUNTS.ACCOUNT_ID.
constexpr int kAccountIdLength = 20;

/// A ledger sub-account: default code + "." + party code; name: default's name + "-" + short name.
struct SubAccount {
    enum class Result { Created, Existed, NoDefault, TooLong };
    Result result;
    QString code;
};
/// Makes the sub-account of a default account for a party when it fits ACCOUNT_ID; an existing
/// sub-account is reused; a missing default gives NoDefault and writes nothing.
SubAccount makeSubAccount(db::Connection& conn, const QString& defaultCode, const QString& partyCode,
                          const QString& shortName);

/// The name of an account, empty when none.
QString accountName(db::Connection& conn, const QString& code);

/// Switches the web account on or off; false when the customer has no web-account row.
bool setWebAccountActive(db::Connection& conn, const QString& code, bool active);
/// Changes the web account's e-mail; false when the customer has no web-account row.
bool setWebAccountEmail(db::Connection& conn, const QString& code, const QString& email);

/// The document form opened for a transaction row's kind ("銷貨單"), with its menu item caption;
/// empty class when the kind opens nothing.
struct DocumentLink {
    QString className, itemCaption;
};
DocumentLink documentForFlag(const QString& flag);

} // namespace masterdata
