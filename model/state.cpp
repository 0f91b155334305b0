/*
 * Handles the coefficient arrays through tables of member pointers, so one loop serves either
 * form, and fills a state with its default colours and start values. mark_kept copies one form's
 * arrays into KEPT, and has_unkept later compares the live arrays with that copy.
 */
#include "model/state.hpp"

#include <array>
#include <span>

#include "model/colours.hpp"

namespace dplane {

namespace {

using Part = FArray<Real, 0, 20> KTCOEF_t::*;
constexpr std::array<Part, 6> KT_PARTS{&KTCOEF_t::B, &KTCOEF_t::C, &KTCOEF_t::A,
                                       &KTCOEF_t::D, &KTCOEF_t::E, &KTCOEF_t::F};
constexpr std::array<Part, 2> PLAIN_PARTS{&KTCOEF_t::P1, &KTCOEF_t::P2};

std::span<const Part> parts_of(CoefForm f) {
    if (f == CoefForm::KT) return KT_PARTS;
    return PLAIN_PARTS;
}

// All zero is nothing to lose, whatever was kept.
bool unkept(const State& s, CoefForm f) {
    bool any = false, same = true;
    for (const Part p : parts_of(f)) {
        for (const Real x : (s.KTCOEF.*p).v) any = any || x != 0;
        same = same && s.KTCOEF.*p == s.KEPT.*p;
    }
    // With 5 kept and 6 held now, the result is true; with only zeros held, any is false and the
    // difference does not count.
    return any && !same;
}

}  // namespace

void mark_kept(State& s, CoefForm f) {
    for (const Part p : parts_of(f)) s.KEPT.*p = s.KTCOEF.*p;
}

bool has_unkept(const State& s) {
    return unkept(s, CoefForm::KT) || unkept(s, CoefForm::Plain);
}

void set_default_colours(State& s) {
    for (const ColourRole& r : MENU_ROLES) s.MAIN.MENUCOL.c(r.number) = r.standard;
    for (const ColourRole& r : SCREEN_ROLES) s.COLORS.c(r.number) = r.standard;
    // Copied after the first loop has filled the master, so both start alike.
    s.DLGCOL = s.MAIN.MENUCOL;
}

void init_start_values(State& s) {
    s.FILEFL.w(1) = 15;
    s.FILEFL.w(2) = 15;
    s.FILEFL.w(3) = 0;
    s.VIDEO = 1;
    s.OPTSET.TP = 1.0f;
    s.OPTSET.EST1 = 0.95f;
    s.OPTSET.KIND = 1;
}

}  // namespace dplane
