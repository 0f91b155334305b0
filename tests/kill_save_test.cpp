// A save is on the disk once it returns: the program killed right after it
// keeps every record of the save in the file, the saves before it too, and
// leaves no temporary file. The program runs as a child on a key script and
// is held at the snap that follows the save, where it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <set>
#include <string>

#include "program_run.hpp"

using namespace dplane::testing_program;

namespace {

std::string keys_of(const SaveCase& c, Start st) {
    return c.road + c.first_save(st == Start::OldFile) +
           (st == Start::Append ? " " + c.again : std::string());
}

const std::string OLD = "an older file\r\nof two lines\r\n";

void prepare(const fs::path& dir, const SaveCase& c, Start st) {
    if (st == Start::OldFile) put(dir / c.file, OLD);
}

// The file as a run that ends of itself leaves it.
std::string file_of_whole_run(const SaveCase& c, Start st) {
    TempDir dir;
    prepare(dir.path(), c, st);
    write_keys(dir.path(), keys_of(c, st));
    ProgramRun run(dir.path());
    EXPECT_TRUE(run.ended_well()) << run.output();
    return slurp(dir.path() / c.file);
}

}  // namespace

TEST(KillAfterSave, EverySaveIsWholeOnTheDisk) {
    ASSERT_TRUE(fs::exists(PROGRAM)) << PROGRAM << " is not built";
    int runs = 0;
    for (const SaveCase& c : save_cases()) {
        for (const Start st : {Start::NoFile, Start::OldFile, Start::Append}) {
            if (st == Start::Append && c.again.empty()) continue;
            SCOPED_TRACE(std::string(c.what) + ", " + name_of(st));
            const std::string want = file_of_whole_run(c, st);
            ASSERT_GE(want.size(), 2u) << "the keys make no save";
            EXPECT_EQ(want.substr(want.size() - 2), "\r\n");
            EXPECT_EQ(want.find(OLD), std::string::npos) << "the old file was not replaced";
            if (st == Start::Append) {
                const std::string first = file_of_whole_run(c, Start::NoFile);
                EXPECT_GT(want.size(), first.size()) << "the second save added nothing";
                EXPECT_EQ(want.substr(0, first.size()), first) << "the first save was not kept";
            }

            TempDir dir;
            prepare(dir.path(), c, st);
            // The first snap after the save holds the program; the second
            // holds it, should the first picture fit into the pipe whole.
            write_keys(dir.path(), keys_of(c, st) + " Snap Snap");
            SnapGate after(dir.path() / "snaps", 1), next(dir.path() / "snaps", 2);
            ASSERT_TRUE(after.made() && next.made());
            ProgramRun run(dir.path());
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(after.reached(run)) << "the program did not reach the snap\n"
                                            << run.output();
            ASSERT_EQ(::kill(run.pid(), SIGKILL), 0);
            const int status = run.wait();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            ++runs;

            EXPECT_EQ(slurp(dir.path() / c.file), want);
            const std::set<std::string> names{"keys", "out", "snaps", c.file};
            EXPECT_EQ(names_in(dir.path()), names);
        }
    }
    EXPECT_EQ(runs, 29);
}

// Killed in the middle of a save, by the file-size limit's signal at the
// write that crosses it: the file holds the saves before, byte for byte,
// never a part of this one. Only the save's own temporary file may stay.
TEST(KillInsideSave, NoPartOfTheSaveIsInTheFile) {
    ASSERT_TRUE(fs::exists(PROGRAM)) << PROGRAM << " is not built";
    for (const SaveCase& c : save_cases()) {
        const std::string one = file_of_whole_run(c, Start::NoFile);
        ASSERT_GE(one.size(), 2u) << c.what << ": the keys make no save";
        for (const Start st : {Start::OldFile, Start::Append}) {
            if (st == Start::Append && c.again.empty()) continue;
            SCOPED_TRACE(std::string(c.what) + ", " + name_of(st));
            std::string before = OLD;
            rlim_t limit = one.size() / 2;
            if (st == Start::Append) {
                const std::string two = file_of_whole_run(c, Start::Append);
                ASSERT_GT(two.size(), one.size());
                before = one;
                limit = one.size() + (two.size() - one.size()) / 2;
            }
            TempDir dir;
            prepare(dir.path(), c, st);
            write_keys(dir.path(), keys_of(c, st));
            ProgramRun run(dir.path(), limit, AtLimit::Dies);
            const int status = run.wait();
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
                << "not killed inside the save: " << status << "\n"
                << run.output();

            EXPECT_EQ(slurp(dir.path() / c.file), before);
            for (const std::string& n : names_in(dir.path())) {
                const bool ours = n == "keys" || n == "out" || n == "snaps" || n == c.file ||
                                  n.rfind(std::string(c.file) + ".", 0) == 0;
                EXPECT_TRUE(ours) << n;
            }
        }
    }
}
