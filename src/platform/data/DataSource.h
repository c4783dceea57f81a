#pragma once

#include "platform/data/ClientDataSet.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace data {

class DataLink;

/// Links controls to a data set. It can be pointed at another set at run time and lets go of a
/// set that is destroyed.
class DataSource : public QObject {
    Q_OBJECT
  public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    ClientDataSet* dataSet() const { return m_set; }
    void setDataSet(ClientDataSet* set);
    /// On (the default): a control that starts to change calls Edit on the set.
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }
    /// Off: links and handlers hear nothing, as if the set were closed.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

    DataSetState state() const;
    /// Starts an edit when autoEdit is on and the set is browsing (BeforeEdit may refuse by raising).
    void edit();

    /// Scroll and record changes give null; a field change gives the field.
    std::function<void(DataSource&, Field*)> onDataChange;
    std::function<void(DataSource&)> onStateChange;
    std::function<void(DataSource&)> onUpdateData;

  private:
    friend class ClientDataSet;
    friend class DataLink;
    void dataEvent(DataEvent event, Field* field, int info);
    void addLink(DataLink* link)
    {
        m_links.append(link);
        m_routes.valid = false;
    }
    void removeLink(DataLink* link);
    void setDataSetInternal(ClientDataSet* set, bool notifyLinks);
    /// Which links hear a field's change: those watching it and those watching every field, as
    /// positions in m_links in their order; null when they cannot be known now.
    const std::vector<qsizetype>* routeOf(const Field* field);

    ClientDataSet* m_set = nullptr;
    QList<DataLink*> m_links; ///< while an event goes round, a link that goes is left as null
    int m_dispatching = 0;
    bool m_linksGone = false;
    struct Routes {
        bool valid = false;
        const ClientDataSet* set = nullptr;
        quint64 generation = 0;
        bool active = false;
        std::vector<qsizetype> any; ///< links that hear every field
        QHash<const Field*, std::vector<qsizetype>> byField;
    };
    Routes m_routes;
    bool m_autoEdit = true;
    bool m_enabled = true;
};

/// What a data-aware control holds: it follows a data source and hears the set's events.
/// Controls derive from it (or own one) and override what they need.
class DataLink {
  public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    DataSource* dataSource() const { return m_source; }
    void setDataSource(DataSource* source);
    ClientDataSet* dataSet() const { return m_source ? m_source->dataSet() : nullptr; }
    /// The linked set is open (and the source enabled).
    bool active() const;
    bool editing() const;
    /// Through the source's autoEdit: starts an edit if needed; true when the set is editing.
    bool edit();

  protected:
    /// Every event; the default sends each to the handler below.
    virtual void dataEvent(DataEvent event, Field* field, int info);
    virtual void activeChanged() {}
    virtual void dataSetChanged() {}
    virtual void dataSetScrolled(int /*distance*/) {}
    virtual void recordChanged(Field* /*field*/) {}
    virtual void editingChanged() {}
    virtual void updateData() {}
    virtual void layoutChanged() {}
    virtual void focusControl(Field* /*field*/) {}
    virtual void cancelEdit() {}
    /// `count` rows came at the end of the set from its provider; nothing else changed.
    virtual void rowsFetched(int /*count*/) {}
    /// The one field whose changes the link needs to hear; null (the default) hears every field's, and
    /// so does a calculated one, as its value follows other fields.
    virtual const Field* watchedField() const { return nullptr; }
    /// False for a link that shows no value (a record button, a detail following its master): the
    /// source tells it no field's change.
    virtual bool hearsFieldChanges() const { return true; }
    /// Tells the source that watchedField() may now give another field.
    void watchChanged();

  private:
    friend class DataSource;
    DataSource* m_source = nullptr;
    bool m_wasActive = false;
    bool m_wasEditing = false;
};

} // namespace data
