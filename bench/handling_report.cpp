// Handling report: every handling preset on one reference car, then every catalogue car on its
// own preset, driven through the same manoeuvres on the flat physics test ground, one line each.
//
//   0-100, 0-150   seconds from a standstill to 100 and 150 km/h at full throttle (keyboard)
//   top            highest speed reached at full throttle, km/h, and as a share of maxSpeed;
//                  gear reached / gears (the run ends once the speed stops rising)
//   mph            the top speed in the garage's unit, next to the figure the garage shows
//   100-0          metres to a stop from 100 km/h on the brake
//   lat g          steady lateral acceleration on a 40 m circle, in g
//   slide kb/btn   handbrake turn at 60 km/h by keyboard and by the on-screen buttons:
//                  seconds the rear wheel slides above the scoring slip, peak drift angle in
//                  degrees, and whether the car was caught (ok) or spun
//   lock           full lock with the throttle held from 60 km/h: holds or spins
//   park           metres a parked car moves in 10 s with the steering held at full lock
//
// Usage: handling_report [--reference NAME] [--car NAME] [--raw]
//   --reference  the car the eight presets are driven on (default "Brawley 68")
//   --car        only this catalogue car, without the preset rows
//   --raw        '|'-separated figures instead of the table, for scripts
// Speeds are the car's unit (carSpeed, twice metres per second) inside, km/h in the table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/cars/CarCatalogue.h"
#include "content/cars/CarModifications.h"
#include "content/cars/CarTemplates.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/TestGround.h"
#include "engine/store/Store.h"
#include "game/driving/MainManager.h"
#include "game/vehicle/VehicleController.h"
#include "game/vehicle/WheelAlignment.h"

