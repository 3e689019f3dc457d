#include "content/cars/CarInterior.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/cars/CarCatalogue.h"
#include "content/cars/CarModel.h"
#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicle/VehicleController.h"

namespace content {

namespace {

using eng::Color;
using eng::MaterialPtr;
using eng::MeshBuilder;
using eng::Vec2;
using eng::Vec3;

constexpr const char* CAR_PATH = "ConfigurableJoints/Chassis/Vehicle/Car";

// Cabin colours: dark plastics below the glass, a light lining above, so the view from the
// seat reads as a car under any sky.
const Color DASH{0.085f, 0.085f, 0.095f};
const Color DASH_TOP{0.05f, 0.05f, 0.055f};
const Color DOOR{0.15f, 0.15f, 0.16f};
const Color ARMREST{0.24f, 0.23f, 0.22f};
const Color FLOOR{0.06f, 0.06f, 0.065f};
const Color SEAT{0.19f, 0.19f, 0.21f};
const Color SEAT_CENTRE{0.11f, 0.11f, 0.12f};
// The lining faces down, away from the sun: a pale colour keeps it light in the shade.
const Color LINING{0.95f, 0.92f, 0.86f};
const Color PILLAR{0.75f, 0.72f, 0.67f};
const Color WHEEL_RIM{0.06f, 0.06f, 0.065f};
const Color MIRROR_GLASS{0.72f, 0.8f, 0.88f};
// Lit instruments: amber rings as the HUD's accent, white marks, dark faces, red needles.
const Color DIAL_FACE{0.05f, 0.06f, 0.09f};
const Color DIAL_RING{1.0f, 0.62f, 0.12f};
const Color DIAL_MARK{0.95f, 0.95f, 0.92f};
const Color NEEDLE{1.0f, 0.22f, 0.08f};
// Tell-tales between the dials, lit only while their lamps outside are.
const Color TELLTALE{0.25f, 1.0f, 0.4f};
constexpr float TELLTALE_SCALE = 1.3f;  // the symbols are drawn at 16 mm, shown a little larger

constexpr float DIAL_RADIUS = 0.065f;       // m
constexpr float SEATED_EYE_HEIGHT = 0.72f;  // m over the hips
constexpr float WHEEL_RADIUS = 0.18f;       // m, to the rim's centre line
// Pitch of the driver's hand grips in the car's frame, degrees: the fingers (a hand's -y) reach
// forward over the rim toward the dash, 25 degrees over the horizontal, so the backs of the
// hands show over the wheel from outside.
constexpr float GRIP_PITCH = -115.0f;
// Needle angles as the driver sees them, counter-clockwise from straight up: zero at the
// lower left, full scale at the lower right.
constexpr float NEEDLE_ZERO = 135.0f, NEEDLE_SWEEP = 270.0f;  // degrees

bool Lit(const eng::Ref<eng::SceneObject>& lamp) {
    const eng::SceneObject* o = lamp.Get();
    return o && o->IsActiveSelf();
}

// Keeps the needles on the car's speed and revs, and the tell-tales on the car's lamps (the
// indicator lamps blink, so their tell-tales blink with them). Lives on the dial cluster.
class DashboardDials : public eng::Component {
  public:
    eng::Ref<game::VehicleController> car;
    eng::Ref<eng::SceneObject> speedNeedle, revNeedle;
    eng::Ref<eng::SceneObject> leftTellTale, rightTellTale, headLightTellTale;

    void OnLateFrame() override {
        const game::VehicleController* c = car.Get();
        if (!c) return;
        // Children 0 and 1 of the indicator lamps are the left ones, 2 and 3 the right ones.
        const auto& indicators = c->indicatorLightsArray;
        Show(leftTellTale.Get(), !indicators.empty() && Lit(indicators[0]));
        Show(rightTellTale.Get(), indicators.size() > 2 && Lit(indicators[2]));
        Show(headLightTellTale.Get(), Lit(c->headLights));
        using eng::math::Clamp01;
        using eng::math::Finite;
        const float speed = c->maxSpeed > 0.0f ? Clamp01(Finite(c->carSpeed / c->maxSpeed)) : 0.0f;
        // The engine note's pitch runs 0.5 at idle to 2 at the limiter, as on the HUD's counter.
        const float revs = Clamp01((std::min(Finite(c->engineAudioPitch), 2.0f) - 0.5f) / 1.5f);
        Point(speedNeedle.Get(), speed);
        Point(revNeedle.Get(), revs);
    }

