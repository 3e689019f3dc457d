#pragma once
#include <string>

#include "engine/ui/Graphic.h"

namespace eng {

enum class FillMethod { Horizontal, Vertical, Radial360 };

// A filled shape. The art is procedural: shape names an icon or shape the drawing step knows
// ("" is a plain rectangle); cornerRadius rounds the rectangle. fillAmount shows a part of the
// image (gauges, the loading bar); the hit test always uses the whole rectangle.
class Image : public Graphic {
  public:
    float fillAmount = 1.0f;  // 0..1
    FillMethod fillMethod = FillMethod::Horizontal;
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;  // Radial360 only
    std::string shape;
    float cornerRadius = 0.0f;  // canvas units

    // fillAmount held to 0..1; a non-finite amount reads 0 (logged once).
    float fill() const;

  private:
    mutable bool warned_ = false;
};

// A background rectangle that groups widgets; just an image.
class Panel : public Image {};

}  // namespace eng
