#pragma once
// Private to the renderer's .cpp files: the GL entry points and small helpers. No public engine
// header includes this file, so game code never sees the graphics API.
#include <epoxy/gl.h>

#include <array>
#include <string>

namespace eng::gl {

// Prefix of every shader: desktop GL 3.3 core. The bodies use only what GLSL ES 3.00 also has
// (explicit precision-free code, texture(), in/out, layout locations), so a port needs only a
// different prefix.
const char* ShaderPrefix();

// Compiles and links; returns 0 and logs the compiler's text on failure.
GLuint BuildProgram(const std::string& name, const std::string& vertex, const std::string& fragment);

// A new 2D texture, left bound, with one filter for minifying and magnifying and clamped edges:
// render targets and atlases are read inside their bounds, so wrapping would only bleed the far
// edge in. pixels may be null to reserve storage.
GLuint CreateClampedTexture(GLint internalFormat, GLsizei width, GLsizei height, GLenum format, GLenum type,
                            const void* pixels, GLint filter);

// The uniforms of the renderer's shaders. Their locations are looked up once, when a program
// links, so draw loops never ask the driver for a name. A uniform a program lacks stays -1,
// which the glUniform calls ignore. A new uniform goes here and into the name table in Gl.cpp.
enum class Loc : int {
    ViewProj,
    InvViewProj,
    ShadowMatrix,
    CameraPos,
    SunDir,
    SunColor,
    SkyTop,
    SkyHorizon,
    SkyGround,
    Ambient,
    Fog,
    FogColor,
    FogAmount,
    MainTex,
    ShadowMap,
    ShadowOn,
    ShadowStrength,
    ShadowTexel,
    LightCount,
    LightPos,
    LightColor,
    LightDir,
    AlphaOut,
    UseTexture,
    Premultiply,
    Depth,
    Multiply,
    Viewport,
    Image,
    Rect,
    Tint,
    Contrast,
    Gamma,
    Saturation,
    Weather,
    Count
};

class Program {
  public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();
    bool Build(const std::string& name, const std::string& vertex, const std::string& fragment);
    GLuint id() const { return id_; }
    // For uniforms outside the table, looked up at set-up time only.
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    GLint operator[](Loc uniform) const { return locations_[static_cast<std::size_t>(uniform)]; }

  private:
    GLuint id_ = 0;
    std::array<GLint, static_cast<std::size_t>(Loc::Count)> locations_{};
};

}  // namespace eng::gl
