#pragma once
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {
class Text;
}

namespace game {

class AdManager;

// The first component of the game's own logic: fixes frame rate, orientation and render
// scale, runs the simulated loading bar, lets the player pick a language, writes the first-run
// defaults into the store exactly once, shows the main menu and hands over to the scene loader.
class StartManager : public eng::Component {
  public:
    eng::Ref<AdManager> adManager;  // the persistent ad manager (tag "AdManager"); may be absent
    eng::Ref<eng::SceneObject> menuPanel;
    eng::Ref<eng::SceneObject> loadingPanel;
    eng::Ref<eng::SceneObject> languagePanel;
    eng::Ref<eng::SceneObject> exitImage;
    eng::Ref<eng::Text> loadingText;
    float screenDPI = 0.0f;
    float targetDPI = 0.0f;
    float lowScreenDPI = 200.0f;   // screens up to 280 DPI
    float midScreenDPI = 300.0f;   // above 280 and up to 350 DPI
    float highScreenDPI = 350.0f;  // above 350 DPI
    float adTimer = 0.0f;          // simulated loading progress, 0..100
    std::string levelName = "Main";
    bool shouldRunLoading = true;
    bool shouldLoadDefaults = false;
    std::vector<eng::Ref<eng::Text>> languageText;
    std::vector<std::string> languageEnglish;
    std::vector<std::string> languageTurkish;
    std::string language;

    // Number of cars whose material defaults the first run writes (indices 0..32).
    static constexpr int CAR_COUNT = 33;
    static constexpr int FIRST_RUN_MONEY = 571;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    void LoadedLanguage(const std::string& chosen);
    void LoadingOpen();
    void LoadingClose();
    void LoadedLevel(const std::string& name);
    void ChangeLevel();
    void ExitGame();

    // Render-scale factor for a screen of the given DPI: the DPI class over the DPI, clamped
    // to 0.2..1; 1 for a DPI that is zero, negative or not a number.
    float DpiScaleFactor(float dpi);

  private:
    void ApplyLanguage(const std::string& which);
    void WriteFirstRunDefaults();
};

}  // namespace game
