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

/// Puts plain text on the clipboard, replacing what was there.
void setClipboardText(const QString& text);

/// The clipboard's plain text.
QString clipboardText();

} // namespace os
