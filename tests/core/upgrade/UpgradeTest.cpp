/*
 * Runs the database upgrade on throwaway Firebird databases and checks the schema, rows, stamp and
 * result it leaves. Most tests take a copy of one template that is upgraded once per test program,
 * put part of it back to an older state, call upgradeDatabase again and read the system tables.
 * The stamp links the tests: while it is complete for the same program, a run stops after reading
 * it. A test that wants a full run therefore changes the schema, deletes the stamp or passes
 * another version. Statement observers count or stop what a run sends.
 */
#include "core/upgrade/Upgrade.h"
#include "core/settlement/SettledKinds.h"
#include "core/upgrade/Catalogue.h"
#include "core/upgrade/Indexes.h"
#include "core/upgrade/Upgrader.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/StatementFault.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Views over upgraded columns, which the base schema does not hold: planted so the view rules are
// exercised. The shipped triggers come from the schema itself.
void plantShippedObjects(db::Connection& c)
{
    // V_DOC_FLAGS lacks AGREE_USER and V_PROD_SCALE is 30 characters wide, while base tables end
    // with that column at 100 or more. An upgrade that took a view for a table would try to add or
    // widen a column there, and the counts that set views apart would show it. They are planted
    // before the first upgrade so that this run already meets them.
    for (const char* sql : {
             "CREATE VIEW V_DOC_FLAGS AS SELECT MASTERBILLID, AGREE_YN, INVOICE_CLASS FROM PURCHASE_MASTER",
             "CREATE VIEW V_PROD_SCALE (PROD_ID, PROD_SCALE) AS SELECT PROD_ID, CAST(PROD_SCALE AS VARCHAR(30)) FROM "
             "PRODUCT",
         })
        c.exec(QString::fromLatin1(sql));
}

core::UpgradeOptions localOptions(const QString& dir = {}, const QString& version = QStringLiteral("1.0.0.0"))
{
    core::UpgradeOptions o;
    o.programDir = dir;
    o.programVersion = version;
    o.localDatabase = true;
    return o;
}

// Keeps the outcome of the first run, which cannot be observed again later: a copy made from path
// already carries the stamp, so a second run on it has nothing left to report.
struct Upgraded {
    QString path;
    core::UpgradeResult first;
    qint64 transactions = 0; ///< the first run's
};

