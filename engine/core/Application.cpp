#include "engine/core/Application.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

extern char** environ;

namespace eng {
namespace {

// A default route in /proc/net/route means some network is up; that is what the game needs to
// know, and asking costs no traffic.
NetworkReachability SystemReachability() {
    std::ifstream f("/proc/net/route");
    std::string line;
    std::getline(f, line);  // header
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string iface, dest;
        s >> iface >> dest;
        if (dest == "00000000" && iface != "lo") return NetworkReachability::ReachableViaLocalArea;
    }
    return NetworkReachability::NotReachable;
}

// The first executable of that name on $PATH, or "".
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool SystemOpenUrl(const std::string& url) {
    // xdg-open with the address as its single argument: no shell sees it. Everything the
    // children need is made before the fork, which leaves them only execve and _exit to call.
    std::string program = FindProgram("xdg-open");
    if (program.empty()) return false;
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    const pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        // The opener runs as a grandchild: once this middle process is gone it belongs to
        // init, and the game has no child left to reap however long the browser stays open.
        const pid_t opener = fork();
        if (opener == 0) {
            execve(program.c_str(), argv.data(), environ);
            _exit(127);
        }
        _exit(opener < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string Application::Setting(const std::string& key, const std::string& fallback) const {
    auto it = settings.find(key);
    return it == settings.end() ? fallback : it->second;
}

NetworkReachability Application::internetReachability() const {
    return reachabilityCheck ? reachabilityCheck() : SystemReachability();
}

bool Application::OpenURL(const std::string& url) const {
    bool schemeOk = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    bool clean = std::none_of(url.begin(), url.end(), [](char c) { return c < 0x21 || c == 0x7f; });
    if (!schemeOk || !clean) {
        Log::Warning("Refused to open address: " + url);
        return false;
    }
    if (!urlOpener && headless) {
        // Nobody is at the screen of a headless run; the address is what a test wants to see.
        Log::Warning("Headless run: not opening address " + url);
        return false;
    }
    bool ok = urlOpener ? urlOpener(url) : SystemOpenUrl(url);
    if (!ok) Log::Warning("Could not open address: " + url);
    return ok;
}

void Application::ReportLoadError(const std::string& text) {
    // Data read twice (the car catalogue is) reports its fault once.
    if (std::find(loadErrors.begin(), loadErrors.end(), text) != loadErrors.end()) return;
    Log::Error(text);
    if (loadErrors.size() < MAX_LOAD_ERRORS) loadErrors.push_back(text);
}

void Application::Quit(int code) {
    quitRequested = true;
    exitCode = code;
}

double Application::ResidentBytes() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double Application::PeakResidentBytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) * 1024.0;
}

void Screen::SetResolution(int w, int h, bool full) {
    if (w <= 0 || h <= 0) return;
    requestedWidth = w;
    requestedHeight = h;
    fullScreen = full;
    resolutionRequested = true;
}

void QualitySettings::SetQualityLevel(int index) {
    if (index < 0 || index >= static_cast<int>(names.size())) return;
    level = index;
}

}  // namespace eng
