/*
 * Holds the GLSL source of the surface, depth, sky, sprite, projector and screen passes as string
 * constants. Shaders that need fog or the sky gradient are kept as a head and a body, and the
 * functions at the end join them around one shared block of uniforms and functions, so the drawn
 * sky and the sky reflected in surfaces use the same formula. The others are complete strings. A
 * vertex and a fragment shader meet through varyings of the same name and type, and a change on
 * one side alone stops the program from linking or feeds it wrong data. None of the strings
 * carries a #version line, so one has to go in front before compiling.
 */
#include "engine/render/gl/Shaders.h"

#include <string>

namespace eng::gl::shaders {

// Shared lighting and fog code, pasted into the fragment shaders that need it.
static const char* const SHADING_COMMON = R"(
uniform vec3 uCameraPos;
uniform vec3 uSunDir;      // direction the sunlight travels
uniform vec3 uSunColor;    // colour times intensity
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform vec3 uAmbient;
uniform vec4 uFog;         // mode (0 off, 1 linear, 2 exponential), start, end, density
uniform vec3 uFogColor;
uniform vec3 uWeather;     // wetness, snow cover, overcast; 0..1 each

vec3 SkyColor(vec3 dir) {
    float y = dir.y;
    vec3 c = y > 0.0 ? mix(uSkyHorizon, uSkyTop, pow(clamp(y, 0.0, 1.0), 0.45))
                     : mix(uSkyHorizon, uSkyGround, pow(clamp(-y, 0.0, 1.0), 0.35));
    float sun = max(dot(dir, -uSunDir), 0.0);
    // Cloud hides the disc and its glow.
    c += uSunColor * (pow(sun, 900.0) * 4.0 + pow(sun, 12.0) * 0.12) * (1.0 - uWeather.z);
    return c;
}

vec3 ApplyFog(vec3 color, float dist) {
    float f = 0.0;
    if (uFog.x > 0.5 && uFog.x < 1.5) f = clamp((dist - uFog.y) / max(uFog.z - uFog.y, 0.001), 0.0, 1.0);
    else if (uFog.x > 1.5) f = 1.0 - exp(-uFog.w * dist);
    return mix(color, uFogColor, f);
}
)";

// Places one instance of a mesh in the world. The normal uses cross products of the model's
// columns instead of an inverse transpose, so no matrix is inverted per vertex. With scale (2, 1,
// 1) the cofactors are (1, 2, 2), so normal (1, 1, 0) becomes (1, 2, 0) and leans away from the
// stretched axis, as it should. A mirrored model has a negative determinant, which turns the
// cofactor normal inwards; the sign factor turns it back. Locations 4 to 7 are the matrix columns
// in order, matching the start of draw::Instance.
const char* const SURFACE_VS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iParams;    // metallic, glossiness, receives shadows, takes the weather
layout(location = 10) in vec4 iEmission; // rgb, unused
layout(location = 11) in vec4 iUvST;     // tiling xy, offset zw
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
out vec3 vEmission;
out vec4 vShadowPos;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    // Cofactor matrix: the normal transform that also holds for non-uniform and mirrored scale.
    vec3 c0 = model[0].xyz, c1 = model[1].xyz, c2 = model[2].xyz;
    mat3 cof = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
    float det = dot(c0, cross(c1, c2));
    vNormal = normalize(cof * aNormal) * (det < 0.0 ? -1.0 : 1.0);
    vWorldPos = world.xyz;
    vUv = aUv * iUvST.xy + iUvST.zw;
    vColor = aColor * iColor;
    vParams = iParams;
    vEmission = iEmission.rgb;
    vShadowPos = uShadowMatrix * world;
    gl_Position = uViewProj * world;
}
)";

// What both surface fragment shaders receive: the outputs of SURFACE_VS, which must match.
static const char* const SURFACE_FS_INPUTS = R"(
precision highp float;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
in vec3 vEmission;
in vec4 vShadowPos;
uniform sampler2D uMainTex;
)";

