#include "platform/db/Connection.h"
#include "platform/ui/Dispatcher.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv); // exceptions leaving event handlers reach the error box, as in the program
    // The embedded engine gets its own configuration and lock files in the run's scratch folder.
    testsupport::configureEngine();
    return RUN_ALL_TESTS();
}
