#pragma once
// The records of the D-partition results file, and the lines that the
// break-frequency screen shows in the same form.
#include <string>
#include <vector>

#include "model/state.hpp"

namespace dplane {

// "W k =" and the frequency as G14.8.
std::string break_line(int k, Real bp);

// The break frequencies to list: NBP within the array.
int break_count(const State& s);

// The records of the results file in UTF-8: break frequencies, the singular
// lines and the boxed table of points 1 .. NPTS1 - 1 as they stand.
std::vector<std::string> results_records(const State& s);

}  // namespace dplane
