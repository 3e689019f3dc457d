/*
 * Turns world settings into the hill, highway, harbour, landmarks and outer wall, each as meshes
 * with colliders beside them. Roads start as a centre line of points, which the strip helpers
 * widen into asphalt, edge lines and dashes. The shared DrivingWorldInfo carries the results: the
 * terrain grid, both road lines, the boundary and a running collider count. BuildHill has to run
 * before BuildLandmarks and before GroundHeight is asked for hill heights, because both read the
 * terrain it fills in. BuildBoundary needs info.size set beforehand.
 */
#include "content/DrivingWorldRegions.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
#include <vector>

#include "content/DrivingWorld.h"
#include "content/DrivingWorldKit.h"
#include "content/DrivingWorldPhysics.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"

namespace content {

using eng::Color;
using eng::Vec2;
using eng::Vec3;
using world::Num;

namespace {

const Color GRASS_LOW{0.27f, 0.62f, 0.22f, 1.0f};
const Color GRASS_HIGH{0.36f, 0.56f, 0.24f, 1.0f};
const Color ROCK{0.52f, 0.5f, 0.5f, 1.0f};
const Color ASPHALT{0.30f, 0.32f, 0.38f, 1.0f};
const Color HIGHWAY_ASPHALT{0.27f, 0.29f, 0.35f, 1.0f};
const Color CONCRETE{0.66f, 0.66f, 0.64f, 1.0f};
const Color BARRIER{0.72f, 0.72f, 0.7f, 1.0f};
const Color MARK_WHITE{0.92f, 0.92f, 0.9f, 1.0f};
const Color MARK_YELLOW{0.96f, 0.78f, 0.18f, 1.0f};
const Color KERB_RED{0.82f, 0.14f, 0.12f, 1.0f};
const Color WATER{0.14f, 0.34f, 0.52f, 1.0f};
const Color STEEL{0.36f, 0.38f, 0.42f, 1.0f};
const Color CRANE_YELLOW{0.95f, 0.7f, 0.12f, 1.0f};
// Without a lift the paint would lie in the asphalt's own plane and flicker against it.
constexpr float MARK_LIFT = 0.015f;  // m above the surface they are painted on

// Flat at both ends, so blends made with it join without a crease. Callers rely on the clamp:
// distances far past a fade give exactly 0 or 1. An input of 0.25 gives 0.0625 * 2.5, about 0.16.
float SmoothStep01(float t) {
    t = eng::math::Clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}

// Catmull-Rom through the points, about one sample every step metres.
std::vector<Vec2> Smooth(const std::vector<Vec2>& p, float step) {
    std::vector<Vec2> out;
    if (p.size() < 2) return p;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        // The first and last points stand in for their missing neighbours, so the curve still
        // starts and ends on them.
        const Vec2 p0 = p[i == 0 ? 0 : i - 1], p1 = p[i], p2 = p[i + 1],
                   p3 = p[std::min(i + 2, p.size() - 1)];
        // Each span yields at least one sample. Points 23 m apart with a 5 m step give n = 4, at t
        // = 0, 0.25, 0.5 and 0.75.
        const int n = std::max(1, static_cast<int>(glm::length(p2 - p1) / step));
        for (int k = 0; k < n; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(n), t2 = t * t, t3 = t2 * t;
            out.push_back(0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                                  (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3));
        }
    }
    // A span leaves out its end point because the next one opens with it, so the very last point
    // is added here.
    out.push_back(p.back());
    return out;
}

// Horizontal unit vector to the right of travel at point i. Inner points use the direction between
// both neighbours, which shares a bend between the two segments; the ends use their single
// segment. The line needs at least two points. Height is dropped so that strips stay level across
// on a slope.
Vec3 SideOf(const std::vector<Vec3>& line, size_t i) {
    Vec3 d = i + 1 < line.size() ? line[i + 1] - line[i] : line[i] - line[i - 1];
    if (i > 0 && i + 1 < line.size()) d = line[i + 1] - line[i - 1];
    return eng::Normalized(glm::cross(eng::kUp, Vec3(d.x, 0.0f, d.z)));
}

// A strip along the line, offset sideways by offset (m, to the right of travel) and lifted by
// lift, as triangles facing up. Appends to positions and indices (a collider's or a mesh's).
void Strip(const std::vector<Vec3>& line, float offset, float width, float lift, std::vector<Vec3>& positions,
           std::vector<unsigned>& indices) {
    if (line.size() < 2) return;
    const float hw = width * 0.5f;
    // Indices count from the vertices already present, so several strips can share one pair of
    // arrays. Point i owns vertex base + 2i on the left and base + 2i + 1 on the right.
    const unsigned base = static_cast<unsigned>(positions.size());
    for (size_t i = 0; i < line.size(); ++i) {
        const Vec3 side = SideOf(line, i);
        const Vec3 c = line[i] + side * offset + Vec3(0.0f, lift, 0.0f);
        positions.push_back(c - side * hw);
        positions.push_back(c + side * hw);
    }
    for (unsigned i = 0; i + 1 < line.size(); ++i) {
        const unsigned l0 = base + 2 * i, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
        // Facing up whichever way the line runs (the winding of MeshBuilder::AddPlane).
        const Vec3 n = glm::cross(positions[r0] - positions[l0], positions[l1] - positions[l0]);
        // Both branches give triangles whose edge cross product points down, the same order as the
        // terrain grid in BuildHill.
        if (n.y <= 0.0f) {
            indices.insert(indices.end(), {l0, r0, r1, l0, r1, l1});
        } else {
            indices.insert(indices.end(), {l0, r1, r0, l0, l1, r1});
        }
    }
}

eng::MeshPtr StripMesh(const std::vector<Vec3>& positions, const std::vector<unsigned>& indices,
                       const Color& c) {
    // Normals point straight up even on a climb, so a road is lit as if flat. Texture coordinates
    // come from x and z, one unit every 10 m, and so run on unbroken from strip to strip.
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->positions = positions;
    mesh->normals.assign(positions.size(), eng::kUp);
    mesh->uvs.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        mesh->uvs[i] = {positions[i].x * 0.1f, positions[i].z * 0.1f};
    mesh->colors.assign(positions.size(), c);
    mesh->indices.assign(indices.begin(), indices.end());
    mesh->MarkChanged();
    return mesh;
}

// Dashes along the line: strips of dash metres every dash + gap metres.
void Dashes(const std::vector<Vec3>& line, float offset, float width, float dash, float gap, float lift,
            std::vector<Vec3>& positions, std::vector<unsigned>& indices) {
    std::vector<Vec3> piece;
    // Length of the finished segments; carrying it over keeps the dash pattern in step across line
    // points, however short the segments are.
    float s = 0.0f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const float len = glm::length(line[i + 1] - line[i]);
        // Half-metre samples set the real dash length: with dash 3 and gap 6, the points at 0 to
        // 2.5 m from the start are on, so that strip is 2.5 m long. A zero-length segment skips
        // the loop, so t / len never divides by zero.
        for (float t = 0.0f; t < len; t += 0.5f) {
            const bool on = std::fmod(s + t, dash + gap) < dash;
            if (on) {
                piece.push_back(line[i] + (line[i + 1] - line[i]) * (t / len));
            } else if (!piece.empty()) {
                // A lone point has no direction to widen across and is dropped.
                if (piece.size() > 1) Strip(piece, offset, width, lift, positions, indices);
                piece.clear();
            }
        }
        s += len;
    }
    // A dash still open when the line ends is laid here.
    if (piece.size() > 1) Strip(piece, offset, width, lift, positions, indices);
}

