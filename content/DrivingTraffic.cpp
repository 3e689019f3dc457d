/*
 * Fills the driving scene with computer-driven cars in three groups: chasers parked in rows behind
 * the player's start, cruisers spaced along the highway's points, and ambient cars spread over
 * closed loops. Counts, speeds and lanes come from the layout's traffic section, while a few
 * application settings override it. The cruisers and ambient cars get their route as a list of
 * scene objects plus the index of the next one to reach. The monitor is created first, because the
 * chasers and cruisers are then added to its pathCars and the loop cars to its ambientCars. The
 * world must already be built, since its spawn pose, ground height and highway line are read here.
 */
#include "content/DrivingTraffic.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/DataFile.h"
#include "content/DrivingWorld.h"
#include "content/DrivingWorldKit.h"
#include "content/TrafficCars.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/driving/MainManager.h"
#include "game/traffic/AmbientCars.h"
#include "game/traffic/ArtificialVehicleController.h"
#include "game/traffic/TrafficMonitor.h"

namespace content {

namespace {

using eng::Vec2;
using eng::Vec3;

// Used when the layout's traffic section gives no pathCars.
constexpr int DEFAULT_PATH_CARS = 12;
constexpr int MAX_PATH_CARS = 40;

// The layout's number is read first, so a setting that can't be parsed falls back to it. The
// result is clamped at the end whichever source won: a setting of 100 gives 40 cars and -3 gives
// none.
int PathCarCount(const eng::Engine& engine, const DataValue& traffic) {
    int count = static_cast<int>(world::Num(traffic, "pathCars", static_cast<float>(DEFAULT_PATH_CARS)));
    auto it = engine.application.settings.find("trafficCars");
    if (it != engine.application.settings.end()) {
        try {
            // stoi throws both for text without a leading number and for one too large for an int;
            // the handler catches both through their common base. Text after the digits is
            // ignored, so "12 cars" reads as 12.
            count = std::stoi(it->second);
        } catch (const std::exception&) {
            eng::Log::Warning("trafficCars is not a number: " + it->second + "; keeping " +
                              std::to_string(count));
        }
    }
    return std::clamp(count, 0, MAX_PATH_CARS);
}

// Seconds the chasers give the player before they set off: the layout's headStart unless the
// setting trafficHeadStart says otherwise.
float HeadStart(const eng::Engine& engine, const DataValue& traffic) {
    // Half a minute when the layout says nothing; a setting that doesn't parse leaves this value
    // in place.
    float seconds = world::Num(traffic, "headStart", 30.0f);
    auto it = engine.application.settings.find("trafficHeadStart");
    if (it != engine.application.settings.end()) {
        try {
            seconds = std::stof(it->second);
        } catch (const std::exception&) {
            eng::Log::Warning("trafficHeadStart is not a number: " + it->second);
        }
    }
    // A negative time becomes an immediate start, and ten minutes is the longest wait.
    return std::clamp(seconds, 0.0f, 600.0f);
}

// A closed loop as scene points, in driving order.
std::vector<eng::Ref<eng::SceneObject>> PointObjects(eng::Engine& engine, eng::SceneObject& parent,
                                                     const std::vector<Vec3>& points) {
    // The order of the list is the driving order, and a car's current index counts into it, so
    // points must not be sorted or dropped here.
    std::vector<eng::Ref<eng::SceneObject>> out;
    for (size_t i = 0; i < points.size(); ++i) {
        eng::SceneObject* p = engine.CreateObject("Point " + std::to_string(i), &parent);
        p->transform().SetPosition(points[i]);
        out.emplace_back(p);
    }
    return out;
}

// The rectangle's corners clockwise seen from above (north-west, north-east, south-east,
// south-west), moved out by lane so the cars keep to the right of the road's centre line.
std::vector<Vec3> RectangleLoop(Vec2 a, Vec2 b, float lane, float y) {
    // Taking the minimum and maximum first lets the layout name any two opposite corners in either
    // order. Corners (100, 0) and (0, 60) with a lane of 3.5 give x from -3.5 to 103.5 and z from
    // -3.5 to 63.5.
    const Vec2 lo = glm::min(a, b) - Vec2(lane), hi = glm::max(a, b) + Vec2(lane);
    return {{lo.x, y, hi.y}, {hi.x, y, hi.y}, {hi.x, y, lo.y}, {lo.x, y, lo.y}};
}

// The line moved sideways (to the right of travel for a positive offset).
std::vector<Vec3> Offset(const std::vector<Vec3>& line, float offset, float y) {
    std::vector<Vec3> out;
    for (size_t i = 0; i < line.size(); ++i) {
        // The direction at a point runs from its previous to its next neighbour, wrapping at the
        // ends because the line is closed. Corners therefore shift along the average of the two
        // legs. Height is dropped from the direction below, so a slope doesn't change the sideways
        // distance.
        const Vec3 d = line[(i + 1) % line.size()] - line[(i + line.size() - 1) % line.size()];
        const Vec3 side = eng::Normalized(glm::cross(eng::kUp, Vec3(d.x, 0.0f, d.z)));
        Vec3 p = line[i] + side * offset;
        p.y = y;
        out.push_back(p);
    }
    return out;
}

// Spreads count cars evenly along the closed loop; each starts heading for the point after
// its place.
void PlaceOnLoop(eng::Engine& engine, eng::SceneObject& parent, const std::string& name,
                 const std::vector<Vec3>& loop, int count, float speed, bool trigger,
                 game::TrafficMonitor& monitor) {
    // A loop needs two points to have a direction, and the spacing further down divides by count.
    if (loop.size() < 2 || count <= 0) return;
    eng::SceneObject* group = engine.CreateObject(name, &parent);
    eng::SceneObject* pointsRoot = engine.CreateObject("Waypoints", group);
    const auto points = PointObjects(engine, *pointsRoot, loop);
    // s[i] is the distance along the loop at point i, and the extra last entry is the whole length
    // including the closing leg. A 100 by 50 m rectangle gives 0, 100, 150, 250, 300.
    std::vector<float> s(loop.size() + 1, 0.0f);
    for (size_t i = 0; i < loop.size(); ++i)
        s[i + 1] = s[i] + glm::length(loop[(i + 1) % loop.size()] - loop[i]);
    for (int k = 0; k < count; ++k) {
        // Four cars on that 300 m loop stand at 0, 75, 150 and 225 m. k stays below count, so no
        // car lands on the closing point, which is the same place as the start.
        const float at = s.back() * static_cast<float>(k) / static_cast<float>(count);
        // Finds the leg that holds the distance. A car exactly on a corner belongs to the leg that
        // leaves it: at 150 m the search ends at i = 2 with t = 0, so the car faces along the new
        // leg.
        size_t i = 0;
        while (i + 1 < loop.size() && s[i + 1] <= at) ++i;
        const Vec3 a = loop[i], b = loop[(i + 1) % loop.size()];
        // Two equal points in a row make a leg of no length; the check avoids dividing by zero.
        const float t = s[i + 1] > s[i] ? (at - s[i]) / (s[i + 1] - s[i]) : 0.0f;
        eng::SceneObject* car =
            engine.Instantiate(trigger ? AMBIENT_VAN_TEMPLATE : AMBIENT_CAR_TEMPLATE, group);
        // A car that can't be made leaves a gap, as the others keep the places worked out for the
        // full count.
        if (!car) continue;
        car->transform().SetPositionAndRotation(a + (b - a) * t, eng::LookRotation(eng::Normalized(b - a)));
        const int next = static_cast<int>((i + 1) % loop.size());
        // The two controller types hold the same route under different field names, so whichever
        // one the template carries is filled in. All cars of a loop refer to the same point
        // objects.
        if (auto* c = car->GetComponent<game::IntelligenceCarController>()) {
            c->Points = points;
            c->CurrentPoint = next;
            c->EnginePower = speed;
        }
        if (auto* c = car->GetComponent<game::IntelligenceVehicleController>()) {
            c->pathPoints = points;
            c->currentPathIndex = next;
            c->maxMotorTorque = speed;
            c->motorTorque = speed;
        }
        monitor.ambientCars.emplace_back(car);
    }
}

}  // namespace

void BuildDrivingTraffic(eng::Engine& engine, game::MainManager& manager, const DrivingWorldInfo& world,
                         const DataValue& traffic) {
    // One template name stands for the whole set, so the templates are registered once however
    // often the scene opens.
    if (!engine.HasTemplate(TRAFFIC_CAR_TEMPLATE)) RegisterTrafficTemplates(engine);
    eng::SceneObject* root = engine.CreateObject("Traffic");
    auto* monitor = root->AddComponent<game::TrafficMonitor>();
    monitor->mainManager = &manager;
    monitor->headStart = HeadStart(engine, traffic);
    // The setting traffic=off leaves the world to the player (and keeps scripted runs that are
    // about something else clear of bumps from computer cars).
    if (auto it = engine.application.settings.find("traffic");
        it != engine.application.settings.end() &&
        (it->second == "0" || it->second == "false" || it->second == "off")) {
        // Leaves the monitor in place with its head start set and both car lists empty.
        return;
    }

    // The chasers wait in rows behind the start, facing the way the player's car faces.
    const int chasers = PathCarCount(engine, traffic);
    // At least 1, since it is the divisor of the remainder below. With 3, the cars at i = 2, 5, 8
    // and 11 are police, four of the default twelve; with 1 they all are.
    const int policeEvery = std::max(1, static_cast<int>(world::Num(traffic, "policeEvery", 3.0f)));
    const eng::Quat facing = eng::QuatFromEuler({0.0f, world.spawnHeading, 0.0f});
    eng::SceneObject* chase = engine.CreateObject("Chasers", root);
    for (int i = 0; i < chasers; ++i) {
        const bool police = i % policeEvery == policeEvery - 1;
        eng::SceneObject* car =
            engine.Instantiate(police ? POLICE_CAR_TEMPLATE : TRAFFIC_CAR_TEMPLATE, chase);
        if (!car) continue;
        // Rows of four, 8 m apart sideways and 9 m from row to row, in the frame of the player's
        // car. Car 5 gets x = -4 and z = -33, which is then turned by the spawn heading.
        const Vec3 offset{-12.0f + 8.0f * static_cast<float>(i % 4), 0.0f,
                          -24.0f - 9.0f * static_cast<float>(i / 4)};
        Vec3 at = world.spawnPosition + facing * offset;
        // The ground is sampled at each car's own place after the turn, because the rows may reach
        // over ground of another height than the start.
        at.y = world.GroundHeight(at.x, at.z) + 0.3f;
        car->transform().SetPositionAndRotation(at, facing);
        auto* c = car->GetComponent<game::ArtificialVehicleController>();
        if (!c) continue;
        c->mainManager = &manager;
        // Police take the middle point behind the player; the others spread to both sides.
        c->left = !police && i % 2 == 0;
        c->right = !police && i % 2 == 1;
        monitor->pathCars.emplace_back(c);
    }

    // A few path-following cars drive the highway's inner lanes by waypoints.
    const int cruisers = std::clamp(static_cast<int>(world::Num(traffic, "highwayWaypointCars", 2.0f)), 0, 8);
    if (cruisers > 0 && world.highway.size() > 4) {
        eng::SceneObject* group = engine.CreateObject("Highway Cruisers", root);
        eng::SceneObject* pointsRoot = engine.CreateObject("Waypoints", group);
        const auto inner = Offset(world.highway, -world::Num(traffic, "highwayLane", 5.5f), 0.5f);
        const auto points = PointObjects(engine, *pointsRoot, inner);
        for (int k = 0; k < cruisers; ++k) {
            // Spaced by point index, not by distance: two cars on 120 points start at 0 and 60.
            // Multiplying before dividing keeps the whole-number result even.
            const size_t i = inner.size() * static_cast<size_t>(k) / static_cast<size_t>(cruisers);
            eng::SceneObject* car = engine.Instantiate(TRAFFIC_CAR_TEMPLATE, group);
            if (!car) continue;
            const Vec3 next = inner[(i + 1) % inner.size()];
            car->transform().SetPositionAndRotation(inner[i] + Vec3(0.0f, 0.1f, 0.0f),
                                                    eng::LookRotation(eng::Normalized(next - inner[i])));
            auto* c = car->GetComponent<game::ArtificialVehicleController>();
            if (!c) continue;
            c->mainManager = &manager;
            // Unlike the chasers, these get a route of points and followVehicle turned off, though
            // both kinds share a controller type and the monitor's pathCars list.
            c->followVehicle = false;
            c->isMoving = true;
            c->pathPoints = points;
            c->currentPathIndex = static_cast<int>((i + 1) % inner.size());
            // A cruise, not a race: the point ahead is reached at a steady motorway pace.
            c->maxSpeed = world::Num(traffic, "highwayCruise", 60.0f);
            monitor->pathCars.emplace_back(c);
        }
    }

    // Ambient cars on their loops.
    eng::SceneObject* loops = engine.CreateObject("Ambient", root);
    const float y = AMBIENT_RIDE_HEIGHT + 0.05f;
    for (const DataValue& loop : traffic.Optional("loops").AsList()) {
        const std::string name = loop.Optional("name").AsText("Loop");
        const auto corners = world::Points2(loop, "rect");
        // A loop without exactly two corners is reported and passed over; the remaining loops are
        // still built.
        if (corners.size() != 2) {
            loop["rect"].Fail("two corners [x, z] of a rectangle");
            continue;
        }
        PlaceOnLoop(engine, *loops, name,
                    RectangleLoop(corners[0], corners[1], world::Num(loop, "lane", 3.5f), y),
                    static_cast<int>(world::Num(loop, "cars", 2.0f)), world::Num(loop, "speed", 10.0f),
                    loop.Optional("stopZone").AsBool(false), *monitor);
    }
    // These cars run in the same point order as the cruisers above but on the other side of the
    // highway's line, as the offset here is positive and theirs negative.
    if (world.highway.size() > 4) {
        const DataValue h = traffic.Optional("highway");
        PlaceOnLoop(engine, *loops, "Highway", Offset(world.highway, world::Num(h, "lane", 5.5f), y + 0.03f),
                    static_cast<int>(world::Num(h, "cars", 6.0f)), world::Num(h, "speed", 22.0f),
                    h.Optional("stopZone").AsBool(false), *monitor);
    }
}

}  // namespace content
