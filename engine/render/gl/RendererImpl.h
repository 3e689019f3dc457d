#pragma once
// Private to the renderer's .cpp files: the renderer's state and the per-frame data its passes
// share. Each pass lives in a file of its own: Batching.cpp (surfaces), ShadowPass.cpp,
// ProjectorPass.cpp, SpritePass.cpp (particles and lens flares), ColorPass.cpp (the screen
// pass), Shading.cpp (sun, lights, fog and sky); Renderer.cpp holds targets and the frame.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Color.h"
#include "engine/render/Geometry.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/Gl.h"
#include "engine/render/gl/GpuCache.h"

namespace eng {

class Camera;
class RenderSettings;
class RenderWorld;

namespace draw {

// CPU time of the calling thread: preemption by other programs (or the driver's own worker
// threads) does not count, so the figure is the work our code did.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock, duration>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec));
    }
};
using Clock = ThreadClock;

constexpr int MAX_LIGHTS = 8;
constexpr int SHADOW_SIZE = 2048;  // texels on a side at the highest quality level

// What the quality level (the "Graphics" setting: 0 low, 1 medium, 2 high) costs and shows:
// the shadow map's size and reach, how far small props (under SMALL_PROP metres across) are
// drawn, and the share of particles drawn.
struct QualityLook {
    int shadowSize;
    float shadowReach;        // share of the scene's shadow distance
    float smallPropDistance;  // metres
    float particleShare;      // 0..1
};
constexpr QualityLook QUALITY_LOOKS[] = {
    {512, 0.5f, 90.0f, 0.35f},
    {1024, 0.75f, 200.0f, 0.65f},
    {SHADOW_SIZE, 1.0f, 1.0e9f, 1.0f},
};
constexpr float SMALL_PROP = 1.5f;
constexpr int SWEEP_FRAMES = 300;

enum class ShaderKind : int { Standard = 0, Unlit = 1 };

// Per-instance data of a surface draw, as the surface vertex shader reads it.
struct Instance {
    float model[16];
    float color[4];
    float params[4];    // metallic, glossiness, receives shadows, unused
    float emission[4];  // rgb, unused
    float uvST[4];      // tiling, offset
};
static_assert(sizeof(Instance) == 128);

struct ProjectorInstance {
    float inverse[16];
    float projection[16];
    float color[4];
};

struct SpriteVertex {
    float position[3];
    float uv[2];
    std::uint8_t color[4];
};

// What decides whether two draws can share one instanced call.
struct BatchKey {
    int shader = 0;
    std::uint64_t mesh = 0;
    int submesh = 0;
    std::uint64_t texture = 0;
    int mode = 0;
    bool doubleSided = false;
    bool mirrored = false;
    int stencil = 0;
    bool operator==(const BatchKey&) const = default;
    bool operator<(const BatchKey& o) const {
        return std::tie(shader, texture, mesh, submesh, mode, doubleSided, mirrored, stencil) <
               std::tie(o.shader, o.texture, o.mesh, o.submesh, o.mode, o.doubleSided, o.mirrored, o.stencil);
    }
};

struct DrawItem {
    BatchKey key;
    const MeshPtr* mesh;
    gl::GpuBuffers* gpu;
    TexturePtr texture;
    std::uint32_t instance;  // index into the frame's item instances
    float depth;             // distance along the view, for transparent sorting
};

struct Batch {
    BatchKey key;
    const MeshPtr* mesh;
    gl::GpuBuffers* gpu;
    TexturePtr texture;
    std::uint32_t first = 0;  // into the uploaded instance buffer
    std::uint32_t count = 0;
};

// Small meshes are not worth a draw call each: their vertices are moved into world space on
// the CPU with their material values baked in, and every small mesh that shares shader,
// texture and blending goes out in one call.
constexpr int SOUP_MAX_VERTICES = 1024;

