/*
 * Adds the menu, report, parameter and document-flag rows the program expects to a database that
 * lacks them, and leaves rows already there as they are. Each seeding method compares its key with
 * a set of the keys in the table, read on first use and kept in the Upgrader, and inserts only
 * when the key is absent. It then adds the key to the set, so repeated calls need no second read.
 * Which rows are wanted depends partly on the editions and, for the project reports, on the
 * program version.
 */
#include "core/upgrade/Upgrader.h"

#include "core/PasswordHash.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace core::upgrade {

// Goes into WUID of each row seedParam inserts.
const char* const kMakerEmail = "service@tallyvo.com.tw";
const char* const kMakerFtp = "ftp.tallyvo.com.tw";
const char* const kMakerFormerFtp = "ftp.tallyvo.idv.tw";

namespace {

// A null pointer gives an invalid QVariant, while "" stays a valid empty text. Menu 134 uses both:
// its module is "" and its form, file and kind are null.
QVariant textOrNull(const char* text)
{
    return text ? QVariant(QString::fromUtf8(text)) : QVariant();
}

// Every report number the upgrade seeds, read in one statement.
constexpr int kSeededReports[] = {1002010, 1002011, 1002012, 1009016, 1007007, 1007008, 1010005, 1010006};

} // namespace

// Reads the first column of the query as a set of trimmed texts, so numeric keys must be looked up
// in their decimal form, as QString::number gives it. The statement is reported and counted here
// because the query is run directly on the connection.
QSet<QString> Upgrader::keys(const QString& sql)
{
    QSet<QString> out;
    if (m_options.onStatement)
        m_options.onStatement(sql);
    ++m_result.statements;
    db::Query q(m_conn, sql);
    q.open();
    while (q.next())
        out.insert(q.asString(0).trimmed());
    return out;
}

// Returns true only when this call inserted the row. Only ITEM_NO is compared, so a row whose
// name, parent or order was changed keeps those changes, and a deleted row comes back the next
// time it is seeded.
bool Upgrader::seedMenu(int item, const char* name, int parent, const char* module, int seq, const char* form,
                        const char* file, const char* kind)
{
    // The range must cover every item seeded through this method. An item 154, say, would not be
    // read, would seem absent, and would be inserted again on each run. A set that was read and
    // found empty still counts as read.
    if (!m_menuKeys)
        m_menuKeys = keys(QStringLiteral("SELECT ITEM_NO FROM SYS_MENU WHERE ITEM_NO BETWEEN 129 AND 153"));
    if (m_menuKeys->contains(QString::number(item)))
        return false;
    exec(
        QStringLiteral("INSERT INTO SYS_MENU (ITEM_NO, ITEM_NAME, PARENT_NO, LINK_MODULE, SEQ, U_YN, FILE_NAME, "
                       "DEF_ACT, WINFORMNAME, WINFILENAME, MAINFLAG) VALUES (?, ?, ?, ?, ?, 'Y', NULL, NULL, ?, ?, ?)"),
        {item, textOrNull(name), parent, textOrNull(module), seq, textOrNull(form), textOrNull(file),
         textOrNull(kind)});
    m_menuKeys->insert(QString::number(item));
    return true;
}

// The number must also be listed in kSeededReports, since only those are looked up; one left out
// would be taken as absent even when its row exists. The true result tells tailSeeds that the
// report is new to this database.
bool Upgrader::seedReport(int item, const char* name, int parent, int seq)
{
    if (!m_reportKeys) {
        QStringList numbers;
        for (int n : kSeededReports)
            numbers << QString::number(n);
        m_reportKeys =
            keys(QStringLiteral("SELECT ITEM_NO FROM REPORT_MENU WHERE ITEM_NO IN (%1)").arg(numbers.join(',')));
    }
    if (m_reportKeys->contains(QString::number(item)))
        return false;
    exec(QStringLiteral("INSERT INTO REPORT_MENU (ITEM_NO, ITEM_NAME, PARENT_NO, LINK_MODULE, SEQ, U_YN) "
                        "VALUES (?, ?, ?, '', ?, 'Y')"),
         {item, textOrNull(name), parent, QString::number(seq)});
    m_reportKeys->insert(QString::number(item));
    return true;
}

