/*
 * Tests three small walking helpers on their own: the footstep picker, the limit on looking up and
 * down, and the head bob. The first two are free functions fed with hand-made values. The bob
 * takes its rest position from a scene object's transform, so its test needs an Engine but runs no
 * frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "game/characters/CurveControlledBob.h"
#include "game/characters/FirstPersonCamera.h"
#include "game/characters/Footsteps.h"

using namespace eng;

TEST(FootstepsTest, PicksFromTheRestAndNeverRepeatsWithTwoOrMore) {
    Random random;
    std::vector<AudioClipPtr> none;
    EXPECT_EQ(game::PickFootstep(none, random), nullptr);
    auto clip = [](const char* n) {
        return std::make_shared<AudioClip>(n, 22050, std::vector<short>(10, 0));
    };
    auto a = clip("a"), b = clip("b"), c = clip("c");
    std::vector<AudioClipPtr> one{a};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(game::PickFootstep(one, random), a);
    std::vector<AudioClipPtr> three{a, b, c};
    // The first slot counts as the clip just played, so a is barred from the first pick. Each pick
    // has to come from the other slots and move to the front, where it is barred in turn.
    AudioClipPtr last = a;
    for (int i = 0; i < 50; ++i) {
        AudioClipPtr now = game::PickFootstep(three, random);
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, last);
        EXPECT_EQ(three[0], now);  // the one just played goes first
        last = now;
    }
}

TEST(FirstPersonLookTest, PitchClampHoldsEvenAtHalfATurn) {
    // q and -q are the same rotation; taking the one with w >= 0 keeps the half angle within 90
    // degrees, so the pitch reads as -180 to 180.
    auto pitchOf = [](const Quat& q) {
        const Quat p = q.w < 0.0f ? -q : q;
        return 2.0f * std::atan2(p.x, p.w) * math::RAD2DEG;
    };
    struct Case {
        float pitch;
        float expected;
    };
    const Case cases[] = {
        {10.0f, 10.0f}, {-30.0f, -30.0f}, {80.0f, 50.0f}, {-120.0f, -50.0f}, {179.999f, 50.0f}};
    for (const Case& c : cases) {
        const Quat q = game::ClampRotationAroundXAxis(AngleAxis(c.pitch, kRight), -50.0f, 50.0f);
        EXPECT_NEAR(pitchOf(q), c.expected, 0.01f) << c.pitch;
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    }
    // Exactly half a turn: w is 0 and the limit still holds.
    const Quat half(0.0f, 1.0f, 0.0f, 0.0f);
    const Quat q = game::ClampRotationAroundXAxis(half, -50.0f, 50.0f);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
    // Half a turn up and half a turn down are the same rotation, so either limit is a right
    // answer.
    EXPECT_NEAR(std::fabs(pitchOf(q)), 50.0f, 0.01f);
}

TEST(HeadBobTest, FollowsTheWaveAndWrapsAtItsLength) {
    Engine engine;
    SceneObject* camera = engine.CreateObject("Camera");
    camera->transform().SetLocalPosition({0.0f, 1.6f, 0.0f});
    game::CurveControlledBob bob;
    bob.Setup(camera->transform(), 2.0f);
    EXPECT_FLOAT_EQ(bob.m_Time, 2.0f);
    Vec3 p = bob.DoHeadBob(2.0f, 0.5f);  // cycle 0 -> 0.5
    EXPECT_FLOAT_EQ(p.y, 1.6f);
    p = bob.DoHeadBob(2.0f, 0.5f);  // at 0.5: the top of the wave
    EXPECT_NEAR(p.y, 1.6f + 0.33f, 1e-5f);
    EXPECT_NEAR(p.x, 0.33f, 1e-5f);
    // Each call reads the wave first and then moves the cycle by 0.5, so the two calls above and
    // these three reach 2.5.
    for (int i = 0; i < 3; ++i) bob.DoHeadBob(2.0f, 0.5f);
    EXPECT_NEAR(bob.m_CyclePositionX, 0.5f, 1e-5f);  // 2.5 wrapped by the length 2
    game::CurveControlledBob still;
    still.Setup(camera->transform(), 0.0f);
    still.DoHeadBob(5.0f, 0.1f);
    EXPECT_TRUE(std::isfinite(still.m_CyclePositionX));
}
