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

    // A whole argument as a plain decimal number (for commands' own arguments): "-2.5" yes;
    // "1e3", "0x10", "inf" and "nan" no.
    static bool ParseFloat(const std::string& text, float& out);
    static bool IsPlainDecimal(const std::string& text);
    // Whether the keyboard knows the name ("w", "space", "left shift", ...).
    static bool IsKeyName(const std::string& name);

    // Reads a script file: refused, with the line named, when the path is not a regular file,
    // a line is over-long, a wait is not a plain decimal number or longer
    // than runLimitSeconds, or there is no command at all.
    bool Load(const std::string& path, std::string& error);
    // The checks of Load on a script's text; error names the line.
    bool Check(const std::string& text, std::string& error) const;
    // Takes the text as it is (tests and tools that build scripts).
    void LoadText(const std::string& text);
    void RegisterCommand(const std::string& verb, Command command);

    // Executes commands until one waits. Call once before each frame.
    void Step();
    bool finished() const { return finished_; }
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }
    bool active() const { return !lines_.empty(); }
    // Fails the run for a command that had already returned: a screenshot that could not be
    // written, say. Names the line of the last command executed.
    void FailLastCommand(const std::string& message);

    // The longest wait a script may ask for: the run's --seconds (or --frames) when given,
    // else MAX_RUN_SECONDS (a little under twelve days: a long idle, never a typo's eternity).
    float runLimitSeconds = MAX_RUN_SECONDS;
    static constexpr float MAX_RUN_SECONDS = 1.0e6f;
    static constexpr size_t MAX_LINE_LENGTH = 1000;
    static constexpr size_t MAX_SCRIPT_BYTES = 1024 * 1024;
    // Seconds a retried command may keep retrying before the run fails.
    float retryPatience = 10.0f;

  private:
    Result Execute(const std::string& line);
    void Fail(const std::string& message);
    void FailLine(size_t index, const std::string& message);
    bool CheckWait(const std::string& text, float& seconds, std::string& error) const;

    Engine& engine_;
    std::map<std::string, Command> commands_;
    std::vector<std::pair<int, std::string>> lines_;  // line number, text
    size_t next_ = 0;
    size_t last_ = 0;  // index of the last command executed
    double resumeAt_ = 0.0;
    int framesToWait_ = 0;
    double retryStarted_ = -1.0;
    bool finished_ = false;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace eng
