#pragma once

#include <QString>

namespace os {

/// The folder of the running executable (the host program's inside a library), never the working folder;
/// TALLYVO_PROGRAM_DIR names another (the installed launcher's per-user folder).
QString programDir();

/// Points programDir() elsewhere (tests use a temporary copy), also for libraries the program loads;
/// an empty path restores the default.
void setProgramDir(const QString& path);

/// The folder for files one program hands another (rpttemp.ini and the report packets): the
/// program folder when this user may write it and no one else may, else a folder of this user's
/// own ($XDG_DATA_HOME/Tallyvo), made readable by this user only.
QString handoverDir();

/// Resolves a name as the system writes it ("rtm\modify", "data\Dunmorel.fdb") to a path in the
/// program folder. Each component is matched case-insensitively against what exists, so a file
/// written as "Venmarch.txt" is found as "venmarch.txt"; missing components keep their spelling.
QString programPath(const QString& name);

/// True when a file or folder of that name exists beside the program (case-insensitive).
bool markerExists(const QString& name);
/// The same in another folder.
bool markerExistsIn(const QString& dir, const QString& name);

/// True when the program folder's path contains the word, in any case.
bool programDirContains(const QString& word);

/// The edition this installation runs as (lower case, "" for the standard one): the EDITION key of
/// section BASE in MainErp.ini. It replaces guesses from the executable's file name.
QString edition();

/// Resolves a path case-insensitively component by component below a base folder.
QString resolveCaseInsensitive(const QString& base, const QString& relative);

} // namespace os
