/*
 * Turns a source document into the lines of its accounting voucher. A static table describes each
 * source kind: where its header lies, which party it belongs to and which rules make its lines.
 * generateVoucherLines reads the header, fixes rate and currency, walks the rules to collect
 * accounts and amounts, and hands the result to bookedAmounts, which rounds the local amounts and
 * keeps the voucher balanced. Kinds without rules are known to the lookups but produce no lines.
 * The table also supplies the names that go into SQL text, while document numbers are bound as
 * values.
 */
#include "finance/rules/VoucherGeneration.h"

#include "core/Globals.h"
#include "core/LocalMoney.h"
#include "core/Rounding.h"
#include "core/settlement/SettledKinds.h"
#include "finance/rules/Settlement.h"
#include "finance/rules/Voucher.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <optional>

namespace finance {

VoucherSettings VoucherSettings::fromGlobals()
{
    // Takes the settings once into a value, so a generation works from one consistent set of
    // accounts and decimals and can be given other settings without touching the globals.
    VoucherSettings s;
    s.inventoriesType = core::iInventories_type;
    s.amountDecimals = core::iAccount_amtdot;
    s.purchaseDecimals = core::iIn_totdot;
    s.saleDecimals = core::iSal_totdot;
    s.purchases = core::sPurchases;
    s.inventories = core::sInventories;
    s.prepaidSalesTax = core::sPrepaid_sales_tax;
    s.accountsPayable = core::sAccounts_payable;
    s.purchaseDiscounts = core::sPurchase_discounts_and_allowances;
    s.purchaseReturns = core::sPurchase_returns;
    s.cash = core::sCash;
    s.accountsReceivable = core::sAccounts_receivable;
    s.salesDiscounts = core::sSales_discounts_and_allowances;
    s.salesRevenue = core::sSales_revenue;
    s.salesTaxPayable = core::sSales_tax_payable;
    s.salesReturn = core::sSales_return;
    s.costOfSales = core::sCost_of_sales;
    s.prepaymentForPurchases = core::sPrepayment_for_purchases;
    s.notesPayable = core::sNotes_payable;
    s.notesReceivable = core::sNotes_receivable;
    s.unearnedSalesRevenue = core::sUnearned_sales_revenue;
    s.cashInBanks = core::sCash_in_banks;
    return s;
}

namespace {

using Setting = QString VoucherSettings::*;
constexpr Side D = Side::Debit;
constexpr Side C = Side::Credit;

/// Where a line's account comes from.
struct Account {
    // Only Fixed and ByMethod use the two settings below. The others are resolved from the
    // document, its party or its bank slip, and Row means that each detail row brings its own
    // account.
    enum Kind { Fixed, ByMethod, Party, Row, Remittance, Contra } kind = Fixed;
    Setting periodic = nullptr;  ///< Fixed: the setting; ByMethod: the one of the periodic method
    Setting perpetual = nullptr; ///< ByMethod: the one of the perpetual method
};
Account fixed(Setting s)
{
    return {Account::Fixed, s, nullptr};
}
Account byMethod(Setting periodic, Setting perpetual)
{
    return {Account::ByMethod, periodic, perpetual};
}
const Account party{Account::Party};
const Account rowAccount{Account::Row};
// The bank account the document's remittance went through.
const Account remittance{Account::Remittance};
// The contra account the document names, else the party's own.
const Account contra{Account::Contra};

/// One line of a kind's table, or one line for each add/deduct or cost row.
struct LineRule {
    // WhenPositive takes a header column and skips the line unless the amount is above 0.
    // WhenPerpetual takes the cost of the goods and skips only when the perpetual method is off.
    // EachRow may make several lines or none.
    enum Make { WhenPositive, WhenPerpetual, EachRow } make = WhenPositive;
    Side side = Side::None; ///< for rows, the side of a row whose amount is not negative
    Account account;
    const char* amount = nullptr; ///< the document's column; for rows the column that gates them
    const char* less = nullptr;   ///< subtracted from `amount`
    bool gateNonZero = false;     ///< rows: the gate column need only be non-zero
    Balancing balancing = Balancing::Plain;
};
LineRule line(Side side, Account account, const char* amount, const char* less = nullptr)
{
    // The remaining members keep their defaults, so a line made here is Plain: it may absorb a
    // rounding difference when bookedAmounts needs a place for one.
    return {LineRule::WhenPositive, side, account, amount, less};
}
// The settled documents' amount: it clears what their own vouchers booked, to the unit.
LineRule settledLine(Side side, Account account, const char* amount, const char* less)
{
    LineRule r = line(side, account, amount, less);
    r.balancing = Balancing::Held;
    return r;
}
// The discount given or taken: what is left between the settled amount and the money paid.
LineRule discountLine(Side side, Account account, const char* amount)
{
    LineRule r = line(side, account, amount);
    r.balancing = Balancing::TakesDifference;
    return r;
}
// The goods' cost at their standard cost, booked even when it is 0.
LineRule costLine(Side side, Setting account)
{
    return {LineRule::WhenPerpetual, side, fixed(account)};
}
// Rows are made when the gate column is positive (non-zero with `nonZero`), always without one.
LineRule rows(Side side, const char* gate = nullptr, bool nonZero = false)
{
    return {LineRule::EachRow, side, rowAccount, gate, nullptr, nonZero};
}

enum class PartySide { None, Supplier, Customer };
enum class RowSource { None, PlusRows, CostRows };
/// R1: name + label + number + "," + month + "帳 "; R4: label + name.
enum class HeaderRemark { Dated, Named };

// Describes one source kind. The table below fills it with designated initialisers, which must
// follow the order of declaration, so moving a member here means reordering the entries too. An
// entry with no `lines` can be linked to a voucher but generates nothing.
struct SourceKind {
    const char* code;
    const char* table;
    const char* key = "MASTERBILLID";
    PartySide party = PartySide::None;
    const char* partyId = nullptr;   ///< when not the party side's SUPP_/CUST_CORP_ID
    const char* partyName = nullptr; ///< likewise for the name
    bool local = false;              ///< the amounts read are already local ones
    QString label;
    HeaderRemark remark = HeaderRemark::Dated;
    RowSource rowSource = RowSource::None;
    const char* rowTable = nullptr;   ///< add/deduct rows, or the lines whose cost is summed
    QString rowLabel;                 ///< label of the rows' remarks
    const char* turnColumn = nullptr; ///< when this column is not positive, `turned` holds the lines
    /// Payments and receipts have no currency of their own: their amounts are in that of the
    /// documents they settle.
    std::optional<core::SettleSide> settles;
    std::vector<LineRule> lines;
    std::vector<LineRule> turned;
};

// Shortens the member pointers in the table. It is undefined again right after it, so that the
// one-letter name does not reach later code.
#define S(member) &VoucherSettings::member

// Built once and never changed, so the pointers that sourceKind returns stay valid for the whole
// run. The order of `lines` is the order of the voucher's lines. Each rule set must balance as a
// whole: a purchase with net 1000 and tax 50 on the debit side needs 1050 from payable and
// discount on the credit side, for example 1040 and 10.
const std::vector<SourceKind>& sourceKinds()
{
    static const std::vector<SourceKind> kinds{
        {.code = "AC",
         .table = "PURCHASE_MASTER",
         .party = PartySide::Supplier,
         .label = QStringLiteral("進貨單:"),
         .lines = {line(D, byMethod(S(purchases), S(inventories)), "TOTAL_NETAMT"),
                   line(D, fixed(S(prepaidSalesTax)), "TOTAL_TAXAMT"), line(C, party, "TOTAL_SURPLUS"),
                   line(C, fixed(S(purchaseDiscounts)), "TOTAL_DISCOUNT")}},
        {.code = "AH",
         .table = "PURCHASECOST_MASTER",
         .party = PartySide::Supplier,
         .label = QStringLiteral("費用單:"),
         .rowSource = RowSource::CostRows,
         .rowTable = "PURCHASECOST_DETAIL",
         .rowLabel = QStringLiteral("費用單:"),
         .lines = {rows(D, "TOTAL_NETAMT"), line(D, fixed(S(prepaidSalesTax)), "TOTAL_TAXAMT"),
                   line(C, party, "TOTAL_SURPLUS"), line(C, fixed(S(purchaseDiscounts)), "TOTAL_DISCOUNT")}},
        {.code = "AE",
         .table = "PURCHASEBK_MASTER",
         .party = PartySide::Supplier,
         .label = QStringLiteral("進貨退出單:"),
         .lines = {line(D, party, "TOTAL_SURPLUS"), line(D, fixed(S(purchaseDiscounts)), "TOTAL_DISCOUNT"),
                   line(C, byMethod(S(purchaseReturns), S(inventories)), "TOTAL_NETAMT"),
                   line(C, fixed(S(prepaidSalesTax)), "TOTAL_TAXAMT")}},
        {.code = "AF",
         .table = "PURCHASEDIS_MASTER",
         .party = PartySide::Supplier,
         .label = QStringLiteral("進貨折讓單:"),
         .lines = {line(D, party, "TOTAL_SURPLUS"),
                   line(C, byMethod(S(purchaseDiscounts), S(inventories)), "TOTAL_NETAMT"),
                   line(C, fixed(S(prepaidSalesTax)), "TOTAL_TAXAMT")}},
        {.code = "BC",
         .table = "CUSTSALE_MASTER",
         .party = PartySide::Customer,
         .label = QStringLiteral("銷貨單:"),
         .rowSource = RowSource::PlusRows,
         .rowTable = "CUSTSALE_PLUS",
         .rowLabel = QStringLiteral("銷貨單:"),
         .lines = {line(D, fixed(S(cash)), "NOW_PAY"), line(D, party, "TOTAL_SURPLUS"),
                   line(D, fixed(S(salesDiscounts)), "TOTAL_DISCOUNT"), line(C, fixed(S(salesRevenue)), "TOTAL_NETAMT"),
                   line(C, fixed(S(salesTaxPayable)), "TOTAL_TAXAMT"), rows(C, "TOTAL_PLUS", true),
                   costLine(D, S(costOfSales)), costLine(C, S(inventories))}},
        {.code = "BD",
         .table = "CUSTSALEBK_MASTER",
         .party = PartySide::Customer,
         .label = QStringLiteral("銷貨退回單:"),
         .rowSource = RowSource::PlusRows,
         .rowTable = "CUSTSALEBK_PLUS",
         .rowLabel = QStringLiteral("銷退單:"),
         .lines = {line(D, fixed(S(salesReturn)), "TOTAL_NETAMT"), line(D, fixed(S(salesTaxPayable)), "TOTAL_TAXAMT"),
                   rows(D, "TOTAL_PLUS", true), line(C, fixed(S(cash)), "NOW_PAY"), line(C, party, "TOTAL_SURPLUS"),
                   line(C, fixed(S(salesDiscounts)), "TOTAL_DISCOUNT"), costLine(D, S(inventories)),
                   costLine(C, S(costOfSales))}},
        {.code = "BE",
         .table = "CUSTSALEDIS_MASTER",
         .party = PartySide::Customer,
         .label = QStringLiteral("銷貨退回單:"),
         .lines = {line(D, fixed(S(salesDiscounts)), "TOTAL_NETAMT"),
                   line(D, fixed(S(salesTaxPayable)), "TOTAL_TAXAMT"), line(C, party, "TOTAL_SURPLUS")}},
        {.code = "DA",
         .table = "PAY_MASTER",
         .party = PartySide::Supplier,
         .label = QStringLiteral("付款單:"),
         .remark = HeaderRemark::Named,
         .rowSource = RowSource::PlusRows,
         .rowTable = "PAY_PLUS",
         .rowLabel = QStringLiteral("轉自付款單["),
         .settles = core::SettleSide::Payment,
         .lines = {settledLine(D, party, "TOT_PATCH", "OVER_PAY"),
                   line(D, fixed(S(prepaymentForPurchases)), "OVER_PAY"), line(C, fixed(S(cash)), "CASH_AMT"),
                   line(C, remittance, "BANK_IO"), line(C, fixed(S(notesPayable)), "PAGE_AMT"),
                   discountLine(C, fixed(S(purchaseDiscounts)), "TOT_DISCOUNT"),
                   line(C, fixed(S(prepaymentForPurchases)), "TAKE_PRE"), rows(C)}},
        // A receipt books the plain receivable account, not the customer's own.
        {.code = "DB",
         .table = "REC_MASTER",
         .label = QStringLiteral("收款單:"),
         .remark = HeaderRemark::Named,
         .rowSource = RowSource::PlusRows,
         .rowTable = "REC_PLUS",
         .rowLabel = QStringLiteral("轉自收款單["),
         .turnColumn = "TOT_PATCH",
         .settles = core::SettleSide::Receipt,
         .lines = {line(D, fixed(S(cash)), "CASH_AMT"), line(D, remittance, "BANK_IO"),
                   line(D, fixed(S(notesReceivable)), "PAGE_AMT"),
                   discountLine(D, fixed(S(salesDiscounts)), "TOT_DISCOUNT"),
                   line(D, fixed(S(unearnedSalesRevenue)), "TAKE_PRE"), rows(D),
                   settledLine(C, fixed(S(accountsReceivable)), "TOT_PATCH", "OVER_PAY"),
                   line(C, fixed(S(unearnedSalesRevenue)), "OVER_PAY")},
         // A refund: the sides turn over.
         .turned = {settledLine(D, fixed(S(accountsReceivable)), "TOT_PATCH", "OVER_PAY"),
                    line(D, fixed(S(unearnedSalesRevenue)), "OVER_PAY"), line(C, fixed(S(cash)), "CASH_AMT"),
                    line(C, remittance, "BANK_IO"), line(C, fixed(S(notesReceivable)), "PAGE_AMT"),
                    discountLine(C, fixed(S(salesDiscounts)), "TOT_DISCOUNT"),
                    line(C, fixed(S(unearnedSalesRevenue)), "TAKE_PRE"), rows(C)}},
        // A cheque typed into the issued register: what it pays leaves by the notes payable, in its
        // currency at its rate.
        {.code = "CP",
         .table = "CHK_PAY",
         .key = "CHK_ID",
         .party = PartySide::Supplier,
         .partyId = "CORP_ID",
         .partyName = "CORP_NAME",
         .label = QStringLiteral("應付票據:"),
         .lines = {line(D, contra, "AMT"), line(C, fixed(S(notesPayable)), "AMT")}},
        // Bank slips, transfers, cheque batches and work orders: the voucher is linked, the clerk
        // enters its lines.
        {.code = "CC", .table = "BANK_CASH"},
        {.code = "CI", .table = "BANK_IO"},
        {.code = "CT", .table = "BANK_TRAN"},
        {.code = "CD", .table = "CHKRDIS_MASTER"},
        {.code = "CG", .table = "CHKRAGT_MASTER"},
        {.code = "CH", .table = "CHKRCHG_MASTER"},
        {.code = "CJ", .table = "CHKPCSH_MASTER"},
        {.code = "CL", .table = "CHKRCSH_MASTER"},
        {.code = "AJ", .table = "ASMPROD_MASTER"},
        {.code = "AI", .table = "OPENPROD_MASTER"},
    };
    return kinds;
}

#undef S

const SourceKind* sourceKind(const QString& code)
{
    // Codes are compared without surrounding blanks but with case, so a padded code read from a
    // column still matches. An unknown code gives null, which the callers turn into an empty or
    // false answer.
    const QString c = code.trimmed();
    for (const SourceKind& k : sourceKinds())
        if (c == QLatin1String(k.code))
            return &k;
    return nullptr;
}

/// One add/deduct or cost row: its account, name, the signed amount that chooses its side, the
/// amount on each side, and its rate note.
struct Row {
    QString account, name, note;
    double sign = 0, debit = 0, credit = 0;
};

QString rateNote(const QString& itemRemark, double rate)
{
    // Fifteen significant digits show a typed rate as typed, without binary noise: a rate of 5
    // after its remark reads "5(%)". A rate of 0 leaves the whole note out, remark included.
    return rate != 0 ? itemRemark + QString::number(rate, 'g', 15) + QStringLiteral("(%)") : QString();
}

// Reads the detail rows in the order they were keyed in. A kind without a row source gives an
// empty list. `method` matters for cost rows only, where it picks the figure that decides the
// side.
std::vector<Row> readRows(db::Connection& c, const SourceKind& kind, const QString& number, int method)
{
    std::vector<Row> out;
    if (kind.rowSource == RowSource::PlusRows) {
        // The row's own account, which the clerk may have changed from the item's, books it.
        db::Query q(c, QStringLiteral("SELECT A.PLUS_ITEMNAME, A.PLUS_AMT, "
                                      "COALESCE(NULLIF(TRIM(A.ACCOUNT_ID), ''), B.ACCOUNT_ID), B.ITEM_REMARK, "
                                      "A.U_RATE FROM %1 A LEFT OUTER JOIN PLUS_ITEM B ON A.PLUS_ITEMID = B.PLUS_ITEMID "
                                      "WHERE A.MASTERBILLID = ? ORDER BY A.KEYINTIME")
                           .arg(QLatin1String(kind.rowTable)));
        q.bind(0, number);
        q.open();
        while (q.next()) {
            const double amount = q.asFloat(1);
            // The amount keeps its sign only in `sign`; both sides get the absolute value. A row
            // of -50 therefore becomes 50 on the opposite side and not a negative line.
            out.push_back({q.asString(2).trimmed(), q.asString(0), rateNote(q.asString(3), q.asFloat(4)), amount,
                           std::abs(amount), std::abs(amount)});
        }
    } else if (kind.rowSource == RowSource::CostRows) {
        db::Query q(c, QStringLiteral("SELECT A.V_NAME, A.AMT, A.NET_PRICE, B.ACCOUNT_ID FROM %1 A "
                                      "LEFT OUTER JOIN PLUSCOST_ITEM B ON A.TEMPPRODID = B.PLUS_ITEMID "
                                      "WHERE A.MASTERBILLID = ? ORDER BY A.KEYINTIME")
                           .arg(QLatin1String(kind.rowTable)));
        q.bind(0, number);
        q.open();
        while (q.next()) {
            const double amt = q.asFloat(1), net = q.asFloat(2);
            // The periodic method sides a cost line by its amount, the perpetual one by its net price;
            // either books the net price, as the document's net total and tax lines do.
            out.push_back({q.asString(3).trimmed(), q.asString(0), QString(), method == 0 ? amt : net, std::abs(net),
                           std::abs(net)});
        }
    }
    return out;
}

double costOfSale(db::Connection& c, const QString& kind, const QString& number)
{
    // The detail tables of the two kinds with goods at cost, from this fixed pair only.
    const QString table =
        kind == QLatin1String("BC") ? QStringLiteral("CUSTSALE_DETAIL") : QStringLiteral("CUSTSALEBK_DETAIL");
    // The sum over no detail lines is null and reads as 0, so a document without goods still gets
    // its two cost lines, with nothing on them. The result is in local money.
    return c.scalar(QStringLiteral("SELECT SUM(STD_COST * QTY) FROM %1 WHERE MASTERBILLID = ?").arg(table), {number})
        .toDouble();
}

QString partyAccount(db::Connection& c, PartySide party, const QString& corpId, const VoucherSettings& s)
{
    const bool supplier = party == PartySide::Supplier;
    db::Query q(c, supplier ? QStringLiteral("SELECT ACID_ACCOUNTS_PAYABLE FROM SUPPLIER_ACID WHERE CORP_ID = ?")
                            : QStringLiteral("SELECT ACID_ACCOUNTS_RECEIVABLE FROM CUSTOMER_ACID WHERE CORP_ID = ?"));
    q.bind(0, corpId);
    q.open();
    // The party's own account wins. The general payable or receivable account of the settings
    // stands in when the party has no row in its account table.
    if (q.next())
        return q.asString(0).trimmed();
    return supplier ? s.accountsPayable : s.accountsReceivable;
}

QString remittanceAccount(db::Connection& c, const QString& kind, const QString& number, const VoucherSettings& s)
{
    // Finds the bank account through the bank slip that names this document as its source. With
    // several slips the one with the lowest number decides, which keeps the result the same on
    // each run. No slip, or a bank account without a ledger account, falls back to the general
    // one.
    const QString own = c.scalar(QStringLiteral("SELECT FIRST 1 B.ACID_CASHINBANK FROM BANK_IO I "
                                                "JOIN BANK_ACCOUNT B ON B.ACNT_ID = I.ACNT_ID "
                                                "WHERE I.SOURCE_TYPE = ? AND I.SOURCE_ID = ? ORDER BY I.MASTERBILLID"),
                                 {kind, number})
                            .toString()
                            .trimmed();
    return own.isEmpty() ? s.cashInBanks : own;
}

/// The rate and currency of a payment's or receipt's amounts: the local value of the rows it settles
/// (each at its document's rate) over their amount, and their currency when every settled document
/// is in the same foreign one. Rows that cancel out to nothing are weighed by their size. One that
/// settles nothing is in the currency of its own cheques, at their rate.
std::pair<double, QString> settledRate(db::Connection& c, core::SettleSide side, const QString& number)
{
    db::Query q(c, QStringLiteral("SELECT PATCH_AMT, RATE, MONEY_ID FROM (%1) R WHERE R.MASTERBILLID = ?")
                       .arg(settledRowsSql(side)));
    q.bind(0, number);
    q.open();
    // Two weighted sums run side by side: one with the signs, the other with the sizes. The second
    // is needed only when returns and goods cancel out, where the first would divide by 0.
    double amount = 0, local = 0, size = 0, sizeLocal = 0;
    QString money;
    bool oneForeign = true, any = false;
    while (q.next()) {
        const double a = q.asFloat(0), r = q.asFloat(1);
        amount += a;
        local += a * r;
        size += std::abs(a);
        sizeLocal += std::abs(a) * r;
        const QString id = q.asString(2).trimmed();
        // One local document, or a second currency, is enough to clear the flag for good. The
        // amounts then have no common currency and an empty one is returned with the rate.
        if (!core::isForeignMoney(id) || (any && id != money))
            oneForeign = false;
        money = id;
        any = true;
    }
    if (!any) {
        db::Query own(
            c, QStringLiteral("SELECT FIRST 1 MONEY_ID, MONEY_RATE FROM %1 WHERE MASTERBILLID = ? AND "
                              "CHK_CLASSNO = '1' ORDER BY MONEY_ID")
                   .arg(side == core::SettleSide::Payment ? QStringLiteral("PAY_CHK") : QStringLiteral("REC_CHK")));
        own.bind(0, number);
        own.open();
        // With no settled rows, the first cheque by currency code decides. A local one, or none at
        // all, gives rate 1 and no currency.
        if (own.next() && core::isForeignMoney(own.asString(0)))
            return {core::localRate(own.asFloat(1)), own.asString(0).trimmed()};
        return {1, QString()};
    }
    // Rows of 100 at 30 and 50 at 33 give 4650 / 150 = 31. The small threshold treats a
    // floating-point remainder as 0; dividing by it would give a meaningless rate. If every row is
    // 0, the rate is 1.
    const double rate = std::abs(amount) > 1e-9 ? local / amount : size > 0 ? sizeLocal / size : 1;
    return {rate, oneForeign ? money : QString()};
}

Side opposite(Side side)
{
    return side == Side::Debit ? Side::Credit : Side::Debit;
}

} // namespace

bool isVoucherSource(const QString& kindCode)
{
    return sourceKind(kindCode) != nullptr;
}

bool writesVoucherLines(const QString& kindCode)
{
    const SourceKind* k = sourceKind(kindCode);
    // Being a source is not enough: kinds that are only linked have no rules, and for these the
    // clerk types the lines.
    return k && !k->lines.empty();
}

QStringList voucherSourceKinds()
{
    QStringList out;
    for (const SourceKind& k : sourceKinds())
        out << QLatin1String(k.code);
    return out;
}

// Unknown kinds give an empty name, which callers must check before building SQL with it.
QString voucherSourceTable(const QString& kindCode)
{
    const SourceKind* k = sourceKind(kindCode);
    return k ? QLatin1String(k->table) : QString();
}

QString voucherSourceKey(const QString& kindCode)
{
    const SourceKind* k = sourceKind(kindCode);
    return k ? QLatin1String(k->key) : QString();
}

// Generates the lines in four steps whose order matters: settle rate and currency, collect the
// lines with unrounded amounts, bring those amounts into the currency they are stored in, then
// book them in local money. An unknown kind, one without rules or a missing document gives an
// empty list. Nothing is written to the database here.
std::vector<GeneratedLine> generateVoucherLines(db::Connection& c, const QString& kindCode, const QString& sourceId,
                                                const QString& voucherDate, const VoucherSettings& s)
{
    const SourceKind* kind = sourceKind(kindCode);
    if (!kind || kind->lines.empty())
        return {};
    const QString code = QLatin1String(kind->code);
    QVariantMap doc;
    {
        db::Query q(c, QStringLiteral("SELECT FIRST 1 * FROM %1 WHERE %2 = ?")
                           .arg(QLatin1String(kind->table), QLatin1String(kind->key)));
        q.bind(0, sourceId);
        q.open();
        if (!q.next())
            return {};
        // The whole header is kept under upper-case, trimmed column names, because the rules name
        // their columns as text and each kind has different ones.
        for (int i = 0; i < q.columnCount(); ++i)
            doc.insert(q.columns().at(i).name.trimmed().toUpper(), q.value(i));
    }
    // A null column name counts as 0. This lets rules leave out `less`, and lets row rules without
    // a gate pass through the same code.
    const auto number = [&doc](const char* column) {
        return column ? numberOr(doc.value(QLatin1String(column)), 0) : 0.0;
    };
    // Cost bills have no currency: they are in the local one.
    double rate = kind->local ? 1.0 : core::localRate(number("MONEY_RATE"));
    QString moneyId = !kind->local && core::isForeignMoney(doc.value(QStringLiteral("MONEY_ID")).toString())
                          ? doc.value(QStringLiteral("MONEY_ID")).toString().trimmed()
                          : QString();
    // Replaces what was read from the header, since a payment or receipt takes its rate and
    // currency from the documents it settles.
    if (kind->settles)
        std::tie(rate, moneyId) = settledRate(c, *kind->settles, sourceId);
    const bool supplier = kind->party == PartySide::Supplier || code == QLatin1String("DA");
    const QString partyIdColumn = kind->partyId ? QLatin1String(kind->partyId)
                                  : supplier    ? QStringLiteral("SUPP_CORP_ID")
                                                : QStringLiteral("CUST_CORP_ID");
    const QString partyName = doc.value(kind->partyName ? QLatin1String(kind->partyName)
                                        : supplier      ? QStringLiteral("SUPP_CORP_NAME")
                                                        : QStringLiteral("CUST_CORP_NAME"))
                                  .toString();
    const QString name4 = partyName.left(4);
    const QString headerRemark =
        kind->remark == HeaderRemark::Named
            ? kind->label + name4
            : name4 + kind->label + sourceId + QLatin1Char(',') + voucherDate.left(7) + QStringLiteral("帳 ");
    const auto rowRemark = [&](const Row& r) {
        if (kind->rowSource == RowSource::CostRows)
            return kind->rowLabel + sourceId + QLatin1Char('[') + r.name + QStringLiteral("][") + name4 +
                   QStringLiteral("] ");
        if (kind->remark == HeaderRemark::Named)
            return kind->rowLabel + name4 + QStringLiteral("] ") + r.note;
        return kind->rowLabel + sourceId + QLatin1Char('[') + r.name + QStringLiteral("][") + name4 +
               QStringLiteral("] ") + r.note;
    };

    // A turn column of exactly 0 also selects the turned rules. Kinds without such a column keep
    // their normal ones.
    const std::vector<LineRule>& rules = kind->turnColumn && number(kind->turnColumn) <= 0 ? kind->turned : kind->lines;
    std::vector<GeneratedLine> out;
    for (const LineRule& rule : rules) {
        if (rule.make == LineRule::EachRow) {
            const double gate = number(rule.amount);
            // Without a gate column the rows are always read. With one, a negative total passes
            // only under `gateNonZero`: sales add/deduct totals may be below 0, and their rows
            // still have to be booked.
            if (rule.amount && (rule.gateNonZero ? gate == 0 : gate <= 0))
                continue;
            for (const Row& r : readRows(c, *kind, sourceId, s.inventoriesType)) {
                // A rule for the credit side books a row of 30 as credit 30 and a row of -50 as
                // debit 50. A row of 0 stays on the rule's side.
                const bool plain = r.sign >= 0;
                out.push_back({plain ? rule.side : opposite(rule.side), r.account, plain ? r.debit : r.credit,
                               rowRemark(r), moneyId, rate, rule.balancing});
            }
            continue;
        }
        double amount = 0;
        if (rule.make == LineRule::WhenPerpetual) {
            if (s.inventoriesType != 1)
                continue;
            // The cost is local money, but every line is multiplied by the rate when it is booked.
            // Dividing first cancels that out: a cost of 3000 at rate 30 is carried as 100 and
            // books 3000 again.
            amount = costOfSale(c, code, sourceId) / rate;
        } else {
            // With TOT_PATCH 1050 and OVER_PAY 50 the settled line gets 1000, and the 50 goes to
            // the prepayment line by a rule of its own. Without the subtraction it would be booked
            // twice.
            amount = number(rule.amount) - number(rule.less);
            if (!(amount > 0))
                continue;
        }
        QString account;
        // Inside this switch `break` goes on to add the line, while `continue` belongs to the loop
        // and drops it. The latter is used when the inventory method is neither 0 nor 1, since no
        // account can then be chosen.
        switch (rule.account.kind) {
        case Account::Fixed:
            account = s.*rule.account.periodic;
            break;
        case Account::ByMethod:
            if (s.inventoriesType != 0 && s.inventoriesType != 1)
                continue;
            account = s.inventoriesType == 0 ? s.*rule.account.periodic : s.*rule.account.perpetual;
            break;
        case Account::Contra:
            account = doc.value(QStringLiteral("ACID_TAR")).toString().trimmed();
            if (!account.isEmpty())
                break;
            // A document that names no contra account is booked to its party's account, so this
            // case runs on into the next.
            [[fallthrough]];
        case Account::Party:
            account = partyAccount(c, kind->party, doc.value(partyIdColumn).toString().trimmed(), s);
            break;
        case Account::Remittance:
            account = remittanceAccount(c, code, sourceId, s);
            break;
        case Account::Row:
            break;
        }
        out.push_back({rule.side, account.trimmed(), amount, headerRemark, moneyId, rate, rule.balancing});
    }
    // Amounts of more than one currency have none to stay in: they become local amounts.
    if (rate != 1 && moneyId.isEmpty()) {
        for (GeneratedLine& g : out) {
            g.amount *= rate;
            g.rate = 1;
        }
        rate = 1;
    }
    // A foreign amount is stored at its document's decimals; the cost of goods given back at the
    // rate keeps cents, so that it books what the goods cost.
    if (!moneyId.isEmpty()) {
        const bool sales = kind->party == PartySide::Customer || kind->settles == core::SettleSide::Receipt;
        // Never fewer than two decimals, even where the settings keep whole numbers for local
        // documents.
        const int decimals = std::max(sales ? s.saleDecimals : s.purchaseDecimals, 2);
        for (GeneratedLine& g : out)
            g.amount = core::RoundNum(g.amount, decimals);
    }
    // Comes after the rounding above, so that the local amount is worked out from the foreign
    // amount as it will be stored.
    const std::vector<double> booked = bookedAmounts(out, s.amountDecimals);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].booked = booked[i];
        // A line in local money has just one amount. Taking over the booked value keeps both
        // equal, including a unit moved to make the voucher balance.
        if (moneyId.isEmpty())
            out[i].amount = booked[i];
    }
    return out;
}

