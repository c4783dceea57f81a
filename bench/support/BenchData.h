#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace benchdata {

/// Product code "P00042" of product n.
QString prodId(int n);
/// Barcode "4710000042" of product n.
QString barcode(int n);
/// Pack barcode "PK00042" of product n.
QString packBarcode(int n);
/// Customer code "C0042" of customer n.
QString custId(int n);

/// Recomputes the selectivity of every user index: the schema's indexes were made on empty tables,
/// and the optimizer needs the filled tables' figures before anything is timed.
void refreshIndexStatistics(db::Connection& c);

} // namespace benchdata
