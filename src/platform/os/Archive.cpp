/*
 * Reads, unpacks and installs archives through libarchive, and signs and checks files with
 * libsodium. Unpacking reads the archive twice: once to examine every entry, once to write.
 * Installing unpacks into a staging folder first, then renames the files into place and keeps what
 * they replace until the end, so that a failed move can be undone. The list of relative paths that
 * unpacking returns drives the install. Archive failures are thrown as ArchiveError, while the
 * signature functions report theirs through the return value.
 */
#include "platform/os/Archive.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <memory>
#include <sodium.h>
#include <vector>

namespace os {

namespace {

using Reason = ArchiveError::Reason;
using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;

ReadArchive openArchive(const QString& path)
{
    // The handle is owned from the start, so the throw below frees it, but only after the error
    // text has been copied out of it.
    ReadArchive a(archive_read_new(), &archive_read_free);
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK)
        throw ArchiveError(Reason::Damaged, QStringLiteral("Cannot open archive ") + path + QStringLiteral(": ") +
                                                QString::fromUtf8(archive_error_string(a.get())));
    return a;
}

QString entryName(archive_entry* e)
{
    // libarchive gives no UTF-8 name when it cannot convert the stored one; the raw name is then
    // read in the local encoding.
    const char* utf8 = archive_entry_pathname_utf8(e);
    return utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(e));
}

bool unsafe(const QString& name)
{
    // Backslashes count as separators, so "a\..\b" is refused like "a/../b". Only a whole ".."
    // part matters: "a..b" passes. A colon in second place marks a drive, as in "C:x".
    const QString n = QString(name).replace('\\', '/');
    if (n.startsWith('/') || (n.size() > 1 && n[1] == ':'))
        return true;
    return n.split('/').contains(QStringLiteral(".."));
}

QString linkText(const char* utf8, const char* local)
{
    return utf8 ? QString::fromUtf8(utf8) : local ? QString::fromLocal8Bit(local) : QString();
}

/// A link whose target resolves outside the unpack folder. Symbolic targets are read relative to the
/// entry's own folder, hard-link targets are archive paths.
bool linkLeaves(const QString& name, archive_entry* e)
{
    // Hard links are tested first because their target is a path from the archive's root, to be
    // judged like an entry name and not relative to the entry's folder.
    if (archive_entry_hardlink(e))
        return unsafe(linkText(archive_entry_hardlink_utf8(e), archive_entry_hardlink(e)));
    if (archive_entry_filetype(e) != AE_IFLNK)
        return false;
    const QString target = linkText(archive_entry_symlink_utf8(e), archive_entry_symlink(e)).replace('\\', '/');
    if (target.startsWith('/') || (target.size() > 1 && target[1] == ':'))
        return true;
    // Holds the folder the link sits in, as parts below the unpack folder; the target is then
    // walked from there. For the entry "a/b/link" it starts as a, b: the target "../../x" empties
    // it and ends at x, still inside, while "../../../x" finds nothing left to remove and leaves.
    QStringList at = QString(name).replace('\\', '/').split('/', Qt::SkipEmptyParts);
    if (!at.isEmpty())
        at.removeLast();
    for (const QString& part : target.split('/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            if (at.isEmpty())
                return true;
            at.removeLast();
        } else if (part != QLatin1String(".")) {
            at << part;
        }
    }
    return false;
}

/// The first symbolic link met walking from the destination down to the entry's path, if any:
/// writing through it would land outside the destination.
QString linkOnTheWay(const QString& destination, const QString& name)
{
    // The walk tests only what lies below the destination; the destination itself may be a link.
    QString path = destination;
    for (const QString& part : name.split('/', Qt::SkipEmptyParts)) {
        path += '/' + part;
        const QFileInfo info(path);
        // Asked before exists(), which follows links and would report a dangling one as absent.
        if (info.isSymLink())
            return path;
        // Nothing can exist below a missing part, so the rest needs no look.
        if (!info.exists())
            break;
    }
    return {};
}

void refuseLinkOnTheWay(const QString& destination, const QString& name)
{
    if (const QString link = linkOnTheWay(destination, name); !link.isEmpty())
        throw ArchiveError(Reason::UnsafeEntry, QStringLiteral("Refusing to unpack through the symbolic link ") + link);
}

