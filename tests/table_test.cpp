// Bookkeeping of the boundary table: browsing, delete, the insert rules and
// their checks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dpart/boundary.hpp"
#include "dpart/table.hpp"
#include "kt_examples.hpp"
#include "platform/driver.hpp"

using namespace dplane;
namespace key = dplane::platform::key;

namespace {

// Points W = 1 .. n with Jacobian signs from `signs` ('+' or '-'); K = 10 W,
// T = 100 W so that moved entries can be told apart. Break frequencies go
// into `brk`.
struct Table {
    BNDTAB_t b;
    BRKPTS_t brk;
};
Table table(const char* signs, const std::vector<Real>& bps = {}) {
    Table t;
    int n = 0;
    for (const char* p = signs; *p; ++p) {
        ++n;
        t.b.W(n) = static_cast<Real>(n);
        t.b.K(n) = 10.0f * float(n);
        t.b.T(n) = 100.0f * float(n);
        t.b.JAC(n) = *p == '+' ? 1.0 : -1.0;
    }
    t.b.NPTS1 = n + 1;
    for (Real x : bps) t.brk.BP(++t.brk.NBP) = x;
    return t;
}

std::vector<Real> ws_of(const BNDTAB_t& b, int upto) {
    std::vector<Real> v;
    for (int i = 1; i <= upto; ++i) v.push_back(b.W(i));
    return v;
}

TableView at(int cursor, int mark = 0) {
    TableView v;
    v.top = 1;
    v.row = cursor;
    if (mark) {
        v.marking = true;
        v.mark = mark;
    }
    return v;
}

// The textbook system with its boundary computed: one interval, no break frequency.
State textbook() {
    State s = testing_kt::textbook();
    EXPECT_EQ(compute_boundary(s), BND_OK);
    return s;
}

}  // namespace

TEST(TableBrowse, KeysStayWithinTheTable) {
    struct Case {
        int npts1;
        std::vector<int32_t> keys;
        int top, row;
    };
    std::vector<int32_t> down25(25, key::DOWN);
    const Case cases[] = {
        {51, down25, 7, 20},                  // scrolls by one row at the bottom
        {51, {key::END}, 32, 20},             // the row after the last point
        {51, {key::END, key::DOWN}, 32, 20},  // nothing below it
        {51, {key::UP}, 1, 1},                // nothing above the first
        {51, {key::END, key::HOME}, 1, 1},    //
        {51, {key::PGDN}, 20, 1},             // 19 rows, cursor keeps its screen row
        {51, {key::PGDN, key::PGDN}, 32, 1},  // limited to the table
        {51, {key::END, key::PGUP}, 13, 20},  //
        {51, {key::PGDN, key::PGUP, key::PGUP}, 1, 1},
        {5, {key::END}, 1, 5},  // short table: no scrolling
        {5, {key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN}, 1, 5},
        {5, {key::END, key::PGDN}, 1, 5},
        {1001, {key::END}, 982, 20},  // row 1001 lies past the arrays
    };
    for (const Case& c : cases) {
        TableView v;
        for (int32_t k : c.keys) EXPECT_TRUE(tbl_key(v, k, c.npts1));
        EXPECT_EQ(v.top, c.top) << "npts1 " << c.npts1 << " keys " << c.keys.size();
        EXPECT_EQ(v.row, c.row) << "npts1 " << c.npts1 << " keys " << c.keys.size();
        EXPECT_LE(v.cursor(), c.npts1);
    }
    TableView v;
    EXPECT_FALSE(tbl_key(v, key::F3, 51));
}

TEST(TableBrowse, SecondF4PutsTheWindowBackWhereMarkingBegan) {
    TableView v;
    for (int i = 0; i < 5; ++i) tbl_key(v, key::DOWN, 51);
    tbl_key(v, key::F4, 51);
    EXPECT_TRUE(v.marking);
    EXPECT_EQ(v.mark, 6);
    tbl_key(v, key::PGDN, 51);
    tbl_key(v, key::DOWN, 51);
    EXPECT_EQ(tbl_selection(v).f, 6);
    EXPECT_EQ(tbl_selection(v).l, 26);
    tbl_key(v, key::F4, 51);
    EXPECT_FALSE(v.marking);
    EXPECT_EQ(v.top, 1);
    EXPECT_EQ(v.row, 6);

    // Marking upwards gives the same range.
    TableView u = at(9, 12);
    EXPECT_EQ(tbl_selection(u).f, 9);
    EXPECT_EQ(tbl_selection(u).l, 12);
}

