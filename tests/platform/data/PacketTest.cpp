// XML and binary packets: what other programs and later runs read back.
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/PacketFile.h"
#include "support/TestDatabase.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace data;

namespace {

QString readOtherProcess(const QString& path)
{
    QProcess dump;
    dump.start(QStringLiteral(CDSDUMP_PATH), {path});
    EXPECT_TRUE(dump.waitForFinished(30000));
    EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().constData();
    return QString::fromUtf8(dump.readAllStandardOutput());
}

TEST(Packets, BinaryPacketReadsBackUnchangedInAnotherProcess)
{
    ClientDataSet ds;
    ds.addField("TEMPPRODID", FieldKind::WideString, 20);
    ds.addField("P_QTY", FieldKind::Float);
    ds.addField("NOTE", FieldKind::String, 10);
    ds.addField("M", FieldKind::Memo);
    ds.createDataSet();
    const QVariantList rows[] = {
        {"P1", 2.5, "", "x\ny"},
        {"P2", QVariant(), QVariant(), QVariant()},
        {"產品", 0.0, "a", ""},
    };
    for (const QVariantList& r : rows) {
        ds.append();
        for (int i = 0; i < 4; ++i)
            ds.field(i)->setValue(r[i]);
        ds.post();
    }
    const QString path = testsupport::tempDir() + "/temppdt.dat";
    ds.saveToFile(path);
    EXPECT_EQ(readOtherProcess(path), QStringLiteral("FIELDS 4\n"
                                                     "TEMPPRODID string.uni 20\n"
                                                     "P_QTY r8 0\n"
                                                     "NOTE string 10\n"
                                                     "M bin.hex:WideText 0\n"
                                                     "ROWS 3\n"
                                                     "'P1' | 2.5 | '' | 'x\\ny'\n"
                                                     "'P2' | NULL | NULL | NULL\n"
                                                     "'產品' | 0 | 'a' | ''\n"));

    // The packet brings its fields; the set's own internal field stays, empty.
    ClientDataSet loaded;
    Field* own = loaded.addField("OLD", FieldKind::Integer, 0, FieldRole::Internal);
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.recordCount(), 3);
    EXPECT_EQ(loaded.fieldCount(), 5);
    EXPECT_TRUE(own->isNull());
    EXPECT_EQ(loaded.fieldByName("NOTE")->kind(), FieldKind::String);
    loaded.next();
    EXPECT_TRUE(loaded.fieldByName("P_QTY")->isNull());
    loaded.next();
    EXPECT_FALSE(loaded.fieldByName("P_QTY")->isNull());
    EXPECT_EQ(loaded.fieldByName("TEMPPRODID")->asString(), "產品");

    ds.emptyDataSet();
    const QString empty = testsupport::tempDir() + "/temp.cds";
    ds.saveToFile(empty);
    ClientDataSet again;
    again.loadFromFile(empty);
    EXPECT_EQ(again.fieldCount(), 4) << "an empty set still saves its fields";
    EXPECT_EQ(again.recordCount(), 0);

    QFile bad(testsupport::tempDir() + "/bad.cds");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("NOTAPACKET-------");
    bad.close();
    EXPECT_THROW(again.loadFromFile(bad.fileName()), platform::Error);
    QByteArray newer = DataPacket().toBinary();
    newer[11] = 9; // format version 9
    EXPECT_THROW(DataPacket::fromBinary(newer), platform::Error);
}