// The mesh already holds its final coordinates, so the new child object is given no position. No
// collider comes with it: whatever cars should hit needs StaticBox or MeshGround as well.
eng::SceneObject* Piece(eng::Engine& engine, eng::SceneObject& parent, const std::string& name,
                        const eng::MeshPtr& mesh, const eng::MaterialPtr& material, bool shadows = false) {
    eng::SceneObject* o = engine.CreateObject(name, &parent);
    auto* r = o->AddComponent<eng::MeshRenderer>(mesh, material);
    r->castShadows = shadows;
    return o;
}

// Puts the renderer on an existing object, used where that object also parents the matching
// StaticBox colliders.
void Draw(eng::SceneObject& o, eng::MeshBuilder& b, const eng::MaterialPtr& material, bool shadows) {
    auto* r = o.AddComponent<eng::MeshRenderer>(b.Build(), material);
    r->castShadows = shadows;
}

// Adds a collider and no renderer, so the box is invisible. The object's transform carries the
// position and the collider stays centred on it. The count is raised here, so callers must not
// count these boxes again.
void StaticBox(eng::Engine& engine, eng::SceneObject& parent, const std::string& name, const Vec3& center,
               const Vec3& size, DrivingWorldInfo& info, const eng::Quat& rotation = eng::Quat(1, 0, 0, 0)) {
    eng::SceneObject* o = engine.CreateObject(name, &parent);
    o->transform().SetPositionAndRotation(center, rotation);
    AddWorldBoxCollider(*o, size);
    ++info.colliderCount;
}

// A paved road along the line: the asphalt and its collider, white edge lines and a yellow
// centre line (dashed, or solid twin lines for a divided road).
void PavedRoad(eng::Engine& engine, eng::SceneObject& parent, const std::vector<Vec3>& line, float width,
               const Color& asphalt, bool divided, DrivingWorldInfo& info) {
    // The same vertices and indices feed the collider and the visible asphalt, so wheels meet the
    // surface that is drawn.
    std::vector<Vec3> pos;
    std::vector<unsigned> idx;
    Strip(line, 0.0f, width, 0.0f, pos, idx);
    world::MeshGround(parent, pos, idx);
    ++info.colliderCount;
    // Asphalt takes its colour from the material and leaves the vertices white; the markings do
    // the reverse.
    auto* r = parent.AddComponent<eng::MeshRenderer>(
        StripMesh(pos, idx, Color::White()), world::Material(parent.name + " Asphalt", asphalt, 0.25f));
    r->castShadows = false;
    std::vector<Vec3> white, yellow;
    std::vector<unsigned> whiteIdx, yellowIdx;
    // Edge lines run 0.6 m in from each side: on a 22 m road, 10.4 m either way from the centre.
    Strip(line, width * 0.5f - 0.6f, 0.2f, MARK_LIFT, white, whiteIdx);
    Strip(line, -width * 0.5f + 0.6f, 0.2f, MARK_LIFT, white, whiteIdx);
    if (divided) {
        Strip(line, 0.2f, 0.18f, MARK_LIFT, yellow, yellowIdx);
        Strip(line, -0.2f, 0.18f, MARK_LIFT, yellow, yellowIdx);
        // Lane dashes run halfway between centre and edge, at 5.5 m for a width of 22, in a 12 m
        // rhythm.
        Dashes(line, width * 0.25f, 0.18f, 4.0f, 8.0f, MARK_LIFT, white, whiteIdx);
        Dashes(line, -width * 0.25f, 0.18f, 4.0f, 8.0f, MARK_LIFT, white, whiteIdx);
    } else {
        Dashes(line, 0.0f, 0.22f, 3.0f, 6.0f, MARK_LIFT, yellow, yellowIdx);
    }
    Piece(engine, parent, "Edge Lines", StripMesh(white, whiteIdx, MARK_WHITE),
          world::Material("Road Markings", Color::White(), 0.3f));
    Piece(engine, parent, "Centre Line", StripMesh(yellow, yellowIdx, MARK_YELLOW),
          world::Material("Road Markings", Color::White(), 0.3f));
}

