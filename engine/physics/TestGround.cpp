/*
 * Turns a fixed set of constants into boxes that make up a drivable ground. Pieces computes each
 * box as plain data without touching the engine, and Build turns that list into objects with box
 * colliders under one root. SlopeHeight works from the same constants as the slope box, so the two
 * agree when a constant changes.
 */
#include "engine/physics/TestGround.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"

namespace eng {

float TestGround::SlopeHeight(float z) {
    // Depends on z alone, so the caller must keep x within the slope's width. With the current
    // constants z = 60 gives 2 m, and from z = 90 on the result stays at 5 m.
    if (z <= SLOPE_START_Z) return 0.0f;
    return (std::fmin(z, SLOPE_END_Z) - SLOPE_START_Z) * SLOPE_GRADE;
}

namespace {

// A box whose top face is an incline rising along +z with the given grade, from the ground at
// startZ to endZ, and buried below the ground before startZ.
TestGround::Piece Incline(const std::string& name, float minX, float maxX, float startZ, float endZ,
                          float grade) {
    const float thickness = 2.0f;
    float angle = std::atan(grade);
    float horizontal = endZ - startZ;
    // Extend the top face 2 m below ground level before the start so no edge sticks out.
    float extra = 2.0f / grade * std::cos(angle);
    float length = (horizontal + extra) / std::cos(angle);
    // The buried part shifts the middle of the top face back towards the start. For the slope,
    // horizontal is 50 and extra about 19.9, so midZ is about 55.05 and midTop about 1.5.
    float midZ = startZ + (horizontal - extra) * 0.5f;
    float midTop = (midZ - startZ) * grade;
    Quat rotation = AngleAxis(-angle * math::RAD2DEG, kRight);
    Vec3 normal = rotation * kUp;
    TestGround::Piece p;
    p.name = name;
    p.tag = "Untagged";
    p.size = Vec3(maxX - minX, thickness, length);
    p.rotation = rotation;
    // midTop lies on the top face, so the box centre is half the thickness below it along the
    // tilted normal, not straight down.
    p.center = Vec3((minX + maxX) * 0.5f, midTop, midZ) - normal * (thickness * 0.5f);
    return p;
}

TestGround::Piece Box(const std::string& name, const std::string& tag, Vec3 center, Vec3 size) {
    TestGround::Piece p;
    p.name = name;
    p.tag = tag;
    p.center = center;
    p.size = size;
    return p;
}

}  // namespace

std::vector<TestGround::Piece> TestGround::Pieces() {
    const float S = ASPHALT_HALF_SIZE;
    std::vector<Piece> out;
    out.push_back(Box("Asphalt", "Untagged", Vec3(0.0f, -0.5f, 0.0f), Vec3(2.0f * S, 1.0f, 2.0f * S)));
    out.push_back(
        Box("Grass", "Grass",
            Vec3((GRASS_MIN_X + GRASS_MAX_X) * 0.5f, GRASS_TOP - 0.5f, (GRASS_MIN_Z + GRASS_MAX_Z) * 0.5f),
            Vec3(GRASS_MAX_X - GRASS_MIN_X, 1.0f, GRASS_MAX_Z - GRASS_MIN_Z)));
    out.push_back(Incline("Slope", SLOPE_MIN_X, SLOPE_MAX_X, SLOPE_START_Z, SLOPE_END_Z, SLOPE_GRADE));
    // The grade is 1.5 / 5 = 0.3. Incline divides by it, so RAMP_HEIGHT must not be zero.
    out.push_back(Incline("Ramp", RAMP_MIN_X, RAMP_MAX_X, RAMP_START_Z, RAMP_END_Z,
                          RAMP_HEIGHT / (RAMP_END_Z - RAMP_START_Z)));
    out.push_back(Box("Wall", "Untagged", Vec3((WALL_MIN_X + WALL_MAX_X) * 0.5f, WALL_HEIGHT * 0.5f, WALL_Z),
                      Vec3(WALL_MAX_X - WALL_MIN_X, WALL_HEIGHT, WALL_THICKNESS)));
    const float edge = S - 5.0f, h = 3.0f;
    out.push_back(Box("Wall North", "Untagged", Vec3(0.0f, h * 0.5f, edge), Vec3(2.0f * edge, h, 1.0f)));
    out.push_back(Box("Wall South", "Untagged", Vec3(0.0f, h * 0.5f, -edge), Vec3(2.0f * edge, h, 1.0f)));
    out.push_back(Box("Wall East", "Untagged", Vec3(edge, h * 0.5f, 0.0f), Vec3(1.0f, h, 2.0f * edge)));
    out.push_back(Box("Wall West", "Untagged", Vec3(-edge, h * 0.5f, 0.0f), Vec3(1.0f, h, 2.0f * edge)));
    return out;
}

SceneObject* TestGround::Build(Engine& engine) {
    // Every object is created between BeginBatch and EndBatch, so an early return added here must
    // still reach EndBatch.
    engine.BeginBatch();
    SceneObject* root = engine.CreateObject("Test Ground");
    for (const Piece& p : Pieces()) {
        SceneObject* o = engine.CreateObject(p.name, root);
        o->SetTag(p.tag);
        o->transform().SetPositionAndRotation(p.center, p.rotation);
        o->AddComponent<BoxCollider>()->SetSize(p.size);
    }
    engine.EndBatch();
    return root;
}

}  // namespace eng
