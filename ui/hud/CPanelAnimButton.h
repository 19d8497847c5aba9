#pragma once

#include "core/INTERFACE3/CIfAnimButton.h"

#include <cstdint>

// A mesh button of the in-game panels that shows a flat box in place of its meshes while its panel slides or while
// any part of it lies off the screen, where the 3-D view cannot be placed.
class CPanelAnimButton : public CIfAnimButton
{
public:
    void Draw(uint32_t flags) override;

    // Whether the meshes can be drawn: no dialog holding the button slides and its client rectangle lies wholly on
    // the screen.
    bool CanDrawMeshes();

protected:
    // The window's items, the flat box over the client rectangle in the style's colour, then the children.
    void DrawFlatBox(uint32_t flags);
    void DrawChildren(uint32_t flags);
};
