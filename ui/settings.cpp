#include "ui/settings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "model/format.hpp"
#include "model/records.hpp"

namespace dplane::ui {

namespace {

constexpr std::string_view FILE_NAME = "dplane.dat";
constexpr std::string_view SAVE_NAME = "DPLANE.DAT";
constexpr int FIRST_LINE_VALUES = 25;
constexpr int FIELD = 3;

// Far more than 33 values in any spacing; a huge file is not read whole.
constexpr std::size_t MAX_READ = 64 * 1024;

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ',';
}

// The slot of the k-th value of the file (0-based).
template <class Menu, class Screen>
auto& slot_of(Menu& menu, Screen& colors, int k) {
    if (k < 9) return menu.c(k + 1);
    if (k < 20) return colors.c(k - 9 + 14);
    return colors.c(k - 20 + 1);
}

Colour& slot(State& s, int k) {
    return slot_of(s.MAIN.MENUCOL, s.COLORS, k);
}

bool parse_colour(std::string_view tok, Colour& out) {
    if (!tok.empty() && tok.front() == '+') {
        tok.remove_prefix(1);
        if (tok.empty() || tok.front() == '-') return false;
    }
    long v = 0;
    auto [p, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), v);
    if (ec != std::errc() || p != tok.data() + tok.size()) return false;
    if (v < std::numeric_limits<Colour>::min() || v > std::numeric_limits<Colour>::max())
        return false;
    out = static_cast<Colour>(v);
    return true;
}

}  // namespace

std::optional<std::filesystem::path> find_settings_file(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!same_name_ignoring_case(name, FILE_NAME)) continue;
        std::error_code ec2;
        if (!it->is_regular_file(ec2) || ec2) continue;
        found.push_back(it->path());
    }
    if (found.empty()) return std::nullopt;
    // A stable choice when a case-sensitive file system holds several.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        bool ea = a.filename() == FILE_NAME, eb = b.filename() == FILE_NAME;
        if (ea != eb) return ea;
        return a.filename().string() < b.filename().string();
    });
    return found.front();
}

int read_settings_text(std::string_view text, State& s) {
    set_default_colours(s);
    int taken = 0;
    std::size_t i = 0;
    // An editor's UTF-8 mark before the first value would take its place and
    // move every colour one slot on.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    for (int k = 0; k < SETTINGS_VALUES; ++k) {
        while (i < text.size() && is_separator(text[i])) ++i;
        if (i >= text.size()) break;
        std::size_t j = i;
        while (j < text.size() && !is_separator(text[j])) ++j;
        Colour v = 0;
        if (parse_colour(text.substr(i, j - i), v)) {
            slot(s, k) = v;
            ++taken;
        }
        i = j;
    }
    s.DLGCOL = s.MAIN.MENUCOL;
    return taken;
}

std::vector<std::string> settings_records(const DLGCOL_t& menu, const COLORS_t& colors) {
    std::vector<std::string> out(2);
    for (int k = 0; k < SETTINGS_VALUES; ++k) {
        std::string& rec = out[k < FIRST_LINE_VALUES ? 0 : 1];
        const Colour v = slot_of(menu, colors, k);
        // A value of a hand-edited file that fills its field would run into
        // the one before it (or not fit): the start-up would read one number
        // for two and every later colour one place off. It gets the room it
        // needs, with a blank before it.
        const int need = static_cast<int>(std::to_string(v).size()) + (rec.empty() ? 0 : 1);
        rec += fmt::I(v, std::max(FIELD, need));
    }
    return out;
}

std::filesystem::path settings_save_path(const std::filesystem::path& dir) {
    if (auto found = find_settings_file(dir)) return *found;
    return dir / SAVE_NAME;
}

bool save_settings(const DLGCOL_t& menu, const COLORS_t& colors, const std::filesystem::path& dir) {
    RecordWriter out;
    if (!out.open(settings_save_path(dir).string())) return false;
    for (const std::string& r : settings_records(menu, colors)) out.write(r);
    const bool ok = out.flush();
    out.close();
    return ok;
}

bool load_settings(State& s, const std::filesystem::path& dir) {
    set_default_colours(s);
    auto file = find_settings_file(dir);
    if (!file) return false;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return false;
    std::string text(MAX_READ, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    read_settings_text(text, s);
    return true;
}

}  // namespace dplane::ui
