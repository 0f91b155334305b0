#pragma once
// The saves of the screens: the name asked for when no output file is open,
// the working box, the records written as one save, and the box that says
// a save failed.
#include <functional>
#include <string>
#include <vector>

#include "model/outfile.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

// One save of the records that make_records gives (UTF-8). Without an open
// output file the file-name dialog asks for one first; cancelled, nothing is
// written (NoFile). The working box is shown in the colours work while the
// records are made and written; a failure shows the kit's write_error_box.
SaveResult save_records(platform::Display& d, State& s, const DLGCOL_t& work,
                        const std::function<std::vector<std::string>()>& make_records);

}  // namespace dplane::ui
