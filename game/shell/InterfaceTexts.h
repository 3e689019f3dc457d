#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace eng {
class Dropdown;
class Text;
}  // namespace eng

namespace game {

class GameSettings;

// The texts of the garage and the driving scene that the game fixes in code, and the steps
// that put them on the widgets in the player's language ("English" or "Turkish"). Scene
// labels come from two parallel lists set in the scene. Every step tests the language by
// equality, so any other value leaves the widgets as they are.
class InterfaceTexts {
  public:
    static constexpr const char* ENGLISH = "English";
    static constexpr const char* TURKISH = "Turkish";

    // The store's "Language": non-zero is Turkish.
    static std::string LanguageFromStore(int storedLanguage);

    // "Language" group: label k shows english[k] or turkish[k]. Positions beyond the shortest
    // of the three lists are left alone (and reported once).
    static void TranslateLabels(const std::vector<eng::Ref<eng::Text>>& labels,
                                const std::vector<std::string>& english,
                                const std::vector<std::string>& turkish, const std::string& language);

    // "Settings" group: in Turkish the graphics, anti-aliasing, controls and colour-correction
    // lists get their Turkish option texts; in either language their captions are refreshed.
    static void TranslateSettingsLists(GameSettings& settings, const std::string& language);
    // "Wheels" group of the driving scene: the engine sound list and the drive type list.
    static void TranslateWheelLists(eng::Dropdown* engineSounds, eng::Dropdown* driveTypes,
                                    const std::string& language);
    // Part of the "Steering" group: the six steering angle options.
    static void TranslateSteeringList(eng::Dropdown* steeringAngles, const std::string& language);

    // "+ Steering Angle : 150°+" (Turkish "+ Direksiyon Açısı : 150°+"); at least three digits.
    static std::string SteeringAngleLabel(float maxSteeringAngle, const std::string& language);
    // The title of a camera rig by its object name; unknown names come back unchanged.
    static std::string CameraTitle(const std::string& rigName, const std::string& language);
    // The rating of a running drift score; false (label unchanged) for 0, a negative score or a
    // score exactly on a bound.
    static bool DriftRating(float score, const std::string& language, std::string& rating);

    // The fixed Turkish option lists, in option order.
    static const std::vector<std::string>& TurkishGraphics();
    static const std::vector<std::string>& TurkishAntiAliasing();
    static const std::vector<std::string>& TurkishControls();
    static const std::vector<std::string>& TurkishColorCorrection();
    static const std::vector<std::string>& TurkishDriveTypes();
    static const std::vector<std::string>& TurkishSteeringAngles();
    static std::vector<std::string> TurkishEngineSounds();  // "Motor Sesi (0)" .. "Motor Sesi (9)"
};

}  // namespace game