// The arrays of 8 go with the loop bound of 8 in the body and with draw::MAX_LIGHTS; change all of
// them together. The shadow sampler returns the result of a depth comparison, not a depth, so its
// texture needs compare mode switched on. Its precision is written out because GLSL ES has no
// default for this sampler type.
static const char* const STANDARD_FS_HEAD = R"(
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowOn;      // 0 off, 1 hard, 2 soft
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform int uLightCount;
uniform vec4 uLightPos[8];    // xyz, range
uniform vec4 uLightColor[8];  // rgb times intensity, 1 for spot lights
uniform vec4 uLightDir[8];    // xyz, cosine of the half angle
uniform float uAlphaOut;      // 1 writes alpha (transparent), 0 writes 1
out vec4 fragColor;
)";
static const char* const STANDARD_FS_BODY = R"(
float Shadow(vec3 n) {
    if (uShadowOn < 0.5 || vParams.z < 0.5) return 1.0;
    vec3 p = vShadowPos.xyz / vShadowPos.w;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    // Slope-scaled bias against acne on surfaces turned away from the sun.
    float bias = 0.0008 + 0.002 * (1.0 - clamp(dot(n, -uSunDir), 0.0, 1.0));
    float lit;
    if (uShadowOn > 1.5) {
        // Four filtered taps: each compare already blends a 2 x 2 texel block.
        vec2 o = uShadowTexel * 0.75;
        lit = texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), p.z - bias));
        lit += texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), p.z - bias));
        lit += texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), p.z - bias));
        lit += texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), p.z - bias));
        lit *= 0.25;
    } else {
        lit = texture(uShadowMap, vec3(p.xy, p.z - bias));
    }
    // Shadows fade out towards the edge of the covered area.
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
    return mix(1.0, lit, uShadowStrength * fade);
}

float Ggx(float nh, float rough) {
    float a = rough * rough;
    float a2 = a * a;
    float d = nh * nh * (a2 - 1.0) + 1.0;
    return a2 / (3.14159 * d * d + 1e-5);
}

void main() {
    vec4 albedo = texture(uMainTex, vUv) * vColor;
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPos - vWorldPos);
    float metallic = clamp(vParams.x, 0.0, 1.0);
    float gloss = clamp(vParams.y, 0.0, 1.0);
    // Weather on what faces the sky: standing water darkens a surface and gives it a mirror
    // sheen, snow whitens and dulls it; vParams.w is how much the material takes it (car paint
    // and glass shed it).
    float up = clamp((n.y - 0.55) / 0.35, 0.0, 1.0) * clamp(vParams.w, 0.0, 1.0);
    float snow = uWeather.y * up;
    float wet = uWeather.x * up * (1.0 - snow);
    albedo.rgb *= 1.0 - 0.45 * wet;
    gloss = mix(gloss, 0.92, wet);
    albedo.rgb = mix(albedo.rgb, vec3(0.70, 0.73, 0.80), snow);
    gloss = mix(gloss, 0.12, snow);
    metallic *= 1.0 - snow;
    float rough = max(1.0 - gloss, 0.04);
    vec3 f0 = mix(vec3(0.04), albedo.rgb, metallic);
    vec3 diffuse = albedo.rgb * (1.0 - metallic);
    float nv = max(dot(n, v), 1e-3);

    vec3 color = vec3(0.0);
    // Sun.
    vec3 l = -uSunDir;
    float nl = max(dot(n, l), 0.0);
    if (nl > 0.0) {
        vec3 h = normalize(l + v);
        float nh = max(dot(n, h), 0.0);
        vec3 f = f0 + (1.0 - f0) * pow(1.0 - max(dot(h, v), 0.0), 5.0);
        vec3 specular = f * Ggx(nh, rough) * 0.25 / max(nl * nv, 0.05) * nl;
        color += (diffuse * nl + specular) * uSunColor * Shadow(n);
    }
    // Head lights, lamps.
    for (int i = 0; i < 8; ++i) {
        if (i >= uLightCount) break;
        vec3 d = uLightPos[i].xyz - vWorldPos;
        float dist = length(d);
        float range = uLightPos[i].w;
        if (dist >= range) continue;
        vec3 ld = d / max(dist, 1e-4);
        float att = 1.0 - dist / range;
        att *= att;
        if (uLightColor[i].w > 0.5) {
            float cd = dot(-ld, uLightDir[i].xyz);
            float cosOuter = uLightDir[i].w;
            att *= clamp((cd - cosOuter) / max((1.0 - cosOuter) * 0.35, 1e-3), 0.0, 1.0);
        }
        float nli = max(dot(n, ld), 0.0);
        vec3 h = normalize(ld + v);
        float specular = Ggx(max(dot(n, h), 0.0), rough) * 0.25;
        color += (diffuse * nli + f0 * specular * nli) * uLightColor[i].rgb * att;
    }
    // Sky light: a hemisphere for the diffuse part, the sky gradient as the reflection.
    // Generous sky light: shaded sides stay readable, as in a toy town at dusk.
    vec3 hemi = mix(uSkyGround, uSkyTop, n.y * 0.5 + 0.5) * 0.9 + uSkyHorizon * 0.3;
    color += diffuse * hemi * uAmbient;
    vec3 r = reflect(-v, n);
    vec3 env = SkyColor(r);
    vec3 fr = f0 + (max(vec3(gloss), f0) - f0) * pow(1.0 - nv, 5.0);
    color += env * fr * (0.25 + 0.75 * gloss * gloss) * uAmbient;
    // Standing water mirrors the sky, most at grazing angles: the road ahead shines.
    color += env * wet * (0.04 + 0.96 * pow(1.0 - nv, 5.0)) * 0.9;
    color += vEmission;
    color = ApplyFog(color, length(uCameraPos - vWorldPos));
    fragColor = vec4(color, uAlphaOut > 0.5 ? albedo.a : 1.0);
}
)";

