/*
 * Turns an OLE DB data link into an ODBC connection string. Reading decodes the file, looks for
 * the first initialisation line under its "[oledb]" heading and has it parsed into the property
 * map. That map is the only state: the connection string is built from it alone, either by passing
 * on the link's own ODBC string or by translating the server, port and catalogue for FreeTDS.
 */
#include "platform/db/DataLink.h"

#include "platform/Errors.h"
#include "platform/db/Odbc.h"

#include <QFile>
#include <QStringConverter>
#include <QStringList>

namespace db {

namespace {

QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        auto decoder =
            QStringDecoder(bytes.startsWith("\xff\xfe") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    // Without a byte-order mark: UTF-16 shows as every other byte zero, else it is 8-bit text.
    if (bytes.size() > 1 && bytes.at(1) == '\0')
        return QStringDecoder(QStringConverter::Utf16LE)(bytes);
    return QString::fromUtf8(bytes.startsWith("\xef\xbb\xbf") ? bytes.mid(3) : bytes);
}

} // namespace

DataLink DataLink::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("無法讀取資料連結檔 ") + path);
    // Splitting at the line feed leaves a carriage return on each line of a CRLF file; the trim in
    // the loop removes it.
    const QStringList lines = decode(file.readAll()).split(QLatin1Char('\n'));
    bool inSection = false;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other heading clears the flag again, so lines of a later section are never taken
            // for the initialisation line.
            inSection = line.compare(QLatin1String("[oledb]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection && !line.isEmpty() && !line.startsWith(QLatin1Char(';')))
            return parse(line);
    }
    throw platform::Error(QStringLiteral("資料連結檔沒有連線設定: ") + path);
}

// Walks the line once, with i at the start of the next key. For example, Provider=X;Data
// Source="a;b" gives provider = X and data source = a;b. Text left without an equals sign ends the
// walk and is dropped.
DataLink DataLink::parse(const QString& initString)
{
    DataLink link;
    qsizetype i = 0;
    const qsizetype n = initString.size();
    while (i < n) {
        const qsizetype eq = initString.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = initString.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        // Blanks go first so that a quote standing after them is still seen as the opening quote.
        while (i < n && initString[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && (initString[i] == QLatin1Char('"') || initString[i] == QLatin1Char('\''))) {
            // A quoted value may hold ";"; a doubled quote stands for one.
            const QChar quote = initString[i++];
            // Without a closing quote the value runs to the end of the line.
            while (i < n) {
                if (initString[i] == quote) {
                    if (i + 1 < n && initString[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += initString[i++];
            }
            // Anything between the closing quote and the next semicolon is skipped.
            const qsizetype semi = initString.indexOf(QLatin1Char(';'), i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = initString.indexOf(QLatin1Char(';'), i);
            value = initString.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        // A repeated key replaces the earlier value, so the last one counts.
        if (!key.isEmpty())
            link.properties.insert(key, value);
    }
    return link;
}

QString DataLink::odbcConnectionString() const
{
    QStringList parts;
    const QString provider = value(QStringLiteral("Provider"));
    const QString extended = value(QStringLiteral("Extended Properties"));
    if (provider.startsWith(QLatin1String("MSDASQL"), Qt::CaseInsensitive) && !extended.isEmpty()) {
        // Already a list of key=value pairs, so it goes in unquoted; braces would turn it into a
        // single value.
        parts << extended;
    } else {
        QString server = value(QStringLiteral("Data Source")).trimmed();
        if (server.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
            server = server.mid(4);
        QString port;
        // FreeTDS takes the port as a keyword of its own: "tcp:db1,1433" becomes SERVER=db1 and
        // PORT=1433.
        if (const qsizetype comma = server.indexOf(QLatin1Char(',')); comma >= 0) {
            port = server.mid(comma + 1).trimmed();
            server = server.left(comma).trimmed();
        }
        // Compared after the prefix and port are cut off, so ".,1433" is recognised as this
        // machine too.
        if (server == QLatin1String(".") || server.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
            server = QStringLiteral("127.0.0.1");
        parts << QStringLiteral("DRIVER={FreeTDS}") << QStringLiteral("SERVER=") + odbcValue(server);
        if (!port.isEmpty())
            parts << QStringLiteral("PORT=") + odbcValue(port);
        const QString catalog = value(QStringLiteral("Initial Catalog"));
        if (!catalog.isEmpty())
            parts << QStringLiteral("DATABASE=") + odbcValue(catalog);
        // The driver hands texts over as UTF-8 whatever the server's own code page.
        parts << QStringLiteral("ClientCharset=UTF-8");
    }
    const QString user = value(QStringLiteral("User ID"));
    if (!user.isEmpty())
        parts << QStringLiteral("UID=") + odbcValue(user);
    // Tests for presence, not content: a password given as empty is still sent, as PWD={}. The key
    // is in lower case because this lookup bypasses value(), which would fold it.
    if (properties.contains(QStringLiteral("password")))
        parts << QStringLiteral("PWD=") + odbcValue(value(QStringLiteral("Password")));
    return parts.join(QLatin1Char(';'));
}

} // namespace db
