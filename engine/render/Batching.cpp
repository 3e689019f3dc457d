// Surfaces: material values, gathering visible renderers, instanced batches and the
// world-space soup of small meshes, and drawing them.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/gl/RendererImpl.h"

namespace eng {

using namespace draw;

namespace {

// Opaque work in key order, so that items sharing a key sit together in one call; blended work
// back to front, where neighbours with the same key still share a call. Equal items keep the
// order they were gathered in.
template <class Item>
void SortForDrawing(std::vector<Item>& items, bool sortByKey) {
    if (sortByKey) {
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.key < b.key; });
    } else {
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.depth > b.depth; });
    }
}

}  // namespace

const MaterialValues& Renderer::Impl::Values(const Material& m) {
    // Resolved values are cached per material id and reused while the version matches. A material
    // at version 0 never counts as cached and is resolved on each call.
    MaterialValues& v = materialCache[m.id()];
    if (v.version == m.version() && v.version != 0) return v;
    // Start from defaults so that nothing set for a previous shader, such as skip or metallic,
    // survives a change of the material.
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
        v.weathered = p.GetFloat("_Weathered", 1.0f);
        // For Standard the intensity scales only the emission; the base colour stays as given.
        v.emission = p.GetColor("_EmissionColor", Color::Black()) * v.intensity;
    } else if (sh == "Particle") {
        v.shader = ShaderKind::Unlit;
        // Particle tints are centred on mid grey: 0.5 leaves the colour unchanged.
        Color t = p.GetColor("_TintColor", Color(0.5f, 0.5f, 0.5f, 0.5f));
        // A tint of 0.75 becomes 1.5, so colour may brighten beyond 1, while alpha is capped at 1.
        v.color = Color(t.r * 2.0f, t.g * 2.0f, t.b * 2.0f, std::min(t.a * 2.0f, 1.0f));
    } else if (sh == "Sky" || sh == "Screen/Color") {
        // CollectSurfaces passes over submeshes whose material has skip set, so these shaders
        // never reach a batch.
        v.skip = true;
    } else {
        v.shader = ShaderKind::Unlit;
        v.color = p.GetColor("_Color", Color::White());
    }
    // Intensity is baked into the unlit colour here, but not into alpha. CollectSurfaces has to
    // divide it out again when a renderer overrides the intensity alone.
    if (v.shader == ShaderKind::Unlit) {
        v.color.r *= v.intensity;
        v.color.g *= v.intensity;
        v.color.b *= v.intensity;
    }
    return v;
}

