/*
 * Rasterises meshes on the CPU into a texture. TakeSnapshot() moves the usable parts into world
 * space, measures them along the camera's right and up axes and derives one scale that fits them
 * into a supersampled canvas. Two passes over the triangles follow, opaque and then transparent,
 * both through Triangle(), which tests depth and calls Shade() for each visible sample. Finally,
 * blocks of samples are averaged into picture pixels. SnapshotPartsOf() gathers the input from the
 * renderers under a scene object.
 */
#include "engine/render/MeshSnapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace eng {

namespace {

// A vertex after the view transform: x, y in supersampled picture pixels (y up), z the depth
// along the view (larger is farther).
struct ViewVertex {
    Vec3 p;
    Vec3 n;  // world normal
    Vec2 uv;
    Color c;
};

// Material values read once per submesh, so that Shade() needs no property lookups per sample.
struct Surface {
    Color color;
    const Texture* texture = nullptr;
    Vec2 scale{1.0f}, offset{0.0f};
    bool lit = true;
    float shine = 0.0f;  // 0..1 from the glossiness
};

Surface SurfaceOf(const Material* m) {
    Surface s;
    // A missing material keeps the defaults: lit, without texture or shine.
    if (!m) return s;
    s.color = m->color();
    s.texture = m->mainTexture().get();
    s.scale = m->mainTextureScale();
    s.offset = m->mainTextureOffset();
    s.lit = m->shader() == "Standard";
    if (s.lit && m->HasProperty("_Glossiness")) s.shine = math::Clamp01(m->GetFloat("_Glossiness"));
    // Shade() tests only the pointer, so a texture without pixels is dropped here and the plain
    // colour remains.
    if (s.texture && (s.texture->width() <= 0 || s.texture->height() <= 0)) s.texture = nullptr;
    return s;
}

// Samples lie row by row, at index y * w + x. depth holds the nearest opaque surface so far and
// starts at infinity.
struct Canvas {
    int w, h;
    std::vector<Color> color;
    std::vector<float> depth;
};

// Light and viewer in world terms, fixed to the camera so every picture is lit alike.
struct Lighting {
    // Both directions are unit vectors, which the dot products in Shade() rely on.
    Vec3 toLight;
    Vec3 toViewer;
    Color ambient;
};

Color Shade(const Surface& s, const Lighting& l, Vec3 n, Vec2 uv, const Color& vertex) {
    Color base = s.color * vertex;
    if (s.texture)
        base = base * s.texture->Sample(uv.x * s.scale.x + s.offset.x, uv.y * s.scale.y + s.offset.y);
    if (!s.lit) return base;
    const float len = glm::length(n);
    // A normal that is zero, or that cancels out in interpolation, cannot be normalised; it counts
    // as facing the viewer.
    n = len > 1e-6f ? n / len : l.toViewer;
    // Both faces of thin parts (spoiler blades, flat trims) light as the one facing us.
    if (glm::dot(n, l.toViewer) < 0.0f) n = -n;
    const float diffuse = std::max(0.0f, glm::dot(n, l.toLight));
    const Vec3 halfway = glm::normalize(l.toLight + l.toViewer);
    // Gloss makes the highlight both stronger and tighter: shine 0.5 gives exponent 8 + 28 = 36,
    // shine 1 gives 64, and shine 0 removes the highlight.
    const float spec = s.shine * std::pow(std::max(0.0f, glm::dot(n, halfway)), 8.0f + 56.0f * s.shine);
    // The share left for direct light. With an ambient red of 0.42, k is 0.58, so a surface
    // squarely facing the light gets its full red before the highlight is added.
    const float k = 1.0f - l.ambient.r;
    Color out{base.r * (l.ambient.r + k * diffuse) + 0.6f * spec,
              base.g * (l.ambient.g + k * diffuse) + 0.6f * spec,
              base.b * (l.ambient.b + k * diffuse) + 0.6f * spec, base.a};
    return out;
}

void Triangle(Canvas& c, const ViewVertex& a, const ViewVertex& b, const ViewVertex& d, const Surface& s,
              const Lighting& l, bool blend) {
    // Twice the signed area. Its sign follows the winding and cancels when the weights are divided
    // by it, so both windings give positive weights inside.
    const float area = (b.p.x - a.p.x) * (d.p.y - a.p.y) - (b.p.y - a.p.y) * (d.p.x - a.p.x);
    // Written as a negated comparison so that a NaN area is rejected along with a degenerate
    // triangle.
    if (!(std::fabs(area) > 1e-8f)) return;
    // The bounding box is cut to the canvas; a triangle wholly outside leaves an empty range, so
    // the loops do not run.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.p.x, b.p.x, d.p.x}))));
    const int x1 = std::min(c.w - 1, static_cast<int>(std::ceil(std::max({a.p.x, b.p.x, d.p.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.p.y, b.p.y, d.p.y}))));
    const int y1 = std::min(c.h - 1, static_cast<int>(std::ceil(std::max({a.p.y, b.p.y, d.p.y}))));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Barycentric weights; either winding is drawn.
            const float wa = ((b.p.x - px) * (d.p.y - py) - (b.p.y - py) * (d.p.x - px)) / area;
            const float wb = ((d.p.x - px) * (a.p.y - py) - (d.p.y - py) * (a.p.x - px)) / area;
            const float wd = 1.0f - wa - wb;
            if (wa < 0.0f || wb < 0.0f || wd < 0.0f) continue;
            const float z = wa * a.p.z + wb * b.p.z + wd * d.p.z;
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(c.w) + static_cast<size_t>(x);
            // At equal depth the surface drawn first stays. The blend pass tests against opaque
            // depth but does not write its own, so see-through surfaces mix in drawing order.
            if (z >= c.depth[i]) continue;
            const Color col = Shade(s, l, a.n * wa + b.n * wb + d.n * wd, a.uv * wa + b.uv * wb + d.uv * wd,
                                    a.c * wa + b.c * wb + d.c * wd);
            if (blend) {
                // Coverage builds up: alpha 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. Over an
                // empty sample the colour is taken unmixed, so the hidden colour of a clear
                // background does not tint it.
                const float t = math::Clamp01(col.a);
                const Color under = c.color[i];
                const Color over = under.a > 0.0f ? Color::Lerp(under, col, t) : col;
                c.color[i] = over.WithAlpha(under.a + t * (1.0f - under.a));
            } else {
                // Opaque surfaces cover fully, whatever alpha their material or vertex colours
                // carry.
                c.color[i] = col.WithAlpha(1.0f);
                c.depth[i] = z;
            }
        }
    }
}

