#include "core/upgrade/Upgrader.h"

#include "core/upgrade/PriceCodeBuyers.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <algorithm>

namespace core::upgrade {

namespace {

// One row per code a clerk may type, with what a sale price and a sale line need of the product it
// names, so that a price look-up reads one row instead of a dozen tables. Triggers on every table the row is
// made from keep it current; the stock figures too, which a stock move writes anyway.
const QString kTable = QStringLiteral("PRICE_CODE");

// The tables a row is made from; without any of them the look-up reads those tables directly.
const char* const kSources[] = {"PRODUCT",         "PRODUCT2",         "PROD_PACK",    "PROD_PRICE",
                                "PURCHASE_DETAIL", "CUSTQUOTE_DETAIL", "PSALE_DETAIL", "CUSTSALE_DETAIL"};

// Price levels 0 to 6 are held, the levels a customer can be given.
constexpr int kLevels = 7;

QString levelColumns(const char* format)
{
    QString out;
    for (int n = 0; n < kLevels; ++n)
        out += QString::fromLatin1(format).arg(n);
    return out;
}

QString levelPrice(const QString& product, int level)
{
    return QStringLiteral("(SELECT FIRST 1 COALESCE(DEFINE_PRICE, 0) FROM PROD_PRICE WHERE PROD_ID = %1"
                          " AND PRICE_NO = %2)")
        .arg(product)
        .arg(level);
}

// The newest dated purchase of a product, read by the same walk as the look-up's own, and the
// date of its oldest: a bill dated before that has no purchase cost at all.
QString purchases(const QString& product)
{
    return QStringLiteral("  SELECT FIRST 1 BILL_DATE, %2 FROM PURCHASE_DETAIL\n"
                          "   WHERE PROD_ID = %1 AND BILL_DATE IS NOT NULL\n"
                          "   ORDER BY PROD_ID DESC, BILL_DATE DESC, MASTERBILLID DESC INTO :BUY_DATE, :BUY_COST;\n"
                          "  SELECT MIN(BILL_DATE) FROM PURCHASE_DETAIL WHERE PROD_ID = %1 INTO :BUY_FIRST;\n")
        .arg(product, unitBuyCost(QString()));
}

// The product's PRODUCT2 row: its stock figures and the PUT_ID a sale line takes.
QString stockFigures(const QString& product)
{
    return QStringLiteral("  SELECT FIRST 1 STD_COST, NOW_QTY, PUT_ID FROM PRODUCT2 WHERE PROD_ID = %1\n"
                          "   INTO :STD_COST, :NOW_QTY, :PUT_ID;\n")
        .arg(product);
}

// What a sale line shows of the code's product and pack, kept on the row so that the line reads
// no other table. A pack's columns are empty on a product's code.
const char* const kLineColumns =
    ", PK_PROD_ID V20, PACK_UNITNAME V10, PACK_RATE D, PACK_BARCODE V20, PACK_REMARK V100, PACK_INPRICE D,"
    " P_PROD_ID V20, UNIT_ID V10, PROD_NAME V100, TAX_KIND V1, PROD_BARCODE V20, PROD_SCALE V100, STK_QTY_YN V1,"
    " PD_ITEMID V10, PUT_ID V10, LINE_TEXT V520";

// The packed texts' width: twelve texts, two numbers, MS_YN, the class and the storage place at
// their widest.
constexpr int kLineTextWidth = 520;

// One text of the packed line: its length in UTF-8 bytes, a colon and the text as its own column
// holds it, or a dash for none. A reader takes the bytes without counting characters.
QString packedText(const QString& value, int width)
{
    const QString text = QStringLiteral("CAST(%1 AS VARCHAR(%2))").arg(value).arg(width);
    return QStringLiteral("COALESCE(OCTET_LENGTH(%1) || ':' || %1, '-')").arg(text);
}

// A number of the packed line as millionths, which a reader divides by a million as this does: a
// question mark where that does not give the number back exactly, a dash for none.
QString packedNumber(const QString& v)
{
    const QString millionths = QStringLiteral("CAST(ROUND(%1 * 1000000) AS BIGINT)").arg(v);
    const QString text = QStringLiteral("CAST(%1 AS VARCHAR(20))").arg(millionths);
    // Beyond nine thousand million the millionths are no longer exact as a double.
    return QStringLiteral("IIF(%1 IS NULL, '-', IIF(ABS(%1) >= 9000000000, '?',"
                          " IIF(CAST(%2 AS DOUBLE PRECISION) / 1000000 = %1, OCTET_LENGTH(%3) || ':' || %3, '?')))")
        .arg(v, millionths, text);
}

// The storage place of the line's packing, last in it: the stock figures' procedure rewrites it
// alone.
QString packedPutId(const QString& value)
{
    return packedText(value, 10);
}

// The texts a sale line and its price take of the code's product and pack, in one column: a
// look-up moves one column for them where it moved fifteen. The product's code and whether a pack
// named it follow from the pack's and product's codes. Only the row's making writes these texts,
// but for the storage place at the end.
QString packedTexts(std::initializer_list<std::pair<const char*, int>> values)
{
    QStringList parts;
    for (const auto& [value, width] : values)
        parts << packedText(QLatin1String(value), width);
    return parts.join(QStringLiteral(" || "));
}

// The whole packed line of a code's row, from a pack row's columns (`pack` is their prefix: a
// procedure's ":" or a query's "m.") and the product "p": the procedure that makes one row and the
// set-wise fill write it alike.
QString packedLine(const QString& pack, const QString& putId)
{
    const auto packed = [&](const char* column, int width) { return packedText(pack + QLatin1String(column), width); };
    return QStringList{packedText(QStringLiteral("IIF(%1PACK = 1, %1PID, NULL)").arg(pack), 20),
                       packed("PACK_UNITNAME", 10),
                       packed("PACK_BARCODE", 20),
                       packed("PACK_REMARK", 100),
                       packedTexts({{"p.PROD_ID", 20},
                                    {"p.UNIT_ID", 10},
                                    {"p.PROD_NAME", 100},
                                    {"p.TAX_KIND", 1},
                                    {"p.PROD_BARCODE", 20},
                                    {"p.PROD_SCALE", 100},
                                    {"p.STK_QTY_YN", 1},
                                    {"p.PD_ITEMID", 10}}),
                       packedNumber(pack + QStringLiteral("PACK_RATE")),
                       packedNumber(pack + QStringLiteral("PACK_INPRICE")),
                       packedTexts({{"p.MS_YN", 1}, {"p.PD_CLASSID", 10}}),
                       packedPutId(putId)}
        .join(QStringLiteral(" || "));
}

QString flag(const char* table, const QString& code)
{
    return QStringLiteral("IIF(EXISTS(SELECT 1 FROM %1 WHERE TEMPPRODID = %2), 'Y', NULL)")
        .arg(QLatin1String(table), code);
}

struct Routine {
    QString name;
    QString sql;
    bool trigger = false;

