#include "content/cars/CarShadow.h"

#include <algorithm>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/Projector.h"
#include "engine/render/TextureBuilder.h"
#include "game/cameras/ProjectorOptimizer.h"
#include "game/cameras/ProjectorSetup.h"

namespace content {

namespace {
// The projector sits this far above the ground: high enough that the footprint barely changes
// over bumps, low enough to stay in the chase cameras' view (the optimizer's view test).
constexpr float HEIGHT = 3.0f;
constexpr float BELOW_GROUND = 0.4f;  // reach past the ground, for kerbs and dips
// The spot is dark in its middle half and fades out to its edge, so the rectangle is larger
// than the car: the fade starts under the body and ends a little outside it.
constexpr float LENGTH_MARGIN = 1.5f, WIDTH_MARGIN = 1.9f;
constexpr float SPOT_HARDNESS = 0.65f;
}  // namespace

eng::Projector* AddCarShadow(eng::SceneObject& root, float length, float width, float ground, float floor) {
    eng::SceneObject* o = root.engine().CreateObject("Shadow Projector", &root);
    o->transform().SetLocalPosition({0.0f, ground + HEIGHT, 0.0f});
    // Looking down with its x axis along the car and y across it: aspect = length / width.
    o->transform().SetLocalRotation(eng::LookRotation(eng::Vec3(0.0f, -1.0f, 0.0f), eng::kRight));
    auto* projector = o->AddComponent<eng::Projector>();
    projector->farClipPlane = HEIGHT + BELOW_GROUND;
    projector->nearClipPlane = std::clamp(HEIGHT - (floor - ground), 0.1f, HEIGHT);
    static const eng::TexturePtr spot = eng::TextureBuilder::SoftSpot(64, SPOT_HARDNESS);
    auto material = std::make_shared<eng::Material>("Projector/Multiply");
    material->name = "Car Shadow";
    material->SetMainTexture(spot);
    projector->material = material;
    auto* setup = o->AddComponent<game::ProjectorSetup>();
    setup->length = length * LENGTH_MARGIN;
    setup->width = width * WIDTH_MARGIN;
    // Sized before the optimizer records the field of view it scales.
    setup->Apply();
    auto* optimizer = o->AddComponent<game::ProjectorOptimizer>();
    optimizer->mobileShaderLight = "Mobile/Light";
    optimizer->mobileShaderMultiply = "Mobile/Multiply";
    return projector;
}

}  // namespace content
