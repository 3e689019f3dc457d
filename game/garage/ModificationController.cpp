/*
 * Turns a car's stored selections into changes on its scene objects, with the scene name taken at
 * creation deciding the mode. Outside the garage, MainDatabaseSetup reads the selections, has the
 * parts discovered if no list is filled, and ends in AdjustingTheModification, which clamps the
 * tuning and hands item choices to ModificationEffects. In the garage that entry returns at once,
 * and the per-frame step keeps livery, wheel alignment and display steering in place instead.
 * Selections, part lists and wheel values are shared members, so values must be read and parts
 * found before anything is applied.
 */
#include "game/garage/ModificationController.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/host/Telemetry.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Store.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"

namespace game {

namespace {

// Where the parts sit under a car's root, in lookup order.
enum PartPath {
    BodyPath,
    WheelFrontLeftPath,
    WheelFrontRightPath,
    WheelRearLeftPath,
    WheelRearRightPath,
    HoodsPath,
    RoofsPath,
    SpoilersPath,
    SubstratePath,
    Glass0Path,
    Glass1Path,
    FollowPath,
    VehiclePath,
    ColliderPath,
    PART_PATH_COUNT,
};
// Entries must stay in PartPath order, since DiscoverParts uses the enum value as the index. An
// enum entry added without its path would leave a null pointer at the end of the array, which
// would then go to Find and into the warning text.
constexpr std::array<const char*, PART_PATH_COUNT> PART_PATHS{
    "ConfigurableJoints/Chassis/Vehicle/Car/Body",
    "Wheels Mesh/WheelMeshFL/WheelFrontLeft",
    "Wheels Mesh/WheelMeshFR/WheelFrontRight",
    "Wheels Mesh/WheelMeshRL/WheelRearLeft",
    "Wheels Mesh/WheelMeshRR/WheelRearRight",
    "ConfigurableJoints/Chassis/Vehicle/Modifications/Hoods",
    "ConfigurableJoints/Chassis/Vehicle/Modifications/Roofs",
    "ConfigurableJoints/Chassis/Vehicle/Modifications/Spoilers",
    "Substrate/Mesh",
    "ConfigurableJoints/Chassis/Vehicle/Car/Body/Glass 0",
    "ConfigurableJoints/Chassis/Vehicle/Car/Body/Glass 1",
    "ConfigurableJoints/Chassis/Follow",
    "ConfigurableJoints/Chassis/Vehicle",
    "Collider",
};

// Skips a missing object, so a list built here holds no empty slot; the parts after a missing one
// move up by one position.
void Append(PartList& list, eng::SceneObject* object) {
    if (object) list.emplace_back(object);
}

PartList Children(eng::SceneObject* parent) {
    PartList out;
    if (!parent) return out;
    for (eng::Transform* child : parent->transform().children()) out.emplace_back(&child->object());
    return out;
}

void AppendAll(PartList& list, const PartList& more) {
    list.insert(list.end(), more.begin(), more.end());
}

// Ranges of the garage's tuning sliders beside Height (whose range is the car's own): pitch in
// degrees, damper profile -1 soft .. +1 stiff, camber in degrees, track and wheel size factors,
// and the two surface values.
struct FixedRange {
    int position;
    float min, max;
};
// Rows are looked up by their position value, so their order is free. Height has no row because
// its limits differ per car.
constexpr FixedRange FIXED_TUNING_RANGES[] = {
    {ModificationController::Angle, -5.0f, 5.0f},     {ModificationController::Damper, -1.0f, 1.0f},
    {ModificationController::Camber, -10.0f, 10.0f},  {ModificationController::Offset, 0.85f, 1.15f},
    {ModificationController::Size, 0.85f, 1.25f},     {ModificationController::Metallic, 0.0f, 1.0f},
    {ModificationController::Glossiness, 0.0f, 1.0f},
};

}  // namespace

// The order must match the Selection enum, because a position is used directly as an index here.
// Each prefix ends in a space because the car index is appended as is: "Paint Vehicle " and 3 give
// "Paint Vehicle 3".
const std::vector<std::string>& ModificationController::DefaultModificationData() {
    static const std::vector<std::string> prefixes{
        "Paint Vehicle ",  "Color Vehicle ", "Wheel Vehicle ",    "Spoiler Vehicle ",
        "Neon Vehicle ",   "Hood Vehicle ",  "Roof Vehicle ",     "Glass Vehicle ",
        "Height Vehicle ", "Angle Vehicle ", "Damper Vehicle ",   "Camber Vehicle ",
        "Offset Vehicle ", "Size Vehicle ",  "Metallic Vehicle ", "Glossiness Vehicle ",
    };
    return prefixes;
}

void ModificationController::OnCreate() {
    // InGarage() compares this name, so it has to be set before MainDatabaseSetup or the first
    // frame. This class does not refresh it later.
    sceneName = engine().scenes().activeSceneName();
}

void ModificationController::OnFrame() {
    AdjustingDatabaseSetup();
}

void ModificationController::OnDestroy() {
    // 0 means no provider was registered, as for a car without the "Player" tag. Clearing the id
    // afterwards makes a repeated call harmless.
    if (telemetryId_ == 0) return;
    if (auto* t = engine().FindModule<eng::Telemetry>()) t->RemoveProvider(telemetryId_);
    telemetryId_ = 0;
}

ModificationController::TuningRange ModificationController::FixedTuningRange(int position) {
    if (position == Height) return {-1.0f, 1.0f};
    for (const FixedRange& r : FIXED_TUNING_RANGES)
        if (r.position == position) return {r.min, r.max};
    // An inverted range marks a position without limits, such as Paint; ClampTuning tests for min
    // > max and passes the value through.
    return {1.0f, 0.0f};
}

ModificationController::TuningRange ModificationController::TuningRangeFor(int position) const {
    if (position == Height) return {minSuspension, maxSuspension};
    return FixedTuningRange(position);
}

// The inverted-range test comes first because std::clamp requires min <= max. The default is
// clamped too: with wheelScale at 0, a non-finite Size gives 0.85, the lower end of its range. A
// car whose minSuspension exceeds maxSuspension gets its height unclamped.
float ModificationController::ClampTuning(int position, float value) const {
    const TuningRange range = TuningRangeFor(position);
    if (range.min > range.max) return value;
    if (!std::isfinite(value)) return std::clamp(DefaultTuning(position), range.min, range.max);
    return std::clamp(value, range.min, range.max);
}

// A vehicleIndex of 0 or more wins over the store: with vehicleIndex 2 and "Vehicle" at 5, keys
// end in "2". The selection and custom colour keys both take their suffix from here, so they refer
// to the same car.
std::string ModificationController::VehicleSuffix(eng::Store& store) const {
    return std::to_string(vehicleIndex >= 0 ? vehicleIndex : store.GetInt("Vehicle"));
}

float ModificationController::DefaultTuning(int position) const {
    switch (position) {
        case Height:
            return suspDistance;
        case Angle:
            return suspAngle;
        case Damper:
            return suspDamper;
        case Camber:
            return wheelCaster;
        case Offset:
            return wheelOffset;
        case Size:
            return wheelScale;
        default:
            return 0.0f;
    }
}

// One filled list is enough for true, and SetUpModificationParts then skips discovery. A template
// that assigns lists by hand must therefore assign every list it needs.
bool ModificationController::HasAnyPartList() const {
    for (const PartList* list : {&paintParts, &colorParts, &wheelParts, &spoilerParts, &neonParts, &hoodParts,
                                 &roofParts, &glassParts, &chassisParts}) {
        if (!list->empty()) return true;
    }
    return false;
}

// Replaces the contents of all nine lists, so calling it again does not duplicate parts, but lists
// assigned by hand are lost. A missing path only shortens its list and turns the result false; the
// rest is still filled.
bool ModificationController::DiscoverParts() {
    std::array<eng::SceneObject*, PART_PATH_COUNT> found{};
    bool complete = true;
    for (int i = 0; i < PART_PATH_COUNT; ++i) {
        found[static_cast<size_t>(i)] = object().Find(PART_PATHS[static_cast<size_t>(i)]);
        if (!found[static_cast<size_t>(i)]) {
            eng::Log::Warning("Car \"" + object().name + "\" has no part at \"" +
                              PART_PATHS[static_cast<size_t>(i)] +
                              "\"; that part is left out of its modifications.");
            complete = false;
        }
    }
    auto at = [&](PartPath p) { return found[static_cast<size_t>(p)]; };

    // These three are built first because the paint and colour lists below copy them. The body
    // goes in ahead of them in both.
    hoodParts = Children(at(HoodsPath));
    roofParts = Children(at(RoofsPath));
    spoilerParts = Children(at(SpoilersPath));

    paintParts.clear();
    Append(paintParts, at(BodyPath));
    AppendAll(paintParts, hoodParts);
    AppendAll(paintParts, roofParts);
    AppendAll(paintParts, spoilerParts);

    colorParts.clear();
    Append(colorParts, at(BodyPath));
    AppendAll(colorParts, roofParts);
    AppendAll(colorParts, hoodParts);
    AppendAll(colorParts, spoilerParts);

    wheelParts.clear();
    for (PartPath p : {WheelFrontLeftPath, WheelFrontRightPath, WheelRearLeftPath, WheelRearRightPath}) {
        Append(wheelParts, at(p));
    }
    neonParts.clear();
    Append(neonParts, at(SubstratePath));
    glassParts.clear();
    Append(glassParts, at(Glass0Path));
    Append(glassParts, at(Glass1Path));
    chassisParts.clear();
    // Follow comes first when it exists, and the telemetry below reports the pitch of entry 0.
    for (PartPath p : {FollowPath, VehiclePath, ColliderPath}) Append(chassisParts, at(p));
    return complete;
}

void ModificationController::MainDatabaseSetup() {
    if (InGarage()) return;
    eng::Store& store = engine().store();
    if (modificationData.empty()) modificationData = DefaultModificationData();
    const std::string suffix = VehicleSuffix(store);
    // A negative total counts as 0. Positions beyond the available key prefixes keep the 0 set
    // here, while positions beyond the vector's end get the car's default in
    // AdjustingTheModification.
    selectedModifications.assign(static_cast<size_t>(std::max(totalModificationData, 0)), 0.0f);
    const size_t count = std::min(modificationData.size(), selectedModifications.size());
    for (size_t p = 0; p < count; ++p) {
        // The prefix is the text up to the car index, so a second call builds the same key.
        std::string& key = modificationData[p];
        // Prefixes are captured on the first pass, before the key is overwritten. Calling again
        // after a change from car 3 to car 4 thus gives "Paint Vehicle 4" and not "Paint Vehicle
        // 34".
        if (keyPrefixes_.size() <= p) keyPrefixes_.push_back(key);
        key = keyPrefixes_[p] + suffix;
        // A car never shown in the garage has no tuning keys yet; reading 0 would shrink its
        // wheels to nothing and pull them onto the centre line, so it drives on its defaults.
        const float fallback = DefaultTuning(static_cast<int>(p));
        selectedModifications[p] = store.GetFloat(key, fallback);
    }
    SetUpModificationParts();

    // What the player's car wears on the road, for scripted runs to check.
    if (telemetryId_ == 0 && object().HasTag("Player")) {
        eng::Ref<ModificationController> self(this);
        // The stored id keeps a second setup call from registering another provider. The lambda
        // looks the component up through the Ref on each call and writes nothing once it is gone.
        telemetryId_ = engine().Module<eng::Telemetry>().AddProvider([self](nlohmann::json& line) {
            ModificationController* m = self.Get();
            if (!m) return;
            nlohmann::json& out = line["modifications"];
            out["selected"] = m->selectedModifications;
            eng::MeshRenderer* body = m->bodyMaterial.Get();
            const eng::Material* material =
                body && !body->sharedMaterials.empty() ? body->sharedMaterials[0].get() : nullptr;
            out["bodyTexture"] =
                material && material->mainTexture() ? material->mainTexture()->name : std::string();
            if (material) {
                const eng::Color c = material->color();
                out["bodyColor"] = {c.r, c.g, c.b};
                out["metallic"] = material->GetFloat("_Metallic");
                out["glossiness"] = material->GetFloat("_Glossiness");
            }
            if (!m->chassisParts.empty() && m->chassisParts[0]) {
                out["chassisPitch"] = m->chassisParts[0]->transform().localEulerDegrees().x;
            }
            if (auto* vehicle = m->GetComponent<VehicleController>())
                out["suspensionProfile"] = vehicle->suspensionProfile;
            if (!m->allWheelColliders.empty() && m->allWheelColliders[0]) {
                const WheelAlignment* w = m->allWheelColliders[0].Get();
                out["wheelCamber"] = w->wheelCamber;
                out["wheelSide"] = w->wheelSide;
                out["wheelSize"] = w->wheelSize;
            }
        });
    }
}

void ModificationController::SetUpModificationParts() {
    if (!HasAnyPartList()) {
        eng::Log::Warning("Vehicle parts not found, automatically uploaded.");
        DiscoverParts();
    }
    eng::Store& store = engine().store();
    const std::string suffix = VehicleSuffix(store);
    // The colour must be ready before AdjustingTheModification, which passes generatedColor to
    // ApplyBodyColor.
    generatedColor = ModificationEffects::CustomColor(store.GetFloat("Hue Color Vehicle " + suffix),
                                                      store.GetFloat("Saturation Color Vehicle " + suffix),
                                                      store.GetFloat("Value Color Vehicle " + suffix));
    AdjustingTheModification();
}

void ModificationController::AdjustingTheModification() {
    // Stored values are clamped on each read, while a position past the end of
    // selectedModifications gives the car's default unclamped. Item positions have no range, so
    // their values reach ItemIndex as stored.
    auto value = [&](int p) {
        return p < static_cast<int>(selectedModifications.size())
                   ? ClampTuning(p, selectedModifications[static_cast<size_t>(p)])
                   : DefaultTuning(p);
    };
    auto item = [&](int p) { return ModificationEffects::ItemIndex(value(p)); };
    // Only a nonzero choice is reported, so a car without spoilers stays quiet at choice 0 but
    // warns at choice 2.
    auto warnIfIgnored = [&](bool applied, int p) {
        if (!applied && item(p) != 0) {
            eng::Log::Warning("Car \"" + object().name + "\" has no choice " + std::to_string(item(p)) +
                              " for " + DefaultModificationData()[static_cast<size_t>(p)] +
                              "; it keeps its look.");
        }
    };

    warnIfIgnored(ModificationEffects::ApplyPaint(paintParts, paintTextures, item(Paint), bodyTexture,
                                                  bodyMaterial.Get()),
                  Paint);
    warnIfIgnored(ModificationEffects::ApplyBodyColor(colorParts, item(Color), generatedColor), Color);
    warnIfIgnored(ModificationEffects::ApplyWheels(wheelParts, wheelModels, item(Wheel)), Wheel);
    warnIfIgnored(ModificationEffects::ShowVariant(spoilerParts, item(Spoiler)), Spoiler);
    warnIfIgnored(ModificationEffects::ShowVariant(hoodParts, item(Hood)), Hood);
    warnIfIgnored(ModificationEffects::ShowVariant(roofParts, item(Roof)), Roof);
    warnIfIgnored(ModificationEffects::ApplyUnderglow(neonParts, neonMaterials, item(Neon)), Neon);
    warnIfIgnored(ModificationEffects::ApplyGlassTint(glassParts, item(Glass)), Glass);

    ApplyStance(value(Height), value(Angle));
    if (auto* vehicle = GetComponent<VehicleController>()) vehicle->suspensionProfile = value(Damper);

    // Kept in members as well as applied, because the garage's per-frame step writes these same
    // three values to the wheels again.
    wheelSide = value(Offset);
    wheelCamber = value(Camber);
    wheelSize = value(Size);
    ApplyAlignmentToWheels(wheelSide, wheelCamber, wheelSize);

    ModificationEffects::ApplySurface(colorParts, value(Metallic), value(Glossiness));
}

// Works from the remembered template pose and not the current one, so repeated calls do not add
// up: a part at y 0.5 given height 0.1 and then 0.2 ends at 0.7, not 0.8.
void ModificationController::ApplyStance(float height, float angle) {
    for (const auto& ref : chassisParts) {
        eng::SceneObject* part = ref.Get();
        if (!part) continue;
        auto known = std::find_if(chassisPoses_.begin(), chassisPoses_.end(),
                                  [part](const ChassisPose& p) { return p.part.Get() == part; });
        if (known == chassisPoses_.end()) {
            chassisPoses_.push_back(
                {part, part->transform().localPosition(), part->transform().localRotation()});
            // push_back may reallocate the vector and invalidate the old iterator, so the new
            // entry is fetched again.
            known = chassisPoses_.end() - 1;
        }
        part->transform().SetLocalPosition(known->position + eng::Vec3(0.0f, height, 0.0f));
        part->transform().SetLocalRotation(known->rotation * eng::QuatFromEuler({angle, 0.0f, 0.0f}));
    }
}

void ModificationController::LoadedDatabaseModification(int selectedCarIndex) {
    if (selectedCarIndex < 0) {
        eng::Log::Warning("Tuning defaults were not seeded: car index " + std::to_string(selectedCarIndex) +
                          " is not a catalogue position.");
        return;
    }
    eng::Store& store = engine().store();
    // Holds the marker as it was before seeding, so it stays 0 in the call that writes the
    // defaults. Any nonzero marker ends the call, which protects tuning the player has saved
    // since.
    defaultDatabaseIndex = store.GetInt(loadDefaultDatabase);
    if (defaultDatabaseIndex != 0) {
        eng::Log::Warning("The initial wheel settings are already configured.");
        return;
    }
    const std::string n = std::to_string(selectedCarIndex);
    // The six values and the marker land together, so an interrupted run never leaves a car
    // marked as seeded without its values.
    store.Transaction([&] {
        // These key texts must match the prefixes in DefaultModificationData, or the driving scene
        // would not find the seeded values. Metallic and Glossiness are not seeded; without a
        // stored value they read as 0 through DefaultTuning.
        store.SetFloat("Height Vehicle " + n, suspDistance);
        store.SetFloat("Angle Vehicle " + n, suspAngle);
        store.SetFloat("Damper Vehicle " + n, suspDamper);
        store.SetFloat("Offset Vehicle " + n, wheelOffset);
        store.SetFloat("Size Vehicle " + n, wheelScale);
        store.SetFloat("Camber Vehicle " + n, wheelCaster);
        store.SetInt(loadDefaultDatabase, 1);
    });
}

void ModificationController::AdjustingDatabaseSetup() {
    const bool garage = InGarage();
    if (garage) {
        if (bodyTexture && bodyPatern) {
            if (auto* renderer = bodyMaterial.Get(); renderer && !renderer->sharedMaterials.empty()) {
                // Comparing first means the texture is set only when something else has replaced
                // the livery.
                if (eng::Material* m = renderer->material(0); m && m->mainTexture() != bodyTexture) {
                    m->SetMainTexture(bodyTexture);
                }
            }
        }
        ApplyAlignmentToWheels(wheelSide, wheelCamber, wheelSize);
        for (const auto& ref : frontWheelColliders) {
            WheelAlignment* wheel = ref.Get();
            if (!wheel) continue;
            // The sign is flipped for display: a steerAngle of 30 turns the front wheels to -30.
            if (eng::PhysicsWheel* physics = wheel->wheelCollider.Get()) physics->steerAngle = -steerAngle;
        }
    }
    if (eng::SceneObject* shown = interaction.Get()) {
        // The active state equals garage exactly when it is wrong: active inside the garage, or
        // inactive outside it. SetActive is therefore called only on a change.
        if (shown->IsActiveSelf() == garage) shown->SetActive(!garage);
    }
    // Entry 1 is the second glass part, hidden in the garage and shown elsewhere. The size test
    // covers cars with fewer than two glass parts.
    if (glassParts.size() > 1) {
        if (eng::SceneObject* glass = glassParts[1].Get(); glass && glass->IsActiveSelf() == garage) {
            glass->SetActive(!garage);
        }
    }
}

// Writes the same three values to every wheel in allWheelColliders, skipping empty references.
// Front and rear are not told apart here.
void ModificationController::ApplyAlignmentToWheels(float side, float camber, float size) {
    for (const auto& ref : allWheelColliders) {
        if (WheelAlignment* wheel = ref.Get()) {
            wheel->wheelSide = side;
            wheel->wheelCamber = camber;
            wheel->wheelSize = size;
        }
    }
}

}  // namespace game
