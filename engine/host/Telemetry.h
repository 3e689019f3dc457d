#pragma once
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/Engine.h"

namespace eng {

// Writes one JSON object per line, once per second of unscaled game time and at the end, with
// the frame, game time, active scene and time scale; components add their own state through
// providers while they are alive.
class Telemetry : public EngineModule {
  public:
    using Provider = std::function<void(nlohmann::json& line)>;
    explicit Telemetry(Engine& engine) : engine_(engine) {}
    ~Telemetry() override;

    bool Open(const std::string& path, std::string& error);
    bool open() const { return out_.is_open(); }
    // A line could not be written (disk full, device gone): the run must not report success.
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    int AddProvider(Provider provider);
    void RemoveProvider(int id);
    void EndFrame() override;
    // Writes a line now (the host calls this once more at the end of a run).
    void WriteLine();
    float interval = 1.0f;  // seconds of unscaled time between lines

  private:
    Engine& engine_;
    std::ofstream out_;
    std::string path_;
    std::string failure_;
    std::map<int, Provider> providers_;
    int nextId_ = 1;
    double nextAt_ = 0.0;
};

}  // namespace eng
