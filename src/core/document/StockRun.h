#pragma once

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace document {

/// Progress of a long stock run: work done of all, in the units its run names (products for runs
/// by product batches). Returning false stops the run; what it leaves is said by each run.
using RunProgress = std::function<bool(int done, int total)>;

/// Runs `step` over one product (`prodId`) or every product in code order, in batches of `batch`
/// products, each batch in a transaction of its own that commits before the next; `step` gets the
/// first and last code of its batch; progress counts products. Returns false when `progress`
/// stopped the run before the end; the batches done by then stay written.
bool runByProductBatches(db::Connection& connection, const QString& prodId, int batch, const RunProgress& progress,
                         const std::function<void(const QString& first, const QString& last)>& step);

} // namespace document
