#pragma once

// What the two ledger benchmarks share: a shipped and upgraded database with products, stores and a
// ledger of a given size, and 20-line sales held as their form holds them.

#include "core/document/DocumentSave.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"

#include <QString>
#include <memory>
#include <vector>

namespace db {
class Connection;
}

namespace ledgerbench {

constexpr int kProducts = 1000;
constexpr int kLines = 20;

QString prodId(int n);
/// A day of 2020 to 2024 as "YYYY/MM/DD", the n-th of `days`.
QString day(int n, int days);

/// Creates the database as shipped, runs the upgrade, adds `products` with their product, cost
/// and store rows and `ledgerRows` ledger rows spread over the products and five years, and
/// refreshes the index statistics. Forced writes are on, as the program creates a database. Returns
/// false with a message printed when the upgrade fails.
bool createFilled(db::Connection& c, const QString& path, int ledgerRows, int products = kProducts);

/// Adds `products` with their product, cost and store rows and `ledgerRows` ledger rows spread over
/// the products and five years, to an upgraded database.
void fillLedger(db::Connection& c, int ledgerRows, int products);

/// A 20-line sale of the given number dated 2025/01/02, in data sets shaped like the tables.
struct Sale {
    Sale(db::Connection& c, const QString& number, int seed);
    document::DocumentRows rows()
    {
        return document::DocumentRows{document::saleKind(), master, lines, &plus, QStringLiteral("N"), 100}
            .newUnlessStored(*provider.connection());
    }
    data::Provider provider;
    data::ClientDataSet master, lines, plus;
};

std::vector<std::unique_ptr<Sale>> sales(db::Connection& c, int count, int firstNumber);

} // namespace ledgerbench
