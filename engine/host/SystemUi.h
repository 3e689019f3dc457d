#pragma once
#include <functional>
#include <string>

#include "engine/core/Engine.h"

namespace eng {

// The operating system's user-interface calls the game makes: hiding the system bars and
// asking for the OS version. On a desktop the bars are the window frame: immersive mode keeps
// a full-screen window full screen and leaves a desktop window alone; the API level is unknown.
class SystemUi : public EngineModule {
  public:
    explicit SystemUi(Engine& engine) : engine_(engine) {}

    // Layout-stable, layout-hide-navigation, layout-fullscreen, hide-navigation, fullscreen and
    // immersive-sticky together.
    static constexpr int IMMERSIVE_FLAGS = 5894;

    // Applies the visibility flags; false with a reason when the platform refuses.
    bool SetSystemUiVisibility(int flags, std::string& error);
    // "Unknown" where there is no such number (desktops).
    std::string ApiLevel() const;

    // Replaced by a platform port and by tests; by default the desktop behaviour above.
    std::function<bool(int flags, std::string& error)> visibilityHandler;
    std::function<std::string()> apiLevelHandler;
    int lastFlags = 0;

  private:
    Engine& engine_;
};

}  // namespace eng