// A packet's counts come from the file: rows or fields the remaining bytes cannot hold are refused
// before anything is built on them, and a row of no fields holds nothing at all.
TEST(Packets, CountsTheBytesCannotHoldAreRefused)
{
    const QByteArray empty = DataPacket().toBinary(); // magic, version, 0 fields, 0 rows
    ASSERT_EQ(empty.size(), 20);
    auto count = [](quint32 v) {
        QByteArray b;
        for (int shift = 24; shift >= 0; shift -= 8)
            b.append(char((v >> shift) & 0xFF));
        return b;
    };
    // A text field named "A"; a row of it is a null flag and the text "B".
    const QByteArray field = QByteArray::fromHex("00000002004100") + QByteArray::fromHex("0000000100");
    const QByteArray row = QByteArray::fromHex("00000000020042");
    auto declaring = [&](quint32 fields, quint32 rows) {
        return empty.left(12) + count(fields) + (fields == 1 ? field : QByteArray()) + count(rows) +
               (fields == 1 ? row : QByteArray());
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case refused[] = {
        {"rows of no fields", declaring(0, 1000)},
        {"4,294,967,295 rows of no fields", declaring(0, 0xFFFFFFFF)},
        {"more fields than bytes", declaring(0xFFFFFFFF, 0)},
        {"more rows than bytes", declaring(1, 0xFFFFFFFF)},
    };
    for (const Case& c : refused)
        ASSERT_THROW(DataPacket::fromBinary(c.bytes), platform::Error) << c.what;
    const DataPacket one = DataPacket::fromBinary(declaring(1, 1));
    EXPECT_EQ(one.rowCount(), 1);
    EXPECT_EQ(one.value(0, 0).toString(), "B");

    // A reader's own limit is met by the declared count, before a row is built: 3 rows declared
    // and only one there still reads as too many, not as a truncated packet.
    ASSERT_THROW(DataPacket::fromBinary(declaring(1, 3), 2), TooManyRows);
    EXPECT_EQ(DataPacket::fromBinary(declaring(1, 1), 1).rowCount(), 1);
}

// The binary packet is the bytes a QDataStream at Qt 6.0 writes for its values, whichever way it is
// written: other programs of the system read it with one. Texts cover ASCII, CJK and a character
// beyond the BMP (a surrogate pair), empty against NULL; date-times keep their milliseconds.
TEST(Packets, BinaryPacketIsTheDataStreamOfItsValues)
{
    DataPacket p;
    p.addField({QStringLiteral("T"), FieldKind::WideString, 20, true});
    p.addField({QStringLiteral("N"), FieldKind::LargeInt});
    p.addField({QStringLiteral("F"), FieldKind::Float});
    p.addField({QStringLiteral("D"), FieldKind::DateTime});
    p.addField({QStringLiteral("B"), FieldKind::Boolean});
    p.addField({QStringLiteral("X"), FieldKind::Blob});
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 999));
    const QVariantList rows[] = {
        {QStringLiteral("P0001"), qint64(-5), 2.5, when, true, QByteArray("\x00\x01", 2)},
        {QStringLiteral("產品𠀋"), qint64(1) << 40, -0.1, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), false,
         QByteArray("")},
        {QString(""), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        // ASCII for a word and more, then not: read back through the wide path.
        {QStringLiteral("ABCDEFGH品"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        // A row past 32 KB, packed with wide offsets.
        {QString(12000, QChar(0x54C1)), qint64(7), QVariant(), QVariant(), true, QVariant()},
    };
    for (const QVariantList& r : rows)
        p.addRow(r);

    QByteArray expected;
    {
        QDataStream s(&expected, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s.writeRawData("TVCDSPKT", 8);
        s << quint32(1) << quint32(p.fieldCount());
        for (const FieldDef& d : p.fields())
            s << d.name << quint8(d.kind) << qint32(d.size) << d.required;
        s << quint32(std::size(rows));
        for (const QVariantList& r : rows)
            for (int i = 0; i < r.size(); ++i) {
                s << quint8(r[i].isNull() ? 1 : 0);
                if (r[i].isNull())
                    continue;
                switch (i) {
                case 0:
                    s << r[i].toString();
                    break;
                case 1:
                    s << r[i].toLongLong();
                    break;
                case 2:
                    s << r[i].toDouble();
                    break;
                case 3:
                    s << qint64(r[i].toDateTime().date().toJulianDay() * 86400000LL +
                                r[i].toDateTime().time().msecsSinceStartOfDay());
                    break;
                case 4:
                    s << r[i].toBool();
                    break;
                case 5:
                    s << r[i].toByteArray();
                    break;
                }
            }
    }
    EXPECT_EQ(p.toBinary().toHex().toStdString(), expected.toHex().toStdString());
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    p.writeBinary(written);
    EXPECT_EQ(written.data(), expected);

    const DataPacket back = DataPacket::fromBinary(expected);
    EXPECT_EQ(back.dump(), p.dump());
    EXPECT_EQ(back.value(1, 0).toString(), QStringLiteral("產品𠀋"));
    EXPECT_EQ(back.value(0, 3).toDateTime(), when);
    EXPECT_TRUE(back.isNull(2, 1));
    EXPECT_FALSE(back.isNull(2, 0)) << "an empty text stays a text";
    EXPECT_EQ(back.value(3, 0).toString(), QStringLiteral("ABCDEFGH品"));
    EXPECT_EQ(back.value(4, 0).toString(), QString(12000, QChar(0x54C1)));
    EXPECT_EQ(back.value(4, 1).toLongLong(), 7);

    // A set writes what its packet would, straight from its rows; an insert not yet posted is no part of it.
    ClientDataSet set;
    set.setData(p);
    set.last();
    set.append();
    set.fieldByName("T")->setAsString("unposted");
    QBuffer fromSet;
    fromSet.open(QIODevice::WriteOnly);
    set.writeBinary(fromSet);
    EXPECT_EQ(fromSet.data(), expected);
}

// A reader takes the rows a slice at a time; the slices together are the packet, in either format,
// and a file cut inside a row gives the rows before the cut, then the error.
TEST(Packets, FileReaderHandsOutTheRowsInSlices)
{
    DataPacket p;
    p.addField({QStringLiteral("CODE"), FieldKind::String, 10});
    p.addField({QStringLiteral("AMOUNT"), FieldKind::Float});
    for (int i = 0; i < 2500; ++i)
        p.addRow({QStringLiteral("C%1").arg(i), i * 1.5});
    for (const char* file : {"slices.dat", "slices.xml"}) {
        const QString path = testsupport::tempDir() + "/" + file;
        p.saveToFile(path);
        PacketFileReader reader(path);
        EXPECT_EQ(reader.declaredRows(), 2500);
        DataPacket read = reader.packet();
        EXPECT_EQ(read.rowCount(), 0);
        EXPECT_EQ(read.fieldCount(), 2);
        std::vector<int> slices;
        while (!reader.atEnd())
            slices.push_back(reader.readRows(read, 1000));
        EXPECT_EQ(slices, (std::vector<int>{1000, 1000, 500})) << file;
        EXPECT_EQ(reader.readRows(read, 1000), 0);
        EXPECT_EQ(read.dump(), p.dump()) << file;
    }

    // Cut inside row 1,001: the first thousand rows come whole.
    const QByteArray bytes = p.toBinary();
    const qsizetype rowBytes = 1 + 4 + 2 * 5 + 1 + 8; // "C1000".."C2499" are five characters
    const qsizetype firstThousand = bytes.size() - 1500 * rowBytes;
    QFile cut(testsupport::tempDir() + "/cut.dat");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(firstThousand + rowBytes / 2));
    cut.close();
    PacketFileReader reader(cut.fileName());
    DataPacket read = reader.packet();
    EXPECT_EQ(reader.readRows(read, 1000), 1000);
    EXPECT_EQ(read.value(999, 0).toString(), "C999");
    EXPECT_THROW(reader.readRows(read, 1000), platform::Error);
    EXPECT_THROW(DataPacket::loadFromFile(cut.fileName()), platform::Error);
}

// A file is read a piece at a time into one window: short, longer than many pieces with rows across
// their edges, and with a row longer than a piece, it reads as the packet's bytes read at once; cut
// anywhere it is refused, never taken as a shorter packet.
TEST(Packets, PacketReadInPiecesEqualsThePacketReadAtOnce)
{
    DataPacket shortOne, longOne;
    for (DataPacket* p : {&shortOne, &longOne}) {
        p->addField({QStringLiteral("CODE"), FieldKind::WideString, 20});
        p->addField({QStringLiteral("NOTE"), FieldKind::Memo});
        p->addField({QStringLiteral("AMOUNT"), FieldKind::Float});
    }
    shortOne.addRow({QStringLiteral("短"), QVariant(), 1.5});
    for (int i = 0; i < 40000; ++i)
        longOne.addRow({QStringLiteral("品%1").arg(i), QStringLiteral("備註 %1").arg(i), i * 0.25});
    longOne.addRow({QStringLiteral("LONG"), QString(1500000, QChar(0x54C1)), 2.0}); // 3 MB of text
    longOne.addRow({QStringLiteral("LAST"), QString(), -1.0});
    for (const DataPacket* p : {&shortOne, &longOne}) {
        const QByteArray bytes = p->toBinary();
        const QString path = testsupport::tempDir() + "/pieces.cds";
        writePacketFile(p, path);
        EXPECT_EQ(DataPacket::loadFromFile(path).dump(), DataPacket::fromBinary(bytes).dump());
        EXPECT_EQ(DataPacket::loadFromFile(path).dump(), p->dump());
        for (const qsizetype keep : {bytes.size() - 1, bytes.size() / 2, qsizetype(40)}) {
            QFile cut(testsupport::tempDir() + "/cut-pieces.cds");
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cut.write(bytes.left(keep));
            cut.close();
            EXPECT_THROW(DataPacket::loadFromFile(cut.fileName()), platform::Error) << keep;
            EXPECT_THROW(DataPacket::fromBinary(bytes.left(keep)), platform::Error) << keep;
        }
    }
}

// A hand-over file is written over the last run's in place: a shorter packet leaves nothing of the
// longer one behind it.
TEST(Packets, PacketWrittenOverALongerFileHoldsOnlyItsOwnRows)
{
    DataPacket longer, shorter;
    for (DataPacket* p : {&longer, &shorter})
        p->addField({QStringLiteral("CODE"), FieldKind::String, 10});
    for (int i = 0; i < 3000; ++i)
        longer.addRow({QStringLiteral("OLD%1").arg(i)});
    shorter.addRow({QStringLiteral("NEW")});
    const QString path = testsupport::tempDir() + "/over.cds";
    writePacketFile(&longer, path);
    writePacketFile(&shorter, path);
    EXPECT_EQ(QFileInfo(path).size(), shorter.toBinary().size());
    EXPECT_EQ(DataPacket::loadFromFile(path).dump(), shorter.dump());
}

TEST(Packets, RowsBeyondTheReadersLimitAreRefusedInEitherFormat)
{
    DataPacket three;
    three.addField({QStringLiteral("A"), FieldKind::String, 10});
    for (const char* v : {"x", "y", "z"})
        three.addRow({QString::fromLatin1(v)});
    for (const char* file : {"rows.xml", "rows.dat"}) {
        const QString path = testsupport::tempDir() + "/" + file;
        three.saveToFile(path);
        EXPECT_THROW(DataPacket::loadFromFile(path, 2), TooManyRows) << file;
        EXPECT_EQ(DataPacket::loadFromFile(path, 3).rowCount(), 3) << file;
    }
}

TEST(Packets, XmlTranslationTableRoundTrips)
{
    ClientDataSet lang;
    lang.addField("FORM_NAME", FieldKind::WideString, 30);
    lang.addField("COMPONENT_NAME", FieldKind::WideString, 30);
    lang.addField("COMPONENT_CAPTION", FieldKind::WideString, 100);
    lang.addField("COMPONENT_HINT", FieldKind::WideString, 100);
    lang.createDataSet();
    const QVariantList rows[] = {
        {"FormCustomer", "Label1", "客戶編號", QVariant()},
        {"FormCustomer", "Label2", "名稱 & \"全名\" <a>", "提示\n第二行"},
        {"FormProduct", "Label1", "產品編號", ""},
    };
    for (const QVariantList& r : rows) {
        lang.append();
        for (int i = 0; i < 4; ++i)
            lang.field(i)->setValue(r[i]);
        lang.post();
    }
    const QString path = testsupport::tempDir() + "/lang_zhtw.xml";
    lang.saveToFile(path);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.contains("<DATAPACKET Version=\"2.0\">"));
    EXPECT_TRUE(xml.contains(QStringLiteral("客戶編號").toUtf8())) << "UTF-8, not character references";
    const QByteArray firstRow =
        xml.mid(xml.indexOf("<ROW "), xml.indexOf("/>", xml.indexOf("<ROW ")) - xml.indexOf("<ROW "));
    EXPECT_FALSE(firstRow.contains("COMPONENT_HINT")) << "NULL is an absent attribute: " << firstRow.constData();
    EXPECT_TRUE(xml.contains("attrname=\"COMPONENT_CAPTION\" fieldtype=\"string.uni\" WIDTH=\"100\""));

    ClientDataSet back;
    back.loadFromFile(path);
    ASSERT_EQ(back.recordCount(), 3);
    EXPECT_TRUE(back.locate("FORM_NAME;COMPONENT_NAME", QVariantList{"FormCustomer", "Label2"}));
    EXPECT_EQ(back.fieldByName("COMPONENT_CAPTION")->asString(), "名稱 & \"全名\" <a>");
    EXPECT_EQ(back.fieldByName("COMPONENT_HINT")->asString(), "提示\n第二行");
    back.first();
    EXPECT_TRUE(back.fieldByName("COMPONENT_HINT")->isNull());
    EXPECT_EQ(back.fieldByName("COMPONENT_CAPTION")->asString(), "客戶編號");
    back.last();
    EXPECT_FALSE(back.fieldByName("COMPONENT_HINT")->isNull()) << "\"\" is an empty attribute";
    EXPECT_EQ(back.fieldByName("FORM_NAME")->size(), 30);

    // Every kind survives the text form, floats exactly.
    ClientDataSet kinds;
    kinds.addField("I", FieldKind::LargeInt);
    kinds.addField("F", FieldKind::Float);
    kinds.addField("D", FieldKind::DateTime);
    kinds.addField("B", FieldKind::Boolean);
    kinds.addField("BLOB", FieldKind::Blob);
    kinds.addField("NAME WITH $", FieldKind::String, 5);
    kinds.createDataSet();
    kinds.append();
    kinds.field(0)->setAsInteger(-9007199254740993LL);
    kinds.field(1)->setAsFloat(0.1 + 0.2);
    kinds.field(2)->setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 45)));
    kinds.field(3)->setAsBoolean(true);
    kinds.field(4)->setValue(QByteArray("\x00\x01\xff", 3));
    kinds.field(5)->setAsString("v");
    kinds.post();
    ClientDataSet copy;
    copy.setXmlData(kinds.xmlData());
    EXPECT_EQ(copy.data().dump(), kinds.data().dump());
    EXPECT_EQ(copy.field(1)->asFloat(), 0.1 + 0.2);
    EXPECT_THROW(copy.setXmlData("<nope/>"), platform::Error);

    // Tabs, returns and characters outside the basic plane keep their value; a packet without
    // rows reads back as one.
    ClientDataSet odd;
    odd.addField("T", FieldKind::WideString, 40);
    odd.createDataSet();
    const QString texts[] = {QStringLiteral("甲\t乙\r\n丙"), QString::fromUtf8("笑 \xF0\x9F\x98\x80 é ü"),
                             QStringLiteral("a>b")};
    for (const QString& t : texts) {
        ClientDataSet one;
        one.setXmlData(odd.xmlData());
        EXPECT_EQ(one.recordCount(), 0);
        one.append();
        one.field(0)->setAsString(t);
        one.post();
        ClientDataSet back2;
        back2.setXmlData(one.xmlData());
        ASSERT_EQ(back2.recordCount(), 1);
        EXPECT_EQ(back2.field(0)->asString(), t);
    }
}

