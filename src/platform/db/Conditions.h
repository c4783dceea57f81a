#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace db {

/// Binds one value of a statement and gives the marker that stands for it (":K7").
using BindValue = std::function<QString(const QVariant&)>;

/// "column IN (...)" over any number of values. The server takes at most 1,500 values in one IN
/// list, so longer lists are split and joined by OR. No values give a condition no row meets, but
/// Firebird 3 answers it by reading every row of the table: a caller whose list may be empty reads
/// nothing instead (readingNoRow), or runs no statement.
QString inCondition(const QString& column, const QVariantList& values, const BindValue& bind);

/// `select` made to read no row, for a list known to hold none: a condition no row meets would read
/// every row. The statement's own first-rows count, if any, gives way.
QString readingNoRow(const QString& select);

/// "column LIKE <marker> ESCAPE ..." for a pattern made by containsPattern.
QString likeEscaped(const QString& column, const QString& marker);

/// `text` as a LIKE pattern for likeEscaped that matches only itself: a typed % or _ is no wildcard.
QString likeLiteral(const QString& text);

/// The LIKE pattern of rows holding `text` anywhere: a typed % or _ stands for itself.
QString containsPattern(const QString& text);

} // namespace db
