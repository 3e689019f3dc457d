/*
 * Draws the 2D layer with Dear ImGui and an OpenGL backend of its own. Each frame passes screen
 * size, time and input to ImGui, records the canvases into the background draw list, runs the
 * engine's GUI hooks, and turns the finished draw lists into GL calls on the window's framebuffer.
 * Pictures are uploaded while the canvases are being recorded, and the draw commands carry their
 * GL names until rendering. Construction, drawing and Shutdown all need the OpenGL context to be
 * current.
 */
#include "engine/render/GuiOverlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/OverlayGui.h"
#include "engine/render/gl/Gl.h"
#include "engine/render/gl/OverlayState.h"
#include "engine/render/gl/UiDrawing.h"

namespace eng {

namespace {

// Absolute system paths; without the regular file, Init falls back to ImGui's built-in font.
const char* const FONT_REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Pixel sizes baked into the atlas; anything else is scaled from the next size up.
constexpr float FONT_SIZES[] = {14.0f, 16.0f, 18.0f, 20.0f, 24.0f, 28.0f, 34.0f, 40.0f, 56.0f, 80.0f};
// Pick returns the first size that is large enough, so both size lists must stay in ascending
// order. Bold text at 24 pixels uses the 30 pixel face.
constexpr float BOLD_SIZES[] = {20.0f, 30.0f, 40.0f, 56.0f};

// Latin-1, Latin Extended-A (Turkish ğ ş ı İ and the rest), punctuation, arrows and shapes.
const ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2013, 0x2044, 0x20AC, 0x20AC,
                                0x20BA, 0x20BA, 0x2190, 0x21FF, 0x25A0, 0x25FF, 0};

// The attribute locations here must match the glVertexAttribPointer calls in Init.
const char* const IMGUI_VS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// The atlas holds coverage only (one channel); shapes use its solid white texel. Pictures
// (uRgba 1) are colour images tinted by the vertex colour.
const char* const IMGUI_FS = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uRgba;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    fragColor = uRgba > 0.5 ? vColor * t : vec4(vColor.rgb, vColor.a * t.r);
}
)";

}  // namespace

// Owns the ImGui context and the overlay's GL objects. GL names start at 0, so the destructor can
// also clean up after an Init that stopped part way.
struct GuiOverlay::Impl {
    explicit Impl(Engine& e) : engine(e) {}
    ~Impl();
    Engine& engine;
    ImGuiContext* context = nullptr;
    gl::Program program;
    GLuint vao = 0, vbo = 0, ebo = 0, fontTex = 0;
    gl::UiFonts fonts;
    gl::OverlayState state;
    int drawableW = 1, drawableH = 1;
    int drawCalls = 0;
    bool ok = false;
    bool hovered = false;

    // Pictures drawn by widgets, uploaded on first use and again when they change; freed once
    // nothing holds the texture.
    struct Picture {
        GLuint id = 0;
        // The texture's version at upload time; a different one makes PictureTexture upload again.
        unsigned version = 0;
        // Weak, so the cache does not keep a picture alive; its expiry tells SweepPictures to free
        // the GL copy.
        std::weak_ptr<Texture> owner;
    };
    std::unordered_map<std::uint64_t, Picture> pictures;

    bool Init();
    void FeedInput();
    ImTextureID PictureTexture(const TexturePtr& texture);
    void SweepPictures();
    void RenderDrawData(ImDrawData* data);
};

GuiOverlay::Impl::~Impl() {
    if (vao) glDeleteVertexArrays(1, &vao);
    GLuint bufs[] = {vbo, ebo};
    // OpenGL ignores the name 0 in deletes, so buffers that were never created need no check.
    glDeleteBuffers(2, bufs);
    if (fontTex) glDeleteTextures(1, &fontTex);
    for (auto& [key, p] : pictures) glDeleteTextures(1, &p.id);
    if (context) ImGui::DestroyContext(context);
}

