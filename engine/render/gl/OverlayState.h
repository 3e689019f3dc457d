#pragma once
// Private to the overlay: what the immediate-mode overlay calls keep between them in a frame.
#include <imgui.h>

#include <vector>

namespace eng::gl {

struct UiFonts;

struct OverlayState {
    const UiFonts* fonts = nullptr;
    bool inFrame = false;
    int nextId = 0;  // windows and widgets are numbered in call order, stable frame to frame
    struct Row {
        bool horizontal = false;
        bool first = true;
        bool skipSameLine = false;
    };
    std::vector<Row> rows;
    std::vector<ImVec2> boxStarts;
    std::vector<float> boxPadding;
    std::vector<ImU32> boxColors;
    int areaDepth = 0;

    void BeginFrame() {
        inFrame = true;
        nextId = 0;
        rows.clear();
        boxStarts.clear();
        boxPadding.clear();
        boxColors.clear();
        areaDepth = 0;
    }
    void EndFrame() {
        // Close what a hook left open, so one faulty overlay cannot break the frame.
        while (areaDepth > 0) {
            ImGui::End();
            ImGui::PopStyleVar(2);
            ImGui::PopStyleColor();
            --areaDepth;
        }
        inFrame = false;
    }
};

}  // namespace eng::gl
