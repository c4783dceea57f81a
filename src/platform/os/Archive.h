#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace os {

/// Unpacks an archive (RAR, zip, tar and what libarchive reads) into a folder. Entries with "..",
/// an absolute path, or a path through a symbolic link already in the folder are refused before
/// anything is written; throws platform::Error on any failure.
/// Returns the relative paths written.
QStringList extractArchive(const QString& archivePath, const QString& destination);

/// Checks an Ed25519 (pre-hashed, streaming) signature of a file against a 32-byte public key.
bool verifyFileSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

/// Signs a file as verifyFileSignature() expects (build tools and tests; keys never ship).
QByteArray signFile(const QString& path, const QByteArray& secretKey);

} // namespace os
