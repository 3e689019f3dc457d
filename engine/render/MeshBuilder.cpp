/*
 * Generates meshes from parametric shapes. A shape sends its corners through AddVertex, which
 * applies the current placement and color, and joins them with AddTriangle, which drops collapsed
 * triangles and takes the winding from the vertex normals; AddMesh copies its indices directly
 * instead. Vertices share one array while indices gather per submesh, until Build turns both into
 * a Mesh and resets the builder. Placement and color act at the moment a vertex is added, so they
 * must be set before the shape they are meant for.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace eng {

namespace {
constexpr float TAU = 2.0f * math::PI;

// The normal a counter-clockwise (seen from the front) triangle faces in our left-handed frame.
Vec3 FaceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    return -glm::cross(b - a, c - a);
}

// Shoelace sum: positive when the points run counter-clockwise with x to the right and y up,
// negative when clockwise. The square (0,0), (1,0), (1,1), (0,1) sums to 2 and returns 1. EarClip
// and AddLoft use only the sign.
float SignedArea(const std::vector<Vec2>& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

// The point is inside when it lies on the same side of all three edges, whichever way the triangle
// winds. A point on an edge gives a zero, which is neither sign, so it counts as inside.
bool PointInTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
    auto side = [](const Vec2& o, const Vec2& u, const Vec2& v) {
        return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
    };
    float d1 = side(p, a, b), d2 = side(p, b, c), d3 = side(p, c, a);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Triangles of a simple polygon as index triples into p.
std::vector<int> EarClip(const std::vector<Vec2>& p) {
    std::vector<int> out;
    int n = static_cast<int>(p.size());
    if (n < 3) return out;
    std::vector<int> idx(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) idx[static_cast<size_t>(i)] = i;
    // Multiplying a corner's cross product by this sign makes convex corners positive for either
    // winding of the outline.
    float orient = SignedArea(p) >= 0 ? 1.0f : -1.0f;
    int guard = n * n + 8;
    while (idx.size() > 3 && guard-- > 0) {
        bool clipped = false;
        // An ear is a convex corner whose triangle holds no other remaining point. Cutting it off
        // leaves a smaller simple polygon, so the search restarts from the first corner after each
        // cut. The square 0, 1, 2, 3 gives (3, 0, 1) first and then the leftover (1, 2, 3).
        for (size_t i = 0; i < idx.size(); ++i) {
            int ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
            const Vec2 &a = p[static_cast<size_t>(ia)], &b = p[static_cast<size_t>(ib)],
                       &c = p[static_cast<size_t>(ic)];
            float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (cross * orient <= 1e-12f) continue;  // reflex or flat corner
            bool inside = false;
            for (int j : idx) {
                if (j == ia || j == ib || j == ic) continue;
                if (PointInTriangle(p[static_cast<size_t>(j)], a, b, c)) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            out.insert(out.end(), {ia, ib, ic});
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // self-intersecting input: leave the rest open rather than loop
    }
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}
}  // namespace

// Triangles added from now on go to the new list, but vertex indices stay valid across submeshes
// because the vertex array is shared. Call it before the first vertex: AddVertex opens a submesh
// when there is none, and that one would stay in front as an empty slot.
int MeshBuilder::BeginSubMesh() {
    subIndices_.emplace_back();
    return currentSubMesh();
}

std::uint32_t MeshBuilder::AddVertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
    if (subIndices_.empty()) subIndices_.emplace_back();
    Vec3 wp = Vec3(placement * Vec4(p, 1.0f));
    // The inverse transpose keeps normals perpendicular to their surface under a non-uniform
    // scale, where the plain matrix would tilt them. It also changes their length, hence the
    // normalization below.
    Vec3 wn = glm::transpose(glm::inverse(glm::mat3(placement))) * n;
    float len = glm::length(wn);
    mesh_.positions.push_back(wp);
    mesh_.normals.push_back(len > 1e-12f ? wn / len : kUp);
    mesh_.uvs.push_back(uv);
    mesh_.colors.push_back(color);
    return static_cast<std::uint32_t>(mesh_.positions.size() - 1);
}

// The three indices must come from earlier AddVertex calls, as they are used without a range
// check. Positions and normals are read back after placement, so the tests here work on the final
// geometry.
void MeshBuilder::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (subIndices_.empty()) subIndices_.emplace_back();
    const Vec3 &pa = mesh_.positions[a], &pb = mesh_.positions[b], &pc = mesh_.positions[c];
    Vec3 n = FaceNormal(pa, pb, pc);
    if (glm::dot(n, n) < 1e-20f) return;  // degenerate
    // Wind the triangle to face where its vertex normals point, so every shape below can list
    // corners in whichever order is easiest and still be culled correctly.
    Vec3 hint = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
    auto& list = subIndices_.back();
    // A mirroring placement reverses the corner order while the normals still point outward, so
    // this swap also corrects mirrored shapes. If the normals sum to zero, the given order stays.
    if (glm::dot(n, hint) < 0.0f) {
        list.insert(list.end(), {a, c, b});
    } else {
        list.insert(list.end(), {a, b, c});
    }
}

void MeshBuilder::AddFlatQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                              const Vec2& uvScale) {
    // The normal is taken from the untransformed corners because AddVertex applies the placement
    // to it. Corner order therefore decides which way the quad faces: a, b, c, d must run
    // counter-clockwise seen from the front. If a, b, c lie on one line, the other half supplies
    // the normal.
    Vec3 n = FaceNormal(a, b, c);
    if (glm::dot(n, n) < 1e-20f) n = FaceNormal(a, c, d);
    n = glm::dot(n, n) > 1e-20f ? glm::normalize(n) : kUp;
    std::uint32_t ia = AddVertex(a, n, {0, 0}), ib = AddVertex(b, n, {uvScale.x, 0});
    std::uint32_t ic = AddVertex(c, n, uvScale), id = AddVertex(d, n, {0, uvScale.y});
    AddTriangle(ia, ib, ic);
    AddTriangle(ia, ic, id);
}

void MeshBuilder::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    AddFlatQuad(a, b, c, d);
}

void MeshBuilder::AddSmoothQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& na,
                                const Vec3& nb, const Vec3& nc, const Vec3& nd) {
    // The corners must go round the outline, but either direction works, since the supplied
    // normals settle the winding in AddTriangle.
    std::uint32_t ia = AddVertex(a, na, {0, 0}), ib = AddVertex(b, nb, {1, 0});
    std::uint32_t ic = AddVertex(c, nc, {1, 1}), id = AddVertex(d, nd, {0, 1});
    AddTriangle(ia, ib, ic);
    AddTriangle(ia, ic, id);
}

void MeshBuilder::AddBox(const Vec3& center, const Vec3& size) {
    Vec3 h = glm::abs(size) * 0.5f;
    // hr, hu and hn are the half extents along the face's right, up and normal. For the +x face
    // with up = y, right comes out as +z, so hr is h.z, hu is h.y and hn is h.x.
    struct Face {
        Vec3 n, up;
        float hr, hu, hn;
    };
    const Face faces[6] = {
        {{0, 1, 0}, {0, 0, 1}, h.x, h.z, h.y}, {{0, -1, 0}, {0, 0, 1}, h.x, h.z, h.y},
        {{1, 0, 0}, {0, 1, 0}, h.z, h.y, h.x}, {{-1, 0, 0}, {0, 1, 0}, h.z, h.y, h.x},
        {{0, 0, 1}, {0, 1, 0}, h.x, h.y, h.z}, {{0, 0, -1}, {0, 1, 0}, h.x, h.y, h.z},
    };
    for (const Face& f : faces) {
        // Seen from outside (looking along -n) right x up = -n in a left-handed frame.
        Vec3 r = glm::cross(f.n, f.up);
        Vec3 c = center + f.n * f.hn;
        Vec3 dr = r * f.hr, du = f.up * f.hu;
        AddFlatQuad(c - dr - du, c + dr - du, c + dr + du, c - dr + du);
    }
}

void MeshBuilder::AddRoundedBox(const Vec3& center, const Vec3& size, float radius, int segments) {
    Vec3 half = glm::abs(size) * 0.5f;
    // The radius cannot exceed the smallest half extent, or the inner box below would get a
    // negative size.
    float r = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    if (r <= 1e-5f) {
        AddBox(center, size);
        return;
    }
    segments = std::clamp(segments, 1, 16);
    // Corner centres of the rounding lie on this inner box. Size (2, 1, 4) with radius 0.25 gives
    // inner (0.75, 0.25, 1.75), and each surface point is a corner of it plus a direction times r.
    Vec3 inner = half - Vec3(r);
    // Latitude rows and longitude columns, each quarter with its own corner of the inner box,
    // so the flat faces between the rounded edges come out as wide quads.
    struct Row {
        float angle;
        // For latitude rows this is the sign of y, -1 or 1; for longitude columns it is the
        // quarter number 0 to 3, used to index sx and sz.
        float side;
    };
    std::vector<Row> lat, lon;
    for (int half2 = 0; half2 < 2; ++half2) {
        // Both ends of each quarter are included, so the angle where two quarters meet occurs
        // twice with different corners. Those doubled rows and columns span the flat faces. With 4
        // segments there are 10 rows and 20 columns, or 200 grid vertices.
        for (int i = 0; i <= segments; ++i) {
            float t = static_cast<float>(i) / segments;
            lat.push_back({(half2 == 0 ? -0.5f + 0.5f * t : 0.5f * t) * math::PI, half2 == 0 ? -1.0f : 1.0f});
        }
    }
    const float sx[4] = {1, -1, -1, 1}, sz[4] = {1, 1, -1, -1};
    for (int q = 0; q < 4; ++q) {
        for (int i = 0; i <= segments; ++i) {
            lon.push_back({(q + static_cast<float>(i) / segments) * 0.5f * math::PI, static_cast<float>(q)});
        }
    }
    size_t cols = lon.size();
    std::vector<std::uint32_t> grid;
    grid.reserve(lat.size() * cols);
    for (const Row& la : lat) {
        for (const Row& lo : lon) {
            int q = static_cast<int>(lo.side);
            Vec3 dir(std::cos(la.angle) * std::cos(lo.angle), std::sin(la.angle),
                     std::cos(la.angle) * std::sin(lo.angle));
            // When the inner box has no extent along an axis, as for a sphere, doubled rows or
            // columns coincide and AddTriangle drops the collapsed quads between them.
            Vec3 corner(sx[q] * inner.x, la.side * inner.y, sz[q] * inner.z);
            Vec3 p = center + corner + dir * r;
            Vec2 uv(lo.angle / TAU, la.angle / math::PI + 0.5f);
            grid.push_back(AddVertex(p, dir, uv));
        }
    }
    for (size_t i = 0; i + 1 < lat.size(); ++i) {
        for (size_t j = 0; j < cols; ++j) {
            // The last column joins the first to close the +x side, which lies between the end of
            // quarter 3 and the start of quarter 0.
            size_t k = (j + 1) % cols;
            std::uint32_t a = grid[i * cols + j], b = grid[i * cols + k], c = grid[(i + 1) * cols + k],
                          d = grid[(i + 1) * cols + j];
            AddTriangle(a, b, c);
            AddTriangle(a, c, d);
        }
    }
    // Top and bottom caps close the rectangle the poles leave open.
    for (float s : {-1.0f, 1.0f}) {
        Vec3 n(0, s, 0);
        float y = center.y + s * half.y;
        Vec3 a(center.x + inner.x, y, center.z + inner.z), b(center.x - inner.x, y, center.z + inner.z);
        Vec3 c(center.x - inner.x, y, center.z - inner.z), d(center.x + inner.x, y, center.z - inner.z);
        std::uint32_t ia = AddVertex(a, n, {1, 1}), ib = AddVertex(b, n, {0, 1}),
                      ic = AddVertex(c, n, {0, 0}), id = AddVertex(d, n, {1, 0});
        AddTriangle(ia, ib, ic);
        AddTriangle(ia, ic, id);
    }
}

// A sphere is a rounded box whose radius uses up the whole half extent. Segments count the full
// circle while the rounded box counts per quarter, so 16 becomes 4; the quarter count is at least
// 2 here and at most 16 there.
void MeshBuilder::AddSphere(const Vec3& center, float radius, int segments) {
    AddRoundedBox(center, Vec3(std::abs(radius) * 2.0f), std::abs(radius), std::max(2, segments / 4));
}

void MeshBuilder::AddCylinderX(const Vec3& center, float radius, float width, int segments, bool caps) {
    segments = std::clamp(segments, 3, 256);
    float hw = std::abs(width) * 0.5f;
    std::vector<std::uint32_t> left, right;
    // The first position is repeated at the end so that u can reach 1 there instead of jumping
    // back to 0 inside the last strip.
    for (int i = 0; i <= segments; ++i) {
        float a = TAU * i / segments;
        Vec3 n(0.0f, std::cos(a), std::sin(a));
        float u = static_cast<float>(i) / segments;
        left.push_back(AddVertex(center + Vec3(-hw, 0, 0) + n * radius, n, {u, 0}));
        right.push_back(AddVertex(center + Vec3(hw, 0, 0) + n * radius, n, {u, 1}));
    }
    for (int i = 0; i < segments; ++i) {
        AddTriangle(left[i], left[i + 1], right[i + 1]);
        AddTriangle(left[i], right[i + 1], right[i]);
    }
    if (!caps) return;
    for (float s : {-1.0f, 1.0f}) {
        // Caps get their own vertices with axial normals. Sharing the wall's vertices would smooth
        // the shading across the rim.
        Vec3 n(s, 0, 0);
        std::uint32_t mid = AddVertex(center + Vec3(s * hw, 0, 0), n, {0.5f, 0.5f});
        std::vector<std::uint32_t> ring;
        for (int i = 0; i <= segments; ++i) {
            float a = TAU * i / segments;
            ring.push_back(AddVertex(center + Vec3(s * hw, std::cos(a) * radius, std::sin(a) * radius), n,
                                     {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
        }
        for (int i = 0; i < segments; ++i) AddTriangle(mid, ring[i], ring[i + 1]);
    }
}

void MeshBuilder::AddCylinderY(const Vec3& center, float radius, float height, int segments, bool caps) {
    // The centre and the turn are multiplied on the right, so they act before the caller's
    // placement. The centre is already in that matrix, which is why the cylinder itself is built
    // at the origin, and the caller's placement is put back afterwards.
    Mat4 saved = placement;
    // A cylinder around x turned onto y: rotate x onto y about z.
    placement =
        placement * glm::translate(Mat4(1.0f), center) * glm::mat4_cast(AngleAxis(-90.0f, Vec3(0, 0, 1)));
    AddCylinderX(Vec3(0.0f), radius, height, segments, caps);
    placement = saved;
}

void MeshBuilder::AddPlane(const Vec3& center, const Vec2& size, int subdivisions, const Vec2& uvTiles) {
    subdivisions = std::clamp(subdivisions, 1, 512);
    // Cells share their corner vertices, stored row by row, so column i of row j is at j * n + i.
    // Two subdivisions give 9 vertices and 8 triangles. size.y runs along z.
    int n = subdivisions + 1;
    std::vector<std::uint32_t> v;
    v.reserve(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            float u = static_cast<float>(i) / subdivisions, w = static_cast<float>(j) / subdivisions;
            Vec3 p = center + Vec3((u - 0.5f) * size.x, 0.0f, (w - 0.5f) * size.y);
            v.push_back(AddVertex(p, kUp, {u * uvTiles.x, w * uvTiles.y}));
        }
    }
    for (int j = 0; j < subdivisions; ++j) {
        for (int i = 0; i < subdivisions; ++i) {
            std::uint32_t a = v[j * n + i], b = v[j * n + i + 1], c = v[(j + 1) * n + i + 1],
                          d = v[(j + 1) * n + i];
            AddTriangle(a, b, c);
            AddTriangle(a, c, d);
        }
    }
}

void MeshBuilder::AddExtrudedProfile(const std::vector<Vec2>& profileZY, float width, bool smooth) {
    AddLoft(profileZY, std::vector<float>(profileZY.size(), width), smooth);
}

void MeshBuilder::AddLoft(const std::vector<Vec2>& profileZY, const std::vector<float>& widths, bool smooth) {
    size_t n = profileZY.size();
    if (n < 3 || widths.size() != n) {
        Log::Warning("MeshBuilder: a profile needs 3 or more points and one width per point");
        return;
    }
    // The sign makes edge normals point outward for either direction of the outline. They also
    // steer the winding in AddTriangle, so a wrong sign would turn the walls inside out.
    float orient = SignedArea(profileZY) >= 0 ? 1.0f : -1.0f;
    // Outward 2D normal of the edge from point i to i + 1 (z, y).
    auto edgeNormal = [&](size_t i) {
        Vec2 d = profileZY[(i + 1) % n] - profileZY[i];
        Vec2 o = Vec2(d.y, -d.x) * orient;
        float l = glm::length(o);
        return l > 1e-9f ? o / l : Vec2(0, 1);
    };
    // Profile points hold z in their x member and y in their y member. A width is the full
    // distance between the sides, half of it on each side of x = 0.
    auto at = [&](size_t i, float side) {
        return Vec3(side * std::abs(widths[i]) * 0.5f, profileZY[i].y, profileZY[i].x);
    };
    // Side walls.
    float along = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        size_t k = (i + 1) % n;
        Vec2 en = edgeNormal(i);
        Vec3 n0(0, en.y, en.x), n1 = n0;
        // Smooth walls use at each profile point the average of the two edges meeting there.
        // Neighbouring walls arrive at the same normal, which hides the crease; flat walls keep
        // the one edge normal.
        if (smooth) {
            Vec2 a = glm::normalize(edgeNormal((i + n - 1) % n) + en);
            Vec2 b = glm::normalize(en + edgeNormal(k));
            n0 = Vec3(0, a.y, a.x);
            n1 = Vec3(0, b.y, b.x);
        }
        float len = glm::length(profileZY[k] - profileZY[i]);
        std::uint32_t a = AddVertex(at(i, -1), n0, {0, along}), b = AddVertex(at(i, 1), n0, {1, along});
        std::uint32_t c = AddVertex(at(k, 1), n1, {1, along + len}),
                      d = AddVertex(at(k, -1), n1, {0, along + len});
        // v follows the outline length, and the closing wall ends at the full perimeter instead of
        // returning to 0. A square of side 1 runs from 0 to 4.
        along += len;
        AddTriangle(a, b, c);
        AddTriangle(a, c, d);
    }
    // Caps on both sides.
    std::vector<int> tris = EarClip(profileZY);
    // One set of cap triangles serves both sides: the opposite normals make AddTriangle reverse
    // the winding on one of them.
    for (float s : {-1.0f, 1.0f}) {
        Vec3 nrm(s, 0, 0);
        std::vector<std::uint32_t> ids;
        for (size_t i = 0; i < n; ++i)
            ids.push_back(AddVertex(at(i, s), nrm, {profileZY[i].x, profileZY[i].y}));
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            AddTriangle(ids[static_cast<size_t>(tris[t])], ids[static_cast<size_t>(tris[t + 1])],
                        ids[static_cast<size_t>(tris[t + 2])]);
        }
    }
}

void MeshBuilder::AddRibbon(const std::vector<Vec3>& line, float width, float uvPerMetre) {
    if (line.size() < 2) return;
    float hw = width * 0.5f, v = 0.0f;
    std::uint32_t prevL = 0, prevR = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // End points use their single neighbouring segment. Inner points use the line from the
        // previous to the next point, so the ribbon's edge bends evenly and both adjoining quads
        // share the same two vertices.
        Vec3 d = i + 1 < line.size() ? line[i + 1] - line[i] : line[i] - line[i - 1];
        if (i > 0 && i + 1 < line.size()) d = line[i + 1] - line[i - 1];
        // Dropping the height keeps the ribbon level across its width even where the line climbs.
        Vec3 side = Normalized(glm::cross(kUp, Vec3(d.x, 0.0f, d.z)));
        // v grows with true distance, height included, so texture density does not depend on point
        // spacing. Points 4 apart at 0.5 per metre add 2.
        if (i > 0) v += glm::length(line[i] - line[i - 1]) * uvPerMetre;
        std::uint32_t l = AddVertex(line[i] - side * hw, kUp, {0, v}),
                      r = AddVertex(line[i] + side * hw, kUp, {1, v});
        if (i > 0) {
            AddTriangle(prevL, prevR, r);
            AddTriangle(prevL, r, l);
        }
        prevL = l;
        prevR = r;
    }
}

// Everything lands in the current submesh; the source's own submesh ranges are not carried over.
// Missing normals become up, missing uvs become 0 and missing colors leave the builder's color.
void MeshBuilder::AddMesh(const Mesh& m) {
    size_t base = mesh_.positions.size();
    for (size_t i = 0; i < m.positions.size(); ++i) {
        Vec3 n = i < m.normals.size() ? m.normals[i] : kUp;
        Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0.0f);
        // AddVertex reads the color member, so the tinted vertex color is set there for one call
        // and then restored. Otherwise each vertex would multiply onto the one before.
        Color saved = color;
        if (i < m.colors.size()) color = m.colors[i] * saved;
        AddVertex(m.positions[i], n, uv);
        color = saved;
    }
    if (subIndices_.empty()) subIndices_.emplace_back();
    auto& list = subIndices_.back();
    for (std::uint32_t idx : m.indices) {
        // Source indices count from 0, so they are moved past the vertices already present: with
        // 24 of those, index 3 becomes 27.
        if (idx < m.positions.size()) list.push_back(static_cast<std::uint32_t>(base + idx));
    }
    list.resize(list.size() - list.size() % 3);
}

MeshPtr MeshBuilder::Build(bool dynamic) {
    // Mesh declares a copy constructor and no move constructor, so the arrays are copied and the
    // result gets its own id. The builder's mesh is replaced explicitly below.
    auto out = std::make_shared<Mesh>(std::move(mesh_));
    out->dynamic = dynamic;
    // Indices must be empty before AddSubMesh runs, because it would turn any leftovers into an
    // extra leading submesh.
    out->indices.clear();
    out->submeshes.clear();
    // A single list is stored without a submesh entry, since an empty submesh array already means
    // one range over everything.
    if (subIndices_.size() <= 1) {
        if (!subIndices_.empty()) out->indices = std::move(subIndices_[0]);
    } else {
        // Empty lists are passed on too, so that submesh numbers still match the order of the
        // BeginSubMesh calls.
        for (auto& s : subIndices_) out->AddSubMesh(s);
    }
    // The arrays were filled directly, so the bounds are first computed here.
    out->MarkChanged();
    mesh_ = Mesh();
    subIndices_.clear();
    placement = Mat4(1.0f);
    color = Color::White();
    return out;
}

// Ready-made shapes ---------------------------------------------------------------------------

MeshPtr MeshBuilder::Box(const Vec3& size, const Color& c) {
    MeshBuilder b;
    b.color = c;
    b.AddBox(Vec3(0.0f), size);
    return b.Build();
}

MeshPtr MeshBuilder::Plane(const Vec2& size, int subdivisions, const Vec2& uvTiles) {
    MeshBuilder b;
    b.AddPlane(Vec3(0.0f), size, subdivisions, uvTiles);
    return b.Build();
}

MeshPtr MeshBuilder::Quad(const Vec2& size) {
    MeshBuilder b;
    Vec2 h = size * 0.5f;
    // This corner order makes the quad face -z, in the z = 0 plane.
    b.AddQuad({-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0});
    return b.Build();
}

namespace {
// A surface of revolution around the x axis from (radius, x) points, smooth around. The
// surface faces to the left of the walk in the (x, radius) plane.
void Revolve(MeshBuilder& b, const std::vector<Vec2>& profile, int segments);
}  // namespace

MeshPtr MeshBuilder::Wheel(float radius, float width, RimDesign design, int segments) {
    // The minimums keep the shape from collapsing. Submesh 0 is the tyre and submesh 1 the rim, so
    // material slots must follow that order; shades within the rim are vertex colors.
    radius = std::max(radius, 0.05f);
    width = std::max(width, 0.02f);
    segments = std::clamp(segments, 8, 96);
    MeshBuilder b;
    float hw = width * 0.5f;
    float rimR = radius * 0.64f;
    // Tyre: tread with rounded shoulders and sidewalls down to the rim; points are
    // (radius, x), walked from the inner side wall over the tread to the outer one.
    b.BeginSubMesh();
    b.color = Color(0.09f, 0.09f, 0.1f);
    {
        std::vector<Vec2> tyre;
        const int shoulder = 4;
        // The shoulder radius is at most a quarter of the width, which leaves at least half the
        // width as flat tread. The limit of 0.12 of the radius keeps the shoulders well outside
        // the rim at 0.64.
        float sr = std::min(width * 0.25f, radius * 0.12f);
        tyre.push_back({rimR, -hw * 0.92f});
        // The angle falls from 180 to 90 degrees, from (radius - sr, -hw) on the side wall up to
        // (radius, -hw + sr) on the tread. The second loop mirrors it from 90 to 0, and the step
        // between the loops forms the flat tread.
        for (int i = 0; i <= shoulder; ++i) {
            float a = math::PI - 0.5f * math::PI * i / shoulder;
            tyre.push_back({radius - sr + std::sin(a) * sr, -hw + sr + std::cos(a) * sr});
        }
        for (int i = 0; i <= shoulder; ++i) {
            float a = 0.5f * math::PI - 0.5f * math::PI * i / shoulder;
            tyre.push_back({radius - sr + std::sin(a) * sr, hw - sr + std::cos(a) * sr});
        }
        tyre.push_back({rimR, hw * 0.92f});
        Revolve(b, tyre, segments);
    }
    // Rim: barrel, face disc, hub and the design's spokes.
    b.BeginSubMesh();
    b.color = Color(0.78f, 0.79f, 0.82f);
    float face =
        hw * 0.7f;  // outer face of the rim, on +x (the outside of a left-side wheel is flipped by scale)
    b.AddCylinderX(Vec3(0.0f), rimR, width * 0.9f, segments, false);
    // Lip ring at the face.
    Revolve(b, {{rimR * 1.02f, face}, {rimR, face + hw * 0.08f}, {rimR * 0.86f, face}}, segments);
    b.AddCylinderX(Vec3(face - 0.01f, 0, 0), rimR * 0.22f, hw * 0.35f, 16, true);  // hub
    b.color = Color(0.2f, 0.2f, 0.22f);
    // A disc set back from the face closes the view through the gaps between the spokes.
    b.AddCylinderX(Vec3(face - hw * 0.5f, 0, 0), rimR * 0.95f, 0.01f, segments, true);  // dark backing
    b.color = Color(0.78f, 0.79f, 0.82f);
    // The matrices act from right to left: twist the bar about its own length, move it out to the
    // middle of its radial span with its front at the face, then turn it about the axle. From 0.2
    // to 0.95 of rimR, the centre is at 0.575 and the length is 0.75.
    auto spoke = [&](float angleDeg, float inner, float outer, float thick, float depth, float twistDeg) {
        Mat4 saved = b.placement;
        b.placement = saved * glm::mat4_cast(AngleAxis(angleDeg, kRight)) *
                      glm::translate(Mat4(1.0f), Vec3(face - depth * 0.5f, (inner + outer) * 0.5f, 0.0f)) *
                      glm::mat4_cast(AngleAxis(twistDeg, kUp));
        b.AddBox(Vec3(0.0f), Vec3(depth, outer - inner, thick));
        b.placement = saved;
    };
    switch (design) {
        case RimDesign::Spokes:
            for (int i = 0; i < 5; ++i)
                spoke(72.0f * i, rimR * 0.2f, rimR * 0.95f, rimR * 0.16f, hw * 0.3f, 0.0f);
            break;
        case RimDesign::Mesh:
            // Ten pairs at 8 degrees either side of each 36 degree step make 20 thin bars, with
            // gaps of 16 and 20 degrees in turn.
            for (int i = 0; i < 10; ++i) {
                spoke(36.0f * i + 8.0f, rimR * 0.2f, rimR * 0.95f, rimR * 0.05f, hw * 0.22f, 0.0f);
                spoke(36.0f * i - 8.0f, rimR * 0.2f, rimR * 0.95f, rimR * 0.05f, hw * 0.18f, 0.0f);
            }
            break;
        case RimDesign::Dish:
            b.AddCylinderX(Vec3(face - hw * 0.12f, 0, 0), rimR * 0.92f, hw * 0.12f, segments, true);
            b.color = Color(0.35f, 0.35f, 0.38f);
            for (int i = 0; i < 5; ++i) {
                float a = TAU * i / 5.0f;
                // These dark discs span face to face + 0.004. The dish ends at face - hw * 0.06,
                // so they stand in front of it and are not hidden.
                b.AddCylinderX(Vec3(face + 0.002f, std::cos(a) * rimR * 0.6f, std::sin(a) * rimR * 0.6f),
                               rimR * 0.1f, 0.004f, 10, true);
            }
            break;
        case RimDesign::Turbine:
            for (int i = 0; i < 12; ++i)
                spoke(30.0f * i, rimR * 0.25f, rimR * 0.95f, rimR * 0.12f, hw * 0.12f, 35.0f);
            break;
        case RimDesign::Star:
            for (int i = 0; i < 5; ++i) {
                spoke(72.0f * i + 9.0f, rimR * 0.2f, rimR * 0.95f, rimR * 0.09f, hw * 0.28f, 0.0f);
                spoke(72.0f * i - 9.0f, rimR * 0.2f, rimR * 0.95f, rimR * 0.09f, hw * 0.28f, 0.0f);
            }
            break;
        case RimDesign::Split:
            for (int i = 0; i < 6; ++i) {
                spoke(60.0f * i + 4.0f, rimR * 0.2f, rimR * 0.95f, rimR * 0.06f, hw * 0.26f, 0.0f);
                spoke(60.0f * i - 4.0f, rimR * 0.2f, rimR * 0.95f, rimR * 0.06f, hw * 0.26f, 0.0f);
            }
            break;
    }
    MeshPtr m = b.Build();
    m->name = "Wheel";
    return m;
}

namespace {
// Each profile step becomes a band of separate quads with four vertices each. The 12 tyre points
// make 11 bands, so 24 segments give 264 quads and 1056 vertices.
void Revolve(MeshBuilder& b, const std::vector<Vec2>& profile, int segments) {
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        Vec2 p0 = profile[i], p1 = profile[i + 1];
        float dx = p1.y - p0.y, dr = p1.x - p0.x;
        // The step (dx, dr) turned a quarter left gives the normal. A tread step with dr = 0 and
        // dx > 0 yields (0, 1), straight away from the axle. It is constant across the band, so
        // creases between bands stay visible while the shading around the axle is smooth.
        Vec2 n2 = Vec2(Normalized(Vec3(-dr, dx, 0.0f)));  // (x, radial)
        for (int s = 0; s < segments; ++s) {
            float a0 = TAU * s / segments, a1 = TAU * (s + 1) / segments;
            auto pt = [](const Vec2& p, float a) { return Vec3(p.y, std::cos(a) * p.x, std::sin(a) * p.x); };
            auto nr = [&](float a) { return Vec3(n2.x, std::cos(a) * n2.y, std::sin(a) * n2.y); };
            b.AddSmoothQuad(pt(p0, a0), pt(p0, a1), pt(p1, a1), pt(p1, a0), nr(a0), nr(a1), nr(a1), nr(a0));
        }
    }
}
}  // namespace

}  // namespace eng
