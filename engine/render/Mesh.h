#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Geometry.h"

namespace eng {

// A range of the index list drawn with one material slot.
struct SubMesh {
    std::uint32_t indexStart = 0;
    std::uint32_t indexCount = 0;
};

// A triangle mesh on the CPU. The renderer uploads it on first use and again whenever
// version() changes, so code that edits vertices (denting, skid strips) changes the arrays and
// then calls MarkChanged(). Meshes are shared through MeshPtr: object templates share one mesh,
// and a car that gets dented first takes a private copy with Clone().
// Attribute arrays other than positions may be empty (normals are then computed, uvs read 0,
// colours read white); when filled they have one entry per position.
class Mesh {
  public:
    Mesh();
    explicit Mesh(std::string name);
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from the front
    // Empty means one submesh over every index.
    std::vector<SubMesh> submeshes;
    // Edited often (write-back every few frames): the renderer keeps it in a streaming buffer.
    bool dynamic = false;

    int vertexCount() const { return static_cast<int>(positions.size()); }
    int subMeshCount() const { return submeshes.empty() ? 1 : static_cast<int>(submeshes.size()); }
    SubMesh subMesh(int index) const;
    // Appends a submesh made of the given triangle indices.
    void AddSubMesh(const std::vector<std::uint32_t>& triangleIndices);

    // Call after editing any array: bumps the version and recomputes the bounds.
    void MarkChanged();
    unsigned version() const { return version_; }
    const BoundingBox& bounds() const { return bounds_; }
    void RecalculateBounds();
    // Smooth normals averaged over shared vertices (area weighted).
    void RecalculateNormals();

    // Drops indices that point past the vertex arrays, resizes attribute arrays that do not
    // match the vertex count and clamps submeshes; returns false (with a log line) when it
    // had to repair anything.
    bool Validate();

    // An independent copy with a fresh identity (for private, editable meshes).
    std::shared_ptr<Mesh> Clone() const;
    // Process-unique identity used by the renderer's buffer cache.
    std::uint64_t id() const { return id_; }

  private:
    std::uint64_t id_;
    unsigned version_ = 1;
    BoundingBox bounds_;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace eng
