/*
 * Runs the small live controls of the in-game windows: a blinking button, a text with a vertical
 * fill, and the object tooltip at the mouse. Both blinkers step from Draw, so they advance while
 * they are drawn. The fill is kept as pictures in the text's cached drawing, which is why a new
 * value drops the cache. SetObject fills the tooltip and OnTimer keeps it current or hides it.
 */
#include "ui/HudControls.h"

#include "app/state/CGame.h"
#include "core/CStr.h"
#include "core/INTERFACE3/CIfToolTip.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/FrameItems.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/units/CRPGUnit.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/ObjectDisplayName.h"

#include <algorithm>
#include <cmath>

int32_t PanelButtonHitTest(CIfButton& button, int32_t x, int32_t y)
{
    // The qualified calls here skip the virtual HitTest, which in CBlinkButton leads back to this
    // function and would recurse without end.
    if (!CIfToolTip::IsHoverTesting())
        return button.CIfButton::HitTest(x, y);
    // The button's own test without its refusal of disabled buttons.
    const uint32_t kind = button.GetType();
    if (kind == CIfButton::GroupBoxType)
        return 0;
    CIfTextControl* picture = button.GetCaptionControl();
    if (kind >= CIfButton::CheckType && picture != nullptr)
    {
        // The hit area spans button and caption sideways but takes its top and bottom from the
        // caption. A box at x 10 to 30 with a caption at 28 to 90 is hit from 10 to 89.
        const SIfRect& area = picture->GetRect();
        const SIfRect& own = button.GetRect();
        const int32_t left = std::min(own.left, area.left);
        const int32_t right = std::max(own.right, area.right);
        return x >= left && x < right && y >= area.top && y < area.bottom ? 1 : 0;
    }
    return button.CIfWindow::HitTest(x, y);
}

CBlinkButton::CBlinkButton() : m_blinkTick(InterfaceTick()) {}

CBlinkButton::~CBlinkButton() = default;

void CBlinkButton::Draw(uint32_t flags)
{
    StepBlink(InterfaceTick());
    CIfButton::Draw(flags);
}

int32_t CBlinkButton::StepBlink(uint32_t tick)
{
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFA to 4 is 10
    // ticks, enough to swap. A disabled button leaves m_blinkTick alone, so it can swap on its
    // first draw once enabled.
    if (m_blink == 0 || (GetFlags() & DisabledFlag) != 0 || tick - m_blinkTick < BlinkTicks)
        return 0;
    m_blinkTick = tick;
    ModifyFlags(CheckedFlag, (GetFlags() & CheckedFlag) != 0 ? 0 : 1);
    return 1;
}

CProgressText::~CProgressText() = default;

int32_t CProgressText::SetProgress(int32_t total, int32_t progress)
{
    if (total == m_total && progress == m_progress)
        return 0;
    m_total = total;
    m_progress = progress;
    // Cached drawings of the same caption carry the old fill.
    ReleaseBlocks();
    Update();
    return 1;
}

// The missing part is rounded down, so the done part is rounded up: height 50 at 33 of 100 misses
// 50 * 67 / 100 = 33 and gives 17. The product is taken in 64 bits so that large values do not
// overflow.
int32_t CProgressText::DoneHeight(int32_t height) const
{
    if (!ShowsDone())
        return 0;
    const int64_t left = std::max<int64_t>(static_cast<int64_t>(m_total) - m_progress, 0);
    return height - static_cast<int32_t>(static_cast<int64_t>(height) * left / m_total);
}

void CProgressText::TintPictures()
{
    CTextBlock* block = GetCachedBlock(0);
    if (block == nullptr)
        return;
    for (CTextItem* item : block->pictureItems)
        item->colour = m_colour;
}

void CProgressText::StepBlink(uint32_t tick)
{
    if (m_blink != 0)
    {
        // Several draws in one tick count once, and ticks without a draw are not counted. Counts
        // 10 to 19 give white, 20 to 29 grey.
        if (tick != m_blinkTick)
        {
            m_blinkTick = tick;
            ++m_blinkCount;
        }
        m_colour = (m_blinkCount / 10) % 2 == 0 ? Grey : White;
        TintPictures();
    }
    else if (m_colour != White)
    {
        m_colour = White;
        TintPictures();
    }
}

void CProgressText::Draw(uint32_t flags)
{
    StepBlink(InterfaceTick());
    CIfStatic::Draw(flags);
}

