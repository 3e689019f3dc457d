#include "engine/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/gl/Gl.h"
#include "engine/render/gl/GpuCache.h"
#include "engine/render/gl/Shaders.h"

namespace eng {

namespace {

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
    Color emission = Color::Black();
    float intensity = 1.0f;
    Vec4 uvST{1.0f, 1.0f, 0.0f, 0.0f};
    ShaderKind shader = ShaderKind::Standard;
    TexturePtr texture;
    bool skip = false;  // shaders not drawn on meshes (sky, screen pass)
};

struct Plane {
    Vec3 n;
    float d;
};

struct Frustum {
    Plane planes[6];
    bool Visible(const BoundingBox& b) const {
        for (const Plane& p : planes) {
            float r =
                b.extents.x * std::abs(p.n.x) + b.extents.y * std::abs(p.n.y) + b.extents.z * std::abs(p.n.z);
            if (glm::dot(p.n, b.center) + p.d < -r) return false;
        }
        return true;
    }
};

Frustum FrustumFrom(const Mat4& m) {
    // Rows of the matrix combined (Gribb and Hartmann), for an OpenGL depth range.
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        float len = glm::length(Vec3(p[i]));
        if (len < 1e-12f) len = 1.0f;
        f.planes[i] = {Vec3(p[i]) / len, p[i].w / len};
    }
    return f;
}

void PutMatrix(float* out, const Mat4& m) {
    std::memcpy(out, glm::value_ptr(m), sizeof(float) * 16);
}
void PutColor(float* out, const Color& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

void PackColor(std::uint8_t* out, const Color& c) {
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

}  // namespace

// ---------------------------------------------------------------------------------------------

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
    DriverClock driver;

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
    int shadowSize = SHADOW_SIZE;
    QualityLook look = QUALITY_LOOKS[2];
    // Takes the engine's quality level for this frame; resizes the shadow map when it changes.
    void ApplyQuality();

    GLuint spriteVao = 0, spriteVbo = 0, spriteEbo = 0;
    std::size_t spriteQuadCapacity = 0;

    GLuint cubeVao = 0, cubeVbo = 0, cubeEbo = 0, projectorVbo = 0;

    std::unordered_map<std::uint64_t, MaterialValues> materialCache;  // by material id
    MaterialPtr defaultMaterial = std::make_shared<Material>();

    // Frame scratch.
    std::vector<Instance> itemInstances;
    std::vector<Instance> uploadInstances;
    std::vector<DrawItem> opaqueItems, transparentItems, skidItems, shadowItems;
    std::vector<Batch> opaqueBatches, transparentBatches, skidBatches, shadowBatches;
    std::vector<SpriteVertex> spriteVerts;
    std::vector<ProjectorInstance> projectorInstances;
    std::vector<SoupItem> opaqueSoup, transparentSoup;
    std::vector<SoupBatch> opaqueSoupBatches, transparentSoupBatches;
    std::vector<SoupVertex> soupVerts;
    std::vector<std::uint32_t> soupIdx;
    std::vector<Vec3> shadowSoupVerts;
    std::vector<std::uint32_t> shadowSoupIdx;
    std::vector<int> remap;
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
    const MaterialValues& Values(const Material& m);
    void CollectSurfaces(RenderWorld& world, const Camera& cam, const Frustum& frustum, const Mat4& view);
    void CollectShadowCasters(RenderWorld& world, const Frustum& frustum);
    void BuildBatches(std::vector<DrawItem>& items, std::vector<Batch>& out, bool sortByKey);
    void UploadInstances();
    void AppendSoup(const SoupItem& item);
    void BuildSoup(std::vector<SoupItem>& items, std::vector<SoupBatch>& out, bool sortByKey);
    void UploadSoup();
    void DrawSoup(const std::vector<SoupBatch>& batches, bool transparent);
    void AppendShadowSoup(const Mesh& mesh, const Mat4& model, const std::vector<int>& submeshes);
    void DrawBatches(const std::vector<Batch>& batches, bool transparent);
    void DrawShadowMap(RenderWorld& world, const Camera& cam, const RenderSettings& rs);
    void SetShading(GLuint program, const Camera& cam, const RenderSettings& rs, const Mat4& viewProj);
    void SetLights(GLuint program, RenderWorld& world, const Camera& cam);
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

bool Renderer::Impl::Init() {
    namespace s = gl::shaders;
    bool built = standard.Build("Standard", s::SURFACE_VS, s::StandardFs()) &&
                 unlit.Build("Unlit", s::SURFACE_VS, s::UnlitFs()) &&
                 depth.Build("Depth", s::DEPTH_VS, s::DEPTH_FS) && sky.Build("Sky", s::SKY_VS, s::SkyFs()) &&
                 sprite.Build("Sprite", s::SPRITE_VS, s::SpriteFs()) &&
                 projector.Build("Projector", s::PROJECTOR_VS, s::PROJECTOR_FS) &&
                 copy.Build("Copy", s::SCREEN_VS, s::COPY_FS) &&
                 color.Build("Screen/Color", s::SCREEN_VS, s::COLOR_FS);
    if (!built) return false;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);

    // Sprites: a streaming vertex buffer and a fixed quad index list.
    glGenVertexArrays(1, &spriteVao);
    glGenBuffers(1, &spriteVbo);
    glGenBuffers(1, &spriteEbo);
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteEbo);
    glBindVertexArray(0);

    // Projector volumes: the unit cube, instanced.
    const float cube[] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
    const std::uint32_t cubeIdx[] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                     3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    glGenVertexArrays(1, &cubeVao);
    glGenBuffers(1, &cubeVbo);
    glGenBuffers(1, &cubeEbo);
    glGenBuffers(1, &projectorVbo);
    glBindVertexArray(cubeVao);
    glBindBuffer(GL_ARRAY_BUFFER, cubeVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(cube), cube, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cubeEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(cubeIdx), cubeIdx, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, projectorVbo);
    for (GLuint a = 4; a <= 12; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(ProjectorInstance),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>((a - 4) * 16)));
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);

    // Small meshes gathered in world space: per-vertex material values where instanced draws
    // take them per instance (the missing instance attributes are set as constants at draw time).
    glGenVertexArrays(1, &soupVao);
    glGenBuffers(1, &soupVbo);
    glGenBuffers(1, &soupEbo);
    glBindVertexArray(soupVao);
    glBindBuffer(GL_ARRAY_BUFFER, soupVbo);
    const GLsizei ss = sizeof(SoupVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ss,
                          reinterpret_cast<void*>(offsetof(SoupVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, ss,
                          reinterpret_cast<void*>(offsetof(SoupVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SoupVertex, uv)));
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SoupVertex, color)));
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 4, GL_UNSIGNED_BYTE, GL_TRUE, ss,
                          reinterpret_cast<void*>(offsetof(SoupVertex, params)));
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 3, GL_FLOAT, GL_FALSE, ss,
                          reinterpret_cast<void*>(offsetof(SoupVertex, emission)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, soupEbo);
    glGenVertexArrays(1, &shadowSoupVao);
    glGenBuffers(1, &shadowSoupVbo);
    glGenBuffers(1, &shadowSoupEbo);
    glBindVertexArray(shadowSoupVao);
    glBindBuffer(GL_ARRAY_BUFFER, shadowSoupVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shadowSoupEbo);
    glBindVertexArray(0);

    // Shadow map: depth texture with comparison.
    shadowTex = gl::CreateClampedTexture(GL_DEPTH_COMPONENT24, SHADOW_SIZE, SHADOW_SIZE, GL_DEPTH_COMPONENT,
                                         GL_UNSIGNED_INT, nullptr, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::Error("Renderer: the shadow map target is not supported");
        return false;
    }
    return true;
}

