#include "core/MorvaneDataMod.h"

#include "core/ChineseConvert.h"
#include "core/ConnectionConfig.h"
#include "core/Globals.h"
#include "core/HostInfo.h"
#include "core/Lookups.h"
#include "core/NumberChecks.h"
#include "core/Numbering.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QSet>

#ifdef TALLYVO_HAVE_UPGRADE
#include "core/upgrade/Upgrade.h"
#endif

namespace core {

namespace {

bool g_upgradeRequested = false;

} // namespace

TMorvaneDataMod::TMorvaneDataMod(QObject* owner, const QString& programDir)
    : QObject(owner), m_programDir(programDir.isEmpty() ? os::programDir() : programDir)
{
    setObjectName(QStringLiteral("MorvaneDataMod"));
    SQLConnection1.setAfterConnect([this](db::Connection&) { SQLConnection1AfterConnect(); });
    DataModuleCreate();
}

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

void TMorvaneDataMod::DataModuleCreate()
{
    iGBMode = QFileInfo::exists(m_programDir + QStringLiteral("/zh_cn.txt")) ? 1 : 0;
    SQLConnection1.close();
    SQLConnection1.setParams(connectionParams(m_programDir));
}

void TMorvaneDataMod::runSchemaUpgrade()
{
#ifdef TALLYVO_HAVE_UPGRADE
    UpgradeOptions options;
    options.programDir = m_programDir;
    options.programVersion = GetExeVersion();
    options.argumentU = g_upgradeRequested;
    options.localDatabase = SQLConnection1.isLocal();
    const UpgradeResult result = upgradeDatabase(SQLConnection1, options);
    m_lastConnect.upgradeRan = result.ran;
    if (result.failed()) {
        m_lastConnect.upgradeFailure = result.serverMessage;
        // A statement that fails at every connect is reported once per run, not at every reconnect.
        static QSet<QString> shown;
        if (!shown.contains(result.serverMessage)) {
            shown.insert(result.serverMessage);
            ui::showErrorBox(result.serverMessage);
        }
    }
#endif
}

void TMorvaneDataMod::SQLConnection1AfterConnect()
{
    m_lastConnect = {};
    // The upgrade reports its failure instead of throwing, so the settings and the clean-up
    // always run: a half-upgraded database still opens with its settings.
    runSchemaUpgrade();
    loadSettings(SQLConnection1);
    m_lastConnect.orphansRemoved = removeOrphanAdjustmentRows(SQLConnection1);
}

QString TMorvaneDataMod::LoadParam(const QString& key)
{
    return core::LoadParam(SQLConnection1, key);
}

QString TMorvaneDataMod::LocalIP()
{
    return core::LocalIP();
}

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
    return core::GetMaxBillID(SQLConnection1, counterTable, billDate, kindCode);
}

double TMorvaneDataMod::RoundNum(double value, int decimals)
{
    return core::RoundNum(value, decimals);
}

double TMorvaneDataMod::RoundPrice(double value)
{
    return core::RoundPrice(value);
}

bool TMorvaneDataMod::GetOrgPowerState(const QString& role, const QString& itemNo, const QString& right)
{
    return core::GetOrgPowerState(SQLConnection1, role, itemNo, right, &ui::showMessage);
}

bool TMorvaneDataMod::GetOrgPowerReportState(const QString& role, const QString& itemNo, const QString& right)
{
    return core::GetOrgPowerReportState(SQLConnection1, role, itemNo, right, &ui::showMessage);
}

void TMorvaneDataMod::SplitParams(const QString& params, QStringList* list)
{
    core::SplitParams(params, list);
}

QString TMorvaneDataMod::GetEmployeeName(const QString& code)
{
    return core::GetEmployeeName(SQLConnection1, code);
}

QString TMorvaneDataMod::GetProjName(const QString& code)
{
    return core::GetProjName(SQLConnection1, code);
}

QString TMorvaneDataMod::GetFrName(const QString& code)
{
    return core::GetFrName(SQLConnection1, code);
}

QString TMorvaneDataMod::GetCustPayName(const QString& code)
{
    return core::GetCustPayName(SQLConnection1, code);
}

QString TMorvaneDataMod::GetCustName(const QString& code)
{
    return core::GetCustName(SQLConnection1, code);
}

QString TMorvaneDataMod::GetMaterialName(const QString& code)
{
    return core::GetMaterialName(SQLConnection1, code);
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

bool TMorvaneDataMod::TableIsEmpty(const QString& table)
{
    return core::TableIsEmpty(SQLConnection1, table);
}

} // namespace core
