#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace testsupport {

/// One entry of a test archive: a file with its data, or a symbolic link when link is set.
struct ArchiveEntry {
    ArchiveEntry(QByteArray name, QByteArray data, QByteArray link = {}, int mode = 0644)
        : name(std::move(name)), data(std::move(data)), link(std::move(link)), mode(mode)
    {
    }
    QByteArray name;
    QByteArray data;
    QByteArray link;
    int mode;
};

/// Writes a tar file with the entries in order.
void writeTar(const QString& path, const QList<ArchiveEntry>& entries);

} // namespace testsupport