void Renderer::Impl::CollectSurfaces(RenderWorld& world, const Camera& cam, const Frustum& frustum,
                                     const Mat4& view) {
    // Everything visible is sorted into lists by two choices: small meshes go to the soup and
    // larger ones to instanced items, and each of these is split into opaque and blended. The
    // lists start empty, but itemInstances is only appended to, and each DrawItem keeps its index
    // there.
    opaqueItems.clear();
    transparentItems.clear();
    skidItems.clear();
    opaqueSoup.clear();
    transparentSoup.clear();
    for (MeshRenderer* r : world.renderers) {
        const MeshPtr& mesh = r->mesh;
        if (!mesh || mesh->positions.empty() || mesh->indices.empty()) continue;
        // Only the low five bits of the layer count, which keeps the shift below 32, where it
        // would be undefined.
        if (!(cam.cullingMask & (1u << (static_cast<unsigned>(r->layer) & 31u)))) continue;
        BoundingBox wb = r->worldBounds();
        if (!frustum.Visible(wb)) continue;
        // Extents are half sizes, hence the doubling. The test drops a prop only if its longest
        // side is under SMALL_PROP and it is also too far away; a smallPropDistance at or beyond
        // the far plane turns it off.
        if (look.smallPropDistance < cam.farClipPlane &&
            std::max({wb.extents.x, wb.extents.y, wb.extents.z}) * 2.0f < SMALL_PROP &&
            glm::distance(wb.center, cam.transform().position()) > look.smallPropDistance)
            continue;
        // Reached only after all the culling tests. A renderer counts as visible even if its
        // materials then make every submesh skip.
        r->MarkVisible(frame);
        ++stats.visibleRenderers;
        const Mat4& model = r->transform().localToWorldMatrix();
        // A negative determinant means the placement flips handedness and with it the triangle
        // winding.
        bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        float viewDepth = (view * Vec4(wb.center, 1.0f)).z;
        const PropertyBlock& block = r->propertyBlock;
        bool small = mesh->vertexCount() <= SOUP_MAX_VERTICES;
        // Small meshes get no GPU buffers of their own because their vertices are copied into the
        // soup. gpu stays null for them and is not used before the soup branch has moved on.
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
            float metallic = mv.metallic, gloss = mv.gloss, weathered = mv.weathered;
            Color emission = mv.emission;
            TexturePtr tex = mv.texture;
            if (!block.empty()) {
                // Per-renderer overrides, read the way the material reads its own values.
                float k = block.GetFloat("_Intensity", mv.intensity);
                // A colour from the block is raw, without the material's intensity in it. If both
                // colours are present the tint wins, since it is read second.
                if (block.HasColor("_Color")) c = block.GetColor("_Color");
                if (block.HasColor("_TintColor")) {
                    Color t = block.GetColor("_TintColor");
                    c = Color(t.r * 2.0f, t.g * 2.0f, t.b * 2.0f, std::min(t.a * 2.0f, 1.0f));
                }
                // With only the intensity overridden, c still holds the material's colour times
                // its own intensity, so that factor is taken out before k goes in. A baked 1.0 at
                // intensity 2, overridden with 3, gives 1.0 / 2 * 3 = 1.5. The threshold avoids
                // dividing by zero.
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
                weathered = block.GetFloat("_Weathered", weathered);
                if (block.HasColor("_EmissionColor") || block.HasFloat("_Intensity")) {
                    // The fallback is the material's raw emission rather than mv.emission, which
                    // already contains the material's intensity and would be scaled twice.
                    emission = block.GetColor("_EmissionColor",
                                              mat.properties().GetColor("_EmissionColor", Color::Black())) *
                               k;
                }
                if (TexturePtr t = block.GetTexture("_MainTex")) tex = t;
            }
            BatchKey key;
            // The key decides what may share a draw call, so any new state that differs between
            // draws must become part of it. Colour, gloss and the like stay out because they
            // travel per instance or per vertex.
            key.shader = static_cast<int>(mv.shader);
            key.texture = tex ? tex->id() : 0;
            key.mode = static_cast<int>(mat.renderMode);
            key.doubleSided = mat.doubleSided;
            // Layers 0 to 7 each get one bit of the 8-bit stencil, so layer 3 writes 8. Higher
            // layers write 0.
            key.stencil = r->layer < 8 ? (1 << r->layer) : 0;
            // The queue nudges the sort distance by a millimetre per step, so it settles near ties
            // without overruling real distance. An item at 10 m in queue 3000 sorts as 7.0 and one
            // at 10.05 m in queue 3100 as 6.95, so the second is drawn later although it is
            // farther away.
            float depth = viewDepth - static_cast<float>(mat.renderQueue) * 1e-3f;
            bool opaque = mat.renderMode == RenderMode::Opaque;
            // A soup item keeps a bare pointer to the mesh, so the renderer must hold on to that
            // mesh until BuildSoup has copied the vertices. The key leaves mesh and submesh unset,
            // which lets different meshes merge into one call.
            if (small) {
                // Mirroring is undone on the CPU, so it does not split the call.
                SoupItem item{key,      mesh.get(), s,     model,
                              c,        metallic,   gloss, r->receiveShadows ? 1.0f : 0.0f,
                              emission, mv.uvST,    tex,   depth,
                              weathered};
                (opaque ? opaqueSoup : transparentSoup).push_back(std::move(item));
                continue;
            }
            Instance inst;
            PutMatrix(inst.model, model);
            PutColor(inst.color, c);
            inst.params[0] = metallic;
            inst.params[1] = gloss;
            inst.params[2] = r->receiveShadows ? 1.0f : 0.0f;
            inst.params[3] = weathered;
            PutColor(inst.emission, emission);
            std::memcpy(inst.uvST, glm::value_ptr(mv.uvST), sizeof(float) * 4);
            itemInstances.push_back(inst);

            DrawItem item;
            item.key = key;
            // An instanced call draws one index range of one mesh with one front-face setting, so
            // these three have to split batches here.
            item.key.mesh = gpu->handle;
            item.key.submesh = s;
            item.key.mirrored = mirrored;
            // This is the address of the renderer's own mesh pointer, not a copy, so the renderer
            // must stay alive and in place until DrawBatches is done.
            item.mesh = &r->mesh;
            item.gpu = gpu;
            item.texture = tex;
            // An index rather than a pointer, because itemInstances may reallocate as it grows.
            item.instance = static_cast<std::uint32_t>(itemInstances.size() - 1);
            item.depth = depth;
            (opaque ? opaqueItems : transparentItems).push_back(std::move(item));
        }
    }
    // Skid strips: transparent, already in world space.
    for (SkidMarks* sk : world.skidMarks) {
        // Strips without sections or indices are left out. The others are added without a layer or
        // frustum test.
        if (sk->sectionCount() == 0) continue;
        const MeshPtr& mesh = sk->mesh();
        if (mesh->indices.empty()) continue;
        Instance inst;
        // Identity placement, white tint and a tiling of scale 1 and offset 0 leave the strip's
        // own vertices, colours and UVs unchanged.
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
        // All strips share one depth, so a stable sort by depth keeps them in the order of
        // world.skidMarks.
        item.depth = 0.0f;
        skidItems.push_back(std::move(item));
    }
    (void)cam;
}

