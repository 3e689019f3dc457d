#pragma once
#include "engine/core/Component.h"

namespace eng {

// Shows the data the game could not load (Application::loadErrors) over the picture of a
// window run, so a broken data file is seen at once while the rest of the game runs on. Drawn
// with the immediate-mode overlay; absent from headless runs, which end with a status instead.
class LoadErrorPanel : public Component {
  public:
    static constexpr int MAX_SHOWN = 6;  // the rest are in the log file
    void OnGui() override;
};

}  // namespace eng