TEST(TableBrowse, PlaceKeepsTheScreenRowUnlessTheEndPullsTheWindowBack) {
    struct Case {
        int top, row, index, npts1, want_top, want_row;
    };
    const Case cases[] = {
        {1, 5, 30, 51, 26, 5},     // screen row kept
        {30, 20, 48, 45, 26, 20},  // near the end: the window ends at the row after the last
        {1, 10, 3, 51, 1, 3},      // near the start
        {1, 3, 60, 51, 32, 20},    // beyond the table: the row after the last point
        {1, 1, 1, 1, 1, 1},        // every point deleted
    };
    for (const Case& c : cases) {
        TableView v;
        v.top = c.top;
        v.row = c.row;
        tbl_place(v, c.index, c.npts1);
        EXPECT_EQ(v.top, c.want_top) << c.index;
        EXPECT_EQ(v.row, c.want_row) << c.index;
    }
}

TEST(TableDelete, RangesAndTheRowAfterTheLast) {
    struct Case {
        int f, c;
        std::vector<Real> w;  // W(1 .. 6) afterwards
        int npts1;
    };
    const Case cases[] = {
        {1, 1, {2, 3, 4, 5, 0, 0}, 5},  // first row
        {5, 1, {1, 2, 3, 4, 0, 0}, 5},  // last point
        {2, 3, {1, 5, 0, 0, 0, 0}, 3},  // a marked range
        {1, 5, {0, 0, 0, 0, 0, 0}, 1},  // every point
    };
    for (const Case& c : cases) {
        Table t = table("+++++");
        delete_points(t.b, c.f, c.c);
        EXPECT_EQ(ws_of(t.b, 6), c.w) << c.f << "," << c.c;
        EXPECT_EQ(t.b.NPTS1, c.npts1);
        EXPECT_EQ(t.b.K(1), 10.0f * t.b.W(1));  // K, T and JAC move with W
        EXPECT_EQ(t.b.T(1), 100.0f * t.b.W(1));
    }
    EXPECT_TRUE(delete_allowed({5, 5}, 6));
    EXPECT_FALSE(delete_allowed({6, 6}, 6));  // the row after the last point
    EXPECT_FALSE(delete_allowed({3, 6}, 6));  // a marked range reaching it
}

TEST(TableDelete, FullTableOfThousandAndOneRows) {
    BNDTAB_t b;
    for (int i = 1; i <= MAXPTS; ++i) b.W(i) = static_cast<Real>(i);
    b.NPTS1 = MAXPTS + 1;
    EXPECT_EQ(tbl_entry(b, MAXPTS + 1).W, 0.0f);
    tbl_set(b, MAXPTS + 1, {1, 2, 3, 4});  // ignored, nothing written past the arrays
    EXPECT_FALSE(delete_allowed({MAXPTS, MAXPTS + 1}, b.NPTS1));
    delete_points(b, MAXPTS - 1, 2);
    EXPECT_EQ(b.NPTS1, MAXPTS - 1);
    EXPECT_EQ(b.W(MAXPTS - 2), MAXPTS - 2);
    EXPECT_EQ(b.W(MAXPTS - 1), 0.0f);
    EXPECT_EQ(b.W(MAXPTS), 0.0f);
}

