#pragma once
// Internal helpers over the Firebird object API; not for use outside src/platform/db.

#include "platform/db/Error.h"

#include <firebird/Interface.h>

namespace db::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();

/// Turns a Firebird status vector into db::Error.
[[noreturn]] void raise(const Firebird::IStatus* status, const QString& sql = {});

using Status = Firebird::ThrowStatusWrapper;

/// Runs f with a throwing status wrapper and converts Firebird's exception into db::Error.
template <typename F> auto call(F&& f, const QString& sql = {})
{
    Status status(master()->getStatus());
    struct Dispose {
        Status& s;
        ~Dispose() { s.dispose(); }
    } guard{status};
    try {
        return f(&status);
    } catch (const Firebird::FbException& e) {
        raise(e.getStatus(), sql);
    }
}

/// Read committed, record version, waiting at most lockTimeoutSeconds for a lock (0: no limit).
Firebird::ITransaction* startTransaction(Firebird::IAttachment* att, bool readOnly, int lockTimeoutSeconds = 0);

} // namespace db::fb
