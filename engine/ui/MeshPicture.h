#pragma once
#include "engine/core/Ref.h"
#include "engine/render/MeshSnapshot.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace eng {

class SceneObject;
class Transform;

// A small picture of a 3D object drawn into its rectangle (tinted by color, kept in its own
// proportions and centred): item tiles that show what they sell. The picture is taken once
// per object and kept; taking it again for the same object costs nothing, so callers may ask
// every frame. It is not a raycast target unless asked to be.
class MeshPicture : public Graphic {
  public:
    MeshPicture() { raycastTarget = false; }

    TexturePtr texture;  // rows bottom to top; nothing is drawn without one
    SnapshotView view;   // how the next picture is taken

    // Takes the picture of source's meshes (placed in frame's space, see SnapshotPartsOf)
    // unless the current one already shows source. Returns whether a new one was taken.
    bool Show(SceneObject& source, const Transform* frame = nullptr);
    // Drops the picture, so the next Show takes a fresh one.
    void Clear();
    // The object the picture shows (empty once it is destroyed).
    SceneObject* shown() const { return shown_.Get(); }

  private:
    Ref<SceneObject> shown_;
};

}  // namespace eng