// Holds only what the unlit body adds. The camera position and fog uniforms come from
// SHADING_COMMON, and declaring them here again would clash with it.
static const char* const UNLIT_FS_HEAD = R"(
uniform float uAlphaOut;
uniform float uFogAmount;  // 0 for additive glows, which must not turn fog-coloured
out vec4 fragColor;
)";
// Fog changes the colour but not the alpha, so a distant transparent surface keeps its coverage.
// Colours are not clamped, which lets values above 1 reach a target that can store them.
static const char* const UNLIT_FS_BODY = R"(
void main() {
    vec4 c = texture(uMainTex, vUv) * vColor;
    vec3 fogged = ApplyFog(c.rgb, length(uCameraPos - vWorldPos));
    c.rgb = mix(c.rgb, fogged, uFogAmount);
    fragColor = vec4(c.rgb, uAlphaOut > 0.5 ? c.a : 1.0);
}
)";

// Uses the same locations for position and model columns as SURFACE_VS, so the same vertex arrays
// and instance data can feed both. The matrices are multiplied in a different order than there, so
// depths may differ in the last bits; don't rely on an equal depth test between the two.
const char* const DEPTH_VS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uViewProj;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uViewProj * model * vec4(aPos, 1.0);
}
)";

// The depth value comes from the rasteriser, and the colour is a constant. No texture is read, so
// see-through texels count as solid here.
const char* const DEPTH_FS = R"(
precision highp float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Makes one triangle that covers the screen from the vertex number alone; draw three vertices with
// no attributes. Numbers 0, 1, 2 give (-1, -1), (3, -1), (-1, 3), and clipping leaves the full
// square. Depth lands exactly on the far plane, so against a buffer cleared to 1 the depth test
// must accept equal values.
const char* const SKY_VS = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// uInvViewProj has to be the inverse for the camera being drawn, since it alone decides which way
// a pixel looks.
static const char* const SKY_FS_HEAD = R"(
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
out vec4 fragColor;
)";
// Takes the pixel back to the near and far planes and uses the difference as the view direction,
// so the camera's position cancels out. The fog share is 0.85 at and below the horizon, 0.34 at
// dir.y = 0.1 and zero from about 0.17 upwards. The sky has no distance, so ApplyFog cannot be
// used for it.
static const char* const SKY_FS_BODY = R"(
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = SkyColor(dir);
    // The fog colour takes over near and below the horizon, so the world's edge disappears.
    if (uFog.x > 0.5) c = mix(c, uFogColor, clamp(1.0 - dir.y * 6.0, 0.0, 1.0) * 0.85);
    fragColor = vec4(c, 1.0);
}
)";

