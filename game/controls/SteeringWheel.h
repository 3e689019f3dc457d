#pragma once
#include <array>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class EventTrigger;
class Graphic;
class RectTransform;
struct PointerEvent;
enum class PointerEventType;
}  // namespace eng

namespace game {

// The on-screen steering wheel of the steering-wheel control scheme. The player turns the
// picture around its centre with a finger; it is held within ±maxSteeringAngle and springs
// back when let go. The car reads wheelAngle, valueMultiplier and maxSteeringAngle directly
// every frame and normalises them itself.
class SteeringWheel : public eng::Component {
  public:
    bool autoSetupEvents = false;  // register the pointer handlers on the picture at creation
    eng::Ref<eng::Graphic> wheelGraphic;
    float maxSteeringAngle = 150.0f;   // degrees either side
    float returnToZeroSpeed = 600.0f;  // degrees per second of spring-back
    float deadZoneRadius = 20.0f;      // screen pixels around the centre that do not turn the wheel
    std::array<float, 6> options{150.0f, 180.0f, 270.0f, 360.0f, 450.0f, 540.0f};
    float horizontal = 0.0f;  // normalised output, -1..1
    float valueMultiplier = 1.0f;
    float wheelAngle = 0.0f;      // degrees; positive is clockwise on screen (steer right)
    float wheelPrevAngle = 0.0f;  // finger angle at the previous pointer event, degrees
    bool wheelBeingHeld = false;
    eng::Ref<eng::RectTransform> wheelRect;  // the picture's rectangle, rotated with the wheel
    eng::Vec2 centerPoint{0.0f};             // screen pixels, taken at pointer-down

    // Signed angle in degrees from the screen's up direction to point - center: positive to the
    // left of the centre, negative to the right, 0 for a point on the centre.
    static float FingerAngle(const eng::Vec2& point, const eng::Vec2& center);
    // Appends an entry of the given type to trigger's list that forwards the event to callback.
    static void AddEventTrigger(eng::EventTrigger& trigger, eng::PointerEventType eventType,
                                std::function<void(const eng::PointerEvent&)> callback);

    float GetWheelAngle() const { return wheelAngle; }
    // clamp(wheelAngle * valueMultiplier / maxSteeringAngle, -1, 1); 0 for a zero angle limit.
    float GetNormalizedSteeringValue() const;
    void ResetWheelAngle();
    // Picks one of the six selectable angle limits; other indexes are ignored.
    void UpdateAngle(int dropdownIndex);

    // Pointer handlers of the picture (screen positions in pixels).
    void WheelPointerDown(const eng::PointerEvent& e);
    void WheelDrag(const eng::PointerEvent& e);
    void WheelPointerUp(const eng::PointerEvent& e);
    // The same steps by screen position, for hosts that track the finger themselves.
    void PressAt(const eng::Vec2& screenPoint);
    void DragTo(const eng::Vec2& screenPoint);
    void Release();

    void OnCreate() override;
    void OnFrame() override;
    void OnDisable() override { ResetWheelAngle(); }

  private:
    void ApplyPictureRotation();
};

}  // namespace game
