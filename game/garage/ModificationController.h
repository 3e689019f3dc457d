#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "game/garage/ModificationEffects.h"

namespace eng {
class Store;
class MeshRenderer;
class SceneObject;
}  // namespace eng

namespace game {

class FlareManager;
class WheelAlignment;

// Lives on every car template: knows the car's modifiable parts and the choices for them, its
// default tuning and its catalogue figures. In the driving scene it applies the car's stored
// selections once; in the garage it seeds the car's tuning defaults the first time the car is
// shown and keeps the wheels' look and display steering in step with the garage's previews.
class ModificationController : public eng::Component {
  public:
    // Positions of the sixteen selection values.
    enum Selection {
        Paint,
        Color,
        Wheel,
        Spoiler,
        Neon,
        Hood,
        Roof,
        Glass,
        Height,
        Angle,
        Damper,
        Camber,
        Offset,
        Size,
        Metallic,
        Glossiness,
    };
    static constexpr int SELECTION_COUNT = 16;
    // The selection key prefixes in position order.
    static const std::vector<std::string>& DefaultModificationData();

    std::vector<eng::Ref<WheelAlignment>> allWheelColliders;
    std::vector<eng::Ref<WheelAlignment>> rearWheelColliders;
    std::vector<eng::Ref<WheelAlignment>> frontWheelColliders;
    float maxSpeed = 200.0f;       // catalogue top speed shown in the garage
    float engineTorque = 3000.0f;  // catalogue torque shown in the garage
    float minSuspension = -0.3f;   // range of the garage's height slider, metres
    float maxSuspension = 0.3f;
    float suspDistance = 0.0f;  // default Height, metres
    float suspAngle = 0.0f;     // default Angle, degrees of pitch
    float suspDamper = 0.0f;    // default Damper, -1 soft .. +1 stiff
    float wheelOffset = 1.0f;   // default Offset, factor on the track width
    float wheelScale = 0.0f;    // default Size, factor on the wheel size
    float wheelCaster = 0.0f;   // default Camber, degrees
    PartList paintParts, colorParts, wheelParts, spoilerParts, neonParts, hoodParts, roofParts, glassParts,
        chassisParts;
    std::vector<eng::TexturePtr> paintTextures;
    PartList wheelModels;
    std::vector<eng::MaterialPtr> neonMaterials;  // 0 underglow on, 1 underglow off
    std::vector<std::string> modificationData;    // the 16 key prefixes, "Paint Vehicle " ...
    std::vector<float> selectedModifications;
    std::string loadDefaultDatabase;  // prefix of the defaults marker key
    // One decimal digit per garage lock marker; digit 2 hides the marker.
    std::int64_t unlockBitmask = 22222222222;
    int totalModificationData = SELECTION_COUNT;
    int defaultDatabaseIndex = 0;
    eng::TexturePtr bodyTexture;  // the car's own livery, paint value 0
    eng::Ref<eng::MeshRenderer> bodyMaterial;
    eng::Color generatedColor = eng::Color::Black();
    std::string sceneName = "Main";
    eng::Ref<eng::SceneObject> interaction;  // shown only outside the garage
    eng::Ref<FlareManager> flareManager;
    bool bodyPatern = false;  // garage: keep the livery on the body material
    float steerAngle = 0.0f;  // garage display steering, degrees
    float wheelCamber = 0.0f;
    float wheelSide = 0.0f;
    float wheelSize = 0.0f;
    // The catalogue index this car is driven as; the driving scene sets it when it falls back
    // from a stored car it may not drive, so every key read is that car's. -1: the store's
    // "Vehicle".
    int vehicleIndex = -1;

    // Range of the garage control of tuning position p (Height .. Glossiness); Height's is the
    // car's own minSuspension..maxSuspension. Other positions have no range: min > max.
    struct TuningRange {
        float min, max;
    };
    TuningRange TuningRangeFor(int position) const;
    // The same for every car: every position but Height (which reads -1..1 before a car is shown).
    static TuningRange FixedTuningRange(int position);
    // A stored tuning value as it is applied: clamped into its control's range, so a value the
    // store holds from elsewhere cannot tear the car apart; a non-finite one gives the default.
    float ClampTuning(int position, float value) const;

    // Driving scene, once at its opening: reads the selected car's values and applies them.
    void MainDatabaseSetup();
    // Discovery when needed, custom colour, then AdjustingTheModification().
    void SetUpModificationParts();
    // Applies the 16 selection values to this car.
    void AdjustingTheModification();
    // Seeds the car's tuning defaults under car selectedCarIndex, once (the marker key is
    // loadDefaultDatabase, which the garage has already suffixed with the index).
    void LoadedDatabaseModification(int selectedCarIndex);
    // Every frame.
    void AdjustingDatabaseSetup();

    // Fills the nine part lists from the fixed object paths under the car's root; returns
    // false (with a warning per missing path) when a path is absent.
    bool DiscoverParts();
    bool HasAnyPartList() const;
    // Height (metres, up) and Angle (degrees of pitch) on every chassis part, as offsets from
    // the part's pose in the template: a part placed above the car's origin (the camera's
    // follow point) keeps its place; for parts at the origin this is the pose itself.
    void ApplyStance(float height, float angle);
    // The car's default for a tuning position (Height .. Size); 0 for other positions.
    float DefaultTuning(int position) const;
    std::string VehicleSuffix(eng::Store& store) const;

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

  private:
    bool InGarage() const { return sceneName == "Garage"; }
    void ApplyAlignmentToWheels(float side, float camber, float size);

    struct ChassisPose {
        eng::Ref<eng::SceneObject> part;
        eng::Vec3 position;
        eng::Quat rotation;
    };
    std::vector<std::string> keyPrefixes_;   // modificationData as the template set it
    std::vector<ChassisPose> chassisPoses_;  // template poses, taken before the first change
    int telemetryId_ = 0;
};

}  // namespace game