// Sprite corners arrive already in world space, so there is no model matrix. The position is
// passed on because the fragment shader needs it for the fog distance.
const char* const SPRITE_VS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorldPos;
void main() {
    vUv = aUv;
    vColor = aColor;
    vWorldPos = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

static const char* const SPRITE_FS_HEAD = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorldPos;
uniform sampler2D uMainTex;
uniform float uUseTexture;  // 0: a soft round dot made here, 1: the texture, 2: a flat strip
uniform float uFogAmount;
uniform float uPremultiply; // additive sprites fade by scaling their colour
out vec4 fragColor;
)";
// A strip is fully opaque from uv.x = 0.175 to 0.825 and fades to nothing at both sides. The round
// dot has half its alpha at half its radius and none in the corners of the quad, where d is above
// 1. Premultiplying comes after the fog, so the fogged colour fades with the alpha too; doing it
// first would leave fog colour where the sprite is clear.
static const char* const SPRITE_FS_BODY = R"(
void main() {
    vec4 c = vColor;
    if (uUseTexture > 1.5) {
        // Skid strips: soft edges across the strip.
        float e = 1.0 - abs(vUv.x * 2.0 - 1.0);
        c.a *= smoothstep(0.0, 0.35, e);
    } else if (uUseTexture > 0.5) {
        c *= texture(uMainTex, vUv);
    } else {
        float d = length(vUv * 2.0 - 1.0);
        c.a *= clamp(1.0 - d, 0.0, 1.0) * clamp(1.0 - d, 0.0, 1.0) * (3.0 - 2.0 * clamp(1.0 - d, 0.0, 1.0));
    }
    vec3 fogged = ApplyFog(c.rgb, length(uCameraPos - vWorldPos));
    c.rgb = mix(c.rgb, fogged, uFogAmount);
    if (uPremultiply > 0.5) c.rgb *= c.a;
    fragColor = c;
}
)";

// Draws the volume a projector covers. The cube's corners are the corners of the projector's clip
// space, and the inverse matrix carries them into the world; the division by w is needed for
// perspective projectors. Attributes 4 to 12 follow the field order of draw::ProjectorInstance.
// The matrix and colour are the same for the whole instance, so they are passed flat, and the
// fragment shader must declare them flat as well.
const char* const PROJECTOR_VS = R"(
layout(location = 0) in vec3 aPos;      // unit cube corner, -1..1
layout(location = 4) in vec4 iInv0;     // inverse of the projector's view-projection
layout(location = 5) in vec4 iInv1;
layout(location = 6) in vec4 iInv2;
layout(location = 7) in vec4 iInv3;
layout(location = 8) in vec4 iProj0;    // the projector's view-projection
layout(location = 9) in vec4 iProj1;
layout(location = 10) in vec4 iProj2;
layout(location = 11) in vec4 iProj3;
layout(location = 12) in vec4 iColor;   // rgb, strength
uniform mat4 uViewProj;
flat out mat4 vProj;
flat out vec4 vColor;
void main() {
    mat4 inv = mat4(iInv0, iInv1, iInv2, iInv3);
    vec4 w = inv * vec4(aPos, 1.0);
    vProj = mat4(iProj0, iProj1, iProj2, iProj3);
    vColor = iColor;
    gl_Position = uViewProj * vec4(w.xyz / w.w, 1.0);
}
)";

