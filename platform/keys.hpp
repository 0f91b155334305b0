#pragma once
// The main block of the PC keyboard: the scan code of each key and the
// US-layout characters on it, and where the Russian layout (ЙЦУКЕН) puts its
// letters. The key scripts and every display driver take keys from here, so
// a key gives the same event whichever way it came in.
#include <cstdint>

namespace dplane::platform {

// The characters a main-block key types on the US layout, plain and with
// Shift; both 0 for a key that types none.
struct KeyCaps {
    char plain = 0, shifted = 0;
    friend bool operator==(const KeyCaps&, const KeyCaps&) = default;
};

// The scan code of the key that types a printable ASCII character (with or
// without Shift); 0 for any other character.
int32_t ascii_scan(char32_t c);

// The scan code of the key a Russian letter sits on (А..Я, а..я, Ё, ё as
// Unicode code points); 0 for any other character.
int32_t russian_scan(char32_t u);

// The characters on the key of a scan code.
KeyCaps key_caps(int32_t scan);

}  // namespace dplane::platform
