#pragma once

#include "platform/db/Connection.h"

class QWidget;
namespace core {
class TMorvaneDataMod;
}

#include <QString>
#include <QVariant>
#include <memory>
#include <ostream>

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os);

namespace rightstest {

/// A fresh copy of a database that went through the schema upgrade (menu and settings seed rows),
/// upgraded once per test program.
QString upgradedDatabase(const QString& name);

/// A program folder whose dbconfig.txt names the database, a data module on it installed as the
/// program's, and a logged-in user; everything is put back when it goes.
class ProgramSession {
  public:
    ProgramSession(const QString& name, const QString& database, const QString& user = QStringLiteral("SA"),
                   const QString& role = QStringLiteral("ADMIN"));
    ~ProgramSession();
    db::Connection& connection();
    QString dir() const { return m_dir; }

  private:
    QString m_dir;
    std::unique_ptr<core::TMorvaneDataMod> m_module;
};

/// Saves a window's picture when TALLYVO_SCREENSHOTS names a folder.
void screenshot(QWidget* window, const QString& name);

/// One row as "v1,v2,...": a compact way to compare stored rows.
QString rowText(db::Connection& c, const QString& sql, const QVariantList& values = {});

} // namespace rightstest
