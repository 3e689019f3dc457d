#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Camera;
class SceneObject;
}  // namespace eng

namespace game {

class MainManager;
class VehicleController;

// Automatic views of the player's car, one per instance, picked by its switches (action first,
// then cinematic, then photo):
// - action: a roadside camera that stands still, pans after the car with a lead ahead of it,
//   narrows its view as the car gets away and jumps to a new spot ahead of the car when the car
//   is too far (or, after a moment, out of sight behind a building);
// - cinematic: the rig (the camera's grandparent) circles to a point in front of the car and
//   faces it, with a lag;
// - photo: this object rides with the car and the camera, its child, jumps every few seconds to
//   one of a set of viewpoints around it.
// The component sits on the rig object; cameraTransform is the object that carries the camera.
class CinematicCamera : public eng::Component {
  public:
    static constexpr float SMOOTHING_SPEED = 5.0f;      // 1/s, the action camera's aim point
    static constexpr float ROTATION_SPEED = 3.0f;       // 1/s, the cinematic rig's turn
    static constexpr float CINEMATIC_DISTANCE = 10.0f;  // m in front of the car
    static constexpr float POSITION_OFFSET = 5.0f;      // m from the action spot toward the car
    static constexpr float SPEED_MULTIPLIER = 0.05f;    // m of lead per car speed unit
    static constexpr float FOV_DISTANCE_MULTIPLIER = 1.5f;
    // Longest the action camera keeps looking at something in front of the car, seconds.
    static constexpr float BLOCKED_SIGHT_SECONDS = 0.75f;

    eng::Ref<eng::SceneObject> targetTransform;  // the car (tag "Player")
    eng::Ref<VehicleController> vehicleController;
    bool enableActionMode = true;
    bool enableCinematicMode = true;
    bool enablePhotoMode = false;
    eng::Ref<MainManager> mainManager;
    eng::Ref<eng::SceneObject> cameraTransform;  // the camera's object
    float currentDistance = 10.0f;               // m from the camera to the car (action)
    float maxCameraDistance = 50.0f;             // m; the action camera moves on beyond it
    float minFieldOfView = 20.0f;                // degrees, the car far away (action)
    float maxFieldOfView = 60.0f;                // degrees
    std::vector<eng::Vec3> predefinedPositions;  // photo viewpoints, local to this object, m
    std::vector<eng::Vec3> predefinedRotations;  // their local rotations, degrees
    float photoTimer = 10.0f;                    // seconds to the next photo viewpoint
    float positionSwitchInterval = 10.0f;        // seconds
    eng::Vec3 targetCameraPosition{0.0f};
    eng::Vec3 smoothedCameraPosition{0.0f};
    float targetFieldOfView = 40.0f;  // degrees the cinematic view eases to
    // Scene tuning of the roadside spot: its angle off the heading is drawn from
    // [minSpotAngle, 15] degrees on either side (0 allows a spot on the car's own line, where
    // the car would drive through the camera), and the pan aims this high above the car (m).
    float minSpotAngle = 0.0f;
    float aimHeight = 0.0f;

    // The roadside spot for a view turned angleDegrees (-15..15) from the car's heading: where a
    // sight ray from the car first meets the world (the car itself and trigger volumes do not
    // count), else 0.9 of maxCameraDistance ahead and up to 5 m up.
    eng::Vec3 FindActionSpot(float angleDegrees) const;
    // Puts the camera on a spot at a random angle, facing the car, POSITION_OFFSET closer to it.
    void PlaceActionCamera();
    // Photo mode only, with at least one viewpoint: a random one of predefinedPositions (and its
    // rotation when there is one).
    void PickPhotoViewpoint();
    // Whether the world hides the car from the camera (the car and triggers do not count).
    bool SightBlocked() const;
    // Which mode runs: the first enabled of action, cinematic and photo.
    bool ActionRuns() const { return enableActionMode; }
    bool CinematicRuns() const { return !enableActionMode && enableCinematicMode; }
    bool PhotoRuns() const { return !enableActionMode && !enableCinematicMode && enablePhotoMode; }

    void OnStart() override;
    void OnEnable() override;
    void OnPhysicsStep() override;
    void OnLateFrame() override;

  private:
    void LinkUp();
    eng::SceneObject* CameraObject() const;
    eng::Camera* ViewCamera() const;
    void ActionUpdate(float dt);
    void CinematicUpdate(float dt);
    void PhotoUpdate();
    void FieldOfViewUpdate(float dt);

    float blockedSeconds_ = 0.0f;
};

}  // namespace game
