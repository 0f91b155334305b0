#include "dpart/ktfile.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"

namespace dplane {
namespace {

const char* const kNumFormula = "(Bo*K + Co*T + Ao)*s +...+(Bm*K + Cm*T + Am)";
const char* const kDenFormula = "(Do*K + Eo*T + Fo)*s +...+(Dn*K + En*T + Fn)";

std::string term_line(const char* letters, int j, Real x, Real y, Real z) {
    std::string s = "    ";
    const Real v[3] = {x, y, z};
    for (int g = 0; g < 3; ++g) {
        s += letters[g];
        s += fmt::I(j, j < 10 ? 1 : 2);
        s += '=';
        s += fmt::G(v[g], 14, 8);
        s += fmt::X(j < 10 ? 9 : 8);
    }
    return s;
}

// True for a text of well-formed UTF-8 with at least one letter beyond
// ASCII. No record these readers take a number from is one in code page 866:
// its Cyrillic label begins with a capital, a byte that never starts a UTF-8
// character.
bool utf8_letters(std::string_view t) {
    return well_formed_utf8(t) && std::any_of(t.begin(), t.end(), [](char c) {
               return static_cast<unsigned char>(c) >= 0x80;
           });
}

// Reads records one by one; a file that ends early is a layout error. A
// record typed in a UTF-8 editor is taken back to one character a column,
// so that its numbers stand where the columns say.
class Records {
  public:
    explicit Records(RecordReader& r) : r_(r) {}
    std::optional<std::string> next() {
        std::string rec;
        if (!r_.read(rec)) return std::nullopt;
        if (utf8_letters(rec)) rec = utf8_to_cp866(rec);
        return rec;
    }
    bool skip(int k) {
        for (int i = 0; i < k; ++i)
            if (!next()) return false;
        return true;
    }

  private:
    RecordReader& r_;
};

bool int_at(const std::string& rec, int col, int width, int& v) {
    int32_t x = 0;
    if (!fmt::read_int(field(rec, col, width), x)) return false;
    v = x;
    return true;
}

// The number in a 14-column field. NaN and the infinities, which the format
// reads, are no coefficient: such a file does not fit, as one with a letter
// in a number does (read_real itself refuses a finite value beyond a real).
bool real_at(const std::string& rec, int col, Real& v) {
    return fmt::read_real(field(rec, col, 14), v) && std::isfinite(v);
}

// The n+1 (or m+1) term lines of one polynomial, highest power first.
bool read_terms(Records& in, int order, FArray<Real, 0, 20>& x, FArray<Real, 0, 20>& y,
                FArray<Real, 0, 20>& z) {
    for (int j = 0; j <= order; ++j) {
        auto rec = in.next();
        if (!rec) return false;
        int col = j < 10 ? 8 : 9;
        if (!real_at(*rec, col, x(order - j)) || !real_at(*rec, col + 26, y(order - j)) ||
            !real_at(*rec, col + 52, z(order - j)))
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ktfile_records(const KTCOEF_t& c, int n, int m) {
    std::vector<std::string> r;
    r.push_back(fmt::X(41) + "m");
    r.push_back(fmt::X(21) + kNumFormula);
    r.push_back(fmt::X(15) + "W(s)= ────────────────────────────────────────────");
    r.push_back(fmt::X(41) + "n");
    r.push_back(fmt::X(21) + kDenFormula);
    r.push_back("");
    r.push_back(fmt::X(35) + "Числитель");
    r.push_back(fmt::X(29) + "Порядок числителя m=" + fmt::I(m, 2));
    for (int j = 0; j <= m; ++j)
        r.push_back(term_line("BCA", j, c.B(m - j), c.C(m - j), c.A(m - j)));
    r.push_back("");
    r.push_back(fmt::X(34) + "Знаменатель");
    r.push_back(fmt::X(29) + "Порядок знаменателя n=" + fmt::I(n, 2));
    for (int j = 0; j <= n; ++j)
        r.push_back(term_line("DEF", j, c.D(n - j), c.E(n - j), c.F(n - j)));
    return r;
}

ReadResult read_ktfile(RecordReader& r, KTCOEF_t& c, int& n, int& m) {
    // Read into a copy so that a file that does not fit changes nothing; the
    // orders must fit the arrays before any coefficient is read by them.
    KTCOEF_t t = c;
    Records in(r);
    int mm = 0, nn = 0;
    if (!in.skip(7)) return ReadResult::BadLayout;
    auto rec = in.next();
    if (!rec || !int_at(*rec, 50, 2, mm) || mm < 0) return ReadResult::BadLayout;
    // A numerator too long for the arrays is passed over, so that the
    // message can name the rule the orders break.
    if (mm > 20 ? !in.skip(mm + 1) : !read_terms(in, mm, t.B, t.C, t.A))
        return ReadResult::BadLayout;
    if (!in.skip(2)) return ReadResult::BadLayout;
    rec = in.next();
    if (!rec || !int_at(*rec, 52, 2, nn) || nn < 0) return ReadResult::BadLayout;
    if (check_orders(nn, mm) != Rule::Ok) {
        n = nn;
        m = mm;
        return ReadResult::BadOrders;
    }
    if (!read_terms(in, nn, t.D, t.E, t.F)) return ReadResult::BadLayout;
    c = t;
    n = nn;
    m = mm;
    return ReadResult::Ok;
}

ReadResult read_plain_file(RecordReader& r, FArray<Real, 0, 20>& den, FArray<Real, 0, 20>& num,
                           int& n, int& m) {
    FArray<Real, 0, 20> d = den, u = num;
    Records in(r);
    int mm = 0, nn = 0;
    if (!in.skip(10)) return ReadResult::BadLayout;
    auto rec = in.next();
    if (!rec || !int_at(*rec, 31, 2, mm) || !int_at(*rec, 65, 2, nn) || mm < 0 || nn < 0)
        return ReadResult::BadLayout;
    if (check_orders(nn, mm) != Rule::Ok) {
        n = nn;
        m = mm;
        return ReadResult::BadOrders;
    }
    for (int i = 1; i <= nn + 1; ++i) {
        rec = in.next();
        if (!rec) return ReadResult::BadLayout;
        int shift = i >= 11 ? 1 : 0;
        if (i <= mm + 1) {
            if (!real_at(*rec, 19 + shift, u(mm - i + 1)) ||
                !real_at(*rec, 51 + 2 * shift, d(nn - i + 1)))
                return ReadResult::BadLayout;
        } else if (!real_at(*rec, 51 + shift, d(nn - i + 1))) {
            return ReadResult::BadLayout;
        }
    }
    den = d;
    num = u;
    n = nn;
    m = mm;
    return ReadResult::Ok;
}

}  // namespace dplane
