/*
 * Turns a car's catalogue numbers into meshes, materials, lamps, exhaust effects and underglow,
 * attached to objects the template already has. ShapeOf first reduces the spec to a side outline,
 * and the body, glass and part builders all read it, so neighbouring panels meet because they
 * share the same z and y values. MakePalette makes one set of materials per car, and BuildCarModel
 * pairs them with the meshes by position: first submesh, first material. Hoods, roofs and spoilers
 * are built in all their variants at once, with variant 0 left active. Dust and spark effects are
 * registered with the engine separately, as templates.
 */
#include "content/cars/CarModel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/cars/CarCatalogue.h"
#include "content/cars/CarShadow.h"
#include "content/cars/CarTemplates.h"
#include "content/characters/OnFootScene.h"
#include "engine/core/Engine.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Projector.h"

namespace content {

namespace {

using eng::Color;
using eng::MaterialPtr;
using eng::MeshBuilder;
using eng::Vec2;
using eng::Vec3;

// BuildCarLamps finds the same node through its own copy of this path, so the two must change
// together.
constexpr const char* VEHICLE_PATH = "ConfigurableJoints/Chassis/Vehicle";

// Each call makes a new material, so cars built here share none of them and a change to one car's
// paint stays on that car.
MaterialPtr Standard(const Color& c, float metallic, float glossiness, const std::string& name) {
    auto m = std::make_shared<eng::Material>("Standard");
    m->name = name;
    m->SetColor(c);
    m->SetFloat("_Metallic", metallic);
    m->SetFloat("_Glossiness", glossiness);
    // A car on the move and a walker shed the rain and snow that settle on the world.
    m->SetFloat("_Weathered", 0.0f);
    return m;
}

// Unlit takes no account of the scene's lighting, so a lens keeps its full colour at night.
MaterialPtr Glow(const Color& c, const std::string& name) {
    auto m = std::make_shared<eng::Material>("Unlit");
    m->name = name;
    m->SetColor(c);
    return m;
}

// The pieces of one car hold the same pointers, so a change to the paint material shows on body,
// hood, roof and spoiler together.
struct Palette {
    MaterialPtr paint, trim, glass, tyre, rim, carbon, chrome;
    MaterialPtr headLight, brakeLight, reverseLight, indicator;
};

Palette MakePalette(const CarSpec& spec) {
    Palette p;
    p.paint = Standard(spec.bodyColor, 0.55f, 0.75f, spec.name + " Paint");
    p.trim = Standard(spec.trimColor, 0.2f, 0.45f, spec.name + " Trim");
    // The catalogue's own alpha is replaced by 0.55, and the Transparent mode set next is what
    // lets that alpha show.
    p.glass = Standard(spec.glassColor.WithAlpha(0.55f), 0.1f, 0.95f, spec.name + " Glass");
    p.glass->renderMode = eng::RenderMode::Transparent;
    // The panes are single quads that are looked at from the street and from the driver's seat, so
    // both faces have to be drawn.
    p.glass->doubleSided = true;
    p.tyre = Standard(Color(0.05f, 0.05f, 0.055f), 0.0f, 0.2f, "Tyre");
    p.rim = Standard(spec.rimColor, 0.9f, 0.8f, spec.name + " Rim");
    p.carbon = Standard(Color(0.08f, 0.08f, 0.09f), 0.4f, 0.85f, "Carbon");
    p.chrome = Standard(Color(0.85f, 0.86f, 0.88f), 1.0f, 0.92f, "Chrome");
    p.headLight = Glow(Color(1.0f, 0.96f, 0.85f), "Head Light");
    p.brakeLight = Glow(Color(0.9f, 0.05f, 0.05f), "Brake Light");
    p.reverseLight = Glow(Color(0.95f, 0.95f, 0.95f), "Reverse Light");
    p.indicator = Glow(Color(1.0f, 0.55f, 0.05f), "Indicator");
    return p;
}

// The materials go to the submeshes by position, so their order has to follow the builder's
// BeginSubMesh calls. A missing object or mesh is skipped, which lets a template without some part
// still be built.
void Render(eng::SceneObject* at, eng::MeshPtr mesh, std::vector<MaterialPtr> materials) {
    if (!at || !mesh) return;
    auto* r = at->AddComponent<eng::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->sharedMaterials = std::move(materials);
}

// Rotates first and moves second, so the piece turns about its own origin and then lands at the
// given point. A positive pitch dips the +z end.
eng::Mat4 Place(const Vec3& at, float pitchDegrees = 0.0f) {
    return glm::translate(eng::Mat4(1.0f), at) *
           glm::mat4_cast(eng::QuatFromEuler(Vec3(pitchDegrees, 0.0f, 0.0f)));
}

// The painted shell (lower body and cabin) and the trim.
eng::MeshPtr BodyMesh(const CarShape& s) {
    const float zn = s.length * 0.5f, zt = -s.length * 0.5f, w = s.width, gc = s.clearance;
    MeshBuilder b;
    // Paint comes first and trim second, because BuildCarModel passes the materials in that order.
    // Loft points are {z, y} pairs, and the list after them gives the full width of the shell at
    // each point.
    b.BeginSubMesh();
    // The lower body is open under the cabin, so the seats and the floor show from the
    // driver's seat: the nose up to the windscreen base, the tail from the rear window base,
    // and between them the door skins, sills and floor pan.
    b.AddLoft({{s.screenZ, gc},
               {zn - 0.15f, gc},
               {zn, gc + 0.12f},
               {zn, s.noseTop - 0.06f},
               {zn - 0.12f, s.noseTop},
               {s.screenZ, s.belt}},
              {0.94f * w, 0.94f * w, 0.9f * w, 0.9f * w, 0.92f * w, w}, true);
    // The widths agree with the front loft and the door skins where they meet: 0.94 w along the
    // bottom and the full w at the belt. Change one and a gap opens at the windscreen base or the
    // rear window base.
    b.AddLoft({{zt + 0.12f, gc},
               {s.rearWindowZ, gc},
               {s.rearWindowZ, s.belt},
               {zt + 0.08f, s.tailTop},
               {zt, s.tailTop - 0.08f},
               {zt, gc + 0.1f}},
              {0.94f * w, 0.94f * w, w, 0.94f * w, 0.92f * w, 0.92f * w}, true);
    // Adds the quad twice with opposite windings, because the paint is not marked double-sided and
    // these panels are seen both from outside and from the seat.
    auto both = [&b](const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
        b.AddQuad(p0, p1, p2, p3);
        b.AddQuad(p3, p2, p1, p0);
    };
    const float zf = s.screenZ, zr = s.rearWindowZ;
    for (float side : {-1.0f, 1.0f}) {
        // Half widths at the sill, the belt and the cabin's foot. At w = 1.8 they are 0.846, 0.9
        // and 0.81, so the second quad is a ledge 0.09 m wide that closes the gap between door top
        // and cabin wall.
        const float xb = side * 0.47f * w, xt = side * 0.5f * w, xi = side * 0.45f * w;
        both(Vec3(xb, gc, zr), Vec3(xb, gc, zf), Vec3(xt, s.belt, zf), Vec3(xt, s.belt, zr));
        both(Vec3(xt, s.belt, zr), Vec3(xt, s.belt, zf), Vec3(xi, s.belt, zf), Vec3(xi, s.belt, zr));
    }
    both(Vec3(-0.47f * w, gc, zr), Vec3(0.47f * w, gc, zr), Vec3(0.47f * w, gc, zf),
         Vec3(-0.47f * w, gc, zf));
    // The cabin starts 0.01 m below the belt so that no slit shows where it stands on the lower
    // body. It tapers from 0.9 w to 0.76 w; the side windows in GlassMesh repeat the halves of
    // these, 0.45 and 0.38.
    std::vector<Vec2> cabin = {{s.rearWindowZ, s.belt - 0.01f},
                               {s.screenZ, s.belt - 0.01f},
                               {s.roofFrontZ, s.height},
                               {s.roofRearZ, s.height}};
    b.AddLoft(cabin, {0.9f * w, 0.9f * w, 0.76f * w, 0.76f * w}, true);

    b.BeginSubMesh();
    // The bumper is 0.12 m deep and centred 0.04 m inside the nose, so it stands out by 0.02 m.
    // The rear one mirrors it.
    b.AddBox(Vec3(0.0f, gc + 0.1f, zn - 0.04f), Vec3(0.96f * w, 0.16f, 0.12f));
    b.AddBox(Vec3(0.0f, gc + 0.1f, zt + 0.04f), Vec3(0.96f * w, 0.16f, 0.12f));
    for (float side : {-1.0f, 1.0f}) {
        b.AddBox(Vec3(side * 0.49f * w, gc + 0.04f, 0.0f), Vec3(0.04f, 0.08f, 0.55f * s.length));
    }
    return b.Build();
}

// Windscreen and rear window (Glass 0), side windows (Glass 1), a centimetre proud of the cabin.
eng::MeshPtr GlassMesh(const CarShape& s, bool sides) {
    // Without the lift the panes would lie in the same plane as the painted cabin and flicker
    // against it.
    const float w = s.width, lift = 0.01f;
    MeshBuilder b;
    b.BeginSubMesh();
    if (!sides) {
        b.AddQuad(Vec3(-0.42f * w, s.belt + 0.03f, s.screenZ - 0.03f + lift),
                  Vec3(0.42f * w, s.belt + 0.03f, s.screenZ - 0.03f + lift),
                  Vec3(0.35f * w, s.height - 0.03f + lift, s.roofFrontZ + 0.03f),
                  Vec3(-0.35f * w, s.height - 0.03f + lift, s.roofFrontZ + 0.03f));
        // The corners run from +x to -x, the reverse of the windscreen, so that this pane faces
        // backwards.
        b.AddQuad(Vec3(0.42f * w, s.belt + 0.03f, s.rearWindowZ + 0.03f - lift),
                  Vec3(-0.42f * w, s.belt + 0.03f, s.rearWindowZ + 0.03f - lift),
                  Vec3(-0.35f * w, s.height - 0.03f + lift, s.roofRearZ - 0.03f),
                  Vec3(0.35f * w, s.height - 0.03f + lift, s.roofRearZ - 0.03f));
    } else {
        for (float side : {-1.0f, 1.0f}) {
            // Both sides use the same corner order, so one window's front face points outwards and
            // the other's inwards. The double-sided glass material is what makes both visible.
            float xb = side * (0.45f * w + lift), xt = side * (0.38f * w + lift);
            b.AddQuad(Vec3(xb, s.belt + 0.04f, s.rearWindowZ + 0.1f),
                      Vec3(xb, s.belt + 0.04f, s.screenZ - 0.1f),
                      Vec3(xt, s.height - 0.05f, s.roofFrontZ - 0.05f),
                      Vec3(xt, s.height - 0.05f, s.roofRearZ + 0.05f));
        }
    }
    return b.Build();
}

// Slope of the bonnet in degrees, positive when the nose is lower, as Place expects. A rise from
// 0.731 to 0.9 over a run of 1.2 m gives atan(0.169 / 1.2), about 8 degrees. The floor of 0.05 m
// keeps the run from reaching zero or turning negative.
float BonnetPitch(const CarShape& s) {
    float run = std::max(s.length * 0.5f - 0.12f - s.screenZ, 0.05f);
    return std::atan2(s.belt - s.noseTop, run) * eng::math::RAD2DEG;
}

// Seven bonnet pieces: a plain skin, scoops, vents, a bulge, stripes and a carbon intake.
eng::MeshPtr HoodMesh(const CarShape& s, int variant) {
    const float w = s.width;
    // The bonnet line runs from 0.12 m behind the nose to the windscreen base, the same two points
    // as in BodyMesh. The piece is centred on it and raised 0.015 m; as the skin is 0.02 m thick,
    // its underside clears the paint by about 0.005 m.
    const float zMid = 0.5f * (s.length * 0.5f - 0.12f + s.screenZ);
    const float yMid = 0.5f * (s.noseTop + s.belt) + 0.015f;
    const float len = std::max(s.length * 0.5f - 0.12f - s.screenZ, 0.2f);
    MeshBuilder b;
    b.placement = Place(Vec3(0.0f, yMid, zMid), BonnetPitch(s));
    b.BeginSubMesh();  // paint
    b.AddBox(Vec3(0.0f), Vec3(0.8f * w, 0.02f, 0.95f * len));
    switch (variant) {
        case 1:
            b.AddRoundedBox(Vec3(0.0f, 0.05f, -0.1f * len), Vec3(0.25f * w, 0.08f, 0.3f * len), 0.03f);
            break;
        case 2:
            for (float x : {-0.2f, 0.2f})
                b.AddBox(Vec3(x * w, 0.025f, 0.05f * len), Vec3(0.14f * w, 0.03f, 0.25f * len));
            break;
        case 3:
            b.AddRoundedBox(Vec3(0.0f, 0.09f, -0.15f * len), Vec3(0.35f * w, 0.16f, 0.45f * len), 0.05f);
            break;
        case 4:
            b.AddRoundedBox(Vec3(0.0f, 0.04f, 0.0f), Vec3(0.45f * w, 0.07f, 0.8f * len), 0.035f);
            break;
        default:
            break;
    }
    // Variants with no trim of their own fall to the default and get a thin strip, so the second
    // submesh holds geometry in each case and the second material has something to draw.
    b.BeginSubMesh();  // trim or carbon
    switch (variant) {
        case 2:
            for (float x : {-0.2f, 0.2f})
                b.AddBox(Vec3(x * w, 0.042f, 0.05f * len), Vec3(0.11f * w, 0.005f, 0.2f * len));
            break;
        case 5:
            for (float x : {-0.08f, 0.08f})
                b.AddBox(Vec3(x * w, 0.012f, 0.0f), Vec3(0.06f * w, 0.005f, 0.95f * len));
            break;
        case 6:
            b.AddBox(Vec3(0.0f, 0.03f, 0.0f), Vec3(0.3f * w, 0.04f, 0.6f * len));
            b.AddBox(Vec3(0.0f, 0.06f, 0.3f * len), Vec3(0.22f * w, 0.04f, 0.05f * len));
            break;
        default:
            b.AddBox(Vec3(0.0f, 0.011f, 0.47f * len), Vec3(0.5f * w, 0.002f, 0.01f));
            break;
    }
    return b.Build();
}

// Seven roof pieces: plain, rack, sunroof, scoop, fin, cargo box, light bar.
eng::MeshPtr RoofMesh(const CarShape& s, int variant) {
    // A little narrower than the cabin's 0.76 w roof, so the piece stays inside the roof's edges.
    const float w = 0.74f * s.width;
    const float len = std::max(s.roofFrontZ - s.roofRearZ, 0.2f);
    const float zMid = 0.5f * (s.roofFrontZ + s.roofRearZ);
    MeshBuilder b;
    b.placement = Place(Vec3(0.0f, s.height + 0.01f, zMid));
    b.BeginSubMesh();  // paint
    b.AddBox(Vec3(0.0f), Vec3(w * 0.98f, 0.02f, len * 0.95f));
    if (variant == 3)
        b.AddRoundedBox(Vec3(0.0f, 0.06f, 0.25f * len), Vec3(0.3f * w, 0.1f, 0.3f * len), 0.03f);
    // Profile points are {z, y}. The fin's tip lies at -0.42 len, almost above its rear end at
    // -0.45, so the front edge slopes gently and the back stands nearly upright.
    if (variant == 4)
        b.AddExtrudedProfile({{-0.45f * len, 0.0f}, {-0.25f * len, 0.0f}, {-0.42f * len, 0.09f}}, 0.03f,
                             false);
    b.BeginSubMesh();  // trim
    switch (variant) {
        case 1:
            for (float x : {-0.42f, 0.42f})
                b.AddBox(Vec3(x * w, 0.05f, 0.0f), Vec3(0.03f, 0.04f, 0.9f * len));
            for (float z : {-0.3f, 0.0f, 0.3f})
                b.AddBox(Vec3(0.0f, 0.07f, z * len), Vec3(0.86f * w, 0.02f, 0.03f));
            break;
        case 2:
            b.AddBox(Vec3(0.0f, 0.012f, 0.1f * len), Vec3(0.5f * w, 0.004f, 0.4f * len));
            break;
        case 5:
            b.AddRoundedBox(Vec3(0.0f, 0.2f, 0.0f), Vec3(0.6f * w, 0.36f, 0.85f * len), 0.08f);
            break;
        case 6:
            b.AddBox(Vec3(0.0f, 0.06f, 0.42f * len), Vec3(0.8f * w, 0.07f, 0.06f));
            for (float x : {-0.3f, -0.1f, 0.1f, 0.3f})
                b.AddCylinderY(Vec3(x * w, 0.03f, 0.42f * len), 0.01f, 0.05f, 6);
            break;
        default:
            b.AddBox(Vec3(0.0f, 0.011f, -0.47f * len), Vec3(0.6f * w, 0.002f, 0.01f));
            break;
    }
    return b.Build();
}

// Seven tail pieces: lip, ducktail, low wing, mid wing, GT wing, swan neck and roof spoiler.
eng::MeshPtr SpoilerMesh(const CarShape& s, int variant) {
    const float w = s.width;
    const float zt = -s.length * 0.5f;
    MeshBuilder b;
    // Heights in the boot variants count from the boot lid, at a point 0.18 m ahead of the tail.
    b.placement = Place(Vec3(0.0f, s.tailTop, zt + 0.18f));
    b.BeginSubMesh();  // paint
    // Posts normally end at the wing's height. With neck they rise 0.06 m past it and stand 0.03 m
    // further forward, so the wing hangs from them: at height 0.3 a post is 0.36 m tall and
    // centred at 0.18 m.
    auto wing = [&](float height, float chord, float span, bool neck) {
        b.AddBox(Vec3(0.0f, height, 0.0f), Vec3(span * w, 0.025f, chord));
        for (float x : {-0.32f, 0.32f}) {
            float postTop = neck ? height + 0.06f : height;
            b.AddBox(Vec3(x * w, postTop * 0.5f, neck ? 0.03f : 0.0f), Vec3(0.025f, postTop, 0.06f));
        }
    };
    switch (variant) {
        case 0:
            b.AddBox(Vec3(0.0f, 0.015f, 0.0f), Vec3(0.85f * w, 0.03f, 0.08f));
            break;
        case 1:
            b.AddExtrudedProfile({{-0.12f, 0.0f}, {0.12f, 0.0f}, {-0.14f, 0.07f}}, 0.9f * w, true);
            break;
        case 2:
            wing(0.12f, 0.2f, 0.8f, false);
            break;
        case 3:
            wing(0.22f, 0.24f, 0.85f, false);
            break;
        case 4:
            wing(0.38f, 0.3f, 0.95f, false);
            break;
        case 5:
            wing(0.3f, 0.28f, 0.9f, true);
            break;
        // The roof spoiler is made entirely in the carbon submesh below, so nothing is added in
        // paint.
        case 6:
            break;
        default:
            break;
    }
    b.BeginSubMesh();  // carbon end plates and roof spoiler
    switch (variant) {
        case 4:
            // 0.475 is half the 0.95 span and 0.38 the height given to variant 4's wing above.
            // Change them together, or the plates come away from the wing tips.
            for (float x : {-0.475f, 0.475f}) b.AddBox(Vec3(x * w, 0.38f, 0.0f), Vec3(0.01f, 0.12f, 0.32f));
            break;
        case 6: {
            // This variant leaves the boot: the origin moves to the rear edge of the roof, and the
            // 10 degree pitch dips the front so that the trailing edge stands up.
            b.placement = Place(Vec3(0.0f, s.height - 0.02f, s.roofRearZ - 0.05f), 10.0f);
            b.AddBox(Vec3(0.0f), Vec3(0.7f * w, 0.03f, 0.22f));
            break;
        }
        default:
            b.AddBox(Vec3(0.0f, 0.002f, 0.0f), Vec3(0.3f * w, 0.004f, 0.02f));
            break;
    }
    return b.Build();
}

// All lenses of a group become one mesh on the group object itself, so left and right share a
// renderer and are shown or hidden together.
void Lenses(eng::SceneObject* group, const std::vector<Vec3>& at, const Vec3& size, const MaterialPtr& m) {
    if (!group) return;
    MeshBuilder b;
    b.BeginSubMesh();
    for (const Vec3& p : at) b.AddBox(p, size);
    Render(group, b.Build(), {m});
}

// Replaces the object's local rotation instead of adding to it, so an angle set by the template is
// lost.
void Emitter(eng::SceneObject* at, eng::ParticlePreset preset, bool playOnAwake, bool active) {
    if (!at) return;
    auto* e = at->AddComponent<eng::ParticleEmitter>();
    eng::ApplyParticlePreset(*e, preset);
    e->playOnAwake = playOnAwake;
    at->transform().SetLocalRotation(eng::QuatFromEuler(Vec3(0.0f, 180.0f, 0.0f)));  // blow backwards
    at->SetActive(active);
}

// Builds each variant up front as a child named by prefix and number, such as "Hood 3", and leaves
// only number 0 active. Changing a part is then a matter of which child is active, with no mesh
// work.
void Variants(eng::SceneObject* group, const char* prefix, const std::vector<MaterialPtr>& materials,
              const std::function<eng::MeshPtr(int)>& mesh) {
    if (!group) return;
    for (int i = 0; i < CAR_PART_VARIANTS; ++i) {
        eng::SceneObject* v =
            group->engine().CreateObject(std::string(prefix) + " " + std::to_string(i), group);
        Render(v, mesh(i), materials);
        v->SetActive(i == 0);
    }
}

}  // namespace

// With length 4.4, height 1.4, clearance 0.15, cabinHeight 0.4, noseHeight 0.5, cabinStart 0.3 and
// cabinLength 0.25, the belt is 0.9, noseTop about 0.731 and the cabin 0.5 high. From that follow
// screenZ 0.88, roofFrontZ 0.33, roofRearZ -0.77 and rearWindowZ -1.12, and none of the limits
// below changes them.
CarShape ShapeOf(const CarSpec& spec) {
    using eng::math::Clamp;
    using eng::math::Clamp01;
    CarShape s;
    s.length = spec.length;
    s.width = spec.width;
    s.height = spec.height;
    // Capped at half the height, so there is bodywork left to divide between the lower body and
    // the cabin.
    s.clearance = std::min(spec.groundClearance, 0.5f * spec.height);
    s.belt = s.clearance + (s.height - s.clearance) * (1.0f - Clamp(spec.cabinHeight, 0.15f, 0.8f));
    // The factor runs from 0.55 to 1, so the nose, like the tail below, never rises above the
    // belt.
    s.noseTop = s.clearance + (s.belt - s.clearance) * (0.55f + 0.45f * Clamp01(spec.noseHeight));
    s.tailTop = s.clearance + (s.belt - s.clearance) * (0.55f + 0.45f * Clamp01(spec.tailHeight));
    const float zn = 0.5f * s.length, zt = -0.5f * s.length;
    const float cabin = s.height - s.belt;
    s.screenZ = zn - Clamp(spec.cabinStart, 0.1f, 0.7f) * s.length;
    s.roofFrontZ = s.screenZ - 1.1f * cabin;
    s.roofRearZ = s.roofFrontZ - Clamp(spec.cabinLength, 0.05f, 0.8f) * s.length;
    s.rearWindowZ = s.roofRearZ - 0.7f * cabin;
    // Keep the outline simple (no crossing edges) whatever the proportions ask for.
    s.rearWindowZ = std::max(s.rearWindowZ, zt + 0.15f);
    // This pass walks forward from the tail and pushes each point ahead of the one behind it. A
    // 4.4 m car with a 0.5 m high cabin, cabinStart 0.5 and cabinLength 0.6 asks for rearWindowZ
    // -3.54 and roofRearZ -3.19, both beyond the tail at -2.2; they become -2.05 and -2.0.
    s.roofRearZ = std::max(s.roofRearZ, s.rearWindowZ + 0.05f);
    s.roofFrontZ = std::max(s.roofFrontZ, s.roofRearZ + 0.1f);
    // The upper limit keeps the windscreen base 0.2 m behind the nose, which leaves a run for the
    // bonnet.
    s.screenZ = Clamp(std::max(s.screenZ, s.roofFrontZ + 0.05f), zt + 0.5f, zn - 0.2f);
    // The clamp may have pulled the windscreen back behind the roof, so a second pass walks
    // towards the tail and restores the order, with gaps of at least 0.05, 0.05 and 0.02 m.
    s.roofFrontZ = std::min(s.roofFrontZ, s.screenZ - 0.05f);
    s.roofRearZ = std::min(s.roofRearZ, s.roofFrontZ - 0.05f);
    s.rearWindowZ = std::min(s.rearWindowZ, s.roofRearZ - 0.02f);
    return s;
}

// Has to run before AddCarModifications, which reads the renderers that are put on the body and
// the front left wheel here.
void BuildCarModel(eng::SceneObject& root, const CarSpec& spec) {
    const CarShape s = ShapeOf(spec);
    const Palette p = MakePalette(spec);
    eng::SceneObject* vehicle = root.Find(VEHICLE_PATH);
    // If the vehicle node is missing, each lookup gives null and is skipped, which leaves the
    // wheels, the underglow and the shadow, as these start from the root.
    auto at = [&](const std::string& path) { return vehicle ? vehicle->Find(path) : nullptr; };

    Render(at("Car/Body"), BodyMesh(s), {p.paint, p.trim});
    Render(at("Car/Body/Glass 0"), GlassMesh(s, false), {p.glass});
    Render(at("Car/Body/Glass 1"), GlassMesh(s, true), {p.glass});
    if (eng::SceneObject* driver = at("Car/Character"))
        BuildDriverFigure(*driver, at("Car/Steering Column/Steering Wheel"));

    Variants(at("Modifications/Hoods"), "Hood", {p.paint, p.carbon}, [&](int i) { return HoodMesh(s, i); });
    Variants(at("Modifications/Roofs"), "Roof", {p.paint, p.trim}, [&](int i) { return RoofMesh(s, i); });
    Variants(at("Modifications/Spoilers"), "Spoiler", {p.paint, p.carbon},
             [&](int i) { return SpoilerMesh(s, i); });

    const float hw = 0.5f * s.width, zn = 0.5f * s.length, zt = -0.5f * s.length;
    Lenses(at("Lights/Head Lights"),
           {{-0.68f * hw, s.noseTop - 0.07f, zn + 0.005f}, {0.68f * hw, s.noseTop - 0.07f, zn + 0.005f}},
           Vec3(0.26f * hw, 0.07f, 0.02f), p.headLight);
    if (eng::SceneObject* head = at("Lights/Head Lights")) {
        eng::SceneObject* beam = root.engine().CreateObject("Head Light Beam", head);
        beam->transform().SetLocalPosition(Vec3(0.0f, s.noseTop - 0.07f, zn + 0.05f));
        // Tilted down by 6 degrees: from a height of 0.66 m the middle of the beam meets a flat
        // road about 6.3 m ahead. This one spot serves both headlamps.
        beam->transform().SetLocalRotation(eng::QuatFromEuler(Vec3(6.0f, 0.0f, 0.0f)));
        auto* light = beam->AddComponent<eng::Light>();
        light->type = eng::LightType::Spot;
        light->color = Color(1.0f, 0.95f, 0.85f);
        light->intensity = 2.0f;
        light->range = 45.0f;
        light->spotAngle = 70.0f;
    }
    Lenses(at("Lights/Brake Lights"),
           {{-0.7f * hw, s.tailTop - 0.06f, zt - 0.005f}, {0.7f * hw, s.tailTop - 0.06f, zt - 0.005f}},
           Vec3(0.3f * hw, 0.06f, 0.02f), p.brakeLight);
    Lenses(at("Lights/Reverse Lights"),
           {{-0.4f * hw, s.tailTop - 0.09f, zt - 0.006f}, {0.4f * hw, s.tailTop - 0.09f, zt - 0.006f}},
           Vec3(0.1f * hw, 0.04f, 0.02f), p.reverseLight);
    if (eng::SceneObject* indicators = at("Lights/Indicator Lights")) {
        // The indicators' places come from the template and not from the shape, so each child gets
        // a single lens at its own origin.
        for (eng::Transform* child : indicators->transform().children()) {
            Lenses(&child->object(), {Vec3(0.0f)}, Vec3(0.07f, 0.04f, 0.02f), p.indicator);
        }
    }

    Emitter(at("Exhaust/Normal Exhaust"), eng::ParticlePreset::ExhaustSmoke, true, true);
    // This emitter and the two after it are built inactive, so a new car shows the normal smoke
    // alone.
    Emitter(at("Exhaust/Smoke/Heavy Exhaust"), eng::ParticlePreset::Smoke, true, false);
    Emitter(at("Exhaust/Boost Exhaust"), eng::ParticlePreset::Boost, true, false);
    Emitter(at("Exhaust/Fire Exhaust"), eng::ParticlePreset::Flames, true, false);

    // The order has to match spec.wheelRadii: front left, front right, rear left, rear right.
    static const char* const WHEELS[4] = {
        "Wheels Mesh/WheelMeshFL/WheelFrontLeft", "Wheels Mesh/WheelMeshFR/WheelFrontRight",
        "Wheels Mesh/WheelMeshRL/WheelRearLeft", "Wheels Mesh/WheelMeshRR/WheelRearRight"};
    // Clamped before the cast so that the value is a real design. BuildWheelModels clamps in the
    // same way, and the two must agree on which design is the car's own.
    const auto rim = static_cast<eng::RimDesign>(std::clamp(spec.rimDesign, 0, eng::RIM_DESIGN_COUNT - 1));
    for (size_t i = 0; i < 4; ++i) {
        // The list of radii may be short or empty; wheels it does not reach take the common
        // wheelRadius.
        float r = i < spec.wheelRadii.size() ? spec.wheelRadii[i] : spec.wheelRadius;
        Render(root.Find(WHEELS[i]), MeshBuilder::Wheel(r, spec.wheelWidth, rim), {p.tyre, p.rim});
    }

    if (eng::SceneObject* plate = root.Find("Substrate/Mesh")) {
        plate->transform().SetLocalRotation(eng::QuatFromEuler(Vec3(90.0f, 0.0f, 0.0f)));  // look down
        auto* glow = plate->AddComponent<eng::Projector>();
        glow->orthographic = true;
        glow->orthographicSize = 0.6f * s.length;
        // Width over length, 1.8 / 4.4 or about 0.41, so the glow has the car's footprint. The
        // floor of 0.1 avoids a division by zero.
        glow->aspectRatio = s.width / std::max(s.length, 0.1f);
        glow->nearClipPlane = 0.0f;
        glow->farClipPlane = s.clearance + 0.5f;
        auto m = std::make_shared<eng::Material>("Projector/Light");
        m->SetColor(spec.bodyColor);
        m->SetFloat("_Intensity", 1.0f);
        glow->material = m;
        glow->SetEnabled(false);  // underglow is an item the player buys
    }
    AddCarShadow(root, s.length, s.width, 0.0f, s.clearance);
}

void RegisterCarEffects(eng::Engine& engine) {
    // Returns a builder that holds the preset by value, because the engine runs it after this
    // function's locals are gone.
    auto dust = [](eng::ParticlePreset preset) {
        return [preset](eng::SceneObject& root) {
            auto* e = root.AddComponent<eng::ParticleEmitter>();
            eng::ApplyParticlePreset(*e, preset);
            e->playOnAwake = true;
        };
    };
    engine.RegisterTemplate(ASPHALT_DUST_TEMPLATE, dust(eng::ParticlePreset::Dust));
    engine.RegisterTemplate(GRASS_DUST_TEMPLATE, dust(eng::ParticlePreset::GrassDust));
    // One burst of sparks; the car removes it two seconds after the knock.
    engine.RegisterTemplate(SPARKS_TEMPLATE, [](eng::SceneObject& root) {
        auto* e = root.AddComponent<eng::ParticleEmitter>();
        eng::ApplyParticlePreset(*e, eng::ParticlePreset::Sparks);
        e->loop = false;
        e->duration = 0.3f;
        // With no steady rate, the 40 sparks at time 0 are the whole effect, and with looping off
        // they come once.
        e->rateOverTime = 0.0f;
        e->bursts = {{0.0f, 40}};
        e->playOnAwake = true;
    });
}

}  // namespace content
