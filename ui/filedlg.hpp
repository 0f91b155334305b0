#pragma once
// The file-name dialog: asks for a name and opens the file as the program's
// single input file or single output file.
#include <filesystem>

#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

// Which of the two files the dialog opens.
enum class FileKind {
    Read,   // s.FILES.in, an existing file
    Write,  // s.FILES.out, created or replaced by its first save
};

// Boxes are 52 columns wide at FILEFL's row and column, in the shared DLGCOL
// menu colours. The kind is kept in FILEFL (1 read, 0 write).
//
// NAME not starting with two blanks: nothing is asked or opened. Otherwise,
// on return either NAME holds the name typed and the file is open, or NAME
// is blank and nothing was opened (cancelled). Either way the box is erased,
// so that a message of the caller's stands alone. An output file is only
// named: nothing on disk changes before the caller's save (model/outfile.hpp).
// Alt+X ends the program.
void FILEDLG(platform::Display& d, State& s, FixedText<80>& NAME, FileKind kind);

// What the dialog learns of a name before it opens it.
enum class NameKind {
    Missing,   // no such file (a missing folder on the way included)
    File,      // an existing file that can be opened
    Unusable,  // a folder, a device or pipe, or a name the system refuses
};
NameKind classify_name(const std::filesystem::path& p);

}  // namespace dplane::ui
