/*
 * Names the screen a frame shows and draws random keys that suit it. ScreenReader::text turns a
 * text or graphics frame into UTF-8 lines, menu_context says from which menu a graphics screen was
 * opened, and identify looks for both in the ordered table from screens(). choose_keys then draws
 * a key class by the weights of the entry found and has draw_key make the key, while key_token
 * goes the other way, from a key to its word in a key script. The random choices all come from the
 * caller's generator, so their order is part of what a seed reproduces.
 */
#include "tests/soak/screen_id.hpp"

#include <algorithm>

#include "model/cp866.hpp"
#include "platform/fonts.hpp"
#include "platform/headless.hpp"

namespace dplane::soak {

namespace {

// Weights by class: Arrows Paging Enter Esc FKeys Digits Letters Russian
// YesNo Tab Backspace Keypad Space Any Quit Number.
constexpr Profile MENU{30, 4, 14, 5, 6, 2, 4, 2, 0, 1, 0, 1, 1, 3};
// Weights are relative, not percentages: these add up to 95, so Digits are drawn 40 times in 95,
// about 42%. A profile with fewer values than there are classes is filled up with zeros, and a
// class of weight zero is never drawn.
constexpr Profile FORM{12, 2, 12, 4, 3, 40, 2, 0, 0, 2, 8, 0, 1, 3, 0, 6};
constexpr Profile TABLE{22, 4, 8, 4, 6, 30, 1, 0, 0, 2, 6, 0, 1, 3, 0, 5};
// The function keys and the keypad carry nearly half the weight here, 42 of 85.
constexpr Profile PLOT{20, 3, 6, 4, 22, 3, 2, 0, 0, 1, 0, 20, 1, 3};
// YesNo has 30 of 59, so about half the keys answer the question.
constexpr Profile ASK{4, 0, 10, 6, 1, 1, 2, 0, 30, 0, 0, 0, 2, 3};
constexpr Profile VIEW{16, 14, 6, 8, 4, 2, 2, 0, 0, 1, 0, 0, 2, 3};
constexpr Profile NAME{10, 2, 14, 6, 2, 6, 30, 2, 0, 2, 8, 0, 1, 3};
constexpr Profile TITLE{6, 0, 6, 1, 30, 2, 2, 0, 0, 0, 0, 0, 6, 2};
// The one profile with a weight for Quit. Without it q and Q would come up only now and then,
// through Letters and Any, and a run could spend most of its keys in the calculator.
constexpr Profile CALC{8, 0, 14, 4, 4, 40, 6, 0, 0, 1, 6, 0, 1, 3, 4, 4};
constexpr Profile COLOURS{30, 4, 10, 6, 6, 6, 4, 0, 0, 2, 0, 1, 4, 3};
constexpr Profile ANYKEY{10, 2, 10, 10, 10, 10, 6, 2, 2, 2, 2, 4, 6, 10};

using N = std::array<const char*, 3>;

}  // namespace

// The table is built on the first call and lives to the end of the program, so indices and names
// taken from it stay valid. identify takes the first entry that fits, so a general entry must
// follow the particular ones: "help: other topic" comes after the named help pages. The soak
// counts hits by index in arrays of 160, which the table must not outgrow, and dumps the text of
// screens whose name begins with 'u', so a new known screen needs another first letter.
const std::vector<ScreenSig>& screens() {
    static const std::vector<ScreenSig> table = {
        // Help pages, by topic.
        {"help: input data", false, N{"Справка", "РЕЖИМ ВВОДА ИСХОДНЫХ ДАННЫХ"}, VIEW},
        {"help: modelling", false, N{"Справка", "РЕЖИМ МОДЕЛИРОВАНИЯ"}, VIEW},
        {"help: calculator", false, N{"Справка", "КАЛЬКУЛЯТОР"}, VIEW},
        {"help: region plot", false, N{"Справка", "ГРАФИК ОБЛАСТЕЙ"}, VIEW},
        {"help: optimisation", false, N{"Справка", "ОПТИМИЗАЦ"}, VIEW},
        {"help: colours", false, N{"Справка", "ЦВЕТ"}, VIEW},
        {"help: other topic", false, N{"═ Справка ═"}, VIEW},
        // Boxes and dialogs over other screens.
        {"file not found", false, N{"Файл не найден!"}, ANYKEY},
        {"step error a0", false, N{"Ошибка: a0=0"}, ANYKEY},
        {"order reduction question", false, N{"Понижать порядок?"}, ASK},
        {"step multiple poles", false, N{"Кратные или слишком близкие полюса"}, ANYKEY},
        {"step quality figures", false, N{"Показатели качества"}, ANYKEY},
        {"stability margins refused", false, N{"вычисляются для разомкнутой"}, ANYKEY},
        {"stability margins", false, N{"Запасы устойчивости"}, ANYKEY},
        {"file name dialog", false, N{"Введите имя файла"}, NAME},
        {"calculator", false, N{"ИП:", "Оп:"}, CALC},
        {"K and T dialog", false, N{"Введите значения К и Т"}, FORM},
        {"break points", false, N{"Точки разрыва:"}, ANYKEY},
        {"singular lines", false, N{"Уравнения особых прямых"}, ANYKEY},
        // The D-partition mode.
        {"dpart orders", false, N{"ВВОД ПЕРЕДАТОЧНОЙ ФУНКЦИИ", "Неизвестные параметры"}, FORM},
        {"dpart numerator", false, N{"Ввод числителя"}, TABLE},
        {"dpart denominator", false, N{"Ввод знаменателя"}, TABLE},
        {"dpart input menu", false, N{"Режим ввода исходных данных"}, MENU},
        {"region table", false, N{"Якобиан"}, TABLE},
        {"region menu", false, N{"Режим построения областей"}, MENU},
        {"optimisation simplex", false, N{"МЕТОД ДЕФОРМИРУЕМОГО"}, ANYKEY},
        {"optimisation random", false, N{"МЕТОД СЛУЧАЙНОГО"}, ANYKEY},
        {"optimisation form", false, N{"РЕЖИМ ОПТИМИЗАЦИИ"}, FORM},
        // The modelling mode and its studies.
        {"modelling orders", false, N{"ВВОД ПЕРЕДАТОЧНОЙ ФУНКЦИИ", "Пpоизводится"}, FORM},
        {"modelling coefficients W", false, N{"передаточной функции W(s) (обязательно"}, TABLE},
        {"modelling coefficients closed", false, N{"передаточной функции Ф(s)"}, TABLE},
        {"step menu", false, N{"Показать h(t)"}, MENU},
        {"step expression", false, N{"Переходная характеристика", "h(t)="}, ANYKEY},
        {"frequency menu", false, N{"Табл.АФЧХ"}, MENU},
        {"frequency kind", false, N{"ЛАЧХ", "Вычисление"}, MENU},
        {"mikhailov roots", false, N{"Корни уравнения D(jw)"}, VIEW},
        {"frequency table: phase plane", false, N{"Амплитудно-фазовая характеристика", "U(w)"},
         VIEW},
        {"zero poles notice", false, N{"нулевых полюса"}, ANYKEY},
        {"mikhailov table", false, N{"Кривая Михайлова", "X(w)"}, VIEW},
        {"step table", false, N{"Переходная функция", "h(t)"}, VIEW},
        {"frequency table", false, N{"частотная характеристика", "FI(w)"}, VIEW},
        {"mikhailov menu", false, N{"Кpивая Мих-ва", "Корни X,Y"}, MENU},
        {"mikhailov system question", false, N{"кpивой Михайлова", "замкнутой"}, MENU},
        {"error coefficients", false, N{"Коэффициенты ошибок"}, ANYKEY},
        {"error transfer function", false, N{"Пеpедаточная функция для ошибки"}, TABLE},
        {"modelling menu closed", false, N{"Режим моделирования", "Разомкнуть"}, MENU},
        {"modelling menu open", false, N{"Режим моделирования", "Замкнуть"}, MENU},
        // Colours.
        {"colours: element", false, N{"Для выбора элемента изображения"}, COLOURS},
        {"colours menu", false, N{"Режим настройки цветов"}, COLOURS},
        // The titles.
        {"text title", false, N{"Программа производит"}, TITLE},
        // Graphics screens, by the menu item that opened them.
        {"graphic title", true, N{"@start"}, TITLE},
        {"colours: view", true, N{"@Режим настройки цветов"}, ANYKEY},
        {"region plot", true, N{"@Режим построения областей", "#График"}, PLOT},
        {"step graph", true, N{"#График h(t)"}, PLOT},
        {"frequency graph", true, N{"#Граф."}, PLOT},
        {"mikhailov curve", true, N{"#Кpивая Мих-ва"}, PLOT},
        {"unknown text", false, N{}, ANYKEY},
        {"unknown graphics", true, N{}, PLOT},
    };
    return table;
}

// Compares the names as text, exactly; a renamed screen must be renamed in the soak's list of
// required screens too, or it counts there as not reached.
std::size_t screen_index(std::string_view name) {
    const auto& t = screens();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (name == t[i].name) return i;
    return t.size();
}

// An entry fits when its graphics flag agrees and each of its texts occurs somewhere in the text.
// For a graphics screen the caller must have appended the menu context, since the known graphics
// entries look for the "@" and "#" lines.
std::size_t identify(std::string_view text, bool graphics) {
    const auto& t = screens();
    // The last two entries have no texts and would fit anything, so the loop stops before them;
    // written as i + 2 so that the unsigned size is never subtracted from.
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i].graphics != graphics) continue;
        bool all = true;
        for (const char* n : t[i].needles)
            if (n && text.find(n) == std::string_view::npos) {
                all = false;
                break;
            }
        if (all) return i;
    }
    // Relies on the table ending with the unknown text screen and then the unknown graphics one.
    return t.size() - (graphics ? 1 : 2);
}

