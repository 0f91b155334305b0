#pragma once
// The coefficient file of the modelling mode: the plain W(s) as the results
// file holds it, and as the orders screen's load reads it back.
#include <optional>
#include <string>
#include <vector>

#include "model/plain.hpp"
#include "modelling/closing.hpp"

namespace dplane {

// The records in UTF-8: the heading (W(s) or Ф(s) by w.closed), the formula,
// the line of the point kt it was computed at (given when it came from the
// D-partition unedited) or an empty record, the orders, then one line per
// display index with bi beside ai up to m and ai alone after it. Indices
// count from the highest power down, as on the screens.
std::vector<std::string> coeffile_records(const WorkCopy& w, std::optional<KtPoint> kt);

}  // namespace dplane
