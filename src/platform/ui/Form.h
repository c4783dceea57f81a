#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

class QLayout;
class QTimer;

namespace ui {

/// What a closing form does.
enum class CloseAction { None, Hide, Free, Minimize };

/// How a form lives: an MDI child freed on close, a top-level window that only hides on close, or a
/// modal dialog. A form may also be driven from code without ever being shown.
enum class FormKind { MdiChild, TopLevel, Modal };

/// Where a form first appears: where its frame puts it, maximised in the work area (an MDI child),
/// filling the work area without the maximised state that other children would take on (an MDI
/// child), or centred over the main window (a window of its own). Maximised or filling, a child
/// fills the area again whenever it is restored.
enum class FormPosition { Default, Maximized, FillArea, MainFormCenter };

/// A key as the form sees it before the focused control. Handlers may swallow it or replace it
/// by another key, which then goes to the focused control instead.
struct Key {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool swallowed = false;
    bool replaced = false;

    void swallow() { swallowed = true; }
    void replace(int newKey, const QString& newText = {})
    {
        key = newKey;
        text = newText;
        replaced = true;
    }
    bool isEnter() const { return key == Qt::Key_Return || key == Qt::Key_Enter; }
};

/// The base of every form: object name = instance name, caption, OnCreate/OnShow/OnActivate/
/// OnClose/OnKeyDown/OnKeyPress with key preview, close actions, one one-shot timer that fires
/// 300 ms after creation, and the Enter/Esc focus rules. Freeing is deferred (deleteLater).
/// What a caption shows the user: the internal "app=" key, item number and parameters left out.
QString captionTitle(const QString& caption);
/// A form's caption, or any other window's title.
QString captionOf(const QWidget* window);

class Form : public QDialog {
    Q_OBJECT
  public:
    explicit Form(QWidget* parent = nullptr, FormKind kind = FormKind::MdiChild);
    ~Form() override;

    FormKind kind() const { return m_kind; }
    void setKind(FormKind kind) { m_kind = kind; }

    FormPosition position() const { return m_position; }
    void setPosition(FormPosition position) { m_position = position; }

    /// The caption the forms' protocol reads ("app=28<商品基本資料維護>&action=5"); the window
    /// title shows only its readable part ("商品基本資料維護"). A caption that is only an internal key
    /// ("app=Flow") leaves a title the form already has.
    QString caption() const { return m_caption.isNull() ? windowTitle() : m_caption; }
    void setCaption(const QString& caption);

    /// The form sees keys before the focused control (on by default).
    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on) { m_keyPreview = on; }

    /// Enter moves to the next control (for the controls enterMovesFocus() accepts) and Esc to the
    /// previous one; Qt's Enter-for-default and Esc-for-reject are off while this is on (default on).
    bool enterEscNavigation() const { return m_navigation; }
    void setEnterEscNavigation(bool on) { m_navigation = on; }

    /// A key the form handles itself before anything else (F5..F9 for the record buttons).
    void setKeyAction(int key, std::function<void()> action);

    /// The one-shot form timer; started at construction, 300 ms.
    QTimer* formTimer() const { return m_timer; }
    /// Fires the one-shot timer now when it has not fired yet (tests and callers that cannot wait).
    void fireFormTimer();

    /// Runs OnCreate once; the registry calls it right after construction, show() at the latest.
    void create();
    bool isCreated() const { return m_created; }

    /// Runs OnActivate; the MDI frame calls it when the form becomes the active child.
    void notifyActivated();

    /// Lets the form handle a key before the focused control; true when the key was consumed.
    bool previewKey(QKeyEvent* event, QWidget* target);

    /// Moves the focus to the next (or previous) control of the form.
    void focusNextControl(bool next = true);

