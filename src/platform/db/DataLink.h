#pragma once

#include <QMap>
#include <QString>

namespace db {

/// A data-link file (".udl"): UTF-16 text with an "[oledb]" section whose one initialisation line
/// names the provider and its properties ("Provider=...;Data Source=...;...").
struct DataLink {
    QMap<QString, QString> properties; ///< keys in lower case, values as written (quotes removed)

    /// Reads the file; throws platform::Error when it cannot be read or holds no initialisation line.
    static DataLink read(const QString& path);
    /// Parses an initialisation line.
    static DataLink parse(const QString& initString);

    QString value(const QString& key) const { return properties.value(key.toLower()); }

    /// The ODBC connection string that reaches the same database: a link through the ODBC provider
    /// keeps its own ODBC string (its "Extended Properties"); any other names a Microsoft SQL Server,
    /// reached through FreeTDS. The user and password of the link are added either way.
    QString odbcConnectionString() const;
};

} // namespace db