namespace {

using game::VehicleController;
using Preset = VehicleController::ControllerType;

constexpr float FRAME = 1.0f / 60.0f;
constexpr float KMH_TO_CAR = 2.0f / 3.6f;       // km/h into the car's speed unit
constexpr float CAR_TO_MPH = 0.5f * 2.236936f;  // the car's speed unit into miles per hour
constexpr float SCORING_SLIP = 0.25f;           // rear sideways slip above which a drift scores
constexpr float GRAVITY = 9.81f;
bool g_raw = false;  // one line of '|'-separated figures per car, for scripts
constexpr const char* PRESET_NAMES[] = {"Simulator", "Drift",  "DriftVaro", "Arcade",
                                        "Fun",       "Driver", "Classic",   "Default"};

// The long straight of the test ground: from (-160, -190) heading 45 degrees, clear for 500 m.
const eng::Vec3 STRAIGHT_START{-160.0f, 0.0f, -190.0f};
constexpr float STRAIGHT_HEADING = 45.0f;
// Open asphalt for the circle and the slides.
const eng::Vec3 CIRCLE_CENTRE{-110.0f, 0.0f, 110.0f};
constexpr float CIRCLE_RADIUS = 40.0f;

float Wrap180(float degrees) {
    return std::remainder(degrees, 360.0f);
}

// Takes the car's analogue inputs after its own controls have run (the late frame), for the
// manoeuvres a keyboard cannot drive: holding a line, holding a speed.
class Pilot : public eng::Component {
  public:
    eng::Ref<VehicleController> car;
    std::function<float()> steer;     // -1..1; empty leaves the steering to the controls
    std::function<float()> throttle;  // -1..1; empty leaves the throttle to the controls
    void OnLateFrame() override {
        VehicleController* c = car.Get();
        if (!c) return;
        if (steer) c->steerInput = std::clamp(steer(), -1.0f, 1.0f);
        if (throttle) c->motorInput = std::clamp(throttle(), -1.0f, c->changingGear ? 0.0f : 1.0f);
    }
};

// One run: the test ground, the driving-scene manager and one car.
class Bench {
  public:
    explicit Bench(const content::CarSpec& spec, const eng::Vec3& at, float heading, bool keyboard) {
        engine_ = std::make_unique<eng::Engine>();
        engine_->SetStore(eng::Store::Open(":memory:"));
        engine_->Module<eng::PhysicsWorld>();
        content::AddCarModificationArt(*engine_);
        engine_->BeginBatch();
        eng::TestGround::Build(*engine_);
        eng::SceneObject* m = engine_->CreateObject("Main Manager");
        m->SetTag("Manager");
        manager = m->AddComponent<game::MainManager>();
        manager->mobileController = !keyboard;
        manager->ControllerChoise = 0;
        engine_->EndBatch();
        engine_->BeginBatch();
        eng::SceneObject* root = engine_->CreateObject(spec.name);
        std::string error;
        if (!content::BuildCarTemplate(*root, spec, error)) std::fprintf(stderr, "%s\n", error.c_str());
        root->transform().SetPositionAndRotation(at, eng::QuatFromEuler(eng::Vec3(0.0f, heading, 0.0f)));
        car = root->GetComponent<VehicleController>();
        pilot = engine_->CreateObject("Pilot")->AddComponent<Pilot>();
        pilot->car = car;
        engine_->EndBatch();
        Run(0.5f);
    }
    void Frame() {
        engine_->Frame(FRAME);
        time += FRAME;
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / FRAME + 0.5f); ++i) Frame();
    }
    void Key(const char* name, bool down) { engine_->Module<eng::Input>().SetKey(name, down); }
    eng::RigidBody* Body() const { return car->carRigidbody.Get(); }
    eng::Vec3 Position() const { return car->transform().position(); }
    float Speed() const { return eng::Magnitude(Body()->velocity()); }  // m/s
    // Angle from the car's heading to its direction of travel in the ground plane, degrees,
    // positive when the car moves to the right of where it points.
    float DriftAngle() const {
        eng::Vec3 v = Body()->velocity();
        v.y = 0.0f;
        if (eng::Magnitude(v) < 1.0f) return 0.0f;
        eng::Vec3 f = car->transform().forward();
        float heading = std::atan2(f.x, f.z), travel = std::atan2(v.x, v.z);
        return Wrap180((travel - heading) * eng::math::RAD2DEG);
    }
    float RearSlip() const {
        game::WheelAlignment* w = car->allWheelColliders[3].Get();
        eng::WheelHit hit;
        return w && w->wheelCollider->GetGroundHit(hit) ? hit.sidewaysSlip : 0.0f;
    }
    // Keeps a long run on the straight: 440 m down it the car is put back 380 m, keeping its
    // speed and heading (the ground is flat and alike there).
    void KeepOnStraight() {
        const eng::Vec3 along = eng::AngleAxis(STRAIGHT_HEADING, eng::kUp) * eng::kForward;
        const eng::Vec3 p = Position();
        if (glm::dot(p - STRAIGHT_START, along) > 440.0f) car->transform().SetPosition(p - along * 380.0f);
    }
    // Steering that holds the straight's line (used while only the throttle is measured).
    float HoldStraight() const {
        const eng::Vec3 along = eng::AngleAxis(STRAIGHT_HEADING, eng::kUp) * eng::kForward;
        const eng::Vec3 right = eng::AngleAxis(STRAIGHT_HEADING + 90.0f, eng::kUp) * eng::kForward;
        float offset = glm::dot(Position() - STRAIGHT_START, right);  // m, + to the right
        eng::Vec3 f = car->transform().forward();
        float headingError =
            Wrap180((std::atan2(f.x, f.z) - std::atan2(along.x, along.z)) * eng::math::RAD2DEG);
        float wanted = -0.15f * offset - 1.0f * headingError;  // degrees of wheel angle
        return wanted / std::max(car->steeringAngle, 1.0f);
    }

    std::unique_ptr<eng::Engine> engine_;
    game::MainManager* manager = nullptr;
    VehicleController* car = nullptr;
    Pilot* pilot = nullptr;
    float time = 0.0f;
};

struct Slide {
    float scoring = 0.0f;  // s above the scoring slip
    float peak = 0.0f;     // degrees
    bool spun = false;
};

struct Figures {
    float to100 = -1.0f, to150 = -1.0f;
    float top = 0.0f;  // car's unit
    int topGear = 0, gears = 0;
    float maxSpeed = 0.0f, garageTop = 0.0f;
    float brake = -1.0f;
    float lateralG = 0.0f;
    Slide keyboard, buttons;
    bool lockHolds = false;
    float lockPeak = 0.0f;
    float parked = 0.0f;
};