namespace {

// Columns count from 1 and both ends are included. The spaces are trimmed after the conversion,
// which is sound because a space byte is never part of a longer UTF-8 sequence.
std::string cells_utf8(const platform::TextFrame& t, int row, int from, int to) {
    std::string cp;
    for (int c = from; c <= to; ++c) cp += static_cast<char>(t.at(row, c).ch);
    std::string u = cp866_to_utf8(cp);
    const auto b = u.find_first_not_of(' ');
    // A blank stretch must return here, as substr from npos would throw.
    if (b == std::string::npos) return {};
    return u.substr(b, u.find_last_not_of(' ') - b + 1);
}

}  // namespace

std::string menu_context(const platform::TextFrame& t) {
    constexpr int BAR = 3;
    std::array<int, 8> count{};
    // The mask keeps the colour within 0..7, the range of count.
    for (int c = 1; c <= platform::TEXT_COLS; ++c) ++count[t.at(BAR, c).bg & 7];
    // The bar is the row's commonest background but the screen's own; the
    // highlighted item is the run of cells of another one within it.
    const int screen_bg = t.at(BAR, 1).bg & 7;
    // Column 1 is taken to show the screen's own background. On equal counts the lower colour
    // wins. In a row of one colour some absent colour is chosen, which does no harm: no cell then
    // differs from the screen and no item is found.
    int bar_bg = -1;
    for (int b = 0; b < 8; ++b)
        if (b != screen_bg && (bar_bg < 0 || count[static_cast<std::size_t>(b)] >
                                                 count[static_cast<std::size_t>(bar_bg)]))
            bar_bg = b;
    // Zero can stand for "no item yet" because the search starts at column 2.
    int first = 0, last = 0;
    for (int c = 2; c < platform::TEXT_COLS; ++c) {
        const int bg = t.at(BAR, c).bg & 7;
        // A run may start only just right of a bar cell, and goes on once started. With screen 1,
        // bar 7 and the row 1 1 7 7 2 2 2 7 and 7 from there on, first becomes 5 and last 7, and
        // the bar cell at column 8 ends the search.
        const bool inside = (t.at(BAR, c - 1).bg & 7) == bar_bg || first;
        if (bg != bar_bg && bg != screen_bg && inside) {
            if (!first) first = c;
            last = c;
        } else if (first) {
            break;
        }
    }
    // Trimming puts the title and the item directly after their marks, so a text such as "#Граф."
    // fits only at the start of the item. With no highlighted item the result ends in "\n#", by
    // which the soak driver knows to keep its earlier context.
    std::string out = "\n@" + cells_utf8(t, 1, 1, platform::TEXT_COLS) + "\n#";
    if (first) out += cells_utf8(t, BAR, first, last);
    return out;
}