/// A fresh database with the shipped objects, upgraded once; built once per test program.
const Upgraded& upgradedTemplate()
{
    // The static is filled at the first call, whichever test makes it, so no test depends on
    // another having run before. The connection lives inside the lambda, and callers get just the
    // path. Tests must not write to this file, since later copies are taken from it.
    static const Upgraded t = [] {
        Upgraded u{freshDatabase(QStringLiteral("upgraded-template")), {}};
        db::Connection c(embeddedParams(u.path));
        plantShippedObjects(c);
        // Firebird's monitoring tables show one snapshot per transaction. Without a new read
        // transaction the second reading would repeat the first number and the difference would be
        // 0.
        const auto nextTransaction = [&] {
            c.renewReadTransaction();
            return c.scalar(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE")).toLongLong();
        };
        // Read after the views are planted, so their transactions stay out of the count. The
        // difference covers the upgrade, and possibly the transaction of the reading itself.
        const qint64 before = nextTransaction();
        // The outcome is stored, not asserted, because the lambda returns a value and a fatal
        // gtest assertion needs a void function. The tests that depend on the first run check
        // failed() themselves.
        u.first = core::upgradeDatabase(c, localOptions());
        u.transactions = nextTransaction() - before;
        return u;
    }();
    return t;
}

// Gives a test its own upgraded database for the price of a file copy. The same name gives the
// same path, so a loop that asks for one name again starts from a clean copy, provided its
// previous connection to the file is gone.
QString upgradedCopy(const QString& name)
{
    QString path = tempDir() + '/' + name + QStringLiteral(".fdb");
    // QFile::copy does not overwrite, so a file left by an earlier iteration or run must go first.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(upgradedTemplate().path, path));
    // The copy takes over the template's permissions. Setting them here makes it writable, also
    // for a process under another account.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return path;
}

/// The first row of a query as "a/b/c": numbers without trailing zeros, NULL as "null".
QString row(db::Connection& c, const QString& sql)
{
    // Turns a result into one string so that tables of cases can hold the expected value as plain
    // text. Numbers go through QString::number with its default six significant digits: 105.0
    // gives "105", but 1234567 would give "1.23457e+06", so expected numbers must stay short. An
    // empty text leaves nothing between the slashes, as in "/AB2", and differs from "null".
    db::Query q(c, sql);
    q.open();
    // Kept apart from "null" so that a check can tell a missing catalogue entry from one whose
    // value is null. The column helper test needs both: an absent column gives "no row", a double
    // column has no character length and gives "null".
    if (!q.next())
        return QStringLiteral("no row");
    QStringList out;
    for (int i = 0; i < q.columnCount(); ++i) {
        if (q.isNull(i))
            out << QStringLiteral("null");
        else if (q.columns()[i].type == db::Type::Double || q.columns()[i].type == db::Type::Integer ||
                 q.columns()[i].type == db::Type::BigInt)
            out << QString::number(q.asFloat(i));
        else
            out << q.asString(i).trimmed();
    }
    q.close();
    return out.join('/');
}

// Editions are recognised from the path and from the workshop subfolder, so the folder has to
// exist under a chosen name. Folders stay between calls: a name once made with the workshop folder
// keeps it, and must not be used again for a case without one. The temporary directory's own path
// must not contain an edition's name, since a match anywhere in the path counts.
QString programFolder(const QString& name, bool workshop)
{
    const QString dir = tempDir() + QStringLiteral("/programs/") + name;
    QDir().mkpath(dir);
    if (workshop)
        QDir().mkpath(dir + QStringLiteral("/ostrovane"));
    // The closing slash is part of the result; callers append a subfolder's name to it directly.
    return dir + '/';
}

// Covers both halves of the decision: first the rule alone, then what a run does when the rule
// says no.
TEST(UpgradeDecision, RunsOnThisMachineOrWhenAsked)
{
    // The argument has to be the single letter, in either case: "uu" on a remote database is
    // refused like an empty argument. The local flag wins over an argument that means nothing, as
    // the "x" row shows.
    struct Case {
        const char* argument;
        bool local;
        bool upgrade;
    } cases[] = {
        {"", true, true},   {"u", false, true},   {"U", false, true},
        {"", false, false}, {"uu", false, false}, {"x", true, true}, // a local database upgrades whatever the argument
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::shouldUpgrade(core::isUpgradeArgument(QString::fromLatin1(c.argument)), c.local), c.upgrade)
            << c.argument << " local=" << c.local;

    // When the decision says no, only the stamp is read: a database this program's upgrade has not
    // brought up to date awaits the administrator's "u", one it has is left to work on.
    db::Connection fresh(embeddedParams(freshDatabase(QStringLiteral("no-upgrade"))));
    db::Connection upgraded(embeddedParams(upgradedCopy(QStringLiteral("no-upgrade-needed"))));
    for (db::Connection* conn : {&fresh, &upgraded}) {
        core::UpgradeOptions o = localOptions();
        // With the local flag off and argumentU left alone, shouldUpgrade has no reason to say
        // yes, and both databases take the read-only path.
        o.localDatabase = false;
        QStringList sent;
        o.onStatement = [&](const QString& sql) { sent << sql; };
        const core::UpgradeResult r = core::upgradeDatabase(*conn, o);
        const bool behind = conn == &fresh;
        EXPECT_FALSE(r.ran);
        EXPECT_EQ(r.awaitsUpgrade, behind);
        EXPECT_EQ(r.leftBehind(), behind);
        EXPECT_EQ(r.serverMessage, behind ? core::askAdministratorToUpgrade() : QString());
        // A fatal check, because front() on an empty list is undefined. The exact count also
        // proves that looking at a database that awaits the upgrade sends nothing that could
        // change it.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent.front().contains(QStringLiteral("FROM UPGRADE_STAMP"))) << sent.front().toStdString();
    }
}

TEST(UpgradeEditions, FolderPathAndWorkshopFolder)
{
    // The folder's name and the workshop flag are the input, the three flags after them the
    // expected answer. The three are independent: a path with both edition names sets both, and
    // the choice between them is made later, by the upgrade run.
    struct Case {
        const char* folder;
        bool workshop;
        bool cobrisk, rimlode, hasWorkshop;
    } cases[] = {
        {"tallyvo", false, false, false, false},
        {"Cobrisk Pro/bin", false, true, false, false}, // any case, anywhere in the path
        {"RimLode", false, false, true, false},
        {"cobrisk-rimlode", false, true, true, false}, // both: the Cobrisk branch wins at run time
        {"shop", true, false, false, true},
    };
    for (const Case& c : cases) {
        const core::Editions e = core::editionsFor(programFolder(QString::fromLatin1(c.folder), c.workshop));
        EXPECT_EQ(e.cobrisk, c.cobrisk) << c.folder;
        EXPECT_EQ(e.rimlode, c.rimlode) << c.folder;
        EXPECT_EQ(e.workshop, c.hasWorkshop) << c.folder;
    }
    // The workshop folder is found whatever its case, as everywhere else in the program.
    const QString shop = programFolder(QStringLiteral("shop-upper"), false);
    // Made by hand, because programFolder creates the lower-case name. On a file system that tells
    // case apart this is then the sole folder there, so a lookup by exact name would miss it.
    QDir().mkpath(shop + QStringLiteral("Ostrovane"));
    EXPECT_TRUE(core::editionsFor(shop).workshop);
}

// Checks what an edition's branch adds and also what it must leave out, hence the counts expected
// to be "0".
TEST(UpgradeEditions, EachEditionGetsItsOwnStepsOnAFreshDatabase)
{
    // The menu range 129 to 153 shows how the counts fit together. The standard run gives 15
    // entries, as the test of the complete upgrade expects; the workshop folder adds the ten from
    // 134 to 143, which makes 25. The first case takes a branch that adds none of them and expects
    // 0.
    struct Case {
        const char* folder;
        bool workshop;
        std::vector<std::pair<const char*, const char*>> checks; // query, expected first row
    } cases[] = {
        {"Cobrisk Pro",
         false,
         {{"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('PRODUCT_PLACE', 'POS_DETAIL')", "0"},
          {"SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'POS_DET_TRG11'", "0"},
          {"SELECT COUNT(*) FROM SYS_MENU WHERE ITEM_NO BETWEEN 129 AND 153", "0"},
          {"SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CUSTSALE_DETAIL' "
           "AND RDB$FIELD_NAME IN ('JOINBILLID', 'QUOTBILLID', 'MATERIAL_ID', 'G_PRICE')",
           "4"},
          {"SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = 36", "FormCustWorkSale"},
          {"SELECT COUNT(*) FROM REPORT_MENU WHERE ITEM_NO IN (1010005, 1010006)", "2"}}},
        {"cobrisk-rimlode",
         false,
         {{"SELECT COUNT(*) FROM REPORT_MENU WHERE ITEM_NO IN (1009016, 1007007)", "0"},
          {"SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = 31", "FormPurchase"}}},
        {"rimlode",
         false,
         {{"SELECT COUNT(*) FROM REPORT_MENU WHERE ITEM_NO IN (1009016, 1007007, 1007008)", "2"},
          {"SELECT LIST(WINFORMNAME, ',') FROM (SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO IN (31, 36) "
           "ORDER BY ITEM_NO)",
           "FormPurchaseTire,FormCustSaleTire"},
          {"SELECT COUNT(*) FROM SYS_MENU WHERE ITEM_NO BETWEEN 134 AND 143", "0"}}},
        {"workshop",
         true,
         {{"SELECT COUNT(*) FROM SYS_MENU WHERE ITEM_NO BETWEEN 134 AND 143", "10"},
          {"SELECT PARENT_NO || '/' || MAINFLAG FROM SYS_MENU WHERE ITEM_NO = 143", "134/IE"},
          {"SELECT COUNT(*) FROM REPORT_MENU WHERE ITEM_NO IN (1009016, 1007007, 1007008)", "1"},
          {"SELECT COUNT(*) FROM SYS_MENU WHERE ITEM_NO BETWEEN 129 AND 153", "25"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Starts from a fresh database and not from the template. The template has been through
        // the standard steps, so tables and menu entries that an edition should lack would already
        // be there.
        db::Connection conn(embeddedParams(freshDatabase(QStringLiteral("edition"))));
        const core::UpgradeResult r =
            core::upgradeDatabase(conn, localOptions(programFolder(QString::fromLatin1(c.folder), c.workshop)));
        // A failed run stops the test here, with the statement and the server's message, before
        // the checks can bury the cause under a row of wrong counts.
        ASSERT_FALSE(r.failed()) << r.failedStatement.toStdString() << "\n" << r.serverMessage.toStdString();
        for (const auto& [sql, expected] : c.checks)
            EXPECT_EQ(row(conn, QString::fromLatin1(sql)), QString::fromUtf8(expected)) << sql;
    }
}

// Checks the full result of a first run by name, then connects a second time and expects no schema
// change and no changed row.
TEST(UpgradeRun, OneConnectCreatesEverythingAndTheNextChangesNothing)
{
    // The template's run is the "one connect" of this test. Its result comes from the stored copy,
    // so the upgrade is not run again just to be looked at.
    const core::UpgradeResult& first = upgradedTemplate().first;
    ASSERT_FALSE(first.failed()) << first.failedStatement.toStdString() << "\n" << first.serverMessage.toStdString();
    // Works on a copy, since an employee row is changed further down and the template has to stay
    // as the first run left it.
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("complete"))));

    const char* tables[] = {
        "PRODUCT_PLACE",
        "STORY_PURCHASE",
        "STORY_CUSTSALE",
        "STK_MEMO_GROUP",
        "STK_MEMO",
        "LOGIN_STORY",
        "CUSTOMER_FREI",
        "PSALE_DETAIL",
        "PSALE_MASTER",
        "PSALE_NUM",
        "PSALE_TEMP",
        "PTSALE_MASTER",
        "PTSALE_DETAIL",
        "PTSALE_NUM",
        "PTSALE_TEMP",
        "PAYMENT_CLASS",
        "CUSTORDER_PLUS",
        "CUSTSALE_PLUS",
        "CUSTSALEBK_PLUS",
        "CUSTSALEDIS_PLUS",
        "PROD_CONITEM",
        "PROD_CON",
        "ASMPROD_MASTER",
        "ASMPROD_TARSUB",
        "ASMPROD_SRCSUB",
        "ASMPROD_NUM",
        "OPENPROD_MASTER",
        "OPENPROD_TARSUB",
        "OPENPROD_SRCSUB",
        "OPENPROD_NUM",
        "PROD_BOM",
        "PROD_WORK",
        "POS_MASTER",
        "POSBK_MASTER",
        "POS_MASTERD",
        "POS_DETAIL",
        "POSBK_DETAIL",
        "POS_DETAILD",
        "POS_DETAIL_DET",
        "POSBK_DETAIL_DET",
        "POS_CHECKOUT",
        "POSBK_CHECKOUT",
        "POS_CHECKOUTD",
        "FIXBILL_MASTER",
        "FIXBILL_DETAIL",
        "FIXBILL_NUM",
        "CUSTOMER_CONT",
        "SUPPLIER_CONT",
        "PRODUCT_FORBOOK",
        "PROJ_ITEM",
        "CUSTOMER_DO",
        "CUSTSALE_POINT",
        "POINT_MASTER",
        "WENSTOW",
        "INVOICE_MASTER",
        "INVOICE_SUB",
        "INVOICE_NUM",
        "INVOICE_DETAIL",
        "OUTVOICE_MASTER",
        "OUTVOICE_SUB",
        "OUTVOICE_NUM",
        "OUTVOICE_DETAIL",
        "INVOICE_ITEM",
        "LOOMCREST",
        "CUSTOMER_PDCLASS_DIS",
        "PURCHASECOST_MASTER",
        "PURCHASECOST_DETAIL",
        "PURCHASECOST_NUM",
        "PURCHASECOST_PLUS",
        "PLUSCOST_ITEM",
        "PROD_BRAND",
        "REWORKORDER_NUM",
        "REWORKORDER_MASTER",
        "REWORKORDER_DETAIL",
        "TRANS_ITEM",
        "OUTVOICEBOOK",
        "COMMI_CLASS",
        "CUSTOMER_LATLNG",
        "POS_DELE",
    };
    // The names are passed in lower case on purpose: searchTable has to find a table whatever the
    // case of its name, while the catalogue stores these in capitals.
    for (const char* t : tables)
        EXPECT_TRUE(core::searchTable(c, QString::fromLatin1(t).toLower())) << t;

    const char* triggers[] = {
        "ASMPROD_TARSUBTRIGGER1",  "ASMPROD_TARSUBTRIGGER2",  "ASMPROD_TARSUBTRIGGER3",  "ASMPROD_SRCSUBTRIGGER1",
        "ASMPROD_SRCSUBTRIGGER2",  "ASMPROD_SRCSUBTRIGGER3",  "OPENPROD_TARSUBTRIGGER1", "OPENPROD_TARSUBTRIGGER2",
        "OPENPROD_TARSUBTRIGGER3", "OPENPROD_SRCSUBTRIGGER1", "OPENPROD_SRCSUBTRIGGER2", "OPENPROD_SRCSUBTRIGGER3",
        "POS_DET_TRG11",           "POS_DET_TRG12",           "POS_DET_TRG13",           "POS_DET_TRG14",
        "POS_DET_TRG15",           "INV_SUB_TRGDEL1",         "INV_SUB_TRGINS1",         "OUTV_SUB_TRGDEL1",
        "OUTV_SUB_TRGINS1",        "REWORK_DET_TRGINS1",      "REWORK_DET_TRGDEL1",      "REWORK_DET_TRGUPD1",
    };
    // A trigger that exists but is switched off would leave quantities or invoice links unmoved
    // without an error, so the inactive flag is part of the condition and such a trigger counts as
    // missing.
    for (const char* t : triggers)
        EXPECT_EQ(row(c, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '%1' "
                                        "AND RDB$TRIGGER_INACTIVE = 0")
                             .arg(QLatin1String(t))),
                  "1")
            << t;

    // Pairs of a query and its first row in the form row() gives. Where several values belong
    // together, the query joins them itself, with LIST over an ordered subquery so that the order
    // of the text does not depend on how the rows are stored.
    const std::pair<const char*, const char*> checks[] = {
        {"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('IX_PSALE_DETAIL6', 'IX_CUSTSALE_MASTER0', "
         "'IX_CUSTSALEBK_MASTER2', 'IX_POS_DELE0', 'IX_CUST_PDCLASS_0')",
         "5"},
        {"SELECT CAST(RDB$DESCRIPTION AS VARCHAR(50)) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
         "'CUSTSALE_PLUS' AND RDB$FIELD_NAME = 'U_RATE'",
         "乘率%"},
        // Relations of the second pass get the invoice amounts and their descriptions in the same connect.
        {"SELECT CAST(RDB$DESCRIPTION AS VARCHAR(50)) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
         "'OUTVOICEBOOK' AND RDB$FIELD_NAME = 'INVOICE_NETAMT'",
         "發票淨額"},
        {"SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
         "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'CUSTOMER' AND RF.RDB$FIELD_NAME = 'PAYMENT_CLASSNAME'",
         "50"},
        {"SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
         "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'INVOICE_MASTER' AND RF.RDB$FIELD_NAME = 'SUPP_CORP_ID'",
         "20"},
        // Every base table takes a product's full scale text; the narrow view is left alone.
        {"SELECT COUNT(*) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
         "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME WHERE RF.RDB$FIELD_NAME = 'PROD_SCALE' "
         "AND F.RDB$CHARACTER_LENGTH < 100 AND R.RDB$VIEW_BLR IS NULL",
         "0"},
        {"SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = 'AGREE_USER' AND RDB$RELATION_NAME IN "
         "('PURCHASE_MASTER', 'V_DOC_FLAGS')",
         "1"},
        {"SELECT COUNT(*) FROM PARAM_DEFINE WHERE PARAM_ID IN ('v_name_modify', 'prod_managment', 'fix_managment', "
         "'inventories', 'Cost_of_sales', 'Point_Open', 'Rate_of_Point', 'sal_taxflag', 'sal_lower_safeqty', "
         "'in_taxflag') AND WUID IS NOT NULL",
         "10"},
        {"SELECT COUNT(*) FROM SYS_MENU WHERE ITEM_NO BETWEEN 129 AND 153", "15"},
        {"SELECT WINFILENAME || '/' || MAINFLAG || '/' || U_YN FROM SYS_MENU WHERE ITEM_NO = 153", "Wenstow.exe/AK/Y"},
        {"SELECT COUNT(*) FROM REPORT_MENU WHERE ITEM_NO IN (1002010, 1002011, 1002012, 1010005, 1010006)", "5"},
        {"SELECT NAME || '/' || MAINTABLE FROM BILL_FLAGITEM WHERE MAINFLAG = 'BC' AND FLAG = 'YA'",
         "維修單/FIXBILL_MASTER"},
        {"SELECT LIST(TRANS_NAME, ',') FROM (SELECT TRANS_NAME FROM TRANS_ITEM ORDER BY TRANS_ID)",
         "MAIL,ftp.tallyvo.com.tw,其他"},
        {"SELECT ACTIVE_YN FROM EMPLOYEE WHERE EMPLOYEE_ID = 'SA'", "Y"},
    };
    for (const auto& [sql, expected] : checks)
        EXPECT_EQ(row(c, QString::fromLatin1(sql)), QString::fromUtf8(expected)) << sql;

    // The first run left this flag at Y, as checked above. Setting it to N stands for a choice
    // made at the site: if the next connect repeated its data steps, it would turn the flag back.
    // A change of rows is not a schema change, so the stamp stays valid.
    c.exec(QStringLiteral("UPDATE EMPLOYEE SET ACTIVE_YN = 'N' WHERE EMPLOYEE_ID = 'SA'"));
    QStringList sent;
    core::UpgradeOptions o = localOptions();
    o.onStatement = [&](const QString& sql) { sent << sql; };
    // This run meets a complete stamp of its own version. The observer collects the statements so
    // that a failure shows which ones were sent, not just how many.
    const core::UpgradeResult again = core::upgradeDatabase(c, o);
    EXPECT_FALSE(again.failed()) << again.serverMessage.toStdString();
    EXPECT_EQ(again.ddlStatements, 0) << sent.join("\n").toStdString();
    EXPECT_EQ(again.rowsChanged, 0);
    EXPECT_LE(again.statements, 12) << sent.join("\n").toStdString();
    EXPECT_EQ(row(c, "SELECT ACTIVE_YN FROM EMPLOYEE WHERE EMPLOYEE_ID = 'SA'"), "N");
    // Still three: the default rows are not inserted a second time.
    EXPECT_EQ(row(c, "SELECT COUNT(*) FROM TRANS_ITEM"), "3");
}