void Acceleration(const content::CarSpec& spec, Figures& out) {
    Bench b(spec, STRAIGHT_START, STRAIGHT_HEADING, true);
    b.pilot->steer = [&] { return b.HoldStraight(); };
    b.Key("w", true);
    out.gears = b.car->totalGears;
    out.maxSpeed = b.car->maxSpeed;
    const float start = b.time;
    float best = 0.0f, bestAt = 0.0f;
    while (b.time - start < 150.0f) {
        b.Frame();
        b.KeepOnStraight();
        const float s = b.car->carSpeed, t = b.time - start;
        if (out.to100 < 0.0f && s >= 100.0f * KMH_TO_CAR) out.to100 = t;
        if (out.to150 < 0.0f && s >= 150.0f * KMH_TO_CAR) out.to150 = t;
        if (s > best + 0.002f * b.car->maxSpeed) {
            best = s;
            bestAt = t;
        }
        out.top = std::max(out.top, s);
        out.topGear = std::max(out.topGear, b.car->currentGear + 1);
        if (t - bestAt > 8.0f) break;  // no longer gaining
    }
}

void Braking(const content::CarSpec& spec, Figures& out) {
    Bench b(spec, STRAIGHT_START, STRAIGHT_HEADING, true);
    b.pilot->steer = [&] { return b.HoldStraight(); };
    b.Key("w", true);
    while (b.car->carSpeed < 100.0f * KMH_TO_CAR && b.time < 40.0f) {
        b.Frame();
        b.KeepOnStraight();
    }
    if (b.car->carSpeed < 100.0f * KMH_TO_CAR) return;
    b.Key("w", false);
    b.Key("left shift", true);
    float distance = 0.0f;
    for (float t = 0.0f; t < 30.0f && b.Speed() > 0.3f; t += FRAME) {
        b.Frame();
        b.KeepOnStraight();
        distance += b.Speed() * FRAME;
    }
    out.brake = distance;
}

// Drives round the 40 m circle, raising the speed slowly while the car holds the line; the
// figure is the best 2-second mean of v^2 / r with the car within 2.5 m of the line throughout.
void Circle(const content::CarSpec& spec, Figures& out) {
    const eng::Vec3 at = CIRCLE_CENTRE + eng::Vec3(CIRCLE_RADIUS, 0.0f, 0.0f);
    Bench b(spec, at, 0.0f, true);  // heading north, circling anticlockwise seen from above
    float target = 8.0f;            // m/s
    b.pilot->steer = [&] {
        eng::Vec3 p = b.Position() - CIRCLE_CENTRE;
        float angle = std::atan2(p.z, p.x) + 8.0f / CIRCLE_RADIUS;  // 8 m ahead along the circle
        eng::Vec3 aim = CIRCLE_CENTRE + eng::Vec3(std::cos(angle), 0.0f, std::sin(angle)) * CIRCLE_RADIUS;
        eng::Vec3 to = aim - b.Position();
        eng::Vec3 f = b.car->transform().forward();
        float alpha = Wrap180((std::atan2(to.x, to.z) - std::atan2(f.x, f.z)) * eng::math::RAD2DEG) *
                      eng::math::DEG2RAD;
        float wheelbase = spec.wheelbase;
        float delta = std::atan2(2.0f * wheelbase * std::sin(alpha), eng::Magnitude(to)) * eng::math::RAD2DEG;
        return delta / std::max(b.car->steeringAngle, 1.0f);
    };
    b.pilot->throttle = [&] { return std::clamp(0.5f * (target - b.Speed()), -0.0f, 1.0f); };
    std::vector<float> window;
    std::vector<bool> onLine;
    const int windowFrames = static_cast<int>(2.0f / FRAME);
    float lost = 0.0f;
    for (float t = 0.0f; t < 90.0f; t += FRAME) {
        b.Frame();
        eng::Vec3 p = b.Position() - CIRCLE_CENTRE;
        p.y = 0.0f;
        float r = eng::Magnitude(p);
        float v = b.Speed();
        bool on = std::fabs(r - CIRCLE_RADIUS) < 2.5f;
        window.push_back(v * v / std::max(r, 1.0f));
        onLine.push_back(on);
        if (static_cast<int>(window.size()) > windowFrames) {
            window.erase(window.begin());
            onLine.erase(onLine.begin());
        }
        if (t > 3.0f && static_cast<int>(window.size()) == windowFrames &&
            std::all_of(onLine.begin(), onLine.end(), [](bool x) { return x; })) {
            float mean = 0.0f;
            for (float a : window) mean += a;
            mean /= static_cast<float>(window.size());
            out.lateralG = std::max(out.lateralG, mean / GRAVITY);
        }
        if (on) {
            target += 0.25f * FRAME;
        } else {
            lost += FRAME;
            target = std::max(target - 1.0f * FRAME, 5.0f);
        }
        if (lost > 12.0f) break;
    }
}

