#pragma once
// Private to the renderer: GPU copies of meshes and textures, uploaded on first use and again
// when their version changes, freed once the CPU object is gone. Static meshes with the same
// content share one GPU copy, so four wheels built separately still draw as one batch.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/Gl.h"

namespace eng::gl {

// Interleaved vertex of every mesh: position, normal, uv, colour (4 x 8 bit).
struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
};

// One vertex array with its buffers. handle identifies the content for batching.
struct GpuBuffers {
    GpuBuffers();
    ~GpuBuffers();
    GpuBuffers(const GpuBuffers&) = delete;
    GpuBuffers& operator=(const GpuBuffers&) = delete;
    GLuint vao = 0, vbo = 0, ebo = 0;
    std::uint64_t handle = 0;
    std::uint64_t hash = 0;  // 0 for dynamic meshes (never shared)
    std::size_t vboBytes = 0;
};

class GpuCache {
  public:
    GpuCache() = default;
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;
    ~GpuCache();

    // The GPU copy of the mesh, uploaded if needed. The instance attributes (locations 4..11)
    // are enabled with divisor 1 in its vertex array; the caller points them at the instance
    // buffer.
    GpuBuffers& Mesh(const MeshPtr& mesh);
    GLuint Texture(const TexturePtr& texture);
    GLuint WhiteTexture();
    // Frees what nobody holds any more; call once in a while.
    void Sweep();
    std::size_t meshCount() const { return meshes_.size(); }
    std::size_t bufferCount() const { return shared_.size(); }

  private:
    struct MeshEntry {
        std::weak_ptr<eng::Mesh> owner;
        unsigned version = 0;
        std::shared_ptr<GpuBuffers> gpu;
    };
    struct GpuTexture {
        GLuint id = 0;
        unsigned version = 0;
        std::weak_ptr<eng::Texture> owner;
    };
    std::shared_ptr<GpuBuffers> Create(const eng::Mesh& m, std::uint64_t hash);
    void Upload(GpuBuffers& g, const eng::Mesh& m);
    std::unordered_map<std::uint64_t, MeshEntry> meshes_;                  // by mesh id
    std::unordered_map<std::uint64_t, std::weak_ptr<GpuBuffers>> shared_;  // by content hash
    std::unordered_map<std::uint64_t, GpuTexture> textures_;
    GLuint white_ = 0;
    std::vector<MeshVertex> scratch_;
};

// Content hash of a mesh (positions, normals, uvs, colours, indices, submeshes); never 0.
std::uint64_t HashMesh(const eng::Mesh& m);

}  // namespace eng::gl
