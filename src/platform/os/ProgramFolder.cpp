#include "platform/os/ProgramFolder.h"

#include "platform/os/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace os {

namespace {
QString& overrideDir()
{
    static QString dir;
    return dir;
}
} // namespace

QString programDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    return QCoreApplication::applicationDirPath();
}

void setProgramDir(const QString& path)
{
    overrideDir() = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString resolveCaseInsensitive(const QString& base, const QString& relative)
{
    QString rel = relative;
    rel.replace('\\', '/');
    const QStringList parts = rel.split('/', Qt::SkipEmptyParts);
    QString current = base;
    for (const QString& part : parts) {
        const QString exact = current + '/' + part;
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        QString found;
        const QStringList entries =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& e : entries) {
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        }
        current += '/' + (found.isEmpty() ? part : found);
    }
    return current;
}

QString programPath(const QString& name)
{
    return resolveCaseInsensitive(programDir(), name);
}

bool markerExists(const QString& name)
{
    return markerExistsIn(programDir(), name);
}

bool markerExistsIn(const QString& dir, const QString& name)
{
    // Marker files and folders are made by hand, so their case is whatever was typed.
    return !dir.isEmpty() && !name.isEmpty() && QFileInfo::exists(resolveCaseInsensitive(dir, name));
}

bool programDirContains(const QString& word)
{
    return programDir().contains(word, Qt::CaseInsensitive);
}

QString edition()
{
    return IniFile(programPath(QStringLiteral("MainErp.ini")))
        .readString(QStringLiteral("BASE"), QStringLiteral("EDITION"), {})
        .trimmed()
        .toLower();
}

} // namespace os
