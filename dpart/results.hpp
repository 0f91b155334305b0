#pragma once
// The result screens of a computed boundary: break frequencies, singular
// lines, the K,T entry of "Анализ" and the D-partition results file.
#include <string>
#include <vector>

#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

// The records of the results file in UTF-8: break frequencies, the singular
// lines and the boxed table of points 1 .. NPTS1 - 1 as they stand.
std::vector<std::string> results_records(const State& s);

// "Точки разр.": the break frequencies until a key.
void BRKSCR(platform::Display& d, const State& s);

// "Особые прям.": the two singular lines until a key.
void SINGSCR(platform::Display& d, const State& s);

// "Анализ": K and T typed in two fields; Enter hands the plain form at
// (K, T) to the modelling mode. Returns to the results menu either way.
void KTENTRY(platform::Display& d, State& s);

// "Сохр.рез.": asks for the results file unless one is open, then appends
// the records and flushes.
void RESSAVE(platform::Display& d, State& s);

// The region plot of the boundary. It is built later; until then this
// returns at once. PLOTFL word 1 says where it was opened from.
void open_region_plot(platform::Display& d, State& s);

}  // namespace dplane
