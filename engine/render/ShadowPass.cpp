// The sun's shadow map: casters in the light's box, drawn depth-only.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/gl/RendererImpl.h"

namespace eng {

using namespace draw;

// Fills shadowItems with large casters, one instance each per part, and the shadow soup with small
// ones. DrawShadowMap passes the light's frustum, not the camera's, so objects behind the viewer
// can still cast into view.
void Renderer::Impl::CollectShadowCasters(RenderWorld& world, const Frustum& frustum) {
    shadowItems.clear();
    shadowSoupVerts.clear();
    shadowSoupIdx.clear();
    std::vector<int>& subs = shadowSubs;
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
            // Only opaque parts cast; a part without a material is judged by the default one.
            if (mat.renderMode == RenderMode::Opaque && !Values(mat).skip && mesh->subMesh(s).indexCount > 0)
                subs.push_back(s);
        }
        if (subs.empty()) continue;
        // Small meshes are moved to world space on the CPU and merged, which costs a little vertex
        // work but saves a draw call for each.
        if (mesh->vertexCount() <= SOUP_MAX_VERTICES) {
            AppendShadowSoup(*mesh, model, subs);
            continue;
        }
        gl::GpuBuffers& gpu = cache.Mesh(mesh);
        // Depth needs no material: a mesh whose parts all cast goes out whole.
        if (static_cast<int>(subs.size()) == count) {
            // Submesh -1 stands for the whole index range; DrawShadowMap reads any negative value
            // that way.
            subs.assign(1, -1);
        }
        for (int s : subs) {
            Instance inst;
            PutMatrix(inst.model, model);
            itemInstances.push_back(inst);
            DrawItem item;
            item.key.mesh = gpu.handle;
            item.key.submesh = s;
            // This points at the renderer's own mesh pointer, not a copy, so the renderer must
            // stay in place until the batches are drawn.
            item.mesh = &r->mesh;
            item.gpu = &gpu;
            // The index counts from the start of the whole instance list, so the push above has to
            // come first.
            item.instance = static_cast<std::uint32_t>(itemInstances.size() - 1);
            item.depth = 0.0f;
            shadowItems.push_back(std::move(item));
        }
    }
}

void Renderer::Impl::AppendShadowSoup(const Mesh& mesh, const Mat4& model, const std::vector<int>& subs) {
    // Shadows do not care about winding (both faces are drawn), so mirroring needs nothing.
    std::uint32_t base = static_cast<std::uint32_t>(shadowSoupVerts.size());
    // The matrix product written out by columns, without the w row, so the model matrix must be
    // affine.
    const Vec3 c0(model[0]), c1(model[1]), c2(model[2]), c3(model[3]);
    // All positions are copied, even those of parts that do not cast, so the mesh's own indices
    // only need base added: with 100 vertices already stored, index 3 becomes 103.
    for (const Vec3& p : mesh.positions) shadowSoupVerts.push_back(c0 * p.x + c1 * p.y + c2 * p.z + c3);
    for (int s : subs) {
        SubMesh sm = mesh.subMesh(s);
        for (std::uint32_t i = 0; i < sm.indexCount; ++i) {
            std::uint32_t idx = mesh.indices[sm.indexStart + i];
            if (idx < mesh.positions.size()) shadowSoupIdx.push_back(base + idx);
        }
    }
    // Cuts the list to whole triangles, so a leftover index cannot shift the triangles of the next
    // mesh: 301 indices become 300.
    shadowSoupIdx.resize(shadowSoupIdx.size() - shadowSoupIdx.size() % 3);
}

