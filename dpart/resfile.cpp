// The records of the D-partition results file.
#include "dpart/resfile.hpp"

#include <algorithm>
#include <string_view>

#include "model/cp866.hpp"
#include "model/format.hpp"

namespace dplane {

namespace {

// " ┌", three times 13 "─" and the joint, 12 "─", the corner.
std::string rule_line(std::string_view left, std::string_view joint, std::string_view right) {
    std::string r = " ";
    r += left;
    // Widths count characters, not bytes: each "─" takes three bytes in UTF-8. Cells of 13, 13, 13
    // and 12 must match the header and the number rows below.
    for (int i = 0; i < 3; ++i) r += repeat("─", 13) + std::string(joint);
    r += repeat("─", 12);
    r += right;
    return r;
}

}  // namespace

std::string break_line(int k, Real bp) {
    std::string line = "W";
    line += fmt::I(k, 2);
    line += " =";
    line += fmt::G(bp, 14, 8);
    return line;
}

int break_count(const State& s) {
    // A negative count becomes 0 and is reported as no breaks; one above 21 is cut to 21, so BP is
    // not read past that index.
    return std::clamp(s.BRKPTS.NBP, 0, 21);
}

std::vector<std::string> results_records(const State& s) {
    std::vector<std::string> r;
    r.push_back(" ");
    const int c = break_count(s);
    if (c == 0) {
        r.push_back(fmt::X(30) + "Точек разрыва  нет");
    } else {
        r.push_back(fmt::X(30) + "Точки разрыва:");
        r.push_back(" ");
        for (int k = 1; k <= c; ++k) r.push_back(break_line(k, s.BRKPTS.BP(k)));
    }
    r.push_back("");
    r.push_back("     Уравнения особых прямых:");
    r.push_back(" " + s.SINGTXT.L1);
    r.push_back(" " + s.SINGTXT.L2);
    r.push_back("");
    r.push_back(" ");
    r.push_back(rule_line("┌", "┬", "┐"));
    // Each title is padded to its cell: 6 + 1 + 6 = 13, and 2 + 7 + 2 + 1 = 12 for the last.
    r.push_back(" │" + fmt::X(6) + "W" + fmt::X(6) + "│" + fmt::X(6) + "K" + fmt::X(6) + "│" +
                fmt::X(6) + "T" + fmt::X(6) + "│" + fmt::X(2) + "Якобиан" + fmt::X(2) + " │");
    r.push_back(rule_line("├", "┼", "┤"));
    const BNDTAB_t& b = s.BNDTAB;
    // NPTS1 is one past the last point: 101 lists points 1 to 100, and 1 leaves a table with no
    // rows. MAXPTS caps the index.
    const int last = std::min(b.NPTS1 - 1, MAXPTS);
    for (int i = 1; i <= last; ++i)
        r.push_back(" │ " + fmt::G(b.W(i), 11, 5) + " │ " + fmt::G(b.K(i), 11, 5) + " │ " +
                    fmt::G(b.T(i), 11, 5) + " │" + fmt::G(b.JAC(i), 11, 5) + " │");
    r.push_back(rule_line("└", "┴", "┘"));
    return r;
}

}  // namespace dplane
