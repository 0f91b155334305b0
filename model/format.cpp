#include "model/format.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "model/cp866.hpp"
#include "model/real_chars.hpp"

namespace dplane::fmt {
namespace {

// The floating-point conversions of <charconv> where the standard library
// has them, else the same texts through the C library.
#if defined(__cpp_lib_to_chars)
char* put_fixed(char* first, char* last, double m, int d) {
    return std::to_chars(first, last, m, std::chars_format::fixed, d).ptr;
}
char* put_scientific(char* first, char* last, double m, int d) {
    return std::to_chars(first, last, m, std::chars_format::scientific, d).ptr;
}
template <class T>
std::errc parse_real(const char* first, const char* last, T& x, const char*& end) {
    const auto r = std::from_chars(first, last, x);
    end = r.ptr;
    return r.ec;
}
#else
char* put_fixed(char* first, char* last, double m, int d) {
    return detail::printf_fixed(first, last, m, d);
}
char* put_scientific(char* first, char* last, double m, int d) {
    return detail::printf_scientific(first, last, m, d);
}
template <class T>
std::errc parse_real(const char* first, const char* last, T& x, const char*& end) {
    return detail::strto_real(first, last, x, end);
}
#endif

// Widths and decimals beyond these are no format any screen or file uses;
// they give asterisks instead of a huge text.
constexpr int kMaxWidth = 256;
constexpr int kMaxDecimals = 100;

std::string stars(int w) {
    return std::string(static_cast<size_t>(std::clamp(w, 0, kMaxWidth)), '*');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// NaN and the infinities fit no field: like a value too large for it, they
// show as asterisks, so that no screen or file ever shows a word for them.
std::string inf_nan(int w) {
    return stars(w);
}

// Fw.d followed by npad blanks (the tail of the G form). The digits are those
// of printf's %.*f: the exactly rounded binary value, ties to even.
std::string fixed_form(double v, int w, int d, int npad) {
    const bool neg = std::signbit(v);
    const double m = std::fabs(v);
    // 309 integer digits at most, the point, the decimals.
    char buf[320 + kMaxDecimals];
    const int len = static_cast<int>(put_fixed(buf, buf + sizeof buf, m, d) - buf);
    int nint = d > 0 ? len - d - 1 : len;
    const char* ip = buf;
    while (nint > 0 && *ip == '0') {
        ++ip;
        --nint;
    }
    const char* fp = buf + (len - d);

    int nblanks = w - (nint + d + 1) - (neg ? 1 : 0);
    const bool leadzero = nint == 0 && nblanks > 0;
    if (leadzero) --nblanks;
    if (nblanks < 0 || w == 1 || (w == 2 && neg)) return stars(w + npad);

    std::string s(static_cast<size_t>(w + npad), ' ');
    char* o = s.data() + nblanks;
    if (neg) *o++ = '-';  // a value rounded to zero keeps its sign: "-0.000"
    if (leadzero) *o++ = '0';
    o = std::copy(ip, ip + nint, o);
    *o++ = '.';
    std::copy(fp, fp + d, o);
    return s;
}

// Ew.d: 0.ddd...E+xx, or 0.ddd...+xxx for an exponent beyond 99.
std::string exp_form(double v, int w, int d) {
    if (d <= 0) return stars(w);
    const bool neg = std::signbit(v);
    const double m = std::fabs(v);
    char digits[kMaxDecimals + 1];
    int e = 0;
    if (m == 0) {
        std::memset(digits, '0', static_cast<size_t>(d));
    } else {
        char buf[kMaxDecimals + 16];
        const char* const end = put_scientific(buf, buf + sizeof buf, m, d - 1);
        // "D.DDDe+XX", or "De+XX" for one digit.
        digits[0] = buf[0];
        const char* p = buf + 1;
        if (*p == '.') {
            std::memcpy(digits + 1, p + 1, static_cast<size_t>(d - 1));
            p += d;
        }
        std::from_chars(p + 1 + (p[1] == '+'), end, e);  // skip 'e' and a plus
        e += 1;
    }
    if (e > 999 || e < -999) return stars(w);
    const bool letter = e <= 99 && e >= -99;

    int nblanks = w - (d + 5) - (neg ? 1 : 0);
    const bool leadzero = nblanks > 0;
    if (leadzero) --nblanks;
    if (nblanks < 0 || w == 1 || (w == 2 && neg)) return stars(w);

    std::string s(static_cast<size_t>(w), ' ');
    char* o = s.data() + nblanks;
    if (neg) *o++ = '-';
    if (leadzero) *o++ = '0';
    *o++ = '.';
    o = std::copy(digits, digits + d, o);
    if (letter) *o++ = 'E';
    *o++ = e < 0 ? '-' : '+';
    const int a = e < 0 ? -e : e;
    if (!letter) *o++ = static_cast<char>('0' + a / 100);
    *o++ = static_cast<char>('0' + a / 10 % 10);
    *o = static_cast<char>('0' + a % 10);
    return s;
}

// 10^k as gfortran computes it for the G rule, in the precision of the value:
// repeated products, then the reciprocal (taken in double) for negative k.
// The same roundings put the boundaries in the same places.
template <class T>
T power10(int k) {
    T r = 1;
    for (int i = 0; i < (k >= 0 ? k : -k); ++i) r *= 10;
    return k >= 0 ? r : static_cast<T>(1.0 / r);
}

// Decimals of the fixed form of Gw.d for m = |v|, or -1 for the E form.
// The fixed form is taken when m, rounded to d digits, lies in [0.1, 10^d):
// the boundaries are 10^k * (1 - 0.5 / 10^d), computed in T as gfortran
// computes them for a REAL of that size. The number of integer digits comes
// from the same bisection, so the boundary values go the same way.
template <class T>
int g_decimals(T m, int d) {
    const T exp_d = power10<T>(d);
    const T r = 0.5;
    const T r_sc = 1 - r / exp_d;
    const T low_edge = static_cast<T>(0.1 * r_sc);
    if ((m > 0 && (m < low_edge || r >= exp_d - m)) || d == 0) return -1;
    if (m == 0) return d - 1;
    int low = 0, high = d + 1, lbound = 0, ubound = d + 1, mid = 0;
    while (low <= high) {
        mid = (low + high) / 2;
        const T t = power10<T>(mid - 1) * r_sc;
        if (m < t) {
            ubound = mid;
            if (ubound == lbound + 1) break;
            high = mid - 1;
        } else if (m > t) {
            lbound = mid;
            if (ubound == lbound + 1) {
                ++mid;
                break;
            }
            low = mid + 1;
        } else {
            ++mid;
            break;
        }
    }
    return d + 1 - mid;
}

bool bad_width(int w, int d) {
    return w <= 0 || w > kMaxWidth || d < 0 || d > kMaxDecimals;
}

}  // namespace

std::string I(long long v, int w) {
    if (w <= 0 || w > kMaxWidth) return stars(w);
    const bool neg = v < 0;
    unsigned long long a =
        neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + a % 10);
        a /= 10;
    } while (a != 0);
    const int n = static_cast<int>(end - p) + (neg ? 1 : 0);
    if (n > w) return stars(w);
    std::string s(static_cast<size_t>(w), ' ');
    char* o = s.data() + (w - n);
    if (neg) *o++ = '-';
    std::copy(p, end, o);
    return s;
}