// Nearest point of the polyline to p in the ground plane: distance and the line's height there.
void Nearest(const std::vector<Vec3>& line, Vec2 p, float& distance, float& height) {
    // With fewer than two points these values stay, and the huge distance tells callers that no
    // road is near.
    distance = 1e9f;
    height = 0.0f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec2 a{line[i].x, line[i].z}, b{line[i + 1].x, line[i + 1].z};
        const Vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        // Clamping holds the nearest point within the segment. A segment of almost no length
        // counts as its first point, which avoids dividing by zero.
        const float t = len2 > 1e-6f ? eng::math::Clamp01(glm::dot(p - a, ab) / len2) : 0.0f;
        const float d = glm::length(p - (a + ab * t));
        if (d < distance) {
            distance = d;
            // Height follows the same t: 40% along a segment rising from 10 to 15 m gives 12.
            height = line[i].y + (line[i + 1].y - line[i].y) * t;
        }
    }
}

}  // namespace

// Blends the heights of the four nodes around the point. An empty grid and points outside it give
// 0, the level of the flat field. origin.y holds the grid's start in z.
float HeightField::At(float x, float z) const {
    if (nx < 2 || nz < 2 || cell <= 0.0f) return 0.0f;
    const float fx = (x - origin.x) / cell, fz = (z - origin.y) / cell;
    // Written as a negated test so that NaN, which fails each comparison, also leaves here before
    // the cast to int.
    if (!(fx >= 0.0f && fz >= 0.0f && fx <= static_cast<float>(nx - 1) && fz <= static_cast<float>(nz - 1)))
        return 0.0f;
    // On the far border the cell index is pulled back by one: with nx = 5 and fx = 4, i = 3 and tx
    // = 1, which reads the last node without stepping beyond it.
    const int i = std::min(static_cast<int>(fx), nx - 2), j = std::min(static_cast<int>(fz), nz - 2);
    const float tx = fx - static_cast<float>(i), tz = fz - static_cast<float>(j);
    const float a = Sample(i, j) + (Sample(i + 1, j) - Sample(i, j)) * tx;
    const float b = Sample(i, j + 1) + (Sample(i + 1, j + 1) - Sample(i, j + 1)) * tx;
    return a + (b - a) * tz;
}

float DrivingWorldInfo::GroundHeight(float x, float z) const {
    // The terrain's outer rim lies at -0.3 m, so the floor of 0 returns the flat field there.
    float h = std::max(0.0f, terrain.At(x, z));
    float d = 0.0f, roadHeight = 0.0f;
    if (!hillRoad.empty()) {
        Nearest(hillRoad, {x, z}, d, roadHeight);
        // Within 6 m of the centre line the asphalt's height counts, not that of the ground sunk
        // beneath it.
        if (d < 6.0f) h = roadHeight;
    }
    return h;
}

