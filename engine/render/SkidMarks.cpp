#include "engine/render/SkidMarks.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderWorld.h"

namespace eng {

namespace {
constexpr float FADE_REFRESH_SECONDS = 0.5f;
constexpr int MAX_SECTIONS = 1 << 16;
}  // namespace

void SkidMarks::OnCreate() { EnsureCapacity(); }

void SkidMarks::OnEnable() {
    auto& w = engine().Module<RenderWorld>();
    w.Add(w.skidMarks, this);
}

void SkidMarks::OnDisable() {
    if (auto* w = engine().FindModule<RenderWorld>()) w->Remove(w->skidMarks, this);
}

void SkidMarks::OnFrame() {
    clock_ += engine().time.deltaTime;
    if (clock_ - lastFadeRebuild_ >= FADE_REFRESH_SECONDS) {
        lastFadeRebuild_ = clock_;
        // Only sections old enough to fade change their colour.
        for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
            const Section& s = sections_[static_cast<size_t>(i)];
            if (s.hasQuad && clock_ - s.time > fadeDelay) {
                WriteQuad(i);
                dirty_ = true;
            }
        }
    }
}

void SkidMarks::EnsureCapacity() {
    int wanted = std::clamp(maxMarks, 16, MAX_SECTIONS);
    if (static_cast<int>(sections_.size()) == wanted && mesh_) return;
    sections_.assign(static_cast<size_t>(wanted), Section{});
    next_ = 0;
    count_ = 0;
    mesh_ = std::make_shared<Mesh>("Skid Marks");
    mesh_->dynamic = true;
    size_t verts = static_cast<size_t>(wanted) * 4;
    mesh_->positions.assign(verts, Vec3(0.0f));
    mesh_->normals.assign(verts, kUp);
    mesh_->uvs.assign(verts, Vec2(0.0f));
    mesh_->colors.assign(verts, Color::Clear());
    mesh_->indices.resize(static_cast<size_t>(wanted) * 6);
    for (std::uint32_t q = 0; q < static_cast<std::uint32_t>(wanted); ++q) {
        std::uint32_t b = q * 4;
        std::uint32_t* t = &mesh_->indices[static_cast<size_t>(q) * 6];
        t[0] = b; t[1] = b + 2; t[2] = b + 1;
        t[3] = b + 1; t[4] = b + 2; t[5] = b + 3;
    }
    dirty_ = true;
}

void SkidMarks::Clear() {
    sections_.clear();
    mesh_.reset();
    EnsureCapacity();
}

float SkidMarks::Alpha(const Section& s) const {
    float age = static_cast<float>(clock_ - s.time);
    float fade = age <= fadeDelay ? 1.0f : 1.0f - (age - fadeDelay) / std::max(fadeDuration, 1e-3f);
    return std::clamp(s.intensity, 0.0f, 1.0f) * std::clamp(fade, 0.0f, 1.0f) * color.a;
}

void SkidMarks::WriteQuad(int index) {
    Section& s = sections_[static_cast<size_t>(index)];
    size_t v = static_cast<size_t>(index) * 4;
    if (!s.hasQuad) {
        for (int k = 0; k < 4; ++k) {
            mesh_->positions[v + k] = Vec3(0.0f);
            mesh_->colors[v + k] = Color::Clear();
        }
        return;
    }
    const Section& last = sections_[static_cast<size_t>(s.lastIndex)];
    Color lastColor = color.WithAlpha(Alpha(last));
    Color thisColor = color.WithAlpha(Alpha(s));
    mesh_->positions[v + 0] = last.left;
    mesh_->positions[v + 1] = last.right;
    mesh_->positions[v + 2] = s.left;
    mesh_->positions[v + 3] = s.right;
    mesh_->normals[v + 0] = mesh_->normals[v + 1] = last.normal;
    mesh_->normals[v + 2] = mesh_->normals[v + 3] = s.normal;
    mesh_->uvs[v + 0] = {0.0f, 0.0f};
    mesh_->uvs[v + 1] = {1.0f, 0.0f};
    mesh_->uvs[v + 2] = {0.0f, 1.0f};
    mesh_->uvs[v + 3] = {1.0f, 1.0f};
    mesh_->colors[v + 0] = mesh_->colors[v + 1] = lastColor;
    mesh_->colors[v + 2] = mesh_->colors[v + 3] = thisColor;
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

    bool linked = lastIndex >= 0 && lastIndex < static_cast<int>(sections_.size()) && lastIndex != index &&
                  sections_[static_cast<size_t>(lastIndex)].serial != 0;
    if (linked) {
        Section& last = sections_[static_cast<size_t>(lastIndex)];
        Vec3 dir = s.position - last.position;
        Vec3 side = glm::cross(dir, n);
        if (glm::length(side) < 1e-6f) {
            linked = false;
        } else {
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
    WriteQuad(index);
    // The reused slot may have been the start of a later section's quad.
    for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
        Section& o = sections_[static_cast<size_t>(i)];
        if (o.hasQuad && o.lastIndex == index && o.lastSerial != s.serial && i != index) {
            o.hasQuad = false;
            WriteQuad(i);
        }
    }
    dirty_ = true;
    return index;
}

const MeshPtr& SkidMarks::mesh() {
    EnsureCapacity();
    if (dirty_) {
        mesh_->MarkChanged();
        dirty_ = false;
    }
    return mesh_;
}

}  // namespace eng
