/*
 * Checks that one camera request moves a driving scene's cameras on by one position, shows that
 * position alone and writes its title. Make builds the manager, car, rigs and cameras in one
 * batch, Press raises a request and runs the frame that serves it, and Showing reads back which
 * camera objects are on. One test walks the full ring in two languages; the other uses lists of
 * different lengths and starts outside the ring. Both build several managers on one engine, so
 * each round destroys its manager and runs a frame before the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/Text.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"

using namespace eng;
using game::MainManager;
using game::VehicleController;

namespace {

constexpr float DT = 1.0f / 60.0f;

// The titles are looked up from these object names, and their order fixes the ring positions 0 to
// 8, with the drift camera at 2.
const char* const RIGS[9] = {"Normal Camera",   "Overhead Camera", "Drift Camera",
                             "Interior Camera", "Action Camera",   "Cinematic Camera",
                             "Photo Camera",    "Orbit Camera",    "Closer Camera"};

// The manager with a bare car and a title label; each test lays out its own rigs.
class CameraRingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        engine.RegisterTemplate("Car", [](SceneObject& root) {
            root.SetTag("Player");
            root.AddComponent<VehicleController>();
        });
    }
    void TearDown() override { Log::SetEcho(true); }

    // rigs: names of rig objects (empty name: no rig at that position); cameraCount cameras,
    // each on its rig when there is one, else on an object of its own named "Lens k".
    MainManager* Make(const std::vector<std::string>& rigs, size_t cameraCount, int start,
                      const std::string& language = "English") {
        // Creation of the manager waits for EndBatch, so its fields, rigs and cameras must be in
        // place before then.
        engine.BeginBatch();
        SceneObject* root = engine.CreateObject("Manager");
        root->SetTag("Manager");
        m = root->AddComponent<MainManager>();
        m->vehicles = {"Car"};
        SceneObject* spawn = engine.CreateObject("Spawn", engine.CreateObject("Spawn Area"));
        m->spawnArea = &spawn->transform().parent()->object();
        m->characterSpawnPosition = spawn;
        // The longer list sets the number of positions: two rigs with four cameras give four, and
        // positions 2 and 3 then have a camera on a Lens object but no entry in allCameras.
        for (size_t k = 0; k < std::max(rigs.size(), cameraCount); ++k) {
            SceneObject* rig = k < rigs.size() ? engine.CreateObject(rigs[k]) : nullptr;
            if (rig) m->allCameras.emplace_back(rig);
            if (k < cameraCount) {
                SceneObject* holder = rig ? rig : engine.CreateObject("Lens " + std::to_string(k));
                m->cameras.emplace_back(holder->AddComponent<Camera>());
            }
        }
        title = engine.CreateObject("Title", root)->AddComponent<Text>();
        m->cameraText = title;
        m->whichCamera = m->CameraTypeChoise = start;
        m->waitTwoSeconds = 100.0f;  // the opening's own request stays out of the way
        engine.EndBatch();
        if (VehicleController* car = m->vehicle.Get()) car->SetEnabled(false);
        // Set after creation, so the language the test asks for is the one the titles use.
        m->language = language;
        return m;
    }
    void Press() {
        m->GeyKeyInquiry("Camera");
        engine.Frame(DT);
    }
    // The positions whose camera objects are on.
    std::vector<int> Showing() const {
        std::vector<int> on;
        for (size_t k = 0; k < m->cameras.size(); ++k)
            if (m->cameras[k].Get()->object().IsActiveInTree()) on.push_back(static_cast<int>(k));
        return on;
    }

    Engine engine;
    MainManager* m = nullptr;
    Text* title = nullptr;
};

}  // namespace

TEST_F(CameraRingTest, EveryRigOfTheRingShowsAloneWithItsTitleInEitherLanguage) {
    const char* english[9] = {"Normal Camera",     "Overhead Tilt Camera", "Drift Camera",
                              "Interior Camera",   "Action Camera",        "Cinematic Camera",
                              "Photograph Camera", "360 Orbit Camera",     "360 Closer Camera"};
    const char* turkish[9] = {"Standart Kamera",   "Üstten Eğim Kamerası", "Sürüklenme Kamerası",
                              "İç Kamera",         "Aksiyon Kamerası",     "Sinematik Kamera",
                              "Fotoğraf Kamerası", "360 Yörünge Kamerası", "360 Yakın Çekim Kamerası"};
    for (const char* language : {"English", "Turkish"}) {
        SCOPED_TRACE(language);
        // Starting on 8 makes the first press wrap, and ten presses go through 0 to 8 and then
        // wrap once more to 0.
        Make(std::vector<std::string>(std::begin(RIGS), std::end(RIGS)), 9, 8, language);
        const char* const* titles = std::string(language) == "English" ? english : turkish;
        for (int step = 0; step < 10; ++step) {
            Press();
            const int k = step % 9;  // from rig 8 the first press wraps to 0
            EXPECT_EQ(m->whichCamera, k);
            EXPECT_EQ(m->CameraTypeChoise, k);
            EXPECT_EQ(Showing(), std::vector<int>{k});
            EXPECT_EQ(title->text, titles[k]);
            EXPECT_TRUE(title->enabled());
        }
        // 61 frames are about 1.02 s, just past the title's second.
        for (int i = 0; i < 61; ++i) engine.Frame(DT);
        EXPECT_FALSE(title->enabled()) << "about one second of title";
        // The rigs are root objects of their own and outlive the manager, but the next round reads
        // its own new lists.
        engine.Destroy(&m->object());
        engine.Frame(DT);
    }
}

// A press gives the start plus one, wrapped into the ring whatever its sign: with nine rigs, 20
// gives 21 and so 3, while -4 gives -3 and so 6, where a plain % would stay negative. The ring is
// as long as the longer list, so three rigs with one camera still visit 1, 2 and 0, and an empty
// ring stays at 0.
TEST_F(CameraRingTest, TheRingStaysWholeWithListsOfUnevenLengthOrNoRigsAtAll) {
    struct Case {
        const char* what;
        std::vector<std::string> rigs;
        size_t cameras;
        int start;
        bool drift;
        std::vector<int> visits;  // positions after each press
        std::vector<std::string> titles;
    } cases[] = {
        {"no rigs", {}, 0, 0, false, {0, 0}, {"", ""}},
        {"more cameras than rigs",
         {"Normal Camera", "Overhead Camera"},
         4,
         1,
         false,
         {2, 3, 0},
         {"Lens 2", "Lens 3", "Standart Kamera"}},
        {"more rigs than cameras",
         {"Normal Camera", "Overhead Camera", "Drift Camera"},
         1,
         0,
         false,
         {1, 2, 0},
         {"Üstten Eğim Kamerası", "Sürüklenme Kamerası", "Standart Kamera"}},
        // A drift request on a ring without a drift camera is an ordinary step.
        {"drift asked, two rigs",
         {"Normal Camera", "Overhead Camera"},
         2,
         0,
         true,
         {1, 0},
         {"Üstten Eğim Kamerası", "Standart Kamera"}},
        // A start outside the ring still steps onto a rig.
        {"start far past the end",
         std::vector<std::string>(std::begin(RIGS), std::end(RIGS)),
         9,
         20,
         false,
         {3, 4},
         {"İç Kamera", "Aksiyon Kamerası"}},
        {"negative start",
         std::vector<std::string>(std::begin(RIGS), std::end(RIGS)),
         9,
         -4,
         false,
         {6, 7},
         {"Fotoğraf Kamerası", "360 Yörünge Kamerası"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.rigs, c.cameras, c.start, "Turkish");
        for (size_t i = 0; i < c.visits.size(); ++i) {
            // Raised again before each press, so a request used up by the first step cannot hide
            // what the second one does.
            if (c.drift) m->vehicle.Get()->driftCamera = true;
            Press();
            EXPECT_EQ(m->whichCamera, c.visits[i]) << "press " << i;
            EXPECT_EQ(m->CameraTypeChoise, m->whichCamera);
            if (!c.cameras) continue;
            const int k = c.visits[i];
            if (static_cast<size_t>(k) < c.cameras) {
                EXPECT_EQ(Showing(), std::vector<int>{k});
            } else {
                EXPECT_TRUE(Showing().empty()) << "a rig without a camera shows none of the others";
            }
            // A position past the last rig matches no r, so every rig has to be off there, as at 2
            // and 3 with two rigs.
            for (size_t r = 0; r < m->allCameras.size(); ++r)
                EXPECT_EQ(m->allCameras[r].Get()->IsActiveSelf(), static_cast<int>(r) == k) << r;
            // A position without a rig takes the name of its camera's object, and Lens 2 has no
            // translation, so it appears unchanged.
            EXPECT_EQ(title->text, c.titles[i]);
        }
        engine.Destroy(&m->object());
        engine.Frame(DT);
    }
}
