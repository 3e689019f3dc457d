/*
 * Covers two components that sit beside a projector: one lowers quality by distance and view, the
 * other derives the projector's shape from a rectangle. The scenes are built in a batch so that
 * settings are in place when the components start, and then run for a counted number of frames.
 * Those counts matter because the optimizer looks again only after an interval that depends on its
 * current level. Checks read the material, projector and log that result, not just the level.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Projector.h"
#include "game/cameras/ProjectorOptimizer.h"
#include "game/cameras/ProjectorSetup.h"

using namespace eng;
using game::ProjectorOptimizer;
using game::ProjectorSetup;
using Level = ProjectorOptimizer::QualityLevel;

namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr float FIELD_OF_VIEW = 40.0f;

// Records what the game logs while it lives.
struct LogCapture {
    LogCapture() {
        // Registered in the constructor body, when the mutex and the list have already been built.
        // The listener holds a pointer to this object, so the destructor has to remove it before
        // those members go away.
        id = Log::AddListener([this](LogLevel, const std::string& m, const std::string&) {
            std::lock_guard lock(mutex);
            lines.push_back(m);
        });
    }
    ~LogCapture() { Log::RemoveListener(id); }
    int Count(const std::string& line) {
        std::lock_guard lock(mutex);
        int n = 0;
        // Counts lines that match in full, so a longer message containing the same text does not
        // add to the result.
        for (const std::string& l : lines) n += l == line;
        return n;
    }
    int id;
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A main camera at the origin looking along +z and a blob-shadow projector whose material
// carries both strength properties, so both can be checked.
struct ShadowScene {
    // The tune callback runs inside the batch, so its changes apply to the optimizer's very first
    // evaluation, which takes place by the time the constructor returns.
    explicit ShadowScene(const Vec3& at, const std::function<void(ProjectorOptimizer&)>& tune = {}) {
        Log::SetEcho(false);
        engine.BeginBatch();
        SceneObject* cam = engine.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<Camera>();
        object = engine.CreateObject("Shadow");
        object->transform().SetPosition(at);
        projector = object->AddComponent<Projector>();
        projector->fieldOfView = FIELD_OF_VIEW;
        material = std::make_shared<Material>("Projector/Multiply");
        material->SetFloat("_Intensity", 1.0f);
        // Deliberately not the 0.6 that the optimizer uses as full strength, so an untouched
        // material can be told from one set back to High.
        material->SetFloat("_Strength", 0.5f);
        projector->material = material;
        optimizer = object->AddComponent<ProjectorOptimizer>();
        if (tune) tune(*optimizer);
        engine.EndBatch();
    }
    ~ShadowScene() { Log::SetEcho(true); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame(DT);
    }

    Engine engine;
    Camera* camera = nullptr;
    SceneObject* object = nullptr;
    Projector* projector = nullptr;
    MaterialPtr material;
    ProjectorOptimizer* optimizer = nullptr;
};

}  // namespace

// Medium and Low scale both properties by 0.7 and 0.4, starting from 1.0 for intensity and 0.6 for
// strength: 0.6 * 0.7 = 0.42 and 0.6 * 0.4 = 0.24. The interval grows from 1 to 3 to 6 frames as
// quality drops, and Low also widens the field of view from 40 to 44. Culling switches the
// projector off and leaves its material as it was.
TEST(ProjectorOptimizerTest, QualityFollowsDistanceAndView) {
    struct Case {
        const char* name;
        Vec3 at;
        std::function<void(ProjectorOptimizer&)> tune;
        Level level;
        bool on;
        float intensity, strength;  // what the material holds afterwards
        int interval;
        float fov;
    } cases[] = {
        // Staying at High from the start touches neither the material nor the field of view.
        {"5 m ahead", {0, 0, 5}, {}, Level::High, true, 1.0f, 0.5f, 1, FIELD_OF_VIEW},
        {"10 m ahead", {0, 0, 10}, {}, Level::Medium, true, 0.7f, 0.42f, 3, FIELD_OF_VIEW},
        {"20 m ahead", {0, 0, 20}, {}, Level::Low, true, 0.4f, 0.24f, 6, FIELD_OF_VIEW * 1.1f},
        {"30 m ahead", {0, 0, 30}, {}, Level::Culled, false, 1.0f, 0.5f, 6, FIELD_OF_VIEW},
        {"3 m behind", {0, 0, -3}, {}, Level::Culled, false, 1.0f, 0.5f, 6, FIELD_OF_VIEW},
        {"beside, off screen", {8, 0, 2}, {}, Level::Culled, false, 1.0f, 0.5f, 6, FIELD_OF_VIEW},
        {"no levels",
         {0, 0, 20},
         [](ProjectorOptimizer& o) { o.enableLOD = false; },
         Level::High,
         true,
         1.0f,
         0.5f,
         1,
         FIELD_OF_VIEW},
        {"no distance culling",
         {0, 0, 30},
         [](ProjectorOptimizer& o) { o.enableCulling = false; },
         Level::Low,
         true,
         0.4f,
         0.24f,
         6,
         FIELD_OF_VIEW * 1.1f},
        {"no view culling",
         {0, 0, -10},
         [](ProjectorOptimizer& o) { o.enableFrustumCulling = false; },
         Level::Medium,
         true,
         0.7f,
         0.42f,
         3,
         FIELD_OF_VIEW},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, since a level reached earlier would leave its values in the
        // material and the field of view.
        ShadowScene s(c.at, c.tune);
        s.Run(2);
        EXPECT_EQ(s.optimizer->_currentQuality, c.level) << c.name;
        EXPECT_EQ(s.projector->enabled(), c.on) << c.name;
        EXPECT_NEAR(s.material->GetFloat("_Intensity"), c.intensity, 1e-6f) << c.name;
        EXPECT_NEAR(s.material->GetFloat("_Strength"), c.strength, 1e-6f) << c.name;
        EXPECT_EQ(s.optimizer->_currentInterval, c.interval) << c.name;
        EXPECT_NEAR(s.projector->fieldOfView, c.fov, 1e-4f) << c.name;
    }
}

TEST(ProjectorOptimizerTest, SwitchedOffProjectorIsCheckedAgainEverySixthFrameAndComesBack) {
    // The first evaluation runs as the component starts, and switches it off.
    ShadowScene s({0, 0, 30});
    ASSERT_FALSE(s.projector->enabled());
    ASSERT_EQ(s.optimizer->_currentInterval, 6);
    // Back within medium range at once: nothing happens until the sixth frame.
    s.object->transform().SetPosition({0, 0, 10});
    int frames = 0;
    // The bound of 20 ends the loop even if the projector stays off, so a failure is reported as a
    // wrong count instead of a hang.
    while (!s.projector->enabled() && frames < 20) {
        s.Run(1);
        ++frames;
    }
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(s.optimizer->_currentQuality, Level::Medium);
    EXPECT_EQ(s.optimizer->_currentInterval, 3);
    // Coming close again goes back to full strength and the recorded field of view.
    s.object->transform().SetPosition({0, 0, 4});
    // Medium is evaluated every third frame, so three frames are enough for the move to be
    // noticed.
    s.Run(3);
    EXPECT_EQ(s.optimizer->_currentQuality, Level::High);
    // The strength returns to the optimizer's own 0.6, not to the 0.5 the material started with;
    // High writes its values when it is entered from another level.
    EXPECT_NEAR(s.material->GetFloat("_Strength"), 0.6f, 1e-6f);
    EXPECT_NEAR(s.material->GetFloat("_Intensity"), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s.projector->fieldOfView, FIELD_OF_VIEW);
}

TEST(ProjectorOptimizerTest, EvaluatesOnlyWhileEnabledAndFollowsEditedDistances) {
    ShadowScene s({0, 0, 10});
    s.Run(2);
    ASSERT_EQ(s.optimizer->_currentQuality, Level::Medium);
    s.optimizer->SetEnabled(false);
    s.object->transform().SetPosition({0, 0, 30});
    // Twice the longest interval, so an evaluation that still ran while disabled could not be
    // missed.
    s.Run(12);
    EXPECT_TRUE(s.projector->enabled());
    EXPECT_EQ(s.optimizer->_currentQuality, Level::Medium);
    s.optimizer->SetEnabled(true);
    s.Run(2);
    EXPECT_FALSE(s.projector->enabled());
    // Wider distances take effect once the settings are re-read.
    s.optimizer->highQualityDistance = 40.0f;
    s.optimizer->mediumQualityDistance = 50.0f;
    s.optimizer->cullingDistance = 60.0f;
    s.optimizer->SettingsChanged();
    // The projector was culled, so its next look may be six frames away; seven cover that. At 30 m
    // it then falls inside the new high distance of 40.
    s.Run(7);
    EXPECT_EQ(s.optimizer->_currentQuality, Level::High);
    EXPECT_TRUE(s.projector->enabled());
}

TEST(ProjectorOptimizerTest, FollowsTheCameraThatIsMainNow) {
    ShadowScene s({0, 0, 5});
    s.Run(2);
    ASSERT_EQ(s.optimizer->_currentQuality, Level::High);
    // The scene switches rigs: the first camera goes away and another, far off, takes over.
    SceneObject* other = s.engine.CreateObject("Rig");
    other->SetTag("MainCamera");
    // From z = -20 the shadow at z = 5 is 25 m away, which is Low, while the first camera at the
    // origin would still give High.
    other->transform().SetPosition({0, 0, -20});
    other->AddComponent<Camera>();
    s.camera->object().SetActive(false);
    s.Run(2);
    EXPECT_EQ(s.optimizer->_mainCam.Get(), other->GetComponent<Camera>());
    EXPECT_EQ(s.optimizer->_currentQuality, Level::Low);
    // Without any main camera nothing changes.
    other->SetActive(false);
    s.object->transform().SetPosition({0, 0, 100});
    // Longer than Low's six-frame interval, so an evaluation was due. At 100 m it would have
    // culled the projector had there been a camera to measure from.
    s.Run(8);
    EXPECT_EQ(s.optimizer->_currentQuality, Level::Low);
    EXPECT_TRUE(s.projector->enabled());
}

// Each of the two projector shaders has its own replacement, and other shaders are left alone. A
// null line marks the cases where no swap and no message are expected. The question mark is part
// of the logged text and has to match exactly.
TEST(ProjectorOptimizerTest, SwapsToTheLighterShadersAndSaysSo) {
    struct Case {
        const char* shader;
        const char* mobileLight;
        const char* mobileMultiply;
        const char* after;
        const char* line;
    } cases[] = {
        {"Projector/Light", "Mobile/Light", "Mobile/Multiply", "Mobile/Light",
         "[ProjectorOptimizer] Light shader ? Mobile/Light"},
        {"Projector/Multiply", "Mobile/Light", "Mobile/Multiply", "Mobile/Multiply",
         "[ProjectorOptimizer] Multiply shader ? Mobile/Multiply"},
        {"Projector/Multiply", "Mobile/Light", "", "Projector/Multiply", nullptr},
        {"Projector/Light", "", "Mobile/Multiply", "Projector/Light", nullptr},
        {"Unlit", "Mobile/Light", "Mobile/Multiply", "Unlit", nullptr},
    };
    for (const Case& c : cases) {
        // Created before the engine, so it hears messages from the first moment and is destroyed
        // only after the engine has gone.
        LogCapture log;
        Log::SetEcho(false);
        Engine engine;
        // Settings as the scene gives them, before the component is created.
        engine.BeginBatch();
        SceneObject* o = engine.CreateObject("Glow");
        auto* p = o->AddComponent<Projector>();
        p->material = std::make_shared<Material>(c.shader);
        auto* opt = o->AddComponent<ProjectorOptimizer>();
        opt->mobileShaderLight = c.mobileLight;
        opt->mobileShaderMultiply = c.mobileMultiply;
        engine.EndBatch();
        engine.Frame(DT);
        EXPECT_EQ(p->material->shader(), c.after) << c.shader << " " << c.mobileMultiply;
        // Adding both counts catches a message for the wrong shader as well as a repeated one; the
        // check below then settles which of the two it was.
        EXPECT_EQ(log.Count("[ProjectorOptimizer] Light shader ? Mobile/Light") +
                      log.Count("[ProjectorOptimizer] Multiply shader ? Mobile/Multiply"),
                  c.line ? 1 : 0);
        if (c.line) {
            EXPECT_EQ(log.Count(c.line), 1) << c.shader;
        }
        Log::SetEcho(true);
    }
}

// The field of view is 2 * atan(width / 2 / far) and the aspect ratio is length / width. The
// defaults behave as width 5 and length 10, so with a reach of 10 that gives 2 * atan(0.25) =
// 28.07 degrees and a ratio of 2. Width 10 gives 2 * atan(0.5) = 53.13 and a ratio of 1.
TEST(ProjectorSetupTest, SizesTheProjectorToItsRectangle) {
    Log::SetEcho(false);
    Engine engine;
    SceneObject* o = engine.CreateObject("Shadow");
    auto* p = o->AddComponent<Projector>();
    p->farClipPlane = 10.0f;
    auto* setup = o->AddComponent<ProjectorSetup>();
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(p->aspectRatio, 2.0f);
    EXPECT_NEAR(p->fieldOfView, 28.0725f, 1e-3f);

    // What else widened the projector stays until the rectangle or the reach changes.
    p->fieldOfView = 31.0f;
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(p->fieldOfView, 31.0f);
    setup->width = 10.0f;
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(p->aspectRatio, 1.0f);
    EXPECT_NEAR(p->fieldOfView, 53.1301f, 1e-3f);

    // No reach or no width: the values that cannot be computed are kept, never NaN or infinite.
    p->farClipPlane = 0.0f;
    setup->length = 6.0f;
    engine.Frame(DT);
    EXPECT_NEAR(p->fieldOfView, 53.1301f, 1e-3f);
    EXPECT_FLOAT_EQ(p->aspectRatio, 0.6f);
    setup->width = 0.0f;
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(p->aspectRatio, 0.6f);
    EXPECT_TRUE(std::isfinite(p->fieldOfView));
    Log::SetEcho(true);
}

TEST(ProjectorSetupTest, WithoutAProjectorReportsOnceAndChangesNothing) {
    LogCapture log;
    Log::SetEcho(false);
    Engine engine;
    SceneObject* o = engine.CreateObject("Shadow");
    auto* setup = o->AddComponent<ProjectorSetup>();
    // Five frames and a direct call all find no projector, yet together they may log the message
    // only once.
    for (int i = 0; i < 5; ++i) engine.Frame(DT);
    EXPECT_FALSE(setup->Apply());
    EXPECT_EQ(log.Count("Projector component not found!"), 1);
    // A projector added later is sized on the next frame.
    auto* p = o->AddComponent<Projector>();
    p->farClipPlane = 10.0f;
    engine.Frame(DT);
    EXPECT_FLOAT_EQ(p->aspectRatio, 2.0f);
    Log::SetEcho(true);
}
