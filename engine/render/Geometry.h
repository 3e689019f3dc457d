#pragma once
#include <algorithm>

#include "engine/core/Math.h"
// One rectangle type for the whole engine (UI rects and camera viewports).
#include "engine/ui/Rect.h"

namespace eng {

// A half-line from origin along a unit direction.
struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box by centre and half size (culling and mesh extents).
struct BoundingBox {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    static BoundingBox FromMinMax(const Vec3& lo, const Vec3& hi) {
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    void Encapsulate(const Vec3& p) {
        Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
        *this = FromMinMax(lo, hi);
    }
    void Encapsulate(const BoundingBox& b) {
        Vec3 lo = glm::min(min(), b.min()), hi = glm::max(max(), b.max());
        *this = FromMinMax(lo, hi);
    }
    bool Contains(const Vec3& p) const {
        Vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    // The box around this box after an affine transform.
    BoundingBox Transformed(const Mat4& m) const {
        Vec3 c = Vec3(m * Vec4(center, 1.0f));
        Mat4 a(glm::abs(m[0]), glm::abs(m[1]), glm::abs(m[2]), Vec4(0.0f));
        Vec3 e = Vec3(a * Vec4(extents, 0.0f));
        return {c, e};
    }
};

}  // namespace eng
