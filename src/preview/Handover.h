#pragma once

#include <QString>

namespace vellumry {

/// What the calling program wrote into section "rpttemp" of rpttemp.ini beside it.
struct Handover {
    QString path;      ///< template as the caller names it
    QString tempfile;  ///< rows packet
    QString tempfile2; ///< header packet
    QString tempfile3; ///< third packet
    bool showPrintDialog = true;
    bool openExported = false; ///< "OpenExportedFile": open an exported file with the desktop's program
    // Rights of the user on this report; a key the caller did not write grants nothing.
    bool canPrint = false;
    bool canExport = false;
    bool canEdit = false;
};

/// Reads rpttemp.ini in the hand-over folder (the program folder unless that is shared or read-only).
Handover readHandover();
/// The user's copy in the program folder's rtm/modify for a template path: only its file name counts.
QString modifiedTemplatePath(const QString& path);
/// The template to load: the rtm/modify copy when it exists, else the path itself.
QString resolveTemplatePath(const QString& path);

} // namespace vellumry
