// Saves never destroy data: a save that cannot be written leaves every file
// as it was before it. Write failures are real ones, from a file-size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "dpart/flow.hpp"
#include "dpart/ktfile.hpp"
#include "dpart/results.hpp"
#include "model/cp866.hpp"
#include "model/outfile.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using testing_ui::InTempDir;
namespace fs = std::filesystem;

static_assert(!std::is_copy_constructible_v<State> && std::is_move_constructible_v<State>,
              "a state owns its open files");

namespace {

// Writes that would make a file larger than `bytes` fail with EFBIG instead
// of killing the process, until the limit goes out of scope.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

  private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
    bool ok_ = false;
};

// The names in the test's folder: a temporary file left behind shows here.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Records of about `bytes` bytes in all, so that a limit can fall inside.
std::vector<std::string> records_of(char c, std::size_t bytes) {
    return std::vector<std::string>(bytes / 40 + 1, std::string(38, c));
}

std::string as_file(const std::vector<std::string>& records) {
    std::string out;
    for (const auto& r : records) out += utf8_to_cp866(r) + "\r\n";
    return out;
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// A state whose output file is named as the dialog names it.
struct Output : ::testing::Test {
    InTempDir dir;
    State s;
    void name(const std::string& file) {
        ASSERT_TRUE(s.FILES.out.open(file));
        s.MAIN.FNAME.set(file);
    }
};

// A first save that fails touches nothing: the old file keeps every byte,
// a new name gets no file, and no temporary file stays behind. The name is
// blanked and the file closed, so that the next save asks again.
TEST_F(Output, FailedFirstSaveLeavesTheDiskAsItWas) {
    const std::string old = as_file(records_of('o', 300));
    const struct {
        const char* what;
        bool existing;
        rlim_t limit;  // the save's records are some 800 bytes
    } cases[] = {
        {"overwrite, nothing fits", true, 0},
        {"overwrite, cut in the middle", true, 100},
        {"overwrite, smaller than the old file", true, 310},
        {"new file, nothing fits", false, 0},
        {"new file, cut in the middle", false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("res.txt");
        if (c.existing) InTempDir::write("res.txt", old);
        name("res.txt");
        SaveResult r;
        {
            FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.ok());
            r = save_output(s, records_of('n', 800));
        }
        EXPECT_EQ(r, SaveResult::Failed);
        if (c.existing) {
            EXPECT_EQ(InTempDir::read("res.txt"), old);
            EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"res.txt"});
        } else {
            EXPECT_TRUE(names_in(dir.path()).empty());
        }
        EXPECT_FALSE(s.FILES.out.is_open());
        EXPECT_TRUE(s.MAIN.FNAME.is_blank());
        EXPECT_EQ(save_output(s, records_of('x', 10)), SaveResult::NoFile);
    }
}

// An append that fails is cut back to the bytes of the saves before it; the
// file stays the visit's one, and the next save appends to it again.
TEST_F(Output, FailedAppendIsCutBackToTheSavesBeforeIt) {
    const auto first = records_of('1', 200), second = records_of('2', 600);
    name("res.txt");
    ASSERT_EQ(save_output(s, first), SaveResult::Saved);
    const std::string before = InTempDir::read("res.txt");
    ASSERT_EQ(before, as_file(first));
    for (rlim_t room :
         std::initializer_list<rlim_t>{0, 1, 250}) {  // bytes of the second save that fit
        SCOPED_TRACE(room);
        SaveResult r;
        {
            FileSizeLimit limit(before.size() + room);
            ASSERT_TRUE(limit.ok());
            r = save_output(s, second);
        }
        EXPECT_EQ(r, SaveResult::Failed);
        EXPECT_EQ(InTempDir::read("res.txt"), before);
        EXPECT_TRUE(s.FILES.out.is_open());
        EXPECT_EQ(s.MAIN.FNAME.trimmed(), "res.txt");
    }
    EXPECT_EQ(save_output(s, second), SaveResult::Saved);
    EXPECT_EQ(InTempDir::read("res.txt"), as_file(first) + as_file(second));
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"res.txt"});
}

// A file taken away between two saves (removed, or renamed by another
// program) is not the place of the next one: a save that says it is done
// is under the name, whole, with the saves before it.
TEST_F(Output, FileTakenAwayBetweenSavesComesBackWhole) {
    const auto one = records_of('a', 100), two = records_of('b', 100);
    const struct {
        const char* what;
        std::function<void()> take_away;
        std::set<std::string> names;
    } cases[] = {
        {"removed", [] { fs::remove("res.txt"); }, {"res.txt"}},
        {"renamed", [] { fs::rename("res.txt", "kept.txt"); }, {"kept.txt", "res.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
        name("res.txt");
        ASSERT_EQ(save_output(s, one), SaveResult::Saved);
        c.take_away();
        ASSERT_EQ(save_output(s, two), SaveResult::Saved);
        EXPECT_EQ(InTempDir::read("res.txt"), as_file(one) + as_file(two));
        EXPECT_EQ(names_in(dir.path()), c.names);
        close_output(s);
    }
    EXPECT_EQ(InTempDir::read("kept.txt"), as_file(one));
}

// The first save puts a new file in place of the old one, which readers that
// hold it (here a second link) still see whole; the bits stay. Later saves
// append to the same file.
TEST_F(Output, GoodSaveRenamesIntoPlaceAndTheNextAppends) {
    const std::string old = "old\r\n";
    InTempDir::write("res.txt", old);
    fs::permissions("res.txt", fs::perms(0640));
    fs::create_hard_link("res.txt", "held.txt");
    const auto one = records_of('a', 100), two = records_of('b', 100);
    name("res.txt");
    EXPECT_EQ(InTempDir::read("res.txt"), old);  // untouched until the save
    ASSERT_EQ(save_output(s, one), SaveResult::Saved);
    EXPECT_EQ(InTempDir::read("res.txt"), as_file(one));
    EXPECT_EQ(InTempDir::read("held.txt"), old);
    EXPECT_EQ(mode_of("res.txt"), 0640u);
    ASSERT_EQ(save_output(s, two), SaveResult::Saved);
    EXPECT_EQ(InTempDir::read("res.txt"), as_file(one) + as_file(two));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"held.txt", "res.txt"}));

    // Closed, the name goes; the file keeps both saves.
    close_output(s);
    EXPECT_FALSE(s.FILES.out.is_open());
    EXPECT_TRUE(s.MAIN.FNAME.is_blank());
    EXPECT_EQ(InTempDir::read("res.txt"), as_file(one) + as_file(two));
}

