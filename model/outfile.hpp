#pragma once
// The program's one output file and its name, kept in step: a non-blank
// MAIN.FNAME is an open FILES.out, a blank one none. The file-name dialog
// opens it; every save and every close goes through here.
#include <string>
#include <vector>

#include "model/state.hpp"

namespace dplane {

enum class SaveResult {
    Saved,
    Failed,  // nothing of this save is in the file, which is as it was before
    NoFile,  // no output file open, nothing written
};

// Blanks a name that has no open file behind it (closed elsewhere) and closes
// a file whose name was blanked, so that the next save asks for a name.
void match_output_to_name(State& s);

// One save: the records, in UTF-8, to the open output file. The first save
// of a file creates or replaces it whole; later saves append. A first save
// that fails leaves the disk as it was, closes the file and blanks the name.
SaveResult save_output(State& s, const std::vector<std::string>& records);

// Closes the output file and blanks its name.
void close_output(State& s);

}  // namespace dplane
