#include "platform/os/ProgramFolder.h"

#include "platform/os/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace os {

namespace {
QString& overrideDir()
{
    static QString dir;
    return dir;
}
} // namespace

// A library loaded at run time has its own copy of this code; it finds the host's folder through
// the application object.
constexpr char kProgramDirProperty[] = "tallyvo.programDir";

QString programDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QString shared = app->property(kProgramDirProperty).toString();
        if (!shared.isEmpty())
            return shared;
    }
    // An installed copy lives in a folder no user may write; its launcher gives each user a
    // program folder of their own that links to it. Programs started from it inherit the folder.
    static const QString launched = [] {
        const QString dir = qEnvironmentVariable("TALLYVO_PROGRAM_DIR");
        return dir.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    }();
    if (!launched.isEmpty())
        return launched;
    return QCoreApplication::applicationDirPath();
}

QString handoverDir()
{
    QString dir = programDir();
    const QFileInfo info(dir);
    const bool othersMayWrite = info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther);
    if (info.isDir() && info.isWritable() && info.ownerId() == ::geteuid() && !othersMayWrite)
        return dir;
    // Another user could swap the files between the writer and the reader in a shared folder.
    QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tallyvo");
    QDir().mkpath(own);
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return own;
}

void setProgramDir(const QString& path)
{
    overrideDir() = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(kProgramDirProperty, overrideDir());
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
