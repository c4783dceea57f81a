/*
 * Converts between name=value lines and an ordered list of settings found without regard to case.
 * m_items holds the pairs in order of arrival and m_index the position of each case-folded name;
 * setValue() keeps the two in step.
 */
#include "platform/db/Params.h"

#include <QRegularExpression>
#include <QStringList>

namespace db {

Params Params::fromText(const QString& text)
{
    Params p;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const int eq = raw.indexOf('=');
        // Skips lines with no name. Only the first equals sign splits, so "a=b=c" gives a and
        // "b=c".
        if (eq <= 0)
            continue;
        p.setValue(raw.left(eq).trimmed(), raw.mid(eq + 1).trimmed());
    }
    return p;
}

QString Params::toText() const
{
    QString out;
    for (const auto& [name, value] : m_items)
        out += name + '=' + value + '\n';
    return out;
}

int Params::indexOf(const QString& name) const
{
    return m_index.value(name.toCaseFolded(), -1);
}

QString Params::value(const QString& name, const QString& fallback) const
{
    const int i = indexOf(name);
    return i < 0 ? fallback : m_items.at(i).second;
}

bool Params::contains(const QString& name) const
{
    return indexOf(name) >= 0;
}

void Params::setValue(const QString& name, const QString& value)
{
    if (const int i = indexOf(name); i >= 0) {
        // A known name keeps its position and first spelling.
        m_items[i].second = value;
        return;
    }
    m_index.insert(name.toCaseFolded(), int(m_items.size()));
    m_items.append({name, value});
}

} // namespace db
