#pragma once
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

// Small builders for the game's widget trees, so every scene lays out panels, labels and
// buttons the same way and in the same colours (LOOK: dark translucent panels, amber accent).
namespace content::ui {

inline const eng::Vec4 PANEL{0.06f, 0.07f, 0.10f, 0.85f};
inline const eng::Vec4 PANEL_SOLID{0.05f, 0.06f, 0.09f, 1.0f};
inline const eng::Vec4 ACCENT{1.0f, 0.70f, 0.10f, 1.0f};
inline const eng::Vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline const eng::Vec4 DIM{0.75f, 0.78f, 0.85f, 1.0f};
inline const eng::Vec4 RED{0.92f, 0.25f, 0.22f, 1.0f};
inline const eng::Vec4 GREEN{0.30f, 0.85f, 0.40f, 1.0f};
inline const eng::Vec4 BUTTON{0.16f, 0.18f, 0.24f, 0.95f};

// A root canvas laid out against 1920 x 1080.
eng::SceneObject* MakeCanvas(eng::Engine& engine, const std::string& name, int sortOrder = 0,
                             eng::SceneObject* parent = nullptr);

// A rectangle at pos (canvas units from the anchor) with the given size; anchor (0..1) of the
// parent's rectangle, the pivot at the same point.
eng::RectTransform* Place(eng::SceneObject& object, eng::Vec2 anchor, eng::Vec2 pos, eng::Vec2 size);
eng::RectTransform* Fill(eng::SceneObject& object);

eng::SceneObject* MakePanel(eng::SceneObject& parent, const std::string& name, eng::Vec2 anchor,
                            eng::Vec2 pos, eng::Vec2 size, eng::Vec4 color = PANEL, float corner = 24.0f);
// A panel over the whole parent.
eng::SceneObject* MakeFullPanel(eng::SceneObject& parent, const std::string& name,
                                eng::Vec4 color = PANEL_SOLID);
eng::Text* MakeText(eng::SceneObject& parent, const std::string& name, const std::string& text,
                    eng::Vec2 anchor, eng::Vec2 pos, eng::Vec2 size, int fontSize = 40,
                    eng::Vec4 color = WHITE, eng::TextAnchor align = eng::TextAnchor::MiddleCenter);
// A rounded button named name with a centred label; onClick is wired when given.
eng::Button* MakeButton(eng::SceneObject& parent, const std::string& name, const std::string& label,
                        eng::Vec2 anchor, eng::Vec2 pos, eng::Vec2 size, std::function<void()> onClick = {},
                        int fontSize = 40, eng::Vec4 color = BUTTON);
// The label a MakeButton button carries.
eng::Text* ButtonLabel(eng::Button& button);

}  // namespace content::ui
