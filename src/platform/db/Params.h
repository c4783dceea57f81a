#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace db {

/// Connection parameters as name=value pairs; names match without regard to case, order is kept.
class Params {
  public:
    Params() = default;
    /// Reads "name=value" lines (dbconfig.txt); blank lines and lines without '=' are skipped.
    static Params fromText(const QString& text);
    QString toText() const;

    QString value(const QString& name, const QString& fallback = {}) const;
    bool contains(const QString& name) const;
    void setValue(const QString& name, const QString& value);
    const QList<QPair<QString, QString>>& items() const { return m_items; }

  private:
    int indexOf(const QString& name) const;

    QList<QPair<QString, QString>> m_items;
    /// Case-folded name to position in m_items, so a long dbconfig.txt reads in linear time.
    QHash<QString, int> m_index;
};

} // namespace db
