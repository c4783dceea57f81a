#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The embedded engine gets its own configuration in the run's scratch folder.
    db::configureClient(testsupport::tempDir());
    return RUN_ALL_TESTS();
}