  private:
    static void Show(eng::SceneObject* o, bool on) {
        if (o && o->IsActiveSelf() != on) o->SetActive(on);
    }
    static void Point(eng::SceneObject* needle, float share) {
        if (!needle) return;
        needle->transform().SetLocalRotation(
            eng::QuatFromEuler(Vec3(0.0f, 0.0f, NEEDLE_ZERO - NEEDLE_SWEEP * share)));
    }
};

MaterialPtr CabinMaterial(const std::string& name, float glossiness) {
    auto m = std::make_shared<eng::Material>("Standard");
    m->name = name;
    m->SetColor(Color::White());  // the parts carry their colours per vertex
    m->SetFloat("_Metallic", 0.0f);
    m->SetFloat("_Glossiness", glossiness);
    m->SetFloat("_Weathered", 0.0f);  // under the roof, dry whatever the weather
    return m;
}

MaterialPtr LitMaterial(const std::string& name) {
    auto m = std::make_shared<eng::Material>("Unlit");
    m->name = name;
    m->SetColor(Color::White());
    return m;
}

eng::Mat4 Translate(const Vec3& at) {
    return glm::translate(eng::Mat4(1.0f), at);
}

// A box of cross-section (across, up) stretched from one point to another; up is the
// direction its second side faces (kept off the beam's own direction).
void Beam(MeshBuilder& b, const eng::Mat4& base, const Vec3& from, const Vec3& to, const Vec2& section,
          const Vec3& up = eng::kUp) {
    const Vec3 d = to - from;
    const float length = glm::length(d);
    if (length < 1e-4f) return;
    const Vec3 dir = d / length;
    const Vec3 side = std::fabs(glm::dot(dir, up)) > 0.95f ? eng::kForward : up;
    b.placement = base * Translate(0.5f * (from + to)) * glm::mat4_cast(eng::LookRotation(dir, side));
    b.AddBox(Vec3(0.0f), Vec3(section.x, section.y, length));
    b.placement = base;
}

// A ring in the xy plane of base around its origin, of segments beams.
void Ring(MeshBuilder& b, const eng::Mat4& base, float radius, float thickness, int segments) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * eng::math::PI * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * eng::math::PI * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 p0(radius * std::cos(a0), radius * std::sin(a0), 0.0f);
        const Vec3 p1(radius * std::cos(a1), radius * std::sin(a1), 0.0f);
        // A touch longer than the chord so the joints close.
        const Vec3 grow = 0.2f * thickness * glm::normalize(p1 - p0);
        Beam(b, base, p0 - grow, p1 + grow, Vec2(thickness), eng::kForward);
    }
}

void Render(eng::SceneObject& at, eng::MeshPtr mesh, const MaterialPtr& material, bool shadows = true) {
    auto* r = at.AddComponent<eng::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->sharedMaterials = {material};
    r->castShadows = shadows;
}

eng::SceneObject* Part(eng::SceneObject& parent, const char* name, const Vec3& at = Vec3(0.0f)) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    o->transform().SetLocalPosition(at);
    return o;
}

// The windscreen's z at height y, between its base (belt) and its top (roof).
float ScreenZAt(const CarShape& s, float y) {
    const float t = eng::math::Clamp01((y - s.belt) / std::max(s.height - s.belt, 0.05f));
    return s.screenZ + (s.roofFrontZ - s.screenZ) * t;
}

struct Cabin {
    const CarShape& s;
    DriverSeat seat;
    float floorY, dashTopY, dashRearZ, rearZ;
};

Cabin CabinOf(const CarShape& s) {
    Cabin c{s, DriverSeatOf(s), 0, 0, 0, 0};
    c.floorY = s.clearance + 0.1f;
    // The dash top sits high enough for the dials to clear the rim and well under the eyes, so
    // the road shows over it.
    c.dashTopY = eng::math::Clamp(c.seat.wheel.y + 0.16f, s.belt + 0.05f, c.seat.eyes.y - 0.18f);
    c.dashRearZ = std::min(c.seat.wheel.z + 0.2f, ScreenZAt(s, c.dashTopY) - 0.15f);
    c.rearZ = std::max(s.rearWindowZ - 0.1f, -0.5f * s.length + 0.2f);
    return c;
}

