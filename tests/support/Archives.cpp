/*
 * Writes a tar to disk through libarchive, each entry as a header and then, for a regular file,
 * its data.
 */
#include "support/Archives.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>

namespace testsupport {

void writeTar(const QString& path, const QList<ArchiveEntry>& entries)
{
    QFile::remove(path);
    archive* a = archive_write_new();
    // Plain ustar, with a pax extended header added just where an entry needs one, such as an
    // overlong name.
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    for (const ArchiveEntry& entry : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, entry.name.constData());
        if (entry.link.isEmpty()) {
            archive_entry_set_filetype(e, AE_IFREG);
            // Must precede the header, which records the size that bounds the data written after
            // it.
            archive_entry_set_size(e, entry.data.size());
        } else {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, entry.link.constData());
            // A link's target travels in the header, so entry.data is ignored.
            archive_entry_set_size(e, 0);
        }
        archive_entry_set_perm(e, mode_t(entry.mode));
        archive_write_header(a, e);
        if (entry.link.isEmpty())
            archive_write_data(a, entry.data.constData(), size_t(entry.data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace testsupport
