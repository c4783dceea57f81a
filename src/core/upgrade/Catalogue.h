#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace core {

/// Probes of the database catalogue, one statement each, the name bound as a parameter.
/// Names are compared upper-cased.
bool searchTable(db::Connection& connection, const QString& table);
bool searchIndex(db::Connection& connection, const QString& index);
bool searchTrigger(db::Connection& connection, const QString& table, const QString& trigger);

/// The user relations, their columns, the index names and the triggers, read once and kept
/// current by the caller as it creates objects, so repeated probes cost no statement.
class Catalogue {
  public:
    struct Column {
        int charLength = 0; ///< declared characters of a text column, 0 otherwise
        QString description;
    };
    struct Trigger {
        QString relation;
        QString source; ///< kept for the relations asked for at load and for database triggers
        int type = 0;
        int position = 0;
        bool active = true;
    };

    /// Reads the catalogue in four statements; trigger sources only for `sourceRelations` and
    /// the database-level triggers.
    /// Returns the number of statements sent.
    int load(db::Connection& connection, const QStringList& sourceRelations = {});

    bool hasTable(const QString& table) const;
    bool isView(const QString& table) const;
    /// A global temporary table.
    bool isTemporary(const QString& table) const;
    /// The user relations, in no order.
    QStringList relations() const;
    bool hasColumn(const QString& table, const QString& column) const;
    const Column* column(const QString& table, const QString& column) const;
    bool hasIndex(const QString& index) const;
    /// Some index of the table has the column as its first segment.
    bool hasIndexLeadingWith(const QString& table, const QString& column) const;
    /// An active ascending index of the table starts with these two columns, in this order.
    bool hasIndexStartingWith(const QString& table, const QString& first, const QString& second) const;
    /// A unique index (or key) of the table has the column as its one segment.
    bool hasUniqueIndexOn(const QString& table, const QString& column) const;
    bool hasTrigger(const QString& table, const QString& trigger) const;
    const Trigger* trigger(const QString& name) const;
    /// Some trigger of the table, its source loaded, has the text in its source (any case).
    bool relationTriggerMentions(const QString& table, const QString& text) const;
    /// Relations (tables and views) that have a column of this name, in name order.
    QStringList relationsWithColumn(const QString& column) const;

    void noteTable(const QString& table, bool view = false, bool temporary = false);
    void forgetTable(const QString& table);
    void noteColumn(const QString& table, const QString& column, int charLength);
    void noteDescription(const QString& table, const QString& column, const QString& text);
    void noteIndex(const QString& index);
    void noteIndex(const QString& index, const QString& table, const QString& firstColumn, bool unique = false);
    void noteIndexPair(const QString& index, const QString& table, const QString& first, const QString& second);
    /// A primary key just made: its index has a name only the server knows.
    void notePrimaryKey(const QString& table, const QStringList& columns);
    void noteTrigger(const QString& table, const QString& trigger);
    void noteTrigger(const QString& table, const QString& trigger, const Trigger& info);

  private:
    struct Relation {
        bool view = false;
        bool temporary = false;
        QHash<QString, Column> columns;
    };
    QHash<QString, Relation> m_relations;
    QSet<QString> m_indexes;
    QSet<QString> m_leading; ///< "TABLE.COLUMN" of each index's first segment
    QSet<QString> m_unique;  ///< "TABLE.COLUMN" of each unique index of one segment
    QSet<QString> m_pairs;   ///< "TABLE.FIRST.SECOND" of each active ascending index of two or more segments
    QHash<QString, Trigger> m_triggers;
};

} // namespace core
