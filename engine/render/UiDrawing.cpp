// Drawing of the interface widgets: every Image and Text of every root canvas, through the
// overlay's draw list. Shapes are built as convex polygons in the widget's own space, cut by the
// fill amount there, and only then mapped to the screen, so rotated and scaled widgets (the
// steering wheel, needles) keep their shape.
#include "engine/render/gl/UiDrawing.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/render/UiShapes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/MeshPicture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvents.h"

namespace eng {

namespace {

constexpr float PI = 3.14159265358979f;
using Poly = std::vector<Vec2>;

// A shape in unit space (-1..1, y up): convex polygons, strokes (a centre line with a width,
// drawn as one anti-aliased line so long curves show no seams) and fans (star-like outlines
// around a centre), each with an alpha factor.
struct Part {
    // What the points mean depends on the kind: the outline of a convex polygon, the centre line
    // of a stroke, or the ring around a fan's centre. The first point is not repeated at the end
    // of an outline, because the drawing code closes it.
    Poly poly;
    float alpha = 1.0f;
    // Convex is the default, so the icon builders can write just a polygon, or a polygon and an
    // alpha, in braces and get a filled part.
    enum Kind { Convex, Stroke, Fan } kind = Convex;
    float width = 0.0f;   // strokes, unit space
    bool closed = false;  // strokes
    Vec2 centre{0.0f};    // fans
};
using Shape = std::vector<Part>;

// Building blocks -------------------------------------------------------------------------------

Poly RectPoly(Vec2 a, Vec2 b) {
    // The corners run counter-clockwise when a is the lower left and b the upper right.
    return {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
}

// The last point stops one step short of the first, so no edge of zero length arises when the
// outline is closed.
Poly Disc(Vec2 c, float r, int segments = 32) {
    Poly p;
    for (int i = 0; i < segments; ++i) {
        float a = 2.0f * PI * i / segments;
        p.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
    }
    return p;
}

// Stores a centre line as one stroke part. Round ends are separate small discs of the stroke's
// width, added for open lines when asked for. They read the first and last points, so they have to
// be made before the points are moved into the part. Fewer than two points draw nothing.
void AddStroke(Shape& s, Poly pts, float width, bool closed, float alpha, bool roundCaps) {
    if (pts.size() < 2) return;
    Part p;
    p.kind = Part::Stroke;
    p.width = width;
    p.closed = closed;
    p.alpha = alpha;
    if (roundCaps && !closed) {
        s.push_back({Disc(pts.front(), width * 0.5f, 12), alpha});
        s.push_back({Disc(pts.back(), width * 0.5f, 12), alpha});
    }
    p.poly = std::move(pts);
    s.push_back(std::move(p));
}

void AddLine(Shape& s, Vec2 a, Vec2 b, float width, float alpha = 1.0f, bool roundCaps = true) {
    // A line without length has no direction, so it is dropped together with its caps.
    if (glm::length(b - a) < 1e-6f) return;
    AddStroke(s, {a, b}, width, false, alpha, roundCaps);
}

// An arc band from angle a0 to a1 (degrees, counter-clockwise from +x).
void AddArc(Shape& s, Vec2 c, float r, float width, float a0, float a1, float alpha = 1.0f,
            int segments = 32) {
    // A full turn becomes a closed stroke without a repeated end point, while a partial arc keeps
    // both ends.
    bool full = std::abs(a1 - a0) >= 359.99f;
    // The segment count is given for a full circle and scaled to the share that the arc covers.
    // Half a turn with 20 segments gives 11 steps and 12 points; a full turn with 48 gives 49
    // points.
    int n = std::max(2, static_cast<int>(segments * std::abs(a1 - a0) / 360.0f) + 1);
    Poly pts;
    for (int i = 0; i < (full ? n : n + 1); ++i) {
        float t = glm::radians(a0 + (a1 - a0) * i / n);
        pts.push_back(c + Vec2(std::cos(t), std::sin(t)) * r);
    }
    AddStroke(s, std::move(pts), width, full, alpha, false);
}

// The line stays open even when its last point repeats the first, as the hazard triangles do; the
// round caps then cover that corner.
void AddPolyline(Shape& s, const std::vector<Vec2>& pts, float width, float alpha = 1.0f) {
    AddStroke(s, pts, width, false, alpha, true);
}

// A star-like, non-convex outline given in order around a centre.
void AddFan(Shape& s, Vec2 centre, const std::vector<Vec2>& ring, float alpha = 1.0f) {
    // The centre must see every ring point in a straight line, because DrawImage fills the shape
    // with triangles from the centre to each edge.
    Part p;
    p.kind = Part::Fan;
    p.poly = ring;
    p.centre = centre;
    p.alpha = alpha;
    s.push_back(std::move(p));
}

Poly RoundedRectPoly(const Rect& r, float radius, int segmentsPerCorner) {
    // The radius cannot pass half the shorter side, or the corner arcs would overlap: a 100 x 40
    // rectangle with radius 30 gets 20, which makes the short ends half circles.
    radius = std::clamp(radius, 0.0f, std::min(std::abs(r.width), std::abs(r.height)) * 0.5f);
    if (radius <= 1e-4f) return RectPoly({r.x, r.y}, {r.x + r.width, r.y + r.height});
    Poly p;
    // Corner centres in the order lower right, upper right, upper left, lower left. Each start
    // angle below belongs to the centre at the same index, so the four quarter turns join into one
    // counter-clockwise outline.
    const Vec2 centres[4] = {{r.x + r.width - radius, r.y + radius},
                             {r.x + r.width - radius, r.y + r.height - radius},
                             {r.x + radius, r.y + r.height - radius},
                             {r.x + radius, r.y + radius}};
    const float starts[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    for (int c = 0; c < 4; ++c) {
        // Both ends of each quarter turn are included, and the straight sides are simply the edges
        // between one corner's last point and the next one's first.
        for (int i = 0; i <= segmentsPerCorner; ++i) {
            float a = glm::radians(starts[c] + 90.0f * i / segmentsPerCorner);
            p.push_back(centres[c] + Vec2(std::cos(a), std::sin(a)) * radius);
        }
    }
    return p;
}

// Clipping ----------------------------------------------------------------------------------

float Cross(Vec2 a, Vec2 b) {
    // Positive when b points counter-clockwise from a with y up; its sign tells on which side of
    // an edge a point lies.
    return a.x * b.y - a.y * b.x;
}

// Signed area: positive for counter-clockwise outlines with y up, negative for clockwise ones.
// ClipConvex uses the sign to accept clip polygons of either winding.
float Area(const Poly& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
    return a * 0.5f;
}

// Sutherland-Hodgman: poly cut by a convex clip polygon (either winding).
Poly ClipConvex(const Poly& subject, const Poly& clip) {
    // Each edge of the clip polygon trims what the previous edges left, and the loop stops early
    // once nothing remains. A convex subject stays convex, which FillPoly relies on. A clip
    // polygon without points leaves the subject as it was.
    Poly out = subject;
    float orient = Area(clip) >= 0.0f ? 1.0f : -1.0f;
    for (size_t i = 0; i < clip.size() && !out.empty(); ++i) {
        Vec2 a = clip[i], b = clip[(i + 1) % clip.size()];
        // Points exactly on the edge count as inside, so two regions that share an edge leave no
        // gap between them.
        auto inside = [&](Vec2 p) { return Cross(b - a, p - a) * orient >= 0.0f; };
        Poly in = std::move(out);
        // A moved-from vector has no promised content, so it is emptied before points are
        // collected again.
        out.clear();
        for (size_t j = 0; j < in.size(); ++j) {
            Vec2 p = in[j], q = in[(j + 1) % in.size()];
            bool pi = inside(p), qi = inside(q);
            if (pi) out.push_back(p);
            // The side p-q crosses the clip edge, so the crossing point is added. It follows p
            // when leaving and precedes the next inside point when entering, which keeps the
            // outline in order.
            if (pi != qi) {
                float denom = Cross(b - a, q - p);
                if (std::abs(denom) > 1e-12f) {
                    // The share of the way from p to q. For an edge from (0, 0) to (0, 1), p =
                    // (-1, 0) and q = (3, 0), both cross products are negative, -1 over -4, so t =
                    // 0.25 and the point is (0, 0).
                    float t = Cross(b - a, a - p) / denom;
                    out.push_back(p + (q - p) * t);
                }
            }
        }
    }
    return out;
}

// Icons -----------------------------------------------------------------------------------

using IconBuilder = std::function<void(Shape&)>;

// Maps shape names to functions that append parts to a shape. The table is built on the first call
// and kept, and DrawImage, UiShapeNames and IsUiShape all read it, so a new entry here is at once
// drawable, listed and accepted. Coordinates should stay within -1..1, since that square is what
// gets fitted to the widget. Parts are drawn in the order they are added.
const std::unordered_map<std::string, IconBuilder>& Icons() {
    static const std::unordered_map<std::string, IconBuilder> icons = [] {
        std::unordered_map<std::string, IconBuilder> m;
        m["circle"] = [](Shape& s) { s.push_back({Disc({0, 0}, 1.0f, 48)}); };
        // A stroke lies half on each side of its centre line, so 0.86 plus half of 0.28 puts the
        // outer edge exactly at 1, level with the circle.
        m["ring"] = [](Shape& s) { AddArc(s, {0, 0}, 0.86f, 0.28f, 0.0f, 360.0f, 1.0f, 48); };
        m["check"] = [](Shape& s) { AddPolyline(s, {{-0.7f, 0.0f}, {-0.2f, -0.5f}, {0.75f, 0.6f}}, 0.28f); };
        m["cross"] = [](Shape& s) {
            AddLine(s, {-0.65f, -0.65f}, {0.65f, 0.65f}, 0.26f);
            AddLine(s, {-0.65f, 0.65f}, {0.65f, -0.65f}, 0.26f);
        };
        // An alias copies the builder stored so far, so it has to come after the original entry is
        // assigned; before that it would copy an empty function, and calling it would throw.
        m["close"] = m["cross"];
        m["plus"] = [](Shape& s) {
            AddLine(s, {-0.7f, 0}, {0.7f, 0}, 0.26f);
            AddLine(s, {0, -0.7f}, {0, 0.7f}, 0.26f);
        };
        m["minus"] = [](Shape& s) { AddLine(s, {-0.7f, 0}, {0.7f, 0}, 0.26f); };
        auto arrow = [](float deg) {
            // The angle is captured by value because the builder runs long after this call has
            // returned. It turns a right-pointing arrow counter-clockwise: at 90 degrees the tip
            // (0.85, 0) moves to (0, 0.85).
            return [deg](Shape& s) {
                float a = glm::radians(deg);
                auto rot = [&](Vec2 p) {
                    return Vec2(p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a));
                };
                s.push_back({{rot({0.85f, 0.0f}), rot({-0.2f, 0.75f}), rot({-0.2f, -0.75f})}});
                s.push_back(
                    {{rot({-0.2f, 0.3f}), rot({-0.2f, -0.3f}), rot({-0.85f, -0.3f}), rot({-0.85f, 0.3f})}});
            };
        };
        m["arrow right"] = arrow(0.0f);
        m["arrow up"] = arrow(90.0f);
        m["arrow left"] = arrow(180.0f);
        m["arrow down"] = arrow(270.0f);
        auto chevron = [](float deg) {
            return [deg](Shape& s) {
                float a = glm::radians(deg);
                auto rot = [&](Vec2 p) {
                    return Vec2(p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a));
                };
                // The three points are rotated before the stroke is made, so all four directions
                // share the same width and round ends.
                AddPolyline(s, {rot({-0.3f, 0.7f}), rot({0.4f, 0.0f}), rot({-0.3f, -0.7f})}, 0.26f);
            };
        };
        m["chevron right"] = chevron(0.0f);
        m["chevron up"] = chevron(90.0f);
        m["chevron left"] = chevron(180.0f);
        m["chevron down"] = chevron(270.0f);
        m["triangle"] = [](Shape& s) { s.push_back({{{0.0f, 0.9f}, {-0.85f, -0.7f}, {0.85f, -0.7f}}}); };
        m["pause"] = [](Shape& s) {
            s.push_back({RectPoly({-0.6f, -0.75f}, {-0.15f, 0.75f})});
            s.push_back({RectPoly({0.15f, -0.75f}, {0.6f, 0.75f})});
        };
        m["play"] = [](Shape& s) { s.push_back({{{-0.55f, 0.75f}, {-0.55f, -0.75f}, {0.8f, 0.0f}}}); };
        m["menu"] = [](Shape& s) {
            for (float y : {-0.55f, 0.0f, 0.55f}) AddLine(s, {-0.7f, y}, {0.7f, y}, 0.2f);
        };
        m["steering wheel"] = [](Shape& s) {
            AddArc(s, {0, 0}, 0.85f, 0.24f, 0.0f, 360.0f, 1.0f, 56);
            s.push_back({Disc({0, 0}, 0.22f, 24)});
            AddLine(s, {-0.75f, 0.05f}, {0.75f, 0.05f}, 0.18f, 1.0f, false);
            AddLine(s, {0.0f, 0.0f}, {0.0f, -0.75f}, 0.2f, 1.0f, false);
            // Top marker, so the turn shows at a glance.
            s.push_back({RectPoly({-0.07f, 0.68f}, {0.07f, 1.0f}), 0.6f});
        };
        m["gas pedal"] = [](Shape& s) {
            // RoundedRectPoly takes a corner and a size, whereas RectPoly takes two corners: this
            // body runs from x = -0.45 to 0.45 and from y = -0.9 to 0.9.
            s.push_back({RoundedRectPoly({-0.45f, -0.9f, 0.9f, 1.8f}, 0.18f, 4)});
            for (float y : {-0.5f, -0.15f, 0.2f, 0.55f})
                s.push_back({RectPoly({-0.3f, y - 0.06f}, {0.3f, y + 0.06f}), 0.35f});
        };
        m["pedal"] = m["gas pedal"];
        m["brake pedal"] = [](Shape& s) {
            s.push_back({RoundedRectPoly({-0.85f, -0.5f, 1.7f, 1.0f}, 0.2f, 4)});
            for (float x : {-0.5f, -0.17f, 0.17f, 0.5f})
                s.push_back({RectPoly({x - 0.06f, -0.3f}, {x + 0.06f, 0.3f}), 0.35f});
        };
        m["camera"] = [](Shape& s) {
            s.push_back({RoundedRectPoly({-0.9f, -0.55f, 1.8f, 1.15f}, 0.15f, 3)});
            s.push_back({RectPoly({-0.35f, 0.55f}, {0.3f, 0.8f})});
            s.push_back({Disc({0, 0.02f}, 0.38f, 24), 0.25f});
            s.push_back({Disc({0, 0.02f}, 0.22f, 24)});
        };
        m["lights"] = [](Shape& s) {
            // A lamp seen from the side with beams.
            s.push_back({{{-0.2f, 0.6f}, {-0.75f, 0.35f}, {-0.85f, 0.0f}, {-0.75f, -0.35f}, {-0.2f, -0.6f}}});
            for (float y : {0.5f, 0.17f, -0.17f, -0.5f}) AddLine(s, {0.05f, y}, {0.85f, y}, 0.14f);
        };
        m["headlights"] = m["lights"];
        auto indicator = [](float dir) {
            return [dir](Shape& s) {
                // A direction of -1 mirrors the triangle and thereby reverses its winding. That is
                // harmless, since ClipConvex takes the subject in either order and FillPoly
                // settles the winding on screen.
                s.push_back({{{dir * 0.9f, 0.0f}, {dir * 0.05f, 0.8f}, {dir * 0.05f, -0.8f}}});
                // Mirroring swaps which end is on the left, so min and max restore the order of
                // lower left and upper right corner.
                s.push_back({RectPoly({std::min(dir * 0.05f, dir * -0.8f), -0.3f},
                                      {std::max(dir * 0.05f, dir * -0.8f), 0.3f})});
            };
        };
        m["indicator right"] = indicator(1.0f);
        m["indicator left"] = indicator(-1.0f);
        m["hazard"] = [](Shape& s) {
            // Repeating the top point closes the triangle while keeping the round ends that an
            // open stroke gets.
            AddPolyline(s, {{0.0f, 0.85f}, {-0.85f, -0.65f}, {0.85f, -0.65f}, {0.0f, 0.85f}}, 0.16f);
            AddPolyline(s, {{0.0f, 0.35f}, {-0.38f, -0.35f}, {0.38f, -0.35f}, {0.0f, 0.35f}}, 0.12f);
        };
        m["flame"] = [](Shape& s) {
            std::vector<Vec2> outer = {{0.0f, 0.95f},   {0.25f, 0.55f}, {0.55f, 0.2f},    {0.6f, -0.3f},
                                       {0.35f, -0.75f}, {0.0f, -0.9f},  {-0.35f, -0.75f}, {-0.6f, -0.3f},
                                       {-0.5f, 0.15f},  {-0.25f, 0.35f}};
            // The outline bends inward near the tip, so it is not convex and has to be a fan. Its
            // centre lies low in the wide part, from where every ring point is in view.
            AddFan(s, {0.0f, -0.2f}, outer);
            s.push_back({Disc({0.0f, -0.45f}, 0.28f, 20), 0.35f});
        };
        m["boost"] = m["flame"];
        m["gear lever"] = [](Shape& s) {
            s.push_back({Disc({0.0f, 0.55f}, 0.32f, 24)});
            AddLine(s, {0.0f, 0.5f}, {0.0f, -0.55f}, 0.18f);
            s.push_back({RoundedRectPoly({-0.5f, -0.9f, 1.0f, 0.35f}, 0.1f, 3)});
        };
        m["cog"] = [](Shape& s) {
            AddArc(s, {0, 0}, 0.55f, 0.3f, 0.0f, 360.0f, 1.0f, 40);
            for (int i = 0; i < 8; ++i) {
                float a = 2.0f * PI * i / 8.0f;
                // d points outward along the tooth and n is d turned by a quarter, so the four
                // corners are given as distance along and width across. Teeth start at 0.6, inside
                // the ring's outer edge at 0.7, and so join it without a gap.
                Vec2 d(std::cos(a), std::sin(a)), n(-d.y, d.x);
                s.push_back({{d * 0.6f - n * 0.16f, d * 0.95f - n * 0.12f, d * 0.95f + n * 0.12f,
                              d * 0.6f + n * 0.16f}});
            }
        };
        m["settings"] = m["cog"];
        m["gear"] = m["cog"];
        m["needle"] = [](Shape& s) {
            // Points up from the centre; the widget's rotation turns it.
            s.push_back({{{-0.08f, 0.0f}, {0.08f, 0.0f}, {0.015f, 0.95f}, {-0.015f, 0.95f}}});
            s.push_back({Disc({0, 0}, 0.12f, 16)});
        };
        m["star"] = [](Shape& s) {
            std::vector<Vec2> ring;
            for (int i = 0; i < 10; ++i) {
                // Ten points, 36 degrees apart from the top, alternate between the outer radius
                // 0.95 and the inner 0.4, which gives five tips.
                float a = PI * 0.5f + PI * i / 5.0f, r = i % 2 == 0 ? 0.95f : 0.4f;
                ring.push_back({std::cos(a) * r, std::sin(a) * r});
            }
            AddFan(s, {0, 0}, ring);
        };
        m["coin"] = [](Shape& s) {
            s.push_back({Disc({0, 0}, 0.9f, 40)});
            AddArc(s, {0, 0}, 0.68f, 0.1f, 0.0f, 360.0f, 0.4f, 40);
            s.push_back({RectPoly({-0.1f, -0.4f}, {0.1f, 0.4f}), 0.4f});
        };
        m["money"] = m["coin"];
        m["lock"] = [](Shape& s) {
            s.push_back({RoundedRectPoly({-0.65f, -0.85f, 1.3f, 1.0f}, 0.12f, 3)});
            // The shackle is the upper half circle; the two short lines below carry its ends down
            // into the body, whose top edge is at y = 0.15.
            AddArc(s, {0.0f, 0.15f}, 0.4f, 0.16f, 0.0f, 180.0f, 1.0f, 20);
            AddLine(s, {-0.4f, 0.15f}, {-0.4f, 0.05f}, 0.16f, 1.0f, false);
            AddLine(s, {0.4f, 0.15f}, {0.4f, 0.05f}, 0.16f, 1.0f, false);
            s.push_back({Disc({0.0f, -0.35f}, 0.13f, 12), 0.3f});
        };
        m["home"] = [](Shape& s) {
            s.push_back({{{0.0f, 0.9f}, {-0.9f, 0.05f}, {0.9f, 0.05f}}});
            s.push_back({RectPoly({-0.6f, -0.85f}, {0.6f, 0.1f})});
            s.push_back({RectPoly({-0.18f, -0.85f}, {0.18f, -0.3f}), 0.3f});
        };
        m["reset"] = [](Shape& s) {
            AddArc(s, {0, 0}, 0.65f, 0.2f, 40.0f, 330.0f, 1.0f, 36);
            float a = glm::radians(40.0f);
            // The arrow head sits at the arc's start, 40 degrees, about (0.50, 0.42). The radius
            // and the angle have to match those of the arc above, or the head comes loose from it.
            Vec2 tip(std::cos(a) * 0.65f, std::sin(a) * 0.65f);
            s.push_back({{tip + Vec2(0.35f, 0.05f), tip + Vec2(-0.3f, 0.2f), tip + Vec2(0.0f, -0.35f)}});
        };
        m["restart"] = m["reset"];
        m["handbrake"] = [](Shape& s) {
            AddArc(s, {0, 0}, 0.7f, 0.16f, 0.0f, 360.0f, 1.0f, 40);
            s.push_back({RectPoly({-0.12f, -0.05f}, {0.12f, 0.45f})});
            s.push_back({Disc({0.0f, -0.3f}, 0.12f, 12)});
            AddArc(s, {0, 0}, 0.95f, 0.12f, 130.0f, 230.0f, 1.0f, 12);
            AddArc(s, {0, 0}, 0.95f, 0.12f, -50.0f, 50.0f, 1.0f, 12);
        };
        m["sound"] = [](Shape& s) {
            s.push_back({RectPoly({-0.85f, -0.3f}, {-0.45f, 0.3f})});
            s.push_back({{{-0.45f, 0.3f}, {-0.05f, 0.75f}, {-0.05f, -0.75f}, {-0.45f, -0.3f}}});
            AddArc(s, {-0.05f, 0.0f}, 0.4f, 0.12f, -50.0f, 50.0f, 1.0f, 10);
            AddArc(s, {-0.05f, 0.0f}, 0.75f, 0.12f, -50.0f, 50.0f, 1.0f, 14);
        };
        m["music"] = [](Shape& s) {
            s.push_back({Disc({-0.4f, -0.55f}, 0.28f, 20)});
            s.push_back({Disc({0.5f, -0.4f}, 0.28f, 20)});
            AddLine(s, {-0.15f, -0.55f}, {-0.15f, 0.75f}, 0.13f, 1.0f, false);
            AddLine(s, {0.75f, -0.4f}, {0.75f, 0.9f}, 0.13f, 1.0f, false);
            s.push_back({{{-0.21f, 0.62f}, {0.81f, 0.77f}, {0.81f, 0.97f}, {-0.21f, 0.82f}}});
        };
        m["person"] = [](Shape& s) {
            s.push_back({Disc({0.0f, 0.58f}, 0.3f, 24)});
            s.push_back({RoundedRectPoly({-0.55f, -0.9f, 1.1f, 1.05f}, 0.4f, 6)});
        };
        m["walk"] = m["person"];
        m["car"] = [](Shape& s) {
            s.push_back({RoundedRectPoly({-0.95f, -0.35f, 1.9f, 0.55f}, 0.15f, 3)});
            s.push_back({{{-0.55f, 0.2f}, {0.5f, 0.2f}, {0.3f, 0.6f}, {-0.35f, 0.6f}}});
            s.push_back({Disc({-0.5f, -0.38f}, 0.22f, 16), 1.0f});
            s.push_back({Disc({0.5f, -0.38f}, 0.22f, 16), 1.0f});
        };
        m["info"] = [](Shape& s) {
            AddArc(s, {0, 0}, 0.82f, 0.14f, 0.0f, 360.0f, 1.0f, 40);
            s.push_back({Disc({0.0f, 0.42f}, 0.11f, 12)});
            AddLine(s, {0.0f, -0.5f}, {0.0f, 0.1f}, 0.18f, 1.0f, false);
        };
        m["horn"] = [](Shape& s) {
            s.push_back({{{-0.8f, -0.25f}, {-0.8f, 0.25f}, {0.55f, 0.75f}, {0.55f, -0.75f}}});
            s.push_back({RectPoly({0.55f, -0.2f}, {0.85f, 0.2f})});
        };
        m["speedometer"] = [](Shape& s) {
            AddArc(s, {0, -0.15f}, 0.85f, 0.14f, -30.0f, 210.0f, 1.0f, 40);
            for (int i = 0; i <= 8; ++i) {
                // Nine ticks, 30 degrees apart, from 210 degrees at the lower left clockwise to
                // -30 at the lower right. They span the same angles and use the same centre, (0,
                // -0.15), as the arc.
                float a = glm::radians(210.0f - 240.0f * i / 8.0f);
                Vec2 d(std::cos(a), std::sin(a));
                AddLine(s, Vec2(0, -0.15f) + d * 0.58f, Vec2(0, -0.15f) + d * 0.72f, 0.07f, 0.8f, false);
            }
        };
        return m;
    }();
    return icons;
}

// Drawing ---------------------------------------------------------------------------------------

struct Mapper {
    // Takes widget space to the screen with y up; the call operator then flips y for the draw
    // list. In a window 1080 high, y = 1000 becomes 80.
    Mat3 m;
    float windowHeight;
    ImVec2 operator()(Vec2 local) const {
        Vec3 s = m * Vec3(local, 1.0f);
        return ImVec2(s.x, windowHeight - s.y);
    }
};

void FillPoly(ImDrawList& dl, const Mapper& map, const Poly& poly, ImU32 color) {
    // Clipping can leave nothing, or too few points for an area.
    if (poly.size() < 3) return;
    // Outlines of up to 128 points use this stack array and spare an allocation; longer ones go to
    // the vector.
    ImVec2 pts[128];
    std::vector<ImVec2> big;
    ImVec2* out = pts;
    if (poly.size() > 128) {
        big.resize(poly.size());
        out = big.data();
    }
    for (size_t i = 0; i < poly.size(); ++i) out[i] = map(poly[i]);
    // The draw list expects clockwise points on screen (y down) for its anti-aliased fringe;
    // our shapes are counter-clockwise with y up, which is clockwise once y flips. A mirrored
    // widget flips them back.
    float a = 0.0f;
    for (size_t i = 0; i < poly.size(); ++i) {
        const ImVec2 &p = out[i], &q = out[(i + 1) % poly.size()];
        // Twice the signed area in screen coordinates. With y down, a positive value means
        // clockwise, so a negative one triggers the reversal.
        a += p.x * q.y - q.x * p.y;
    }
    if (a < 0.0f) std::reverse(out, out + poly.size());
    dl.AddConvexPolyFilled(out, static_cast<int>(poly.size()), color);
}

ImU32 ToU32(const Vec4& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

// The part of the rectangle that the fill amount shows: a cut rectangle, or pie triangles.
std::vector<Poly> FillRegions(const Image& img, const Rect& r) {
    // The result is a list of convex regions for ClipConvex: none when empty, one for a straight
    // cut or up to half a turn, two for a larger sweep. All are in the widget's own space.
    float f = img.fill();
    // A full image still gets a region, widened by 10000 units on each side, so that parts
    // reaching past the rectangle are not cut.
    if (f >= 1.0f) return {RectPoly({r.x - 1e4f, r.y - 1e4f}, {r.x + r.width + 1e4f, r.y + r.height + 1e4f})};
    if (f <= 0.0f) return {};
    switch (img.fillMethod) {
        case FillMethod::Horizontal: {
            // Only the filled direction is cut; the region overshoots in the other one. At width
            // 200 and fill 0.25, w is 50: origin 1 shows the right-hand 50 units, any other origin
            // the left-hand 50.
            float w = r.width * f;
            return {img.fillOrigin == 1
                        ? RectPoly({r.x + r.width - w, r.y - 1e4f}, {r.x + r.width, r.y + r.height + 1e4f})
                        : RectPoly({r.x, r.y - 1e4f}, {r.x + w, r.y + r.height + 1e4f})};
        }
        case FillMethod::Vertical: {
            // As for the horizontal case, but origin 1 fills from the top down and any other
            // origin from the bottom up.
            float h = r.height * f;
            return {img.fillOrigin == 1
                        ? RectPoly({r.x - 1e4f, r.y + r.height - h}, {r.x + r.width + 1e4f, r.y + r.height})
                        : RectPoly({r.x - 1e4f, r.y}, {r.x + r.width + 1e4f, r.y + h})};
        }
        case FillMethod::Radial360:
        default: {
            // Origin 0 bottom, 1 right, 2 top, 3 left; clockwise sweeps go the way clock hands do.
            const float startDeg[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
            // An origin outside 0..3 is moved to the nearest valid one, so the table is not read
            // past its ends.
            float start = startDeg[std::clamp(img.fillOrigin, 0, 3)];
            // With y up, growing angles run counter-clockwise, so a clockwise fill needs a
            // negative sweep. Fill 0.75 from the top runs from 90 to -180 degrees, split into 90
            // to -45 and -45 to -180.
            float sweep = 360.0f * f * (img.fillClockwise ? -1.0f : 1.0f);
            Vec2 c(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
            // The whole diagonal, twice the distance from the centre to a corner, so the straight
            // pieces of the sector's rim stay outside the rectangle.
            float rad = std::sqrt(r.width * r.width + r.height * r.height);
            // At most two convex sectors (each up to half a turn), so only one seam can show.
            int sectors = std::abs(sweep) > 180.0f ? 2 : 1;
            std::vector<Poly> out;
            for (int k = 0; k < sectors; ++k) {
                float a0 = start + sweep * k / sectors, a1 = start + sweep * (k + 1) / sectors;
                // Steps of at most 10 degrees: a sector of 135 degrees gets 14. The minimum of two
                // keeps a tiny sector a proper polygon.
                int steps = std::max(2, static_cast<int>(std::ceil(std::abs(a1 - a0) / 10.0f)));
                Poly sector{c};
                for (int i = 0; i <= steps; ++i) {
                    float a = glm::radians(a0 + (a1 - a0) * i / steps);
                    sector.push_back(c + Vec2(std::cos(a), std::sin(a)) * rad);
                }
                out.push_back(std::move(sector));
            }
            return out;
        }
    }
}

void DrawImage(ImDrawList& dl, const Mapper& map, const Image& img, const Rect& r, const Vec4& color,
               float scale) {
    ImU32 col = ToU32(color);
    // Each shape below is cut by every region and the pieces are drawn separately. An empty list
    // means a fill of zero, so there is nothing to draw.
    std::vector<Poly> regions = FillRegions(img, r);
    if (regions.empty()) return;
    // Corner segments follow the size on screen, so big panels stay round and small ones cheap.
    auto segmentsFor = [&](float radius) {
        // One segment per three pixels of radius: 30 pixels give 10 segments, 6 or fewer give 2,
        // and from 36 on it stays at 12.
        return std::clamp(static_cast<int>(radius * scale / 3.0f), 2, 12);
    };
    // Plain rectangles leave early, as they follow the widget's exact rectangle and corner radius
    // instead of the unit square that icons use.
    if (img.shape.empty() || img.shape == "rect" || img.shape == "rounded rect") {
        Poly body = RoundedRectPoly(r, img.cornerRadius, segmentsFor(img.cornerRadius));
        for (const Poly& region : regions) FillPoly(dl, map, ClipConvex(body, region), col);
        return;
    }
    auto it = Icons().find(img.shape);
    if (it == Icons().end()) {
        // An unknown name draws as a plain rectangle, so a typo shows up but breaks nothing.
        Poly body = RoundedRectPoly(r, img.cornerRadius, segmentsFor(img.cornerRadius));
        for (const Poly& region : regions) FillPoly(dl, map, ClipConvex(body, region), col);
        return;
    }
    Shape shape;
    it->second(shape);
    // Unit space onto the largest centred square (the circle fills a square widget exactly).
    float half = std::min(std::abs(r.width), std::abs(r.height)) * 0.5f;
    Vec2 c(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    // Stretch round shapes to the rectangle when it is not square (ellipses, gauges).
    bool stretch = img.shape == "circle" || img.shape == "ring";
    // Icons keep their proportions by using the same factor on both axes. In a 200 x 100 widget an
    // icon gets 50 on each and is 100 units wide, while a circle gets 100 and 50 and turns into an
    // ellipse.
    Vec2 k = stretch ? Vec2(r.width * 0.5f, r.height * 0.5f) : Vec2(half);
    // Partly filled shapes take other paths below, because strokes and outlines drawn as lines
    // cannot be clipped by the regions.
    bool whole = img.fill() >= 1.0f;
    // Line widths are passed to the draw list in pixels, so they need the transform's scale; the
    // mean of both axes stands in for an uneven one.
    float screenScale = 0.5f * (glm::length(Vec2(map.m[0])) + glm::length(Vec2(map.m[1])));
    for (const Part& part : shape) {
        Poly p;
        p.reserve(part.poly.size());
        for (Vec2 q : part.poly) p.push_back(c + q * k);
        Vec4 pc = color;
        // The part's factor multiplies the widget's alpha, so an icon fades as a whole and keeps
        // its inner contrast.
        pc.a *= part.alpha;
        ImU32 pcol = ToU32(pc);
        if (part.kind == Part::Convex) {
            for (const Poly& region : regions) FillPoly(dl, map, ClipConvex(p, region), pcol);
            continue;
        }
        if (part.kind == Part::Stroke) {
            // Takes the smaller factor, so a stretched ring keeps one line width all round, fitted
            // to its shorter side.
            float width = part.width * std::min(k.x, k.y);
            if (whole) {
                std::vector<ImVec2> pts;
                for (Vec2 q : p) pts.push_back(map(q));
                // The line is at least one pixel wide, so thin strokes stay visible in small
                // widgets.
                dl.AddPolyline(pts.data(), static_cast<int>(pts.size()), pcol,
                               part.closed ? ImDrawFlags_Closed : ImDrawFlags_None,
                               std::max(1.0f, width * screenScale));
                continue;
            }
            // Cut by the fill: as quads, which the regions can clip.
            size_t segs = part.closed ? p.size() : p.size() - 1;
            for (size_t i = 0; i < segs; ++i) {
                Vec2 a = p[i], b = p[(i + 1) % p.size()];
                Vec2 d = b - a;
                float len = glm::length(d);
                // Two equal points give no direction, and the next line would divide by zero.
                if (len < 1e-6f) continue;
                // The unit normal scaled to half the width; stepping to both sides of the segment
                // makes a quad of the full stroke width.
                Vec2 n = Vec2(-d.y, d.x) / len * (width * 0.5f);
                Poly quad{a - n, b - n, b + n, a + n};
                for (const Poly& region : regions) FillPoly(dl, map, ClipConvex(quad, region), pcol);
            }
            continue;
        }
        // Fan: without edge smoothing inside (no seams between the triangles), then a thin
        // smoothed outline around it.
        Vec2 centre = c + part.centre * k;
        // The flags belong to the whole draw list, so they are put back after the triangles;
        // otherwise everything drawn later would lose its smooth edges too.
        ImDrawListFlags saved = dl.Flags;
        if (whole) dl.Flags &= ~ImDrawListFlags_AntiAliasedFill;
        for (size_t i = 0; i < p.size(); ++i) {
            Poly tri{centre, p[i], p[(i + 1) % p.size()]};
            for (const Poly& region : regions) FillPoly(dl, map, ClipConvex(tri, region), pcol);
        }
        dl.Flags = saved;
        // The outline runs around the entire ring, so it is drawn for a full shape alone; on a
        // partial fill it would trace the hidden part as well.
        if (whole) {
            std::vector<ImVec2> pts;
            for (Vec2 q : p) pts.push_back(map(q));
            dl.AddPolyline(pts.data(), static_cast<int>(pts.size()), pcol, ImDrawFlags_Closed, 1.0f);
        }
    }
}

void DrawText(ImDrawList& dl, const Mapper& map, const Text& t, const Rect& r, const Vec4& color,
              const gl::UiFonts& fonts) {
    if (t.text.empty()) return;
    // Lay the text out in a frame with the widget's scale but no rotation, y down, then map its
    // vertices onto the screen.
    float sx = glm::length(Vec2(map.m[0])), sy = glm::length(Vec2(map.m[1]));
    // Both scales are divisors further down, and text squeezed to nothing has nothing to show.
    if (sx < 1e-6f || sy < 1e-6f) return;
    // The glyph size follows the vertical scale, and the font is picked for that pixel size, so
    // scaled text is not just an enlarged small font.
    float px = std::max(1.0f, static_cast<float>(t.fontSize) * sy);
    ImFont* font = fonts.Pick(px);
    float x0 = r.x * sx, x1 = (r.x + r.width) * sx;
    // Flipping y swaps the edges, so y0 is the top and y1 the bottom. With r.y = 10, height 40 and
    // scale 2, the top is -100 and the bottom -20.
    float y0 = -(r.y + r.height) * sy, y1 = -r.y * sy;
    float width = std::max(1.0f, x1 - x0);
    float scale = px / font->FontSize;
    struct Line {
        const char* begin;
        const char* end;
        float w;
    };
    std::vector<Line> lines;
    const char* p = t.text.data();
    const char* end = p + t.text.size();
    // Each pass takes one line: up to the next line break, or less if the wrap width ends it
    // sooner. The pointers refer into t.text, which must not change until the lines are drawn.
    while (p < end) {
        const char* nl = std::find(p, end, '\n');
        const char* wrapAt = font->CalcWordWrapPositionA(scale, p, nl, width);
        // Without this case a wrap position at the start of the line would make no progress and
        // the loop would not end.
        if (wrapAt == p && p < nl) {
            // A single word wider than the line: keep it whole.
            wrapAt = p;
            while (wrapAt < nl && *wrapAt != ' ') ++wrapAt;
        }
        const char* le = std::min(wrapAt, nl);
        lines.push_back({p, le, font->CalcTextSizeA(px, FLT_MAX, 0.0f, p, le).x});
        p = le;
        while (p < nl && *p == ' ') ++p;
        // Steps over the line break once the line is used up, so that it does not start an extra
        // empty line. Two breaks in a row still give one, since the next pass then begins at a
        // break.
        if (p == nl && nl < end) ++p;
        if (p == nl && nl == end) break;
    }
    // The loop ends right after a final break, so the empty line that follows is added here: one
    // word and a break count as two lines, which shifts centred and bottom-aligned text.
    if (!t.text.empty() && t.text.back() == '\n') lines.push_back({end, end, 0.0f});
    float lineH = px;
    float total = lineH * static_cast<float>(lines.size());
    // The alignment counts along rows of three, left to right and top to bottom: 5 gives column 2
    // and row 1, which is right-aligned at middle height.
    int col = static_cast<int>(t.alignment) % 3, row = static_cast<int>(t.alignment) / 3;
    float y = row == 0 ? y0 : row == 1 ? (y0 + y1 - total) * 0.5f : y1 - total;
    ImU32 c = ToU32(color);
    const ImVec4 noClip(-1e9f, -1e9f, 1e9f, 1e9f);
    // The list already holds the vertices of earlier widgets. Remembering the count lets the loop
    // at the end move just the ones added for this text.
    int first = dl.VtxBuffer.Size;
    for (const Line& l : lines) {
        float x = col == 0 ? x0 : col == 1 ? (x0 + x1 - l.w) * 0.5f : x1 - l.w;
        // Straight to the font: the list's own text call would clip against the screen, and these
        // positions are not screen positions yet.
        if (l.end > l.begin) font->RenderText(&dl, px, ImVec2(x, y), c, noClip, l.begin, l.end, 0.0f, false);
        y += lineH;
    }
    for (int i = first; i < dl.VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl.VtxBuffer[i];
        // Undoes the frame's scale and flip to get back to widget space, then applies the full
        // transform with its rotation. With both scales at 2, the frame position (100, -40)
        // becomes (50, 20) before mapping.
        v.pos = map(Vec2(v.pos.x / sx, -v.pos.y / sy));
    }
}

// The colour a control's state gives the graphic it tints.
Vec4 StateTint(const Graphic& g) {
    // Looks at the controls on the graphic's own object and takes the first that names this
    // graphic as its target. A graphic without one gets white, which leaves its colour as it is
    // when multiplied.
    for (Selectable* s : g.object().GetComponents<Selectable>()) {
        if (s->targetGraphic.Get() == &g) return s->stateColor();
    }
    return Vec4(1.0f);
}

}  // namespace

const std::vector<std::string>& UiShapeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n{"", "rect", "rounded rect"};
        for (auto& [k, v] : Icons()) n.push_back(k);
        // The hash map lists its keys in no fixed order, so the icon names are sorted for a stable
        // list. The first three entries stay in front because sorting starts behind them. Aliases
        // appear as names of their own.
        std::sort(n.begin() + 3, n.end());
        return n;
    }();
    return names;
}

bool IsUiShape(const std::string& name) {
    // Accepts the three rectangle names that are not in the icon table, then everything that is.
    // The set has to match the cases DrawImage treats as known shapes.
    return name.empty() || name == "rect" || name == "rounded rect" || Icons().count(name) != 0;
}

namespace gl {

// The picture at its own proportions, centred in the widget's rectangle.
void DrawPicture(ImDrawList& dl, const Mapper& map, const MeshPicture& pic, const Rect& r, const Vec4& color,
                 const UiTextureLookup& textures) {
    const Texture* t = pic.texture.get();
    // The sizes are checked because the height is a divisor below, and an empty lookup function
    // would throw when called.
    if (!t || t->width() <= 0 || t->height() <= 0 || !textures) return;
    const ImTextureID id = textures(pic.texture);
    if (!id) return;
    const float aspect = static_cast<float>(t->width()) / static_cast<float>(t->height());
    Vec2 size{r.width, r.height};
    // Shrinks whichever side is too long for the picture. A square picture in a 200 x 100 widget
    // becomes 100 x 100 and starts 50 units in from the left; in a 100 x 200 widget the height
    // shrinks instead.
    if (size.x > size.y * aspect)
        size.x = size.y * aspect;
    else
        size.y = size.x / aspect;
    const Vec2 lo{r.x + (r.width - size.x) * 0.5f, r.y + (r.height - size.y) * 0.5f}, hi = lo + size;
    // Texture rows run bottom to top, as the widget's y does.
    dl.AddImageQuad(id, map({lo.x, lo.y}), map({hi.x, lo.y}), map({hi.x, hi.y}), map({lo.x, hi.y}),
                    ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1),
                    ImGui::GetColorU32(ImVec4(color.r, color.g, color.b, color.a)));
}

void DrawCanvases(Engine& engine, ImDrawList& list, const UiFonts& fonts, float windowHeight,
                  const UiTextureLookup& textures) {
    // The canvases come from this module, so without it there is nothing to draw.
    UiEvents* ui = engine.FindModule<UiEvents>();
    if (!ui) return;
    std::vector<GraphicLayout> graphics;
    // Later shapes in the draw list cover earlier ones, so the order of the canvases, and of the
    // graphics within each, decides what ends up on top.
    for (Canvas* canvas : ui->SortedCanvases()) {
        // The vector is reused between canvases to save allocations, so the previous canvas has to
        // be cleared out first.
        graphics.clear();
        canvas->CollectGraphics(graphics);
        for (const GraphicLayout& gl : graphics) {
            const Graphic* g = gl.graphic;
            if (!g || !gl.layout.valid || !g->IsLive()) continue;
            // The control's tint multiplies the graphic's own colour, alpha included, so either of
            // them can hide the graphic.
            Vec4 color = g->color * StateTint(*g);
            // Written as a negated comparison so that an alpha of NaN is skipped as well as zero
            // and below.
            if (!(color.a > 0.0f)) continue;
            Mapper map{gl.layout.toScreen, windowHeight};
            // The length of the transform's y axis, which is the number of pixels per unit of
            // height; DrawImage uses it to choose corner detail.
            float scale = glm::length(Vec2(map.m[1]));
            // The kind of graphic selects the drawing function; a graphic of any other kind draws
            // nothing here.
            if (const auto* img = dynamic_cast<const Image*>(g)) {
                DrawImage(list, map, *img, gl.layout.rect, color, scale);
            } else if (const auto* text = dynamic_cast<const Text*>(g)) {
                DrawText(list, map, *text, gl.layout.rect, color, fonts);
            } else if (const auto* pic = dynamic_cast<const MeshPicture*>(g)) {
                DrawPicture(list, map, *pic, gl.layout.rect, color, textures);
            }
        }
    }
}

}  // namespace gl
}  // namespace eng
