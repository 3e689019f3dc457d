/*
 * TakePhoto queues a capture, and OnFrame then looks it up by id until a result arrives, however
 * many frames that takes. Either outcome becomes a line of text with a countdown, which OnGui
 * draws while the text is not empty. The pending id ties this together: 0 means idle, so it has to
 * be cleared on failure as well as success, or later presses would be ignored.
 */
#include "game/cameras/PhotoMode.h"

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/OverlayGui.h"
#include "engine/render/ScreenCapture.h"
#include "engine/store/Store.h"
#include "game/shell/InterfaceTexts.h"

namespace game {

namespace fs = std::filesystem;

std::string PhotoMode::PhotoFolder() {
    const std::string pictures = eng::ScreenCapture::UserPicturesFolder();
    // Passing the emptiness on lets TakePhoto report the missing folder; joining it with the
    // folder name would give a path relative to the working directory.
    if (pictures.empty()) return {};
    return (fs::path(pictures) / PHOTO_FOLDER).string();
}

// A photo taken at 14:05:09 gets a name ending in -140509.png, and a second one in that same
// second ends in -140509-2.png.
std::string PhotoMode::NewPhotoPath(const std::string& folder, std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "sideslip-%Y%m%d-%H%M%S", &tm);
    const fs::path base = fs::path(folder) / stamp;
    fs::path path = base.string() + ".png";
    // With an error code, exists returns false on a failed check instead of throwing, so the loop
    // ends and the current name is used.
    std::error_code ec;
    // Two photos in one second must not overwrite each other.
    for (int n = 2; fs::exists(path, ec) && n < 1000; ++n)
        path = base.string() + "-" + std::to_string(n) + ".png";
    return path.string();
}

std::string PhotoMode::SavedText(const std::string& path, const std::string& language) {
    return (language == InterfaceTexts::TURKISH ? "Fotoğraf kaydedildi: " : "Photo saved: ") + path;
}

std::string PhotoMode::FailedText(const std::string& path, const std::string& language) {
    if (language == InterfaceTexts::TURKISH) {
        return path.empty() ? "Fotoğraf kaydedilemedi: resimler klasörü bulunamadı"
                            : "Fotoğraf kaydedilemedi: " + path + " yazılamıyor";
    }
    return path.empty() ? "Photo not saved: no pictures folder found"
                        : "Photo not saved: " + path + " cannot be written";
}

void PhotoMode::OnStart() {
    // Without a store the default language stays.
    if (engine().hasStore())
        language = InterfaceTexts::LanguageFromStore(engine().store().GetInt("Language"));
}

// Replaces the line already up and restarts the countdown, so a newer message cuts an older one
// short.
void PhotoMode::Show(const std::string& text, bool error) {
    message = text;
    messageIsError = error;
    messageTimer = MESSAGE_SECONDS;
}

void PhotoMode::TakePhoto() {
    // One at a time: a second press before the first is written waits for the next press.
    if (pendingId_ != 0) return;
    const std::string folder = PhotoFolder();
    if (folder.empty()) {
        Show(FailedText({}, language), true);
        return;
    }
    // Kept until the result comes, because the failure line names the requested path while the
    // success line uses the path in the result.
    pendingPath_ = NewPhotoPath(folder, std::time(nullptr));
    pendingId_ = engine().Module<eng::ScreenCapture>().RequestSceneCapture(pendingPath_);
}

void PhotoMode::OnFrame() {
    if (const eng::Input* input = engine().FindModule<eng::Input>(); input && input->GetKeyDown("f12"))
        TakePhoto();
    if (pendingId_ != 0) {
        // A null result leaves the request pending, to be looked up again next frame.
        if (const eng::ScreenCapture::Result* r = engine().Module<eng::ScreenCapture>().Find(pendingId_)) {
            if (r->ok) {
                lastPhoto = r->path;
                Show(SavedText(r->path, language), false);
            } else {
                Show(FailedText(pendingPath_, language), true);
            }
            pendingId_ = 0;
        }
    }
    if (messageTimer > 0.0f) {
        messageTimer -= engine().time.unscaledFrameTime;
        if (messageTimer <= 0.0f) message.clear();
    }
}

void PhotoMode::OnGui() {
    if (message.empty() || !eng::OverlayGui::Active()) return;
    const eng::Vec2 screen = eng::OverlayGui::ScreenSize();
    eng::OverlayGui::Style style;
    // Below a screen height of 500 the minimum of 14 takes over; at 1080 the size is about 30.
    style.fontSize = std::max(14.0f, screen.y * 0.028f);
    style.textColor =
        messageIsError ? eng::Color(1.0f, 0.45f, 0.4f, 1.0f) : eng::Color(1.0f, 1.0f, 1.0f, 1.0f);
    style.background = eng::Color(0.08f, 0.09f, 0.12f, 0.85f);
    style.wordWrap = true;
    style.padding = style.fontSize * 0.5f;
    // A strip just under the drift panel, over the skyline rather than the car.
    const float width = screen.x * 0.5f;
    const float height = style.fontSize * 3.2f;
    // On a 1920 by 1080 screen the strip is 960 wide and starts at x 480, y about 389.
    eng::OverlayGui::Label({(screen.x - width) * 0.5f, screen.y * 0.36f, width, height}, message, style);
}

}  // namespace game