float DashBottom(const Cabin& c) {
    return std::max(std::min(c.s.belt, c.seat.wheel.y) - 0.3f, c.floorY + 0.1f);
}

// The cluster sits in the dash face where the eyes see it through the wheel's upper opening:
// on the sight line a little above half-way between the rim's top and the hub, kept on the face.
float DialHeight(const Cabin& c) {
    const Vec3 eyes = c.seat.eyes;
    const Vec3 rimTop = c.seat.wheel + eng::QuatFromEuler(Vec3(c.seat.wheelPitch, 0.0f, 0.0f)) *
                                           Vec3(0.0f, WHEEL_RADIUS, 0.0f);
    auto down = [&eyes](const Vec3& p) { return (eyes.y - p.y) / std::max(p.z - eyes.z, 0.05f); };
    const float slope = 0.6f * down(rimTop) + 0.4f * down(c.seat.wheel);
    const float y = eyes.y - slope * (c.dashRearZ - eyes.z);
    return eng::math::Clamp(y, DashBottom(c) + 0.1f + DIAL_RADIUS, c.dashTopY - DIAL_RADIUS + 0.005f);
}

void AddDashboard(MeshBuilder& b, const Cabin& c) {
    const CarShape& s = c.s;
    const float w = s.width;
    b.color = DASH;
    const float front = s.screenZ - 0.02f;
    const float bottom = DashBottom(c);
    const float topFront = std::max(ScreenZAt(s, c.dashTopY) - 0.04f, c.dashRearZ + 0.06f);
    // Side profile, counter-clockwise seen from the right: under the dash, up the firewall,
    // along the top under the glass and down the face the dials sit in.
    b.AddExtrudedProfile({{c.dashRearZ + 0.1f, bottom},
                          {front, bottom},
                          {front, s.belt},
                          {topFront, c.dashTopY},
                          {c.dashRearZ + 0.03f, c.dashTopY},
                          {c.dashRearZ, c.dashTopY - 0.04f},
                          {c.dashRearZ, bottom + 0.1f}},
                         0.9f * w);
    // Cowl over the instruments.
    b.color = DASH_TOP;
    const float x = c.seat.eyes.x;
    b.AddBox(Vec3(x, c.dashTopY + 0.025f, c.dashRearZ + 0.07f), Vec3(0.34f, 0.05f, 0.16f));
    // Centre console down to the floor, with the gear lever.
    b.color = DASH;
    const float consoleTop = std::max(s.belt - 0.28f, c.floorY + 0.12f);
    const float consoleRear = c.seat.hips.z - 0.25f;
    b.AddBox(Vec3(0.0f, 0.5f * (c.floorY + consoleTop), 0.5f * (c.dashRearZ + 0.1f + consoleRear)),
             Vec3(0.18f, consoleTop - c.floorY, c.dashRearZ + 0.1f - consoleRear));
    b.color = DASH_TOP;
    const Vec3 lever(0.0f, consoleTop, c.seat.hips.z + 0.3f);
    Beam(b, eng::Mat4(1.0f), lever, lever + Vec3(0.0f, 0.14f, -0.03f), Vec2(0.02f));
    b.AddSphere(lever + Vec3(0.0f, 0.15f, -0.035f), 0.03f, 8);
    // Steering column from the wheel into the dash.
    const eng::Quat tilt = eng::QuatFromEuler(Vec3(c.seat.wheelPitch, 0.0f, 0.0f));
    const Vec3 column = tilt * eng::kForward;
    Beam(b, eng::Mat4(1.0f), c.seat.wheel + 0.02f * column, c.seat.wheel + 0.35f * column, Vec2(0.06f));
}

// Rim, hub and three spokes, facing the driver along -z.
eng::MeshPtr SteeringWheelMesh() {
    MeshBuilder b;
    b.BeginSubMesh();
    b.color = WHEEL_RIM;
    const eng::Mat4 base(1.0f);
    Ring(b, base, WHEEL_RADIUS, 0.028f, 16);
    b.placement = glm::mat4_cast(eng::QuatFromEuler(Vec3(0.0f, 90.0f, 0.0f)));
    b.AddCylinderX(Vec3(0.0f), 0.05f, 0.04f, 10);
    b.placement = base;
    for (float degrees : {0.0f, 180.0f, 270.0f}) {
        const float a = degrees * eng::math::DEG2RAD;
        Beam(b, base, Vec3(0.0f), Vec3(0.17f * std::cos(a), 0.17f * std::sin(a), 0.0f), Vec2(0.035f, 0.02f),
             eng::kForward);
    }
    return b.Build();
}

