#pragma once

#include <QString>

#include <functional>

namespace data {
class ClientDataSet;
}

namespace core {

/// The shared columns of one row of a search dialog's condition list.
struct ConditionRow {
    QString joiner;      ///< WHERE, AND or OR
    QString column;      ///< the field searched
    QString displayName; ///< the field's title as the user chose it
    QString op;          ///< " = " or " like "
    QString value;       ///< the value as the list shows it
};

/// Rebuilds `set` as a condition list: recid, SQL_WHERE, Col_Name, Col_DisplayName, SQL_GEN and
/// SCH_VALUE (`valueWidth` wide), then what `addExtraFields` adds; index IntIndex sorts by recid.
void createConditionList(data::ClientDataSet& set, int valueWidth,
                         const std::function<void(data::ClientDataSet&)>& addExtraFields = {});

/// Appends and posts a condition numbered after the last; `setExtra` fills the caller's own fields.
void appendConditionRow(data::ClientDataSet& set, const ConditionRow& row,
                        const std::function<void(data::ClientDataSet&)>& setExtra = {});

/// The shared columns of the condition list's current row.
ConditionRow currentConditionRow(const data::ClientDataSet& set);

} // namespace core
