/*
 * Hands a study's save on to ui::save_records unchanged, giving the modelling studies one shared
 * entry point.
 */
#include "modelling/results_file.hpp"

#include "ui/save.hpp"

namespace dplane {

SaveResult save_results(platform::Display& d, State& s, const DLGCOL_t& COLS,
                        const std::function<std::vector<std::string>()>& make_records) {
    return ui::save_records(d, s, COLS, make_records);
}

}  // namespace dplane
