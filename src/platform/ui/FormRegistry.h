#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ui {

class Form;

using FormFactory = std::function<Form*(QWidget* owner)>;

/// Registers a form class under its class-name text ("TFormCustomer"); usually run before main
/// through TALLYVO_REGISTER_FORM. A later registration of the same name replaces the earlier one.
void registerForm(const QString& className, FormFactory factory);

/// True when a class of that name (any case) is registered.
bool isFormRegistered(const QString& className);

/// Registered class names, sorted.
QStringList registeredForms();

/// Creates a form from its class-name text, ignoring case. The object name is the instance name
/// (the class name without its leading "T") and OnCreate has run. Throws platform::Error
/// "無法建立視窗!\r\n類別 <name> 尚未註冊" for an unknown class.
Form* createFormByClassName(const QString& className, QWidget* owner = nullptr);

template <class T> struct FormRegistration {
    explicit FormRegistration(const char* className)
    {
        registerForm(QString::fromLatin1(className), [](QWidget* owner) -> Form* { return new T(owner); });
    }
};

} // namespace ui

/// Registers a form class under its own name at program start. The object file must be linked
/// into the program (a static library drops unreferenced objects; link form libraries whole).
#define TALLYVO_REGISTER_FORM(Class) static const ::ui::FormRegistration<Class> tallyvoFormRegistration_##Class(#Class)
