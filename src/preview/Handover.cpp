/*
 * Reads what the calling program handed over and decides which template file to load. readHandover
 * fills a Handover from the ini file, and its path then goes through resolveTemplatePath, which
 * prefers a copy in rtm/modify.
 */
#include "preview/Handover.h"

#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"

#include <QFileInfo>

namespace vellumry {

Handover readHandover()
{
    const os::IniFile ini(os::handoverDir() + QStringLiteral("/rpttemp.ini"));
    const QString s = QStringLiteral("rpttemp");
    Handover h;
    h.path = ini.readString(s, QStringLiteral("path"));
    h.tempfile = ini.readString(s, QStringLiteral("tempfile"));
    h.tempfile2 = ini.readString(s, QStringLiteral("tempfile2"));
    h.tempfile3 = ini.readString(s, QStringLiteral("tempfile3"));
    // Letter case is ignored here and a missing key counts as True, while the rights below need
    // exactly "1".
    h.showPrintDialog =
        ini.readString(s, QStringLiteral("ShowPrintDialog"), QStringLiteral("True")).toUpper() == QLatin1String("TRUE");
    h.openExported = ini.readString(s, QStringLiteral("OpenExportedFile")).toUpper() == QLatin1String("TRUE");
    h.canPrint = ini.readString(s, QStringLiteral("S_PRINT")) == QLatin1String("1");
    h.canExport = ini.readString(s, QStringLiteral("S_EXPORT")) == QLatin1String("1");
    h.canEdit = ini.readString(s, QStringLiteral("S_EDIT")) == QLatin1String("1");
    return h;
}

QString modifiedTemplatePath(const QString& path)
{
    QString name = path;
    name.replace('\\', '/');
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name; "a\b.rtm" becomes
    // "b.rtm".
    name = name.mid(name.lastIndexOf('/') + 1);
    return os::programDir() + QStringLiteral("/rtm/modify/") + name;
}

QString resolveTemplatePath(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString modified = modifiedTemplatePath(path);
    if (QFileInfo(modified).isFile())
        return modified;
    // The fallback is returned without checking that it exists.
    QString p = path;
    return p.replace('\\', '/');
}

} // namespace vellumry
