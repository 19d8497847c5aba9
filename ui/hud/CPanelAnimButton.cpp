/*
 * Chooses at each draw between the mesh button of the base class and a flat rectangle. Draw asks
 * CanDrawMeshes, which looks at the slide phase of the dialogs above the button and at the screen
 * bounds, and falls back to DrawFlatBox when the answer is no.
 */
#include "ui/hud/CPanelAnimButton.h"

#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "graphics/device/GraphDriver.h"

void CPanelAnimButton::Draw(uint32_t flags)
{
    if (CanDrawMeshes())
    {
        CIfAnimButton::Draw(flags);
        return;
    }
    // The base class's Draw is not called on this path, so the hidden flag has to be tested here.
    if ((m_flags & HiddenFlag) != 0)
        return;
    DrawFlatBox(flags);
}

bool CPanelAnimButton::CanDrawMeshes()
{
    for (CIfWindow* window = GetParent(); window != nullptr; window = window->GetParent())
    {
        const auto* dialog = dynamic_cast<const CIfDialog*>(window);
        if (dialog != nullptr && dialog->GetSlidePhase() != 0)
            return false;
    }
    SIfRect client;
    GetClientRect(client);
    // The right and bottom edges may equal the screen size: on a screen 800 pixels wide a right
    // edge of 800 still passes, 801 does not.
    return client.left >= 0 && client.top >= 0 && client.right <= InterfaceScreenWidth() &&
           client.bottom <= InterfaceScreenHeight();
}

void CPanelAnimButton::DrawFlatBox(uint32_t flags)
{
    DrawItems(0);
    const uint32_t colour = GetBoxColour();
    SIfRect client;
    GetClientRect(client);
    GraphDriver.GraphTextureEnable(0);
    GraphDriver.GraphDrawLitRect(static_cast<float>(client.left), static_cast<float>(client.right),
                                 static_cast<float>(client.top), static_cast<float>(client.bottom), 0.0f, 1.0f, 0.0f,
                                 1.0f, colour, ItemDrawSettings().farDepth - 0.001f);
    // The children's items are textured again.
    GraphDriver.GraphTextureEnable(1);
    DrawChildren(flags);
}

void CPanelAnimButton::DrawChildren(uint32_t flags)
{
    for (int32_t i = 0;; ++i)
    {
        CIfWindow* child = GetChild(i);
        if (child == nullptr)
            break;
        child->Draw(flags & ~0x2u);
    }
}
