// A program that ends on a termination signal as Tallyvo does, for SignalsTest.
//   signalstub idle                 event loop running
//   signalstub stuck                the UI thread never returns to its loop
//   signalstub engine DB            holds a row of DB through the embedded engine, then the event loop
#include "platform/db/Connection.h"
#include "platform/os/Signals.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <thread>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    os::endOnTerminationSignals(1000);
    std::unique_ptr<db::Connection> connection;
    if (mode == QLatin1String("engine") && argc > 2) {
        db::Params params;
        params.setValue(QStringLiteral("Database"), QString::fromLocal8Bit(argv[2]));
        params.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
        connection = std::make_unique<db::Connection>(params);
        connection->startTransaction();
        connection->exec(QStringLiteral("UPDATE EMPLOYEE SET EMPLOYEE_NAME = 'held' WHERE EMPLOYEE_ID = 'SA'"));
    }
    QTimer::singleShot(0, [&] {
        std::printf("ready\n");
        std::fflush(stdout);
        if (mode == QLatin1String("stuck"))
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    return QCoreApplication::exec();
}
