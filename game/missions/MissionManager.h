#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class SceneObject;
class Text;
}  // namespace eng

namespace game {

class AdManager;
class MainManager;

// The driving scene's timed checkpoint races. The player drives into the entry zone, picks a
// mission on the panel and is put at its start; 60 seconds run down, each checkpoint passed in
// order adds 5, an arrow above the car points at the next one. Reaching the finish in time
// wins and raises the mission progress in the store (never lowers it); running out of time
// loses. Found by the tag "MissionManager".
class MissionManager : public eng::Component {
  public:
    static constexpr int MISSION_COUNT = 12;
    static constexpr float START_SECONDS = 60.0f;
    static constexpr float CHECKPOINT_SECONDS = 5.0f;
    static constexpr float ARROW_HEIGHT = 3.2f;  // m above the car's centre point

    eng::Ref<eng::SceneObject> adManager;                   // tag "AdManager"; banners are skipped without it
    eng::Ref<MainManager> mainManager;                      // tag "Manager"
    std::vector<eng::Ref<eng::SceneObject>> results;        // [0] success panel, [1] failure panel
    std::vector<eng::Ref<eng::SceneObject>> positions;      // start point and heading of each mission
    std::vector<eng::Ref<eng::SceneObject>> objectsOnDuty;  // the mission screens
    eng::Ref<eng::SceneObject> arrow;
    eng::Ref<eng::SceneObject> canvas;
    eng::Ref<eng::SceneObject> boxCollision;  // the entry zone
    eng::Ref<eng::SceneObject> levelsUI;      // the mission selection panel
    eng::Ref<eng::SceneObject> missionText;   // the sign in the world that turns to the player
    eng::Ref<eng::Text> timeText;
    eng::Ref<eng::SceneObject> timePanel;  // the plate behind the countdown, shown and hidden with it
    float timeRemaining = START_SECONDS;   // s
    eng::Vec3 spawnArea{0.0f};             // where the car is put on leaving the entry zone
    eng::Ref<eng::SceneObject> center;     // tag "CenterofMass"
    eng::Ref<eng::SceneObject> player;     // tag "Player"
    bool lastActiveState = false;
    int checkpoint = 0;  // index of the next checkpoint of the current mission
    bool inMission = false;
    bool missionCompleted = false;
    // Lock icons of missions 1 to 11 (the first mission is always open): icon i shows while the
    // progress is at most i.
    std::vector<eng::Ref<eng::SceneObject>> locks;
    std::vector<eng::Ref<eng::SceneObject>> missions;  // each mission's root, holding its checkpoints
    std::string lockKey = "MissionLevel";
    int currentMission = 0;
    int lockValue = 0;
    std::vector<eng::Ref<eng::SceneObject>> collision0, collision1, collision2, collision3, collision4,
        collision5, collision6, collision7, collision8, collision9, collision10, collision11;
    std::vector<std::vector<eng::Ref<eng::SceneObject>>> collisions;  // built before the first frame
    std::string language = "English";
    std::vector<eng::Ref<eng::Text>> languageText;
    std::vector<std::string> languageEnglish, languageTurkish;

    void SelectMission(int missionIndex);
    void StartMission();
    void CompleteMission();
    void LeaveBoxCollision();
    void CompleteInMission();
    bool OnDuty() const;
    bool AreObjectsActive() const;
    // The checkpoint that can be passed now: C[checkpoint] of the running mission, or null.
    eng::SceneObject* CurrentCheckpoint() const;
    // Banner requests made so far (each a pair, top then bottom), for the record.
    int bannerRequests() const { return bannerRequests_; }

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnLateFrame() override;
    void OnDestroy() override;

  private:
    void FindLinks();
    // Tells the ad manager, once found, whether a mission screen is up (its missionOnDuty).
    void HookAds();
    void Timer();
    void Results();
    void ShowCheckpoints();
    void Banners(bool show);
    void PutCar(const eng::Vec3& position, const eng::Quat& rotation);
    void ShowCountdown(bool shown);
    void DeactivateCurrentMission();
    int telemetryId_ = 0;
    int bannerRequests_ = 0;
    eng::Ref<AdManager> hookedAds_;  // the ad manager whose missionOnDuty this set
};

}  // namespace game
