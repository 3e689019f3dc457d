/*
 * Takes and keeps a snapshot of one object at a time.
 */
#include "engine/ui/MeshPicture.h"

#include "engine/core/SceneObject.h"

namespace eng {

bool MeshPicture::Show(SceneObject& source, const Transform* frame) {
    // A different frame or view alone does not retake the picture; call Clear first.
    if (shown_.Get() == &source && texture) return false;
    texture = TakeSnapshot(SnapshotPartsOf(source, frame), view);
    shown_ = &source;
    return true;
}

void MeshPicture::Clear() {
    texture.reset();
    shown_ = nullptr;
}

}  // namespace eng