std::string F(double v, int w, int d) {
    if (bad_width(w, d)) return stars(w);
    if (!std::isfinite(v)) return inf_nan(w);
    return fixed_form(v, w, d, 0);
}

std::string E(double v, int w, int d) {
    if (bad_width(w, d)) return stars(w);
    if (!std::isfinite(v)) return inf_nan(w);
    return exp_form(v, w, d);
}

std::string G(double v, int w, int d) {
    if (bad_width(w, d)) return stars(w);
    if (!std::isfinite(v)) return inf_nan(w);
    const double m = std::fabs(v);
    // A value that is exactly a float came from one (the shared state keeps
    // 32-bit reals): it takes the boundaries of a REAL(4).
    const int fd = static_cast<double>(static_cast<float>(m)) == m
                       ? g_decimals<float>(static_cast<float>(m), d)
                       : g_decimals<double>(m, d);
    if (fd < 0) return exp_form(v, w, d);
    const int npad = 4 >= w ? w - 1 : 4;
    return fixed_form(v, w - npad, fd, npad);
}

std::string X(int n) {
    return std::string(static_cast<size_t>(std::max(n, 0)), ' ');
}

std::string A(std::string_view s, int w) {
    if (w < 0) return std::string(s);
    // Byte offset of the end of the w-th code point, and the count.
    size_t end = 0;
    int count = 0;
    while (end < s.size() && count < w) {
        next_code_point(s, end);
        ++count;
    }
    std::string out(static_cast<size_t>(w - count), ' ');
    out.append(s.substr(0, end));
    return out;
}