namespace {

// The order is that of glyphs_, and text() picks its index by it: 0 for 16 rows, 1 for 14, 2 for
// 8.
constexpr std::array<int, 3> FONT_HEIGHTS{16, 14, 8};

// Only the first h rows count, and h may not exceed 16. The lookup compares hashes alone, so the
// constructor and text() must feed it the same rows in the same bit order.
std::uint64_t glyph_hash(const std::array<std::uint8_t, 16>& rows, int h) {
    std::uint64_t v = 1469598103934665603ULL;
    for (int r = 0; r < h; ++r) v = (v ^ rows[static_cast<std::size_t>(r)]) * 1099511628211ULL;
    return v;
}

}  // namespace

// Fills one table for each font height, from glyph hash to character code, so that text() needs a
// single lookup for a cell.
ScreenReader::ScreenReader() {
    for (std::size_t f = 0; f < FONT_HEIGHTS.size(); ++f) {
        const platform::BitmapFont& font = platform::text_font(FONT_HEIGHTS[f]);
        // Higher codes first, so that a glyph two codes share reads as the
        // lower one (the ASCII letter, not its Cyrillic twin).
        for (int c = 255; c > 32; --c) {
            std::array<std::uint8_t, 16> rows{};
            bool blank = true;
            for (int r = 0; r < font.height() && r < 16; ++r) {
                rows[static_cast<std::size_t>(r)] = font.row(static_cast<std::uint8_t>(c), r);
                blank = blank && rows[static_cast<std::size_t>(r)] == 0;
            }
            // Assignment replaces an earlier entry, which is what lets the lower code win: if 0x80
            // and 0x41 have the same rows, 0x80 goes in first and 0x41 overwrites it. Blank glyphs
            // are left out, since text() looks up only cells with a lit pixel.
            if (!blank) glyphs_[f][glyph_hash(rows, font.height())] = static_cast<std::uint8_t>(c);
        }
    }
}

