#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {

// Runs an automation script, one command per line, before each frame. Blank lines and lines
// starting with '#' are skipped. Built-in commands: wait SECONDS, key down|up NAME,
// touch down|move|up ID X Y, mouse down|up BUTTON, mouse move X Y, expect-scene NAME, quit.
// Other modules add their own (click, press, release, screenshot, ...).
class Automation : public EngineModule {
  public:
    struct Result {
        bool ok = true;
        std::string error;
        // Seconds of unscaled time to pause the script after this command.
        float waitSeconds = 0.0f;
        // Frames to pause after this command (a click needs one frame between press and release).
        int waitFrames = 0;
        // Retry the same command next frame (waiting for something to appear); the run fails
        // when the command's patience (seconds) runs out.
        bool retry = false;
    };
    // args: the words after the verb; rest: the text after the verb, trimmed (names with blanks).
    using Command = std::function<Result(const std::vector<std::string>& args, const std::string& rest)>;

    explicit Automation(Engine& engine);

    // A whole argument as a finite number (for commands' own arguments).
    static bool ParseFloat(const std::string& text, float& out);

    bool Load(const std::string& path, std::string& error);
    void LoadText(const std::string& text);
    void RegisterCommand(const std::string& verb, Command command);

    // Executes commands until one waits. Call once before each frame.
    void Step();
    bool finished() const { return finished_; }
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }
    bool active() const { return !lines_.empty(); }

    // Seconds a retried command may keep retrying before the run fails.
    float retryPatience = 10.0f;

  private:
    Result Execute(const std::string& line);
    void Fail(const std::string& message);

    Engine& engine_;
    std::map<std::string, Command> commands_;
    std::vector<std::pair<int, std::string>> lines_;  // line number, text
    size_t next_ = 0;
    double resumeAt_ = 0.0;
    int framesToWait_ = 0;
    double retryStarted_ = -1.0;
    bool finished_ = false;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace eng
