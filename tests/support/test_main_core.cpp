#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // The embedded engine gets its own configuration and lock files in the run's scratch folder.
    testsupport::configureEngine();
    return RUN_ALL_TESTS();
}
