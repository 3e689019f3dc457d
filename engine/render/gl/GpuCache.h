#pragma once
// Private to the renderer: GPU copies of meshes and textures, uploaded on first use and again
// when their version changes, freed once the CPU object is gone.
#include <cstdint>
#include <memory>
#include <unordered_map>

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

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    unsigned version = 0;
    std::weak_ptr<Mesh> owner;
    const Mesh* raw = nullptr;  // for meshes not owned through a shared pointer
    std::size_t vboBytes = 0, eboBytes = 0;
};

struct GpuTexture {
    GLuint id = 0;
    unsigned version = 0;
    std::weak_ptr<Texture> owner;
};

class GpuCache {
public:
    GpuCache() = default;
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;
    ~GpuCache();

    // The GPU mesh, uploaded if needed. The instance attributes (locations 4..11) are enabled
    // with divisor 1 in its vertex array; the caller points them at the instance buffer.
    GpuMesh& Mesh(const MeshPtr& mesh);
    GLuint Texture(const TexturePtr& texture);
    GLuint WhiteTexture();
    // Frees what nobody holds any more; call once in a while.
    void Sweep();
    std::size_t meshCount() const { return meshes_.size(); }

private:
    void Upload(GpuMesh& g, const eng::Mesh& m);
    std::unordered_map<std::uint64_t, GpuMesh> meshes_;
    std::unordered_map<std::uint64_t, GpuTexture> textures_;
    GLuint white_ = 0;
    std::vector<MeshVertex> scratch_;
};

}  // namespace eng::gl
