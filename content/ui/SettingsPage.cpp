/*
 * Lays out the settings page and fits modal boxes between the ad banners. MakeModal creates a
 * hidden blocker with a box and attaches a BannerFit, which rescales the box while the blocker is
 * shown. BuildSettingsRows then fills such a box from a spec: captions go out through one callback
 * for translation, and control changes go out through another as a group name. The returned
 * pointers let the scene set and read the controls, since no stored values are loaded here.
 */
#include "content/ui/SettingsPage.h"

#include <algorithm>

#include "content/ui/UiKit.h"
#include "engine/services/AdService.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "game/shell/GameSettings.h"

namespace content::ui {
namespace {

// On the 1600-wide page, the first column's captions span 40 to 360 and its controls 370 to 750;
// the second column's span 820 to 1140 and 1150 to 1530.
constexpr float COLUMN = 780.0f;     // from one column's left edge to the next
constexpr float CAPTION_W = 320.0f;  // "Elle nitro düğmeleri" at 30 fits in one line
// Rows are 70 high and 86 apart, which leaves 16 units between them. Row 6 starts 626 below the
// top and ends at 696, just above the note line, whose top is at 700 on the 900-high page.
constexpr float CONTROL_X = 370.0f, CONTROL_W = 380.0f, ROW_H = 70.0f;
// Seven rows per column end above the note line and the close button.
constexpr float FIRST_ROW = -110.0f, ROW_STEP = 86.0f;
const eng::Vec4 BLOCKER{0.0f, 0.0f, 0.0f, 0.6f};

// Gives a position from the box's top left corner, where down is negative: column 1, row 2 with x
// 370 is {1150, -282}.
eng::Vec2 Cell(int column, int row, float x) {
    return {x + COLUMN * static_cast<float>(column), FIRST_ROW - ROW_STEP * static_cast<float>(row)};
}

// Keeps a page's box between the banners: on a canvas too short for its full height (a wide
// phone's 966 units against a 900-unit page) the box is scaled down as a whole, so its title and
// its close button stay clear of the strips; elsewhere it keeps its size.
class BannerFit : public eng::Component {
  public:
    eng::Ref<eng::SceneObject> box;
    float height = 0.0f;  // the box's height in canvas units

    // Fitting on enable gives the box its scale as soon as it is shown; the call on each frame
    // follows later changes of the canvas size.
    void OnEnable() override { Fit(); }
    void OnFrame() override { Fit(); }

