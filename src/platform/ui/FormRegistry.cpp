/*
 * Maps class names to factories in one shared table that registerForm fills and the other
 * functions read; creation looks up the factory, builds the form, names it, then runs create().
 */
#include "platform/ui/FormRegistry.h"

#include "platform/Errors.h"
#include "platform/ui/Form.h"

#include <map>

namespace ui {

namespace {
struct Entry {
    QString className;
    FormFactory factory;
};

std::map<QString, Entry>& registry()
{
    // Built on first use, so registrations from other files' static initialisers work in any
    // order.
    static std::map<QString, Entry> forms; // keyed by the lower-case name
    return forms;
}
} // namespace

void registerForm(const QString& className, FormFactory factory)
{
    registry()[className.toLower()] = Entry{className, std::move(factory)};
}

bool isFormRegistered(const QString& className)
{
    return registry().count(className.trimmed().toLower()) != 0;
}

QStringList registeredForms()
{
    QStringList names;
    for (const auto& [key, entry] : registry())
        names << entry.className;
    names.sort();
    return names;
}

Form* createFormByClassName(const QString& className, QWidget* owner)
{
    const auto it = registry().find(className.trimmed().toLower());
    if (it == registry().end())
        throw platform::Error(QStringLiteral("無法建立視窗!\r\n類別 %1 尚未註冊").arg(className));
    Form* form = it->second.factory(owner);
    const QString& name = it->second.className;
    // Uses the registered spelling, not the caller's: " tformcustomer " yields "FormCustomer".
    form->setObjectName(name.startsWith('T') ? name.mid(1) : name);
    try {
        form->create();
    } catch (...) {
        // The caller never receives the pointer when create() throws, so the form is freed here.
        delete form;
        throw;
    }
    return form;
}

} // namespace ui