void BuildHill(eng::Engine& engine, eng::SceneObject& root, const DataValue& hill, DrivingWorldInfo& info) {
    if (!hill.present() || !hill.ExpectObject()) return;
    // Defaults in metres, with the second component standing for z; the settings replace them.
    Vec2 lo{-560.0f, 840.0f}, hi{560.0f, 1290.0f}, peak{0.0f, 1200.0f};
    if (hill.Optional("area").present()) {
        // Two opposite corners.
        const std::vector<DataValue> corners = hill["area"].AsList(2, 2);
        const auto pts = world::Points2(hill, "area");
        // Taking the smaller and larger of each coordinate lets the corners come in either order.
        if (corners.size() == 2 && pts.size() == 2)
            lo = glm::min(pts[0], pts[1]), hi = glm::max(pts[0], pts[1]);
    }
    world::Vec2Of(hill, "peak", peak);
    // The limits keep cell and radius above 0 for the divisions below and hold down the node
    // count: the default area at 6 m has 187 x 76 nodes, each compared with the whole road.
    const float cell = std::clamp(Num(hill, "cell", 6.0f), 2.0f, 20.0f);
    const float height = std::clamp(Num(hill, "height", 60.0f), 0.0f, 200.0f);
    const float radius = std::max(50.0f, Num(hill, "radius", 480.0f));
    const float roadWidth = std::clamp(Num(hill, "roadWidth", 11.0f), 6.0f, 20.0f);
    const float roadTop = Num(hill, "startHeight", 0.06f);

    // The road climbs evenly along its length from its foot (level with the flat roads for the
    // first stretch) to a summit a little below the peak.
    std::vector<Vec3> road;
    const std::vector<Vec2> flat = Smooth(world::Points2(hill, "road"), 5.0f);
    if (flat.size() >= 2) {
        std::vector<float> s(flat.size(), 0.0f);
        for (size_t i = 1; i < flat.size(); ++i) s[i] = s[i - 1] + glm::length(flat[i] - flat[i - 1]);
        // The flat foot is 40 m, or a fifth of the length on a road shorter than 200 m.
        const float level = std::min(40.0f, s.back() * 0.2f);
        const float climb = height * std::clamp(Num(hill, "summitShare", 0.9f), 0.0f, 1.0f);
        for (size_t i = 0; i < flat.size(); ++i) {
            // On a 1000 m road with height 60 and share 0.9 the climb is 54 m; at 520 m, t = 480 /
            // 960 = 0.5 and the road stands at 27.06 m. A road of no length stays at its foot
            // height.
            const float t = s.back() > level ? std::max(0.0f, s[i] - level) / (s.back() - level) : 0.0f;
            road.push_back({flat[i].x, roadTop + climb * t, flat[i].y});
        }
    }

    // A reference, so the grid is written straight into info, where GroundHeight and
    // BuildLandmarks read it.
    HeightField& f = info.terrain;
    f.origin = lo;
    f.cell = cell;
    // Whole cells only, plus one closing node. For x from -560 to 560 at 6 m that is 187 nodes,
    // the last at 556.
    f.nx = static_cast<int>((hi.x - lo.x) / cell) + 1;
    f.nz = static_cast<int>((hi.y - lo.y) / cell) + 1;
    f.heights.assign(static_cast<size_t>(f.nx * f.nz), 0.0f);
    const float half = roadWidth * 0.5f;
    for (int j = 0; j < f.nz; ++j) {
        for (int i = 0; i < f.nx; ++i) {
            const float x = lo.x + cell * static_cast<float>(i), z = lo.y + cell * static_cast<float>(j);
            // A dome with gentle ridges, falling to the flat field at the edges of the area.
            const float edge = std::min({x - lo.x, hi.x - x, z - lo.y, hi.y - z});
            const float window = SmoothStep01(edge / 60.0f);
            const float r = glm::length(Vec2(x, z) - peak);
            // Halfway out, at 240 m of a 480 m radius, the dome stands at half its height.
            const float dome = height * SmoothStep01(1.0f - r / radius);
            // Ridges of at most 6 m either way fade with the same factor as the dome, so none rise
            // beyond its foot.
            const float ridges =
                6.0f * std::sin(x / 47.0f) * std::cos(z / 39.0f) * SmoothStep01(1.0f - r / radius);
            // The 0.3 m drop sinks the rim under the flat field instead of leaving two surfaces at
            // one level.
            float h = (dome + ridges) * window - 0.3f;
            if (!road.empty()) {
                float d = 0.0f, roadHeight = 0.0f;
                Nearest(road, {x, z}, d, roadHeight);
                // The ground under the road sits just below it; a cutting or an embankment blends
                // it into the hillside over the next 24 m.
                const float bed = roadHeight - 0.3f;
                // For an 11 m road the bed reaches 9.5 m from the centre line and the hillside is
                // untouched from 33.5 m; at 21.5 m the two heights mix half and half.
                if (d < half + 4.0f) {
                    h = bed;
                } else if (d < half + 28.0f) {
                    h = bed + (h - bed) * SmoothStep01((d - half - 4.0f) / 24.0f);
                }
            }
            f.heights[static_cast<size_t>(j * f.nx + i)] = h;
        }
    }

    eng::SceneObject* hillObject = engine.CreateObject(hill.Optional("name").AsText("Hill", true), &root);
    eng::SceneObject* terrain = engine.CreateObject("Terrain", hillObject);
    terrain->SetTag("Grass");
    auto mesh = std::make_shared<eng::Mesh>("Terrain");
    std::vector<unsigned> indices;
    mesh->positions.reserve(f.heights.size());
    for (int j = 0; j < f.nz; ++j) {
        for (int i = 0; i < f.nx; ++i) {
            const float x = lo.x + cell * static_cast<float>(i), z = lo.y + cell * static_cast<float>(j);
            // Normals come from the height difference across two cells, hence 2 * cell as the
            // upward part. With 6 m cells a rise of 6 m along x gives (-6, 12, 0), so n.y is about
            // 0.89. At the border a node stands in for its missing neighbour.
            const float hx = f.Sample(std::min(i + 1, f.nx - 1), j) - f.Sample(std::max(i - 1, 0), j);
            const float hz = f.Sample(i, std::min(j + 1, f.nz - 1)) - f.Sample(i, std::max(j - 1, 0));
            const Vec3 n = glm::normalize(Vec3(-hx, 2.0f * cell, -hz));
            const float h = f.Sample(i, j);
            mesh->positions.push_back({x, h, z});
            mesh->normals.push_back(n);
            mesh->uvs.push_back({x * 0.05f, z * 0.05f});
            // Steep faces show rock; the grass dries a little with height.
            const Color grass = Color::Lerp(GRASS_LOW, GRASS_HIGH, h / std::max(height, 1.0f));
            // Rock begins where n.y drops below 0.93, is half mixed in at 0.87 and complete at
            // 0.81.
            const float steep = SmoothStep01((0.93f - n.y) / 0.12f);
            mesh->colors.push_back(Color::Lerp(grass, ROCK, steep));
        }
    }
    for (int j = 0; j + 1 < f.nz; ++j) {
        for (int i = 0; i + 1 < f.nx; ++i) {
            // Corner b is one step from a in x, d one step in z and c diagonal; both triangles
            // share the edge a-c. With nx = 187 the first cell is 0, 1, 188, 187.
            const unsigned a = static_cast<unsigned>(j * f.nx + i), b = a + 1,
                           c = static_cast<unsigned>((j + 1) * f.nx + i + 1), d = c - 1;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    }
    mesh->indices.assign(indices.begin(), indices.end());
    mesh->MarkChanged();
    // Ground collision is given the mesh's own vertices and triangles, so the two surfaces match.
    world::MeshGround(*terrain, mesh->positions, indices);
    ++info.colliderCount;
    auto* tr =
        terrain->AddComponent<eng::MeshRenderer>(mesh, world::Material("Hill Grass", Color::White(), 0.05f));
    tr->castShadows = false;

    if (road.size() >= 2) {
        eng::SceneObject* roadObject = engine.CreateObject("Hill Road", hillObject);
        PavedRoad(engine, *roadObject, road, roadWidth, ASPHALT, false, info);
        // Red and white kerbs on the outside of the bends, where a slide runs wide.
        eng::MeshBuilder kerbs;
        // Each piece looks two samples back and two ahead, about 20 m of road in all, so the first
        // and last two samples get no kerb.
        for (size_t i = 2; i + 2 < road.size(); i += 2) {
            const Vec3 a = road[i - 2], b = road[i], c = road[i + 2];
            const Vec2 d1 = glm::normalize(Vec2(b.x - a.x, b.z - a.z)),
                       d2 = glm::normalize(Vec2(c.x - b.x, c.z - b.z));
            const float turn = d1.x * d2.y - d1.y * d2.x;  // > 0 turns left
            // The cross product of unit directions is the sine of the turn, so this skips bends
            // under about 4.6 degrees.
            if (std::fabs(turn) < 0.08f) continue;
            // On a left turn the outside is the right, the positive side. The extra 0.5 m is half
            // the box width and puts the kerb's inner edge on the asphalt's edge.
            const Vec3 side = SideOf(road, i) * ((turn > 0.0f ? 1.0f : -1.0f) * (half + 0.5f));
            kerbs.color = (i / 2) % 2 == 0 ? KERB_RED : MARK_WHITE;
            kerbs.placement = glm::translate(eng::Mat4(1.0f), b + side + Vec3(0.0f, 0.05f, 0.0f)) *
                              glm::mat4_cast(eng::LookRotation(Vec3(c.x - a.x, 0.0f, c.z - a.z)));
            // From a to c is the length of two pieces, so half of it plus 0.2 m makes neighbours
            // overlap slightly.
            kerbs.AddBox({0.0f, 0.0f, 0.0f}, {1.0f, 0.16f, glm::length(c - a) * 0.5f + 0.2f});
        }
        kerbs.placement = eng::Mat4(1.0f);
        Piece(engine, *roadObject, "Kerbs", kerbs.Build(), world::Material("Kerbs", Color::White(), 0.3f));
    }
    // Stays empty when no road was given, which GroundHeight checks for.
    info.hillRoad = road;
}

void BuildHighway(eng::Engine& engine, eng::SceneObject& root, const DataValue& highway,
                  DrivingWorldInfo& info) {
    if (!highway.present() || !highway.ExpectObject()) return;
    Vec2 half{760.0f, 760.0f};
    world::Vec2Of(highway, "halfExtent", half);
    // A radius above the smaller half extent would push the corner centres past each other, so
    // that is the upper limit.
    const float radius = std::clamp(Num(highway, "cornerRadius", 240.0f), 30.0f, std::min(half.x, half.y));
    const float width = std::clamp(Num(highway, "width", 22.0f), 8.0f, 40.0f);
    const float top = Num(highway, "top", 0.07f);
    // A rounded rectangle run clockwise seen from above: straights in long pieces, the bends
    // every 4 degrees.
    std::vector<Vec3> line;
    // Centres of the corner arcs in driving order, starting at (+x, +z). Each arc begins at the
    // startAngle of the same index and runs through falling angles.
    const Vec2 corners[4] = {{half.x - radius, half.y - radius},
                             {half.x - radius, -half.y + radius},
                             {-half.x + radius, -half.y + radius},
                             {-half.x + radius, half.y - radius}};
    const float startAngle[4] = {90.0f, 0.0f, -90.0f, -180.0f};
    for (int c = 0; c < 4; ++c) {
        // The samples end at 88 degrees, as 92 is past the limit; the straight begins there and
        // takes in the last 2 degrees.
        for (float a = 0.0f; a <= 90.0f; a += 4.0f) {
            const float angle = (startAngle[c] - a) * eng::math::DEG2RAD;
            line.push_back(
                {corners[c].x + radius * std::cos(angle), top, corners[c].y + radius * std::sin(angle)});
        }
        // The straight to the next bend, in 40 m pieces so the markings follow it.
        const Vec3 from = line.back();
        const float nextAngle = startAngle[(c + 1) % 4] * eng::math::DEG2RAD;
        const Vec2 nc = corners[(c + 1) % 4];
        const Vec3 to{nc.x + radius * std::cos(nextAngle), top, nc.y + radius * std::sin(nextAngle)};
        // With the default sizes the ends are about 1048 m apart, giving 26 pieces and 25 points
        // between. The end point is left out because the next bend adds it as its first sample.
        const int n = std::max(1, static_cast<int>(glm::length(to - from) / 40.0f));
        for (int k = 1; k < n; ++k) line.push_back(from + (to - from) * (static_cast<float>(k) / n));
    }
    // Repeating the first point closes the last gap in the road strips. It is removed again before
    // the line is stored, so users of info.highway must join its last point back to the first
    // themselves.
    line.push_back(line.front());
    eng::SceneObject* road = engine.CreateObject(highway.Optional("name").AsText("Highway", true), &root);
    PavedRoad(engine, *road, line, width, HIGHWAY_ASPHALT, true, info);
    line.pop_back();
    info.highway = line;
}

void BuildHarbour(eng::Engine& engine, eng::SceneObject& root, const DataValue& harbour,
                  DrivingWorldInfo& info) {
    if (!harbour.present() || !harbour.ExpectObject()) return;
    Vec2 c{1080.0f, -100.0f}, s{400.0f, 500.0f};
    world::Vec2Of(harbour, "center", c);
    world::Vec2Of(harbour, "size", s);
    eng::SceneObject* area = engine.CreateObject(harbour.Optional("name").AsText("Harbour", true), &root);
    const float top = 0.05f;
    // Open concrete: the apron is one slab, free of everything but its paint.
    StaticBox(engine, *area, "Concrete Apron", {c.x, top - 0.2f, c.y}, {s.x, 0.4f, s.y}, info);
    eng::MeshBuilder slab;
    slab.AddPlane({c.x, top, c.y}, s, 4, s / 8.0f);
    Piece(engine, *area, "Apron", slab.Build(), world::Material("Concrete", CONCRETE, 0.15f));
    eng::MeshBuilder paint;
    paint.color = MARK_YELLOW;
    // By default the stripes run from x = 910 to 1230, nine in all, each ending 20 m short of both
    // z edges.
    for (float x = c.x - s.x * 0.5f + 30.0f; x < c.x + s.x * 0.5f - 20.0f; x += 40.0f)
        paint.AddBox({x, top + MARK_LIFT, c.y}, {0.3f, 0.01f, s.y - 40.0f});
    Piece(engine, *area, "Apron Paint", paint.Build(), world::Material("Apron Paint", Color::White(), 0.3f));

    // Container stacks along the landward and the southern edges leave the middle open.
    const Color palette[5] = {{0.78f, 0.2f, 0.16f, 1},
                              {0.16f, 0.36f, 0.7f, 1},
                              {0.92f, 0.5f, 0.12f, 1},
                              {0.14f, 0.58f, 0.56f, 1},
                              {0.85f, 0.85f, 0.82f, 1}};
    eng::MeshBuilder containers;
    const int count = std::clamp(static_cast<int>(Num(harbour, "containerStacks", 24.0f)), 0, 80);
    eng::SceneObject* stacks = engine.CreateObject("Containers", area);
    for (int k = 0; k < count; ++k) {
        // Even k goes along the +z edge and odd k along the -z edge. k / 2 gives both rows the
        // same positions, 15 m apart, which leaves 3 m between the 12 m boxes.
        const bool row = k % 2 == 0;
        const float along = static_cast<float>(k / 2) * 15.0f;
        const Vec2 p = row ? Vec2(c.x - s.x * 0.5f + 25.0f + along, c.y + s.y * 0.5f - 12.0f)
                           : Vec2(c.x - s.x * 0.5f + 25.0f + along, c.y - s.y * 0.5f + 12.0f);
        // By default no stack is centred beyond x = 1220, so at most 22 fit in a row, whatever the
        // count asks for.
        if (p.x > c.x + s.x * 0.5f - 60.0f) continue;
        // 7 leaves 1 when divided by 3, so the heights repeat as 1, 2, 3 for k = 0, 1, 2.
        const int levels = 1 + (k * 7) % 3;
        for (int l = 0; l < levels; ++l) {
            containers.color = palette[(k * 3 + l) % 5];
            // Boxes 2.55 m high on a 2.6 m pitch leave a thin seam between levels.
            containers.AddBox({p.x, top + 1.3f + 2.6f * static_cast<float>(l), p.y},
                              {12.0f, 2.55f, 2.45f * 2.0f});
        }
        // One collider spans the whole stack: three levels make it 7.8 m tall, centred 3.9 m above
        // the apron.
        StaticBox(engine, *stacks, "Container Stack " + std::to_string(k),
                  {p.x, top + 1.3f * static_cast<float>(levels), p.y},
                  {12.0f, 2.6f * static_cast<float>(levels), 4.9f}, info);
    }
    Draw(*stacks, containers, world::Material("Containers", Color::White(), 0.3f), true);

    // Gantry cranes on the quay: the harbour's landmark from across the city.
    const float quay = c.x + s.x * 0.5f;
    eng::MeshBuilder cranes;
    eng::SceneObject* craneObject = engine.CreateObject("Cranes", area);
    for (int k = 0; k < 3; ++k) {
        const float z = c.y - s.y * 0.3f + static_cast<float>(k) * s.y * 0.3f;
        cranes.color = CRANE_YELLOW;
        // Both leg rows stand on the apron side of the quay. Only the legs get colliders; the
        // parts above them start at 39.5 m.
        for (float dx : {-14.0f, -2.0f}) {
            for (float dz : {-6.0f, 6.0f}) {
                cranes.AddBox({quay + dx, 20.0f, z + dz}, {1.2f, 40.0f, 1.2f});
                StaticBox(engine, *craneObject, "Crane Leg", {quay + dx, 20.0f, z + dz}, {1.2f, 40.0f, 1.2f},
                          info);
            }
        }
        cranes.AddBox({quay - 8.0f, 40.5f, z}, {14.0f, 2.0f, 13.2f});
        // Centred 10 m out and 70 m long, it reaches from 25 m inland to 45 m over the sea.
        cranes.AddBox({quay + 10.0f, 42.0f, z}, {70.0f, 2.2f, 2.4f});  // the boom over the water
        cranes.color = STEEL;
        cranes.AddBox({quay - 8.0f, 44.0f, z}, {6.0f, 5.0f, 5.0f});
    }
    Draw(*craneObject, cranes, world::Material("Cranes", Color::White(), 0.4f), true);
    // The quay edge: bollards and a wall the cars cannot pass, the sea beyond.
    eng::MeshBuilder quayParts;
    quayParts.color = STEEL;
    for (float z = c.y - s.y * 0.5f + 5.0f; z < c.y + s.y * 0.5f; z += 10.0f)
        quayParts.AddCylinderY({quay - 1.0f, top + 0.4f, z}, 0.3f, 0.8f, 8);
    quayParts.color = KERB_RED;
    quayParts.AddBox({quay - 0.25f, top + 0.25f, c.y}, {0.5f, 0.5f, s.y});
    Piece(engine, *area, "Quay", quayParts.Build(), world::Material("Quay", Color::White(), 0.3f));
    // Far taller than the 0.5 m kerb drawn there, since a car could ride over something that low.
    StaticBox(engine, *area, "Quay Wall", {quay - 0.25f, 2.0f, c.y}, {0.5f, 4.0f, s.y}, info);
    eng::MeshBuilder water;
    const float seaWidth = std::max(100.0f, Num(harbour, "seaWidth", 600.0f));
    // The plane starts at the quay and lies 3 cm under the apron's level. At 2400 m or more it
    // continues past both ends of a shorter harbour.
    water.AddPlane({quay + seaWidth * 0.5f, 0.02f, c.y}, {seaWidth, std::max(s.y, 2400.0f)}, 2, Vec2(8.0f));
    Piece(engine, *area, "Sea", water.Build(), world::Material("Sea", WATER, 0.9f));
}

void BuildLandmarks(eng::Engine& engine, eng::SceneObject& root, const DataValue& landmarks,
                    DrivingWorldInfo& info) {
    if (!landmarks.present()) return;
    const std::vector<DataValue> list = landmarks.AsList();
    eng::SceneObject* group = engine.CreateObject("Landmarks", &root);
    for (const DataValue& l : list) {
        // The NaN default makes a missing position recognisable, and the isfinite test then skips
        // the entry. at.y is z in the world.
        const Vec2 at = l["at"].AsVec2(Vec2(NAN), {-20000.0, 20000.0});
        const std::string kind = l["kind"].AsText();
        if (!std::isfinite(at.x)) continue;
        // Asks the terrain and not GroundHeight, so the hill road's height plays no part; off the
        // hill the floor of 0 applies.
        const float y = info.terrain.At(at.x, at.y);
        const float ground = std::max(0.0f, y);
        eng::MeshBuilder b;
        std::string name = l.Optional("name").AsText(kind, true);
        if (kind == "radioTower") {
            // Red and white bands tapering up 70 m, a light at the top.
            for (int k = 0; k < 10; ++k) {
                b.color = k % 2 == 0 ? KERB_RED : MARK_WHITE;
                // The bands narrow from 3.2 m to 0.95 m at k = 9.
                const float w = 3.2f - 0.25f * static_cast<float>(k);
                b.AddBox({at.x, ground + 3.5f + 7.0f * static_cast<float>(k), at.y}, {w, 7.0f, w});
            }
            b.color = Color(1.0f, 0.3f, 0.2f, 1.0f);
            b.AddSphere({at.x, ground + 71.0f, at.y}, 0.8f, 8);
            // Only the lowest 20 m can be hit, at the width of the bottom band all the way up.
            StaticBox(engine, *group, name + " Base", {at.x, ground + 10.0f, at.y}, {3.2f, 20.0f, 3.2f},
                      info);
        } else if (kind == "waterTower") {
            b.color = STEEL;
            for (float dx : {-4.0f, 4.0f}) {
                for (float dz : {-4.0f, 4.0f})
                    b.AddBox({at.x + dx, ground + 12.0f, at.y + dz}, {0.8f, 24.0f, 0.8f});
            }
            b.color = Color(0.62f, 0.78f, 0.86f, 1.0f);
            // The tank fills 24 to 34 m, starting where the legs end, and the red cap sits on it.
            b.AddCylinderY({at.x, ground + 29.0f, at.y}, 7.0f, 10.0f, 20);
            b.color = KERB_RED;
            b.AddCylinderY({at.x, ground + 35.0f, at.y}, 5.0f, 2.0f, 20);
            // A single box encloses all four legs, so cars cannot pass between them.
            StaticBox(engine, *group, name + " Legs", {at.x, ground + 12.0f, at.y}, {9.0f, 24.0f, 9.0f},
                      info);
        } else if (kind == "lighthouse") {
            for (int k = 0; k < 6; ++k) {
                b.color = k % 2 == 0 ? MARK_WHITE : KERB_RED;
                // Six 5 m drums reach 30 m while the radius shrinks from 3 to 1.75 m.
                b.AddCylinderY({at.x, ground + 2.5f + 5.0f * static_cast<float>(k), at.y}, 3.0f - 0.25f * k,
                               5.0f, 16);
            }
            b.color = Color(1.0f, 0.9f, 0.5f, 1.0f);
            b.AddCylinderY({at.x, ground + 32.0f, at.y}, 1.6f, 3.0f, 12);
            StaticBox(engine, *group, name + " Base", {at.x, ground + 15.0f, at.y}, {5.6f, 30.0f, 5.6f},
                      info);
        } else if (kind == "arch") {
            // A gateway over the road: two pylons and a beam with the name board.
            b.color = Color(0.2f, 0.24f, 0.34f, 1.0f);
            // The pylons stand apart along x, which suits a road running along z. They leave 24 m
            // clear between them, and the beam's underside is at 12.5 m.
            b.AddBox({at.x - 13.0f, ground + 7.0f, at.y}, {2.0f, 14.0f, 2.0f});
            b.AddBox({at.x + 13.0f, ground + 7.0f, at.y}, {2.0f, 14.0f, 2.0f});
            b.color = CRANE_YELLOW;
            b.AddBox({at.x, ground + 14.0f, at.y}, {28.0f, 3.0f, 1.5f});
            StaticBox(engine, *group, name + " West Pylon", {at.x - 13.0f, ground + 7.0f, at.y},
                      {2.0f, 14.0f, 2.0f}, info);
            StaticBox(engine, *group, name + " East Pylon", {at.x + 13.0f, ground + 7.0f, at.y},
                      {2.0f, 14.0f, 2.0f}, info);
        } else {
            // The failure is raised on the kind value itself, and the entry adds neither mesh nor
            // collider.
            l["kind"].Fail("expected radioTower, waterTower, lighthouse or arch, found \"" + kind + "\"");
            continue;
        }
        Piece(engine, *group, name, b.Build(), world::Material(name, Color::White(), 0.3f), true);
    }
}

void BuildBoundary(eng::Engine& engine, eng::SceneObject& root, float inset, DrivingWorldInfo& info) {
    // Distance from the world's centre to the inner faces of the walls: size 2000 and inset 20
    // give 980. The walls are 1 m thick, so their centres stand at edge + 0.5.
    const float edge = info.size * 0.5f - inset;
    info.boundary = edge;
    eng::SceneObject* wall = engine.CreateObject("Boundary", &root);
    eng::MeshBuilder b;
    // The extra 2 m takes each wall to the outer faces of its neighbours, which closes the
    // corners.
    const float length = edge * 2.0f + 2.0f;
    // Low concrete barriers show where the world ends; the collider reaches higher than any jump.
    for (int side = 0; side < 4; ++side) {
        // Sides 0 and 1 are +z and -z, 2 and 3 are +x and -x.
        const bool alongX = side < 2;
        const float sign = side % 2 == 0 ? 1.0f : -1.0f;
        const Vec3 centre =
            alongX ? Vec3(0.0f, 0.0f, sign * (edge + 0.5f)) : Vec3(sign * (edge + 0.5f), 0.0f, 0.0f);
        const Vec3 size = alongX ? Vec3(length, 1.2f, 1.0f) : Vec3(1.0f, 1.2f, length);
        b.color = BARRIER;
        b.AddBox(centre + Vec3(0.0f, 0.6f, 0.0f), size);
        b.color = KERB_RED;
        // Multiplying by (1, 0, 1) clears the height so that another can be added: here a 0.1 m
        // stripe resting on the barrier's top at 1.2 m, and for the collider 10 m from the ground
        // up.
        b.AddBox(centre + Vec3(0.0f, 1.25f, 0.0f), size * Vec3(1.0f, 0.0f, 1.0f) + Vec3(0.0f, 0.1f, 0.0f));
        StaticBox(engine, *wall, "Boundary Wall " + std::to_string(side), centre + Vec3(0.0f, 5.0f, 0.0f),
                  size * Vec3(1.0f, 0.0f, 1.0f) + Vec3(0.0f, 10.0f, 0.0f), info);
    }
    Piece(engine, *wall, "Barriers", b.Build(), world::Material("Barriers", Color::White(), 0.2f), false);
}

}  // namespace content
