#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// Writes RGBA8 pixels (rows top to bottom) as a PNG file, creating missing folders; false (with
// a log line) on failure.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height);
// Reads a PNG file into RGBA8 pixels (rows top to bottom); false when it cannot.
bool ReadPng(const std::string& path, std::vector<std::uint8_t>& rgba, int& width, int& height);

}  // namespace eng
