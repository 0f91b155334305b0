#pragma once
// Code page 866: the character set of screen cells and text files. Program
// strings are UTF-8 and meet this code page only at cells and files.
#include <cstdint>
#include <string>
#include <string_view>

namespace dplane {

// Unicode code point of a code-page character. 0xFD is the squared sign.
char32_t cp866_to_unicode(uint8_t c);

// Code-page character of a code point; '?' for one the code page lacks.
// U+00A4 is taken as the squared sign too, as older texts wrote it.
uint8_t unicode_to_cp866(char32_t u);

// Whole texts. Malformed UTF-8 bytes become '?', never an error.
std::string utf8_to_cp866(std::string_view utf8);
std::string cp866_to_utf8(std::string_view cp);

// Number of characters (code points) in a UTF-8 text: its width in cells.
int utf8_length(std::string_view utf8);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t u);

// Decodes the code point at s[i] and advances i past it (i < s.size());
// a malformed sequence yields '?' and advances past what was read of it.
char32_t next_code_point(std::string_view s, std::size_t& i);

// Whether s is UTF-8 without a malformed, overlong or cut-off sequence.
bool well_formed_utf8(std::string_view s);

// n copies of s (none for n <= 0): rules of box characters.
std::string repeat(std::string_view s, int n);

}  // namespace dplane
