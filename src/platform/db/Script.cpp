/*
 * Cuts an SQL script into statements in one left-to-right scan, then runs them one after another.
 * The scan copies literals and comments whole, so a terminator is seen only in plain statement
 * text. The whole script is split before the first statement runs.
 */
#include "platform/db/Script.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace db {

namespace {

bool onlyComments(const QString& s)
{
    QString rest = s;
    rest.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    rest.remove(QRegularExpression(QStringLiteral("--[^\\n]*")));
    return rest.trimmed().isEmpty();
}

} // namespace

QStringList splitScript(const QString& script)
{
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    const int n = int(script.size());
    int i = 0;
    while (i < n) {
        const QChar c = script[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            // A doubled quote stays inside the literal: in 'it''s' the scan steps over both middle
            // quotes and stops at the last. An unclosed literal runs to the end of the script.
            while (j < n && !(script[j] == c && !(j + 1 < n && script[j + 1] == c)))
                j += (script[j] == c) ? 2 : 1;
            current += script.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            int j = script.indexOf('\n', i);
            if (j < 0)
                j = n;
            current += script.mid(i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            int j = script.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            current += script.mid(i, j - i);
            i = j;
        } else if (QStringView(script).mid(i, term.size()) == term) {
            const QString stmt = current.trimmed();
            i += int(term.size());
            // SET TERM changes the terminator and is not returned. "SET TERM ^ ;" ends at ";" and
            // makes "^" current, until "SET TERM ; ^" turns it back.
            const auto m = setTerm.match(stmt);
            if (m.hasMatch())
                term = m.captured(1);
            else if (!onlyComments(stmt))
                out << stmt;
            current.clear();
        } else {
            current += c;
            ++i;
        }
    }
    // The last statement may lack its terminator.
    if (!onlyComments(current))
        out << current.trimmed();
    return out;
}

void runScript(Connection& connection, const QString& script)
{
    // An exception from exec leaves the loop, so later statements do not run.
    for (const QString& statement : splitScript(script)) {
        Query q(connection, statement);
        q.exec();
    }
}

} // namespace db
