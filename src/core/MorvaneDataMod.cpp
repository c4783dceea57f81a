/*
 * Builds the program's data module: it wires each pick list to the shared connection, loads the
 * language tables and sets the connection parameters. Every attach then runs afterConnect, which
 * upgrades the schema, loads the settings and removes orphan rows, in that order, and stops after
 * the upgrade if the database may not be worked on. The outcome is kept in m_lastConnect. The
 * remaining methods are thin forwards to the core functions, most of those that read the database
 * passing the module's connection along.
 */
#include "core/MorvaneDataMod.h"

#include "core/ChineseConvert.h"
#include "core/ConnectionConfig.h"
#include "core/Globals.h"
#include "core/HostInfo.h"
#include "core/ListColumns.h"
#include "core/Lookups.h"
#include "core/NumberChecks.h"
#include "core/Numbering.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/upgrade/Upgrade.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"

#include <QFileInfo>
#include <QSet>

namespace core {

namespace {

// Shared by all modules of the process. It must be set before a module is constructed, because the
// constructor already chooses the connection parameters by it.
bool g_upgradeRequested = false;

} // namespace

// The pick lists are only described here and stay closed. The connection is given its parameters
// but is not opened, so the upgrade waits for the first attach.
TMorvaneDataMod::TMorvaneDataMod(QObject* owner, const QString& programDir)
    : QObject(owner), m_programDir(programDir.isEmpty() ? os::programDir() : programDir)
{
    setObjectName(QStringLiteral("MorvaneDataMod"));
    queryRows.setProvider(&queryProvider);

    // Starts with ';' so that it can be appended straight after another list of labels.
    const QString audit = QStringLiteral(";CHG_DATETIME;CHG_USER;CHG_HOST;CR_DATETIME;CR_USER;CR_HOST");
    // Labels common to suppliers and customers. %1 takes the entry for FREI_ADDRESS and %2 those
    // for the employee, whose captions differ: the same FREI_ADDRESS reads 聯絡地址 for a supplier and
    // 送貨地址 for a customer.
    const QString corp = QStringLiteral(
        "CORP_NAME=公司全名;CORP_SNAME=公司簡稱;CORP_TEL=公司電話;CORP_FAX=公司傳真;CORP_ZIPCODE=郵遞區號;"
        "PARANT_CORP=帳款歸附;CLASS_ID=類別代號;CLASS_NAME=類別名稱;TAX_FLAG=稅別;BUSINESS_NUM=統一編號;"
        "CORP_ADDRESS=公司地址;INVO_ADDRESS=發票地址;FAC_ADDRESS=工廠地址;%1;BOSS=負責人;CONT_PEOPLE=聯絡人;"
        "CONT_PHONE=聯絡電話;CONT_MOBILE=行動電話;%2;PAY_CLASS=付款方式;CHECK_TITLE=支票抬頭;PRICE_NO=取價方式");
    const QString prod = sharedCaptions(QStringLiteral("PRODUCT"));
    CDS_Supp = makePickList("CDS_Supp", QStringLiteral("SELECT * FROM SUPPLIER"),
                            QStringLiteral("CORP_ID=廠商編號;") +
                                corp.arg(QStringLiteral("FREI_ADDRESS=聯絡地址"),
                                         QStringLiteral("EMPLOYEE_ID=採購人;EMPLOYEE_NAME=採購姓名")) +
                                audit + QStringLiteral(";CLOSEACC_DAY=結帳日;WUID"));
    CDS_Cust = makePickList("CDS_Cust", QStringLiteral("SELECT * FROM CUSTOMER"),
                            QStringLiteral("CORP_ID=客戶編號;") +
                                corp.arg(QStringLiteral("FREI_ADDRESS=送貨地址"),
                                         QStringLiteral("EMPLOYEE_ID=業務員;EMPLOYEE_NAME=業務姓名")) +
                                QStringLiteral(";HISTPRICE_YN=末次售價取用") + audit +
                                QStringLiteral(";CLOSEACC_DAY=結帳日;WUID"));
    CDS_Prod = makePickList("CDS_Prod", QStringLiteral("SELECT * FROM PRODUCT"), prod);
    // A separate set with its own provider, so it can be open, filtered or positioned
    // independently of CDS_Prod.
    CDS_ProdSecond = makePickList("CDS_Prod2", QStringLiteral("SELECT * FROM PRODUCT"), prod);
    CDS_ProdPack =
        makePickList("CDS_ProdPack", QStringLiteral("SELECT * FROM PROD_PACK ORDER BY PROD_ID, PACK_BARCODE"),
                     sharedCaptions(QStringLiteral("PROD_PACK")));
    CDS_Proj = makePickList("CDS_Proj", QStringLiteral("SELECT PROJ_ID, PROJ_NAME FROM PROJ_ITEM ORDER BY PROJ_ID"),
                            QStringLiteral("PROJ_ID=專案代號;PROJ_NAME=專案名稱"));
    CDS_PaymentClass = makePickList(
        "CDS_PaymentClass",
        QStringLiteral("SELECT PAYMENT_CLASSID, PAYMENT_CLASSNAME FROM PAYMENT_CLASS ORDER BY PAYMENT_CLASSID"),
        QStringLiteral("PAYMENT_CLASSID=代號;PAYMENT_CLASSNAME=名稱"));
    CDS_BankAccount = makePickList(
        "CDS_BankAccount",
        QStringLiteral("SELECT ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME FROM BANK_ACCOUNT ORDER BY ACNT_ID"),
        QStringLiteral("ACNT_ID=帳戶代號;ACNT_NAME=帳戶名稱;ACNT_NO=帳號;BANK_ID=銀行代號;BANK_NAME=銀行名稱"));
    CDS_CustFrei = makePickList(
        "CDS_CustFrei", QStringLiteral("SELECT FR_NAME, FR_ADDRESS, FR_PHONE, FR_FLAG FROM CUSTOMER_FREI"),
        QStringLiteral("CORP_ID=客戶編號;FR_NAME=收件人;FR_ADDRESS=送件地址;FR_PHONE=聯絡電話;FR_FLAG=送件別"));
    CDS_ProdClass =
        makePickList("CDS_ProdClass", QStringLiteral("SELECT * FROM PROD_CLASS ORDER BY PD_CLASSID"),
                     QStringLiteral("PD_CLASSID=屬性代號;PD_CLASSNAME=屬性名稱") + audit + QStringLiteral(";WUID"));
    CDS_FRITEM = makePickList("CDS_FRITEM", QStringLiteral("SELECT FR_ID, FR_NAME FROM FR_ITEM"),
                              QStringLiteral("FR_ID=代號;FR_NAME=名稱"));
    CDS_CustPayItem =
        makePickList("CDS_CustPayItem", QStringLiteral("SELECT CUSTPAY_ID, CUSTPAY_NAME FROM CUSTPAY_ITEM"),
                     QStringLiteral("CUSTPAY_ID=代號;CUSTPAY_NAME=名稱"));
    // Selects nothing until the sale form asks for one quotation's lines.
    CDS_CustWorkQuote = makePickList(
        "CDS_CustWorkQuote", QStringLiteral("SELECT * FROM CUSTWORKQUOTE_DETAIL WHERE MASTERBILLID = '-1'"), QString());

    // Installed before anything can open the connection, so that no attach misses the upgrade and
    // the settings. Capturing this is sound because the connection is a member and dies with the
    // module.
    connection.setAfterConnect([this](db::Connection&) { afterConnect(); });
    DataModuleCreate();
}

// Clears the global only if it still points here. When another module has already taken its place,
// destroying this one leaves that pointer alone.
TMorvaneDataMod::~TMorvaneDataMod()
{
    if (MorvaneDataMod == this)
        MorvaneDataMod = nullptr;
}

void TMorvaneDataMod::setUpgradeRequested(bool requested)
{
    g_upgradeRequested = requested;
}

bool TMorvaneDataMod::upgradeRequested()
{
    return g_upgradeRequested;
}

// Makes a provider and a set on the shared connection, both owned by the module. The name must
// start with a four-character prefix, which the provider's name replaces: "CDS_Supp" gets the
// provider "DSP_Supp".
data::ClientDataSet* TMorvaneDataMod::makePickList(const char* name, const QString& sql, const QString& labels)
{
    auto* provider = new data::Provider(&connection, this);
    provider->setObjectName(QStringLiteral("DSP_") + QLatin1String(name).mid(4));
    provider->setSql(sql);
    auto* set = new data::ClientDataSet(this);
    set->setObjectName(QLatin1String(name));
    set->setProvider(provider);
    // Columns come from the table as it is (widths, order, columns the upgrade added); the list
    // gives them their captions.
    QList<QPair<QString, QString>> captions;
    // "CORP_ID=廠商編號" becomes the field CORP_ID with that caption, while a bare "WUID" gets an
    // empty caption and so keeps the label it has. Empty parts are skipped, so a doubled ';' does
    // no harm.
    for (const QString& entry : labels.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = entry.indexOf(QLatin1Char('='));
        captions.append({eq < 0 ? entry : entry.left(eq), eq < 0 ? QString() : entry.mid(eq + 1)});
    }
    // Captures the captions by value, since the callback runs long after this function has
    // returned. A label whose column the query does not return is passed over.
    set->afterOpen = [captions](data::ClientDataSet& ds) {
        for (const auto& [field, caption] : captions)
            if (data::Field* f = ds.findField(field); f && !caption.isEmpty())
                f->setDisplayLabel(caption);
    };
    return set;
}

// Both tables are closed first, so a reload after a file or folder has gone leaves its table
// closed instead of showing the old rows.
void TMorvaneDataMod::loadLanguageTables()
{
    CDS_LANG_SRC.close();
    CDS_LANG.close();
    // The mere presence of the folder turns on capture mode; its file need not exist yet.
    if (QFileInfo(os::resolveCaseInsensitive(m_programDir, QStringLiteral("lang_src"))).isDir()) {
        const QString capture = os::resolveCaseInsensitive(m_programDir, QStringLiteral("lang_src/lang_zhtw.xml"));
        if (QFileInfo::exists(capture)) {
            CDS_LANG_SRC.loadFromFile(capture);
        } else {
            // Starts an empty table in memory. Old field definitions are dropped first, because a
            // second load would otherwise add the same four fields again.
            CDS_LANG_SRC.clearFields();
            CDS_LANG_SRC.addField(QStringLiteral("FORM_NAME"), data::FieldKind::WideString, 30);
            CDS_LANG_SRC.addField(QStringLiteral("COMPONENT_NAME"), data::FieldKind::WideString, 30);
            CDS_LANG_SRC.addField(QStringLiteral("COMPONENT_CAPTION"), data::FieldKind::WideString, 100);
            CDS_LANG_SRC.addField(QStringLiteral("COMPONENT_HINT"), data::FieldKind::WideString, 100);
            CDS_LANG_SRC.createDataSet();
        }
    }
    const QString translations = os::resolveCaseInsensitive(m_programDir, QStringLiteral("lang/lang_zhcn.xml"));
    if (QFileInfo::exists(translations))
        CDS_LANG.loadFromFile(translations);
}

// Can be called again to re-read the marker file, the language tables and the parameters. It
// closes the connection, so the caller has to reopen it.
void TMorvaneDataMod::DataModuleCreate()
{
    // Only the existence of zh_cn.txt counts; its content is not read.
    iGBMode = QFileInfo::exists(os::resolveCaseInsensitive(m_programDir, QStringLiteral("zh_cn.txt"))) ? 1 : 0;
    CDS_LANG.setObjectName(QStringLiteral("CDS_LANG"));
    CDS_LANG_SRC.setObjectName(QStringLiteral("CDS_LANG_SRC"));
    loadLanguageTables();
    connection.close();
    // The upgrade changes the schema, which only the owner may: "u" connects as the owner where
    // the administrator's file or the environment names one.
    const std::optional<db::Params> owner = g_upgradeRequested ? ownerConnectionParams(m_programDir) : std::nullopt;
    // When no owner is named, "u" falls back to the ordinary parameters.
    connection.setParams(owner ? *owner : connectionParams(m_programDir));
}

// Runs the upgrade with a progress notice, stores the result for afterConnect and lastConnect, and
// tells the user at most one thing about it. Problems that the result reports do not leave here as
// exceptions.
void TMorvaneDataMod::runSchemaUpgrade()
{
    UpgradeOptions options;
    options.programDir = m_programDir;
    options.programVersion = GetExeVersion();
    options.argumentU = g_upgradeRequested;
    options.localDatabase = connection.isLocal();
    // A new database's first upgrade takes seconds; the user sees it working.
    ui::WorkNotice notice(QStringLiteral("資料庫結構更新中，請稍候..."));
    // The callbacks hold sent and notice by reference, so options must not be used after this
    // function returns.
    int sent = 0;
    options.onStatement = [&](const QString&) {
        // Refreshes the notice at statements 20, 40, 60 and so on, not at each one.
        if (++sent % 20 == 0)
            notice.step(QStringLiteral("已執行 %1 個指令").arg(sent));
    };
    // A data step on a full database is one statement of many seconds: it is named while it runs.
    options.onStep = [&](const QString& what) { notice.announce(what); };
    const UpgradeResult result = upgradeDatabase(connection, options);
    m_lastConnect.upgradeRan = result.ran;
    m_lastConnect.upgrade = result;
    // The order of the tests matters: a database that may not be worked on is dealt with first,
    // and an incomplete upgrade that was already told, or that "u" asked for, falls through to the
    // test for a failure.
    if (result.leftBehind()) {
        // A clerk's connection: told in plain words once, not at every reconnect; "u" tells it in its
        // own report.
        m_lastConnect.upgradeFailure = result.serverMessage;
        if (!g_upgradeRequested && !m_toldLeftBehind.contains(result.serverMessage)) {
            // This set belongs to the module, so another module of the same run may tell the same
            // message once more. The set of failed statements below is static and shared by all
            // modules.
            m_toldLeftBehind.insert(result.serverMessage);
            ui::showWarning(result.serverMessage);
        }
    } else if (result.incomplete && !g_upgradeRequested && !m_toldIncomplete) {
        // This machine's database works on, but whoever uses it learns what holds the upgrade back.
        m_toldIncomplete = true;
        ui::showWarning(upgradeReport(result, connection.databasePath()));
    } else if (result.failed()) {
        m_lastConnect.upgradeFailure = result.serverMessage;
        // A statement that fails at every connect is reported once per run, not at every reconnect.
        static QSet<QString> shown;
        if (!shown.contains(result.serverMessage)) {
            shown.insert(result.serverMessage);
            ui::showErrorBox(result.serverMessage);
        }
    }
}

void TMorvaneDataMod::afterConnect()
{
    // Starts from an empty report, so that a reconnect does not show the figures of an earlier
    // attach. If the upgrade ends the sequence early, orphansRemoved stays 0.
    m_lastConnect = {};
    runSchemaUpgrade();
    // A database nobody may work on from this program (a newer program's, or one awaiting the
    // administrator's upgrade) is left as the stamp's read found it: the program ends, and the
    // clean-up would change rows of a structure that is not this program's.
    if (m_lastConnect.upgrade.leftBehind())
        return;
    // The upgrade reports its failure instead of throwing, so the settings and the clean-up
    // run: a half-upgraded database still opens with its settings.
    loadSettings(connection);
    m_lastConnect.orphansRemoved = removeOrphanAdjustmentRows(connection);
}

// Uses the module's single queryRows, so each call discards the rows of the one before. A failing
// statement raises before the target is touched.
void TMorvaneDataMod::CDS_Query(data::ClientDataSet& target, const QString& sql)
{
    connection.params().setValue(QStringLiteral("servercharset"), QStringLiteral("UTF8"));
    // Closed before the text changes, so that the open below runs the new statement and not the
    // previous one.
    queryRows.close();
    queryRows.setCommandText(sql);
    queryRows.open(); // a failing statement reaches the caller
    try {
        target.setData(queryRows.data());
    } catch (const std::exception&) {
        // The target keeps what it had; the copy's failure is told, not raised.
        ui::showMessage(QStringLiteral("資料複製失敗: ") + ui::exceptionMessage(std::current_exception()));
    }
}

QString TMorvaneDataMod::LoadParam(const QString& key)
{
    return core::LoadParam(connection, key);
}

QString TMorvaneDataMod::LocalIP()
{
    return core::LocalIP();
}

// Returns the global sCorp_email as it stands now; the database is not asked.
QString TMorvaneDataMod::wuid()
{
    return sCorp_email;
}

QString TMorvaneDataMod::GetExeVersion()
{
    return core::GetExeVersion();
}

QString TMorvaneDataMod::GetMaxBillID(const QString& counterTable, const QString& billDate, const QString& kindCode)
{
    return core::GetMaxBillID(connection, counterTable, billDate, kindCode);
}

double TMorvaneDataMod::RoundNum(double value, int decimals)
{
    return core::RoundNum(value, decimals);
}

double TMorvaneDataMod::RoundPrice(double value)
{
    return core::RoundPrice(value);
}

// Passes the message box in as a callback, which lets the core check tell the user something
// without depending on the dialogs itself.
bool TMorvaneDataMod::GetOrgPowerState(const QString& role, const QString& itemNo, const QString& right)
{
    return core::GetOrgPowerState(connection, role, itemNo, right, &ui::showMessage);
}

bool TMorvaneDataMod::GetOrgPowerReportState(const QString& role, const QString& itemNo, const QString& right)
{
    return core::GetOrgPowerReportState(connection, role, itemNo, right, &ui::showMessage);
}

void TMorvaneDataMod::SplitParams(const QString& params, QStringList* list)
{
    core::SplitParams(params, list);
}

// codeName uses the CodeList value as an index into its table of names, so the order of the enum
// and of that table must stay the same for this and the look-ups below.
QString TMorvaneDataMod::GetEmployeeName(const QString& code)
{
    return codeName(connection, CodeList::Employee, code);
}

QString TMorvaneDataMod::GetProjName(const QString& code)
{
    return codeName(connection, CodeList::Project, code);
}

QString TMorvaneDataMod::GetFrName(const QString& code)
{
    return codeName(connection, CodeList::Freight, code);
}

QString TMorvaneDataMod::GetCustPayName(const QString& code)
{
    return codeName(connection, CodeList::CustPay, code);
}

// Customer is 4, the fifth entry there, so this reads CORP_NAME from CUSTOMER where CORP_ID equals
// the code. An unknown code gives an empty name.
QString TMorvaneDataMod::GetCustName(const QString& code)
{
    return codeName(connection, CodeList::Customer, code);
}

QString TMorvaneDataMod::GetMaterialName(const QString& code)
{
    return codeName(connection, CodeList::Material, code);
}

bool TMorvaneDataMod::CheckBANO(const QString& number)
{
    return core::CheckBANO(number);
}

bool TMorvaneDataMod::CheckRocID(const QString& number)
{
    return core::CheckRocID(number);
}

bool TMorvaneDataMod::InvoiceNumCheck(const QString& number)
{
    return core::InvoiceNumCheck(number);
}

QString TMorvaneDataMod::Big2GB(const QString& text)
{
    return core::Big2GB(text);
}

QString TMorvaneDataMod::GB2Big(const QString& text)
{
    return core::GB2Big(text);
}

// The name goes into the statement as text, so anything but a plain identifier of at most 63
// characters raises an error before a query is run.
bool TMorvaneDataMod::TableIsEmpty(const QString& table)
{
    return core::TableIsEmpty(connection, table);
}

} // namespace core