void AddSeats(MeshBuilder& b, const Cabin& c) {
    const CarShape& s = c.s;
    const float w = s.width;
    const float seatW = std::min(0.5f, 0.3f * w);
    const float cushionY = c.seat.hips.y - 0.07f;
    const float headroom = s.height - 0.1f;
    for (float side : {-1.0f, 1.0f}) {
        const float x = side * std::fabs(c.seat.hips.x);
        const float z = c.seat.hips.z;
        b.color = FLOOR;
        b.AddBox(Vec3(x, 0.5f * (c.floorY + cushionY), z + 0.05f),
                 Vec3(0.7f * seatW, std::max(cushionY - c.floorY, 0.02f), 0.4f));
        b.color = SEAT;
        b.AddRoundedBox(Vec3(x, cushionY, z + 0.08f), Vec3(seatW, 0.12f, 0.5f), 0.04f, 2);
        const Vec3 backFoot(x, cushionY, z - 0.18f);
        const Vec3 backTop(x, std::min(cushionY + 0.62f, headroom - 0.2f), z - 0.3f);
        Beam(b, eng::Mat4(1.0f), backFoot, backTop, Vec2(seatW, 0.14f), eng::kForward);
        b.color = SEAT_CENTRE;
        Beam(b, eng::Mat4(1.0f), backFoot + Vec3(0.0f, 0.08f, 0.075f), backTop + Vec3(0.0f, -0.08f, 0.075f),
             Vec2(0.45f * seatW, 0.01f), eng::kForward);
        b.color = SEAT;
        b.AddRoundedBox(backTop + Vec3(0.0f, 0.09f, -0.01f), Vec3(0.55f * seatW, 0.16f, 0.1f), 0.04f, 2);
    }
    // A bench behind when the cabin is long enough, else a bulkhead.
    const float benchZ = c.seat.hips.z - 0.8f;
    b.color = SEAT;
    if (benchZ - 0.3f > c.rearZ) {
        b.AddRoundedBox(Vec3(0.0f, cushionY, benchZ), Vec3(0.8f * w, 0.12f, 0.45f), 0.04f, 2);
        Beam(b, eng::Mat4(1.0f), Vec3(0.0f, cushionY, benchZ - 0.22f),
             Vec3(0.0f, std::min(cushionY + 0.55f, headroom - 0.2f), benchZ - 0.32f), Vec2(0.8f * w, 0.12f),
             eng::kForward);
    } else {
        b.color = DOOR;
        const float z = std::max(c.seat.hips.z - 0.45f, c.rearZ);
        b.AddBox(Vec3(0.0f, 0.5f * (c.floorY + s.belt), z), Vec3(0.88f * w, s.belt - c.floorY, 0.04f));
    }
}

