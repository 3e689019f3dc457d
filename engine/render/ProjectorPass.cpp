// Projectors: each projector's volume drawn over the opaque scene, reading its depth.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/gl/RendererImpl.h"

namespace eng {

using namespace draw;

// Works in two stages: first the visible projectors are sorted into groups without touching GL,
// then each group is drawn as one instanced cube. Nothing is bound or blitted when no projector
// survives the culling.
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
    // The camera's frustum, not the projector's; it decides which projector boxes are worth
    // drawing.
    Frustum view = Frustum::FromMatrix(viewProj);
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
        // The bits of i pick the signs of a clip-space corner: i = 5 gives x = 1, y = -1, z = 1.
        // The inverse matrix takes it to world space, where the divide by w undoes the
        // perspective.
        for (int i = 0; i < 8; ++i) {
            Vec4 c = inv * Vec4((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f);
            Vec3 w = Vec3(c) / c.w;
            if (first) {
                // The first corner starts the box with zero size, so the world origin is not
                // pulled into it.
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
            // Darkening keeps its strength in alpha, limited to 0..1: strength 1.5 with colour
            // alpha 0.5 stores 0.5.
            pi.color[3] = std::clamp(strength, 0.0f, 1.0f) * c.a;
        } else {
            // Light strength scales the colour and has no upper limit, so 0.5 at strength 3
            // becomes 1.5.
            pi.color[0] = c.r * strength;
            pi.color[1] = c.g * strength;
            pi.color[2] = c.b * strength;
            pi.color[3] = c.a;
        }
        TexturePtr tex = m->mainTexture();
        // All three keys become GL state or uniforms that hold for a whole draw call, so
        // projectors that differ in one of them cannot share it. Colour and matrices may differ,
        // as they travel per instance.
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
    // Source and destination rectangles are equal because a multisampled source cannot be scaled
    // while blitting. Stencil is copied along with depth, but the test below uses the stencil of
    // sceneFbo.
    glBlitFramebuffer(vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3], vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3],
                      GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);

    glUseProgram(projector.id());
    glUniformMatrix4fv(projector[gl::Loc::ViewProj], 1, GL_FALSE, glm::value_ptr(viewProj));
    Mat4 invVp = glm::inverse(viewProj);
    glUniformMatrix4fv(projector[gl::Loc::InvViewProj], 1, GL_FALSE, glm::value_ptr(invVp));
    glUniform4f(projector[gl::Loc::Viewport], static_cast<float>(vp[0]), static_cast<float>(vp[1]),
                static_cast<float>(vp[2]), static_cast<float>(vp[3]));
    glUniform1i(projector[gl::Loc::Depth], 2);
    glUniform1i(projector[gl::Loc::MainTex], 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, depthTex);
    glActiveTexture(GL_TEXTURE0);
    // The back faces usually lie behind the surfaces they paint, so a depth test would reject
    // them.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Back faces of the volume: still drawn when the camera is inside it.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_STENCIL_TEST);
    // The layer bits in the stencil are only read here, so every group tests the same values.
    glStencilMask(0x00);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glBindVertexArray(cubeVao);
    for (const Group& g : groups) {
        glEnable(GL_BLEND);
        if (g.multiply) {
            // The result is source times destination: 0.4 over 0.5 leaves 0.2, and white changes
            // nothing.
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
        } else {
            // The source is added to the scene, so black changes nothing.
            glBlendFunc(GL_ONE, GL_ONE);
        }
        // Passes where the stencil shares no bit with the mask: with ignore 2, stencil 5 is
        // painted and 6 is not. A mask of 0 paints everywhere, and only the low eight layer bits
        // count.
        glStencilFunc(GL_EQUAL, 0, g.ignore & 0xffu);
        glUniform1f(projector[gl::Loc::Multiply], g.multiply ? 1.0f : 0.0f);
        glUniform1f(projector[gl::Loc::UseTexture], g.texture ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, cache.Texture(g.texture));
        glBindBuffer(GL_ARRAY_BUFFER, projectorVbo);
        // Fresh storage per group, so instances of the previous draw still in use by the driver
        // are not overwritten.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.items.size() * sizeof(ProjectorInstance)),
                     g.items.data(), GL_STREAM_DRAW);
        glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(g.items.size()));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glCullFace(GL_BACK);
    // glClear obeys the stencil mask, so it is opened again for later clears.
    glStencilMask(0xff);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    (void)cam;
    (void)rs;
}

}  // namespace eng