// A new file gets the bits any new file gets; a name that is a link has the
// file it points to replaced, and stays a link.
TEST_F(Output, NewFilesAndLinks) {
    const mode_t old_mask = ::umask(027);
    name("new.txt");
    EXPECT_FALSE(fs::exists("new.txt"));
    ASSERT_EQ(save_output(s, {"x"}), SaveResult::Saved);
    EXPECT_EQ(mode_of("new.txt"), 0640u);
    ::umask(old_mask);

    fs::create_directory("real");
    InTempDir::write("real/data.txt", "old\r\n");
    fs::create_symlink("real/data.txt", "link.txt");
    name("link.txt");
    ASSERT_EQ(save_output(s, {"y"}), SaveResult::Saved);
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(InTempDir::read("real/data.txt"), "y\r\n");
    EXPECT_EQ(names_in("real"), std::set<std::string>{"data.txt"});
}

// A name and a file out of step are put back in step before a save: a name
// without a file asks again rather than pass for saved.
TEST_F(Output, NameAndFileKeptInStep) {
    s.MAIN.FNAME.set("res.txt");
    EXPECT_EQ(save_output(s, {"x"}), SaveResult::NoFile);
    EXPECT_TRUE(s.MAIN.FNAME.is_blank());
    ASSERT_TRUE(s.FILES.out.open("res.txt"));
    match_output_to_name(s);
    EXPECT_FALSE(s.FILES.out.is_open());
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// --- through the screens ----------------------------------------------------

// Keeps the screen as it was when each key of the script was read.
class Recorder : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    bool poll(platform::KeyEvent& ev) override {
        const bool got = HeadlessDriver::poll(ev);
        if (got && last_frame().text) shots.push_back(*last_frame().text);
        return got;
    }
    std::vector<platform::TextFrame> shots;
};

std::vector<platform::TextFrame> run(const std::string& keys,
                                     const std::function<void(platform::Display&)>& screen) {
    platform::KeyScript script;
    std::string err;
    EXPECT_TRUE(platform::parse_key_script(keys, script, err)) << err;
    Recorder drv(script);
    platform::Display d(drv);
    EXPECT_NO_THROW(screen(d));
    EXPECT_TRUE(drv.input_closed());
    return drv.shots;
}

// Both saves of the D-partition: an overwrite that cannot be written shows
// the box and keeps the old file; the next save asks for the name again.
TEST(SaveScreens, FailedOverwriteShowsTheBoxAndKeepsTheFile) {
    InTempDir dir;
    const struct {
        const char* what;
        void (*save)(platform::Display&, State&);
    } cases[] = {{"input data", KTSAVE}, {"results", RESSAVE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s;
        init_start_values(s);
        set_default_colours(s);
        s.BNDTAB.n = 2;
        s.BNDTAB.m = 1;
        const std::string old(2000, 'k');
        InTempDir::write("out.txt", old);
        std::vector<platform::TextFrame> shots;
        {
            FileSizeLimit limit(64);
            ASSERT_TRUE(limit.ok());
            shots =
                run("\"out.txt\" Enter \"Y\" Space", [&](platform::Display& d) { c.save(d, s); });
        }
        ASSERT_EQ(shots.size(), 10u);
        const platform::TextFrame& box = shots.back();
        EXPECT_EQ(testing_ui::cells(box, 18, 15, 52),
                  "│        Ошибка записи файла! Файл не сохранен.    ║");
        EXPECT_EQ(testing_ui::cells(box, 19, 15, 52),
                  "│           Нажмите любую клавишу...               ║");
        EXPECT_EQ(box.at(18, 16).fg, s.DLGCOL.c(2));
        EXPECT_EQ(box.at(18, 16).bg, s.DLGCOL.c(1));
        EXPECT_EQ(InTempDir::read("out.txt"), old);
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.txt"});
        EXPECT_TRUE(s.MAIN.FNAME.is_blank());

        // Asked again; written this time.
        shots = run("\"out.txt\" Enter \"Y\"", [&](platform::Display& d) { c.save(d, s); });
        EXPECT_EQ(testing_ui::cells(shots.at(0), 15, 15, 52),
                  "┌────────Введите имя файла для результатов:────────╖");
        EXPECT_NE(InTempDir::read("out.txt"), old);
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.txt"});
        close_output(s);
    }
}

}  // namespace
