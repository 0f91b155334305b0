#pragma once
// Decimal text of doubles and back, as <charconv>'s floating-point to_chars
// and from_chars give them, built on printf and strtod: for a standard
// library that lacks those (the browser build's). The C library's
// conversions are exact and correctly rounded, so the texts and values are
// the same.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace dplane::fmt::detail {

// m >= 0 with d decimals ("%.*f"); returns the end of the text.
inline char* printf_fixed(char* first, char* last, double m, int d) {
    const int n = std::snprintf(first, static_cast<std::size_t>(last - first), "%.*f", d, m);
    return n < 0 || first + n >= last ? first : first + n;
}

// m > 0 as D.DDDe+XX with d decimals ("%.*e").
inline char* printf_scientific(char* first, char* last, double m, int d) {
    const int n = std::snprintf(first, static_cast<std::size_t>(last - first), "%.*e", d, m);
    return n < 0 || first + n >= last ? first : first + n;
}

// A plain decimal text [first, last) (sign, digits, point, exponent) to the
// nearest float or double. As from_chars: result_out_of_range when it is
// too large or too small for any but zero, and x then left alone.
template <class T>
std::errc strto_real(const char* first, const char* last, T& x, const char*& end) {
    const std::string text(first, last);  // strtod wants the text to end
    char* stop = nullptr;
    errno = 0;
    T v;
    if constexpr (sizeof(T) == sizeof(float))
        v = std::strtof(text.c_str(), &stop);
    else
        v = static_cast<T>(std::strtod(text.c_str(), &stop));
    end = first + (stop - text.c_str());
    if (stop == text.c_str()) return std::errc::invalid_argument;
    // ERANGE also comes with subnormal results, which from_chars gives as
    // they are.
    if (errno == ERANGE && (std::isinf(v) || v == 0)) return std::errc::result_out_of_range;
    x = v;
    return std::errc();
}

}  // namespace dplane::fmt::detail