// Picks the sun, fits the light's box to the view and draws the depth map. The sun and shadow
// members set here are read later by SetShading; shadowMode starts at 0, so each early return
// leaves shadows off.
void Renderer::Impl::DrawShadowMap(RenderWorld& world, const Camera& cam, const RenderSettings& rs) {
    shadowMode = 0;
    sunDir = Vec3(0.3f, -1.0f, 0.4f);
    sunColor = Vec3(0.0f);
    Light* sun = rs.sun.Get();
    // A sun named in the settings wins if it is live; otherwise the brightest directional light is
    // taken, the first one on a tie.
    if (sun && !sun->IsLive()) sun = nullptr;
    if (!sun) {
        for (Light* l : world.lights) {
            if (l->type != LightType::Directional) continue;
            if (!sun || l->intensity > sun->intensity) sun = l;
        }
    }
    if (!sun) return;
    sunDir = Normalized(sun->transform().forward());
    // A usable direction has length 1; anything under 0.5 means there was none, and straight down
    // stands in.
    if (glm::length(sunDir) < 0.5f) sunDir = Vec3(0.0f, -1.0f, 0.0f);
    sunColor = sun->color.Rgb() * sun->intensity;
    // Direction and colour are already set here, so a sun without shadows still lights the scene.
    if (!engine.quality.shadows || sun->shadows == LightShadows::None) return;
    shadowMode = (sun->shadows == LightShadows::Soft && engine.quality.softShadows) ? 2 : 1;
    shadowStrength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);

    // An orthographic box around the first part of the view, snapped to whole texels so
    // shadows do not crawl as the camera moves.
    float dist = std::clamp(rs.shadowDistance * look.shadowReach, 5.0f, 500.0f);
    // With dist 100 the box is centred 45 m ahead with a half width of 60, so along a level view
    // it reaches from about 15 m behind the camera to 105 m in front.
    float radius = dist * 0.6f;
    Vec3 center = cam.transform().position() + cam.transform().forward() * (dist * 0.45f);
    // A sun almost straight overhead is parallel to kUp, which would leave lookAt without a
    // sideways axis.
    Vec3 up = std::abs(sunDir.y) > 0.99f ? kForward : kUp;
    // The eye stays at the origin, so this rotation depends on the sun alone. That keeps the texel
    // grid fixed while the camera moves, which the snapping below relies on.
    Mat4 lightView = glm::lookAtLH(Vec3(0.0f), sunDir, up);
    Vec3 lc = Vec3(lightView * Vec4(center, 1.0f));
    // World size of one texel: a radius of 60 on a 2048 map gives 120 / 2048, about 0.059 m.
    float texel = 2.0f * radius / static_cast<float>(shadowSize);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    float depthRange = 400.0f;
    // The depth range reaches 400 units either way from the centre, so tall or distant casters
    // towards the sun still land in the map.
    Mat4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, lc.z - depthRange,
                                lc.z + depthRange);
    Mat4 viewProj = proj * lightView;
    // Maps clip space -1..1 to the 0..1 of texture coordinates and stored depth: -1 * 0.5 + 0.5 =
    // 0, and 1 gives 1.
    const Mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    shadowMatrix = bias * viewProj;

    CollectShadowCasters(world, Frustum::FromMatrix(viewProj));
    BuildBatches(shadowItems, shadowBatches, true);
    UploadInstances();

    DriverScope d(driver);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    // Scissor and depth mask both limit glClear, so they are set before it; otherwise old depth
    // could survive.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Back faces into the map: less acne on lit faces, thin objects still cast.
    glDisable(GL_CULL_FACE);
    // Pushes stored depth slightly away from the light, more on steep slopes, so surfaces do not
    // shadow themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth.id());
    glUniformMatrix4fv(depth[gl::Loc::ViewProj], 1, GL_FALSE, glm::value_ptr(viewProj));
    for (const Batch& b : shadowBatches) {
        const MeshPtr& mesh = *b.mesh;
        if (!mesh || !b.gpu) continue;
        gl::GpuBuffers& g = *b.gpu;
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // The batch's first instance is reached by moving the attribute pointers, since the draw
        // call itself starts at instance 0. Attributes 4 to 11 each take 16 bytes.
        std::uintptr_t base = static_cast<std::uintptr_t>(b.first) * sizeof(Instance);
        for (GLuint a = 0; a < 8; ++a) {
            glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + a * 16));
        }
        SubMesh sm = b.key.submesh < 0 ? SubMesh{0, static_cast<std::uint32_t>(mesh->indices.size())}
                                       : mesh->subMesh(b.key.submesh);
        // The index offset is in bytes, four per index: a part starting at index 300 begins at
        // byte 1200.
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
        // Soup vertices are already in world space, so the model matrix columns in attributes 4 to
        // 7 are held constant at identity.
        glVertexAttrib4f(4, 1.0f, 0.0f, 0.0f, 0.0f);
        glVertexAttrib4f(5, 0.0f, 1.0f, 0.0f, 0.0f);
        glVertexAttrib4f(6, 0.0f, 0.0f, 1.0f, 0.0f);
        glVertexAttrib4f(7, 0.0f, 0.0f, 0.0f, 1.0f);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(shadowSoupIdx.size()), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        ++stats.shadowDrawCalls;
    }
    // The shadow framebuffer and its viewport stay set, so the next pass has to set its own.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

}  // namespace eng
