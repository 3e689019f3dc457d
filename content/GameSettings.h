#pragma once
#include <map>
#include <string>
#include <vector>

namespace content {

// The game settings that are not player settings (--config FILE and --set KEY=VALUE), with the
// kind of value each takes.
struct GameSetting {
    enum class Kind { Text, Switch, WholeNumber, WebAddress };
    const char* key;
    Kind kind;
    int min = 0, max = 0;  // WholeNumber only, inclusive
    const char* meaning = "";
};
const std::vector<GameSetting>& GameSettings();

// Checks every setting against the table: a known key with a value of the wrong kind is an
// error (returned, naming the key, the value and what it takes); an unknown key is a warning
// (added to warnings) and is kept, so a newer config file still runs on an older game.
std::string CheckGameSettings(const std::map<std::string, std::string>& settings,
                              std::vector<std::string>& warnings);
// The table as --help shows it.
std::string GameSettingsHelp();

}  // namespace content
