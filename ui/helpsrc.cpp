/*
 * Turns help text into fixed-size screen records, or reports the first rule the text breaks.
 * compile_help splits the source into lines, then repeatedly checks a topic mark and encodes the
 * 24 lines below it into one padded record. Topic numbers must follow the record count, so a
 * record's position identifies its topic.
 */
#include "ui/helpsrc.hpp"

#include <charconv>

#include "model/cp866.hpp"

namespace dplane::ui {

namespace {

// The views point into s, which must outlive them. A final newline adds no empty last line, and a
// CR before the newline is dropped.
std::vector<std::string_view> split_lines(std::string_view s) {
    std::vector<std::string_view> out;
    while (!s.empty()) {
        const std::size_t nl = s.find('\n');
        std::string_view line = s.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        s.remove_prefix(nl + 1);
    }
    return out;
}

// Strict conversion: a character the code page lacks is an error here, not
// the '?' the screen codec would put in its place.
bool encode_line(std::string_view utf8, std::string& cp) {
    cp = utf8_to_cp866(utf8);
    if (static_cast<int>(cp.size()) != utf8_length(utf8)) return false;
    // Walks both texts in step, k counting characters and i bytes. A '?' in the output is accepted
    // only where the source has one too.
    for (std::size_t i = 0, k = 0; i < utf8.size(); ++k) {
        const std::size_t start = i;
        next_code_point(utf8, i);
        if (cp[k] == '?' && utf8.substr(start, 1) != "?") return false;
    }
    return true;
}

}  // namespace

bool compile_help(std::string_view source, std::vector<std::string>& records, std::string& error) {
    records.clear();
    error.clear();
    const auto lines = split_lines(source);
    auto fail = [&](std::size_t line, const std::string& what) {
        // Indexes start at 0, reported lines at 1. Clearing the records ensures that a failure
        // never leaves a partial result.
        error = "line " + std::to_string(line + 1) + ": " + what;
        records.clear();
        return false;
    };
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string_view l = lines[i];
        if (l.empty() || l.front() == '#') {
            ++i;
            continue;
        }
        if (l.size() < 3 || l.substr(0, 2) != "@ ")
            return fail(
                i, "a topic mark \"@ " + std::to_string(records.size() + 1) + "\" was expected");
        int topic = 0;
        const std::string_view num = l.substr(2);
        // The parse must consume everything after the mark, so "@ 1x" is refused.
        const auto r = std::from_chars(num.data(), num.data() + num.size(), topic);
        if (r.ec != std::errc() || r.ptr != num.data() + num.size() ||
            topic != static_cast<int>(records.size()) + 1)
            return fail(i, "topic " + std::to_string(records.size() + 1) + " was expected");
        if (lines.size() - i - 1 < static_cast<std::size_t>(HELP_ROWS))
            return fail(i, "the screen has fewer than 24 lines");
        std::string rec;
        for (int row = 1; row <= HELP_ROWS; ++row) {
            const std::size_t at = i + static_cast<std::size_t>(row);
            std::string cp;
            if (!encode_line(lines[at], cp)) return fail(at, "a character code page 866 lacks");
            if (static_cast<int>(cp.size()) > HELP_COLS) return fail(at, "more than 80 characters");
            cp.resize(HELP_COLS, ' ');
            // Columns count from 1, so column 38 is index 37. Padding beforehand keeps substr in
            // range on short lines.
            if (row == 1 &&
                cp.substr(HELP_TITLE_COL - 1, HELP_TITLE_LEN) != std::string(HELP_TITLE_LEN, ' '))
                return fail(at, "columns 38-44 of line 1 are the title's");
            rec += cp;
        }
        records.push_back(std::move(rec));
        i += HELP_ROWS + 1;
    }
    if (records.empty()) return fail(0, "no topics");
    return true;
}

}  // namespace dplane::ui
