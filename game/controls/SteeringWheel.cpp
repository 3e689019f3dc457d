/*
 * Adds up the finger's turning around the picture's centre into wheelAngle, then shows that angle
 * and publishes it as horizontal once per frame. A press records the centre and the starting
 * finger angle, drags add the difference from the previous angle, and a release lets OnFrame wind
 * the angle back to zero. The press has to come first, since drags measure against the centre it
 * stored.
 */
#include "game/controls/SteeringWheel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvent.h"
#include "engine/ui/RectTransform.h"

namespace game {

float SteeringWheel::FingerAngle(const eng::Vec2& point, const eng::Vec2& center) {
    const eng::Vec2 d = point - center;
    const double length = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y);
    // Written as a negated test so that a NaN length also returns 0.
    if (!(length >= 1e-15)) return 0.0f;
    const double cosine = std::clamp(static_cast<double>(d.y) / length, -1.0, 1.0);
    const float unsignedAngle = static_cast<float>(std::acos(cosine)) * eng::math::RAD2DEG;
    return d.x > 0.0f ? -unsignedAngle : unsignedAngle;
}

void SteeringWheel::AddEventTrigger(eng::EventTrigger& trigger, eng::PointerEventType eventType,
                                    std::function<void(const eng::PointerEvent&)> callback) {
    trigger.Add(eventType, std::move(callback));
}

float SteeringWheel::GetNormalizedSteeringValue() const {
    if (!(std::fabs(maxSteeringAngle) > 0.0f)) return 0.0f;
    // For example, 75 degrees with a multiplier of 1 and a limit of 150 gives 0.5.
    float v = wheelAngle * valueMultiplier / maxSteeringAngle;
    return eng::math::Clamp(eng::math::Finite(v), -1.0f, 1.0f);
}

void SteeringWheel::ResetWheelAngle() {
    horizontal = 0.0f;
    wheelAngle = 0.0f;
    wheelPrevAngle = 0.0f;
    // Dropping the hold matters when the wheel is disabled mid-turn and no release arrives: while
    // held, OnFrame does not spring back.
    wheelBeingHeld = false;
    if (eng::RectTransform* rect = wheelRect.Get()) rect->transform().SetLocalRotation(eng::Quat(1, 0, 0, 0));
}

void SteeringWheel::UpdateAngle(int dropdownIndex) {
    if (dropdownIndex < 0 || dropdownIndex >= static_cast<int>(options.size())) return;
    maxSteeringAngle = options[static_cast<size_t>(dropdownIndex)];
}

void SteeringWheel::OnCreate() {
    eng::Graphic* graphic = wheelGraphic.Get();
    if (!graphic) {
        eng::Log::Error("Steering Wheel Graphic is not assigned!");
        return;
    }
    wheelRect = graphic->rectTransform();
    if (!autoSetupEvents) return;
    eng::SceneObject& picture = graphic->object();
    eng::EventTrigger* trigger = picture.GetComponent<eng::EventTrigger>();
    if (!trigger) trigger = picture.AddComponent<eng::EventTrigger>();
    // The handlers sit on the picture's object, which may outlive this component, so they hold a
    // Ref and check it instead of capturing this.
    eng::Ref<SteeringWheel> self(this);
    AddEventTrigger(*trigger, eng::PointerEventType::PointerDown, [self](const eng::PointerEvent& e) {
        if (SteeringWheel* w = self.Get()) w->WheelPointerDown(e);
    });
    AddEventTrigger(*trigger, eng::PointerEventType::Drag, [self](const eng::PointerEvent& e) {
        if (SteeringWheel* w = self.Get()) w->WheelDrag(e);
    });
    AddEventTrigger(*trigger, eng::PointerEventType::PointerUp, [self](const eng::PointerEvent& e) {
        if (SteeringWheel* w = self.Get()) w->WheelPointerUp(e);
    });
}

void SteeringWheel::WheelPointerDown(const eng::PointerEvent& e) {
    PressAt(e.position);
}
void SteeringWheel::WheelDrag(const eng::PointerEvent& e) {
    DragTo(e.position);
}
void SteeringWheel::WheelPointerUp(const eng::PointerEvent&) {
    Release();
}

void SteeringWheel::PressAt(const eng::Vec2& screenPoint) {
    // Without a picture there is no centre to measure against.
    eng::RectTransform* rect = wheelRect.Get();
    if (!rect) return;
    wheelBeingHeld = true;
    centerPoint = rect->ScreenPosition();
    // Starting from the finger's own angle means the first drag adds only the movement since the
    // press, wherever on the wheel the finger landed.
    wheelPrevAngle = FingerAngle(screenPoint, centerPoint);
}

void SteeringWheel::DragTo(const eng::Vec2& screenPoint) {
    if (!wheelRect.Get()) return;
    const float a = FingerAngle(screenPoint, centerPoint);
    if (glm::length(screenPoint - centerPoint) > deadZoneRadius) {
        // Finger angles fall as the finger goes clockwise, so previous minus current is positive
        // for a right turn. Straight below the centre the angle jumps between -180 and 180: going
        // from -179 to 179 gives -358, and adding 360 leaves the real step of 2 degrees.
        float delta = wheelPrevAngle - a;
        if (delta > 180.0f) {
            delta -= 360.0f;
        } else if (delta < -180.0f) {
            delta += 360.0f;
        }
        wheelAngle += delta;
    }
    wheelAngle = eng::math::Clamp(wheelAngle, -maxSteeringAngle, maxSteeringAngle);
    // Also inside the dead zone, so a finger crossing the centre does not make the wheel leap.
    wheelPrevAngle = a;
}

void SteeringWheel::Release() {
    wheelBeingHeld = false;
}

void SteeringWheel::OnFrame() {
    if (!wheelBeingHeld && wheelAngle != 0.0f) {
        wheelAngle = eng::math::MoveTowards(wheelAngle, 0.0f, returnToZeroSpeed * engine().time.frameTime);
    }
    ApplyPictureRotation();
    horizontal = GetNormalizedSteeringValue();
}

void SteeringWheel::ApplyPictureRotation() {
    if (eng::RectTransform* rect = wheelRect.Get()) {
        // A positive wheelAngle is clockwise while a positive turn about z is counter-clockwise,
        // hence the minus sign.
        rect->transform().SetLocalRotation(eng::QuatFromEuler({0.0f, 0.0f, -wheelAngle}));
    }
}

}  // namespace game
