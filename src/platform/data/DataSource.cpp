/*
 * Passes a dataset's events on to the links attached to a source, so that controls follow the
 * current record, layout and state. The dataset calls into a DataSource, which walks its links
 * first and then runs its own callbacks; each DataLink turns the event into one of its handlers.
 * Field changes take a shortcut through cached routes, lists of positions in m_links, so whatever
 * shifts those positions or alters what a link watches must mark the routes stale. Links may
 * detach in the middle of a walk, which is why removal has two forms depending on m_dispatching.
 */
#include "platform/data/DataSource.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace data {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource()
{
    if (m_set)
        m_set->removeSource(this);
    for (DataLink* link : QList<DataLink*>(m_links)) {
        if (!link)
            continue;
        // Cleared before the handler runs, so active() already answers false inside
        // activeChanged().
        link->m_source = nullptr;
        link->m_wasActive = link->m_wasEditing = false;
        link->activeChanged();
    }
}

void DataSource::setDataSet(ClientDataSet* set)
{
    setDataSetInternal(set, true);
}

void DataSource::setDataSetInternal(ClientDataSet* set, bool notifyLinks)
{
    if (set == m_set)
        return;
    if (m_set)
        m_set->removeSource(this);
    m_set = set;
    m_routes.valid = false;
    if (m_set)
        m_set->addSource(this);
    // UpdateState goes first so that links refresh their active and editing flags before they are
    // told of new layout and data. On a disabled source the LayoutChange is dropped by
    // dataEvent().
    if (notifyLinks) {
        dataEvent(DataEvent::UpdateState, nullptr, 0);
        dataEvent(DataEvent::LayoutChange, nullptr, 0);
        dataEvent(DataEvent::DataSetChange, nullptr, 0);
    }
}

void DataSource::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    // Set before the events go out: state() then reads Inactive after a switch-off, and links see
    // the change as the dataset closing.
    m_enabled = on;
    dataEvent(DataEvent::UpdateState, nullptr, 0);
    dataEvent(DataEvent::DataSetChange, nullptr, 0);
}

DataSetState DataSource::state() const
{
    return (m_set && m_enabled) ? m_set->state() : DataSetState::Inactive;
}

void DataSource::edit()
{
    // A dataset already in Edit or Insert is left as it is.
    if (m_autoEdit && m_set && m_enabled && m_set->state() == DataSetState::Browse)
        m_set->edit();
}

void DataSource::dataEvent(DataEvent event, Field* field, int info)
{
    // These two events pass even when disabled, otherwise links would never hear that the source
    // was switched off.
    if (!m_enabled && event != DataEvent::UpdateState && event != DataEvent::DataSetChange)
        return;
    {
        // A link may take another source or go while it hears the event: its place is emptied,
        // not removed, so the walk needs no copy and no search. One that comes hears the next event.
        struct Walk {
            DataSource& source;
            explicit Walk(DataSource& s) : source(s) { ++source.m_dispatching; }
            ~Walk()
            {
                // Events can nest, so the list is compacted when the outermost walk ends; an inner
                // walk leaves m_linksGone set for it. Compacting shifts positions, which makes the
                // cached routes wrong.
                if (--source.m_dispatching == 0 && std::exchange(source.m_linksGone, false)) {
                    source.m_links.removeAll(nullptr);
                    source.m_routes.valid = false;
                }
            }
        } walk(*this);
        // A field's change goes only to the links that show that field or watch every field: a
        // document's totals change a handful of fields at every line, under a header of dozens of boxes.
        if (const std::vector<qsizetype>* route = event == DataEvent::FieldChange ? routeOf(field) : nullptr) {
            for (qsizetype i : *route)
                if (DataLink* link = m_links.at(i))
                    link->dataEvent(event, field, info);
        } else {
            const qsizetype count = m_links.size();
            for (qsizetype i = 0; i < count; ++i)
                if (DataLink* link = m_links.at(i))
                    link->dataEvent(event, field, info);
        }
    }
    // Callbacks run after the links have heard the event and this walk has ended.
    switch (event) {
    case DataEvent::UpdateState:
        if (onStateChange)
            onStateChange(*this);
        break;
    case DataEvent::FieldChange:
        if (onDataChange)
            onDataChange(*this, field);
        break;
    case DataEvent::RecordChange:
    case DataEvent::DataSetChange:
    case DataEvent::DataSetScroll:
    case DataEvent::LayoutChange:
        // Switching the source off still sends DataSetChange to the links, but this test keeps it
        // from the callback. A null field means the change isn't tied to one field.
        if (onDataChange && state() != DataSetState::Inactive)
            onDataChange(*this, nullptr);
        break;
    case DataEvent::UpdateRecord:
        if (onUpdateData)
            onUpdateData(*this);
        break;
    default:
        break;
    }
}

