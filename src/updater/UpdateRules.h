#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace platform {
class Error;
}

namespace updater {

using Version = std::array<int, 4>;

/// A version text of up to four dot-separated numbers ("3.1.10.0"); missing numbers count as 0.
std::optional<Version> parseVersion(const QString& text);

/// The version in the line the main program writes to "version.info" at log-in (" Ver 3.1.9.0").
std::optional<Version> versionFromInfo(const QString& line);

/// The version as "a.b.c.d".
QString versionText(const Version& version);

/// True when candidate is a later version than current, number by number; an unreadable text is
/// never later.
bool isNewer(const QString& candidate, const QString& current);

/// What the update server answers to a version request.
struct VersionAnswer {
    QString fileNumber;
    QString newestVersion;
    QByteArray signature; ///< detached signature of the archive, empty when the answer has none
};

/// Reads the answer by position: the root's first child holds the file number (1st child), the
/// newest version (3rd) and, when present, the archive's signature in base64 (4th). Element names
/// are not read. Throws platform::Error when the positions are missing or empty.
VersionAnswer readVersionAnswer(const QByteArray& xml);

/// The version request: host + "/tallyvo/index.php?version=" + version + "&&drti=" + hhmmsszzz.
QString versionRequestUrl(const QString& host, const Version& current, const QTime& now);

/// The archive request; the file number comes from the server and is percent-encoded.
QString downloadUrl(const QString& host, const QString& fileNumber, const QDateTime& now);

/// What the user is told when the downloaded update to `version` does not prove to come from the maker.
QString signatureRefusal(const QString& version);

/// What the user is told when the update to `version` could not be unpacked or installed (the
/// downloaded file is deleted then): the reason in the program's words, naming the update by its
/// version, never a path or the unpacker's own text.
QString unpackRefusal(const platform::Error& error, const QString& version);

} // namespace updater
