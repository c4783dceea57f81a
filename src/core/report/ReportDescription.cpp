/*
 * Keeps the registered report descriptions and turns one of them into data. Registration stores
 * the description by number and records the shapes of its work tables under the same names
 * runReport later builds. runReport fills those tables, opens the rows, reads an optional third
 * set and collects the header values, and headerPacket makes such values into a one-row packet.
 * The returned result owns the work tables, which dropWorkTables drops.
 */
#include "core/report/ReportDescription.h"

#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
#include <map>

namespace core {

namespace {

// The map is created on the first call, so a report may register itself even while another source
// file's static objects are still being set up.
std::map<QString, std::shared_ptr<const ReportDescription>>& registry()
{
    static std::map<QString, std::shared_ptr<const ReportDescription>> reports;
    return reports;
}

} // namespace

namespace {

/// The statement with the work tables' placeholders replaced by their names ("{WORK}", "{WORK2}"...).
ReportStatement named(ReportStatement s, const QStringList& tables)
{
    // The first table replaces kWorkTable and the second "{WORK2}", matching the numbering of
    // workTableName.
    for (qsizetype i = tables.size() - 1; i >= 0; --i)
        s.sql.replace(i == 0 ? kWorkTable : QStringLiteral("{WORK%1}").arg(i + 1), tables[i]);
    return s;
}

} // namespace

QString workTableName(const QString& reportNumber, int index)
{
    // For report 1001001, index 0 gives TMP_1001001 and index 1 gives TMP_1001001_2.
    return QStringLiteral("TMP_") + reportNumber + (index == 0 ? QString() : QStringLiteral("_%1").arg(index + 1));
}

void ReportResult::dropWorkTables()
{
    for (auto& t : workTables)
        t->drop();
    workTables.clear();
}

ReportResult runReport(const ReportDescription& report, const ReportRun& run, db::Connection& connection,
                       data::ClientDataSet* rows, bool firstRowsOnly)
{
    ReportResult result;
    result.templateName = report.templateFor(run);
    // Every work table gets its object and name before the first fill runs, so a fill may refer to
    // any of them, not just its own.
    for (size_t i = 0; i < report.workTables.size(); ++i) {
        result.workTables.push_back(std::make_unique<WorkTable>(connection, workTableName(report.number, int(i))));
        result.workTableNames << result.workTables.back()->name();
    }
    // Fills run in the order they are declared, so a later one can build on rows an earlier one
    // wrote.
    for (const ReportWorkTable& w : report.workTables)
        for (const RunStatement& fill : w.fill) {
            const ReportStatement s = named(fill(run), result.workTableNames);
            s.exec(connection);
            result.statements << s;
        }

    const ReportStatement statement = named(report.rows(run), result.workTableNames);
    result.statements << statement;
    std::unique_ptr<data::Provider> provider;
    std::unique_ptr<data::ClientDataSet> own;
    // Noted before `rows` is pointed at the local set, because the packet limit and the result's
    // rows both depend on who supplied the set.
    const bool given = rows != nullptr;
    if (!rows) {
        provider = std::make_unique<data::Provider>(&connection);
        own = std::make_unique<data::ClientDataSet>();
        own->setProvider(provider.get());
        rows = own.get();
    }
    rows->close();
    statement.applyTo(*rows);
    // The first-rows limit is for a caller's set only, and not when the report has a finish step,
    // which works on the set as soon as it is open.
    rows->setPacketRecords(given && firstRowsOnly && !report.finish ? kReportFirstRows : 0);
    rows->open();
    for (const ReportLabel& l : report.labels)
        if (data::Field* f = rows->findField(l.field))
            f->setDisplayLabel(l.caption);
    if (report.finish) {
        report.finish(*rows, run);
        rows->mergeChangeLog();
    }
    // A given set holds the rows itself: a packet of a million rows is not built beside it for nothing.
    if (!given)
        result.rows = rows->data();
    if (report.rows3) {
        const ReportStatement third = named(report.rows3(run), result.workTableNames);
        if (!third.sql.isEmpty()) {
            // Inserted before the last entry so the rows statement stays last: two fills and the
            // rows become fill, fill, third, rows.
            result.statements.insert(result.statements.size() - 1, third);
            data::Provider provider3(&connection);
            data::ClientDataSet set3;
            set3.setProvider(&provider3);
            third.applyTo(set3);
            set3.open();
            result.rows3 = set3.data();
            result.hasRows3 = true;
        }
    }
    // Header values come after the fills, so their readers can query filled work tables. A later
    // entry for the same field replaces an earlier one.
    for (const HeaderField& h : report.header)
        if (h.readMany)
            result.header.insert(h.readMany(run, connection));
        else
            result.header.insert(h.field, h.read ? h.read(run, connection) : h.value(run));
    return result;
}

void defineHeader(data::ClientDataSet& header)
{
    for (const char* name : {"CORP_TITLE", "CORP_ADDR", "CORP_TEL", "CORP_FAX", "CORP_EMAIL", "CORP_IDNO"})
        header.addField(QString::fromLatin1(name), data::FieldKind::String, 50);
    for (int i = 1; i <= 12; ++i)
        header.addField(QStringLiteral("SField_%1").arg(i), data::FieldKind::String, 50);
    for (int i = 1; i <= 12; ++i)
        header.addField(QStringLiteral("DField_%1").arg(i), data::FieldKind::Float);
}

void setHeaderValue(data::Field& slot, const QVariant& value)
{
    // Text longer than its slot is cut: 60 characters in a 50-character slot keep the first 50.
    // Numbers and slots without a size take the value unchanged.
    if (slot.kind() == data::FieldKind::String && slot.size() > 0 && value.toString().size() > slot.size())
        slot.setAsString(value.toString().left(slot.size()));
    else
        slot.setValue(value);
}

data::DataPacket headerPacket(db::Connection& connection, const QMap<QString, QVariant>& values)
{
    data::ClientDataSet set;
    defineHeader(set);
    set.createDataSet();
    set.append();
    // The lower-case key is both the PARAM_ID and the name of a field defined in upper case, so
    // this relies on fieldByName ignoring case.
    for (const char* key : {"corp_title", "corp_addr", "corp_tel", "corp_fax", "corp_email", "corp_idno"}) {
        const QString name = QString::fromLatin1(key);
        set.fieldByName(name)->setAsString(
            connection.scalar(QStringLiteral("SELECT PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = ?"), {name})
                .toString());
    }
    // The looked-up field is used without a check, so every key must name a field made by
    // defineHeader.
    for (auto it = values.begin(); it != values.end(); ++it)
        setHeaderValue(*set.fieldByName(it.key()), it.value());
    set.post();
    return set.data();
}

void registerReport(ReportDescription report)
{
    static const QRegularExpression number(QStringLiteral("^\\d{7}$"));
    if (!number.match(report.number).hasMatch())
        throw platform::Error(QStringLiteral("報表編號不正確：%1").arg(report.number));
    // Copied because the description, with its number, is moved into the map below. Registering a
    // number again replaces its entry, so do not keep a pointer from findReport across that.
    const QString key = report.number;
    for (size_t i = 0; i < report.workTables.size(); ++i)
        registerWorkTableShape({workTableName(key, int(i)), report.workTables[i].columns});
    registry()[key] = std::make_shared<const ReportDescription>(std::move(report));
}

const ReportDescription* findReport(const QString& number)
{
    const auto it = registry().find(number);
    return it == registry().end() ? nullptr : it->second.get();
}

std::vector<const ReportDescription*> registeredReports()
{
    // The map sorts by key, and with seven digits in each number the text order is also the
    // numeric order.
    std::vector<const ReportDescription*> out;
    for (const auto& [number, report] : registry())
        out.push_back(report.get());
    return out;
}

} // namespace core
