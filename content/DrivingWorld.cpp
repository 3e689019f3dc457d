/*
 * Builds the driving world from world.json as static meshes and box colliders: sky and sun, grass,
 * roads, lots, a drift arena with loose cones, ramps, buildings, street lights and a ring of
 * mountains. A builder object reads the shared sizes and the spawn pose first, then runs one step
 * per kind of thing. The steps share the road width and height, the list of accepted roads and the
 * info struct that is returned to the caller. Hill, highway, harbour, landmarks and boundary are
 * built by functions declared elsewhere, which receive the same info struct. Much of the geometry
 * is merged into one mesh per material, with colours stored in the mesh, while colliders stay
 * separate objects.
 */
#include "content/DrivingWorld.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
#include <vector>

#include "content/DataFile.h"
#include "content/DrivingWorldPhysics.h"
#include "content/DrivingWorldRegions.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkidMarks.h"

namespace content {
namespace {

using eng::Color;
using eng::Vec2;
using eng::Vec3;

// The look of the world (LOOK: asphalt dark blue-grey, saturated grass, red and white kerbs,
// pastel buildings with lit windows, a warm low sun).
const Color ASPHALT{0.30f, 0.32f, 0.38f, 1.0f};
const Color LOT_ASPHALT{0.33f, 0.35f, 0.41f, 1.0f};
const Color GRASS{0.27f, 0.62f, 0.22f, 1.0f};
const Color MARK_WHITE{0.92f, 0.92f, 0.9f, 1.0f};
const Color MARK_YELLOW{0.96f, 0.78f, 0.18f, 1.0f};
const Color KERB_RED{0.82f, 0.14f, 0.12f, 1.0f};
const Color KERB_WHITE{0.94f, 0.94f, 0.94f, 1.0f};
const Color CONE_ORANGE{1.0f, 0.45f, 0.08f, 1.0f};
const Color RAMP_GREY{0.55f, 0.56f, 0.6f, 1.0f};
const Color POLE_GREY{0.36f, 0.38f, 0.42f, 1.0f};
const Color LAMP_WARM{1.0f, 0.86f, 0.6f, 1.0f};
const Color WINDOW_DARK{0.16f, 0.2f, 0.28f, 1.0f};
const Color WINDOW_LIT{1.0f, 0.85f, 0.55f, 1.0f};
const Color MOUNTAIN_LOW{0.28f, 0.3f, 0.42f, 1.0f};
const Color MOUNTAIN_HIGH{0.5f, 0.46f, 0.58f, 1.0f};

// Must stay larger than the 0.004 m and 0.006 m by which lots and the arena floor lie above the
// roads. With a road top of 0.04, road markings lie at 0.052 and so still show where a lot at
// 0.044 or the arena at 0.046 overlaps the road.
constexpr float MARK_LIFT = 0.012f;  // markings above the asphalt, m, against z-fighting
constexpr float KERB_RUN = 3.0f;     // m of one red or white block of a painted kerb
constexpr float POLE_HEIGHT = 7.0f;

// A small fixed generator: the world's look must not change with the game's --seed.
class LayoutRandom {
  public:
    explicit LayoutRandom(unsigned seed) : state_(seed) {}
    float Next() {
        // Unsigned overflow wraps by definition, so a seed gives the same sequence on each run. A
        // result depends on how many draws came before it: adding, removing or reordering a draw
        // changes everything placed afterwards.
        state_ = state_ * 1664525u + 1013904223u;
        // Uses 24 bits of the state, which a float holds exactly, so the result runs from 0 up to
        // but not including 1.
        return static_cast<float>((state_ >> 8) & 0xffffff) / 16777216.0f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

  private:
    unsigned state_;
};

// Where things may lie: well beyond the largest world, short of what breaks the float maths.
constexpr Range COORDINATE{-10000.0, 10000.0};

// The property checks let one helper serve shaders with different inputs; a value the shader has
// no property for is left out. Meshes that carry their own colours are given white here, so the
// material doesn't tint them.
eng::MaterialPtr MakeMaterial(const std::string& name, const Color& color, float glossiness = 0.2f,
                              const std::string& shader = "Standard") {
    auto m = std::make_shared<eng::Material>(shader);
    // Flat pieces (planes, markings) are seen from above only; drawing both faces spares the
    // builder from caring about winding.
    m->doubleSided = true;
    m->name = name;
    m->SetColor(color);
    if (m->HasProperty("_Glossiness")) m->SetFloat("_Glossiness", glossiness);
    if (m->HasProperty("_Metallic")) m->SetFloat("_Metallic", 0.0f);
    return m;
}

// Holds the state of a single build: make one, call Build once and discard it. The info struct and
// the road list grow as the steps run, so a second call would add to the results of the first.
class WorldBuilder {
  public:
    WorldBuilder(eng::Engine& engine, eng::SceneObject& root) : engine_(engine), root_(root) {}

    DrivingWorldInfo Build(const DataValue& layout);