// Floor, door panels, roof lining, pillars, the screen header and the three mirrors.
void AddTrim(MeshBuilder& b, const Cabin& c) {
    const CarShape& s = c.s;
    const float w = s.width;
    const eng::Mat4 base(1.0f);
    const float front = s.screenZ + 0.1f;
    b.color = FLOOR;
    b.AddBox(Vec3(0.0f, c.floorY, 0.5f * (front + c.rearZ)), Vec3(0.88f * w, 0.03f, front - c.rearZ));
    for (float side : {-1.0f, 1.0f}) {
        const float x = side * (0.45f * w - 0.035f);
        b.color = DOOR;
        b.AddBox(Vec3(x, 0.5f * (c.floorY + s.belt), 0.5f * (s.screenZ + c.rearZ)),
                 Vec3(0.07f, s.belt - c.floorY, s.screenZ - c.rearZ));
        b.color = ARMREST;
        b.AddBox(Vec3(x - side * 0.05f, s.belt - 0.18f, c.seat.hips.z + 0.1f), Vec3(0.08f, 0.05f, 0.45f));
        b.color = PILLAR;
        // A pillars up the screen's sides, B pillars behind the front seats, C pillars by the
        // rear window.
        Beam(b, base, Vec3(side * 0.43f * w, s.belt, s.screenZ - 0.02f),
             Vec3(side * 0.365f * w, s.height - 0.03f, s.roofFrontZ + 0.02f), Vec2(0.06f));
        const float bZ = c.seat.hips.z - 0.35f;
        if (bZ > s.rearWindowZ + 0.15f) {
            Beam(b, base, Vec3(side * 0.44f * w, s.belt, bZ), Vec3(side * 0.375f * w, s.height - 0.03f, bZ),
                 Vec2(0.06f, 0.12f), eng::kRight);
        }
        Beam(b, base, Vec3(side * 0.43f * w, s.belt, s.rearWindowZ + 0.02f),
             Vec3(side * 0.365f * w, s.height - 0.03f, s.roofRearZ - 0.02f), Vec2(0.06f, 0.1f));
        // Wing mirror on its arm ahead of the door glass, its glass facing back.
        const float mx = side * (0.5f * w + 0.07f);
        const float my = s.belt + 0.1f;
        const float mz = s.screenZ - 0.12f;
        b.color = DASH;
        b.AddBox(Vec3(side * (0.5f * w + 0.01f), my - 0.04f, mz), Vec3(0.1f, 0.03f, 0.05f));
        b.AddRoundedBox(Vec3(mx, my, mz), Vec3(0.16f, 0.1f, 0.08f), 0.025f, 2);
        b.color = MIRROR_GLASS;
        b.AddBox(Vec3(mx, my, mz - 0.041f), Vec3(0.13f, 0.075f, 0.004f));
    }
    b.color = LINING;
    b.AddBox(Vec3(0.0f, s.height - 0.035f, 0.5f * (s.roofFrontZ + s.roofRearZ)),
             Vec3(0.74f * w, 0.03f, s.roofFrontZ - s.roofRearZ + 0.04f));
    b.color = PILLAR;
    b.AddBox(Vec3(0.0f, s.height - 0.06f, s.roofFrontZ - 0.01f), Vec3(0.72f * w, 0.05f, 0.06f));
    // Rear-view mirror under the header.
    const Vec3 mirror(0.0f, s.height - 0.14f, s.roofFrontZ - 0.06f);
    b.color = DASH;
    Beam(b, base, Vec3(0.0f, s.height - 0.05f, s.roofFrontZ - 0.03f), mirror, Vec2(0.02f));
    b.AddRoundedBox(mirror, Vec3(0.26f, 0.075f, 0.03f), 0.015f, 2);
    b.color = MIRROR_GLASS;
    b.AddBox(mirror + Vec3(0.0f, 0.0f, -0.016f), Vec3(0.23f, 0.055f, 0.004f));
}

// The whole fixed cabin in one mesh: one draw call a car, its vertices never touched per frame.
eng::MeshPtr CabinMesh(const Cabin& c) {
    MeshBuilder b;
    b.BeginSubMesh();
    AddDashboard(b, c);
    AddSeats(b, c);
    AddTrim(b, c);
    return b.Build();
}

// A flat ring between two radii in the xy plane at depth z, facing -z (the driver).
void Annulus(MeshBuilder& b, float inner, float outer, float z, int segments) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * eng::math::PI * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * eng::math::PI * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 d0(std::cos(a0), std::sin(a0), 0.0f), d1(std::cos(a1), std::sin(a1), 0.0f);
        const Vec3 depth(0.0f, 0.0f, z);
        b.AddQuad(inner * d0 + depth, outer * d0 + depth, outer * d1 + depth, inner * d1 + depth);
    }
}

// Dial faces with their lit rings and scale marks, on the dash face in front of the wheel:
// flat quads facing the driver, a few hundred vertices for both.
eng::MeshPtr DialsMesh() {
    MeshBuilder b;
    b.BeginSubMesh();
    for (float x : {-1.0f, 1.0f}) {
        b.placement = Translate(Vec3(x * (DIAL_RADIUS + 0.015f), 0.0f, 0.0f));
        b.color = DIAL_FACE;
        Annulus(b, 0.0f, DIAL_RADIUS, 0.0f, 16);
        b.color = DIAL_RING;
        Annulus(b, DIAL_RADIUS - 0.007f, DIAL_RADIUS + 0.002f, -0.002f, 16);
        b.color = DIAL_MARK;
        for (int i = 0; i <= 9; ++i) {
            const float a =
                (90.0f + NEEDLE_ZERO - NEEDLE_SWEEP * static_cast<float>(i) / 9.0f) * eng::math::DEG2RAD;
            const Vec3 d(std::cos(a), std::sin(a), 0.0f), across(-d.y * 0.002f, d.x * 0.002f, 0.0f);
            const Vec3 lift(0.0f, 0.0f, -0.002f);
            const Vec3 in = d * (DIAL_RADIUS - 0.02f) + lift, out = d * (DIAL_RADIUS - 0.009f) + lift;
            b.AddQuad(in - across, out - across, out + across, in + across);
        }
    }
    return b.Build();
}

