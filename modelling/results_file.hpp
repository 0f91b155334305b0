#pragma once
// The results file that every save of the modelling studies writes to.
#include <functional>
#include <string>
#include <vector>

#include "model/outfile.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane {

// One save of a modelling study. The results file is the program's output
// file, named in s.MAIN.FNAME, the NAME every study is given: the first save
// of a visit asks for the name (the dialog for writing), later saves of any
// study append to the same file without asking. A cancelled dialog writes
// nothing. Once the name is known the working box is shown in the colours
// COLS, the records are made and flushed as one save; a failed write shows
// the write-error box. The file stays open: the title screen closes it.
SaveResult save_results(platform::Display& d, State& s, const DLGCOL_t& COLS,
                        const std::function<std::vector<std::string>()>& make_records);

}  // namespace dplane
