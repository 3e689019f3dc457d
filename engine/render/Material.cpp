/*
 * Stores shader parameters by name and supplies defaults for the known shaders. A material keeps
 * its values in a PropertyBlock: choosing a shader fills in the missing entries, and the setters
 * overwrite them and call Touch. Integer ids are shorthand for names; PropertyToId hands them out
 * from a process-wide table, and the id overloads translate them back before storing. That table
 * and the material id counter can be used from several threads, while the property maps are
 * accessed without a lock.
 */
#include "engine/render/Material.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"

namespace eng {

namespace {
// An id is its name's index in names, so both containers grow together and entries are not
// removed.
struct PropertyNames {
    std::mutex lock;
    std::unordered_map<std::string, int> ids;
    std::deque<std::string> names;  // stable addresses: PropertyName hands out references
};
// Created on first use, so other static initialisers may already ask for ids.
PropertyNames& Names() {
    static PropertyNames n;
    return n;
}

struct ShaderDefaults {
    std::vector<std::pair<const char*, float>> floats;
    std::vector<std::pair<const char*, Color>> colors;
    // Whether SetShader adds an empty _MainTex entry.
    bool mainTexture = true;
};

// Returns null for an unknown shader. The table does not change once built, so the pointer stays
// valid and lookups need no lock.
const ShaderDefaults* DefaultsFor(const std::string& shader) {
    static const std::unordered_map<std::string, ShaderDefaults> table = {
        {"Standard",
         {{{"_Metallic", 0.0f}, {"_Glossiness", 0.5f}},
          {{"_Color", Color::White()}, {"_EmissionColor", Color::Black()}}}},
        {"Unlit", {{}, {{"_Color", Color::White()}}}},
        {"Particle", {{}, {{"_TintColor", Color(0.5f, 0.5f, 0.5f, 0.5f)}}}},
        {"Projector/Light", {{{"_Intensity", 1.0f}}, {{"_Color", Color::White()}}}},
        {"Projector/Multiply", {{{"_Strength", 0.6f}}, {{"_Color", Color::Black()}}}},
        {"Mobile/Light", {{{"_Intensity", 1.0f}}, {{"_Color", Color::White()}}}},
        {"Mobile/Multiply", {{{"_Strength", 0.6f}}, {{"_Color", Color::Black()}}}},
        {"Screen/Color",
         {{{"_Contrast", 1.0f}, {"_Gamma", 1.0f}, {"_Saturation", 0.0f}},
          {{"_Color", Color(0.5f, 0.5f, 0.5f, 1.0f)}},
          false}},
        {"Sky",
         {{},
          {{"_Color", Color(0.1f, 0.18f, 0.42f)},
           {"_HorizonColor", Color(0.98f, 0.62f, 0.36f)},
           {"_GroundColor", Color(0.22f, 0.2f, 0.22f)}},
          false}},
    };
    auto it = table.find(shader);
    return it == table.end() ? nullptr : &it->second;
}
}  // namespace

// PropertyBlock ---------------------------------------------------------------------------------

void PropertyBlock::SetFloat(int id, float value) {
    SetFloat(Material::PropertyName(id), value);
}
void PropertyBlock::SetColor(int id, const Color& value) {
    SetColor(Material::PropertyName(id), value);
}

float PropertyBlock::GetFloat(const std::string& name, float fallback) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
}
Color PropertyBlock::GetColor(const std::string& name, const Color& fallback) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
}
// Null means either no entry or an entry without a texture, such as _MainTex before it is set.
TexturePtr PropertyBlock::GetTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}
void PropertyBlock::Clear() {
    floats_.clear();
    colors_.clear();
    textures_.clear();
    // Counting on instead of restarting lets a holder of an older version number notice the
    // change.
    ++version_;
}

// Material ---------------------------------------------------------------------------------------

namespace {
std::uint64_t NextMaterialId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}
}  // namespace

Material::Material(std::string shader) : id_(NextMaterialId()) {
    SetShader(std::move(shader));
}

void Material::SetShader(const std::string& shader) {
    const ShaderDefaults* d = DefaultsFor(shader);
    if (!d) {
        Log::Warning("Unknown shader '" + shader + "'; drawing with Standard");
        d = DefaultsFor("Standard");
    }
    // An unknown name is still stored, although the defaults come from Standard.
    shader_ = shader;
    // Only missing names are added, so a red _Color stays red when changing from Standard to
    // Unlit, and properties of the previous shader remain.
    for (auto& [n, v] : d->floats) properties_.floats_.try_emplace(n, v);
    for (auto& [n, v] : d->colors) properties_.colors_.try_emplace(n, v);
    if (d->mainTexture) properties_.textures_.try_emplace("_MainTex", nullptr);
    Touch();
}

bool Material::HasProperty(const std::string& name) const {
    return properties_.HasFloat(name) || properties_.HasColor(name) || properties_.HasTexture(name);
}

void Material::SetFloat(const std::string& name, float value) {
    // A rejected value leaves the stored one in place and skips Touch.
    if (!std::isfinite(value)) {
        Log::Warning("Material '" + this->name + "': non-finite " + name + " ignored");
        return;
    }
    properties_.floats_[name] = value;
    Touch();
}
// A missing float reads as 0, while a missing colour reads as white.
float Material::GetFloat(const std::string& name) const {
    return properties_.GetFloat(name, 0.0f);
}

void Material::SetColor(const std::string& name, const Color& value) {
    if (!std::isfinite(value.r) || !std::isfinite(value.g) || !std::isfinite(value.b) ||
        !std::isfinite(value.a)) {
        Log::Warning("Material '" + this->name + "': non-finite " + name + " ignored");
        return;
    }
    properties_.colors_[name] = value;
    Touch();
}
Color Material::GetColor(const std::string& name) const {
    return properties_.GetColor(name, Color::White());
}

void Material::SetTexture(const std::string& name, TexturePtr texture) {
    properties_.textures_[name] = std::move(texture);
    Touch();
}
TexturePtr Material::GetTexture(const std::string& name) const {
    return properties_.GetTexture(name);
}

void Material::SetFloat(int id, float value) {
    SetFloat(PropertyName(id), value);
}
void Material::SetColor(int id, const Color& value) {
    SetColor(PropertyName(id), value);
}

void Material::SetMainTextureScale(const Vec2& s) {
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return;
    mainTextureScale_ = s;
    Touch();
}
void Material::SetMainTextureOffset(const Vec2& o) {
    if (!std::isfinite(o.x) || !std::isfinite(o.y)) return;
    mainTextureOffset_ = o;
    Touch();
}

// Values are copied, but textures are shared pointers, so both materials use the same images. The
// copy also carries the source's id, which must be replaced to keep the two distinguishable.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(*this);
    m->version_ = 1;
    m->id_ = NextMaterialId();
    return m;
}

int Material::PropertyToId(const std::string& name) {
    PropertyNames& n = Names();
    std::lock_guard guard(n.lock);
    // The proposed id is the current count, so the first name gets 0 and the second 1. For a known
    // name the proposal is ignored and the existing id returned.
    auto [it, added] = n.ids.try_emplace(name, static_cast<int>(n.names.size()));
    if (added) n.names.push_back(name);
    return it->second;
}

// The returned reference is used after the lock is released, which works because stored names are
// never changed or removed. An id outside the table gives an empty string.
const std::string& Material::PropertyName(int id) {
    PropertyNames& n = Names();
    std::lock_guard guard(n.lock);
    static const std::string empty;
    if (id < 0 || id >= static_cast<int>(n.names.size())) return empty;
    return n.names[static_cast<size_t>(id)];
}

}  // namespace eng
