/*
 * Turns a Windows-style library name into a file of the program folder, loads it for a single call
 * of one export and unloads it again.
 */
#include "platform/os/Library.h"

#include "platform/os/ProgramFolder.h"

#include <QFileInfo>
#include <QLibrary>

namespace os {

QString libraryFileName(const QString& name)
{
    QString n = name;
    n.replace('\\', '/');
    n = n.mid(n.lastIndexOf('/') + 1).toLower();
    if (n.endsWith(QLatin1String(".dll")))
        n.chop(4);
    // A name that already ends in .so is taken as it is, without adding the "lib" prefix.
    if (n.endsWith(QLatin1String(".so")))
        return n;
    if (!n.startsWith(QLatin1String("lib")))
        n.prepend(QLatin1String("lib"));
    return n + QLatin1String(".so");
}

std::optional<int> callLibraryExport(const QString& library, const QString& exportName)
{
    const QString path = programPath(libraryFileName(library));
    if (!QFileInfo(path).isFile())
        throw LibraryLoadError(path + QStringLiteral(": no such file"));
    QLibrary lib(path);
    if (!lib.load())
        throw LibraryLoadError(lib.errorString());
    // Unloads on each way out, after the export's result has been taken. It is declared after lib
    // and so is destroyed before it.
    struct Unload {
        QLibrary& lib;
        ~Unload() { lib.unload(); }
    } unload{lib};
    using Export = int (*)();
    // Nothing checks the signature: the export must be a C function that takes no arguments and
    // returns int.
    const auto fn = reinterpret_cast<Export>(lib.resolve(exportName.toLatin1().constData()));
    if (!fn)
        return std::nullopt;
    return fn();
}

} // namespace os
