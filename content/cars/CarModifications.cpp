/*
 * Gives a car its garage choices and its starting tuning. AddCarModificationArt puts one module on
 * the engine that holds the paint patterns, rim finishes and underglow materials shared between
 * cars. AddCarModifications then fills a ModificationController for one car from that module, the
 * spec and the components already on the car. In the paint and wheel lists an entry's position is
 * its choice number, with the car's own look at 0. The model, the VehicleController and the
 * FlareManager have to be in place first, since they are read once, during this call.
 */
#include "content/cars/CarModifications.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "content/cars/CarCatalogue.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/garage/ModificationController.h"
#include "game/vehicle/FlareManager.h"
#include "game/vehicle/VehicleController.h"

namespace content {

namespace {

using eng::Color;
using eng::MaterialPtr;
using eng::TexturePtr;

constexpr int PATTERN_SIZE = 128;  // texels per side
constexpr float BODY_TINT = 0.6f;  // colour choice 0 tints the livery by this grey
constexpr const char* WHEEL_PATH = "Wheels Mesh/WheelMeshFL/WheelFrontLeft";
constexpr const char* BODY_PATH = "ConfigurableJoints/Chassis/Vehicle/Car/Body";

// Deterministic lattice noise in 0..1, so the camouflage is the same in every run.
float Lattice(int x, int y) {
    // The arithmetic is unsigned because these products overflow: unsigned values wrap in a
    // defined way, signed ones would not. The lowest 16 bits divided by 65535 give the result, so
    // both 0 and 1 can occur.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

// Blends the four lattice values around the point, with smoothstep weights so that no creases show
// at cell borders. With 6 cells and u = 0.25, x is 1.5, so x0 is 1, fx is 0.5 and sx is 0.25 * 2 =
// 0.5, halfway between columns 1 and 2.
float SmoothNoise(float u, float v, int cells) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [cells](int i, int j) {
        // Indices wrap, so column 6 of 6 is column 0 again and opposite edges of the texture join
        // without a seam. Adding cells before the second remainder brings negative indices into
        // range.
        return Lattice(((i % cells) + cells) % cells, ((j % cells) + cells) % cells);
    };
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Paint patterns 1..6 in grey, multiplied with the body colour: white keeps the colour.
float PatternShade(int pattern, float u, float v) {
    switch (pattern) {
        case 1: {  // twin racing stripes
            // Distance from the middle line, so one test makes both stripes: u from 0.36 to 0.46
            // and from 0.54 to 0.64.
            const float d = std::abs(u - 0.5f);
            return (d > 0.04f && d < 0.14f) ? 0.25f : 1.0f;
        }
        case 2: {  // chequer
            const int cx = static_cast<int>(u * 8.0f), cy = static_cast<int>(v * 8.0f);
            return ((cx + cy) % 2 == 0) ? 1.0f : 0.55f;
        }
        case 3: {  // camouflage in three shades
            // Large patches from 6 cells, with finer edges from 13. The weights add up to 1, so n
            // stays within 0..1, where the two thresholds below split it.
            const float n = SmoothNoise(u, v, 6) * 0.65f + SmoothNoise(u, v, 13) * 0.35f;
            return n < 0.42f ? 0.45f : (n < 0.58f ? 0.72f : 1.0f);
        }
        case 4: {  // carbon twill: dark whatever the colour
            const int cx = static_cast<int>(u * 16.0f), cy = static_cast<int>(v * 16.0f);
            // Halving cy moves the weave one cell sideways every two rows, which draws the
            // diagonal of a twill. Within a cell the sine brightens the middle of the thread, from
            // 0.18 at its edges to 0.32.
            const bool warp = ((cx + cy / 2) % 2) == 0;
            const float f = warp ? std::fmod(u * 16.0f, 1.0f) : std::fmod(v * 16.0f, 1.0f);
            return 0.18f + 0.14f * std::sin(f * 3.14159265f);
        }
        case 5: {  // polka dots
            const float fx = std::fmod(u * 6.0f, 1.0f) - 0.5f, fy = std::fmod(v * 6.0f, 1.0f) - 0.5f;
            // 0.09 is 0.3 squared, so a dot's radius is 0.3 of its cell and neighbouring dots do
            // not touch.
            return (fx * fx + fy * fy) < 0.09f ? 0.35f : 1.0f;
        }
        case 6: {  // diagonal bands
            // Adding 2 shifts nothing, being eight whole periods of 0.25. Four periods fit across
            // the texture, so the bands carry on over its edges.
            const float d = std::fmod(u + v + 2.0f, 0.25f);
            return d < 0.08f ? 0.3f : 1.0f;
        }
        default:
            return 1.0f;
    }
}

TexturePtr MakePattern(int pattern) {
    static const char* const NAMES[] = {"Plain",  "Stripes", "Chequer", "Camouflage",
                                        "Carbon", "Dots",    "Bands"};
    auto texture = std::make_shared<eng::Texture>(PATTERN_SIZE, PATTERN_SIZE);
    texture->name = std::string("Paint ") + NAMES[std::clamp(pattern, 0, 6)];
    for (int y = 0; y < PATTERN_SIZE; ++y) {
        for (int x = 0; x < PATTERN_SIZE; ++x) {
            // Samples the middle of each texel. The last one gives 127.5 / 128, about 0.996, so u
            // and v stay below 1 and the chequer never reaches a ninth column.
            const float u = (static_cast<float>(x) + 0.5f) / PATTERN_SIZE;
            const float v = (static_cast<float>(y) + 0.5f) / PATTERN_SIZE;
            const float s = PatternShade(pattern, u, v);
            texture->SetPixel(x, y, Color(s, s, s, 1.0f));
        }
    }
    // Comes after the last SetPixel, so that the finished image is what gets marked.
    texture->MarkChanged();
    return texture;
}

struct RimStyle {
    const char* name;
    Color color;
    float metallic, glossiness;
};
// Rim finishes of wheel models 1..6 (model 0 is the car's own wheel).
constexpr std::array<RimStyle, 6> RIM_STYLES{{
    {"Chrome", {0.9f, 0.9f, 0.92f, 1.0f}, 1.0f, 0.95f},
    {"Black", {0.05f, 0.05f, 0.06f, 1.0f}, 0.6f, 0.7f},
    {"Gold", {0.95f, 0.72f, 0.25f, 1.0f}, 1.0f, 0.85f},
    {"Bronze", {0.55f, 0.36f, 0.2f, 1.0f}, 0.9f, 0.6f},
    {"White", {0.92f, 0.92f, 0.9f, 1.0f}, 0.2f, 0.6f},
    {"Red", {0.75f, 0.08f, 0.06f, 1.0f}, 0.5f, 0.7f},
}};

MaterialPtr Standard(const std::string& name, const Color& c, float metallic, float glossiness) {
    auto m = std::make_shared<eng::Material>("Standard");
    m->name = name;
    m->SetColor(c);
    m->SetFloat("_Metallic", metallic);
    m->SetFloat("_Glossiness", glossiness);
    // A car on the move and a walker shed the rain and snow that settle on the world.
    m->SetFloat("_Weathered", 0.0f);
    return m;
}

// Art every car shares, made once per engine.
class CarModificationArt : public eng::EngineModule {
  public:
    explicit CarModificationArt(eng::Engine&) {
        // Starts at 1 because choice 0 is each car's own livery, so patterns[0] belongs to choice
        // 1.
        for (int i = 1; i < CAR_PAINT_CHOICES; ++i) patterns.push_back(MakePattern(i));
        for (const RimStyle& r : RIM_STYLES) {
            rims.push_back(Standard(std::string("Rim ") + r.name, r.color, r.metallic, r.glossiness));
        }
        tyre = Standard("Tyre", Color(0.05f, 0.05f, 0.055f), 0.0f, 0.2f);
        underglowOn = std::make_shared<eng::Material>("Projector/Light");
        underglowOn->name = "Underglow On";
        underglowOn->SetFloat("_Intensity", 1.6f);
        underglowOff = std::make_shared<eng::Material>("Projector/Light");
        underglowOff->name = "Underglow Off";
        underglowOff->SetColor(Color::Black());
        underglowOff->SetFloat("_Intensity", 0.0f);
    }

    // Wheels with the same radius, width and design share one mesh, across cars too. The floats
    // are compared exactly, so even a tiny difference in size builds another mesh, and the cache
    // keeps each one as long as the module lives.
    eng::MeshPtr WheelMesh(float radius, float width, eng::RimDesign design) {
        auto key = std::make_tuple(radius, width, static_cast<int>(design));
        auto it = wheelMeshes_.find(key);
        if (it != wheelMeshes_.end()) return it->second;
        eng::MeshPtr mesh = eng::MeshBuilder::Wheel(radius, width, design);
        wheelMeshes_.emplace(key, mesh);
        return mesh;
    }

    // The car's own colour as a texture, brightened by the inverse of colour choice 0's grey so
    // that the two together give back the catalogue colour (as far as 8 bits allow).
    TexturePtr Livery(const std::string& carName, const Color& body) {
        // The key is the name alone: the body colour counts only on the first call for that name,
        // and later calls get the stored texture whatever colour they pass.
        auto it = liveries_.find(carName);
        if (it != liveries_.end()) return it->second;
        auto texture = std::make_shared<eng::Texture>(
            4, 4,
            Color(std::min(body.r / BODY_TINT, 1.0f), std::min(body.g / BODY_TINT, 1.0f),
                  std::min(body.b / BODY_TINT, 1.0f), 1.0f));
        texture->name = carName + " Livery";
        liveries_.emplace(carName, texture);
        return texture;
    }

    std::vector<TexturePtr> patterns;  // paint choices 1..6
    std::vector<MaterialPtr> rims;     // wheel models 1..6
    MaterialPtr tyre;
    MaterialPtr underglowOn, underglowOff;

  private:
    std::map<std::tuple<float, float, int>, eng::MeshPtr> wheelMeshes_;
    std::map<std::string, TexturePtr> liveries_;
};

void BuildWheelModels(eng::SceneObject& root, const CarSpec& spec, CarModificationArt& art,
                      game::ModificationController& mods) {
    eng::Engine& engine = root.engine();
    eng::SceneObject* library = engine.CreateObject("Wheel Models", &root);
    library->SetActive(false);  // choices, never drawn themselves
    // With six designs and stock 2, models 1 to 5 take designs 3, 4, 5, 0 and 1, and model 6 comes
    // back to 2.
    const int stock = std::clamp(spec.rimDesign, 0, eng::RIM_DESIGN_COUNT - 1);
    const auto* stockWheel =
        root.Find(WHEEL_PATH) ? root.Find(WHEEL_PATH)->GetComponent<eng::MeshRenderer>() : nullptr;
    for (int k = 0; k < CAR_WHEEL_CHOICES; ++k) {
        eng::SceneObject* model = engine.CreateObject("Wheel Model " + std::to_string(k), library);
        auto* renderer = model->AddComponent<eng::MeshRenderer>();
        if (k == 0 && stockWheel) {
            // Shares the front left wheel's own mesh and materials, so choosing model 0 brings
            // back the look the car was built with.
            renderer->mesh = stockWheel->mesh;
            renderer->sharedMaterials = stockWheel->sharedMaterials;
        } else {
            // Models 1..5 go through the other rim designs, model 6 is the car's own design
            // in a sixth finish.
            const int design = k < eng::RIM_DESIGN_COUNT ? (stock + k) % eng::RIM_DESIGN_COUNT : stock;
            // Reusing the car's own tyre material means that a change of model alters the rim's
            // finish and leaves the rubber as it was.
            const MaterialPtr tyre = stockWheel && !stockWheel->sharedMaterials.empty()
                                         ? stockWheel->sharedMaterials[0]
                                         : art.tyre;
            renderer->mesh =
                art.WheelMesh(spec.wheelRadius, spec.wheelWidth, static_cast<eng::RimDesign>(design));
            renderer->sharedMaterials = {tyre, art.rims[static_cast<size_t>(k - 1)]};
        }
        mods.wheelModels.emplace_back(model);
    }
}

}  // namespace

// Calling it again does nothing, so the shared art and its caches survive. Call it before the
// first AddCarModifications, which takes the module by reference.
void AddCarModificationArt(eng::Engine& engine) {
    if (!engine.FindModule<CarModificationArt>()) {
        engine.AddModule(std::make_unique<CarModificationArt>(engine));
    }
}

void AddCarModifications(eng::SceneObject& root, const CarSpec& spec) {
    CarModificationArt& art = root.engine().Module<CarModificationArt>();
    auto* mods = root.AddComponent<game::ModificationController>();
    mods->flareManager = root.GetComponent<game::FlareManager>();
    if (auto* vehicle = root.GetComponent<game::VehicleController>()) {
        mods->allWheelColliders = vehicle->allWheelColliders;
        mods->rearWheelColliders = vehicle->rearWheelColliders;
        mods->frontWheelColliders = vehicle->frontWheelColliders;
    }
    mods->maxSpeed = spec.garageTopSpeed;
    mods->engineTorque = spec.garageTorque;
    // Body height range of the garage slider, metres: low enough to tuck the wheels in, high
    // enough for an off-road look, never through the tyres.
    mods->minSuspension = -std::min(0.1f, 0.8f * spec.groundClearance);
    // The lower limit above leaves at least a fifth of the ground clearance: a car with 0.08 m may
    // drop by 0.064 m, while from 0.125 m upwards the drop stays at 0.1 m.
    mods->maxSuspension = 0.15f;
    mods->suspDistance = spec.tuningHeight;
    mods->suspAngle = spec.tuningAngle;
    mods->suspDamper = spec.tuningDamper;
    mods->wheelOffset = spec.tuningOffset;
    mods->wheelScale = spec.tuningSize;
    mods->wheelCaster = spec.tuningCamber;
    // A failed search is only logged, and the set-up below still runs in full.
    if (!mods->DiscoverParts()) {
        eng::Log::Warning("Car \"" + spec.name +
                          "\" is missing modifiable parts; its other parts still change.");
    }

    const TexturePtr livery = art.Livery(spec.name, spec.bodyColor);
    // The livery must go in first, so that it is choice 0 and the patterns follow as choices 1 and
    // up.
    mods->paintTextures.push_back(livery);
    mods->paintTextures.insert(mods->paintTextures.end(), art.patterns.begin(), art.patterns.end());
    mods->bodyTexture = livery;
    if (eng::SceneObject* body = root.Find(BODY_PATH))
        mods->bodyMaterial = body->GetComponent<eng::MeshRenderer>();
    BuildWheelModels(root, spec, art, *mods);
    // Both belong to the shared module, so changing either material in place would change it for
    // the other cars too.
    mods->neonMaterials = {art.underglowOn, art.underglowOff};
    mods->modificationData = game::ModificationController::DefaultModificationData();
    mods->loadDefaultDatabase = "Tuning Defaults Vehicle ";
}

}  // namespace content
