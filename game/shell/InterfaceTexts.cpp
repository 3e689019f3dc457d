/*
 * Picks English or Turkish texts and either puts them on labels and dropdowns or returns them as
 * strings. Dropdown translation goes one way: Turkish texts overwrite the options, and no English
 * option lists are kept here to restore them. The string lookups treat any language other than
 * Turkish as English, whereas TranslateLabels ignores an unknown language. Option texts are
 * matched by position alone, so the order of each Turkish list has to follow the order of its
 * dropdown.
 */
#include "game/shell/InterfaceTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "game/shell/GameSettings.h"

namespace game {

namespace {

// The rig field is the lookup key and is compared exactly; the shown title may differ from it, as
// "Closer Camera" appears as "360 Closer Camera".
struct CameraTitleEntry {
    const char* rig;
    const char* english;
    const char* turkish;
};
constexpr CameraTitleEntry CAMERA_TITLES[] = {
    {"Normal Camera", "Normal Camera", "Standart Kamera"},
    {"Overhead Camera", "Overhead Tilt Camera", "Üstten Eğim Kamerası"},
    {"Drift Camera", "Drift Camera", "Sürüklenme Kamerası"},
    {"Interior Camera", "Interior Camera", "İç Kamera"},
    {"Action Camera", "Action Camera", "Aksiyon Kamerası"},
    {"Cinematic Camera", "Cinematic Camera", "Sinematik Kamera"},
    {"Photo Camera", "Photograph Camera", "Fotoğraf Kamerası"},
    {"Orbit Camera", "360 Orbit Camera", "360 Yörünge Kamerası"},
    {"Closer Camera", "360 Closer Camera", "360 Yakın Çekim Kamerası"},
};

// Exclusive bounds: a score exactly on a bound keeps the previous rating.
struct RatingEntry {
    float above, below;
    const char* english;
    const char* turkish;
};
// Each row starts at the bound where the previous one ends, so above 0 only the bounds themselves
// are unrated. The last row has no finite upper limit.
constexpr RatingEntry DRIFT_RATINGS[] = {
    {0.0f, 1000.0f, "EASY DRIFT!", "KOLAY DRIFT!"},
    {1000.0f, 10000.0f, "GOOD DRIFT!", "GÜZEL DRIFT!"},
    {10000.0f, 20000.0f, "GREAT DRIFT!", "HARİKA DRIFT!"},
    {20000.0f, 30000.0f, "SUPER DRIFT!", "SÜPER DRIFT!"},
    {30000.0f, 40000.0f, "AMAZING DRIFT!", "MUHTEŞEM DRIFT!"},
    {40000.0f, 50000.0f, "INSANE DRIFT!", "İNANILMAZ DRIFT!"},
    {50000.0f, INFINITY, "DRIFT KING!", "DRIFT KRALI!"},
};

bool IsTurkish(const std::string& language) {
    return language == InterfaceTexts::TURKISH;
}
// Lets TranslateLabels reject other languages; without it they would fall into the English branch.
bool IsKnown(const std::string& language) {
    return language == InterfaceTexts::ENGLISH || IsTurkish(language);
}

// In Turkish the listed options take the fixed texts; options beyond the list keep theirs.
void TranslateOptions(eng::Dropdown* list, const std::vector<std::string>& turkish,
                      const std::string& language) {
    if (!list || !IsTurkish(language)) return;
    // Works on a copy of the current options, so entries past the Turkish list survive when the
    // whole list is set again.
    std::vector<std::string> options = list->options();
    // The smaller size protects both lists: 12 options with 10 texts keep their last two, and
    // surplus texts are ignored.
    size_t n = std::min(options.size(), turkish.size());
    for (size_t i = 0; i < n; ++i) options[i] = turkish[i];
    list->SetOptions(std::move(options));
}

void TranslateAndRefresh(eng::Dropdown* list, const std::vector<std::string>& turkish,
                         const std::string& language) {
    // Tested here as well as in TranslateOptions, because the refresh below uses the pointer
    // directly and runs in either language.
    if (!list) return;
    TranslateOptions(list, turkish, language);
    list->RefreshShownValue();
}

// The "000" number format: rounded to a whole number (halves to even), at least three digits.
std::string ThreeDigits(float value) {
    int n = eng::math::RoundToInt(eng::math::Finite(value));
    // Widened before abs, because the lowest int has no positive counterpart of its own type.
    std::string digits = std::to_string(std::abs(static_cast<long long>(n)));
    // Padding comes before the sign, so 45 gives "045" and -5 gives "-005".
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return n < 0 ? "-" + digits : digits;
}

}  // namespace

std::string InterfaceTexts::LanguageFromStore(int storedLanguage) {
    return storedLanguage != 0 ? TURKISH : ENGLISH;
}

void InterfaceTexts::TranslateLabels(const std::vector<eng::Ref<eng::Text>>& labels,
                                     const std::vector<std::string>& english,
                                     const std::vector<std::string>& turkish, const std::string& language) {
    // Returns before the length check, so an unknown language causes no warning either.
    if (!IsKnown(language)) return;
    const std::vector<std::string>& texts = IsTurkish(language) ? turkish : english;
    size_t n = std::min({labels.size(), english.size(), turkish.size()});
    if (labels.size() != english.size() || labels.size() != turkish.size()) {
        eng::Log::Warning("Label lists differ in length; only the first " + std::to_string(n) +
                          " labels are translated");
    }
    for (size_t k = 0; k < n; ++k) {
        // A missing label still uses up its position, which keeps the labels after it paired with
        // their own texts.
        if (eng::Text* t = labels[k].Get()) t->text = texts[k];
    }
}

// Only option texts and captions are dealt with, so the selected indices that GameSettings stores
// keep their meaning in both languages.
void InterfaceTexts::TranslateSettingsLists(GameSettings& settings, const std::string& language) {
    TranslateAndRefresh(settings.graphics.Get(), TurkishGraphics(), language);
    TranslateAndRefresh(settings.antiAliasing.Get(), TurkishAntiAliasing(), language);
    TranslateAndRefresh(settings.controls.Get(), TurkishControls(), language);
    TranslateAndRefresh(settings.colorCorrection.Get(), TurkishColorCorrection(), language);
}

// Goes through TranslateOptions alone, so unlike the settings lists no caption refresh is
// requested here; null lists are accepted.
void InterfaceTexts::TranslateWheelLists(eng::Dropdown* engineSounds, eng::Dropdown* driveTypes,
                                         const std::string& language) {
    TranslateOptions(engineSounds, TurkishEngineSounds(), language);
    TranslateOptions(driveTypes, TurkishDriveTypes(), language);
}

void InterfaceTexts::TranslateSteeringList(eng::Dropdown* steeringAngles, const std::string& language) {
    TranslateOptions(steeringAngles, TurkishSteeringAngles(), language);
}

// For an angle of 45 in English this gives "+ Steering Angle : 045°+".
std::string InterfaceTexts::SteeringAngleLabel(float maxSteeringAngle, const std::string& language) {
    const char* prefix = IsTurkish(language) ? "+ Direksiyon Açısı : " : "+ Steering Angle : ";
    return prefix + ThreeDigits(maxSteeringAngle) + "°+";
}

std::string InterfaceTexts::CameraTitle(const std::string& rigName, const std::string& language) {
    for (const CameraTitleEntry& entry : CAMERA_TITLES) {
        if (rigName == entry.rig) return IsTurkish(language) ? entry.turkish : entry.english;
    }
    return rigName;
}

// Writes rating only on a match. In Turkish 1500 gives "GÜZEL DRIFT!", while 1000 fails the first
// row's upper test and the second row's lower one, so the caller's text stays.
bool InterfaceTexts::DriftRating(float score, const std::string& language, std::string& rating) {
    for (const RatingEntry& entry : DRIFT_RATINGS) {
        if (score > entry.above && score < entry.below) {
            rating = IsTurkish(language) ? entry.turkish : entry.english;
            return true;
        }
    }
    return false;
}

const std::vector<std::string>& InterfaceTexts::TurkishGraphics() {
    static const std::vector<std::string> texts{"DÜŞÜK (60 FPS)", "ORTA (60 FPS)", "YÜKSEK (50 - 60 FPS)"};
    return texts;
}

// Follows the order of AA_SAMPLES in GameSettings.cpp (0, 2, 4, 8), as the option index selects
// the sample count there.
const std::vector<std::string>& InterfaceTexts::TurkishAntiAliasing() {
    static const std::vector<std::string> texts{"0x ÇOKLU ÖRNEKLEME (60 FPS)", "2x ÇOKLU ÖRNEKLEME (60 FPS)",
                                                "4x ÇOKLU ÖRNEKLEME (40 FPS)", "8x ÇOKLU ÖRNEKLEME (30 FPS)"};
    return texts;
}

// Four texts for the stored "Controls" indices 0..3; the first-run index 1 shows "DİREKSİYON".
const std::vector<std::string>& InterfaceTexts::TurkishControls() {
    static const std::vector<std::string> texts{"OKLAR (SAĞ-SOL)", "DİREKSİYON", "OTOMATİK GAZ", "SENSÖR"};
    return texts;
}

// "HAYIR" must stay first: ApplyGroup turns the colour effect off for index 0 and on for any
// other.
const std::vector<std::string>& InterfaceTexts::TurkishColorCorrection() {
    static const std::vector<std::string> texts{"HAYIR (60 FPS)", "EVET (40 FPS)"};
    return texts;
}

const std::vector<std::string>& InterfaceTexts::TurkishDriveTypes() {
    static const std::vector<std::string> texts{"Önden Çekişli (FWD)", "Arkadan Çekişli (RWD)",
                                                "Dört Çekişli (4WD)"};
    return texts;
}

const std::vector<std::string>& InterfaceTexts::TurkishSteeringAngles() {
    static const std::vector<std::string> texts{"Direksiyon Açısı (150)", "Direksiyon Açısı (180)",
                                                "Direksiyon Açısı (270)", "Direksiyon Açısı (360)",
                                                "Direksiyon Açısı (450)", "Direksiyon Açısı (540)"};
    return texts;
}

// Returned by value because the list is built anew on each call; the temporary lives long enough
// for the call in TranslateWheelLists.
std::vector<std::string> InterfaceTexts::TurkishEngineSounds() {
    std::vector<std::string> texts;
    for (int i = 0; i < 10; ++i) texts.push_back("Motor Sesi (" + std::to_string(i) + ")");
    return texts;
}

}  // namespace game