void Renderer::Impl::AppendSoup(const SoupItem& it) {
    const Mesh& m = *it.mesh;
    SubMesh sm = m.subMesh(it.submesh);
    std::size_t n = m.positions.size();
    // remap gives each source vertex its index in soupVerts, or -1 while it has not been copied.
    // Vertices are therefore shared within one item but not between items, since tint and material
    // values are baked into them.
    remap.assign(n, -1);
    glm::mat3 m3(it.model);
    // Cofactor matrix, which is the inverse transpose times the determinant. It keeps normals
    // perpendicular under uneven scale and needs no division, so a scale of zero is no problem. A
    // scale of (2, 1, 1) gives the diagonal (1, 2, 2), the same direction as (0.5, 1, 1).
    glm::mat3 cof(glm::cross(m3[1], m3[2]), glm::cross(m3[2], m3[0]), glm::cross(m3[0], m3[1]));
    float det = glm::dot(m3[0], glm::cross(m3[1], m3[2]));
    // With a mirrored placement the determinant is negative and the cofactor matrix turns normals
    // inside out; the sign turns them back.
    float sign = det < 0.0f ? -1.0f : 1.0f;
    // An attribute array is used only if it has one entry per position. Otherwise the vertex gets
    // a world-up normal, a zero UV or plain tint.
    bool hasN = m.normals.size() == n, hasUv = m.uvs.size() == n, hasC = m.colors.size() == n;
    std::uint8_t params[4] = {
        static_cast<std::uint8_t>(std::lround(std::clamp(it.metallic, 0.0f, 1.0f) * 255.0f)),
        static_cast<std::uint8_t>(std::lround(std::clamp(it.gloss, 0.0f, 1.0f) * 255.0f)),
        static_cast<std::uint8_t>(it.receive > 0.5f ? 255 : 0),
        static_cast<std::uint8_t>(std::lround(std::clamp(it.weathered, 0.0f, 1.0f) * 255.0f))};
    // Read once: stores into soupVerts could otherwise alias them, and reloading them for
    // every vertex showed in profiles.
    const Vec3 c0(it.model[0]), c1(it.model[1]), c2(it.model[2]), c3(it.model[3]);
    const Vec2 uvScale(it.uvST.x, it.uvST.y), uvOffset(it.uvST.z, it.uvST.w);
    const Color tint = it.color;
    const float emission[3] = {it.emission.r, it.emission.g, it.emission.b};
    const Vec3* positions = m.positions.data();
    const Vec3* normals = hasN ? m.normals.data() : nullptr;
    const Vec2* uvs = hasUv ? m.uvs.data() : nullptr;
    const Color* colors = hasC ? m.colors.data() : nullptr;
    const std::uint32_t* indices = m.indices.data() + sm.indexStart;
    int* slot = remap.data();
    std::uint32_t tri[3];
    // A submesh that runs past the index array adds nothing, and BuildSoup then sees a count of
    // zero. The sum is taken in size_t so that it does not wrap in 32 bits.
    if (static_cast<std::size_t>(sm.indexStart) + sm.indexCount > m.indices.size()) return;
    // Leftover indices that do not fill a triangle are dropped: 8 indices give two triangles.
    for (std::uint32_t i = 0; i + 2 < sm.indexCount; i += 3) {
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            std::uint32_t src = indices[i + static_cast<std::uint32_t>(k)];
            // One bad index discards the whole triangle. Corners already copied stay in soupVerts,
            // where later triangles can still use them through remap.
            if (src >= n) {
                ok = false;
                break;
            }
            if (slot[src] < 0) {
                // The index counts from the start of soupVerts, not of this item, so all soup
                // batches can draw from one buffer without a base vertex.
                slot[src] = static_cast<int>(soupVerts.size());
                SoupVertex v;
                const Vec3& q = positions[src];
                Vec3 p = c0 * q.x + c1 * q.y + c2 * q.z + c3;
                // Left unnormalised: the vertex shader normalises it.
                Vec3 nn = normals ? (cof * normals[src]) * sign : kUp;
                Vec2 uv = uvs ? uvs[src] : Vec2(0.0f);
                // Tiling is applied here once, which is why DrawSoup passes a neutral one.
                uv = uv * uvScale + uvOffset;
                Color c = colors ? colors[src] * tint : tint;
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
                std::memcpy(v.emission, emission, sizeof(emission));
                soupVerts.push_back(v);
            }
            tri[k] = static_cast<std::uint32_t>(slot[src]);
        }
        if (!ok) continue;
        // A mirrored placement turns the winding over; put it back so culling still works.
        if (det < 0.0f) std::swap(tri[1], tri[2]);
        soupIdx.insert(soupIdx.end(), tri, tri + 3);
    }
}

