#include "platform/data/DataSource.h"

namespace data {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource()
{
    if (m_set)
        m_set->removeSource(this);
    for (DataLink* link : QList<DataLink*>(m_links)) {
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
    if (m_set)
        m_set->addSource(this);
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
    if (m_autoEdit && m_set && m_enabled && m_set->state() == DataSetState::Browse)
        m_set->edit();
}

void DataSource::dataEvent(DataEvent event, Field* field, int info)
{
    if (!m_enabled && event != DataEvent::UpdateState && event != DataEvent::DataSetChange)
        return;
    for (DataLink* link : QList<DataLink*>(m_links))
        if (m_links.contains(link))
            link->dataEvent(event, field, info);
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
    dataEvent(DataEvent::UpdateState, nullptr, 0);
    dataEvent(DataEvent::DataSetChange, nullptr, 0);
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
    return editing();
}

void DataLink::dataEvent(DataEvent event, Field* field, int info)
{
    switch (event) {
    case DataEvent::UpdateState: {
        const bool nowActive = active();
        const bool nowEditing = editing();
        if (nowActive != m_wasActive) {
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
