#pragma once

#include "platform/Errors.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace os {

/// Why an archive was not read, unpacked or installed. message() says it in the unpacker's words,
/// with the paths involved, for a log; a user is told the reason in the program's own words.
class ArchiveError : public platform::Error {
  public:
    enum class Reason {
        Damaged,     ///< not an archive that can be read, or cut short or corrupt
        UnsafeEntry, ///< an entry would land outside the folder, by its path or through a link there
        Stopped,     ///< the caller's proceed said no
        TooLarge,    ///< the members asked for hold more than the limit
        CannotWrite, ///< the folder refused a file, a folder or a move, or a file stands where a folder belongs
    };
    ArchiveError(Reason reason, const QString& detail) : platform::Error(detail), m_reason(reason) {}
    Reason reason() const { return m_reason; }

  private:
    Reason m_reason;
};

/// Called between blocks of an unpack; returning false stops it (the unpack then throws).
using UnpackProceed = std::function<bool()>;

/// Unpacks an archive (RAR, zip, tar and what libarchive reads) into a folder. Entries with "..",
/// an absolute path, a link that points out of the folder, or a path through a symbolic link
/// already in the folder refuse the whole archive before anything is written; other links in the
/// archive are skipped. Throws ArchiveError on any failure. Returns the relative
/// paths written.
QStringList extractArchive(const QString& archivePath, const QString& destination, const UnpackProceed& proceed = {});

/// Unpacks an archive into a fresh folder under stagingParent (same file system as destination),
/// then moves its files into destination, replacing existing ones. All or nothing: a refused or
/// damaged archive, a stop by proceed, a folder link in the destination or a failed move leaves the
/// destination as it was. Throws ArchiveError; returns the relative paths installed.
QStringList installArchive(const QString& archivePath, const QString& destination, const QString& stagingParent,
                           const UnpackProceed& proceed = {});

/// Reads the named members of an archive into memory (names as the archive spells them, compared
/// case-insensitively); members not asked for are skipped, missing ones are absent from the result.
/// Throws ArchiveError when the archive cannot be read or the members asked for hold more than
/// limitBytes together, so a small file that unpacks to gigabytes is refused.
QHash<QString, QByteArray> readArchiveMembers(const QString& archivePath, const QStringList& names,
                                              qint64 limitBytes = 256LL * 1024 * 1024);

/// Checks an Ed25519 (pre-hashed, streaming) signature of a file against a 32-byte public key.
bool verifyFileSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

/// Signs a file as verifyFileSignature() expects (build tools and tests; keys never ship).
QByteArray signFile(const QString& path, const QByteArray& secretKey);

} // namespace os