void Renderer::Impl::BuildSoup(std::vector<SoupItem>& items, std::vector<SoupBatch>& out, bool sortByKey) {
    // Only the batch list is cleared. soupVerts and soupIdx keep growing, so several lists can be
    // built one after another and share a single UploadSoup.
    out.clear();
    SortForDrawing(items, sortByKey);
    for (const SoupItem& it : items) {
        std::uint32_t first = static_cast<std::uint32_t>(soupIdx.size());
        AppendSoup(it);
        std::uint32_t count = static_cast<std::uint32_t>(soupIdx.size()) - first;
        // An item that added no triangles must not open an empty batch.
        if (count == 0) continue;
        // The item extends the last batch if the key matches and its indices follow on directly. A
        // batch of 36 indices from 0 takes in an item of 24 starting at 36 and becomes one call of
        // 60.
        if (!out.empty() && out.back().key == it.key &&
            out.back().firstIndex + out.back().indexCount == first) {
            out.back().indexCount += count;
            continue;
        }
        out.push_back({it.key, it.texture, first, count});
    }
}

void Renderer::Impl::UploadSoup() {
    // Replaces both buffers as a whole, so it belongs after the last BuildSoup and before the
    // first DrawSoup.
    DriverScope d(driver);
    glBindBuffer(GL_ARRAY_BUFFER, soupVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(soupVerts.size() * sizeof(SoupVertex)),
                 soupVerts.data(), GL_STREAM_DRAW);
    // The element buffer binding is stored in the bound vertex array, so soupVao has to be bound
    // first or another array's index buffer would be replaced.
    glBindVertexArray(soupVao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, soupEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(soupIdx.size() * 4), soupIdx.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(0);
}

// The program, blending, culling and stencil a batch's key asks for. `current` is the program
// in use, switched only when the key needs the other one. Soup keys are never mirrored: their
// winding is put back on the CPU.
void Renderer::Impl::UseBatchState(const BatchKey& key, bool transparent, GLuint& current) {
    const gl::Program& prog = key.shader == static_cast<int>(ShaderKind::Standard) ? standard : unlit;
    // The draw methods start with current at 0, so their first batch selects a program. This must
    // come before the uniforms below, because glUniform writes to the program in use.
    if (prog.id() != current) {
        glUseProgram(prog.id());
        current = prog.id();
    }
    const RenderMode mode = static_cast<RenderMode>(key.mode);
    SetBlend(mode);
    glUniform1f(prog[gl::Loc::AlphaOut], transparent ? 1.0f : 0.0f);
    // The fog amount is set only while the unlit program is active; additive batches get 0.
    if (&prog == &unlit) glUniform1f(prog[gl::Loc::FogAmount], mode == RenderMode::Additive ? 0.0f : 1.0f);
    if (key.doubleSided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        // A mirrored instance shows its front faces clockwise. Without the switch, culling would
        // remove the outside and leave the inside.
        glFrontFace(key.mirrored ? GL_CW : GL_CCW);
    }
    // Opaque surfaces mark their layer in the stencil so projectors can skip them.
    glStencilFunc(GL_ALWAYS, key.stencil, 0xff);
    // Blended surfaces write no stencil, so the mark of the opaque surface behind them stays.
    glStencilMask(transparent ? 0x00 : 0xff);
}

void Renderer::Impl::DrawSoup(const std::vector<SoupBatch>& batches, bool transparent) {
    if (batches.empty()) return;
    DriverScope d(driver);
    glBindVertexArray(soupVao);
    // Instance inputs the soup does not carry: identity placement, white vertex colour, no tiling.
    glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    // These constants apply to attributes for which the vertex array has no array enabled. They
    // belong to the context rather than to soupVao, so they are set again on each call.
    glVertexAttrib4f(4, 1.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(5, 0.0f, 1.0f, 0.0f, 0.0f);
    glVertexAttrib4f(6, 0.0f, 0.0f, 1.0f, 0.0f);
    glVertexAttrib4f(7, 0.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(11, 1.0f, 1.0f, 0.0f, 0.0f);
    glEnable(GL_STENCIL_TEST);
    // The stencil value is written only where the depth test passes too, so hidden surfaces leave
    // no mark. The test must be enabled even though GL_ALWAYS rejects nothing, since a disabled
    // test also stops the writes.
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    GLuint current = 0;
    for (const SoupBatch& b : batches) {
        UseBatchState(b.key, transparent, current);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, cache.Texture(b.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.firstIndex) * 4));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(b.indexCount / 3);
    }
    // Restore the full mask, because it also limits what a later stencil clear can reach.
    glStencilMask(0xff);
    glDisable(GL_STENCIL_TEST);
    glBindVertexArray(0);
}

void Renderer::Impl::BuildBatches(std::vector<DrawItem>& items, std::vector<Batch>& out, bool sortByKey) {
    // Instances are copied from gathering order into draw order, so that each batch is one
    // unbroken range of uploadInstances. That array is not cleared here, which lets several lists
    // share one upload.
    out.clear();
    SortForDrawing(items, sortByKey);
    for (const DrawItem& it : items) {
        std::uint32_t slot = static_cast<std::uint32_t>(uploadInstances.size());
        uploadInstances.push_back(itemInstances[it.instance]);
        // Three items with equal keys landing in slots 4, 5 and 6 become one batch with first 4
        // and count 3.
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
        // Capacity at least doubles, so a slowly growing scene does not resize each frame: from
        // 1000 bytes, a need of 1100 gives 2000 and a need of 5000 gives 5000.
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
            // Each mode sets the depth mask as well, because the setting persists from batch to
            // batch. Blended modes are still depth tested but do not hide what is drawn after
            // them.
            glDepthMask(GL_TRUE);
            break;
        case RenderMode::Transparent:
            glEnable(GL_BLEND);
            // Alpha uses a factor of one so that coverage builds up: 0.5 over 0.5 gives 0.75,
            // where the colour factors would give 0.5.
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
            // Multiplies the image by the source colour, so white changes nothing and black gives
            // black.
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
        // b.mesh points at the owner's mesh pointer, which may be empty by now.
        if (!mesh || !b.gpu) continue;
        gl::GpuBuffers& g = *b.gpu;
        UseBatchState(b.key, transparent, current);
        if (transparent && b.key.doubleSided) {
            // Pulls these surfaces slightly towards the camera so that they win the depth test
            // against a surface they lie on. Skid strips come through here, as they are
            // transparent and double sided.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.0f, -2.0f);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, cache.Texture(b.texture));
        glBindVertexArray(g.vao);
        // The draw call below has no base instance, so the instance attributes are pointed at the
        // batch's first entry instead. glVertexAttribPointer records the buffer bound at that
        // moment, so instanceVbo must be bound before the loop. The eight vectors of 16 bytes fill
        // locations 4 to 11.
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
        // A submesh of 36 indices drawn 10 times counts as 120 triangles.
        stats.triangles += static_cast<int>(sm.indexCount / 3 * b.count);
    }
    glStencilMask(0xff);
    glDisable(GL_STENCIL_TEST);
    // The last batch may have been mirrored, so the usual winding is restored for whatever draws
    // next.
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

}  // namespace eng