void checkGoingOn(const UnpackProceed& proceed, const QString& archivePath)
{
    // An empty function counts as consent.
    if (proceed && !proceed())
        throw ArchiveError(Reason::Stopped, QStringLiteral("Unpacking stopped: ") + archivePath);
}

/// The entry's execute bits survive; everything else gets the usual read-write file permissions.
void applyMode(QFile& out, archive_entry* e)
{
    // Only the three execute bits are read: 0755 adds execute for owner, group and others, 0644
    // adds none, and the archive's write bits for group and others are dropped.
    const mode_t mode = archive_entry_perm(e);
    QFile::Permissions p =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    if (mode & 0100)
        p |= QFile::ExeOwner | QFile::ExeUser;
    if (mode & 0010)
        p |= QFile::ExeGroup;
    if (mode & 0001)
        p |= QFile::ExeOther;
    out.setPermissions(p);
}

} // namespace

// Reads the archive once, in its own order. Results are keyed by the caller's spelling from names,
// not the archive's, so a lookup with the requested name works whatever the case. When several
// entries match one name, the last one stays.
QHash<QString, QByteArray> readArchiveMembers(const QString& archivePath, const QStringList& names, qint64 limitBytes)
{
    ReadArchive a = openArchive(archivePath);
    QHash<QString, QByteArray> out;
    qint64 total = 0;
    archive_entry* e = nullptr;
    int r = ARCHIVE_OK;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        const QString name = entryName(e);
        auto wanted = std::find_if(names.begin(), names.end(),
                                   [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
        if (wanted == names.end() || archive_entry_filetype(e) != AE_IFREG)
            continue;
        QByteArray data;
        char buffer[64 * 1024];
        la_ssize_t got = 0;
        while ((got = archive_read_data(a.get(), buffer, sizeof buffer)) > 0) {
            // The sum runs over all matching members, repeated ones included, and is tested before
            // the block is appended, so memory use stays near the limit whatever sizes the headers
            // claim.
            total += got;
            if (total > limitBytes)
                throw ArchiveError(Reason::TooLarge, QStringLiteral("Archive members too large: ") + archivePath);
            data.append(buffer, got);
        }
        if (got < 0)
            throw ArchiveError(Reason::Damaged, QStringLiteral("Cannot read archive ") + archivePath +
                                                    QStringLiteral(": ") +
                                                    QString::fromUtf8(archive_error_string(a.get())));
        out.insert(*wanted, data);
    }
    // The loop ends on any result but ARCHIVE_OK; only a proper end of the archive lets the result
    // through.
    if (r != ARCHIVE_EOF)
        throw ArchiveError(Reason::Damaged, QStringLiteral("Cannot read archive ") + archivePath +
                                                QStringLiteral(": ") +
                                                QString::fromUtf8(archive_error_string(a.get())));
    return out;
}

QStringList extractArchive(const QString& archivePath, const QString& destination, const UnpackProceed& proceed)
{
    // First pass: refuse the whole archive before anything lands on disk.
    {
        ReadArchive a = openArchive(archivePath);
        archive_entry* e = nullptr;
        int rc = 0;
        while ((rc = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
            if (unsafe(entryName(e)) || linkLeaves(entryName(e), e))
                throw ArchiveError(Reason::UnsafeEntry, QStringLiteral("Unsafe path in archive: ") + entryName(e));
            // The name is cleaned exactly as in the second pass, so both passes examine the same
            // path on disk.
            refuseLinkOnTheWay(destination, QDir::cleanPath(entryName(e).replace('\\', '/')));
            archive_read_data_skip(a.get());
            checkGoingOn(proceed, archivePath);
        }
        if (rc != ARCHIVE_EOF)
            throw ArchiveError(Reason::Damaged, QStringLiteral("Damaged archive ") + archivePath +
                                                    QStringLiteral(": ") +
                                                    QString::fromUtf8(archive_error_string(a.get())));
    }
    // Holds cleaned paths with forward slashes. The hard-link lookup below and the splitting in
    // installArchive both depend on that form.
    QStringList written;
    // Reading only goes forward, so the second pass needs a newly opened archive.
    ReadArchive a = openArchive(archivePath);
    archive_entry* e = nullptr;
    int rc = 0;
    while ((rc = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        const QString name = QDir::cleanPath(entryName(e).replace('\\', '/'));
        const QString target = QDir(destination).filePath(name);
        refuseLinkOnTheWay(destination, name); // again: one may have been made since the first pass
        if (archive_entry_filetype(e) == AE_IFDIR) {
            QDir().mkpath(target);
            // Folders are created but not listed, so an empty folder in the archive does not reach
            // the destination of installArchive.
            continue;
        }
        if (const char* hard = archive_entry_hardlink(e)) {
            // A second name of a file already written (tar stores no data for it): copy that file.
            const QString first = QDir::cleanPath(linkText(archive_entry_hardlink_utf8(e), hard).replace('\\', '/'));
            // The target must have been written earlier in this pass. A link to a skipped or later
            // entry is left out without an error.
            if (!written.contains(first))
                continue;
            QDir().mkpath(QFileInfo(target).absolutePath());
            // QFile::copy refuses to overwrite, so a file already there has to go first.
            QFile::remove(target);
            if (!QFile::copy(QDir(destination).filePath(first), target))
                throw ArchiveError(Reason::CannotWrite, QStringLiteral("Cannot create file ") + target);
            if (!written.contains(name))
                written << name;
            continue;
        }
        if (archive_entry_filetype(e) != AE_IFREG)
            continue; // symbolic links and devices have no place in an update
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw ArchiveError(Reason::CannotWrite, QStringLiteral("Cannot create file ") + target);
        char buf[64 * 1024];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a.get(), buf, sizeof buf)) > 0) {
            if (out.write(buf, n) != n)
                throw ArchiveError(Reason::CannotWrite, QStringLiteral("Cannot write file ") + target);
            // Asked after each block of up to 64 KB, so a large file can be stopped midway; what
            // was written until then stays in the destination.
            checkGoingOn(proceed, archivePath);
        }
        if (n < 0)
            throw ArchiveError(Reason::Damaged, QStringLiteral("Damaged archive ") + archivePath +
                                                    QStringLiteral(": ") +
                                                    QString::fromUtf8(archive_error_string(a.get())));
        applyMode(out, e);
        if (!written.contains(name))
            written << name; // a later copy of the same name replaced the first
    }
    if (rc != ARCHIVE_EOF)
        throw ArchiveError(Reason::Damaged, QStringLiteral("Damaged archive ") + archivePath);
    return written;
}

