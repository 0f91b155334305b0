// The number fields of the files and the dialogs. The first byte picks the
// reader (and the implied decimals, or how many integers), the rest is the
// field. A refused field reads 0; a number read is finite unless the field
// names NaN or an infinity; the free-form list writes no more than asked.
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

#include "fuzz/check.hpp"
#include "model/format.hpp"

using namespace dplane;
using dplane::fuzz::require;

namespace {

bool names_non_finite(std::string_view f) {
    for (char c : f) {
        const auto u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u == 'N' || u == 'I') return true;
    }
    return false;
}

bool integer_text(std::string_view f) {
    int signs = 0;
    for (char c : f) {
        if (c == '+' || c == '-')
            ++signs;
        else if (c != ' ' && !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return signs <= 1;
}

template <class T>
void real_field(std::string_view f, int d) {
    T v = 1;
    if (fmt::read_real(f, v, d))
        require(std::isfinite(v) || names_non_finite(f));
    else
        require(v == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view f = dplane::fuzz::bytes_of(data + 1, size - 1);
    const int pick = data[0] % 4;
    const int arg = data[0] / 4;  // 0..63
    switch (pick) {
        case 0:
            real_field<float>(f, arg % 16);
            break;
        case 1:
            real_field<double>(f, arg % 16);
            break;
        case 2: {
            int32_t v = 1;
            if (fmt::read_int(f, v))
                require(integer_text(f));
            else
                require(v == 0);
            break;
        }
        default: {
            constexpr int32_t kUntouched = -123456789;
            std::array<int32_t, 64> out{};
            out.fill(kUntouched);
            const int got = fmt::read_ints_free(f, out.data(), arg);
            require(got >= 0 && got <= arg);
            for (std::size_t i = static_cast<std::size_t>(arg); i < out.size(); ++i)
                require(out[i] == kUntouched);
            break;
        }
    }
    return 0;
}
