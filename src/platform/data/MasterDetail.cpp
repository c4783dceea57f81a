/*
 * Reopens a detail set for the master's current row, and separately walks a set row by row. Master
 * events arrive through the overridden handlers and end in reopen(), which sets the parameters
 * between closing and opening the detail. It also records the statement used, which startEmpty()
 * compares before it reuses an open detail.
 */
#include "platform/data/MasterDetail.h"

#include "platform/data/Field.h"

namespace data {

MasterDetailLink::MasterDetailLink(DataSource* master, ClientDataSet* detail, const QStringList& masterFields,
                                   const QStringList& detailParams)
    : m_detail(detail), m_masterFields(masterFields), m_detailParams(detailParams)
{
    // Parameters and values are matched by index, so a master list shorter than the parameter list
    // would be read past its end.
    Q_ASSERT(masterFields.size() == detailParams.size());
    setDataSource(master);
}

MasterDetailLink::~MasterDetailLink() = default;

QVariantList MasterDetailLink::masterValues() const
{
    QVariantList values;
    ClientDataSet* master = dataSet();
    const bool hasRow = master && master->active() && !master->isEmpty();
    for (const QString& name : m_masterFields)
        values.append(hasRow ? master->fieldByName(name)->value() : QVariant(QString()));
    return values;
}

void MasterDetailLink::reopen()
{
    const QVariantList values = masterValues();
    m_detail->close();
    for (int i = 0; i < m_detailParams.size(); ++i)
        m_detail->setParam(m_detailParams.at(i), values.at(i));
    m_openedWith = m_detail->commandText();
    m_detail->open();
}

void MasterDetailLink::startEmpty()
{
    // Emptying keeps the fields of the last open, so it serves only while the statement is still
    // the one they came from.
    if (!m_detail->active() || m_detail->isEditing() || m_detail->commandText() != m_openedWith) {
        reopen();
        return;
    }
    const QVariantList values = masterValues();
    for (int i = 0; i < m_detailParams.size(); ++i)
        m_detail->setParam(m_detailParams.at(i), values.at(i));
    m_detail->emptyDataSet();
}

void MasterDetailLink::dataEvent(DataEvent event, Field* field, int info)
{
    // A removed master row leaves another row current without a scroll; its detail must not go on
    // showing, and a save of it storing, the rows of the one removed.
    if (event == DataEvent::RowRemoved && m_enabled && active() && !editing())
        reopen();
    DataLink::dataEvent(event, field, info);
}

void MasterDetailLink::activeChanged()
{
    // A master that closes leaves the detail as it was.
    if (m_enabled && active())
        reopen();
}

void MasterDetailLink::dataSetScrolled(int distance)
{
    Q_UNUSED(distance);
    if (m_enabled && active() && !editing())
        reopen();
}

void forEachRow(ClientDataSet& set, const std::function<void()>& step)
{
    if (!set.active() || set.isEmpty())
        return;
    const Bookmark here = set.bookmark();
    set.disableControls();
    try {
        for (set.first(); !set.eof(); set.next())
            step();
        if (here && set.bookmarkValid(here))
            set.gotoBookmark(here);
    } catch (...) {
        // Each disableControls() needs its enableControls(), even when a step throws; the row
        // reached then stays current.
        set.enableControls();
        throw;
    }
    set.enableControls();
}

} // namespace data
