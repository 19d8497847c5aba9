#include "tools/demolayout/DemoLayouts.h"

#include "core/INTERFACE3/CIfStyleSet.h"

#include <cstddef>
#include <utility>

PanelLayout DemoPanelLayout(bool editor)
{
    PanelLayout layout;
    layout.sizeX = 640;
    layout.sizeY = 40;
    layout.ViewHeight = 440;
    layout.materials.push_back({"Interface\\SetBar.tex", {0, 0, 256, 40}, {0, 440, 640, 480}});
    layout.materialsNoBP.push_back({"Interface\\SetPanel.tex", {0, 0, 256, 128}, {0, 440, 640, 480}});
    layout.items.resize(15);
    // 0 status, 1-3 command panel (portrait and two button areas, each as high as one row of the demo style's
    // 32-pixel command cells), 4-5 units tab, 6 spare; 11 and 12 take the units tab's room when the mission leaves
    // it out; 13 and 14 the heights of the portrait's selection pictures.
    const std::pair<size_t, SIfRect> items[] = {
        {0, {4, 4, 124, 36}},    {1, {128, 4, 168, 36}},  {2, {172, 4, 320, 36}}, {3, {324, 4, 472, 36}},
        {4, {476, 4, 556, 36}},  {5, {560, 4, 636, 36}},  {6, {476, 4, 636, 36}}, {10, {4, 4, 40, 36}},
        {11, {172, 4, 404, 36}}, {12, {408, 4, 636, 36}}, {13, {0, 0, 32, 4}},    {14, {0, 0, 32, 3}}};
    for (const auto& [index, rect] : items)
        layout.items[index] = rect;
    if (editor)
        layout.items[2] = {0, 0, 160, 40};
    return layout;
}

PanelLayout DemoBarLayout()
{
    PanelLayout layout;
    layout.sizeX = 640;
    layout.sizeY = 40;
    // The bar's picture, placed relative to the bar.
    layout.materials.push_back({"Interface\\SetBar.tex", {0, 0, 256, 40}, {0, 0, 640, 40}});
    layout.ToolbarButtonStart = 8;
    layout.ToolbarButtonSpace = 4;
    return layout;
}
