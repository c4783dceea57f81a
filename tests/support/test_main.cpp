#include "platform/db/Connection.h"
#include "platform/ui/Dispatcher.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // A display named by the caller (xcb under xvfb-run, for pictures of the whole screen) is kept.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TALLYVO_TEST_SCREEN);
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv); // exceptions leaving event handlers reach the error box, as in the program
    // The embedded engine gets its own configuration and lock files in the run's scratch folder.
    testsupport::configureEngine();
    return RUN_ALL_TESTS();
}
