#pragma once
// The shared blocks that the working modes exchange, as one state object that
// main owns and passes by reference. Reals are 32-bit where users compare
// results; the Jacobian is 64-bit. Field order follows the blocks' layout.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/farray.hpp"
#include "model/records.hpp"

namespace dplane {

using Real = float;      // coefficients, K, T, frequencies, points
using Colour = int16_t;  // colour index 0..15 (16..31 blink on text screens)

// Transfer function in K,T form and the two plain-form arrays.
struct KTCOEF_t {
    FArray<Real, 0, 20> B, C, A;  // numerator: K, T and free parts by power of s
    FArray<Real, 0, 20> D, E, F;  // denominator
    FArray<Real, 0, 20> P1, P2;   // plain form; which is numerator depends on the path
};

inline constexpr int MAXPTS = 1000;  // capacity of the boundary table

struct BNDTAB_t {
    FArray<Real, 1, MAXPTS> W, K, T;
    FArray<double, 1, MAXPTS> JAC;
    int32_t n = 0, m = 0;
    int32_t NPTS1 = 0;  // number of boundary points plus one
};

struct CHPOLY_t {
    FArray<Real, 0, 20> QK, QT, Q0;
};

struct SWEEP_t {
    FArray<Real, 1, 22> EK, OK, ET, OT, E0, O0;  // signed even and odd parts of Q(jw)
    FArray<Real, 0, 24> P;                       // powers of w
    int32_t NEVEN = 0, NODD = 0;                 // term counts
};

struct BRKPTS_t {
    FArray<Real, 1, 22> BP;  // break frequencies, ascending, then the sweep end
    int32_t NBP = 0;
};

struct SINGINF_t {
    Real a = 0, b = 0;  // slope and value of the singular line at infinite frequency
    int8_t kind = 0;    // 0 none, 1 T = b, 2 K = b, 3 T = a*K + b
    int8_t side = 0;    // stable side, written by the region plot
};

// The two singular-line texts kept with the boundary (UTF-8, blank-padded
// to 52 and 65 characters).
struct SINGTXT_t {
    std::string L1, L2;
};

struct COLORS_t {
    FArray<Colour, 1, 24> c;  // screen colours by role number
    friend bool operator==(const COLORS_t&, const COLORS_t&) = default;
};

struct DLGCOL_t {
    FArray<Colour, 1, 9> c;  // menu and dialog colours by role number
    friend bool operator==(const DLGCOL_t&, const DLGCOL_t&) = default;
};

struct PLOTFL_t {
    FArray<int32_t, 1, 2> w;  // 1: opened from the table; 2: view still valid
};

struct OPTSET_t {
    Real TP = 0;         // desired settling time
    Real EST1 = 0;       // one minus the allowed static error
    int32_t KIND = 0;    // integrand kind
    int32_t NEVAL = 0;   // evaluations of the quality estimate
    int32_t STFLAG = 0;  // 1 when the denominator has a free term
};

struct FILEFL_t {
    FArray<int32_t, 1, 3> w;  // dialog column, row, kind (1 open for reading, 0 create)
};

struct KTWIN_t {
    Real Kmax = 0, Kmin = 0, Tmax = 0, Tmin = 0;  // plot window, optimisation limits
    Real Krange = 0, Trange = 0;
};

// The region plot's own state, kept between visits until a new boundary is
// computed: the cursor, the scale, the points found stable and the marks.
inline constexpr int MAXSTAB = 20;  // stable points the plot remembers

struct STABPT_t {
    FArray<Real, 1, MAXSTAB> K, T;  // in the order found
    FArray<Real, 1, MAXSTAB> ETA;   // the degree of stability each was found with (0: plain)
    int32_t N = 0;
};

struct PLOTST_t {
    Real K = 0, T = 0;    // the cursor, the D-partition's current K and T
    Real x = 0, y = 0;    // its pixel position, whole-numbered
    Real dK = 0, dT = 0;  // K and T per pixel
    STABPT_t STABPT;
    bool stable = false;  // the last stability test found the point stable
    bool filled = false;  // some region has been filled
    int32_t status = 2;   // status bar: 2 the K, T readouts, 1 the F2 menu line
};

// The optimisation form's values that persist between visits (the others
// live in OPTSET and KTWIN, or are set afresh on every entry).
inline constexpr int OPT_CDESC = 1, OPT_POLYHED = 2, OPT_RSEARCH = 3;  // minimisation methods

struct OPTFORM_t {
    int32_t N = 300;               // evaluations allowed for one run
    int32_t METHOD = OPT_POLYHED;  // the minimisation method
};

// Characteristics of the modelling studies, 101 points each, kept for the
// whole run and overwritten by each study that computes them.
inline constexpr int NCHPTS = 101;

struct CHARPT_t {
    FArray<Real, 0, NCHPTS> PTARG;  // 0: non-zero while 1.. hold lg w; then w or t
    FArray<Real, 1, NCHPTS> PTVAL;  // A(w), Lm(w) or h(t)
    FArray<Real, 1, NCHPTS> PTPH;   // FI(w) in degrees
    FArray<Real, 1, NCHPTS> PTRE;   // U(w) or X(w)
    FArray<Real, 1, NCHPTS> PTIM;   // V(w) or Y(w)
};

// Poles and zeros of the last study that found them, by real and imaginary
// part.
struct ROOTS_t {
    FArray<double, 1, 20> PRE, PIM;  // poles (the Mikhailov study: the roots of X)
    FArray<double, 1, 20> ZRE, ZIM;  // zeros (the Mikhailov study: the roots of Y)
    int32_t NP = 0, NZ = 0;          // how many of each are held
};

// The calculator's memory registers, zero at start and kept for the run.
struct CALCMEM_t {
    FArray<double, 0, 9> MEM;
};

// Fixed-width text as the user typed it: N code-page-866 characters, blank-padded.
template <int N>
struct FixedText {
    std::array<char, N> c{};
    FixedText() { blank(); }
    void blank() { c.fill(' '); }
    bool is_blank() const {
        for (char x : c)
            if (x != ' ') return false;
        return true;
    }
    void set(std::string_view s) {
        blank();
        for (int i = 0; i < N && i < static_cast<int>(s.size()); ++i) c[i] = s[i];
    }
    // Contents without trailing blanks.
    std::string trimmed() const {
        int n = N;
        while (n > 0 && c[n - 1] == ' ') --n;
        return std::string(c.data(), static_cast<std::size_t>(n));
    }
};

// Values the main program keeps for the whole run.
struct MAINV_t {
    Real K = 0, T = 0;
    DLGCOL_t MENUCOL;         // master copy of the menu colours
    FixedText<80> FNAME;      // name of the open output file; blank = none
    FixedText<3> MTXT, NTXT;  // orders-screen field texts
    int32_t INSTATE = 0;      // D-partition input: 1 orders accepted, 2 coefficients accepted
    int32_t IVIDEO = 1;       // video-mode index passed to the settings screen
};

// The single input file and the single output file the file-name dialog
// opens. The output file stays open while MAIN.FNAME holds its name
// (model/outfile.hpp keeps the two in step). Open files belong to one
// state: they move with it and are never copied.
struct FILES_t {
    RecordReader in;
    RecordWriter out;
};
// A copy would share or drop an open file: the files, and so State, move only.
static_assert(!std::is_copy_constructible_v<FILES_t> && std::is_move_constructible_v<FILES_t>);

// How the modelling mode was entered; its value is what MODE holds then.
enum class ModelFrom : int32_t {
    Dpartition = 0,  // "Анализ" or the plot, with K and T fixed
    Title = 1,       // F2 on the title screen
};
inline constexpr int32_t MODE_EDITED = 2;  // the modelling editor was left with Enter

struct State {
    KTCOEF_t KTCOEF;
    // The coefficients of each form as last saved or loaded (see has_unkept).
    KTCOEF_t KEPT;
    BNDTAB_t BNDTAB;
    CHPOLY_t CHPOLY;
    SWEEP_t SWEEP;
    BRKPTS_t BRKPTS;
    SINGINF_t SINGINF;
    SINGTXT_t SINGTXT;
    int32_t MODE = 0;   // 0 D-partition, 1 modelling from the title, 2 modelling editor left
    int32_t VIDEO = 0;  // video-mode index 1..3
    COLORS_t COLORS;
    DLGCOL_t DLGCOL;
    PLOTFL_t PLOTFL;
    OPTSET_t OPTSET;
    FILEFL_t FILEFL;
    KTWIN_t KTWIN;
    MAINV_t MAIN;
    PLOTST_t PLOT;
    OPTFORM_t OPTFORM;
    CHARPT_t CHARPT;
    ROOTS_t ROOTS;
    CALCMEM_t CALCMEM;
    FILES_t FILES;
};

// Start values written before anything is shown.
void init_start_values(State& s);

// Default colours used when there is no settings file.
void set_default_colours(State& s);

// The forms of W(s) in KTCOEF: the six K,T arrays, and the plain P1, P2.
enum class CoefForm { KT, Plain };

// The form's coefficients as they are now were saved or loaded.
void mark_kept(State& s, CoefForm f);

// Ending the program now would lose coefficients: some form holds any,
// and not those last saved or loaded.
bool has_unkept(const State& s);

}  // namespace dplane
