/*
 * Turns drags on two on-screen levers into a row (Drive, Manual or Reverse) and, in Manual, into
 * gear steps. A drag event becomes a local point of the gate, which first settles the row, because
 * placing the knob and shifting both depend on it. Ending a drag re-arms shifting and starts a
 * glide to the row's rest position; the next usable drag event stops that glide so the two do not
 * both write the knob. GearShifter counts its own gears, while HybridGearController passes each
 * accepted step to the car.
 */
#include "game/controls/GearShifter.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

namespace game {
namespace {

void PlayClick(eng::AudioSource* source) {
    if (source && source->clip) source->PlayOneShot(source->clip);
}

// Returns false when the gate has no rectangle or the conversion fails; both OnDrag handlers then
// drop the event and leave row, knob and glide as they were.
bool LocalPoint(const eng::Ref<eng::RectTransform>& gate, const eng::PointerEvent& e, eng::Vec2& local) {
    eng::RectTransform* rect = gate.Get();
    return rect && rect->ScreenPointToLocalPoint(e.position, local);
}

// Where the knob rests in each row (both levers number their rows Drive 0, Manual 1, Reverse 2):
// at the top of the gate, in its middle, at its bottom.
eng::Vec2 RestOf(int mode, float verticalLimit) {
    if (mode == 0) return {0.0f, verticalLimit};
    if (mode == 2) return {0.0f, -verticalLimit};
    return {0.0f, 0.0f};
}

// A travel of zero or less (or not a number) leaves the knob nowhere to go: no sideways shifting.
bool HasTravel(float limit) {
    return std::isfinite(limit) && limit > 0.0f;
}

}  // namespace

// GearShifter ------------------------------------------------------------------------------

void GearShifter::OnStart() {
    // std::clamp is undefined when its lower bound exceeds its upper one, so reversed limits are
    // swapped before the starting gear is forced between them.
    if (maxGear < minGear) std::swap(minGear, maxGear);
    currentGear = std::clamp(currentGear, minGear, maxGear);
    if (eng::RectTransform* knob = gearKnob.Get()) currentKnobPos = knob->anchoredPosition;
}

eng::Vec2 GearShifter::RestPosition(GearMode mode) const {
    return RestOf(static_cast<int>(mode), verticalLimit);
}

void GearShifter::Click() {
    PlayClick(gearShiftSound.Get());
}

void GearShifter::PlaceKnob(eng::Vec2 p) {
    currentKnobPos = p;
    if (eng::RectTransform* knob = gearKnob.Get()) knob->anchoredPosition = p;
}

// Picks the row with hysteresis, so a finger resting on a border does not flip the row, and click,
// on each small move. With verticalLimit 150 and hysteresisPercent 0.1, Drive is entered above 60
// but kept until y falls to 45; Reverse is entered below -60 and kept until y rises to -45. A fast
// drag can jump from Drive straight to Reverse.
void GearShifter::UpdateGearMode(float y) {
    const float upper = 0.4f * verticalLimit;
    const float lower = -0.4f * verticalLimit;
    const float band = hysteresisPercent * verticalLimit;
    GearMode next = currentMode;
    switch (currentMode) {
        case GearMode::Drive:
            next = y > upper - band ? GearMode::Drive : (y < lower ? GearMode::Reverse : GearMode::Manual);
            break;
        case GearMode::Manual:
            next = y > upper ? GearMode::Drive : (y < lower ? GearMode::Reverse : GearMode::Manual);
            break;
        case GearMode::Reverse:
            next = y > upper ? GearMode::Drive : (y < lower + band ? GearMode::Reverse : GearMode::Manual);
            break;
    }
    if (next == currentMode) return;
    currentMode = next;
    if (currentMode == GearMode::Manual) {
        // Entering Manual restarts the sideways lock, so sideways drift while pulling out of Drive
        // or Reverse cannot shift a gear until unlockDelay has passed.
        manualEntryTime = static_cast<float>(engine().time.time);
        isHorizontalUnlocked = false;
    }
    Click();
}

void GearShifter::HandleMovementAndShifting(eng::Vec2 local) {
    if (currentMode != GearMode::Manual) {
        PlaceKnob(RestPosition(currentMode));
        return;
    }
    if (!isHorizontalUnlocked) {
        if (static_cast<float>(engine().time.time) - manualEntryTime < unlockDelay) {
            // While locked, the knob follows the finger only within this play, and the early
            // return keeps ProcessManualShifting from running. The floor of 0 keeps the clamp
            // bounds in order if lockResistance is negative.
            const float play = std::max(0.0f, lockResistance);
            PlaceKnob({std::clamp(local.x, -play, play), 0.0f});
            return;
        }
        isHorizontalUnlocked = true;
    }
    const float limit = HasTravel(horizontalLimit) ? horizontalLimit : 0.0f;
    const float x = std::clamp(local.x, -limit, limit);
    ProcessManualShifting(x);
    PlaceKnob({x, 0.0f});
}

void GearShifter::ProcessManualShifting(float x) {
    if (!HasTravel(horizontalLimit)) return;
    // A threshold of zero would shift on the slightest touch and never re-arm; keep the shift
    // point at least a tenth of the travel out and the re-arm point inside it.
    const float shiftAt = std::max(shiftThreshold, 0.1f) * horizontalLimit;
    // The upper bound keeps the re-arm point from lying beyond the shift point. With the default
    // thresholds and a travel of 100, shifting needs x beyond 75 and re-arming needs x inside 25:
    // moving to 80 steps gear 1 to 2, staying there does nothing more, and returning to 20 and out
    // to 80 again steps to 3.
    const float rearmAt = std::clamp(resetThreshold, 0.0f, std::max(shiftThreshold, 0.1f)) * horizontalLimit;
    if (!canShiftThisDrag) {
        if (std::fabs(x) >= rearmAt) return;
        canShiftThisDrag = true;
    }
    if (x > shiftAt && currentGear < maxGear) {
        ++currentGear;
    } else if (x < -shiftAt && currentGear > minGear) {
        --currentGear;
    } else {
        // A flick past the last gear in either direction also ends here, so it makes no click and
        // leaves the lever armed.
        return;
    }
    Click();
    canShiftThisDrag = false;
}

void GearShifter::OnDrag(const eng::PointerEvent& e) {
    eng::Vec2 local;
    if (!LocalPoint(containerRect, e, local)) return;
    StopRoutine(glide_);
    UpdateGearMode(local.y);
    HandleMovementAndShifting(local);
}

void GearShifter::OnEndDrag(const eng::PointerEvent&) {
    // A drag can end with the knob still outside the re-arm point, so the next drag is armed here.
    canShiftThisDrag = true;
    StopRoutine(glide_);
    glide_ = StartRoutine(SnapToPosition(RestPosition(currentMode)));
}

// Moves the knob in a straight line to target over returnDuration seconds, one step per frame. The
// reference is fetched again after each wait because the knob may be gone by then.
eng::Routine GearShifter::SnapToPosition(eng::Vec2 target) {
    eng::RectTransform* knob = gearKnob.Get();
    if (!knob) co_return;
    const eng::Vec2 start = knob->anchoredPosition;
    float elapsed = 0.0f;
    while (true) {
        knob = gearKnob.Get();
        if (!knob) co_return;
        // Tested before the division below, so a returnDuration of zero or less puts the knob on
        // target at once.
        if (elapsed >= returnDuration) {
            knob->anchoredPosition = target;
            co_return;
        }
        elapsed += engine().time.frameTime;
        knob->anchoredPosition = start + (target - start) * std::clamp(elapsed / returnDuration, 0.0f, 1.0f);
        co_await eng::NextFrame();
    }
}

// HybridGearController -----------------------------------------------------------------------

void HybridGearController::OnCreate() {
    FindVehicle();
}

void HybridGearController::OnFrame() {
    // The manager may have no car yet when this lever is created, so the lookup repeats each frame
    // until one is found.
    if (!vehicle) FindVehicle();
}

void HybridGearController::FindVehicle() {
    if (vehicle) return;
    if (MainManager* m = mainManager.Get()) vehicle = m->vehicle;
}

eng::Vec2 HybridGearController::RestPosition(GearMode mode) const {
    return RestOf(static_cast<int>(mode), verticalLimit);
}

void HybridGearController::Click() {
    PlayClick(gearShiftSound.Get());
}

// There is no hysteresis here: with verticalLimit 150 the borders lie at 60 and -60 in both
// directions, and a point exactly on a border counts as Manual.
void HybridGearController::UpdateGearMode(float yInput) {
    GearMode next = GearMode::Manual;
    if (yInput > 0.4f * verticalLimit) {
        next = GearMode::Drive;
    } else if (yInput < -0.4f * verticalLimit) {
        next = GearMode::Reverse;
    }
    if (next == currentMode) return;
    currentMode = next;
    Click();
    if (currentMode == GearMode::Manual) {
        manualEntryTime = static_cast<float>(engine().time.time);
        isHorizontalUnlocked = false;
    }
}

void HybridGearController::MoveGearKnob(eng::Vec2 localPoint) {
    eng::RectTransform* knob = gearKnob.Get();
    auto place = [knob](eng::Vec2 p) {
        if (knob) knob->anchoredPosition = p;
    };
    if (currentMode == GearMode::Drive) {
        vertical = verticalLimit;
        horizontal = 0.0f;
        place({0.0f, verticalLimit});
        return;
    }
    if (currentMode == GearMode::Reverse) {
        vertical = -verticalLimit;
        horizontal = 0.0f;
        place({0.0f, -verticalLimit});
        return;
    }
    vertical = 0.0f;
    if (!isHorizontalUnlocked && static_cast<float>(engine().time.time) - manualEntryTime < unlockDelay) {
        horizontal = 0.0f;
        place({0.0f, 0.0f});
        return;
    }
    isHorizontalUnlocked = true;
    const float limit = HasTravel(horizontalLimit) ? horizontalLimit : 0.0f;
    horizontal = std::clamp(localPoint.x, -limit, limit);
    place({horizontal, 0.0f});
}

// Allows one step per drag: canShiftThisDrag is set again in OnEndDrag, so returning to the centre
// does not re-arm as it does in GearShifter. Gears run from 0 to totalGears - 1, so with 6 gears a
// right flick in gear 5 returns before the click and the request.
void HybridGearController::HandleManualShifting(float xPos) {
    VehicleController* car = vehicle.Get();
    if (currentMode != GearMode::Manual || !isHorizontalUnlocked || !canShiftThisDrag || !car) return;
    if (!HasTravel(horizontalLimit)) return;
    // A zero threshold would shift at the centre of the gate; keep it a tenth of the travel out.
    const float shiftAt = std::max(shiftThreshold, 0.1f) * horizontalLimit;
    if (xPos > shiftAt) {
        if (currentGear >= car->totalGears - 1) return;
        ++currentGear;
        isShiftingUp = true;
    } else if (xPos < -shiftAt) {
        if (currentGear <= 0) return;
        --currentGear;
        isShiftingDown = true;
    } else {
        return;
    }
    Click();
    canShiftThisDrag = false;
    // The car runs the change itself, so it completes (and never leaves the car mid-shift) even
    // if this lever goes away first.
    car->StartGearChange(currentGear);
}

void HybridGearController::OnBeginDrag(const eng::PointerEvent& e) {
    if (!mainManager || !vehicle) return;
    eng::RectTransform* knob = gearKnob.Get();
    // The drag counts as on the knob when its press went down on it (by the time a drag begins the
    // finger may already have left the knob).
    isDraggingKnob = knob && knob->ContainsScreenPoint(e.pressPosition);
    // Flicks count from the gear the car is in now, not from the last one this lever asked for:
    // the car also shifts by itself and from the keyboard.
    if (isDraggingKnob)
        currentGear = std::clamp(vehicle->currentGear, 0, std::max(0, vehicle->totalGears - 1));
}

void HybridGearController::OnDrag(const eng::PointerEvent& e) {
    if (!isDraggingKnob) return;
    eng::Vec2 p;
    if (!LocalPoint(containerRect, e, p)) return;
    StopRoutine(glide_);
    // The first axis to pass AXIS_LOCK_DISTANCE from the gate's centre holds until the drag ends;
    // sideways is tested first, so a point at (25, 40) locks Horizontal. A vertical lock keeps x
    // at 0, so that drag cannot shift. A horizontal lock keeps y at 0, which selects Manual even
    // if the drag began in another row.
    switch (activeLock) {
        case LockAxis::Vertical:
            p.x = 0.0f;
            break;
        case LockAxis::Horizontal:
            p.y = 0.0f;
            break;
        case LockAxis::None:
            if (std::fabs(p.x) > AXIS_LOCK_DISTANCE) {
                activeLock = LockAxis::Horizontal;
                p.y = 0.0f;
            } else if (std::fabs(p.y) > AXIS_LOCK_DISTANCE) {
                activeLock = LockAxis::Vertical;
                p.x = 0.0f;
            }
            break;
    }
    UpdateGearMode(p.y);
    MoveGearKnob(p);
    // Shifting reads the placed knob and not the finger, so the sideways lock and the travel limit
    // already apply to the value.
    if (eng::RectTransform* knob = gearKnob.Get()) HandleManualShifting(knob->anchoredPosition.value().x);
}

void HybridGearController::OnEndDrag(const eng::PointerEvent&) {
    vertical = horizontal = 0.0f;
    activeLock = LockAxis::None;
    canShiftThisDrag = true;
    isDraggingKnob = false;
    StopRoutine(glide_);
    glide_ = StartRoutine(SnapToPosition(RestPosition(currentMode)));
}

eng::Routine HybridGearController::SnapToPosition(eng::Vec2 target) {
    const float duration = std::max(returnDuration, 0.001f);
    eng::RectTransform* knob = gearKnob.Get();
    if (knob) {
        const eng::Vec2 start = knob->anchoredPosition;
        float elapsed = 0.0f;
        while (elapsed < duration) {
            elapsed = std::min(elapsed + engine().time.frameTime, duration);
            knob = gearKnob.Get();
            if (!knob) break;
            knob->anchoredPosition = start + (target - start) * (elapsed / duration);
            if (elapsed < duration) co_await eng::NextFrame();
        }
        if ((knob = gearKnob.Get())) knob->anchoredPosition = target;
    }
    // The shift flags last from the flick until this glide is over, and are cleared here even when
    // the knob has gone.
    isShiftingUp = isShiftingDown = false;
}

}  // namespace game
