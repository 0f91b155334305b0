/*
 * Looks up scan codes in one table of the keyboard's main block, by character or in reverse. A
 * Russian letter is first turned into the US character on the same key and then takes the ASCII
 * path, so both layouts share the table's scan codes. The functions keep no state, and a character
 * or key outside the table gives zeros instead of an error.
 */
#include "platform/keys.hpp"

#include <array>
#include <string_view>

namespace dplane::platform {
namespace {

struct MainKey {
    int32_t scan;
    KeyCaps caps;
};

// Row by row, as the keys sit; the scan codes count along each row.
constexpr std::array<MainKey, 48> kMainBlock{{
    {2, {'1', '!'}},  {3, {'2', '@'}},   {4, {'3', '#'}},  {5, {'4', '$'}},  {6, {'5', '%'}},
    {7, {'6', '^'}},  {8, {'7', '&'}},   {9, {'8', '*'}},  {10, {'9', '('}}, {11, {'0', ')'}},
    {12, {'-', '_'}}, {13, {'=', '+'}},  {16, {'q', 'Q'}}, {17, {'w', 'W'}}, {18, {'e', 'E'}},
    {19, {'r', 'R'}}, {20, {'t', 'T'}},  {21, {'y', 'Y'}}, {22, {'u', 'U'}}, {23, {'i', 'I'}},
    {24, {'o', 'O'}}, {25, {'p', 'P'}},  {26, {'[', '{'}}, {27, {']', '}'}}, {30, {'a', 'A'}},
    {31, {'s', 'S'}}, {32, {'d', 'D'}},  {33, {'f', 'F'}}, {34, {'g', 'G'}}, {35, {'h', 'H'}},
    {36, {'j', 'J'}}, {37, {'k', 'K'}},  {38, {'l', 'L'}}, {39, {';', ':'}}, {40, {'\'', '"'}},
    {41, {'`', '~'}}, {43, {'\\', '|'}}, {44, {'z', 'Z'}}, {45, {'x', 'X'}}, {46, {'c', 'C'}},
    {47, {'v', 'V'}}, {48, {'b', 'B'}},  {49, {'n', 'N'}}, {50, {'m', 'M'}}, {51, {',', '<'}},
    {52, {'.', '>'}}, {53, {'/', '?'}},  {57, {' ', ' '}},
}};

// The Russian letters А..Я by the US-layout character of their key.
constexpr std::string_view kRussianKeys = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";
// Each case is a run of 32 code points in alphabetical order, matching the 32 characters of
// kRussianKeys; Ё and ё lie outside both runs.
constexpr char32_t CAPITAL_A = 0x0410, SMALL_A = 0x0430, CAPITAL_IO = 0x0401, SMALL_IO = 0x0451;
constexpr char IO_KEY = '`';  // Ё sits apart from the other letters

}  // namespace

int32_t ascii_scan(char32_t c) {
    if (c < 0x20 || c > 0x7E) return 0;
    const auto ch = static_cast<char>(c);
    // Both characters of a key are compared, so a and A both give 30; whether Shift was held is
    // not reported.
    for (const MainKey& k : kMainBlock)
        if (k.caps.plain == ch || k.caps.shifted == ch) return k.scan;
    return 0;
}

int32_t russian_scan(char32_t u) {
    if (u == CAPITAL_IO || u == SMALL_IO) return ascii_scan(IO_KEY);
    // Folds small letters onto capitals, 32 code points lower. For ф, U+0444 becomes U+0424,
    // position 20 in kRussianKeys, which is 'a' and so scan code 30.
    if (u >= SMALL_A && u < SMALL_A + kRussianKeys.size()) u -= SMALL_A - CAPITAL_A;
    if (u >= CAPITAL_A && u < CAPITAL_A + kRussianKeys.size())
        return ascii_scan(static_cast<unsigned char>(kRussianKeys[u - CAPITAL_A]));
    return 0;
}

KeyCaps key_caps(int32_t scan) {
    for (const MainKey& k : kMainBlock)
        if (k.scan == scan) return k.caps;
    return {};
}

}  // namespace dplane::platform
