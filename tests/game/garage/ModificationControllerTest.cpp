/*
 * Checks how a car's stored modification choices reach its parts, by running a real engine against
 * an in-memory store. The fixture loads a scene, builds the test car in it and hands back the
 * car's controller. A test then writes per-car keys, calls the driving-scene setup or the garage
 * seeding, and reads materials, transforms and wheel components back from the car. The scene is
 * loaded first because the same calls act differently in "Main" and in "Garage". The last test
 * needs no car and checks how a stored float becomes a choice number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "engine/store/Store.h"
#include "game/garage/ModificationController.h"
#include "game/garage/ModificationEffects.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"
#include "tests/game/garage/GarageTestCar.h"

using namespace eng;
using game::ModificationController;
using game::ModificationEffects;

namespace {

// Both paths are relative to the car's root, as Find is called on the car. BODY has no trailing
// slash and MODS has one, so a child of the body is added as "/Glass 0" while a group of variants
// is appended directly.
const char* BODY = "ConfigurableJoints/Chassis/Vehicle/Car/Body";
const char* MODS = "ConfigurableJoints/Chassis/Vehicle/Modifications/";

// gtest makes a new fixture for each test, so the engine and its store start empty and no key
// carries over from one test to the next.
class ModificationControllerTest : public ::testing::Test {
  protected:
    // Both scenes are registered with empty builders: their names are what the controller goes by,
    // and Spawn adds the car afterwards.
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetStore(Store::Open(":memory:"));
        engine.scenes().Register("Garage", [](Engine&) {});
        engine.scenes().Register("Main", [](Engine&) {});
    }
    // The echo switch is static and outlives the fixture, so it is turned back on for the tests
    // that run later in the same process.
    void TearDown() override { Log::SetEcho(true); }

    // Points the fixture's car at the newly built object and returns that car's own controller. It
    // does not remove an earlier car, so a test that spawns twice destroys the old one and runs a
    // frame first.
    ModificationController* Spawn(const std::string& scene) {
        engine.scenes().LoadScene(scene);
        car = garage_test::BuildTestCar(engine, "Car");
        return car->GetComponent<ModificationController>();
    }
    // The material the renderer draws (the car's own copy once a modification touched it).
    const Material& Drawn(const std::string& path) {
        SceneObject* part = car->Find(path);
        EXPECT_NE(part, nullptr) << path;
        return *part->GetComponent<MeshRenderer>()->sharedMaterials.at(0);
    }
    // Builds the per-car key: "Hue Color" for car 3 becomes "Hue Color Vehicle 3". Choices such as
    // Paint are stored as floats too, the type the controller keeps them in. The parameter hides
    // the fixture's car pointer.
    void StoreForCar(int car, const std::string& prefix, float value) {
        engine.store().SetFloat(prefix + " Vehicle " + std::to_string(car), value);
    }
    void Frame() { engine.Frame(1.0f / 60.0f); }

    Engine engine;
    // Not owned here. Null until the first Spawn, and dangling once the car has been destroyed.
    SceneObject* car = nullptr;
};

// A list entry can outlive its object, so an empty one is named "<gone>" instead of being
// dereferenced, and the loss shows up in the compared list.
std::vector<std::string> Names(const game::PartList& parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.push_back(p.Get() ? p->name : "<gone>");
    return out;
}

// Compares with a tolerance of 1e-5, because a colour converted from HSV need not match to the
// last bit. Alpha is not compared.
void ExpectRgb(const Color& actual, const Color& expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
}

}  // namespace

// Order matters because the two mixed lists differ in it: paintParts runs body, hoods, roofs,
// spoilers, while colorParts runs body, roofs, hoods, spoilers. Both hold 1 + 2 + 3 + 4 = 10
// entries, from the variant counts of the test car.
TEST_F(ModificationControllerTest, DiscoveryBuildsTheListsFromTheFixedPathsInOrder) {
    ModificationController* mods = Spawn("Main");
    // Starting without any list shows that what follows comes from discovery and not from the way
    // the car was built.
    ASSERT_FALSE(mods->HasAnyPartList());
    EXPECT_TRUE(mods->DiscoverParts());

    using V = std::vector<std::string>;
    EXPECT_EQ(Names(mods->hoodParts), (V{"Hood 0", "Hood 1"}));
    EXPECT_EQ(Names(mods->paintParts), (V{"Body", "Hood 0", "Hood 1", "Roof 0", "Roof 1", "Roof 2",
                                          "Spoiler 0", "Spoiler 1", "Spoiler 2", "Spoiler 3"}));
    EXPECT_EQ(Names(mods->colorParts), (V{"Body", "Roof 0", "Roof 1", "Roof 2", "Hood 0", "Hood 1",
                                          "Spoiler 0", "Spoiler 1", "Spoiler 2", "Spoiler 3"}));
    EXPECT_EQ(Names(mods->wheelParts),
              (V{"WheelFrontLeft", "WheelFrontRight", "WheelRearLeft", "WheelRearRight"}));
    EXPECT_EQ(Names(mods->neonParts), (V{"Mesh"}));
    EXPECT_EQ(Names(mods->glassParts), (V{"Glass 0", "Glass 1"}));
    EXPECT_EQ(Names(mods->chassisParts), (V{"Follow", "Vehicle", "Collider"}));
}

// A missing part costs its own entry and the return value, nothing more: chassisParts keeps the
// two others and the wheel list still has its four.
TEST_F(ModificationControllerTest, DiscoveryReportsAMissingPathAndKeepsTheRest) {
    ModificationController* mods = Spawn("Main");
    engine.Destroy(car->Find("Collider"));
    // The frame lets the destruction take effect, so that discovery no longer finds the collider.
    Frame();
    EXPECT_FALSE(mods->DiscoverParts());
    EXPECT_EQ(Names(mods->chassisParts), (std::vector<std::string>{"Follow", "Vehicle"}));
    EXPECT_EQ(mods->wheelParts.size(), 4u);
}

// Takes one car through the whole path: its keys are stored, a single setup call reads them, and
// the parts are checked kind by kind.
TEST_F(ModificationControllerTest, DrivingSceneAppliesEveryStoredSelectionOfTheSelectedCar) {
    ModificationController* mods = Spawn("Main");
    Store& s = engine.store();
    // The "Vehicle" key selects the car, so the keys ending in "Vehicle 3" are the ones that
    // count.
    s.SetInt("Vehicle", 3);
    StoreForCar(3, "Paint", 2);
    // Choice 6 is the custom colour, which is mixed from the hue, saturation and value keys below
    // instead of being taken from a fixed entry.
    StoreForCar(3, "Color", 6);
    StoreForCar(3, "Hue Color", 0.25f);
    StoreForCar(3, "Saturation Color", 0.5f);
    StoreForCar(3, "Value Color", 0.75f);
    StoreForCar(3, "Wheel", 1);
    StoreForCar(3, "Spoiler", 3);
    StoreForCar(3, "Neon", 2);
    StoreForCar(3, "Hood", 1);
    StoreForCar(3, "Roof", 2);
    StoreForCar(3, "Glass", 4);
    StoreForCar(3, "Height", 0.1f);
    StoreForCar(3, "Angle", 3.0f);
    StoreForCar(3, "Damper", -0.5f);
    StoreForCar(3, "Camber", 4.0f);
    StoreForCar(3, "Offset", 1.1f);
    StoreForCar(3, "Size", 1.1f);
    StoreForCar(3, "Metallic", 0.7f);
    StoreForCar(3, "Glossiness", 0.2f);
    // Another car's values must not leak in.
    StoreForCar(2, "Paint", 1);

    mods->MainDatabaseSetup();

    // The positions in this list are those of selectedModifications as well: position 0 is the
    // paint in both.
    EXPECT_EQ(mods->modificationData.at(0), "Paint Vehicle 3");
    EXPECT_EQ(mods->modificationData.at(15), "Glossiness Vehicle 3");
    EXPECT_EQ(Drawn(BODY).mainTexture(), mods->paintTextures[2]);
    // A chosen paint is tiled at scale 4 on the body but at scale 1 on the other parts, so the
    // hood shares the texture and not the scale.
    EXPECT_EQ(Drawn(BODY).mainTextureScale(), Vec2(4.0f));
    EXPECT_EQ(Drawn(std::string(MODS) + "Hoods/Hood 0").mainTexture(), mods->paintTextures[2]);
    EXPECT_EQ(Drawn(std::string(MODS) + "Hoods/Hood 0").mainTextureScale(), Vec2(1.0f));

    const Color custom = Color::FromHsv(0.25f, 0.5f, 0.75f);
    ExpectRgb(Drawn(BODY).color(), custom, "body colour");
    // Roof 1 is not the chosen roof, which is 2, so this shows that variants not on display are
    // coloured too.
    ExpectRgb(Drawn(std::string(MODS) + "Roofs/Roof 1").color(), custom, "roof colour");

    // The wheels take over the mesh of the chosen model itself, so the pointers are compared.
    const MeshPtr model = mods->wheelModels[1]->GetComponent<MeshRenderer>()->mesh;
    for (const auto& wheel : mods->wheelParts)
        EXPECT_EQ(wheel->GetComponent<MeshRenderer>()->mesh, model) << wheel->name;

    // One variant of a kind is shown at a time: choice 3 shows Spoiler 3 and switches 0, 1 and 2
    // off.
    for (int i = 0; i < garage_test::TEST_SPOILERS; ++i) {
        EXPECT_EQ(car->Find(std::string(MODS) + "Spoilers/Spoiler " + std::to_string(i))->IsActiveSelf(),
                  i == 3)
            << i;
    }
    EXPECT_TRUE(car->Find(std::string(MODS) + "Hoods/Hood 1")->IsActiveSelf());
    EXPECT_FALSE(car->Find(std::string(MODS) + "Hoods/Hood 0")->IsActiveSelf());
    EXPECT_TRUE(car->Find(std::string(MODS) + "Roofs/Roof 2")->IsActiveSelf());

    const Projector* glow = car->Find("Substrate/Mesh")->GetComponent<Projector>();
    ASSERT_TRUE(glow->material);
    // Colouring the shared material in place would change the glow for whatever else uses it,
    // hence the check that the pointers differ.
    EXPECT_NE(glow->material, mods->neonMaterials[0]) << "the car must colour its own copy";
    EXPECT_EQ(glow->material->name, "Underglow On");
    EXPECT_EQ(glow->material->color(), ModificationEffects::UnderglowColors()[2]);
    ExpectRgb(Drawn(BODY + std::string("/Glass 0")).color(), ModificationEffects::TintColors()[4], "tint");

    // The three chassis parts take the same height and angle. If one were left out, the collider
    // would no longer line up with the rest of the car.
    for (const char* path :
         {"ConfigurableJoints/Chassis/Vehicle", "ConfigurableJoints/Chassis/Follow", "Collider"}) {
        const Transform& t = car->Find(path)->transform();
        EXPECT_NEAR(t.localPosition().y, 0.1f, 1e-6f) << path;
        EXPECT_NEAR(t.localEulerDegrees().x, 3.0f, 1e-3f) << path;
    }
    // The damper value lands in suspensionProfile. Negative values are valid, as its range reaches
    // down to -1.
    EXPECT_FLOAT_EQ(car->GetComponent<game::VehicleController>()->suspensionProfile, -0.5f);
    // The stored Offset becomes wheelSide and the stored Size becomes wheelSize, on all wheels,
    // front and rear alike.
    for (const auto& wheel : mods->allWheelColliders) {
        EXPECT_FLOAT_EQ(wheel->wheelCamber, 4.0f);
        EXPECT_FLOAT_EQ(wheel->wheelSide, 1.1f);
        EXPECT_FLOAT_EQ(wheel->wheelSize, 1.1f);
    }
    EXPECT_FLOAT_EQ(Drawn(BODY).GetFloat("_Metallic"), 0.7f);
    EXPECT_FLOAT_EQ(Drawn(std::string(MODS) + "Spoilers/Spoiler 0").GetFloat("_Glossiness"), 0.2f);
}

// Paint 0 means the car's own look, yet it differs by part: the body gets bodyTexture back and the
// roof gets paintTextures[0]. Paint 2 comes first so that its texture and its scale of 4 both have
// to be undone. With no "Vehicle" key stored, car 0 is the one read.
TEST_F(ModificationControllerTest, PaintZeroPutsTheLiveryBackOnTheBody) {
    ModificationController* mods = Spawn("Main");
    StoreForCar(0, "Paint", 2);
    mods->MainDatabaseSetup();
    StoreForCar(0, "Paint", 0);
    mods->MainDatabaseSetup();
    EXPECT_EQ(Drawn(BODY).mainTexture(), mods->bodyTexture);
    EXPECT_EQ(Drawn(BODY).mainTextureScale(), Vec2(1.0f));
    EXPECT_EQ(Drawn(std::string(MODS) + "Roofs/Roof 0").mainTexture(), mods->paintTextures[0]);
}

// Puts one value without a matching choice into one position and applies again; nothing on the car
// may change, neither the kind concerned nor the others.
TEST_F(ModificationControllerTest, ValuesWithoutAChoiceLeaveThePartAsItWas) {
    struct Case {
        int position;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The limits follow from the test car: 3 paints make 3 the first paint past the end, 4
    // spoilers make it 4, and 2 wheel models make it 2. Colour 7 lies just past the custom choice
    // 6. NaN and 1e20 have no int value, so they must be turned down before any conversion.
    const Case cases[] = {
        {ModificationController::Paint, 3},     {ModificationController::Paint, -1},
        {ModificationController::Paint, nan},   {ModificationController::Color, 7},
        {ModificationController::Color, -1},    {ModificationController::Wheel, 2},
        {ModificationController::Wheel, 1e20f}, {ModificationController::Spoiler, 4},
        {ModificationController::Hood, -2},     {ModificationController::Roof, 3},
        {ModificationController::Neon, 7},      {ModificationController::Glass, 9},
    };
    for (const Case& c : cases) {
        ModificationController* mods = Spawn("Main");
        // Setup has to run first, because it fills selectedModifications, which the loop below
        // indexes without a bounds check.
        mods->MainDatabaseSetup();
        // A known look first: every kind on choice 1.
        for (int p = ModificationController::Paint; p <= ModificationController::Glass; ++p) {
            // Counting from Paint to Glass relies on these positions being consecutive.
            mods->selectedModifications[static_cast<size_t>(p)] = 1.0f;
        }
        mods->AdjustingTheModification();
        // Textures and meshes are compared by pointer, while color and tint are copies, so a
        // material changed in place would still be noticed.
        const TexturePtr texture = Drawn(BODY).mainTexture();
        const Color color = Drawn(BODY).color();
        const Color tint = Drawn(BODY + std::string("/Glass 0")).color();
        const MeshPtr wheel = mods->wheelParts[0]->GetComponent<MeshRenderer>()->mesh;
        const MaterialPtr glow = car->Find("Substrate/Mesh")->GetComponent<Projector>()->material;
        // Gives one flag per variant, so the comparison catches a chosen variant that vanished as
        // well as a second one that appeared.
        auto shown = [&](const game::PartList& parts) {
            std::vector<bool> out;
            for (const auto& p : parts) out.push_back(p->IsActiveSelf());
            return out;
        };
        const auto spoilers = shown(mods->spoilerParts), hoods = shown(mods->hoodParts),
                   roofs = shown(mods->roofParts);

        mods->selectedModifications[static_cast<size_t>(c.position)] = c.value;
        mods->AdjustingTheModification();

        const std::string what =
            "position " + std::to_string(c.position) + " value " + std::to_string(c.value);
        EXPECT_EQ(Drawn(BODY).mainTexture(), texture) << what;
        EXPECT_EQ(Drawn(BODY).color(), color) << what;
        EXPECT_EQ(Drawn(BODY + std::string("/Glass 0")).color(), tint) << what;
        EXPECT_EQ(mods->wheelParts[0]->GetComponent<MeshRenderer>()->mesh, wheel) << what;
        EXPECT_EQ(car->Find("Substrate/Mesh")->GetComponent<Projector>()->material->color(), glow->color())
            << what;
        EXPECT_EQ(shown(mods->spoilerParts), spoilers) << what;
        EXPECT_EQ(shown(mods->hoodParts), hoods) << what;
        EXPECT_EQ(shown(mods->roofParts), roofs) << what;
        // The car goes before the next case spawns its own, so no case starts from the look
        // another one left behind.
        engine.Destroy(car);
        Frame();
    }
}

// Absent HSV keys read as 0, and a colour with value 0 is black whatever its hue and saturation.
TEST_F(ModificationControllerTest, CustomColourIsBlackUntilRolled) {
    ModificationController* mods = Spawn("Main");
    StoreForCar(0, "Color", 6);
    mods->MainDatabaseSetup();
    ExpectRgb(Drawn(BODY).color(), Color::Black(), "unrolled custom colour");
}

// Car 5 has no keys at all. Its tuning must then come from the car's own defaults, such as size
// 1.2, and not from the 0 that an absent key would read as.
TEST_F(ModificationControllerTest, CarNeverShownInTheGarageDrivesOnItsOwnDefaults) {
    ModificationController* mods = Spawn("Main");
    engine.store().SetInt("Vehicle", 5);
    mods->MainDatabaseSetup();
    for (const auto& wheel : mods->allWheelColliders) {
        EXPECT_FLOAT_EQ(wheel->wheelSize, 1.2f);
        EXPECT_FLOAT_EQ(wheel->wheelSide, 1.1f);
        EXPECT_FLOAT_EQ(wheel->wheelCamber, 2.0f);
    }
    EXPECT_FLOAT_EQ(car->GetComponent<game::VehicleController>()->suspensionProfile, 0.5f);
    EXPECT_NEAR(car->Find("ConfigurableJoints/Chassis/Vehicle")->transform().localPosition().y, 0.05f, 1e-6f);
    EXPECT_FALSE(engine.store().HasKey("Size Vehicle 5")) << "the driving scene does not seed";
    // Metallic and glossiness have no template default: absent reads 0.
    EXPECT_FLOAT_EQ(Drawn(BODY).GetFloat("_Glossiness"), 0.0f);
}

// Tuning read from the store is applied clamped into its control's range; the stored value is
// left as it is until the player moves the control.
TEST_F(ModificationControllerTest, StoredTuningOutsideItsRangeIsAppliedClampedAndKept) {
    ModificationController* mods = Spawn("Main");
    Store& s = engine.store();
    // Every value here lies outside its range and lands on the nearer end: height 7 on
    // maxSuspension, angle 1e30 on 5, damper -40 on -1, camber -1e30 on -10, offset 0 on 0.85,
    // size 100 on 1.25 and metallic 2 on 1.
    StoreForCar(0, "Height", 7.0f);
    StoreForCar(0, "Angle", 1e30f);
    StoreForCar(0, "Damper", -40.0f);
    StoreForCar(0, "Camber", -1e30f);
    StoreForCar(0, "Offset", 0.0f);
    StoreForCar(0, "Size", 100.0f);
    StoreForCar(0, "Metallic", 2.0f);
    mods->MainDatabaseSetup();
    // Hides the fixture's pointer of the same name; both refer to the same car.
    SceneObject* car = &mods->object();
    const Transform& chassis = car->Find("ConfigurableJoints/Chassis/Vehicle")->transform();
    EXPECT_NEAR(chassis.localPosition().y, mods->maxSuspension, 1e-6f);
    EXPECT_NEAR(chassis.localEulerDegrees().x, 5.0f, 1e-3f);
    EXPECT_FLOAT_EQ(car->GetComponent<game::VehicleController>()->suspensionProfile, -1.0f);
    for (const auto& wheel : mods->allWheelColliders) {
        EXPECT_FLOAT_EQ(wheel->wheelCamber, -10.0f);
        EXPECT_FLOAT_EQ(wheel->wheelSide, 0.85f);
        EXPECT_FLOAT_EQ(wheel->wheelSize, 1.25f);
    }
    EXPECT_FLOAT_EQ(Drawn(BODY).GetFloat("_Metallic"), 1.0f);
    EXPECT_FLOAT_EQ(s.GetFloat("Angle Vehicle 0"), 1e30f) << "the stored value stays";
    EXPECT_FLOAT_EQ(s.GetFloat("Height Vehicle 0"), 7.0f);
}

// The driving scene may drive another car than the stored one (a car not bought): the keys read
// are the driven car's, never the stored car's.
TEST_F(ModificationControllerTest, AGivenVehicleIndexReadsThatCarsKeysNotTheStoredOnes) {
    ModificationController* mods = Spawn("Main");
    Store& s = engine.store();
    s.SetInt("Vehicle", 5);
    StoreForCar(5, "Paint", 2);
    StoreForCar(5, "Hue Color", 0.25f);
    StoreForCar(0, "Paint", 1);
    // Has to be set before the setup call, which builds the key names from it. Index 0 counts as a
    // given car, so it wins over the stored 5.
    mods->vehicleIndex = 0;
    mods->MainDatabaseSetup();
    EXPECT_EQ(mods->modificationData.at(0), "Paint Vehicle 0");
    EXPECT_EQ(Drawn(BODY).mainTexture(), mods->paintTextures[1]);
    EXPECT_FLOAT_EQ(mods->selectedModifications.at(0), 1.0f);
}

// Seeds car 4, changes one value as a player would, then seeds again from a new car: the flag in
// the store must keep the second run from writing.
TEST_F(ModificationControllerTest, SeedingWritesTheDefaultsOnlyTheFirstTime) {
    ModificationController* mods = Spawn("Garage");
    // The caller completes the name of the flag key before seeding: the prefix plus "4" gives
    // "Test Defaults 4", which is 1 once the defaults are written.
    mods->loadDefaultDatabase += "4";
    mods->LoadedDatabaseModification(4);
    Store& s = engine.store();
    EXPECT_EQ(s.GetInt("Test Defaults 4"), 1);
    struct Expected {
        const char* key;
        float value;
    } seeded[] = {{"Height Vehicle 4", 0.05f}, {"Angle Vehicle 4", 1.0f}, {"Damper Vehicle 4", 0.5f},
                  {"Offset Vehicle 4", 1.1f},  {"Size Vehicle 4", 1.2f},  {"Camber Vehicle 4", 2.0f}};
    // The fallback -99 is no default of any key, so a key that was not written cannot pass.
    for (const Expected& e : seeded) EXPECT_FLOAT_EQ(s.GetFloat(e.key, -99.0f), e.value) << e.key;
    EXPECT_FALSE(s.HasKey("Height Vehicle 3"));

    // Differs from the default 0.05, so a second seeding would show up as a change back.
    s.SetFloat("Height Vehicle 4", 0.2f);
    engine.Destroy(car);
    Frame();
    ModificationController* again = Spawn("Garage");
    again->loadDefaultDatabase += "4";
    again->LoadedDatabaseModification(4);
    EXPECT_FLOAT_EQ(s.GetFloat("Height Vehicle 4"), 0.2f);
    EXPECT_EQ(again->defaultDatabaseIndex, 1);
}

// In the garage the call must return before it reads a key or runs discovery, so both the
// selections and the part lists stay empty.
TEST_F(ModificationControllerTest, MainDatabaseSetupDoesNothingInTheGarage) {
    ModificationController* mods = Spawn("Garage");
    StoreForCar(0, "Spoiler", 2);
    mods->MainDatabaseSetup();
    EXPECT_TRUE(mods->selectedModifications.empty());
    EXPECT_FALSE(mods->HasAnyPartList());
}

// In the garage the controller's public fields are carried to the wheels by the frame, so setting
// them and running one frame is enough.
TEST_F(ModificationControllerTest, GarageFramesTurnTheFrontWheelsAndHideTheDrivingOnlyParts) {
    ModificationController* mods = Spawn("Garage");
    // Called by hand, since MainDatabaseSetup does not discover anything in this scene.
    mods->DiscoverParts();
    mods->steerAngle = 20.0f;
    mods->wheelSize = 1.5f;
    mods->wheelSide = 0.9f;
    mods->wheelCamber = -3.0f;
    Frame();
    // The sign flips on the way: a steerAngle of 20 turns the front colliders to -20, and the rear
    // ones stay at 0.
    for (const auto& w : mods->frontWheelColliders) EXPECT_FLOAT_EQ(w->wheelCollider->steerAngle, -20.0f);
    for (const auto& w : mods->rearWheelColliders) EXPECT_FLOAT_EQ(w->wheelCollider->steerAngle, 0.0f);
    for (const auto& w : mods->allWheelColliders) {
        // 1.5 is above the 1.25 that a stored size is clamped to, so the frame passes the field on
        // as it stands.
        EXPECT_FLOAT_EQ(w->wheelSize, 1.5f);
        EXPECT_FLOAT_EQ(w->wheelSide, 0.9f);
        EXPECT_FLOAT_EQ(w->wheelCamber, -3.0f);
    }
    EXPECT_FALSE(mods->interaction->IsActiveSelf());
    EXPECT_FALSE(mods->glassParts[1]->IsActiveSelf());
    EXPECT_TRUE(mods->glassParts[0]->IsActiveSelf());

    // Going back to 0 shows that the frame sets the angle anew and does not add to the previous
    // one.
    mods->steerAngle = 0.0f;
    Frame();
    for (const auto& w : mods->frontWheelColliders) EXPECT_FLOAT_EQ(w->wheelCollider->steerAngle, 0.0f);
}

TEST_F(ModificationControllerTest, OutsideTheGarageTheDrivingOnlyPartsAreShown) {
    ModificationController* mods = Spawn("Main");
    // Switched off first, so that the check below proves it was turned on and not merely left on.
    mods->interaction->SetActive(false);
    mods->MainDatabaseSetup();
    Frame();
    EXPECT_TRUE(mods->interaction->IsActiveSelf());
    EXPECT_TRUE(mods->glassParts[1]->IsActiveSelf());
}

// Truncation goes towards zero, so -0.5 still gives choice 0 while -1.2 gives -1. NaN, infinity
// and 1e20 fit no int, and converting them would be undefined, so they give -1 as well. The
// function knows no upper limit: 6.0 gives 6, and whether that choice exists is for the caller to
// check.
TEST(ModificationEffectsTest, ItemIndexTruncatesAndRejectsWhatIsNoIndex) {
    struct Case {
        float value;
        int index;
    } cases[] = {{0.0f, 0},
                 {2.9f, 2},
                 {-0.5f, 0},
                 {-1.2f, -1},
                 {6.0f, 6},
                 {std::numeric_limits<float>::quiet_NaN(), -1},
                 {std::numeric_limits<float>::infinity(), -1},
                 {1e20f, -1}};
    for (const Case& c : cases) EXPECT_EQ(ModificationEffects::ItemIndex(c.value), c.index) << c.value;
}
