#include "game/ads/CloseImage.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"

namespace game {

void CloseImage::OnStart() {
    StartRoutine(Pulse());
    StartRoutine(Removal());
}

float CloseImage::ScaleAt(double t) const {
    if (!(pulseDuration > 0.0f)) return maxScale;
    const double r = std::fmod(t / pulseDuration, 2.0);
    const double p = 1.0 - std::abs(r - 1.0);  // 0 .. 1 .. 0 over two pulse durations
    return minScale + (maxScale - minScale) * static_cast<float>(p);
}

eng::Routine CloseImage::Pulse() {
    for (;;) {
        // Without an image the routine still yields every frame, so it never stalls one.
        if (eng::Image* i = image.Get()) {
            const float s = ScaleAt(engine().time.time);
            i->transform().SetLocalScale({s, s, 1.0f});
        }
        co_await eng::NextFrame();
    }
}

eng::Routine CloseImage::Removal() {
    co_await eng::Wait(destroyTime);
    DestroyObject();
}

void CloseImage::DestroyObject() {
    engine().Destroy(&object());
}

}  // namespace game
