/*
 * Drives the file name dialog FILEDLG and the line editor LINEIN with scripted keys, then checks
 * the text drawn, the name returned and the files on disk. A script becomes a ScriptDriver, a
 * Display draws through it, and the driver keeps the screens that the tests index by the number of
 * keys taken so far. A name reaches the dialog by typing alone, and the outcome is read from the
 * name, from the files in the State and from the temporary directory. Choosing a results file
 * leaves the disk untouched until a record is written and flushed, so tests look at the disk both
 * before and after a save.
 */
#include "ui/filedlg.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "model/outfile.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"
#include "ui/linein.hpp"

using namespace dplane;
using namespace dplane::ui;
using namespace dplane::testing_ui;
namespace fs = std::filesystem;

namespace {

// Each of these strings is one full row of the box, 52 cells: a border, 50 inner cells and a
// border. The 50 inner cells match the 50 characters that LINEIN accepts.
const char* const NAME_OUT = "┌────────Введите имя файла для результатов:────────╖";
const char* const NAME_IN = "┌────────Введите имя файла исходных данных:────────╖";
const char* const EMPTY = "│                                                  ║";
const char* const TOP = "┌──────────────────────────────────────────────────╖";
const char* const BOTTOM = "╘══════════════════════════════════════════════════╝";
const char* const OVERWRITE = "│        Файл существует! Переписать? (Y/N)        ║";
const char* const NOT_FOUND = "│     Файл не найден! Нажмите любую клавишу...     ║";
const char* const NO_OPEN_TOP = "┌─────────────Не могу открыть файл!────────────────╖";
const char* const NO_OPEN = "│   Вероятно плохое имя. Нажмите любую клавишу...  ║";

// Built by appending because the shade character takes several bytes in UTF-8, so the
// count-and-char constructor of std::string cannot repeat it.
std::string pattern(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "░";
    return s;
}

class FileDialog : public ::testing::Test {
  protected:
    // Declared first and so destroyed last: the directory outlives the State and the files it
    // holds.
    InTempDir dir;
    State s;
    // Kept from one run to the next within a test. A name that is already set makes the dialog
    // return without asking, so tests blank it before they run the dialog again.
    FixedText<80> name;
    std::unique_ptr<ScriptDriver> driver;
    std::unique_ptr<platform::Display> d;