// Runs the same prepared database under several program versions and editions, and shows that the
// corrections tied to a version leave the data alone elsewhere.
TEST(UpgradeRun, VersionFixesRunOnlyAtTheirVersions)
{
    struct Case {
        const char* version;
        bool cobrisk;
        bool keepReport1010005;
        const char* expected; // product deletion flag / transport name / group 1010 shown / report 1010001 shown
    } cases[] = {
        {"3.1.1.5", false, false, "N/ftp.tallyvo.idv.tw/Y/N"},
        {"3.1.1.5", false, true, "N/ftp.tallyvo.idv.tw/N/Y"}, // row already there: no fix C
        {"3.1.1.5", true, false, "N/ftp.tallyvo.idv.tw/Y/N"},
        {"3.1.1.0", true, false, "/ftp.tallyvo.com.tw/N/Y"},
        {"3.1.1.0", false, false, "/ftp.tallyvo.idv.tw/N/Y"}, // fix B belongs to the Cobrisk branch
        {"3.1.2.0", false, false, "/ftp.tallyvo.idv.tw/N/Y"},
        {"3.1.2.0", true, false, "/ftp.tallyvo.idv.tw/N/Y"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.version) + (k.cobrisk ? " cobrisk" : "") + (k.keepReport1010005 ? " kept" : ""));
        db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("versions"))));
        for (const char* sql : {"INSERT INTO PRODUCT (PROD_ID, DEL_FLAG_YN) VALUES ('P-EMPTY', '')",
                                "UPDATE TRANS_ITEM SET TRANS_NAME = 'ftp.tallyvo.idv.tw' WHERE TRANS_ID = '002'",
                                "UPDATE REPORT_MENU SET U_YN = 'N' WHERE ITEM_NO = 1010",
                                "INSERT INTO REPORT_MENU (ITEM_NO, ITEM_NAME, PARENT_NO, SEQ, U_YN) "
                                "VALUES (1010001, 'x', 1010, '1', 'Y')"})
            c.exec(QString::fromLatin1(sql));
        // Deleting the row makes the upgrade add it again, and the change to group 1010 goes with
        // that addition. With the row kept, the group stays hidden and report 1010001 stays shown,
        // at the same program version.
        if (!k.keepReport1010005)
            c.exec(QStringLiteral("DELETE FROM REPORT_MENU WHERE ITEM_NO = 1010005"));
        const core::UpgradeResult r = core::upgradeDatabase(
            c, localOptions(programFolder(k.cobrisk ? "cobrisk" : "standard", false), QString::fromLatin1(k.version)));
        ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
        // The four values are joined inside the query. In SQL a null part makes the whole text
        // null, so a missing row shows up as "null" and cannot pass for an empty flag.
        EXPECT_EQ(row(c, "SELECT (SELECT DEL_FLAG_YN FROM PRODUCT WHERE PROD_ID = 'P-EMPTY') || '/' || "
                         "(SELECT TRANS_NAME FROM TRANS_ITEM WHERE TRANS_ID = '002') || '/' || "
                         "(SELECT U_YN FROM REPORT_MENU WHERE ITEM_NO = 1010) || '/' || "
                         "(SELECT U_YN FROM REPORT_MENU WHERE ITEM_NO = 1010001) FROM RDB$DATABASE"),
                  QString::fromLatin1(k.expected));
    }
}

// Walks one database through a series of connects and checks which of them trust the stamp and
// which do the work again.
TEST(UpgradeRun, TheStampSkipsTheCheckUntilTheProgramOrTheSchemaChanges)
{
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("stamp"))));
    const QString rimlode = programFolder(QStringLiteral("rimlode"), false);
    struct Step {
        const char* what;
        const char* change; // a statement run before the connect, or nothing
        const char* version;
        const QString dir;
        bool upToDate;
        bool outdated = false;
    } steps[] = {
        {"the same program again", nullptr, "1.0.0.0", {}, true},
        {"a report's work table made and dropped", "CREATE TABLE TMP_STAMP_1 (A INTEGER)", "1.0.0.0", {}, true},
        {"", "DROP TABLE TMP_STAMP_1", "1.0.0.0", {}, true},
        {"a newer program", nullptr, "1.0.0.1", {}, false},
        {"the newer program again", nullptr, "1.0.0.1", {}, true},
        {"the older program after it", nullptr, "1.0.0.0", {}, false, true},
        {"another edition's folder", nullptr, "1.0.0.1", rimlode, false},
        {"back to the standard folder", nullptr, "1.0.0.1", {}, false},
        {"a schema change by another program", "DROP INDEX IX_PROD_CHGDATA_BILL", "1.0.0.1", {}, false},
        {"after the check that mended it", nullptr, "1.0.0.1", {}, true},
        {"an older program after a change by hand", "DROP INDEX IX_PROD_CHGDATA_BILL", "1.0.0.0", {}, false, true},
        {"the newer program mends it", nullptr, "1.0.0.1", {}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Run on the connection that upgrades next. A table whose name starts with TMP_ comes and
        // goes without disturbing the stamp, while dropping an ordinary index ends its validity.
        if (s.change)
            c.exec(QString::fromLatin1(s.change));
        const core::UpgradeResult r = core::upgradeDatabase(c, localOptions(s.dir, QString::fromLatin1(s.version)));
        // After a change by hand the stamp no longer counts as complete, but it must still hold
        // the newer version. Otherwise the older program would take the database for its own and
        // mend it by its older rules.
        EXPECT_EQ(r.programOutdated, s.outdated);
        if (!s.outdated) {
            ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
        }
        EXPECT_EQ(r.upToDate, s.upToDate);
        // One statement is the stamp's read. Both answers, nothing to do and program too old, have
        // to come from that read alone.
        if (s.upToDate || s.outdated) {
            EXPECT_EQ(r.statements, 1);
        }
    }
    // The step before last but one dropped this index again and ended without work; its presence
    // now proves that the newer program's run made it, not merely that the run reported success.
    EXPECT_TRUE(core::searchIndex(c, QStringLiteral("IX_PROD_CHGDATA_BILL")));
    // A full check of a database that has the stamp's table and trigger changes no schema.
    c.exec(QStringLiteral("DELETE FROM UPGRADE_STAMP"));
    // Deleting the row changes no schema, but it leaves nothing to compare with, so the run goes
    // through the whole check. It finds the structure complete and has no schema statement to
    // send.
    const core::UpgradeResult again = core::upgradeDatabase(c, localOptions(QString(), QStringLiteral("1.0.0.1")));
    EXPECT_FALSE(again.upToDate);
    EXPECT_EQ(again.ddlStatements, 0);
}

// The comparison decides whether a program counts as older than the database, so a wrong order
// would either lock out a current program or let an old one work on a newer schema.
TEST(UpgradeDecision, VersionsCompareAsNumbersPartByPart)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.0.0.999", "1.0.0.1174", -1},
        {"1.0.0.1175", "1.0.0.1174", 1},
        {"1.0.0.1174", "1.0.0.1174", 0},
        {"2.0.0.0", "1.9.9.9", 1},
        {"1.0", "1.0.0.0", 0},
        {"1.0.0.1", "1.0", 1},
        {"1.0.0.01174", "1.0.0.1174", 0},
        {"99999999999999999999.0.0.0", "1.0.0.1174", 1}, // past any integer
        {"", "1.0.0.0", 0},
        {"x.1", "1.0.0.0", 0}, // nothing known of it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order)
            << c.a << " against " << c.b;
        // The same pair the other way round has to give the opposite sign, which catches a rule
        // that looks at just one side, for example at the length of the first version.
        EXPECT_EQ(core::compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.order)
            << c.b << " against " << c.a;
    }
}

// An outdated program has to stop at the stamp whichever way it was started, and also when the
// newer program's run was cut short.
TEST(UpgradeRun, AProgramOlderThanTheDatabaseChangesNothing)
{
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("newer"))));
    // The middle part of the stamp is the version that decides here. A "-" in the first part marks
    // a run that did not complete; the version still counts, because that run may already have
    // changed the schema.
    struct Case {
        const char* what;
        const char* stamp; // what the newer program left
        bool argumentU, local;
    } cases[] = {
        {"the newer program's completed run, u", "newer/1.0.0.1174/---", true, false},
        {"the same, the embedded database", "newer/1.0.0.1174/---", false, true},
        {"the same, a clerk's connect", "newer/1.0.0.1174/---", false, false},
        {"a run of the newer program that did not complete", "-/1.0.0.1174/---", true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Overwrites the row the template's run left. Changing a row sets off no schema trigger,
        // so the stamp stays exactly as written until the upgrade reads it.
        c.exec(QStringLiteral("UPDATE UPGRADE_STAMP SET STAMP = ?"), {QString::fromLatin1(k.stamp)});
        core::UpgradeOptions o = localOptions(QString(), QStringLiteral("1.0.0.999"));
        o.argumentU = k.argumentU;
        o.localDatabase = k.local;
        QStringList sent;
        o.onStatement = [&](const QString& sql) { sent << sql; };
        const core::UpgradeResult r = core::upgradeDatabase(c, o);
        EXPECT_TRUE(r.programOutdated);
        EXPECT_TRUE(r.leftBehind());
        EXPECT_FALSE(r.ran);
        // The message has to name both versions, the database's first and the program's second, so
        // that the user can see which of the two must change.
        EXPECT_EQ(r.serverMessage, core::updateProgramFirst(QStringLiteral("1.0.0.1174"), QStringLiteral("1.0.0.999")));
        ASSERT_EQ(sent.size(), 1) << "nothing but the stamp is read";
        EXPECT_TRUE(sent.front().contains(QStringLiteral("FROM UPGRADE_STAMP")));
        // Read back after the run: if the older program had written its own stamp, the newer one's
        // version would be lost and the next old program would be let in.
        EXPECT_EQ(row(c, "SELECT STAMP FROM UPGRADE_STAMP"), QString::fromLatin1(k.stamp));
        const QString report = core::upgradeReport(r, QStringLiteral("x.fdb"));
        EXPECT_TRUE(report.startsWith(QStringLiteral("資料庫 x.fdb 未更新：")) && report.contains("1.0.0.1174") &&
                    report.contains("1.0.0.999"))
            << report.toStdString();
    }
    // The same version, or a newer program, goes on as before.
    for (const char* version : {"1.0.0.1174", "1.0.0.1175"}) {
        // The last case above left "-/1.0.0.1174/---". Version 1.0.0.1174 therefore still has a
        // run to complete, although the number is its own, and 1.0.0.1175 then finds an older
        // complete stamp. That is why ran is expected both times.
        SCOPED_TRACE(version);
        const core::UpgradeResult r = core::upgradeDatabase(c, localOptions(QString(), QString::fromLatin1(version)));
        EXPECT_FALSE(r.programOutdated);
        EXPECT_TRUE(r.ran);
        // undone() also covers a run that finished without an error but had to leave something
        // out, which failed() alone would miss.
        EXPECT_FALSE(r.undone()) << r.serverMessage.toStdString();
    }
}