void Renderer::Impl::DestroyTargets() {
    GLuint fbos[] = {sceneFbo, resolveFbo, depthFbo};
    glDeleteFramebuffers(3, fbos);
    GLuint rbs[] = {sceneColor, sceneDepth};
    glDeleteRenderbuffers(2, rbs);
    GLuint texs[] = {resolveColor, depthTex};
    glDeleteTextures(2, texs);
    sceneFbo = resolveFbo = depthFbo = sceneColor = sceneDepth = resolveColor = depthTex = 0;
}

void Renderer::Impl::EnsureTargets() {
    float scale = engine.screen.renderScale;
    if (!std::isfinite(scale) || scale <= 0.0f) scale = 1.0f;
    scale = std::clamp(scale, 0.1f, 1.0f);
    int w = std::max(1, static_cast<int>(std::lround(drawableW * scale)));
    int h = std::max(1, static_cast<int>(std::lround(drawableH * scale)));
    int wanted = engine.quality.antiAliasing;
    int samples = wanted >= 8 ? 8 : wanted >= 4 ? 4 : wanted >= 2 ? 2 : 0;
    samples = std::min(samples, maxSamples);
    if (w == targetW && h == targetH && samples == targetSamples && sceneFbo) return;
    DestroyTargets();
    targetW = w;
    targetH = h;
    targetSamples = samples;

    glGenRenderbuffers(1, &sceneColor);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glGenRenderbuffers(1, &sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("Renderer: scene target incomplete");

    resolveColor = gl::CreateClampedTexture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_LINEAR);
    glGenFramebuffers(1, &resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor, 0);

    depthTex = gl::CreateClampedTexture(GL_DEPTH24_STENCIL8, w, h, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                                        nullptr, GL_NEAREST);
    glGenFramebuffers(1, &depthFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, depthFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

const MaterialValues& Renderer::Impl::Values(const Material& m) {
    MaterialValues& v = materialCache[m.id()];
    if (v.version == m.version() && v.version != 0) return v;
    v = MaterialValues{};
    v.version = m.version();
    const std::string& sh = m.shader();
    const PropertyBlock& p = m.properties();
    v.texture = m.mainTexture();
    Vec2 sc = m.mainTextureScale(), off = m.mainTextureOffset();
    v.uvST = Vec4(sc, off);
    v.intensity = p.GetFloat("_Intensity", 1.0f);
    if (sh == "Standard") {
        v.shader = ShaderKind::Standard;
        v.color = p.GetColor("_Color", Color::White());
        v.metallic = p.GetFloat("_Metallic", 0.0f);
        v.gloss = p.GetFloat("_Glossiness", 0.5f);
        v.emission = p.GetColor("_EmissionColor", Color::Black()) * v.intensity;
    } else if (sh == "Particle") {
        v.shader = ShaderKind::Unlit;
        // Particle tints are centred on mid grey: 0.5 leaves the colour unchanged.
        Color t = p.GetColor("_TintColor", Color(0.5f, 0.5f, 0.5f, 0.5f));
        v.color = Color(t.r * 2.0f, t.g * 2.0f, t.b * 2.0f, std::min(t.a * 2.0f, 1.0f));
    } else if (sh == "Sky" || sh == "Screen/Color") {
        v.skip = true;
    } else {
        v.shader = ShaderKind::Unlit;
        v.color = p.GetColor("_Color", Color::White());
    }
    if (v.shader == ShaderKind::Unlit) {
        v.color.r *= v.intensity;
        v.color.g *= v.intensity;
        v.color.b *= v.intensity;
    }
    return v;
}

void Renderer::Impl::CollectSurfaces(RenderWorld& world, const Camera& cam, const Frustum& frustum,
                                     const Mat4& view) {
    opaqueItems.clear();
    transparentItems.clear();
    skidItems.clear();
    opaqueSoup.clear();
    transparentSoup.clear();
    for (MeshRenderer* r : world.renderers) {
        const MeshPtr& mesh = r->mesh;
        if (!mesh || mesh->positions.empty() || mesh->indices.empty()) continue;
        if (!(cam.cullingMask & (1u << (static_cast<unsigned>(r->layer) & 31u)))) continue;
        BoundingBox wb = r->worldBounds();
        if (!frustum.Visible(wb)) continue;
        if (look.smallPropDistance < cam.farClipPlane &&
            std::max({wb.extents.x, wb.extents.y, wb.extents.z}) * 2.0f < SMALL_PROP &&
            glm::distance(wb.center, cam.transform().position()) > look.smallPropDistance)
            continue;
        r->MarkVisible(frame);
        ++stats.visibleRenderers;
        const Mat4& model = r->transform().localToWorldMatrix();
        bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        float viewDepth = (view * Vec4(wb.center, 1.0f)).z;
        const PropertyBlock& block = r->propertyBlock;
        bool small = mesh->vertexCount() <= SOUP_MAX_VERTICES;
        gl::GpuBuffers* gpu = small ? nullptr : &cache.Mesh(mesh);
        int subs = mesh->subMeshCount();
        for (int s = 0; s < subs; ++s) {
            SubMesh sm = mesh->subMesh(s);
            if (sm.indexCount == 0) continue;
            const MaterialPtr& mp = r->MaterialForSubMesh(s);
            const Material& mat = mp ? *mp : *defaultMaterial;
            const MaterialValues& mv = Values(mat);
            if (mv.skip) continue;
            Color c = mv.color;
            float metallic = mv.metallic, gloss = mv.gloss;
            Color emission = mv.emission;
            TexturePtr tex = mv.texture;
            if (!block.empty()) {
                // Per-renderer overrides, read the way the material reads its own values.
                float k = block.GetFloat("_Intensity", mv.intensity);
                if (block.HasColor("_Color")) c = block.GetColor("_Color");
                if (block.HasColor("_TintColor")) {
                    Color t = block.GetColor("_TintColor");
                    c = Color(t.r * 2.0f, t.g * 2.0f, t.b * 2.0f, std::min(t.a * 2.0f, 1.0f));
                }
                if (block.HasFloat("_Intensity") && mv.intensity > 1e-6f && mv.shader == ShaderKind::Unlit &&
                    !block.HasColor("_Color") && !block.HasColor("_TintColor")) {
                    c = Color(c.r / mv.intensity, c.g / mv.intensity, c.b / mv.intensity, c.a);
                }
                if (mv.shader == ShaderKind::Unlit &&
                    (block.HasFloat("_Intensity") || block.HasColor("_Color") ||
                     block.HasColor("_TintColor"))) {
                    c = Color(c.r * k, c.g * k, c.b * k, c.a);
                }
                metallic = block.GetFloat("_Metallic", metallic);
                gloss = block.GetFloat("_Glossiness", gloss);
                if (block.HasColor("_EmissionColor") || block.HasFloat("_Intensity")) {
                    emission = block.GetColor("_EmissionColor",
                                              mat.properties().GetColor("_EmissionColor", Color::Black())) *
                               k;
                }
                if (TexturePtr t = block.GetTexture("_MainTex")) tex = t;
            }
            BatchKey key;
            key.shader = static_cast<int>(mv.shader);
            key.texture = tex ? tex->id() : 0;
            key.mode = static_cast<int>(mat.renderMode);
            key.doubleSided = mat.doubleSided;
            key.stencil = r->layer < 8 ? (1 << r->layer) : 0;
            float depth = viewDepth - static_cast<float>(mat.renderQueue) * 1e-3f;
            bool opaque = mat.renderMode == RenderMode::Opaque;
            if (small) {
                // Mirroring is undone on the CPU, so it does not split the call.
                SoupItem item{key,      mesh.get(), s,     model,
                              c,        metallic,   gloss, r->receiveShadows ? 1.0f : 0.0f,
                              emission, mv.uvST,    tex,   depth};
                (opaque ? opaqueSoup : transparentSoup).push_back(std::move(item));
                continue;
            }
            Instance inst;
            PutMatrix(inst.model, model);
            PutColor(inst.color, c);
            inst.params[0] = metallic;
            inst.params[1] = gloss;
            inst.params[2] = r->receiveShadows ? 1.0f : 0.0f;
            inst.params[3] = 0.0f;
            PutColor(inst.emission, emission);
            std::memcpy(inst.uvST, glm::value_ptr(mv.uvST), sizeof(float) * 4);
            itemInstances.push_back(inst);

            DrawItem item;
            item.key = key;
            item.key.mesh = gpu->handle;
            item.key.submesh = s;
            item.key.mirrored = mirrored;
            item.mesh = &r->mesh;
            item.gpu = gpu;
            item.texture = tex;
            item.instance = static_cast<std::uint32_t>(itemInstances.size() - 1);
            item.depth = depth;
            (opaque ? opaqueItems : transparentItems).push_back(std::move(item));
        }
    }
    // Skid strips: transparent, already in world space.
    for (SkidMarks* sk : world.skidMarks) {
        if (sk->sectionCount() == 0) continue;
        const MeshPtr& mesh = sk->mesh();
        if (mesh->indices.empty()) continue;
        Instance inst;
        PutMatrix(inst.model, Mat4(1.0f));
        PutColor(inst.color, Color::White());
        inst.params[0] = inst.params[1] = inst.params[2] = inst.params[3] = 0.0f;
        PutColor(inst.emission, Color::Black());
        inst.uvST[0] = inst.uvST[1] = 1.0f;
        inst.uvST[2] = inst.uvST[3] = 0.0f;
        itemInstances.push_back(inst);
        DrawItem item;
        item.gpu = &cache.Mesh(mesh);
        item.key.shader = static_cast<int>(ShaderKind::Unlit);
        item.key.mesh = item.gpu->handle;
        item.key.mode = static_cast<int>(RenderMode::Transparent);
        item.key.doubleSided = true;
        item.mesh = &mesh;
        item.instance = static_cast<std::uint32_t>(itemInstances.size() - 1);
        item.depth = 0.0f;
        skidItems.push_back(std::move(item));
    }
    (void)cam;
}

void Renderer::Impl::CollectShadowCasters(RenderWorld& world, const Frustum& frustum) {
    shadowItems.clear();
    shadowSoupVerts.clear();
    shadowSoupIdx.clear();
    std::vector<int> subs;
    for (MeshRenderer* r : world.renderers) {
        if (!r->castShadows) continue;
        const MeshPtr& mesh = r->mesh;
        if (!mesh || mesh->indices.empty()) continue;
        if (!frustum.Visible(r->worldBounds())) continue;
        const Mat4& model = r->transform().localToWorldMatrix();
        subs.clear();
        int count = mesh->subMeshCount();
        for (int s = 0; s < count; ++s) {
            const MaterialPtr& mp = r->MaterialForSubMesh(s);
            const Material& mat = mp ? *mp : *defaultMaterial;
            if (mat.renderMode == RenderMode::Opaque && !Values(mat).skip && mesh->subMesh(s).indexCount > 0)
                subs.push_back(s);
        }
        if (subs.empty()) continue;
        if (mesh->vertexCount() <= SOUP_MAX_VERTICES) {
            AppendShadowSoup(*mesh, model, subs);
            continue;
        }
        gl::GpuBuffers& gpu = cache.Mesh(mesh);
        // Depth needs no material: a mesh whose parts all cast goes out whole.
        bool whole = static_cast<int>(subs.size()) == count;
        for (int s : whole ? std::vector<int>{-1} : subs) {
            Instance inst;
            PutMatrix(inst.model, model);
            itemInstances.push_back(inst);
            DrawItem item;
            item.key.mesh = gpu.handle;
            item.key.submesh = s;
            item.mesh = &r->mesh;
            item.gpu = &gpu;
            item.instance = static_cast<std::uint32_t>(itemInstances.size() - 1);
            item.depth = 0.0f;
            shadowItems.push_back(std::move(item));
        }
    }
}

void Renderer::Impl::AppendShadowSoup(const Mesh& mesh, const Mat4& model, const std::vector<int>& subs) {
    // Shadows do not care about winding (both faces are drawn), so mirroring needs nothing.
    std::uint32_t base = static_cast<std::uint32_t>(shadowSoupVerts.size());
    const Vec3 c0(model[0]), c1(model[1]), c2(model[2]), c3(model[3]);
    for (const Vec3& p : mesh.positions) shadowSoupVerts.push_back(c0 * p.x + c1 * p.y + c2 * p.z + c3);
    for (int s : subs) {
        SubMesh sm = mesh.subMesh(s);
        for (std::uint32_t i = 0; i < sm.indexCount; ++i) {
            std::uint32_t idx = mesh.indices[sm.indexStart + i];
            if (idx < mesh.positions.size()) shadowSoupIdx.push_back(base + idx);
        }
    }
    shadowSoupIdx.resize(shadowSoupIdx.size() - shadowSoupIdx.size() % 3);
}

void Renderer::Impl::AppendSoup(const SoupItem& it) {
    const Mesh& m = *it.mesh;
    SubMesh sm = m.subMesh(it.submesh);
    std::size_t n = m.positions.size();
    remap.assign(n, -1);
    glm::mat3 m3(it.model);
    glm::mat3 cof(glm::cross(m3[1], m3[2]), glm::cross(m3[2], m3[0]), glm::cross(m3[0], m3[1]));
    float det = glm::dot(m3[0], glm::cross(m3[1], m3[2]));
    float sign = det < 0.0f ? -1.0f : 1.0f;
    bool hasN = m.normals.size() == n, hasUv = m.uvs.size() == n, hasC = m.colors.size() == n;
    std::uint8_t params[4] = {
        static_cast<std::uint8_t>(std::lround(std::clamp(it.metallic, 0.0f, 1.0f) * 255.0f)),
        static_cast<std::uint8_t>(std::lround(std::clamp(it.gloss, 0.0f, 1.0f) * 255.0f)),
        static_cast<std::uint8_t>(it.receive > 0.5f ? 255 : 0), 0};
    std::uint32_t tri[3];
    if (static_cast<std::size_t>(sm.indexStart) + sm.indexCount > m.indices.size()) return;
    for (std::uint32_t i = 0; i + 2 < sm.indexCount; i += 3) {
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            std::uint32_t src = m.indices[sm.indexStart + i + static_cast<std::uint32_t>(k)];
            if (src >= n) {
                ok = false;
                break;
            }
            if (remap[src] < 0) {
                remap[src] = static_cast<int>(soupVerts.size());
                SoupVertex v;
                const Vec3& q = m.positions[src];
                Vec3 p = Vec3(it.model[0]) * q.x + Vec3(it.model[1]) * q.y + Vec3(it.model[2]) * q.z +
                         Vec3(it.model[3]);
                // Left unnormalised: the vertex shader normalises it.
                Vec3 nn = hasN ? (cof * m.normals[src]) * sign : kUp;
                Vec2 uv = hasUv ? m.uvs[src] : Vec2(0.0f);
                uv = uv * Vec2(it.uvST.x, it.uvST.y) + Vec2(it.uvST.z, it.uvST.w);
                Color c = hasC ? m.colors[src] * it.color : it.color;
                v.position[0] = p.x;
                v.position[1] = p.y;
                v.position[2] = p.z;
                v.normal[0] = nn.x;
                v.normal[1] = nn.y;
                v.normal[2] = nn.z;
                v.uv[0] = uv.x;
                v.uv[1] = uv.y;
                PutColor(v.color, c);
                std::memcpy(v.params, params, 4);
                v.emission[0] = it.emission.r;
                v.emission[1] = it.emission.g;
                v.emission[2] = it.emission.b;
                soupVerts.push_back(v);
            }
            tri[k] = static_cast<std::uint32_t>(remap[src]);
        }
        if (!ok) continue;
        // A mirrored placement turns the winding over; put it back so culling still works.
        if (det < 0.0f) std::swap(tri[1], tri[2]);
        soupIdx.insert(soupIdx.end(), tri, tri + 3);
    }
}

void Renderer::Impl::BuildSoup(std::vector<SoupItem>& items, std::vector<SoupBatch>& out, bool sortByKey) {
    out.clear();
    if (sortByKey) {
        std::stable_sort(items.begin(), items.end(),
                         [](const SoupItem& a, const SoupItem& b) { return a.key < b.key; });
    } else {
        std::stable_sort(items.begin(), items.end(),
                         [](const SoupItem& a, const SoupItem& b) { return a.depth > b.depth; });
    }
    for (const SoupItem& it : items) {
        std::uint32_t first = static_cast<std::uint32_t>(soupIdx.size());
        AppendSoup(it);
        std::uint32_t count = static_cast<std::uint32_t>(soupIdx.size()) - first;
        if (count == 0) continue;
        if (!out.empty() && out.back().key == it.key &&
            out.back().firstIndex + out.back().indexCount == first) {
            out.back().indexCount += count;
            continue;
        }
        out.push_back({it.key, it.texture, first, count});
    }
}

void Renderer::Impl::UploadSoup() {
    DriverScope d(driver);
    glBindBuffer(GL_ARRAY_BUFFER, soupVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(soupVerts.size() * sizeof(SoupVertex)),
                 soupVerts.data(), GL_STREAM_DRAW);
    glBindVertexArray(soupVao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, soupEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(soupIdx.size() * 4), soupIdx.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(0);
}

void Renderer::Impl::DrawSoup(const std::vector<SoupBatch>& batches, bool transparent) {
    if (batches.empty()) return;
    DriverScope d(driver);
    glBindVertexArray(soupVao);
    // Instance inputs the soup does not carry: identity placement, white vertex colour, no tiling.
    glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(4, 1.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(5, 0.0f, 1.0f, 0.0f, 0.0f);
    glVertexAttrib4f(6, 0.0f, 0.0f, 1.0f, 0.0f);
    glVertexAttrib4f(7, 0.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(11, 1.0f, 1.0f, 0.0f, 0.0f);
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    GLuint current = 0;
    for (const SoupBatch& b : batches) {
        GLuint prog = b.key.shader == static_cast<int>(ShaderKind::Standard) ? standard.id() : unlit.id();
        if (prog != current) {
            glUseProgram(prog);
            current = prog;
        }
        RenderMode mode = static_cast<RenderMode>(b.key.mode);
        SetBlend(mode);
        glUniform1f(glGetUniformLocation(prog, "uAlphaOut"), transparent ? 1.0f : 0.0f);
        if (prog == unlit.id())
            glUniform1f(glGetUniformLocation(prog, "uFogAmount"), mode == RenderMode::Additive ? 0.0f : 1.0f);
        if (b.key.doubleSided) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
        }
        glStencilFunc(GL_ALWAYS, b.key.stencil, 0xff);
        glStencilMask(transparent ? 0x00 : 0xff);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, cache.Texture(b.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.firstIndex) * 4));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(b.indexCount / 3);
    }
    glStencilMask(0xff);
    glDisable(GL_STENCIL_TEST);
    glBindVertexArray(0);
}

void Renderer::Impl::BuildBatches(std::vector<DrawItem>& items, std::vector<Batch>& out, bool sortByKey) {
    out.clear();
    if (sortByKey) {
        std::sort(items.begin(), items.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
    } else {
        // Back to front; neighbours with the same key still share a call.
        std::stable_sort(items.begin(), items.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    }
    for (const DrawItem& it : items) {
        std::uint32_t slot = static_cast<std::uint32_t>(uploadInstances.size());
        uploadInstances.push_back(itemInstances[it.instance]);
        if (!out.empty() && out.back().key == it.key && out.back().first + out.back().count == slot) {
            ++out.back().count;
            continue;
        }
        Batch b;
        b.key = it.key;
        b.mesh = it.mesh;
        b.gpu = it.gpu;
        b.texture = it.texture;
        b.first = slot;
        b.count = 1;
        out.push_back(std::move(b));
    }
}

void Renderer::Impl::UploadInstances() {
    DriverScope d(driver);
    std::size_t bytes = uploadInstances.size() * sizeof(Instance);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    if (bytes > instanceBytes) {
        instanceBytes = std::max(bytes, instanceBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uploadInstances.data());
}

void Renderer::Impl::SetBlend(RenderMode mode) {
    switch (mode) {
        case RenderMode::Opaque:
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            break;
        case RenderMode::Transparent:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            break;
        case RenderMode::Additive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glDepthMask(GL_FALSE);
            break;
        case RenderMode::Multiply:
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            glDepthMask(GL_FALSE);
            break;
    }
}

void Renderer::Impl::DrawBatches(const std::vector<Batch>& batches, bool transparent) {
    DriverScope d(driver);
    GLuint current = 0;
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    for (const Batch& b : batches) {
        const MeshPtr& mesh = *b.mesh;
        if (!mesh || !b.gpu) continue;
        gl::GpuBuffers& g = *b.gpu;
        GLuint prog = b.key.shader == static_cast<int>(ShaderKind::Standard) ? standard.id() : unlit.id();
        if (prog != current) {
            glUseProgram(prog);
            current = prog;
        }
        RenderMode mode = static_cast<RenderMode>(b.key.mode);
        SetBlend(mode);
        glUniform1f(glGetUniformLocation(prog, "uAlphaOut"), transparent ? 1.0f : 0.0f);
        if (prog == unlit.id()) {
            glUniform1f(glGetUniformLocation(prog, "uFogAmount"), mode == RenderMode::Additive ? 0.0f : 1.0f);
        }
        if (b.key.doubleSided) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glFrontFace(b.key.mirrored ? GL_CW : GL_CCW);
        }
        // Opaque surfaces mark their layer in the stencil so projectors can skip them.
        glStencilFunc(GL_ALWAYS, b.key.stencil, 0xff);
        glStencilMask(transparent ? 0x00 : 0xff);
        if (transparent && b.key.doubleSided) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.0f, -2.0f);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, cache.Texture(b.texture));
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        std::uintptr_t base = static_cast<std::uintptr_t>(b.first) * sizeof(Instance);
        for (GLuint a = 0; a < 8; ++a) {
            glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + a * 16));
        }
        SubMesh sm = mesh->subMesh(b.key.submesh);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.indexStart) * 4),
                                static_cast<GLsizei>(b.count));
        if (transparent && b.key.doubleSided) glDisable(GL_POLYGON_OFFSET_FILL);
        ++stats.drawCalls;
        stats.instances += static_cast<int>(b.count);
        stats.triangles += static_cast<int>(sm.indexCount / 3 * b.count);
    }
    glStencilMask(0xff);
    glDisable(GL_STENCIL_TEST);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

