#pragma once
// What the fuzz targets share: a failed invariant stops the run at once, as
// a crash the fuzzer records and the replay reports.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dplane::fuzz {

inline void require(bool ok) {
    if (!ok) __builtin_trap();
}

inline std::string_view bytes_of(const uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace dplane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
