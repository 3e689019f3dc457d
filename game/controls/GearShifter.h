#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvent.h"

namespace eng {
class AudioSource;
class RectTransform;
}  // namespace eng

namespace game {

// A knob dragged in a gate: up selects Drive, down Reverse, the middle row Manual, where a
// sideways flick steps the gear (right up, left down). The lever keeps its own mode and gear and
// commands nothing else; currentMode and currentGear are its output. Positions are local points
// of the gate in UI units, relative to its centre, and are written as the knob's anchored
// position (the knob is anchored at the gate's centre).
class GearShifter : public eng::Component, public eng::DragHandler, public eng::EndDragHandler {
  public:
    enum class GearMode { Drive = 0, Manual = 1, Reverse = 2 };

    eng::Ref<eng::RectTransform> gearKnob;
    eng::Ref<eng::RectTransform> containerRect;
    eng::Ref<eng::AudioSource> gearShiftSound;
    float verticalLimit = 150.0f;    // UI units of knob travel up and down
    float horizontalLimit = 100.0f;  // UI units of sideways travel in Manual
    float hysteresisPercent = 0.1f;  // of verticalLimit
    float unlockDelay = 0.4f;        // s of game time in Manual before sideways travel
    float returnDuration = 0.15f;    // s of the glide back to rest
    float shiftThreshold = 0.75f;    // of horizontalLimit: past it a flick shifts
    float resetThreshold = 0.25f;    // of horizontalLimit: back inside it re-arms the next shift
    float lockResistance = 15.0f;    // UI units of sideways play while Manual is locked
    int minGear = 1;
    int maxGear = 6;
    int currentGear = 1;
    GearMode currentMode = GearMode::Manual;
    float manualEntryTime = 0.0f;  // game time when Manual was entered
    bool isHorizontalUnlocked = false;
    bool canShiftThisDrag = true;
    eng::Vec2 currentKnobPos{0.0f};

    void OnStart() override;
    void OnDrag(const eng::PointerEvent& e) override;
    void OnEndDrag(const eng::PointerEvent& e) override;

    void UpdateGearMode(float y);
    void HandleMovementAndShifting(eng::Vec2 local);
    void ProcessManualShifting(float x);
    eng::Routine SnapToPosition(eng::Vec2 target);
    eng::Vec2 RestPosition(GearMode mode) const;

  private:
    void Click();
    void PlaceKnob(eng::Vec2 p);
    eng::RoutineHandle glide_;
};

// The driving scene's lever: the same gate, but each sideways flick in Manual changes the
// player's car's gear through the car's own gear-change routine. Drive and Reverse only move the
// knob and report vertical.
class HybridGearController : public eng::Component,
                             public eng::BeginDragHandler,
                             public eng::DragHandler,
                             public eng::EndDragHandler {
  public:
    enum class GearMode { Drive = 0, Manual = 1, Reverse = 2 };
    enum class LockAxis { None = 0, Horizontal = 1, Vertical = 2 };

    eng::Ref<class VehicleController> vehicle;
    eng::Ref<class MainManager> mainManager;
    eng::Ref<eng::RectTransform> gearKnob;
    eng::Ref<eng::RectTransform> containerRect;
    eng::Ref<eng::AudioSource> gearShiftSound;
    float vertical = 0.0f;    // +verticalLimit in Drive, -verticalLimit in Reverse, else 0
    float horizontal = 0.0f;  // sideways lever value in Manual, within +-horizontalLimit
    float verticalLimit = 150.0f;
    float horizontalLimit = 100.0f;
    float unlockDelay = 0.5f;
    float returnDuration = 0.12f;
    float shiftThreshold = 0.8f;
    int totalGear = 6;    // declared; shifting is bounded by the car's own gear count
    int currentGear = 0;  // the gear last requested from the car, in the car's numbering
    GearMode currentMode = GearMode::Manual;
    LockAxis activeLock = LockAxis::None;
    bool isShiftingUp = false, isShiftingDown = false;
    float manualEntryTime = 0.0f;
    bool isHorizontalUnlocked = false;
    bool canShiftThisDrag = true;
    bool isDraggingKnob = false;

    static constexpr float AXIS_LOCK_DISTANCE = 20.0f;  // UI units before a drag picks its axis

    void OnCreate() override;
    void OnFrame() override;
    void OnBeginDrag(const eng::PointerEvent& e) override;
    void OnDrag(const eng::PointerEvent& e) override;
    void OnEndDrag(const eng::PointerEvent& e) override;

    void UpdateGearMode(float yInput);
    void MoveGearKnob(eng::Vec2 localPoint);
    void HandleManualShifting(float xPos);
    eng::Routine SnapToPosition(eng::Vec2 target);
    eng::Vec2 RestPosition(GearMode mode) const;

  private:
    void FindVehicle();
    void Click();
    eng::RoutineHandle glide_;
};

}  // namespace game
