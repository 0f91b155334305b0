// Bookkeeping of the boundary table editor.
#include "dpart/table.hpp"

#include <algorithm>

#include "dpart/boundary.hpp"
#include "model/keys.hpp"

namespace dplane {

namespace {

bool in_arrays(int i) {
    return i >= 1 && i <= MAXPTS;
}

// The largest top that still fills the window, ending on the row after the last point: npts1 = 51
// gives 51 - 20 + 1 = 32, rows 32 to 51. A table shorter than the window gives 1.
int max_top(int npts1) {
    return std::max(1, npts1 - TBL_ROWS + 1);
}

// The Jacobian changes sign between rows i and j (a break frequency lies
// between them).
bool sign_change(const BNDTAB_t& b, int i, int j) {
    // Strictly below zero, so a zero on either side is no change. An index outside the arrays
    // reads as zero and therefore never looks like a break.
    return tbl_entry(b, i).JAC * tbl_entry(b, j).JAC < 0;
}

}  // namespace

TblEntry tbl_entry(const BNDTAB_t& b, int i) {
    if (!in_arrays(i)) return {};
    return {b.W(i), b.K(i), b.T(i), b.JAC(i)};
}

void tbl_set(BNDTAB_t& b, int i, const TblEntry& e) {
    if (!in_arrays(i)) return;
    b.W(i) = e.W;
    b.K(i) = e.K;
    b.T(i) = e.T;
    b.JAC(i) = e.JAC;
}

void tbl_place(TableView& v, int i, int npts1) {
    npts1 = std::max(npts1, 1);
    i = std::clamp(i, 1, npts1);
    int row = std::clamp(v.row, 1, TBL_ROWS);
    // Keeps the screen row if it can. With npts1 = 51, i = 50 and row = 5 the wanted top 46 is cut
    // to 32 and the row becomes 19; either way cursor() ends up equal to i.
    v.top = std::clamp(i - row + 1, 1, max_top(npts1));
    v.row = i - v.top + 1;
}

bool tbl_key(TableView& v, int32_t scan, int npts1) {
    npts1 = std::max(npts1, 1);
    switch (scan) {
        case key::UP:
            if (v.row > 1)
                --v.row;
            else if (v.top > 1)
                --v.top;
            return true;
        case key::DOWN:
            if (v.cursor() < npts1) {
                if (v.row < TBL_ROWS)
                    ++v.row;
                else
                    ++v.top;
            }
            return true;
        case key::PGUP:
            v.top = std::max(1, v.top - TBL_PAGE);
            return true;
        case key::PGDN:
            v.top = std::min(max_top(npts1), v.top + TBL_PAGE);
            v.row = std::min(v.row, npts1 - v.top + 1);
            return true;
        case key::HOME:
            v.top = 1;
            v.row = 1;
            return true;
        case key::END:
            v.top = max_top(npts1);
            v.row = npts1 - v.top + 1;
            return true;
        case key::F4:
            // The first F4 fixes one end and the cursor becomes the other, so F3 and F5 act on the
            // range while marking is on. The second F4 drops the mark and goes back to the window
            // and row where it began, clamped again by tbl_place.
            if (!v.marking) {
                v.marking = true;
                v.mark = v.cursor();
                v.mark_top = v.top;
                v.mark_row = v.row;
            } else {
                v.marking = false;
                v.top = v.mark_top;
                v.row = v.mark_row;
                tbl_place(v, v.cursor(), npts1);
            }
            return true;
        default:
            return false;
    }
}

bool tbl_scroll(TableView& v, int rows, int npts1) {
    npts1 = std::max(npts1, 1);
    const int top = std::clamp(v.top + rows, 1, std::max(1, max_top(npts1)));
    if (top == v.top) return false;
    v.top = top;
    v.row = std::min(v.row, npts1 - v.top + 1);
    return true;
}

bool tbl_click(TableView& v, int screen_row, int npts1) {
    const int r = screen_row - TBL_FIRST_ROW + 1;
    if (r < 1 || r > TBL_ROWS || v.top + r - 1 > std::max(npts1, 1)) return false;
    v.row = r;
    return true;
}

TblRange tbl_selection(const TableView& v) {
    int c = v.cursor();
    if (!v.marking) return {c, c};
    return {std::min(c, v.mark), std::max(c, v.mark)};
}

bool delete_allowed(const TblRange& r, int npts1) {
    return r.f >= 1 && r.l < npts1;
}

void delete_points(BNDTAB_t& b, int f, int c) {
    const int n1 = b.NPTS1;
    if (c <= 0 || f < 1 || f + c > n1) return;
    // Runs upwards in index, because source and target overlap. With NPTS1 = 11, f = 3 and c = 2,
    // entries 5 to 11 go to 3 to 9, entries 10 and 11 are zeroed and NPTS1 becomes 9.
    for (int i = f; i <= n1 - c; ++i) tbl_set(b, i, tbl_entry(b, i + c));
    for (int i = n1 - c + 1; i <= n1; ++i) tbl_set(b, i, {});
    b.NPTS1 = n1 - c;
}

InsPlan plan_insert(const BNDTAB_t& b, const BRKPTS_t& brk, const TableView& v) {
    InsPlan p;
    const int last = b.NPTS1 - 1;  // index of the last point
    if (last < 1) {
        // Every point deleted: nothing to take a range from; the user types one.
        p.pos = 1;
        return p;
    }
    const int cur = v.cursor();
    const bool after_last = cur >= b.NPTS1;
    TblRange r = tbl_selection(v);
    r.f = std::clamp(r.f, 1, last);
    r.l = std::clamp(r.l, 1, last);
    const int f = r.f, l = r.l;
    const int i = std::min(cur, last);
    if (v.marking) {
        p.pos = f;
        p.replaced = l - f + 1;
        p.spread = l - f;
    } else {
        p.pos = after_last ? b.NPTS1 : i;
    }
    const int nbp = std::clamp(brk.NBP, 0, 21);

    // Without marking f equals l, and a value times itself cannot be negative, so only a marked
    // range can be refused here.
    if (sign_change(b, f, l)) {
        p.refused = true;
    } else if (sign_change(b, l, l + 1)) {
        // The range offered runs from the point before f up to l, on the near side of the break.
        // The first row has no point before it, so there is nothing to offer.
        if (f == 1) {
            p.refused = true;
            return p;
        }
        p.rule = InsRule::BreakAfter;
        p.ws = b.W(f - 1);
        p.we = b.W(l);
        if (!v.marking) p.pos = i;
        // The first break frequency beyond the range's far row.
        for (int k = 1; k <= nbp; ++k)
            if (brk.BP(k) > p.we) {
                p.has_bp = true;
                p.bp = brk.BP(k);
                break;
            }
    } else if (f > 1 && sign_change(b, f - 1, f)) {
        if (l == last) {
            p.refused = true;
            return p;
        }
        p.rule = InsRule::BreakBefore;
        p.ws = b.W(f);
        p.we = b.W(l + 1);
        if (!v.marking) p.pos = i + 1;  // after the cursor's point, on its side
        for (int k = nbp; k >= 1; --k)
            if (brk.BP(k) < p.ws) {
                p.has_bp = true;
                p.bp = brk.BP(k);
                break;
            }
    } else if (v.marking) {
        p.ws = b.W(f);
        p.we = b.W(l);
    } else if (after_last) {
        // Past the end the range is extrapolated: a last W of 5 offers 5 to 20.
        p.ws = b.W(last);
        p.we = b.W(last) * 4.0f;
    } else if (i == 1) {
        // On the first point the range goes a decade down: W = 0.5 offers 0.05 to 0.5.
        p.ws = b.W(1) / 10.0f;
        p.we = b.W(1);
    } else {
        p.ws = b.W(i - 1);
        p.we = b.W(i);
    }
    return p;
}

InsCheck check_insert(const InsPlan& p, const BNDTAB_t& b, const BRKPTS_t& brk, Real ws, Real we,
                      int N) {
    if (N == 0) return InsCheck::Nothing;
    // Written as a negated comparison so that a NaN fails it as well; the same holds for the next
    // test.
    if (!(ws > 0)) return InsCheck::StartLow;
    if (!(ws < we)) return InsCheck::StartHigh;
    if (p.has_bp) {
        if (p.rule == InsRule::BreakAfter && !(we < p.bp - BP_CLEARANCE))
            return InsCheck::BreakPoint;
        if (p.rule == InsRule::BreakBefore && !(ws > p.bp + BP_CLEARANCE))
            return InsCheck::BreakPoint;
    }
    // Whatever the range was taken from, new points never span a break
    // frequency: the curve runs off to infinity there.
    const int nbp = std::clamp(brk.NBP, 0, 21);
    for (int k = 1; k <= nbp; ++k)
        if (brk.BP(k) >= ws && brk.BP(k) <= we) return InsCheck::BreakPoint;
    // Summed as long long because a large N could overflow an int. A negative N ends up here too.
    if (N < 0 || static_cast<long long>(b.NPTS1) + N - p.spread > INS_LIMIT)
        return InsCheck::BufferFull;
    return InsCheck::Ok;
}

void do_insert(State& s, const InsPlan& p, Real ws, Real we, int N) {
    BNDTAB_t& b = s.BNDTAB;
    const int n1 = b.NPTS1;
    const int shift = N + 1 - p.replaced;
    const int from = p.pos + p.replaced;  // first entry that moves, up to the row after the last
    if (shift > 0) {
        // Entries move from the top down when the gap widens, otherwise they would overwrite ones
        // not yet moved. Five new points (N = 4) over three marked give shift = 2. When the table
        // shrinks the order is reversed and the freed tail is zeroed.
        for (int i = n1; i >= from; --i) tbl_set(b, i + shift, tbl_entry(b, i));
    } else if (shift < 0) {
        for (int i = from; i <= n1; ++i) tbl_set(b, i + shift, tbl_entry(b, i));
        for (int i = n1 + shift + 1; i <= n1; ++i) tbl_set(b, i, {});
    }
    // Only now are the entries from pos free to be filled; before the move they could still hold
    // points that are kept.
    compute_range(s, p.pos, ws, we, N);
    b.NPTS1 = n1 + shift;
}

}  // namespace dplane
