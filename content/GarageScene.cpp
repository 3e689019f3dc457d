/*
 * Builds the garage scene: the showroom, camera and sounds, and the canvases whose buttons and
 * sliders drive one GarageManager. BuildGarage creates the manager first, then hands it widgets in
 * lists where the position identifies the item, feature or figure, so the order of creation
 * matters. Control goes from a widget's callback to the manager; GarageUiState, on the manager's
 * object, reads the manager each frame and brings colours, labels, swatches and pictures into
 * step. Translations fills labels from the text data and registers both languages with the
 * manager.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/DataFile.h"
#include "content/Scenes.h"
#include "content/cars/CarTemplates.h"
#include "content/ui/RewardPanel.h"
#include "content/ui/SettingsPage.h"
#include "content/ui/UiKit.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/services/AdService.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/MeshPicture.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "game/cameras/PhotoMode.h"
#include "game/garage/GarageFormat.h"
#include "game/garage/GarageManager.h"
#include "game/garage/ModificationController.h"
#include "game/garage/ModificationEffects.h"
#include "game/shell/ImmersiveMode.h"

namespace content {
namespace {

using namespace ui;
using eng::Vec2;
using eng::Vec3;
using eng::Vec4;
using game::GarageManager;

// The feature panels in selection-position order: the first eight sell items.
const std::vector<std::string> FEATURES{"Paint", "Color", "Wheel",      "Spoiler",   "Neon",    "Hood",
                                        "Roof",  "Glass", "Suspension", "Alignment", "Material"};
// Must agree with the first eight names in FEATURES and with the eight entries asked of both price
// lists in the config. With seven items to a kind this makes 56 items.
constexpr int ITEM_KINDS = 8;
constexpr int ITEMS_PER_KIND = 7;
// The banners take the middle eng::BANNER_WIDTH x eng::BANNER_HEIGHT of the top and the bottom
// edge (canvas units): the rows along those edges stay below and above them, with a little
// room, whatever the width (at 4:3 the top banner reaches over the money's corner).
constexpr float TOP_ROW_Y = eng::BANNER_HEIGHT + 16.0f;     // from the top edge to the top rows
// Measured upwards from the bottom edge, while TOP_ROW_Y is negated where it is used, because y
// grows upwards on the canvas.
constexpr float BOTTOM_ROW_Y = eng::BANNER_HEIGHT + 16.0f;  // from the bottom edge to the bottom row
constexpr float TOP_ROW_HEIGHT = 100.0f;
constexpr float MONEY_WIDTH = 430.0f;
// The left column under the money and the best drift: the car's figures, or the feature list.
constexpr float LEFT_COLUMN_Y = 322.0f;
// With its top at 322 the panel reaches down to 582 units from the top edge.
constexpr float CAR_INFO_HEIGHT = 260.0f;  // ends above the previous-car button on a wide phone
// The feature panels hang from the right below the top row, short enough for the 966 units of a
// wide phone's canvas.
constexpr float FEATURE_PANEL_Y = TOP_ROW_Y + TOP_ROW_HEIGHT + 16.0f;
// Two 195-unit tiles with 10 between them and 25 at either side make 450. Seven items need four
// rows: the last starts at 80 + 3 * 158 = 554 and ends at 704, just inside 710.
constexpr float ITEM_PANEL_WIDTH = 450.0f, ITEM_PANEL_HEIGHT = 710.0f;
// Room for three sliders: the third caption is at 470, its slider at 540, and that ends at 600 of
// the 640 units.
constexpr float TUNING_PANEL_WIDTH = 640.0f, TUNING_PANEL_HEIGHT = 640.0f;
// BuildGarage sets the tiles 205 apart across and 158 down, which leaves gaps of 10 and 8 units. A
// new tile size needs those steps and the panel size changed with it.
const Vec2 ITEM_TILE{195.0f, 150.0f};
// The customising row starts right of the feature list, which reaches down into it where the
// canvas is short (a wide phone), and ends short of the tuning panels at 1920 wide.
constexpr float CUSTOMISE_ROW_X = 528.0f;

// For text on the ACCENT colour, where the light text used elsewhere would be hard to read.
const Vec4 DARK_TEXT{0.08f, 0.08f, 0.10f, 1.0f};
const Vec4 BLOCKER{0.0f, 0.0f, 0.0f, 0.55f};

// Keeps the garage's widgets in step with the manager: which item of the open kind is shown,
// whether the shown car may be driven, and the numbers beside the sliders.
class GarageUiState : public eng::Component {
  public:
    // One item tile. kind is also the index into the manager's selectedModifications. Entry i here
    // and entry i of owned belong to the same tile, which OnFrame relies on.
    struct Item {
        eng::Ref<eng::Image> image;
        int kind = 0;
        int item = 0;
    };
    // The number beside a tuning slider. It is rewritten from the slider's value each frame, so it
    // also follows values that were not set by dragging.
    struct Readout {
        eng::Ref<eng::Slider> slider;
        eng::Ref<eng::Text> text;
        int decimals = 2;
        std::string unit;
    };
    // name is compared with the manager's activeFeature, so it has to be the untranslated name
    // from FEATURES, not the label's text.
    struct Feature {
        eng::Ref<eng::Image> image;
        eng::Ref<eng::Text> label;
        std::string name;
    };
    // A paint item's swatch: cells sampled from the shown car's paint texture of that item.
    struct PaintSwatch {
        // Index into the shown car's paintTextures.
        int item = 0;
        std::vector<eng::Ref<eng::Image>> cells;  // PAINT_CELLS_X per row, rows from the top
    };
    static constexpr int PAINT_CELLS_X = 6, PAINT_CELLS_Y = 4;
    // A wheel, spoiler, hood or roof item's picture, taken from the shown car's own part.
    struct PartPicture {
        eng::Ref<eng::MeshPicture> picture;
        int kind = 0;
        int item = 0;
    };
    // Counted in unscaled time, so the note also goes away while game time is slowed or stopped.
    static constexpr float REFUSAL_SECONDS = 2.5f;
    // With four kinds of seven pictures, a newly shown car needs up to 28 drawings, or 14 frames
    // at two each.
    static constexpr int PICTURES_PER_FRAME = 2;
    eng::Ref<GarageManager> manager;
    eng::Ref<eng::Button> drive;
    eng::Ref<eng::Text> driveLabel;
    std::vector<Item> items;
    std::vector<Readout> readouts;
    std::vector<Feature> features;
    std::vector<PaintSwatch> paints;
    std::vector<PartPicture> pictures;
    // Shown when the item is bought, in place of its price tag.
    std::vector<std::pair<eng::Ref<eng::SceneObject>, eng::Ref<eng::SceneObject>>> owned;  // tag, label
    eng::Ref<eng::SceneObject> refusal;  // the red note: not enough money, or not saved
    // Both texts lie on the same spot of the note, so only one may be active at a time.
    eng::Ref<eng::SceneObject> refusalMoney, refusalNotSaved;

    // After a purchase attempt: a refusal for want of money, or a purchase the store could not
    // keep, shows the note saying which for a while.
    void AfterPurchase() {
        // Has to be called after the manager's purchase call, because it reads the result that
        // call left behind.
        GarageManager* m = manager.Get();
        if (!m) return;
        const GarageManager::PurchaseResult r = m->lastPurchase();
        const bool poor = r == GarageManager::PurchaseResult::NotEnoughMoney;
        const bool unsaved = r == GarageManager::PurchaseResult::NotSaved;
        // Other results change nothing: a note still showing from an earlier refusal simply runs
        // out its time.
        if (!poor && !unsaved) return;
        // Set anew on each refusal, so a second one while the note is up gives it the full 2.5
        // seconds again.
        refusalLeft_ = REFUSAL_SECONDS;
        if (eng::SceneObject* t = refusalMoney.Get()) t->SetActive(poor);
        if (eng::SceneObject* t = refusalNotSaved.Get()) t->SetActive(unsaved);
        if (eng::SceneObject* note = refusal.Get()) note->SetActive(true);
    }

    // Polls the manager instead of waiting for events: whatever changes a selection, a lock or the
    // shown car, the widgets agree with it by the next frame. Without a manager they stay as they
    // are.
    void OnFrame() override {
        GarageManager* m = manager.Get();
        if (!m) return;
        if (refusalLeft_ > 0.0f) {
            refusalLeft_ -= engine().time.unscaledFrameTime;
            // The countdown passes zero once, so the note is switched off once and not in every
            // later frame.
            if (refusalLeft_ <= 0.0f)
                if (eng::SceneObject* r = refusal.Get()) r->SetActive(false);
        }
        for (const Feature& f : features) {
            // With no feature open activeFeature is empty, which matches no name, and every button
            // gets the plain colour.
            const bool open = m->activeFeature == f.name;
            if (eng::Image* img = f.image.Get()) img->color = open ? ACCENT : BUTTON;
            if (eng::Text* t = f.label.Get()) t->color = open ? DARK_TEXT : WHITE;
        }
        for (size_t i = 0; i < owned.size(); ++i) {
            const auto& [tag, label] = owned[i];
            eng::SceneObject* l = label.Get();
            if (!l) continue;
            // The price tag's own flag decides, and the label shows the opposite. IsActiveSelf is
            // needed here: in a closed panel no tag is active in the tree, and testing that would
            // make every item look bought. A tag that is gone hides its label.
            l->SetActive(tag && !tag->IsActiveSelf());
            // Dark on the selected (amber) tile, amber on the others.
            const eng::Image* tile = i < items.size() ? items[i].image.Get() : nullptr;
            // Exact comparison of colours works because the loop over items below assigns the same
            // ACCENT constant. That loop runs later in the frame, so a label takes up a new
            // selection one frame after its tile.
            if (auto* t = l->GetComponent<eng::Text>())
                t->color = tile && tile->color == ACCENT ? DARK_TEXT : ACCENT;
        }
        // Both calls are cheap once the shown car's swatches and pictures are done, so they can
        // run every frame.
        RecolourPaints(*m);
        ShowPictures(*m);
        if (eng::Button* d = drive.Get()) {
            // A car that is not bought yet can be looked at but not driven.
            const int i = m->selectedCarIndex;
            // A nonzero entry in selectedCarLocks means the car is bought. An index outside the
            // list, such as a negative one, counts as not bought.
            const bool owned = i >= 0 && i < static_cast<int>(m->selectedCarLocks.size()) &&
                               m->selectedCarLocks[static_cast<size_t>(i)] != 0;
            d->interactable = owned;
            if (auto* img = d->GetComponent<eng::Image>()) img->color = owned ? ACCENT : BUTTON;
            if (eng::Text* label = driveLabel.Get()) label->color = owned ? DARK_TEXT : DIM;
        }
        for (const Item& it : items) {
            eng::Image* img = it.image.Get();
            // Only tiles that can be seen are recoloured; those of a closed panel catch up in the
            // first frame after it opens.
            if (!img || !img->object().IsActiveInTree()) continue;
            // The selection is kept as a float, which ItemIndex turns into an item number. A kind
            // beyond the end of the list gets -1 instead of an out-of-range read.
            const float v = it.kind < static_cast<int>(m->selectedModifications.size())
                                ? m->selectedModifications[static_cast<size_t>(it.kind)]
                                : -1.0f;
            img->color = game::ModificationEffects::ItemIndex(v) == it.item ? ACCENT : BUTTON;
        }
        for (const Readout& r : readouts) {
            eng::Slider* s = r.slider.Get();
            eng::Text* t = r.text.Get();
            if (!s || !t) continue;
            // Formats through a whole number: -1.5 with one decimal is scaled to -15, its digits
            // "15" become "1.5", and the sign and unit make it "-1.5°".
            const float scale = std::pow(10.0f, static_cast<float>(r.decimals));
            // Rounding comes before the sign is looked at, so -0.001 with two decimals becomes 0
            // and is shown without a minus.
            const long long scaled = std::llround(static_cast<double>(s->value() * scale));
            // Asks for one digit more than the decimals, so that a digit stands before the point
            // for values below one. The sign is left out here because it would upset the count.
            std::string digits =
                game::GarageFormat::Digits(scaled < 0 ? -scaled : scaled, r.decimals + 1, false);
            // The place of the point is counted from the end, which holds for any number of
            // leading digits.
            if (r.decimals > 0) digits.insert(digits.size() - static_cast<size_t>(r.decimals), ".");
            t->text = (scaled < 0 ? "-" : "") + digits + r.unit;
        }
    }

  private:
    // Resamples the swatches only when the shown car's controller is a different object from last
    // time. A texture changed later on the same controller would not be picked up.
    void RecolourPaints(GarageManager& m) {
        const game::ModificationController* mods = m.modificationController.Get();
        if (!mods || mods == paintedFor_ || paints.empty()) return;
        paintedFor_ = mods;
        for (const PaintSwatch& p : paints) {
            // A car with fewer paints than tiles, or with an empty entry, gives no texture here,
            // and the cells turn plain grey below.
            const eng::Texture* tex = p.item < static_cast<int>(mods->paintTextures.size())
                                          ? mods->paintTextures[static_cast<size_t>(p.item)].get()
                                          : nullptr;
            for (size_t c = 0; c < p.cells.size(); ++c) {
                eng::Image* cell = p.cells[c].Get();
                if (!cell) continue;
                if (!tex || tex->width() <= 0 || tex->height() <= 0) {
                    cell->color = eng::Vec4(0.6f, 0.6f, 0.6f, 1.0f);
                    continue;
                }
                // Cells are stored row by row, so cell 8 is column 2 of row 1. BuildGarage must
                // add them in that order.
                const int cx = static_cast<int>(c) % PAINT_CELLS_X, cy = static_cast<int>(c) / PAINT_CELLS_X;
                // Takes the middle of the cell: in a texture 120 wide, column 2 covers 40 to 60
                // and gives 5 * 120 / 12 = 50. Multiplying before dividing keeps the precision in
                // whole numbers.
                const int x = (2 * cx + 1) * tex->width() / (2 * PAINT_CELLS_X);
                // Rows of cells run from the top but texture rows from the bottom, hence the flip.
                // With a height of 64, row 0 samples y = 63 - 8 = 55 and row 3 samples y = 63 - 56
                // = 7.
                const int y = tex->height() - 1 - (2 * cy + 1) * tex->height() / (2 * PAINT_CELLS_Y);
                // Alpha is forced to 1, so that whatever the texture keeps in that channel does
                // not make the swatch see-through.
                cell->color = tex->GetPixel(x, y).WithAlpha(1.0f).ToVec4();
            }
        }
    }

    // Each picture follows the car on the turntable: a new car's parts are new objects, so
    // they are drawn when it is first shown and kept while it stays. A picture costs a couple
    // of milliseconds, so a few are drawn per frame, those of the open panel first.
    void ShowPictures(GarageManager& m) {
        game::ModificationController* mods = m.modificationController.Get();
        if (!mods) return;
        int budget = PICTURES_PER_FRAME;
        // The first pass takes pictures that are visible now, the second the hidden ones, which
        // are thus prepared before their panel opens.
        for (const bool open : {true, false}) {
            for (const PartPicture& p : pictures) {
                eng::MeshPicture* pic = p.picture.Get();
                if (!pic || pic->object().IsActiveInTree() != open) continue;
                eng::SceneObject* part = PartOf(*mods, p.kind, p.item);
                // A car without this part must not keep the previous car's picture. Clearing is
                // not counted against the budget.
                if (!part) {
                    pic->Clear();
                    continue;
                }
                // Tested before the budget is touched: finished pictures cost nothing, so each
                // frame gets past them to the next two that are missing.
                if (pic->shown() == part && pic->texture) continue;
                // Leaves both passes at once; the next frame starts from the front again and skips
                // what is done.
                if (budget-- <= 0) return;
                // Wheels are drawn in their own space (the axle across the picture), the body
                // parts in the car's, so a spoiler is seen from behind and a hood from the front.
                pic->Show(*part,
                          p.kind == game::ModificationController::Wheel ? nullptr : &mods->transform());
            }
        }
    }
    // Gives nullptr for a kind that has no part list, an item beyond the car's list, or a part
    // that no longer exists. The caller treats the three alike.
    static eng::SceneObject* PartOf(game::ModificationController& mods, int kind, int item) {
        using MC = game::ModificationController;
        const auto* list = kind == MC::Wheel     ? &mods.wheelModels
                           : kind == MC::Spoiler ? &mods.spoilerParts
                           : kind == MC::Hood    ? &mods.hoodParts
                           : kind == MC::Roof    ? &mods.roofParts
                                                 : nullptr;
        if (!list || item < 0 || item >= static_cast<int>(list->size())) return nullptr;
        return (*list)[static_cast<size_t>(item)].Get();
    }

    // Only compared, never dereferenced, so it does no harm when it points to a car that is gone.
    const game::ModificationController* paintedFor_ = nullptr;
    // Zero or less means that no note is being timed.
    float refusalLeft_ = 0.0f;
};

// Every translatable label with its two texts, collected for the manager.
class Translations {
  public:
    // Keeps a reference to the manager but its own table value; BuildGarage uses it as a local
    // helper, so it is gone once the scene is built.
    Translations(GarageManager& manager, DataValue table) : manager_(manager), table_(std::move(table)) {}

    // Each label is a list of its English and its Turkish text.
    eng::Text* Add(eng::Text* text, const std::string& key) {
        // Returns its argument in every case, so a call can wrap the creation of a text even when
        // that gave nothing.
        if (!text) return text;
        const std::vector<DataValue> pair = table_[key].AsList(2, 2);
        // Without a proper pair the text keeps what it was created with, such as "EXIT" on a
        // button, and is not registered for switching language.
        if (pair.size() != 2) return text;
        const std::string english = pair[0].AsText(), turkish = pair[1].AsText();
        text->text = english;
        // Three parallel lists: the same position holds the label, its English and its Turkish
        // text, so they may only grow together.
        manager_.languageText.emplace_back(text);
        manager_.languageEnglish.push_back(english);
        manager_.languageTurkish.push_back(turkish);
        return text;
    }
    // A button without a label passes nullptr on to Add, so the result may be null and has to be
    // tested before use.
    eng::Text* Label(eng::Button* button, const std::string& key) {
        return button ? Add(ButtonLabel(*button), key) : nullptr;
    }

  private:
    GarageManager& manager_;
    DataValue table_;
};

// Sounds -------------------------------------------------------------------------------------

eng::AudioClipPtr Chime() {
    // Two fading sine tones, the second a fifth higher and starting 0.1 seconds after the first,
    // so that they overlap and rise.
    const int rate = eng::ClipSynth::SAMPLE_RATE;
    std::vector<float> s(static_cast<size_t>(rate * 0.45f));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        float v = 0.0f;
        // Stops at 0.2 seconds, which is 176 whole cycles of 880 Hz: the wave is at zero there and
        // ends without a click.
        if (t < 0.2f) v += std::sin(2.0f * eng::math::PI * 880.0f * t) * std::exp(-t * 14.0f);
        if (t > 0.1f)
            v += std::sin(2.0f * eng::math::PI * 1318.5f * (t - 0.1f)) * std::exp(-(t - 0.1f) * 9.0f);
        // Two tones of at most 1 each, times 0.35, stay within 0.7, so the sum cannot clip.
        s[i] = 0.35f * v;
    }
    return eng::AudioClip::FromFloats("purchase chime", rate, s);
}

eng::AudioClipPtr Refusal() {
    const int rate = eng::ClipSynth::SAMPLE_RATE;
    std::vector<float> s(static_cast<size_t>(rate * 0.35f));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        // A soft square at a low pitch, rounded by a few harmonics only.
        float v = 0.0f;
        // The odd harmonics 1, 3, 5 and 7, each divided by its number, are the first terms of a
        // square wave: 150, 450, 750 and 1050 Hz.
        for (int h = 1; h <= 7; h += 2)
            v += std::sin(2.0f * eng::math::PI * 150.0f * static_cast<float>(h) * t) / static_cast<float>(h);
        // The ramp t * 60 reaches 1 after a sixtieth of a second and takes the edge off the start;
        // the exponential then fades the tone out.
        s[i] = 0.3f * v * std::min(1.0f, t * 60.0f) * std::exp(-t * 5.0f);
    }
    return eng::AudioClip::FromFloats("purchase refusal", rate, s);
}

eng::AudioClipPtr Hydraulics() {
    const int rate = eng::ClipSynth::SAMPLE_RATE;
    std::vector<float> s(static_cast<size_t>(rate * 0.6f));
    // A fixed seed makes the same noise, and so the same sound, each time the scene is built.
    std::uint32_t noise = 12345u;
    float low = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        // A linear congruential generator that relies on unsigned 32-bit wrap-around; a signed or
        // wider type would change its behaviour.
        noise = noise * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, from 0 to 16777215. Divided by 8388608 and less 1,
        // that runs from -1 to just under 1. The low bits are the least random ones of such a
        // generator.
        const float white = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
        // A simple low-pass filter: each sample moves the output a fifth of the way towards the
        // new noise value.
        low += (white - low) * 0.2f;  // a hiss, not a crackle
        const float thump = std::sin(2.0f * eng::math::PI * 55.0f * t) * std::exp(-t * 12.0f);
        // The hiss fades more slowly than the 55 Hz thump, at a rate of 4 against 12, so the sound
        // begins with a knock and trails off in air.
        s[i] = 0.45f * (low * std::exp(-t * 4.0f) + thump);
    }
    return eng::AudioClip::FromFloats("hydraulics", rate, s);
}

// Each sound gets its own object and source, so one does not cut off another. The engine's object
// holds the source; callers only keep the pointer.
eng::AudioSource* Sound(eng::Engine& e, const std::string& name, eng::AudioClipPtr clip, float volume) {
    auto* source = e.CreateObject(name)->AddComponent<eng::AudioSource>();
    source->clip = std::move(clip);
    source->volume = volume;
    source->ignoreListenerPause = true;  // interface sounds
    return source;
}

// The showroom -------------------------------------------------------------------------------

eng::MaterialPtr Surface(const std::string& name, const eng::Color& c, float metallic, float glossiness,
                         const std::string& shader = "Standard") {
    auto m = std::make_shared<eng::Material>(shader);
    m->name = name;
    m->SetColor(c);
    // The two values are set for the Standard shader only; callers that ask for "Unlit" pass
    // zeros, which are not used.
    if (shader == "Standard") {
        m->SetFloat("_Metallic", metallic);
        m->SetFloat("_Glossiness", glossiness);
    }
    return m;
}

// Adds only something to look at: there is no collider, despite the name, and no shadow is cast.
// Whatever has to carry the car needs a collider of its own, as the floor has.
void Solid(eng::Engine& e, const std::string& name, eng::MeshPtr mesh, eng::MaterialPtr material,
           const Vec3& at) {
    eng::SceneObject* o = e.CreateObject(name);
    o->transform().SetPosition(at);
    auto* r = o->AddComponent<eng::MeshRenderer>(std::move(mesh), std::move(material));
    r->castShadows = false;
}

void BuildShowroom(eng::Engine& e) {
    auto& look = e.Module<eng::RenderSettings>();
    // The render settings belong to the engine, not to this scene's objects, so they are reset
    // first to drop earlier values. The reset must stay ahead of the assignments below.
    look.Reset();
    look.skyTop = {0.05f, 0.07f, 0.14f, 1.0f};
    look.skyHorizon = {0.45f, 0.30f, 0.24f, 1.0f};
    look.skyGround = {0.08f, 0.08f, 0.10f, 1.0f};
    look.ambientColor = {0.40f, 0.42f, 0.52f, 1.0f};
    look.fogMode = eng::FogMode::Off;
    look.shadowDistance = 25.0f;

    // The floor is also what the shown car stands on.
    eng::SceneObject* floor = e.CreateObject("Floor");
    auto* ground = floor->AddComponent<eng::BoxCollider>();
    // Half of the 0.5 thickness below zero puts the collider's top at y = 0, level with the
    // visible floor plane.
    ground->SetCenter({0.0f, -0.25f, 0.0f});
    ground->SetSize({60.0f, 0.5f, 60.0f});
    auto* floorMesh =
        floor->AddComponent<eng::MeshRenderer>(eng::MeshBuilder::Plane({60.0f, 60.0f}, 8, Vec2(12.0f)),
                                               Surface("Showroom Floor", {0.13f, 0.14f, 0.18f}, 0.1f, 0.55f));
    floorMesh->castShadows = false;

    eng::MeshBuilder disc;
    disc.AddCylinderY({0.0f, 0.005f, 0.0f}, 3.4f, 0.03f, 48);
    Solid(e, "Turntable Rim", disc.Build(),
          Surface("Turntable Rim", {1.0f, 0.62f, 0.12f}, 0.0f, 0.0f, "Unlit"), {0.0f, 0.0f, 0.0f});
    // The second disc is 0.15 smaller in radius and lies 0.005 higher, so the first one shows as a
    // bright ring 0.15 wide, and the two surfaces do not flicker through each other.
    disc.AddCylinderY({0.0f, 0.01f, 0.0f}, 3.25f, 0.03f, 48);
    Solid(e, "Turntable", disc.Build(), Surface("Turntable", {0.24f, 0.25f, 0.30f}, 0.6f, 0.8f),
          {0.0f, 0.0f, 0.0f});

    // A corner of walls behind the car as seen from the camera, with lit strips.
    auto wall = Surface("Showroom Wall", {0.22f, 0.21f, 0.26f}, 0.0f, 0.2f);
    // The centre at 3.5 is half the height, so the wall stands on the floor. Its inner face is at
    // -9 + 0.2 = -8.8.
    Solid(e, "Back Wall", eng::MeshBuilder::Box({0.4f, 7.0f, 30.0f}), wall, {-9.0f, 3.5f, 0.0f});
    Solid(e, "Side Wall", eng::MeshBuilder::Box({30.0f, 7.0f, 0.4f}), wall, {0.0f, 3.5f, -9.0f});
    auto strip = Surface("Light Strip", {1.0f, 0.78f, 0.45f}, 0.0f, 0.0f, "Unlit");
    for (float y : {1.2f, 4.2f}) {
        // Centred at -8.75 and 0.1 thick, the strip reaches from -8.8 to -8.7, which sets it right
        // on the wall's face.
        Solid(e, "Wall Strip", eng::MeshBuilder::Box({0.1f, 0.08f, 30.0f}), strip, {-8.75f, y, 0.0f});
        Solid(e, "Wall Strip", eng::MeshBuilder::Box({30.0f, 0.08f, 0.1f}), strip, {0.0f, y, -8.75f});
    }

    eng::SceneObject* sun = e.CreateObject("Key Light");
    sun->transform().SetRotation(eng::QuatFromEuler({52.0f, 215.0f, 0.0f}));
    auto* key = sun->AddComponent<eng::Light>();
    key->type = eng::LightType::Directional;
    key->color = {1.0f, 0.9f, 0.78f, 1.0f};
    key->intensity = 1.1f;
    key->shadows = eng::LightShadows::Soft;
    key->shadowStrength = 0.7f;
    look.sun = key;
    for (const Vec3& at : {Vec3(2.5f, 4.5f, 2.5f), Vec3(-2.5f, 4.5f, 1.0f), Vec3(0.5f, 4.5f, -3.0f)}) {
        eng::SceneObject* lamp = e.CreateObject("Ceiling Spot");
        lamp->transform().SetPosition(at);
        // The difference between target and lamp is the direction of light, so each spot points at
        // a spot 0.3 above the turntable's centre wherever the lamp hangs.
        lamp->transform().SetRotation(eng::LookRotation(Vec3(0.0f, 0.3f, 0.0f) - at));
        auto* l = lamp->AddComponent<eng::Light>();
        l->type = eng::LightType::Spot;
        l->color = {1.0f, 0.95f, 0.88f, 1.0f};
        l->intensity = 1.6f;
        l->range = 9.0f;
        l->spotAngle = 55.0f;
    }
}

// Interface ----------------------------------------------------------------------------------

eng::SceneObject* Container(eng::SceneObject& parent, const std::string& name) {
    // An empty object over the whole parent: switching it on or off shows or hides a whole menu at
    // once.
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    Fill(*o);
    return o;
}

eng::SceneObject* Modal(eng::SceneObject& canvas, const std::string& name, Vec2 size,
                        eng::SceneObject*& box) {
    // The caller puts its widgets into box but switches the returned blocker, which covers the
    // canvas and carries the box. Switching only the box would leave the dark cover up.
    eng::SceneObject* blocker = MakeFullPanel(canvas, name, BLOCKER);
    box = MakePanel(*blocker, name + " Box", {0.5f, 0.5f}, {0, 0}, size, PANEL_SOLID);
    FitBetweenBanners(*blocker, *box, size.y);
    blocker->SetActive(false);
    return blocker;
}

eng::Slider* PlacedSlider(eng::SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                          float min, float max) {
    // The slider starts at its minimum. The position given here is a placeholder, since Place then
    // sets the anchor, position and size.
    eng::Slider* s = eng::UiFactory::CreateSlider(parent, name, {0, 0}, size, min, max, min);
    Place(s->object(), anchor, pos, size);
    return s;
}

// Sets has to false for kinds that are not shown by a plain colour: paint gets sampled cells, and
// wheel, spoiler, hood and roof get pictures.
eng::Color ItemSwatch(int kind, int item, bool& has) {
    has = true;
    const auto idx = static_cast<size_t>(item);
    switch (kind) {
        case 1:
            // The palette is read for items 0 to 5 only; the seventh item is shown white.
            return item < 6 ? game::ModificationEffects::BodyColors()[idx]
                            : eng::Color(1.0f, 1.0f, 1.0f, 1.0f);
        case 4:
            // The glow colour's own alpha is replaced, so that the swatch is solid; the glass
            // tints below keep theirs.
            return game::ModificationEffects::UnderglowColors()[idx].WithAlpha(1.0f);
        case 7:
            return game::ModificationEffects::TintColors()[idx];
        default:
            has = false;
            return eng::Color::White();
    }
}

// How each kind of part is looked at in its tile; nullptr for kinds shown by a swatch.
const eng::SnapshotView* PictureView(int kind) {
    using MC = game::ModificationController;
    // Every picture is 168 by 96, the size of the holder BuildGarage makes for it; a different
    // shape in one place would stretch the picture.
    auto make = [](float yaw, float pitch) {
        eng::SnapshotView v;
        v.width = 168;
        v.height = 96;
        v.yaw = yaw;
        v.pitch = pitch;
        return v;
    };
    // Static, because the function returns pointers to these views, which must stay valid after it
    // returns.
    static const eng::SnapshotView wheel = make(-70.0f, 8.0f), spoiler = make(40.0f, 20.0f),
                                   hood = make(200.0f, 38.0f), roof = make(125.0f, 32.0f);
    switch (kind) {
        case MC::Wheel:
            return &wheel;
        case MC::Spoiler:
            return &spoiler;
        case MC::Hood:
            return &hood;
        case MC::Roof:
            return &roof;
        default:
            return nullptr;
    }
}

// The order of building carries dependencies: the manager comes before everything that fills its
// lists, both menus exist before the buttons that switch between them, and the feature panels
// exist before the tuning sliders, which look them up by name.
void BuildGarage(eng::Engine& e) {
    const DataFile textFile = DataFile::Load("texts/garage.json");
    const DataFile configFile = DataFile::Load("garage.json");
    const DataValue texts = textFile.Root();
    const DataValue config = configFile.Root();
    const DataValue lists = texts["lists"];

    eng::SceneObject* managerObject = e.CreateObject("GarageManager");
    auto* m = managerObject->AddComponent<GarageManager>();
    // Callbacks capture this Ref, not the raw pointer, and test it, so pressing a button whose
    // manager is gone does nothing.
    eng::Ref<GarageManager> mref(m);
    Translations tr(*m, texts["labels"]);
    m->vehiclePrefabs = CarTemplateNames();
    // The first name stands for the whole set: if it is known, the car templates are taken as
    // registered and are not registered again when the garage is entered anew.
    if (!m->vehiclePrefabs.empty() && !e.HasTemplate(m->vehiclePrefabs.front())) RegisterCarTemplates(e);
    // One price and one step per kind of item, in money; the first prices are texts of digits.
    std::vector<std::string> firstPrices;
    for (const DataValue& price : config["initialPrices"].AsList(8, 8)) {
        const std::string digits = price.AsText("", true);
        // Nine digits give at most 999,999,999, which fits a 32-bit int.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) {
            price.Fail("expected a price of up to nine digits");
            continue;
        }
        if (!digits.empty()) firstPrices.push_back(digits);
    }
    // All or nothing: one bad price leaves seven, and the manager keeps its own defaults. A
    // partial list would shift later prices to the wrong kind.
    if (firstPrices.size() == 8) m->initialPrices = firstPrices;
    std::vector<int> steps;
    // The fallback -1 lies outside the allowed 0 to 1e9, so it marks a bad step that the search
    // below finds; then the whole list is dropped.
    for (const DataValue& step : config["priceIncrements"].AsList(8, 8))
        steps.push_back(step.AsInt(-1, {0, 1e9}));
    if (steps.size() == 8 && std::find(steps.begin(), steps.end(), -1) == steps.end())
        m->priceIncrements = steps;

    BuildShowroom(e);
    e.CreateObject("Immersive Mode")->AddComponent<game::ImmersiveMode>();
    e.CreateObject("Photo Mode")->AddComponent<game::PhotoMode>();
    eng::SceneObject* spawn = e.CreateObject("Spawn Area");
    m->spawnArea = spawn;
    eng::SceneObject* cameraObject = e.CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    const Vec3 eye(4.37286f, 0.7f, 4.0f);
    cameraObject->transform().SetPosition(eye);
    // Looks from the +x, +z side at a point 0.55 above the turntable's centre, towards the corner
    // formed by the two walls at -9.
    cameraObject->transform().SetRotation(eng::LookRotation(Vec3(0.0f, 0.55f, 0.0f) - eye));
    auto* camera = cameraObject->AddComponent<eng::Camera>();
    camera->fieldOfView = 60.0f;
    camera->nearClipPlane = 0.1f;
    camera->colorEffect = std::make_shared<eng::Material>("Screen/Color");
    m->mainCamera = cameraObject;

    // The chime is at position 0 and the refusal at 1; the manager gets no other hint which is
    // which.
    m->purchaseSounds = {Sound(e, "Purchase Sound", Chime(), 0.8f),
                         Sound(e, "Refusal Sound", Refusal(), 0.8f)};
    m->hydraulicSound = Sound(e, "Hydraulic Sound", Hydraulics(), 0.9f);
    auto* music = e.CreateObject("Music")->AddComponent<eng::AudioSource>();
    music->clip = e.Module<eng::SoundBank>().Get("music 1");
    music->loop = true;
    music->playOnAwake = true;
    m->musicSource = music;

    // On the manager's own object, so the two exist and disappear together.
    auto* state = managerObject->AddComponent<GarageUiState>();
    state->manager = m;
    eng::Ref<GarageUiState> stateRef(state);

    eng::SceneObject* canvas = MakeCanvas(e, "Canvas");
    // The last number is the layer: modal panels at 10 lie over the garage's canvas, and the
    // overlay at 500 lies over both.
    eng::SceneObject* modalCanvas = MakeCanvas(e, "Modal Canvas", 10);
    eng::SceneObject* overlayCanvas = MakeCanvas(e, "Overlay Canvas", 500);

    // Money (pressing it eleven times is the hidden top-up) and the best drift.
    eng::Button* money = MakeButton(
        *canvas, "Money", "", {0, 1}, {40, -TOP_ROW_Y}, {MONEY_WIDTH, 110},
        [mref] {
            if (mref) mref->IncreaseMoney();
        },
        40, PANEL);
    tr.Add(MakeText(money->object(), "Money Title", "", {0, 1}, {24, -8}, {300, 36}, 26, DIM,
                    eng::TextAnchor::MiddleLeft),
           "MoneyTitle");
    m->moneyText = MakeText(money->object(), "Money Value", "", {1, 0}, {-24, 8}, {MONEY_WIDTH - 48, 66}, 58,
                            GREEN, eng::TextAnchor::MiddleRight);
    // The money button is 110 high, so 122 further down leaves a gap of 12 units.
    eng::SceneObject* drift =
        MakePanel(*canvas, "Best Drift Panel", {0, 1}, {40, -TOP_ROW_Y - 122.0f}, {MONEY_WIDTH, 84});
    tr.Add(MakeText(*drift, "Best Drift Title", "", {0, 0.5f}, {24, 0}, {220, 40}, 26, DIM,
                    eng::TextAnchor::MiddleLeft),
           "BestDriftTitle");
    m->bestDriftScoreText = MakeText(*drift, "Best Drift Value", "", {1, 0.5f}, {-24, 0}, {260, 50}, 38,
                                     ACCENT, eng::TextAnchor::MiddleRight);

    // Modal panels, the opening overlay and the loading note.
    eng::SceneObject* settingsBox = nullptr;
    eng::SceneObject* settingsPanel = Modal(*modalCanvas, "Settings Panel", {1500, 900}, settingsBox);
    eng::SceneObject* purchaseBox = nullptr;
    eng::SceneObject* purchasePanel = Modal(*modalCanvas, "Purchase Panel", {820, 440}, purchaseBox);
    eng::SceneObject* infoBox = nullptr;
    eng::SceneObject* infoPanel = Modal(*modalCanvas, "Info Panel", {760, 640}, infoBox);
    // A refused purchase says why, in red, over everything but the opening page: over the car,
    // between the left column and an open panel at 4:3, below the top rows on a wide phone.
    eng::SceneObject* refusal =
        MakePanel(*modalCanvas, "Refusal", {0.5f, 0.5f}, {0, -100}, {640, 120}, PANEL_SOLID, 24);
    // Presses go through the note to whatever lies under it, so a refusal does not block the
    // garage.
    refusal->GetComponent<eng::Panel>()->raycastTarget = false;
    eng::Text* poorText = tr.Add(
        MakeText(*refusal, "Refusal Text", "", {0.5f, 0.5f}, {0, 0}, {600, 100}, 48, RED), "NotEnoughMoney");
    eng::Text* unsavedText =
        tr.Add(MakeText(*refusal, "Refusal Not Saved Text", "", {0.5f, 0.5f}, {0, 0}, {600, 100}, 32, RED),
               "PurchaseNotSaved");
    // AfterPurchase picks one of the two texts before it shows the note, so the state set here
    // only lasts until then.
    unsavedText->object().SetActive(false);
    refusal->SetActive(false);
    state->refusal = refusal;
    state->refusalMoney = &poorText->object();
    state->refusalNotSaved = &unsavedText->object();
    // Rewarded ads for money, opened from the left end of the top-right row, clear of the panels.
    BuildRewardScreen(*canvas, *modalCanvas, *m, {1, 1}, {-776, -TOP_ROW_Y}, {260, TOP_ROW_HEIGHT});
    eng::SceneObject* darkPage = MakeFullPanel(*overlayCanvas, "Dark Page", PANEL_SOLID);
    tr.Add(MakeText(*darkPage, "Garage Title", "", {0.5f, 0.5f}, {0, 0}, {1000, 160}, 110, ACCENT),
           "GarageTitle");
    eng::SceneObject* loading = MakePanel(*canvas, "Loading Panel", {0.5f, 0.5f}, {0, 0}, {520, 140});
    tr.Add(MakeText(*loading, "Loading Text", "", {0.5f, 0.5f}, {0, 0}, {480, 80}, 44), "LoadingLabel");
    loading->SetActive(false);
    m->loadingPanel = loading;

    // Top right.
    eng::Ref<eng::SceneObject> settingsRef(settingsPanel), infoRef(infoPanel), purchaseRef(purchasePanel);
    // The row is counted from the right edge: Exit covers 40 to 240, Settings 260 to 540, Info 560
    // to 760, and the reward button starts at 776. Widening one means moving those to its left.
    tr.Label(MakeButton(
                 *canvas, "Exit", "EXIT", {1, 1}, {-40, -TOP_ROW_Y}, {200, TOP_ROW_HEIGHT},
                 [mref] {
                     if (mref) mref->LoadedLevel("Exit");
                 },
                 36, RED),
             "ExitLabel");
    tr.Label(MakeButton(
                 *canvas, "Settings", "SETTINGS", {1, 1}, {-260, -TOP_ROW_Y}, {280, TOP_ROW_HEIGHT},
                 [settingsRef] {
                     if (settingsRef) settingsRef->SetActive(true);
                 },
                 36),
             "SettingsLabel");
    tr.Label(MakeButton(
                 *canvas, "Info", "INFO", {1, 1}, {-560, -TOP_ROW_Y}, {200, TOP_ROW_HEIGHT},
                 [infoRef] {
                     if (infoRef) infoRef->SetActive(true);
                 },
                 36),
             "InfoLabel");

    // Menu 0: the car, its figures, browsing, buying and driving.
    eng::SceneObject* mainMenu = Container(*canvas, "Main Menu");
    eng::SceneObject* info =
        MakePanel(*mainMenu, "Car Info", {0, 1}, {40, -LEFT_COLUMN_Y}, {560, CAR_INFO_HEIGHT});
    m->vehicleNameText = MakeText(*info, "Car Name", "", {0.5f, 1}, {0, -12}, {520, 62}, 48, ACCENT);
    tr.Add(MakeText(*info, "Top Speed Title", "", {0, 1}, {24, -82}, {250, 38}, 28, DIM,
                    eng::TextAnchor::MiddleLeft),
           "TopSpeedTitle");
    m->maxSpeedText = MakeText(*info, "Top Speed", "", {1, 1}, {-24, -82}, {280, 38}, 30, WHITE,
                               eng::TextAnchor::MiddleRight);
    tr.Add(MakeText(*info, "Torque Title", "", {0, 1}, {24, -162}, {250, 38}, 28, DIM,
                    eng::TextAnchor::MiddleLeft),
           "TorqueTitle");
    m->motorTorqueText = MakeText(*info, "Torque", "", {1, 1}, {-24, -162}, {280, 38}, 30, WHITE,
                                  eng::TextAnchor::MiddleRight);
    // Bar 0 is top speed on a scale to 400 and bar 1 is torque on a scale to 5000.
    // performanceSliders receives them in this order, which must be kept.
    for (int i = 0; i < 2; ++i) {
        eng::Slider* s =
            PlacedSlider(*info, i == 0 ? "Top Speed Bar" : "Torque Bar", {0.5f, 1},
                         {0, i == 0 ? -126.0f : -206.0f}, {510, 24}, 0.0f, i == 0 ? 400.0f : 5000.0f);
        s->interactable = false;  // figures, not controls: a bar without a knob
        if (eng::RectTransform* knob = s->handleRect.Get()) knob->object().SetActive(false);
        if (eng::RectTransform* fill = s->fillRect.Get())
            if (auto* img = fill->GetComponent<eng::Image>()) img->color = ACCENT;
        if (eng::SceneObject* back = s->object().Find("Background"))
            if (auto* img = back->GetComponent<eng::Image>()) img->color = {0.16f, 0.18f, 0.24f, 1.0f};
        m->performanceSliders.emplace_back(s);
    }
    MakeButton(
        *mainMenu, "Previous", "<", {0, 0}, {40, BOTTOM_ROW_Y + 160}, {150, 110},
        [mref] {
            if (mref) mref->MoveDatabaseVehicle(false);
        },
        80);
    MakeButton(
        *mainMenu, "Next", ">", {1, 0}, {-40, BOTTOM_ROW_Y + 160}, {150, 110},
        [mref] {
            if (mref) mref->MoveDatabaseVehicle(true);
        },
        80);
    // The bottom row: buy at the left corner, drive at the right, the car's actions in the middle;
    // it fits the 1662 units of a 4:3 canvas.
    eng::Button* buy = MakeButton(
        *mainMenu, "Buy", "", {0, 0}, {40, BOTTOM_ROW_Y}, {380, 150},
        [mref, stateRef] {
            // The purchase runs first, so that AfterPurchase finds its result.
            if (mref) mref->WantingToBuyTheVehicle();
            if (stateRef) stateRef->AfterPurchase();
        },
        40, ACCENT);
    tr.Add(MakeText(buy->object(), "Buy Label", "", {0.5f, 1}, {0, -12}, {340, 50}, 34, DARK_TEXT),
           "BuyLabel");
    m->unlockPriceText =
        MakeText(buy->object(), "Car Price", "", {0.5f, 0}, {0, 14}, {340, 72}, 54, DARK_TEXT);
    m->purchaseVehicleButton = &buy->object();
    eng::SceneObject* customizeMenu = Container(*canvas, "Customize Menu");
    // Both menus must exist before either button is made, since Customise and Back each hide one
    // and show the other. That is why the second menu is created in the middle of the first.
    eng::Ref<eng::SceneObject> mainRef(mainMenu), customizeRef(customizeMenu);
    tr.Label(MakeButton(
                 *mainMenu, "Customize", "CUSTOMISE", {0.5f, 0}, {-236, BOTTOM_ROW_Y}, {320, 150},
                 [mainRef, customizeRef] {
                     if (mainRef) mainRef->SetActive(false);
                     if (customizeRef) customizeRef->SetActive(true);
                 },
                 40),
             "CustomizeLabel");
    // The flag has to outlast this function and be shared by any copies of the callback, hence the
    // shared pointer. It starts false, so the first press sends true and the next false.
    auto flipped = std::make_shared<bool>(false);
    tr.Label(MakeButton(
                 *mainMenu, "Turn", "TURN", {0.5f, 0}, {50, BOTTOM_ROW_Y}, {220, 150},
                 [mref, flipped] {
                     *flipped = !*flipped;
                     if (mref) mref->FlipTheVehicle(*flipped);
                 },
                 36),
             "FlipLabel");
    tr.Label(MakeButton(
                 *mainMenu, "Jump", "JUMP", {0.5f, 0}, {286, BOTTOM_ROW_Y}, {220, 150},
                 [mref] {
                     if (mref) mref->JumpTheCar();
                 },
                 36),
             "JumpLabel");
    eng::Button* driveButton = MakeButton(
        *mainMenu, "Drive", "DRIVE", {1, 0}, {-40, BOTTOM_ROW_Y}, {380, 150},
        [mref] {
            if (mref) mref->LoadedLevel("Main");
        },
        52, ACCENT);
    tr.Label(driveButton, "DriveLabel");
    if (eng::Text* t = ButtonLabel(*driveButton)) t->color = DARK_TEXT;
    // GarageUiState recolours this button and switches it on or off with the shown car, so the
    // colours set here hold only until its first frame.
    state->drive = driveButton;
    state->driveLabel = ButtonLabel(*driveButton);

    // Menu 1: the feature buttons, each with its lock marker, and the colour and reset actions.
    eng::SceneObject* features =
        MakePanel(*customizeMenu, "Feature List", {0, 1}, {40, -LEFT_COLUMN_Y}, {468, 552});
    for (size_t f = 0; f < FEATURES.size(); ++f) {
        // Three columns, filled row by row: feature 10, "Material", is in column 1 of row 3.
        // Eleven features fill four rows, which end at 12 + 3 * 132 + 120 = 528 of the panel's 552
        // units.
        const int col = static_cast<int>(f % 3), row = static_cast<int>(f / 3);
        const std::string feature = FEATURES[f];
        eng::Button* open = MakeButton(
            *features, feature, feature, {0, 1},
            {12.0f + 152.0f * static_cast<float>(col), -12.0f - 132.0f * static_cast<float>(row)}, {140, 120},
            [mref, feature] {
                if (mref) mref->ToggleFeature(feature);
            },
            20);
        state->features.push_back({open->GetComponent<eng::Image>(), tr.Label(open, feature), feature});
        eng::SceneObject* marker =
            MakePanel(open->object(), "Lock Marker", {1, 1}, {-6, -6}, {30, 30}, RED, 15);
        // The marker overlaps the button's corner and would otherwise take the presses there.
        marker->GetComponent<eng::Panel>()->raycastTarget = false;
        // Added in FEATURES order, so a marker's position is that of its feature.
        m->lockedItems.emplace_back(marker);
    }
    eng::Ref<eng::SceneObject> featuresRef(features);
    tr.Label(MakeButton(
                 *customizeMenu, "Back", "BACK", {0, 0}, {CUSTOMISE_ROW_X, BOTTOM_ROW_Y}, {200, 130},
                 [mref, mainRef, customizeRef] {
                     // Feature panels sit on the canvas, not inside this menu, so hiding the menu
                     // would leave an open one on screen. Toggling the active feature closes it
                     // first.
                     if (GarageManager* g = mref.Get(); g && !g->activeFeature.empty())
                         g->ToggleFeature(g->activeFeature);
                     if (customizeRef) customizeRef->SetActive(false);
                     if (mainRef) mainRef->SetActive(true);
                 },
                 36),
             "BackLabel");
    tr.Label(MakeButton(
                 *customizeMenu, "Random Color", "RANDOM COLOUR", {0, 0},
                 {CUSTOMISE_ROW_X + 216, BOTTOM_ROW_Y}, {280, 130},
                 [mref] {
                     if (!mref) return;
                     // The new colour is saved first and then applied to the car, the same order
                     // as for owned items and the tuning sliders.
                     mref->SaveDatabasePurchase("ColorLocks");
                     mref->AdjustingTheModification("Colors");
                 },
                 32),
             "RandomColorLabel");
    tr.Label(MakeButton(
                 *customizeMenu, "Reset", "RESET", {0, 0}, {CUSTOMISE_ROW_X + 512, BOTTOM_ROW_Y}, {190, 130},
                 [mref] {
                     if (mref) mref->ResetModificationSelections();
                 },
                 36, RED),
             "ResetLabel");
    customizeMenu->SetActive(false);
    // The position is the menu's number: 0 is the main menu, 1 customising, then settings,
    // purchase, info and the dark opening page. New panels should not be put in between.
    m->menuPanels = {mainMenu, customizeMenu, settingsPanel, purchasePanel, infoPanel, darkPage};

    // The purchase question for a locked item.
    tr.Add(MakeText(*purchaseBox, "Purchase Title", "", {0.5f, 1}, {0, -40}, {760, 70}, 44), "PurchaseTitle");
    eng::Text* purchaseItem =
        MakeText(*purchaseBox, "Purchase Item", "", {0.5f, 1}, {0, -130}, {760, 90}, 66, ACCENT);
    eng::Ref<eng::Text> purchaseItemRef(purchaseItem);
    eng::Button* confirm = MakeButton(
        *purchaseBox, "Confirm", "CONFIRM", {0.5f, 0}, {-190, 40}, {340, 130},
        [mref, purchaseRef, stateRef] {
            // The purchase is made before the question closes, and the note comes last because it
            // reports the result.
            if (mref) mref->WantingToBuyTheModificationCheck();
            if (purchaseRef) purchaseRef->SetActive(false);
            if (stateRef) stateRef->AfterPurchase();
        },
        40, ACCENT);
    tr.Label(confirm, "ConfirmLabel");
    if (eng::Text* t = ButtonLabel(*confirm)) t->color = DARK_TEXT;
    tr.Label(MakeButton(
                 *purchaseBox, "Cancel", "CANCEL", {0.5f, 0}, {190, 40}, {340, 130},
                 [mref, purchaseRef] {
                     // The item was already put on the car when its tile was pressed, so the
                     // manager has to be told of the refusal too; closing the panel alone would
                     // leave it there.
                     if (mref) mref->CancelModificationsBeforePurchasing();
                     if (purchaseRef) purchaseRef->SetActive(false);
                 },
                 40),
             "CancelLabel");

    // One panel per feature, on the right below the top row; the first eight sell items.
    for (size_t f = 0; f < FEATURES.size(); ++f) {
        const std::string& feature = FEATURES[f];
        // Item panels are two tiles wide, so the car's nose stays in view beside them.
        const bool sells = static_cast<int>(f) < ITEM_KINDS;
        const Vec2 panelSize =
            sells ? Vec2(ITEM_PANEL_WIDTH, ITEM_PANEL_HEIGHT) : Vec2(TUNING_PANEL_WIDTH, TUNING_PANEL_HEIGHT);
        eng::SceneObject* panel = MakePanel(*canvas, feature, {1, 1}, {-40, -FEATURE_PANEL_Y}, panelSize);
        tr.Add(
            MakeText(*panel, feature + " Title", "", {0.5f, 1}, {0, -12}, {panelSize.x - 40, 60}, 44, ACCENT),
            feature);
        // Every feature adds its panel here, before the loop turns to items, so the list has all
        // eleven in FEATURES order.
        m->modificationPanels.emplace_back(panel);
        panel->SetActive(false);
        // The last three features sell nothing; their panels get sliders further down.
        if (static_cast<int>(f) >= ITEM_KINDS) continue;
        const int kind = static_cast<int>(f);
        for (int k = 0; k < ITEMS_PER_KIND; ++k) {
            // One number runs through all items: wheel is kind 2, so its fourth item (k = 3) is 7
            // * 2 + 3 = 17. It indexes ownership and prices, and the price tags are appended in
            // the same order.
            const int lock = ITEMS_PER_KIND * kind + k;
            const std::string typeText = GarageManager::ItemTypeTexts()[static_cast<size_t>(kind)];
            // Two columns, filled row by row: k = 5 is in column 1 of row 2, at x = 25 + 205 = 230
            // and y = -80 - 316 = -396. The seventh tile stands alone in the last row.
            const Vec2 at{25.0f + 205.0f * static_cast<float>(k % 2),
                          -80.0f - 158.0f * static_cast<float>(k / 2)};
            eng::Button* item = MakeButton(
                *panel, feature + " " + std::to_string(k + 1), "", {0, 1}, at, ITEM_TILE,
                [mref, purchaseRef, purchaseItemRef, kind, k, lock, typeText] {
                    GarageManager* g = mref.Get();
                    if (!g) return;
                    // An owned item is saved and fitted at once, without a question.
                    if (g->IsModificationOwned(lock)) {
                        g->SaveDatabaseModification(k);
                        g->AdjustingTheModification(typeText);
                        return;
                    }
                    // A locked item is only tried on: it is marked as a trial, shown on the car,
                    // and then offered for sale. Nothing is saved as a selection on this path.
                    g->CheckModificationsBeforePurchasing(k);
                    g->AdjustingTheModification(typeText);
                    g->WantingToBuyTheModification(lock);
                    if (eng::Text* t = purchaseItemRef.Get()) {
                        const int price = lock < static_cast<int>(g->modificationPrices.size())
                                              ? g->modificationPrices[static_cast<size_t>(lock)]
                                              : 0;
                        t->text = game::GarageFormat::ItemPrice(price);
                    }
                    // Opened last, when the price is already written.
                    if (purchaseRef) purchaseRef->SetActive(true);
                },
                36);
            MakeText(item->object(), "Number", std::to_string(k + 1), {0, 1}, {14, -4}, {60, 46}, 40, WHITE,
                     eng::TextAnchor::MiddleLeft);
            bool swatch = false;
            const eng::Color c = ItemSwatch(kind, k, swatch);
            if (swatch) {
                eng::SceneObject* chip =
                    MakePanel(item->object(), "Swatch", {0.5f, 0.5f}, {0, 12}, {96, 64}, c.ToVec4(), 12);
                // The chip covers the middle of the tile; without this, presses there would not
                // reach the tile's button.
                chip->GetComponent<eng::Panel>()->raycastTarget = false;
            } else if (kind == 0) {
                // The paint pattern itself, sampled from the shown car's texture of this item.
                eng::SceneObject* chip =
                    MakePanel(item->object(), "Swatch", {0.5f, 0.5f}, {0, 12}, {108, 72}, PANEL_SOLID, 6);
                chip->GetComponent<eng::Panel>()->raycastTarget = false;
                GarageUiState::PaintSwatch paint{k, {}};
                constexpr int NX = GarageUiState::PAINT_CELLS_X, NY = GarageUiState::PAINT_CELLS_Y;
                // Rows outside and columns inside give the order that RecolourPaints undoes with
                // its division. The chip's 108 by 72 less a border of 4 leaves 100 by 64, so a
                // cell is about 16.7 by 16 units.
                for (int cy = 0; cy < NY; ++cy) {
                    for (int cx = 0; cx < NX; ++cx) {
                        eng::SceneObject* cell = MakePanel(*chip, "Cell", {0, 1},
                                                           {4.0f + 100.0f / NX * static_cast<float>(cx),
                                                            -4.0f - 64.0f / NY * static_cast<float>(cy)},
                                                           {100.0f / NX, 64.0f / NY}, WHITE, 0);
                        auto* img = cell->GetComponent<eng::Panel>();
                        img->raycastTarget = false;
                        paint.cells.emplace_back(img);
                    }
                }
                state->paints.push_back(std::move(paint));
            } else if (const eng::SnapshotView* view = PictureView(kind)) {
                eng::SceneObject* holder = e.CreateObject("Picture", &item->object());
                Place(*holder, {0.5f, 0.5f}, {0, 20}, {168, 96});
                auto* picture = holder->AddComponent<eng::MeshPicture>();
                picture->view = *view;
                // Only noted here; ShowPictures draws it once a car with that part stands on the
                // turntable.
                state->pictures.push_back({picture, kind, k});
            }
            eng::SceneObject* tag =
                MakePanel(item->object(), "Price Tag", {0.5f, 0}, {0, 6}, {166, 40}, PANEL_SOLID, 12);
            tag->GetComponent<eng::Panel>()->raycastTarget = false;
            m->modificationPriceText.emplace_back(
                MakeText(*tag, "Price", "", {0.5f, 0.5f}, {0, 0}, {160, 40}, 30, GREEN));
            // OnFrame reads this tag's active flag to decide between the price and the "Owned"
            // label, so the tag itself has to be the object that gets switched.
            m->unlockButtons.emplace_back(tag);
            eng::Text* ownedLabel = tr.Add(
                MakeText(item->object(), "Owned", "", {0.5f, 0}, {0, 6}, {166, 40}, 28, ACCENT), "Owned");
            ownedLabel->object().SetActive(false);
            // owned and items grow together, once per tile, which keeps their positions equal.
            state->owned.emplace_back(tag, &ownedLabel->object());
            state->items.push_back({item->GetComponent<eng::Image>(), kind, k});
        }
    }

    // The free tuning sliders: each saves its group and shows it on the car at once.
    struct SliderSpec {
        const char* feature;
        // Serves as the key of the translated caption and as the slider object's name.
        const char* key;
        int position;  // selection position, which gives the range
        int decimals;
        const char* unit;
    };
    using MC = game::ModificationController;
    // Rows of one feature must stand together, because the layout starts again at the top when the
    // feature changes. Their order also fixes the positions in the manager's lists: six sliders
    // from Height to Size in suspensionSliders, then two in reflectionSliders.
    const SliderSpec tuning[] = {
        {"Suspension", "Height", MC::Height, 2, " m"}, {"Suspension", "Angle", MC::Angle, 1, "°"},
        {"Suspension", "Damper", MC::Damper, 2, ""},   {"Alignment", "Camber", MC::Camber, 1, "°"},
        {"Alignment", "Offset", MC::Offset, 2, ""},    {"Alignment", "Size", MC::Size, 2, ""},
        {"Material", "Metallic", MC::Metallic, 2, ""}, {"Material", "Glossiness", MC::Glossiness, 2, ""},
    };
    int row = 0;
    std::string previous;
    for (const SliderSpec& spec : tuning) {
        // Height, Angle and Damper get rows 0, 1 and 2; Camber has a new feature and starts at 0
        // again.
        row = previous == spec.feature ? row + 1 : 0;
        previous = spec.feature;
        eng::SceneObject* panel = nullptr;
        for (const auto& p : m->modificationPanels) {
            // Panels were named after their feature, so a spelling here that differs from FEATURES
            // finds none and its slider is left out.
            if (p->name == spec.feature) panel = p.Get();
        }
        if (!panel) continue;
        // Rows start at 110, 290 and 470 units below the panel's top, with the slider 70 below its
        // caption.
        const float y = -110.0f - 180.0f * static_cast<float>(row);
        tr.Add(MakeText(*panel, std::string(spec.key) + " Caption", "", {0, 1}, {30, y}, {360, 50}, 34, WHITE,
                        eng::TextAnchor::MiddleLeft),
               spec.key);
        eng::Text* value = MakeText(*panel, std::string(spec.key) + " Value", "", {1, 1}, {-30, y}, {200, 50},
                                    34, ACCENT, eng::TextAnchor::MiddleRight);
        const MC::TuningRange range = MC::FixedTuningRange(spec.position);
        eng::Slider* slider =
            PlacedSlider(*panel, spec.key, {0.5f, 1}, {0, y - 70.0f}, {560, 60}, range.min, range.max);
        const std::string feature = spec.feature;
        // These point to string literals, which last for the whole program, so the listener can
        // keep the bare pointers.
        const char* save = feature == "Suspension"  ? "SuspensionLocks"
                           : feature == "Alignment" ? "AlignmentLocks"
                                                    : "MaterialLocks";
        const char* show = feature == "Suspension"  ? "Suspensions"
                           : feature == "Alignment" ? "Alignments"
                                                    : "Materials";
        // The value passed in is ignored, because the manager is given the slider itself just
        // below. The listener is added after the slider has its starting value, so creating it
        // saves nothing.
        slider->onValueChanged.AddListener([mref, save, show](float) {
            if (!mref) return;
            mref->SaveDatabasePurchase(save);
            mref->AdjustingTheModification(show);
        });
        (feature == "Material" ? m->reflectionSliders : m->suspensionSliders).emplace_back(slider);
        state->readouts.push_back({slider, value, spec.decimals, spec.unit});
    }

    // Settings: the shared controls, each applying and storing its group when it changes.
    tr.Add(MakeText(*settingsBox, "Settings Title", "", {0.5f, 1}, {0, -30}, {800, 70}, 52, ACCENT),
           "SettingsTitle");
    // A grid of two columns, 740 apart, and rows 105 apart: column 1, row 5 has its caption at x =
    // 780, y = -645. The control stands 310 further right, so this helper and place must change
    // together.
    auto caption = [&](int column, int r, const char* key) {
        tr.Add(
            MakeText(*settingsBox, std::string(key) + " Caption", "", {0, 1},
                     {40.0f + 740.0f * static_cast<float>(column), -120.0f - 105.0f * static_cast<float>(r)},
                     {300, 70}, 32, WHITE, eng::TextAnchor::MiddleLeft),
            key);
    };
    auto place = [&](eng::SceneObject& o, int column, int r) {
        Place(o, {0, 1},
              {350.0f + 740.0f * static_cast<float>(column), -120.0f - 105.0f * static_cast<float>(r)},
              {360, 70});
    };
    // Returns a listener with an auto parameter, so one handler fits sliders, dropdowns and
    // toggles although they report different types. The group's name must be a literal, since only
    // its pointer is kept.
    auto apply = [mref](const char* group) {
        return [mref, group](auto) {
            if (mref) mref->ApplyGameSettings(group);
        };
    };
    auto slider = [&](int column, int r, const char* key, const char* storeKey, const char* group) {
        caption(column, r, key);
        // The range comes from the settings store, so the control cannot offer a value outside it.
        // storeKey may differ from the caption's key: "Music" is stored as "GameMusic".
        const game::GameSettings::Setting& range = game::GameSettings::SettingFor(storeKey);
        eng::Slider* s = eng::UiFactory::CreateSlider(*settingsBox, key, {0, 0}, {360, 60}, range.min,
                                                      range.max, range.min);
        place(s->object(), column, r);
        s->onValueChanged.AddListener(apply(group));
        return s;
    };
    auto dropdown = [&](int column, int r, const char* key, const char* list, const char* group) {
        caption(column, r, key);
        // The choices come from the text data; the control works with the chosen position, so the
        // order of a list there carries meaning.
        eng::Dropdown* d =
            eng::UiFactory::CreateDropdown(*settingsBox, key, lists[list].AsTextList(1), {0, 0}, {360, 70});
        place(d->object(), column, r);
        d->onValueChanged.AddListener(apply(group));
        return d;
    };
    auto toggle = [&](int column, int r, const char* key, const char* group) {
        caption(column, r, key);
        eng::Toggle* t = eng::UiFactory::CreateToggle(*settingsBox, key, "", {0, 0}, {120, 70});
        place(t->object(), column, r);
        t->onValueChanged.AddListener(apply(group));
        return t;
    };
    // The last argument names the group that is applied on a change, and its spelling can differ
    // from the caption's key, as in "Sound" with "Sounds".
    m->gameMusic = slider(0, 0, "Music", "GameMusic", "Music");
    m->gameSound = slider(0, 1, "Sound", "GameSound", "Sounds");
    m->drawDistance = slider(0, 2, "DrawDistance", "DrawDistance", "DrawDistance");
    m->graphics = dropdown(0, 3, "Graphics", "graphics", "Graphics");
    m->antiAliasing = dropdown(0, 4, "AntiAliasing", "antiAliasing", "Antialiasing");
    m->controls = dropdown(0, 5, "Controls", "controls", "Controls");
    m->resolutions = dropdown(1, 0, "Resolution", "resolutions", "Resolutions");
    m->colorCorrection = dropdown(1, 1, "ColorCorrection", "colorCorrection", "ColorCorrection");
    m->frameRate = toggle(1, 2, "FrameRate", "FrameRate");
    m->shadows = toggle(1, 3, "Shadows", "Shadows");
    m->interactions = toggle(1, 4, "Interactions", "Interactions");
    m->manuelBoost = toggle(1, 5, "ManuelBoost", "ManuelBoost");
    tr.Label(MakeButton(
                 *settingsBox, "Close Settings", "CLOSE", {0.5f, 0}, {0, 30}, {360, 120},
                 [settingsRef] {
                     if (settingsRef) settingsRef->SetActive(false);
                 },
                 40),
             "CloseLabel");

    // Web addresses: the config file may replace each default.
    tr.Add(MakeText(*infoBox, "Info Title", "", {0.5f, 1}, {0, -30}, {700, 70}, 52, ACCENT), "InfoTitle");
    int link = 0;
    {
        for (const DataValue& entry : config["webAddresses"].AsList()) {
            const std::string button = entry["button"].AsText("", true);
            const std::string setting = entry["setting"].AsText("", true);
            const std::string fallback = entry["default"].AsText();
            const std::string label = entry["label"].AsText("", true);
            // A skipped entry does not advance link, so the remaining buttons close up without a
            // gap.
            if (button.empty() || setting.empty()) continue;
            // Buttons start at 130, 255 and 380 units from the top. The third ends at 490 and
            // Close begins at 500, so the box has room for three.
            eng::Button* b = MakeButton(
                *infoBox, button, button, {0.5f, 1}, {0, -130.0f - 125.0f * static_cast<float>(link++)},
                {600, 110},
                [mref, setting, fallback] {
                    if (GarageManager* g = mref.Get()) {
                        // The address is looked up when the button is pressed; the setting wins
                        // over the default from the config data.
                        g->OpenWebSite(g->engine().application.Setting(setting, fallback));
                    }
                },
                36);
            // Without a label key the button keeps its own name as its caption in both languages.
            if (!label.empty()) tr.Label(b, label);
        }
    }
    tr.Label(MakeButton(
                 *infoBox, "Close Info", "CLOSE", {0.5f, 0}, {0, 30}, {360, 110},
                 [infoRef] {
                     if (infoRef) infoRef->SetActive(false);
                 },
                 40),
             "CloseLabel");
}

}  // namespace

// Only hands over the function under its name; nothing of the garage is created until the scene is
// loaded. LoadedLevel and other callers must use the same spelling.
void RegisterGarageScene(eng::Engine& engine) {
    engine.scenes().Register("Garage", BuildGarage);
}

}  // namespace content
