#pragma once
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace game {

class AdManager;

// What the garage and the driving scene share around the ad manager when they change scene or
// ask for banners.
namespace SceneAds {

// Starts the full-screen ad of a scene change: when the ad manager reports internet it is
// initialised if needed, shows one full-screen ad and restarts the fuel clock at 180 s. Returns
// false (nothing done) without an ad manager or internet: the caller takes the fixed wait.
bool BeginLeaving(AdManager* ads);
// The wait after BeginLeaving: while the ad manager says a full-screen ad is in front, at most
// 5 s of frame time, then 1 s more; then change() runs.
eng::Routine WaitForAd(eng::Ref<AdManager> ads, std::function<void()> change);
// After the scene load has started: the next change waits for its own ad again.
void SceneLoadStarted(AdManager* ads);
// "Banner Ad Show" and "Banner Ad Hide" for both banners, top first; any other text goes to the
// ad manager unchanged. Nothing without an ad manager.
void DisplayBanner(AdManager* ads, const std::string& bannerStatus);

}  // namespace SceneAds
}  // namespace game
