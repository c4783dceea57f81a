#pragma once

#include <QString>

namespace core {

/// The host's address in dotted form: the last non-loopback IPv4 address, "127.0.0.1" when
/// there is none. Written into the audit host columns.
QString LocalIP();

/// The program's four-part version ("1.0.0.0").
QString GetExeVersion();

/// " Ver " followed by the four-part version, as the log-in dialog and the About box show it.
QString GetVersionText();

} // namespace core
