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

std::map<QString, std::shared_ptr<const ReportDescription>>& registry()
{
    static std::map<QString, std::shared_ptr<const ReportDescription>> reports;
    return reports;
}

/// The type of a stored column as a column definition: its width, precision and character set.
QString columnType(db::Connection& connection, const QString& table, const QString& column)
{
    db::Query q(connection, QStringLiteral("SELECT f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$CHARACTER_LENGTH, "
                                           "f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, TRIM(cs.RDB$CHARACTER_SET_NAME) "
                                           "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                                           "rf.RDB$FIELD_SOURCE LEFT JOIN RDB$CHARACTER_SETS cs ON "
                                           "cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
                                           "WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ?"));
    q.bind(0, table.toUpper());
    q.bind(1, column.toUpper());
    q.open();
    if (!q.next())
        throw platform::Error(QStringLiteral("工作表欄位的來源不存在：%1.%2").arg(table, column));
    const int type = q.asInteger(0), subType = q.asInteger(1), length = q.asInteger(2), precision = q.asInteger(3),
              scale = -q.asInteger(4);
    const QString charset = q.asString(5);
    auto text = [&](const char* kind) {
        QString t = QStringLiteral("%1(%2)").arg(QLatin1String(kind)).arg(length);
        if (!charset.isEmpty())
            t += QStringLiteral(" CHARACTER SET ") + charset;
        return t;
    };
    auto exact = [&](const char* integer) {
        if (scale == 0 && subType == 0)
            return QString::fromLatin1(integer);
        return QStringLiteral("%1(%2,%3)")
            .arg(subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
            .arg(precision > 0 ? precision : 18)
            .arg(scale);
    };
    switch (type) {
    case 7:
        return exact("SMALLINT");
    case 8:
        return exact("INTEGER");
    case 16:
        return exact("BIGINT");
    case 10:
        return QStringLiteral("FLOAT");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 14:
        return text("CHAR");
    case 37:
        return text("VARCHAR");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 23:
        return QStringLiteral("BOOLEAN");
    case 261:
        return QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
    default:
        throw platform::Error(QStringLiteral("工作表欄位的型別無法取用：%1.%2").arg(table, column));
    }
}

} // namespace

QString workTableColumns(db::Connection& connection, const QStringList& columns)
{
    static const QRegularExpression like(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_]*)\\s*=\\s*([A-Za-z][A-Za-z0-9_$]*)"
                                                        "\\.([A-Za-z][A-Za-z0-9_$]*)((?:\\s+[A-Z ]+)?)\\s*$"));
    QStringList out;
    for (const QString& c : columns) {
        const auto m = like.match(c);
        out << (m.hasMatch() ? m.captured(1) + QLatin1Char(' ') + columnType(connection, m.captured(2), m.captured(3)) +
                                   m.captured(4)
                             : c);
    }
    return out.join(QStringLiteral(", "));
}

namespace {

/// The statement with the work tables' placeholders replaced by their names ("{WORK}", "{WORK2}"...).
ReportStatement named(ReportStatement s, const QStringList& tables)
{
    for (qsizetype i = tables.size() - 1; i >= 0; --i)
        s.sql.replace(i == 0 ? kWorkTable : QStringLiteral("{WORK%1}").arg(i + 1), tables[i]);
    return s;
}

} // namespace

void ReportResult::dropWorkTables()
{
    for (auto& t : workTables)
        t->drop();
    workTables.clear();
}

ReportResult runReport(const ReportDescription& report, const ReportRun& run, db::Connection& connection,
                       data::ClientDataSet* rows)
{
    ReportResult result;
    result.templateName = report.templateFor(run);
    for (const ReportWorkTable& w : report.workTables) {
        result.workTables.push_back(
            std::make_unique<WorkTable>(connection, w.stem, workTableColumns(connection, w.columns)));
        result.workTableNames << result.workTables.back()->name();
    }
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
    if (!rows) {
        provider = std::make_unique<data::Provider>(&connection);
        own = std::make_unique<data::ClientDataSet>();
        own->setProvider(provider.get());
        rows = own.get();
    }
    rows->close();
    statement.applyTo(*rows);
    rows->open();
    for (const ReportLabel& l : report.labels)
        if (data::Field* f = rows->findField(l.field))
            f->setDisplayLabel(l.caption);
    if (report.finish) {
        report.finish(*rows, run);
        rows->mergeChangeLog();
    }
    result.rows = rows->data();
    if (report.rows3) {
        const ReportStatement third = named(report.rows3(run), result.workTableNames);
        if (!third.sql.isEmpty()) {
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

data::DataPacket headerPacket(db::Connection& connection, const QMap<QString, QVariant>& values)
{
    data::ClientDataSet set;
    defineHeader(set);
    set.createDataSet();
    set.append();
    for (const char* key : {"corp_title", "corp_addr", "corp_tel", "corp_fax", "corp_email", "corp_idno"}) {
        const QString name = QString::fromLatin1(key);
        set.fieldByName(name)->setAsString(
            connection.scalar(QStringLiteral("SELECT PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = ?"), {name})
                .toString());
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        set.fieldByName(it.key())->setValue(it.value());
    set.post();
    return set.data();
}

void registerReport(ReportDescription report)
{
    static const QRegularExpression number(QStringLiteral("^\\d{7}$"));
    if (!number.match(report.number).hasMatch())
        throw platform::Error(QStringLiteral("報表編號不正確：%1").arg(report.number));
    const QString key = report.number;
    registry()[key] = std::make_shared<const ReportDescription>(std::move(report));
}

const ReportDescription* findReport(const QString& number)
{
    const auto it = registry().find(number);
    return it == registry().end() ? nullptr : it->second.get();
}

std::vector<const ReportDescription*> registeredReports()
{
    std::vector<const ReportDescription*> out;
    for (const auto& [number, report] : registry())
        out.push_back(report.get());
    return out;
}

} // namespace core
