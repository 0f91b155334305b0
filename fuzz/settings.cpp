// The settings file: any bytes as its text. At most 33 values are taken, the
// dialogs get the menu colours read, and every colour read comes back the
// same from the records a save writes.
#include <memory>
#include <string>

#include "fuzz/check.hpp"
#include "ui/settings.hpp"

using namespace dplane;
using dplane::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The state is large: on the heap, not the fuzzer's stack.
    auto s = std::make_unique<State>();
    const int taken = ui::read_settings_text(dplane::fuzz::bytes_of(data, size), *s);
    require(taken >= 0 && taken <= ui::SETTINGS_VALUES);
    require(s->DLGCOL == s->MAIN.MENUCOL);
    std::string saved;
    for (const std::string& rec : ui::settings_records(s->MAIN.MENUCOL, s->COLORS))
        saved += rec + "\r\n";
    auto back = std::make_unique<State>();
    require(ui::read_settings_text(saved, *back) == ui::SETTINGS_VALUES);
    require(back->MAIN.MENUCOL == s->MAIN.MENUCOL && back->COLORS == s->COLORS);
    return 0;
}
