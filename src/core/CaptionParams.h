#pragma once

#include <QString>

namespace core {

/// A menu item caption: item number + "<" + item name + ">" ("36<銷貨單據維護>").
QString menuItemCaption(int itemNo, const QString& itemName);

/// The item number of a caption: its text before the first "<"; "" when there is no "<".
QString menuItemNumber(const QString& caption);

/// The caption up to and including its first "<" ("36<"); "" when there is no "<". Two captions
/// with the same key name the same item whatever the names after "<".
QString menuItemKey(const QString& caption);

/// What a form's caption asks of it: "app=" + item caption, then optionally "&sourcetype=",
/// "&sourceid=" and "&action=" parts, in any order.
struct CaptionParams {
    bool hasApp = false; ///< the caption holds "app": it was opened through OpenForm
    QString app;         ///< the item caption ("36<銷貨單據維護>")
    QString action;      ///< the action number as text ("" when absent)
    QString sourceType;
    QString sourceId;

    /// The action as a number; 0 when absent or not a number.
    int actionNumber() const;
};

CaptionParams parseCaption(const QString& caption);

/// The title a form passes to OpenForm to open another form with parameters.
QString captionTitle(const QString& itemCaption, const QString& sourceType, const QString& sourceId,
                     const QString& action);

} // namespace core
