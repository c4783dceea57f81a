/*
 * Gives the tools their shared start-up: an opened database connection, a window class server that
 * answers raise and close requests, and the paths of the files used for handing over data. The
 * handlers act on whatever windows the application has at the time of the request, so a tool can
 * register before it creates one.
 */
#include "tools/ToolSupport.h"

#include "core/ConnectionConfig.h"
#include "platform/db/Connection.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"

#include <QApplication>
#include <QWidget>

namespace tools {

std::unique_ptr<db::Connection> openDatabase()
{
    db::configureClient(os::programDir());
    auto connection = std::make_unique<db::Connection>(core::connectionParams(os::programDir()));
    connection->open();
    return connection;
}

namespace {
QWidget* frontWindow()
{
    // A modal window comes first because it blocks input to the others. While another program has
    // the focus there is no active window, and the first visible one is taken.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* w : all)
        if (w->isVisible())
            return w;
    return nullptr;
}
} // namespace

std::unique_ptr<os::WindowClassServer> registerTool(const QString& className)
{
    auto server = std::make_unique<os::WindowClassServer>(className, nullptr);
    if (!server->isListening())
        return nullptr;
    server->setRaiseHandler([] {
        if (QWidget* w = frontWindow()) {
            os::showUnminimised(*w);
            w->raise();
            w->activateWindow();
        }
    });
    server->setCloseHandler([] {
        // The front window first: a modal preview ends its own loop before the tool's main window goes.
        while (QWidget* w = QApplication::activeModalWidget())
            if (!w->close())
                return false;
        // A window that refuses to close stops the request with false, but those closed before it
        // stay closed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->close())
                return false;
        QApplication::quit();
        return true;
    });
    return server;
}

QString exchangeFile()
{
    return os::programPath(QStringLiteral("temppdt.dat"));
}

QString importFinishedMarker()
{
    return os::programPath(QStringLiteral("excelimportfinish.txt"));
}

} // namespace tools