TEST(TableInsert, DefaultRangesAndRefusals) {
    // Break frequency 5.5 between rows 5 and 6.
    const char* signs = "+++++-----";
    struct Case {
        int cursor, mark;
        bool refused;
        InsRule rule;
        Real ws, we;
        int pos, replaced, spread;
    };
    const Case cases[] = {
        {1, 0, false, InsRule::NoBreak, 0.1f, 1, 1, 0,
         0},  // first point: W(1)/10 .. W(1) in front of it
        {3, 0, false, InsRule::NoBreak, 2, 3, 3, 0, 0},  // W(i-1) .. W(i)
        {11, 0, false, InsRule::NoBreak, 10, 40, 11, 0,
         0},                                             // row after the last: W(last) .. 4 W(last)
        {2, 4, false, InsRule::NoBreak, 2, 4, 2, 3, 2},  // marked: replaced
        {4, 2, false, InsRule::NoBreak, 2, 4, 2, 3, 2},  // marked upwards
        {5, 0, false, InsRule::BreakAfter, 4, 5, 5, 0, 0},  // break after: near side
        {6, 0, false, InsRule::BreakBefore, 6, 7, 7, 0,
         0},  // break before: far side, after the cursor's point
        {3, 5, false, InsRule::BreakAfter, 2, 5, 3, 3, 2},   //
        {6, 8, false, InsRule::BreakBefore, 6, 9, 6, 3, 2},  //
        {4, 7, true, InsRule::NoBreak, 0, 0, 0, 0, 0},       // the marked range spans the break
        {9, 11, false, InsRule::NoBreak, 9, 10, 9, 2,
         1},  // marking reaching the row after the last
    };
    for (const Case& c : cases) {
        Table t = table(signs, {5.5f});
        InsPlan p = plan_insert(t.b, t.brk, at(c.cursor, c.mark));
        SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << " mark " << c.mark);
        EXPECT_EQ(p.refused, c.refused);
        if (c.refused) continue;
        EXPECT_EQ(p.rule, c.rule);
        EXPECT_FLOAT_EQ(p.ws, c.ws);
        EXPECT_FLOAT_EQ(p.we, c.we);
        EXPECT_EQ(p.pos, c.pos);
        EXPECT_EQ(p.replaced, c.replaced);
        EXPECT_EQ(p.spread, c.spread);
        EXPECT_EQ(p.has_bp, c.rule != InsRule::NoBreak);
        if (c.rule != InsRule::NoBreak) {
            EXPECT_EQ(p.bp, 5.5f);
        }
    }

    // No row before a break that follows the first point, none after one
    // that precedes the last.
    Table first = table("+----", {1.5f});
    EXPECT_TRUE(plan_insert(first.b, first.brk, at(1)).refused);
    Table last = table("++++-", {4.5f});
    EXPECT_TRUE(plan_insert(last.b, last.brk, at(5)).refused);
    EXPECT_TRUE(plan_insert(last.b, last.brk, at(6)).refused);  // row after the last
}

TEST(TableInsert, TheBreakFrequencyNextToTheRangeIsTheNearestBeyondIt) {
    Table t = table("+++++-----", {0.5f, 5.5f, 20.0f});
    EXPECT_EQ(plan_insert(t.b, t.brk, at(5)).bp, 5.5f);
    EXPECT_EQ(plan_insert(t.b, t.brk, at(6)).bp, 5.5f);
}

TEST(TableInsert, ChecksInTheirOrder) {
    Table t = table("+++++-----", {5.5f});  // NPTS1 = 11
    const InsPlan rule2 = plan_insert(t.b, t.brk, at(5));
    const InsPlan rule3 = plan_insert(t.b, t.brk, at(6));
    const InsPlan rule4 = plan_insert(t.b, t.brk, at(3));
    const InsPlan marked = plan_insert(t.b, t.brk, at(2, 4));
    struct Case {
        const InsPlan* p;
        Real ws, we;
        int N;
        InsCheck want;
    };
    const Case cases[] = {
        {&rule4, -1, -2, 0, InsCheck::Nothing},  // N = 0 comes first
        {&rule4, 0, 3, 50, InsCheck::StartLow},
        {&rule4, -2, 3, 50, InsCheck::StartLow},
        {&rule4, 3, 3, 50, InsCheck::StartHigh},
        {&rule4, 4, 3, 50, InsCheck::StartHigh},
        {&rule4, 2, 3, 50, InsCheck::Ok},
        {&rule4, 2, 6, 50, InsCheck::BreakPoint},  // typed across the break frequency
        {&rule4, 5.5f, 6, 50, InsCheck::BreakPoint},
        {&rule2, 4, 5.485f, 50, InsCheck::Ok},
        {&rule2, 4, 5.495f, 50, InsCheck::BreakPoint},  // within 0.01 below it
        {&rule3, 5.515f, 7, 50, InsCheck::Ok},
        {&rule3, 5.505f, 7, 50, InsCheck::BreakPoint},  // within 0.01 above it
        {&rule4, 2, 3, 986, InsCheck::Ok},              // 11 + 986 = 997
        {&rule4, 2, 3, 987, InsCheck::BufferFull},
        {&marked, 2, 4, 988, InsCheck::Ok},  // 11 + 988 - (4 - 2) = 997
        {&marked, 2, 4, 989, InsCheck::BufferFull},
        {&rule4, 2, 6, 987, InsCheck::BreakPoint},  // the break-point box before the full one
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_insert(*c.p, t.b, t.brk, c.ws, c.we, c.N), c.want)
            << c.ws << " " << c.we << " " << c.N;

    // A full table of 1001 rows refuses any insert of new points.
    BNDTAB_t full;
    full.NPTS1 = MAXPTS + 1;
    EXPECT_EQ(check_insert(rule4, full, t.brk, 1, 2, 1), InsCheck::BufferFull);
}

