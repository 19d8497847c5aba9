/*
 * Takes the renderer's place without drawing: calls append records that a test reads afterwards.
 * Drawings and view saves share one list in call order, while lights go to another, so the order
 * between a light and a drawing is not kept.
 */
#pragma once

#include "graphics/frame/InterfaceMeshes.h"
#include "graphics/services/CMeshInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CParticles;

namespace testsupport
{

// Records what the button hands the renderer: each drawing with its view, the selectors and stamp at that moment.
class RecordingMeshDrawing : public CInterfaceMeshDrawing
{
public:
    // The text names the call: "slots", "list", "save", "restore" or "object x,y".
    struct SDrawn
    {
        std::string what;
        InterfaceMeshView view;
        InterfaceMeshSelectorState selectors;
        uint8_t stamp = 0;
        size_t meshes = 0;
    };

    int32_t DrawSlots(CMeshInfo* const (&meshes)[9], CParticles* const (&)[9], const InterfaceMeshView& view) override
    {
        // Counts only the filled slots of the nine.
        size_t count = 0;
        for (CMeshInfo* mesh : meshes)
            count += mesh != nullptr ? 1 : 0;
        // The selectors and the stamp are copied now, since they may have changed by the time the
        // test looks.
        drawn.push_back({"slots", view, MeshSelectors(), InterfaceDrawStamp(), count});
        return 1;
    }
    int32_t DrawList(const std::vector<InterfaceMeshEntry>& entries, const InterfaceMeshView& view) override
    {
        drawn.push_back({"list", view, MeshSelectors(), InterfaceDrawStamp(), entries.size()});
        return 1;
    }
    int32_t DrawObject(CMeshInfo*, int32_t x, int32_t y, int32_t, float, float, float, int32_t) override
    {
        // The position goes into the text: x 3 and y 5 give "object 3,5". The view and selectors
        // stay at their defaults.
        drawn.push_back({"object " + std::to_string(x) + "," + std::to_string(y), {}, {}, 0, 1});
        return 1;
    }
    void SetLight(uint32_t colour1, uint32_t colour2, float x, float y, float z) override
    {
        lights.push_back({colour1, colour2, x, y, z});
    }
    void SaveView() override { drawn.push_back({"save", {}, {}, 0, 0}); }
    void RestoreView() override { drawn.push_back({"restore", {}, {}, 0, 0}); }

    struct SLight
    {
        uint32_t colour1, colour2;
        float x, y, z;
    };
    std::vector<SDrawn> drawn;
    std::vector<SLight> lights;
};

} // namespace testsupport
