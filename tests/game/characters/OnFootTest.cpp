/*
 * Plays the on-foot part of the game in the loaded Main scene: leaving the car, walking, getting
 * back in, respawning after a fall and landing from a jump or drop. Each test opens the scene
 * through Open, asks the main manager to change from vehicle to character, and lets the change run
 * its course before using the walker. Keys go in through the input module, and results are read
 * from the manager, the selected walker and the HUD objects. Many checks depend on when they run,
 * since some effects show within a frame and others when the dark page lifts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/host/Telemetry.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/store/Store.h"
#include "game/characters/CharacterManager.h"
#include "game/characters/ThirdPersonShooter.h"
#include "game/characters/WalkerStatus.h"
#include "game/driving/MainManager.h"
#include "tests/support/GameFixture.h"

using testing_support::GameFixture;

namespace {

class OnFoot : public GameFixture {
  protected:
    game::MainManager* Open() {
        Launch(":memory:", "Start");
        // Has to follow Launch and precede LoadScene: the store is there once the game is
        // launched, and the scene should find these values when it loads.
        store().SetInt("ShouldLoadDefaults", 1);
        store().SetInt("Interactions", 1);
        engine->application.settings["mobileController"] = "false";
        EXPECT_TRUE(engine->scenes().LoadScene("Main"));
        RunSeconds(3.0);
        game::MainManager* m = engine->FindComponent<game::MainManager>();
        // The manager can be null here; callers assert on the returned pointer.
        if (m) m->mobileController = false;
        return m;
    }
    eng::SceneObject* Walker(game::MainManager& m) {
        return m.characterManager ? m.characterManager->selectedCharacter.Get() : nullptr;
    }
    std::string State(eng::SceneObject* walker) {
        // Looks for the first component that is a WalkerStatus, whatever its concrete class, so
        // one helper serves all the walkers. A walker without one gives an empty string.
        for (const auto& c : walker->components()) {
            if (auto* s = dynamic_cast<game::WalkerStatus*>(c.get())) return s->WalkerState();
        }
        return "";
    }
    void Hold(const std::string& key, double seconds) {
        eng::Input& input = engine->Module<eng::Input>();
        input.SetKey(key, true);
        RunSeconds(seconds);
        input.SetKey(key, false);
        // One more frame with the key up, so the game sees the release before the test goes on.
        RunFrames(1);
    }
    // Every part of the HUD that only serves the car, shown or hidden as expected; the drift
    // panel only while a drift is scored.
    void DrivingHud(game::MainManager& m, bool shown) {
        std::set<std::string> names;
        for (const auto& part : m.drivingUI) {
            ASSERT_TRUE(part.Get());
            names.insert(part->name);
            // The drift panel is expected to show when driving and the score is above zero; the
            // other parts depend on shown alone.
            const bool scored = part.Get() != m.driftPanel.Get() || m.driftScore > 0.0f;
            EXPECT_EQ(part->IsActiveInTree(), shown && scored) << part->name;
        }
        // Without these two names an empty drivingUI list would pass the loop unchecked.
        EXPECT_TRUE(names.count("Dashboard"));
        EXPECT_TRUE(names.count("Camera"));
    }
    // A missing button counts as hidden, so a false result alone does not prove that the button
    // exists.
    bool Shown(game::MainManager& m, size_t i) {
        return i < m.buttonImage.size() && m.buttonImage[i] && m.buttonImage[i]->IsActiveInTree();
    }
};

TEST_F(OnFoot, LeaveWalkComeBackAndGetIn) {
    game::MainManager* m = Open();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->spawnedVehicle.Get());
    EXPECT_TRUE(Shown(*m, 0));   // exit button while driving
    EXPECT_FALSE(Shown(*m, 1));  // no enter button in the car
    DrivingHud(*m, true);
    auto* body = m->spawnedVehicle->GetComponent<eng::RigidBody>();
    // The car is set moving so that the exit has a speed to cancel.
    body->SetVelocity({0.0f, 0.0f, 8.0f});
    m->EnterExitVehicle("Exit Vehicle");
    m->EnterExitVehicle("Enter Vehicle");  // ignored while the first change runs
    RunFrames(1);
    EXPECT_LT(glm::length(body->velocity()), 0.5f);  // stopped at once
    EXPECT_TRUE(m->isHuman);
    EXPECT_TRUE(m->darkPage->IsActiveSelf());
    DrivingHud(*m, false);
    // Longer than the dark page stays up; the checks below describe the finished change.
    RunSeconds(2.2);
    EXPECT_TRUE(m->isHuman);
    EXPECT_FALSE(m->darkPage->IsActiveSelf());
    EXPECT_FALSE(m->interactionCharacter->IsActiveSelf());
    EXPECT_FALSE(m->vehicleCameras->IsActiveSelf());
    eng::SceneObject* walker = Walker(*m);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->name, "Third Person Character");
    EXPECT_LT(m->vehicleCharacterDistance, 3.0f);
    EXPECT_TRUE(Shown(*m, 1));  // beside the car
    DrivingHud(*m, false);
    EXPECT_FALSE(Shown(*m, 0));

    // Long enough to pass the 3 m limit within which the enter button is offered.
    Hold("w", 5.0);  // 3 s at walking pace, then trotting away
    EXPECT_GT(m->vehicleCharacterDistance, 3.0f);
    RunFrames(1);
    EXPECT_FALSE(Shown(*m, 1));
    // Walk back: the button comes on once within 3 m, measured a frame before.
    eng::Input& input = engine->Module<eng::Input>();
    input.SetKey("s", true);
    bool cameBack = false;
    // Ends at 2.5 m, inside the 3 m limit, so the button's change from hidden to shown falls
    // within the checked frames. The frame count bounds the walk if the character never arrives.
    for (int i = 0; i < 1200 && !cameBack; ++i) {
        const float before = m->vehicleCharacterDistance;
        RunFrames(1);
        EXPECT_EQ(Shown(*m, 1), before < 3.0f) << "distance " << before;
        cameBack = m->vehicleCharacterDistance < 2.5f;
    }
    input.SetKey("s", false);
    ASSERT_TRUE(cameBack);
    RunFrames(2);
    EXPECT_TRUE(Shown(*m, 1));

    m->EnterExitVehicle("Enter Vehicle");
    RunFrames(1);
    // Entering differs from leaving: isHuman turned true within a frame on the way out, but on the
    // way in it stays true until the change ends, although the character is already hidden.
    EXPECT_TRUE(m->isHuman);  // until the page lifts
    EXPECT_FALSE(m->character->IsActiveSelf());
    DrivingHud(*m, false);  // until the page lifts
    RunSeconds(2.2);
    DrivingHud(*m, true);
    EXPECT_FALSE(m->isHuman);
    EXPECT_TRUE(m->interactionCharacter->IsActiveSelf());
    EXPECT_TRUE(m->vehicleCameras->IsActiveSelf());
    EXPECT_FALSE(Shown(*m, 1));
    m->EnterExitVehicle("Somewhere");  // nothing
    RunFrames(1);
    EXPECT_FALSE(m->isHuman);
}

TEST_F(OnFoot, FallingOutOfTheWorldRespawnsAndEveryWalkerCanBeReached) {
    game::MainManager* m = Open();
    ASSERT_NE(m, nullptr);
    m->EnterExitVehicle("Exit Vehicle");
    RunSeconds(2.5);
    game::CharacterManager* walkers = m->characterManager.Get();
    ASSERT_NE(walkers, nullptr);
    // The respawn point is the first child of respawnPosition; the child is tested before its
    // object is taken, so a missing one ends in the assertion below.
    eng::SceneObject* respawn = walkers->respawnPosition->transform().GetChild(0)
                                    ? &walkers->respawnPosition->transform().GetChild(0)->object()
                                    : nullptr;
    ASSERT_NE(respawn, nullptr);

    // Every walker in turn: the R key for first person, V for the others; each falls off the
    // edge of the world (it is carried past the ground's edge) and comes back at the respawn point.
    std::set<std::string> seen;
    // Six turns for six names: the set can hold all of them only if no walker comes up twice.
    for (int turn = 0; turn < 6; ++turn) {
        eng::SceneObject* walker = Walker(*m);
        ASSERT_NE(walker, nullptr);
        ASSERT_TRUE(walker->IsActiveInTree()) << walker->name;
        seen.insert(walker->name);
        Hold("w", 1.0);
        EXPECT_FALSE(State(walker).empty()) << walker->name;
        walker->transform().SetPosition({5000.0f, 2.0f, 5000.0f});  // nothing below
        bool respawned = false;
        // Compared every frame, because the walker can move away from the point again after it is
        // put there.
        for (int i = 0; i < 600 && !respawned; ++i) {
            RunFrames(1);
            respawned = glm::length(walker->transform().position() - respawn->transform().position()) < 0.6f;
        }
        EXPECT_TRUE(respawned) << walker->name << " at " << walker->transform().position().y;
        // Half a second later the walker must still be up, which rules out a respawn that drops
        // through the ground.
        RunSeconds(0.5);
        EXPECT_GT(walker->transform().position().y, -1.0f) << walker->name;
        Hold(turn == 0 ? "r" : "v", 0.05);
    }
    EXPECT_TRUE(seen.count("First Person Character"));
    EXPECT_TRUE(seen.count("Third Person Character"));
    EXPECT_TRUE(seen.count("Physics Walker"));
    EXPECT_TRUE(seen.count("Clip Walker"));
    EXPECT_TRUE(seen.count("Simple Walker"));
    EXPECT_TRUE(seen.count("Sprint Walker"));
}

TEST_F(OnFoot, TheThirdPersonWalkerPlaysTheLandClipOnTouchingDown) {
    game::MainManager* m = Open();
    ASSERT_NE(m, nullptr);
    m->EnterExitVehicle("Exit Vehicle");
    RunSeconds(2.5);
    eng::SceneObject* walker = Walker(*m);
    ASSERT_NE(walker, nullptr);
    auto* shooter = walker->GetComponent<game::ThirdPersonShooter>();
    auto* player = walker->GetComponent<eng::AnimationPlayer>();
    // All three are needed before the next line reads the clip's name.
    ASSERT_TRUE(shooter && player && shooter->landAnimation);
    const std::string land = shooter->landAnimation->name;
    ASSERT_TRUE(player->HasState(land));

    // A jump, and a drop from 3 m: each ends in the land clip, which then gives way to idle.
    for (const char* how : {"jump", "drop"}) {
        SCOPED_TRACE(how);
        if (std::string(how) == "jump") {
            // Hold also runs a frame after the release, so the jump may already be under way when
            // the loop below starts.
            Hold("left shift", 0.05);
        } else {
            // Lifted without any jump input, so the landing has to be noticed from ground contact
            // and not from a jump having been started.
            walker->transform().SetPosition(walker->transform().position() + eng::Vec3(0.0f, 3.0f, 0.0f));
        }
        bool airborne = false, landed = false, landClipInTheAir = false;
        for (int i = 0; i < 180 && !landed; ++i) {
            RunFrames(1);
            airborne = airborne || !shooter->IsGrounded();
            // Being grounded counts as a landing only after a frame off the ground; otherwise the
            // walker standing there at the start would end the loop at once.
            landed = airborne && shooter->IsGrounded();
            // The frame of touching down is left out here, since the clip is expected to play from
            // that very frame.
            landClipInTheAir = landClipInTheAir || (!landed && player->IsPlaying(land));
        }
        ASSERT_TRUE(landed);
        EXPECT_FALSE(landClipInTheAir);
        ASSERT_TRUE(player->IsPlaying(land)) << "from the frame of touching down";
        const float early = player->GetState(land)->weight;
        RunSeconds(0.15);
        // The clip is blended in: its weight is still rising 0.15 s after the landing, while the
        // walker's state already reads Idle.
        EXPECT_GT(player->GetState(land)->weight, early);
        EXPECT_EQ(State(walker), "Idle");
        RunSeconds(0.9);
        EXPECT_FALSE(player->IsPlaying(land)) << "faded out after its length";
        // About 1.05 s after touching down the idle clip must have taken over nearly all the
        // weight, which also readies the walker for the second round.
        EXPECT_GT(player->GetState(shooter->idleAnimation->name)->weight, 0.9f);
    }
}

}  // namespace
