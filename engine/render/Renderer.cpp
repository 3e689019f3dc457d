/*
 * Draws the 3D view of a frame: Render picks the quality look, sizes the offscreen targets, draws
 * the cameras in depth order into one shared scene target and composites the result. Init has to
 * succeed first, since it builds the shaders and vertex layouts that drawing relies on; otherwise
 * frames are only cleared to black. Within a camera the order matters: shadow map, batching and
 * upload, opaque surfaces, skid strips, projectors, then transparent surfaces and particles.
 * Shutdown drops the implementation object, after which the public methods do nothing or return
 * empty values.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/gl/RendererImpl.h"
#include "engine/render/gl/Shaders.h"

namespace eng {

using namespace draw;

// Called once, by the constructor. The && chain stops at the first program that fails to build,
// and the buffers and the shadow map below are then not created at all, which is why Render checks
// ok before it draws.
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
    // The vertex array records the buffer bound at each glVertexAttribPointer call, and the index
    // buffer bound while it is active. Hence the order here: array first, then buffers, and the
    // array is unbound last.
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    // Normalised bytes: the shader reads 255 as 1.0 and 51 as 0.2.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteEbo);
    glBindVertexArray(0);

    // Projector volumes: the unit cube, instanced.
    const float cube[] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
    // All six faces are wound the same way seen from outside. DrawProjectors culls front faces, so
    // a triangle wound the other way would leave a hole in the volume.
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
    // ProjectorInstance is read as nine vec4 values of 16 bytes: attribute 4 starts at byte 0 and
    // attribute 12 at byte 128. The divisor of 1 advances them once per cube instead of once per
    // vertex. A change to the struct's layout has to be matched here.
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
    // Four bytes that the shader receives as values from 0 to 1.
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
    // Positions only, tightly packed: three floats make the stride of 12 bytes.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shadowSoupEbo);
    glBindVertexArray(0);

    // Shadow map: depth texture with comparison.
    shadowTex = gl::CreateClampedTexture(GL_DEPTH_COMPONENT24, SHADOW_SIZE, SHADOW_SIZE, GL_DEPTH_COMPONENT,
                                         GL_UNSIGNED_INT, nullptr, GL_LINEAR);
    // These calls act on the bound texture, so the new shadow map must still be bound here. With
    // comparison on, a lookup returns the result of testing a reference depth against the stored
    // one, and passes when the reference is not farther away.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // The target has depth only; without a colour attachment, draw and read buffers must be off
    // for it to count as complete.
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

// Can be called with nothing allocated, since GL ignores the name 0 when deleting. Zeroing the
// names makes a repeated call harmless and tells EnsureTargets to build again.
void Renderer::Impl::DestroyTargets() {
    GLuint fbos[] = {sceneFbo, resolveFbo, depthFbo};
    glDeleteFramebuffers(3, fbos);
    GLuint rbs[] = {sceneColor, sceneDepth};
    glDeleteRenderbuffers(2, rbs);
    GLuint texs[] = {resolveColor, depthTex};
    glDeleteTextures(2, texs);
    sceneFbo = resolveFbo = depthFbo = sceneColor = sceneDepth = resolveColor = depthTex = 0;
}

// Runs each frame but reallocates only when the size or the sample count changes. The old targets
// are deleted first, so their contents do not survive a resize.
void Renderer::Impl::EnsureTargets() {
    float scale = engine.screen.renderScale;
    // Not-a-number, infinite, zero and negative scales mean full size; the clamp then keeps the
    // rest within 0.1 to 1. A 1280 x 720 window at 0.75 gives 960 x 540.
    if (!std::isfinite(scale) || scale <= 0.0f) scale = 1.0f;
    scale = std::clamp(scale, 0.1f, 1.0f);
    int w = std::max(1, static_cast<int>(std::lround(drawableW * scale)));
    int h = std::max(1, static_cast<int>(std::lround(drawableH * scale)));
    int wanted = engine.quality.antiAliasing;
    // Rounds down to a step of 8, 4, 2 or 0, so a setting of 6 gives 4 samples, and then to what
    // the driver allows. Zero asks for plain storage without multisampling.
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
    // Colour and depth need the same sample count, or the framebuffer is incomplete.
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

    // A depth blit needs matching formats on both sides, so this copy has to keep the format of
    // sceneDepth. As a texture it can be sampled by the projector shader.
    depthTex = gl::CreateClampedTexture(GL_DEPTH24_STENCIL8, w, h, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                                        nullptr, GL_NEAREST);
    glGenFramebuffers(1, &depthFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, depthFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::RenderCamera(Camera& cam, const RenderSettings& rs, RenderWorld& world) {
    ++stats.cameras;
    Rect r = cam.rect;
    // The start is rounded down and the end up, so neighbouring views overlap rather than leave a
    // gap. With a target 1001 wide, a left half covers columns 0 to 500 and a right half 500 to
    // 1000. Width and height are at least 1.
    int vp[4] = {static_cast<int>(std::floor(std::clamp(r.x, 0.0f, 1.0f) * targetW)),
                 static_cast<int>(std::floor(std::clamp(r.y, 0.0f, 1.0f) * targetH)), 0, 0};
    vp[2] = std::max(1, static_cast<int>(std::ceil(std::clamp(r.x + r.width, 0.0f, 1.0f) * targetW)) - vp[0]);
    vp[3] =
        std::max(1, static_cast<int>(std::ceil(std::clamp(r.y + r.height, 0.0f, 1.0f) * targetH)) - vp[1]);

    Mat4 view = cam.worldToCameraMatrix();
    Mat4 proj = cam.projectionMatrix();
    Mat4 viewProj = proj * view;
    Frustum frustum = Frustum::FromMatrix(viewProj);

    itemInstances.clear();
    uploadInstances.clear();
    DrawShadowMap(world, cam, rs);

    // The shadow pass and the camera view fill the same lists, so they are emptied again before
    // the view is collected.
    itemInstances.clear();
    uploadInstances.clear();
    CollectSurfaces(world, cam, frustum, view);
    BuildBatches(opaqueItems, opaqueBatches, true);
    BuildBatches(transparentItems, transparentBatches, false);
    BuildBatches(skidItems, skidBatches, false);
    // One upload serves the three batch lists, so it has to follow the last BuildBatches call.
    UploadInstances();
    // Opaque and transparent soup share these arrays, which is why they are cleared once, before
    // both builds, and uploaded once after them.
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
        // glClear obeys the write masks and the scissor box. Depth writes may still be off from
        // the previous camera's projectors, and the scissor keeps the clear inside this camera's
        // rectangle.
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
                // Keeps the colour already drawn, so this camera's picture lies over that of
                // earlier cameras.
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
        for (const gl::Program* p : {&standard, &unlit}) SetShading(*p, cam, rs, viewProj);
        SetLights(standard, world, cam);
    }
    DrawBatches(opaqueBatches, false);
    DrawSoup(opaqueSoupBatches, false);
    // Skid strips before projectors, so the underglow lights them too.
    DrawBatches(skidBatches, true);
    // Has to follow the opaque draws, as it copies their depth, and precede the transparent ones,
    // which are drawn over its result.
    DrawProjectors(world, cam, rs, viewProj, vp);
    {
        DriverScope d(driver);
        for (const gl::Program* p : {&standard, &unlit}) SetShading(*p, cam, rs, viewProj);
    }
    DrawBatches(transparentBatches, true);
    DrawSoup(transparentSoupBatches, true);
    DrawParticlesAndFlares(world, cam, rs, viewProj);
    DriverScope d(driver);
    glDisable(GL_SCISSOR_TEST);
}

void Renderer::Impl::ApplyQuality() {
    // A level outside the table uses its nearest end instead of reading past it.
    const int level = std::clamp(engine.quality.level, 0, static_cast<int>(std::size(QUALITY_LOOKS)) - 1);
    look = QUALITY_LOOKS[level];
    if (look.shadowSize == shadowSize || !shadowTex) return;
    shadowSize = look.shadowSize;
    DriverScope d(driver);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    // Gives the same texture object new storage, so its filter and comparison settings from Init
    // stay in force.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---------------------------------------------------------------------------------------------

Renderer::Renderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    impl_->ok = impl_->Init();
    if (!impl_->ok) Log::Error("Renderer: could not start; the 3D view stays black");
}

Renderer::~Renderer() {
    Shutdown();
}

// Must run while the GL context still exists. The destructor calls it too; a second call finds no
// implementation and returns.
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
    // A minimised window may report 0 x 0; at least one pixel keeps the target sizes valid.
    impl_->drawableW = std::max(width, 1);
    impl_->drawableH = std::max(height, 1);
}

const RenderStats& Renderer::stats() const {
    // Callers get a reference, so after Shutdown it needs an object that outlives the call.
    static const RenderStats none;
    return impl_ ? impl_->stats : none;
}
int Renderer::maxSamples() const {
    return impl_ ? impl_->maxSamples : 0;
}
int Renderer::samples() const {
    return impl_ ? std::max(impl_->targetSamples, 0) : 0;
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
        // No picture will ever come in this state, so waiting requests are failed instead of
        // staying pending.
        if (ScreenCapture* capture = m.engine.FindModule<ScreenCapture>(); capture && capture->wanted())
            capture->FailPending("the 3D view could not start");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, m.drawableW, m.drawableH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    RenderWorld& world = m.engine.Module<RenderWorld>();
    RenderSettings& rs = m.engine.Module<RenderSettings>();
    // A copy, so that sorting leaves the world's own list in its order. Cameras with higher depth
    // are drawn later and so on top; equal depths keep their order in the list.
    std::vector<Camera*> cams = world.cameras;
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

    m.EnsureTargets();
    {
        DriverScope d(m.driver);
        glBindFramebuffer(GL_FRAMEBUFFER, m.sceneFbo);
        // glClear is limited by the scissor box, so it is off here to blacken the whole target,
        // including areas no camera covers.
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
    // What is left after driver time is our own: 5.0 ms in total with 3.2 ms in the driver gives
    // 1.8 ms. The floor keeps the figure from going negative.
    m.stats.cpuMs = std::max(0.0, m.stats.totalMs - m.stats.driverMs);
    // The window holds the 3D view alone until the interface is drawn over it; the picture is
    // read now, outside the frame's figures.
    if (ScreenCapture* capture = m.engine.FindModule<ScreenCapture>(); capture && capture->wanted()) {
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        if (ReadPixels(rgba, w, h)) {
            capture->Deliver(rgba, w, h);
        } else {
            capture->FailPending("the picture could not be read");
        }
    }
}

// Reads the window's back buffer, so it must be called before the buffers are swapped. On failure
// rgba is left as it was, though width and height may already be set.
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
    // GL returns the bottom row first, so rows are copied in reverse: with height 3, output row 0
    // comes from raw row 2.
    for (int y = 0; y < height; ++y) {
        std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(height - 1 - y) * row],
                    row);
    }
    return true;
}

}  // namespace eng
