/*
 * Checks the hand-over between the program and its preview: core::writePreviewHandover stores
 * packets and settings in the program folder, and vellumry::readHandover reads them back. The
 * fixture gives its tests a scratch program folder, so they start without files from one another.
 * Further tests cover which template file is chosen, how a library that cannot be loaded is
 * reported, and which rights the database rows give a user. That last test needs a database
 * instead of a program folder and so uses no fixture.
 */
#include "PreviewFixture.h"

#include "core/report/PreviewHandover.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/os/IniFile.h"
#include "platform/os/Library.h"
#include "preview/Handover.h"
#include "support/TestDatabase.h"

#include <QFile>

using namespace previewtest;

class HandoverTest : public ProgramFolderTest {};

TEST_F(HandoverTest, WritesKeysAndPacketsAndKeepsAnEarlierThirdFile)
{
    // Two lines for each of three customers make the 6 rows expected from temp.cds below.
    const data::DataPacket rows = salesRows(2), header = headerRow();
    core::PreviewPackets packets{"3001008_0", &rows, &header, &rows};
    core::writePreviewHandover(packets, {true, false, true});
    const vellumry::Handover h = vellumry::readHandover();
    EXPECT_EQ(h.path, path("rtm/3001008_0.rtm"));
    EXPECT_EQ(h.tempfile, path("temp.cds"));
    EXPECT_EQ(h.tempfile2, path("temp2.cds"));
    EXPECT_EQ(h.tempfile3, path("temp3.cds"));
    EXPECT_TRUE(h.showPrintDialog);
    EXPECT_TRUE(h.canPrint);
    EXPECT_FALSE(h.canExport);
    EXPECT_TRUE(h.canEdit);
    EXPECT_EQ(data::DataPacket::loadFromFile(h.tempfile).rowCount(), 6);
    EXPECT_EQ(data::DataPacket::loadFromFile(h.tempfile2).value(0, 0).toString(), "晨光實業有限公司");

    // A report without a third set leaves the key alone, a variant that has none clears it.
    core::writePreviewHandover({"1001001", &rows, &header}, {});
    EXPECT_EQ(vellumry::readHandover().tempfile3, path("temp3.cds"));
    // The last value, true, is what sets this call apart from the one above, which has no third
    // packet either.
    core::writePreviewHandover({"3001008_1", &rows, &header, nullptr, true}, {});
    EXPECT_EQ(vellumry::readHandover().tempfile3, "");
    EXPECT_FALSE(vellumry::readHandover().canPrint);

    // The template name becomes a path: nothing that leaves rtm/ gets through.
    for (const char* bad : {"../evil", "a/b", "", "1001001.rtm"})
        EXPECT_THROW(core::writePreviewHandover({bad, &rows, &header}, {}), platform::Error) << bad;
}

TEST_F(HandoverTest, PrintDialogFlagAndMissingRights)
{
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"True", true}, {"tRUE", true}, {"False", false}, {"0", false}, {"yes", false}};
    for (const Case& c : cases) {
        // Written straight to the file so the loop can try spellings: letter case does not matter,
        // but of these words "true" alone turns the flag on.
        os::IniFile(path("rpttemp.ini")).writeString("rpttemp", "ShowPrintDialog", c.value);
        EXPECT_EQ(vellumry::readHandover().showPrintDialog, c.on) << c.value;
    }
    const vellumry::Handover h = vellumry::readHandover();
    EXPECT_FALSE(h.canPrint || h.canExport || h.canEdit); // keys nobody wrote grant nothing
    EXPECT_FALSE(h.openExported);                         // exports open only when asked
}

TEST_F(HandoverTest, ModifiedCopyWinsByFileNameOnly)
{
    writeFile("rtm/1001001.rtm", salesTemplate());
    EXPECT_EQ(vellumry::resolveTemplatePath(path("rtm/1001001.rtm")), path("rtm/1001001.rtm"));
    writeFile("rtm/modify/1001001.rtm", salesTemplate());
    EXPECT_EQ(vellumry::resolveTemplatePath(path("rtm/1001001.rtm")), path("rtm/modify/1001001.rtm"));
    // The folder asked for does not count once rtm/modify holds a file of that name. Without such
    // a copy the path comes back unchanged, even if no file is there.
    EXPECT_EQ(vellumry::resolveTemplatePath("/elsewhere/1001001.rtm"), path("rtm/modify/1001001.rtm"));
    EXPECT_EQ(vellumry::resolveTemplatePath("C:\\Tallyvo\\rtm\\1001001.rtm"), path("rtm/modify/1001001.rtm"));
    EXPECT_EQ(vellumry::resolveTemplatePath("/elsewhere/1001002.rtm"), "/elsewhere/1001002.rtm");
    EXPECT_EQ(vellumry::resolveTemplatePath(""), "");
}

TEST_F(HandoverTest, MissingLibraryIsUnableToLoadDll)
{
    // This removes the link made by SetUp, not the library itself. It has to go before the
    // writeFile below, which would otherwise write through the link into the built library.
    QFile::remove(path("libvellumry.so"));
    try {
        core::showPreview();
        // Without this, a showPreview that returned normally would let the test pass.
        ADD_FAILURE();
    } catch (const os::LibraryLoadError& e) {
        EXPECT_EQ(e.message(), "Unable to Load DLL");
    }
    // A file that is no library fails the same way.
    writeFile("libvellumry.so", "not a library");
    EXPECT_THROW(core::showPreview(), os::LibraryLoadError);
}

TEST(ReportRights, AdministratorHoldsAllOthersWhatTheirRoleGrants)
{
    db::Connection conn(testsupport::embeddedParams(testsupport::freshDatabase("report_rights")));
    // Rows the database may already hold for CLERK go first, so the single row inserted next
    // decides the outcome.
    conn.exec("DELETE FROM ORG_POWER_REPORT WHERE ORG_ID = 'CLERK'");
    conn.exec("INSERT INTO ORG_POWER_REPORT (ORG_ID, ITEM_NO, S_PREVIEW, S_PRINT, S_EXPORT, S_EDIT) "
              "VALUES ('CLERK', 1001001, 1, 1, 0, 1)");
    struct Case {
        const char* user;
        const char* role;
        const char* item;
        bool print, exportFile, edit;
    } cases[] = {
        {"CLERK1", "CLERK", "1001001", true, false, true},
        {"CLERK1", "CLERK", "1001002", false, false, false}, // no row for the report: nothing
        {"sa", "", "1001002", true, true, true},             // the administrator needs no row
    };
    for (const Case& c : cases) {
        const core::ReportRights r = core::reportRights(conn, c.user, c.role, c.item);
        EXPECT_EQ(r.print, c.print) << c.user << ' ' << c.item;
        EXPECT_EQ(r.exportFile, c.exportFile) << c.user << ' ' << c.item;
        EXPECT_EQ(r.edit, c.edit) << c.user << ' ' << c.item;
    }
}
