#pragma once

#include <QString>
#include <memory>

namespace db {
class Connection;
}
namespace os {
class WindowClassServer;
}

namespace tools {

/// Opens the database that the program folder's connection settings name (dbconfig.txt, else the
/// built-in list with dbdefaults.ini), as the main program does. Throws db::Error.
std::unique_ptr<db::Connection> openDatabase();

/// Registers the tool under its window class so the main program finds it: a raise request brings
/// its front window forward, a close request closes its windows. Null when the tool already runs
/// in this installation; the caller then ends, as one copy of each tool is enough.
std::unique_ptr<os::WindowClassServer> registerTool(const QString& className);

/// The program folder's exchange file "temppdt.dat" and the spreadsheet tool's end marker.
QString exchangeFile();
QString importFinishedMarker();

} // namespace tools
