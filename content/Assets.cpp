#include "content/Assets.h"

#include <cstdlib>
#include <fstream>

#include "engine/core/Log.h"

namespace content {

std::string AssetsDir() {
    if (const char* env = std::getenv("SIDESLIP_ASSETS"); env && *env) return env;
    return SIDESLIP_ASSETS_DIR;
}

std::string AssetPath(const std::string& relative) {
    return AssetsDir() + "/" + relative;
}

nlohmann::json LoadJson(const std::string& relative) {
    std::string path = AssetPath(relative);
    std::ifstream f(path);
    if (!f) {
        eng::Log::Error("Missing asset " + path);
        return nlohmann::json::object();
    }
    nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
    if (j.is_discarded()) {
        eng::Log::Error("Asset " + path + " is not valid JSON");
        return nlohmann::json::object();
    }
    return j;
}

}  // namespace content