// Rebuilds the world point behind the pixel from the depth texture and projects it into the
// projector. The uv runs from 0 to 1 over the camera's viewport, so uDepth must hold that
// viewport's depth over its full extent. Depth 1 means nothing was drawn there. The far fade
// starts at q.z = 0.75 and leaves 0.4 at 0.9. Blending must match uMultiply: at zero strength the
// output is white for multiplying and black for adding, both of which leave the target unchanged.
const char* const PROJECTOR_FS = R"(
precision highp float;
flat in mat4 vProj;
flat in vec4 vColor;
uniform sampler2D uDepth;
uniform sampler2D uMainTex;
uniform float uUseTexture;
uniform float uMultiply;    // 1 darkens (blob shadow), 0 adds light (underglow)
uniform mat4 uInvViewProj;
uniform vec4 uViewport;     // x, y, width, height of the camera's viewport in target pixels
out vec4 fragColor;
void main() {
    vec2 uv = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
    float depth = texture(uDepth, uv).r;
    if (depth >= 1.0) discard;
    vec4 ndc = vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 world = uInvViewProj * ndc;
    world /= world.w;
    vec4 p = vProj * world;
    vec3 q = p.xyz / p.w;
    if (p.w <= 0.0 || any(greaterThan(abs(q), vec3(1.0)))) discard;
    vec2 st = q.xy * 0.5 + 0.5;
    float a;
    vec3 rgb = vColor.rgb;
    if (uUseTexture > 0.5) {
        vec4 t = texture(uMainTex, st);
        a = t.a;
        rgb *= t.rgb;
    } else {
        float d = length(q.xy);
        a = clamp(1.0 - d, 0.0, 1.0);
        a = a * a * (3.0 - 2.0 * a);
    }
    // Fade towards the far end of the projection.
    a *= clamp((1.0 - q.z) * 4.0, 0.0, 1.0);
    a *= vColor.a;
    if (uMultiply > 0.5) fragColor = vec4(mix(vec3(1.0), rgb, a), 1.0);
    else fragColor = vec4(rgb * a, 1.0);
}
)";

// One oversized triangle again, with p running from 0 to 2 and the visible part from 0 to 1. A
// uRect of (0.5, 0, 0.5, 1) therefore shows the right half of the image: u is 0.5 at the left edge
// and 1.0 at the right edge, and the 1.5 at the far vertex is clipped away.
const char* const SCREEN_VS = R"(
out vec2 vUv;
uniform vec4 uRect;  // source rectangle in texture coordinates: x, y, width, height
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = uRect.xy + p * uRect.zw;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Writes alpha 1 whatever the source holds, so alpha left over in the image does not reach the
// destination.
const char* const COPY_FS = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uImage;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uImage, vUv).rgb, 1.0); }
)";

// The neutral settings are tint 0.5, contrast 1, saturation 0 and gamma 1. The order matters, as
// each step works on the result of the one before. Contrast turns around 0.5: at 1.5, a value of
// 0.8 becomes 0.95 and 0.1 becomes -0.1. Negative values are cut before pow, which is undefined
// for them. Saturation -1 gives grey, and gamma 2 lifts 0.25 to 0.5.
const char* const COLOR_FS = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uImage;
uniform vec3 uTint;
uniform float uContrast;
uniform float uGamma;
uniform float uSaturation;
out vec4 fragColor;
void main() {
    vec3 c = texture(uImage, vUv).rgb;
    c *= 0.5 + uTint;
    c = (c - 0.5) * uContrast + 0.5;
    float luma = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(vec3(luma), c, 1.0 + uSaturation);
    c = pow(max(c, vec3(0.0)), vec3(1.0 / max(uGamma, 0.01)));
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// The inputs go first because they set the default float precision, which GLSL ES requires before
// any float is declared in a fragment shader. The shared block must come before the body, which
// calls its functions. The first piece is wrapped in std::string because two plain char pointers
// cannot be added.
std::string StandardFs() {
    return std::string(SURFACE_FS_INPUTS) + STANDARD_FS_HEAD + SHADING_COMMON + STANDARD_FS_BODY;
}
// Of the shared block only the fog and the camera position are used here. The compiler may drop
// the remaining uniforms; their location is then -1, and OpenGL ignores values set there.
std::string UnlitFs() {
    return std::string(SURFACE_FS_INPUTS) + UNLIT_FS_HEAD + SHADING_COMMON + UNLIT_FS_BODY;
}
// The sky has its own head instead of the surface inputs, since SKY_VS hands over nothing but
// vNdc.
std::string SkyFs() {
    return std::string(SKY_FS_HEAD) + SHADING_COMMON + SKY_FS_BODY;
}
// Relies on SPRITE_FS_HEAD for the precision line, so the head has to stay in front of the shared
// block.
std::string SpriteFs() {
    return std::string(SPRITE_FS_HEAD) + SHADING_COMMON + SPRITE_FS_BODY;
}

}  // namespace eng::gl::shaders
