#pragma once

#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

namespace rightstest {

using testsupport::ProgramSession;
using testsupport::rowText;
using testsupport::screenshot;
using testsupport::upgradedDatabase;

} // namespace rightstest