void Renderer::Impl::SetShading(GLuint p, const Camera& cam, const RenderSettings& rs, const Mat4& viewProj) {
    glUseProgram(p);
    Vec3 camPos = cam.transform().position();
    glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(glGetUniformLocation(p, "uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    glUniform3fv(glGetUniformLocation(p, "uCameraPos"), 1, glm::value_ptr(camPos));
    glUniform3fv(glGetUniformLocation(p, "uSunDir"), 1, glm::value_ptr(sunDir));
    glUniform3fv(glGetUniformLocation(p, "uSunColor"), 1, glm::value_ptr(sunColor));
    glUniform3f(glGetUniformLocation(p, "uSkyTop"), rs.skyTop.r, rs.skyTop.g, rs.skyTop.b);
    glUniform3f(glGetUniformLocation(p, "uSkyHorizon"), rs.skyHorizon.r, rs.skyHorizon.g, rs.skyHorizon.b);
    glUniform3f(glGetUniformLocation(p, "uSkyGround"), rs.skyGround.r, rs.skyGround.g, rs.skyGround.b);
    Color amb = rs.ambientColor * rs.ambientIntensity;
    glUniform3f(glGetUniformLocation(p, "uAmbient"), amb.r * 2.0f, amb.g * 2.0f, amb.b * 2.0f);
    float mode = rs.fogMode == FogMode::Linear ? 1.0f : rs.fogMode == FogMode::Exponential ? 2.0f : 0.0f;
    glUniform4f(glGetUniformLocation(p, "uFog"), mode, rs.fogStart, rs.fogEnd, rs.fogDensity);
    glUniform3f(glGetUniformLocation(p, "uFogColor"), rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
    glUniform1i(glGetUniformLocation(p, "uMainTex"), 0);
    glUniform1i(glGetUniformLocation(p, "uShadowMap"), 1);
    glUniform1f(glGetUniformLocation(p, "uShadowOn"), static_cast<float>(shadowMode));
    glUniform1f(glGetUniformLocation(p, "uShadowStrength"), shadowStrength);
    glUniform2f(glGetUniformLocation(p, "uShadowTexel"), 1.0f / static_cast<float>(shadowSize),
                1.0f / static_cast<float>(shadowSize));
}

void Renderer::Impl::SetLights(GLuint p, RenderWorld& world, const Camera& cam) {
    // The lights that matter most to this view: bright, close to the camera, in range.
    struct Scored {
        Light* light;
        float score;
    };
    std::vector<Scored> list;
    Vec3 camPos = cam.transform().position();
    for (Light* l : world.lights) {
        if (l->type == LightType::Directional || l->intensity <= 0.0f || l->range <= 0.0f) continue;
        float d = glm::distance(l->transform().position(), camPos);
        if (d - l->range > cam.farClipPlane) continue;
        list.push_back({l, l->intensity * l->range / (1.0f + std::max(0.0f, d - l->range))});
    }
    std::sort(list.begin(), list.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    int n = std::min(static_cast<int>(list.size()), MAX_LIGHTS);
    float pos[MAX_LIGHTS * 4] = {}, col[MAX_LIGHTS * 4] = {}, dir[MAX_LIGHTS * 4] = {};
    for (int i = 0; i < n; ++i) {
        Light* l = list[static_cast<size_t>(i)].light;
        Vec3 lp = l->transform().position(), f = l->transform().forward();
        pos[i * 4 + 0] = lp.x;
        pos[i * 4 + 1] = lp.y;
        pos[i * 4 + 2] = lp.z;
        pos[i * 4 + 3] = l->range;
        col[i * 4 + 0] = l->color.r * l->intensity;
        col[i * 4 + 1] = l->color.g * l->intensity;
        col[i * 4 + 2] = l->color.b * l->intensity;
        col[i * 4 + 3] = l->type == LightType::Spot ? 1.0f : 0.0f;
        dir[i * 4 + 0] = f.x;
        dir[i * 4 + 1] = f.y;
        dir[i * 4 + 2] = f.z;
        dir[i * 4 + 3] = std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f));
    }
    stats.lights = std::max(stats.lights, n);
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uLightCount"), n);
    glUniform4fv(glGetUniformLocation(p, "uLightPos"), MAX_LIGHTS, pos);
    glUniform4fv(glGetUniformLocation(p, "uLightColor"), MAX_LIGHTS, col);
    glUniform4fv(glGetUniformLocation(p, "uLightDir"), MAX_LIGHTS, dir);
}

void Renderer::Impl::DrawShadowMap(RenderWorld& world, const Camera& cam, const RenderSettings& rs) {
    shadowMode = 0;
    sunDir = Vec3(0.3f, -1.0f, 0.4f);
    sunColor = Vec3(0.0f);
    Light* sun = rs.sun.Get();
    if (sun && !sun->IsLive()) sun = nullptr;
    if (!sun) {
        for (Light* l : world.lights) {
            if (l->type != LightType::Directional) continue;
            if (!sun || l->intensity > sun->intensity) sun = l;
        }
    }
    if (!sun) return;
    sunDir = Normalized(sun->transform().forward());
    if (glm::length(sunDir) < 0.5f) sunDir = Vec3(0.0f, -1.0f, 0.0f);
    sunColor = sun->color.Rgb() * sun->intensity;
    if (!engine.quality.shadows || sun->shadows == LightShadows::None) return;
    shadowMode = (sun->shadows == LightShadows::Soft && engine.quality.softShadows) ? 2 : 1;
    shadowStrength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);

    // An orthographic box around the first part of the view, snapped to whole texels so
    // shadows do not crawl as the camera moves.
    float dist = std::clamp(rs.shadowDistance * look.shadowReach, 5.0f, 500.0f);
    float radius = dist * 0.6f;
    Vec3 center = cam.transform().position() + cam.transform().forward() * (dist * 0.45f);
    Vec3 up = std::abs(sunDir.y) > 0.99f ? kForward : kUp;
    Mat4 lightView = glm::lookAtLH(Vec3(0.0f), sunDir, up);
    Vec3 lc = Vec3(lightView * Vec4(center, 1.0f));
    float texel = 2.0f * radius / static_cast<float>(shadowSize);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    float depthRange = 400.0f;
    Mat4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, lc.z - depthRange,
                                lc.z + depthRange);
    Mat4 viewProj = proj * lightView;
    const Mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    shadowMatrix = bias * viewProj;

    CollectShadowCasters(world, FrustumFrom(viewProj));
    BuildBatches(shadowItems, shadowBatches, true);
    UploadInstances();

    DriverScope d(driver);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Back faces into the map: less acne on lit faces, thin objects still cast.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth.id());
    glUniformMatrix4fv(depth.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    for (const Batch& b : shadowBatches) {
        const MeshPtr& mesh = *b.mesh;
        if (!mesh || !b.gpu) continue;
        gl::GpuBuffers& g = *b.gpu;
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        std::uintptr_t base = static_cast<std::uintptr_t>(b.first) * sizeof(Instance);
        for (GLuint a = 0; a < 8; ++a) {
            glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + a * 16));
        }
        SubMesh sm = b.key.submesh < 0 ? SubMesh{0, static_cast<std::uint32_t>(mesh->indices.size())}
                                       : mesh->subMesh(b.key.submesh);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.indexStart) * 4),
                                static_cast<GLsizei>(b.count));
        ++stats.drawCalls;
        ++stats.shadowDrawCalls;
    }
    if (!shadowSoupIdx.empty()) {
        // Every small caster in one call, already in world space.
        glBindVertexArray(shadowSoupVao);
        glBindBuffer(GL_ARRAY_BUFFER, shadowSoupVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowSoupVerts.size() * sizeof(Vec3)),
                     shadowSoupVerts.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shadowSoupEbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowSoupIdx.size() * 4),
                     shadowSoupIdx.data(), GL_STREAM_DRAW);
        glVertexAttrib4f(4, 1.0f, 0.0f, 0.0f, 0.0f);
        glVertexAttrib4f(5, 0.0f, 1.0f, 0.0f, 0.0f);
        glVertexAttrib4f(6, 0.0f, 0.0f, 1.0f, 0.0f);
        glVertexAttrib4f(7, 0.0f, 0.0f, 0.0f, 1.0f);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(shadowSoupIdx.size()), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        ++stats.shadowDrawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

