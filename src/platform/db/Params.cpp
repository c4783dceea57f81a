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

QString Params::value(const QString& name, const QString& fallback) const
{
    for (const auto& [n, v] : m_items)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return fallback;
}

bool Params::contains(const QString& name) const
{
    for (const auto& item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Params::setValue(const QString& name, const QString& value)
{
    for (auto& item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return;
        }
    m_items.append({name, value});
}

} // namespace db
