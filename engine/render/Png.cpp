/*
 * Converts between 8-bit RGBA pixels in memory and PNG files through libpng. WritePng uses the
 * row-by-row interface, whose errors jump back to a setjmp point, while ReadPng uses the
 * simplified interface, which reports errors by return value. Both expect tightly packed rows and
 * return false on failure, but WritePng also logs the reason.
 */
#include "engine/render/Png.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/core/Log.h"

namespace eng {

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
    // The cast widens the product before it can overflow an int: 30000 x 30000 x 4 is 3.6 billion.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        Log::Error("Screenshot: no image to write to " + path);
        return false;
    }
    std::error_code ec;
    std::filesystem::path p(path);
    // With ec given, a failure here does not throw; the fopen below then fails and reports it.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        Log::Error("Screenshot: cannot open " + path + " for writing");
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        Log::Error("Screenshot: out of memory");
        return false;
    }
    // Later libpng errors land here with a nonzero result. The file is opened before this point,
    // so returning still closes it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        Log::Error("Screenshot: writing " + path + " failed");
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * width * 4]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(const std::string& path, std::vector<std::uint8_t>& rgba, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after the header is read and before the size is computed, so libpng converts grey or
    // palette images to four bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without gaps. On failure rgba has already been resized, but
    // width and height are unchanged.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

}  // namespace eng
