/*
 * Finds the help file, reads one fixed-size record of it and shows that record as a full screen. A
 * screen comes in through help_or_notice, which runs HELPVIEW and learns of a failure by the topic
 * coming back as -1; only then does it draw the box or the two lines. HELPVIEW reads the first
 * record before it touches the display, so a failure leaves the caller's screen as it was. No file
 * stays open between pages: a page turn searches the places and opens the file again.
 */
#include "ui/helpview.hpp"

#include <fstream>
#include <system_error>

#include "ui/kit.hpp"

namespace dplane::ui {

namespace fs = std::filesystem;

std::vector<fs::path> help_file_places() {
    std::vector<fs::path> places{fs::path(HELP_FILE)};
#ifdef DPLANE_DATA_DIR
    places.push_back(fs::path(DPLANE_DATA_DIR) / HELP_FILE);
#endif
    std::error_code ec;
    // On Linux this link names the running executable. Where it cannot be read, ec is set and the
    // list ends with the places found so far.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return places;
    const fs::path bin = exe.parent_path();
#ifdef DPLANE_BIN_TO_DATA
    // An install moved to another prefix (a package, cmake --install
    // --prefix) keeps its data at the same place relative to the program.
    const fs::path moved = (bin / DPLANE_BIN_TO_DATA / HELP_FILE).lexically_normal();
    // back() is valid because the current folder's entry is put in first. The test drops the path
    // when it equals the installed one just added.
    if (moved != places.back()) places.push_back(moved);
#endif
    places.push_back(bin / HELP_FILE);
    return places;
}

bool read_help_record(const fs::path& file, int32_t topic, std::string& rec) {
    rec.clear();
    if (topic < 1) return false;
    std::error_code ec;
    // Only a plain file: a folder or a pipe of that name is no help file.
    if (!fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    return read_help_record(in, topic, rec);
}

bool read_help_record(std::istream& in, int32_t topic, std::string& rec) {
    rec.clear();
    if (topic < 1 || !in) return false;
    // Topic 1 starts at byte 0, topic 3 at 2 * 1920 = 3840. The cast comes before the
    // multiplication, so a large topic number does not overflow int32_t.
    const auto at = static_cast<std::streamoff>(topic - 1) * HELP_RECORD;
    in.seekg(at);
    std::string r(HELP_RECORD, ' ');
    // A record cut short by the end of the file fails here, and rec stays empty rather than partly
    // filled.
    if (!in || !in.read(r.data(), HELP_RECORD)) return false;
    rec = std::move(r);
    return true;
}

bool read_help_record(int32_t topic, std::string& rec) {
    rec.clear();
    for (const auto& p : help_file_places()) {
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) continue;
        // The first help file found is the one: a damaged one is reported,
        // not passed over for another.
        return read_help_record(p, topic, rec);
    }
    return false;
}

namespace {

// One record as a full screen, the title over its frame.
void show_page(Display& d, const COLORS_t& colors, const std::string& rec) {
    // A text window left by the caller would cut the page.
    d.set_text_window(1, 1, platform::TEXT_ROWS, platform::TEXT_COLS);
    d.set_background_colour(0);
    d.clear_screen();
    d.show_cursor(false);
    d.set_background_colour(colors.c(scol::TABLE_BG));
    d.set_text_colour(colors.c(scol::TABLE_TEXT));
    for (int row = 1; row <= 24; ++row) {
        d.set_text_position(row, 1);
        d.output_cp866(std::string_view(rec).substr(static_cast<std::size_t>(row - 1) * 80, 80));
    }
    d.set_text_colour(colors.c(scol::TABLE_HEAD));
    d.set_text_position(1, 38);
    d.output_text("Справка");
}

}  // namespace

void HELPVIEW(Display& d, const COLORS_t& colors, int32_t& TOPIC, int32_t NEXT) {
    std::string rec;
    if (!read_help_record(TOPIC, rec)) {
        TOPIC = -1;
        return;
    }
    for (int32_t page = TOPIC;;) {
        show_page(d, colors, rec);
        const auto [scan, ascii] = next_key(d);
        int32_t to = page;
        // With TOPIC 5 and NEXT 9, PgDn on 5 gives 9 and PgUp on 9 gives 5. PgDn on 9 leaves to
        // equal to page, which ends the loop.
        if (ascii == asc::NONE && scan == key::PGDN && page == TOPIC && NEXT > 0) to = NEXT;
        if (ascii == asc::NONE && scan == key::PGUP && page != TOPIC) to = TOPIC;
        // A failed read empties rec, but the loop ends at once, so the empty record is not drawn.
        // TOPIC keeps its value: a missing second page closes the help without an error.
        if (to == page || !read_help_record(to, rec)) break;
        page = to;
    }
    d.set_background_colour(0);
    d.clear_screen();
}

namespace {

void help_error_box(Display& d, const DLGCOL_t& COLS) {
    MessageBox box{18,
                   18,
                   {"┌───────────────── Ошибка! ─────────────────╖",
                    "│ Отсутствует или испорчен файл dplane.hlp! ║",
                    "│          Нажмите любую клавишу...         ║",
                    "╘═══════════════════════════════════════════╝"}};
    menu_colours(d, COLS, mcol::BG, mcol::TEXT);
    draw_box(d, box);
    menu_colours(d, COLS, mcol::SHADOW_BG, mcol::PATTERN);
    // The box covers columns 18..62 and rows 18..21. Its shadow is column 63 beside it and row 22
    // from column 19 to 63.
    SHADE(d, 19, 21, 63, 1);
    SHADE(d, 22, 22, 19, 45);
    int32_t scan = 0, ascii = 0;
    // KEYWAIT does not look for Alt+X, so here that key only closes the box, while the two-line
    // notice below ends the program on it.
    KEYWAIT(d, scan, ascii);
    d.set_background_colour(COLS.c(mcol::SCREEN_BG));
    SHADE(d, 18, 22, 18, 46);
}

}  // namespace

void help_or_notice(Display& d, const COLORS_t& colors, const DLGCOL_t& COLS, int32_t topic,
                    const HelpNotice& notice) {
    // topic is a local copy, so the -1 does not reach the caller. NEXT is left at 0, so there is
    // no second page to turn to.
    HELPVIEW(d, colors, topic);
    if (topic != -1) return;
    if (notice.form == HelpNotice::Form::Box) return help_error_box(d, COLS);
    screen_colours(d, colors, notice.bg_role, notice.fg_role);
    if (notice.clear) d.clear_screen();
    write_at(d, 1, 1,
             std::string(static_cast<std::size_t>(notice.margin), ' ') +
                 "Отсутствует или испорчен файл dplane.hlp!");
    write_at(
        d, 2, 1,
        std::string(static_cast<std::size_t>(notice.indent), ' ') + "Нажмите любую клавишу...");
    if (notice.cursor) d.show_cursor(true);
    next_key(d);
    if (notice.cursor) d.show_cursor(false);
}

}  // namespace dplane::ui
