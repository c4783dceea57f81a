/*
 * Keeps the conditions of a search as rows of a data set. The list is created first, rows are then
 * appended from a ConditionRow, and the current row can be read back into one; all three steps
 * rely on the same field names. Fields a caller adds are not part of what is read back.
 */
#include "core/SearchConditions.h"

#include "platform/data/ClientDataSet.h"

namespace core {

void createConditionList(data::ClientDataSet& set, int valueWidth,
                         const std::function<void(data::ClientDataSet&)>& addExtraFields)
{
    // The old fields go first, so the same set can be rebuilt with another value width or other
    // extras.
    set.close();
    set.clearFields();
    set.addField(QStringLiteral("recid"), data::FieldKind::Integer);
    set.addField(QStringLiteral("SQL_WHERE"), data::FieldKind::WideString, 20);
    set.addField(QStringLiteral("Col_Name"), data::FieldKind::WideString, 50);
    set.addField(QStringLiteral("Col_DisplayName"), data::FieldKind::WideString, 50);
    set.addField(QStringLiteral("SQL_GEN"), data::FieldKind::WideString, 20);
    set.addField(QStringLiteral("SCH_VALUE"), data::FieldKind::WideString, valueWidth);
    if (addExtraFields)
        addExtraFields(set);
    set.addIndex(QStringLiteral("IntIndex"), QStringLiteral("recid"));
    set.createDataSet();
}

void appendConditionRow(data::ClientDataSet& set, const ConditionRow& row,
                        const std::function<void(data::ClientDataSet&)>& setExtra)
{
    // Taken before the append: with two rows present the new one gets 3, and an empty list starts
    // at 1.
    const int recid = set.recordCount() + 1;
    set.append();
    set.fieldByName(QStringLiteral("recid"))->setAsInteger(recid);
    set.fieldByName(QStringLiteral("SQL_WHERE"))->setAsString(row.joiner);
    set.fieldByName(QStringLiteral("Col_Name"))->setAsString(row.column);
    set.fieldByName(QStringLiteral("Col_DisplayName"))->setAsString(row.displayName);
    set.fieldByName(QStringLiteral("SQL_GEN"))->setAsString(row.op);
    set.fieldByName(QStringLiteral("SCH_VALUE"))->setAsString(row.value);
    // Runs between append and post, so the extra values are stored with the same row.
    if (setExtra)
        setExtra(set);
    set.post();
}

ConditionRow currentConditionRow(const data::ClientDataSet& set)
{
    ConditionRow row;
    row.joiner = set.fieldByName(QStringLiteral("SQL_WHERE"))->asString();
    row.column = set.fieldByName(QStringLiteral("Col_Name"))->asString();
    row.displayName = set.fieldByName(QStringLiteral("Col_DisplayName"))->asString();
    row.op = set.fieldByName(QStringLiteral("SQL_GEN"))->asString();
    row.value = set.fieldByName(QStringLiteral("SCH_VALUE"))->asString();
    return row;
}

} // namespace core
