#pragma once
// What the readers of coefficient files promise about the columns they fill.
#include <cmath>

#include "model/farray.hpp"
#include "model/state.hpp"

namespace dplane::fuzz {

using Column = FArray<Real, 0, 20>;

// Elements 0..order finite, the ones above as they were.
inline bool read_up_to(const Column& now, const Column& before, int order) {
    for (int i = Column::lo; i <= Column::hi; ++i)
        if (i <= order ? !std::isfinite(now(i)) : now(i) != before(i)) return false;
    return true;
}

}  // namespace dplane::fuzz
