#pragma once

#include "core/document/DocumentKind.h"
#include "core/document/DocumentSettings.h"

#include <QString>

namespace db {
class Connection;
}
namespace data {
class ClientDataSet;
}

namespace document {

/// A posted document as its form holds it: the kind, the master's current row, the lines and the
/// add/deduct rows, with what the form shows beside them.
struct DocumentRows {
    const DocumentKind& kind;
    const data::ClientDataSet& master;
    data::ClientDataSet& lines;
    data::ClientDataSet* plus = nullptr;
    /// The approval the form shows: "N" stores "N" whatever the loaded row holds.
    QString shownApproval;
    /// The estimated profit of the lines (points are earned on it).
    double estimatedProfit = 0;
};

/// Stores the whole document (SaveBill): every row it stored before is deleted and its master,
/// lines and add/deduct rows are inserted again, all in one transaction. Any error rolls back the
/// whole and reaches the caller; the previously stored version then stays as it was.
void SaveBill(db::Connection& connection, const DocumentRows& rows, const DocumentSettings& settings);

} // namespace document
