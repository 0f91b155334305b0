/*
 * Copies the coefficient arrays into a double-precision working copy, rounds them back, and adds
 * or subtracts the numerator to close or open the loop.
 */
#include "modelling/closing.hpp"

#include <algorithm>

namespace dplane {

int work_n(int n) {
    return std::clamp(n, 1, 20);
}

int work_m(int n, int m) {
    return std::clamp(m, 0, work_n(n));
}

WorkCopy make_work(const Coefs& DEN, const Coefs& NUM, int n, int m) {
    WorkCopy w;
    w.n = work_n(n);
    w.m = work_m(n, m);
    reload_work(w, DEN, NUM);
    return w;
}

void reload_work(WorkCopy& w, const Coefs& DEN, const Coefs& NUM) {
    for (int i = 0; i <= w.n; ++i) {
        w.a(i) = DEN(i);
        w.b(i) = NUM(i);
    }
}

void write_back(const WorkCopy& w, Coefs& DEN, Coefs& NUM) {
    for (int i = 0; i <= w.n; ++i) {
        DEN(i) = real_of(w.a(i));
        NUM(i) = real_of(w.b(i));
    }
}

// The sign is read before the flag flips, so a second call undoes the first: a(0) = 2 with b(0) =
// 3 becomes 5, then 2 again.
void toggle_loop(WorkCopy& w) {
    const double sign = w.closed ? -1.0 : 1.0;
    for (int i = 0; i <= w.m; ++i) w.a(i) = positive_zero(w.a(i) + sign * w.b(i));
    w.closed = !w.closed;
}

}  // namespace dplane