// Handbrake turn at 60 km/h to the left; for 4 s the driver holds the slide (steering toward it
// while the car points more than 8 degrees off its path, off the throttle past 45 degrees), then
// catches it in 3 s. Spun: more than 100 degrees off the path, or still 15 off at the end.
Slide HandbrakeTurn(const content::CarSpec& spec, bool keyboard) {
    Bench b(spec, STRAIGHT_START, STRAIGHT_HEADING, keyboard);
    auto press = [&](const char* key, const char* command, bool down) {
        if (keyboard) {
            b.Key(key, down);
        } else {
            b.manager->GetKey(std::string(command) + (down ? " Active" : " Inactive"));
        }
    };
    auto steerKey = [&](int side) {  // -1 left, 0 none, +1 right
        if (keyboard) {
            b.Key("a", side < 0);
            b.Key("d", side > 0);
        } else {
            b.manager->GetAxis(side < 0 ? "Left Active" : "Left Inactive");
            b.manager->GetAxis(side > 0 ? "Right Active" : "Right Inactive");
        }
    };
    auto gas = [&](bool on) {
        if (keyboard) {
            b.Key("w", on);
        } else {
            b.manager->GetAxis(on ? "Gas Active" : "Gas Inactive");
        }
    };
    b.pilot->steer = [&] { return b.HoldStraight(); };
    gas(true);
    while (b.car->carSpeed < 60.0f * KMH_TO_CAR && b.time < 30.0f) {
        b.Frame();
        b.KeepOnStraight();
    }
    b.pilot->steer = nullptr;
    Slide s;
    auto watch = [&](float seconds, const std::function<void()>& each) {
        for (float t = 0.0f; t < seconds; t += FRAME) {
            if (each) each();
            b.Frame();
            if (std::fabs(b.RearSlip()) > SCORING_SLIP) s.scoring += FRAME;
            if (b.Speed() > 3.0f) {
                float a = std::fabs(b.DriftAngle());
                s.peak = std::max(s.peak, a);
                if (a > 100.0f) s.spun = true;
            }
        }
    };
    steerKey(-1);
    press("space", "Handbrake", true);
    watch(0.5f, nullptr);
    press("space", "Handbrake", false);
    watch(0.3f, nullptr);
    watch(4.0f, [&] {
        float a = b.DriftAngle();
        steerKey(a > 8.0f ? 1 : (a < -8.0f ? -1 : 0));
        gas(std::fabs(a) < 45.0f);
    });
    // Catching it: off the throttle, steering toward the slide until the car runs straight.
    gas(false);
    watch(3.0f, [&] {
        float a = b.DriftAngle();
        steerKey(a > 5.0f ? 1 : (a < -5.0f ? -1 : 0));
    });
    steerKey(0);
    if (std::fabs(b.DriftAngle()) > 15.0f && b.Speed() > 3.0f) s.spun = true;
    return s;
}

void FullLock(const content::CarSpec& spec, Figures& out) {
    Bench b(spec, STRAIGHT_START, STRAIGHT_HEADING, true);
    b.pilot->steer = [&] { return b.HoldStraight(); };
    b.Key("w", true);
    while (b.car->carSpeed < 60.0f * KMH_TO_CAR && b.time < 30.0f) {
        b.Frame();
        b.KeepOnStraight();
    }
    b.pilot->steer = nullptr;
    b.Key("d", true);
    bool spun = false;
    for (float t = 0.0f; t < 6.0f; t += FRAME) {
        b.Frame();
        if (b.Speed() > 3.0f) {
            float a = std::fabs(b.DriftAngle());
            out.lockPeak = std::max(out.lockPeak, a);
            if (a > 90.0f) spun = true;
        }
    }
    out.lockHolds = !spun;
}

void Parked(const content::CarSpec& spec, Figures& out) {
    Bench b(spec, eng::Vec3(100.0f, 0.0f, -100.0f), 0.0f, true);
    b.Run(1.0f);
    eng::Vec3 from = b.Position();
    b.Key("d", true);
    b.Run(10.0f);
    out.parked = eng::Magnitude(b.Position() - from);
}

