// The car's lamps as the renderer sees them: real lights behind the lenses, lens flares faded
// by the car's FlareManager, the headlights' glow on the road, and the exhaust tip's flame.
#include "content/cars/CarLamps.h"

#include "content/cars/CarModel.h"
#include "engine/core/Engine.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "game/vehicle/FlareManager.h"
#include "game/vehicle/LightGroundFade.h"
#include "game/vehicle/MyExhaustSystem.h"
#include "game/vehicle/ParticleManager.h"
#include "game/vehicle/VehicleController.h"

namespace content {

namespace {

using eng::Color;
using eng::Vec3;

constexpr const char* VEHICLE_PATH = "ConfigurableJoints/Chassis/Vehicle";

// Positions passed here are relative to the parent, so the lamps below line up with the car's
// frame as long as their group sits unrotated at the vehicle's origin.
eng::SceneObject* At(eng::SceneObject& parent, const std::string& name, const Vec3& local) {
    eng::SceneObject* o = parent.engine().CreateObject(name, &parent);
    o->transform().SetLocalPosition(local);
    return o;
}

eng::LensFlare* Flare(eng::SceneObject& group, const std::string& name, const Vec3& local, const Color& c,
                      float brightness) {
    auto* f = At(group, name, local)->AddComponent<eng::LensFlare>();
    f->color = c;
    f->brightness = brightness;
    return f;
}

// Hands nothing back: unlike the flares, these lights are registered with no manager, and being a
// child of the lamp group is their one tie to it.
void PointLight(eng::SceneObject& group, const std::string& name, const Vec3& local, const Color& c,
                float intensity, float range) {
    auto* l = At(group, name, local)->AddComponent<eng::Light>();
    l->type = eng::LightType::Point;
    l->color = c;
    l->intensity = intensity;
    l->range = range;
}

}  // namespace

void BuildCarLamps(eng::SceneObject& root, const CarSpec& spec) {
    auto* car = root.GetComponent<game::VehicleController>();
    eng::SceneObject* vehicle = root.Find(VEHICLE_PATH);
    // Without the controller or the vehicle node nothing is added at all, not even the
    // FlareManager.
    if (!car || !vehicle) return;
    const CarShape s = ShapeOf(spec);
    // Half width, nose and tail. A car 4.4 m long and 1.8 m wide gives 0.9, 2.2 and -2.2, which
    // puts the head flares 0.612 m either side of the middle.
    const float hw = 0.5f * s.width, zn = 0.5f * s.length, zt = -0.5f * s.length;
    // AddCarModifications looks this component up on the root, so the lamps have to be built
    // before the modifications.
    auto* flares = root.AddComponent<game::FlareManager>();

    if (eng::SceneObject* head = vehicle->Find("Lights/Head Lights")) {
        for (float side : {-1.0f, 1.0f}) {
            // Same x and y as the lenses in BuildCarModel, so move the two together. The lens
            // boxes reach 0.015 m past the nose and the flare sits at 0.03 m, clear of them.
            flares->frontFlares.emplace_back(Flare(*head, side < 0 ? "Head Flare Left" : "Head Flare Right",
                                                   Vec3(0.68f * hw * side, s.noseTop - 0.07f, zn + 0.03f),
                                                   Color(1.0f, 0.95f, 0.85f), 0.35f));
        }
        // The pool of light on the road ahead, fading while the car is in the air.
        eng::SceneObject* glow = At(*head, "Head Light Glow", Vec3(0.0f, 0.03f, zn + 4.0f));
        // Made anew for each car, so nothing done to it can dim another car's glow.
        auto material = std::make_shared<eng::Material>("Unlit");
        material->name = "Head Light Glow";
        // Additive blending can only brighten the road, so the darker the colour gets, the less of
        // the pool shows, and black hides it.
        material->renderMode = eng::RenderMode::Additive;
        material->SetColor(Color(0.55f, 0.5f, 0.4f));
        // The plane is 1.3 car widths wide and 7 m long. Centred 4 m ahead of the nose, it covers
        // the road from 0.5 m to 7.5 m in front.
        auto* renderer = glow->AddComponent<eng::MeshRenderer>(
            eng::MeshBuilder::Plane(eng::Vec2(2.6f * hw, 7.0f)), material);
        renderer->castShadows = false;
        auto* fade = glow->AddComponent<game::LightGroundFade>();
        fade->targetRenderer = renderer;
        fade->vehicleController = car;
        fade->onIntensity = 0.25f;
    }
    if (eng::SceneObject* brake = vehicle->Find("Lights/Brake Lights")) {
        for (float side : {-1.0f, 1.0f}) {
            flares->backFlares.emplace_back(Flare(*brake, side < 0 ? "Brake Flare Left" : "Brake Flare Right",
                                                  Vec3(0.7f * hw * side, s.tailTop - 0.06f, zt - 0.03f),
                                                  Color(1.0f, 0.1f, 0.05f), 0.2f));
        }
        // One light in the middle serves both lamps. It hangs 0.4 m behind the tail so that it
        // shines on the bodywork and the ground from outside the shell.
        PointLight(*brake, "Brake Light Glow", Vec3(0.0f, s.tailTop - 0.06f, zt - 0.4f),
                   Color(1.0f, 0.05f, 0.02f), 1.5f, 4.0f);
    }
    if (eng::SceneObject* reverse = vehicle->Find("Lights/Reverse Lights")) {
        PointLight(*reverse, "Reverse Light Glow", Vec3(0.0f, s.tailTop - 0.09f, zt - 0.5f),
                   Color(1.0f, 1.0f, 0.95f), 1.2f, 5.0f);
    }

    if (eng::SceneObject* exhaust = vehicle->Find("Exhaust")) {
        // The tip's own flame and glow for lift-off and boost, on top of the car's fire effect.
        eng::SceneObject* tip = At(*exhaust, "Flame Tip", Vec3(0.0f));
        tip->transform().SetLocalRotation(eng::QuatFromEuler(Vec3(0.0f, 180.0f, 0.0f)));
        auto* flame = tip->AddComponent<eng::ParticleEmitter>();
        eng::ApplyParticlePreset(*flame, eng::ParticlePreset::Flames);
        flame->playOnAwake = true;
        // The emitter plays from the start but emits nothing while this is off, and the light
        // below begins at zero intensity, so a new car shows no flame.
        flame->emissionEnabled = false;
        // The tip is turned round, so its local +z points behind the car and the light sits 0.3 m
        // back, inside the flame.
        eng::SceneObject* glow = At(*tip, "Flame Light", Vec3(0.0f, 0.0f, 0.3f));
        auto* light = glow->AddComponent<eng::Light>();
        light->type = eng::LightType::Point;
        light->color = Color(1.0f, 0.45f, 0.1f);
        light->intensity = 0.0f;
        light->range = 4.0f;
        auto* system = tip->AddComponent<game::MyExhaustSystem>();
        system->flameParticle = flame;
        system->flameLight = light;
        exhaust->AddComponent<game::ParticleManager>();
    }
}

}  // namespace content
