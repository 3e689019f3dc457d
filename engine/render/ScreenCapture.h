#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {

// Pictures of the 3D view without the interface: a request is served by the renderer at the
// end of the next frame's 3D drawing, before any canvas or overlay is drawn over it, and
// written as a PNG. Headless runs have no renderer; their requests fail at once.
class ScreenCapture : public EngineModule {
  public:
    struct Result {
        int id = 0;
        bool ok = false;
        std::string path;
        std::string error;  // why it failed, naming the path or folder
    };
    static constexpr size_t MAX_RESULTS = 32;  // older results are forgotten

    explicit ScreenCapture(Engine& engine) : engine_(engine) {}

    // Asks for the next frame's 3D view at path (missing folders are created). The id finds
    // the result later; it is never 0.
    int RequestSceneCapture(const std::string& path);
    // The result of request id; nullptr while it waits (and for ids long forgotten).
    const Result* Find(int id) const;

    // The renderer's side: whether a picture is wanted this frame, then the picture (RGBA8,
    // rows top to bottom) or the reason there is none.
    bool wanted() const { return !pending_.empty(); }
    void Deliver(const std::vector<std::uint8_t>& rgba, int width, int height);
    void FailPending(const std::string& reason);

    // The user's pictures folder by the XDG rules: $XDG_PICTURES_DIR when absolute, else the
    // XDG_PICTURES_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (default ~/.config), else
    // ~/Pictures. Only "$HOME/..." and absolute values are taken from the file (nothing in it
    // is run or expanded further). Empty when there is no absolute $HOME to fall back on.
    static std::string UserPicturesFolder();

  private:
    struct Request {
        int id;
        std::string path;
    };
    void Finish(const Request& request, bool ok, const std::string& error);

    Engine& engine_;
    int nextId_ = 1;
    std::vector<Request> pending_;
    std::deque<Result> results_;
};

}  // namespace eng