// Picks the smallest baked face that reaches the requested size, with half a pixel of tolerance,
// because shrinking glyphs looks better than enlarging them. A request for 20.4 accepts the 20
// pixel face, while 21 moves up to 24. Bold requests use the regular list when no bold face was
// loaded.
ImFont* gl::UiFonts::Pick(float pixels, bool wantBold) const {
    const std::vector<ImFont*>& list = (wantBold && !bold.empty()) ? bold : regular;
    if (list.empty()) return ImGui::GetFont();
    for (ImFont* f : list) {
        if (f->FontSize >= pixels - 0.5f) return f;
    }
    return list.back();
}

// The order matters: the context must be current before other ImGui calls, and the fonts must be
// added before the atlas is baked. Returns false only when the shader fails to build.
bool GuiOverlay::Impl::Init() {
    IMGUI_CHECKVERSION();
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendRendererName = "sideslip-gl3";
    // Tells ImGui that the renderer honours each command's VtxOffset, so one list may exceed
    // 65,536 vertices with 16-bit indices. RenderDrawData must therefore keep passing that offset
    // to the draw call.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 6.0f;
    style.FrameRounding = 4.0f;

    ImFontAtlas& atlas = *io.Fonts;
    bool haveFont = std::filesystem::exists(FONT_REGULAR);
    if (haveFont) {
        for (float size : FONT_SIZES) {
            ImFontConfig cfg;
            cfg.OversampleH = 2;
            cfg.OversampleV = 1;
            fonts.regular.push_back(atlas.AddFontFromFileTTF(FONT_REGULAR, size, &cfg, GLYPH_RANGES));
        }
        if (std::filesystem::exists(FONT_BOLD)) {
            for (float size : BOLD_SIZES) {
                ImFontConfig cfg;
                cfg.OversampleH = 2;
                cfg.OversampleV = 1;
                fonts.bold.push_back(atlas.AddFontFromFileTTF(FONT_BOLD, size, &cfg, GLYPH_RANGES));
            }
        }
        // A face that failed to load leaves a null entry; removing it lets Pick dereference the
        // entries without checks.
        std::erase(fonts.regular, nullptr);
        std::erase(fonts.bold, nullptr);
        // Overlays use the small size by default.
        if (!fonts.regular.empty()) io.FontDefault = fonts.regular.front();
    }
    // Reached when the file is missing or none of its sizes loaded, so the regular list has an
    // entry from here on.
    if (fonts.regular.empty()) {
        Log::Warning(std::string("GuiOverlay: ") + FONT_REGULAR +
                     " not found (package fonts-dejavu-core); Turkish letters will not show");
        fonts.regular.push_back(atlas.AddFontDefault());
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.TexDesiredWidth = 2048;
    // This call bakes the atlas, so every font must have been added by now.
    atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
    // Rows of single-byte texels are tightly packed, so OpenGL must not assume padding between
    // them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    fontTex = gl::CreateClampedTexture(GL_R8, w, h, GL_RED, GL_UNSIGNED_BYTE, pixels, GL_LINEAR);
    // The pointer-sized id holds the GL name itself, not an address; RenderDrawData casts it back.
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(fontTex)));
    // Frees the CPU copy, which leaves pixels dangling.
    atlas.ClearTexData();

    if (!program.Build("Overlay", IMGUI_VS, IMGUI_FS)) return false;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The vertex array records this binding, so it must be made while vao is bound. The array
    // buffer is captured by each attribute pointer call below instead.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // Colour bytes are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
    // The context points to state and state points to fonts, so Impl must not move; its heap
    // allocation keeps the addresses fixed.
    state.fonts = &fonts;
    // The overlay calls find their state through the context, so nothing of it is global.
    io.UserData = &state;
    return true;
}

