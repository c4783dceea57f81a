#pragma once

#include "platform/data/DataSource.h"

#include <QStringList>
#include <QVariantList>

namespace data {

/// Keeps a detail set on the rows of its master's current row: when the master opens or moves to
/// another row, the detail is reopened with each ":NAME" parameter of its statement taken from the
/// paired master field. Edits of either set never reopen it, so rows being entered stay in memory
/// until the form stores or cancels them; reopen() reloads on request.
class MasterDetailLink : private DataLink {
  public:
    /// `masterFields` and `detailParams` pair by position ("MASTERBILLID" with "MASTERBILLID").
    MasterDetailLink(DataSource* master, ClientDataSet* detail, const QStringList& masterFields,
                     const QStringList& detailParams);
    ~MasterDetailLink() override;

    ClientDataSet* detail() const { return m_detail; }
    /// The master's current values of the paired fields (empty values when the master is closed
    /// or empty).
    QVariantList masterValues() const;
    /// Closes the detail and opens it again for the master's current row.
    void reopen();
    /// For a master row not stored yet: the detail takes the row's values as its parameters and
    /// holds no rows. Nothing stored can belong to such a row, so an open detail is emptied with
    /// its fields kept rather than read again; a closed or edited one is reopened.
    void startEmpty();
    /// Off: the detail does not follow the master (a form walking the master's rows in a batch).
    void setEnabled(bool on) { m_enabled = on; }

  private:
    void dataEvent(DataEvent event, Field* field, int info) override;
    void activeChanged() override;
    void dataSetScrolled(int distance) override;
    bool hearsFieldChanges() const override { return false; }

    ClientDataSet* m_detail;
    QStringList m_masterFields;
    QStringList m_detailParams;
    QString m_openedWith; ///< the detail's statement at the last reopen
    bool m_enabled = true;
};

/// Calls `step` once with each row of the set current, from the first; the row that was current
/// is current again afterwards when it is still there.
void forEachRow(ClientDataSet& set, const std::function<void()>& step);

} // namespace data
