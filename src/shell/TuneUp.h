#pragma once

#include "core/upgrade/Indexes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {
class Connection;
}

namespace shell {

/// One index the tune-up makes sure of: not unique, ascending.
using TuneUpIndex = core::IndexDef;

/// A trigger the tune-up re-defines when it exists on its table (it never creates one).
struct TuneUpTrigger {
    QString name;
    QString table;
    QString event; ///< "AFTER UPDATE", "BEFORE DELETE", "AFTER INSERT"
    int type = 0;  ///< RDB$TRIGGER_TYPE of that event
    QString body;  ///< from "AS" to the final "END"
};

/// The indexes in the order they are tested; `kIndexesBeforeTriggers` of them come before the triggers.
using core::tuneUpIndexes;
inline constexpr int kIndexesBeforeTriggers = 40;
const std::vector<TuneUpTrigger>& tuneUpTriggers();

struct TuneUpResult {
    QStringList createdIndexes;
    QStringList alteredTriggers;
    QStringList skippedIndexes; ///< indexes whose table or column this database lacks
    /// Something was missing but the connected user may not change the schema: nothing was sent.
    bool needsOwner = false;
};

/// Creates the missing indexes and re-defines the three triggers whose stored definition differs,
/// one statement at a time with automatic commit; a user who may not change the schema sends none. The first statement
/// the server refuses raises db::Error; what was created before it stays. A second run on the same database sends
/// nothing.
TuneUpResult tuneUpDatabase(db::Connection& connection,
                            const std::function<void(const QString& sql)>& onStatement = {});

} // namespace shell
