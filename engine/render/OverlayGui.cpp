/*
 * Immediate-mode widgets on top of Dear ImGui. Except for ScreenSize(), the public calls depend on
 * the state found through the ImGui context and do nothing, or return false, outside a frame.
 * Button(), Label() and Box() take absolute rectangles, while the layout calls flow inside the
 * window opened by BeginArea(). Stacks in the state carry data from each Begin call to its End
 * call, so pairs must be closed in reverse order. Within a layout, NextInRow() runs before each
 * item to decide whether it stays on the current line.
 */
#include "engine/render/OverlayGui.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "engine/render/gl/OverlayState.h"
#include "engine/render/gl/UiDrawing.h"

namespace eng::OverlayGui {

namespace {

// The context is tested first because GetIO() needs one. UserData must hold an OverlayState or
// null, since the cast cannot check it.
gl::OverlayState* State() {
    if (!ImGui::GetCurrentContext()) return nullptr;
    auto* s = static_cast<gl::OverlayState*>(ImGui::GetIO().UserData);
    return (s && s->inFrame) ? s : nullptr;
}

ImU32 ToU32(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

Color Lighter(const Color& c, float amount) {
    return {std::min(1.0f, c.r + amount), std::min(1.0f, c.g + amount), std::min(1.0f, c.b + amount), c.a};
}

// Without a font set, ImGui's current font is used, still drawn at the style's size.
ImFont* FontFor(const gl::OverlayState& s, const Style& st) {
    return s.fonts ? s.fonts->Pick(st.fontSize, st.bold) : ImGui::GetFont();
}

// A wrap of 0 means no wrapping. The end pointer comes from the string's length, so the text is
// measured to its full size.
ImVec2 TextSize(ImFont* font, float size, const std::string& text, float wrap) {
    return font->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

// Draws text inside a rectangle with the style's alignment and padding; the text is never
// interpreted (no format codes, no markup).
void DrawText(ImDrawList& dl, const gl::OverlayState& s, const ImVec2& min, const ImVec2& max,
              const std::string& text, const Style& st) {
    if (text.empty()) return;
    ImFont* font = FontFor(s, st);
    float size = st.fontSize;
    float pad = st.padding;
    // Kept at 1 or more, because a wrap width of 0 would switch wrapping off in a very narrow
    // rectangle.
    float innerW = std::max(1.0f, max.x - min.x - 2.0f * pad);
    float wrap = st.wordWrap ? innerW : 0.0f;
    ImVec2 ts = TextSize(font, size, text, wrap);
    float x = min.x + pad, y = min.y + pad;
    // The alignment value is read as a cell of a 3 x 3 grid: 5 gives column 2 and row 1,
    // right-aligned at middle height.
    int col = static_cast<int>(st.alignment) % 3, row = static_cast<int>(st.alignment) / 3;
    float innerH = max.y - min.y - 2.0f * pad;
    // An inner height of 40 with text 16 high moves it down by 12. Taller text gives a negative
    // shift, spills over both edges evenly and is clipped.
    if (row == 1) y += (innerH - ts.y) * 0.5f;
    if (row == 2) y += innerH - ts.y;
    ImVec4 clip(min.x, min.y, max.x, max.y);
    ImU32 c = ToU32(st.textColor);
    // ImGui wraps from the left edge only, so it can take left-aligned text whole. Unwrapped text
    // can be shifted as one block by its measured width.
    if (!st.wordWrap || col == 0) {
        if (col == 1) x += (innerW - ts.x) * 0.5f;
        if (col == 2) x += innerW - ts.x;
        // Whole pixel positions keep the glyphs sharp.
        dl.AddText(font, size, ImVec2(std::floor(x), std::floor(y)), c, text.data(),
                   text.data() + text.size(), wrap, &clip);
        return;
    }
    // Wrapped and centred or right-aligned: place each line on its own.
    const char* p = text.data();
    const char* end = text.data() + text.size();
    // The word wrap call takes a factor relative to the font's own size, not a size in pixels.
    float scale = size / font->FontSize;
    while (p < end) {
        const char* lineEnd = font->CalcWordWrapPositionA(scale, p, end, innerW);
        // At least one character is taken even if none fits the width; otherwise the loop could
        // stand still.
        if (lineEnd == p) ++lineEnd;
        const char* nl = std::find(p, lineEnd, '\n');
        if (nl < lineEnd) lineEnd = nl;
        // Measured per line and without wrapping, since each line needs its own shift.
        float lw = font->CalcTextSizeA(size, FLT_MAX, 0.0f, p, lineEnd).x;
        float lx = min.x + pad + (col == 1 ? (innerW - lw) * 0.5f : innerW - lw);
        dl.AddText(font, size, ImVec2(std::floor(lx), std::floor(y)), c, p, lineEnd, 0.0f, &clip);
        y += size;
        p = lineEnd;
        while (p < end && (*p == ' ' || *p == '\n')) ++p;
    }
}

// Must run before an item is submitted. The first item of a row needs no SameLine(), nor does one
// after FlexibleSpace(), where SameLine() would move the cursor back to just behind the previous
// item.
void NextInRow(gl::OverlayState& s) {
    if (s.rows.empty()) return;
    gl::OverlayState::Row& r = s.rows.back();
    if (!r.horizontal) return;
    if (!r.first && !r.skipSameLine) ImGui::SameLine();
    r.first = false;
    r.skipSameLine = false;
}

bool InHorizontal(const gl::OverlayState& s) {
    return !s.rows.empty() && s.rows.back().horizontal;
}

// One undecorated, unmoving window at a rectangle.
void BeginPlacedWindow(gl::OverlayState& s, const Rect& r, const Color& bg, float padding, bool inputs) {
    // Position and size apply to the next window begun, so both must be set before Begin().
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
    // ImGui takes a size of 0 as a request to fit the content, hence the minimum of 1.
    ImGui::SetNextWindowSize(ImVec2(std::max(r.width, 1.0f), std::max(r.height, 1.0f)));
    // One colour and two style variables are pushed here; EndPlacedWindow() pops the same numbers,
    // so the two must change together.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(bg.r, bg.g, bg.b, bg.a));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, padding));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGuiWindowFlags f = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (!inputs) f |= ImGuiWindowFlags_NoInputs;
    // ImGui tells windows apart by name, and a repeated name would append to the earlier window.
    std::string id = "##overlay" + std::to_string(s.nextId++);
    ImGui::Begin(id.c_str(), nullptr, f);
    ++s.areaDepth;
}

void EndPlacedWindow(gl::OverlayState& s) {
    // An End without an open window must not pop anything from ImGui's stacks.
    if (s.areaDepth <= 0) return;
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    --s.areaDepth;
}

// A clickable rectangle of the current layout with its text drawn over it.
bool ItemButton(gl::OverlayState& s, const ImVec2& size, const std::string& text, const Style& st) {
    // All buttons share the label "##button"; the pushed number keeps their ids distinct.
    ImGui::PushID(s.nextId++);
    // InvisibleButton() does not accept a zero size.
    bool clicked = ImGui::InvisibleButton("##button", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    bool hovered = ImGui::IsItemHovered(), held = ImGui::IsItemActive();
    ImGui::PopID();
    // Refers to the last submitted item, so it has to be read before anything else is submitted.
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    Color bg = st.background;
    // A visible background is lightened on hover and more while held. A clear one has nothing to
    // lighten, so a faint white veil is drawn instead, and only while hovered.
    if (bg.a > 0.0f) {
        if (held) {
            bg = Lighter(bg, 0.12f);
        } else if (hovered) {
            bg = Lighter(bg, 0.06f);
        }
        dl.AddRectFilled(a, b, ToU32(bg), 3.0f);
    } else if (hovered) {
        dl.AddRectFilled(a, b, ToU32(Color(1, 1, 1, held ? 0.12f : 0.06f)), 3.0f);
    }
    DrawText(dl, s, a, b, text, st);
    return clicked;
}

}  // namespace

bool Active() {
    return State() != nullptr;
}

Vec2 ScreenSize() {
    // Needs a context but no running frame, so the size can be asked for between frames too.
    if (!ImGui::GetCurrentContext()) return Vec2(0.0f);
    ImVec2 d = ImGui::GetIO().DisplaySize;
    return {d.x, d.y};
}

bool Button(const Rect& r, const std::string& text, const Style& style) {
    gl::OverlayState* s = State();
    if (!s) return false;
    // The window stays clear and unpadded so that the button fills the rectangle and ItemButton()
    // alone paints it.
    BeginPlacedWindow(*s, r, Color::Clear(), 0.0f, true);
    bool clicked = ItemButton(*s, ImVec2(r.width, r.height), text, style);
    EndPlacedWindow(*s);
    return clicked;
}

void Label(const Rect& r, const std::string& text, const Style& style) {
    gl::OverlayState* s = State();
    if (!s) return;
    // The foreground list is drawn over all windows, so a label covers a button at the same place
    // whatever the call order.
    ImDrawList& dl = *ImGui::GetForegroundDrawList();
    ImVec2 a(r.x, r.y), b(r.x + r.width, r.y + r.height);
    if (style.background.a > 0.0f) dl.AddRectFilled(a, b, ToU32(style.background));
    DrawText(dl, *s, a, b, text, style);
}

void Box(const Rect& r, const Color& background) {
    if (!State()) return;
    // The background list lies behind all windows, so boxes stay under buttons and areas even when
    // drawn later.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height),
                                                  ToU32(background));
}

void BeginArea(const Rect& r, const Style& panel) {
    gl::OverlayState* s = State();
    if (!s) return;
    BeginPlacedWindow(*s, r, panel.background, panel.padding, true);
    // A separate entry keeps the rows inside the area apart from any outer one until EndArea()
    // removes it.
    s->rows.push_back({});
}

void EndArea() {
    gl::OverlayState* s = State();
    if (!s) return;
    if (!s->rows.empty()) s->rows.pop_back();
    EndPlacedWindow(*s);
}

void BeginHorizontal() {
    gl::OverlayState* s = State();
    if (!s) return;
    // The whole group is one item of the enclosing row, so this must run before the new row is
    // pushed.
    NextInRow(*s);
    ImGui::BeginGroup();
    s->rows.push_back({true, true, false});
}

void EndHorizontal() {
    gl::OverlayState* s = State();
    if (!s || s->rows.empty()) return;
    s->rows.pop_back();
    ImGui::EndGroup();
}

void Space(float pixels) {
    gl::OverlayState* s = State();
    if (!s) return;
    NextInRow(*s);
    // In a row the pixels are a width, otherwise a height; the other side is just 1.
    if (InHorizontal(*s)) {
        ImGui::Dummy(ImVec2(pixels, 1.0f));
    } else {
        ImGui::Dummy(ImVec2(1.0f, pixels));
    }
}

void FlexibleSpace(float reserve) {
    gl::OverlayState* s = State();
    if (!s || !InHorizontal(*s)) return;
    // Moves onto the row's line first; setting x alone would leave the cursor on the line below.
    NextInRow(*s);
    float right = ImGui::GetWindowContentRegionMax().x;
    // With the right edge at 400 and a reserve of 120 the cursor goes to 280. If it already stands
    // at 300 it stays there, so items do not overlap.
    float x = std::max(ImGui::GetCursorPosX(), right - reserve);
    ImGui::SetCursorPosX(x);
    s->rows.back().skipSameLine = true;
}

bool LayoutButton(const std::string& text, const Style& style, float height, float width) {
    gl::OverlayState* s = State();
    if (!s) return false;
    NextInRow(*s);
    ImFont* font = FontFor(*s, style);
    float avail = ImGui::GetContentRegionAvail().x;
    float w = width > 0.0f ? width : avail;
    // In a row a button without a width shrinks to its text, for example 50 + 2 * 8 = 66, instead
    // of taking all the space left. Outside a row it fills the line.
    if (width <= 0.0f && InHorizontal(*s))
        w = TextSize(font, style.fontSize, text, 0.0f).x + 2.0f * style.padding;
    float h = height;
    if (h <= 0.0f) {
        // The height comes after the width because wrapping, and so the number of lines, depends
        // on it.
        float wrap = style.wordWrap ? std::max(1.0f, w - 2.0f * style.padding) : 0.0f;
        h = TextSize(font, style.fontSize, text, wrap).y + 2.0f * style.padding;
    }
    return ItemButton(*s, ImVec2(w, h), text, style);
}

void LayoutLabel(const std::string& text, const Style& style, float width) {
    gl::OverlayState* s = State();
    if (!s) return;
    NextInRow(*s);
    ImFont* font = FontFor(*s, style);
    float w = width > 0.0f ? width : ImGui::GetContentRegionAvail().x;
    if (width <= 0.0f && InHorizontal(*s))
        w = TextSize(font, style.fontSize, text, 0.0f).x + 2.0f * style.padding;
    float wrap = style.wordWrap ? std::max(1.0f, w - 2.0f * style.padding) : 0.0f;
    float h = TextSize(font, style.fontSize, text, wrap).y + 2.0f * style.padding;
    // Reserves the space in the layout; the rectangle ImGui gave it is then read back to draw
    // into.
    ImGui::Dummy(ImVec2(std::max(w, 1.0f), h));
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    if (style.background.a > 0.0f) dl.AddRectFilled(a, b, ToU32(style.background));
    DrawText(dl, *s, a, b, text, style);
}

void BeginBox(const Color& background, float padding) {
    gl::OverlayState* s = State();
    if (!s) return;
    NextInRow(*s);
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    // The background goes into a layer under the content once the content's size is known.
    dl.ChannelsSplit(2);
    dl.ChannelsSetCurrent(1);
    ImVec2 start = ImGui::GetCursorScreenPos();
    // The three box stacks grow and shrink together; EndBox() reads the last entry of each.
    s->boxStarts.push_back(start);
    s->boxPadding.push_back(padding);
    s->boxColors.push_back(ToU32(background));
    // Moved before BeginGroup(), so that the padded position becomes the group's left edge, to
    // which later lines return.
    ImGui::SetCursorScreenPos(ImVec2(start.x + padding, start.y + padding));
    ImGui::BeginGroup();
    // The cursor has already passed the left padding, so only the right one is taken off: 300 wide
    // with padding 10 leaves 290 - 10 = 280.
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x - padding);
    s->rows.push_back({});
}

void EndBox() {
    gl::OverlayState* s = State();
    if (!s || s->boxStarts.empty()) return;
    if (!s->rows.empty()) s->rows.pop_back();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    ImVec2 start = s->boxStarts.back();
    float pad = s->boxPadding.back();
    ImU32 col = s->boxColors.back();
    s->boxStarts.pop_back();
    s->boxPadding.pop_back();
    s->boxColors.pop_back();
    // After EndGroup() the last item is the whole group, so this is the lower corner of all the
    // content.
    ImVec2 max = ImGui::GetItemRectMax();
    // The content region is relative to the window, so the window's position is added. The box
    // reaches this edge however narrow its content is.
    float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    // The lower channel puts the rectangle under content that was already drawn; merging then
    // restores the normal order.
    dl.ChannelsSetCurrent(0);
    dl.AddRectFilled(start, ImVec2(right, max.y + pad), col, 3.0f);
    dl.ChannelsMerge();
    ImGui::SetCursorScreenPos(ImVec2(start.x, max.y + pad));
    // Submitting an item makes the window count the lower padding as content, which moving the
    // cursor alone does not do, and leaves a small gap below the box.
    ImGui::Dummy(ImVec2(1.0f, 2.0f));
}

void BeginScrollView(float height, Vec2& scroll) {
    gl::OverlayState* s = State();
    if (!s) return;
    NextInRow(*s);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    std::string id = "##scroll" + std::to_string(s->nextId++);
    // A width of 0 takes the width that remains.
    ImGui::BeginChild(id.c_str(), ImVec2(0.0f, std::max(height, 1.0f)), false,
                      ImGuiWindowFlags_AlwaysVerticalScrollbar);
    // Applies the caller's position, ignoring differences of up to half a pixel.
    if (std::abs(ImGui::GetScrollY() - scroll.y) > 0.5f) ImGui::SetScrollY(scroll.y);
    s->rows.push_back({});
}

void EndScrollView(Vec2& scroll) {
    gl::OverlayState* s = State();
    if (!s) return;
    if (!s->rows.empty()) s->rows.pop_back();
    // Must be read before EndChild(), because the scroll getters refer to the current window.
    scroll = Vec2(ImGui::GetScrollX(), ImGui::GetScrollY());
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

}  // namespace eng::OverlayGui
