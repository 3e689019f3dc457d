#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Mesh.h"

namespace eng {

enum class RimDesign { Spokes, Mesh, Dish, Turbine, Star, Split };
inline constexpr int RIM_DESIGN_COUNT = 6;

// Builds meshes out of simple shapes. Shapes are appended into the current submesh with an
// optional placement matrix and a vertex colour, so a car body, its trim and its lights can be
// one mesh with a few submeshes (one draw call each). Faces are flat-shaded unless a shape
// says otherwise (rounded shapes and wheels are smooth). Sizes in metres.
class MeshBuilder {
  public:
    MeshBuilder() = default;

    // Shapes are placed by this matrix (identity by default) and coloured with this colour.
    Mat4 placement{1.0f};
    Color color = Color::White();

    // Starts a new submesh; the next shapes go into it. Returns its index.
    int BeginSubMesh();
    int currentSubMesh() const { return static_cast<int>(subIndices_.size()) - 1; }

    // Box centred on center.
    void AddBox(const Vec3& center, const Vec3& size);
    // Box with edges rounded by radius (clamped to half the smallest side), smooth shaded.
    void AddRoundedBox(const Vec3& center, const Vec3& size, float radius, int segments = 3);
    // Cylinder around the x axis (wheels and axles) centred on center.
    void AddCylinderX(const Vec3& center, float radius, float width, int segments = 24, bool caps = true);
    // Cylinder around the y axis (posts, lamps).
    void AddCylinderY(const Vec3& center, float radius, float height, int segments = 16, bool caps = true);
    void AddSphere(const Vec3& center, float radius, int segments = 16);
    // Flat rectangle in the xz plane facing up, with uvs repeating uvTiles times.
    void AddPlane(const Vec3& center, const Vec2& size, int subdivisions = 1,
                  const Vec2& uvTiles = Vec2(1.0f));
    // A single quad from four corners (counter-clockwise seen from the front).
    void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
    // A quad with a normal per corner; it faces where the normals point.
    void AddSmoothQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& na,
                       const Vec3& nb, const Vec3& nc, const Vec3& nd);
    // A closed side profile in the zy plane (z forward, y up; counter-clockwise seen from +x)
    // extruded across x by width, centred on x = 0; smooth makes the side walls smooth shaded.
    // Non-convex profiles are capped by ear clipping.
    void AddExtrudedProfile(const std::vector<Vec2>& profileZY, float width, bool smooth = false);
    // A profile swept along the z axis with a width per profile point, for car bodies whose
    // nose and tail narrow: widths[i] applies to profileZY[i].
    void AddLoft(const std::vector<Vec2>& profileZY, const std::vector<float>& widths, bool smooth = true);
    // A ribbon of quads along a centre line in the xz plane (roads, kerbs, markings).
    void AddRibbon(const std::vector<Vec3>& centreLine, float width, float uvPerMetre = 0.1f);
    // Appends another mesh (all its submeshes into the current one).
    void AddMesh(const Mesh& mesh);

    // The tyre as submesh 0 and the rim (of the design) as submesh 1, around the x axis,
    // centred on the origin.
    static MeshPtr Wheel(float radius, float width, RimDesign design, int segments = 28);
    static MeshPtr Box(const Vec3& size, const Color& color = Color::White());
    static MeshPtr Plane(const Vec2& size, int subdivisions = 1, const Vec2& uvTiles = Vec2(1.0f));
    static MeshPtr Quad(const Vec2& size);  // in the xy plane, facing -z (towards a default camera)

    int vertexCount() const { return static_cast<int>(mesh_.positions.size()); }
    // Returns the mesh built so far (bounds computed) and starts over.
    MeshPtr Build(bool dynamic = false);

  private:
    std::uint32_t AddVertex(const Vec3& p, const Vec3& n, const Vec2& uv);
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void AddFlatQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                     const Vec2& uvScale = Vec2(1.0f));

    Mesh mesh_;
    std::vector<std::vector<std::uint32_t>> subIndices_;
};

}  // namespace eng