    // The source as the server keeps it: a procedure's from after its header's AS, a trigger's
    // with it.
    QString source() const { return sql.mid(sql.indexOf(QLatin1String("\nAS\n")) + (trigger ? 1 : 4)).trimmed(); }
};

Routine mark(const char* name, const char* column)
{
    return {QString::fromLatin1(name),
            QStringLiteral("CREATE OR ALTER PROCEDURE %1 (A_CODE VARCHAR(20))\n"
                           "AS\n"
                           "BEGIN\n"
                           "  UPDATE PRICE_CODE SET %2 = 'Y' WHERE CODE = :A_CODE AND %2 IS NULL;\n"
                           "END")
                .arg(QLatin1String(name), QLatin1String(column))};
}

std::vector<Routine> procedures()
{
    QString levels;
    for (int n = 0; n < kLevels; ++n)
        levels += QStringLiteral(",\n      ") + levelPrice(QStringLiteral("p.PROD_ID"), n);
    QString levelSet;
    for (int n = 0; n < kLevels; ++n)
        levelSet += QStringLiteral("%1PRICE%2 = %3").arg(n ? ",\n    " : "").arg(n).arg(levelPrice(":A_PROD_ID", n));
    return {
        // A code's row from scratch: a pack's barcode first, then a product's code, second code or
        // barcode, as the look-up resolves them. A pack whose product is gone, or a code that names
        // nothing, has no row. The marks of the row it replaces stay: this transaction may not see a
        // quotation, promotion or sale another is adding under a mark already set.
        {QStringLiteral("PRICE_CODE_SET"),
         QStringLiteral("CREATE OR ALTER PROCEDURE PRICE_CODE_SET (A_CODE VARCHAR(20))\n"
                        "AS\n"
                        "DECLARE PACK SMALLINT = 0;\n"
                        "DECLARE PID VARCHAR(20);\n"
                        "DECLARE PACK_PRICE DOUBLE PRECISION;\n"
                        "DECLARE BUY_DATE VARCHAR(10);\n"
                        "DECLARE BUY_COST DOUBLE PRECISION;\n"
                        "DECLARE BUY_FIRST VARCHAR(10);\n"
                        "DECLARE STD_COST DOUBLE PRECISION;\n"
                        "DECLARE NOW_QTY DOUBLE PRECISION;\n"
                        "DECLARE PUT_ID VARCHAR(10);\n"
                        "DECLARE PACK_UNITNAME VARCHAR(10);\n"
                        "DECLARE PACK_RATE DOUBLE PRECISION;\n"
                        "DECLARE PACK_BARCODE VARCHAR(20);\n"
                        "DECLARE PACK_REMARK VARCHAR(100);\n"
                        "DECLARE PACK_INPRICE DOUBLE PRECISION;\n"
                        "DECLARE QUOTED VARCHAR(1);\n"
                        "DECLARE PROMOTED VARCHAR(1);\n"
                        "DECLARE SOLD BIGINT;\n"
                        "BEGIN\n"
                        "  SELECT FIRST 1 QUOTE_YN, PROMO_YN, SOLD_TO FROM PRICE_CODE WHERE CODE = :A_CODE\n"
                        "   INTO :QUOTED, :PROMOTED, :SOLD;\n"
                        "  DELETE FROM PRICE_CODE WHERE CODE = :A_CODE;\n"
                        "  IF (COALESCE(A_CODE, '') = '') THEN EXIT;\n"
                        "  SELECT FIRST 1 1, PROD_ID, PACK_SALEPRICE, PACK_UNITNAME, PACK_RATE, PACK_BARCODE,"
                        " PACK_REMARK, PACK_INPRICE FROM PROD_PACK WHERE PACK_BARCODE = :A_CODE\n"
                        "   INTO :PACK, :PID, :PACK_PRICE, :PACK_UNITNAME, :PACK_RATE, :PACK_BARCODE, :PACK_REMARK,"
                        " :PACK_INPRICE;\n"
                        "  IF (PACK = 0) THEN\n"
                        "    PID = COALESCE((SELECT FIRST 1 PROD_ID FROM PRODUCT WHERE PROD_ID = :A_CODE),\n"
                        "      (SELECT FIRST 1 PROD_ID FROM PRODUCT WHERE PROD_ID2 = :A_CODE),\n"
                        "      (SELECT FIRST 1 PROD_ID FROM PRODUCT WHERE PROD_BARCODE = :A_CODE));\n"
                        "  IF (PID IS NULL) THEN EXIT;\n"
                        // The product's other rows are held first: a change to the product that
                        // another user has open, which this row cannot see, then waits for this
                        // one or makes it wait, instead of missing the row made here.
                        "  UPDATE PRICE_CODE SET PROD_ID = PROD_ID WHERE PROD_ID = :PID;\n") +
             purchases(QStringLiteral(":PID")) + stockFigures(QStringLiteral(":PID")) +
             QStringLiteral("  INSERT INTO PRICE_CODE (CODE, PROD_ID, PACK_YN, PACK_SALEPRICE, SALE_PRICE, MS_YN,"
                            " PD_CLASSID, STD_COST, NOW_QTY") +
             levelColumns(", PRICE%1") +
             QStringLiteral(
                 ", BUY_DATE, BUY_COST, BUY_FIRST, QUOTE_YN, PROMO_YN, SOLD_TO, PK_PROD_ID, PACK_UNITNAME, PACK_RATE,"
                 " PACK_BARCODE, PACK_REMARK, PACK_INPRICE, P_PROD_ID, UNIT_ID, PROD_NAME, TAX_KIND, PROD_BARCODE,"
                 " PROD_SCALE, STK_QTY_YN, PD_ITEMID, PUT_ID, LINE_TEXT)\n"
                 "    SELECT FIRST 1 :A_CODE, IIF(:PACK = 1, :PID, p.PROD_ID), IIF(:PACK = 1, 'Y', NULL), :PACK_PRICE,"
                 " p.SALE_PRICE, p.MS_YN, p.PD_CLASSID, :STD_COST, :NOW_QTY") +
             levels + QStringLiteral(",\n      :BUY_DATE, :BUY_COST, :BUY_FIRST, ") +
             QStringLiteral("COALESCE(:QUOTED, ") + flag("CUSTQUOTE_DETAIL", ":A_CODE") +
             QStringLiteral("), COALESCE(:PROMOTED, ") + flag("PSALE_DETAIL", ":A_CODE") +
             // The sales are read only for a code without a row before, as a product edit keeps its
             // codes' rows; a sum of distinct bits is their union.
             QStringLiteral("), COALESCE(:SOLD, (SELECT SUM(DISTINCT ") + buyerBit(QStringLiteral("CUST_CORP_ID")) +
             QStringLiteral(") FROM CUSTSALE_DETAIL WHERE TEMPPRODID = :A_CODE)),\n"
                            "      IIF(:PACK = 1, :PID, NULL), :PACK_UNITNAME, :PACK_RATE, :PACK_BARCODE,"
                            " :PACK_REMARK, :PACK_INPRICE,"
                            " p.PROD_ID, p.UNIT_ID, p.PROD_NAME, p.TAX_KIND, p.PROD_BARCODE, p.PROD_SCALE,"
                            " p.STK_QTY_YN, p.PD_ITEMID, :PUT_ID,\n      ") +
             packedLine(QStringLiteral(":"), QStringLiteral(":PUT_ID")) +
             QStringLiteral("\n    FROM PRODUCT p WHERE p.PROD_ID = :PID;\n"
                            "END")},
        // Every code that may name a product: its own codes and its packs' barcodes.
        {QStringLiteral("PRICE_CODE_PRODUCT"),
         QStringLiteral("CREATE OR ALTER PROCEDURE PRICE_CODE_PRODUCT (A_PROD_ID VARCHAR(20))\n"
                        "AS\n"
                        "DECLARE C VARCHAR(20);\n"
                        "BEGIN\n"
                        "  FOR SELECT PROD_ID FROM PRODUCT WHERE PROD_ID = :A_PROD_ID\n"
                        "    UNION SELECT PROD_ID2 FROM PRODUCT WHERE PROD_ID = :A_PROD_ID\n"
                        "    UNION SELECT PROD_BARCODE FROM PRODUCT WHERE PROD_ID = :A_PROD_ID\n"
                        "    UNION SELECT PACK_BARCODE FROM PROD_PACK WHERE PROD_ID = :A_PROD_ID INTO :C DO\n"
                        "    EXECUTE PROCEDURE PRICE_CODE_SET(:C);\n"
                        "END")},
        {QStringLiteral("PRICE_CODE_LEVELS"),
         QStringLiteral("CREATE OR ALTER PROCEDURE PRICE_CODE_LEVELS (A_PROD_ID VARCHAR(20))\n"
                        "AS\n"
                        "BEGIN\n"
                        "  UPDATE PRICE_CODE SET ") +
             levelSet +
             QStringLiteral("\n   WHERE PROD_ID = :A_PROD_ID;\n"
                            "END")},
        // Rows are written only where the newest purchase changes, so that two users saving
        // purchases of one product seldom meet on them.
        {QStringLiteral("PRICE_CODE_BUY"),
         QStringLiteral("CREATE OR ALTER PROCEDURE PRICE_CODE_BUY (A_PROD_ID VARCHAR(20))\n"
                        "AS\n"
                        "DECLARE BUY_DATE VARCHAR(10);\n"
                        "DECLARE BUY_COST DOUBLE PRECISION;\n"
                        "DECLARE BUY_FIRST VARCHAR(10);\n"
                        "BEGIN\n") +
             purchases(QStringLiteral(":A_PROD_ID")) +
             QStringLiteral(
                 "  UPDATE PRICE_CODE SET BUY_DATE = :BUY_DATE, BUY_COST = :BUY_COST, BUY_FIRST = :BUY_FIRST\n"
                 "   WHERE PROD_ID = :A_PROD_ID AND (BUY_DATE IS DISTINCT FROM :BUY_DATE\n"
                 "   OR BUY_COST IS DISTINCT FROM :BUY_COST OR BUY_FIRST IS DISTINCT FROM :BUY_FIRST);\n"
                 "END")},
        {QStringLiteral("PRICE_CODE_STOCK"),
         QStringLiteral("CREATE OR ALTER PROCEDURE PRICE_CODE_STOCK (A_PROD_ID VARCHAR(20))\n"
                        "AS\n"
                        "DECLARE STD_COST DOUBLE PRECISION;\n"
                        "DECLARE NOW_QTY DOUBLE PRECISION;\n"
                        "DECLARE PUT_ID VARCHAR(10);\n"
                        "BEGIN\n") +
             stockFigures(QStringLiteral(":A_PROD_ID")) +
             // The row's old storage place is cut off the end of its packed texts.
             QStringLiteral("  UPDATE PRICE_CODE c SET STD_COST = :STD_COST, NOW_QTY = :NOW_QTY, PUT_ID = :PUT_ID,\n"
                            "   LINE_TEXT = LEFT(c.LINE_TEXT, CHAR_LENGTH(c.LINE_TEXT) - CHAR_LENGTH(") +
             packedPutId(QStringLiteral("c.PUT_ID")) + QStringLiteral(")) || ") +
             packedPutId(QStringLiteral(":PUT_ID")) +
             QStringLiteral("\n"
                            "   WHERE c.PROD_ID = :A_PROD_ID AND (c.STD_COST IS DISTINCT FROM :STD_COST\n"
                            "   OR c.NOW_QTY IS DISTINCT FROM :NOW_QTY OR c.PUT_ID IS DISTINCT FROM :PUT_ID\n"
                            "   OR OCTET_LENGTH(c.PUT_ID) IS DISTINCT FROM OCTET_LENGTH(:PUT_ID));\n"
                            "END")},
        // Once quoted, promoted or sold, a code stays marked until the upgrade fills the table
        // again: a mark only spares a look-up that would find nothing. Cleared by a delete, a mark
        // would go wrong when one user removes a code's last quotation while another adds one.
        mark("PRICE_CODE_QUOTED", "QUOTE_YN"),
        mark("PRICE_CODE_PROMOTED", "PROMO_YN"),
        // A sale adds its customer's bit to the code's buyers where it is not there yet. Unlike a
        // mark, the row is written again for each new bit: two users saving the first sales of a
        // code to customers of new bits at once, the second waits for the first and saves again.
        {QStringLiteral("PRICE_CODE_SOLD"),
         QStringLiteral("CREATE OR ALTER PROCEDURE PRICE_CODE_SOLD (A_CODE VARCHAR(20), A_CUST VARCHAR(20))\n"
                        "AS\n"
                        "DECLARE BIT BIGINT;\n"
                        "BEGIN\n"
                        "  BIT = ") +
             buyerBit(QStringLiteral(":A_CUST")) +
             QStringLiteral(";\n"
                            "  UPDATE PRICE_CODE SET SOLD_TO = BIN_OR(COALESCE(SOLD_TO, 0), :BIT)\n"
                            "   WHERE CODE = :A_CODE AND BIN_AND(COALESCE(SOLD_TO, 0), :BIT) = 0;\n"
                            "END")},
    };
}

// An after-trigger for inserts, updates and deletes: nothing when an update leaves the watched
// texts and numbers as they were; `onOld` for the row as it was (update or delete), `onNew` for
// the row as it is. A text that gains or loses trailing blanks counts as changed: the look-up
// gives stored text back as stored.
Routine trigger(const char* name, const char* table, const QStringList& texts, const QStringList& numbers,
                const QString& onOld, const QString& onNew)
{
    QStringList same;
    for (const QString& c : texts)
        same << QStringLiteral("OLD.%1 IS NOT DISTINCT FROM NEW.%1 AND OCTET_LENGTH(OLD.%1) IS NOT DISTINCT FROM "
                               "OCTET_LENGTH(NEW.%1)")
                    .arg(c);
    for (const QString& c : numbers)
        same << QStringLiteral("OLD.%1 IS NOT DISTINCT FROM NEW.%1").arg(c);
    return {QString::fromLatin1(name),
            QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 90\n"
                           "AS\n"
                           "BEGIN\n"
                           "  IF (UPDATING AND %3) THEN EXIT;\n"
                           "  IF (NOT INSERTING) THEN\n"
                           "  BEGIN\n"
                           "%4"
                           "  END\n"
                           "  IF (NOT DELETING) THEN\n"
                           "  BEGIN\n"
                           "%5"
                           "  END\n"
                           "END")
                .arg(QLatin1String(name), QLatin1String(table), same.join(QStringLiteral(" AND ")), onOld, onNew),
            true};
}

// Runs `call` for the old row when a delete removes it or an update moves it off `key`.
QString whenLeft(const char* key, const char* call)
{
    return QStringLiteral("    IF (DELETING OR OLD.%1 IS DISTINCT FROM NEW.%1) THEN EXECUTE PROCEDURE %2(OLD.%1);\n")
        .arg(QLatin1String(key), QLatin1String(call));
}

QString onNew(const char* key, const char* call)
{
    return QStringLiteral("    EXECUTE PROCEDURE %2(NEW.%1);\n").arg(QLatin1String(key), QLatin1String(call));
}

std::vector<Routine> triggers()
{
    return {
        trigger("PRICE_CODE_PRODUCT_AIUD", "PRODUCT",
                {"PROD_ID", "PROD_ID2", "PROD_BARCODE", "MS_YN", "PD_CLASSID", "UNIT_ID", "PROD_NAME", "TAX_KIND",
                 "PROD_SCALE", "STK_QTY_YN", "PD_ITEMID"},
                {"SALE_PRICE"},
                whenLeft("PROD_ID", "PRICE_CODE_PRODUCT") + whenLeft("PROD_ID", "PRICE_CODE_SET") +
                    whenLeft("PROD_ID2", "PRICE_CODE_SET") + whenLeft("PROD_BARCODE", "PRICE_CODE_SET"),
                onNew("PROD_ID", "PRICE_CODE_PRODUCT")),
        trigger("PRICE_CODE_STOCK_AIUD", "PRODUCT2", {"PROD_ID", "PUT_ID"}, {"STD_COST", "NOW_QTY"},
                whenLeft("PROD_ID", "PRICE_CODE_STOCK"), onNew("PROD_ID", "PRICE_CODE_STOCK")),
        trigger("PRICE_CODE_PACK_AIUD", "PROD_PACK", {"PACK_BARCODE", "PROD_ID", "PACK_UNITNAME", "PACK_REMARK"},
                {"PACK_SALEPRICE", "PACK_RATE", "PACK_INPRICE"}, whenLeft("PACK_BARCODE", "PRICE_CODE_SET"),
                onNew("PACK_BARCODE", "PRICE_CODE_SET")),
        trigger("PRICE_CODE_LEVEL_AIUD", "PROD_PRICE", {"PROD_ID"}, {"PRICE_NO", "DEFINE_PRICE"},
                whenLeft("PROD_ID", "PRICE_CODE_LEVELS"), onNew("PROD_ID", "PRICE_CODE_LEVELS")),
        trigger("PRICE_CODE_BUY_AIUD", "PURCHASE_DETAIL", {"PROD_ID", "BILL_DATE", "MASTERBILLID"},
                {"V_PRICE", "NET_PRICE", "PACK_QTY"}, whenLeft("PROD_ID", "PRICE_CODE_BUY"),
                onNew("PROD_ID", "PRICE_CODE_BUY")),
        trigger("PRICE_CODE_QUOTE_AIUD", "CUSTQUOTE_DETAIL", {"TEMPPRODID"}, {}, QString(),
                onNew("TEMPPRODID", "PRICE_CODE_QUOTED")),
        trigger("PRICE_CODE_SOLD_AIUD", "CUSTSALE_DETAIL", {"TEMPPRODID", "CUST_CORP_ID"}, {}, QString(),
                QStringLiteral("    EXECUTE PROCEDURE PRICE_CODE_SOLD(NEW.TEMPPRODID, NEW.CUST_CORP_ID);\n")),
        trigger("PRICE_CODE_PROMO_AIUD", "PSALE_DETAIL", {"TEMPPRODID"}, {}, QString(),
                onNew("TEMPPRODID", "PRICE_CODE_PROMOTED")),
    };
}

// What a code names, as PRICE_CODE_SET resolves it: its pack or product (PID) and the pack's
// figures, typed as that procedure holds them.
QString codeSource(const char* code, const char* from, const char* pack)
{
    const QString packColumns =
        QLatin1String(pack) == QLatin1String("k")
            ? QStringLiteral("1 AS PACK, CAST(k.PACK_SALEPRICE AS DOUBLE PRECISION) AS PACK_PRICE,"
                             " CAST(k.PACK_UNITNAME AS VARCHAR(10)) AS PACK_UNITNAME,"
                             " CAST(k.PACK_RATE AS DOUBLE PRECISION) AS PACK_RATE,"
                             " CAST(k.PACK_BARCODE AS VARCHAR(20)) AS PACK_BARCODE,"
                             " CAST(k.PACK_REMARK AS VARCHAR(100)) AS PACK_REMARK,"
                             " CAST(k.PACK_INPRICE AS DOUBLE PRECISION) AS PACK_INPRICE")
            : QStringLiteral("0 AS PACK, CAST(NULL AS DOUBLE PRECISION) AS PACK_PRICE,"
                             " CAST(NULL AS VARCHAR(10)) AS PACK_UNITNAME, CAST(NULL AS DOUBLE PRECISION) AS PACK_RATE,"
                             " CAST(NULL AS VARCHAR(20)) AS PACK_BARCODE, CAST(NULL AS VARCHAR(100)) AS PACK_REMARK,"
                             " CAST(NULL AS DOUBLE PRECISION) AS PACK_INPRICE");
    return QStringLiteral("SELECT %1.%2 AS CODE, CAST(%1.PROD_ID AS VARCHAR(20)) AS PID, %3 FROM %4 %1")
        .arg(QLatin1String(pack), QLatin1String(code), packColumns, QLatin1String(from));
}

// The first row a look-up of `column` = the row's own value finds, as the procedure's FIRST 1 does:
// of rows sharing a code, the one it would take.
QString firstOf(const char* alias, const char* table, const char* column)
{
    return QStringLiteral("%1.RDB$DB_KEY = (SELECT FIRST 1 x.RDB$DB_KEY FROM %2 x WHERE x.%3 = %1.%3)")
        .arg(QLatin1String(alias), QLatin1String(table), QLatin1String(column));
}

// A code that a pack barcode, or a product's code before it in the look-up's order, already names.
QString takenBefore(const char* alias, const char* column, const QStringList& earlier)
{
    QString out = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM PROD_PACK y WHERE y.PACK_BARCODE = %1.%2)")
                      .arg(QLatin1String(alias), QLatin1String(column));
    for (const QString& e : earlier)
        out += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM PRODUCT y WHERE y.%1 = %2.%3)")
                   .arg(e, QLatin1String(alias), QLatin1String(column));
    return out;
}

