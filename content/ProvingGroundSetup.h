#pragma once
#include "engine/core/Component.h"

namespace content {

// Applies the proving ground's test-drive settings once everything in the scene exists: the
// control scheme over the one the manager read from the player's settings, and the car's
// handling preset (-1 leaves a value alone), and a camera behind the car when the scene has none.
class ProvingGroundSetup : public eng::Component {
  public:
    int controlScheme = -1;   // 0..3; -1 drives by keyboard
    int handlingPreset = -1;  // 0..7

    void OnStart() override;
};

}  // namespace content