  private:
    // Without a parent the object goes directly under the world's root.
    eng::SceneObject* Object(const std::string& name, eng::SceneObject* parent = nullptr) {
        return engine_.CreateObject(name, parent ? parent : &root_);
    }
    // A static box collider with its top face at topY.
    void StaticBox(eng::SceneObject& parent, const std::string& name, const std::string& tag,
                   const Vec3& center, const Vec3& size, const eng::Quat& rotation = eng::Quat(1, 0, 0, 0)) {
        eng::SceneObject* o = Object(name, &parent);
        o->SetTag(tag);
        o->transform().SetPositionAndRotation(center, rotation);
        AddWorldBoxCollider(*o, size);
        // Counted by hand wherever a collider is added in this class; a new step that calls
        // AddWorldBoxCollider itself must count too.
        ++info_.colliderCount;
    }
    void Renderer(eng::SceneObject& o, eng::MeshBuilder& b, const eng::MaterialPtr& material,
                  bool shadows = true) {
        // Build turns what has been collected into the mesh, so this comes after the last shape
        // has been added.
        auto* r = o.AddComponent<eng::MeshRenderer>(b.Build(), material);
        r->castShadows = shadows;
    }

    void Ground(float size);
    void Roads(const DataValue& layout);
    void Lots(const DataValue& layout);
    void Arena(const DataValue& layout);
    void Ramps(const DataValue& layout);
    void Buildings(const DataValue& layout);
    void StreetLights(const DataValue& layout);
    void Horizon(const DataValue& layout);
    void Sky();

    void Dashes(eng::MeshBuilder& b, Vec2 from, Vec2 to, float width, float dash, float gap, float y);
    void Line(eng::MeshBuilder& b, Vec2 from, Vec2 to, float width, float y);

