#include "platform/os/Archive.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <sodium.h>

namespace os {

namespace {

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;

ReadArchive openArchive(const QString& path)
{
    ReadArchive a(archive_read_new(), &archive_read_free);
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK)
        throw platform::Error(QStringLiteral("Cannot open archive ") + path + QStringLiteral(": ") +
                              QString::fromUtf8(archive_error_string(a.get())));
    return a;
}

QString entryName(archive_entry* e)
{
    const char* utf8 = archive_entry_pathname_utf8(e);
    return utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(e));
}

bool unsafe(const QString& name)
{
    const QString n = QString(name).replace('\\', '/');
    if (n.startsWith('/') || (n.size() > 1 && n[1] == ':'))
        return true;
    return n.split('/').contains(QStringLiteral(".."));
}

/// The first symbolic link met walking from the destination down to the entry's path, if any:
/// writing through it would land outside the destination.
QString linkOnTheWay(const QString& destination, const QString& name)
{
    QString path = destination;
    for (const QString& part : name.split('/', Qt::SkipEmptyParts)) {
        path += '/' + part;
        const QFileInfo info(path);
        if (info.isSymLink())
            return path;
        if (!info.exists())
            break;
    }
    return {};
}

void refuseLinkOnTheWay(const QString& destination, const QString& name)
{
    if (const QString link = linkOnTheWay(destination, name); !link.isEmpty())
        throw platform::Error(QStringLiteral("Refusing to unpack through the symbolic link ") + link);
}

} // namespace

QStringList extractArchive(const QString& archivePath, const QString& destination)
{
    // First pass: refuse the whole archive before anything lands on disk.
    {
        ReadArchive a = openArchive(archivePath);
        archive_entry* e = nullptr;
        while (archive_read_next_header(a.get(), &e) == ARCHIVE_OK) {
            if (unsafe(entryName(e)))
                throw platform::Error(QStringLiteral("Unsafe path in archive: ") + entryName(e));
            refuseLinkOnTheWay(destination, entryName(e).replace('\\', '/'));
            archive_read_data_skip(a.get());
        }
    }
    QStringList written;
    ReadArchive a = openArchive(archivePath);
    archive_entry* e = nullptr;
    int rc = 0;
    while ((rc = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        const QString name = entryName(e).replace('\\', '/');
        const QString target = QDir(destination).filePath(name);
        refuseLinkOnTheWay(destination, name); // again: one may have been made since the first pass
        if (archive_entry_filetype(e) == AE_IFDIR) {
            QDir().mkpath(target);
            continue;
        }
        if (archive_entry_filetype(e) != AE_IFREG)
            continue; // links and devices have no place in an update
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw platform::Error(QStringLiteral("Cannot create file ") + target);
        char buf[64 * 1024];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a.get(), buf, sizeof buf)) > 0)
            out.write(buf, n);
        if (n < 0)
            throw platform::Error(QStringLiteral("Damaged archive ") + archivePath + QStringLiteral(": ") +
                                  QString::fromUtf8(archive_error_string(a.get())));
        written << name;
    }
    if (rc != ARCHIVE_EOF)
        throw platform::Error(QStringLiteral("Damaged archive ") + archivePath);
    return written;
}

namespace {
bool hashFile(const QString& path, crypto_sign_state& state)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    crypto_sign_init(&state);
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(64 * 1024);
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()), quint64(chunk.size()));
    }
    return true;
}
} // namespace

bool verifyFileSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey)
{
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    crypto_sign_state state;
    if (!hashFile(path, state))
        return false;
    return crypto_sign_final_verify(&state, reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QByteArray signFile(const QString& path, const QByteArray& secretKey)
{
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    crypto_sign_state state;
    if (!hashFile(path, state))
        return {};
    QByteArray sig(crypto_sign_BYTES, '\0');
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return sig;
}

} // namespace os
