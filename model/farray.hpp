#pragma once
// Fixed-bound array indexed from Lo to Hi inclusive, so that formulas keep the
// index ranges users see (coefficients 0..20, boundary points 1..1000).
#include <array>
#include <cassert>
#include <cstddef>

namespace dplane {

template <class T, int Lo, int Hi>
struct FArray {
    static_assert(Hi >= Lo);
    static constexpr int lo = Lo;
    static constexpr int hi = Hi;
    static constexpr std::size_t size = static_cast<std::size_t>(Hi - Lo + 1);

    std::array<T, size> v{};

    constexpr T& operator()(int i) {
        assert(i >= Lo && i <= Hi);
        return v[static_cast<std::size_t>(i - Lo)];
    }
    constexpr const T& operator()(int i) const {
        assert(i >= Lo && i <= Hi);
        return v[static_cast<std::size_t>(i - Lo)];
    }
    // Pointer to element i, for routines that take arrays by their first element.
    constexpr T* at(int i) { return v.data() + (i - Lo); }
    constexpr const T* at(int i) const { return v.data() + (i - Lo); }
    constexpr void fill(T x) { v.fill(x); }
    friend constexpr bool operator==(const FArray&, const FArray&) = default;
};

}  // namespace dplane