  private:
    // The same margin is taken off the top and the bottom because the box is centred. A box 900
    // high with 600 units of room gets a scale of about 0.67; with 1000 it stays at 1, and with
    // 400 it stops at 0.5. A height of zero or less is refused before the division.
    void Fit() {
        eng::SceneObject* b = box.Get();
        const eng::Canvas* canvas = RootCanvas();
        if (!b || !canvas || height <= 0.0f) return;
        const float room = canvas->size().y - 2.0f * (eng::BANNER_HEIGHT + 10.0f);
        const float s = std::clamp(room / height, 0.5f, 1.0f);
        // Comparing x is enough, since x and y are written together. The transform is left alone
        // while the scale is unchanged.
        if (b->transform().localScale().x != s) b->transform().SetLocalScale({s, s, 1.0f});
    }
    // Walks up to the top and keeps the last canvas found, so with nested canvases the outermost
    // one supplies the size. Returns null when there is none, and Fit then leaves the scale as it
    // is.
    const eng::Canvas* RootCanvas() {
        const eng::Canvas* root = nullptr;
        for (eng::Transform* t = &object().transform(); t; t = t->parent()) {
            if (const auto* c = t->object().GetComponent<eng::Canvas>()) root = c;
        }
        return root;
    }
};

}  // namespace

// The component goes on the holder, the object that is shown and hidden, so its OnEnable runs on
// showing. The height is the unscaled one.
void FitBetweenBanners(eng::SceneObject& holder, eng::SceneObject& box, float height) {
    auto* fit = holder.AddComponent<BannerFit>();
    fit->box = &box;
    fit->height = height;
}

// The caller puts its content on box, which is overwritten here, and shows or hides the returned
// blocker.
eng::SceneObject* MakeModal(eng::SceneObject& parent, const std::string& name, eng::Vec2 size,
                            eng::SceneObject*& box) {
    eng::SceneObject* blocker = MakeFullPanel(parent, name, BLOCKER);
    // Centred with a central pivot, so scaling shrinks it evenly towards the middle of the screen.
    box = MakePanel(*blocker, name + " Box", {0.5f, 0.5f}, {0, 0}, size, PANEL_SOLID);
    FitBetweenBanners(*blocker, *box, size.y);
    blocker->SetActive(false);
    return blocker;
}

// The helpers below each add one row, caption first. The callbacks in spec may be empty and are
// tested before use.
SettingsPageControls BuildSettingsRows(eng::SceneObject& box, const SettingsPageSpec& spec) {
    SettingsPageControls c;
    auto caption = [&](int column, int row, const char* key) {
        eng::Text* t = MakeText(box, std::string(key) + " Caption", key, {0, 1}, Cell(column, row, 40.0f),
                                {CAPTION_W, ROW_H}, 30, WHITE, eng::TextAnchor::MiddleLeft);
        if (spec.caption) spec.caption(key, t);
    };
    // Overrides the position and size given to the factory, so all controls line up on the same
    // grid.
    auto place = [&](eng::SceneObject& o, int column, int row, float width) {
        Place(o, {0, 1}, Cell(column, row, CONTROL_X), {width, ROW_H});
    };
    // Copies the callback, because the listener outlives spec. The group is kept as a bare
    // pointer, so it must be a string literal or live as long. The generic parameter accepts
    // whatever value the control reports and drops it.
    auto apply = [&spec](const char* group) {
        return [f = spec.apply, group](auto) {
            if (f) f(group);
        };
    };
    // The range comes from the setting stored under storeKey, and the slider starts at its minimum
    // until the scene sets a value. The listener is added after creation, so that starting value
    // does not reach apply.
    auto slider = [&](int column, int row, const char* key, const char* storeKey, const char* group) {
        caption(column, row, key);
        const game::GameSettings::Setting& range = game::GameSettings::SettingFor(storeKey);
        eng::Slider* s =
            eng::UiFactory::CreateSlider(box, key, {0, 0}, {CONTROL_W, 60}, range.min, range.max, range.min);
        place(s->object(), column, row, CONTROL_W);
        s->onValueChanged.AddListener(apply(group));
        return s;
    };
    auto dropdown = [&](int column, int row, const char* key, const std::vector<std::string>& options,
                        const char* group) {
        caption(column, row, key);
        eng::Dropdown* d = eng::UiFactory::CreateDropdown(box, key, options, {0, 0}, {CONTROL_W, ROW_H});
        place(d->object(), column, row, CONTROL_W);
        // The longest options ("4x ÇOKLU ÖRNEKLEME (40 FPS)") in one line.
        if (eng::Text* label = d->captionText.Get()) label->fontSize = 24;
        d->onValueChanged.AddListener(apply(group));
        return d;
    };
    // The toggle's own label stays empty because the caption on the left names it.
    auto toggle = [&](int column, int row, const char* key, const char* group) {
        caption(column, row, key);
        eng::Toggle* t = eng::UiFactory::CreateToggle(box, key, "", {0, 0}, {120, ROW_H});
        place(t->object(), column, row, 120.0f);
        t->onValueChanged.AddListener(apply(group));
        return t;
    };
    // Caption key, store key and group are separate names and may differ: the sound row is
    // captioned by "Sound", ranged by "GameSound" and applied as "Sounds".
    c.music = slider(0, 0, "Music", "GameMusic", "Music");
    c.sound = slider(0, 1, "Sound", "GameSound", "Sounds");
    c.drawDistance = slider(0, 2, "DrawDistance", "DrawDistance", "DrawDistance");
    c.graphics = dropdown(0, 3, "Graphics", spec.graphics, "Graphics");
    c.antiAliasing = dropdown(0, 4, "AntiAliasing", spec.antiAliasing, "Antialiasing");
    c.controls = dropdown(0, 5, "Controls", spec.controls, "Controls");
    c.resolutions = dropdown(1, 0, "Resolution", spec.resolutions, "Resolutions");
    c.colorCorrection = dropdown(1, 1, "ColorCorrection", spec.colorCorrection, "ColorCorrection");
    c.frameRate = toggle(1, 2, "FrameRate", "FrameRate");
    c.shadows = toggle(1, 3, "Shadows", "Shadows");
    c.interactions = toggle(1, 4, "Interactions", "Interactions");
    c.manuelBoost = toggle(1, 5, "ManuelBoost", "ManuelBoost");
    // Without weather options the pointer stays null, so callers must test it before use.
    if (!spec.weather.empty()) c.weather = dropdown(1, 6, "Weather", spec.weather, "Weather");
    c.note =
        MakeText(box, "Settings Note", "", {0.5f, 0}, {0, 160}, {SETTINGS_PAGE_WIDTH - 80.0f, 40}, 26, DIM);
    return c;
}

}  // namespace content::ui
