#pragma once
// Three derivative-free minimisation methods over a scaled parameter vector:
// coordinate descent, the deformable polyhedron and an adaptive random
// search. They see the objective only as a callable, which may set its stop
// flag (the user's Esc); they return their end code and leave the message to
// the caller (end_message). Each tells an optional listener of every point
// it takes as its new best, so that a caller can draw the way it went.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace dplane::opt {

using Vec = std::vector<double>;

// The objective at X. STOP holds what the method set before the call; any
// other value after it means the user stopped the run.
using Objective = std::function<double(const Vec& X, int32_t& STOP)>;

// Told of each point a method takes as its new best, in order, with its
// value; every one is strictly better than the one before and than the
// start, and the last one told (or the start, when none was) is the point
// the method returns.
using Accepted = std::function<void(const Vec& X, double F)>;

enum class EndCode : int32_t { Normal = 0, Stopped = 1, Budget = 2 };

// The row written to the progress table for a code; empty for Normal.
std::string_view end_message(EndCode code);

// Coordinate descent from X with steps of 1 shrunk by 2/3 after a cycle
// without gain, until eps exceeds the step; at most N + 1 evaluations. X and
// F are the best point and value.
EndCode CDESC(Vec& X, double& F, double eps, const Objective& f, int32_t N,
              const Accepted& accepted = {});

// The deformable polyhedron: step lengths per axis from parabolas, then
// reflection, expansion and contraction until the values' spread is below
// eps or N evaluations are used. h is the axis step of the first phase
// (0.1). IER must be 0 on entry and receives the code. Invalid arguments end
// at once with code Stopped. X and F are the best vertex the polyhedron ever
// held: one it gave up (the stalled-vertex rule may replace the best) is not
// lost.
EndCode POLYHED(Vec& X, double& F, double eps, int nvert, double h, const Objective& f, int32_t N,
                int32_t& IER, const Accepted& accepted = {});

// The time-of-day seed of the random search (hours + minutes + seconds +
// hundredths).
using Seeder = std::function<uint16_t()>;

// The adaptive random search within [LO, HI] in NC cycles of M trials. F is
// the value at the start X on entry (the caller has evaluated it) and the
// best value on return. A, B, C, D as the caller passes them (0.06, 0.1, 1.5,
// 0.001).
struct RandomSearch {
    double A = 0.06, B = 0.1, C = 1.5, D = 0.001;
    int32_t M = 30;
};
EndCode RSEARCH(Vec& X, const Vec& LO, const Vec& HI, int32_t NC, const RandomSearch& p,
                const Objective& f, double& F, const Seeder& seed, const Accepted& accepted = {});

}  // namespace dplane::opt
