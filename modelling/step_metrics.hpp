#pragma once
// The engineering readouts of the step response: final value, overshoot,
// peak, rise and settling times, found by root finding on the analytic
// h(t) and h'(t) of the residues rather than on the tabulated points.
#include <string>
#include <vector>

#include "modelling/step_core.hpp"

namespace dplane::step {

enum class MetricsStatus {
    Ok,
    Unstable,    // a pole in the right half-plane or on the axis: no final value
    Integrator,  // a pole at zero: h grows without end
    ZeroFinal,   // the final value is 0: the relative figures have no scale
    OutOfRange,  // the response is too slow or too large for the figures to be found
};

struct Metrics {
    MetricsStatus status = MetricsStatus::Ok;
    double final_value = 0;
    double overshoot = 0;   // % of the final value, 0 when there is none
    double undershoot = 0;  // % of the final value the response first goes the wrong way
    bool has_peak = false;  // false: the response never passes its final value
    double peak_time = 0, peak_value = 0;
    double rise_time = 0;  // from 10 % to 90 % of the final value
    double settle2 = 0, settle5 = 0;
};

Metrics metrics(const Response& r);

// The lines of the box (UTF-8) and of its save.
std::vector<std::string> metrics_lines(const Metrics& m);

}  // namespace dplane::step
