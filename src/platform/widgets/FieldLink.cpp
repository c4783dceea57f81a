/*
 * Ties a control to one field of a data set and passes the set's events on as callbacks. The field
 * is resolved by name on demand in field() and kept until the set or its field generation changes.
 * Value, row, layout and open or close events all end in changed().
 */
#include "platform/widgets/FieldLink.h"

#include "platform/data/ClientDataSet.h"

namespace widgets {

void FieldLink::setFieldName(const QString& name)
{
    m_fieldName = name;
    // Drops the kept look-up, so the next field() call searches for the new name even if set and
    // generation are the same.
    m_foundIn = nullptr;
    watchChanged();
    changed();
}

data::Field* FieldLink::field() const
{
    data::ClientDataSet* set = dataSet();
    if (!set || !active() || m_fieldName.isEmpty())
        return nullptr;
    // Every change of the set asks each control of a form for its field: the look-up is kept.
    if (set != m_foundIn || set->fieldsGeneration() != m_generation) {
        m_found = set->findField(m_fieldName);
        m_foundIn = set;
        m_generation = set->fieldsGeneration();
    }
    return m_found;
}

bool FieldLink::canModify() const
{
    const data::Field* f = field();
    return f && dataSet()->canModify() && f->personMayEdit();
}

void FieldLink::recordChanged(data::Field* f)
{
    const data::Field* shown = field();
    // A null field stands for the whole record, and a calculated field may depend on whichever
    // field changed, so both cases refresh.
    if (!f || f == shown || (shown && shown->isCalculated()))
        changed();
}

void FieldLink::editingChanged()
{
    if (onEditingChanged)
        onEditingChanged();
    changed();
}

void FieldLink::updateData()
{
    if (onUpdateData)
        onUpdateData();
}

void FieldLink::focusControl(data::Field* f)
{
    if (f && f == field() && onFocus)
        onFocus();
}

void FieldLink::cancelEdit()
{
    if (onCancel)
        onCancel();
}

void FieldLink::changed()
{
    if (onChange)
        onChange();
}

} // namespace widgets
