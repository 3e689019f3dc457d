/*
 * Checks how a colour effect keeps a material in step with its settings and hands that material to
 * the camera on the same object. Each test builds a Rig, whose constructor sets the values and
 * runs one frame, so the checks start from a state the effect has already worked on. A test then
 * edits a field, assigns a material or toggles the effect, and reads the outcome from the camera's
 * colorEffect and the material's shader values.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "game/cameras/TrailsEffect.h"

using namespace eng;
using game::TrailsEffect;

namespace {

constexpr float DT = 1.0f / 60.0f;

struct Rig {
    explicit Rig(bool withMaterial) {
        Log::SetEcho(false);
        engine.BeginBatch();
        SceneObject* o = engine.CreateObject("Main Camera");
        camera = o->AddComponent<Camera>();
        effect = o->AddComponent<TrailsEffect>();
        if (withMaterial) effect->colorMaterial = std::make_shared<Material>("Screen/Color");
        effect->Contrast = 1.2f;
        effect->Saturation = 0.25f;
        effect->Gamma = 0.9f;
        effect->Red = 600.0f;
        effect->Green = 500.0f;
        effect->Blue = 400.0f;
        engine.EndBatch();
        engine.Frame(DT);
    }
    ~Rig() { Log::SetEcho(true); }
    // Needs a material: a Rig built with false has none until the test assigns one.
    Material& m() { return *effect->colorMaterial; }

    Engine engine;
    Camera* camera = nullptr;
    TrailsEffect* effect = nullptr;
};

}  // namespace

TEST(TrailsEffectTest, WithoutAMaterialTheCameraGetsNoFilter) {
    Rig r(false);
    r.camera->colorEffectEnabled = true;
    r.engine.Frame(DT);
    EXPECT_EQ(r.camera->colorEffect, nullptr);
    // A material given later is filled in and drawn from the next frame on.
    r.effect->colorMaterial = std::make_shared<Material>("Screen/Color");
    r.engine.Frame(DT);
    EXPECT_EQ(r.camera->colorEffect, r.effect->colorMaterial);
    EXPECT_FLOAT_EQ(r.effect->colorMaterial->GetFloat("_Contrast"), 1.2f);
}

TEST(TrailsEffectTest, AppliesItsSettingsToTheMaterialTheCameraDrawsWith) {
    Rig r(true);
    EXPECT_EQ(r.camera->colorEffect, r.effect->colorMaterial);
    const Color tint = r.m().GetColor("_Color");
    // The tint is given in thousandths: Red 600 becomes 600 / 1000 = 0.6. Alpha has no setting
    // here and comes out as 1.
    EXPECT_FLOAT_EQ(tint.r, 0.6f);
    EXPECT_FLOAT_EQ(tint.g, 0.5f);
    EXPECT_FLOAT_EQ(tint.b, 0.4f);
    EXPECT_FLOAT_EQ(tint.a, 1.0f);
    EXPECT_FLOAT_EQ(r.m().GetFloat("_Contrast"), 1.2f);
    EXPECT_FLOAT_EQ(r.m().GetFloat("_Gamma"), 0.9f);
    EXPECT_FLOAT_EQ(r.m().GetFloat("_Saturation"), 0.25f);
    // Disabled, the camera's image passes unfiltered; enabled again, the filter is back.
    r.effect->SetEnabled(false);
    // Checked without running a frame: disabling takes the filter off at once, while enabling is
    // given a frame before its check.
    EXPECT_EQ(r.camera->colorEffect, nullptr);
    r.effect->SetEnabled(true);
    r.engine.Frame(DT);
    EXPECT_EQ(r.camera->colorEffect, r.effect->colorMaterial);
}

TEST(TrailsEffectTest, EditsWithinARelativeMillionthAreNotReapplied) {
    struct Case {
        const char* name;
        float TrailsEffect::*field;
        float value;
        bool applied;
    } cases[] = {
        // A millionth of 600 is 0.0006: an absolute epsilon would call these changes.
        {"red by a fifth of its tolerance", &TrailsEffect::Red, 600.0001f, false},
        {"red by ten times its tolerance", &TrailsEffect::Red, 600.006f, true},
        {"contrast unchanged", &TrailsEffect::Contrast, 1.2f, false},
        {"contrast by a thousandth", &TrailsEffect::Contrast, 1.2012f, true},
        {"saturation to zero", &TrailsEffect::Saturation, 0.0f, true},
        {"gamma by a fifth of its tolerance", &TrailsEffect::Gamma, 0.9000002f, false},
        {"blue to zero", &TrailsEffect::Blue, 0.0f, true},
    };
    for (const Case& c : cases) {
        // A fresh rig for each row, so an edit from one row cannot count as a change in the next.
        Rig r(true);
        r.effect->*c.field = c.value;
        EXPECT_EQ(r.effect->SettingsChanged(), c.applied) << c.name;
        // Mark the material so a re-apply shows, then let a frame pass.
        r.m().SetFloat("_Contrast", -7.0f);
        r.engine.Frame(DT);
        EXPECT_EQ(r.m().GetFloat("_Contrast") != -7.0f, c.applied) << c.name;
        // Holds for both outcomes. In the rows that are not applied the material still contains
        // -7, so the comparison does not look at what the material holds.
        EXPECT_FALSE(r.effect->SettingsChanged()) << c.name;
    }
}
