#include "content/characters/HumanoidFigure.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/HumanoidRig.h"
#include "engine/anim/SkinnedMesh.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"

namespace content {

namespace {

using eng::HumanBone;
using eng::Vec3;

// Where each bone sits relative to its parent at rest. Arms hang straight down, legs too.
struct BoneSpec {
    HumanBone bone;
    int parent;  // index into BONES, -1 for the figure's root
    Vec3 offset;
};
const BoneSpec BONES[] = {
    {HumanBone::Hips, -1, {0.0f, FIGURE_HIPS, 0.0f}},    {HumanBone::Spine, 0, {0.0f, 0.1f, 0.0f}},
    {HumanBone::Chest, 1, {0.0f, 0.22f, 0.0f}},          {HumanBone::Neck, 2, {0.0f, 0.26f, 0.0f}},
    {HumanBone::Head, 3, {0.0f, 0.09f, 0.0f}},           {HumanBone::LeftUpperArm, 2, {-0.21f, 0.22f, 0.0f}},
    {HumanBone::LeftLowerArm, 5, {0.0f, -0.29f, 0.0f}},  {HumanBone::LeftHand, 6, {0.0f, -0.26f, 0.0f}},
    {HumanBone::RightUpperArm, 2, {0.21f, 0.22f, 0.0f}}, {HumanBone::RightLowerArm, 8, {0.0f, -0.29f, 0.0f}},
    {HumanBone::RightHand, 9, {0.0f, -0.26f, 0.0f}},     {HumanBone::LeftUpperLeg, 0, {-0.1f, -0.05f, 0.0f}},
    {HumanBone::LeftLowerLeg, 11, {0.0f, -0.42f, 0.0f}}, {HumanBone::LeftFoot, 12, {0.0f, -0.42f, 0.0f}},
    {HumanBone::RightUpperLeg, 0, {0.1f, -0.05f, 0.0f}}, {HumanBone::RightLowerLeg, 14, {0.0f, -0.42f, 0.0f}},
    {HumanBone::RightFoot, 15, {0.0f, -0.42f, 0.0f}},
};
constexpr int BONE_COUNT = static_cast<int>(std::size(BONES));

// One piece of the body: a box (rounded when radius > 0) placed relative to its bone's rest
// position, moving with that bone alone.
struct Part {
    int bone;      // index into BONES
    int material;  // 0 shirt, 1 skin, 2 trousers, 3 shoes, 4 hair
    Vec3 center;   // relative to the bone, m
    Vec3 size;
    float radius = 0.0f;
};
const Part PARTS[] = {
    {0, 2, {0.0f, 0.0f, 0.0f}, {0.34f, 0.2f, 0.22f}},            // pelvis
    {1, 0, {0.0f, 0.11f, 0.0f}, {0.32f, 0.24f, 0.2f}},           // belly
    {2, 0, {0.0f, 0.12f, 0.0f}, {0.42f, 0.3f, 0.24f}},           // chest
    {3, 1, {0.0f, 0.04f, 0.0f}, {0.1f, 0.1f, 0.1f}},             // neck
    {4, 1, {0.0f, 0.12f, 0.01f}, {0.21f, 0.25f, 0.23f}, 0.05f},  // head
    {4, 4, {0.0f, 0.23f, -0.01f}, {0.23f, 0.07f, 0.25f}},        // hair
    {4, 4, {0.0f, 0.15f, -0.1f}, {0.22f, 0.16f, 0.06f}},         // back of the hair
    {5, 0, {0.0f, -0.13f, 0.0f}, {0.12f, 0.32f, 0.13f}},         // left upper arm
    {6, 1, {0.0f, -0.12f, 0.0f}, {0.09f, 0.27f, 0.1f}},          // left forearm
    {7, 1, {0.0f, -0.06f, 0.01f}, {0.07f, 0.13f, 0.1f}},         // left hand
    {8, 0, {0.0f, -0.13f, 0.0f}, {0.12f, 0.32f, 0.13f}},
    {9, 1, {0.0f, -0.12f, 0.0f}, {0.09f, 0.27f, 0.1f}},
    {10, 1, {0.0f, -0.06f, 0.01f}, {0.07f, 0.13f, 0.1f}},
    {11, 2, {0.0f, -0.2f, 0.0f}, {0.16f, 0.46f, 0.17f}},     // left thigh
    {12, 2, {0.0f, -0.2f, 0.0f}, {0.13f, 0.44f, 0.14f}},     // left shin
    {13, 3, {0.0f, -0.035f, 0.05f}, {0.12f, 0.07f, 0.26f}},  // left shoe
    {14, 2, {0.0f, -0.2f, 0.0f}, {0.16f, 0.46f, 0.17f}},
    {15, 2, {0.0f, -0.2f, 0.0f}, {0.13f, 0.44f, 0.14f}},
    {16, 3, {0.0f, -0.035f, 0.05f}, {0.12f, 0.07f, 0.26f}},
};

eng::MaterialPtr Matte(const eng::Color& c, const std::string& name) {
    auto m = std::make_shared<eng::Material>("Standard");
    m->name = name;
    m->SetColor(c);
    m->SetFloat("_Metallic", 0.0f);
    m->SetFloat("_Glossiness", 0.25f);
    // A car on the move and a walker shed the rain and snow that settle on the world.
    m->SetFloat("_Weathered", 0.0f);
    return m;
}

}  // namespace

eng::SkinnedMesh* BuildHumanoidFigure(eng::SceneObject& root, const FigureLook& look) {
    eng::Engine& engine = root.engine();
    std::vector<eng::SceneObject*> bones(BONE_COUNT, nullptr);
    std::vector<Vec3> restPosition(BONE_COUNT, Vec3(0.0f));
    for (int i = 0; i < BONE_COUNT; ++i) {
        const BoneSpec& spec = BONES[i];
        eng::SceneObject* parent = spec.parent < 0 ? &root : bones[static_cast<size_t>(spec.parent)];
        bones[static_cast<size_t>(i)] = engine.CreateObject(eng::HumanBoneName(spec.bone), parent);
        bones[static_cast<size_t>(i)]->transform().SetLocalPosition(spec.offset);
        restPosition[static_cast<size_t>(i)] =
            (spec.parent < 0 ? Vec3(0.0f) : restPosition[static_cast<size_t>(spec.parent)]) + spec.offset;
    }
    auto* rig = root.AddComponent<eng::HumanoidRig>();
    for (int i = 0; i < BONE_COUNT; ++i)
        rig->bones[static_cast<size_t>(BONES[i].bone)] = bones[static_cast<size_t>(i)];

    // One submesh per material, parts in body order; each vertex follows the bone of its part.
    eng::MeshBuilder b;
    std::vector<eng::BoneInfluence> influences;
    for (int material = 0; material < 5; ++material) {
        b.BeginSubMesh();
        for (const Part& p : PARTS) {
            if (p.material != material) continue;
            const Vec3 at = restPosition[static_cast<size_t>(p.bone)] + p.center;
            if (p.radius > 0.0f) {
                b.AddRoundedBox(at, p.size, p.radius, 1);
            } else {
                b.AddBox(at, p.size);
            }
            eng::BoneInfluence f;
            f.bones = glm::ivec4(p.bone, 0, 0, 0);
            influences.resize(static_cast<size_t>(b.vertexCount()), f);
        }
    }
    eng::MeshPtr mesh = b.Build();
    mesh->name = "Walker";

    eng::SceneObject* body = engine.CreateObject("Body", &root);
    auto* renderer = body->AddComponent<eng::MeshRenderer>();
    renderer->mesh = mesh;
    renderer->sharedMaterials = {Matte(look.shirt, "Walker Shirt"), Matte(look.skin, "Walker Skin"),
                                 Matte(look.trousers, "Walker Trousers"), Matte(look.shoes, "Walker Shoes"),
                                 Matte(look.hair, "Walker Hair")};
    auto* skin = body->AddComponent<eng::SkinnedMesh>();
    skin->bindMesh = mesh;
    skin->influences = std::move(influences);
    for (eng::SceneObject* bone : bones) skin->bones.emplace_back(bone);
    skin->Bind();
    return skin;
}

}  // namespace content
