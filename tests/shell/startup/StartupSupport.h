#pragma once

#include "support/ProgramSession.h"

#include <QString>
#include <memory>

namespace core {
class TMorvaneDataMod;
}

namespace startuptest {

using testsupport::ProgramFolder;

/// A data module on `database`, replaced by a copy of the upgraded fixture database, installed as the program's, logged
/// in as `user`.
class DataModule {
  public:
    DataModule(const ProgramFolder& folder, const QString& database, const QString& user = QStringLiteral("SA"));
    ~DataModule();
    core::TMorvaneDataMod& dm() { return *m_dm; }

  private:
    std::unique_ptr<core::TMorvaneDataMod> m_dm;
};

} // namespace startuptest
