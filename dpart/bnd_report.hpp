#pragma once
// The boundary table as a report takes it (Ctrl+E on the table editor).
#include "model/report_table.hpp"
#include "model/state.hpp"

namespace dplane {

// W, K, T and the Jacobian of every point of the table.
ReportTable boundary_report(const BNDTAB_t& b);

}  // namespace dplane