eng::MeshPtr NeedleMesh() {
    MeshBuilder b;
    b.BeginSubMesh();
    b.color = NEEDLE;
    const float half = 0.003f, tip = DIAL_RADIUS - 0.008f;
    b.AddQuad(Vec3(half, -0.008f, 0.0f), Vec3(half, tip, 0.0f), Vec3(-half, tip, 0.0f),
              Vec3(-half, -0.008f, 0.0f));
    return b.Build();
}

// An arrow pointing to side (-1 left, +1 right), 21 mm long, facing -z.
eng::MeshPtr ArrowMesh(float side) {
    MeshBuilder b;
    b.BeginSubMesh();
    b.color = TELLTALE;
    b.placement = glm::scale(eng::Mat4(1.0f), TELLTALE_SCALE * Vec3(-side, 1.0f, 1.0f));
    // Drawn pointing left (mirrored for the right arrow): a dart whose notch sits at its back,
    // the quad's diagonal running tip to notch, on a stem. The builder turns each face toward
    // its normal, so the mirror keeps it facing the driver.
    b.AddQuad(Vec3(-0.008f, 0.0f, 0.0f), Vec3(-0.001f, -0.006f, 0.0f), Vec3(-0.0025f, 0.0f, 0.0f),
              Vec3(-0.001f, 0.006f, 0.0f));
    b.AddQuad(Vec3(-0.003f, -0.0018f, 0.0f), Vec3(0.008f, -0.0018f, 0.0f), Vec3(0.008f, 0.0018f, 0.0f),
              Vec3(-0.003f, 0.0018f, 0.0f));
    return b.Build();
}

// The dipped-beam lamp: a half disc facing +x with three beams ahead of it, 18 mm wide.
eng::MeshPtr HeadLightTellTaleMesh() {
    MeshBuilder b;
    b.BeginSubMesh();
    b.color = TELLTALE;
    b.placement = glm::scale(eng::Mat4(1.0f), Vec3(TELLTALE_SCALE));
    constexpr int SEGMENTS = 6;  // two to a quad
    constexpr float R = 0.005f;
    const Vec3 centre(-0.002f, 0.0f, 0.0f);
    auto rim = [&centre](int i) {
        // The left half of the disc, from straight up round to straight down.
        const float a = eng::math::PI * (0.5f + static_cast<float>(i) / SEGMENTS);
        return centre + R * Vec3(std::cos(a), std::sin(a), 0.0f);
    };
    for (int i = 0; i < SEGMENTS; i += 2) b.AddQuad(centre, rim(i), rim(i + 1), rim(i + 2));
    // Three beams, dipped toward the road.
    for (float y : {-0.0035f, 0.0f, 0.0035f}) {
        b.AddQuad(Vec3(0.0f, y - 0.0021f, 0.0f), Vec3(0.007f, y - 0.0031f, 0.0f),
                  Vec3(0.007f, y - 0.0013f, 0.0f), Vec3(0.0f, y - 0.0003f, 0.0f));
    }
    return b.Build();
}

void HideFromSeat(eng::SceneObject* part) {
    if (!part) return;
    for (eng::MeshRenderer* r : part->GetComponentsInChildren<eng::MeshRenderer>(true))
        r->layer = SEAT_HIDDEN_LAYER;
}

}  // namespace

