#include "ui/hud/CCommandAnimButton.h"

#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/FrameItems.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/setup/GraphSetup.h"

namespace
{

// The texel adjustments are calibrated on a 32-texel pattern: 32 times one is a distance in texels.
constexpr float OverlayCalibrationSide = 32.0f;

} // namespace

void CCommandAnimButton::Draw(uint32_t flags)
{
    if (m_overlay.Get() == nullptr)
    {
        CPanelAnimButton::Draw(flags);
        return;
    }
    if ((m_flags & HiddenFlag) != 0)
        return;
    DrawItems(0);
    DrawChildren(flags);
}

void CCommandAnimButton::BuildFrameItems(CTextBlock& block, CTextBlock* keySibling)
{
    CPanelAnimButton::BuildFrameItems(block, keySibling);
    if (m_overlay.Get() == nullptr)
        return;
    SIfRect client;
    GetClientRect(client);
    AddOverlayItem(block.pictureItems, m_overlay.Get(), client);
}

void CCommandAnimButton::SetOverlayStyleSet(CIfStyleSet* overlay)
{
    if (overlay == m_overlay.Get())
        return;
    m_overlay = overlay;
    ReleaseBlocks();
    Update();
}

int32_t CCommandAnimButton::AddOverlayItem(std::vector<CTextItem*>& items, const CIfStyleSet* overlay,
                                           const SIfRect& client)
{
    const CIfStyleState* state = overlay != nullptr ? overlay->GetState(0) : nullptr;
    if (state == nullptr)
        return 0;
    const SIfStylePiece& picture = state->pieces[0];
    CTexture* texture = StyleTextureOf(picture.texture);
    if (texture == nullptr)
        return 0;
    const int32_t frame = picture.texture >> 8;
    const CTextureFrame* found = texture->GetFrame(frame);
    if (found == nullptr)
        found = texture->GetFrame(0);
    // A picture frame of no size would divide by zero: such a style frame adds nothing.
    if (found == nullptr || found->m_width <= 0 || found->m_height <= 0)
        return 0;
    const SIfRect& source = picture.source;
    const float* adjust = GraphSetupData().adjust;
    const auto frameWidth = static_cast<float>(found->m_width);
    const auto frameHeight = static_cast<float>(found->m_height);
    const int32_t clientWidth = client.Width();
    const int32_t clientHeight = client.Height();
    // Stretching the source over the client reads one texel step less than the source's width, so the far edge is
    // moved out by the part of a texel the stretch leaves over.
    const float stretchX = clientWidth >= 2 ? static_cast<float>(clientWidth - source.right + source.left) /
                                                  static_cast<float>(clientWidth - 1)
                                            : 0.0f;
    const float stretchY = clientHeight >= 2 ? static_cast<float>(clientHeight - source.bottom + source.top) /
                                                   static_cast<float>(clientHeight - 1)
                                             : 0.0f;
    SItemUv uv;
    uv.u0 = (OverlayCalibrationSide * adjust[AdjustUVLeft] + static_cast<float>(source.left)) / frameWidth;
    uv.v0 = (OverlayCalibrationSide * adjust[AdjustUVLeft] + static_cast<float>(source.top)) / frameHeight;
    uv.u1 = (static_cast<float>(source.right) + OverlayCalibrationSide * adjust[AdjustUVRight] + stretchX) / frameWidth;
    uv.v1 =
        (static_cast<float>(source.bottom) + OverlayCalibrationSide * adjust[AdjustUVRight] + stretchY) / frameHeight;
    auto* item = new CTextItem(client);
    item->Set(uv, texture, frame, 0xFFFFFFFFu, 0, 1, 0, 0, 0, 0);
    items.push_back(item);
    return 1;
}
