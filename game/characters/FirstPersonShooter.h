#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/CharacterMover.h"
#include "game/characters/CurveControlledBob.h"
#include "game/characters/WalkerStatus.h"

namespace eng {
class AudioSource;
class Camera;
}  // namespace eng

namespace game {

class FirstPersonCamera;
class MainManager;
class VirtualJoystick;

// The first-person walker: the head camera's look component turns body and camera, and each
// physics step the body moves at walk, run or crouch speed along the ground, jumps, falls with
// extra gravity, hugs the ground, sounds its footsteps on a step cycle and bobs the camera.
// Touch controls come from the bus and the on-screen stick, otherwise from the keyboard
// (Shift press jumps, Space runs, left Ctrl crouches). It pushes loose bodies it walks into.
// The object's origin is on the walker's feet.
class FirstPersonShooter : public eng::Component, public WalkerStatus {
  public:
    enum class CharacterState { Idle = 0, Running = 1, Sprint = 2, Jumping = 3, Falling = 4, Crouching = 5 };

    CharacterState _characterState = CharacterState::Idle;
    bool useHeadBob = true;
    float walkSpeed = 4.0f;  // m/s
    float runSpeed = 7.0f;
    float crouchSpeed = 2.0f;
    float runStepLengthen = 0.7f;
    float jumpSpeed = 5.0f;  // m/s up at take-off
    float stickToGroundForce = 10.0f;
    float gravityMultiplier = 2.0f;
    std::vector<eng::AudioClipPtr> footstepSounds;
    eng::AudioClipPtr jumpSound, landSound;
    float stepInterval = 2.0f;  // step-cycle distance between footsteps
    float vertical = 0.0f, horizontal = 0.0f;
    bool shiftKey = false, spaceKey = false, controlKey = false;
    CurveControlledBob headBob;
    eng::Ref<eng::Camera> mainCamera;
    eng::Ref<MainManager> mainManager;
    eng::Ref<VirtualJoystick> joystick;
    eng::Ref<FirstPersonCamera> characterCamera;
    bool jumpPressed = false;  // kept for the scene's settings; not read
    eng::Vec2 input{0.0f};
    eng::Vec3 moveDir{0.0f};
    eng::Ref<eng::CharacterMover> controller;
    eng::CollisionFlags collisionFlags = eng::CollisionFlags::None;
    bool previouslyGrounded = false;
    eng::Vec3 originalCamPos{0.0f};
    float stepCycle = 0.0f, nextStep = 0.0f;
    bool jumping = false;
    eng::Ref<eng::AudioSource> audioSource;
    bool isRunning = false;
    bool isCrouching = false;
    float originalHeight = 2.0f;

    std::string WalkerState() const override;
    bool WalkerGrounded() const override;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

  private:
    void ReadInput();
    void Crouch();
    void ProgressStepCycle(float speed, float dt);
    void UpdateCameraPosition(float speed, float dt);
    void OnMoverHit(const eng::MoverHit& hit);
    bool touchControls_ = false;
};

}  // namespace game
