#pragma once

namespace widgets {

/// The record toolbar's actions.
enum class RecordAction { Insert, Delete, Edit, Post, Cancel, First, Prior, Next, Last, Refresh };

/// What the buttons' enabling looks at.
struct RecordState {
    bool active = false;   ///< the set is open
    bool readOnly = false; ///< the set cannot be changed
    bool editing = false;  ///< a row is being edited or inserted
    bool empty = true;     ///< no row
    bool first = true;     ///< the current row is the first
    bool last = true;      ///< the current row is the last
};

/// Whether a toolbar button of this action is on: New is off when read-only or editing; Delete and
/// Edit when read-only, editing or empty; Save and Cancel when not editing; First and Prior on the
/// first row, editing or empty; Next and Last on the last row, editing or empty; all off when closed.
bool recordActionEnabled(RecordAction action, const RecordState& state);

} // namespace widgets
