/*
 * Writes the state of the run as lines of JSON, on a schedule kept in unscaled time. EndFrame
 * decides when a line is due and WriteLine builds it, letting the providers add to it; both do
 * nothing while no file is open.
 */
#include "engine/host/Telemetry.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace eng {

Telemetry::~Telemetry() {
    if (out_.is_open()) out_.flush();
}

bool Telemetry::Open(const std::string& path, std::string& error) {
    path_ = path;
    failure_.clear();
    out_.open(path, std::ios::out | std::ios::trunc);
    if (!out_) {
        error = "cannot write telemetry file " + path;
        return false;
    }
    nextAt_ = engine_.time.unscaledTime;
    return true;
}

int Telemetry::AddProvider(Provider provider) {
    int id = nextId_++;
    providers_[id] = std::move(provider);
    return id;
}

void Telemetry::RemoveProvider(int id) {
    providers_.erase(id);
}

void Telemetry::EndFrame() {
    if (!out_.is_open()) return;
    if (engine_.time.unscaledTime + 1e-9 >= nextAt_) {
        WriteLine();
        nextAt_ += interval;
        // After a long frame the missed lines are skipped, not written in a burst: due at 3,
        // reached at 7.5 with interval 1, the next is due at 8.5.
        if (nextAt_ < engine_.time.unscaledTime) nextAt_ = engine_.time.unscaledTime + interval;
    }
}

void Telemetry::WriteLine() {
    if (!out_.is_open()) return;
    nlohmann::json j;
    j["frame"] = engine_.time.frameCount;
    j["time"] = engine_.time.time;
    j["unscaledTime"] = engine_.time.unscaledTime;
    j["scene"] = engine_.scenes().activeSceneName();
    j["timeScale"] = engine_.time.timeScale;
    j["timeHeld"] = engine_.time.hold;
    // Copy: a provider may remove itself while writing.
    auto copy = providers_;
    for (auto& [id, p] : copy) p(j);
    out_ << j.dump() << '\n';
    out_.flush();
    if (!out_) {
        failure_ = "cannot write telemetry file " + path_ + " (the disk may be full)";
        Log::Error(failure_);
        // With the file closed, later calls return early, so the error is logged once while
        // failure_ keeps the reason.
        out_.close();
    }
}

}  // namespace eng
