#pragma once

#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <clocale>
#include <cstdio>

/// Switches the C library and Qt to German (decimal comma, "." as date separator) for one scope.
/// The locale is compiled into the run's scratch folder, so no system locale is needed.
class GermanLocale {
  public:
    GermanLocale()
    {
        static const bool built = [] {
            const QString dir = testsupport::tempDir() + QStringLiteral("/locales");
            QDir().mkpath(dir);
            QProcess::execute(QStringLiteral("localedef"),
                              {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                               QStringLiteral("UTF-8"), dir + QStringLiteral("/de_DE.UTF-8")});
            if (!QFileInfo::exists(dir + QStringLiteral("/de_DE.UTF-8")))
                return false;
            qputenv("LOCPATH", QFile::encodeName(dir));
            return true;
        }();
        m_active = built && std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (m_active)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }
    /// True when the C library really writes a decimal comma now.
    bool active() const
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        return m_active && QByteArray(buf) == "1,5";
    }

  private:
    bool m_active = false;
};
