#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace data {
class ClientDataSet;
}
namespace db {
class Connection;
}

namespace core {

/// The choice of a report's range panel, as its radio group numbers it.
enum RangeChoice { RangeAll = 0, RangeBetween = 1, RangeList = 2 };

/// A report statement: its text with ":F1", ":F2"... markers, and their values.
struct ReportStatement {
    QString sql;
    QList<QPair<QString, QVariant>> params;

    /// Gives a data set this statement and its values; the caller opens it.
    void applyTo(data::ClientDataSet& set) const;
    /// Runs it as a statement without rows (filling a work table); returns the rows affected.
    int exec(db::Connection& connection) const;
    /// This statement, `glue`, then `other` with its markers numbered on from this one's, so that
    /// the parts of a UNION each bind their own values.
    ReportStatement joined(const QString& glue, const ReportStatement& other) const;
};

/// The filter pieces of a report's WHERE clause, built from its panels. Every value typed or picked
/// is bound as a parameter; columns come from the report's own code and must be plain (optionally
/// qualified) identifiers. Each piece begins with " AND ", so a statement's fixed WHERE comes first.
class ReportConditions {
  public:
    /// A range panel on a column: 全部 adds nothing; 區間 with both bounds is BETWEEN, with only one
    /// bound it is open on the other side, with none it adds nothing; 指定 is an IN over the
    /// non-empty lines of `list` and adds nothing when there are none.
    ReportConditions& range(const QString& column, int choice, const QString& from, const QString& to,
                            const QStringList& list = {});
    /// A period on a text date column ("YYYY/MM/DD"); a blank date edit leaves that side open.
    ReportConditions& period(const QString& column, const QString& from, const QString& to);
    /// One comparison of a column with a value; `op` is one of = <> < <= > >=.
    ReportConditions& compare(const QString& column, const QString& op, const QVariant& value);
    /// A piece of the report's own, whose values the caller bound with bind().
    ReportConditions& add(const QString& piece);
    /// Binds a value and returns its marker (":F7") for a piece of the report's own.
    QString bind(const QVariant& value);

    /// The pieces, in the order they were added.
    QString text() const { return m_text; }
    const QList<QPair<QString, QVariant>>& params() const { return m_params; }
    /// The statement: `head` (select list, tables, a fixed WHERE), the pieces, then `tail`.
    ReportStatement statement(const QString& head, const QString& tail = {}) const;

  private:
    QString m_text;
    QList<QPair<QString, QVariant>> m_params;
};

/// A date edit's text that holds no digit ("    /  /  ", as left untouched).
bool isBlankDate(const QString& text);

/// The header text of a range panel: label + from + "~" + to when a range is chosen, else label + "全部".
QString rangeText(const QString& label, int choice, const QString& from, const QString& to);

} // namespace core
