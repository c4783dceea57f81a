// The data module's creation and connect-time steps on a program folder of its own.
#include "core/Globals.h"
#include "core/HostInfo.h"
#include "core/MorvaneDataMod.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/data/Packet.h"
#include "platform/db/Error.h"
#include "platform/os/Host.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Runs the data module through creation, connecting, language files and pick lists, each test on a
// program folder of its own. The helper builds that folder with a dbconfig.txt naming the
// database, which the module takes its connection parameters from. Creation reads only parameters,
// the marker file and the language tables; opening the connection runs the upgrade check, then the
// settings and the orphan clean-up, and lastConnect() reports the outcome. The settings land in
// process-wide globals of core, so a test that checks them has to put those globals into a known
// state before it creates its module.
QString programFolder(const QString& name, const QString& database)
{
    QString dir = testsupport::tempDir() + '/' + name;
    // Files left from an earlier run, such as zh_cn.txt or a lang folder, would change what the
    // module does at creation, so the folder starts empty.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // The file is closed by its destructor on return, so the text is on disk before a caller
    // creates the module.
    QFile cfg(dir + QStringLiteral("/dbconfig.txt"));
    cfg.open(QIODevice::WriteOnly);
    cfg.write(QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(database).toUtf8());
    return dir;
}

TEST(DataModule, ConnectLoadsSettingsAndRemovesOrphans)
{
    // The globals outlive every module; without the reset a value left by another test could
    // satisfy the checks below.
    core::resetGlobals();
    const QString dbPath = testsupport::upgradedDatabase(QStringLiteral("datamod_connect"));
    {
        // The inner block closes this connection before the module opens its own. The EB row names
        // a document that has no CHGQTY_MASTER row, which gives the clean-up one orphan to remove.
        db::Connection setup(testsupport::embeddedParams(dbPath));
        setup.exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = '泰利沃商行' WHERE PARAM_ID = 'corp_title'"));
        setup.exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = 'a@b.tw' WHERE PARAM_ID = 'corp_email'"));
        setup.exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID) VALUES ('EB', 'EB201404210009')"));
    }
    const QString dir = programFolder(QStringLiteral("datamod_connect"), dbPath);
    // The temporary creates an empty file and closes it at once. Its presence is enough to set
    // iGBMode to 1; nothing has to be in it.
    QFile(dir + QStringLiteral("/zh_cn.txt")).open(QIODevice::WriteOnly);

    core::TMorvaneDataMod dm(nullptr, dir);
    EXPECT_EQ(core::iGBMode, 1);
    EXPECT_FALSE(dm.connection.connected()); // parameters only; no connect at creation
    EXPECT_EQ(dm.connection.params().value(QStringLiteral("Database")), dbPath);

    dm.connection.open();
    EXPECT_TRUE(dm.lastConnect().upgradeRan); // a local database: checked at every connect
    EXPECT_EQ(dm.lastConnect().upgradeFailure, QString());
    EXPECT_EQ(core::sCorp_title, QStringLiteral("泰利沃商行"));
    EXPECT_EQ(dm.wuid(), QStringLiteral("a@b.tw"));
    EXPECT_EQ(core::sCostFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(dm.lastConnect().orphansRemoved, 1);

    // Every reconnect runs the steps again and picks up changed settings.
    dm.connection.exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = '3' WHERE PARAM_ID = 'price_dot'"));
    dm.connection.close();
    // The UPDATE went over the connection that was already open, and settings are read only while
    // connecting, so the global still has its old value.
    EXPECT_EQ(core::iPrice_dot, 0);
    // The look-up finds the connection closed and opens it itself, which runs the connect steps
    // again and brings price_dot = 3 into the global checked next.
    EXPECT_EQ(dm.GetEmployeeName(QStringLiteral("SA")), QStringLiteral("系統管理者")); // reconnects
    EXPECT_EQ(core::iPrice_dot, 3);
    // RoundPrice follows the setting just loaded: with 3 decimals 1.23456 becomes 1.235.
    EXPECT_DOUBLE_EQ(dm.RoundPrice(1.23456), 1.235);
    // The count belongs to the latest connect alone. The first connect had already deleted the
    // orphan, so this one finds none.
    EXPECT_EQ(dm.lastConnect().orphansRemoved, 0);
}