// A one-row packet written from fields encoded once is the packet's own XML of that row, also
// where text sends the packet through the stream writer (controls, lone surrogates) and in a
// name that needs escaping.
TEST(Packets, RowPacketWritesWhatThePacketWrites)
{
    const auto field = [](const char* name, FieldKind kind, int size = 0) {
        FieldDef d;
        d.name = QString::fromUtf8(name);
        d.kind = kind;
        d.size = size;
        return d;
    };
    const QList<FieldDef> fields = {field("CODE", FieldKind::WideString, 20), field("PRICE", FieldKind::Float),
                                    field("N", FieldKind::LargeInt),          field("AT", FieldKind::DateTime),
                                    field("OK", FieldKind::Boolean),          field("名 稱_x", FieldKind::String, 5)};
    const QVariantList rows[] = {
        {"P001", 12.5, 3, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), true, "v"},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {"", 0.1 + 0.2, -1, QVariant(), false, "a&b<\"c\">"},
        {QStringLiteral("茶葉\t禮盒\n"), 1e300, QVariant(), QVariant(), QVariant(),
         QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QStringLiteral("bell\x07"), 1.0, 2, QVariant(), true, "x"},
        {QString(QChar(0xD800)), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {"short"},
    };
    // Only text and numbers, as a look-up's result has: written from the values as given.
    const QList<FieldDef> lookup = {fields[0], fields[1], fields[5]};
    const QVariantList lookupRows[] = {
        {"P001", 12.5, "v"},
        {QVariant(), QVariant(), QVariant()},
        {"", 0.1 + 0.2, "a&b<\"c\">"},
        {QStringLiteral("茶葉\t禮盒\n"), -1e300, QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QStringLiteral("bell\x07"), 7, "x"},
        {QString(QChar(0xD800)), "12.5", QVariant()},
        {"short"},
        {"long", 1.0, "x", "past the fields"},
    };
    const auto check = [](const QList<FieldDef>& shape, const QVariantList& values) {
        DataPacket packet;
        for (const FieldDef& d : shape)
            packet.addField(d);
        packet.addRow(values);
        EXPECT_EQ(RowPacket(shape).toXml(values), packet.toXml()) << values.value(0).toString().toStdString();
    };
    for (const QVariantList& values : rows)
        check(fields, values);
    for (const QVariantList& values : lookupRows)
        check(lookup, values);
}

} // namespace
