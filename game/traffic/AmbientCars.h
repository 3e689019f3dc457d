#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class AudioSource;
class RigidBody;
class SceneObject;
class Transform;
}  // namespace eng

namespace game {

// What stops an ambient car: the player's car (its collision parts, "Collision Box" and
// "Collision Mesh") and the walking character ("Character"). The walker's capsules sit on its
// figures below the object "Character", so that name counts on the object or any parent.
bool IsPlayerOrWalker(const eng::SceneObject& object);

// One step along a waypoint loop in the ground plane (height is ignored): move toward the
// current point at speed (m/s) and turn toward it at turnRate (1/s) over dt, or move on to the
// next point, wrapping, once within sqrt(threshold) of it. Returns the new index.
int StepAlongLoop(eng::Transform& car, const std::vector<eng::Ref<eng::SceneObject>>& points, int current,
                  float threshold, float speed, float turnRate, float dt);

// An ambient car that glides round a waypoint loop without wheel physics and stops while its
// look-ahead ray finds the player's car or the walker in front of it.
class IntelligenceCarController : public eng::Component {
  public:
    std::vector<eng::Ref<eng::SceneObject>> WheelTransforms;
    eng::Ref<eng::SceneObject> CenterPoint;
    eng::Ref<eng::SceneObject> BrakeLights;
    eng::Ref<eng::SceneObject> EngineSound;  // holds the engine's audio source
    float WheelSpeed = 2.0f;                 // 1/s, turning rate toward the next waypoint
    float EnginePower = 10.0f;               // m/s, present speed
    bool IsMoving = true;                    // the way ahead is clear
    std::vector<eng::Ref<eng::SceneObject>> Points;
    int CurrentPoint = 0;
    float WheelRotation = 0.0f;      // degrees
    float DistanceThreshold = 0.5f;  // m^2 of horizontal distance that counts as reached
    float _EnginePower = 0.0f;       // m/s, cruising speed
    float RayLength = 5.0f;          // m
    eng::Ref<eng::RigidBody> rigidbody;

    void OnStart() override;
    void OnFrame() override;

  private:
    eng::Ref<eng::AudioSource> engineSource_;  // EngineSound's audio source, found before the first frame
};

// An ambient car like IntelligenceCarController that stops while the player's car or the
// walker is inside its trigger volume and drives on when anything leaves it.
class IntelligenceVehicleController : public eng::Component {
  public:
    std::vector<eng::Ref<eng::SceneObject>> wheelTransforms;
    eng::Ref<eng::SceneObject> centerOfMass;
    eng::Ref<eng::SceneObject> brakeLights, nightLights;
    eng::Ref<eng::AudioSource> engineSound;
    float steeringSpeed = 2.0f;    // 1/s
    float maxMotorTorque = 13.0f;  // m/s of cruising speed
    bool isMoving = true;
    bool areNightLightsOn = false;
    std::vector<eng::Ref<eng::SceneObject>> pathPoints;
    int currentPathIndex = 0;
    eng::Ref<eng::RigidBody> rigidbody;
    float motorTorque = 0.0f;  // m/s, present speed

    static constexpr float REACHED_SQ = 0.5f;  // m^2

    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;
};

}  // namespace game