    eng::Engine& engine_;
    eng::SceneObject& root_;
    // Returned by Build. The spawn position is also read during the build, to rank street lamps by
    // distance.
    DrivingWorldInfo info_;
    float roadWidth_ = 14.0f;
    float roadTop_ = 0.04f;
    // A road's centre line as x and z, kept from Roads for StreetLights.
    struct Segment {
        Vec2 from, to;
        bool lamps = true;  // street lights along its west or north side
    };
    // Holds roads that passed the checks in Roads, each at least 1 m long, so later code can
    // divide by the length.
    std::vector<Segment> roads_;
};

void WorldBuilder::Line(eng::MeshBuilder& b, Vec2 from, Vec2 to, float width, float y) {
    const Vec2 d = to - from;
    const float length = glm::length(d);
    // Points this close give no usable direction, and the division below would blow up.
    if (length < 0.01f) return;
    // Half the width, at right angles to the line. Dividing by the length first makes the width
    // independent of how long the line is.
    const Vec2 n = Vec2(-d.y, d.x) / length * (width * 0.5f);
    // Counter-clockwise seen from above, so the quad faces up.
    b.AddQuad({from.x - n.x, y, from.y - n.y}, {from.x + n.x, y, from.y + n.y}, {to.x + n.x, y, to.y + n.y},
              {to.x - n.x, y, to.y - n.y});
}

void WorldBuilder::Dashes(eng::MeshBuilder& b, Vec2 from, Vec2 to, float width, float dash, float gap,
                          float y) {
    const float length = glm::length(to - from);
    if (length < 0.01f) return;
    const Vec2 dir = (to - from) / length;
    // A dash is drawn only when it fits whole, so a line may end in a bare stretch. On 100 m with
    // 3 m dashes and 6 m gaps they start at 0, 9 and so on to 90: eleven dashes, as one at 99
    // would overrun.
    for (float s = 0.0f; s + dash <= length; s += dash + gap)
        Line(b, from + dir * s, from + dir * (s + dash), width, y);
}

void WorldBuilder::Ground(float size) {
    eng::SceneObject* grass = Object("Grass Field");
    grass->SetTag("Grass");
    // Two metres thick and centred at -1, so the top face lies at height 0, level with the drawn
    // plane.
    AddWorldBoxCollider(*grass, {size, 2.0f, size}, {0.0f, -1.0f, 0.0f});
    ++info_.colliderCount;
    eng::MeshBuilder b;
    b.color = Color::White();
    b.AddPlane({0.0f, 0.0f, 0.0f}, {size, size}, 8, {size / 8.0f, size / 8.0f});
    auto* r = grass->AddComponent<eng::MeshRenderer>(b.Build(), MakeMaterial("Grass", GRASS, 0.05f));
    r->castShadows = false;
}

void WorldBuilder::Roads(const DataValue& layout) {
    eng::SceneObject* roads = Object("Roads");
    eng::MeshBuilder asphalt;
    eng::MeshBuilder marks;
    {
        for (const DataValue& road : layout["roads"].AsList()) {
            const std::string name = road["name"].AsText("Road", true);
            // NaN is the fallback for a missing or unusable point. It fills both components, so
            // testing x is enough to detect it, and the road is then left out while the others are
            // still built.
            const Vec2 from = road["from"].AsVec2(Vec2(NAN), COORDINATE);
            const Vec2 to = road["to"].AsVec2(Vec2(NAN), COORDINATE);
            if (!std::isfinite(from.x) || !std::isfinite(to.x)) continue;
            // Keeps a road without direction out of the list; the unit vectors below and in
            // StreetLights divide by this length.
            if (glm::length(to - from) < 1.0f) {
                road["to"].Fail("expected an end at least 1 m from the start");
                continue;
            }
            // The boulevard across the start plaza has none: the open lots round it are where
            // the first slides go.
            roads_.push_back({from, to, road.Optional("streetLights").AsBool(true)});
            const Vec2 mid = (from + to) * 0.5f;
            const Vec2 d = to - from;
            // Chooses which side of the flat box is the long one. The box isn't rotated, so the
            // collider fits roads that follow the x or z axis.
            const bool alongX = std::fabs(d.x) > std::fabs(d.y);
            // Roads run along an axis; the overlap at each end covers the crossing road.
            const float length = glm::length(d) + roadWidth_;
            const Vec3 size = alongX ? Vec3(length, 0.4f, roadWidth_) : Vec3(roadWidth_, 0.4f, length);
            // The box is 0.4 m thick with its centre 0.2 m below the road top, which puts the face
            // the wheels touch exactly at the drawn asphalt.
            StaticBox(*roads, name, "Untagged", {mid.x, roadTop_ - 0.2f, mid.y}, size);
            asphalt.AddPlane({mid.x, roadTop_, mid.y}, {size.x, size.z}, 1, {size.x / 10.0f, size.z / 10.0f});
            // Yellow dashed centre line, white edge lines.
            marks.color = MARK_YELLOW;
            Dashes(marks, from, to, 0.25f, 3.0f, 6.0f, roadTop_ + MARK_LIFT);
            marks.color = MARK_WHITE;
            // The edge lines run 0.6 m inside the asphalt's edge: 6.4 m from the centre line on a
            // road 14 m wide.
            const Vec2 n = glm::normalize(Vec2(-d.y, d.x)) * (roadWidth_ * 0.5f - 0.6f);
            Line(marks, from + n, to + n, 0.2f, roadTop_ + MARK_LIFT);
            Line(marks, from - n, to - n, 0.2f, roadTop_ + MARK_LIFT);
            // Painted red and white kerbs set a road apart from open asphalt round it; flat, so
            // a slide runs over them.
            if (road.Optional("kerbs").AsBool(false)) {
                const Vec2 dir = d / glm::length(d);
                // Centres the one metre wide kerb half a metre outside the asphalt, so on a 14 m
                // road it covers 7 to 8 m from the centre line.
                const Vec2 out = glm::normalize(Vec2(-d.y, d.x)) * (roadWidth_ * 0.5f + 0.5f);
                int k = 0;
                // Whole blocks only: a 200 m road gets 66 of them and 2 m stay bare. The extra
                // centimetre keeps rounding from dropping the last block when the length is a
                // multiple of three. No collider is added for them.
                for (float t = 0.0f; t + KERB_RUN <= glm::length(d) + 0.01f; t += KERB_RUN, ++k) {
                    marks.color = (k % 2 == 0) ? KERB_RED : KERB_WHITE;
                    const Vec2 at = from + dir * (t + KERB_RUN * 0.5f);
                    const Vec3 size = alongX ? Vec3(KERB_RUN, 0.03f, 1.0f) : Vec3(1.0f, 0.03f, KERB_RUN);
                    for (const Vec2 side : {at + out, at - out})
                        marks.AddBox({side.x, roadTop_ + MARK_LIFT, side.y}, size);
                }
            }
        }
    }
    auto* ar =
        roads->AddComponent<eng::MeshRenderer>(asphalt.Build(), MakeMaterial("Asphalt", ASPHALT, 0.25f));
    ar->castShadows = false;
    eng::SceneObject* markings = Object("Road Markings", roads);
    auto* mr = markings->AddComponent<eng::MeshRenderer>(marks.Build(),
                                                         MakeMaterial("Markings", Color::White(), 0.3f));
    mr->castShadows = false;
}

void WorldBuilder::Lots(const DataValue& layout) {
    const std::vector<DataValue> lotList = layout["lots"].AsList();
    eng::SceneObject* lots = Object("Lots");
    eng::MeshBuilder asphalt;
    eng::MeshBuilder marks;
    marks.color = MARK_WHITE;
    for (const DataValue& lot : lotList) {
        const std::string name = lot["name"].AsText("Lot", true);
        const Vec2 c = lot["center"].AsVec2(Vec2(NAN), COORDINATE);
        const Vec2 s = lot["size"].AsVec2(Vec2(NAN), {2.0, 10000.0});
        // Either value missing drops this lot, but the rest of the list goes on.
        if (!std::isfinite(c.x) || !std::isfinite(s.x)) continue;
        // A hair above the roads so the lot's own surface wins where they overlap.
        const float top = roadTop_ + 0.004f;
        StaticBox(*lots, name, "Untagged", {c.x, top - 0.2f, c.y}, {s.x, 0.4f, s.y});
        asphalt.AddPlane({c.x, top, c.y}, s, 1, s / 10.0f);
        // Parking bays along the north and south edges.
        for (float x = c.x - s.x * 0.5f + 8.0f; x < c.x + s.x * 0.5f - 8.0f; x += 3.0f) {
            // Each line is 5 m long and ends 1 m short of the lot's edge, and lines stand 3 m
            // apart starting 8 m in from the side. A lot 60 m wide gets 15 per edge; one of 16 m
            // or less gets none.
            Line(marks, {x, c.y + s.y * 0.5f - 6.0f}, {x, c.y + s.y * 0.5f - 1.0f}, 0.15f, top + MARK_LIFT);
            Line(marks, {x, c.y - s.y * 0.5f + 1.0f}, {x, c.y - s.y * 0.5f + 6.0f}, 0.15f, top + MARK_LIFT);
        }
    }
    auto* r = lots->AddComponent<eng::MeshRenderer>(asphalt.Build(),
                                                    MakeMaterial("Lot Asphalt", LOT_ASPHALT, 0.25f));
    r->castShadows = false;
    eng::SceneObject* m = Object("Lot Markings", lots);
    auto* mr =
        m->AddComponent<eng::MeshRenderer>(marks.Build(), MakeMaterial("Lot Markings", Color::White(), 0.3f));
    mr->castShadows = false;
}

void WorldBuilder::Arena(const DataValue& layout) {
    const DataValue a = layout["arena"];
    const std::string name = a["name"].AsText("Drift Arena", true);
    const Vec2 c = a["center"].AsVec2(Vec2(NAN), COORDINATE);
    const Vec2 s = a["size"].AsVec2(Vec2(NAN), {10.0, 10000.0});
    // Ring radii in metres and cones per ring, pairwise.
    const std::vector<float> radii = a["coneRings"].AsFloatList({1.0, 5000.0});
    const std::vector<float> counts = a["conesPerRing"].AsFloatList({1.0, 200.0});
    if (radii.size() != counts.size())
        a["conesPerRing"].Fail("expected as many counts as coneRings has radii");
    if (!std::isfinite(c.x) || !std::isfinite(s.x)) return;
    eng::SceneObject* arena = Object(name);
    // Slightly higher than a lot, which is itself slightly higher than a road, so overlapping
    // surfaces have a fixed order and don't flicker.
    const float top = roadTop_ + 0.006f;
    StaticBox(*arena, "Arena Floor", "Untagged", {c.x, top - 0.2f, c.y}, {s.x, 0.4f, s.y});
    eng::MeshBuilder floor;
    floor.AddPlane({c.x, top, c.y}, s, 1, s / 10.0f);
    auto* fr =
        arena->AddComponent<eng::MeshRenderer>(floor.Build(), MakeMaterial("Arena Asphalt", ASPHALT, 0.3f));
    fr->castShadows = false;

    // Red and white kerbs round the edge, and a painted circle for each cone ring.
    eng::MeshBuilder kerbs;
    const float kerb = 3.0f;
    // Shared by the four edges through the reference capture, so the colours carry on from one
    // edge to the next. An edge of 100 m takes 33 blocks, and the next one therefore starts with
    // white.
    int k = 0;
    auto kerbRun = [&](Vec2 from, Vec2 dir, float length) {
        for (float t = 0.0f; t + kerb <= length + 0.01f; t += kerb, ++k) {
            kerbs.color = (k % 2 == 0) ? KERB_RED : KERB_WHITE;
            const Vec2 p = from + dir * (t + kerb * 0.5f);
            // The long side follows the direction of the run, which is expected to be along x or
            // z.
            const Vec3 size = std::fabs(dir.x) > 0.5f ? Vec3(kerb, 0.12f, 1.2f) : Vec3(1.2f, 0.12f, kerb);
            kerbs.AddBox({p.x, top + 0.06f, p.y}, size);
        }
    };
    // Two runs start at the low corner and the others at the corners next to it; all of them go
    // toward increasing x or z.
    const Vec2 lo = c - s * 0.5f, hi = c + s * 0.5f;
    kerbRun(lo, {1, 0}, s.x);
    kerbRun({lo.x, hi.y}, {1, 0}, s.x);
    kerbRun(lo, {0, 1}, s.y);
    kerbRun({hi.x, lo.y}, {0, 1}, s.y);
    eng::SceneObject* kerbObject = Object("Kerbs", arena);
    Renderer(*kerbObject, kerbs, MakeMaterial("Kerbs", Color::White(), 0.3f), false);

    eng::MeshBuilder rings;
    rings.color = MARK_WHITE;
    // One cone mesh shared by every cone: a base plate and a tapering stack.
    eng::MeshBuilder coneShape;
    coneShape.color = CONE_ORANGE;
    // The parts overlap by about a centimetre so no gap shows: the stack's sections span 0.04 to
    // 0.28, 0.27 to 0.37 and 0.36 to 0.52 m. The origin is at the foot, so a cone can be placed
    // directly at the floor's height.
    coneShape.AddBox({0.0f, 0.02f, 0.0f}, {0.42f, 0.04f, 0.42f});
    coneShape.AddCylinderY({0.0f, 0.16f, 0.0f}, 0.15f, 0.24f, 10);
    coneShape.color = KERB_WHITE;
    coneShape.AddCylinderY({0.0f, 0.32f, 0.0f}, 0.11f, 0.1f, 10);
    coneShape.color = CONE_ORANGE;
    coneShape.AddCylinderY({0.0f, 0.44f, 0.0f}, 0.07f, 0.16f, 10);
    eng::MeshPtr coneMesh = coneShape.Build();
    eng::MaterialPtr coneMaterial = MakeMaterial("Cone", Color::White(), 0.5f);
    eng::SceneObject* cones = Object("Cones", arena);
    for (size_t ring = 0; ring < radii.size(); ++ring) {
        const float radius = radii[ring];
        // Stops at the first radius without a count when the lists differ in length; the rings
        // before it are still built.
        if (ring >= counts.size()) break;
        const int n = static_cast<int>(counts[ring]);
        // The painted circle is made of 48 straight pieces. At a radius of 20 m each is about 2.6
        // m long, so larger rings look more angular.
        for (int i = 0; i < 48; ++i) {
            const float a0 = eng::math::PI * 2.0f * static_cast<float>(i) / 48.0f;
            const float a1 = eng::math::PI * 2.0f * static_cast<float>(i + 1) / 48.0f;
            Line(rings, c + radius * Vec2(std::cos(a0), std::sin(a0)),
                 c + radius * Vec2(std::cos(a1), std::sin(a1)), 0.3f, top + MARK_LIFT);
        }
        for (int i = 0; i < n; ++i) {
            const float angle = eng::math::PI * 2.0f * static_cast<float>(i) / static_cast<float>(n);
            eng::SceneObject* cone = Object("Cone", cones);
            cone->transform().SetPosition(
                {c.x + radius * std::cos(angle), top, c.y + radius * std::sin(angle)});
            cone->AddComponent<eng::MeshRenderer>(coneMesh, coneMaterial);
            // The box is raised by half its height so that it stands on the cone's origin. Lifting
            // or lowering it would make the cone start above the floor or inside it.
            AddWorldBoxCollider(*cone, {0.4f, 0.6f, 0.4f}, {0.0f, 0.3f, 0.0f});
            // Turns the cone into a loose body, unlike the static boxes elsewhere in this class.
            // That is why each cone is its own object and not part of a merged mesh.
            AddLooseBody(*cone, 4.0f);
            ++info_.colliderCount;
        }
    }
    eng::SceneObject* ringObject = Object("Arena Circles", arena);
    Renderer(*ringObject, rings, MakeMaterial("Arena Circles", Color::White(), 0.3f), false);
}

void WorldBuilder::Ramps(const DataValue& layout) {
    const std::vector<DataValue> rampList = layout["ramps"].AsList();
    eng::SceneObject* ramps = Object("Ramps");
    eng::MeshBuilder mesh;
    mesh.color = RAMP_GREY;
    for (const DataValue& ramp : rampList) {
        const std::string name = ramp["name"].AsText("Ramp", true);
        const Vec2 c = ramp["center"].AsVec2(Vec2(NAN), COORDINATE);
        // Width, rise and run in metres.
        const Vec3 size = ramp["size"].AsVec3(Vec3(NAN), {0.1, 200.0});
        const float heading = ramp.Optional("heading").AsFloat(0.0f, {-360.0, 360.0});
        // The size range starts above zero, so a ramp that gets past this check has a rise and run
        // that give a valid slope direction.
        if (!std::isfinite(c.x) || !std::isfinite(size.x)) continue;
        const float w = size.x, h = size.y, l = size.z;
        // The driving surface rises from the ground at the near end to h at the far end.
        const eng::Quat rotation =
            eng::QuatFromEuler({0.0f, heading, 0.0f}) * eng::LookRotation(glm::normalize(Vec3(0.0f, h, l)));
        const float thickness = 0.5f;
        // The tilted box must be as long as the slope, not the run: a rise of 3 m over a run of 4
        // m needs 5 m.
        const float slopeLength = std::sqrt(h * h + l * l);
        // The middle of the driving surface, half the rise above the road. The box's centre is
        // then moved half the thickness along its own downward direction, which puts the top face,
        // not the middle of the slab, on the slope.
        const Vec3 mid{c.x, roadTop_ + h * 0.5f, c.y};
        const Vec3 center = mid - (rotation * eng::kUp) * (thickness * 0.5f);
        StaticBox(*ramps, name, "Untagged", center, {w, thickness, slopeLength}, rotation);
        // The same centre and rotation as the collider, so the drawn slab and the one driven on
        // match. Boxes added from here on are in the ramp's own frame.
        mesh.placement = glm::translate(eng::Mat4(1.0f), center) * glm::mat4_cast(rotation);
        mesh.AddBox({0.0f, 0.0f, 0.0f}, {w, thickness, slopeLength});
        // Yellow chevrons warn of the lip.
        mesh.color = MARK_YELLOW;
        // Half a metre of yellow across the full width, ending 0.15 m before the lip and rising a
        // centimetre above the surface.
        mesh.AddBox({0.0f, thickness * 0.5f + 0.005f, slopeLength * 0.5f - 0.4f}, {w, 0.01f, 0.5f});
        mesh.color = RAMP_GREY;
    }
    // Clears the last ramp's placement, which would otherwise stay set on the builder.
    mesh.placement = eng::Mat4(1.0f);
    Renderer(*ramps, mesh, MakeMaterial("Ramps", Color::White(), 0.2f));
}

void WorldBuilder::Buildings(const DataValue& layout) {
    const std::vector<DataValue> blocks = layout["buildingBlocks"].AsList();
    std::vector<Color> palette;
    // Wall colours as red, green, blue from 0 to 1.
    for (const DataValue& p : layout.Optional("buildingPalette").AsList()) {
        const Vec3 rgb = p.AsVec3(Vec3(NAN), {0.0, 1.0});
        if (std::isfinite(rgb.x)) palette.emplace_back(rgb.x, rgb.y, rgb.z);
    }
    // The wall colour is picked by index below, so the palette must hold at least one entry.
    if (palette.empty()) palette.push_back({0.8f, 0.78f, 0.74f});
    eng::SceneObject* buildings = Object("Buildings");
    eng::MeshBuilder walls;
    eng::MeshBuilder windows;
    // A fixed seed, and one generator for the whole city: sizes, colours and lit windows all draw
    // from it in turn. Changing one block in the layout therefore also alters the blocks after it.
    LayoutRandom random(20260u);
    // Seventeen metres with the default road width, taken off each side of a block.
    const float margin = roadWidth_ * 0.5f + 10.0f;  // pavement and a verge between road and wall
    int count = 0;
    for (const DataValue& block : blocks) {
        const Vec2 c = block["center"].AsVec2(Vec2(NAN), COORDINATE);
        const Vec2 s = block["size"].AsVec2(Vec2(NAN), {1.0, 10000.0});
        if (!std::isfinite(c.x) || !std::isfinite(s.x)) continue;
        const Vec2 inner = s - Vec2(2.0f * margin);
        // With that margin a block must measure at least 44 m each way to get a building.
        if (inner.x < 10.0f || inner.y < 10.0f) continue;
        // Splits the space into cells of at least 46 m, or a single cell when it is smaller. A 200
        // m block leaves 166 m, which makes three cells of about 55 m.
        const int nx = std::max(1, static_cast<int>(inner.x / 46.0f));
        const int nz = std::max(1, static_cast<int>(inner.y / 46.0f));
        const Vec2 cell = inner / Vec2(static_cast<float>(nx), static_cast<float>(nz));
        for (int ix = 0; ix < nx; ++ix) {
            for (int iz = 0; iz < nz; ++iz) {
                // Inner cells of large blocks stay open as courtyards now and then.
                if (random.Next() < 0.12f) continue;
                const Vec2 cellCenter = c - inner * 0.5f + cell * Vec2(ix + 0.5f, iz + 0.5f);
                // Leaves at least 3 m free on each side of the cell. The limit matters for a
                // single cell under 40 m; a wider one has room for the largest building of 34 m.
                const float w = std::min(cell.x - 6.0f, random.Range(18.0f, 34.0f));
                const float d = std::min(cell.y - 6.0f, random.Range(18.0f, 34.0f));
                const float h = random.Range(9.0f, 46.0f);
                const Vec3 center{cellCenter.x, h * 0.5f, cellCenter.y};
                // The remainder keeps the index inside the palette. The ledge below takes a darker
                // shade of the same colour, so the wall box has to be added before the colour is
                // changed.
                walls.color =
                    palette[static_cast<size_t>(random.Next() * static_cast<float>(palette.size())) %
                            palette.size()];
                walls.AddBox(center, {w, h, d});
                walls.color = Color(walls.color.r * 0.8f, walls.color.g * 0.8f, walls.color.b * 0.8f, 1.0f);
                walls.AddBox({center.x, h + 0.4f, center.z}, {w + 0.6f, 0.8f, d + 0.6f});  // roof ledge
                // The collider covers the wall box; the ledge and the windows stick out beyond it
                // and are for looks.
                StaticBox(*buildings, "Building " + std::to_string(count++), "Untagged", center, {w, h, d});
                // Windows: a grid on each face, some of them lit.
                for (float y = 3.0f; y + 2.0f < h; y += 4.0f) {
                    // Faces 0 and 1 look along z and spread their windows over the width; 2 and 3
                    // look along x and use the depth. The sign picks the near or far side.
                    for (int face = 0; face < 4; ++face) {
                        const bool alongX = face < 2;
                        const float span = alongX ? w : d;
                        const float sign = (face % 2 == 0) ? 1.0f : -1.0f;
                        // Windows are 1.6 m wide, one each 5 m, starting 3 m from the corner and
                        // ending more than 1 m before the other. A 20 m wall takes three, starting
                        // at -7, -2 and 3 from its middle.
                        for (float t = -span * 0.5f + 3.0f; t + 1.6f < span * 0.5f - 1.0f; t += 5.0f) {
                            windows.color = random.Next() < 0.3f ? WINDOW_LIT : WINDOW_DARK;
                            if (alongX) {
                                // Six centimetres thick and centred 3 cm outside the wall, so the
                                // pane starts at the wall's face and stands out in front of it.
                                windows.AddBox(
                                    {center.x + t + 0.8f, y + 1.0f, center.z + sign * (d * 0.5f + 0.03f)},
                                    {1.6f, 2.0f, 0.06f});
                            } else {
                                windows.AddBox(
                                    {center.x + sign * (w * 0.5f + 0.03f), y + 1.0f, center.z + t + 0.8f},
                                    {0.06f, 2.0f, 1.6f});
                            }
                        }
                    }
                }
            }
        }
    }
    Renderer(*buildings, walls, MakeMaterial("Building Walls", Color::White(), 0.15f));
    eng::SceneObject* w = Object("Building Windows", buildings);
    // Lit and dark panes share one mesh and one material, so what tells them apart is the colour
    // stored with each box.
    auto glass = MakeMaterial("Building Windows", Color::White(), 0.8f);
    if (glass->HasProperty("_EmissionColor"))
        glass->SetColor("_EmissionColor", Color(0.35f, 0.28f, 0.16f, 1.0f));
    Renderer(*w, windows, glass, false);
}

void WorldBuilder::StreetLights(const DataValue& layout) {
    const float spacing = layout.Optional("streetLightSpacing").AsFloat(70.0f, {20.0, 1000.0});
    const int lit = layout.Optional("litStreetLights").AsInt(12, {0.0, 64.0});
    eng::SceneObject* lights = Object("Street Lights");
    eng::MeshBuilder poles;
    eng::MeshBuilder heads;
    heads.color = LAMP_WARM;
    poles.color = POLE_GREY;
    struct Lamp {
        Vec3 head;
        float distance;
    };
    std::vector<Lamp> lamps;
    int n = 0;
    for (const Segment& road : roads_) {
        if (!road.lamps) continue;
        const Vec2 d = road.to - road.from;
        const float length = glm::length(d);
        const Vec2 dir = d / length;
        // Points to the left of the road's direction, 1.5 m outside the asphalt. At a width of 14
        // m that is 8.5 m from the centre line, beyond the painted kerb that ends at 8 m.
        const Vec2 side = Vec2(-dir.y, dir.x) * (roadWidth_ * 0.5f + 1.5f);
        // Starts half a spacing in, so a 200 m road with 70 m spacing has lamps at 35, 105 and 175
        // m. A road no longer than half the spacing has none.
        for (float t = spacing * 0.5f; t < length; t += spacing) {
            const Vec2 p = road.from + dir * t + side;
            poles.AddCylinderY({p.x, POLE_HEIGHT * 0.5f, p.y}, 0.12f, POLE_HEIGHT, 8);
            // The arm reaches a quarter of the way back to the centre line, about 2.1 m on a 14 m
            // road, which brings the lamp head over the asphalt.
            const Vec2 arm = p - side * 0.25f;
            poles.AddBox({(p.x + arm.x) * 0.5f, POLE_HEIGHT, (p.y + arm.y) * 0.5f},
                         {std::fabs(arm.x - p.x) + 0.12f, 0.12f, std::fabs(arm.y - p.y) + 0.12f});
            heads.AddBox({arm.x, POLE_HEIGHT - 0.15f, arm.y}, {0.7f, 0.22f, 0.7f});
            StaticBox(*lights, "Lamp Post " + std::to_string(n++), "Untagged", {p.x, POLE_HEIGHT * 0.5f, p.y},
                      {0.3f, POLE_HEIGHT, 0.3f});
            // The light's position is just below the lamp head's box. The distance to the player's
            // start is measured on the ground, ignoring height.
            lamps.push_back(
                {{arm.x, POLE_HEIGHT - 0.4f, arm.y},
                 glm::length(Vec2(arm.x - info_.spawnPosition.x, arm.y - info_.spawnPosition.z))});
        }
    }
    Renderer(*lights, poles, MakeMaterial("Lamp Posts", Color::White(), 0.4f));
    eng::SceneObject* headObject = Object("Lamp Heads", lights);
    auto glow = MakeMaterial("Lamp Heads", Color::White(), 0.6f);
    if (glow->HasProperty("_EmissionColor")) glow->SetColor("_EmissionColor", LAMP_WARM);
    Renderer(*headObject, heads, glow, false);
    // Only the lamps nearest the start shine for real: the renderer uses a few lights per object.
    std::sort(lamps.begin(), lamps.end(),
              [](const Lamp& a, const Lamp& b) { return a.distance < b.distance; });
    // Stops at the number of lamps that exist; a setting of 0 makes no lights, while posts and
    // glowing heads remain.
    for (int i = 0; i < lit && i < static_cast<int>(lamps.size()); ++i) {
        eng::SceneObject* o = Object("Lamp Light", lights);
        o->transform().SetPosition(lamps[static_cast<size_t>(i)].head);
        auto* light = o->AddComponent<eng::Light>();
        light->type = eng::LightType::Point;
        light->color = LAMP_WARM;
        light->intensity = 1.6f;
        light->range = 22.0f;
    }
}

void WorldBuilder::Horizon(const DataValue& layout) {
    const DataValue h = layout.Optional("horizon");
    const float radius = h.Optional("radius").AsFloat(1100.0f, {100.0, 5000.0});
    const int peaks = h.Optional("peaks").AsInt(48, {8.0, 256.0});
    const float minH = h.Optional("minHeight").AsFloat(40.0f, {0.0, 1000.0});
    const float maxH = h.Optional("maxHeight").AsFloat(140.0f, {0.0, 1000.0});
    LayoutRandom random(7u);
    eng::MeshBuilder b;
    // One mountain per equal slice of the circle, each drawing its height first and then its
    // distance. The fixed seed repeats the same skyline as long as that order is kept.
    for (int i = 0; i < peaks; ++i) {
        const float a0 = eng::math::PI * 2.0f * static_cast<float>(i) / static_cast<float>(peaks);
        const float a1 = eng::math::PI * 2.0f * static_cast<float>(i + 1) / static_cast<float>(peaks);
        const float am = (a0 + a1) * 0.5f;
        const float height = random.Range(minH, maxH);
        const float r = radius * random.Range(0.95f, 1.05f);
        // The base corners use the plain radius, not the varied one, so neighbours meet without a
        // gap. They start 5 m below the ground level to hide the lower edge.
        const Vec3 p0{radius * std::cos(a0), -5.0f, radius * std::sin(a0)};
        const Vec3 p1{radius * std::cos(a1), -5.0f, radius * std::sin(a1)};
        const Vec3 top{r * std::cos(am), height, r * std::sin(am)};
        // The lighter colour goes to peaks above the middle of the height range: above 90 m with
        // the defaults of 40 and 140.
        b.color = height > (minH + maxH) * 0.5f ? MOUNTAIN_HIGH : MOUNTAIN_LOW;
        // Facing the centre of the world, where the player is.
        const Vec3 top0 = top + (p0 - top) * 0.12f, top1 = top + (p1 - top) * 0.12f;
        // The peak is cut off 12 percent of the way down each flank, which gives a narrow flat top
        // instead of a sharp point.
        b.AddQuad(p0, p1, top1, top0);
    }
    eng::SceneObject* horizon = Object("Horizon");
    auto material = MakeMaterial("Horizon", Color::White(), 0.0f, "Unlit");
    material->doubleSided = true;
    Renderer(*horizon, b, material, false);
}

void WorldBuilder::Sky() {
    auto& settings = engine_.Module<eng::RenderSettings>();
    // Has to come before the assignments below, or it would undo them.
    settings.Reset();
    settings.skyTop = {0.09f, 0.16f, 0.40f, 1.0f};
    settings.skyHorizon = {0.98f, 0.58f, 0.32f, 1.0f};
    settings.fogMode = eng::FogMode::Linear;
    settings.fogColor = {0.78f, 0.62f, 0.56f, 1.0f};
    settings.fogStart = 160.0f;
    settings.fogEnd = 480.0f;  // inside the default draw distance of 500
    eng::SceneObject* sunObject = Object("Sun");
    // The direction in which the light travels, so the negative height means it shines downward.
    // It puts the sun about 25 degrees above the horizon, low enough for long shadows.
    sunObject->transform().SetRotation(eng::LookRotation(glm::normalize(Vec3(0.55f, -0.42f, 0.72f))));
    auto* sun = sunObject->AddComponent<eng::Light>();
    sun->type = eng::LightType::Directional;
    sun->color = {1.0f, 0.86f, 0.68f, 1.0f};
    sun->intensity = 1.15f;
    sun->shadows = eng::LightShadows::Soft;
    sun->shadowStrength = 0.7f;
    settings.sun = sun;
}

// The order matters. Width, road top and spawn are read before anything is placed, and Roads runs
// before StreetLights, which walks the roads it stored. The builders for the hill, highway,
// harbour, landmarks and boundary are handed the same info struct, so it is returned after they
// have run.
DrivingWorldInfo WorldBuilder::Build(const DataValue& layout) {
    info_.size = layout["size"].AsFloat(1400.0f, {1000.0, 4000.0});
    roadWidth_ = layout.Optional("roadWidth").AsFloat(14.0f, {6.0, 40.0});
    roadTop_ = layout.Optional("roadTop").AsFloat(0.04f, {0.0, 0.5});
    const DataValue spawn = layout["spawn"];
    // The struct's own default is the fallback, so a layout without a usable position keeps it.
    info_.spawnPosition = spawn["position"].AsVec3(info_.spawnPosition, COORDINATE);
    info_.spawnHeading = spawn.Optional("heading").AsFloat(0.0f, {-360.0, 360.0});
    Sky();
    Ground(info_.size);
    Roads(layout);
    Lots(layout);
    Arena(layout);
    Ramps(layout);
    Buildings(layout);
    StreetLights(layout);
    BuildHill(engine_, root_, layout.Optional("hill"), info_);
    BuildHighway(engine_, root_, layout.Optional("highway"), info_);
    BuildHarbour(engine_, root_, layout.Optional("harbour"), info_);
    BuildLandmarks(engine_, root_, layout.Optional("landmarks"), info_);
    BuildBoundary(engine_, root_, layout.Optional("boundaryInset").AsFloat(10.0f, {1.0, 100.0}), info_);
    Horizon(layout);
    eng::SceneObject* skid = Object("Skid Marks");
    auto* marks = skid->AddComponent<eng::SkidMarks>();
    // The wheels lay a twenty-fifth of the sideways slip as intensity: a slide at a slip of 0.4
    // should leave a clear mark on the asphalt.
    marks->intensityScale = 40.0f;
    marks->color = Color(0.04f, 0.04f, 0.05f, 0.9f);
    return info_;
}

}  // namespace

// The builder lives just for this call; the objects it made remain under root, and the caller
// receives a copy of the info.
DrivingWorldInfo BuildDrivingWorld(eng::Engine& engine, eng::SceneObject& root) {
    const DataFile file = DataFile::Load("world.json");
    WorldBuilder builder(engine, root);
    return builder.Build(file.Root());
}

}  // namespace content