// Must run before NewFrame, which reads these values.
void GuiOverlay::Impl::FeedInput() {
    ImGuiIO& io = ImGui::GetIO();
    const Screen& s = engine.screen;
    // The minimum of 1 keeps the scale divisions below from dividing by zero. A 1280 unit screen
    // on a 2560 pixel drawable gives a scale of 2.
    io.DisplaySize =
        ImVec2(static_cast<float>(std::max(s.width, 1)), static_cast<float>(std::max(s.height, 1)));
    io.DisplayFramebufferScale = ImVec2(static_cast<float>(drawableW) / io.DisplaySize.x,
                                        static_cast<float>(drawableH) / io.DisplaySize.y);
    float dt = engine.time.unscaledFrameTime;
    // ImGui asserts on a step that is not positive, so a paused or first frame counts as a
    // sixtieth of a second.
    io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
    Input* in = engine.FindModule<Input>();
    if (!in) return;
    // The overlay reads the same per-frame state as the game; the first finger stands in for
    // the mouse where there is no mouse.
    Vec2 p = in->mousePosition();
    bool down[3] = {in->GetMouseButton(0), in->GetMouseButton(1), in->GetMouseButton(2)};
    if (!down[0] && in->touchCount() > 0) {
        const Touch& t = in->GetTouch(0);
        p = t.position;
        // A finished touch still supplies its position with the button up, so the release lands
        // where the finger left.
        down[0] = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    }
    // Input counts y upwards from the bottom and ImGui downwards from the top: at height 720, y 0
    // becomes 719.
    io.MousePos = ImVec2(p.x, io.DisplaySize.y - 1.0f - p.y);
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = down[b];
    io.MouseWheel = in->GetAxis("Mouse ScrollWheel") * 10.0f;
}

// Returns the picture's GL name as an ImGui id, or null for a missing or zero-sized texture.
ImTextureID GuiOverlay::Impl::PictureTexture(const TexturePtr& texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return nullptr;
    Picture& p = pictures[texture->id()];
    if (!p.id || p.version != texture->version()) {
        if (p.id) glDeleteTextures(1, &p.id);
        // Init left the alignment at 1; RGBA rows are multiples of four bytes, so 4 also fits.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        p.id = gl::CreateClampedTexture(GL_RGBA8, texture->width(), texture->height(), GL_RGBA,
                                        GL_UNSIGNED_BYTE, texture->pixels().data(),
                                        texture->filter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR);
        p.version = texture->version();
        p.owner = texture;
    }
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(p.id));
}

void GuiOverlay::Impl::SweepPictures() {
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            // Erasing yields the next entry, so the iterator advances by itself only when an entry
            // is kept.
            it = pictures.erase(it);
        } else {
            ++it;
        }
    }
}

