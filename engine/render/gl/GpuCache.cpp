/*
 * Keeps GPU copies of meshes and textures, looked up by id and uploaded again when the version of
 * the source changes. Static meshes with equal content share one set of buffers, found by a
 * content hash, while a dynamic mesh has its own. The cache watches its sources without keeping
 * them alive, and Sweep drops the entries of those that have gone. All of it, destruction
 * included, needs the GL context to be current.
 */
#include "engine/render/gl/GpuCache.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng::gl {

namespace {
// Handles start at 1 and are not reused, whereas GL may give a deleted object's name to a new one.
std::uint64_t NextHandle() {
    static std::uint64_t next = 1;
    return next++;
}

void HashBytes(std::uint64_t& h, const void* data, std::size_t n) {
    // FNV-1a, 64 bit: plenty for telling meshes apart, and only run when a mesh changes.
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}
}  // namespace

std::uint64_t HashMesh(const eng::Mesh& m) {
    std::uint64_t h = 14695981039346656037ull;
    // The length goes in ahead of the data so that the borders between arrays count. Without it,
    // three positions and no normals would hash like no positions and three normals of the same
    // bytes.
    auto add = [&](const auto& v) {
        std::uint64_t n = v.size();
        HashBytes(h, &n, sizeof(n));
        if (!v.empty()) HashBytes(h, v.data(), v.size() * sizeof(v[0]));
    };
    add(m.positions);
    add(m.normals);
    add(m.uvs);
    add(m.colors);
    add(m.indices);
    add(m.submeshes);
    // 0 is reserved for the unshared buffers of dynamic meshes, so a real hash must not be 0.
    return h ? h : 1;
}

GpuBuffers::GpuBuffers() : handle(NextHandle()) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    glBindVertexArray(vao);
    // glVertexAttribPointer records the buffer bound at the time of the call, so vbo has to be
    // bound before the attributes are described.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    // GL_TRUE maps the bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    // Attributes 4 to 11 advance once per instance. They get no pointers here, so the drawing code
    // has to set them before it draws.
    for (GLuint a = 4; a <= 11; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
}

GpuBuffers::~GpuBuffers() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
}

// Clearing meshes_ releases the cache's references to the buffers, whose destructor deletes the GL
// objects. Textures are held as bare names and have to be deleted by hand.
GpuCache::~GpuCache() {
    meshes_.clear();
    shared_.clear();
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    if (white_) glDeleteTextures(1, &white_);
}

std::shared_ptr<GpuBuffers> GpuCache::Create(const eng::Mesh& m, std::uint64_t hash) {
    auto g = std::make_shared<GpuBuffers>();
    g->hash = hash;
    Upload(*g, m);
    // shared_ holds weak references, so being listed there doesn't keep buffers alive; a new entry
    // replaces an expired one with the same hash.
    if (hash) shared_[hash] = g;
    return g;
}

// The mesh must not be null. The reference returned is good until this mesh is uploaded again
// after a change or its entry is swept, so fetch it anew for each use.
GpuBuffers& GpuCache::Mesh(const MeshPtr& mesh) {
    MeshEntry& e = meshes_[mesh->id()];
    if (e.gpu && e.version == mesh->version()) return *e.gpu;
    e.owner = mesh;
    e.version = mesh->version();
    if (mesh->dynamic) {
        // Edited often: its own buffers, refilled in place.
        if (!e.gpu || e.gpu->hash != 0 || e.gpu.use_count() > 1)
            e.gpu = Create(*mesh, 0);
        else
            Upload(*e.gpu, *mesh);
        return *e.gpu;
    }
    // Two static meshes with different ids but equal arrays meet here: the second finds the first
    // one's buffers and uploads nothing.
    std::uint64_t h = HashMesh(*mesh);
    if (auto it = shared_.find(h); it != shared_.end()) {
        if (auto g = it->second.lock()) {
            e.gpu = std::move(g);
            return *e.gpu;
        }
    }
    e.gpu = Create(*mesh, h);
    return *e.gpu;
}