std::string ScreenReader::text(const platform::Frame& f) const {
    std::string out;
    // Two bytes a cell is the size of Cyrillic text in UTF-8; longer text merely makes the string
    // grow.
    out.reserve(platform::TEXT_ROWS * (platform::TEXT_COLS + 1) * 2);
    if (f.mode == platform::VideoMode::Text && f.text) {
        for (int r = 1; r <= platform::TEXT_ROWS; ++r) {
            for (int c = 1; c <= platform::TEXT_COLS; ++c) {
                const char32_t u = cp866_to_unicode(f.text->at(r, c).ch);
                // Control codes become blanks, so that no cell can add a line break and each row
                // stays one line.
                append_utf8(out, u < 0x20 || u == 0x7F ? U' ' : u);
            }
            out += '\n';
        }
        return out;
    }
    // With nothing to read the text is empty, and identify falls back to an unknown screen.
    if (!f.graphics || !f.graphics->pixels) return out;
    const platform::GraphicsFrame& g = *f.graphics;
    // Each choice gives 25 rows: 480 / 19, 350 / 14 and 200 / 8.
    const int rh = g.height >= 480 ? 19 : g.height >= 350 ? 14 : 8;
    const std::size_t fi = rh == 19 ? 0 : rh == 14 ? 1 : 2;
    const int fh = FONT_HEIGHTS[fi];
    const int off = (rh - fh) / 2;
    // Only whole cells inside the picture are read, so a small frame gives fewer and shorter lines
    // instead of a read past its pixels.
    const int cols = std::min(platform::TEXT_COLS, g.width / 8);
    const int rows = std::min(platform::TEXT_ROWS, g.height / rh);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            std::array<std::uint8_t, 16> bits{};
            std::uint8_t colour = 0;
            bool one_colour = true, any = false;
            for (int y = 0; y < fh && one_colour; ++y) {
                // One byte is one pixel, and lines follow each other at g.width bytes without
                // padding.
                const std::uint8_t* p =
                    g.pixels +
                    static_cast<std::size_t>(r * rh + off + y) * static_cast<std::size_t>(g.width) +
                    static_cast<std::size_t>(c * 8);
                std::uint8_t b = 0;
                for (int x = 0; x < 8; ++x) {
                    // Pixel value 0 is background; the first other value met sets the colour the
                    // rest of the cell must have.
                    if (!p[x]) continue;
                    if (!any) colour = p[x];
                    any = true;
                    if (p[x] != colour) one_colour = false;
                    // The leftmost pixel is the highest bit, as the font rows must have it too:
                    // pixels 0 and 7 lit give 0x81.
                    b = static_cast<std::uint8_t>(b | (0x80 >> x));
                }
                bits[static_cast<std::size_t>(y)] = b;
            }
            char32_t u = U' ';
            if (any && one_colour) {
                const auto it = glyphs_[fi].find(glyph_hash(bits, fh));
                if (it != glyphs_[fi].end()) u = cp866_to_unicode(it->second);
            }
            append_utf8(out, u);
        }
        out += '\n';
    }
    return out;
}

