#include <cstdio>

#include "content/Game.h"
#include "engine/host/Options.h"

namespace content {

int RunWindowed(eng::Engine&, const eng::Options&) {
    std::fprintf(stderr, "sideslip: this build has no window host yet; run with --headless\n");
    return 2;
}

}  // namespace content
