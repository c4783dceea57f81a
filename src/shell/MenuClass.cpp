/*
 * Keeps the menu tree of SYS_CLASS: reads rows, stores and renames them, deletes whole branches
 * and moves the table to and from files. Row lookups share one SELECT whose column order also
 * fixes the order of values for inserts and updates, so the column list, the reader and the
 * writers must change together. Each operation that changes rows does so in one transaction on the
 * shared connection and commits as its last step. Callers run prepare() before save() to fill the
 * fields that depend on the level; an import takes those from the file.
 */
#include "shell/MenuClass.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Packet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/Files.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace shell {

namespace {

// Serves both the SELECT and the INSERT. Positions 0 to 11 are what select() reads back and what
// values() supplies, so a new column needs the same place in all three, plus one more marker in
// insertRow() and in the UPDATE of save().
const char* const kColumns =
    "ITEM_ID, ITEM_NAME, ID_LENGTH, ID_LEVEL, MAIN_ITEM, FILE_NAME, FORM_NAME, CLASS_TYPE, KIND, U_YN, WU_YN, CHG_DATE";

// A null string becomes an invalid QVariant, while an empty but non-null one stays an empty
// string, so the two remain distinguishable when bound.
QVariant text(const QString& s)
{
    return s.isNull() ? QVariant() : QVariant(s);
}

// Twelve values in the order of kColumns; save() appends the former code as a thirteenth for its
// WHERE.
QVariantList values(const MenuClassRow& r)
{
    return {r.itemId,         text(r.itemName),  r.idLength,   r.idLevel,   text(r.mainItem), text(r.fileName),
            text(r.formName), text(r.classType), text(r.kind), text(r.uYn), text(r.wuYn),     text(r.chgDate)};
}

// Blanks around the number are accepted: " 2 " gives 2, while "", "*" and "2.5" give the fallback.
int intOr(const QString& s, int fallback)
{
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// Finds the field by name, so the column order in the file does not matter. A column the file
// lacks gives a null string, just as a NULL value does.
QString packetText(const data::DataPacket& p, int row, const char* name)
{
    const int f = p.indexOf(QString::fromLatin1(name));
    if (f < 0 || p.isNull(row, f))
        return {};
    const QVariant v = p.value(row, f);
    return v.toString();
}

} // namespace

// Year first and zero-padded, so dates kept as text sort in calendar order.
QString MenuClassStore::today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

// `where` becomes part of the statement itself, so callers pass fixed fragments with markers; data
// travels in `vals`, one value per marker in the same order.
std::vector<MenuClassRow> MenuClassStore::select(const QString& where, const QVariantList& vals)
{
    db::Query q(m_connection, QStringLiteral("SELECT ") + QString::fromLatin1(kColumns) +
                                  QStringLiteral(" FROM SYS_CLASS WHERE ") + where +
                                  QStringLiteral(" ORDER BY ITEM_ID"));
    q.bindAll(vals);
    q.open();
    std::vector<MenuClassRow> out;
    while (q.next()) {
        MenuClassRow r;
        r.itemId = q.asString(0);
        r.itemName = q.asString(1);
        r.idLength = q.asInteger(2);
        r.idLevel = q.asInteger(3);
        r.mainItem = q.asString(4);
        r.fileName = q.asString(5);
        r.formName = q.asString(6);
        r.classType = q.asString(7);
        r.kind = q.asString(8);
        r.uYn = q.asString(9);
        r.wuYn = q.asString(10);
        r.chgDate = q.asString(11);
        out.push_back(r);
    }
    return out;
}

std::vector<MenuClassRow> MenuClassStore::mainMenus()
{
    return select(QStringLiteral("ID_LEVEL = 0"), {});
}

std::vector<MenuClassRow> MenuClassStore::children(const QString& parentId)
{
    return select(QStringLiteral("MAIN_ITEM = ?"), {parentId});
}

bool MenuClassStore::find(const QString& itemId, MenuClassRow* row)
{
    const std::vector<MenuClassRow> rows = select(QStringLiteral("ITEM_ID = ?"), {itemId});
    // On a miss the caller's row is left untouched; a caller that only asks whether the code
    // exists passes no row.
    if (rows.empty())
        return false;
    if (row)
        *row = rows.front();
    return true;
}

void MenuClassStore::prepare(MenuClassRow& row, int level)
{
    // Derived from the code, "A01" giving 3. save() writes the length as it finds it, so prepare()
    // has to run again after the code changes.
    row.idLength = int(row.itemId.size());
    row.idLevel = level;
    // Other levels keep the parent, file, form, type and kind the caller has set. U_YN is left to
    // the caller at every level.
    if (level == 0) {
        const QString star = QStringLiteral("*");
        row.mainItem = row.fileName = row.formName = row.classType = row.kind = star;
        row.wuYn = QStringLiteral("N");
    }
}

// Opens no transaction of its own: save() and importFile() call it inside theirs, after making
// sure the code is not stored.
void MenuClassStore::insertRow(const MenuClassRow& row)
{
    m_connection.exec(QStringLiteral("INSERT INTO SYS_CLASS (") + QString::fromLatin1(kColumns) +
                          QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      values(row));
}

void MenuClassStore::save(MenuClassRow row, const QString& formerId)
{
    row.uYn = row.uYn.toUpper();
    row.wuYn = row.wuYn.toUpper();
    row.chgDate = today();

    db::Transaction t(m_connection);
    // A former code whose row has gone since it was read counts as new, so the edit is inserted
    // instead of ending in an UPDATE that matches nothing.
    const bool stored =
        !formerId.isEmpty() &&
        m_connection.scalar(QStringLiteral("SELECT 1 FROM SYS_CLASS WHERE ITEM_ID = ?"), {formerId}).isValid();
    if (stored) {
        // A changed code must not collide with another stored row of that code.
        if (formerId != row.itemId)
            m_connection.exec(QStringLiteral("DELETE FROM SYS_CLASS WHERE ITEM_ID = ?"), {row.itemId});
        // The former code fills the last marker, because the row still carries it while ITEM_ID is
        // being rewritten.
        QVariantList v = values(row);
        v << formerId;
        m_connection.exec(
            QStringLiteral("UPDATE SYS_CLASS SET ITEM_ID = ?, ITEM_NAME = ?, ID_LENGTH = ?, ID_LEVEL = ?, "
                           "MAIN_ITEM = ?, FILE_NAME = ?, FORM_NAME = ?, CLASS_TYPE = ?, KIND = ?, "
                           "U_YN = ?, WU_YN = ?, CHG_DATE = ? WHERE ITEM_ID = ?"),
            v);
        // Children hold the parent's code as text and would lose their place on a rename. When "A"
        // at level 0 becomes "B", deeper rows naming "A" now name "B"; rows of the same level are
        // left alone.
        if (formerId != row.itemId)
            m_connection.exec(QStringLiteral("UPDATE SYS_CLASS SET MAIN_ITEM = ? WHERE MAIN_ITEM = ? AND ID_LEVEL > ?"),
                              {row.itemId, formerId, row.idLevel});
    } else {
        // A new row replaces whatever is stored under its code. Children of the replaced row still
        // name that code and so hang below the new one.
        m_connection.exec(QStringLiteral("DELETE FROM SYS_CLASS WHERE ITEM_ID = ?"), {row.itemId});
        insertRow(row);
    }
    t.commit();
}

// Walks depth first, finishing one branch before the next: with A1 and A2 below A, and A11 below
// A1, the ids can come out as A, A1, A11, A2. It appends to both lists, so the first caller passes
// them empty.
void MenuClassStore::collectSubtree(const QString& itemId, QStringList& ids, QStringList& forms)
{
    if (ids.contains(itemId))
        return; // a row that names itself (or a loop) as parent
    MenuClassRow row;
    // "*" is the filler prepare() gives main menus, not a form. A code without a row still goes
    // into ids, so rows naming it as parent are reached.
    if (find(itemId, &row) && !row.formName.isEmpty() && row.formName != QLatin1String("*"))
        forms << row.formName;
    ids << itemId;
    db::Query q(m_connection, QStringLiteral("SELECT ITEM_ID FROM SYS_CLASS WHERE MAIN_ITEM = ?"));
    q.bind(0, itemId);
    q.open();
    // The child codes are read to the end first, because each recursive call runs further queries
    // on the same connection.
    QStringList kids;
    while (q.next())
        kids << q.asString(0);
    for (const QString& k : kids)
        collectSubtree(k, ids, forms);
}

void MenuClassStore::remove(const QString& itemId)
{
    QStringList ids, forms;
    // Must come before the first DELETE: the parent links in the rows are the only way to the
    // lower levels.
    collectSubtree(itemId, ids, forms);
    db::Transaction t(m_connection);
    // All rows go before the form data, since the NOT EXISTS test below would otherwise still find
    // the items being removed and keep their forms.
    for (const QString& id : ids) {
        m_connection.exec(QStringLiteral("DELETE FROM SYS_CLASS WHERE ITEM_ID = ?"), {id});
        m_connection.exec(QStringLiteral("DELETE FROM SYS_CLASS3 WHERE ITEM_ID = ?"), {id});
    }
    // Form data goes only when no remaining item still uses that form.
    for (const QString& form : forms)
        m_connection.exec(QStringLiteral("DELETE FROM SYS_FORMDATA WHERE FORM_NAME = ? "
                                         "AND NOT EXISTS (SELECT 1 FROM SYS_CLASS WHERE FORM_NAME = ?)"),
                          {form, form});
    t.commit();
}

QStringList MenuClassStore::exportFiles(const QString& folder)
{
    static const struct {
        const char* sql;
        const char* file;
    } steps[] = {
        {"SELECT * FROM SYS_CLASS1 ORDER BY CLASS_ID", "Sys_Class1.dat"},
        {"SELECT * FROM SYS_CLASS2", "Sys_Class2.dat"},
        {"SELECT * FROM SYS_CLASS3", "Sys_Class3.dat"},
        {"SELECT * FROM SYS_CLASS ORDER BY ITEM_ID", "Sys_Class.dat"},
    };
    os::makePath(folder);
    QStringList written;
    data::Provider provider(&m_connection);
    for (const auto& step : steps) {
        data::ClientDataSet set;
        set.setProvider(&provider);
        set.setCommandText(QString::fromLatin1(step.sql));
        set.open();
        if (set.recordCount() > 0) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(step.file));
            set.saveToFile(path);
            written << path;
        }
        set.close();
    }
    return written;
}