namespace {

constexpr std::array<const char*, 24> NAMED_ANY{
    "Esc",  "Enter", "Backspace", "Space", "Tab", "F1",   "F2",   "F3",
    "F4",   "F5",    "F6",        "F7",    "F8",  "F9",   "F10",  "Up",
    "Down", "Left",  "Right",     "Home",  "End", "PgUp", "PgDn", "KP5"};

// A token the platform does not know becomes an empty KeyEvent without any error, so the names in
// the lists here must be spelled just as in a key script.
KeyEvent token_key(std::string_view tok) {
    return platform::key_for_token(tok).value_or(KeyEvent{});
}

template <std::size_t N>
KeyEvent pick(const std::array<const char*, N>& toks, std::mt19937_64& rng) {
    return token_key(toks[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)]);
}

// Picks one byte, so chars must be in a one-byte code page and not empty. The unsigned cast keeps
// codes from 0x80 up from turning negative.
KeyEvent pick_char(std::string_view chars, std::mt19937_64& rng) {
    const auto c = static_cast<unsigned char>(
        chars[std::uniform_int_distribution<std::size_t>(0, chars.size() - 1)(rng)]);
    return platform::key_for_char(c);
}

}  // namespace

// The standard leaves the algorithm of its distributions open, so a seed is sure to repeat its
// keys only with the same library; a recorded script does not depend on that.
KeyEvent draw_key(KeyClass c, std::mt19937_64& rng) {
    switch (c) {
        case KeyClass::Arrows:
            return pick(std::array<const char*, 4>{"Up", "Down", "Left", "Right"}, rng);
        case KeyClass::Paging:
            return pick(std::array<const char*, 4>{"Home", "End", "PgUp", "PgDn"}, rng);
        case KeyClass::Enter:
            return token_key("Enter");
        case KeyClass::Esc:
            return token_key("Esc");
        case KeyClass::FKeys:
            return pick(std::array<const char*, 10>{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
                                                    "F9", "F10"},
                        rng);
        case KeyClass::Digits:
            // The digits are repeated to weigh them: 40 of the 47 characters are digits, 4 for
            // each, against 2 each for the point and the minus.
            return pick_char("0123456789012345678901234567890123456789..--+eE", rng);
        case KeyClass::Letters:
            return pick_char("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", rng);
        case KeyClass::Russian: {
            // А..я in code page 866: 0x80..0xAF and 0xE0..0xEF.
            auto k = std::uniform_int_distribution<int>(0, 79)(rng);
            return platform::key_for_char(
                static_cast<unsigned char>(k < 48 ? 0x80 + k : 0xE0 + k - 48));
        }
        case KeyClass::YesNo: {
            // Converted first because pick_char takes single bytes, and a Cyrillic letter has two
            // in UTF-8.
            const std::string cp = utf8_to_cp866("yYnNдДнН");
            return pick_char(cp, rng);
        }
        case KeyClass::Tab:
            return token_key("Tab");
        case KeyClass::Backspace:
            return token_key("Backspace");
        case KeyClass::Keypad:
            return pick(std::array<const char*, 10>{"KP0", "KP1", "KP2", "KP3", "KP4", "KP5", "KP6",
                                                    "KP7", "KP8", "KP9"},
                        rng);
        case KeyClass::Space:
            return token_key("Space");
        case KeyClass::Quit:
            return pick_char("qQ", rng);
        case KeyClass::Any:
        // choose_keys types numbers itself, so Number gets here only from a direct call and then
        // counts as Any.
        case KeyClass::Number:
        case KeyClass::Count:
            break;
    }
    // Any key: a named one or a printable ASCII character.
    if (std::uniform_int_distribution<int>(0, 1)(rng)) return pick(NAMED_ANY, rng);
    // Starts at 33 because the space, 32, is already among the named keys.
    return platform::key_for_char(
        static_cast<unsigned char>(std::uniform_int_distribution<int>(33, 126)(rng)));
}

