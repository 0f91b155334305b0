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

// A macro that must be defined when this file is compiled. The folder names in the layer table are
// joined onto it, so they have to match the tree below it.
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

// A file that can't be opened gives an empty string, not an error, so the callers have to notice
// that nothing was found in it.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps nested folders whole: "platform/term/x.hpp" gives "platform/term", not "platform". A bare
// file name gives an empty string, which has no entry in the layer table.
std::string folder_of(const std::string& rel) {
    const auto slash = rel.rfind('/');
    return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

// A source and its header share a stem, so naming a.cpp as core makes a.hpp core too.
std::string stem(const std::string& rel) {
    return rel.substr(0, rel.rfind('.'));
}

struct Source {
    std::string rel;  // path from the root
    // Quoted paths are checked against the layers and the core; angled ones only against the
    // display headers.
    std::vector<std::string> quoted, angled;
};

std::vector<Source> sources() {
    std::vector<Source> out;
    // Group 1 is the opening delimiter, which decides the list, and group 2 the path. An include
    // behind // doesn't match, since only blanks may stand before the #.
    const std::regex inc(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const auto& [folder, layer] : FOLDER_LAYER) {
        (void)layer;
        // Not recursive, so platform/term is read through its own table entry and not a second
        // time through platform. A folder that doesn't exist throws.
        for (const auto& e : fs::directory_iterator(ROOT / folder)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".hpp") continue;
            Source s{folder + "/" + e.path().filename().string(), {}, {}};
            std::istringstream text(read(e.path()));
            std::smatch m;
            // The match points into line, so its path has to be copied out before the next line is
            // read.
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
        // The class [^)] also takes line breaks, so the list may span lines; it ends at the first
        // closing parenthesis. Only the first such set in the file is used.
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
            // The path is taken as written, so a quoted include has to name its folder from the
            // root, even for a neighbour in the same folder.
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
        // Checking direct includes is enough: a core file included here is itself scanned in its
        // turn, so a longer chain breaks at its first step out of the core.
        for (const std::string& inc : s.quoted)
            EXPECT_TRUE(is_core(inc, core)) << s.rel << " (core) includes " << inc;
        for (const std::string& inc : s.angled)
            for (const std::string& bad : DISPLAY_HEADERS)
                EXPECT_EQ(inc.find(bad), std::string::npos) << s.rel << " includes <" << inc << ">";
    }
    // Without a floor on the count, a scan that found no core files would pass.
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
            // Words before USES are not dependencies, and words after it count only with the
            // dplane_ prefix. With "dplane_ui kit.cpp USES dplane_platform" the check is 5 < 6.
            bool uses = false;
            for (std::string w; args >> w;) {
                if (w == "USES") {
                    uses = true;
                    continue;
                }
                if (!uses || w.rfind("dplane_", 0) != 0) continue;
                const auto used = LIBRARY_LAYER.find(w);
                ASSERT_NE(used, LIBRARY_LAYER.end()) << name << " uses " << w;
                // Strict, unlike the folder check: two libraries on the same layer may not use
                // each other, which also rules out cycles.
                EXPECT_LT(used->second, own->second) << name << " uses " << w;
            }
        }
    }
    // Catches a table entry whose library is no longer declared, and a CMakeLists.txt that was
    // read as empty.
    EXPECT_EQ(seen, static_cast<int>(LIBRARY_LAYER.size()));
    // Nothing links the rescanned group that hid the cycles.
    EXPECT_EQ(read(ROOT / "CMakeLists.txt").find("RESCAN"), std::string::npos);
}