namespace {

bool is_blank(char c) {
    return c == ' ';
}

// The G input rule of gfortran (blanks null), the field cut at its last
// non-blank. The number is rewritten as a plain decimal text and converted
// once by from_chars, so a float is rounded straight from the decimal value.
template <class T>
bool read_real_impl(std::string_view field, T& v, int d) {
    v = 0;
    const size_t last = field.find_last_not_of(' ');
    if (last == std::string_view::npos) return true;
    field = field.substr(0, last + 1);
    const size_t n = field.size();
    size_t p = field.find_first_not_of(' ');

    // The rewritten text: sign, digits, point, digits, "e", exponent.
    char small[128];
    std::string large;
    char* const buf = n + 16 <= sizeof small ? small : (large.resize(n + 16), large.data());
    char* o = buf;

    bool neg = false;
    if (field[p] == '+' || field[p] == '-') {
        neg = field[p] == '-';
        if (neg) *o++ = '-';
        ++p;
    }
    while (p < n && is_blank(field[p])) ++p;
    if (p == n) return true;  // a lone sign reads 0

    const char c0 = field[p];
    if (n - p >= 3 && (c0 == 'i' || c0 == 'I' || c0 == 'n' || c0 == 'N')) {
        // "Inf", "Infinity", "NaN", "NaN(...)"; a blank or '(' ends the word.
        char word[9];
        int wl = 0;
        bool ended = false;
        int paren = 0;
        for (; p < n; ++p) {
            const char c = field[p];
            if (c == ' ') {
                if (paren == 1) return false;
                ended = true;
            } else if (c == '(') {
                ++paren;
                ended = true;
            } else if (c == ')') {
                if (paren++ != 1) return false;
            } else if (!std::isalnum(static_cast<unsigned char>(c))) {
                return false;
            } else if (!ended) {
                if (wl == 8) return false;
                word[wl++] = static_cast<char>(c | 0x20);
            }
        }
        if (paren != 0 && paren != 2) return false;
        const std::string_view w(word, static_cast<size_t>(wl));
        if (w == "inf" || w == "infinity") {
            if (paren) return false;
            v = neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
            return true;
        }
        if (w != "nan") return false;
        v = std::numeric_limits<T>::quiet_NaN();
        return true;
    }

    bool seen_dp = false, int_digit = false, dec_digit = false, has_exp = false;
    int nint = 0, ndec = 0;  // digits before and after the point
    long first = LONG_MIN;  // place (power of ten) of the first non-zero digit, before the exponent
    int first_int = -1;     // its index among the integer digits
    for (; p < n; ++p) {
        const char c = field[p];
        if (c == '.') {
            if (seen_dp) return false;
            if (!int_digit) *o++ = '0';
            *o++ = '.';
            seen_dp = true;
        } else if (is_digit(c)) {
            *o++ = c;
            if (seen_dp) {
                dec_digit = true;
                ++ndec;
                if (c != '0' && first == LONG_MIN && first_int < 0) first = -ndec;
            } else {
                int_digit = true;
                if (c != '0' && first_int < 0 && first == LONG_MIN) first_int = nint;
                ++nint;
            }
        } else if (is_blank(c)) {
        } else if (c == '+' || c == '-') {
            has_exp = true;
            break;
        } else if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
            has_exp = true;
            ++p;
            break;
        } else {
            return false;
        }
    }
    if (first_int >= 0) first = nint - 1 - first_int;