// PARAM_ID alone decides whether the parameter exists: the same id under another PARAM_TYPE also
// stops the insert. An existing parameter keeps its value, so changing a default here reaches only
// databases that lack the row. The comparison is case-sensitive.
bool Upgrader::seedParam(const char* type, const char* id, const char* seq, const char* name, const char* value,
                         const char* remark, const char* readOnly)
{
    if (!m_paramKeys)
        m_paramKeys = keys(QStringLiteral("SELECT PARAM_ID FROM PARAM_DEFINE"));
    const QString key = QString::fromLatin1(id);
    if (m_paramKeys->contains(key))
        return false;
    exec(QStringLiteral("INSERT INTO PARAM_DEFINE (PARAM_TYPE, PARAM_ID, ORD_SEQ, PARAM_NAME, PARAM_VALUE, "
                        "PARAM_REMARK, READONLY_YN, WUID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
         {textOrNull(type), key, textOrNull(seq), textOrNull(name), textOrNull(value), textOrNull(remark),
          textOrNull(readOnly), textOrNull(kMakerEmail)});
    m_paramKeys->insert(key);
    return true;
}

void Upgrader::standardSeeds()
{
    if (!scalar(QStringLiteral("SELECT 1 FROM BILL_FLAGITEM WHERE MAINFLAG = 'BC' AND FLAG = 'YA'")).isValid()) {
        // A sale can take a repair order as its source.
        const bool numbered = m_cat.hasColumn("BILL_FLAGITEM", "FLAG_NO");
        // Both placeholders are filled or left empty together, each with its own comma, so the
        // column list and the values stay in step. With FLAG_NO present the row takes the highest
        // number plus one: 7 after 6, or 1 in an empty table. RDB$DATABASE holds a single row, so
        // the SELECT yields exactly one.
        exec(QStringLiteral("INSERT INTO BILL_FLAGITEM (%1MAINFLAG, FLAG, NAME, MAINTABLE, DETAILTABLE) "
                            "SELECT %2'BC', 'YA', ?, 'FIXBILL_MASTER', 'FIXBILL_DETAIL' FROM RDB$DATABASE")
                 .arg(numbered ? QStringLiteral("FLAG_NO, ") : QString(),
                      numbered ? QStringLiteral("(SELECT COALESCE(MAX(FLAG_NO), 0) + 1 FROM BILL_FLAGITEM), ")
                               : QString()),
             {QStringLiteral("維修單")});
    }

    seedParam("基本設定", "v_name_modify", "14", "單據品名修改", "0", "原則:0,可修改 1,不可修改", "N");
    // By the remarks of this parameter and the next, 0 means yes and 1 means no, so the seeded 1
    // leaves both systems off. Point_Open below runs the other way: its 0 is off.
    seedParam("基本設定", "prod_managment", "15", "生管系統啟用", "1", "原則:0,是 1,否", "N");
    seedParam("基本設定", "fix_managment", "16", "維修系統啟用", "1", "原則:0,是 1,否", "N");
    seedParam("會計設定", "inventories", "21", "存貨", "1130", "原則:0,可修改 1,不可修改", "Y");
    seedParam("會計設定", "Cost_of_sales", "22", "銷貨成本", "5103", "原則:0,可修改 1,不可修改", "N");
    seedParam("基本設定", "Point_Open", "18", "點數系統", "0", "原則:0,關閉 1,啟用", "N");
    seedParam("基本設定", "Rate_of_Point", "17", "點數比", "1", "Profit*Rate_of_Point", "N");
    seedParam("銷項設定", "sal_taxflag", "10", "預設稅別", "1", "0:外加,1:內含,2:免稅,3:零稅", "N");
    seedParam("銷項設定", "sal_lower_safeqty", "11", "低於安全量", "0", "低於安全量:0,無視 1,警告 2,停銷", "N");
    seedParam("進項設定", "in_taxflag", "10", "預設稅別", "1", "0:外加,1:內含,2:免稅,3:零稅", "N");

    seedMenu(129, "關聯項目", 1, "prod_conitem", 10, "FormProdConItem", nullptr, "Z0");
    seedMenu(130, "拆解加工", 14, "openwork", 10, "FormOpenWork", nullptr, "AI");
    seedMenu(131, "組合加工", 14, "asmwork", 11, "FormAsmWork", nullptr, "AJ");
    seedMenu(132, "維修單據", 11, "fixbill", 1, "FormFixBill", nullptr, "YA");
    seedMenu(133, "專案基本資料維護", 2, "project", 6, "FormProject", nullptr, "Z1");

    seedReport(1002010, "專案別應收帳款統計表", 1002, 10);
    seedReport(1002011, "單據餘額未收分析表", 1002, 11);
    seedReport(1002012, "員工收款沖帳統計表", 1002, 12);
    if (m_editions.rimlode) {
        seedReport(1009016, "商品翻修狀況分析表", 1009, 16);
        seedReport(1007007, "業務交易傭金分析表", 1007, 7);
    }
    if (m_editions.workshop) {
        // The parent of items 135 to 143, placed at the top with parent 0 and opening no form of
        // its own.
        seedMenu(134, "輸出工程", 0, "", 4, nullptr, nullptr, nullptr);
        seedMenu(135, "工程報價單據", 134, "custworkquote", 1, "FormCustWorkQuote", nullptr, "IA");
        seedMenu(136, "工單資料維護", 134, "custworkorder", 2, "FormCustWorkOrder", nullptr, "IB");
        seedMenu(137, "外包工單維護", 134, "outsourceorder", 3, "FormOutSourceOrder", nullptr, "IC");
        seedMenu(138, "施工單據維護", 134, "construction", 4, "FormConstruction", nullptr, "ID");
        seedMenu(143, "業務工單維護", 134, "salesworkerorder", 5, "FormSalesWorkOrder", nullptr, "IE");
        seedMenu(139, "機台資料維護", 134, "machineryitem", 11, "FormMachinery", nullptr, "IK");
        seedMenu(140, "材質資料維護", 134, "materialitem", 12, "FormMaterial", nullptr, "IL");
        seedMenu(141, "護膜種類維護", 134, "protectoritem", 13, "FormProtector", nullptr, "IM");
        seedMenu(142, "加工方式維護", 134, "workprocess", 14, "FormWorkProcess", nullptr, "IN");
        addColumns("CUSTWORKQUOTE_DETAIL", "MATERIAL_PRICE D");
        seedReport(1007008, "業務成本結構分析表", 1007, 8);
    }
    seedMenu(144, "進項發票維護", 3, "invoice", 7, "FormInvoice", nullptr, "AG");
    seedMenu(145, "銷項發票維護", 4, "outvoice", 7, "FormOutvoice", nullptr, "BG");
    seedMenu(146, "商品屬性", 1, "prodclass", 11, "FormProdClass", nullptr, "ZG");
    seedMenu(147, "進項費用維護", 3, "instoragecost", 8, "FormPurchaseCost", nullptr, "AH");
    seedMenu(148, "進項費用項目", 2, "pluscost", 7, "FormPlusCostItem", nullptr, "Z2");
    seedMenu(149, "廠牌資料", 1, "branditem", 12, "FormProdBrand", nullptr, "Z3");
    seedMenu(150, "再加工外送單", 3, "reworkorder", 9, "FormReworkOrder", nullptr, "AI");
    seedMenu(151, "發票設定", 1, "outvoicebook", 13, "FormOutvoiceBook", nullptr, "Z4");
    seedMenu(152, "佣金設定", 1, "commi", 14, "FormCommiClass", nullptr, "Z5");
    seedMenu(153, "分倉關帳", 14, "wenstow", 13, "FormWenstow", "Wenstow.exe", "AK");
}

// Shares the key sets with standardSeeds, so a report or parameter seeded earlier in the run is
// recognised without another read.
void Upgrader::tailSeeds()
{
    // Every edition has the legacy import, so older databases of each get its setting.
    seedParam("基本設定", kInitialPasswordParam, "19", "匯入員工初始密碼", kInitialPasswordDefault,
              "首次登入須變更密碼", "N");
    // The flag is true only in the run that inserts 1010005, so the visibility changes below are
    // made once and a later run does not undo what a user has since shown or hidden. The version
    // must match exactly.
    const bool projectProfitNew = seedReport(1010005, "專案利潤分析表", 1010, 5);
    if (projectProfitNew && m_options.programVersion == QLatin1String("3.1.1.5")) {
        // That release shows the project report group and hides its first four reports.
        exec(QStringLiteral("UPDATE REPORT_MENU SET U_YN = 'Y' WHERE ITEM_NO = 1010"));
        for (int item : {1010001, 1010002, 1010003, 1010004})
            exec(QStringLiteral("UPDATE REPORT_MENU SET U_YN = 'N' WHERE ITEM_NO = ?"), {item});
    }
    seedReport(1010006, "專案收款狀況表", 1010, 6);
}

} // namespace core::upgrade
