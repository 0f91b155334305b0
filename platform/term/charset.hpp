#pragma once
// The character set the terminal takes: UTF-8 as it is, any other through
// iconv, with the terminal's own line-drawing set for the box characters
// the set lacks.
#include <iconv.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dplane::platform::term {

// The character set the environment names: DPLANE_CHARSET, else the part
// of the locale (LC_ALL, LC_CTYPE, LANG, the first one set) between the dot
// and any @modifier; empty when none names one (C, POSIX, ru_RU, unset).
std::string charset_from_environment(const char* dplane_charset, const char* lc_all,
                                     const char* lc_ctype, const char* lang);

// UTF-8 under any of its spellings (utf8, UTF-8, utf-8 ...).
bool is_utf8(std::string_view charset);

// The message for a character set the screens cannot be shown in.
std::string charset_refusal(std::string_view charset);

class OutputCharset {
  public:
    // Null when iconv does not know the set or the set has no Cyrillic
    // letters: the program's screens cannot be read in it.
    static std::unique_ptr<OutputCharset> open(const std::string& charset);
    ~OutputCharset();
    OutputCharset(const OutputCharset&) = delete;
    OutputCharset& operator=(const OutputCharset&) = delete;

    // Whether the set has the character itself.
    bool has(char32_t u);

    // Appends the UTF-8 text in the set. Control sequences, which are
    // ASCII, pass unchanged; a character the set lacks goes as its line
    // drawing, else as '?'.
    void convert(std::string_view utf8, std::string& out);

  private:
    explicit OutputCharset(iconv_t cd) : cd_(cd) {}
    // The bytes of the character in the set; empty when it has none.
    const std::string& native(char32_t u);

    iconv_t cd_;
    std::unordered_map<char32_t, std::string> cache_;
};

}  // namespace dplane::platform::term
