#pragma once
// Reads a PNG written by the program back into a picture, for comparing
// screenshots with snaps.
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/window/picture.hpp"

namespace dplane::testing_png {

inline bool read_png(const std::filesystem::path& path, platform::window::Picture& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) return false;
    out.width = int(img.width);
    out.height = int(img.height);
    out.rgb.resize(std::size_t(out.width) * out.height);
    for (std::size_t i = 0; i < out.rgb.size(); ++i)
        out.rgb[i] = uint32_t(buf[3 * i]) << 16 | uint32_t(buf[3 * i + 1]) << 8 | buf[3 * i + 2];
    return true;
}

}  // namespace dplane::testing_png
