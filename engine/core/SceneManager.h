#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace eng {

class Engine;
class Scene;

// An asynchronous scene load. Progress climbs over a few frames to 0.9 and holds there until
// allowSceneActivation is set; activation then unloads the old scene and builds the new one.
struct SceneLoad {
    std::string sceneName;
    float progress = 0.0f;
    bool allowSceneActivation = true;
    bool isDone = false;
    bool superseded = false;  // a newer load replaced this one before it activated
    std::function<void(SceneLoad&)> completed;
};

class SceneManager {
  public:
    using Builder = std::function<void(Engine& engine)>;

    explicit SceneManager(Engine& engine) : engine_(engine) {}

    void Register(const std::string& name, Builder builder);
    bool Has(const std::string& name) const;
    // Starts a single-mode load; an unknown name logs an error and returns nullptr, leaving the
    // current scene running.
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    // Loads at once (start-up and tests).
    bool LoadScene(const std::string& name);
    const std::string& activeSceneName() const { return activeName_; }
    std::shared_ptr<SceneLoad> currentLoad() const { return load_; }

    // Advances the load in progress; called by the engine at the end of every frame.
    void Update();

    // Progress gained per frame while loading (0.9 is reached after ceil(0.9 / step) frames).
    float progressPerFrame = 0.3f;

  private:
    void Activate(const std::string& name);

    Engine& engine_;
    std::map<std::string, Builder> builders_;
    std::shared_ptr<SceneLoad> load_;
    std::string activeName_;
};

}  // namespace eng
