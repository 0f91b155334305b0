#pragma once
// The bookkeeping of the boundary table editor: browsing, marking, delete
// and insert of points, kept apart from the screen (dpart/table_screen.hpp)
// so that it can be checked on its own.
#include "model/state.hpp"

namespace dplane {

inline constexpr int TBL_ROWS = 20;          // rows of points on screen (4 to 23)
inline constexpr int TBL_PAGE = 19;          // rows a PgUp / PgDn moves the window
inline constexpr int TBL_FIRST_ROW = 4;      // screen row of the window's first point
inline constexpr int TBL_WHEEL = 3;          // rows a notch of the mouse wheel moves it
inline constexpr int INS_LIMIT = 997;        // most NPTS1 an insert may leave
inline constexpr int INS_DEFAULT_N = 50;     // steps offered by the insert dialog
inline constexpr Real BP_CLEARANCE = 0.01f;  // distance an insert keeps from a break frequency

// One row of the table. The row after the last point can lie one past the
// arrays (NPTS1 = 1001 with 19 break frequencies); it reads as zeros there.
struct TblEntry {
    Real W = 0, K = 0, T = 0;
    double JAC = 0;
};
TblEntry tbl_entry(const BNDTAB_t& b, int i);
void tbl_set(BNDTAB_t& b, int i, const TblEntry& e);  // ignored outside the arrays

// Window, cursor and marking.
struct TableView {
    int top = 1;  // index of the first row on screen
    int row = 1;  // cursor row within the window, 1 .. TBL_ROWS
    bool marking = false;
    int mark = 0;                    // first marked index
    int mark_top = 1, mark_row = 1;  // window and cursor when marking began
    int cursor() const { return top + row - 1; }
};

// Up, Down, PgUp, PgDn, Home, End and F4 (marking); false for other keys.
bool tbl_key(TableView& v, int32_t scan, int npts1);

// The wheel: the window moved by `rows` (up when negative) within the
// table, the cursor keeping its screen row as with PgUp and PgDn; false
// when the window could not move.
bool tbl_scroll(TableView& v, int rows, int npts1);

// A click on screen row `screen_row`: the cursor to that row's point; false
// for a row off the window or past the row after the last point.
bool tbl_click(TableView& v, int screen_row, int npts1);

// Puts the cursor on index i, keeping its screen row where the table allows
// and otherwise pulling the window back within 1 .. npts1.
void tbl_place(TableView& v, int i, int npts1);

// Rows a delete or insert works on: the marked range (in either direction)
// or the cursor row alone.
struct TblRange {
    int f = 1, l = 1;
};
TblRange tbl_selection(const TableView& v);

// Delete: false when the range reaches the row after the last point.
bool delete_allowed(const TblRange& r, int npts1);
// Removes c entries from index f, closing the gap and zeroing the freed tail.
void delete_points(BNDTAB_t& b, int f, int c);

// Where the range of an insert lies against the break frequencies.
enum class InsRule {
    BreakAfter = 2,   // the boundary breaks after the range
    BreakBefore = 3,  // it breaks before the range
    NoBreak = 4,      // no break frequency near
};

// What F5 does before the dialog opens.
struct InsPlan {
    bool refused = false;  // a break frequency in the way: the break-point box, then the table
    InsRule rule = InsRule::NoBreak;
    Real ws = 0, we = 0;  // the range offered
    int pos = 1;          // index of the first new point
    int replaced = 0;     // entries from pos that the new points replace (the marked ones)
    int spread = 0;       // last minus first marked index; 0 without marking
    bool has_bp = false;  // BreakAfter, BreakBefore: the break frequency next to the range
    Real bp = 0;
};
InsPlan plan_insert(const BNDTAB_t& b, const BRKPTS_t& brk, const TableView& v);

// The outcome of the dialog's values, in the order they are checked.
enum class InsCheck {
    Ok,
    Nothing,     // N = 0: the dialog closes without change
    StartLow,    // Wнач <= 0
    StartHigh,   // Wнач >= Wкон
    BreakPoint,  // the range reaches a break frequency
    BufferFull,  // more points than the table may hold
};
InsCheck check_insert(const InsPlan& p, const BNDTAB_t& b, const BRKPTS_t& brk, Real ws, Real we,
                      int N);

// Opens the gap, fills the N + 1 points from ws to we and counts them in.
// Call only after check_insert gave Ok.
void do_insert(State& s, const InsPlan& p, Real ws, Real we, int N);

}  // namespace dplane