void Renderer::Impl::DrawSky(const Camera& cam, const RenderSettings& rs, const Mat4& viewProj) {
    DriverScope d(driver);
    SetShading(sky.id(), cam, rs, viewProj);
    Mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(sky.Uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
}

void Renderer::Impl::DrawProjectors(RenderWorld& world, const Camera& cam, const RenderSettings& rs,
                                    const Mat4& viewProj, const int vp[4]) {
    if (world.projectors.empty()) return;
    // Groups that share one instanced call: multiply or light, texture, ignored layers.
    struct Group {
        bool multiply;
        TexturePtr texture;
        unsigned ignore;
        std::vector<ProjectorInstance> items;
    };
    std::vector<Group> groups;
    Frustum view = FrustumFrom(viewProj);
    for (Projector* p : world.projectors) {
        const Material* m = p->material.get();
        if (!m) continue;
        const std::string& sh = m->shader();
        bool multiply =
            sh == "Projector/Multiply" || sh == "Mobile/Multiply" || m->renderMode == RenderMode::Multiply;
        Mat4 pvp = p->viewProjectionMatrix();
        Mat4 inv = glm::inverse(pvp);
        // Cull by the box around the projector's frustum corners.
        BoundingBox box;
        bool first = true;
        for (int i = 0; i < 8; ++i) {
            Vec4 c = inv * Vec4((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f);
            Vec3 w = Vec3(c) / c.w;
            if (first) {
                box = {w, Vec3(0.0f)};
                first = false;
            } else {
                box.Encapsulate(w);
            }
        }
        if (!view.Visible(box)) continue;
        const PropertyBlock& props = m->properties();
        ProjectorInstance pi;
        PutMatrix(pi.inverse, inv);
        PutMatrix(pi.projection, pvp);
        Color c = props.GetColor("_Color", multiply ? Color::Black() : Color::White());
        float strength = multiply ? props.GetFloat("_Strength", 0.6f) : props.GetFloat("_Intensity", 1.0f);
        if (multiply) {
            pi.color[0] = c.r;
            pi.color[1] = c.g;
            pi.color[2] = c.b;
            pi.color[3] = std::clamp(strength, 0.0f, 1.0f) * c.a;
        } else {
            pi.color[0] = c.r * strength;
            pi.color[1] = c.g * strength;
            pi.color[2] = c.b * strength;
            pi.color[3] = c.a;
        }
        TexturePtr tex = m->mainTexture();
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) {
            return x.multiply == multiply && x.texture == tex && x.ignore == p->ignoreLayers;
        });
        if (g == groups.end()) {
            groups.push_back({multiply, tex, p->ignoreLayers, {}});
            g = groups.end() - 1;
        }
        g->items.push_back(pi);
    }
    if (groups.empty()) return;

    DriverScope d(driver);
    // A copy of the depth buffer to read from while the colour target keeps its own.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthFbo);
    glBlitFramebuffer(vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3], vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3],
                      GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);

    glUseProgram(projector.id());
    glUniformMatrix4fv(projector.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    Mat4 invVp = glm::inverse(viewProj);
    glUniformMatrix4fv(projector.Uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(invVp));
    glUniform4f(projector.Uniform("uViewport"), static_cast<float>(vp[0]), static_cast<float>(vp[1]),
                static_cast<float>(vp[2]), static_cast<float>(vp[3]));
    glUniform1i(projector.Uniform("uDepth"), 2);
    glUniform1i(projector.Uniform("uMainTex"), 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, depthTex);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Back faces of the volume: still drawn when the camera is inside it.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0x00);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glBindVertexArray(cubeVao);
    for (const Group& g : groups) {
        glEnable(GL_BLEND);
        if (g.multiply) {
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
        } else {
            glBlendFunc(GL_ONE, GL_ONE);
        }
        glStencilFunc(GL_EQUAL, 0, g.ignore & 0xffu);
        glUniform1f(projector.Uniform("uMultiply"), g.multiply ? 1.0f : 0.0f);
        glUniform1f(projector.Uniform("uUseTexture"), g.texture ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, cache.Texture(g.texture));
        glBindBuffer(GL_ARRAY_BUFFER, projectorVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.items.size() * sizeof(ProjectorInstance)),
                     g.items.data(), GL_STREAM_DRAW);
        glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(g.items.size()));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glCullFace(GL_BACK);
    glStencilMask(0xff);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    (void)cam;
    (void)rs;
}

