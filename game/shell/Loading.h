#pragma once
#include <memory>
#include <string>

#include "engine/core/Engine.h"

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace game {

// The loading overlay: every scene change goes through LoadScene, which loads the scene in the
// background while the overlay shows the progress in the player's language. The overlay object
// is created from the "LoadingLevel" template on first use and survives scene changes.
class Loading : public eng::Component {
  public:
    eng::Ref<eng::Text> loadingText;
    eng::Ref<eng::Image> loadingImage;
    int language = 0;  // copy of the store's "Language" taken when the overlay starts
    std::shared_ptr<eng::SceneLoad> loadingOperation;

    static eng::Ref<Loading> instance;
    static eng::Ref<eng::SceneObject> loadingInstance;

    static constexpr const char* TEMPLATE_NAME = "LoadingLevel";

    static void LoadScene(const std::string& sceneName);
    void OnLoadOperationComplete(eng::SceneLoad& operation);

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
};

}  // namespace game
