#pragma once

#include "platform/data/Packet.h"

#include <QString>

namespace data {

/// The binary packet over the file at `path`, in place, then the file cut to its length: a file
/// written again and again keeps its pages instead of freeing them and taking fresh ones, which
/// costs more than the writing on some machines. A failed write leaves the file empty, never new
/// rows followed by old ones. Raises platform::Error on I/O errors.
void writePacketFile(const PacketSource& packet, const QString& path);

} // namespace data
