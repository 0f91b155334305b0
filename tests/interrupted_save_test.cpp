// A save killed at any of its stages leaves the old file or the new one,
// whole, and at most its own temporary file, which the next save of that
// file removes. Each case runs the save in a child that kills itself with
// SIGKILL as the stage is reached, so that nothing of ours cleans up after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "model/records.hpp"

using namespace dplane;
namespace fs = std::filesystem;

namespace {

enum class Start { NoFile, OldFile, Append };
enum class Temp { Unnamed, Named };

constexpr SaveStep STEPS[] = {SaveStep::Cleared, SaveStep::Created, SaveStep::Written,
                              SaveStep::Synced,  SaveStep::Named,   SaveStep::Renamed,
                              SaveStep::Done};

const std::string OLD = "an older file\r\n";
const std::string FIRST = "first\r\n";
const std::string SECOND = "second\r\n";
constexpr const char* FILE_NAME = "res.txt";
// Names a user may have beside the file; none of them is a leftover of ours.
const std::set<std::string> DECOYS{"res.txt.backup", "res.txt.ABCDEF", "res.txt.ABCDE.dplane-tmp",
                                   "other.txt.AbC123.dplane-tmp", "res.txt.AbC12!.dplane-tmp"};

class Folder {
  public:
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "dplane-save-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
        for (const auto& n : DECOYS) put(n, "mine\n");
    }
    ~Folder() { fs::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    fs::path file() const { return path_ / FILE_NAME; }
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string contents() const {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The names the saves added beside the user's.
    std::set<std::string> added() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(path_)) {
            const std::string n = e.path().filename().string();
            if (!DECOYS.count(n)) names.insert(n);
        }
        return names;
    }

  private:
    fs::path path_;
};

// Runs the first save, and for Append a second one, in a child; the last
// save is killed as it reaches `stop`. True when the child was killed.
bool killed_save(const Folder& f, Start st, Temp t, SaveStep stop) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        RecordWriter w;
        if (!w.open(f.file().string())) ::_exit(2);
        auto kill_at = [&](SaveStep s) {
            if (s == stop) ::raise(SIGKILL);
        };
        SaveTestHooks hooks{nullptr, t == Temp::Named};
        if (st == Start::Append) {
            w.set_test_hooks(hooks);
            w.write("first");
            if (!w.flush()) ::_exit(3);
        }
        hooks.at_step = kill_at;
        w.set_test_hooks(hooks);
        w.write(st == Start::Append ? "second" : "first");
        (void)w.flush();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

const char* name_of(Start st) {
    return st == Start::NoFile ? "no file" : st == Start::OldFile ? "an old file" : "append";
}

}  // namespace

TEST(InterruptedSave, LeavesOneWholeFileAndAtMostItsOwnTemporary) {
    for (const Start st : {Start::NoFile, Start::OldFile, Start::Append}) {
        for (const Temp t : {Temp::Unnamed, Temp::Named}) {
            for (const SaveStep stop : STEPS) {
                SCOPED_TRACE(std::string(name_of(st)) +
                             (t == Temp::Named ? ", named" : ", unnamed") + ", stage " +
                             std::to_string(static_cast<int>(stop)));
                Folder f;
                if (st == Start::OldFile) f.put(FILE_NAME, OLD);
                ASSERT_TRUE(killed_save(f, st, t, stop)) << "the save ended before the stage";

                const std::string before = st == Start::OldFile  ? OLD
                                           : st == Start::Append ? FIRST
                                                                 : "";
                const std::string after = st == Start::Append ? FIRST + SECOND : FIRST;
                const bool placed = stop >= SaveStep::Renamed;
                const std::string got = fs::exists(f.file()) ? f.contents() : "";
                if (placed)
                    EXPECT_EQ(got, after);
                else if (stop < SaveStep::Named)
                    EXPECT_EQ(got, before);
                else
                    EXPECT_TRUE(got == before || got == after) << got;

                std::set<std::string> added = f.added();
                added.erase(FILE_NAME);
                EXPECT_LE(added.size(), 1u);
                for (const auto& n : added) {
                    EXPECT_EQ(n.rfind(std::string(FILE_NAME) + ".", 0), 0u) << n;
                    EXPECT_TRUE(n.ends_with(TEMP_SUFFIX)) << n;
                }
                // An unnamed temporary has no name to leave until the
                // rename's own, a moment before it.
                if (t == Temp::Unnamed && stop < SaveStep::Named) {
                    EXPECT_TRUE(added.empty());
                }

                // The next save of the file takes the leftover away, and
                // nothing that is not ours.
                RecordWriter next;
                ASSERT_TRUE(next.open(f.file().string()));
                next.write("next");
                ASSERT_TRUE(next.flush());
                next.close();
                EXPECT_EQ(f.added(), std::set<std::string>{FILE_NAME});
                EXPECT_EQ(f.contents(), "next\r\n");
                for (const auto& n : DECOYS) EXPECT_TRUE(fs::exists(f.file().parent_path() / n));
            }
        }
    }
}

// Leftovers of many killed saves, one after another: never more than one.
TEST(InterruptedSave, KilledSavesInARowLeaveOneTemporary) {
    Folder f;
    f.put(FILE_NAME, OLD);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(killed_save(f, Start::OldFile, Temp::Named, SaveStep::Synced));
        std::set<std::string> added = f.added();
        added.erase(FILE_NAME);
        EXPECT_EQ(added.size(), 1u) << i;
        EXPECT_EQ(f.contents(), OLD);
    }
}
