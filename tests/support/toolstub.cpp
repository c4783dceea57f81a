// Stand-in for an outside tool in tests: registers the window class "TForm" + its capitalised file
// name, logs each start's arguments and each request to "<name>.log" beside itself, and closes on
// request. It ends on its own after a minute so a failed test leaves nothing running.
#include "platform/os/WindowClass.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWidget>

namespace {
void log(const QByteArray& line)
{
    QFile f(QCoreApplication::applicationDirPath() + '/' +
            QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".log"));
    if (f.open(QIODevice::Append))
        f.write(line + '\n');
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString className = QStringLiteral("TForm") + base.left(1).toUpper() + base.mid(1);

    QJsonArray args;
    for (const QString& a : QCoreApplication::arguments().mid(1))
        args.append(a);
    log(QJsonDocument(args).toJson(QJsonDocument::Compact));

    QWidget window;
    window.setWindowTitle(className);
    window.show();
    os::WindowClassServer server(className, &window);
    if (!server.isListening())
        return 3;
    server.setRaiseHandler([&] {
        log("raise");
        window.showNormal();
        window.raise();
    });
    server.setCloseHandler([&] {
        log("close");
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return true;
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
