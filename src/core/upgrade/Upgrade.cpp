#include "core/upgrade/Upgrade.h"

#include "core/ConnectionConfig.h"
#include "core/DatabaseCreate.h"
#include "core/settlement/SettledKinds.h"
#include "core/upgrade/Indexes.h"
#include "core/upgrade/Upgrader.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

namespace core {

bool isUpgradeArgument(const QString& firstArgument)
{
    return firstArgument.toLower() == QLatin1String("u");
}

bool shouldUpgrade(bool argumentU, bool localDatabase)
{
    return argumentU || localDatabase;
}

Editions editionsFor(const QString& programDir, bool workshopFolderPresent)
{
    const QString path = programDir.toLower();
    return {path.contains(QLatin1String("cobrisk")), path.contains(QLatin1String("rimlode")), workshopFolderPresent};
}

Editions editionsFor(const QString& programDir)
{
    return editionsFor(programDir, os::markerExistsIn(programDir, QStringLiteral("ostrovane")));
}

UpgradeResult upgradeDatabase(db::Connection& connection, const UpgradeOptions& options)
{
    UpgradeResult result;
    const bool stamped = upgrade::stampMatches(connection, upgradeStamp(options), options, result);
    // A newer program's structure is never taken back to this one's, nor worked on by it.
    if (!stamped && compareVersions(result.previousVersion, options.programVersion) > 0) {
        result.programOutdated = true;
        result.serverMessage = updateProgramFirst(result.previousVersion, options.programVersion);
        return result;
    }
    if (!shouldUpgrade(options.argumentU, options.localDatabase)) {
        // Not this connect's to change, but no clerk works on a structure older than the program.
        if (!stamped) {
            result.awaitsUpgrade = true;
            result.serverMessage = askAdministratorToUpgrade();
        }
        return result;
    }
    result.ran = true;
    result.version = options.programVersion;
    if (stamped) {
        result.upToDate = true;
        return result;
    }
    upgrade::Upgrader u(connection, options, result);
    const auto fail = [&](const QString& message, const QString& sql = {}) {
        u.keepGathered();
        result.failedStatement = sql;
        result.serverMessage = message.isEmpty() ? QStringLiteral("?") : message;
    };
    try {
        ++result.statements;
        if (!mayChangeSchema(connection)) {
            result.needsOwner = true;
            result.serverMessage = askAdministratorToUpgrade();
            return result;
        }
        u.run();
    } catch (const db::Error& e) {
        fail(e.message(), e.sql());
    } catch (const platform::Error& e) {
        // A step that cannot be built on this database (a work table's source it lacks) is told as a
        // refused statement is, never thrown past the connect.
        fail(e.message());
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    return result;
}

QString upgradeReport(const UpgradeResult& result, const QString& database)
{
    if (result.programOutdated)
        return QStringLiteral("資料庫 %1 未更新：%2").arg(database, result.serverMessage);
    if (!result.ran)
        return QStringLiteral("資料庫 %1 未更新：此資料庫不在本機，須以參數 u 啟動才會更新。").arg(database);
    if (result.needsOwner)
        return QStringLiteral("資料庫 %1 未更新：%2").arg(database, result.serverMessage);
    if (result.failed())
        return QStringLiteral(
                   "資料庫 %1 更新未完成 (版本 %2)：%3\n其餘結構未變更，可於其他使用者離線後再以參數 u 啟動一次。")
            .arg(database, result.version, result.serverMessage);
    if (result.upToDate)
        return QStringLiteral("資料庫 %1 已是最新結構 (版本 %2)，不需更新。").arg(database, result.version);
    const QString before = result.previousVersion.isEmpty() ? QStringLiteral("未記錄") : result.previousVersion;
    // Work left undone is said first: the database is not yet the program's, however much was done.
    QString report =
        (result.incomplete ? QStringLiteral("資料庫 %1 更新未完成：版本 %2 → %3 (%4 個結構指令，%5 筆資料)，"
                                            "尚有下列未完成的部分，資料庫未標記為最新結構。")
                           : QStringLiteral("資料庫 %1 已更新：版本 %2 → %3 (%4 個結構指令，%5 筆資料)。"))
            .arg(database, before, result.version)
            .arg(result.ddlStatements)
            .arg(result.rowsChanged);
    const std::pair<const QStringList*, const char*> duplicates[] = {
        {&result.duplicateNumbers,
         "下列單據號碼重複，資料未更動，這些單據表尚未加上單號唯一索引；更正單號後再以參數 u 啟動一次："},
        {&result.duplicateInvoiceNumbers, "下列發票號碼重複登錄，資料未更動，這些發票登錄表尚未加上發票號碼唯一索引；"
                                          "更正發票號碼後再以參數 u 啟動一次："},
        {&result.duplicateAccounts, "下列會計科目代號重複，資料未更動，會計科目表尚未加上科目代號唯一索引；"
                                    "更正科目代號後再以參數 u 啟動一次："},
        {&result.duplicateCheques, "下列票據號碼重複登錄，資料未更動，這些票據登錄表尚未加上票據號碼唯一索引；"
                                   "更正票據號碼後再以參數 u 啟動一次："}};
    bool named = false;
    for (const auto& [values, text] : duplicates) {
        if (!values->isEmpty()) {
            report += QLatin1Char('\n') + QString::fromUtf8(text) + QLatin1Char('\n') + values->join(QLatin1Char('\n'));
            named = true;
        }
    }
    if (result.incomplete && !named)
        report += QStringLiteral("\n部分結構正由其他連線使用中或被伺服器拒絕，未能變更；"
                                 "請於其他使用者離線後再以參數 u 啟動一次。");
    return report;
}

DatabaseCreation createCompleteDatabase(db::Connection& connection, const QString& adminPassword,
                                        const UpgradeOptions& options)
{
    const QString database = connection.params().value(QStringLiteral("Database"));
    const bool local = serverAddress(database).host.isEmpty();
    // What a person can mend is told in words before the engine is asked; a file already there is never
    // touched, as it may be somebody's database.
    if (local) {
        const QFileInfo file(database);
        QString refusal;
        if (file.isDir())
            refusal = QStringLiteral("%1 是資料夾，不是資料庫檔案。").arg(database);
        else if (file.exists() || file.isSymLink())
            refusal = QStringLiteral("%1 已經存在，不會覆蓋。").arg(database);
        else if (!file.absoluteDir().exists())
            refusal = QStringLiteral("資料夾 %1 不存在。").arg(file.absolutePath());
        if (!refusal.isEmpty())
            return {false, QStringLiteral("資料庫 %1 未建立：%2").arg(database, refusal)};
    }
    QString failure;
    try {
        createDatabase(connection, adminPassword);
        UpgradeOptions upgrade = options;
        upgrade.argumentU = true;
        const UpgradeResult result = upgradeDatabase(connection, upgrade);
        if (!result.failed()) {
            connection.close();
            return {true, upgradeReport(result, database)};
        }
        failure = result.serverMessage;
    } catch (const db::Error& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // Half a database is worse than none.
    if (local) {
        connection.close();
        QFile::remove(database);
    } else if (connection.connected()) {
        try {
            connection.dropDatabase();
        } catch (const db::Error&) {
            connection.close();
        }
    }
    return {false, QStringLiteral("資料庫 %1 未建立：%2\n沒有留下未完成的資料庫。").arg(database, failure)};
}

namespace upgrade {

namespace {

const QString kAudit =
    QStringLiteral("CHG_DATETIME V20, CHG_USER V10, CHG_HOST V20, CR_DATETIME V20, CR_USER V10, CR_HOST V20, WUID V50");

QString quoted(const QString& text)
{
    return '\'' + QString(text).replace('\'', QLatin1String("''")) + '\'';
}

} // namespace

bool isIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

std::vector<ColumnDef> parseColumns(const QString& notation)
{
    static const QRegularExpression re(QStringLiteral("^([A-Z][A-Z0-9_$]*)\\s+(V|C)?(\\d+)?(D|I|B)?(\\s+NN)?$"));
    std::vector<ColumnDef> out;
    const QString expanded = QString(notation).replace(QLatin1String("AUDIT"), kAudit);
    for (const QString& part : expanded.split(',', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = re.match(part.trimmed());
        if (!m.hasMatch() || (m.captured(2).isEmpty() == m.captured(4).isEmpty()))
            throw std::logic_error("bad column notation: " + part.toStdString());
        ColumnDef c;
        c.name = m.captured(1);
        c.notNull = m.capturedLength(5) > 0;
        const QString kind = m.captured(2) + m.captured(4);
        if (kind == QLatin1String("V") || kind == QLatin1String("C")) {
            c.charLength = m.captured(3).toInt();
            c.type = QStringLiteral("%1(%2)").arg(kind == QLatin1String("V") ? "VARCHAR" : "CHAR").arg(c.charLength);
        } else if (kind == QLatin1String("D")) {
            c.type = QStringLiteral("DOUBLE PRECISION");
            c.isDouble = true;
        } else if (kind == QLatin1String("B")) {
            c.type = QStringLiteral("BIGINT");
        } else {
            c.type = QStringLiteral("INTEGER");
        }
        out.push_back(c);
    }
    return out;
}

Upgrader::Upgrader(db::Connection& connection, const UpgradeOptions& options, UpgradeResult& result)
    : m_conn(connection), m_options(options), m_result(result), m_editions(editionsFor(options.programDir))
{
}

void Upgrader::loadCatalogue()
{
    m_result.statements +=
        m_cat.load(m_conn, bankBalanceTables() + QStringList{settlementRowsTable(SettleSide::Payment),
                                                             settlementRowsTable(SettleSide::Receipt)});
}

void Upgrader::run()
{
    loadCatalogue();
    stampRunStarted();
    const bool release3115 = m_options.programVersion == QLatin1String("3.1.1.5");
    if (release3115 && m_cat.hasColumn("PRODUCT", "DEL_FLAG_YN"))
        exec(QStringLiteral("UPDATE PRODUCT SET DEL_FLAG_YN = 'N' WHERE DEL_FLAG_YN = ''"));

    gathered([this] {
        if (!m_editions.cobrisk) {
            firstPass();
            secondPass();
            // The second pass brings relations with these columns; catching up here leaves nothing
            // for the next connect to do.
            agreeUserWalk();
            invoiceAmountWalk();
            runTriggers();
            if (m_editions.rimlode) {
                const QString repoint = QStringLiteral(
                    "UPDATE SYS_MENU SET WINFORMNAME = ? WHERE ITEM_NO = ? AND WINFORMNAME IS DISTINCT FROM ?");
                exec(repoint, {QStringLiteral("FormCustSaleTire"), 36, QStringLiteral("FormCustSaleTire")});
                exec(repoint, {QStringLiteral("FormPurchaseTire"), 31, QStringLiteral("FormPurchaseTire")});
            }
            standardSeeds();
        } else {
            cobriskBranch();
        }
        commonTail();
        shipSettlementTriggers();
        tailSeeds();
        // The unique keys first, then the sort indexes, then the look-ups: an index is made only where
        // none made before it starts with its column, so none is built only to duplicate a later one.
        shipChequeRules();
    });
    uniqueNumbers();
    uniqueInvoiceNumbers();
    uniqueAccountCodes();
    shipIndexes();
    shipSortIndexes();
    shipLookupIndexes();
    shipWorkTables();
    shipReportWorkTables();
    shipPriceCodes();
    shipSearchGrams();
    shipPasswordKeeping();
    // The stamp's table too, which every client reads: it is made before the role is given its rights.
    gathered([this] {
        createTable({"UPGRADE_STAMP", "STAMP V100"});
        grantClientRole();
    });
    stampCompletedRun();
}

int Upgrader::exec(const QString& sql, const QVariantList& values, bool isDdl)
{
    // Data statements may use what the changes before them made, which the server allows only
    // once those are committed.
    if (!isDdl)
        commitGathered();
    if (m_options.onStatement)
        m_options.onStatement(sql);
    ++m_result.statements;
    if (isDdl)
        ++m_result.ddlStatements;
    const int rows = m_conn.exec(sql, values);
    if (!isDdl && rows > 0)
        m_result.rowsChanged += rows;
    return rows;
}

void Upgrader::ddl(const QString& sql)
{
    if (m_gather && !m_conn.inTransaction()) {
        m_conn.startTransaction();
        m_gathering = true;
    }
    exec(sql, {}, true);
}

void Upgrader::gathered(const std::function<void()>& step)
{
    m_gather = true;
    try {
        step();
    } catch (...) {
        m_gather = false;
        throw;
    }
    m_gather = false;
    commitGathered();
}

void Upgrader::commitGathered()
{
    if (!m_gathering)
        return;
    m_gathering = false;
    try {
        m_conn.commit();
    } catch (const db::Error&) {
        // Nothing of the gathered changes is kept; they are made again by the next run.
        dropGathered();
        throw;
    }
}

void Upgrader::keepGathered()
{
    m_gather = false;
    try {
        commitGathered();
    } catch (const db::Error&) {
        // The failure already reported is the one to tell.
    }
}

void Upgrader::dropGathered()
{
    m_gathering = false;
    if (!m_conn.inTransaction())
        return;
    try {
        m_conn.rollback();
    } catch (const db::Error&) {
        // The connection is gone with its transaction.
    }
}

Upgrader::~Upgrader()
{
    if (m_gathering)
        dropGathered();
}

QVariant Upgrader::scalar(const QString& sql, const QVariantList& values)
{
    if (m_options.onStatement)
        m_options.onStatement(sql);
    ++m_result.statements;
    return m_conn.scalar(sql, values);
}

bool Upgrader::addField(const QString& table, const QString& column, const QString& type, int charLength)
{
    const bool usable = isIdentifier(table) && isIdentifier(column) && m_cat.hasTable(table) && !m_cat.isView(table);
    if (usable && m_cat.hasColumn(table, column))
        return true; // whatever its type or width
    if (usable) {
        try {
            ddl(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, type));
            m_cat.noteColumn(table, column, charLength);
            return true;
        } catch (const db::Error&) {
            // refused by the server: passed over like a missing table, and tried again next time
            m_refused = true;
        }
    }
    m_result.passedOver << table + '.' + column;
    return false;
}

bool Upgrader::addStrField(const QString& table, const QString& column, int length)
{
    if (length <= 0)
        return false;
    return addField(table, column, QStringLiteral("VARCHAR(%1)").arg(length), length);
}

bool Upgrader::addDoubleField(const QString& table, const QString& column)
{
    return addField(table, column, QStringLiteral("DOUBLE PRECISION"), 0);
}

void Upgrader::addColumns(const QString& table, const QString& notation)
{
    for (const ColumnDef& c : parseColumns(notation)) {
        if (c.isDouble)
            addDoubleField(table, c.name);
        else if (c.type == QLatin1String("BIGINT"))
            addField(table, c.name, c.type, 0);
        else
            addStrField(table, c.name, c.charLength);
    }
}

void Upgrader::addToEach(std::initializer_list<const char*> tables, const QString& notation)
{
    for (const char* t : tables)
        addColumns(QString::fromLatin1(t), notation);
}

bool Upgrader::createTable(const TableDef& def)
{
    const QString table = QString::fromLatin1(def.name);
    if (m_cat.hasTable(table))
        return false;
    const std::vector<ColumnDef> columns = parseColumns(def.columns);
    QStringList lines;
    for (const ColumnDef& c : columns)
        lines << QStringLiteral("  %1 %2%3").arg(c.name, c.type, c.notNull ? QStringLiteral(" NOT NULL") : QString());
    if (def.primaryKey)
        lines << QStringLiteral("  PRIMARY KEY (%1)").arg(QLatin1String(def.primaryKey));
    ddl(QStringLiteral("CREATE TABLE %1 (\n%2\n)").arg(table, lines.join(QStringLiteral(",\n"))));
    m_cat.noteTable(table);
    for (const ColumnDef& c : columns)
        m_cat.noteColumn(table, c.name, c.charLength);
    if (def.primaryKey) {
        QStringList key = QString::fromLatin1(def.primaryKey).split(QLatin1Char(','));
        for (QString& k : key)
            k = k.trimmed();
        m_cat.notePrimaryKey(table, key);
    }

    static const QRegularExpression indexRe(QStringLiteral("^(\\w+)\\((.+)\\)$"));
    for (const char* index : def.indexes) {
        const QRegularExpressionMatch m = indexRe.match(QLatin1String(index));
        if (!m.hasMatch())
            throw std::logic_error(std::string("bad index notation: ") + index);
        ddl(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(m.captured(1), table, m.captured(2)));
        m_cat.noteIndex(m.captured(1), table, m.captured(2).section(',', 0, 0).trimmed());
    }
    for (const Description& d : def.descriptions)
        describe(table, QString::fromLatin1(d.column), QString::fromUtf8(d.text));
    return true;
}

void Upgrader::ensureIndex(const QString& index, const QString& table, const QString& columns, bool descending)
{
    if (m_cat.hasIndex(index))
        return;
    ddl(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
            .arg(descending ? QStringLiteral("DESCENDING ") : QString(), index, table, columns));
    m_cat.noteIndex(index, table, columns.section(',', 0, 0).trimmed());
}

void Upgrader::shipIndexes()
{
    // One transaction for every index: a database new or upgraded gets a few hundred of them, and
    // a commit of each would flush the catalogue to disk a few hundred times.
    db::Transaction transaction(m_conn);
    const auto present = [this](const IndexDef& index) {
        if (!m_cat.hasTable(index.table) || m_cat.isView(index.table))
            return false;
        for (const QString& c : index.columns)
            if (!m_cat.hasColumn(index.table, c))
                return false;
        return true;
    };
    for (const auto* list : {&tuneUpIndexes(), &listIndexes(), &priceIndexes(), &accountDateIndexes()})
        for (const IndexDef& index : *list)
            if (present(index))
                ensureIndex(index.name, index.table, index.columns.join(QStringLiteral(", ")), index.descending);
    transaction.commit();
    // Two programs starting on an older database at once may both make these; the second finds the
    // first's on its next try.
    alongsideOthers(
        [&] {
            db::Transaction expressions(m_conn);
            for (const IndexDef& index : expressionIndexes())
                if (present(index) && !m_cat.hasIndex(index.name)) {
                    ddl(QStringLiteral("CREATE INDEX %1 ON %2 COMPUTED BY (%3)")
                            .arg(index.name, index.table, index.expression));
                    m_cat.noteIndex(index.name);
                }
            expressions.commit();
        },
        [this] { loadCatalogue(); });
}

void Upgrader::shipLookupIndexes()
{
    // Every table found by one of these columns gets an index that starts with it, named after
    // the table where the name fits and is free.
    db::Transaction transaction(m_conn);
    for (const QString& column : lookupColumns()) {
        for (const QString& table : m_cat.relationsWithColumn(column)) {
            // A report's work table holds one run's rows of one connection: an index only slows its filling.
            if (m_cat.isView(table) || m_cat.isTemporary(table) || m_cat.hasIndexLeadingWith(table, column))
                continue;
            const QString suffix =
                column == QLatin1String("MASTERBILLID") ? QStringLiteral("MB") : column.section('_', 0, 0);
            QString name = QStringLiteral("IX_%1_%2").arg(table, suffix);
            for (int n = 1; name.size() > 31 || m_cat.hasIndex(name); ++n)
                name = QStringLiteral("IX_%1_%2").arg(table.left(20)).arg(n);
            ensureIndex(name, table, column);
        }
    }
    transaction.commit();
}

void Upgrader::shipSortIndexes()
{
    for (const ListSort& sort : listSorts()) {
        QStringList tables;
        if (sort.table.startsWith(QLatin1Char('*'))) {
            for (const QString& t : m_cat.relationsWithColumn(sort.key))
                if (t.endsWith(sort.table.mid(1)) && !t.startsWith(QLatin1String("TMP_")))
                    tables << t;
        } else if (m_cat.hasColumn(sort.table, sort.key)) {
            tables << sort.table;
        }
        // A second program starting at once meets the first one's work table by table, so each
        // table has its own tries.
        for (const QString& table : std::as_const(tables))
            if (!m_cat.isView(table))
                alongsideOthers([&] { sortIndexesOnce(table, sort.key); }, [this] { loadCatalogue(); });
    }
    alongsideOthers([this] { retireListIndexes(); }, [this] { loadCatalogue(); });
}

void Upgrader::alongsideOthers(const std::function<void()>& step, const std::function<void()>& again)
{
    constexpr int kTries = 8;
    for (int attempt = 1;; ++attempt) {
        try {
            step();
            return;
        } catch (const db::Error& e) {
            constexpr long kUniqueKey = 335544665, kDuplicate = 335544349, kMetadata = 335544351;
            const bool raced =
                e.inUse() || e.gdsCode() == kUniqueKey || e.gdsCode() == kDuplicate || e.gdsCode() == kMetadata;
            if (!raced || attempt == kTries)
                throw;
            QThread::msleep(100 * attempt + QRandomGenerator::global()->bounded(200));
            if (again)
                again();
        }
    }
}

void Upgrader::sortIndexesOnce(const QString& table, const QString& key)
{
    // The engine builds an index when its transaction commits: one per table, so that the table
    // named on screen is the one being read.
    db::Transaction transaction(m_conn);
    // A small code table may have come without any index, even on its code.
    if (!m_cat.hasIndexLeadingWith(table, key)) {
        QString name = QStringLiteral("IX_%1_O0").arg(table.left(24));
        for (int k = 1; m_cat.hasIndex(name); ++k)
            name = QStringLiteral("IX_%1_O0_%2").arg(table.left(20)).arg(k);
        ddl(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, table, key));
        m_cat.noteIndex(name, table, key);
    }
    const QStringList columns = sortColumns(table, key);
    bool told = false;
    for (qsizetype n = 1; n < columns.size(); ++n) {
        const QString& column = columns[n];
        if (!m_cat.hasColumn(table, column) || m_cat.hasIndexStartingWith(table, column, key))
            continue;
        // On a populated table each index reads every row: the first start says so.
        if (!told && m_options.onStep)
            m_options.onStep(QStringLiteral("建立排序索引 %1").arg(table));
        told = true;
        QString name = QStringLiteral("IX_%1_O%2").arg(table.left(24)).arg(n);
        for (int k = 1; m_cat.hasIndex(name); ++k)
            name = QStringLiteral("IX_%1_O%2_%3").arg(table.left(20)).arg(n).arg(k);
        ddl(QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4)").arg(name, table, column, key));
        m_cat.noteIndexPair(name, table, column, key);
    }
    transaction.commit();
}

void Upgrader::retireListIndexes()
{
    // The one-column list indexes an older version made start with the column a sort index now
    // starts with, so they only cost writes. Only those it named are dropped, each on its own: one
    // another program is using stays, and costs nothing but its upkeep.
    static const QStringList kRetired =
        QStringLiteral("IX_PRODUCT_NAME IX_PRODUCT_SCALE IX_PRODUCT_UNIT IX_PRODUCT_PRICE "
                       "IX_PRODUCT_ITEMNAME IX_PRODUCT_SUPPNAME IX_PRODUCT_BRANDNAME "
                       "IX_CUSTOMER_NAME IX_CUSTOMER_TEL IX_CUSTOMER_BUSINESS IX_CUSTOMER_CONTACT "
                       "IX_CUSTOMER_MOBILE IX_CUSTOMER_EMPLOYEE IX_CUSTOMER_ADDRESS "
                       "IX_SUPPLIER_TEL IX_SUPPLIER_BUSINESS IX_SUPPLIER_CONTACT IX_SUPPLIER_MOBILE "
                       "IX_SUPPLIER_EMPLOYEE IX_SUPPLIER_ADDRESS IX_SUPPLIER_NAME "
                       "IX_SUPPLIER_SNAME IX_SUPPLIER_CLASS")
            .split(QLatin1Char(' '));
    static const QRegularExpression documentList(QStringLiteral("^IX_\\w+_MASTER_L\\d+(_\\d+)?$|^IX_\\w+_L\\d+_\\d+$"));
    struct Single {
        QString name, table, column;
    };
    std::vector<Single> singles;
    {
        db::Query q(m_conn,
                    QStringLiteral("SELECT TRIM(i.RDB$INDEX_NAME), TRIM(i.RDB$RELATION_NAME), "
                                   "TRIM(s.RDB$FIELD_NAME) FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s "
                                   "ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME WHERE i.RDB$SEGMENT_COUNT = 1 "
                                   "AND COALESCE(i.RDB$UNIQUE_FLAG, 0) = 0 AND i.RDB$FOREIGN_KEY IS NULL "
                                   "AND COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 AND i.RDB$INDEX_NAME STARTING WITH 'IX_'"));
        ++m_result.statements;
        q.open();
        while (q.next())
            singles.push_back({q.asString(0), q.asString(1), q.asString(2)});
    }
    // A sort's own index on a code that has since gained a unique key orders no better than the key:
    // a new database never has both.
    static const QRegularExpression orderIndex(QStringLiteral("^IX_\\w+_O0(_\\d+)?$"));
    for (const Single& index : singles) {
        const bool replacedByKey =
            orderIndex.match(index.name).hasMatch() && m_cat.hasUniqueIndexOn(index.table, index.column);
        if (!replacedByKey && !kRetired.contains(index.name) && !documentList.match(index.name).hasMatch())
            continue;
        const bool covered =
            replacedByKey || std::any_of(listSorts().begin(), listSorts().end(), [&](const ListSort& sort) {
                return m_cat.hasIndexStartingWith(index.table, index.column, sort.key) &&
                       sortColumns(index.table, sort.key).contains(index.column);
            });
        if (!covered)
            continue;
        try {
            db::Transaction transaction(m_conn);
            ddl(QStringLiteral("DROP INDEX ") + index.name);
            transaction.commit();
        } catch (const db::Error&) {
            // In use elsewhere: dropped by a later run, and no stamp till then (a stamped database
            // is not checked again). Already gone with another program's run: nothing left to do.
            if (scalar(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"), {index.name}).isValid())
                m_refused = true;
        }
    }
}

QStringList Upgrader::storedTwice(const QString& table, const QString& column, const QString& counted)
{
    db::Query q(m_conn, QStringLiteral("SELECT FIRST 5 %2 FROM %1 WHERE %3 GROUP BY %2 HAVING COUNT(*) > 1 ORDER BY %2")
                            .arg(table, column, counted));
    ++m_result.statements;
    q.open();
    QStringList twice;
    while (q.next())
        twice << q.asString(0).trimmed();
    return twice;
}

bool Upgrader::uniqueKey(const QString& table, const QString& column, const QString& counted, const QString& index,
                         const QString& key, QStringList& duplicates)
{
    // A table that already holds a value twice keeps its rows as they are: which of them is meant is
    // for a person to decide, so the index waits, the report names the values, and the run is not
    // stamped as complete, so that the next one tries again.
    const QStringList twice = storedTwice(table, column, counted);
    if (!twice.isEmpty()) {
        duplicates << table + QStringLiteral(": ") + twice.join(QStringLiteral(", "));
        m_refused = true;
        return false;
    }
    ddl(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 %3").arg(index, table, key));
    return true;
}

void Upgrader::uniqueNumbers()
{
    // A document's number names it alone, whatever a counter or an import does.
    const QString number = QStringLiteral("MASTERBILLID");
    db::Transaction transaction(m_conn);
    for (const QString& table : m_cat.relationsWithColumn(number)) {
        if (!table.endsWith(QLatin1String("_MASTER")) || table.startsWith(QLatin1String("TMP_")) ||
            m_cat.isView(table) || m_cat.hasUniqueIndexOn(table, number))
            continue;
        QString name = QStringLiteral("UX_") + table;
        for (int n = 1; name.size() > 31 || m_cat.hasIndex(name); ++n)
            name = QStringLiteral("UX_%1_%2").arg(table.left(24)).arg(n);
        if (uniqueKey(table, number, QStringLiteral("MASTERBILLID IS NOT NULL"), name, QStringLiteral("(MASTERBILLID)"),
                      m_result.duplicateNumbers))
            m_cat.noteIndex(name, table, number, true);
    }
    transaction.commit();
}

void Upgrader::uniqueInvoiceNumbers()
{
    // Two clerks saving the same invoice number at once each pass the form's check; only an index
    // keeps one of them out. An entry without a number yet is left out of it.
    db::Transaction transaction(m_conn);
    for (const char* t : {"OUTVOICE_MASTER", "INVOICE_MASTER"}) {
        const QString table = QString::fromLatin1(t);
        const QString name = QStringLiteral("UX_%1_NUM").arg(table);
        if (!m_cat.hasTable(table) || m_cat.isView(table) || !m_cat.hasColumn(table, QStringLiteral("INVOICE_NUM")) ||
            m_cat.hasIndex(name))
            continue;
        if (uniqueKey(table, QStringLiteral("INVOICE_NUM"), QStringLiteral("INVOICE_NUM <> ''"), name,
                      QStringLiteral("COMPUTED BY (NULLIF(INVOICE_NUM, ''))"), m_result.duplicateInvoiceNumbers))
            m_cat.noteIndex(name);
    }
    transaction.commit();
}

void Upgrader::uniqueAccountCodes()
{
    // An account's code names it alone: the ledger reports keep one row per code.
    const QString table = QStringLiteral("ACCOUNTS"), code = QStringLiteral("ACCOUNT_ID");
    const QString name = QStringLiteral("UX_ACCOUNTS");
    if (!m_cat.hasColumn(table, code) || m_cat.isView(table) || m_cat.hasUniqueIndexOn(table, code) ||
        m_cat.hasIndex(name))
        return;
    db::Transaction transaction(m_conn);
    if (uniqueKey(table, code, QStringLiteral("ACCOUNT_ID IS NOT NULL"), name, QStringLiteral("(ACCOUNT_ID)"),
                  m_result.duplicateAccounts))
        m_cat.noteIndex(name, table, code, true);
    transaction.commit();
}

void Upgrader::shipWorkTables()
{
    // The average-cost recalculation's new figures, keyed by the ledger row's DB_KEY.
    const QString recost = QStringLiteral("PROD_CHGDATA_RECOST");
    if (m_cat.hasTable(recost))
        return;
    ddl(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE %1 (\n"
                       "  ROW_KEY CHAR(8) CHARACTER SET OCTETS NOT NULL,\n"
                       "  BEFORE_QTY DOUBLE PRECISION,\n"
                       "  BEFORE_COST DOUBLE PRECISION,\n"
                       "  END_QTY DOUBLE PRECISION,\n"
                       "  END_COST DOUBLE PRECISION\n"
                       ") ON COMMIT DELETE ROWS")
            .arg(recost));
    m_cat.noteTable(recost);
}

void Upgrader::describe(const QString& table, const QString& column, const QString& text)
{
    const Catalogue::Column* c = m_cat.column(table, column);
    if (c && c->description == text)
        return;
    // The system tables are read-only from Firebird 3 on; COMMENT ON writes the same field.
    ddl(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3").arg(table, column, quoted(text)));
    m_cat.noteDescription(table, column, text);
}

void Upgrader::agreeUserWalk()
{
    for (const QString& relation : m_cat.relationsWithColumn(QStringLiteral("AGREE_YN")))
        addStrField(relation, QStringLiteral("AGREE_USER"), 10);
}

void Upgrader::invoiceAmountWalk()
{
    static const std::pair<const char*, const char*> amounts[] = {
        {"INVOICE_TOTAMT", "發票金額"}, {"INVOICE_TAXAMT", "發票稅額"}, {"INVOICE_NETAMT", "發票淨額"}};
    for (const QString& relation : m_cat.relationsWithColumn(QStringLiteral("INVOICE_CLASS"))) {
        for (const auto& [column, text] : amounts) {
            const QString c = QString::fromLatin1(column);
            addDoubleField(relation, c);
            // A view or a refused column has nothing to describe.
            if (!m_cat.isView(relation) && m_cat.hasColumn(relation, c))
                describe(relation, c, QString::fromUtf8(text));
        }
    }
}

void Upgrader::widenProductScale()
{
    // Every base table whose text column is narrower than a product's scale can take.
    for (const QString& relation : m_cat.relationsWithColumn(QStringLiteral("PROD_SCALE"))) {
        const Catalogue::Column* c = m_cat.column(relation, QStringLiteral("PROD_SCALE"));
        if (m_cat.isView(relation) || !c || c->charLength <= 0 || c->charLength >= 100)
            continue;
        ddl(QStringLiteral("ALTER TABLE %1 ALTER PROD_SCALE TYPE VARCHAR(100)").arg(relation));
        m_cat.noteColumn(relation, QStringLiteral("PROD_SCALE"), 100);
    }
}

} // namespace upgrade

} // namespace core