/// Every index, trigger and procedure with what defines it, and every right given, a line each. The
/// column types a table makes for itself are numbered by the engine, which keeps their rights after
/// the table is dropped: left out.
QStringList structure(db::Connection& c)
{
    // Gathers the catalogue as text so that two databases can be compared without knowing what the
    // upgrade makes. Tables and columns have no lines of their own; a table that is left over or
    // missing shows through its indexes and the rights its owner holds on it.
    QStringList lines;
    // The optional parts are wrapped in COALESCE because one null would turn the whole line into
    // null and hide the object. An index lists its columns by position, so the same columns in
    // another order give a different line.
    for (const char* sql : {
             "SELECT 'index ' || TRIM(i.RDB$INDEX_NAME) || ' ON ' || TRIM(i.RDB$RELATION_NAME) || ' unique ' || "
             "COALESCE(i.RDB$UNIQUE_FLAG, 0) || ' type ' || COALESCE(i.RDB$INDEX_TYPE, 0) || ' inactive ' || "
             "COALESCE(i.RDB$INDEX_INACTIVE, 0) || ' (' || COALESCE(i.RDB$EXPRESSION_SOURCE, '') || "
             "COALESCE((SELECT LIST(TRIM(s.RDB$FIELD_NAME), ',') FROM (SELECT RDB$FIELD_NAME FROM "
             "RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = i.RDB$INDEX_NAME ORDER BY RDB$FIELD_POSITION) s), '') || "
             "')' FROM RDB$INDICES i WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0",
             "SELECT 'trigger ' || TRIM(RDB$TRIGGER_NAME) || ' ON ' || COALESCE(TRIM(RDB$RELATION_NAME), '-') || "
             "' type ' || RDB$TRIGGER_TYPE || ' at ' || COALESCE(RDB$TRIGGER_SEQUENCE, 0) || ' inactive ' || "
             "COALESCE(RDB$TRIGGER_INACTIVE, 0) || ' ' || COALESCE(RDB$TRIGGER_SOURCE, '') FROM RDB$TRIGGERS "
             "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
             "SELECT 'procedure ' || TRIM(RDB$PROCEDURE_NAME) || ' ' || COALESCE(RDB$PROCEDURE_SOURCE, '') FROM "
             "RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
             "SELECT DISTINCT 'grant ' || TRIM(RDB$PRIVILEGE) || ' ON ' || TRIM(RDB$RELATION_NAME) || ' type ' || "
             "RDB$OBJECT_TYPE || COALESCE(' (' || TRIM(RDB$FIELD_NAME) || ')', '') || ' TO ' || TRIM(RDB$USER) || "
             "' type ' || RDB$USER_TYPE || ' by ' || TRIM(RDB$GRANTOR) || ' option ' || COALESCE(RDB$GRANT_OPTION, 0) "
             "FROM RDB$USER_PRIVILEGES WHERE NOT (RDB$OBJECT_TYPE = 9 AND RDB$RELATION_NAME STARTING WITH 'RDB$')",
         }) {
        db::Query q(c, QString::fromLatin1(sql));
        q.open();
        while (q.next())
            lines << q.asString(0);
    }
    // The server returns the rows in an order that depends on how the objects came to be. Sorting
    // removes that history, so an upgraded and a new database can be compared.
    lines.sort();
    return lines;
}

/// What one structure has and the other lacks, either way, for a failure message.
QString difference(const QStringList& a, const QStringList& b)
{
    // Gives an empty string when both hold the same lines, which is what the callers compare with.
    // It asks whether a line is present, not how often: a line held twice on one side and once on
    // the other makes no difference.
    QStringList out;
    for (const QString& line : a)
        if (!b.contains(line))
            out << QStringLiteral("only in the first: ") + line;
    for (const QString& line : b)
        if (!a.contains(line))
            out << QStringLiteral("only in the second: ") + line;
    return out.join('\n');
}

/// Takes an upgraded database back to what the previous release left: the accounts and a cheque
/// register with a sort's own index on the code and no unique key, a report's work table of its own,
/// the stamp's trigger deleting the stamp at any change with the right to, and that release's stamp.
void makePreviousRelease(db::Connection& c)
{
    // The order matters. Most of these statements change the schema and set off the stamp's
    // trigger, which by then is the previous release's and deletes the row. The stamp is therefore
    // written at the end, after a DELETE that leaves exactly one row whatever the trigger did
    // before. The rights change along with the trigger: this form deletes the stamp, where the
    // present one needs to read and update it.
    for (const char* sql : {
             "CREATE TABLE TMP_PREVIOUS_REPORT (PROD_ID VARCHAR(30), QTY DOUBLE PRECISION)",
             "DROP INDEX UX_ACCOUNTS",
             "CREATE INDEX IX_ACCOUNTS_O0 ON ACCOUNTS (ACCOUNT_ID)",
             "DROP INDEX UX_CHK_PAY_ID",
             "CREATE INDEX IX_CHK_PAY_O0 ON CHK_PAY (CHK_ID)",
             "CREATE OR ALTER TRIGGER UPGRADE_STAMP_DDL ACTIVE AFTER ANY DDL STATEMENT POSITION 0\n"
             "AS\n"
             "BEGIN\n"
             "  IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') NOT STARTING WITH 'TMP_' AND\n"
             "      RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_TYPE') <> 'USER') THEN\n"
             "    DELETE FROM UPGRADE_STAMP;\n"
             "END",
             "REVOKE SELECT, UPDATE ON UPGRADE_STAMP FROM TRIGGER UPGRADE_STAMP_DDL",
             "GRANT DELETE ON UPGRADE_STAMP TO TRIGGER UPGRADE_STAMP_DDL",
             "INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES ('Z901', 'cash')",
             "INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES ('Z902', 'petty cash')",
             "INSERT INTO CHK_PAY (CHK_ID, AMT) VALUES ('CK0001', 100)",
             "INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('P1', 'bolt')",
             "DELETE FROM UPGRADE_STAMP",
             "INSERT INTO UPGRADE_STAMP (STAMP) VALUES ('previous/0.9.0.0/---')",
         })
        c.exec(QString::fromLatin1(sql));
}

// Compares an upgraded old database with one made new, so an object that an upgrade forgets, or
// leaves behind, is found without being named here.
TEST(UpgradeRun, AnUpgradedOlderDatabaseHasTheStructureOfANewOne)
{
    // Opens the template itself, but just to read its catalogue, and closes it before the copy is
    // made.
    db::Connection fresh(embeddedParams(upgradedTemplate().path));
    const QStringList made = structure(fresh);
    fresh.close();
    // Guards the comparison: an empty or differently formed list could otherwise match for the
    // wrong reason. The line reads as a unique, ascending, active index on one column.
    ASSERT_TRUE(made.contains(QStringLiteral("index UX_ACCOUNTS ON ACCOUNTS unique 1 type 0 inactive 0 (ACCOUNT_ID)")))
        << made.filter(QStringLiteral("ACCOUNTS")).join('\n').toStdString();

    db::Connection older(embeddedParams(upgradedCopy(QStringLiteral("older-structure"))));
    makePreviousRelease(older);
    const core::UpgradeResult r = core::upgradeDatabase(older, localOptions());
    ASSERT_FALSE(r.undone()) << r.serverMessage.toStdString();
    EXPECT_EQ(difference(structure(older), made), QString());
}

// Stopped at each statement in turn, as a killed program stops (the statement it was at and every
// later one never reach the server, the transaction open then is lost) or as a refused statement
// stops it: the database keeps a version no older program takes for its own, and the next run makes
// it a new database's twin, rights included.
TEST(UpgradeRun, ARunStoppedAtAnyStatementKeepsTheVersionAndTheNextEndsAsANewDatabase)
{
    db::Connection fresh(embeddedParams(upgradedTemplate().path));
    const QStringList made = structure(fresh);
    fresh.close();
    const QString previous = upgradedCopy(QStringLiteral("previous-release"));
    // The structure before any upgrade step. A stopped run that still shows the old version must
    // match it line for line.
    QStringList left;
    {
        db::Connection c(embeddedParams(previous));
        makePreviousRelease(c);
        left = structure(c);
    }
    // Each round starts from the same previous release in the same file. The connections to it sit
    // in inner scopes, so that the file is no longer in use when the next call removes it.
    const auto copy = [&previous] {
        QString path = tempDir() + QStringLiteral("/stopped.fdb");
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(previous, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    };
    int statements = 0;
    {
        db::Connection c(embeddedParams(copy()));
        // Position 0 lets the whole run pass and serves as a counter: what it has seen at the end
        // is the number of places where a run can be stopped.
        db::StatementFault counter(c, 0);
        const core::UpgradeResult whole = core::upgradeDatabase(c, localOptions());
        ASSERT_FALSE(whole.undone()) << core::upgradeReport(whole, QStringLiteral("x.fdb")).toStdString();
        statements = counter.seen();
    }
    // With a count near zero the loops below would do no rounds and the test would pass without
    // having stopped a run.
    ASSERT_GT(statements, 10);
    // Two passes over the same positions. In the killed pass no later statement gets through, so
    // the upgrade cannot tidy up; in the refused pass the upgrade handles the error of that
    // statement itself and may still send others.
    for (const bool killed : {true, false}) {
        for (int at = 1; at <= statements; ++at) {
            const QString path = copy();
            QString stoppedAt;
            {
                db::Connection c(embeddedParams(path));
                if (killed) {
                    int seen = 0;
                    c.setBeforeStatement([&](const QString& sql) {
                        // Runs just before the chosen statement would be sent. Rolling back the
                        // open transaction does what the server does when its client disappears:
                        // uncommitted work is lost and earlier commits stay.
                        if (++seen == at) {
                            stoppedAt = sql;
                            if (c.inTransaction())
                                c.rollback();
                        }
                        // Later statements are stopped as well. The upgrade catches the first
                        // error and could go on to write its stamp, which a program that is dead
                        // cannot do.
                        if (seen >= at)
                            throw db::StatementFault::error();
                    });
                    core::upgradeDatabase(c, localOptions());
                    // The hook refers to the counter of this block, so it is taken off before the
                    // counter goes out of scope and the connection closes.
                    c.setBeforeStatement({});
                } else {
                    db::StatementFault fault(c, at);
                    core::upgradeDatabase(c, localOptions());
                    stoppedAt = fault.failedStatement();
                }
            }
            SCOPED_TRACE(QStringLiteral("%1 at statement %2: %3")
                             .arg(killed ? QStringLiteral("killed") : QStringLiteral("refused"))
                             .arg(at)
                             .arg(stoppedAt.left(200))
                             .toStdString());
            db::Connection c(embeddedParams(path));
            // LIST brings the whole table into one value: a second row would show as "a|b" and an
            // empty table as "null". Both fail the comparison, so this also checks that exactly
            // one stamp is left.
            const QString stamp = row(c, "SELECT LIST(STAMP, '|') FROM UPGRADE_STAMP");
            if (stamp.section(QLatin1Char('/'), 1) != QStringLiteral("1.0.0.0/---")) {
                EXPECT_EQ(stamp, QStringLiteral("previous/0.9.0.0/---")) << "the version is lost";
                EXPECT_EQ(difference(structure(c), left), QString()) << "changed under the previous release's version";
            }
            // The same program connects again and has to finish from whatever point the stop left,
            // without help.
            const core::UpgradeResult again = core::upgradeDatabase(c, localOptions());
            ASSERT_FALSE(again.undone()) << core::upgradeReport(again, path).toStdString();
            EXPECT_EQ(difference(structure(c), made), QString());
            // The third connect finds a complete stamp, so the second did not merely mend the
            // structure but recorded it as well.
            EXPECT_TRUE(core::upgradeDatabase(c, localOptions()).upToDate);
        }
    }
}

TEST(UpgradeRun, AnOlderDatabaseGetsTheLedgerIndexesAndWorkTable)
{
    // A database made before the ledger indexes and the recalculation's work table shipped: the
    // upgrade adds them, the walks descending, the table private to each transaction.
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("ledger-indexes"))));
    // Dropping an index is a schema change, so it also ends the validity of the copy's stamp.
    // Without that the upgrade below, which has the same version, would stop after reading it.
    for (const char* index : {"IX_PROD_CHGDATA_PREV", "IX_PROD_CHGDATA_STORE", "IX_PROD_CHGDATA_BILL"})
        c.exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
    c.exec(QStringLiteral("DROP TABLE PROD_CHGDATA_RECOST"));
    const core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT RDB$RELATION_TYPE FROM RDB$RELATIONS "
                                      "WHERE RDB$RELATION_NAME = 'PROD_CHGDATA_RECOST'"))
                  .toInt(),
              5)
        << "a temporary table whose rows end with their transaction";
    // The digit before the slash is the catalogue's index type, 1 for descending and 0 for
    // ascending; the columns follow in index order. Both matter, as an index with other columns
    // first, or read the other way, does not serve the same walk.
    const char* expected[][2] = {{"IX_PROD_CHGDATA_PREV", "1/PROD_ID,BILL_DATE,FLAG_ID,MASTERBILLID,KEYINTIME"},
                                 {"IX_PROD_CHGDATA_STORE", "1/PROD_ID,STOCK_ID,BILL_DATE,FLAG_ID"},
                                 {"IX_PROD_CHGDATA_BILL", "0/MASTERBILLID,FLAG_ID"}};
    for (const auto& [index, shape] : expected) {
        db::Query q(c, QStringLiteral("SELECT COALESCE(i.RDB$INDEX_TYPE, 0), s.RDB$FIELD_NAME FROM RDB$INDICES i "
                                      "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                                      "WHERE i.RDB$INDEX_NAME = ? AND i.RDB$RELATION_NAME = 'PROD_CHGDATA' "
                                      "ORDER BY s.RDB$FIELD_POSITION"));
        q.bind(0, QString::fromLatin1(index));
        q.open();
        QString type;
        QStringList columns;
        while (q.next()) {
            // The type is the same in each row of one index, so overwriting it does no harm. A
            // missing index returns no rows and leaves "/", which matches none of the expected
            // shapes.
            type = QString::number(q.asInteger(0));
            columns << q.asString(1).trimmed();
        }
        EXPECT_EQ(type + '/' + columns.join(','), QString::fromLatin1(shape)) << index;
    }
}