DriverSeat DriverSeatOf(const CarShape& s) {
    DriverSeat seat;
    const float floorY = s.clearance + 0.1f;
    // Seated, the eyes are about 0.72 m over the hips; low cars put the hips near the floor,
    // tall ones raise the seat, and the eyes keep 0.2 m under the roof.
    const float hipsY = eng::math::Clamp(s.height - 0.2f - SEATED_EYE_HEIGHT, floorY + 0.12f, floorY + 0.35f);
    const float eyesY = std::min(hipsY + SEATED_EYE_HEIGHT, s.height - 0.2f);
    // An arm's length behind the glass at eye height, whatever the cabin's length.
    const float eyesZ = std::max(ScreenZAt(s, eyesY) - 0.75f, s.rearWindowZ + 0.4f);
    const float x = -0.22f * s.width;
    seat.hips = Vec3(x, hipsY, eyesZ + 0.05f);
    seat.eyes = Vec3(x, eyesY, eyesZ);
    // The rim's top shows at the foot of the view, the dials over it.
    seat.wheel = Vec3(x, eyesY - 0.36f, eyesZ + 0.5f);
    seat.wheelPitch = 25.0f;
    return seat;
}

void BuildCarInterior(eng::SceneObject& root, const CarSpec& spec) {
    eng::SceneObject* car = root.Find(CAR_PATH);
    if (!car) return;
    const CarShape shape = ShapeOf(spec);
    const Cabin c = CabinOf(shape);
    const MaterialPtr plastic = CabinMaterial(spec.name + " Cabin", 0.25f);
    const MaterialPtr lit = LitMaterial(spec.name + " Dials");

    // Nothing in the cabin casts a shadow: the roof shades it, and every caster costs a draw.
    eng::SceneObject* cabin = Part(*car, "Cabin");
    Render(*cabin, CabinMesh(c), plastic, false);
    if (eng::SceneObject* wheel = car->Find("Steering Column/Steering Wheel")) {
        Render(*wheel, SteeringWheelMesh(), plastic, false);
        // The grips turn with the wheel as it steers, but the hand's pose on the rim must not
        // follow the column's pitch: on a wheel facing the chest the hands would otherwise lie
        // flat along the forearms, pushed through the rim.
        for (const char* grip : {"Left Hand Grip", "Right Hand Grip"}) {
            if (eng::SceneObject* g = wheel->Find(grip))
                g->transform().SetLocalRotation(
                    eng::QuatFromEuler(Vec3(GRIP_PITCH - c.seat.wheelPitch, 0.0f, 0.0f)));
        }
    }

    eng::SceneObject* dials = Part(*cabin, "Dials", Vec3(c.seat.eyes.x, DialHeight(c), c.dashRearZ - 0.006f));
    Render(*dials, DialsMesh(), lit, false);
    auto* needles = dials->AddComponent<DashboardDials>();
    needles->car = root.GetComponent<game::VehicleController>();
    const eng::MeshPtr needle = NeedleMesh();
    const char* names[2] = {"Speed Needle", "Rev Needle"};
    for (int i = 0; i < 2; ++i) {
        const float x = (i == 0 ? -1.0f : 1.0f) * (DIAL_RADIUS + 0.015f);
        eng::SceneObject* n = Part(*dials, names[i], Vec3(x, 0.0f, -0.012f));
        Render(*n, needle, lit, false);
        n->transform().SetLocalRotation(eng::QuatFromEuler(Vec3(0.0f, 0.0f, NEEDLE_ZERO)));
        (i == 0 ? needles->speedNeedle : needles->revNeedle) = n;
    }

    // Tell-tales in the gap between the dials' upper halves, under the driver's eye line.
    const struct {
        const char* name;
        Vec3 at;
        eng::MeshPtr mesh;
        eng::Ref<eng::SceneObject>& slot;
    } tellTales[3] = {
        {"Left Indicator Tell-Tale", Vec3(-0.013f, 0.05f, -0.004f), ArrowMesh(-1.0f), needles->leftTellTale},
        {"Right Indicator Tell-Tale", Vec3(0.013f, 0.05f, -0.004f), ArrowMesh(1.0f), needles->rightTellTale},
        {"Head Light Tell-Tale", Vec3(0.0f, 0.02f, -0.004f), HeadLightTellTaleMesh(),
         needles->headLightTellTale},
    };
    for (const auto& t : tellTales) {
        eng::SceneObject* o = Part(*dials, t.name, t.at);
        Render(*o, t.mesh, lit, false);
        o->SetActive(false);
        t.slot = o;
    }

    HideFromSeat(car->Find("Character"));
    if (eng::SceneObject* screen = car->Find("Body/Glass 0")) {
        if (auto* r = screen->GetComponent<eng::MeshRenderer>()) r->layer = SEAT_HIDDEN_LAYER;
    }
}

}  // namespace content
