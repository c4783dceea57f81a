#pragma once

#include "core/document/DocumentKind.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <memory>

namespace testsupport {

/// A failure a test throws into a statement, told apart from the database's own.
class InjectedFailure : public db::Error {
  public:
    InjectedFailure() : db::Error(QStringLiteral("injected")) {}
};

/// The data sets of one stored payment or receipt (header, settlement, add/deduct and cheque rows),
/// opened as its form opens them.
struct StoredSettlement {
    StoredSettlement(db::Connection& c, const document::BillKind& kind, const QString& number) : provider(&c)
    {
        const QStringList tables{kind.masterTable(), kind.stem + "_SUB", kind.stem + "_PLUS", kind.stem + "_CHK"};
        for (int i = 0; i < 4; ++i) {
            sets[i] = std::make_unique<data::ClientDataSet>();
            sets[i]->setProvider(&provider);
            sets[i]->setCommandText(QStringLiteral("SELECT * FROM %1 WHERE MASTERBILLID = :N").arg(tables[i]));
            sets[i]->setParam(QStringLiteral("N"), number);
            sets[i]->open();
        }
    }
    data::ClientDataSet& master() { return *sets[0]; }
    data::ClientDataSet& sub() { return *sets[1]; }

    data::Provider provider;
    std::unique_ptr<data::ClientDataSet> sets[4];
};

} // namespace testsupport