TEST(UpgradeRun, AnOlderDatabaseGetsTheOpenDocumentsAndShortStockIndexes)
{
    // Made before the indexes on expressions: the upgrade adds each, and a search for the documents
    // open up to a date, or for the products short of stock in code order, is then read through it.
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("open-indexes"))));
    // The names come from the same lists the upgrade builds from, so an index added there later is
    // covered here too. Their absence, and the stamp made invalid by the drops, forces the run to
    // make them.
    for (const core::IndexDef& index : core::expressionIndexes())
        c.exec(QStringLiteral("DROP INDEX ") + index.name);
    for (const core::IndexDef& index : core::accountDateIndexes())
        c.exec(QStringLiteral("DROP INDEX ") + index.name);
    const core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    // A read transaction begun before the upgrade may not see what it committed; the plans below
    // have to be made with the new indexes in view.
    c.renewReadTransaction();
    ASSERT_EQ(core::openDocumentIndexes().size(), 14u) << "seven masters, by document and by account date";
    for (const core::IndexDef& index : core::openDocumentIndexes()) {
        // The condition is built from the index's own date column through openDocumentDate.
        // Firebird uses an index on an expression when the query holds the same expression, so
        // wording it by hand here could miss the index although it exists.
        db::Query q(c, QStringLiteral("SELECT SUM(SURPLUS) FROM %1 WHERE %2 <= ?")
                           .arg(index.table, core::openDocumentDate(index.columns.last())));
        // The closing bracket is part of the match: a plan lists the index name before it, so a
        // longer name that merely starts the same way is not taken for this one.
        EXPECT_TRUE(q.plan().contains(index.name + QLatin1Char(')'))) << q.plan().toStdString();
    }
    ASSERT_EQ(core::accountDateIndexes().size(), 7u);
    for (const core::IndexDef& index : core::accountDateIndexes()) {
        db::Query q(c, QStringLiteral("SELECT SUM(SURPLUS) FROM %1 WHERE ACC_DATE BETWEEN ? AND ?").arg(index.table));
        EXPECT_TRUE(q.plan().contains(index.name + QLatin1Char(')'))) << q.plan().toStdString();
    }
    // The marker %1 stands twice and arg() replaces both, so the filter and the order use the same
    // expression as the index. The condition >= '' drops rows whose expression is null, and
    // "ORDER" in the plan means the rows are walked in index order without a sort.
    db::Query shortOfStock(c, QStringLiteral("SELECT FIRST 100 PROD_ID FROM PRODUCT2 WHERE %1 >= '' ORDER BY %1")
                                  .arg(core::shortOfStockCode()));
    EXPECT_TRUE(shortOfStock.plan().contains(QLatin1String("ORDER IX_PRODUCT2_SHORT")))
        << shortOfStock.plan().toStdString();
}

// One master with a repeated number must not stop the others from getting their unique index, and
// the run must name the number and change no row.
TEST(UpgradeRun, EveryDocumentMasterGetsAUniqueNumberUnlessItHoldsOneTwiceAlready)
{
    // A database from before the number indexes, one of whose masters holds a number twice.
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("unique-numbers"))));
    // Collected from the catalogue instead of being listed here, so masters added later are
    // included. The names are read to the end before the drops begin.
    QStringList shipped;
    {
        db::Query q(c, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING "
                                      "WITH 'UX_' AND RDB$RELATION_NAME CONTAINING '_MASTER'"));
        q.open();
        while (q.next())
            shipped << q.asString(0);
    }
    // Protects the rest of the test: if the search found nothing, no index would be dropped and
    // the run would have nothing to restore.
    ASSERT_GE(shipped.size(), 26) << "every master of the base schema and the upgrade's own";
    for (const QString& index : std::as_const(shipped))
        c.exec(QStringLiteral("DROP INDEX %1").arg(index));
    for (const char* number : {"SA1", "SA1", "SA2"})
        c.exec(QStringLiteral("INSERT INTO CUSTSALE_MASTER (MASTERBILLID) VALUES (?)"), {QString::fromLatin1(number)});
    c.exec(QStringLiteral("INSERT INTO PURCHASE_MASTER (MASTERBILLID) VALUES ('PA1')"));

    core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    // SA1 stands twice and SA2 once, so the report holds a single line, table first and number
    // second. A number held twice is not an error of the run, which is why failed() stays false.
    EXPECT_EQ(r.duplicateNumbers, QStringList{QStringLiteral("CUSTSALE_MASTER: SA1")});
    EXPECT_TRUE(core::upgradeReport(r, QStringLiteral("x.fdb")).contains(QStringLiteral("CUSTSALE_MASTER: SA1")));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTSALE_MASTER WHERE MASTERBILLID = 'SA1'")).toInt(), 2)
        << "nothing is renumbered or removed";
    // Names the master tables whose document number can still be repeated. A unique index counts
    // when the number is its one column, as a wider key would allow the same number beside another
    // value. The underscore is escaped because LIKE takes it for any character.
    auto unguarded = [&c] {
        QStringList tables;
        db::Query q(c, QStringLiteral(
                           "SELECT TRIM(f.RDB$RELATION_NAME) FROM RDB$RELATION_FIELDS f JOIN RDB$RELATIONS r ON "
                           "r.RDB$RELATION_NAME = f.RDB$RELATION_NAME WHERE f.RDB$FIELD_NAME = 'MASTERBILLID' AND "
                           "r.RDB$VIEW_BLR IS NULL AND TRIM(f.RDB$RELATION_NAME) LIKE '%\\_MASTER' ESCAPE '\\' AND "
                           "NOT EXISTS (SELECT 1 FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = "
                           "i.RDB$INDEX_NAME WHERE i.RDB$RELATION_NAME = f.RDB$RELATION_NAME AND i.RDB$UNIQUE_FLAG = 1 "
                           "AND i.RDB$SEGMENT_COUNT = 1 AND s.RDB$FIELD_NAME = 'MASTERBILLID') ORDER BY 1"));
        q.open();
        while (q.next())
            tables << q.asString(0);
        return tables;
    };
    EXPECT_EQ(unguarded(), QStringList{QStringLiteral("CUSTSALE_MASTER")});
    // PURCHASE_MASTER already holds PA1 once. The refusal proves that its index was made in the
    // same run that had to leave CUSTSALE_MASTER without one.
    EXPECT_THROW(c.exec(QStringLiteral("INSERT INTO PURCHASE_MASTER (MASTERBILLID) VALUES ('PA1')")), db::Error);

    // Nothing stamped the run as complete: once the numbers are told apart, the next connect adds the index.
    c.exec(QStringLiteral("UPDATE CUSTSALE_MASTER SET MASTERBILLID = 'SA3' WHERE MASTERBILLID = 'SA1' ROWS 1"));
    // ROWS 1 renamed just one of the two, so the table now holds SA1, SA2 and SA3. No schema was
    // changed in between: this run does its work because the previous one was not recorded as
    // complete.
    r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    EXPECT_TRUE(r.duplicateNumbers.isEmpty());
    EXPECT_TRUE(unguarded().isEmpty());
}

TEST(UpgradeRun, AnOlderDatabaseGetsThePriceCodeTableFilledAndLosesRetiredRoutines)
{
    // Starts from a fresh database because the template already has its price code table; here the
    // upgrade has to make it and fill it from rows that are older than the table.
    db::Connection c(embeddedParams(freshDatabase(QStringLiteral("price-code-upgrade"))));
    plantShippedObjects(c);
    // This product and its pack lead to three codes: its number P1, its second number S1 and the
    // pack's barcode PK1, all pointing to P1. The pack's code is the one marked Y.
    c.exec(QStringLiteral(
        "INSERT INTO PRODUCT (PROD_ID, PROD_ID2, PROD_NAME, SALE_PRICE) VALUES ('P1', 'S1', '品名', 50)"));
    c.exec(QStringLiteral("INSERT INTO PROD_PACK (PROD_ID, PACK_BARCODE, PACK_SALEPRICE) VALUES ('P1', 'PK1', 500)"));
    // A dozen bought at 63 with the tax included: 60 untaxed, 5 a unit.
    c.exec(QStringLiteral("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, PROD_ID, BILL_DATE, TAX_FLAG, V_PRICE, "
                          "NET_PRICE, PACK_QTY) VALUES ('PA1', 'P1', '2020/01/01', '1', 63, 60, 12)"));
    core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    const char* codes = "SELECT LIST(TRIM(CODE) || '=' || PROD_ID || COALESCE(PACK_YN, ''), ' ') FROM "
                        "(SELECT CODE, PROD_ID, PACK_YN FROM PRICE_CODE ORDER BY CODE)";
    EXPECT_EQ(row(c, codes), "P1=P1 PK1=P1Y S1=P1");
    // DISTINCT folds the codes' costs into one value if they agree; a code left with another cost
    // would make the text longer. LIST returns text, so row() keeps the two decimals: 60 / 12
    // gives "5.00".
    const char* costs = "SELECT LIST(DISTINCT CAST(BUY_COST AS NUMERIC(9, 2))) FROM PRICE_CODE";
    EXPECT_EQ(row(c, costs), "5.00");
    // The cost an earlier program stored, with the tax in it, is made again with its routines.
    c.exec(QStringLiteral("UPDATE PRICE_CODE SET BUY_COST = 5.25"));

    // A trigger as an earlier program shipped it, calling a procedure this one no longer ships.
    c.exec(QStringLiteral("CREATE PROCEDURE PRICE_CODE_DOCS (A_CODE VARCHAR(20)) AS BEGIN "
                          "UPDATE PRICE_CODE SET QUOTE_YN = NULL WHERE CODE = :A_CODE; END"));
    c.exec(
        QStringLiteral("CREATE OR ALTER TRIGGER PRICE_CODE_QUOTE_AIUD FOR CUSTQUOTE_DETAIL AFTER INSERT OR UPDATE OR "
                       "DELETE POSITION 90 AS BEGIN EXECUTE PROCEDURE PRICE_CODE_DOCS(NEW.TEMPPRODID); END"));
    // The old trigger has to be replaced before its procedure can go, since Firebird refuses to
    // drop a procedure that another object still uses. Creating the two also ended the stamp's
    // validity, so the run does its full work.
    r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    EXPECT_FALSE(c.scalar(QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'PRICE_CODE_DOCS'"))
                     .isValid());
    // Sets off the trigger under its new body. With the old body the insert would call a procedure
    // that is gone; now it marks the code S1 as quoted.
    c.exec(QStringLiteral("INSERT INTO CUSTQUOTE_DETAIL (MASTERBILLID, TEMPPRODID) VALUES ('Q1', 'S1')"));
    EXPECT_EQ(row(c, "SELECT QUOTE_YN FROM PRICE_CODE WHERE CODE = 'S1'"), "Y");
    EXPECT_EQ(row(c, codes), "P1=P1 PK1=P1Y S1=P1");
    // The stored 5.25 was 63 / 12, with the tax in it. It is back to the untaxed 60 / 12, so the
    // run recomputed existing rows as well as replacing the routines.
    EXPECT_EQ(row(c, costs), "5.00");
    // A net price of 48 for the same 12 pieces gives 4 a unit, without another upgrade in between.
    c.exec(QStringLiteral("UPDATE PURCHASE_DETAIL SET NET_PRICE = 48 WHERE MASTERBILLID = 'PA1'"));
    EXPECT_EQ(row(c, costs), "4.00") << "kept by the purchase line's trigger";
}

TEST(UpgradeRun, EveryInvoiceRegisterGetsAUniqueInvoiceNumberUnlessItHoldsOneTwiceAlready)
{
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("unique-invoices"))));
    for (const char* index : {"UX_OUTVOICE_MASTER_NUM", "UX_INVOICE_MASTER_NUM"})
        c.exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
    // The table's name goes into the text, because a statement parameter can stand for a value but
    // not for a table; the number and document go in as parameters.
    const auto store = [&c](const char* table, const char* bill, const char* number) {
        c.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, INVOICE_NUM) VALUES (?, ?)").arg(QLatin1String(table)),
               {QString::fromLatin1(bill), QString::fromLatin1(number)});
    };
    store("OUTVOICE_MASTER", "BG1", "AB10000001");
    store("OUTVOICE_MASTER", "BG2", "AB10000001");
    store("INVOICE_MASTER", "AG1", "XY00000001");
    // This entry and the next share an empty number. They must neither be reported as a duplicate
    // nor prevent the register's unique index.
    store("INVOICE_MASTER", "AG2", "");
    store("INVOICE_MASTER", "AG3", "");

    core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    EXPECT_EQ(r.duplicateInvoiceNumbers, QStringList{QStringLiteral("OUTVOICE_MASTER: AB10000001")});
    EXPECT_TRUE(
        core::upgradeReport(r, QStringLiteral("x.fdb")).contains(QStringLiteral("OUTVOICE_MASTER: AB10000001")));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OUTVOICE_MASTER WHERE INVOICE_NUM = 'AB10000001'")).toInt(),
              2)
        << "nothing is renumbered or removed";
    // The purchase side gets its index although the sales side could not, so one register's
    // duplicate does not hold up the other.
    EXPECT_THROW(store("INVOICE_MASTER", "AG4", "XY00000001"), db::Error);
    store("INVOICE_MASTER", "AG5", ""); // entries without a number yet stay free
    // Accepted as a third copy, because this register still has no index. Hence both BG2 and BG3
    // have to be deleted before the number is held once.
    store("OUTVOICE_MASTER", "BG3", "AB10000001");

    // The run is not stamped as complete: once the numbers are put right, the next one adds the index.
    c.exec(QStringLiteral("DELETE FROM OUTVOICE_MASTER WHERE MASTERBILLID IN ('BG2', 'BG3')"));
    // Deleting rows does not touch the stamp. The run goes ahead because the one before was not
    // complete, and this time it can add the missing index.
    r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    EXPECT_TRUE(r.duplicateInvoiceNumbers.isEmpty());
    EXPECT_THROW(store("OUTVOICE_MASTER", "BG4", "AB10000001"), db::Error);
}

