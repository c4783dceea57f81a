#pragma once

#include "platform/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/Row.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QIODevice;

namespace data {

class ClientDataSet;

/// A field as a packet or a result describes it.
struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::WideString;
    int size = 0; ///< characters, for strings
    bool required = false;
    QString originTable;
    QString originColumn;
};

/// A packet holding more rows than its reader takes: refused before its rows are built.
class TooManyRows : public platform::Error {
  public:
    using platform::Error::Error;
};

/// Fields and rows of a client data set, without change log: what `data()` copies, and what the
/// XML and binary packet files hold. Rows share storage with the set they came from.
class DataPacket {
  public:
    DataPacket() = default;

    const QList<FieldDef>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    /// Position of a field by name (ASCII case-insensitive), -1 when absent.
    int indexOf(const QString& name) const;
    int rowCount() const { return int(m_rows.size()); }
    bool isNull(int row, int field) const;
    /// Typed value (QString, qint64, double, bool, QDateTime, QByteArray); NULL as QVariant().
    QVariant value(int row, int field) const;

    /// Builds a packet value by value (tools, tests, readers of other formats).
    void addField(const FieldDef& def);
    void addRow(const QVariantList& values);

    /// UTF-8 XML: DATAPACKET Version="2.0" with METADATA/FIELDS and ROWDATA; NULL is an absent attribute.
    QByteArray toXml() const;
    /// Raises platform::Error on a text that is not such a packet, TooManyRows at its row maxRows + 1.
    static DataPacket fromXml(const QByteArray& xml, int maxRows = kAnyRows);

    /// The project's binary packet (QDataStream at a fixed version, magic and format version first).
    QByteArray toBinary() const;
    /// The binary packet written to a device as it is made, a buffer's worth at a time; raises on a failed write.
    void writeBinary(QIODevice& device) const;
    /// Raises platform::Error on a wrong magic, an unknown version or a truncated packet, and TooManyRows
    /// when it declares more than maxRows rows; counts are refused before a row is built.
    static DataPacket fromBinary(const QByteArray& bytes, int maxRows = kAnyRows);

    /// Writes XML for ".xml" and the binary packet for any other extension; raises on I/O errors.
    void saveToFile(const QString& path) const;
    /// Reads either format, told by its content; raises on I/O errors and bad packets, TooManyRows beyond maxRows.
    static DataPacket loadFromFile(const QString& path, int maxRows = kAnyRows);

    /// As many rows as a packet can hold.
    static constexpr int kAnyRows = std::numeric_limits<int>::max();

    /// Readable text of fields and rows, one line each: for debugging and tests.
    QString dump() const;

  private:
    QByteArray toXmlByWriter() const;
    /// The binary packet of `count` rows of `fields`, `next` giving each in turn, written to a device
    /// as it is made: the rows of a set go out without a packet of them being built first.
    static void writeBinary(QIODevice& device, const QList<FieldDef>& fields, size_t count,
                            const std::function<const PackedRow&()>& next);
    friend class ClientDataSet;
    friend class RowPacket;
    friend class PacketFileReader;
    QList<FieldDef> m_fields;
    std::vector<PackedRow> m_rows; ///< packed in field order
};

/// Rows to be written as a binary packet: a packet's, or a data set's as its data() would give them,
/// written straight from the set.
class PacketSource {
  public:
    PacketSource(std::nullptr_t = nullptr) {}
    PacketSource(const DataPacket* packet) : m_packet(packet) {}
    PacketSource(const ClientDataSet* set) : m_set(set) {}

    explicit operator bool() const { return m_packet || m_set; }
    /// Raises on a failed write, as DataPacket::writeBinary does.
    void writeBinary(QIODevice& device) const;

  private:
    const DataPacket* m_packet = nullptr;
    const ClientDataSet* m_set = nullptr;
};

/// A packet file read a slice of rows at a time, its bytes a piece at a time into one window, so that
/// a reader can use the first rows while it reads the rest. A file still being written in this
/// process (GrowingPacketFile) gives the rows written so far, and more as they are asked for. An XML
/// packet is read whole when opened.
class PacketFileReader {
  public:
    /// Opens the file and reads its fields; raises as DataPacket::loadFromFile does.
    explicit PacketFileReader(const QString& path, int maxRows = DataPacket::kAnyRows);
    ~PacketFileReader();
    PacketFileReader(const PacketFileReader&) = delete;
    PacketFileReader& operator=(const PacketFileReader&) = delete;

    /// The packet's fields without rows: what readRows() appends to.
    DataPacket packet() const;
    /// The rows the file declares (so far, while it is being written).
    int declaredRows() const;
    /// Every row is read (and the file's writer has no more).
    bool atEnd() const;
    /// Appends up to `count` more rows to `into`, a packet of this file's fields; the number appended.
    /// A reader that has read every row written so far asks the writer for more. Raises
    /// platform::Error where the file ends inside a row, or the writer failed.
    int readRows(DataPacket& into, int count);

  private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// One-row XML packets of fixed fields, written again and again (a look-up's result for every
/// document line): the fields' part is encoded once. Gives what DataPacket::toXml gives.
class RowPacket {
  public:
    explicit RowPacket(const QList<FieldDef>& fields);

    QByteArray toXml(const QVariantList& values) const;

  private:
    bool appendDirect(QByteArray& out, const QVariantList& values) const;

    DataPacket m_shape;
    QByteArray m_head; ///< up to the row
    QByteArrayList m_attrs;
    std::vector<Storage> m_layout;
    bool m_plain = true;
    bool m_direct = false; ///< only text and numbers
};

} // namespace data
