#pragma once

#include <QString>
#include <array>

namespace os {

/// The last IPv4 address of this host, loopback excluded, or "" when there is none.
QString localIP();

/// The host's name.
QString hostName();

/// The program version, four numbers compiled in from the build.
std::array<int, 4> programVersion();

/// The program version as "a.b.c.d".
QString programVersionText();

/// The file beside a program of the installation that holds its version text ("tallyvo.version").
QString programVersionFile(const QString& program);

/// Leaves this program's version text in programVersionFile(program), where the other programs of
/// the installation read it without running the program; a read-only folder is no error.
void publishProgramVersion(const QString& program);

/// Puts plain text on the clipboard, replacing what was there.
void setClipboardText(const QString& text);

/// The clipboard's plain text.
QString clipboardText();

} // namespace os
