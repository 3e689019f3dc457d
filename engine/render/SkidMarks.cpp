/*
 * Lays tyre marks into a ring of sections and turns them into one world-space mesh. AddSkidMark
 * fills the next slot and links it to the caller's previous section; each link becomes a quad
 * between the two. Changes only set dirty_, and the mesh is rebuilt when mesh() is next asked for.
 * OnFrame runs the clock that ages the marks and asks for a rebuild while any are fading. Serial
 * numbers tell a slot's present section from earlier ones that used it.
 */
#include "engine/render/SkidMarks.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderWorld.h"

namespace eng {

namespace {
// Fading is redrawn in steps of this length, so old marks do not force a mesh rebuild every frame.
constexpr float FADE_REFRESH_SECONDS = 0.5f;
constexpr int MAX_SECTIONS = 1 << 16;
}  // namespace

void SkidMarks::OnCreate() {
    EnsureCapacity();
}

void SkidMarks::OnEnable() {
    auto& w = engine().Module<RenderWorld>();
    w.Add(w.skidMarks, this);
}

void SkidMarks::OnDisable() {
    if (auto* w = engine().FindModule<RenderWorld>()) w->Remove(w->skidMarks, this);
}

void SkidMarks::OnFrame() {
    clock_ += engine().time.frameTime;
    if (clock_ - lastFadeRebuild_ < FADE_REFRESH_SECONDS) return;
    lastFadeRebuild_ = clock_;
    // Only sections old enough to fade change their colour.
    for (const Section& s : sections_) {
        if (s.hasQuad && clock_ - s.time > fadeDelay) {
            dirty_ = true;
            return;
        }
    }
}

// Any change of the clamped maxMarks starts an empty ring, which drops all marks and makes indices
// handed out earlier meaningless.
void SkidMarks::EnsureCapacity() {
    int wanted = std::clamp(maxMarks, 16, MAX_SECTIONS);
    if (static_cast<int>(sections_.size()) == wanted && mesh_) return;
    sections_.assign(static_cast<size_t>(wanted), Section{});
    next_ = 0;
    count_ = 0;
    mesh_ = std::make_shared<Mesh>("Skid Marks");
    mesh_->dynamic = true;
    dirty_ = true;
}

void SkidMarks::Clear() {
    // Emptying the ring first makes EnsureCapacity rebuild it instead of returning early. The
    // clock and serials run on.
    sections_.clear();
    mesh_.reset();
    EnsureCapacity();
}

float SkidMarks::Alpha(const Section& s) const {
    float age = static_cast<float>(clock_ - s.time);
    // With a delay of 30 and a duration of 10, a section aged 35 has fade 1 - 5 / 10 = 0.5. The
    // floor on the duration avoids dividing by zero.
    float fade = age <= fadeDelay ? 1.0f : 1.0f - (age - fadeDelay) / std::max(fadeDuration, 1e-3f);
    // The square root lifts faint marks (a burnout's 0.02 still shows) while 1 stays 1.
    return std::sqrt(std::clamp(s.intensity, 0.0f, 1.0f)) * std::clamp(fade, 0.0f, 1.0f) * color.a;
}

// Expects a section with hasQuad set, whose lastIndex is therefore a valid slot. A quad with one
// visible end is still drawn, so a trail fades out smoothly along its length.
void SkidMarks::AppendQuad(const Section& s) {
    const Section& last = sections_[static_cast<size_t>(s.lastIndex)];
    float a0 = Alpha(last), a1 = Alpha(s);
    if (a0 <= 0.0f && a1 <= 0.0f) return;
    Mesh& m = *mesh_;
    std::uint32_t b = static_cast<std::uint32_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {last.left, last.right, s.left, s.right});
    m.normals.insert(m.normals.end(), {last.normal, last.normal, s.normal, s.normal});
    m.uvs.insert(m.uvs.end(), {Vec2(0.0f, 0.0f), Vec2(1.0f, 0.0f), Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f)});
    Color c0 = color.WithAlpha(a0), c1 = color.WithAlpha(a1);
    m.colors.insert(m.colors.end(), {c0, c0, c1, c1});
    m.indices.insert(m.indices.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
}

int SkidMarks::AddSkidMark(const Vec3& position, const Vec3& normal, float intensity, int lastIndex) {
    if (!IsFinite(position) || !IsFinite(normal) || !std::isfinite(intensity)) {
        Log::Warning("SkidMarks: non-finite mark refused");
        return -1;
    }
    EnsureCapacity();
    Vec3 n = glm::length(normal) > 1e-6f ? glm::normalize(normal) : kUp;
    int index = next_;
    next_ = (next_ + 1) % static_cast<int>(sections_.size());
    count_ = std::min(count_ + 1, static_cast<int>(sections_.size()));

    // Sections chained to the slot being reused lose their link.
    Section& s = sections_[static_cast<size_t>(index)];
    s = Section{};
    s.position = position + n * groundOffset;
    s.normal = n;
    s.intensity = std::clamp(intensity * intensityScale, 0.0f, 1.0f);
    s.time = clock_;
    s.serial = nextSerial_++;

    // A link needs an in-range slot that has been used and is not the one just overwritten, which
    // happens when a trail chains to the oldest section of a full ring.
    bool linked = lastIndex >= 0 && lastIndex < static_cast<int>(sections_.size()) && lastIndex != index &&
                  sections_[static_cast<size_t>(lastIndex)].serial != 0;
    if (linked) {
        Section& last = sections_[static_cast<size_t>(lastIndex)];
        Vec3 dir = s.position - last.position;
        Vec3 side = glm::cross(dir, n);
        // No sideways direction exists if the wheel has not moved or moved only along the normal;
        // the section then starts a new trail.
        if (glm::length(side) < 1e-6f) {
            linked = false;
        } else {
            // Half the width goes to each side: 0.28 gives 0.14 left and right.
            side = glm::normalize(side) * (markWidth * 0.5f);
            s.left = s.position + side;
            s.right = s.position - side;
            // The first section of a trail had no direction yet; give it this one.
            if (last.lastIndex < 0) {
                last.left = last.position + side;
                last.right = last.position - side;
            }
            s.lastIndex = lastIndex;
            s.lastSerial = last.serial;
            s.hasQuad = true;
        }
    }
    if (!linked) {
        s.left = s.right = s.position;
    }
    // The reused slot may have been the start of a later section's quad.
    for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
        Section& o = sections_[static_cast<size_t>(i)];
        // Without this, a quad that began at the reused slot would stretch from the old trail to
        // the new mark.
        if (o.hasQuad && o.lastIndex == index && o.lastSerial != s.serial && i != index) o.hasQuad = false;
    }
    dirty_ = true;
    return index;
}

const MeshPtr& SkidMarks::mesh() {
    EnsureCapacity();
    if (dirty_) {
        // Only the quads that show, oldest first, so the mesh holds nothing but marks.
        Mesh& m = *mesh_;
        m.positions.clear();
        m.normals.clear();
        m.uvs.clear();
        m.colors.clear();
        m.indices.clear();
        int n = static_cast<int>(sections_.size());
        for (int k = 0; k < n; ++k) {
            // In a full ring next_ is the oldest slot: with 4 slots and next_ at 1 the order is 1,
            // 2, 3, 0. Slots not yet used have no quad and are passed over.
            const Section& s = sections_[static_cast<size_t>((next_ + k) % n)];
            if (s.hasQuad) AppendQuad(s);
        }
        m.MarkChanged();
        dirty_ = false;
    }
    return mesh_;
}

}  // namespace eng
