/*
 * Decides how the program reaches its database and whether a server is there to answer. Ordinary
 * parameters come from a configuration file or a built-in list; the owner's parameters start from
 * those and are overlaid from the administrator's file or the environment. The Database value then
 * drives the server test, which tries a TCP connection or looks for the embedded engine. Other
 * functions check the passwords in use and the permissions of the files that hold them.
 */
#include "core/ConnectionConfig.h"

#include "platform/os/IniFile.h"
#include "platform/os/Process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

namespace core {

namespace {

QString defaultsFile(const QString& programDir)
{
    return programDir + QLatin1Char('/') + QLatin1String(kConnectionDefaultsFile);
}

QString configFile(const QString& programDir)
{
    return programDir + QStringLiteral("/dbconfig.txt");
}

QString adminFile(const QString& programDir)
{
    return programDir + QStringLiteral("/dbadmin.txt");
}

/// The "name=value" lines of a connection file; nothing when it cannot be read.
std::optional<db::Params> readParamsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    // A byte order mark left in the text would become part of the first parameter's name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return db::Params::fromText(text);
}

/// A file as its user wrote it: the launcher links the program folder's files to the user's own.
QString shownPath(const QString& path)
{
    const QFileInfo file(path);
    return QDir::toNativeSeparators(file.isSymLink() ? file.symLinkTarget() : path);
}

// Group and other users' read and write bits together; a file counts as exposed when one of the
// four is set. Execute bits are left out.
constexpr QFile::Permissions kReadableByOthers =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;

} // namespace

db::Params connectionParams(const QString& programDir)
{
    // A readable configuration file replaces the built-in list as a whole: settings it omits are
    // not filled in from below, apart from the user.
    if (std::optional<db::Params> config = readParamsFile(configFile(programDir))) {
        // Without a user the engine would attach as SYSDBA, whose objects Tallyvo's user cannot use.
        if (config->value(QStringLiteral("User_Name")).trimmed().isEmpty())
            config->setValue(QStringLiteral("User_Name"), QLatin1String(kOwnDatabaseUser));
        return *std::move(config);
    }

    // The built-in user and password live in a file beside the program, never in the code.
    const os::IniFile defaults(defaultsFile(programDir));
    const QString user = defaults.readString(QStringLiteral("Connection"), QStringLiteral("User_Name"));
    const QString password = defaults.readString(QStringLiteral("Connection"), QStringLiteral("Password"));

    db::Params p;
    p.setValue(QStringLiteral("drivername"), QStringLiteral("FIREBIRD"));
    p.setValue(QStringLiteral("blobsize"), QStringLiteral("-1"));
    p.setValue(QStringLiteral("commitretain"), QStringLiteral("False"));
    // The "localhost:" prefix makes this a server connection, so databaseServed tests the port
    // instead of looking for the embedded engine.
    p.setValue(QStringLiteral("Database"),
               QStringLiteral("localhost:") + programDir + QStringLiteral("/data/Dunmorel.fdb"));
    p.setValue(QStringLiteral("localecode"), QStringLiteral("0000"));
    // With no password in the defaults file the parameter is left out altogether, rather than set
    // to an empty text.
    if (!password.isEmpty())
        p.setValue(QStringLiteral("password"), password);
    // "RoleName" names no role; Firebird attaches without one.
    p.setValue(QStringLiteral("rolename"), QStringLiteral("RoleName"));
    p.setValue(QStringLiteral("sqldialect"), QStringLiteral("3"));
    p.setValue(QStringLiteral("isolationlevel"), QStringLiteral("ReadCommitted"));
    p.setValue(QStringLiteral("user_name"), user.trimmed().isEmpty() ? QString::fromLatin1(kOwnDatabaseUser) : user);
    p.setValue(QStringLiteral("waitonlocks"), QStringLiteral("True"));
    p.setValue(QStringLiteral("trim char"), QStringLiteral("False"));
    p.setValue(QStringLiteral("servercharset"), QStringLiteral("UTF8"));
    return p;
}

std::optional<db::Params> ownerConnectionParams(const QString& programDir)
{
    db::Params p = connectionParams(programDir);
    p.setValue(QStringLiteral("RoleName"), QString()); // the owner needs no role
    // Once the administrator's file can be read it decides alone: if it has no password the result
    // is empty, even when the environment variables are set.
    if (const std::optional<db::Params> admin = readParamsFile(adminFile(programDir))) {
        const db::Params& owner = *admin;
        // Blank entries do not overwrite, so a file holding only Password keeps the Database and
        // User_Name from connectionParams.
        for (const char* key : {"Database", "User_Name", "Password"})
            if (const QString value = owner.value(QLatin1String(key)).trimmed(); !value.isEmpty())
                p.setValue(QLatin1String(key), value);
        // Tests the file's own value and not p, which may already carry the ordinary connection's
        // password.
        if (owner.value(QStringLiteral("Password")).isEmpty())
            return std::nullopt;
        return p;
    }
    const QString password = qEnvironmentVariable("TALLYVO_DB_PASSWORD");
    if (password.isEmpty())
        return std::nullopt;
    p.setValue(QStringLiteral("User_Name"),
               qEnvironmentVariable("TALLYVO_DB_USER", QLatin1String(kOwnDatabaseUser)).trimmed());
    p.setValue(QStringLiteral("Password"), password);
    return p;
}

