#pragma once

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace document {

/// Progress of a long stock run: products done of all. Returning false stops the run after the
/// products done so far; each of them is then complete.
using RunProgress = std::function<bool(int done, int total)>;

/// Runs `step` over one product (`prodId`) or every product in code order, in batches of `batch`
/// products, each batch in a transaction of its own that commits before the next; `step` gets the
/// first and last code of its batch. Returns false when `progress` stopped the run before the end.
bool runByProductBatches(db::Connection& connection, const QString& prodId, int batch, const RunProgress& progress,
                         const std::function<void(const QString& first, const QString& last)>& step);

} // namespace document
