/*
 * Loads scenes in the background behind an overlay that is kept across scenes and reused.
 * LoadScene creates the overlay when none exists, shows it and starts the load with activation
 * held back. OnFrame then updates the progress text, releases the activation and hides the overlay
 * once the load is done. Both sides find the overlay through the static references, which OnCreate
 * keeps pointing at a single instance.
 */
#include "game/shell/Loading.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/store/Store.h"
#include "engine/ui/Text.h"

namespace game {

eng::Ref<Loading> Loading::instance;
eng::Ref<eng::SceneObject> Loading::loadingInstance;

void Loading::LoadScene(const std::string& sceneName) {
    eng::Engine* e = eng::Engine::Current();
    if (!e) return;
    if (!instance) {
        eng::SceneObject* overlay = e->Instantiate(TEMPLATE_NAME);
        if (!overlay) {
            eng::Log::Error("The loading overlay template is missing; loading \"" + sceneName +
                            "\" without it");
        } else {
            loadingInstance = overlay;
            instance = overlay->GetComponent<Loading>();
            e->KeepAcrossScenes(overlay);
        }
    }
    Loading* self = instance.Get();
    if (eng::SceneObject* o = loadingInstance.Get()) o->SetActive(true);
    std::shared_ptr<eng::SceneLoad> op = e->scenes().LoadSceneAsync(sceneName);
    if (!op) {
        // Unknown scene: the current one keeps running, so nothing may be left stuck.
        if (eng::SceneObject* o = loadingInstance.Get()) o->SetActive(false);
        e->audioListener.paused = false;
        return;
    }
    // Looks the instance up when the load completes instead of capturing self, since the overlay
    // may be gone by then.
    op->completed = [](eng::SceneLoad& done) {
        if (Loading* l = instance.Get()) l->OnLoadOperationComplete(done);
    };
    op->allowSceneActivation = false;
    if (self) {
        self->loadingOperation = op;
    } else {
        // Without a Loading component no OnFrame would lift the hold, so the scene may activate at
        // once.
        op->allowSceneActivation = true;
    }
}

void Loading::OnCreate() {
    // A second overlay removes itself and returns before it can overwrite the shared references.
    if (instance && instance.Get() != this) {
        engine().Destroy(&object());
        return;
    }
    instance = this;
    loadingInstance = &object();
    engine().KeepAcrossScenes(&object());
}

void Loading::OnStart() {
    language = engine().store().GetInt("Language");
    const std::string clone = "(Clone)";
    if (auto pos = object().name.find(clone); pos != std::string::npos)
        object().name.erase(pos, clone.size());
}

void Loading::OnFrame() {
    if (!loadingOperation) return;
    eng::SceneLoad& op = *loadingOperation;
    // Lifts the hold set in LoadScene; the overlay stays up until isDone.
    if (op.progress >= 0.9f) op.allowSceneActivation = true;
    if (op.isDone) {
        object().SetActive(false);
        loadingOperation.reset();
        return;
    }
    // A progress of 0.42 shows as "Loading %42".
    if (eng::Text* t = loadingText.Get()) {
        t->text = std::string(language != 0 ? "YÜKLENİYOR %" : "Loading %") +
                  std::to_string(eng::math::RoundToInt(op.progress * 100.0f));
    }
}

void Loading::OnLoadOperationComplete(eng::SceneLoad&) {
    char buf[160];
    double mb = eng::Application::ResidentBytes() / 1024.0 / 1024.0;
    double peak = eng::Application::PeakResidentBytes() / 1024.0 / 1024.0;
    std::snprintf(buf, sizeof buf, "Scene loaded. Heap in use: %.2f MB, total allocated: %.2f MB", mb, peak);
    eng::Log::Warning(buf);
}

}  // namespace game
