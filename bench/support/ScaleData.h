#pragma once

// The databases the benchmarks time, built once and kept: a fill at a firm's size takes minutes,
// a benchmark run seconds. They live in $TALLYVO_BENCH_CACHE (default /tmp/tallyvo-bench), so
// that every worktree on the machine shares them.

#include "platform/db/Params.h"

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace benchdata {

/// The folder of the kept databases.
QString cacheDir();

/// The program folder beside the benchmark's own (build/bin): the program makes the databases.
QString programDir();

/// Parameters of a database file opened as the program opens it: forced writes as the file holds
/// them, which the program never changes.
db::Params paramsFor(const QString& path);

/// The shared scale database as the scale tool leaves it (100,000 products with cost rows,
/// 500,000 store rows, 30,000 customers), not yet upgraded: made once with the scale tool.
QString scaleBase();

/// A kept database `name`.fdb: made when missing by copying `from` (empty: a new database created by
/// the program), upgrading it and running `fill` on it, with forced writes on as a shipped database
/// has them. Upgraded again at each use, which is one read when the schema is current.
QString kept(const QString& name, const QString& from, const std::function<void(db::Connection&)>& fill);

/// The database file `path`, made when missing: `make` fills a new file (on its connection, the file
/// named), with forced writes on as a shipped database has them.
QString keptFile(const QString& path, const std::function<void(db::Connection&, const QString& file)>& make);

/// A short word naming the schema this build's upgrade makes: a kept database whose fill depends on
/// the schema carries it in its name, so that a file filled under an older schema is made again.
QString schemaKey();

/// A fresh copy of a kept database for a benchmark that writes, in `dir`.
QString copyOf(const QString& path, const QString& dir);

/// Drops the file's pages from the system's cache, so that the next read of it is a cold one as
/// after a restart; the engine's own cache is cold in a new connection.
void dropFromSystemCache(const QString& path);

/// "load 3.52" from /proc/loadavg: the machine is shared, figures are read beside it.
QString load();

} // namespace benchdata
