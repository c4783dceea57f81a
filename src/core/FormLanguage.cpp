/*
 * Translates a form's visible texts and records them for translation. captionComponents lists what
 * can be translated, and both applying and capturing walk that list, so the names written by one
 * are the names the other looks up. A translation row is found by form name and component name
 * together.
 */
#include "core/FormLanguage.h"

#include "core/ChineseConvert.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Components.h"

#include <QListWidget>

namespace core {

namespace {

// On success the table stands on the found row; callers read or edit that current row straight
// afterwards.
bool locateRow(data::ClientDataSet& table, const QString& form, const QString& component)
{
    return table.locate(QStringLiteral("FORM_NAME;COMPONENT_NAME"), QVariantList{form, component});
}

} // namespace

QList<CaptionComponent> captionComponents(const QObject* form)
{
    QList<CaptionComponent> out;
    for (ui::Kind kind : {ui::Kind::Label, ui::Kind::TabPage, ui::Kind::SpeedButton, ui::Kind::DataButton})
        for (QObject* c : ui::componentsOfKind(form, kind))
            if (!c->objectName().isEmpty())
                out.append({c, c->objectName(), false});
    for (data::ClientDataSet* set : form->findChildren<data::ClientDataSet*>())
        for (data::Field* f : set->fields())
            if (f->isPersistent() && f->kind() == data::FieldKind::WideString)
                out.append({f, set->objectName() + f->fieldName(), true});
    return out;
}

void applyLanguage(QObject* form, data::ClientDataSet* lang, bool simplified, QListWidget* list)
{
    // An open table takes precedence over the simplified mode: components without a row keep their
    // present texts, and the list items are not touched.
    if (lang && lang->active()) {
        for (const CaptionComponent& c : captionComponents(form)) {
            if (!locateRow(*lang, form->objectName(), c.name))
                continue;
            const QString caption = lang->fieldByName(QStringLiteral("COMPONENT_CAPTION"))->asString();
            if (c.field) {
                // The cast relies on captionComponents setting the flag for data::Field objects
                // only. Fields take just the label, no hint.
                static_cast<data::Field*>(c.object)->setDisplayLabel(caption);
                continue;
            }
            ui::setCaption(c.object, caption);
            ui::setHint(c.object, lang->fieldByName(QStringLiteral("COMPONENT_HINT"))->asString());
        }
        return;
    }
    // Without a table, the texts stay as they are unless simplified mode is on.
    if (!simplified)
        return;
    for (const CaptionComponent& c : captionComponents(form)) {
        if (c.field) {
            auto* f = static_cast<data::Field*>(c.object);
            f->setDisplayLabel(Big2GB(f->displayLabel()));
            continue;
        }
        const QString caption = Big2GB(ui::caption(c.object));
        ui::setCaption(c.object, caption);
        // A record button's hint is its caption once converted.
        ui::setHint(c.object, ui::kindOf(c.object) == ui::Kind::DataButton ? caption : Big2GB(ui::hint(c.object)));
    }
    if (list)
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(Big2GB(list->item(i)->text()));
}

void captureCaptions(const QObject* form, data::ClientDataSet* capture)
{
    if (!capture || !capture->active())
        return;
    for (const CaptionComponent& c : captionComponents(form)) {
        // Each row is posted before the next search, so when two components share a name the
        // second edits the first one's row and its texts remain.
        if (locateRow(*capture, form->objectName(), c.name))
            capture->edit();
        else
            capture->append();
        const QString caption = c.field ? static_cast<data::Field*>(c.object)->displayLabel() : ui::caption(c.object);
        capture->fieldByName(QStringLiteral("FORM_NAME"))->setAsString(form->objectName());
        capture->fieldByName(QStringLiteral("COMPONENT_NAME"))->setAsString(c.name);
        capture->fieldByName(QStringLiteral("COMPONENT_CAPTION"))->setAsString(caption);
        // A field has no hint of its own here, so its label fills both columns.
        capture->fieldByName(QStringLiteral("COMPONENT_HINT"))->setAsString(c.field ? caption : ui::hint(c.object));
        capture->post();
    }
}

} // namespace core