void Renderer::Impl::DrawSprites(std::size_t firstQuad, std::size_t quadCount, const TexturePtr& texture,
                                 RenderMode mode, float useTexture) {
    if (quadCount == 0) return;
    SetBlend(mode);
    glUniform1f(sprite.Uniform("uUseTexture"), useTexture);
    glUniform1f(sprite.Uniform("uFogAmount"), mode == RenderMode::Additive ? 0.0f : 1.0f);
    glUniform1f(sprite.Uniform("uPremultiply"), 0.0f);
    glBindTexture(GL_TEXTURE_2D, cache.Texture(texture));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(firstQuad * 6 * 4)));
    ++stats.drawCalls;
}

void Renderer::Impl::DrawParticlesAndFlares(RenderWorld& world, const Camera& cam, const RenderSettings& rs,
                                            const Mat4& viewProj) {
    const Transform& ct = cam.transform();
    Vec3 camPos = ct.position(), right = ct.right(), up = ct.up(), fwd = ct.forward();
    struct Run {
        TexturePtr texture;
        RenderMode mode;
        std::size_t first, count;
        float useTexture;
    };
    std::vector<Run> runs;
    spriteVerts.clear();
    auto quad = [&](const Vec3& c, const Vec3& ax, const Vec3& ay, const Color& col) {
        SpriteVertex v[4];
        Vec3 p[4] = {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            v[i].position[0] = p[i].x;
            v[i].position[1] = p[i].y;
            v[i].position[2] = p[i].z;
            v[i].uv[0] = uv[i][0];
            v[i].uv[1] = uv[i][1];
            PackColor(v[i].color, col);
        }
        spriteVerts.insert(spriteVerts.end(), v, v + 4);
    };

    // Emitters back to front; neighbours with the same look share a draw.
    std::vector<std::pair<float, ParticleEmitter*>> emitters;
    for (ParticleEmitter* e : world.emitters) {
        if (e->particleCount() == 0) continue;
        Vec3 p(e->emitterMatrix()[3]);
        emitters.push_back({glm::dot(p - camPos, fwd), e});
    }
    std::sort(emitters.begin(), emitters.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [dist, e] : emitters) {
        const Material* m = e->material.get();
        RenderMode mode = m ? m->renderMode : RenderMode::Transparent;
        if (mode == RenderMode::Opaque) mode = RenderMode::Transparent;
        TexturePtr tex = m ? m->mainTexture() : nullptr;
        Color tint = m ? m->properties().GetColor("_TintColor", Color(0.5f, 0.5f, 0.5f, 0.5f))
                       : Color(0.5f, 0.5f, 0.5f, 0.5f);
        tint = Color(tint.r * 2.0f, tint.g * 2.0f, tint.b * 2.0f, std::min(tint.a * 2.0f, 1.0f));
        std::size_t first = spriteVerts.size() / 4;
        const Mat4& em = e->emitterMatrix();
        bool local = e->simulationSpace == ParticleSpace::Local;
        float share = 0.0f;
        for (const ParticleEmitter::Particle& p : e->particles()) {
            // Lower quality levels draw an even share of the particles.
            share += look.particleShare;
            if (share < 1.0f) continue;
            share -= 1.0f;
            float t = std::clamp(p.age / std::max(p.lifetime, 1e-4f), 0.0f, 1.0f);
            Color col = p.color * Color::Lerp(Color::White(), e->endColor, t) * tint;
            float size = p.size * (1.0f + (e->endSize - 1.0f) * t) * 0.5f;
            if (size <= 0.0f || col.a <= 0.002f) continue;
            Vec3 pos = local ? Vec3(em * Vec4(p.position, 1.0f)) : p.position;
            switch (e->billboard) {
                case ParticleBillboard::Stretched: {
                    Vec3 vel = local ? Vec3(em * Vec4(p.velocity, 0.0f)) : p.velocity;
                    vel += e->constantVelocity;
                    float speed = glm::length(vel);
                    Vec3 along = speed > 1e-4f ? vel / speed : up;
                    Vec3 side = glm::cross(along, pos - camPos);
                    float sl = glm::length(side);
                    side = sl > 1e-5f ? side / sl : right;
                    float len = std::max(size, speed * e->lengthScale * 10.0f * 0.5f);
                    quad(pos, side * size, along * len, col);
                    break;
                }
                case ParticleBillboard::Horizontal:
                    quad(pos, kRight * size, kForward * size, col);
                    break;
                case ParticleBillboard::Facing:
                default: {
                    float a = glm::radians(p.rotation), c = std::cos(a), s = std::sin(a);
                    Vec3 ax = (right * c + up * s) * size, ay = (up * c - right * s) * size;
                    quad(pos, ax, ay, col);
                    break;
                }
            }
        }
        std::size_t count = spriteVerts.size() / 4 - first;
        stats.particles += static_cast<int>(count);
        if (count == 0) continue;
        if (!runs.empty() && runs.back().texture == tex && runs.back().mode == mode &&
            runs.back().first + runs.back().count == first) {
            runs.back().count += count;
        } else {
            runs.push_back({tex, mode, first, count, tex ? 1.0f : 0.0f});
        }
    }

    // Lens flares: a glow at the light, hidden by whatever is in front through the depth test.
    std::size_t flareFirst = spriteVerts.size() / 4;
    float viewHeightPerMetre =
        2.0f * std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
    float dt = engine.time.unscaledFrameTime;
    for (LensFlare* f : world.flares) {
        Vec3 pos = f->directional ? camPos - f->transform().forward() * (cam.farClipPlane * 0.9f)
                                  : f->transform().position();
        Vec3 vpPoint = cam.WorldToViewportPoint(pos);
        bool onScreen = vpPoint.z > cam.nearClipPlane && vpPoint.x > -0.1f && vpPoint.x < 1.1f &&
                        vpPoint.y > -0.1f && vpPoint.y < 1.1f;
        float target = (onScreen && f->brightness > 0.0f) ? 1.0f : 0.0f;
        float v = f->visibility();
        v = target > v ? std::min(target, v + f->fadeSpeed * dt) : std::max(target, v - f->fadeSpeed * dt);
        f->SetVisibility(v);
        if (v <= 0.0f || f->brightness <= 0.0f) continue;
        float depthAlong = std::max(vpPoint.z, cam.nearClipPlane);
        float size = 0.05f * viewHeightPerMetre * depthAlong * std::min(f->brightness, 4.0f);
        Color c = f->color.WithAlpha(std::min(1.0f, f->brightness) * v);
        // Pulled a little towards the camera so the lamp's own glass does not hide it.
        Vec3 p = pos + Normalized(camPos - pos) * std::min(0.3f, depthAlong * 0.5f);
        quad(p, right * size, up * size, c);
        quad(p, right * size * 3.0f, up * size * 0.18f, c * Color(1, 1, 1, 0.6f));
    }
    std::size_t flareCount = spriteVerts.size() / 4 - flareFirst;
    if (flareCount) runs.push_back({nullptr, RenderMode::Additive, flareFirst, flareCount, 0.0f});
    if (runs.empty()) return;

    DriverScope d(driver);
    std::size_t quads = spriteVerts.size() / 4;
    glBindVertexArray(spriteVao);
    if (quads > spriteQuadCapacity) {
        spriteQuadCapacity = std::max(quads, spriteQuadCapacity * 2);
        std::vector<std::uint32_t> idx(spriteQuadCapacity * 6);
        for (std::uint32_t q = 0; q < spriteQuadCapacity; ++q) {
            std::uint32_t b = q * 4;
            std::uint32_t* t = &idx[q * 6];
            t[0] = b;
            t[1] = b + 1;
            t[2] = b + 2;
            t[3] = b;
            t[4] = b + 2;
            t[5] = b + 3;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteEbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                     GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(spriteVerts.size() * sizeof(SpriteVertex)),
                 spriteVerts.data(), GL_STREAM_DRAW);
    SetShading(sprite.id(), cam, rs, viewProj);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    for (const Run& r : runs) DrawSprites(r.first, r.count, r.texture, r.mode, r.useTexture);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::Impl::RenderCamera(Camera& cam, const RenderSettings& rs, RenderWorld& world) {
    ++stats.cameras;
    Rect r = cam.rect;
    int vp[4] = {static_cast<int>(std::floor(std::clamp(r.x, 0.0f, 1.0f) * targetW)),
                 static_cast<int>(std::floor(std::clamp(r.y, 0.0f, 1.0f) * targetH)), 0, 0};
    vp[2] = std::max(1, static_cast<int>(std::ceil(std::clamp(r.x + r.width, 0.0f, 1.0f) * targetW)) - vp[0]);
    vp[3] =
        std::max(1, static_cast<int>(std::ceil(std::clamp(r.y + r.height, 0.0f, 1.0f) * targetH)) - vp[1]);

    Mat4 view = cam.worldToCameraMatrix();
    Mat4 proj = cam.projectionMatrix();
    Mat4 viewProj = proj * view;
    Frustum frustum = FrustumFrom(viewProj);

    itemInstances.clear();
    uploadInstances.clear();
    DrawShadowMap(world, cam, rs);

    itemInstances.clear();
    uploadInstances.clear();
    CollectSurfaces(world, cam, frustum, view);
    BuildBatches(opaqueItems, opaqueBatches, true);
    BuildBatches(transparentItems, transparentBatches, false);
    BuildBatches(skidItems, skidBatches, false);
    UploadInstances();
    soupVerts.clear();
    soupIdx.clear();
    BuildSoup(opaqueSoup, opaqueSoupBatches, true);
    BuildSoup(transparentSoup, transparentSoupBatches, false);
    UploadSoup();

    {
        DriverScope d(driver);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glViewport(vp[0], vp[1], vp[2], vp[3]);
        glEnable(GL_SCISSOR_TEST);
        glScissor(vp[0], vp[1], vp[2], vp[3]);
        glDepthMask(GL_TRUE);
        glStencilMask(0xff);
        GLbitfield clear = 0;
        switch (cam.clearFlags) {
            case CameraClear::Sky:
            case CameraClear::SolidColor:
                glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1.0f);
                clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
                break;
            case CameraClear::DepthOnly:
                clear = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
                break;
            case CameraClear::Nothing:
                break;
        }
        glClearStencil(0);
        if (clear) glClear(clear);
    }
    if (cam.clearFlags == CameraClear::Sky) DrawSky(cam, rs, viewProj);

    {
        DriverScope d(driver);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glActiveTexture(GL_TEXTURE0);
        for (GLuint p : {standard.id(), unlit.id()}) SetShading(p, cam, rs, viewProj);
        SetLights(standard.id(), world, cam);
    }
    DrawBatches(opaqueBatches, false);
    DrawSoup(opaqueSoupBatches, false);
    // Skid strips before projectors, so the underglow lights them too.
    DrawBatches(skidBatches, true);
    DrawProjectors(world, cam, rs, viewProj, vp);
    {
        DriverScope d(driver);
        for (GLuint p : {standard.id(), unlit.id()}) SetShading(p, cam, rs, viewProj);
    }
    DrawBatches(transparentBatches, true);
    DrawSoup(transparentSoupBatches, true);
    DrawParticlesAndFlares(world, cam, rs, viewProj);
    DriverScope d(driver);
    glDisable(GL_SCISSOR_TEST);
}

void Renderer::Impl::Composite(const std::vector<Camera*>& cams) {
    DriverScope d(driver);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    glBlitFramebuffer(0, 0, targetW, targetH, 0, 0, targetW, targetH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableW, drawableH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolveColor);
    glBindVertexArray(emptyVao);
    glUseProgram(copy.id());
    glUniform1i(copy.Uniform("uImage"), 0);
    glUniform4f(copy.Uniform("uRect"), 0.0f, 0.0f, 1.0f, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    // The colour filter over each camera's part of the window, in camera order.
    for (Camera* c : cams) {
        if (!c->colorEffectEnabled || !c->colorEffect) continue;
        const PropertyBlock& p = c->colorEffect->properties();
        Rect r = c->rect;
        int x = static_cast<int>(std::floor(std::clamp(r.x, 0.0f, 1.0f) * drawableW));
        int y = static_cast<int>(std::floor(std::clamp(r.y, 0.0f, 1.0f) * drawableH));
        int w = static_cast<int>(std::ceil(std::clamp(r.x + r.width, 0.0f, 1.0f) * drawableW)) - x;
        int h = static_cast<int>(std::ceil(std::clamp(r.y + r.height, 0.0f, 1.0f) * drawableH)) - y;
        if (w <= 0 || h <= 0) continue;
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glUseProgram(color.id());
        glUniform1i(color.Uniform("uImage"), 0);
        glUniform4f(color.Uniform("uRect"), 0.0f, 0.0f, 1.0f, 1.0f);
        Color tint = p.GetColor("_Color", Color(0.5f, 0.5f, 0.5f, 1.0f));
        glUniform3f(color.Uniform("uTint"), tint.r, tint.g, tint.b);
        glUniform1f(color.Uniform("uContrast"), p.GetFloat("_Contrast", 1.0f));
        glUniform1f(color.Uniform("uGamma"), p.GetFloat("_Gamma", 1.0f));
        glUniform1f(color.Uniform("uSaturation"), p.GetFloat("_Saturation", 0.0f));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        glDisable(GL_SCISSOR_TEST);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

// ---------------------------------------------------------------------------------------------

Renderer::Renderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    impl_->ok = impl_->Init();
    if (!impl_->ok) Log::Error("Renderer: could not start; the 3D view stays black");
}

Renderer::~Renderer() {
    Shutdown();
}

void Renderer::Shutdown() {
    if (!impl_) return;
    impl_->DestroyTargets();
    impl_.reset();
}

bool Renderer::ok() const {
    return impl_ && impl_->ok;
}

void Renderer::SetDrawableSize(int width, int height) {
    if (!impl_) return;
    impl_->drawableW = std::max(width, 1);
    impl_->drawableH = std::max(height, 1);
}

const RenderStats& Renderer::stats() const {
    static const RenderStats none;
    return impl_ ? impl_->stats : none;
}
int Renderer::maxSamples() const {
    return impl_ ? impl_->maxSamples : 0;
}
int Renderer::samples() const {
    return impl_ ? std::max(impl_->targetSamples, 0) : 0;
}

void Renderer::Impl::ApplyQuality() {
    const int level = std::clamp(engine.quality.level, 0, static_cast<int>(std::size(QUALITY_LOOKS)) - 1);
    look = QUALITY_LOOKS[level];
    if (look.shadowSize == shadowSize || !shadowTex) return;
    shadowSize = look.shadowSize;
    DriverScope d(driver);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Render() {
    if (!impl_) return;
    Impl& m = *impl_;
    auto start = Clock::now();
    m.ApplyQuality();
    m.stats = RenderStats{};
    m.driver = DriverClock{};
    ++m.frame;
    if (!m.ok) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, m.drawableW, m.drawableH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    RenderWorld& world = m.engine.Module<RenderWorld>();
    RenderSettings& rs = m.engine.Module<RenderSettings>();
    std::vector<Camera*> cams = world.cameras;
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

    m.EnsureTargets();
    {
        DriverScope d(m.driver);
        glBindFramebuffer(GL_FRAMEBUFFER, m.sceneFbo);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, m.targetW, m.targetH);
        glClearColor(0, 0, 0, 1);
        glDepthMask(GL_TRUE);
        glStencilMask(0xff);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    for (Camera* c : cams) m.RenderCamera(*c, rs, world);
    for (MeshRenderer* r : world.renderers) r->MarkRendered(m.frame);
    m.Composite(cams);
    if (m.frame % SWEEP_FRAMES == 0) {
        DriverScope d(m.driver);
        m.cache.Sweep();
        // Entries of materials that are gone are dropped with the rest; live ones refill.
        m.materialCache.clear();
    }
    m.stats.totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    m.stats.driverMs = m.driver.seconds * 1000.0;
    m.stats.cpuMs = std::max(0.0, m.stats.totalMs - m.stats.driverMs);
}

bool Renderer::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    if (!impl_) return false;
    width = impl_->drawableW;
    height = impl_->drawableH;
    std::vector<std::uint8_t> raw(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    rgba.resize(raw.size());
    size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(height - 1 - y) * row],
                    row);
    }
    return true;
}

}  // namespace eng