    void SetUp() override {
        init_start_values(s);
        set_default_colours(s);
        s.DLGCOL.c(9) = 6;  // a shadow colour the text screen can tell from black
    }
    // Runs the dialog for reading or writing on the keys.
    void run(FileKind kind, const std::string& keys) {
        // Each run starts with a new driver and a new display, so key counts and screens begin at
        // zero, while the State and the name carry over.
        driver = std::make_unique<ScriptDriver>(script_keys(keys));
        d = std::make_unique<platform::Display>(*driver);
        FILEDLG(*d, s, name, kind);
    }
    // The output file is only named by the dialog; a save writes it.
    void save(std::string_view rec) {
        s.FILES.out.write(rec);
        EXPECT_TRUE(s.FILES.out.flush());
    }
    // The screen after i keys have been taken, which is what the user sees when key i is awaited;
    // index 0 is the screen before the first key. The reference belongs to the current driver, so
    // it must not be used after another run.
    const platform::TextFrame& at_key(std::size_t i) const { return driver->screens.at(i); }
    // The three rows of the box at row 15, column 15.
    static void expect_box(const platform::TextFrame& t, const char* top, const char* middle,
                           const std::string& where) {
        EXPECT_EQ(cells(t, 15, 15, 52), top) << where;
        EXPECT_EQ(cells(t, 16, 15, 52), middle) << where;
        EXPECT_EQ(cells(t, 17, 15, 52), BOTTOM) << where;
        EXPECT_EQ(t.at(16, 15).fg, 15) << where;
        EXPECT_EQ(t.at(16, 15).bg, 5) << where;
    }
    // Looks at the final screen, not a recorded one. The area is one row and one column larger
    // than the box, rows 15 to 18 and columns 15 to 67, because the shadow has to go as well.
    void expect_erased() {
        for (int row = 15; row <= 18; ++row) {
            EXPECT_EQ(cells(d->text_screen(), row, 15, 53), pattern(53)) << row;
            EXPECT_EQ(d->cell(row, 15).bg, 3);
            EXPECT_EQ(d->cell(row, 67).fg, 7);
        }
    }
};

TEST_F(FileDialog, NameAlreadySetReturnsAtOnce) {
    name.set("results.txt");
    run(FileKind::Write, "Esc");
    EXPECT_EQ(name.trimmed(), "results.txt");
    // The script offers Esc, and its staying unread shows that the dialog returned before asking
    // anything.
    EXPECT_EQ(driver->keys_taken(), 0u);
    EXPECT_FALSE(s.FILES.out.is_open());
    EXPECT_FALSE(fs::exists("results.txt"));
    EXPECT_EQ(d->cell(15, 15).ch, ' ');
    // The kind is kept in FILEFL all the same.
    EXPECT_EQ(s.FILEFL.w(3), 0);
    run(FileKind::Read, "Esc");
    EXPECT_EQ(s.FILEFL.w(3), 1);
    // One leading blank is a name too; two are none.
    name.set(" x");
    run(FileKind::Write, "Esc");
    EXPECT_EQ(driver->keys_taken(), 0u);
    EXPECT_EQ(s.FILEFL.w(3), 0);
}

TEST_F(FileDialog, CancelGivesBlankNameAndErasesTheBox) {
    // Four ways to give no name: Esc at once, Enter on an empty line, Esc after typing, and Enter
    // once Backspace has removed the text.
    for (const char* keys : {"Esc", "Enter", "\"abc\" Esc", "\"ab\" Backspace Backspace Enter"}) {
        name.blank();
        run(FileKind::Write, keys);
        EXPECT_TRUE(name.is_blank()) << keys;
        EXPECT_FALSE(s.FILES.out.is_open()) << keys;
        expect_erased();
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(FileDialog, NameBoxAndItsShadow) {
    run(FileKind::Write, "\"a\" Esc");
    const auto& t = at_key(0);
    expect_box(t, NAME_OUT, EMPTY, "name box");
    // The box fills columns 15 to 66 of rows 15 to 17. Its shadow is shifted by one cell each way:
    // column 67 from row 16 down, and row 18 from column 16. The cells at (15, 67) and (18, 15)
    // therefore stay blank.
    for (int row : {16, 17}) {
        EXPECT_EQ(cells(t, row, 67, 1), "░");
        EXPECT_EQ(t.at(row, 67).bg, 6);
        EXPECT_EQ(t.at(row, 67).fg, 7);
    }
    EXPECT_EQ(t.at(15, 67).ch, ' ');
    EXPECT_EQ(cells(t, 18, 16, 52), pattern(52));
    EXPECT_EQ(t.at(18, 15).ch, ' ');
    EXPECT_TRUE(t.cursor_on);
    EXPECT_EQ(t.cursor_row, 16);
    EXPECT_EQ(t.cursor_col, 16);
    // The typed character at the start of the line.
    EXPECT_EQ(cells(at_key(1), 16, 15, 3), "│a ");
    EXPECT_FALSE(d->cursor_shown());
    run(FileKind::Read, "Esc");
    expect_box(at_key(0), NAME_IN, EMPTY, "input name box");
}

TEST_F(FileDialog, NewResultsFileIsCreatedAndKeptOpen) {
    run(FileKind::Write, "\"out.txt\" Enter");
    EXPECT_EQ(name.trimmed(), "out.txt");
    ASSERT_TRUE(s.FILES.out.is_open());
    EXPECT_FALSE(fs::exists("out.txt"));  // created by the save
    expect_erased();
    save("запись");
    // The six Cyrillic letters are stored as one byte each, in code page 866, and the record ends
    // with CR LF. In UTF-8 the same word would take twelve bytes.
    EXPECT_EQ(InTempDir::read("out.txt"), "\xA7\xA0\xAF\xA8\xE1\xEC\r\n");
    // Closed by the title screen: the name goes with it.
    s.MAIN.FNAME = name;
    close_output(s);
    EXPECT_FALSE(s.FILES.out.is_open());
    EXPECT_TRUE(s.MAIN.FNAME.is_blank());
}

TEST_F(FileDialog, ExistingResultsFileAsksBeforeOverwriting) {
    InTempDir::write("old.txt", "keep\r\n");
    // Any answer but Y asks for a new name.
    run(FileKind::Write, "\"old.txt\" Enter \"n\" Esc");
    // Seven letters and Enter are keys 0 to 7, so screen 8 shows the question. The "n" is key 8,
    // and screen 9 shows the name box again, emptied.
    expect_box(at_key(8), TOP, OVERWRITE, "question");
    expect_box(at_key(9), NAME_OUT, EMPTY, "asked again");
    EXPECT_TRUE(name.is_blank());
    EXPECT_FALSE(s.FILES.out.is_open());
    EXPECT_EQ(InTempDir::read("old.txt"), "keep\r\n");
    // Y (or y) overwrites, with the save: until then the old file stays.
    for (const char* yes : {"\"Y\"", "\"y\""}) {
        // Written afresh on each pass, because the save of the pass before left "new" in the file.
        InTempDir::write("old.txt", "keep\r\n");
        run(FileKind::Write, std::string("\"old.txt\" Enter ") + yes);
        EXPECT_EQ(name.trimmed(), "old.txt");
        EXPECT_TRUE(s.FILES.out.is_open());
        EXPECT_EQ(InTempDir::read("old.txt"), "keep\r\n");
        expect_erased();
        save("new");
        EXPECT_EQ(InTempDir::read("old.txt"), "new\r\n");
        close_output(s);
        name.blank();
    }
}

TEST_F(FileDialog, InputFileIsOpenedForReading) {
    InTempDir::write("in.txt", "line1\r\nline2\r\n");
    run(FileKind::Read, "\"in.txt\" Enter");
    EXPECT_EQ(name.trimmed(), "in.txt");
    ASSERT_TRUE(s.FILES.in.is_open());
    std::string rec;
    EXPECT_TRUE(s.FILES.in.read(rec));
    EXPECT_EQ(rec, "line1");
    EXPECT_FALSE(s.FILES.out.is_open());
    // The box is gone before the caller reads, so that its messages stand alone.
    expect_erased();
}

TEST_F(FileDialog, MissingInputFileIsReportedAndAskedAgain) {
    run(FileKind::Read, "\"none.txt\" Enter Space Esc");
    expect_box(at_key(9), TOP, NOT_FOUND, "not found");
    expect_box(at_key(10), NAME_IN, EMPTY, "asked again");
    EXPECT_TRUE(name.is_blank());
    EXPECT_FALSE(s.FILES.in.is_open());
    // Asking to read a missing file must not create it.
    EXPECT_FALSE(fs::exists("none.txt"));
}

TEST_F(FileDialog, NamesThatCannotBeOpened) {
    fs::create_directory("sub");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    // Exactly as long as the longest line LINEIN takes, so the whole name must come through uncut.
    const std::string long_name(50, 'x');
    // A null box marks a name that is accepted; the other rows give the top edge and the text of
    // the expected message. The same missing folder gives different messages: "cannot open" when
    // writing, "not found" when reading.
    const struct {
        FileKind kind;
        const char* name;
        const char* top;
        const char* box;
    } cases[] = {
        {FileKind::Write, "sub", NO_OPEN_TOP, NO_OPEN},  // a folder is no file to overwrite
        {FileKind::Read, "sub", NO_OPEN_TOP, NO_OPEN},
        {FileKind::Read, "pipe", NO_OPEN_TOP, NO_OPEN},  // would wait for a writer
        {FileKind::Write, "pipe", NO_OPEN_TOP, NO_OPEN},
        {FileKind::Write, "nodir/x.txt", NO_OPEN_TOP, NO_OPEN},  // the folder is missing
        {FileKind::Read, "nodir/x.txt", TOP, NOT_FOUND},
        {FileKind::Write, "sub/", NO_OPEN_TOP, NO_OPEN},
        {FileKind::Write, long_name.c_str(), nullptr, nullptr},  // a long name is fine
    };
    for (const auto& c : cases) {
        name.blank();
        const std::string typed = c.name;
        // Space dismisses the message and Esc leaves the name box that follows. An accepted name
        // ends the dialog at Enter, so it needs neither key.
        run(c.kind, "\"" + typed + "\" Enter Space Esc");
        const bool reading = c.kind == FileKind::Read;
        if (!c.box) {
            EXPECT_EQ(name.trimmed(), typed);
            save("x");
            EXPECT_TRUE(fs::exists(typed));
            close_output(s);
            continue;
        }
        // For "sub" the letters are keys 0 to 2 and Enter is key 3, so the message is on screen 4
        // and the new name box on screen 5.
        const std::size_t shown = typed.size() + 1;  // the key after Enter
        expect_box(at_key(shown), c.top, c.box, typed + (reading ? " read" : " write"));
        expect_box(at_key(shown + 1), reading ? NAME_IN : NAME_OUT, EMPTY, typed);
        EXPECT_TRUE(name.is_blank()) << typed;
        EXPECT_FALSE(s.FILES.in.is_open() || s.FILES.out.is_open()) << typed;
    }
    // The refused attempts must leave the folder in place with nothing in it.
    EXPECT_TRUE(fs::is_directory("sub"));
    EXPECT_TRUE(fs::is_empty("sub"));
}

TEST_F(FileDialog, DisketteNamesAskForTheDiskette) {
    // The diskette prompt comes on screen 8, after seven letters and Enter. Answering it with "q"
    // does not accept the name, and the Esc after it ends with a blank one.
    run(FileKind::Write, "\"b:x.txt\" Enter \"q\" Esc");
    const auto& t = at_key(8);
    EXPECT_EQ(cells(t, 16, 15, 52), "│ Установите дискету в дисковод b:.  Нажмите Enter ║");
    EXPECT_EQ(cells(t, 15, 15, 52), TOP);
    EXPECT_TRUE(name.is_blank());
    expect_erased();
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // Enter goes on with the name as typed.
    run(FileKind::Write, "\"A:y.txt\" Enter Enter");
    EXPECT_EQ(cells(at_key(8), 16, 15, 52), "│ Установите дискету в дисковод A:.  Нажмите Enter ║");
    EXPECT_EQ(name.trimmed(), "A:y.txt");
    save("y");
    EXPECT_TRUE(fs::exists("A:y.txt"));
    // Other drive letters are ordinary names.
    name.blank();
    run(FileKind::Write, "\"c:z.txt\" Enter");
    EXPECT_EQ(name.trimmed(), "c:z.txt");
}

// Two leading blanks count as no name, so keeping the text as "  a.txt" would make the next save
// ask again. The dialog therefore has to drop them.
TEST_F(FileDialog, NameTypedAfterBlanksStartsAtItsFirstCharacter) {
    run(FileKind::Write, "Space Space \"a.txt\" Enter");
    EXPECT_EQ(name.trimmed(), "a.txt");
    save("a");
    EXPECT_TRUE(fs::exists("a.txt"));
    // So the next save finds the name set and asks nothing.
    run(FileKind::Write, "Esc");
    EXPECT_EQ(driver->keys_taken(), 0u);
}

// Alt+X is pressed at the name line, at the diskette prompt, at the overwrite question and at the
// messages about a file that was not opened. Each time ProgramEnd must pass out of FILEDLG to its
// caller, and the existing file must keep its contents.
TEST_F(FileDialog, AltXEndsTheProgramAtEveryQuestion) {
    InTempDir::write("old.txt", "keep\r\n");
    for (const auto& [kind, keys] : std::vector<std::pair<FileKind, std::string>>{
             {FileKind::Write, "Alt+X"},
             {FileKind::Write, "\"a:x\" Enter Alt+X"},
             {FileKind::Write, "\"old.txt\" Enter Alt+X"},
             {FileKind::Read, "\"none\" Enter Alt+X"},
             {FileKind::Read, "\"sub/\" Enter Alt+X"},
         }) {
        // A name left set would make the dialog return before reading Alt+X, and nothing would be
        // thrown.
        name.blank();
        EXPECT_THROW(run(kind, keys), ProgramEnd) << keys;
    }
    EXPECT_EQ(InTempDir::read("old.txt"), "keep\r\n");
}

TEST(LineIn, FiftyPrintableCharactersBackspaceAndEsc) {
    const struct {
        std::string keys;
        std::string text;
    } cases[] = {
        {"\"" + std::string(51, 'k') + "\" Enter", std::string(50, 'k')},
        {"\"abc\" Backspace \"d\" Enter", "abd"},
        {"Backspace \"a\" Enter", "a"},
        {"\"a\" \"ж\" Tab F1 Left \"~\" Enter", "a~"},  // only codes 32..126
        {"\"a b\" Enter", "a b"},
        {"\"abc\" Esc", ""},
    };
    for (const auto& c : cases) {
        ScriptDriver driver(script_keys(c.keys));
        platform::Display d(driver);
        FixedText<80> buf;
        // Old text in the buffer shows that LINEIN replaces it, even on Esc, where the result is
        // blank.
        buf.set("old text");
        // After the buffer come the background colour, the text colour, the row and the column of
        // the first character.
        LINEIN(d, buf, 2, 14, 10, 20);
        EXPECT_EQ(buf.trimmed(), c.text) << c.keys;
        std::string shown = cells(d.text_screen(), 10, 20, 50);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        // What was typed stays on the screen, after Esc too.
        EXPECT_EQ(shown, c.text.empty() ? "abc" : c.text) << c.keys;
    }
    // The line is drawn in the colours given; Backspace puts the cursor back.
    ScriptDriver driver(script_keys("\"ab\" Backspace Enter"));
    platform::Display d(driver);
    FixedText<80> buf;
    LINEIN(d, buf, 2, 14, 10, 20);
    EXPECT_EQ(d.cell(10, 20).fg, 14);
    EXPECT_EQ(d.cell(10, 20).bg, 2);
    // Screen 3 follows "a", "b" and Backspace: two letters moved the cursor from column 20 to 22,
    // and Backspace took it back to 21.
    EXPECT_EQ(driver.screens.at(3).cursor_col, 21);
    ScriptDriver quit(script_keys("\"a\" Alt+X"));
    platform::Display q(quit);
    EXPECT_THROW(LINEIN(q, buf, 2, 14, 10, 20), ProgramEnd);
}

}  // namespace
