// The key-script parser: any bytes as a script. A script read gives keys of
// the PC keyboard, each from a line the script has, in order; one refused
// gives nothing and says on which line it stopped.
#include <algorithm>
#include <string>

#include "fuzz/check.hpp"
#include "platform/headless.hpp"

using namespace dplane;
using dplane::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text = dplane::fuzz::bytes_of(data, size);
    const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
    platform::KeyScript script{{platform::ScriptItem::Kind::Snap, {}, 99}};
    std::string error = "left over";
    if (platform::parse_key_script(text, script, error)) {
        require(error.empty());
        int last = 1;
        for (const platform::ScriptItem& item : script) {
            require(item.line >= last && item.line <= lines);
            last = item.line;
            if (item.kind == platform::ScriptItem::Kind::Key)
                require(item.key.scan >= 0 && item.key.scan <= 255 && item.key.ascii >= 0 &&
                        item.key.ascii <= 255);
        }
    } else {
        require(script.empty() && error.starts_with("line "));
    }
    return 0;
}
