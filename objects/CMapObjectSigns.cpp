// A map object's own sign and symbol on the minimap.
#include "app/state/CGame.h"
#include "objects/CActive.h"
#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

namespace
{

constexpr int32_t SpecialSymbol = 144;
constexpr int32_t UnownedColour = 16;
constexpr int32_t LocalCharacterSign = 15;
constexpr int32_t PlainStyle = 1;
constexpr int32_t MarkedStyle = 2;
// Held in m_nMapSign while the object has no sign; adding, moving and removing are all chosen by
// comparing with it.
constexpr int32_t NoSign = -1;
constexpr int32_t ForEver = -1;

uint16_t MiniMapPlayerMask()
{
    const CGamePlayer* player = MiniMapGetPlayer();
    return player != nullptr ? player->m_iff : 0;
}

// Compares the game players behind the two, so different player objects of one game player match,
// while a missing game player on the local side never does.
bool IsLocallyControlled(CPlayer* owner)
{
    const CLocalPlayer* local = CGame::GetLocalController();
    return owner != nullptr && local != nullptr && local->GetGamePlayer() != nullptr &&
           local->GetGamePlayer() == owner->GetGamePlayer();
}

} // namespace

// Keeps at most one sign per object, its id in m_nMapSign: show 0 removes it, otherwise an
// existing sign is moved and a missing one added.
void CMapObject::UpdateMapSign(int32_t x, int32_t y, int32_t level, int32_t show)
{
    const int32_t typeKind = m_pTypeRecord != nullptr ? m_pTypeRecord->GetInt(FieldMapSignKind) : -1;
    if (typeKind < 0 || CGame::GetState() == CGame::StateEditor)
        return;
    CW* world = MiniMapGetWorld();
    if (show == 0)
    {
        if (m_nMapSign != NoSign && world != nullptr)
            world->RemoveMapSignById(m_nMapSign);
        m_nMapSign = NoSign;
        return;
    }
    // A large object can be asked about cells other than its own. Only the cell of its location
    // places the sign; hiding, handled above, works from whichever cell is given.
    if (m_nSingleCell == 0 && (x != m_ptLoc.GetCellX() || y != m_ptLoc.GetCellY()))
        return;
    if (world == nullptr)
        return;
    if (m_nMapSign != NoSign)
    {
        // Only the place is passed on: kind and style are worked out just when a sign is added.
        world->MoveMapSign(m_nMapSign, x, y, level);
        return;
    }
    const auto* unit = dynamic_cast<const CRPGUnit*>(this);
    const bool character = unit != nullptr && unit->IsPlayerCharacter() != 0;
    const auto* active = dynamic_cast<const CActive*>(this);
    // The mark flag counts only for an object that is no CRPGUnit.
    const bool marked = unit == nullptr && active != nullptr && (active->m_bMarkFlags & 1) != 0;
    const int32_t style = character || marked ? MarkedStyle : PlainStyle;
    // Another player's character keeps its type's kind but still gets MarkedStyle.
    const int32_t kind = character && IsLocallyControlled(GetPlayer()) ? LocalCharacterSign : typeKind;
    m_nMapSign = world->AddMapSign(x, y, level, kind, ForEver, style);
}

void CMapObject::UpdateMapVisibility(int32_t kind, int32_t x, int32_t y, int32_t level, int32_t show)
{
    DrawOnMiniMap(kind, x, y, level, show, true);
}

void CMapObject::UpdateMapMark(int32_t kind, int32_t x, int32_t y, int32_t level, int32_t show)
{
    DrawOnMiniMap(kind, x, y, level, show, false);
}

void CMapObject::DrawOnMiniMap(int32_t kind, int32_t x, int32_t y, int32_t level, int32_t show, bool withSign)
{
    uint16_t ownerMask = 0;
    int32_t colour = UnownedColour;
    if (CPlayer* owner = GetPlayer(); owner != nullptr)
    {
        // An owner without a game player leaves the mask 0 and so passes the owner test below as
        // an unowned object does, though with its own colour.
        ownerMask = owner->GetGamePlayer() != nullptr ? owner->GetGamePlayer()->m_iff : 0;
        colour = GetColourValue();
    }
    // Changes the drawn symbol only; UpdateMapSign takes its kind from the type record.
    if (UsesSpecialMapSymbol() != 0)
        kind = SpecialSymbol;
    // The level and cell tests must come before the hiddenMask lookup, which they keep within its
    // bounds.
    if (IsSeenBy(MiniMapPlayerMask()) == 0 || level < 0 || level >= CCellLayers::Levels || !IsCellInside(x, y))
        return;
    // Drawn where the block is not hidden from the viewing player.
    const uint16_t hidden = CellLayers().hiddenMask[level][BlockIndex(x >> 2, y >> 2)];
    // One shared bit hides the block: viewer mask 3 with hidden mask 2 gives 2, so not shown.
    const bool blockShown = (MiniMapGetViewerMask() & hidden) == 0;
    const bool ownerShown = ownerMask == 0 || (ownerMask & MiniMapGetShownMask()) != 0;
    // A hide request for an object with a sign passes even in a hidden block, or the sign would
    // stay behind there.
    if (!(blockShown || (show == 0 && m_nMapSign != NoSign)) || !ownerShown)
        return;
    const CInt4 rect = MiniMapGetRect();
    if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
        return;
    if (withSign)
        UpdateMapSign(x, y, level, show);
    MiniMapDrawObject(kind, ownerMask, colour, x, y, level, show);
}

// Returns -1 without a sign, otherwise the minimap player's mask, whether or not it equalled
// playerMask and the sign was removed.
int32_t CMapObject::RemoveMapSign(uint16_t playerMask)
{
    if (m_nMapSign == NoSign)
        return -1;
    const uint16_t minimapMask = MiniMapPlayerMask();
    if (playerMask == minimapMask)
    {
        if (CW* world = MiniMapGetWorld(); world != nullptr)
            world->RemoveMapSignById(m_nMapSign);
        m_nMapSign = NoSign;
    }
    return minimapMask;
}
