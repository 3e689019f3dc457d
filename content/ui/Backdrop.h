#pragma once

namespace eng {
class SceneObject;
}

namespace content::ui {

// The start and loading screens' backdrop, drawn from interface shapes: the city at dusk
// (LOOK: a sky from deep blue to orange at the horizon, a low warm sun, pastel blocks with lit
// windows, an asphalt street with white and yellow markings and red-and-white kerbs, a car in
// a strong paint). It fills its parent at any aspect ratio; nothing in it takes a press.
void MakeDuskCity(eng::SceneObject& parent);

}  // namespace content::ui
