/*
 * Sets up the surroundings of a form test and takes them down again. A session first makes its
 * program folder and database, writes the configuration that joins them, and then installs the
 * data module and the login in the program's globals. Since those globals and the program folder
 * are shared by the whole process, sessions should follow one another, not overlap.
 */
#include "support/ProgramSession.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <stdexcept>

// Stands outside the namespace because GoogleTest finds it by argument-dependent lookup, which
// searches QString's own global namespace.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testsupport {

ProgramFolder::ProgramFolder(const QString& name) : m_path(tempDir() + QStringLiteral("/prog-") + name)
{
    // A folder left by an earlier object of the same name is emptied, so two live objects must not
    // share a name.
    QDir(m_path).removeRecursively();
    QDir().mkpath(m_path);
    os::setProgramDir(m_path);
}

ProgramFolder::~ProgramFolder()
{
    os::setProgramDir({});
}

void ProgramFolder::write(const QString& name, const QByteArray& content) const
{
    const QString path = file(name);
    // The name may hold subfolders: "a/b.txt" creates "a" first.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write " + path).toStdString());
    f.write(content);
}

QByteArray ProgramFolder::read(const QString& name) const
{
    QFile f(file(name));
    // A file that cannot be opened reads as empty, just like an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ProgramSession::ProgramSession(const QString& name, const QString& database, const QString& user, const QString& role)
    : m_folder(name), m_database(database.isEmpty() ? upgradedDatabase(QStringLiteral("session-") + name) : database)
{
    // Written before the data module is built, as the module is given just the folder.
    m_folder.write(QStringLiteral("dbconfig.txt"),
                   QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(m_database).toUtf8());
    core::resetGlobals();
    m_module = std::make_unique<core::TMorvaneDataMod>(nullptr, m_folder.path());
    core::MorvaneDataMod = m_module.get();
    logIn(user, role);
}

ProgramSession::~ProgramSession()
{
    // Leaves the pointer alone if something else has been installed since.
    if (core::MorvaneDataMod == m_module.get())
        core::MorvaneDataMod = nullptr;
    // An exception leaving a destructor would end the whole test program, so a failed close is
    // dropped.
    try {
        m_module->connection.close();
    } catch (...) {
    }
    m_module.reset();
    core::resetGlobals();
}

db::Connection& ProgramSession::connection()
{
    return m_module->connection;
}

void ProgramSession::logIn(const QString& user, const QString& role)
{
    core::sLoginUser_id = user;
    core::sLoginOrg_id = role;
}

void ProgramSession::grantAll(const QString& role, int item)
{
    // Deleting first replaces any rights the role had on the item, and repeated calls still leave
    // one row.
    exec(QStringLiteral("DELETE FROM ORG_POWER WHERE ORG_ID = ? AND ITEM_NO = ?"), {role, item});
    exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE, S_PRINT, "
                        "S_EXPORT, S_AGREE) VALUES (?, ?, 1, 1, 1, 1, 1, 1, 1)"),
         {role, item});
}

int ProgramSession::exec(const QString& sql, const QVariantList& values)
{
    return connection().exec(sql, values);
}

QVariant ProgramSession::scalar(const QString& sql, const QVariantList& values)
{
    return connection().scalar(sql, values);
}

void screenshot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("TALLYVO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(dir + '/' + name + QStringLiteral(".png"));
}

QString rowText(db::Connection& c, const QString& sql, const QVariantList& values)
{
    db::Query q(c, sql);
    q.bindAll(values);
    q.open();
    QStringList parts;
    // Reads the first row alone: 5, NULL, x gives "5,null,x", and no row gives an empty string.
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i)
            parts << (q.isNull(i) ? QStringLiteral("null") : q.asString(i));
    q.close();
    return parts.join(',');
}

} // namespace testsupport
