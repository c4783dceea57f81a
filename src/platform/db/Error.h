#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

namespace db {

/// Any failure reported by Firebird: full status text, SQLCODE and first GDS code.
class Error : public std::runtime_error {
  public:
    Error(const QString& message, int sqlCode = 0, long gdsCode = 0, const QString& sql = {});

    const QString& message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }
    long gdsCode() const { return m_gdsCode; }
    /// The statement that failed, for logs; never shown to the user.
    const QString& sql() const { return m_sql; }
    /// True when the connection to the server is gone and a reconnect may help.
    bool connectionLost() const;
    /// True when another user holds the record or counter past the lock time-out; the message
    /// then tells the user so, and the same action may simply be tried again.
    bool inUse() const { return m_inUse; }
    /// True when the row waited for was changed by a user who has since committed: read again, it
    /// can be taken at once. False when the wait ran out or the other user still holds it.
    bool changedMeanwhile() const { return m_changedMeanwhile; }
    /// True when the engine broke a wait between connections for the same database pages by
    /// failing one statement: the statement was undone whole and may run again at once, in the
    /// same transaction, as nothing of another user's stands in its way.
    bool pageLockDenied() const { return m_pageLockDenied; }
    /// The message shown for a record or counter in use.
    static QString inUseMessage();
    /// The error for a Firebird failure whose status holds these GDS codes (first code first).
    static Error fromServer(const QString& serverText, int sqlCode, const QList<long>& gdsCodes, const QString& sql);
    /// What the user is told: a plain Chinese sentence for the refusals a save meets every day
    /// (duplicate key, missing reference, too long, a row locked by another user), else the server's text.
    QString userMessage() const;

  private:
    QString m_message;
    int m_sqlCode;
    long m_gdsCode;
    QString m_sql;
    bool m_inUse = false;
    bool m_changedMeanwhile = false;
    bool m_pageLockDenied = false;
};

} // namespace db
