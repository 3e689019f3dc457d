#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Texture.h"

namespace eng {

// How a material is blended into the frame.
enum class RenderMode {
    Opaque,       // depth-written, drawn first, sorted front to back
    Transparent,  // alpha blended, drawn after opaque, sorted back to front
    Additive,     // light, glow, flames: added to the frame, no depth write
    Multiply,     // blob shadows: darkens what is below
};

// Named float, colour and texture values. Materials hold one set; a renderer may hold another
// that overrides its materials' values for that renderer only (a glow that fades per car
// without copying the material).
class PropertyBlock {
  public:
    void SetFloat(const std::string& name, float value) { floats_[name] = value; }
    void SetColor(const std::string& name, const Color& value) { colors_[name] = value; }
    void SetTexture(const std::string& name, TexturePtr value) { textures_[name] = std::move(value); }
    void SetFloat(int id, float value);
    void SetColor(int id, const Color& value);

    bool HasFloat(const std::string& name) const { return floats_.count(name) != 0; }
    bool HasColor(const std::string& name) const { return colors_.count(name) != 0; }
    bool HasTexture(const std::string& name) const { return textures_.count(name) != 0; }
    float GetFloat(const std::string& name, float fallback = 0.0f) const;
    Color GetColor(const std::string& name, const Color& fallback = Color::White()) const;
    TexturePtr GetTexture(const std::string& name) const;
    bool empty() const { return floats_.empty() && colors_.empty() && textures_.empty(); }
    void Clear();

    const std::map<std::string, float>& floats() const { return floats_; }
    const std::map<std::string, Color>& colors() const { return colors_; }
    const std::map<std::string, TexturePtr>& textures() const { return textures_; }
    // Bumped on every write; the renderer re-reads values only when it changes.
    unsigned version() const { return version_; }

  private:
    friend class Material;
    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
    std::map<std::string, TexturePtr> textures_;
    unsigned version_ = 1;
};

// A shader by name plus its property values. Shaders the renderer knows:
//   "Standard"            lit, metallic/smoothness: _Color, _Metallic (0..1), _Glossiness (0..1),
//                         _EmissionColor, main texture
// Every shader also reads an optional _Intensity that scales its light output (emission, or
// the colour of unlit, particle and projector-light materials).
//   "Unlit"               _Color, main texture
//   "Particle"            _TintColor, main texture (blend from render mode)
//   "Projector/Light"     added onto surfaces below (underglow): _Color, _Intensity
//   "Projector/Multiply"  darkens surfaces below (blob shadow): _Color, _Strength
//   "Mobile/Light", "Mobile/Multiply"  cheaper variants of the two projector shaders
//   "Screen/Color"        the full-screen colour filter: _Color (tint; 0.5 grey leaves colours
//                         as they are, 0 halves them, 1 adds half), _Contrast (1 unchanged),
//                         _Gamma (1 unchanged), _Saturation (extra saturation, 0 unchanged,
//                         -1 grey)
//   "Sky"                 gradient: _Color (top), _HorizonColor, _GroundColor
// A new material gets its shader's properties with their defaults, so HasProperty tells which
// properties the shader declares; setting an undeclared name adds it.
class Material {
  public:
    explicit Material(std::string shader = "Standard");

    std::string name;
    RenderMode renderMode = RenderMode::Opaque;
    bool doubleSided = false;
    // Draw order among transparent materials; higher draws later.
    int renderQueue = 0;

    const std::string& shader() const { return shader_; }
    // Keeps existing values and adds the new shader's missing defaults.
    void SetShader(const std::string& shader);

    bool HasProperty(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetColor(const std::string& name, const Color& value);
    Color GetColor(const std::string& name) const;
    void SetTexture(const std::string& name, TexturePtr texture);
    TexturePtr GetTexture(const std::string& name) const;
    void SetFloat(int id, float value);
    void SetColor(int id, const Color& value);

    // "_Color".
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }

    // "_MainTex" with its tiling and offset (uv' = uv * scale + offset).
    TexturePtr mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(TexturePtr texture) { SetTexture("_MainTex", std::move(texture)); }
    Vec2 mainTextureScale() const { return mainTextureScale_; }
    Vec2 mainTextureOffset() const { return mainTextureOffset_; }
    void SetMainTextureScale(const Vec2& s);
    void SetMainTextureOffset(const Vec2& o);

    const PropertyBlock& properties() const { return properties_; }
    unsigned version() const { return version_ + properties_.version(); }

    std::shared_ptr<Material> Clone() const;
    // Process-unique identity (copies get their own), for the renderer's caches.
    std::uint64_t id() const { return id_; }

    // A stable integer for a property name, for code that looks a name up once.
    static int PropertyToId(const std::string& name);
    static const std::string& PropertyName(int id);

  private:
    void Touch() { ++version_; }
    std::string shader_;
    PropertyBlock properties_;
    Vec2 mainTextureScale_{1.0f};
    Vec2 mainTextureOffset_{0.0f};
    unsigned version_ = 1;
    std::uint64_t id_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace eng