std::vector<KeyEvent> choose_keys(const ScreenSig& s, std::mt19937_64& rng) {
    // The index drawn is the class itself, so the weights must stand in the order of KeyClass.
    std::discrete_distribution<std::size_t> d(s.profile.begin(), s.profile.end());
    const auto c = static_cast<KeyClass>(d(rng));
    if (c != KeyClass::Number) return {draw_key(c, rng)};
    // Numbers at and past the limits of the reals and of the fields, and
    // ones that are no numbers at all.
    constexpr std::array<const char*, 24> numbers{
        "1E38",      "3.4E38",      "1E39",  "-1E38",  "1.7E308",
        "1E309",     "1E-38",       "1E-45", "1E-310", "-0",
        "0",         "99999999999", "1E",    "E5",     "-",
        "..",        "1.2.3",       "1E+",   "-.5E-3", "123456789012345678901234567890",
        "0.0000001", "2E9",         "-2E9",  "32768"};
    // Never returned empty, since the driver takes the first key at once. It hands out the rest
    // one per request, whatever screen is then on show, and no Enter is added.
    std::vector<KeyEvent> out;
    for (char ch : std::string_view(
             numbers[std::uniform_int_distribution<std::size_t>(0, numbers.size() - 1)(rng)]))
        out.push_back(platform::key_for_char(static_cast<unsigned char>(ch)));
    return out;
}

// Named keys are tried before characters, because a space or an Enter written as itself would be
// lost among the separators of the script. KP5 is missing from the second list as NAMED_ANY
// already has it.
std::string key_token(KeyEvent k) {
    for (const char* n : NAMED_ANY)
        if (token_key(n) == k) return n;
    for (const char* n : {"KP0", "KP1", "KP2", "KP3", "KP4", "KP6", "KP7", "KP8", "KP9"})
        if (token_key(n) == k) return n;
    const auto c = static_cast<unsigned char>(k.ascii);
    if (c == '#') return "\"#\"";  // a bare # starts a comment
    if (c == '"') return "\"";     // the script writer puts it on a line of its own
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    return cp866_to_utf8(std::string(1, static_cast<char>(c)));
}

}  // namespace dplane::soak
