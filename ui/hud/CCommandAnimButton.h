#pragma once

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "ui/hud/CPanelAnimButton.h"

#include <cstdint>
#include <vector>

class CTextBlock;
class CTextItem;

// The command panel's mesh button. With an overlay style set it is a flat button: it draws its own items, to which
// the overlay's picture is added over the client rectangle, and no meshes.
class CCommandAnimButton : public CPanelAnimButton
{
public:
    void Draw(uint32_t flags) override;
    // The window's frame and background, then the overlay's picture in the block's picture layer.
    void BuildFrameItems(CTextBlock& block, CTextBlock* keySibling) override;

    // Takes (null: drops) the overlay and rebuilds the items.
    void SetOverlayStyleSet(CIfStyleSet* overlay);
    CIfStyleSet* GetOverlayStyleSet() const { return m_overlay.Get(); }

    // Appends the item that stretches the picture of the overlay's state 0 over `client`; 0 when there is none to
    // show (no overlay, texture or picture, a picture frame of no size).
    static int32_t AddOverlayItem(std::vector<CTextItem*>& items, const CIfStyleSet* overlay, const SIfRect& client);

private:
    CRefCountedPtr<CIfStyleSet> m_overlay;
};
