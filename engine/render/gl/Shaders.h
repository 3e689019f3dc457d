#pragma once
#include <string>
// Shader sources of the renderer (bodies without the version line; see Gl.h).

namespace eng::gl::shaders {

extern const char* const SURFACE_VS;  // instanced meshes: standard, unlit
std::string StandardFs();             // lit, metallic/smoothness, shadows, lights, fog
std::string UnlitFs();
extern const char* const DEPTH_VS;  // shadow casters
extern const char* const DEPTH_FS;
extern const char* const SKY_VS;  // full-screen triangle
std::string SkyFs();
extern const char* const SPRITE_VS;  // particles, skid strips already in world space, flares
std::string SpriteFs();
extern const char* const PROJECTOR_VS;  // projector volumes painting onto the depth buffer
extern const char* const PROJECTOR_FS;
extern const char* const SCREEN_VS;  // composite to the window
extern const char* const COPY_FS;
extern const char* const COLOR_FS;  // the screen colour filter

}  // namespace eng::gl::shaders
