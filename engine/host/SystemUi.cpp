#include "engine/host/SystemUi.h"

namespace eng {

bool SystemUi::SetSystemUiVisibility(int flags, std::string& error) {
    if (visibilityHandler) {
        bool ok = visibilityHandler(flags, error);
        if (ok) lastFlags = flags;
        return ok;
    }
    lastFlags = flags;
    Screen& s = engine_.screen;
    // Re-asserting full screen brings a window back that another program pushed out of it.
    if (s.fullScreen && (flags & 4) != 0) s.SetResolution(s.width, s.height, true);
    return true;
}

std::string SystemUi::ApiLevel() const {
    return apiLevelHandler ? apiLevelHandler() : "Unknown";
}

}  // namespace eng