int32_t CProgressText::AddProgressPicture(CTextBlock& block, int32_t part) const
{
    SIfRect rect = GetRect();
    SIfRect source = GetStyleRect(part, 0);
    const int32_t height = rect.Height();
    if (part == DonePart && height > 0 && m_total > 0)
    {
        // The done part rises from the bottom; a value past the total fills the control and no more.
        const int32_t dy = height - DoneHeight(height);
        // With height 50 and 17 done, dy is 33; a source 40 high loses 33 * 40 / 50 = 26.4, so 26
        // rows from its top. Cutting both by the same share keeps the picture's scale.
        rect.top += dy;
        // Rounded half down: up only when the fraction is above one half.
        const double exact = static_cast<double>(dy) * static_cast<double>(source.Height()) / height;
        const double whole = std::trunc(exact);
        source.top += static_cast<int32_t>(whole) + (exact - whole > 0.5 ? 1 : 0);
    }
    return AddPieceItem(block.pictureItems, rect, source, GetStyleTexture(part, 0), std::max(GetStyleFrame(part, 0), 0),
                        PieceFlags::NoCutX | PieceFlags::NoCutY, 1.0f);
}

// At 0 of 100 just the remaining picture is added, at 100 just the done one, at 40 both, the done
// one last. A negative progress shows neither.
void CProgressText::AddProgressPictures(CTextBlock& block) const
{
    if (m_total <= 0 || m_progress < 0)
        return;
    if (m_progress < m_total)
        AddProgressPicture(block, RemainingPart);
    if (m_progress > 0)
        AddProgressPicture(block, DonePart);
}

// Either this or LayoutTextObjects adds the fill to a drawing; the condition below keeps it from
// being added twice.
void CProgressText::BuildFrameItems(CTextBlock& block, CTextBlock* keySibling)
{
    CIfStatic::BuildFrameItems(block, keySibling);
    // Without a caption no text is laid out; the fill still shows.
    if (block.text.IsEmpty() && (block.format & 0x100) == 0)
        AddProgressPictures(block);
}

void CProgressText::LayoutTextObjects(CTextBlock& block, CTextBlock* /*textSibling*/)
{
    // Laid out afresh: a sibling's pictures would bring its fill along.
    CIfStatic::LayoutTextObjects(block, nullptr);
    AddProgressPictures(block);
}

CCursorObjectTooltip::~CCursorObjectTooltip()
{
    if (m_object != nullptr)
        m_object->Release();
}

CWStr CCursorObjectTooltip::ObjectName(const CGeneric* object)
{
    CWStr name;
    GetObjectDisplayName(const_cast<CGeneric*>(object), name);
    return name;
}

bool CCursorObjectTooltip::ShowsNameOnly(CGeneric* object)
{
    CLocalPlayer* controller = CGame::GetLocalController();
    CPlayer* player = controller != nullptr ? controller->GetPlayer() : nullptr;
    if (object == nullptr || player == nullptr || dynamic_cast<CRPGUnit*>(object) != nullptr)
        return false;
    CPlayer* owner = object->GetPlayer();
    return owner == nullptr || (owner->GetIff() & player->GetAllianceMask()) == 0;
}

int32_t CCursorObjectTooltip::SetObject(CGeneric* object)
{
    // Once name-only, always name-only: a unit converted while shown does not reveal its values.
    if (ShowsNameOnly(object))
        m_info.descriptionOnly = 1;
    // The new reference is taken before the old one is dropped, so setting the same object again
    // cannot free it in between.
    if (object != nullptr)
        object->AddRef();
    if (m_object != nullptr)
        m_object->Release();
    m_object = object;
    const int32_t x = GetMouseX();
    const int32_t y = GetMouseY();
    CWStr text;
    m_info.Build(object, text);
    return CreateText(text, SIfRect{x, y, x, y}, 0, MarkupFlag, nullptr, nullptr, nullptr, -1, 0, -1);
}

int32_t CCursorObjectTooltip::OnTimer(uint32_t tick)
{
    if (tick == m_lastTick)
        return 1;
    m_lastTick = tick;
    if (m_object != nullptr && m_object->IsActive())
    {
        CWStr text(GetText());
        if (m_info.Refresh(m_object, text) != 0)
            SetText(text);
        return 1;
    }
    // Checked first so that the redraw is asked for once. The object reference stays until the
    // next SetObject or the destructor.
    if ((GetFlags() & HiddenFlag) == 0)
    {
        ModifyFlags(HiddenFlag, 1);
        Update();
    }
    return 1;
}

CUnitsTabControl::~CUnitsTabControl() = default;
