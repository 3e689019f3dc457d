/*
 * Holds, measures and repairs triangle data that callers edit directly through public arrays.
 * After an edit MarkChanged raises the version and refits the bounds, while the id tells one mesh
 * object from another. Validate mends broken arrays in place and goes through MarkChanged only
 * when it altered something.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Log.h"

namespace eng {

namespace {
std::uint64_t NextMeshId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}
}  // namespace

Mesh::Mesh() : id_(NextMeshId()) {}
Mesh::Mesh(std::string meshName) : name(std::move(meshName)), id_(NextMeshId()) {}

Mesh::Mesh(const Mesh& o)
    : name(o.name),
      positions(o.positions),
      normals(o.normals),
      uvs(o.uvs),
      colors(o.colors),
      indices(o.indices),
      submeshes(o.submeshes),
      dynamic(o.dynamic),
      id_(NextMeshId()),
      version_(1),
      bounds_(o.bounds_) {}

// The target keeps its own id and raises its own version instead of taking the source's, so
// anything keyed by id and version sees the content as changed.
Mesh& Mesh::operator=(const Mesh& o) {
    if (this == &o) return *this;
    name = o.name;
    positions = o.positions;
    normals = o.normals;
    uvs = o.uvs;
    colors = o.colors;
    indices = o.indices;
    submeshes = o.submeshes;
    dynamic = o.dynamic;
    bounds_ = o.bounds_;
    ++version_;
    return *this;
}

SubMesh Mesh::subMesh(int index) const {
    // Without explicit submeshes any index yields the whole list; with them, an index out of range
    // yields an empty range.
    if (submeshes.empty()) return {0, static_cast<std::uint32_t>(indices.size())};
    if (index < 0 || index >= static_cast<int>(submeshes.size())) return {};
    return submeshes[static_cast<size_t>(index)];
}

void Mesh::AddSubMesh(const std::vector<std::uint32_t>& tris) {
    // Indices without submeshes count as one implicit submesh, so that range is written down
    // before the new one joins it. With 6 indices present and 3 added, the result is {0, 6} and
    // {6, 3}.
    if (submeshes.empty() && !indices.empty()) {
        submeshes.push_back({0, static_cast<std::uint32_t>(indices.size())});
    }
    SubMesh s{static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(tris.size())};
    indices.insert(indices.end(), tris.begin(), tris.end());
    submeshes.push_back(s);
}

void Mesh::MarkChanged() {
    ++version_;
    RecalculateBounds();
}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        bounds_ = {};
        return;
    }
    Vec3 lo = positions[0], hi = positions[0];
    for (const Vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bounds_ = BoundingBox::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vec3(0.0f));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // The cross product's length is twice the area, so large faces weigh more.
        Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // Counter-clockwise front faces in a left-handed frame point the cross product away from
    // the viewer, so flip it.
    for (Vec3& n : normals) {
        float len = glm::length(n);
        // Vertices that no triangle uses, or whose faces cancel out, have no direction to
        // normalize and get straight up.
        n = len > 1e-12f ? -n / len : Vec3(0.0f, 1.0f, 0.0f);
    }
    ++version_;
}

bool Mesh::Validate() {
    bool ok = true;
    size_t n = positions.size();
    for (Vec3& p : positions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            p = Vec3(0.0f);
            ok = false;
        }
    }
    // An empty array means the attribute is absent and stays empty. A filled one keeps its leading
    // entries and is cut or padded to the vertex count.
    auto fit = [&](auto& v, auto fill) {
        if (!v.empty() && v.size() != n) {
            v.resize(n, fill);
            ok = false;
        }
    };
    fit(normals, Vec3(0.0f, 1.0f, 0.0f));
    fit(uvs, Vec2(0.0f));
    fit(colors, Color::White());
    if (indices.size() % 3 != 0) {
        indices.resize(indices.size() - indices.size() % 3);
        ok = false;
    }
    for (size_t i = 0; i < indices.size(); i += 3) {
        if (indices[i] >= n || indices[i + 1] >= n || indices[i + 2] >= n) {
            // The triangle is collapsed rather than erased, because erasing would shift the index
            // positions that the submeshes refer to.
            indices[i] = indices[i + 1] = indices[i + 2] = 0;
            ok = false;
        }
    }
    for (SubMesh& s : submeshes) {
        std::uint32_t total = static_cast<std::uint32_t>(indices.size());
        // Comparing the count with total - indexStart avoids adding start and count, a sum that
        // could wrap in 32 bits.
        if (s.indexStart > total || s.indexCount > total - s.indexStart || s.indexStart % 3 ||
            s.indexCount % 3) {
            // The start is settled first because the count is limited by what remains after it.
            // With 12 indices, start 4 and count 10 become start 3 and count 9.
            s.indexStart = std::min(s.indexStart - s.indexStart % 3, total);
            s.indexCount = std::min(s.indexCount - s.indexCount % 3, total - s.indexStart);
            ok = false;
        }
    }
    if (!ok) {
        Log::Warning("Mesh '" + name + "' had bad data and was repaired");
        MarkChanged();
    }
    return ok;
}

std::shared_ptr<Mesh> Mesh::Clone() const {
    return std::make_shared<Mesh>(*this);
}

}  // namespace eng
