#pragma once

#include "platform/Errors.h"

#include <QString>
#include <optional>

namespace os {

/// A run-time library that could not be loaded.
class LibraryLoadError : public platform::Error {
  public:
    explicit LibraryLoadError(const QString& detail = {})
        : platform::Error(QStringLiteral("Unable to Load DLL")), m_detail(detail)
    {
    }
    /// The loader's own explanation, for logs.
    const QString& detail() const { return m_detail; }

  private:
    QString m_detail;
};

/// Maps a library name as the system writes it ("Vellumry.dll") to its file here ("libvellumry.so").
QString libraryFileName(const QString& name);

/// Loads a library from the program folder, calls its C export without arguments and unloads it,
/// also when the call throws. Returns the export's result, or nothing when the export is missing.
/// Throws LibraryLoadError when the library cannot be loaded.
std::optional<int> callLibraryExport(const QString& library, const QString& exportName);

} // namespace os
