#pragma once
// The result screens of a computed boundary: break frequencies, singular
// lines, the K,T entry of "Анализ" and the D-partition results file.
#include "dpart/modes.hpp"
#include "dpart/resfile.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

// "Точки разр.": the break frequencies until a key.
void BRKSCR(platform::Display& d, const State& s);

// "Особые прям.": the two singular lines until a key.
void SINGSCR(platform::Display& d, const State& s);

// "Анализ": K and T typed in two fields; Enter hands the plain form at
// (K, T) to the modelling mode. Returns to the results menu either way.
void KTENTRY(platform::Display& d, State& s, ModeCalls& modes);

// "Сохр.рез.": asks for the results file unless one is open, then appends
// the records and flushes.
void RESSAVE(platform::Display& d, State& s);

}  // namespace dplane