Figures Measure(const content::CarSpec& spec) {
    Figures f;
    Acceleration(spec, f);
    f.garageTop = spec.garageTopSpeed;
    Braking(spec, f);
    Circle(spec, f);
    f.keyboard = HandbrakeTurn(spec, true);
    f.buttons = HandbrakeTurn(spec, false);
    FullLock(spec, f);
    Parked(spec, f);
    return f;
}

std::string Seconds(float s) {
    char buf[16];
    if (s < 0.0f) return "  -  ";
    std::snprintf(buf, sizeof buf, "%5.1f", s);
    return buf;
}

std::string SlideText(const Slide& s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4.1f %3.0f %-4s", s.scoring, s.peak, s.spun ? "spun" : "ok");
    return buf;
}

void PrintHeader() {
    std::printf("%-24s %-9s %-3s %5s %5s %11s %5s %9s %6s %5s %-13s %-13s %-5s %5s\n", "car", "preset", "drv",
                "0-100", "0-150", "top km/h %", "gear", "mph/shown", "100-0", "lat g", "slide kb",
                "slide btn", "lock", "park");
}

void PrintRow(const std::string& label, const content::CarSpec& spec, const Figures& f) {
    if (g_raw) {
        std::printf("%s|%f|%f|%f|%d|%d|%f|%f|%f|%f|%d|%f|%f|%d|%d|%f\n", label.c_str(), f.to100, f.to150,
                    f.top, f.topGear, f.gears, f.maxSpeed, f.brake, f.lateralG, f.keyboard.scoring,
                    f.keyboard.spun, f.keyboard.peak, f.buttons.scoring, f.buttons.spun, f.lockHolds,
                    f.parked);
        return;
    }
    const char* drive[] = {"FWD", "RWD", "4WD"};
    char top[32], gear[16], mph[24];
    std::snprintf(top, sizeof top, "%4.0f %3.0f%%", f.top / KMH_TO_CAR, 100.0f * f.top / f.maxSpeed);
    std::snprintf(gear, sizeof gear, "%d/%d", f.topGear, f.gears);
    std::snprintf(mph, sizeof mph, "%3.0f/%3.0f", f.top * CAR_TO_MPH, f.garageTop);
    std::printf("%-24s %-9s %-3s %5s %5s %11s %5s %9s %6.1f %5.2f %-13s %-13s %-5s %5.2f\n", label.c_str(),
                PRESET_NAMES[std::clamp(spec.controllerType, 0, 7)], drive[std::clamp(spec.driveType, 0, 2)],
                Seconds(f.to100).c_str(), Seconds(f.to150).c_str(), top, gear, mph, f.brake, f.lateralG,
                SlideText(f.keyboard).c_str(), SlideText(f.buttons).c_str(), f.lockHolds ? "holds" : "spins",
                f.parked);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    eng::Log::SetEcho(false);
    std::string reference = "Brawley 68";
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reference") && i + 1 < argc) {
            reference = argv[++i];
        } else if (!std::strcmp(argv[i], "--car") && i + 1 < argc) {
            only = argv[++i];
        } else if (!std::strcmp(argv[i], "--raw")) {
            g_raw = true;
        } else {
            std::printf("usage: %s [--reference NAME] [--car NAME]\n", argv[0]);
            return 2;
        }
    }
    std::vector<content::CarCatalogueEntry> catalogue = content::LoadCarCatalogue();
    const content::CarSpec* ref = nullptr;
    for (const auto& e : catalogue) {
        if (e.valid && e.spec.name == reference) ref = &e.spec;
    }
    if (!ref) {
        std::fprintf(stderr, "no valid catalogue car named '%s'\n", reference.c_str());
        return 1;
    }
    if (!g_raw) PrintHeader();
    if (only.empty()) {
        for (int p = 0; p < 8; ++p) {
            content::CarSpec spec = *ref;
            spec.controllerType = p;
            PrintRow(reference + " as " + PRESET_NAMES[p], spec, Measure(spec));
        }
        std::printf("\n");
    }
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const auto& e = catalogue[i];
        if (!only.empty() && e.spec.name != only) continue;
        if (!e.valid) {
            std::printf("%2zu %-21s refused: %s\n", i, e.spec.name.c_str(), e.error.c_str());
            continue;
        }
        PrintRow(std::to_string(i) + " " + e.spec.name, e.spec, Measure(e.spec));
    }
    return 0;
}
