#include "platform/db/Connection.h"
#include "platform/ui/Dispatcher.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv); // exceptions leaving event handlers reach the error box, as in the program
    // The embedded engine gets its own configuration and lock files in the run's scratch folder,
    // away from those of the machine's Firebird server; scripts/test.sh shares one lock folder
    // between the test programs and its private server.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(testsupport::tempDir() + QStringLiteral("/lock")));
    db::configureClient(testsupport::tempDir());
    return RUN_ALL_TESTS();
}
