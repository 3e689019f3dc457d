// The screen pass: the scene image scaled onto the window, then each camera's colour filter.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/gl/RendererImpl.h"

namespace eng {

using namespace draw;

// Copies the scene into the resolve target, draws that over the whole window, then draws it again
// through the filter of each camera that has one. Filters sample the resolved scene, not the
// window, and blending is off, so where camera rectangles overlap the later filter replaces the
// earlier one.
void Renderer::Impl::Composite(const std::vector<Camera*>& cams) {
    DriverScope d(driver);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    glBlitFramebuffer(0, 0, targetW, targetH, 0, 0, targetW, targetH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableW, drawableH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolveColor);
    glBindVertexArray(emptyVao);
    glUseProgram(copy.id());
    glUniform1i(copy[gl::Loc::Image], 0);
    glUniform4f(copy[gl::Loc::Rect], 0.0f, 0.0f, 1.0f, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    // The colour filter over each camera's part of the window, in camera order.
    for (Camera* c : cams) {
        if (!c->colorEffectEnabled || !c->colorEffect) continue;
        const PropertyBlock& p = c->colorEffect->properties();
        Rect r = c->rect;
        // The start rounds down and the end rounds up, so adjoining cameras leave no gap. On a
        // window 101 pixels wide, two halves cover columns 0 to 50 and 50 to 100, sharing column
        // 50.
        int x = static_cast<int>(std::floor(std::clamp(r.x, 0.0f, 1.0f) * drawableW));
        int y = static_cast<int>(std::floor(std::clamp(r.y, 0.0f, 1.0f) * drawableH));
        int w = static_cast<int>(std::ceil(std::clamp(r.x + r.width, 0.0f, 1.0f) * drawableW)) - x;
        int h = static_cast<int>(std::ceil(std::clamp(r.y + r.height, 0.0f, 1.0f) * drawableH)) - y;
        if (w <= 0 || h <= 0) continue;
        glEnable(GL_SCISSOR_TEST);
        // Viewport and Rect stay the same as for the plain copy, so the filtered pixels line up
        // with it; only the scissor confines the draw.
        glScissor(x, y, w, h);
        glUseProgram(color.id());
        glUniform1i(color[gl::Loc::Image], 0);
        glUniform4f(color[gl::Loc::Rect], 0.0f, 0.0f, 1.0f, 1.0f);
        // These fallbacks equal the Screen/Color defaults in Material.cpp; keep the two in step.
        Color tint = p.GetColor("_Color", Color(0.5f, 0.5f, 0.5f, 1.0f));
        glUniform3f(color[gl::Loc::Tint], tint.r, tint.g, tint.b);
        glUniform1f(color[gl::Loc::Contrast], p.GetFloat("_Contrast", 1.0f));
        glUniform1f(color[gl::Loc::Gamma], p.GetFloat("_Gamma", 1.0f));
        glUniform1f(color[gl::Loc::Saturation], p.GetFloat("_Saturation", 0.0f));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        glDisable(GL_SCISSOR_TEST);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace eng