// Gives the positions in m_links to visit for a change of this field. Null means no route can be
// used, and the caller then tells every link. The result points into m_routes and holds until the
// next rebuild.
const std::vector<qsizetype>* DataSource::routeOf(const Field* field)
{
    if (!field || !m_set)
        return nullptr;
    Routes& r = m_routes;
    const bool active = m_set->active();
    // Link changes clear the valid flag; a change of dataset, field generation or open state is
    // noticed here by comparison.
    if (!r.valid || r.set != m_set || r.generation != m_set->fieldsGeneration() || r.active != active) {
        // Built again only outside an event: a walk in progress holds the lists.
        if (m_dispatching > 1)
            return nullptr;
        r.any.clear();
        r.byField.clear();
        for (qsizetype i = 0; i < m_links.size(); ++i) {
            const DataLink* link = m_links.at(i);
            if (!link || !link->hearsFieldChanges())
                continue;
            // A calculated field's value follows the fields it is worked out from: its links hear them all.
            if (const Field* watched = link->watchedField(); watched && !watched->isCalculated())
                r.byField[watched].push_back(i);
            else
                r.any.push_back(i);
        }
        // Each field's list also holds the links of every field, in the links' order.
        for (std::vector<qsizetype>& list : r.byField) {
            // Both lists were filled in rising order, as the merge requires, and a link is in just
            // one of them, so none is told twice: {0, 3} and {1, 4} give {0, 1, 3, 4}.
            std::vector<qsizetype> merged;
            merged.reserve(list.size() + r.any.size());
            std::merge(list.begin(), list.end(), r.any.begin(), r.any.end(), std::back_inserter(merged));
            list = std::move(merged);
        }
        r.set = m_set;
        r.generation = m_set->fieldsGeneration();
        r.active = active;
        r.valid = true;
    }
    const auto found = r.byField.constFind(field);
    // A field no link watches by itself still concerns the links that hear every field.
    return found != r.byField.constEnd() ? &*found : &r.any;
}

void DataSource::removeLink(DataLink* link)
{
    if (m_dispatching == 0) {
        m_links.removeAll(link);
        m_routes.valid = false;
        return;
    }
    // With links A, B, C, removing B leaves A, null, C: C stays at position 2, so running loops
    // and routes still hold. The walk's end drops the null.
    std::replace(m_links.begin(), m_links.end(), link, static_cast<DataLink*>(nullptr));
    m_linksGone = true;
}

DataLink::~DataLink()
{
    if (m_source)
        m_source->removeLink(this);
}

void DataLink::setDataSource(DataSource* source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
    // Sent straight to this link, as its siblings on the source have nothing new to hear. With a
    // null source they report the link as inactive.
    dataEvent(DataEvent::UpdateState, nullptr, 0);
    dataEvent(DataEvent::DataSetChange, nullptr, 0);
}

// Needed whenever the answer of watchedField() or hearsFieldChanges() changes, since routes are
// built from both. The lists themselves stay untouched, so a walk in progress can finish.
void DataLink::watchChanged()
{
    if (m_source)
        m_source->m_routes.valid = false;
}

bool DataLink::active() const
{
    return m_source && m_source->state() != DataSetState::Inactive;
}

bool DataLink::editing() const
{
    const DataSetState s = m_source ? m_source->state() : DataSetState::Inactive;
    return s == DataSetState::Edit || s == DataSetState::Insert;
}

bool DataLink::edit()
{
    if (m_source && !editing())
        m_source->edit();
    // Asked again because the source may refuse, for instance with m_autoEdit off or the dataset
    // not in Browse.
    return editing();
}

void DataLink::dataEvent(DataEvent event, Field* field, int info)
{
    switch (event) {
    case DataEvent::UpdateState: {
        const bool nowActive = active();
        const bool nowEditing = editing();
        if (nowActive != m_wasActive) {
            // Stored before the handler is called, so an UpdateState raised from within it doesn't
            // report the same change again.
            m_wasActive = nowActive;
            activeChanged();
        }
        if (nowEditing != m_wasEditing) {
            m_wasEditing = nowEditing;
            editingChanged();
        }
        break;
    }
    case DataEvent::FieldChange:
    case DataEvent::RecordChange:
        recordChanged(field);
        break;
    case DataEvent::DataSetChange:
        dataSetChanged();
        break;
    case DataEvent::DataSetScroll:
        dataSetScrolled(info);
        break;
    case DataEvent::LayoutChange:
        layoutChanged();
        break;
    case DataEvent::UpdateRecord:
        updateData();
        break;
    case DataEvent::FocusControl:
        focusControl(field);
        break;
    case DataEvent::CancelEdit:
        cancelEdit();
        break;
    case DataEvent::RowInserted:
    case DataEvent::RowRemoved:
        break; // followed by DataSetChange
    case DataEvent::RowsFetched:
        rowsFetched(info);
        break;
    }
}

} // namespace data
