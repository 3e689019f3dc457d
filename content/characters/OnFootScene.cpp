/*
 * Builds the walking side of the game and the figure that sits in the car. BuildOnFoot makes the
 * touch HUD first, because its joystick is wired into the first- and third-person walkers, then
 * hangs six walkers and one shared orbit camera under a single "Character" object and hands them
 * to a CharacterManager. It publishes the results through fields of the MainManager and leaves the
 * walkers and their HUD inactive. BuildDriverFigure is independent of that: it poses one more
 * figure in a seat slot and gives its IK controller the hand grips and a look target. Both take
 * their animation from the shared set in WalkerClips.
 */
#include "content/characters/OnFootScene.h"

#include <memory>
#include <string>

#include "content/characters/FigureClips.h"
#include "content/characters/HumanoidFigure.h"
#include "content/ui/UiKit.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkinnedMesh.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/characters/CharacterCameraController.h"
#include "game/characters/CharacterIKController.h"
#include "game/characters/CharacterManager.h"
#include "game/characters/ControllerCharacter.h"
#include "game/characters/FirstPersonCamera.h"
#include "game/characters/FirstPersonShooter.h"
#include "game/characters/KavrikSunreefZentroController.h"
#include "game/characters/SunreefCharacterController.h"
#include "game/characters/SunreefController.h"
#include "game/characters/ThirdPersonShooter.h"
#include "game/characters/VirtualJoystick.h"
#include "game/driving/MainManager.h"

