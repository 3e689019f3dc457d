#pragma once
#include <algorithm>
#include <cmath>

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

// A plane as unit normal and offset: points p with dot(n, p) + d >= 0 lie on its inner side.
struct Plane {
    Vec3 n{0.0f, 1.0f, 0.0f};
    float d = 0.0f;
};

// The six planes of a view volume (left, right, bottom, top, near, far), all facing inward.
struct Frustum {
    Plane planes[6];

    // False only when the box lies wholly outside one plane: boxes near a corner may pass.
    bool Visible(const BoundingBox& b) const {
        for (const Plane& p : planes) {
            float r =
                b.extents.x * std::abs(p.n.x) + b.extents.y * std::abs(p.n.y) + b.extents.z * std::abs(p.n.z);
            if (glm::dot(p.n, b.center) + p.d < -r) return false;
        }
        return true;
    }

    // From a view-projection matrix with an OpenGL depth range (-1..1), by combining its rows.
    static Frustum FromMatrix(const Mat4& m) {
        auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        Frustum f;
        for (int i = 0; i < 6; ++i) {
            float len = glm::length(Vec3(p[i]));
            if (len < 1e-12f) len = 1.0f;
            f.planes[i] = {Vec3(p[i]) / len, p[i].w / len};
        }
        return f;
    }
};

}  // namespace eng
