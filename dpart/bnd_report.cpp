/*
 * Copies the boundary points, in index order, into report rows.
 */
#include "dpart/bnd_report.hpp"

#include <algorithm>

namespace dplane {

ReportTable boundary_report(const BNDTAB_t& b) {
    ReportTable t;
    t.columns = {"W", "K", "T", "Якобиан"};
    // NPTS1 is one past the last point: 51 gives 50 rows, 0 gives none.
    const int last = std::clamp(b.NPTS1 - 1, 0, MAXPTS);
    for (int i = 1; i <= last; ++i) t.rows.push_back({b.W(i), b.K(i), b.T(i), b.JAC(i)});
    return t;
}

}  // namespace dplane
