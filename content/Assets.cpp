/*
 * Joins relative names to one assets root and loads whole JSON documents through DataFile, which
 * does the checking and error reporting.
 */
#include "content/Assets.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "content/DataFile.h"

namespace content {

std::string AssetsDir() {
    // Set but empty counts as unset.
    if (const char* env = std::getenv("SIDESLIP_ASSETS"); env && *env) return env;
    return SIDESLIP_ASSETS_DIR;
}

std::string AssetPath(const std::string& relative) {
    return AssetsDir() + "/" + relative;
}

nlohmann::json LoadJson(const std::string& relative) {
    const DataFile file = DataFile::Load(relative);
    const DataValue root = file.Root();
    return root.IsObject() ? *root.raw() : nlohmann::json::object();
}

}  // namespace content
