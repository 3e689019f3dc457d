#pragma once
#include <vector>

#include "engine/audio/AudioClip.h"

namespace eng {
class Random;
}

namespace game {

// Picks the footstep to play from a list whose first entry is the one played last: a random
// clip from positions 1 to count - 1, swapped into position 0, so the same clip never sounds
// twice in a row. With fewer than two clips there is nothing to choose from: an empty list
// plays nothing and a single clip plays every time. Returns nullptr for nothing to play.
eng::AudioClipPtr PickFootstep(std::vector<eng::AudioClipPtr>& clips, eng::Random& random);

}  // namespace game