// The rows of the codes `source` gives, with what PRICE_CODE_SET writes of its product, pack and
// stock figures; the price levels, purchases, marks and buyers follow in their own steps.
QString insertRows(const QString& source)
{
    return QStringLiteral("INSERT INTO PRICE_CODE (CODE, PROD_ID, PACK_YN, PACK_SALEPRICE, SALE_PRICE, MS_YN,"
                          " PD_CLASSID, STD_COST, NOW_QTY, PK_PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_BARCODE,"
                          " PACK_REMARK, PACK_INPRICE, P_PROD_ID, UNIT_ID, PROD_NAME, TAX_KIND, PROD_BARCODE,"
                          " PROD_SCALE, STK_QTY_YN, PD_ITEMID, PUT_ID, LINE_TEXT)\n"
                          " SELECT m.CODE, IIF(m.PACK = 1, m.PID, p.PROD_ID), IIF(m.PACK = 1, 'Y', NULL),"
                          " m.PACK_PRICE, p.SALE_PRICE, p.MS_YN, p.PD_CLASSID, CAST(s.STD_COST AS DOUBLE PRECISION),"
                          " CAST(s.NOW_QTY AS DOUBLE PRECISION), IIF(m.PACK = 1, m.PID, NULL), m.PACK_UNITNAME,"
                          " m.PACK_RATE, m.PACK_BARCODE, m.PACK_REMARK, m.PACK_INPRICE, p.PROD_ID, p.UNIT_ID,"
                          " p.PROD_NAME, p.TAX_KIND, p.PROD_BARCODE, p.PROD_SCALE, p.STK_QTY_YN, p.PD_ITEMID,"
                          " CAST(s.PUT_ID AS VARCHAR(10)),\n  ") +
           packedLine(QStringLiteral("m."), QStringLiteral("CAST(s.PUT_ID AS VARCHAR(10))")) +
           QStringLiteral("\n FROM (") + source +
           QStringLiteral(") m\n"
                          " JOIN PRODUCT p ON p.PROD_ID = m.PID AND ") +
           firstOf("p", "PRODUCT", "PROD_ID") +
           QStringLiteral("\n LEFT JOIN PRODUCT2 s ON s.PROD_ID = p.PROD_ID AND ") +
           firstOf("s", "PRODUCT2", "PROD_ID");
}