// Vertices stay in display units and the projection maps them; clip rectangles are scaled to
// framebuffer pixels by hand.
void GuiOverlay::Impl::RenderDrawData(ImDrawData* data) {
    drawCalls = 0;
    int fbW = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    int fbH = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    if (fbW <= 0 || fbH <= 0 || data->CmdListsCount == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbW, fbH);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // The separate alpha factors keep an opaque target opaque: half-transparent paint over alpha 1
    // gives 0.5 + 0.5 = 1, where using source alpha for both would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(program.id());
    float l = data->DisplayPos.x, r = l + data->DisplaySize.x, t = data->DisplayPos.y,
          b = t + data->DisplaySize.y;
    // A column-major orthographic projection with y pointing down: the left edge maps to -1 and
    // the top edge to 1. With the origin at 0 and a width of 1280, x 640 becomes 640 * 2 / 1280 -
    // 1 = 0.
    const float proj[16] = {
        2.0f / (r - l),    0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r),
        (t + b) / (b - t), 0, 1};
    glUniformMatrix4fv(program.Uniform("uProj"), 1, GL_FALSE, proj);
    glUniform1i(program.Uniform("uTex"), 0);
    const GLint rgba = program.Uniform("uRgba");
    glUniform1f(rgba, 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    ImVec2 clipOff = data->DisplayPos, clipScale = data->FramebufferScale;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // All lists share these two buffers. Specifying the storage again lets the driver keep the
        // old data for draws still in flight.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size * sizeof(ImDrawVert)),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list->IdxBuffer.Size * sizeof(ImDrawIdx)), list->IdxBuffer.Data,
                     GL_STREAM_DRAW);
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback) {
                // The reset callback is a marker value, not a function, so calling it would crash.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            float x0 = (cmd.ClipRect.x - clipOff.x) * clipScale.x,
                  y0 = (cmd.ClipRect.y - clipOff.y) * clipScale.y;
            float x1 = (cmd.ClipRect.z - clipOff.x) * clipScale.x,
                  y1 = (cmd.ClipRect.w - clipOff.y) * clipScale.y;
            // An empty clip shows nothing, and glScissor rejects negative sizes.
            if (x1 <= x0 || y1 <= y0) continue;
            // Clip rectangles count from the top and the scissor from the bottom. At height 720,
            // rows 100 to 300 give an origin of 420 and a height of 200.
            glScissor(static_cast<int>(x0), static_cast<int>(fbH - y1), static_cast<int>(x1 - x0),
                      static_cast<int>(y1 - y0));
            const auto tex = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
            glBindTexture(GL_TEXTURE_2D, tex);
            glUniform1f(rgba, tex == fontTex ? 0.0f : 1.0f);
            // 32-bit indices would need a build option; the package uses 16-bit with vertex offsets.
            GLenum type = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
            // IdxOffset counts indices but OpenGL takes bytes: index 300 with 16-bit indices is
            // byte 600.
            glDrawElementsBaseVertex(
                GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), type,
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))),
                static_cast<GLint>(cmd.VtxOffset));
            ++drawCalls;
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
}

// A failed start does not throw; the object remains, and Gui returns early.
GuiOverlay::GuiOverlay(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    impl_->ok = impl_->Init();
    if (!impl_->ok) Log::Error("GuiOverlay: could not start; the interface will not show");
}

GuiOverlay::~GuiOverlay() {
    Shutdown();
}

// May be called repeatedly, so the destructor can follow a host that already shut down. Other
// methods check impl_ because of this.
void GuiOverlay::Shutdown() {
    impl_.reset();
}

bool GuiOverlay::ok() const {
    return impl_ && impl_->ok;
}

void GuiOverlay::SetDrawableSize(int width, int height) {
    if (!impl_) return;
    impl_->drawableW = std::max(width, 1);
    impl_->drawableH = std::max(height, 1);
}

int GuiOverlay::drawCalls() const {
    return impl_ ? impl_->drawCalls : 0;
}
bool GuiOverlay::overlayHovered() const {
    return impl_ && impl_->hovered;
}

// Canvases go to the background list, which puts them beneath any window the hooks open.
// BeginFrame and EndFrame must bracket the hooks, and each NewFrame needs its Render.
void GuiOverlay::Gui() {
    if (!impl_ || !impl_->ok) return;
    Impl& m = *impl_;
    ImGui::SetCurrentContext(m.context);
    m.FeedInput();
    ImGui::NewFrame();
    gl::DrawCanvases(m.engine, *ImGui::GetBackgroundDrawList(), m.fonts, ImGui::GetIO().DisplaySize.y,
                     [&m](const TexturePtr& t) { return m.PictureTexture(t); });
    m.state.BeginFrame();
    m.engine.RunGuiHooks();
    m.state.EndFrame();
    m.hovered = ImGui::GetIO().WantCaptureMouse;
    ImGui::Render();
    m.RenderDrawData(ImGui::GetDrawData());
    // Runs after rendering, when this frame's commands no longer need the GL names.
    if (m.engine.time.frameCount % 120 == 0) m.SweepPictures();
}

}  // namespace eng