TEST(UpgradeRun, AnAccountCodeIsUniqueUnlessAnOlderDatabaseHoldsOneTwiceAlready)
{
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("unique-accounts"))));
    const auto store = [&c](const char* code, const char* name) {
        c.exec(QStringLiteral("INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES (?, ?)"),
               {QString::fromLatin1(code), QString::fromUtf8(name)});
    };
    // The database already holds account 1111, so one insert is enough to meet the key. It is also
    // why a single insert, after the key is dropped, makes the duplicate.
    EXPECT_THROW(store("1111", "零用金"), db::Error) << "a new database holds each code once";

    // A database from before the key, holding a code twice.
    c.exec(QStringLiteral("DROP INDEX UX_ACCOUNTS"));
    store("1111", "零用金");
    core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    EXPECT_EQ(r.duplicateAccounts, QStringList{QStringLiteral("ACCOUNTS: 1111")});
    // incomplete and failed are different outcomes: no statement was refused, yet a required key
    // is missing. undone() is true for this too, and callers that want a finished database have to
    // ask that one.
    EXPECT_TRUE(r.incomplete && r.undone());
    const QString report = core::upgradeReport(r, QStringLiteral("x.fdb"));
    // The heading must say that the update is not finished, and the text must give both the kind
    // of duplicate and the code, as those are what the user needs to put it right.
    EXPECT_TRUE(report.startsWith(QStringLiteral("資料庫 x.fdb 更新未完成：")) &&
                report.contains(QStringLiteral("會計科目代號重複")) &&
                report.contains(QStringLiteral("ACCOUNTS: 1111")))
        << report.toStdString();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM ACCOUNTS WHERE ACCOUNT_ID = '1111'")).toInt(), 2)
        << "both rows are kept as they are";

    // Not stamped as complete: once the codes are told apart, the next run adds the key.
    c.exec(QStringLiteral("UPDATE ACCOUNTS SET ACCOUNT_ID = '1112' WHERE ACCOUNT_NAME = '零用金'"));
    // The row added by the test was told from the one already there by its name, and moved to
    // 1112. The codes then differ, and the key can be made over the rows as they are.
    r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.undone()) << r.serverMessage.toStdString();
    EXPECT_TRUE(r.duplicateAccounts.isEmpty());
    EXPECT_TRUE(core::upgradeReport(r, QStringLiteral("x.fdb")).startsWith(QStringLiteral("資料庫 x.fdb 已更新：")));
    EXPECT_THROW(store("1112", "零用金"), db::Error);
}

TEST(UpgradeRun, AChequeNumberHeldTwiceIsNamedAndTheRunIsNotComplete)
{
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("unique-cheques"))));
    // The amount is the same for each cheque, so two calls with one number give two rows that no
    // column set here tells apart.
    const auto store = [&c](const char* number) {
        c.exec(QStringLiteral("INSERT INTO CHK_PAY (CHK_ID, AMT) VALUES (?, 100)"), {QString::fromLatin1(number)});
    };
    c.exec(QStringLiteral("DROP INDEX UX_CHK_PAY_ID"));
    store("CK0001");
    store("CK0001");
    core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    EXPECT_EQ(r.duplicateCheques, QStringList{QStringLiteral("CHK_PAY: CK0001")});
    EXPECT_TRUE(r.incomplete);
    const QString report = core::upgradeReport(r, QStringLiteral("x.fdb"));
    EXPECT_TRUE(report.startsWith(QStringLiteral("資料庫 x.fdb 更新未完成")) && report.contains("CHK_PAY: CK0001"))
        << report.toStdString();
    // Without a correction the next connect must try again, and must not take the earlier attempt
    // for a finished one.
    EXPECT_FALSE(core::upgradeDatabase(c, localOptions()).upToDate) << "tried again at the next connect";

    // The two rows are alike, so a condition on their columns would change both and keep the
    // duplicate. The record key RDB$DB_KEY picks one of them.
    c.exec(QStringLiteral("UPDATE CHK_PAY SET CHK_ID = 'CK0002' WHERE RDB$DB_KEY = (SELECT FIRST 1 RDB$DB_KEY FROM "
                          "CHK_PAY WHERE CHK_ID = 'CK0001')"));
    r = core::upgradeDatabase(c, localOptions());
    EXPECT_FALSE(r.undone()) << core::upgradeReport(r, QStringLiteral("x.fdb")).toStdString();
    EXPECT_THROW(store("CK0002"), db::Error);
    // The unique key starts with the same column, so a separate index for sorting by cheque number
    // would just repeat it and slow each write.
    EXPECT_FALSE(core::searchIndex(c, QStringLiteral("IX_CHK_PAY_O0"))) << "the key orders the register";
}

TEST(UpgradeWorkTables, ASourceTheDatabaseLacksTakesTheDeclaredTypeAndWithoutOneIsToldNotThrown)
{
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("work-table-sources"))));
    // Registered shapes live outside this test, and a shape left behind would make later databases
    // look incomplete for want of its table. The destructor removes them even when a fatal
    // assertion leaves the test early.
    struct Registered {
        QStringList names;
        ~Registered()
        {
            for (const QString& n : names)
                core::unregisterWorkTableShape(n);
        }
    } registered;
    // A column is given as a name, optionally a type, and after "=" the table and column whose
    // type it should follow. The name is noted before the shape is registered, so the clean-up
    // knows of it in any case.
    const auto shape = [&](const char* name, QStringList columns) {
        registered.names << QString::fromLatin1(name);
        core::registerWorkTableShape({QString::fromLatin1(name), std::move(columns)});
    };
    // Gives the catalogue's type code and the length; 37 is Firebird's code for VARCHAR, so
    // "37/12" reads as VARCHAR(12).
    const auto type = [&c](const char* table, const char* column) {
        return row(c,
                   QStringLiteral("SELECT f.RDB$FIELD_TYPE || '/' || f.RDB$CHARACTER_LENGTH FROM "
                                  "RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                                  "rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = '%1' AND rf.RDB$FIELD_NAME = '%2'")
                       .arg(QLatin1String(table), QLatin1String(column)));
    };
    // An edition without the source table: the declared type; with it, the source's own.
    shape("TMP_SOURCES_DECLARED",
          {"G VARCHAR(12) = NO_SUCH_TABLE.PROJ_ID NOT NULL PRIMARY KEY", "A VARCHAR(5) = ACCOUNTS.ACCOUNT_ID"});
    // Declared outside the assertion, because the macro runs its statement in a block of its own
    // and the result is needed afterwards.
    core::UpgradeResult r;
    ASSERT_NO_THROW(r = core::upgradeDatabase(c, localOptions()));
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    EXPECT_EQ(type("TMP_SOURCES_DECLARED", "G"), "37/12");
    // Declared with 5 characters but made with 20: where the source column exists, its type wins,
    // and the declared one is a fallback for editions that lack the table.
    EXPECT_EQ(type("TMP_SOURCES_DECLARED", "A"), "37/20");

    shape("TMP_SOURCES_MISSING", {"G = NO_SUCH_TABLE.PROJ_ID"});
    // With neither a source nor a declared type the column cannot be made. The caller gets this as
    // a failed result that names the source, and no exception leaves upgradeDatabase.
    ASSERT_NO_THROW(r = core::upgradeDatabase(c, localOptions()));
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.serverMessage.contains(QStringLiteral("NO_SUCH_TABLE.PROJ_ID"))) << r.serverMessage.toStdString();
}

TEST(UpgradeRun, ANewDatabaseThatCannotBeCompletedLeavesNoFileAndSaysWhy)
{
    // No database exists at this path yet; createCompleteDatabase makes the file and then runs the
    // upgrade in it.
    const QString path = tempDir() + QStringLiteral("/half-made.fdb");
    db::Params params = embeddedParams(path);
    params.setValue(QStringLiteral("ForcedWrites"), QStringLiteral("0"));
    db::Connection c(params);
    core::UpgradeOptions options = localOptions();
    // Any error of the upgrade's own, not only a statement the server refused.
    options.onStatement = [](const QString& sql) {
        // The observer is called from inside the run, so an exception thrown here travels the same
        // way as one from the upgrade's own code. At the first CREATE TABLE the database is
        // already under way, which is what makes the missing file afterwards mean something.
        if (sql.startsWith(QLatin1String("CREATE TABLE")))
            throw platform::Error(QStringLiteral("工作表欄位的來源不存在：PROJ_ITEM.PROJ_ID"));
    };
    core::DatabaseCreation made;
    // The error has to come back in the report, not as an exception, together with its own
    // wording, since that is what the user is shown.
    ASSERT_NO_THROW(made = core::createCompleteDatabase(c, QStringLiteral("admin-secret"), options));
    EXPECT_FALSE(made.created);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(made.report.contains(QStringLiteral("未建立")) &&
                made.report.contains(QStringLiteral("工作表欄位的來源不存在：PROJ_ITEM.PROJ_ID")))
        << made.report.toStdString();
}

