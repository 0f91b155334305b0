// Builds the help file: the UTF-8 source of the help screens in, the fixed
// records of code page 866 out. Records follow one another with no line ends,
// as the viewer reads them by number.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/helpsrc.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: dplane_mkhelp SOURCE.txt OUTPUT.hlp\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> records;
    std::string error;
    if (!dplane::ui::compile_help(text.str(), records, error)) {
        std::cerr << argv[1] << ":" << error << "\n";
        return 1;
    }
    // Written beside and renamed, so that a failed build leaves no half file.
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (const auto& r : records) out.write(r.data(), static_cast<std::streamsize>(r.size()));
        out.flush();
        if (!out) {
            std::cerr << tmp << ": cannot be written\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
