// The include graph and the library graph point down the layers, and the
// core (arithmetic and file records) reaches no display code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path ROOT = DPLANE_SOURCE_DIR;

// Folders by layer, lowest first; a file may include its own layer and those
// below. The drivers sit on the display layer beside each other.
const std::map<std::string, int> FOLDER_LAYER = {
    {"model", 0},           {"numeric", 1},      {"platform", 2}, {"platform/term", 3},
    {"platform/window", 3}, {"platform/web", 3}, {"ui", 4},       {"dpart", 5},
    {"modelling", 6},       {"region", 7},       {"app", 8},
};

// Libraries by layer; the core libraries of the modes sit below the display.
const std::map<std::string, int> LIBRARY_LAYER = {
    {"dplane_model", 0},       {"dplane_numeric", 1},
    {"dplane_dpart_core", 2},  {"dplane_modelling_core", 3},
    {"dplane_region_core", 4}, {"dplane_platform", 5},
    {"dplane_web_keys", 6},  // the browser driver's, beside the other drivers
    {"dplane_web", 7},         {"dplane_ui", 6},
    {"dplane_dpart", 7},       {"dplane_modelling", 8},
    {"dplane_region", 9},      {"dplane_app", 10},
};

// Headers of the display libraries, which the core must never see.
const std::vector<std::string> DISPLAY_HEADERS = {"SDL",   "ft2build", "freetype", "png.h",
                                                  "chafa", "term.h",   "curses",   "X11"};

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string folder_of(const std::string& rel) {
    const auto slash = rel.rfind('/');
    return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

std::string stem(const std::string& rel) {
    return rel.substr(0, rel.rfind('.'));
}

struct Source {
    std::string rel;  // path from the root
    std::vector<std::string> quoted, angled;
};

std::vector<Source> sources() {
    std::vector<Source> out;
    const std::regex inc(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const auto& [folder, layer] : FOLDER_LAYER) {
        (void)layer;
        for (const auto& e : fs::directory_iterator(ROOT / folder)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".hpp") continue;
            Source s{folder + "/" + e.path().filename().string(), {}, {}};
            std::istringstream text(read(e.path()));
            std::smatch m;
            for (std::string line; std::getline(text, line);)
                if (std::regex_search(line, m, inc))
                    (m[1] == "\"" ? s.quoted : s.angled).push_back(m[2]);
            out.push_back(std::move(s));
        }
    }
    return out;
}

// The sources a folder's CMakeLists names as its core: set(NAME_CORE a.cpp ...).
std::set<std::string> core_stems() {
    std::set<std::string> core;
    for (const std::string folder : {"dpart", "region", "modelling"}) {
        const std::string text = read(ROOT / folder / "CMakeLists.txt");
        const std::regex set_core(R"(set\(\s*[A-Z]+_CORE([^)]*)\))");
        std::smatch m;
        EXPECT_TRUE(std::regex_search(text, m, set_core)) << folder << " names no core sources";
        std::istringstream files(m[1].str());
        for (std::string f; files >> f;) core.insert(folder + "/" + stem(f));
    }
    return core;
}

bool is_core(const std::string& rel, const std::set<std::string>& core) {
    const std::string f = folder_of(rel);
    return f == "model" || f == "numeric" || core.count(stem(rel)) > 0;
}

}  // namespace

TEST(Layers, EveryIncludePointsDown) {
    for (const Source& s : sources()) {
        const int own = FOLDER_LAYER.at(folder_of(s.rel));
        for (const std::string& inc : s.quoted) {
            const auto it = FOLDER_LAYER.find(folder_of(inc));
            ASSERT_NE(it, FOLDER_LAYER.end()) << s.rel << " includes " << inc;
            EXPECT_LE(it->second, own) << s.rel << " includes " << inc << " from a layer above";
        }
    }
}

TEST(Layers, TheCoreReachesNoDisplayCode) {
    const std::set<std::string> core = core_stems();
    int seen = 0;
    for (const Source& s : sources()) {
        if (!is_core(s.rel, core)) continue;
        ++seen;
        for (const std::string& inc : s.quoted)
            EXPECT_TRUE(is_core(inc, core)) << s.rel << " (core) includes " << inc;
        for (const std::string& inc : s.angled)
            for (const std::string& bad : DISPLAY_HEADERS)
                EXPECT_EQ(inc.find(bad), std::string::npos) << s.rel << " includes <" << inc << ">";
    }
    EXPECT_GE(seen, 10);
}

TEST(Layers, EveryLibraryUsesOnlyLibrariesBelowIt) {
    const std::regex call(R"(dplane_library\(\s*(\w+)([^)]*)\))");
    int seen = 0;
    for (const auto& [folder, layer] : FOLDER_LAYER) {
        (void)layer;
        const std::string text = read(ROOT / folder / "CMakeLists.txt");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call);
             it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            const auto own = LIBRARY_LAYER.find(name);
            ASSERT_NE(own, LIBRARY_LAYER.end()) << name << " has no layer";
            ++seen;
            std::istringstream args((*it)[2].str());
            bool uses = false;
            for (std::string w; args >> w;) {
                if (w == "USES") {
                    uses = true;
                    continue;
                }
                if (!uses || w.rfind("dplane_", 0) != 0) continue;
                const auto used = LIBRARY_LAYER.find(w);
                ASSERT_NE(used, LIBRARY_LAYER.end()) << name << " uses " << w;
                EXPECT_LT(used->second, own->second) << name << " uses " << w;
            }
        }
    }
    EXPECT_EQ(seen, static_cast<int>(LIBRARY_LAYER.size()));
    // Nothing links the rescanned group that hid the cycles.
    EXPECT_EQ(read(ROOT / "CMakeLists.txt").find("RESCAN"), std::string::npos);
}