    long exponent = 0;
    if (has_exp) {
        // An exponent needs a number in front of it: "E5" and "--1" are none.
        if (!int_digit && !dec_digit) return false;
        while (p < n && is_blank(field[p])) ++p;
        int esign = 1;
        if (p < n && (field[p] == '+' || field[p] == '-')) {
            if (field[p] == '-') esign = -1;
            ++p;
        }
        if (p == n) return false;
        for (; p < n; ++p) {
            const char c = field[p];
            if (is_blank(c)) continue;
            if (!is_digit(c)) return false;
            exponent = std::min(exponent * 10 + (c - '0'), 100000L);
        }
        exponent *= esign;
    }
    if (!seen_dp) exponent -= d;
    if (seen_dp && !dec_digit) *o++ = '0';
    if (!int_digit && !dec_digit && !seen_dp) *o++ = '0';
    if (exponent >= 10000 || exponent <= -10000) return false;
    if (exponent != 0) {
        *o++ = 'e';
        o = std::to_chars(o, buf + n + 16, exponent).ptr;
    }

    T x{};
    const char* end = nullptr;
    const std::errc ec = parse_real(buf, o, x, end);
    if (ec == std::errc::result_out_of_range) {
        // Too large is refused; too small is zero.
        if (first != LONG_MIN && first + exponent >= 0) return false;
        v = neg ? -T(0) : T(0);
        return true;
    }
    if (ec != std::errc() || end != o) return false;
    v = x;
    return true;
}

}  // namespace

bool read_real(std::string_view field, float& v, int d) {
    return read_real_impl(field, v, d);
}

bool read_real(std::string_view field, double& v, int d) {
    return read_real_impl(field, v, d);
}

bool read_int(std::string_view field, int32_t& v) {
    v = 0;
    const size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return true;
    field = field.substr(first, field.find_last_not_of(' ') - first + 1);
    size_t p = 0;
    const bool neg = field[0] == '-';
    if (field[0] == '+' || field[0] == '-') p = 1;
    if (p == field.size()) return false;
    const long long limit = neg ? 2147483648LL : 2147483647LL;
    long long a = 0;
    for (; p < field.size(); ++p) {
        if (!is_digit(field[p])) return false;
        a = a * 10 + (field[p] - '0');
        if (a > limit) return false;
    }
    v = static_cast<int32_t>(neg ? -a : a);
    return true;
}

int read_ints_free(std::string_view text, int32_t* out, int n) {
    auto separator = [](char c) {
        return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
    };
    int count = 0;
    size_t p = 0;
    while (count < n) {
        while (p < text.size() && separator(text[p])) ++p;
        if (p == text.size() || text[p] == '/') break;
        size_t q = p;
        while (q < text.size() && !separator(text[q]) && text[q] != '/') ++q;
        int32_t v = 0;
        if (!read_int(text.substr(p, q - p), v)) break;
        out[count++] = v;
        p = q;
    }
    return count;
}

namespace {

template <class T>
std::string shortest_text(T v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
#if defined(__cpp_lib_to_chars)
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
#else
    // Without <charconv>'s shortest form: the fewest significant digits
    // that read back.
    for (int digits = 1;; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        T back{};
        const char* end = nullptr;
        if (digits >= 17 ||
            (detail::strto_real(buf, buf + std::strlen(buf), back, end) == std::errc{} &&
             back == v))
            return buf;
    }
#endif
}

}  // namespace

std::string shortest(float v) {
    return shortest_text(v);
}

std::string shortest(double v) {
    return shortest_text(v);
}

}  // namespace dplane::fmt
