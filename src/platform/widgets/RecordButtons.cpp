/*
 * Provides toolbar buttons that act on the current record of a data set, and the toolbar that
 * holds them. Each button listens to its data source through its own link and recomputes its
 * enabled state when the set's state, rows or position change. A click runs the form's handler and
 * then the data-set step inside one guarded call. The toolbar hands its data source to the record
 * buttons it has and to those added later.
 */
#include "platform/widgets/RecordButtons.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dispatcher.h"

#include <QFrame>
#include <QHBoxLayout>

namespace widgets {

class RecordButton::Link : public data::DataLink {
  public:
    explicit Link(RecordButton& b) : m_button(b) {}

  protected:
    void dataEvent(data::DataEvent event, data::Field* field, int info) override
    {
        // The base class handles the event first, so the button is recomputed after the link
        // itself is up to date.
        data::DataLink::dataEvent(event, field, info);
        if (event == data::DataEvent::UpdateState || event == data::DataEvent::DataSetChange ||
            event == data::DataEvent::DataSetScroll || event == data::DataEvent::RowInserted ||
            event == data::DataEvent::RowRemoved)
            m_button.updateEnabled();
    }
    // Nothing in RecordState depends on a field's value, so single value changes need not reach
    // the button.
    bool hearsFieldChanges() const override { return false; }

  private:
    RecordButton& m_button;
};

RecordButton::RecordButton(RecordAction action, QWidget* parent)
    : QToolButton(parent), m_action(action), m_link(std::make_unique<Link>(*this))
{
    ui::setKind(this, ui::Kind::DataButton);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Clicking leaves the keyboard focus in the control the person was working in.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { click(); });
    updateEnabled();
}

// Defined here because the unique_ptr needs the complete Link type to destroy it, and the header
// only declares it.
RecordButton::~RecordButton() = default;

void RecordButton::setDataSource(data::DataSource* source)
{
    m_link->setDataSource(source);
    updateEnabled();
}

data::DataSource* RecordButton::dataSource() const
{
    return m_link->dataSource();
}

RecordState RecordButton::recordState() const
{
    RecordState s;
    data::ClientDataSet* set = m_link->dataSet();
    // Without an open set the defaults are returned: inactive, empty, and both first and last,
    // which disables every action.
    if (!set || !m_link->active())
        return s;
    s.active = true;
    s.readOnly = !set->canModify();
    s.editing = set->isEditing();
    s.empty = set->isEmpty();
    const int n = set->recordCount();
    const int i = set->currentIndex();
    // In a set of three rows, index 0 gives first, index 2 gives last and index 1 neither. An
    // empty set, or an index below 0, counts as being on the first row.
    s.first = n == 0 || i <= 0;
    s.last = n == 0 || i >= n - 1;
    return s;
}

void RecordButton::updateEnabled()
{
    setEnabled(m_allowed && recordActionEnabled(m_action, recordState()));
}

void RecordButton::setAllowed(bool allowed)
{
    m_allowed = allowed;
    updateEnabled();
}

void RecordButton::click()
{
    // Handler and step share one guarded call: an exception from onClick leaves the lambda before
    // runStep(), so a handler can veto the step by raising.
    ui::guarded([this] {
        if (onClick)
            onClick();
        runStep();
    });
}

void RecordButton::runStep()
{
    // Looked up after the handler has run, so a data source the handler switched is the one acted
    // on.
    data::ClientDataSet* set = m_link->dataSet();
    if (!set)
        return;
    switch (m_action) {
    case RecordAction::Insert:
        set->insert();
        break;
    case RecordAction::Delete:
        set->deleteRecord();
        break;
    case RecordAction::Edit:
        set->edit();
        break;
    case RecordAction::Post:
        set->post();
        break;
    case RecordAction::Cancel:
        set->cancel();
        break;
    case RecordAction::First:
        set->first();
        break;
    case RecordAction::Prior:
        set->prior();
        break;
    case RecordAction::Next:
        set->next();
        break;
    case RecordAction::Last:
        set->last();
        break;
    case RecordAction::Refresh:
        set->refresh();
        break;
    }
}

RecordToolbar::RecordToolbar(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(1);
    // This stretch stays the last item and pushes the buttons to the left. The add methods insert
    // at count() - 1, just before it: with two buttons and the stretch, count is 3 and the new one
    // goes to index 2.
    m_layout->addStretch(1);
}

void RecordToolbar::setDataSource(data::DataSource* source)
{
    m_source = source;
    // Only record buttons are found here; plain buttons and separators have no data source.
    const auto buttons = findChildren<RecordButton*>();
    for (RecordButton* b : buttons)
        b->setDataSource(source);
}

RecordButton* RecordToolbar::addButton(RecordAction action, const QString& objectName, const QString& caption,
                                       const QString& hint)
{
    auto* b = new RecordButton(action, this);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setToolTip(hint);
    // Buttons added after setDataSource() get the source here, so the order of the two calls does
    // not matter.
    b->setDataSource(m_source);
    m_layout->insertWidget(m_layout->count() - 1, b);
    return b;
}

QToolButton* RecordToolbar::addPlainButton(const QString& objectName, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(this);
    ui::setKind(b, ui::Kind::SpeedButton);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    m_layout->insertWidget(m_layout->count() - 1, b);
    return b;
}

void RecordToolbar::addSeparator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_layout->insertWidget(m_layout->count() - 1, line);
}

} // namespace widgets
