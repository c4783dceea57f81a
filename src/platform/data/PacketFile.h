#pragma once

#include "platform/data/Packet.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace data {

/// The binary packet over the file at `path`, in place, then the file cut to its length: a file
/// written again and again keeps its pages instead of freeing them and taking fresh ones, which
/// costs more than the writing on some machines. A failed write leaves the file empty, never new
/// rows followed by old ones. Raises platform::Error on I/O errors.
void writePacketFile(const PacketSource& packet, const QString& path);

/// The rows of a set still reading its statement, written to a packet file as the set reads them,
/// so that a reader in this process (PacketFileReader, the preview) takes the first rows while the
/// rest come: it asks for more (writeMore) when it has read every row written. After each step the
/// file is a whole packet of the rows so far, their count written last; once every row is in, the
/// file is what writePacketFile writes for the set. A failure empties the file, as there.
class GrowingPacketFile : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 bytes READ bytesWritten)
    Q_PROPERTY(int rows READ rowsWritten)
    Q_PROPERTY(bool whole READ whole)
    Q_PROPERTY(QString error READ error)
  public:
    /// Writes the set's fields and the rows it holds now over the file (in place, as writePacketFile
    /// does); raises platform::Error when that fails.
    GrowingPacketFile(ClientDataSet& set, const QString& path);
    /// A file not yet whole is left empty.
    ~GrowingPacketFile() override;
    GrowingPacketFile(const GrowingPacketFile&) = delete;
    GrowingPacketFile& operator=(const GrowingPacketFile&) = delete;

    qint64 bytesWritten() const; ///< the packet's bytes in the file so far
    int rowsWritten() const;
    bool whole() const; ///< every row of the statement is in the file
    QString error() const;

    /// Reads a short while's rows into the set and writes them: 1 while more may come, 0 once the
    /// file is whole, -1 after a failure (error()). Raises nothing: readers call it across the
    /// preview library's boundary.
    Q_INVOKABLE int writeMore();
    /// Reads and writes every row left. Raises platform::Error on a failure, platform::SilentAbort
    /// when an earlier one was already given to a reader.
    void writeRest();

    static constexpr int kRowsPerFetch = 500;
    static constexpr int kSliceMs = 25;

  private:
    void run(const std::function<void()>& step);
    void appendNewRows();
    void finishFile();
    void forget();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace data
