#pragma once

#include <QList>
#include <QString>

class QObject;
class QListWidget;

namespace data {
class ClientDataSet;
}

namespace core {

/// A component whose caption the language tables know, under the name it is looked up by.
struct CaptionComponent {
    QObject* object = nullptr;
    QString name;       ///< the control's object name; for a field the set's name + the field's name
    bool field = false; ///< a wide-string field: its display label is the caption
};

/// The form's named labels, tab pages, speed buttons and record buttons, and the persistent
/// wide-string fields of its data sets (other fields keep their labels).
QList<CaptionComponent> captionComponents(const QObject* form);

/// With the translation table open, sets caption and hint of every component that has a row
/// (form name, component name). Otherwise, in Simplified mode, converts the captions and hints
/// (and the items of `list`) to Simplified characters.
void applyLanguage(QObject* form, data::ClientDataSet* lang, bool simplified, QListWidget* list = nullptr);

/// Capture mode: writes every component's caption and hint into the capture table, one row per
/// (form name, component name), edited when present and appended when not.
void captureCaptions(const QObject* form, data::ClientDataSet* capture);

} // namespace core
