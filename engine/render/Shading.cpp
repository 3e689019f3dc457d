// What every lit shader shares for a camera: sun, sky, fog, shadows and the nearest lights; and
// the sky itself.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/gl/RendererImpl.h"

namespace eng {

using namespace draw;

// Uploads what the lit shaders share for one camera and leaves p bound, so callers can set further
// uniforms right after it, as DrawSky and DrawParticlesAndFlares do. Sun, shadow matrix and shadow
// mode come from members that DrawShadowMap fills, so that must run first or the values are stale.
void Renderer::Impl::SetShading(const gl::Program& p, const Camera& cam, const RenderSettings& rs,
                                const Mat4& viewProj) {
    glUseProgram(p.id());
    Vec3 camPos = cam.transform().position();
    glUniformMatrix4fv(p[gl::Loc::ViewProj], 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(p[gl::Loc::ShadowMatrix], 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    glUniform3fv(p[gl::Loc::CameraPos], 1, glm::value_ptr(camPos));
    glUniform3fv(p[gl::Loc::SunDir], 1, glm::value_ptr(sunDir));
    glUniform3fv(p[gl::Loc::SunColor], 1, glm::value_ptr(sunColor));
    glUniform3f(p[gl::Loc::SkyTop], rs.skyTop.r, rs.skyTop.g, rs.skyTop.b);
    glUniform3f(p[gl::Loc::SkyHorizon], rs.skyHorizon.r, rs.skyHorizon.g, rs.skyHorizon.b);
    glUniform3f(p[gl::Loc::SkyGround], rs.skyGround.r, rs.skyGround.g, rs.skyGround.b);
    // Ambient is sent at twice its setting: a channel of 0.2 at intensity 1 arrives as 0.4.
    Color amb = rs.ambientColor * rs.ambientIntensity;
    glUniform3f(p[gl::Loc::Ambient], amb.r * 2.0f, amb.g * 2.0f, amb.b * 2.0f);
    // The shader gets the fog mode as a number: 1 linear, 2 exponential, 0 for every other mode.
    float mode = rs.fogMode == FogMode::Linear ? 1.0f : rs.fogMode == FogMode::Exponential ? 2.0f : 0.0f;
    glUniform4f(p[gl::Loc::Fog], mode, rs.fogStart, rs.fogEnd, rs.fogDensity);
    glUniform3f(p[gl::Loc::FogColor], rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
    glUniform3f(p[gl::Loc::Weather], std::clamp(rs.wetness, 0.0f, 1.0f), std::clamp(rs.snowCover, 0.0f, 1.0f),
                std::clamp(rs.overcast, 0.0f, 1.0f));
    // Samplers take texture unit numbers, not texture names, so the main texture must be bound on
    // unit 0 and the shadow map on unit 1.
    glUniform1i(p[gl::Loc::MainTex], 0);
    glUniform1i(p[gl::Loc::ShadowMap], 1);
    glUniform1f(p[gl::Loc::ShadowOn], static_cast<float>(shadowMode));
    glUniform1f(p[gl::Loc::ShadowStrength], shadowStrength);
    // One shadow texel in 0..1 map coordinates; a 2048 map gives about 0.00049.
    glUniform2f(p[gl::Loc::ShadowTexel], 1.0f / static_cast<float>(shadowSize),
                1.0f / static_cast<float>(shadowSize));
}

void Renderer::Impl::SetLights(const gl::Program& p, RenderWorld& world, const Camera& cam) {
    // The lights that matter most to this view: bright, close to the camera, in range.
    struct Scored {
        Light* light;
        float score;
    };
    std::vector<Scored> list;
    Vec3 camPos = cam.transform().position();
    for (Light* l : world.lights) {
        // Directional lights stay out of this list; DrawShadowMap picks the sun from them and
        // SetShading sends it.
        if (l->type == LightType::Directional || l->intensity <= 0.0f || l->range <= 0.0f) continue;
        float d = glm::distance(l->transform().position(), camPos);
        if (d - l->range > cam.farClipPlane) continue;
        // Inside its range a light scores intensity times range; beyond it the score falls with
        // the extra distance. Intensity 2 and range 10 score 20 at 5 m, but 20 / (1 + 5) = 3.3 at
        // 15 m.
        list.push_back({l, l->intensity * l->range / (1.0f + std::max(0.0f, d - l->range))});
    }
    std::sort(list.begin(), list.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    int n = std::min(static_cast<int>(list.size()), MAX_LIGHTS);
    // Zero-filled because all MAX_LIGHTS entries are uploaded below, however few are in use.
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
        // The cosine of half the cone angle: 60 degrees gives cos 30 = 0.866. The clamp keeps the
        // half angle below 90, so the cosine stays positive.
        dir[i * 4 + 3] = std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f));
    }
    stats.lights = std::max(stats.lights, n);
    glUseProgram(p.id());
    glUniform1i(p[gl::Loc::LightCount], n);
    glUniform4fv(p[gl::Loc::LightPos], MAX_LIGHTS, pos);
    glUniform4fv(p[gl::Loc::LightColor], MAX_LIGHTS, col);
    glUniform4fv(p[gl::Loc::LightDir], MAX_LIGHTS, dir);
}

void Renderer::Impl::DrawSky(const Camera& cam, const RenderSettings& rs, const Mat4& viewProj) {
    DriverScope d(driver);
    SetShading(sky, cam, rs, viewProj);
    Mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(sky[gl::Loc::InvViewProj], 1, GL_FALSE, glm::value_ptr(inv));
    // The sky neither tests nor writes depth, so it covers whatever colour is already there and
    // must be drawn before the geometry.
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

}  // namespace eng
