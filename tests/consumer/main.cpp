// The boundary of W(s) = K / (s^3 + K s^2 + T s + T), computed and written
// as results-file records by a program that knows nothing of screens.
#include <cstdio>
#include <memory>

#include "dpart/boundary.hpp"
#include "dpart/resfile.hpp"
#include "model/format.hpp"
#include "model/state.hpp"

int main() {
    auto s = std::make_unique<dplane::State>();
    dplane::init_start_values(*s);
    s->BNDTAB.n = 3;
    s->BNDTAB.m = 0;
    s->KTCOEF.B(0) = 1;
    s->KTCOEF.F(3) = 1;
    s->KTCOEF.D(2) = 1;
    s->KTCOEF.E(1) = 1;
    s->KTCOEF.E(0) = 1;
    if (dplane::compute_boundary(*s) != dplane::BND_OK) return 1;
    if (s->BRKPTS.NBP != 1) return 2;
    std::printf("%s\n", dplane::break_line(1, s->BRKPTS.BP(1)).c_str());
    std::printf("%zu records\n", dplane::results_records(*s).size());
    return 0;
}
