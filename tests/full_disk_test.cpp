// A save that does not fit on the disk leaves the file as it was, byte for
// byte, leaves no temporary file, and the user is told that it failed. The
// program runs as a child on a key script; the disk is full by a file-size
// limit on the child, or, where the test may mount one, a small tmpfs made
// full. The screen after the save is read through the snap it writes.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <set>
#include <string>

#include "program_run.hpp"

using namespace dplane::testing_program;

namespace {

const std::string FAILED = "Ошибка записи файла! Файл не сохранен.";
const std::string OLD = "an older file\r\nof two lines\r\n";

// The file as a run of these keys that ends of itself leaves it.
std::string file_of_whole_run(const SaveCase& c, const std::string& keys) {
    TempDir dir;
    write_keys(dir.path(), keys);
    ProgramRun run(dir.path());
    EXPECT_TRUE(run.ended_well()) << run.output();
    return slurp(dir.path() / c.file);
}

// The text of the screen at snap k: the picture is let through first, as
// the snap writes it first.
struct SnapText {
    SnapText(const fs::path& snaps, int k) : picture(snaps, k), text(snaps, k, "txt") {}
    bool made() const { return picture.made() && text.made(); }
    // Empty if the program never got there.
    std::string read(ProgramRun& run) {
        if (!picture.reached(run)) return {};
        picture.release();
        if (!text.reached(run)) return {};
        return text.release();
    }
    SnapGate picture, text;
};

bool shows_failure(const std::string& screen) {
    return screen.find(FAILED) != std::string::npos;
}

}  // namespace

// Limits that fall inside the save: the first save of a run, over no file
// and over an old one, and an append after a first save that fits.
TEST(FullDisk, SizeLimitInsideTheSave) {
    ASSERT_TRUE(fs::exists(PROGRAM)) << PROGRAM << " is not built";
    for (const SaveCase& c : save_cases()) {
        const std::string once = c.road + c.save, twice = once + " " + c.again;
        const std::string one = file_of_whole_run(c, once);
        const std::string two = c.again.empty() ? std::string() : file_of_whole_run(c, twice);
        ASSERT_GE(one.size(), 2u) << c.what << ": the keys make no save";
        for (const Start st : {Start::NoFile, Start::OldFile, Start::Append}) {
            if (st == Start::Append && c.again.empty()) continue;
            SCOPED_TRACE(std::string(c.what) + ", " + name_of(st));
            TempDir dir;
            std::string before;
            rlim_t limit = one.size() / 2;
            if (st == Start::OldFile) put(dir.path() / c.file, before = OLD);
            if (st == Start::Append) {
                ASSERT_GT(two.size(), one.size());
                before = one;
                limit = one.size() + (two.size() - one.size()) / 2;
            }
            write_keys(dir.path(), (st == Start::Append    ? twice
                                    : st == Start::OldFile ? c.road + c.first_save(true)
                                                           : once) +
                                       " Snap");
            SnapText screen(dir.path() / "snaps", 1);
            ASSERT_TRUE(screen.made());
            ProgramRun run(dir.path(), limit);
            const std::string shown = screen.read(run);
            EXPECT_TRUE(shows_failure(shown)) << "no failure shown\n" << shown << run.output();
            EXPECT_TRUE(run.ended_well()) << run.output();

            std::set<std::string> names{"keys", "out", "snaps"};
            if (st != Start::NoFile) names.insert(c.file);
            EXPECT_EQ(names_in(dir.path()), names);
            if (st != Start::NoFile) {
                EXPECT_EQ(slurp(dir.path() / c.file), before);
            }
        }
    }
}

namespace {

// A small tmpfs of the test's own on a folder, gone with it.
class SmallDisk {
  public:
    explicit SmallDisk(const fs::path& at) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::getuid() == 0 &&
                   ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const fs::path& path() const { return at_; }

    // Everything on it removed, the room given back.
    void clear() const {
        for (const auto& e : fs::directory_iterator(at_)) fs::remove_all(e.path());
    }

    // Fills what room is left with one file; true once a write found the
    // disk full.
    bool fill() const {
        const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) return false;
        const std::string block(65536, 'x');
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n > 0) continue;
            full = n < 0 && errno == ENOSPC;
            break;
        }
        ::close(fd);
        return full;
    }

  private:
    fs::path at_;
    bool mounted_ = false;
};

}  // namespace

// A real full disk: the save over an old file, and an append after a first
// save that found room, the disk filled in between. An append needs room
// for a whole copy of the file, even where its records would have fitted
// into the file's last page.
TEST(FullDisk, FullTmpfs) {
    ASSERT_TRUE(fs::exists(PROGRAM)) << PROGRAM << " is not built";
    TempDir top;
    SmallDisk disk(top.path() / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs may be mounted here";
    const fs::path& dir = disk.path();
    for (const SaveCase& c : save_cases()) {
        const std::string once = c.road + c.save, twice = once + " Snap " + c.again;
        const std::string one = file_of_whole_run(c, once);
        ASSERT_GE(one.size(), 2u) << c.what << ": the keys make no save";
        {
            SCOPED_TRACE(std::string(c.what) + ", old file replaced");
            disk.clear();
            put(dir / c.file, OLD);
            write_keys(dir, c.road + c.first_save(true) + " Snap");
            SnapText screen(dir / "snaps", 1);
            ASSERT_TRUE(screen.made());
            ASSERT_TRUE(disk.fill());
            ProgramRun run(dir);
            const std::string shown = screen.read(run);
            EXPECT_TRUE(shows_failure(shown)) << "no failure shown\n" << shown << run.output();
            EXPECT_TRUE(run.ended_well()) << run.output();
            EXPECT_EQ(names_in(dir),
                      (std::set<std::string>{"keys", "out", "snaps", "filler", c.file}));
            EXPECT_EQ(slurp(dir / c.file), OLD);
        }
        if (c.again.empty()) continue;
        SCOPED_TRACE(std::string(c.what) + ", append");
        const std::string two = file_of_whole_run(c, once + " " + c.again);
        ASSERT_GT(two.size(), one.size());
        disk.clear();
        write_keys(dir, twice + " Snap");
        SnapText first(dir / "snaps", 1), second(dir / "snaps", 2);
        ASSERT_TRUE(first.made() && second.made());
        ProgramRun run(dir);
        ASSERT_TRUE(first.picture.reached(run)) << run.output();
        EXPECT_EQ(slurp(dir / c.file), one);
        ASSERT_TRUE(disk.fill());
        first.picture.release();
        ASSERT_TRUE(first.text.reached(run)) << run.output();
        EXPECT_FALSE(shows_failure(first.text.release()));
        const std::string shown = second.read(run);
        EXPECT_TRUE(shows_failure(shown)) << "no failure shown\n" << shown << run.output();
        EXPECT_TRUE(run.ended_well()) << run.output();
        EXPECT_EQ(names_in(dir), (std::set<std::string>{"keys", "out", "snaps", "filler", c.file}));
        EXPECT_EQ(slurp(dir / c.file), one);
    }
}