namespace content {

namespace {

using eng::Vec2;
using eng::Vec3;
using eng::Vec4;
using game::MainManager;

// Shared by the mover walkers and the physics walker's collider, so they all fit the same gaps.
// The height is 2 cm under FIGURE_HEIGHT.
constexpr float CAPSULE_HEIGHT = 1.8f;  // m
constexpr float CAPSULE_RADIUS = 0.3f;

// Fetches the clips the sound bank knows as "footstep 0" to "footstep 3"; the names and the count
// of four must agree with what the bank holds.
std::vector<eng::AudioClipPtr> FootstepClips(eng::Engine& engine) {
    auto& bank = engine.Module<eng::SoundBank>();
    std::vector<eng::AudioClipPtr> out;
    for (int i = 0; i < 4; ++i) out.push_back(bank.Get("footstep " + std::to_string(i)));
    return out;
}

// A capsule mover with its feet on the object's origin.
eng::CharacterMover* Mover(eng::SceneObject& o) {
    auto* mover = o.AddComponent<eng::CharacterMover>();
    mover->height = CAPSULE_HEIGHT;
    mover->radius = CAPSULE_RADIUS;
    // Half the height puts the capsule's lower end at the origin: centre 0.9 m, spanning 0 to 1.8
    // m. The figure's feet stand on that same origin, so the two stay aligned if the height
    // changes.
    mover->center = Vec3(0.0f, CAPSULE_HEIGHT * 0.5f, 0.0f);
    mover->stepOffset = 0.35f;
    return mover;
}

// A figure with a clip player holding the named clips.
eng::AnimationPlayer* ClipFigure(eng::SceneObject& o, const FigureLook& look,
                                 const std::vector<eng::AnimationClipPtr>& clips) {
    BuildHumanoidFigure(o, look);
    auto* player = o.AddComponent<eng::AnimationPlayer>();
    // The key is the clip's own name from FigureClips.cpp, for example "crouch walk" with a space.
    for (const auto& clip : clips) player->AddClip(clip, clip->name);
    // The front of the list is the starting pose, so callers put idle first. With an empty list
    // nothing is registered or played, which suits walkers that get their clips another way.
    if (!clips.empty()) player->Play(clips.front()->name);
    return player;
}

// A walker whose controller plays its own clips on a capsule mover and steers by the walker
// camera. The clip and the sprint walkers are built alike and differ in their controller (same
// fields, other rules) and their shirt.
template <class Walker>
eng::SceneObject* ClipDrivenWalker(eng::SceneObject& root, const std::string& name, eng::Color shirt,
                                   const FigureClips& clips, eng::SceneObject* camera) {
    eng::SceneObject* o = root.engine().CreateObject(name, &root);
    auto* mover = Mover(*o);
    eng::AnimationPlayer* player = ClipFigure(*o, {.shirt = shirt}, {});
    // Walker may be any component that declares the fields assigned below under exactly these
    // names; a missing one fails to compile.
    auto* walker = o->AddComponent<Walker>();
    walker->anim = player;
    walker->controller = mover;
    walker->cameraTransform = camera;
    walker->idleAnimation = clips.idle;
    walker->walkAnimation = clips.walk;
    // The slot names sit one gait off the clip names: "run" takes the trot clip (3.2 m/s) and
    // "sprint" takes the run clip (5.5 m/s).
    walker->runAnimation = clips.trot;
    walker->sprintAnimation = clips.run;
    walker->jumpAnimation = clips.jump;
    walker->fallAnimation = clips.fall;
    walker->crouchIdleAnimation = clips.crouch;
    walker->crouchRunAnimation = clips.crouchWalk;
    return o;
}

// Makes a button that reports both press and release instead of a click: command "Jump" sends
// "Jump Active" when the finger goes down and "Jump Inactive" when it lifts. The command also
// names the object, while the label is only what the player reads.
eng::SceneObject* HoldButton(eng::SceneObject& parent, const eng::Ref<MainManager>& m,
                             const std::string& command, const std::string& label, Vec2 pos) {
    eng::Button* b = ui::MakeButton(parent, command, label, {1, 0}, pos, {190, 150}, {}, 32);
    auto* trigger = b->object().AddComponent<eng::EventTrigger>();
    // The handler outlives this call, so it keeps its own copy of the command and resolves the Ref
    // on each event, doing nothing when the manager is gone.
    trigger->Add(eng::PointerEventType::PointerDown, [m, command](const eng::PointerEvent&) {
        if (MainManager* mm = m.Get()) mm->GetKey(command + " Active");
    });
    trigger->Add(eng::PointerEventType::PointerUp, [m, command](const eng::PointerEvent&) {
        if (MainManager* mm = m.Get()) mm->GetKey(command + " Inactive");
    });
    return &b->object();
}

// Adds the walking controls to the driving canvas and records in the manager what to show or hide.
// The canvas must already hold the driving HUD, since its parts are looked up by name. The
// joystick goes back through stickOut for the walkers to read.
void BuildWalkingHud(MainManager& manager, eng::SceneObject& canvas, game::VirtualJoystick*& stickOut) {
    const eng::Ref<MainManager> m(&manager);
    // Leaving and entering: [0] the exit button of the driving HUD, [1] the enter button.
    eng::Button* exit = ui::MakeButton(
        canvas, "Exit Vehicle", "EXIT CAR", {1, 1}, {-170, -225}, {290, 110},
        [m] {
            if (MainManager* mm = m.Get()) mm->EnterExitVehicle("Exit Vehicle");
        },
        28);
    eng::Button* enter = ui::MakeButton(
        canvas, "Enter Vehicle", "ENTER CAR", {1, 0}, {-330, 470}, {300, 130},
        [m] {
            if (MainManager* mm = m.Get()) mm->EnterExitVehicle("Enter Vehicle");
        },
        36, ui::ACCENT);
    // The game begins in the car, so only the exit button shows at first.
    enter->object().SetActive(false);
    manager.buttonImage = {&exit->object(), &enter->object()};

    // What only serves the car gives way on foot: the dashboard, the running drift score and the
    // top bar's car buttons (slow motion, ignition, reset, lights, car cameras).
    for (const char* name : {"Dashboard", "Drift Panel", "Slowy", "Ignition", "Reset", "Lights", "Camera"}) {
        // A part that isn't found is logged and skipped, and the others are still collected.
        // Renaming a piece of the driving HUD therefore means changing the list above, or it stays
        // on screen on foot.
        if (eng::SceneObject* part = canvas.Find(name)) {
            manager.drivingUI.emplace_back(part);
        } else {
            eng::Log::Warning(std::string("The driving HUD has no ") + name + " to hide on foot");
        }
    }

    eng::SceneObject* walking = manager.engine().CreateObject("Walking UI", &canvas);
    ui::Fill(*walking);
    // The stick: a translucent base under the left thumb and its knob.
    eng::SceneObject* base = ui::MakePanel(*walking, "Joystick", {0, 0}, {330, 300}, {360, 360},
                                           {0.1f, 0.12f, 0.16f, 0.55f}, 180.0f);
    auto* stick = base->AddComponent<game::VirtualJoystick>();
    // The last argument is half the side for both panels (75 of 150 here, 180 of 360 for the
    // base), so change it together with the size.
    eng::SceneObject* knob =
        ui::MakePanel(*base, "Knob", {0.5f, 0.5f}, {0, 0}, {150, 150}, {1.0f, 0.7f, 0.1f, 0.9f}, 75.0f);
    // The knob lies over the base, and the joystick component is on the base. Taking the knob out
    // of raycasts lets a touch that starts on it reach the stick.
    if (auto* image = knob->GetComponent<eng::Image>()) image->raycastTarget = false;
    stick->knob = knob->GetComponent<eng::RectTransform>();
    HoldButton(*walking, m, "Jump", "JUMP", {-190, 260});
    HoldButton(*walking, m, "Run", "RUN", {-400, 170});
    HoldButton(*walking, m, "Crouch", "CROUCH", {-190, 90});
    walking->SetActive(false);
    manager.walkingUI = walking;
    stickOut = stick;
}

}  // namespace

// Call this once the driving HUD is on the canvas and manager.characterSpawnPosition is set,
// because the respawn object is created under that transform. The spawn argument is a world
// position, used for both the character root and the respawn object.
void BuildOnFoot(eng::Engine& engine, MainManager& manager, eng::SceneObject& canvas, const Vec3& spawn) {
    const FigureClips& clips = WalkerClips();
    const std::vector<eng::AudioClipPtr> steps = FootstepClips(engine);
    // Filled in by BuildWalkingHud, which must run before the walkers below copy the pointer.
    game::VirtualJoystick* stick = nullptr;
    BuildWalkingHud(manager, canvas, stick);

    eng::SceneObject* root = engine.CreateObject("Character");
    root->transform().SetPosition(spawn);
    manager.character = root;
    auto* switcher = root->AddComponent<game::CharacterManager>();
    manager.characterManager = switcher;

    // 0: the first-person walker, its origin on its feet and its camera in its head.
    eng::SceneObject* fpRoot = engine.CreateObject("First Person Controller", root);
    // The switcher receives both levels: the outer object as the controller and this inner one as
    // the reference. The mover sits on the inner one, so the outer object doesn't travel with the
    // walker.
    eng::SceneObject* fp = engine.CreateObject("First Person Character", fpRoot);
    Mover(*fp);
    eng::SceneObject* head = engine.CreateObject("Head Camera", fp);
    // 1.68 - 0.05 gives 1.63 m above the feet, 17 cm below the top of the capsule.
    head->transform().SetLocalPosition({0.0f, FIGURE_EYES - 0.05f, 0.0f});
    head->SetTag("MainCamera");
    auto* headCamera = head->AddComponent<eng::Camera>();
    headCamera->fieldOfView = 65.0f;
    // Kept well inside the 0.3 m capsule radius, so a wall the walker is pressed against isn't cut
    // open by the near plane.
    headCamera->nearClipPlane = 0.05f;
    auto* look = head->AddComponent<game::FirstPersonCamera>();
    look->mainManager = &manager;
    auto* fpWalker = fp->AddComponent<game::FirstPersonShooter>();
    fpWalker->mainCamera = headCamera;
    fpWalker->mainManager = &manager;
    fpWalker->joystick = stick;
    fpWalker->footstepSounds = steps;
    fpWalker->headBob.HorizontalBobRange = 0.04f;  // a gentle bob for a figure this size
    fpWalker->headBob.VerticalBobRange = 0.05f;
    manager.gameCameras.emplace_back(headCamera);

    // 1: the third-person walker and the point its camera orbits.
    eng::SceneObject* tpRoot = engine.CreateObject("Third Person Controller", root);
    eng::SceneObject* tp = engine.CreateObject("Third Person Character", tpRoot);
    Mover(*tp);
    // Idle leads the list and so plays first. The first-person walker above gets no figure at all.
    auto* tpPlayer = ClipFigure(*tp, {},
                                {clips.idle, clips.walk, clips.trot, clips.run, clips.crouch,
                                 clips.crouchWalk, clips.jump, clips.fall, clips.land});
    engine.CreateObject("Look Point", tpRoot);

    // 2: the orbit camera; the switcher points it at whichever walker is in use.
    eng::SceneObject* cameraObject = engine.CreateObject("Walker Camera", root);
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetLocalPosition({0.0f, 2.0f, -3.5f});
    auto* walkerCamera = cameraObject->AddComponent<eng::Camera>();
    walkerCamera->fieldOfView = 55.0f;
    walkerCamera->nearClipPlane = 0.1f;
    auto* orbit = cameraObject->AddComponent<game::CharacterCameraController>();
    // Matches firstPersonMode = false further down: the third-person walker is the one in use at
    // the start.
    orbit->target = tp;
    // About shoulder height on the figure: 0.95 + 0.1 + 0.22 + 0.22 = 1.49 m up the bone chain.
    orbit->thirdPersonOffset = Vec3(0.0f, 1.5f, 0.0f);
    manager.gameCameras.emplace_back(walkerCamera);

    auto* tpWalker = tp->AddComponent<game::ThirdPersonShooter>();
    tpWalker->_animation = tpPlayer;
    tpWalker->idleAnimation = clips.idle;
    tpWalker->walkAnimation = clips.walk;
    tpWalker->runAnimation = clips.trot;
    tpWalker->sprintAnimation = clips.run;
    tpWalker->jumpPoseAnimation = clips.jump;
    tpWalker->fallAnimation = clips.fall;
    tpWalker->crouchAnimation = clips.crouch;
    tpWalker->crouchRunAnimation = clips.crouchWalk;
    tpWalker->landAnimation = clips.land;
    // The clips are keyed for their own speeds: let them run fast enough to keep the feet planted.
    tpWalker->walkMaxAnimationSpeed = tpWalker->walkSpeed / WALK_CLIP_SPEED;
    // The run slot holds the trot clip, so its cap pairs trotSpeed with TROT_CLIP_SPEED: a
    // trotSpeed of 4.8 m/s would give 4.8 / 3.2 = 1.5 times normal playback. The caps are worked
    // out once here, so speeds changed later need them set again.
    tpWalker->runMaxAnimationSpeed = tpWalker->trotSpeed / TROT_CLIP_SPEED;
    tpWalker->sprintMaxAnimationSpeed = tpWalker->runSpeed / RUN_CLIP_SPEED;
    tpWalker->mainCamera = walkerCamera;
    tpWalker->mainManager = &manager;
    tpWalker->joystick = stick;
    tpWalker->m_FootstepSounds = steps;

    // 3..6: the further walkers, reached with the walker key.
    eng::SceneObject* physical = engine.CreateObject("Physics Walker", root);
    {
        BuildHumanoidFigure(*physical, {.shirt = {0.25f, 0.6f, 0.85f}});
        // This walker is a rigid body with a capsule collider, where the others use a
        // CharacterMover.
        auto* body = physical->AddComponent<eng::RigidBody>();
        body->SetMass(70.0f);
        auto* capsule = physical->AddComponent<eng::CapsuleCollider>();
        capsule->SetRadius(CAPSULE_RADIUS);
        capsule->SetHeight(CAPSULE_HEIGHT);
        capsule->SetCenter({0.0f, CAPSULE_HEIGHT * 0.5f, 0.0f});
        auto* animator = physical->AddComponent<eng::Animator>();
        eng::AnimatorStateDef grounded{"Grounded", nullptr, {}, "Turn", "Forward", 1.0f, true};
        // Blend points are (Turn, Forward). Forward 0 is idle, 0.5 the walk and 1 the run, so 0.75
        // falls between walk and run. Every point has Turn 0, so turning doesn't select a
        // different clip.
        grounded.blend = {{clips.idle, {0, 0}}, {clips.walk, {0, 0.5f}}, {clips.run, {0, 1}}};
        eng::AnimatorStateDef crouched{"Crouching", nullptr, {}, "Turn", "Forward", 1.0f, true};
        crouched.blend = {{clips.crouch, {0, 0}}, {clips.crouchWalk, {0, 0.5f}}};
        eng::AnimatorStateDef airborne{"Airborne", nullptr, {}, "Turn", "Jump", 1.0f, true};
        // Here the second axis is Jump: the tuck sits at +4 and the flailing fall at -4, so the
        // pose shifts from one to the other as the value drops through zero.
        airborne.blend = {{clips.jump, {0, 4}}, {clips.fall, {0, -4}}};
        animator->AddState(grounded);
        animator->AddState(crouched);
        animator->AddState(airborne);
        using Kind = eng::AnimatorCondition::Kind;
        // No source state is named here or for Crouching below, and no other transition leads to
        // either, so both are entered from whatever state is current.
        animator->AddTransition({"", "Airborne", {{Kind::IsFalse, "OnGround", 0}}, 0.15f});
        // Landing needs Crouch to be off as well; a landing with Crouch held goes to Crouching
        // through the next rule instead of passing through Grounded.
        animator->AddTransition(
            {"Airborne", "Grounded", {{Kind::IsTrue, "OnGround", 0}, {Kind::IsFalse, "Crouch", 0}}, 0.1f});
        animator->AddTransition(
            {"", "Crouching", {{Kind::IsTrue, "OnGround", 0}, {Kind::IsTrue, "Crouch", 0}}, 0.2f});
        animator->AddTransition({"Crouching", "Grounded", {{Kind::IsFalse, "Crouch", 0}}, 0.2f});
        auto* walker = physical->AddComponent<game::ControllerCharacter>();
        walker->m_Capsule = capsule;
        walker->m_GroundCheckDistance = 0.25f;  // the capsule rests a little above the ground
        walker->m_FootstepSounds = steps;
    }
    eng::SceneObject* clip = ClipDrivenWalker<game::SunreefCharacterController>(
        *root, "Clip Walker", {0.55f, 0.8f, 0.3f}, clips, cameraObject);
    eng::SceneObject* simple = engine.CreateObject("Simple Walker", root);
    {
        Mover(*simple);
        auto* player = ClipFigure(*simple, {.shirt = {0.8f, 0.3f, 0.6f}}, {});
        for (const auto& [name, c] : {std::pair{"idle", clips.idle},
                                      {"walk", clips.walk},
                                      {"run", clips.run},
                                      {"jump", clips.jump},
                                      {"crouch", clips.crouchWalk}}) {
            // Clips are registered under the short names listed here, not their own, which is why
            // ClipFigure was given an empty list. "crouch" is the moving crouch walk, not the held
            // crouch pose. The first entry spells out std::pair because the braced ones take their
            // type from it.
            player->AddClip(c, name);
        }
        // Needed because ClipFigure starts nothing when its list is empty.
        player->Play("idle");
        auto* walker = simple->AddComponent<game::SunreefController>();
        walker->_anim = player;
        walker->_camTransform = cameraObject;
    }
    eng::SceneObject* sprinter = ClipDrivenWalker<game::KavrikSunreefZentroController>(
        *root, "Sprint Walker", {0.9f, 0.85f, 0.25f}, clips, cameraObject);

    // The respawn point rides with the car (the car's spawn point becomes its child when it is
    // spawned): a walker that falls out of the world comes back a few steps behind its car,
    // wherever the car was left, instead of at the start far from it.
    eng::SceneObject* respawn = engine.CreateObject("Respawn Position", manager.characterSpawnPosition.Get());
    // Sets the world position whatever the parent's own place is; from then on the offset to the
    // parent is kept.
    respawn->transform().SetPosition(spawn);
    eng::SceneObject* point = engine.CreateObject("Respawn Point", respawn);
    // A local offset, so the point stays 7 m along the respawn object's -z, behind it, and half a
    // metre up however the parent turns.
    point->transform().SetLocalPosition({0.0f, 0.5f, -7.0f});

    switcher->firstPersonMode = false;
    switcher->firstPersonController = fpRoot;
    switcher->thirdPersonController = tpRoot;
    switcher->firstPersonReference = fp;
    switcher->thirdPersonReference = tp;
    switcher->respawnPosition = respawn;
    switcher->walkerCamera = cameraObject;
    // The order follows the 3 to 6 numbering above. None of these walkers is switched off
    // individually here; only the shared root is deactivated.
    switcher->otherWalkers = {physical, clip, simple, sprinter};
    // On foot only after leaving the car.
    root->SetActive(false);
}

// Seats a figure in the slot and prepares its IK. steeringWheel may be null: the driver is still
// built, but without hand grips.
void BuildDriverFigure(eng::SceneObject& slot, eng::SceneObject* steeringWheel) {
    eng::Engine& engine = slot.engine();
    const FigureClips& clips = WalkerClips();
    // The slot sits at the seat; the figure's hips come to rest just above it.
    eng::SceneObject* driver = engine.CreateObject("Driver", &slot);
    // The figure's origin is at its feet and the sit clip keys the hips at FIGURE_HIPS, so they
    // end up at -0.95 + 0.05 + 0.95 = 0.05 m above the slot.
    driver->transform().SetLocalPosition({0.0f, -FIGURE_HIPS + 0.05f, -0.05f});
    eng::SkinnedMesh* skin = BuildHumanoidFigure(*driver, {.shirt = {0.2f, 0.24f, 0.32f}});
    auto* animator = driver->AddComponent<eng::Animator>();
    animator->AddState({"Sitting", clips.sit, {}, "", "", 1.0f, true});
    // The car carries the driver through the slot, so no clip may move the figure out of the seat.
    animator->applyRootMotion = false;

    auto* ik = driver->AddComponent<game::CharacterIKController>();
    ik->animator = animator;
    auto* body = skin ? skin->GetComponent<eng::MeshRenderer>() : nullptr;
    ik->skinMesh = body;
    if (body && !body->sharedMaterials.empty()) {
        // Inside the car the jacket reads darker under the roof.
        auto interior = std::make_shared<eng::Material>(*body->sharedMaterials[0]);
        // Works on a copy so that recolouring leaves the outside shirt as it is. Entry 0 is the
        // shirt because BuildHumanoidFigure lists its materials in submesh order.
        interior->name = "Walker Shirt Interior";
        interior->SetColor(eng::Color(0.14f, 0.17f, 0.23f));
        // Outside look first, interior second; the glasses below are added in the same order, dark
        // then clear.
        ik->materials = {body->sharedMaterials[0], interior};
    }
    // Glasses on the head bone: dark ones outside, clear frames from the driver's seat.
    if (eng::SceneObject* headBone = driver->Find("Hips/Spine/Chest/Neck/Head")) {
        // The path in the lookup above repeats the bone parents set in HumanoidFigure.cpp. If a
        // bone there is renamed or moved, the driver simply gets no glasses.
        const struct {
            const char* name;
            eng::Color color;
        } kinds[2] = {{"Sunglasses", {0.05f, 0.05f, 0.06f}}, {"Clear Glasses", {0.75f, 0.8f, 0.85f}}};
        for (const auto& kind : kinds) {
            eng::SceneObject* g = engine.CreateObject(kind.name, headBone);
            auto* r = g->AddComponent<eng::MeshRenderer>();
            r->mesh = eng::MeshBuilder::Box({0.2f, 0.05f, 0.02f});
            auto m = std::make_shared<eng::Material>("Standard");
            m->SetColor(kind.color);
            r->sharedMaterials = {m};
            // The head box is centred 0.01 m forward and is 0.23 m deep, so its face lies at 0.01
            // + 0.115 = 0.125 m. The 0.02 m thick glasses straddle that surface and stand out by 1
            // cm.
            g->transform().SetLocalPosition({0.0f, 0.15f, 0.125f});
            ik->glasses.emplace_back(g);
        }
    }
    eng::SceneObject* left = nullptr;
    eng::SceneObject* right = nullptr;
    if (steeringWheel) {
        // Hands at a quarter to three, fingers round the rim.
        left = engine.CreateObject("Left Hand Grip", steeringWheel);
        // Both grips are children of the wheel, so they turn with it and the hands have moving
        // targets to follow.
        right = engine.CreateObject("Right Hand Grip", steeringWheel);
        left->transform().SetLocalPosition({-0.17f, 0.02f, 0.0f});
        right->transform().SetLocalPosition({0.17f, 0.02f, 0.0f});
        for (eng::SceneObject* grip : {left, right}) {
            grip->transform().SetLocalRotation(eng::QuatFromEuler({-90.0f, 0.0f, 0.0f}));
        }
    }
    // Hangs from the slot, so it stays 5 m ahead as the car turns. At 0.6 m it is a little below
    // the upright eye height of -0.9 + 1.68 = 0.78 m, which tips the gaze slightly down.
    eng::SceneObject* ahead = engine.CreateObject("Look Target", &slot);
    ahead->transform().SetLocalPosition({0.0f, 0.6f, 5.0f});
    // The order is left hand, right hand, look target. Without a steering wheel the first two
    // entries are null, but the look target keeps its place.
    ik->IKLooking = {left, right, ahead};
}

}  // namespace content
