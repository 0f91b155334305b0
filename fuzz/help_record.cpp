// The help file's records: the first four bytes give the topic (little
// endian), the rest is the file. A record is read whole, from its place in
// the file, or not at all.
#include <sstream>
#include <string>

#include "fuzz/check.hpp"
#include "ui/helpview.hpp"

using namespace dplane;
using dplane::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    uint32_t bits = 0;
    std::size_t k = 0;
    for (; k < 4 && k < size; ++k) bits |= static_cast<uint32_t>(data[k]) << (8 * k);
    const auto topic = static_cast<int32_t>(bits);
    const std::string file(dplane::fuzz::bytes_of(data + k, size - k));
    std::istringstream in(file);
    std::string rec = "left over";
    if (ui::read_help_record(in, topic, rec)) {
        require(topic >= 1 && rec.size() == static_cast<std::size_t>(ui::HELP_RECORD));
        const auto at = static_cast<std::size_t>(topic - 1) * ui::HELP_RECORD;
        require(at + rec.size() <= file.size() && file.compare(at, rec.size(), rec) == 0);
    } else {
        require(rec.empty());
        require(topic < 1 || static_cast<uint64_t>(topic) * ui::HELP_RECORD >
                                 static_cast<uint64_t>(file.size()));
    }
    return 0;
}
