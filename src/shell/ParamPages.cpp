/*
 * Describes the parameter pages as plain data and moves parameter values between the database and
 * the caller. Each setting carries an id, a caption, its kind of input and what that kind needs: a
 * lookup list or the radio choices. A stored radio value is a position in its choice list, which
 * ties the order of those lists to the rows already in PARAM_DEFINE. Loading reads that table into
 * a map; saving rewrites the given values and, in the same transaction, switches the menu items
 * that depend on two of the settings.
 */
#include "shell/ParamPages.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/ProgramFolder.h"

namespace shell {

namespace {

using S = ParamSetting;

// Position 0 is yes, so a stored "0" means switched on, and saveParamValues() counts on that for
// the menu items. Swapping the entries would reverse the meaning of stored settings.
const QStringList yesNo{QStringLiteral("是"), QStringLiteral("否")};
// The reverse order matters: radioIndex() falls back to 0, so a setting with this list shows no
// until a valid other choice is stored.
const QStringList noYes{QStringLiteral("否"), QStringLiteral("是")};
// The position equals the number of decimal places: "0" is 整數 and "2" is 二位.
const QStringList dots{QStringLiteral("整數"), QStringLiteral("一位"), QStringLiteral("二位"), QStringLiteral("三位")};
const QStringList manualAuto{QStringLiteral("手動"), QStringLiteral("自動")};
const QStringList sumKinds{QStringLiteral("合計後捨棄"), QStringLiteral("捨棄後合計")};
const QStringList closeTypes{QStringLiteral("單品別"), QStringLiteral("單據別")};
const QStringList taxFlags{QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("免稅"),
                           QStringLiteral("零稅")};
// The mildest rule stands first, so a missing or unreadable value falls back to 無視.
const QStringList stopRules{QStringLiteral("無視"), QStringLiteral("警告"), QStringLiteral("停銷")};

// Captions hold Chinese text in UTF-8, which fromLatin1 would garble; the ids are plain ASCII. The
// members are set by position here and in the helpers below, so reordering ParamSetting means
// changing them too.
S box(const char* id, const char* caption)
{
    return S{QString::fromLatin1(id), QString::fromUtf8(caption), S::Edit, ParamList::None, {}, {}};
}

// Without a group the setting gets an empty group text, as the currency lookups on the purchase
// and sales pages do.
S lookup(const char* id, const char* caption, ParamList list, const char* group = "")
{
    return S{QString::fromLatin1(id), QString::fromUtf8(caption), S::Lookup, list, {}, QString::fromUtf8(group)};
}

// The order of `choices` is the order in which radioIndex() counts, starting at 0.
S radio(const char* id, const char* caption, const QStringList& choices)
{
    return S{QString::fromLatin1(id), QString::fromUtf8(caption), S::Radio, ParamList::None, choices, {}};
}

S account(const char* id, const char* caption, const char* group)
{
    return lookup(id, caption, ParamList::Accounts, group);
}

// The ids prod_managment and fix_managment must stay spelled exactly as in menuSwitches(), because
// saving compares them as text. A new radio choice belongs at the end of its list, so that the
// positions already stored keep their meaning.
std::vector<ParamPage> buildPages()
{
    return {
        {QStringLiteral("TabSheet1"),
         QStringLiteral("基本設定"),
         {box("corp_title", "公司全稱"), box("corp_idno", "統一編號"), box("corp_addr", "公司地址"),
          box("corp_tel", "公司電話"), box("corp_fax", "公司傳真"), box("corp_email", "電子信箱"),
          box("net_corp_http", "網址"), radio("prod_managment", "生產管理啟用", yesNo),
          radio("fix_managment", "維修系統啟用", yesNo)}},
        {QStringLiteral("TabSheet2"),
         QStringLiteral("庫存參數"),
         {lookup("main_departid", "預設部門", ParamList::Depart, "系統預設"),
          lookup("main_stockid", "預設倉庫", ParamList::Stock, "系統預設"),
          lookup("main_money_id", "預設幣別", ParamList::Money, "系統預設"), radio("qty_dot", "數量小數位數", dots),
          radio("price_dot", "售價小數位數", dots), radio("cost_dot", "成本小數位數", dots),
          radio("cost_rule", "成本原則",
                {QStringLiteral("標準成本"), QStringLiteral("移動加權"), QStringLiteral("末次進價")}),
          radio("barcode_rule", "商品條碼", {QStringLiteral("不可重覆"), QStringLiteral("多筆使用")}),
          radio("v_name_modify", "單據品名修改", yesNo)}},
        {QStringLiteral("TabSheet3"),
         QStringLiteral("進項參數"),
         {box("in_tax", "進項稅率"), lookup("in_money_id", "進項幣別", ParamList::Money),
          radio("in_totdot", "進項合計小數位數", dots), radio("in_sumkind", "進項合計方式", sumKinds),
          radio("in_close_type", "採購單結案方式", closeTypes),
          radio("in_inquiry_price", "詢價單取價",
                {QStringLiteral("廠商別"), QStringLiteral("商品別"), QStringLiteral("不使用")}),
          radio("in_priceedit", "進貨單單價可否修改", yesNo), radio("in_history_seek", "進退比對進貨", yesNo),
          radio("in_autodel_po", "採購單結案後刪單", manualAuto),
          radio("in_autoupdate_supplier", "進貨廠商自動更新商品檔", noYes), radio("in_taxflag", "預設稅別", taxFlags)}},
        {QStringLiteral("TabSheet4"),
         QStringLiteral("銷項參數"),
         {box("sal_tax", "銷項稅率"), lookup("sal_money_id", "銷項幣別", ParamList::Money),
          radio("sal_sumkind", "銷項合計方式", sumKinds), radio("sal_close_type", "訂購單結案方式", closeTypes),
          radio("sal_history_seek", "銷退比對銷貨", yesNo), radio("sal_autodel_po", "訂購單結案後刪單", manualAuto),
          radio("sal_totdot", "銷項合計小數位數", dots), radio("sal_lower_nowqty", "低於現有量", stopRules),
          radio("sal_lower_safeqty", "低於安全存量", stopRules), radio("RadioGroup16", "售價低於進價", stopRules),
          radio("sal_taxflag", "預設稅別", taxFlags)}},
        {QStringLiteral("TabSheet5"),
         QStringLiteral("科目設定"),
         {account("accounts_payable", "應付帳款", "進項科目"),
          account("prepayment_for_purchases", "預付貨款", "進項科目"),
          account("notes_payable", "應付票據", "進項科目"),
          account("purchase_returns", "進貨退出", "進項科目"),
          account("prepaid_sales_tax", "進項稅額", "進項科目"),
          account("purchase_discounts_and_allowances", "進貨折讓", "進項科目"),
          account("accounts_receivable", "應收帳款", "銷項科目"),
          account("unearned_sales_revenue", "預收帳款", "銷項科目"),
          account("notes_receivable", "應收票據", "銷項科目"),
          account("sales_return", "銷貨退回", "銷項科目"),
          account("sales_tax_payable", "銷項稅額", "銷項科目"),
          account("sales_discounts_and_allowances", "銷貨折讓", "銷項科目"),
          account("cash", "現金", "現金科目"),
          account("cash_in_banks", "銀行存款", "存款科目"),
          account("sales_revenue", "銷貨收入", "存貨科目"),
          account("purchases", "進貨", "存貨科目"),
          account("inventories", "存貨", "存貨科目"),
          account("Cost_of_sales", "銷貨成本", "存貨科目"),
          radio("acc_main_stop", "統科目停用", yesNo),
          radio("acc_subject_auto", "子科目產生", manualAuto),
          radio("inventories_type", "存貨方式", {QStringLiteral("實地盤存制"), QStringLiteral("永續盤存制")})}},
        {QStringLiteral("TabSheet6"),
         QStringLiteral("點數參數"),
         {radio("Point_Open", "點數系統啟用", noYes), box("Rate_of_Point", "點數乘數")}},
    };
}

} // namespace

// The specs are static, so the returned reference stays valid after the call and callers need not
// copy it.
const ParamListSpec& paramListSpec(ParamList list)
{
    static const ParamListSpec none{};
    // The last list has one number per selected column, in the order of the SELECT: two here,
    // three for the currencies, four for the accounts. A column added to a statement needs its
    // number as well.
    static const ParamListSpec depart{
        QStringLiteral("CDS_DEPART"),
        QStringLiteral("select DEPART_ID, DEPART_NAME from CORP_DEPART\nORDER BY DEPART_ID"),
        {},
        {10, 50}};
    static const ParamListSpec stock{QStringLiteral("CDS_StockItem"),
                                     QStringLiteral("select STOCK_ID, STOCK_NAME from STOCK_ITEM\norder by STOCK_ID"),
                                     {QStringLiteral("分倉代號"), QStringLiteral("分倉名稱")},
                                     {10, 50}};
    static const ParamListSpec money{
        QStringLiteral("CDS_MoneyItem"),
        QStringLiteral("select MONEY_ID, MONEY_NAME, MONEY_RATE from MONEY_ITEM\norder by MONEY_ID"),
        {},
        {10, 30, 10}};
    static const ParamListSpec accounts{
        QStringLiteral("CDS_Accounts"),
        QStringLiteral("select ACCOUNT_ID, ACCOUNT_NAME, ACCOUNT_ENAME, ACCOUNT_REMARK from ACCOUNTS\n"
                       "order by  ACCOUNT_ID"),
        {QStringLiteral("科目代號"), QStringLiteral("科目名稱"), QStringLiteral("英文名稱"),
         QStringLiteral("預設摘要")},
        {20, 50, 100, 100}};
    switch (list) {
    case ParamList::Depart:
        return depart;
    case ParamList::Stock:
        return stock;
    case ParamList::Money:
        return money;
    case ParamList::Accounts:
        return accounts;
    // Settings without a lookup list end at the empty spec, so the caller gets a usable reference
    // rather than a null pointer.
    case ParamList::None:
        break;
    }
    return none;
}

// Built once on the first call and shared from then on. The points page is in the list whether or
// not pointsPageShown() is true, so a caller that hides it has to ask separately.
const std::vector<ParamPage>& paramPages()
{
    static const std::vector<ParamPage> pages = buildPages();
    return pages;
}

// Looks for the marker on every call and keeps no result, so adding or removing it shows at the
// next call.
bool pointsPageShown()
{
    return os::markerExists(QString::fromLatin1(kPointsMarker));
}

// A parameter without a row gets no entry in the map, which is different from an entry with an
// empty value.
ParamValues loadParamValues(db::Connection& connection)
{
    ParamValues values;
    db::Query q(connection, QStringLiteral("SELECT PARAM_ID, PARAM_VALUE FROM PARAM_DEFINE"));
    q.open();
    while (q.next())
        values.emplace(q.asString(0), q.asString(1)); // the first of duplicate rows counts
    q.close();
    return values;
}

// Turns stored text into a choice that exists. With four choices " 2 " gives 2, while "4", "-1",
// "abc" and a missing value all give 0, so the first choice of each list is its default.
int radioIndex(const std::optional<QString>& stored, int choiceCount)
{
    if (!stored)
        return 0;
    bool ok = false;
    const int index = stored->trimmed().toInt(&ok);
    return ok && index >= 0 && index < choiceCount ? index : 0;
}

// Pairs a parameter with the ITEM_NO of the SYS_MENU row it switches. Both parameters use the
// yesNo list, which the test for "0" in saveParamValues() depends on; one with noYes would switch
// its item the wrong way round.
const std::vector<MenuSwitch>& menuSwitches()
{
    static const std::vector<MenuSwitch> switches{{QStringLiteral("prod_managment"), 14},
                                                  {QStringLiteral("fix_managment"), 11}};
    return switches;
}

void saveParamValues(db::Connection& connection, const std::vector<std::pair<QString, QString>>& values)
{
    // Parameters and menu flags share one transaction, so the menu cannot end up disagreeing with
    // a setting that was only half saved.
    db::Transaction transaction(connection);
    // One statement is bound anew for each pair. It only updates: an id without a row in
    // PARAM_DEFINE matches nothing and is not added.
    db::Query update(connection, QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = ? WHERE PARAM_ID = ?"));
    for (const auto& [id, value] : values) {
        update.bind(0, value);
        update.bind(1, id);
        update.exec();
    }
    // A switch whose parameter is not among the given values leaves its menu item as it is.
    for (const MenuSwitch& s : menuSwitches()) {
        for (const auto& [id, value] : values) {
            if (id != s.paramId)
                continue;
            // "0" is 是 in the yesNo list, so prod_managment saved as "0" sets item 14 to "Y"; "1",
            // or any other text, sets it to "N".
            connection.exec(QStringLiteral("UPDATE SYS_MENU SET U_YN = ? WHERE ITEM_NO = ?"),
                            {value == QLatin1String("0") ? QStringLiteral("Y") : QStringLiteral("N"), s.itemNo});
            break;
        }
    }
    transaction.commit();
}

} // namespace shell