// Returns the local amount of each line, rounded and in the order of `lines`, so the caller can
// match them by index. A voucher that balanced before rounding is balanced again afterwards where
// a line may be changed; one that did not is only rounded.
std::vector<double> bookedAmounts(const std::vector<GeneratedLine>& lines, int decimals)
{
    std::vector<VoucherLine> amounts;
    amounts.reserve(lines.size());
    for (const GeneratedLine& g : lines)
        amounts.push_back({g.side, g.amount * g.rate});
    // If no line is held or takes the difference, the shared balancing routine does the work. The
    // branch below exists because settled amounts must stay as their own vouchers booked them.
    const bool plain =
        std::all_of(lines.begin(), lines.end(), [](const GeneratedLine& g) { return g.balancing == Balancing::Plain; });
    if (plain) {
        roundBalanced(amounts, decimals);
    } else {
        const VoucherTotals before = voucherTotals(VoucherType::Transfer, amounts, -1);
        for (VoucherLine& l : amounts)
            l.amount = core::RoundNum(l.amount, decimals);
        const VoucherTotals after = voucherTotals(VoucherType::Transfer, amounts, decimals);
        // Only a difference caused by rounding is removed. If the sides differed beforehand, the
        // gap belongs to the document and is left visible.
        if (balanced(before.debit, before.credit, decimals) && !balanced(after.debit, after.credit, decimals)) {
            const Side larger = after.debit > after.credit ? Side::Debit : Side::Credit;
            const double difference = std::abs(after.debit - after.credit);
            // Finds the largest line of a side, the first one on a tie. Putting the difference
            // there changes the line least in proportion.
            const auto largest = [&](Side side, bool heldToo) {
                std::optional<std::size_t> at;
                for (std::size_t i = 0; i < amounts.size(); ++i)
                    if (amounts[i].side == side && (heldToo || lines[i].balancing != Balancing::Held) &&
                        (!at || amounts[i].amount > amounts[*at].amount))
                        at = i;
                return at;
            };
            // The discount line is the first choice, on whichever side it stands. After it comes
            // the largest free line of the larger side, then that of the other side. If all lines
            // are held, none is found and the difference stays.
            std::optional<std::size_t> at;
            for (std::size_t i = 0; i < lines.size() && !at; ++i)
                if (lines[i].balancing == Balancing::TakesDifference)
                    at = i;
            if (!at)
                at = largest(larger, false);
            if (!at)
                at = largest(opposite(larger), false);
            if (at) {
                VoucherLine& l = amounts[*at];
                // At 0 decimals, a held debit of 1001.2 faces cash 500.6 and discount 500.6.
                // Rounded, that is 1001 against 501 and 501, so the credit side is larger by 1 and
                // the discount drops to 500. On the smaller side the line would rise instead.
                l.amount = core::RoundNum(l.side == larger ? l.amount - difference : l.amount + difference, decimals);
            }
        }
    }
    std::vector<double> booked;
    booked.reserve(amounts.size());
    for (const VoucherLine& l : amounts)
        booked.push_back(l.amount);
    return booked;
}

} // namespace finance
