/*
 * Drives a mission's gates by hand and checks what a pass does to the clock, the checkpoint
 * counter, the win flag and the stored progress. The fixture builds a scene with one mission,
 * three gates and a car, runs a frame so that the components set themselves up, then selects and
 * starts the mission. A pass calls the gate's trigger handler with a collider; the gate works on
 * the shared MissionManager, whose public fields the tests read. The last test needs no scene and
 * checks how a gate's number is read from its name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/store/Store.h"
#include "engine/ui/Text.h"
#include "game/driving/MainManager.h"
#include "game/missions/CollisionDetection.h"
#include "game/missions/MissionManager.h"

namespace {

// One mission of three gates, the last the finish that unlocks progress 3, and the collision
// box of a player's car to drive through them (the trigger events are raised by hand, the way
// the physics raises them).
class CheckpointRules : public ::testing::Test {
  protected:
    void SetUp() override { Build(); }
    // Can be called again within a test to get a fresh world. The pointers in gates belong to the
    // old engine, so the list is emptied and that engine destroyed before the next one is made. On
    // return mission 0 is running.
    void Build() {
        gates.clear();
        engine.reset();
        engine = std::make_unique<eng::Engine>();
        engine->SetStore(eng::Store::Open(":memory:"));
        eng::SceneObject* root = engine->CreateObject("Missions");
        manager = root->AddComponent<game::MissionManager>();
        eng::SceneObject* mission = engine->CreateObject("Mission 1", root);
        for (int i = 0; i < 3; ++i) {
            eng::SceneObject* gate = engine->CreateObject("Checkpoint " + std::to_string(i), mission);
            gate->AddComponent<eng::BoxCollider>()->SetTrigger(true);
            auto* d = gate->AddComponent<game::CollisionDetection>();
            d->missionManager = manager;
            // All gates carry the value 3, but it takes effect at the finish: passing gate 0
            // leaves the stored progress at 0.
            d->missionCompleted = i == 2;
            d->value = 3;
            gates.push_back(d);
            manager->collision0.emplace_back(gate);
        }
        eng::SceneObject* start = engine->CreateObject("Start 1", root);
        // One start position and one mission make 0 the single valid mission index.
        manager->positions.emplace_back(start);
        manager->missions.emplace_back(mission);
        eng::SceneObject* text = engine->CreateObject("Mission Time", root);
        manager->timeText = text->AddComponent<eng::Text>();
        eng::SceneObject* car = engine->CreateObject("Collision Box");
        carBox = car->AddComponent<eng::BoxCollider>();
        // The links the manager's frame needs: the driving-scene manager and the car's points.
        eng::SceneObject* driving = engine->CreateObject("Manager");
        driving->SetTag("Manager");
        driving->AddComponent<game::MainManager>();
        car->SetTag("Player");
        engine->CreateObject("Centre", car)->SetTag("CenterofMass");
        eng::SceneObject* other = engine->CreateObject("Body");
        // A collider outside the car's box, for checking that a gate ignores it.
        otherBox = other->AddComponent<eng::BoxCollider>();
        engine->Frame(1.0f / 60.0f);  // the components' first frame builds the lists
        // Comes after the frame above, since the mission can be selected only once the lists are
        // built.
        manager->SelectMission(0);
        manager->StartMission();
    }
    // Enters the gate with the car's box unless another collider is given. No frame runs, so the
    // clock stands still between passes and its value can be predicted.
    void Pass(int gate, eng::Collider* by = nullptr) {
        gates[static_cast<size_t>(gate)]->OnTriggerEnter(by ? *by : *carBox);
    }

    std::unique_ptr<eng::Engine> engine;
    // This pointer and those below refer to objects of the engine above, so they are stale after a
    // rebuild until Build has set them again.
    game::MissionManager* manager = nullptr;
    std::vector<game::CollisionDetection*> gates;
    eng::BoxCollider* carBox = nullptr;
    eng::BoxCollider* otherBox = nullptr;
};

}  // namespace

// A gate before the finish adds 5 s and moves the counter on: gate 0 takes the clock from 60 to 65
// and the checkpoint from 0 to 1. The finish puts them back to 60 and 0, which is why a win that
// began with 0.01 s left also ends at 60. Progress is raised to 3 but never lowered, so a stored 5
// stays.
TEST_F(CheckpointRules, OnlyTheNextGateOfTheRunningMissionCountsAndOnlyOnce) {
    struct Case {
        const char* name;
        int storedProgress;
        float timeBefore;         // s on the clock before the passes
        std::vector<int> passes;  // gate indices in the order driven (a repeat is a second collider)
        int checkpointAfter;
        float timeAfter;
        bool won;
        int progressAfter;
    };
    // A repeated gate is no longer the next one, so passing 0 twice adds 5 s once. With passes 0
    // and 2 the finish is ignored because gate 1 is still due.
    const Case cases[] = {
        {"in order to the finish", 0, 60.0f, {0, 1, 2}, 0, 60.0f, true, 3},
        {"first gate", 0, 60.0f, {0}, 1, 65.0f, false, 0},
        {"out of order: the preview gate", 0, 60.0f, {1}, 0, 60.0f, false, 0},
        {"skipping a gate", 0, 60.0f, {0, 2}, 1, 65.0f, false, 0},
        {"two colliders of one car in one step", 0, 60.0f, {0, 0}, 1, 65.0f, false, 0},
        {"finish at 0.01 s left", 0, 0.01f, {0, 1, 2}, 0, 60.0f, true, 3},
        {"a higher progress stays", 5, 60.0f, {0, 1, 2}, 0, 60.0f, true, 5},
        {"the finish twice", 0, 60.0f, {0, 1, 2, 2}, 0, 60.0f, true, 3},
    };
    for (const Case& c : cases) {
        Build();
        // Progress and clock are set after Build, which opens an empty store and starts the
        // mission afresh.
        engine->store().SetInt("MissionLevel", c.storedProgress);
        manager->timeRemaining = c.timeBefore;
        for (int g : c.passes) Pass(g);
        EXPECT_EQ(manager->checkpoint, c.checkpointAfter) << c.name;
        EXPECT_FLOAT_EQ(manager->timeRemaining, c.timeAfter) << c.name;
        EXPECT_EQ(manager->missionCompleted, c.won) << c.name;
        EXPECT_EQ(engine->store().GetInt("MissionLevel"), c.progressAfter) << c.name;
        EXPECT_TRUE(manager->inMission) << c.name << ": won stays in the mission for the success panel";
    }
}

// A gate has to look both at who enters and at whether a mission is running; the two halves of the
// test take these in turn.
TEST_F(CheckpointRules, OnlyThePlayersCarCountsAndNothingCountsOnceTheClockRanOut) {
    Pass(0, otherBox);
    EXPECT_EQ(manager->checkpoint, 0);
    // The clock runs out: the failure panel's state clears the mission, and gates are dead.
    manager->timeRemaining = 0.001f;
    // The step takes 1/60 s, about 0.017 s, off a clock that holds 0.001 s, so a single frame is
    // enough to run it out.
    engine->Frame(1.0f / 60.0f);
    EXPECT_FALSE(manager->inMission);
    Pass(0);
    EXPECT_EQ(manager->checkpoint, 0);
    EXPECT_EQ(engine->store().GetInt("MissionLevel"), 0);
}

TEST_F(CheckpointRules, StartMissionOutsideTheListsIsIgnored) {
    // Ends the mission that the fixture started; otherwise inMission would be true before the
    // first index is tried.
    manager->CompleteMission();
    // With one mission in the lists, 1 is the first index past the end and -1 lies just below the
    // start.
    for (int index : {-1, 1, 12, 1000}) {
        manager->SelectMission(index);
        manager->StartMission();
        EXPECT_FALSE(manager->inMission) << index;
    }
}

// Later digits do not count, so "cp7 of 9" gives 7. 2147483647 is the largest 32-bit int and still
// fits; one more must be reported as no index and not wrap to a negative number, and the
// twenty-digit name would not even fit 64 bits.
TEST(CheckpointNames, TheFirstRunOfDigitsIsTheIndexWhenItFitsAnInt) {
    struct Case {
        const char* name;
        bool has;
        int index;
    };
    const Case cases[] = {{"Checkpoint 0", true, 0},
                          {"Checkpoint 11", true, 11},
                          {"cp7 of 9", true, 7},
                          {"Gate", false, 0},
                          {"", false, 0},
                          {"Checkpoint 2147483647", true, 2147483647},
                          {"Checkpoint 2147483648", false, 0},
                          {"Checkpoint 99999999999999999999", false, 0}};
    for (const Case& c : cases) {
        // No case expects -1, so an expected 0 has to come from the call and not from the starting
        // value.
        int index = -1;
        EXPECT_EQ(game::CheckpointIndexFromName(c.name, index), c.has) << c.name;
        if (c.has) {
            EXPECT_EQ(index, c.index) << c.name;
        }
    }
}
