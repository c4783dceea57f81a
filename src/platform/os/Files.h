#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace os {

/// The lines of a UTF-8 text file; a BOM and CR/LF line ends are tolerated. Missing file: empty.
QStringList readLines(const QString& path);

/// Writes a whole text file as UTF-8, replacing it; throws platform::Error on failure.
void writeText(const QString& path, const QString& text);

bool fileExists(const QString& path);
/// Removes a file; true when it is gone afterwards.
bool removeFile(const QString& path);
/// Copies a file over an existing one; true on success.
bool copyFileOver(const QString& from, const QString& to);

/// Creates a folder with every missing level; throws platform::Error "Cannot create " + path.
void makePath(const QString& path);

/// Waits for a file to appear, polling while the window keeps painting. Gives up after limitMs
/// (0: no limit) or when cancelled() returns true. True when the file appeared.
bool waitForFile(const QString& path, int limitMs, const std::function<bool()>& cancelled = {}, int pollMs = 200);

} // namespace os