TEST(DataModule, FailedUpgradeIsShownOnceAndTheSettingsStillLoad)
{
    core::resetGlobals();
    // A fresh database still has upgrade statements to run; on an already upgraded one the name
    // clash prepared below would not be met.
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("datamod_failing_upgrade"));
    {
        // An index under the name of one the upgrade creates makes that statement fail.
        db::Connection setup(testsupport::embeddedParams(dbPath));
        setup.exec(QStringLiteral("CREATE INDEX IX_STK_MEMO_0 ON PARAM_DEFINE (PARAM_ID)"));
        setup.exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID) VALUES ('EB', 'EB201404210009')"));
    }
    testsupport::DialogScript script;
    // The message appears during open(), so the expectation has to be in place before the connect.
    script.expectMessage(QStringLiteral("IX_STK_MEMO_0"));
    core::TMorvaneDataMod dm(nullptr, programFolder(QStringLiteral("datamod_failing_upgrade"), dbPath));
    dm.connection.open();
    EXPECT_FALSE(dm.lastConnect().upgradeFailure.isEmpty());
    // The settings load and the clean-up still run after a failed upgrade: the seeded warehouse
    // number arrives and the one orphan goes.
    EXPECT_EQ(core::sMain_stockid, QStringLiteral("001"));
    EXPECT_EQ(dm.lastConnect().orphansRemoved, 1);
    EXPECT_EQ(script.pending(), 0);
}

// A database this program may not work on (a newer program's, or one only the owner may bring up to
// date) is read for its stamp and no more: no settings, no clean-up, nothing written.
TEST(DataModule, ADatabaseThisProgramMayNotWorkOnIsOnlyReadForItsStamp)
{
    const auto v = os::programVersion();
    const QString newer = QStringLiteral("newer/%1.%2.%3.%4/---").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3] + 1);
    const struct Case {
        const char* what;
        QString stamp;
        const char* user;
        bool u;
        QString told; // by the module itself; "u" has the log-in tell it
    } cases[] = {
        {"a newer program's database", newer, "SYSDBA", false,
         core::updateProgramFirst(newer.section('/', 1, 1), core::GetExeVersion())},
        {"the same, started with u", newer, "SYSDBA", true, {}},
        {"an older one at a clerk's connection", QStringLiteral("older/0.9.0.0/---"), "TALLYVO_T_CLERK", false,
         core::askAdministratorToUpgrade()},
    };
    // All cases share this one database, so each writes its own stamp into it before the module
    // connects.
    const QString dbPath = testsupport::upgradedDatabase(QStringLiteral("datamod_left_behind"));
    {
        db::Connection owner(testsupport::embeddedParams(dbPath));
        // The third case connects as this clerk under the client role, which only works once the
        // role has been granted.
        owner.exec(QStringLiteral("GRANT %1 TO USER TALLYVO_T_CLERK").arg(QLatin1String(core::kClientRole)));
        // This orphan is bait: a clean-up that ran by mistake would delete it, and the count at
        // the end of each case would drop to 0.
        owner.exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID) VALUES ('EB', 'EB201404210009')"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            db::Connection owner(testsupport::embeddedParams(dbPath));
            owner.exec(QStringLiteral("UPDATE UPGRADE_STAMP SET STAMP = ?"), {c.stamp});
        }
        const QString dir = programFolder(QStringLiteral("datamod_left_behind"), dbPath);
        // The file written by programFolder names SYSDBA and no role, so it is replaced with the
        // user and role of the case.
        QFile cfg(dir + QStringLiteral("/dbconfig.txt"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cfg.write(QStringLiteral("Database=%1\nUser_Name=%2\nRoleName=%3\n")
                      .arg(dbPath, QLatin1String(c.user), QLatin1String(core::kClientRole))
                      .toUtf8());
        // The file object lives until the end of the case, so it must be closed here for the
        // module to read the complete text.
        cfg.close();
        core::resetGlobals();
        // The flag is static and belongs to no single module. It is set before the connect that
        // has to see it and cleared after the block, or it would carry over into later tests.
        core::TMorvaneDataMod::setUpgradeRequested(c.u);
        QStringList sent;
        {
            testsupport::DialogScript script;
            if (!c.told.isEmpty())
                script.expectMessage(c.told);
            core::TMorvaneDataMod dm(nullptr, dir);
            // Creation does not connect, so a hook set here still sees every statement of the
            // connect. The list it fills is declared outside the block and outlives the module.
            dm.connection.setBeforeStatement([&](const QString& sql) { sent << sql; });
            dm.connection.open();
            EXPECT_TRUE(dm.lastConnect().upgrade.leftBehind());
            EXPECT_EQ(script.pending(), 0);
        }
        core::TMorvaneDataMod::setUpgradeRequested(false);
        // The pattern matches whatever does not begin with "SELECT ", so filter() keeps the
        // writes: an UPDATE stays in the list, a SELECT drops out.
        const QStringList writes = sent.filter(QRegularExpression(QStringLiteral("^(?!SELECT )")));
        EXPECT_TRUE(writes.isEmpty()) << writes.join('\n').toStdString();
        // value(0) yields an empty string when nothing was sent, so that case fails the check
        // instead of reading past the list.
        EXPECT_TRUE(sent.value(0).contains(QStringLiteral("FROM UPGRADE_STAMP"))) << sent.join('\n').toStdString();
        EXPECT_LE(sent.size(), 2) << sent.join('\n').toStdString();
        // The globals were reset just before the connect, so a title here could only have been
        // loaded by it.
        EXPECT_TRUE(core::sCorp_title.isEmpty()) << "the settings were read: " << core::sCorp_title.toStdString();
        // The module is gone by now; a separate connection reads what is really stored, both the
        // bait row and the unchanged stamp.
        db::Connection check(testsupport::embeddedParams(dbPath));
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM PROD_CHGDATA WHERE FLAG_ID = 'EB'")).toInt(), 1);
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT STAMP FROM UPGRADE_STAMP")).toString(), c.stamp);
    }
}