bool Finite(const Mat4& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m[i][j])) return false;
    return true;
}

}  // namespace

TexturePtr TakeSnapshot(const std::vector<SnapshotPart>& parts, const SnapshotView& view) {
    const int w = std::clamp(view.width, 8, 1024), h = std::clamp(view.height, 8, 1024);
    const int ss = std::clamp(view.samples, 1, 4);
    auto picture = std::make_shared<Texture>(w, h, view.background);
    picture->name = "Snapshot";
    picture->wrap = TextureWrap::Clamp;
    picture->filter = TextureFilter::Bilinear;

    const Quat q = QuatFromEuler({view.pitch, view.yaw, 0.0f});
    const Vec3 right = q * kRight, up = q * kUp, forward = q * kForward;
    const Lighting light{glm::normalize(-forward * 0.55f + up * 0.65f - right * 0.45f), -forward,
                         view.ambient};

    // Every usable part's world vertices, and the view-space box round them.
    struct Prepared {
        // Points into the caller's parts, which outlive this call.
        const SnapshotPart* part;
        std::vector<Vec3> world;
        std::vector<Vec3> normals;
    };
    std::vector<Prepared> ready;
    // Starts inside out, so the first vertex sets both corners.
    Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const SnapshotPart& part : parts) {
        if (!part.mesh || part.mesh->positions.empty() || !Finite(part.placement)) continue;
        Prepared p{&part, {}, {}};
        const Mesh& m = *part.mesh;
        // The inverse transpose keeps normals perpendicular to their surface under uneven scaling.
        // It changes their length, which Shade() evens out.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.placement)));
        bool finite = true;
        p.world.reserve(m.positions.size());
        for (size_t v = 0; v < m.positions.size(); ++v) {
            const Vec3 wp = Vec3(part.placement * Vec4(m.positions[v], 1.0f));
            finite = finite && IsFinite(wp);
            p.world.push_back(wp);
            // Missing normals become zero, the mark by which the triangle loop later puts in the
            // face's normal.
            p.normals.push_back(v < m.normals.size() ? normalMatrix * m.normals[v] : Vec3(0.0f));
        }
        // Leaves before lo and hi are touched, so one bad vertex cannot spoil the framing of the
        // other parts.
        if (!finite) continue;
        for (const Vec3& wp : p.world) {
            const Vec2 s{glm::dot(wp, right), glm::dot(wp, up)};
            lo = glm::min(lo, s);
            hi = glm::max(hi, s);
        }
        ready.push_back(std::move(p));
    }
    if (ready.empty()) return picture;

    Canvas canvas{w * ss, h * ss, {}, {}};
    canvas.color.assign(static_cast<size_t>(canvas.w) * static_cast<size_t>(canvas.h), view.background);
    canvas.depth.assign(canvas.color.size(), std::numeric_limits<float>::infinity());
    const float margin = std::clamp(view.margin, 0.0f, 0.4f);
    // A lower limit keeps the divisions below finite when the parts are a single point or a line
    // seen end on.
    const Vec2 extent = glm::max(hi - lo, Vec2(1e-4f));
    // The tighter axis decides. A 160 x 120 picture with 2 samples has a 320 x 240 canvas; margin
    // 0.08 leaves 268.8 x 201.6, so an extent of 2 x 1 gives min(134.4, 201.6) = 134.4 samples per
    // unit.
    const float fit = std::min(static_cast<float>(canvas.w) * (1.0f - 2.0f * margin) / extent.x,
                               static_cast<float>(canvas.h) * (1.0f - 2.0f * margin) / extent.y);
    const Vec2 middle = (lo + hi) * 0.5f;
    const Vec2 centre{static_cast<float>(canvas.w) * 0.5f, static_cast<float>(canvas.h) * 0.5f};

    // Opaque surfaces first with depth; see-through ones blended over them afterwards.
    for (bool transparentPass : {false, true}) {
        for (const Prepared& p : ready) {
            const Mesh& m = *p.part->mesh;
            std::vector<ViewVertex> vv(p.world.size());
            for (size_t v = 0; v < vv.size(); ++v) {
                const Vec3& wp = p.world[v];
                // Only x and y are scaled to the canvas. Depth stays in world units, which is
                // enough because it is only compared with other depths.
                vv[v].p = {centre.x + (glm::dot(wp, right) - middle.x) * fit,
                           centre.y + (glm::dot(wp, up) - middle.y) * fit, glm::dot(wp, forward)};
                vv[v].n = p.normals[v];
                vv[v].uv = v < m.uvs.size() ? m.uvs[v] : Vec2(0.0f);
                vv[v].c = v < m.colors.size() ? m.colors[v] : Color::White();
            }
            for (int sub = 0; sub < m.subMeshCount(); ++sub) {
                const auto& mats = p.part->materials;
                const Material* mat =
                    mats.empty() ? nullptr : mats[std::min(static_cast<size_t>(sub), mats.size() - 1)].get();
                const RenderMode mode = mat ? mat->renderMode : RenderMode::Opaque;
                if (mode == RenderMode::Additive || mode == RenderMode::Multiply) continue;
                // Each remaining submesh is drawn in exactly one pass; every mode other than
                // Transparent counts as opaque here.
                if ((mode == RenderMode::Transparent) != transparentPass) continue;
                const Surface s = SurfaceOf(mat);
                const SubMesh range = m.subMesh(sub);
                // The range is cut to the indices that exist, and the loop condition drops an
                // incomplete last triangle: 7 indices give two.
                const size_t end = std::min<size_t>(m.indices.size(), range.indexStart + range.indexCount);
                for (size_t i = range.indexStart; i + 2 < end; i += 3) {
                    const std::uint32_t a = m.indices[i], b = m.indices[i + 1], d = m.indices[i + 2];
                    if (a >= vv.size() || b >= vv.size() || d >= vv.size()) continue;
                    // Copies, because a face normal may be filled in below and other triangles can
                    // share these vertices.
                    ViewVertex va = vv[a], vb = vv[b], vd = vv[d];
                    // Flat parts without normals get their face's.
                    const Vec3 face = glm::cross(p.world[b] - p.world[a], p.world[d] - p.world[a]);
                    for (ViewVertex* x : {&va, &vb, &vd})
                        if (glm::length(x->n) < 1e-6f) x->n = face;
                    Triangle(canvas, va, vb, vd, s, light, transparentPass);
                }
            }
        }
    }

    // Each picture pixel is the mean of its samples, colours weighted by their coverage so
    // edges fade into the background instead of darkening.
    const float n = static_cast<float>(ss * ss);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Color sum{0.0f, 0.0f, 0.0f, 0.0f};
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    const Color& c =
                        canvas.color[static_cast<size_t>(y * ss + sy) * static_cast<size_t>(canvas.w) +
                                     static_cast<size_t>(x * ss + sx)];
                    sum = sum + Color(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
                }
            }
            // With 2 x 2 samples, one opaque red and three clear, the mean is red 0.25 and alpha
            // 0.25. Dividing by alpha restores full red at a quarter coverage; pixels with almost
            // no coverage skip the division and take the background.
            const Color mean = sum * (1.0f / n);
            picture->SetPixel(x, y,
                              mean.a > 1e-4f
                                  ? Color(mean.r / mean.a, mean.g / mean.a, mean.b / mean.a, mean.a)
                                  : view.background);
        }
    }
    picture->MarkChanged();
    return picture;
}

std::vector<SnapshotPart> SnapshotPartsOf(SceneObject& root, const Transform* frame) {
    // Applied after a renderer's own world matrix, this takes its vertices from mesh space through
    // the world into the frame.
    const Mat4 toFrame = (frame ? frame : &root.transform())->worldToLocalMatrix();
    std::vector<SnapshotPart> parts;
    for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true)) {
        if (!r->mesh) continue;
        // Reads sharedMaterials directly; going through materials() would give every renderer
        // private copies just for a picture.
        parts.push_back({r->mesh, toFrame * r->transform().localToWorldMatrix(), r->sharedMaterials});
    }
    return parts;
}

}  // namespace eng
