/*
 * Takes requests for pictures of the 3D view, keeps them pending until the renderer hands over
 * pixels, and writes them as PNG files. A request ends in Finish, either at once when it cannot be
 * served or later through Deliver or FailPending, and its result is then looked up by id with
 * Find. It also works out the user's pictures folder.
 */
#include "engine/render/ScreenCapture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/render/Png.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    // Unset, empty and relative values all come back as an empty string, so callers have one case
    // to check.
    if (!v || !*v || !fs::path(v).is_absolute()) return {};
    return v;
}

// XDG_PICTURES_DIR="$HOME/Pictures" or XDG_PICTURES_DIR="/abs/path", one per line; '#' starts
// a comment line. Anything else is not a folder we may use.
std::string FromUserDirs(const fs::path& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    std::string found;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        // $HOME must be a whole path component: "$HOME/Shots" with home /home/u becomes
        // /home/u/Shots, while "$HOMEX/Shots" is left alone and then dropped as not absolute.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        }
        if (!fs::path(value).is_absolute()) continue;
        found = value;  // the last valid line counts, as the file's readers do
    }
    return found;
}

}  // namespace

// Tries the environment variable, then the user-dirs file, then Pictures under the home folder.
// Returns empty when no step gives a folder.
std::string ScreenCapture::UserPicturesFolder() {
    if (std::string env = AbsoluteEnv("XDG_PICTURES_DIR"); !env.empty()) return env;
    const std::string home = AbsoluteEnv("HOME");
    fs::path config = AbsoluteEnv("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = fs::path(home) / ".config";
    if (!config.empty()) {
        if (std::string dir = FromUserDirs(config / "user-dirs.dirs", home); !dir.empty()) return dir;
    }
    if (home.empty()) return {};
    return (fs::path(home) / "Pictures").string();
}

int ScreenCapture::RequestSceneCapture(const std::string& path) {
    const Request request{nextId_++, path};
    if (nextId_ <= 0) nextId_ = 1;
    if (path.empty()) {
        Finish(request, false, "no file name for the picture");
    } else if (engine_.application.headless) {
        Finish(request, false, "a run without a window draws no picture");
    } else {
        pending_.push_back(request);
    }
    return request.id;
}

// Null means the request is still pending, the id is unknown, or its result was pushed out by
// newer ones. Don't keep the pointer, as a later Finish may drop the entry.
const ScreenCapture::Result* ScreenCapture::Find(int id) const {
    for (const Result& r : results_) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

void ScreenCapture::Finish(const Request& request, bool ok, const std::string& error) {
    results_.push_back({request.id, ok, request.path, error});
    while (results_.size() > MAX_RESULTS) results_.pop_front();
    if (ok) {
        Log::Info("Picture written: " + request.path);
    } else {
        Log::Error("Picture not written: " + error);
    }
}

void ScreenCapture::Deliver(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<Request> requests;
    // Taking the list first empties it, so each request is finished once and one picture serves
    // all that were waiting.
    requests.swap(pending_);
    for (const Request& r : requests) {
        const fs::path folder = fs::path(r.path).parent_path();
        std::error_code ec;
        // A folder that already exists is not an error; ec is set only when creation really fails.
        if (!folder.empty()) fs::create_directories(folder, ec);
        if (ec) {
            Finish(r, false, "cannot create the folder " + folder.string() + ": " + ec.message());
        } else if (!WritePng(r.path, rgba, width, height)) {
            Finish(r, false, "cannot write " + r.path);
        } else {
            Finish(r, true, {});
        }
    }
}

void ScreenCapture::FailPending(const std::string& reason) {
    std::vector<Request> requests;
    requests.swap(pending_);
    for (const Request& r : requests) Finish(r, false, reason + " (" + r.path + ")");
}

}  // namespace eng
