/*
 * Compiles and links GLSL sources into GL programs, caches their uniform locations and creates
 * clamped textures. Program::Build hands its sources to BuildProgram, which sends both stages
 * through Compile and then links them; a failure at either step is logged and travels back up as
 * 0. Every call here works on the current GL context.
 */
#include "engine/render/gl/Gl.h"

#include <iterator>
#include <vector>

#include "engine/core/Log.h"

namespace eng::gl {

const char* ShaderPrefix() {
    return "#version 330 core\n";
}

namespace {
GLuint Compile(const std::string& name, GLenum type, const std::string& body) {
    std::string src = std::string(ShaderPrefix()) + body;
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The reported length counts the closing zero and is 0 when there is no log. With a length
        // of 0 the buffer still holds one zero byte, so text.data() reads as an empty string.
        std::vector<char> text(static_cast<size_t>(std::max(len, 1)));
        glGetShaderInfoLog(s, len, nullptr, text.data());
        Log::Error("Shader '" + name + "' (" + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                   ") failed: " + text.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GLuint BuildProgram(const std::string& name, const std::string& vertex, const std::string& fragment) {
    // Both stages are compiled before either result is checked, so one attempt logs the errors of
    // both.
    GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here and goes when the program does, so no
    // shader handle needs tracking past this point, whether or not the link succeeded.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> text(static_cast<size_t>(std::max(len, 1)));
        glGetProgramInfoLog(p, len, nullptr, text.data());
        Log::Error("Shader '" + name + "' failed to link: " + text.data());
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

GLuint CreateClampedTexture(GLint internalFormat, GLsizei width, GLsizei height, GLenum format, GLenum type,
                            const void* pixels, GLint filter) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Only level 0 is filled, so the filter has to be one without mipmaps, such as GL_LINEAR or
    // GL_NEAREST.
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

namespace {
// In the order of Loc.
constexpr const char* UNIFORM_NAMES[] = {
    "uViewProj",   "uInvViewProj",    "uShadowMatrix", "uCameraPos",  "uSunDir",
    "uSunColor",   "uSkyTop",         "uSkyHorizon",   "uSkyGround",  "uAmbient",
    "uFog",        "uFogColor",       "uFogAmount",    "uMainTex",    "uShadowMap",
    "uShadowOn",   "uShadowStrength", "uShadowTexel",  "uLightCount", "uLightPos",
    "uLightColor", "uLightDir",       "uAlphaOut",     "uUseTexture", "uPremultiply",
    "uDepth",      "uMultiply",       "uViewport",     "uImage",      "uRect",
    "uTint",       "uContrast",       "uGamma",        "uSaturation", "uWeather",
};
// Catches a name added on one side only. Two swapped names still pass, so the order has to be
// checked by hand.
static_assert(std::size(UNIFORM_NAMES) == static_cast<std::size_t>(Loc::Count));
}  // namespace

bool Program::Build(const std::string& name, const std::string& vertex, const std::string& fragment) {
    // The old program goes first, so a failed rebuild leaves id 0 and every location at -1 instead
    // of the previous program.
    if (id_) glDeleteProgram(id_);
    id_ = BuildProgram(name, vertex, fragment);
    for (std::size_t i = 0; i < locations_.size(); ++i)
        locations_[i] = id_ ? glGetUniformLocation(id_, UNIFORM_NAMES[i]) : -1;
    return id_ != 0;
}

}  // namespace eng::gl
