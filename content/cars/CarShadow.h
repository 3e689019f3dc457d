#pragma once

namespace eng {
class Projector;
class SceneObject;
}  // namespace eng

namespace content {

// A soft blob shadow under a car: a darkening projector looking straight down from above the
// car's centre onto the ground around its outline. Its strength and detail follow the main
// camera's distance, and it is switched off far away or out of view. Heights are in the car's
// own frame (metres): ground where the wheels touch, floor the underside of the body, which
// the shadow does not paint above.
eng::Projector* AddCarShadow(eng::SceneObject& root, float length, float width, float ground, float floor);

}  // namespace content
