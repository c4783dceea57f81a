#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

class QTimer;

namespace ui {

/// What the error box says for an exception: the server text for database errors, the message of
/// platform errors, what() otherwise.
QString exceptionMessage(std::exception_ptr e);

/// The one place an exception that left a handler ends: SilentAbort shows nothing, anything else
/// the standard error box. Call it inside a catch block (or pass the exception).
void handleException(const std::exception_ptr& e = std::current_exception());

/// Runs fn; an exception goes to handleException. True when fn finished normally.
bool guarded(const std::function<void()>& fn);

/// A functor wrapper for connect(): exceptions thrown by the slot reach the dispatcher, and the
/// wrapper takes only the signal arguments the slot accepts.
template <class F> struct Guarded {
    F f;
    template <class... Args>
    auto operator()(Args&&... args) -> decltype(std::declval<F&>()(std::forward<Args>(args)...), void())
    {
        try {
            f(std::forward<Args>(args)...);
        } catch (...) {
            handleException();
        }
    }
};

/// Wraps a slot functor in the dispatcher: connect(button, &QPushButton::clicked, this, ui::guard([this] { ... })).
template <class F> Guarded<std::decay_t<F>> guard(F&& f)
{
    return {std::forward<F>(f)};
}

/// A one-shot call after ms milliseconds, guarded and cancelled with its context.
void singleShot(int ms, QObject* context, std::function<void()> fn);

/// Body of a C export of a run-time library: an exception never crosses the export, it shows the
/// library's own error box and the export returns failValue.
int guardExport(const std::function<int()>& fn, int failValue = 0);

/// The application object: every exception that leaves an event handler reaches the dispatcher,
/// and the loop goes on.
class Application : public QApplication {
    Q_OBJECT
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ui