int MenuClassStore::importFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return 0;
    const data::DataPacket packet = data::DataPacket::loadFromFile(path);
    if (packet.rowCount() == 0)
        return 0;

    db::Transaction t(m_connection);
    for (int i = 0; i < packet.rowCount(); ++i) {
        MenuClassRow r;
        r.itemId = packetText(packet, i, "ITEM_ID");
        r.itemName = packetText(packet, i, "ITEM_NAME");
        // An unreadable level becomes 0, the level mainMenus() selects; it matters only for new
        // codes, as the UPDATE below leaves length and level alone.
        r.idLength = intOr(packetText(packet, i, "ID_LENGTH"), 0);
        r.idLevel = intOr(packetText(packet, i, "ID_LEVEL"), 0);
        r.mainItem = packetText(packet, i, "MAIN_ITEM");
        r.fileName = packetText(packet, i, "FILE_NAME");
        r.formName = packetText(packet, i, "FORM_NAME");
        // The type is a number; a main menu's "*" arrives as 9.
        r.classType = QString::number(intOr(packetText(packet, i, "CLASS_TYPE"), 9));
        r.kind = packetText(packet, i, "KIND").toUpper();
        r.uYn = packetText(packet, i, "U_YN").toUpper();
        r.wuYn = packetText(packet, i, "WU_YN").toUpper();
        r.chgDate = today();
        // A record without a code is skipped but still counted in the result: five records, one of
        // them without a code, return 5.
        if (r.itemId.isEmpty())
            continue;
        // Asked for each record inside the transaction, so a code that occurs twice in the file is
        // inserted the first time and updated the second.
        if (m_connection.scalar(QStringLiteral("SELECT 1 FROM SYS_CLASS WHERE ITEM_ID = ?"), {r.itemId}).isValid()) {
            m_connection.exec(
                QStringLiteral("UPDATE SYS_CLASS SET ITEM_NAME = ?, KIND = ?, FILE_NAME = ?, FORM_NAME = ?, "
                               "CLASS_TYPE = ?, U_YN = ?, WU_YN = ?, CHG_DATE = ? WHERE ITEM_ID = ?"),
                {text(r.itemName), text(r.kind), text(r.fileName), text(r.formName), r.classType, text(r.uYn),
                 text(r.wuYn), r.chgDate, r.itemId});
        } else {
            insertRow(r);
        }
    }
    t.commit();
    return packet.rowCount();
}

void MenuClassStore::cleanUp()
{
    db::Transaction t(m_connection);
    // The table name is put in with arg() because a marker can stand only for a value; the names
    // come from this fixed list. SYS_CLASS itself is not consulted.
    for (const char* table : {"SYS_CLASS3", "SYS_CLASS2"})
        m_connection.exec(QStringLiteral("DELETE FROM SYS_FORMDATA WHERE FORM_NAME IN "
                                         "(SELECT FORM_NAME FROM %1 WHERE KIND = '1')")
                              .arg(QString::fromLatin1(table)));
    for (const char* table : {"SYS_CLASS3", "SYS_CLASS2"})
        m_connection.exec(QStringLiteral("DELETE FROM SYS_RPTDATA WHERE FORM_NAME IN "
                                         "(SELECT FORM_NAME FROM %1 WHERE KIND = '0')")
                              .arg(QString::fromLatin1(table)));
    t.commit();
}

} // namespace shell