TEST(TableInsert, FirstRowDefaultPutsFiftyOnePointsInFront) {
    State s = textbook();
    ASSERT_EQ(s.BNDTAB.NPTS1, 51);
    const TblEntry first = tbl_entry(s.BNDTAB, 1), last = tbl_entry(s.BNDTAB, 50);
    InsPlan p = plan_insert(s.BNDTAB, s.BRKPTS, at(1));
    ASSERT_EQ(check_insert(p, s.BNDTAB, s.BRKPTS, p.ws, p.we, INS_DEFAULT_N), InsCheck::Ok);
    do_insert(s, p, p.ws, p.we, INS_DEFAULT_N);
    EXPECT_EQ(s.BNDTAB.NPTS1, 102);
    EXPECT_FLOAT_EQ(s.BNDTAB.W(1), first.W / 10.0f);
    EXPECT_NEAR(s.BNDTAB.W(51), first.W, 1e-6);  // W(1) now twice
    EXPECT_EQ(s.BNDTAB.W(52), first.W);
    EXPECT_EQ(s.BNDTAB.K(52), first.K);
    EXPECT_EQ(s.BNDTAB.W(101), last.W);
    EXPECT_EQ(s.BNDTAB.W(102), 0.0f);  // the row after the last moved up with the rest
    // K = 1 + w^2 on this boundary.
    EXPECT_NEAR(s.BNDTAB.K(20), 1.0 + std::pow(s.BNDTAB.W(20), 2), 1e-4);
    for (int i = 2; i <= 101; ++i) EXPECT_GE(s.BNDTAB.W(i), s.BNDTAB.W(i - 1) - 1e-5f);
}

TEST(TableInsert, MarkedPointsAreReplaced) {
    for (int N : {2, 10}) {  // fewer and more points than were marked
        State s = textbook();
        const TblEntry after = tbl_entry(s.BNDTAB, 21);
        InsPlan p = plan_insert(s.BNDTAB, s.BRKPTS, at(20, 11));  // 10 points marked
        ASSERT_EQ(check_insert(p, s.BNDTAB, s.BRKPTS, p.ws, p.we, N), InsCheck::Ok);
        do_insert(s, p, p.ws, p.we, N);
        SCOPED_TRACE(N);
        EXPECT_EQ(s.BNDTAB.NPTS1, 51 + N + 1 - 10);
        EXPECT_EQ(s.BNDTAB.W(11 + N + 1), after.W);
        EXPECT_EQ(s.BNDTAB.W(s.BNDTAB.NPTS1), 0.0f);
        EXPECT_EQ(s.BNDTAB.W(s.BNDTAB.NPTS1 + 1), 0.0f);
        for (int i = 2; i < s.BNDTAB.NPTS1; ++i)
            EXPECT_GE(s.BNDTAB.W(i), s.BNDTAB.W(i - 1) - 1e-5f);
    }
}

TEST(TableInsert, AfterTheLastAndIntoAnEmptyTable) {
    State s = textbook();
    const Real wl = s.BNDTAB.W(50);
    TableView end;
    tbl_key(end, key::END, s.BNDTAB.NPTS1);
    InsPlan p = plan_insert(s.BNDTAB, s.BRKPTS, end);
    EXPECT_EQ(p.pos, 51);
    do_insert(s, p, p.ws, p.we, 10);
    EXPECT_EQ(s.BNDTAB.NPTS1, 62);
    EXPECT_EQ(s.BNDTAB.W(51), wl);
    EXPECT_NEAR(s.BNDTAB.W(61), 4.0f * wl, 1e-3);

    delete_points(s.BNDTAB, 1, 61);
    ASSERT_EQ(s.BNDTAB.NPTS1, 1);
    p = plan_insert(s.BNDTAB, s.BRKPTS, at(1));
    EXPECT_FALSE(p.refused);
    EXPECT_EQ(p.pos, 1);
    EXPECT_EQ(check_insert(p, s.BNDTAB, s.BRKPTS, p.ws, p.we, 50), InsCheck::StartLow);
    do_insert(s, p, 1, 2, 4);
    EXPECT_EQ(s.BNDTAB.NPTS1, 6);
    EXPECT_EQ(ws_of(s.BNDTAB, 6), (std::vector<Real>{1, 1.25f, 1.5f, 1.75f, 2, 0}));
}