    /// The order Enter and Esc take through these controls, ahead of the tab chain: a form whose
    /// controls are made out of screen order, or whose typing goes on in another page, names it.
    /// A control on a page not shown brings its page forward; a group of controls (a radio group)
    /// is entered at its checked or first one. From the last, the walk goes on as the page reads, to
    /// the controls the order does not hold, and round.
    /// EnterAndTab is for a window whose every control is in the order (a report's criteria): Tab and
    /// Shift+Tab go along it too, round from either end, and Enter moves on from each of its controls
    /// but a button, which Enter presses.
    enum class OrderKeys { Enter, EnterAndTab };
    void setEnterOrder(const QList<QWidget*>& order, OrderKeys keys = OrderKeys::Enter);
    /// The controls a layout holds as its page reads: row by row, left to right, into the rows of
    /// boxes and the groups it holds; a choice of radio buttons as one control. Labels and buttons,
    /// which hold nothing to type, are left out. For setEnterOrder().
    static QList<QWidget*> controlsInReadingOrder(QLayout* layout);

  signals:
    void formCreated();
    void formShown();
    void formActivated();
    void formClosed(ui::CloseAction action);

  protected:
    virtual void onCreate() {}
    virtual void onShow() {}
    virtual void onActivate() {}
    /// May change the action; CloseAction::None keeps the form.
    virtual void onClose(CloseAction& action) { Q_UNUSED(action); }
    virtual void onKeyDown(Key& key) { Q_UNUSED(key); }
    /// Character keys, Enter, Esc, Backspace and Tab.
    virtual void onKeyPress(Key& key) { Q_UNUSED(key); }
    virtual void onTimer() {}
    /// Whether Enter in this control moves to the next control (data-aware edits, combo boxes,
    /// look-up combos, radio groups, page controls and tab pages by default).
    virtual bool enterMovesFocus(QWidget* focused) const;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    /// Moves the focus along the enter order when `from` is in it; false when the order has no
    /// further control to take it.
    bool focusByEnterOrder(QWidget* from, bool next);
    /// Tab's step along the enter order, round from either end.
    void tabAlongEnterOrder(bool next);
    bool inEnterOrder(const QWidget* w) const;

    FormKind m_kind;
    FormPosition m_position = FormPosition::Default;
    bool m_placed = false;
    QString m_caption;
    bool m_keyPreview = true;
    bool m_navigation = true;
    bool m_created = false;
    /// OnShow is still to run: the form has not been shown since it was made or hidden itself.
    /// Its frame being minimised, maximised, restored or laid out again hides and shows it
    /// without that, and must leave the record being typed alone.
    bool m_showPending = true;
    QTimer* m_timer;
    std::map<int, std::function<void()>> m_keyActions;
    QList<QPointer<QWidget>> m_enterOrder;
    OrderKeys m_orderKeys = OrderKeys::Enter;
};

/// Creates a form of type T and runs its OnCreate.
template <class T, class... Args> T* makeForm(Args&&... args)
{
    auto* f = new T(std::forward<Args>(args)...);
    f->create();
    return f;
}

/// The program's own window icon, drawn once; every form gives it to the application, so that no
/// window shows the toolkit's.
QIcon programIcon();

/// Sends a synthesised Tab key press to the focused control (the system's "send a Tab").
void sendTab();
/// A window of its own shrunk to its screen's work area where larger and moved inside it whole: a
/// size and place remembered from another screen never leave part of it out of reach.
void keepWithinWorkArea(QWidget* window);
/// Puts a window's frame, title bar and all, at a point of the screen as it is shown. The window system
/// frames a window only after it is shown, and until then the point places its inside, with the title
/// bar above it, partly off a screen's edge. Call it from the window's show.
void placeFrameAt(QWidget& window, QPoint topLeft);

/// Where the keys are: the control that has them and its parents, up to `top` (not included) or to its
/// window (included), so that they can be handed back there later.
QList<QPointer<QWidget>> keysChain(QWidget* control, const QWidget* top = nullptr);
/// The first of a chain still there to take the keys: the control itself if shown and enabled, else
/// the nearest parent that takes the focus itself (a grid for its closed cell editor, not its
/// viewport); never `except`.
QWidget* keysTaker(const QList<QPointer<QWidget>>& chain, const QWidget* except);

/// Sends a synthesised key press and release to a widget.
void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {});

} // namespace ui
