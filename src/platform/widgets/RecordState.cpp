/*
 * Decides from a snapshot of the set's state whether a record action is available, touching
 * neither the set nor a widget.
 */
#include "platform/widgets/RecordState.h"

namespace widgets {

bool recordActionEnabled(RecordAction action, const RecordState& s)
{
    if (!s.active)
        return false;
    switch (action) {
    case RecordAction::Insert:
        return !s.readOnly && !s.editing;
    case RecordAction::Delete:
    case RecordAction::Edit:
        return !s.readOnly && !s.editing && !s.empty;
    case RecordAction::Post:
    case RecordAction::Cancel:
        return s.editing;
    case RecordAction::First:
    case RecordAction::Prior:
        return !s.first && !s.editing && !s.empty;
    case RecordAction::Next:
    case RecordAction::Last:
        return !s.last && !s.editing && !s.empty;
    case RecordAction::Refresh:
        // Refresh needs no row and no right to change, so it stays on for an empty or read-only
        // set.
        return !s.editing;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

} // namespace widgets
