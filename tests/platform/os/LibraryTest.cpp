/*
 * Checks that a library is found in the program folder, called by export name and unloaded again.
 * The fixture copies a test library there and has its loads and unloads logged, so the tests can
 * follow its lifetime from outside.
 */
#include "platform/os/Library.h"
#include "platform/os/Files.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dispatcher.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(Library, FileNames)
{
    // The folder and extension go, the name is lowercased, and lib and .so are put around it. A
    // name already in that form stays as it is.
    EXPECT_EQ(os::libraryFileName("Vellumry.dll"), "libvellumry.so");
    EXPECT_EQ(os::libraryFileName("C:\\x\\Report.DLL"), "libreport.so");
    EXPECT_EQ(os::libraryFileName("libnosuch.so"), "libnosuch.so");
}

class LibraryCall : public ::testing::Test {
  protected:
    void SetUp() override
    {
        dir = testsupport::tempDir() + "/libs";
        QDir().mkpath(dir);
        // QFile::copy does not overwrite, so an old copy would otherwise stay in use.
        QFile::remove(dir + "/libtestexports.so");
        QFile::copy(QStringLiteral(TESTLIB_PATH), dir + "/libtestexports.so");
        log = dir + "/lifetime.log";
        QFile::remove(log);
        qputenv("TALLYVO_TESTLIB_LOG", log.toUtf8());
        os::setProgramDir(dir);
    }
    void TearDown() override { os::setProgramDir({}); }
    bool stillLoaded() const
    {
        // RTLD_NOLOAD gives a handle only if the library is already in memory, but that handle
        // counts as a reference and must be closed again.
        void* h = dlopen((dir + "/libtestexports.so").toUtf8().constData(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            dlclose(h);
        return h != nullptr;
    }
    QString dir, log;
};

TEST_F(LibraryCall, AMissingLibraryRaisesItsOwnErrorAndOneBox)
{
    testsupport::DialogScript script;
    script.expectMessage("Unable to Load DLL");
    EXPECT_THROW(os::callLibraryExport("libnosuch.so", "ShowForm"), os::LibraryLoadError);
    EXPECT_FALSE(ui::guarded([] { os::callLibraryExport("libnosuch.so", "ShowForm"); }));
    // Two calls failed but only one box appeared: the bare call just throws, and guarded is what
    // turns the error into a message.
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::Icon::Error);
}

TEST_F(LibraryCall, CallsTheExportAndUnloadsInEveryCase)
{
    testsupport::DialogScript script; // no box expected for the first two calls
    EXPECT_EQ(os::callLibraryExport("TestExports.dll", "ShowForm"), 42);
    // A missing export gives an empty result and no box, unlike a missing library.
    EXPECT_EQ(os::callLibraryExport("TestExports.dll", "NoSuchExport"), std::nullopt);
    EXPECT_EQ(script.messages().size(), 0u);

    script.expectMessage("library failed inside");
    EXPECT_EQ(os::callLibraryExport("TestExports.dll", "Throws"), -7);
    EXPECT_FALSE(stillLoaded());
    // Three calls make three pairs, so the library is also unloaded after a missing export and
    // after a failure inside it.
    EXPECT_EQ(os::readLines(log), QStringList({"load", "unload", "load", "unload", "load", "unload"}));
}

} // namespace