namespace {

// The library a project header belongs to.
std::string library_of(const std::string& rel, const std::set<std::string>& core) {
    const std::string f = folder_of(rel);
    if (f == "dpart" || f == "modelling" || f == "region")
        return "dplane_" + f + (core.count(stem(rel)) ? "_core" : "");
    if (f == "platform/term") return "dplane_term";
    if (f == "platform/window") return "dplane_window";
    if (f == "platform/web")
        return stem(rel) == "platform/web/keymap" ? "dplane_web_keys" : "dplane_web";
    return "dplane_" + f;
}

// Each library with the project's libraries it uses, from the folders' CMake
// files: the dplane_library() calls and the drivers' own links.
std::map<std::string, std::set<std::string>> library_uses() {
    std::map<std::string, std::set<std::string>> uses;
    const std::regex call(
        R"((?:dplane_library\(|target_link_libraries\()\s*(dplane_\w+)([^)]*)\))");
    for (const auto& [folder, layer] : FOLDER_LAYER) {
        (void)layer;
        const std::string text = read(ROOT / folder / "CMakeLists.txt");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call);
             it != std::sregex_iterator(); ++it) {
            std::istringstream args((*it)[2].str());
            auto& mine = uses[(*it)[1]];
            for (std::string w; args >> w;)
                if (w.rfind("dplane_", 0) == 0) mine.insert(w);
        }
    }
    return uses;
}

std::set<std::string> closure(const std::set<std::string>& named,
                              const std::map<std::string, std::set<std::string>>& uses) {
    std::set<std::string> all;
    std::vector<std::string> todo(named.begin(), named.end());
    while (!todo.empty()) {
        const std::string lib = todo.back();
        todo.pop_back();
        if (!all.insert(lib).second) continue;
        if (const auto it = uses.find(lib); it != uses.end())
            todo.insert(todo.end(), it->second.begin(), it->second.end());
    }
    return all;
}

// The project headers a test file includes, through the tests' own helpers.
std::set<std::string> included_by(const std::string& test) {
    std::set<std::string> found, seen;
    std::vector<fs::path> todo{ROOT / "tests" / (test + ".cpp")};
    const std::regex inc(R"re(^\s*#\s*include\s*"([^"]+)")re");
    while (!todo.empty()) {
        const fs::path p = todo.back();
        todo.pop_back();
        if (!seen.insert(p.string()).second) continue;
        std::istringstream text(read(p));
        std::smatch m;
        for (std::string line; std::getline(text, line);) {
            if (!std::regex_search(line, m, inc)) continue;
            const std::string h = m[1];
            if (fs::exists(ROOT / "tests" / h))
                todo.push_back(ROOT / "tests" / h);
            else if (h.rfind("tests/", 0) == 0)
                todo.push_back(ROOT / h);
            else
                found.insert(h);
        }
    }
    return found;
}

}  // namespace

// The tests' table of links: each line names the libraries whose headers the
// test includes and no other, so that a test of the arithmetic is not linked
// with the screens again, and a test that starts using a library says so.
TEST(Layers, EveryTestLinksWhatItIncludesAndNoMore) {
    const std::set<std::string> core = core_stems();
    const auto uses = library_uses();
    const std::set<std::string> core_libraries = {"dplane_model", "dplane_numeric",
                                                  "dplane_dpart_core", "dplane_modelling_core",
                                                  "dplane_region_core"};
    const std::string text = read(ROOT / "tests" / "CMakeLists.txt");
    const std::regex line(R"(set\(_uses_(\w+_test)\s+([^)]*)\))");
    int named = 0, core_alone = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it) {
        const std::string test = (*it)[1];
        ++named;
        std::set<std::string> links;
        std::istringstream words((*it)[2].str());
        for (std::string w; words >> w;)
            if (w.rfind("dplane_", 0) == 0 && w != "dplane_help" && w != "dplane_test_vterm")
                links.insert(w);
        std::set<std::string> wanted;
        for (const std::string& h : included_by(test)) wanted.insert(library_of(h, core));
        const std::set<std::string> reached = closure(links, uses);
        for (const std::string& lib : wanted)
            EXPECT_TRUE(reached.count(lib))
                << test << " includes from " << lib << " but links it not";
        for (const std::string& lib : links)
            EXPECT_TRUE(wanted.count(lib))
                << test << " links " << lib << " but includes none of it";
        if (!links.empty() &&
            std::includes(core_libraries.begin(), core_libraries.end(), links.begin(), links.end()))
            ++core_alone;
    }
    EXPECT_GE(named, 50);
    EXPECT_GE(core_alone, 18);
}

// The program's own CMake files name no test or benchmark and hold no calls
// deferred to link them: the tests' folder says what each test links.
TEST(Layers, TheProgramsBuildFilesNameNoTest) {
    const std::regex test_name(R"(\b\w+_(test|bench)\b)");
    std::vector<fs::path> files = {ROOT / "CMakeLists.txt"};
    for (const auto& [folder, layer] : FOLDER_LAYER) {
        (void)layer;
        files.push_back(ROOT / folder / "CMakeLists.txt");
    }
    for (const fs::path& f : files) {
        const std::string text = read(f);
        std::smatch m;
        EXPECT_FALSE(std::regex_search(text, m, test_name)) << f << " names " << m[0];
        EXPECT_EQ(text.find("DEFER"), std::string::npos) << f << " defers a call";
    }
}
