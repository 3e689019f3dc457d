#pragma once
#include <ctime>
#include <string>

#include "engine/core/Component.h"

namespace game {

// Photo mode: F12 in any scene, and the photo control of the driving scene's photo camera,
// save the 3D view without the interface as a PNG in the player's pictures folder (a
// "Sideslip" folder inside it), and a short line on screen says where it went or why it could
// not be written, in the player's language.
class PhotoMode : public eng::Component {
  public:
    static constexpr const char* PHOTO_FOLDER = "Sideslip";
    static constexpr float MESSAGE_SECONDS = 3.0f;  // real time, so a paused game still shows it

    std::string language = "English";  // "English" or "Turkish", from the store at the start
    std::string message;               // the line on screen; empty when none
    bool messageIsError = false;
    float messageTimer = 0.0f;  // seconds of the line left
    std::string lastPhoto;      // the last file written

    // Asks for a photo of this frame's view; the line comes once it is written (or not).
    void TakePhoto();

    // <pictures>/Sideslip; empty when the system names no pictures folder.
    static std::string PhotoFolder();
    // A file in the folder named by the local time, with -2, -3, ... when that name is taken.
    static std::string NewPhotoPath(const std::string& folder, std::time_t when);
    static std::string SavedText(const std::string& path, const std::string& language);
    static std::string FailedText(const std::string& path, const std::string& language);

    void OnStart() override;
    void OnFrame() override;
    void OnGui() override;

  private:
    void Show(const std::string& text, bool error);
    int pendingId_ = 0;
    std::string pendingPath_;
};

}  // namespace game