struct FillStep {
    QString what; // what the user is told meanwhile
    QString sql;
};

// The whole table made again one statement per step, as a bulk load would, where code by code it
// took minutes on a large catalogue. The rows are those PRICE_CODE_SET makes for each code.
std::vector<FillStep> fillSteps()
{
    QString levels;
    for (int n = 0; n < kLevels; ++n)
        levels +=
            QStringLiteral("%1PRICE%2 = %3").arg(n ? ", " : "").arg(n).arg(levelPrice(QStringLiteral("s.PROD_ID"), n));
    const QString first =
        QStringLiteral("(SELECT FIRST 1 %1 FROM PURCHASE_DETAIL WHERE PROD_ID = s.PROD_ID AND BILL_DATE IS NOT NULL"
                       " ORDER BY PROD_ID DESC, BILL_DATE DESC, MASTERBILLID DESC)");
    const QString codeProduct = QStringLiteral("COALESCE(q.PROD_ID, '') <> '' AND ") +
                                firstOf("q", "PRODUCT", "PROD_ID") + takenBefore("q", "PROD_ID", {});
    const QString codeSecond = QStringLiteral("COALESCE(q.PROD_ID2, '') <> '' AND ") +
                               firstOf("q", "PRODUCT", "PROD_ID2") +
                               takenBefore("q", "PROD_ID2", {QStringLiteral("PROD_ID")});
    const QString codeBarcode =
        QStringLiteral("COALESCE(q.PROD_BARCODE, '') <> '' AND ") + firstOf("q", "PRODUCT", "PROD_BARCODE") +
        takenBefore("q", "PROD_BARCODE", {QStringLiteral("PROD_ID"), QStringLiteral("PROD_ID2")});
    return {
        {QStringLiteral("清除商品價格代碼"), QStringLiteral("DELETE FROM PRICE_CODE")},
        {QStringLiteral("建立包裝條碼"), insertRows(codeSource("PACK_BARCODE", "PROD_PACK", "k") +
                                                    QStringLiteral(" WHERE COALESCE(k.PACK_BARCODE, '') <> '' AND ") +
                                                    firstOf("k", "PROD_PACK", "PACK_BARCODE"))},
        {QStringLiteral("建立商品編號"),
         insertRows(codeSource("PROD_ID", "PRODUCT", "q") + QStringLiteral(" WHERE ") + codeProduct)},
        {QStringLiteral("建立商品副編號"),
         insertRows(codeSource("PROD_ID2", "PRODUCT", "q") + QStringLiteral(" WHERE ") + codeSecond)},
        {QStringLiteral("建立商品條碼"),
         insertRows(codeSource("PROD_BARCODE", "PRODUCT", "q") + QStringLiteral(" WHERE ") + codeBarcode)},
        {QStringLiteral("建立價格等級"),
         QStringLiteral("MERGE INTO PRICE_CODE c USING (SELECT DISTINCT PROD_ID FROM PROD_PRICE) s"
                        " ON c.PROD_ID = s.PROD_ID WHEN MATCHED THEN UPDATE SET ") +
             levels},
        {QStringLiteral("建立進貨成本"),
         QStringLiteral(
             "MERGE INTO PRICE_CODE c USING (SELECT PROD_ID, MIN(BILL_DATE) AS BUY_FIRST FROM PURCHASE_DETAIL"
             " GROUP BY PROD_ID) s ON c.PROD_ID = s.PROD_ID WHEN MATCHED THEN UPDATE SET BUY_DATE = %1,"
             " BUY_COST = %2, BUY_FIRST = s.BUY_FIRST")
             .arg(first.arg(QStringLiteral("BILL_DATE")), first.arg(unitBuyCost(QString())))},
        {QStringLiteral("建立報價記錄"),
         QStringLiteral("MERGE INTO PRICE_CODE c USING (SELECT DISTINCT TEMPPRODID FROM CUSTQUOTE_DETAIL) s"
                        " ON c.CODE = s.TEMPPRODID WHEN MATCHED THEN UPDATE SET QUOTE_YN = 'Y'")},
        {QStringLiteral("建立促銷記錄"),
         QStringLiteral("MERGE INTO PRICE_CODE c USING (SELECT DISTINCT TEMPPRODID FROM PSALE_DETAIL) s"
                        " ON c.CODE = s.TEMPPRODID WHEN MATCHED THEN UPDATE SET PROMO_YN = 'Y'")},
        {QStringLiteral("建立銷貨客戶"),
         QStringLiteral("MERGE INTO PRICE_CODE c USING (SELECT TEMPPRODID, SUM(DISTINCT ") +
             buyerBit(QStringLiteral("CUST_CORP_ID")) +
             QStringLiteral(") AS BITS FROM CUSTSALE_DETAIL GROUP BY TEMPPRODID) s ON c.CODE = s.TEMPPRODID"
                            " WHEN MATCHED THEN UPDATE SET SOLD_TO = s.BITS")},
    };
}

} // namespace

