/*
 * Maps scene names to builder functions and tracks one asynchronous load at a time. LoadSceneAsync
 * only records the request; later Update calls raise its progress and finally activate it, while
 * LoadScene activates within the call.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

void SceneManager::Register(const std::string& name, Builder builder) {
    builders_[name] = std::move(builder);
}

bool SceneManager::Has(const std::string& name) const {
    return builders_.count(name) != 0;
}

std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(const std::string& name) {
    if (!Has(name)) {
        Log::Error("Scene \"" + name + "\" cannot be loaded: no scene of that name is registered");
        return nullptr;
    }
    if (load_ && !load_->isDone) {
        // The newest request wins; the older one will never activate.
        load_->superseded = true;
        // Ends any polling on isDone; the completed callback is not called for a superseded load.
        load_->isDone = true;
    }
    load_ = std::make_shared<SceneLoad>();
    load_->sceneName = name;
    return load_;
}

bool SceneManager::LoadScene(const std::string& name) {
    if (!Has(name)) {
        Log::Error("Scene \"" + name + "\" cannot be loaded: no scene of that name is registered");
        return false;
    }
    Activate(name);
    return true;
}

void SceneManager::Update() {
    if (!load_ || load_->isDone) return;
    // Holds its own reference, because the builder or the completed callback may start another
    // load and so replace load_.
    auto load = load_;
    if (load->progress < 0.9f) {
        // With a step of 0.3, three calls reach 0.9 and the fourth activates, if allowed.
        load->progress = std::min(0.9f, load->progress + progressPerFrame);
        return;
    }
    if (!load->allowSceneActivation) return;
    Activate(load->sceneName);
    load->progress = 1.0f;
    load->isDone = true;
    if (load->completed) load->completed(*load);
}

void SceneManager::Activate(const std::string& name) {
    engine_.ActivateNewScene(name);
    activeName_ = name;
    engine_.BeginBatch();
    builders_[name](engine_);
    engine_.EndBatch();
}

}  // namespace eng