namespace {

std::filesystem::path fsPath(const QString& path)
{
    // Uses the same byte encoding for names as QFile, so both address the same file.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A plain rename, with no fallback to copying: it fails between file systems, which is why staging
// has to share one with the destination.
bool moveEntry(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    return !ec;
}

/// Something at the path, a dangling link included.
bool occupied(const QString& path)
{
    const QFileInfo fi(path);
    // exists() alone follows links and would miss a dangling one.
    return fi.exists() || fi.isSymLink();
}

} // namespace

QStringList installArchive(const QString& archivePath, const QString& destination, const QString& stagingParent,
                           const UnpackProceed& proceed)
{
    if (!QDir().mkpath(stagingParent))
        throw ArchiveError(Reason::CannotWrite, QStringLiteral("Cannot create ") + stagingParent);
    // Removed with all its content when the function returns or throws, including the replaced
    // files set aside in it.
    QTemporaryDir staging(stagingParent + QStringLiteral("/unpack-XXXXXX"));
    if (!staging.isValid())
        throw ArchiveError(Reason::CannotWrite, QStringLiteral("Cannot create a folder in ") + stagingParent);
    const QString unpacked = staging.filePath(QStringLiteral("files"));
    const QString previous = staging.filePath(QStringLiteral("previous"));
    // Touches only the staging folder, so an exception from here needs no undoing.
    QStringList files = extractArchive(archivePath, unpacked, proceed);

    // Every file must find a plain folder in the destination before the first one moves: a folder
    // link there would carry it somewhere else, out of the destination as much as a ".." would.
    QStringList newFolders;
    for (const QString& rel : files) {
        const QStringList parts = rel.split('/');
        QString at = destination;
        // Stops before the last part, the file itself: for "a/b/c.txt" it looks at a and a/b.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            at += '/' + parts[i];
            const QFileInfo fi(at);
            if (fi.isSymLink())
                throw ArchiveError(Reason::UnsafeEntry, QStringLiteral("Cannot install ") + rel +
                                                            QStringLiteral(" through the symbolic link ") + at);
            if (fi.exists() && !fi.isDir())
                throw ArchiveError(Reason::CannotWrite, QStringLiteral("Cannot install ") + rel + QStringLiteral(": ") +
                                                            at + QStringLiteral(" is not a folder"));
            // Parents are added before their children, and each folder once, because mkdir below
            // makes a single level and fails on an existing folder.
            if (!fi.exists() && !newFolders.contains(at))
                newFolders << at;
        }
        const QFileInfo target(destination + '/' + rel);
        // A link to a folder is let through here: the rename later sets aside the link itself, not
        // the folder it points to.
        if (target.isDir() && !target.isSymLink())
            throw ArchiveError(Reason::CannotWrite,
                               QStringLiteral("Cannot install ") + rel + QStringLiteral(": a folder is in the way"));
    }

