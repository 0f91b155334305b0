#pragma once
// The stability margins of the open loop W(s) = N(s)/D(s): the crossovers
// found as the real roots of polynomials in w^2, so that no crossover
// between two frequencies of a grid is missed.
#include <string>
#include <vector>

#include "modelling/closing.hpp"

namespace dplane::margins {

// A phase crossover (W(jw) real and negative): the gain may grow by `factor`
// (db in decibels) before the loop reaches the stability boundary.
struct GainMargin {
    double w = 0, factor = 0, db = 0;
};

// A gain crossover (|W(jw)| = 1): the phase margin in degrees, in
// (-180, 180], and the delay whose lag brings the phase there to -180 (the
// margin taken in [0, 360) over w).
struct PhaseMargin {
    double w = 0, degrees = 0, delay = 0;
};

enum class Delay {
    Margin,     // the closed loop is stable: tau is the smallest delay that ends it
    Unlimited,  // stable, and no gain crossover: no delay ends it
    Unstable,   // the closed loop is unstable already: no delay margin
    Unknown,    // its poles could not be found
};

struct Margins {
    std::vector<GainMargin> gain;    // the smallest |db| first
    std::vector<PhaseMargin> phase;  // the smallest |degrees| first
    int err = 0;                     // the root finder's code, 0 when all roots were found
    Delay delay = Delay::Unknown;
    double tau = 0;  // with Delay::Margin
};

// Whether all roots of D + N lie in the open left half-plane; nothing when
// they cannot be found.
enum class Loop { Stable, Unstable, Unknown };
Loop closed_loop(const WorkCopy& w);

// From the open loop of w (a the denominator, b the numerator as entered);
// the closed flag is not looked at.
Margins compute(const WorkCopy& w);

// The box's lines between its frame, UTF-8; `closed` gives the line that
// margins are for the open loop instead.
std::vector<std::string> box_lines(const Margins& m, bool closed);

}  // namespace dplane::margins
