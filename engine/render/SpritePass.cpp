// Camera-facing quads: particles and lens flares, in one streaming buffer.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/gl/RendererImpl.h"

namespace eng {

using namespace draw;

// Draws one stretch of the sprite buffer. The caller must already have spriteVao and the sprite
// program bound and texture unit 0 active, as DrawParticlesAndFlares does.
void Renderer::Impl::DrawSprites(std::size_t firstQuad, std::size_t quadCount, const TexturePtr& texture,
                                 RenderMode mode, float useTexture) {
    if (quadCount == 0) return;
    SetBlend(mode);
    glUniform1f(sprite[gl::Loc::UseTexture], useTexture);
    // Additive quads take no fog, because a fogged one would add the fog's colour on top of the
    // scene.
    glUniform1f(sprite[gl::Loc::FogAmount], mode == RenderMode::Additive ? 0.0f : 1.0f);
    glUniform1f(sprite[gl::Loc::Premultiply], 0.0f);
    glBindTexture(GL_TEXTURE_2D, cache.Texture(texture));
    // The offset is in bytes, six 4-byte indices per quad: quad 10 starts at byte 240.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(firstQuad * 6 * 4)));
    ++stats.drawCalls;
}

// Builds all particle and flare quads on the CPU, uploads them once and draws them as runs. Flare
// visibility is also advanced here, so each call moves those fades on by a frame's time.
void Renderer::Impl::DrawParticlesAndFlares(RenderWorld& world, const Camera& cam, const RenderSettings& rs,
                                            const Mat4& viewProj) {
    const Transform& ct = cam.transform();
    Vec3 camPos = ct.position(), right = ct.right(), up = ct.up(), fwd = ct.forward();
    // A stretch of neighbouring quads that share texture and blend mode, counted in quads rather
    // than vertices.
    struct Run {
        TexturePtr texture;
        RenderMode mode;
        std::size_t first, count;
        float useTexture;
    };
    std::vector<Run> runs;
    spriteVerts.clear();
    // Thousands of quads a frame in snow: the colour is packed once per quad and the vertices
    // written in place into storage kept from frame to frame.
    auto quad = [&](const Vec3& c, const Vec3& ax, const Vec3& ay, const Color& col) {
        std::uint8_t packed[4];
        PackColor(packed, col);
        const std::size_t at = spriteVerts.size();
        spriteVerts.resize(at + 4);
        // Taken after the resize, which may move the storage.
        SpriteVertex* v = &spriteVerts[at];
        // ax and ay are half extents, so the quad is twice as long along each.
        const Vec3 p[4] = {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            v[i].position[0] = p[i].x;
            v[i].position[1] = p[i].y;
            v[i].position[2] = p[i].z;
            v[i].uv[0] = uv[i][0];
            v[i].uv[1] = uv[i][1];
            std::memcpy(v[i].color, packed, 4);
        }
    };

    // Emitters back to front; neighbours with the same look share a draw.
    std::vector<std::pair<float, ParticleEmitter*>> emitters;
    for (ParticleEmitter* e : world.emitters) {
        if (e->particleCount() == 0) continue;
        Vec3 p(e->emitterMatrix()[3]);
        // Depth along the view direction, measured at the emitter's origin. Particles within one
        // emitter keep their own order.
        emitters.push_back({glm::dot(p - camPos, fwd), e});
    }
    std::sort(emitters.begin(), emitters.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [dist, e] : emitters) {
        const Material* m = e->material.get();
        RenderMode mode = m ? m->renderMode : RenderMode::Transparent;
        if (mode == RenderMode::Opaque) mode = RenderMode::Transparent;
        TexturePtr tex = m ? m->mainTexture() : nullptr;
        // The tint is doubled below, so this default of 0.5 comes out as 1 and changes nothing.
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
            // White towards the end colour over the life, as Color::Lerp does it, here inline.
            const Color& ec = e->endColor;
            const Color fade(1.0f + (ec.r - 1.0f) * t, 1.0f + (ec.g - 1.0f) * t, 1.0f + (ec.b - 1.0f) * t,
                             1.0f + (ec.a - 1.0f) * t);
            Color col = p.color * fade * tint;
            // Half the size, since quad takes half extents. Size 2 with endSize 3 at half life
            // gives 2 * (1 + 2 * 0.5) * 0.5 = 2.
            float size = p.size * (1.0f + (e->endSize - 1.0f) * t) * 0.5f;
            if (size <= 0.0f || col.a <= 0.002f) continue;
            Vec3 pos = local ? Vec3(em * Vec4(p.position, 1.0f)) : p.position;
            switch (e->billboard) {
                case ParticleBillboard::Stretched: {
                    // A w of 0 leaves out the emitter's translation, which must not affect a
                    // velocity. constantVelocity is added unturned, so it is in world space.
                    Vec3 vel = local ? Vec3(em * Vec4(p.velocity, 0.0f)) : p.velocity;
                    vel += e->constantVelocity;
                    float speed = glm::length(vel);
                    Vec3 along = speed > 1e-4f ? vel / speed : up;
                    // At right angles to both the motion and the line from the camera, so the
                    // streak turns its flat side to the viewer. It shrinks to zero for a particle
                    // flying straight along that line, and the camera's right is used instead.
                    Vec3 side = glm::cross(along, pos - camPos);
                    float sl = glm::length(side);
                    side = sl > 1e-5f ? side / sl : right;
                    // Half the streak's length: speed 4 and lengthScale 0.1 give 4 * 0.1 * 10 *
                    // 0.5 = 2. It never drops below the half width.
                    float len = std::max(size, speed * e->lengthScale * 10.0f * 0.5f);
                    quad(pos, side * size, along * len, col);
                    break;
                }
                case ParticleBillboard::Horizontal:
                    // Laid along fixed world axes, so it does not turn with the camera.
                    quad(pos, kRight * size, kForward * size, col);
                    break;
                case ParticleBillboard::Facing:
                default: {
                    // Snow and most smoke never turn: no trigonometry for those.
                    if (p.rotation == 0.0f) {
                        quad(pos, right * size, up * size, col);
                        break;
                    }
                    // Turns the camera's axes within the screen plane; at 90 degrees ax points
                    // along up and ay along minus right.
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
        // Only the last run can grow, and only if the quads follow on directly, so merging never
        // changes the back-to-front order.
        if (!runs.empty() && runs.back().texture == tex && runs.back().mode == mode &&
            runs.back().first + runs.back().count == first) {
            runs.back().count += count;
        } else {
            runs.push_back({tex, mode, first, count, tex ? 1.0f : 0.0f});
        }
    }

    // Lens flares: a glow at the light, hidden by whatever is in front through the depth test.
    std::size_t flareFirst = spriteVerts.size() / 4;
    // Height of the view one metre ahead: a 60 degree field gives 2 * tan 30 = 1.155. The clamp
    // keeps the tangent finite and positive.
    float viewHeightPerMetre =
        2.0f * std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
    // Unscaled time, so flares fade at the same pace when game time is slowed or stopped.
    float dt = engine.time.unscaledFrameTime;
    for (LensFlare* f : world.flares) {
        // A directional flare has no place of its own; it is put against the light's direction, at
        // 90% of the far distance so that the far plane does not cut it off.
        Vec3 pos = f->directional ? camPos - f->transform().forward() * (cam.farClipPlane * 0.9f)
                                  : f->transform().position();
        Vec3 vpPoint = cam.WorldToViewportPoint(pos);
        // The margin of 0.1 keeps a flare alive just past the screen edge, where part of its glow
        // can still show.
        bool onScreen = vpPoint.z > cam.nearClipPlane && vpPoint.x > -0.1f && vpPoint.x < 1.1f &&
                        vpPoint.y > -0.1f && vpPoint.y < 1.1f;
        float target = (onScreen && f->brightness > 0.0f) ? 1.0f : 0.0f;
        float v = f->visibility();
        // Moves towards the target by fadeSpeed per second without overshooting: speed 3 at 0.02 s
        // is a step of 0.06. This runs before the skip below, so hidden flares can fade back in.
        v = target > v ? std::min(target, v + f->fadeSpeed * dt) : std::max(target, v - f->fadeSpeed * dt);
        f->SetVisibility(v);
        if (v <= 0.0f || f->brightness <= 0.0f) continue;
        float depthAlong = std::max(vpPoint.z, cam.nearClipPlane);
        // Growing with depth cancels perspective, so the glow keeps its size on screen: the half
        // extent is 5% of the view height at brightness 1 and at most 20% at 4 and above.
        float size = 0.05f * viewHeightPerMetre * depthAlong * std::min(f->brightness, 4.0f);
        Color c = f->color.WithAlpha(std::min(1.0f, f->brightness) * v);
        // Pulled a little towards the camera so the lamp's own glass does not hide it.
        Vec3 p = pos + Normalized(camPos - pos) * std::min(0.3f, depthAlong * 0.5f);
        quad(p, right * size, up * size, c);
        // A second quad, three times as wide and much flatter, adds a faint horizontal streak.
        quad(p, right * size * 3.0f, up * size * 0.18f, c * Color(1, 1, 1, 0.6f));
    }
    std::size_t flareCount = spriteVerts.size() / 4 - flareFirst;
    // Flares share one untextured additive run, placed last so that they draw over the particles.
    if (flareCount) runs.push_back({nullptr, RenderMode::Additive, flareFirst, flareCount, 0.0f});
    if (runs.empty()) return;

    DriverScope d(driver);
    std::size_t quads = spriteVerts.size() / 4;
    // The index buffer binding is stored in the vertex array, so this has to be bound before the
    // buffer is filled.
    glBindVertexArray(spriteVao);
    if (quads > spriteQuadCapacity) {
        // The index pattern is the same for any content, so it is rebuilt only to grow, at least
        // doubling: a capacity of 100 that needs 120 becomes 200.
        spriteQuadCapacity = std::max(quads, spriteQuadCapacity * 2);
        std::vector<std::uint32_t> idx(spriteQuadCapacity * 6);
        for (std::uint32_t q = 0; q < spriteQuadCapacity; ++q) {
            std::uint32_t b = q * 4;
            std::uint32_t* t = &idx[q * 6];
            // Two triangles sharing a diagonal: quad 2 has b = 8 and gets 8, 9, 10 and 8, 10, 11.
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
    // Also binds the sprite program, which the uniforms set in DrawSprites depend on.
    SetShading(sprite, cam, rs, viewProj);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    for (const Run& r : runs) DrawSprites(r.first, r.count, r.texture, r.mode, r.useTexture);
    glBindVertexArray(0);
    // Puts back depth writes and turns blending off, whatever mode the last run used.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace eng
