#pragma once
// A graphics page drawn again as an SVG and a PDF picture of the same size:
// lines as lines, texts as text in the fonts they were drawn in, fills as
// areas and patterns, and what no operation accounts for as pixels.
#include <array>
#include <cstdint>
#include <string>

#include "platform/drawing_record.hpp"

namespace dplane::platform {

struct VectorPage {
    int width = 0, height = 0;
    const uint8_t* pixels = nullptr;  // palette indices
    std::array<uint32_t, 16> rgb{};   // 0xRRGGBB by index, as shown
    const DrawingRecord* record = nullptr;
};

// Writes both files whole or neither (a failure leaves no file behind);
// false with the reason in `why` (Russian, for the screen).
bool write_vector_pictures(const VectorPage& page, const std::string& svg_path,
                           const std::string& pdf_path, std::string& why);

}  // namespace dplane::platform
