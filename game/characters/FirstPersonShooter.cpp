/*
 * Drives a CharacterMover from two loops that share the key flags, moveDir and jumping. Each frame
 * turns the view, reads input, detects take-off and landing and sets the crouch height; each
 * physics step turns that stored input into a velocity and one move. Footsteps and head bob follow
 * the move because they read the mover's resulting velocity. In the key flags, spaceKey carries
 * run and shiftKey carries jump, for touch as well as keyboard.
 */
#include "game/characters/FirstPersonShooter.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/characters/FirstPersonCamera.h"
#include "game/characters/Footsteps.h"
#include "game/characters/VirtualJoystick.h"
#include "game/driving/MainManager.h"

namespace game {

namespace {
// Indexed by the numeric value of CharacterState, so the order and number of names must match the
// enum.
const char* const STATE_NAMES[] = {"Idle", "Running", "Sprint", "Jumping", "Falling", "Crouching"};

// Returns zero for a near-zero vector, so standing still gives no movement instead of a division
// by zero.
eng::Vec3 SafeNormalized(const eng::Vec3& v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : eng::Vec3(0.0f);
}
}  // namespace

std::string FirstPersonShooter::WalkerState() const {
    return STATE_NAMES[static_cast<int>(_characterState)];
}

bool FirstPersonShooter::WalkerGrounded() const {
    const eng::CharacterMover* mover = controller.Get();
    return mover && mover->isGrounded();
}

void FirstPersonShooter::OnCreate() {
    controller = GetComponent<eng::CharacterMover>();
    auto* source = object().AddComponent<eng::AudioSource>();
    source->playOnAwake = false;
    source->volume = 1.0f;
    audioSource = source;
    if (eng::Camera* cam = mainCamera.Get()) characterCamera = cam->GetComponent<FirstPersonCamera>();
    if (eng::CharacterMover* mover = controller.Get()) {
        // The callback holds a Ref and looks it up on each hit, so it does nothing once the walker
        // no longer resolves.
        eng::Ref<FirstPersonShooter> self(this);
        mover->onHit = [self](const eng::MoverHit& hit) {
            if (FirstPersonShooter* s = self.Get()) s->OnMoverHit(hit);
        };
    }
}

void FirstPersonShooter::OnStart() {
    eng::Camera* cam = mainCamera.Get();
    if (cam) {
        headBob.Setup(cam->transform(), stepInterval);
        originalCamPos = cam->transform().localPosition();
    }
    stepCycle = nextStep = 0.0f;
    jumping = false;
    if (FirstPersonCamera* look = characterCamera.Get(); look && cam)
        look->Init(transform(), cam->transform());
    // Crouch derives both heights from this value, so it has to be taken before the first frame
    // changes the mover's height.
    if (eng::CharacterMover* mover = controller.Get()) originalHeight = mover->height;
}

void FirstPersonShooter::OnFrame() {
    eng::CharacterMover* mover = controller.Get();
    if (!mover) return;
    eng::Camera* cam = mainCamera.Get();
    if (FirstPersonCamera* look = characterCamera.Get(); look && cam)
        look->LookRotation(transform(), cam->transform());
    ReadInput();
    const bool grounded = mover->isGrounded();
    // Landing is the change from airborne to grounded between two frames. Clearing jumping here
    // lets a later walk off a ledge count as a fall.
    if (grounded && !previouslyGrounded) {
        if (landSound && audioSource.Get()) {
            audioSource->clip = landSound;
            audioSource->Play();
        }
        // Pushes the next footstep half a unit along the cycle, so it does not sound on top of the
        // landing.
        nextStep = stepCycle + 0.5f;
        moveDir.y = 0.0f;
        jumping = false;
    }
    // Walking off a ledge leaves moveDir.y at the ground-hugging speed, -10 by default. Resetting
    // it makes the fall start from rest; a jump is excluded because it needs its upward speed.
    if (!grounded && !jumping && previouslyGrounded) moveDir.y = 0.0f;
    previouslyGrounded = grounded;
    Crouch();
}

void FirstPersonShooter::ReadInput() {
    MainManager* m = mainManager.Get();
    touchControls_ = m && m->mobileController;
    if (touchControls_) {
        const VirtualJoystick* stick = joystick.Get();
        vertical = stick ? stick->GetAxis("Vertical") : 0.0f;
        horizontal = stick ? stick->GetAxis("Horizontal") : 0.0f;
        // The bus flags overwrite the stored ones every frame, so unlike the keyboard press below,
        // a touch jump is not latched here.
        spaceKey = m->run;
        shiftKey = m->jump;
        controlKey = m->crouch;
        return;
    }
    const eng::Input* in = engine().FindModule<eng::Input>();
    if (!in) return;
    vertical = in->GetAxis("Vertical");
    horizontal = in->GetAxis("Horizontal");
    spaceKey = in->GetKey("space");
    // A press stays latched until a physics step has seen it: at a high frame rate a frame may
    // pass without any step, and the press would otherwise be lost.
    shiftKey = shiftKey || in->GetKeyDown("left shift");
    controlKey = in->GetKey("left ctrl");
}

void FirstPersonShooter::Crouch() {
    eng::CharacterMover* mover = controller.Get();
    isCrouching = controlKey;
    // A height of 2 becomes 1 when crouched, and the centre drops from 1 to 0.5.
    const float height = isCrouching ? originalHeight * 0.5f : originalHeight;
    // The walker's origin is on its feet, so the capsule's centre is half its height up, crouched
    // or standing: the feet stay on the ground either way.
    const eng::Vec3 center(0.0f, height * 0.5f, 0.0f);
    if (mover->height != height) mover->height = height;
    if (mover->center != center) mover->center = center;
}

void FirstPersonShooter::OnPhysicsStep() {
    eng::CharacterMover* mover = controller.Get();
    if (!mover) return;
    const float dt = engine().time.physicsStep;
    eng::PhysicsWorld& physics = engine().Module<eng::PhysicsWorld>();
    isRunning = spaceKey;
    const float speed = isCrouching ? crouchSpeed : (isRunning ? runSpeed : walkSpeed);
    input = eng::Vec2(horizontal, vertical);
    if (glm::dot(input, input) > 1.0f) input = glm::normalize(input);

    eng::Vec3 desired = transform().forward() * input.y + transform().right() * input.x;
    eng::RaycastHit hit;
    eng::QueryOptions options;
    // Sweeps the mover's radius down from the capsule's centre to find the ground, so the wish
    // direction can be tilted along its slope.
    if (physics.SphereCast(transform().position() + mover->center, mover->radius, -eng::kUp, hit,
                           mover->height * 0.5f, options)) {
        desired = eng::ProjectOnPlane(desired, hit.normal);
    }
    desired = SafeNormalized(desired);
    // Only the horizontal part of the tilted unit direction is used. Straight up a 30 degree slope
    // it is 0.866 long, so 4 m/s becomes about 3.5 m/s across the ground. The vertical speed is
    // set separately below.
    moveDir.x = desired.x * speed;
    moveDir.z = desired.z * speed;

    const bool grounded = mover->isGrounded();
    if (grounded) {
        // A steady downward speed holds the walker to the ground over dips and down slopes. A jump
        // in the same step replaces it, so take-off starts at the full jumpSpeed.
        moveDir.y = -stickToGroundForce;
        if (shiftKey) {
            moveDir.y = jumpSpeed;
            if (jumpSound && audioSource.Get()) {
                audioSource->clip = jumpSound;
                audioSource->Play();
            }
            jumping = true;
            _characterState = CharacterState::Jumping;
        } else if (isCrouching) {
            _characterState = CharacterState::Crouching;
        } else if (input != eng::Vec2(0.0f)) {
            _characterState = isRunning ? CharacterState::Running : CharacterState::Sprint;
        } else {
            _characterState = CharacterState::Idle;
        }
    } else {
        // Gravity adds up in moveDir.y from step to step. The state stays Jumping for the whole
        // flight, descent included, until the landing frame clears jumping.
        moveDir += physics.gravity() * gravityMultiplier * dt;
        if (!jumping) _characterState = CharacterState::Falling;
    }
    // The step has seen the press; a keyboard press that came in the air is not kept for later.
    if (!touchControls_ || grounded) shiftKey = false;
    // moveDir is a velocity, so it is scaled to this step's distance. The returned flags are kept
    // for OnMoverHit.
    collisionFlags = mover->Move(moveDir * dt);
    ProgressStepCycle(speed, dt);
    UpdateCameraPosition(speed, dt);
    if (FirstPersonCamera* look = characterCamera.Get()) {
        if (look->escapeKey) {
            look->m_cursorIsLocked = false;
        } else if (look->leftMouseKey) {
            look->m_cursorIsLocked = true;
        }
    }
}

void FirstPersonShooter::ProgressStepCycle(float speed, float dt) {
    eng::CharacterMover* mover = controller.Get();
    const eng::Vec3 v = mover->velocity();
    if (glm::dot(v, v) > 0.0f && input != eng::Vec2(0.0f)) {
        // Walking at a measured 4 m/s adds 4 + 0.7 * 4 = 6.8 per second, so an interval of 2 gives
        // a footstep about every 0.29 s.
        stepCycle += (glm::length(v) + runStepLengthen * speed) * dt;
    }
    if (!(stepCycle > nextStep)) return;
    // The threshold moves on before the ground check, so steps that fall due in the air are
    // dropped rather than played on landing.
    nextStep = stepCycle + stepInterval;
    if (!mover->isGrounded()) return;
    if (eng::AudioClipPtr clip = PickFootstep(footstepSounds, engine().random); clip && audioSource.Get()) {
        audioSource->PlayOneShot(clip);
    }
}

void FirstPersonShooter::UpdateCameraPosition(float speed, float dt) {
    eng::Camera* cam = mainCamera.Get();
    if (!useHeadBob || !cam) return;
    eng::CharacterMover* mover = controller.Get();
    const float v = glm::length(mover->velocity());
    eng::Transform& t = cam->transform();
    if (v > 1.0f && mover->isGrounded()) {
        const float f = isRunning ? 1.0f : runStepLengthen;
        // Walking at 4 m/s passes 4 + 0.7 * 4 = 6.8 and running at 7 m/s passes 7 + 7 = 14, so the
        // bob quickens with the gait.
        const eng::Vec3 bob = headBob.DoHeadBob(v + f * speed, dt);
        t.SetLocalPosition({bob.x, bob.y, t.localPosition().z});
    } else {
        // When slow or airborne, only the height returns to its starting value; the sideways
        // offset stays where the bob left it.
        const eng::Vec3 p = t.localPosition();
        t.SetLocalPosition({p.x, originalCamPos.y, p.z});
    }
}

void FirstPersonShooter::OnMoverHit(const eng::MoverHit& hit) {
    // When the last move touched nothing but the ground, the body hit is what the walker stands
    // on, and it is not pushed.
    if (collisionFlags == eng::CollisionFlags::Below) return;
    eng::RigidBody* body = hit.rigidbody;
    if (!body || body->isKinematic()) return;
    const eng::CharacterMover* mover = controller.Get();
    if (!mover) return;
    // The impulse grows with the walker's speed and not with the body's mass: 4 m/s gives 0.4,
    // which moves light bodies more than heavy ones.
    body->AddForceAtPosition(mover->velocity() * 0.1f, hit.point, eng::ForceMode::Impulse);
}

}  // namespace game