void Upgrader::shipPriceCodes()
{
    for (const char* t : kSources)
        if (!m_cat.hasTable(QString::fromLatin1(t)) || m_cat.isView(QString::fromLatin1(t)))
            return;
    std::vector<Routine> routines = procedures();
    for (Routine& t : triggers())
        routines.push_back(std::move(t));

    const QString columns =
        QStringLiteral("CODE V20 NN, PROD_ID V20 NN, PACK_YN V1, PACK_SALEPRICE D, SALE_PRICE D, MS_YN V1, "
                       "PD_CLASSID V10, STD_COST D, NOW_QTY D") +
        levelColumns(", PRICE%1 D") +
        QStringLiteral(", BUY_DATE V10, BUY_COST D, BUY_FIRST V10, QUOTE_YN V1, PROMO_YN V1, SOLD_TO B") +
        QLatin1String(kLineColumns);
    const bool created = createTable({"PRICE_CODE", columns, {"IX_PRICE_CODE_PROD(PROD_ID)"}, "CODE"});
    QStringList retired[2]; // procedures, triggers
    if (!created) {
        // Columns later programs added to a table an earlier one made; its rows are made again below.
        addColumns(kTable, columns);
        if (const Catalogue::Column* c = m_cat.column(kTable, QStringLiteral("LINE_TEXT"));
            c && c->charLength > 0 && c->charLength < kLineTextWidth) {
            ddl(QStringLiteral("ALTER TABLE PRICE_CODE ALTER LINE_TEXT TYPE VARCHAR(%1)").arg(kLineTextWidth));
            m_cat.noteColumn(kTable, QStringLiteral("LINE_TEXT"), kLineTextWidth);
        }
        ensureIndex(QStringLiteral("IX_PRICE_CODE_PROD"), kTable, QStringLiteral("PROD_ID"));
        // Routines as this program ships them keep the rows right; any other text may not have.
        db::Query q(m_conn,
                    QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE, 0 FROM RDB$PROCEDURES"
                                   " WHERE RDB$PROCEDURE_NAME STARTING WITH 'PRICE_CODE_'"
                                   " UNION ALL SELECT TRIM(RDB$TRIGGER_NAME), RDB$TRIGGER_SOURCE, 1 FROM RDB$TRIGGERS"
                                   " WHERE RDB$TRIGGER_NAME STARTING WITH 'PRICE_CODE_'"));
        ++m_result.statements;
        q.open();
        QHash<QString, QString> stored;
        while (q.next()) {
            const QString name = q.asString(0);
            stored.insert(name, q.asString(1).trimmed());
            if (std::none_of(routines.begin(), routines.end(), [&](const Routine& r) { return r.name == name; }))
                retired[q.asInteger(2)] << name;
        }
        q.close();
        bool current = stored.size() == qsizetype(routines.size());
        for (const Routine& r : routines)
            current = current && stored.value(r.name) == r.source();
        if (current)
            return;
    }
    for (const Routine& r : routines)
        ddl(r.sql);
    // What an earlier program shipped and this one does not would go on writing the table; the
    // shipped triggers no longer call it by now.
    for (const QString& name : retired[1])
        ddl(QStringLiteral("DROP TRIGGER ") + name);
    for (const QString& name : retired[0])
        ddl(QStringLiteral("DROP PROCEDURE ") + name);
    for (const FillStep& step : fillSteps()) {
        if (m_options.onStep)
            m_options.onStep(step.what);
        exec(step.sql);
    }
}

} // namespace core::upgrade
