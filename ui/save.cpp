/*
 * Keeps a fixed order: output file first, then the working box, then the records, so make_records
 * never runs for a save that has no file.
 */
#include "ui/save.hpp"

#include "ui/filedlg.hpp"
#include "ui/kit.hpp"

namespace dplane::ui {

SaveResult save_records(Display& d, State& s, const DLGCOL_t& work,
                        const std::function<std::vector<std::string>()>& make_records) {
    match_output_to_name(s);
    FILEDLG(d, s, s.MAIN.FNAME, FileKind::Write);
    if (!s.FILES.out.is_open()) return SaveResult::NoFile;
    WORKBOX(d, work);
    const SaveResult r = save_output(s, make_records());
    if (r == SaveResult::Failed) write_error_box(d, s.DLGCOL);
    return r;
}

}  // namespace dplane::ui