// What a person can mend is told in Chinese before the engine is asked, and a file already there stays as it was.
TEST(UpgradeRun, ANewDatabaseInAPlaceThatCannotTakeItIsRefusedInWords)
{
    const QString dir = tempDir() + QStringLiteral("/refused");
    // Makes the parent folder as well. The folder "missing" is left out on purpose: the first case
    // needs a path whose parent does not exist.
    QDir().mkpath(dir + QStringLiteral("/a-folder"));
    QFile existing(dir + QStringLiteral("/existing.fdb"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("somebody's data");
    existing.close();
    const struct {
        QString path;
        QString told;
    } cases[] = {
        {dir + QStringLiteral("/missing/new.fdb"), QStringLiteral("資料夾 %1/missing 不存在。").arg(dir)},
        {dir + QStringLiteral("/a-folder"), QStringLiteral("是資料夾，不是資料庫檔案。")},
        {dir + QStringLiteral("/existing.fdb"), QStringLiteral("已經存在，不會覆蓋。")},
    };
    for (const auto& c : cases) {
        // The connection merely carries the path and is not opened here; the three refusals have
        // to come before a database is made.
        db::Connection connection(embeddedParams(c.path));
        const core::DatabaseCreation made =
            core::createCompleteDatabase(connection, QStringLiteral("admin-secret"), localOptions());
        EXPECT_FALSE(made.created) << c.path.toStdString();
        EXPECT_TRUE(made.report.contains(c.told)) << made.report.toStdString();
    }
    // Reads the file again after the attempts: a refusal that had already truncated or replaced it
    // would show here, although the message was right.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("somebody's data"));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/a-folder")).isDir());
}

TEST(UpgradeRun, AnOlderDatabaseGetsTheImportPasswordSetting)
{
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("import-password"))));
    // An older database: without the setting, and without this program's stamp.
    c.exec(QStringLiteral("DELETE FROM PARAM_DEFINE WHERE PARAM_ID = 'LEGACY_INIT_PASSWD'"));
    // Removing a setting is a change of rows and leaves the stamp valid. Without this line the run
    // would stop after one statement and the setting would stay missing.
    c.exec(QStringLiteral("DELETE FROM UPGRADE_STAMP"));
    const core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    EXPECT_EQ(row(c, "SELECT PARAM_TYPE || '/' || PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = 'LEGACY_INIT_PASSWD'"),
              "基本設定/8065");
}

TEST(UpgradeProbes, ColumnHelpersAndProbes)
{
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("helpers"))));
    core::UpgradeOptions o = localOptions();
    QStringList sent;
    o.onStatement = [&](const QString& sql) { sent << sql; };
    core::UpgradeResult result;
    // Uses the upgrader directly, without the stamp and the edition's steps around it. Its
    // catalogue has to be loaded first, because the helpers decide from it whether a table or
    // column is there.
    core::upgrade::Upgrader u(c, o, result);
    u.loadCatalogue();

    // The result and the sending are separate answers. True means that the column is there
    // afterwards, also when it was there before and no statement was needed; false means it could
    // not be added, and then nothing may be sent either.
    struct Case {
        const char* table;
        const char* column;
        int width; // 0 for a double column
        bool result;
        bool sends;
        const char* width_after; // declared characters afterwards, "none" when absent
    } cases[] = {
        {"CUSTOMER", "CORP_NAME", 10, true, false, "100"}, // existing column of another width: unchanged
        {"customer", "new_text", 12, true, true, "12"},
        {"CUSTOMER", "NEW_AMOUNT", 0, true, true, "null"},
        {"NO_SUCH_TABLE", "X", 10, false, false, "none"},
        {"V_DOC_FLAGS", "AGREE_USER", 10, false, false, "none"}, // a view
        {"CUSTOMER", "BAD NAME", 10, false, false, "none"},      // not an identifier: never pasted
    };
    for (const Case& k : cases) {
        sent.clear();
        // A width of 0 chooses the double helper, as a text column needs at least one character.
        const bool ok = k.width ? u.addStrField(k.table, k.column, k.width) : u.addDoubleField(k.table, k.column);
        EXPECT_EQ(ok, k.result) << k.table << "." << k.column;
        EXPECT_EQ(!sent.isEmpty(), k.sends) << k.table << "." << k.column;
        // Looks at the database itself, not at what the helper returned. UPPER lets the lower-case
        // names of a case find the stored ones; a double column has no character length and
        // therefore gives "null".
        const QString width =
            row(c, QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN "
                                  "RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE "
                                  "RF.RDB$RELATION_NAME = UPPER('%1') AND RF.RDB$FIELD_NAME = UPPER('%2')")
                       .arg(QLatin1String(k.table), QLatin1String(k.column)));
        EXPECT_EQ(width,
                  k.width_after == std::string("none") ? QStringLiteral("no row") : QString::fromLatin1(k.width_after))
            << k.table << "." << k.column;
    }

    EXPECT_TRUE(core::searchTable(c, "pos_detail"));
    EXPECT_FALSE(core::searchTable(c, "POS_DETAIL' OR '1'='1"));
    EXPECT_TRUE(core::searchIndex(c, "ix_pos_detail3"));
    EXPECT_FALSE(core::searchIndex(c, "IX_NOT_THERE"));
    // Both names have to fit: the last check names a trigger that exists and a table that exists,
    // but the trigger belongs to another table.
    EXPECT_TRUE(core::searchTrigger(c, "pos_detail", "pos_det_trg14"));
    EXPECT_FALSE(core::searchTrigger(c, "POS_DETAIL", "REWORK_DET_TRGINS1")); // exists, on another table
}