TEST(DataModule, LanguageTablesFromTheProgramFolder)
{
    // The database path leads nowhere on purpose: language tables are read at creation, and this
    // test never connects.
    const QString dir = programFolder(QStringLiteral("datamod_lang"), QStringLiteral("/nowhere.fdb"));
    {
        core::TMorvaneDataMod dm(nullptr, dir);
        // With neither a lang nor a lang_src folder, both tables stay closed.
        EXPECT_FALSE(dm.CDS_LANG.active());
        EXPECT_FALSE(dm.CDS_LANG_SRC.active());
    }

    // A translation file and an empty capture folder.
    data::DataPacket packet;
    for (const char* name : {"FORM_NAME", "COMPONENT_NAME", "COMPONENT_CAPTION", "COMPONENT_HINT"}) {
        data::FieldDef def;
        def.name = QString::fromLatin1(name);
        def.size = 100;
        packet.addField(def);
    }
    // Values follow the order in which the fields were added; this row leaves COMPONENT_HINT
    // empty.
    packet.addRow({QStringLiteral("FormMainErp"), QStringLiteral("N1"), QStringLiteral("系统"), QString()});
    packet.addRow(
        {QStringLiteral("FormMainErp"), QStringLiteral("N2"), QStringLiteral("帮助"), QStringLiteral("说明")});
    QDir().mkpath(dir + QStringLiteral("/lang"));
    packet.saveToFile(dir + QStringLiteral("/lang/lang_zhcn.xml"));
    // The folder alone, without a file in it, is what switches capture on.
    QDir().mkpath(dir + QStringLiteral("/lang_src"));
    {
        core::TMorvaneDataMod dm(nullptr, dir);
        ASSERT_TRUE(dm.CDS_LANG.active());
        EXPECT_EQ(dm.CDS_LANG.recordCount(), 2);
        // Both rows share the form name, so only the pair of form and component picks out the
        // second one.
        ASSERT_TRUE(dm.CDS_LANG.locate(QStringLiteral("FORM_NAME;COMPONENT_NAME"),
                                       QVariantList{QStringLiteral("FormMainErp"), QStringLiteral("N2")}));
        EXPECT_EQ(dm.CDS_LANG.fieldByName(QStringLiteral("COMPONENT_CAPTION"))->asString(), QStringLiteral("帮助"));
        ASSERT_TRUE(dm.CDS_LANG_SRC.active()); // capture mode: an empty table with the four fields
        EXPECT_EQ(dm.CDS_LANG_SRC.recordCount(), 0);
        // A fatal check, because the next line takes the field at index 3.
        ASSERT_EQ(dm.CDS_LANG_SRC.fieldCount(), 4);
        EXPECT_EQ(dm.CDS_LANG_SRC.field(3)->fieldName(), QStringLiteral("COMPONENT_HINT"));
    }

    // A capture file is loaded when it exists.
    packet.saveToFile(dir + QStringLiteral("/lang_src/lang_zhtw.xml"));
    // The same folder now holds a capture file, so the table starts with its 2 rows instead of the
    // 0 seen above.
    core::TMorvaneDataMod dm(nullptr, dir);
    EXPECT_EQ(dm.CDS_LANG_SRC.recordCount(), 2);
}

