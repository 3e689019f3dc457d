#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace content {

// The assets folder: $SIDESLIP_ASSETS when set, else the source tree's assets/.
std::string AssetsDir();
std::string AssetPath(const std::string& relative);
// Data files are read with DataFile (content/DataFile.h), which checks every value it hands
// out. This older entry parses the whole file only: a missing or malformed file is reported as
// a load error and yields an empty object; what is inside is not checked.
nlohmann::json LoadJson(const std::string& relative);

}  // namespace content
