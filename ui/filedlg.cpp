#include "ui/filedlg.hpp"

#include <system_error>

#include "model/records.hpp"
#include "ui/kit.hpp"
#include "ui/linein.hpp"

namespace dplane::ui {

namespace fs = std::filesystem;

NameKind classify_name(const fs::path& p) {
    if (p.empty()) return NameKind::Unusable;
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (ec) {
        // A name that is not there, also below a missing folder, is a new
        // file; any other refusal (too long, a file used as a folder, no
        // permission to look) makes it a name that cannot be opened.
        return ec == std::errc::no_such_file_or_directory ? NameKind::Missing : NameKind::Unusable;
    }
    if (st.type() == fs::file_type::not_found) return NameKind::Missing;
    // Folders, devices and pipes are not data files: opening a pipe would
    // wait for a writer that never comes.
    return st.type() == fs::file_type::regular ? NameKind::File : NameKind::Unusable;
}

namespace {

constexpr int BOX_W = 52;

const char* const BOTTOM = "╘══════════════════════════════════════════════════╝";
const char* const TOP = "┌──────────────────────────────────────────────────╖";

class Dialog {
  public:
    Dialog(Display& d, State& s) : d_(d), s_(s), R_(s.FILEFL.w(2)), C_(s.FILEFL.w(1)) {}

    void box(const char* top, const char* middle) {
        colours();
        put(0, top);
        put(1, middle);
        put(2, BOTTOM);
    }
    void colours() { menu_colours(d_, s_.DLGCOL, mcol::BG, mcol::TEXT); }
    void shadow() {
        menu_colours(d_, s_.DLGCOL, mcol::SHADOW_BG, mcol::PATTERN);
        SHADE(d_, R_ + 1, R_ + 2, C_ + BOX_W, 1);
        SHADE(d_, R_ + 3, R_ + 3, C_ + 1, BOX_W);
    }
    void erase() {
        menu_colours(d_, s_.DLGCOL, mcol::SCREEN_BG, mcol::PATTERN);
        SHADE(d_, R_, R_ + 3, C_, BOX_W + 1);
    }
    platform::KeyEvent key() {
        auto [scan, ascii] = next_key(d_);
        return {scan, ascii};
    }
    // The key, or a click on the Y or N of the question on the box's row 1.
    platform::KeyEvent answer(std::string_view question) {
        int32_t scan = 0, ascii = 0;
        wait_yes_no(d_, R_ + 1, C_, question, scan, ascii);
        quit_on_alt_x(d_, scan, ascii);
        return {scan, ascii};
    }
    void put(int dr, std::string_view utf8) {
        d_.set_text_position(R_ + dr, C_);
        d_.output_text(utf8);
    }
    void put_cp(int dr, int dc, std::string_view cp) {
        d_.set_text_position(R_ + dr, C_ + dc);
        d_.output_cp866(cp);
    }
    int R() const { return R_; }
    int C() const { return C_; }

  private:
    Display& d_;
    State& s_;
    int R_, C_;
};

bool is_drive(const FixedText<80>& name) {
    const char a = name.c[0], b = name.c[1];
    return b == ':' && (a == 'A' || a == 'B' || a == 'a' || a == 'b');
}

// The name starts at its first non-blank character: a name typed after
// blanks would otherwise count as no name at the next save, which would ask
// for it again and replace the file.
void left_align(FixedText<80>& name) {
    const std::string t = name.trimmed();
    const std::size_t first = t.find_first_not_of(' ');
    name.set(first == std::string::npos ? std::string() : t.substr(first));
}

}  // namespace

void FILEDLG(Display& d, State& s, FixedText<80>& NAME, FileKind kind) {
    const bool reading = kind == FileKind::Read;
    s.FILEFL.w(3) = reading ? 1 : 0;
    if (NAME.c[0] != ' ' || NAME.c[1] != ' ') return;
    namespace key = platform::key;
    Dialog dlg(d, s);
    for (;;) {
        dlg.box(reading ? "┌────────Введите имя файла исходных данных:────────╖"
                        : "┌────────Введите имя файла для результатов:────────╖",
                "│                                                  ║");
        dlg.shadow();
        d.show_cursor(true);
        LINEIN(d, NAME, s.DLGCOL.c(mcol::BG), s.DLGCOL.c(mcol::TEXT), dlg.R() + 1, dlg.C() + 1);
        d.show_cursor(false);
        left_align(NAME);
        if (NAME.is_blank()) break;
        // The diskette prompt names the drive as typed.
        if (is_drive(NAME)) {
            dlg.box(TOP, "│ Установите дискету в дисковод a:.  Нажмите Enter ║");
            dlg.put_cp(1, 32, std::string_view(NAME.c.data(), 2));
            bool go_on = false;
            for (;;) {
                const platform::KeyEvent k = dlg.key();
                if (k.scan == key::ESC && k.ascii == asc::ESC) break;
                if (k.scan == key::ENTER && k.ascii == asc::ENTER) {
                    go_on = true;
                    break;
                }
            }
            if (!go_on) {
                NAME.blank();
                break;
            }
        }
        const std::string path = path_from_cp866(NAME.trimmed());
        const NameKind name_kind = classify_name(path);
        bool open_output = false;
        if (name_kind == NameKind::File) {
            if (reading) {
                // The box goes before the caller reads: a message about the
                // file must not stand over it.
                if (s.FILES.in.open(path)) break;
            } else {
                constexpr std::string_view ASK =
                    "│        Файл существует! Переписать? (Y/N)        ║";
                dlg.box(TOP, ASK.data());
                const platform::KeyEvent k = dlg.answer(ASK);
                if (k.ascii != 'Y' && k.ascii != 'y') {
                    NAME.blank();
                    continue;
                }
                open_output = true;
            }
        } else if (name_kind == NameKind::Missing) {
            if (reading) {
                dlg.box(TOP, "│     Файл не найден! Нажмите любую клавишу...     ║");
                dlg.key();
                NAME.blank();
                continue;
            }
            open_output = true;
        }
        // Only named here: the save writes it.
        if (open_output && s.FILES.out.open(path)) break;
        dlg.box("┌─────────────Не могу открыть файл!────────────────╖",
                "│   Вероятно плохое имя. Нажмите любую клавишу...  ║");
        dlg.key();
        NAME.blank();
    }
    dlg.erase();
}

}  // namespace dplane::ui