    struct Moved {
        QString rel;
        bool replaced;
    };
    std::vector<Moved> moved;
    QStringList made;
    // Works backwards: the new files go and the old ones return, then the created folders are
    // removed, children before parents. The files must go first because rmdir removes only empty
    // folders.
    const auto undo = [&] {
        for (auto m = moved.rbegin(); m != moved.rend(); ++m) {
            QFile::remove(destination + '/' + m->rel);
            if (m->replaced)
                moveEntry(previous + '/' + m->rel, destination + '/' + m->rel);
        }
        for (auto d = made.crbegin(); d != made.crend(); ++d)
            QDir().rmdir(*d);
    };
    // Never returns, so the code after a call can rely on the step having succeeded.
    const auto fail = [&](const QString& why) {
        undo();
        throw ArchiveError(Reason::CannotWrite, why);
    };
    for (const QString& folder : std::as_const(newFolders)) {
        if (!QDir().mkdir(folder))
            fail(QStringLiteral("Cannot create ") + folder);
        made << folder;
    }
    for (const QString& rel : files) {
        const QString target = destination + '/' + rel;
        const bool replaced = occupied(target);
        if (replaced) {
            const QString aside = previous + '/' + rel;
            // If setting the old file aside fails, it still stands in its place, and undo has only
            // the earlier files to handle.
            if (!QDir().mkpath(QFileInfo(aside).absolutePath()) || !moveEntry(target, aside))
                fail(QStringLiteral("Cannot replace ") + target);
        }
        if (!moveEntry(unpacked + '/' + rel, target)) {
            // This file is not in moved yet, so undo would not bring its predecessor back; that
            // has to happen here, before fail.
            if (replaced)
                moveEntry(previous + '/' + rel, target);
            fail(QStringLiteral("Cannot replace ") + target);
        }
        // Recorded only once the new file is in place, since undo deletes the destination file of
        // each record.
        moved.push_back({rel, replaced});
    }
    return files;
}

// Plain Ed25519 over the whole file, so that any standard tool can make the signature.
bool verifyFileSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey)
{
    // libsodium takes bare pointers and reads fixed lengths from them, so both sizes must match
    // exactly. Here and below, false also covers a file that cannot be read, not just a signature
    // that does not match.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    // An empty file cannot be mapped, so it gets a non-null pointer with length 0; null then means
    // only that mapping failed.
    const uchar* data = size > 0 ? f.map(0, size) : reinterpret_cast<const uchar*>("");
    if (!data)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()), data,
                                       quint64(size),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

// Returns an empty array on a wrong key size or an unreadable file, so callers must test for that.
// The file is read into memory whole.
QByteArray signFile(const QString& path, const QByteArray& secretKey)
{
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = f.readAll();
    QByteArray sig(crypto_sign_BYTES, '\0');
    // The length output is left null because a detached signature always fills crypto_sign_BYTES,
    // the size verifyFileSignature demands.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(content.constData()), quint64(content.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return sig;
}

} // namespace os