void GpuCache::Upload(GpuBuffers& g, const eng::Mesh& m) {
    size_t n = m.positions.size();
    scratch_.resize(n);
    // An attribute array counts only if it matches the positions in length. With 24 positions and
    // 20 normals, all 24 vertices get kUp; missing uvs become zero and missing colours white.
    bool hasN = m.normals.size() == n, hasUv = m.uvs.size() == n, hasC = m.colors.size() == n;
    for (size_t i = 0; i < n; ++i) {
        MeshVertex& v = scratch_[i];
        const Vec3& p = m.positions[i];
        v.position[0] = p.x;
        v.position[1] = p.y;
        v.position[2] = p.z;
        Vec3 nn = hasN ? m.normals[i] : kUp;
        v.normal[0] = nn.x;
        v.normal[1] = nn.y;
        v.normal[2] = nn.z;
        Vec2 uv = hasUv ? m.uvs[i] : Vec2(0.0f);
        v.uv[0] = uv.x;
        v.uv[1] = uv.y;
        std::uint32_t c = hasC ? m.colors[i].ToRgba8() : 0xffffffffu;
        // The lowest byte goes first: 0x80FF4020 is stored as 0x20, 0x40, 0xFF, 0x80, whatever the
        // byte order of the machine.
        v.color[0] = static_cast<std::uint8_t>(c & 0xff);
        v.color[1] = static_cast<std::uint8_t>((c >> 8) & 0xff);
        v.color[2] = static_cast<std::uint8_t>((c >> 16) & 0xff);
        v.color[3] = static_cast<std::uint8_t>((c >> 24) & 0xff);
    }
    GLenum usage = m.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    size_t vb = n * sizeof(MeshVertex);
    // A dynamic mesh whose vertex count hasn't changed overwrites its existing storage; any other
    // case allocates anew and records the size for the next comparison.
    if (vb == g.vboBytes && m.dynamic) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), scratch_.data());
    } else {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vb), scratch_.data(), usage);
        g.vboBytes = vb;
    }
    size_t ib = m.indices.size() * sizeof(std::uint32_t);
    // The element buffer belongs to the vertex array; bind it through the array.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ib), m.indices.data(), usage);
    // Unbound so that a later element buffer bind can't alter this mesh's array.
    glBindVertexArray(0);
}

// Stands in for a null texture: sampling it gives 1 in every channel, so multiplying by it changes
// nothing. Created on first use.
GLuint GpuCache::WhiteTexture() {
    if (!white_) {
        const std::uint8_t px[4] = {255, 255, 255, 255};
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return white_;
}

GLuint GpuCache::Texture(const TexturePtr& t) {
    if (!t) return WhiteTexture();
    GpuTexture& g = textures_[t->id()];
    if (!g.id) {
        g.owner = t;
        glGenTextures(1, &g.id);
    }
    // Wrap and filter are applied only along with an upload, so changing them alone has no effect
    // until the version changes too. The texture is bound only in this branch, so callers have to
    // bind the returned name themselves.
    if (g.version != t->version()) {
        glBindTexture(GL_TEXTURE_2D, g.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->pixels().data());
        GLint wrap = t->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        switch (t->filter) {
            case TextureFilter::Point:
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                break;
            case TextureFilter::Bilinear:
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                break;
            case TextureFilter::Trilinear:
                // Mipmaps are built from level 0, so this has to follow the upload and be repeated
                // with each one.
                glGenerateMipmap(GL_TEXTURE_2D);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                break;
        }
        g.version = t->version();
    }
    return g.id;
}

void GpuCache::Sweep() {
    // Meshes go first: erasing an entry may release the last reference to its buffers, and the
    // next line can then remove their hash in the same sweep.
    std::erase_if(meshes_, [](const auto& kv) { return kv.second.owner.expired(); });
    std::erase_if(shared_, [](const auto& kv) { return kv.second.expired(); });
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng::gl
