#pragma once

#include "platform/data/Packet.h"

#include <QString>

namespace data {
class ClientDataSet;
}
namespace db {
class Connection;
}

namespace core {

/// What a user may do in the preview of one report.
struct ReportRights {
    bool print = false;
    bool exportFile = false;
    bool edit = false;
};

/// The data of one report run for the preview: packets, or the sets that hold the rows, written
/// straight from them.
struct PreviewPackets {
    QString templateName;      ///< report number with its variant suffix: "1001001", "3001008_0"
    data::PacketSource rows;   ///< the rows (temp.cds)
    data::PacketSource header; ///< the header row (temp2.cds)
    data::PacketSource rows3;  ///< a second rows set (temp3.cds), for the few reports with one
    bool clearThird = false;   ///< without rows3: write "tempfile3" empty instead of keeping an earlier value
};

/// The administrator SA holds every right; anyone else what the role's ORG_POWER_REPORT row grants.
ReportRights reportRights(db::Connection& connection, const QString& userId, const QString& role,
                          const QString& itemNo);

/// Writes rpttemp.ini (section "rpttemp") and the packet files beside the program; keys it does not write keep their
/// values.
void writePreviewHandover(const PreviewPackets& packets, const ReportRights& rights);

/// Loads the preview library from the program folder, calls ShowPreview and unloads it; throws os::LibraryLoadError.
void showPreview();

/// The hand-over and the preview call, in that order.
void runPreview(const PreviewPackets& packets, const ReportRights& rights);

/// The same for rows a set is still reading from its statement (`packets.rows` unused): the rows
/// packet is written as they come and the preview shows the first page once its rows are in,
/// taking the rest as it pages. What it has not taken when it closes is read and written then, so
/// that the files end as runPreview leaves them.
void runPreviewAsRowsArrive(const PreviewPackets& packets, data::ClientDataSet& rows, const ReportRights& rights);

} // namespace core
