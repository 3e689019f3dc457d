#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace content {

// The assets folder: $SIDESLIP_ASSETS when set, else the source tree's assets/.
std::string AssetsDir();
std::string AssetPath(const std::string& relative);
// Parses a JSON asset; a missing or malformed file logs an error and yields an empty object.
nlohmann::json LoadJson(const std::string& relative);

}  // namespace content