TEST(UpgradeTriggers, QuantitiesAndBalancesMoveAsTheLinesSay)
{
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("triggers"))));
    // Written before the cases begin, so each of them starts from these rows. P1 consists of two
    // C1 at cost 5 and one C2 at cost 3. Two receipt lines of 2 and 3 pieces therefore give four
    // component rows, a quantity of 4 + 2 + 6 + 3 = 15 and a cost of 20 + 6 + 30 + 9 = 65. A
    // trigger that handled earlier lines again at the second insert would give more.
    for (
        const char* sql : {
            "INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'S1', 100)",
            "INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'S2', 100)",
            "INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P2', 'S1', NULL)",
            "INSERT INTO PRODUCT (PROD_ID, STK_QTY_YN) VALUES ('C1', 'Y')",
            "INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_PROD_NAME, DE_QTY, DE_COST) VALUES ('P1', 'C1', 'c1', 2, 5)",
            "INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_PROD_NAME, DE_QTY, DE_COST) VALUES ('P1', 'C2', 'c2', 1, 3)",
            "INSERT INTO BANK_ACCOUNT (ACNT_ID, NOW_AMT) VALUES ('A1', 5000)",
            "INSERT INTO PURCHASE_MASTER (MASTERBILLID, SURPLUS, PAYED_AMT) VALUES ('PU1', 1000, 0)",
            ("INSERT INTO PURCHASEBK_MASTER (MASTERBILLID, SURPLUS, PAYED_AMT, INVOICE_NUM) VALUES "
             "('PB1',-1000,0,'AB1')"),
            "INSERT INTO PURCHASEDIS_MASTER (MASTERBILLID, INVOICE_NUM) VALUES ('PB1', 'AB2')",
            "INSERT INTO PURCHASECOST_MASTER (MASTERBILLID, SURPLUS, PAYED_AMT) VALUES ('PC1', 300, 0)",
        })
        c.exec(QString::fromLatin1(sql));

    // Shows both stores at once, so a move between them must be right on each side. A receipt line
    // of 2 in S1 that becomes 3 in S2 has to give 2 back to S1 and take 3 from S2: "100/97".
    const QString stock =
        QStringLiteral("SELECT (SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'S1'), "
                       "(SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'S2') FROM RDB$DATABASE");
    // Signs follow the kind of line. Money out of 1000 with a fee of 15 takes the account from
    // 5000 to 3985; changed to money in without a fee it gives 6000, so the old effect is undone
    // before the new one counts. Settling 200 on a purchase return moves its negative balance from
    // -1000 to -1200 and its paid amount to -200. Null quantities and amounts count as 0.
    struct Case {
        const char* name;
        std::vector<const char*> statements;
        QString check;
        const char* expected;
    } cases[] = {
        {"assembly target in",
         {"INSERT INTO ASMPROD_TARSUB (PROD_ID, STOCK_ID, QTY) VALUES ('P1', 'S1', 5)"},
         stock,
         "105/100"},
        {"assembly target null in and out",
         {"INSERT INTO ASMPROD_TARSUB (PROD_ID, STOCK_ID, QTY) VALUES ('P1', 'S1', NULL)",
          "DELETE FROM ASMPROD_TARSUB"},
         stock,
         "100/100"},
        {"assembly target moved to another store",
         {"INSERT INTO ASMPROD_TARSUB (PROD_ID, STOCK_ID, QTY) VALUES ('P1', 'S1', 5)",
          "UPDATE ASMPROD_TARSUB SET STOCK_ID = 'S2', QTY = 7"},
         stock,
         "100/107"},
        {"assembly target update from a null quantity",
         {"INSERT INTO ASMPROD_TARSUB (PROD_ID, STOCK_ID, QTY) VALUES ('P1', 'S1', NULL)",
          "UPDATE ASMPROD_TARSUB SET QTY = 4"},
         stock,
         "104/100"},
        {"assembly target update to a null quantity",
         {"INSERT INTO ASMPROD_TARSUB (PROD_ID, STOCK_ID, QTY) VALUES ('P1', 'S1', 4)",
          "UPDATE ASMPROD_TARSUB SET QTY = NULL"},
         stock,
         "100/100"},
        {"assembly source moved to another store",
         {"INSERT INTO ASMPROD_SRCSUB (PROD_ID, STOCK_ID, QTY) VALUES ('P1', 'S1', 3)",
          "UPDATE ASMPROD_SRCSUB SET STOCK_ID = 'S2', QTY = 4"},
         stock,
         "100/96"},
        {"disassembly target and source",
         {"INSERT INTO OPENPROD_TARSUB (PROD_ID, STOCK_ID, QTY) VALUES ('P1', 'S2', 6)",
          "INSERT INTO OPENPROD_SRCSUB (PROD_ID, STOCK_ID, QTY) VALUES ('P1', 'S1', 2)",
          "UPDATE OPENPROD_SRCSUB SET QTY = NULL"},
         stock,
         "100/106"},
        {"no store row: nothing moves, nothing is made",
         {"INSERT INTO ASMPROD_TARSUB (PROD_ID, STOCK_ID, QTY) VALUES ('P9', 'S1', 5)"},
         "SELECT COUNT(*) FROM STORE_QTY WHERE PROD_ID = 'P9'",
         "0"},
        {"null on-hand quantity counts as 0",
         {"INSERT INTO ASMPROD_TARSUB (PROD_ID, STOCK_ID, QTY) VALUES ('P2', 'S1', 5)"},
         "SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P2'",
         "5"},
        {"receipt line not kept in stock",
         {"INSERT INTO POS_DETAIL (MASTERBILLID, PROD_ID, STOCK_ID, QTY, STK_QTY_YN) VALUES ('R1', 'P1', 'S1', 2, "
          "'N')"},
         stock,
         "100/100"},
        {"receipt line kept in stock, moved and deleted",
         {"INSERT INTO POS_DETAIL (MASTERBILLID, PROD_ID, STOCK_ID, QTY, STK_QTY_YN) VALUES ('R1', 'P1', 'S1', 2, 'Y')",
          "UPDATE POS_DETAIL SET STOCK_ID = 'S2', QTY = 3",
          "INSERT INTO POS_DETAIL (MASTERBILLID, PROD_ID, STOCK_ID, QTY, STK_QTY_YN) VALUES ('R2', 'P1', 'S1', 1, 'Y')",
          "DELETE FROM POS_DETAIL WHERE MASTERBILLID = 'R2'"},
         stock,
         "100/97"},
        {"components of each inserted line once",
         {"INSERT INTO POS_DETAIL (MASTERBILLID, SAL_CODE, PROD_ID, STOCK_ID, QTY, STK_QTY_YN, MS_YN) "
          "VALUES ('R1', 'SC', 'P1', 'S1', 2, 'N', 'Y')",
          "INSERT INTO POS_DETAIL (MASTERBILLID, SAL_CODE, PROD_ID, STOCK_ID, QTY, STK_QTY_YN, MS_YN) "
          "VALUES ('R1', 'SC', 'P1', 'S1', 3, 'N', 'Y')"},
         "SELECT COUNT(*), SUM(T_SALQTY), SUM(T_COST), MIN(STK_QTY_YN), MAX(FLAG) FROM POS_DETAIL_DET",
         "4/15/65/Y/SC"},
        {"receipt line deleted takes its components",
         {"INSERT INTO POS_DETAIL (MASTERBILLID, PROD_ID, STOCK_ID, QTY, MS_YN) VALUES ('R1', 'P1', 'S1', 2, 'Y')",
          "DELETE FROM POS_DETAIL"},
         "SELECT COUNT(*) FROM POS_DETAIL_DET",
         "0"},
        {"rework line with its gift quantity",
         {"INSERT INTO REWORKORDER_DETAIL (PROD_ID, STOCK_ID, QTY, GIVE_QTY, STK_QTY_YN) VALUES ('P1', 'S1', 2, 1, "
          "'Y')",
          "INSERT INTO REWORKORDER_DETAIL (PROD_ID, STOCK_ID, QTY, GIVE_QTY, STK_QTY_YN) VALUES ('P1', 'S2', 2, NULL, "
          "'Y')",
          "DELETE FROM REWORKORDER_DETAIL WHERE STOCK_ID = 'S1'"},
         stock,
         "100/98"},
        {"bank: money out with fee",
         {"INSERT INTO BANK_IO (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, CASH_COST) VALUES ('B1', 'A1', '1', 1000, "
          "15)"},
         "SELECT NOW_AMT FROM BANK_ACCOUNT",
         "3985"},
        {"bank: deleting money out restores the balance",
         {"INSERT INTO BANK_IO (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, CASH_COST) VALUES ('B1', 'A1', '1', 1000, "
          "15)",
          "DELETE FROM BANK_IO"},
         "SELECT NOW_AMT FROM BANK_ACCOUNT",
         "5000"},
        {"bank: money out changed to money in",
         {"INSERT INTO BANK_IO (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, CASH_COST) VALUES ('B1', 'A1', '1', 1000, "
          "15)",
          "UPDATE BANK_IO SET CASH_ETYPE = '0', CASH_COST = NULL"},
         "SELECT NOW_AMT FROM BANK_ACCOUNT",
         "6000"},
        {"settlement of a purchase return",
         {"INSERT INTO PAY_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, PATCH_AMT) VALUES ('Y1', 'PB1', 'N', 200)"},
         "SELECT SURPLUS, PAYED_AMT FROM PURCHASEBK_MASTER",
         "-1200/-200"},
        {"settlement of a return deleted",
         {"INSERT INTO PAY_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, PATCH_AMT) VALUES ('Y1', 'PB1', 'N', 200)",
          "DELETE FROM PAY_SUB"},
         "SELECT SURPLUS, PAYED_AMT FROM PURCHASEBK_MASTER",
         "-1000/0"},
        {"settlement of a purchase cost and a null amount",
         {"INSERT INTO PAY_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, PATCH_AMT) VALUES ('Y1', 'PC1', 'C', 100)",
          "INSERT INTO PAY_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, PATCH_AMT) VALUES ('Y2', 'PU1', 'P', NULL)"},
         "SELECT (SELECT SURPLUS FROM PURCHASECOST_MASTER), (SELECT PAYED_AMT FROM PURCHASECOST_MASTER), "
         "(SELECT SURPLUS FROM PURCHASE_MASTER), (SELECT PAYED_AMT FROM PURCHASE_MASTER) FROM RDB$DATABASE",
         "200/100/1000/0"},
        {"invoice link removed from a purchase return only",
         {"INSERT INTO INVOICE_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, INVOICE_NUM) VALUES ('I1', 'PB1', 'N', "
          "'AB9')",
          "DELETE FROM INVOICE_SUB"},
         "SELECT (SELECT INVOICE_NUM FROM PURCHASEBK_MASTER), (SELECT INVOICE_NUM FROM PURCHASEDIS_MASTER) "
         "FROM RDB$DATABASE",
         "/AB2"},
    };
    for (const Case& k : cases) {
        // Each case runs in a transaction of its own that is rolled back at the end, triggers'
        // effects included. The cases can therefore be reordered, and a DELETE without a condition
        // meets just the rows of its own case.
        c.startTransaction();
        for (const char* sql : k.statements)
            c.exec(QString::fromLatin1(sql));
        EXPECT_EQ(row(c, k.check), QString::fromLatin1(k.expected)) << k.name;
        c.rollback();
    }
}

// The settlement triggers say what the settled kinds say, the list the settlement statements read:
// in a new database, and in one whose triggers an older list made.
TEST(UpgradeTriggers, TheSettlementTriggersAreTheSettledKinds)
{
    db::Connection c(embeddedParams(upgradedCopy(QStringLiteral("settled_kinds"))));
    // Makes two spellings of a body comparable: the stored source may begin with AS where the
    // generated one does not, and line breaks, spacing and case carry no meaning here.
    const auto words = [](QString source) {
        source = source.trimmed();
        if (source.startsWith(QLatin1String("AS"), Qt::CaseInsensitive))
            source = source.mid(2);
        return source.simplified().toUpper();
    };
    // Inserting a settlement line applies its NEW row; deleting one applies the OLD row in
    // reverse, so that the document returns to its former balance.
    const struct {
        const char* trigger;
        core::SettleSide side;
        const char* row;
        bool reverse;
    } triggers[] = {{"PAY_SUB_TRGINS1", core::SettleSide::Payment, "NEW", false},
                    {"PAY_SUB_TRGDEL1", core::SettleSide::Payment, "OLD", true},
                    {"REC_SUB_TRGINS1", core::SettleSide::Receipt, "NEW", false},
                    {"REC_SUB_TRGDEL1", core::SettleSide::Receipt, "OLD", true}};
    // Called before and after the older triggers are put in place. A trigger that is missing gives
    // an empty source, which does not match a generated body.
    const auto expectTheList = [&] {
        for (const auto& t : triggers) {
            const QString stored =
                c.scalar(QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"),
                         {QString::fromLatin1(t.trigger)})
                    .toString();
            EXPECT_EQ(words(stored), words(core::settlementTriggerBody(t.side, t.row, t.reverse))) << t.trigger;
        }
    };
    expectTheList();

    // Triggers made before the cost documents and the allowances were settled kinds.
    const core::TablePresent older = [](const QString& table) {
        return table != QLatin1String("PURCHASECOST_MASTER") && table != QLatin1String("CUSTSALEDIS_MASTER");
    };
    // Builds the older triggers with the same generator, told that two tables are absent, so their
    // text differs from the present one just in the kinds left out. Replacing them changes the
    // schema, and the upgrade below therefore does not stop at the stamp.
    for (const core::SettleSide side : {core::SettleSide::Payment, core::SettleSide::Receipt})
        for (const core::SettlementTrigger& t : core::settlementTriggers(side, older))
            c.exec(QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE %3 POSITION 0\n%4")
                       .arg(t.name, t.table, t.event, t.body));
    const core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    expectTheList();
}

TEST(UpgradeRun, AFailingStatementIsReportedAndTheConnectGoesOn)
{
    const QString path = freshDatabase(QStringLiteral("failing"));
    {
        // An index of the name a new table's index will take makes that statement fail.
        db::Connection setup(embeddedParams(path));
        // Index names are shared by the whole database, not by table, so the upgrade's own CREATE
        // INDEX for STK_MEMO is refused. The connection ends with this block, before the one under
        // test opens.
        setup.exec(QStringLiteral("CREATE INDEX IX_STK_MEMO_0 ON PARAM_DEFINE (PARAM_ID)"));
    }
    db::Connection c(embeddedParams(path));
    core::UpgradeResult result;
    QString setting;
    // Runs the upgrade where a program does, as part of opening the connection. Reading a setting
    // right after it shows that a failed run leaves the connection fit for use and does not make
    // open() fail.
    c.setAfterConnect([&](db::Connection& self) {
        result = core::upgradeDatabase(self, localOptions());
        // Stands for the data module's settings load, which follows the upgrade whatever its outcome.
        setting = self.scalar(QStringLiteral("SELECT PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = 'main_departid'"))
                      .toString();
    });
    c.open();
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.failedStatement.startsWith("CREATE INDEX IX_STK_MEMO_0 ON STK_MEMO"))
        << result.failedStatement.toStdString();
    EXPECT_FALSE(result.serverMessage.isEmpty());
    EXPECT_EQ(setting, "001");
    // The table was made before its index was refused, and it stays. That matters for the next
    // run, which treats the index as belonging to the making of the table.
    EXPECT_TRUE(core::searchTable(c, "STK_MEMO"));
    EXPECT_FALSE(core::searchTable(c, "CUSTOMER_FREI")); // the steps after the failure did not run
    EXPECT_EQ(row(c, "SELECT COUNT(*) FROM SYS_MENU WHERE ITEM_NO BETWEEN 129 AND 153"), "0");

    // What the stopped run made is this program's: an older one leaves it alone.
    EXPECT_TRUE(core::upgradeDatabase(c, localOptions(QString(), QStringLiteral("0.9.0.0"))).programOutdated);

    // The next connect goes on from there; the failed index of the existing table is not retried.
    const core::UpgradeResult next = core::upgradeDatabase(c, localOptions());
    // Finding STK_MEMO in place, this run skips its creation and the index that goes with it, and
    // so gets past the point of failure to the steps after it.
    EXPECT_FALSE(next.failed()) << next.serverMessage.toStdString();
    EXPECT_TRUE(core::searchTable(c, "CUSTOMER_FREI"));
    // The index that caused the failure is still the one on PARAM_DEFINE: the upgrade neither
    // dropped it nor made it again on its own table.
    EXPECT_EQ(row(c, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_STK_MEMO_0'"),
              "PARAM_DEFINE");
    // Only the run that completed marks the database as up to date.
    EXPECT_FALSE(next.upToDate);
    EXPECT_TRUE(core::upgradeDatabase(c, localOptions()).upToDate);
}

TEST(UpgradeRun, AFirstRunCommitsItsStructureChangesTogether)
{
    // Uses the figures stored with the template, since a copy is already upgraded and would show
    // no structure changes to count.
    const Upgraded& t = upgradedTemplate();
    ASSERT_FALSE(t.first.failed()) << t.first.serverMessage.toStdString();
    // A commit per change would make as many transactions as changes; the sort indexes keep one per table.
    EXPECT_LT(t.transactions * 5, t.first.ddlStatements) << t.transactions << " transactions";
}

} // namespace
