#pragma once
// The modelling mode's working copy of W(s) and the closing and opening of
// its loop by unit negative feedback.
#include "model/ktform.hpp"

namespace dplane {

// The plain W(s) in double precision, indexed by power like DEN and NUM:
// a the denominator, b the numerator. The orders are clamped to 1..20 and
// 0..n, so that no index leaves the arrays whatever the caller passes.
struct WorkCopy {
    FArray<double, 0, 20> a, b;
    int n = 1, m = 0;
    bool closed = false;  // a holds the closed loop's denominator D + N
};

// The orders as the arrays can hold them.
int work_n(int n);
int work_m(int n, int m);

// Elements 0..n of both arrays, open loop.
WorkCopy make_work(const Coefs& DEN, const Coefs& NUM, int n, int m);

// The copy taken again from the arrays, keeping whether the loop is closed:
// what the editor hands over when it is left with Enter.
void reload_work(WorkCopy& w, const Coefs& DEN, const Coefs& NUM);

// Elements 0..n of both arrays rounded to reals (beyond their range the
// largest of its sign).
void write_back(const WorkCopy& w, Coefs& DEN, Coefs& NUM);

// Ф = N / (D + N) when open, W = N / (Ф's denominator - N) when closed:
// a(i) +/- b(i) for the powers 0..m; the numerator and the powers above m
// stay as they are.
void toggle_loop(WorkCopy& w);

}  // namespace dplane
