#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace eng {

// The scene's skid-mark builder: tyre marks laid as chained quad strips on the ground. A fixed
// ring of sections is reused, so the oldest marks vanish when it wraps; every mark also fades
// out after fadeDelay seconds.
class SkidMarks : public Component {
  public:
    int maxMarks = 2048;                     // sections kept; set before the first mark
    float markWidth = 0.28f;                 // metres across the strip
    float groundOffset = 0.02f;              // metres above the ground point, against z-fighting
    float fadeDelay = 30.0f;                 // seconds until a section starts to fade
    float fadeDuration = 10.0f;              // seconds from starting to fade to gone
    Color color{0.06f, 0.06f, 0.06f, 1.0f};  // alpha is scaled by each section's intensity
    // Multiplies the intensity callers pass before it is held to 0..1, for callers whose
    // intensities run on a smaller scale (a slip of 0.4 laid as 0.016).
    float intensityScale = 1.0f;
    MaterialPtr material;  // transparent; a default dark one when empty

    // Lays a section at the world point with the ground normal and an intensity (0..1, higher
    // is darker) and returns its index. lastIndex chains it to the previous section of the same
    // trail; -1 starts a new trail. Non-finite input is refused and returns -1.
    int AddSkidMark(const Vec3& position, const Vec3& normal, float intensity, int lastIndex);
    // Removes every mark.
    void Clear();

    int sectionCount() const { return count_; }
    // The strip mesh: one quad per visible link, world space, rebuilt lazily when marks were
    // added or faded. Alpha is the square root of the intensity times the fade.
    const MeshPtr& mesh();
    // Seconds of game time the builder has run (the clock for fading).
    double clock() const { return clock_; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

  private:
    struct Section {
        Vec3 position{0.0f};
        Vec3 normal{0.0f, 1.0f, 0.0f};
        Vec3 left{0.0f}, right{0.0f};
        float intensity = 0.0f;
        int lastIndex = -1;
        std::uint64_t serial = 0;      // 0: slot never used
        std::uint64_t lastSerial = 0;  // serial of the previous section when it was linked
        double time = 0.0;
        bool hasQuad = false;
    };
    void EnsureCapacity();
    float Alpha(const Section& s) const;
    void AppendQuad(const Section& s);

    std::vector<Section> sections_;
    int next_ = 0;
    int count_ = 0;
    double clock_ = 0.0;
    double lastFadeRebuild_ = 0.0;
    std::uint64_t nextSerial_ = 1;
    bool dirty_ = true;
    MeshPtr mesh_;
};

}  // namespace eng