struct SoupVertex {
    float position[3];
    float normal[3];
    float uv[2];
    float color[4];          // material colour times vertex colour (may exceed 1 for lamps)
    std::uint8_t params[4];  // metallic, glossiness, receives shadows, unused (0..255)
    float emission[3];
};
static_assert(sizeof(SoupVertex) == 64);

struct SoupItem {
    BatchKey key;  // mesh and submesh 0: small meshes share calls regardless of geometry
    const Mesh* mesh;
    int submesh;
    Mat4 model;
    Color color;
    float metallic, gloss, receive;
    Color emission;
    Vec4 uvST;
    TexturePtr texture;
    float depth;
    float weathered = 1.0f;
};

struct SoupBatch {
    BatchKey key;
    TexturePtr texture;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

// Material values that go into the instance data, cached per material version.
struct MaterialValues {
    unsigned version = 0;
    Color color;
    float metallic = 0.0f, gloss = 0.5f;
    float weathered = 1.0f;  // "_Weathered": how much rain and snow show on it, 0..1
    Color emission = Color::Black();
    float intensity = 1.0f;
    Vec4 uvST{1.0f, 1.0f, 0.0f, 0.0f};
    ShaderKind shader = ShaderKind::Standard;
    TexturePtr texture;
    bool skip = false;  // shaders not drawn on meshes (sky, screen pass)
};

inline void PutMatrix(float* out, const Mat4& m) {
    std::memcpy(out, glm::value_ptr(m), sizeof(float) * 16);
}
inline void PutColor(float* out, const Color& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

inline void PackColor(std::uint8_t* out, const Color& c) {
    std::uint32_t v = c.ToRgba8();
    out[0] = static_cast<std::uint8_t>(v & 0xff);
    out[1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
    out[2] = static_cast<std::uint8_t>((v >> 16) & 0xff);
    out[3] = static_cast<std::uint8_t>((v >> 24) & 0xff);
}

// Time spent inside driver calls, so it can be taken out of our own renderer's figure.
struct DriverClock {
    double seconds = 0.0;
    Clock::time_point start;
    int depth = 0;
    void Begin() {
        if (depth++ == 0) start = Clock::now();
    }
    void End() {
        if (--depth == 0) seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
};

struct DriverScope {
    DriverClock& c;
    explicit DriverScope(DriverClock& clock) : c(clock) { c.Begin(); }
    ~DriverScope() { c.End(); }
};

}  // namespace draw

struct Renderer::Impl {
    explicit Impl(Engine& e) : engine(e) {}
    ~Impl() {
        GLuint vaos[] = {emptyVao, spriteVao, cubeVao, soupVao, shadowSoupVao};
        glDeleteVertexArrays(5, vaos);
        GLuint bufs[] = {instanceVbo,  spriteVbo, spriteEbo, cubeVbo,       cubeEbo,
                         projectorVbo, soupVbo,   soupEbo,   shadowSoupVbo, shadowSoupEbo};
        glDeleteBuffers(10, bufs);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTex);
    }

    Engine& engine;
    bool ok = false;
    int drawableW = 1, drawableH = 1;
    int maxSamples = 0;
    int frame = 0;
    RenderStats stats;
    draw::DriverClock driver;

    gl::GpuCache cache;
    gl::Program standard, unlit, depth, sky, sprite, projector, copy, color;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    std::size_t instanceBytes = 0;

    // Scene target at render scale (MSAA renderbuffers), its resolved colour and depth.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    GLuint resolveFbo = 0, resolveColor = 0;
    GLuint depthFbo = 0, depthTex = 0;
    int targetW = 0, targetH = 0, targetSamples = -1;

    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = draw::SHADOW_SIZE;
    draw::QualityLook look = draw::QUALITY_LOOKS[2];
    // Takes the engine's quality level for this frame; resizes the shadow map when it changes.
    void ApplyQuality();

    GLuint spriteVao = 0, spriteVbo = 0, spriteEbo = 0;
    std::size_t spriteQuadCapacity = 0;

    GLuint cubeVao = 0, cubeVbo = 0, cubeEbo = 0, projectorVbo = 0;

    std::unordered_map<std::uint64_t, draw::MaterialValues> materialCache;  // by material id
    MaterialPtr defaultMaterial = std::make_shared<Material>();

    // Frame scratch.
    std::vector<draw::Instance> itemInstances;
    std::vector<draw::Instance> uploadInstances;
    std::vector<draw::DrawItem> opaqueItems, transparentItems, skidItems, shadowItems;
    std::vector<draw::Batch> opaqueBatches, transparentBatches, skidBatches, shadowBatches;
    std::vector<draw::SpriteVertex> spriteVerts;
    std::vector<draw::ProjectorInstance> projectorInstances;
    std::vector<draw::SoupItem> opaqueSoup, transparentSoup;
    std::vector<draw::SoupBatch> opaqueSoupBatches, transparentSoupBatches;
    std::vector<draw::SoupVertex> soupVerts;
    std::vector<std::uint32_t> soupIdx;
    std::vector<Vec3> shadowSoupVerts;
    std::vector<std::uint32_t> shadowSoupIdx;
    std::vector<int> remap;
    std::vector<int> shadowSubs;  // one caster's submeshes, kept to spare an allocation each
    GLuint soupVao = 0, soupVbo = 0, soupEbo = 0;
    GLuint shadowSoupVao = 0, shadowSoupVbo = 0, shadowSoupEbo = 0;

    // Shading of the current camera.
    Mat4 shadowMatrix{1.0f};
    int shadowMode = 0;  // 0 off, 1 hard, 2 soft
    float shadowStrength = 1.0f;
    Vec3 sunDir{0.0f, -1.0f, 0.0f};
    Vec3 sunColor{0.0f};

    bool Init();
    void EnsureTargets();
    void DestroyTargets();
    void RenderCamera(Camera& cam, const RenderSettings& rs, RenderWorld& world);
    const draw::MaterialValues& Values(const Material& m);
    void CollectSurfaces(RenderWorld& world, const Camera& cam, const Frustum& frustum, const Mat4& view);
    void CollectShadowCasters(RenderWorld& world, const Frustum& frustum);
    void BuildBatches(std::vector<draw::DrawItem>& items, std::vector<draw::Batch>& out, bool sortByKey);
    void UploadInstances();
    void AppendSoup(const draw::SoupItem& item);
    void BuildSoup(std::vector<draw::SoupItem>& items, std::vector<draw::SoupBatch>& out, bool sortByKey);
    void UploadSoup();
    void UseBatchState(const draw::BatchKey& key, bool transparent, GLuint& current);
    void DrawSoup(const std::vector<draw::SoupBatch>& batches, bool transparent);
    void AppendShadowSoup(const Mesh& mesh, const Mat4& model, const std::vector<int>& submeshes);
    void DrawBatches(const std::vector<draw::Batch>& batches, bool transparent);
    void DrawShadowMap(RenderWorld& world, const Camera& cam, const RenderSettings& rs);
    void SetShading(const gl::Program& program, const Camera& cam, const RenderSettings& rs,
                    const Mat4& viewProj);
    void SetLights(const gl::Program& program, RenderWorld& world, const Camera& cam);
    void DrawSky(const Camera& cam, const RenderSettings& rs, const Mat4& viewProj);
    void DrawProjectors(RenderWorld& world, const Camera& cam, const RenderSettings& rs, const Mat4& viewProj,
                        const int vp[4]);
    void DrawParticlesAndFlares(RenderWorld& world, const Camera& cam, const RenderSettings& rs,
                                const Mat4& viewProj);
    void DrawSprites(std::size_t firstQuad, std::size_t quadCount, const TexturePtr& texture, RenderMode mode,
                     float useTexture);
    void Composite(const std::vector<Camera*>& cams);
    void SetBlend(RenderMode mode);
};

}  // namespace eng