TEST(DataModule, QueryChainAndPickLists)
{
    const QString dbPath = testsupport::upgradedDatabase(QStringLiteral("datamod_lists"));
    core::TMorvaneDataMod dm(nullptr, programFolder(QStringLiteral("datamod_lists"), dbPath));
    // Nobody has opened the connection yet; this first statement does so.
    dm.connection.exec(QStringLiteral("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S01', '大同行')"));

    data::ClientDataSet target;
    dm.CDS_Query(
        target,
        QStringLiteral("SELECT PARAM_ID, PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID LIKE 'corp%' ORDER BY PARAM_ID"));
    EXPECT_GE(target.recordCount(), 6);
    // ORDER BY makes the first row predictable, so corp_addr can be expected by name.
    EXPECT_EQ(target.fieldByName(QStringLiteral("PARAM_ID"))->asString(), QStringLiteral("corp_addr"));
    // The dbconfig.txt of this test names no character set, so the value was added after the file
    // was read.
    EXPECT_EQ(dm.connection.params().value(QStringLiteral("servercharset")), QStringLiteral("UTF8"));
    EXPECT_THROW(dm.CDS_Query(target, QStringLiteral("SELECT * FROM NO_SUCH_TABLE")), db::Error);
    EXPECT_GE(target.recordCount(), 6); // a failing statement leaves the target alone

    EXPECT_FALSE(dm.CDS_Supp->active()); // the forms open the lists
    dm.CDS_Supp->open();
    ASSERT_EQ(dm.CDS_Supp->recordCount(), 1);
    EXPECT_EQ(dm.CDS_Supp->fieldByName(QStringLiteral("CORP_ID"))->displayLabel(), QStringLiteral("廠商編號"));
    EXPECT_EQ(dm.CDS_Supp->fieldByName(QStringLiteral("EMPLOYEE_ID"))->displayLabel(), QStringLiteral("採購人"));
    dm.CDS_Cust->open();
    // The same column CORP_ID carries a different label in each list, supplier number above and
    // customer number here.
    EXPECT_EQ(dm.CDS_Cust->fieldByName(QStringLiteral("CORP_ID"))->displayLabel(), QStringLiteral("客戶編號"));
    for (data::ClientDataSet* list : {dm.CDS_ProdSecond, dm.CDS_ProdPack, dm.CDS_PaymentClass, dm.CDS_BankAccount,
                                      dm.CDS_ProdClass, dm.CDS_FRITEM, dm.CDS_CustPayItem}) {
        // Opening runs the statement of the list, so a table or column missing from the upgraded
        // database would show up here.
        list->open();
        EXPECT_TRUE(list->active()) << list->objectName().toStdString();
        list->close();
    }
    // The loop closed this list again, so it has to be reopened before its fields are read.
    dm.CDS_BankAccount->open();
    EXPECT_EQ(dm.CDS_BankAccount->fieldByName(QStringLiteral("ACNT_NO"))->displayLabel(), QStringLiteral("帳號"));
}

TEST(DataModule, NoMarkerFileMeansNoSimplifiedMode)
{
    // Starting from 1 shows that creation itself sets the mode back to 0 when zh_cn.txt is
    // missing.
    core::iGBMode = 1;
    const QString dir = programFolder(QStringLiteral("datamod_plain"), QStringLiteral("/nowhere.fdb"));
    core::TMorvaneDataMod dm(nullptr, dir);
    EXPECT_EQ(core::iGBMode, 0);
}

} // namespace
