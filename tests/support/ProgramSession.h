#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <ostream>

class QWidget;
namespace core {
class TMorvaneDataMod;
}

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os);

namespace testsupport {

/// An empty program folder of its own under the run's scratch folder, the program folder until
/// the object goes.
class ProgramFolder {
  public:
    explicit ProgramFolder(const QString& name);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
    const QString& path() const { return m_path; }
    QString file(const QString& name) const { return m_path + '/' + name; }
    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;

  private:
    QString m_path;
};

/// What a form test runs in: a program folder whose dbconfig.txt names the database (a fresh copy
/// of the upgraded fixture unless one is given), the data module on it installed as the program's,
/// and a logged-in user of a role. Everything is put back when it goes.
class ProgramSession {
  public:
    explicit ProgramSession(const QString& name, const QString& database = {},
                            const QString& user = QStringLiteral("SA"), const QString& role = QStringLiteral("ADMIN"));
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    db::Connection& connection();
    core::TMorvaneDataMod& dataModule() { return *m_module; }
    const ProgramFolder& folder() const { return m_folder; }
    QString dir() const { return m_folder.path(); }
    QString database() const { return m_database; }

    /// Logs in as another user of another role (rights are read from the database when asked).
    void logIn(const QString& user, const QString& role);
    /// Gives `role` every right (insert, edit, delete, browse, print, export, approve) on menu item `item`.
    void grantAll(const QString& role, int item);

    int exec(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});

  private:
    ProgramFolder m_folder;
    QString m_database;
    std::unique_ptr<core::TMorvaneDataMod> m_module;
};

/// Saves a window's picture when TALLYVO_SCREENSHOTS names a folder.
void screenshot(QWidget* window, const QString& name);

/// One row as "v1,v2,...": a compact way to compare stored rows.
QString rowText(db::Connection& c, const QString& sql, const QVariantList& values = {});

} // namespace testsupport
