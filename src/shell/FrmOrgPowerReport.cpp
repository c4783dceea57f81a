/*
 * Selects report rights for the matrix window; the base class does the rest.
 */
#include "shell/FrmOrgPowerReport.h"

namespace shell {

TFormOrgPowerReport::TFormOrgPowerReport(QWidget* owner) : TFormOrgPower(owner, RightsKind::Report) {}

} // namespace shell