QString ownerPasswordSource(const QString& programDir)
{
    const QString admin = adminFile(programDir);
    // Follows the same precedence as ownerConnectionParams, file before environment. The two must
    // change together, or a message would name the wrong source.
    if (const std::optional<db::Params> owner = readParamsFile(admin))
        return owner->value(QStringLiteral("Password")).isEmpty() ? QString() : shownPath(admin);
    return qEnvironmentVariable("TALLYVO_DB_PASSWORD").isEmpty() ? QString() : QStringLiteral("TALLYVO_DB_PASSWORD");
}

bool isShippedDefaultPassword(const QString& password)
{
    if (password.isEmpty())
        return false;
    // toHex gives lower-case digits and the comparison is exact, so the build's comma-separated
    // list needs lower-case hashes without spaces.
    const QByteArray hash = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QByteArray(TALLYVO_SHIPPED_PASSWORD_HASHES).split(',').contains(hash);
}

QString shippedPasswordWarning()
{
    return QStringLiteral(
        "資料庫連線仍在使用出廠預設密碼，任何能讀取程式資料夾的人都能取得全部資料。\r\n"
        "請在資料庫伺服器上為 Tallyvo 的資料庫使用者更換密碼，並同時更新 dbconfig.txt 或 dbdefaults.ini。");
}

void restrictDefaultsFile(const QString& programDir)
{
    const QString path = defaultsFile(programDir);
    const QFile::Permissions now = QFile::permissions(path);
    // Clears just the four bits and keeps the rest, so mode 0644 becomes 0600. A missing file
    // reports no permissions and is left alone.
    if (now & kReadableByOthers)
        QFile::setPermissions(path, now & ~kReadableByOthers);
}

QStringList readablePasswordFileWarnings(const QString& programDir)
{
    QStringList warnings;
    for (const QString& path : {configFile(programDir), adminFile(programDir)}) {
        // A file gets a warning only when it is both exposed and holds a password. A missing or
        // unreadable file counts as empty parameters and is passed over.
        if (!(QFile::permissions(path) & kReadableByOthers) ||
            readParamsFile(path).value_or(db::Params()).value(QStringLiteral("Password")).isEmpty())
            continue;
        warnings << QStringLiteral("%1 含有資料庫密碼，但本機其他使用者也能讀取。\r\n"
                                   "請將它設為只有擁有者可讀寫（chmod 600 %1）。")
                        .arg(shownPath(path));
    }
    return warnings;
}

ServerAddress serverAddress(const QString& database)
{
    ServerAddress a;
    static const QRegularExpression inet(QStringLiteral("^inet[46]?://([^/:]+)(?::(\\d+))?/"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (const auto m = inet.match(database); m.hasMatch()) {
        a.host = m.captured(1);
        if (!m.captured(2).isEmpty())
            a.port = quint16(m.captured(2).toUInt());
        return a;
    }
    const int colon = database.indexOf(QLatin1Char(':'));
    // No colon gives -1 and "C:\data\x.fdb" gives 1; both return the empty host that marks a local
    // path.
    if (colon <= 1) // no host, or a drive letter
        return a;
    QString host = database.left(colon);
    const int slash = host.indexOf(QLatin1Char('/'));
    // In "db1/3051:/data/x.fdb" the colon is at 8 and the slash at 3, giving port 3051 and host
    // db1. Text after the slash that is no number from 1 to 65535 leaves the port at 3050, but is
    // still cut from the host.
    if (slash >= 0) {
        bool ok = false;
        const uint port = host.mid(slash + 1).toUInt(&ok);
        if (ok && port > 0 && port < 65536)
            a.port = quint16(port);
        host = host.left(slash);
    }
    a.host = host;
    return a;
}

bool embeddedEngineInstalled()
{
    QStringList roots;
    // A root named by the environment is looked at before the usual installation folders; the
    // first one with the engine library ends the search.
    if (const QString env = qEnvironmentVariable("FIREBIRD"); !env.isEmpty())
        roots << env;
    roots << QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0")
          << QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0") << QStringLiteral("/usr/lib/firebird/3.0")
          << QStringLiteral("/opt/firebird");
    for (const QString& root : roots)
        if (QFileInfo::exists(root + QStringLiteral("/plugins/libEngine12.so")))
            return true;
    return false;
}

bool databaseServed(const db::Params& params, int timeoutMs)
{
    const ServerAddress a = serverAddress(params.value(QStringLiteral("Database")));
    // A local path has no listener to ask, so the presence of the engine library decides.
    if (a.host.isEmpty())
        return embeddedEngineInstalled();
    QTcpSocket socket;
    socket.connectToHost(a.host, a.port);
    // Blocks the caller for up to timeoutMs. Success shows only that something accepts connections
    // on the port, not that the database exists or that a log-in would work.
    const bool up = socket.waitForConnected(timeoutMs);
    socket.abort();
    return up;
}

void offerServerInstallation(const QString& programDir)
{
    const os::IniFile defaults(defaultsFile(programDir));
    os::openUrl(defaults.readString(QStringLiteral("Server"), QStringLiteral("InstallHelpUrl"),
                                    QStringLiteral("https://www.tallyvo.tw/?cat=67")));
    const QString guardian = programDir + QStringLiteral("/Firebird/bin/fbguard");
    const QString installer = programDir + QStringLiteral("/firebird-install");
    // At most one program is started: the guardian comes first, and the installer runs only when
    // no executable guardian is found. Both are detached, so they outlive this program, and their
    // start results are not looked at.
    if (QFileInfo(guardian).isExecutable())
        QProcess::startDetached(guardian, {QStringLiteral("-daemon")}, programDir);
    else if (QFileInfo(installer).isExecutable())
        QProcess::startDetached(installer, {}, programDir);
}

} // namespace core
