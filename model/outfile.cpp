/*
 * Keeps the output file and its name in step around each save, which queues all records and then
 * flushes them once.
 */
#include "model/outfile.hpp"

namespace dplane {

void match_output_to_name(State& s) {
    if (!s.FILES.out.is_open() || s.MAIN.FNAME.is_blank()) close_output(s);
}

SaveResult save_output(State& s, const std::vector<std::string>& records) {
    match_output_to_name(s);
    RecordWriter& out = s.FILES.out;
    if (!out.is_open()) return SaveResult::NoFile;
    for (const std::string& rec : records) out.write(rec);
    if (out.flush()) return SaveResult::Saved;
    // A failed append leaves the file open, so its name stays.
    if (!out.is_open()) s.MAIN.FNAME.blank();
    return SaveResult::Failed;
}

void close_output(State& s) {
    s.FILES.out.close();
    s.MAIN.FNAME.blank();
}

}  // namespace dplane
