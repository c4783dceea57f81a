#pragma once

#include "platform/data/DataSource.h"
#include "platform/widgets/RecordState.h"

#include <QToolButton>
#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace widgets {

/// A record toolbar button: it enables itself by the set's state and, when clicked, runs its handler
/// and then its data-set step, unless the handler raised (a SilentAbort or an error).
class RecordButton : public QToolButton {
    Q_OBJECT
  public:
    RecordButton(RecordAction action, QWidget* parent = nullptr);
    ~RecordButton() override;

    RecordAction action() const { return m_action; }
    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const;

    /// The click handler (the form's), run before the step.
    std::function<void()> onClick;

    /// Runs the handler and the step, also while the button shows disabled (F5..F9 call this).
    /// Hides QAbstractButton::click on purpose.
    void click();

    /// The set's state as the button sees it.
    RecordState recordState() const;
    /// Recomputes the enabled state.
    void updateEnabled();
    /// A button the person may not use shows disabled whatever the set's state; its key still runs
    /// the handler, which says why.
    void setAllowed(bool allowed);
    bool allowed() const { return m_allowed; }

  private:
    class Link;
    void runStep();

    RecordAction m_action;
    std::unique_ptr<Link> m_link;
    bool m_allowed = true;
};

/// A row of record buttons on one data source.
class RecordToolbar : public QWidget {
    Q_OBJECT
  public:
    explicit RecordToolbar(QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source);
    RecordButton* addButton(RecordAction action, const QString& objectName, const QString& caption,
                            const QString& hint);
    /// A plain button after the record buttons.
    QToolButton* addPlainButton(const QString& objectName, const QString& caption, const QString& hint);
    void addSeparator();

  private:
    QHBoxLayout* m_layout;
    data::DataSource* m_source = nullptr;
};

} // namespace widgets
