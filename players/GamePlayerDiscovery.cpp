// Discovery of the map by the sides: discovering blocks for a side's alliance and spies or for a mask, redrawing a
// block, covering a world for a side that joins a running game, and command 357, which puts sides (back) into play.
#include "players/GamePlayerDiscovery.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/Exploration.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"
#include "world/ObjectGrid.h"

#include <algorithm>

namespace
{

// Minimap redraw kinds of a cell: everything on the surface, the cell word and the heights in the tunnels.
constexpr int32_t SurfaceRedraw = 15;
constexpr int32_t TunnelRedraw = 3;
constexpr int32_t BlockCells = 1 << CCellLayers::BlockShift;
// Width in blocks of the edge strip that MarkWorldArea leaves undiscovered.
constexpr int32_t BorderBlocks = 2;
// The done word of a queued command that has not run.
constexpr uint32_t NotDone = 0;

// Guards the index into hiddenMask: a block or level outside these ranges would read past the
// arrays.
bool InGrid(int32_t bx, int32_t by, int32_t level)
{
    return bx >= 0 && by >= 0 && bx < CCellLayers::Blocks && by < CCellLayers::Blocks && level >= 0 &&
           level < CCellLayers::Levels;
}

// Calls f(map object) for every live object of the block's grid bucket whose main object is a map object; dead
// entries leave the bucket.
template <class F>
void ForEachMapObjectOfBlock(int32_t bx, int32_t by, F f)
{
    if (GridBucket(bx, by) == nullptr)
        return;
    CRefArray dropped;
    objectgrid::PruneGridBucket(bx, by, dropped);
    for (int32_t i = 0;; ++i)
    {
        // The bucket is fetched and its size read again on each pass, because f may change the
        // grid while the walk is running.
        const CGridBucket* bucket = GridBucket(bx, by);
        if (bucket == nullptr || i >= bucket->GetSize())
            break;
        auto* object = static_cast<CGeneric*>((*bucket)[i]);
        // Pruning ran before the walk, but an earlier call of f can unlink a later entry, so the
        // link is tested again here.
        if (!object->IsLinked())
            continue;
        // An entry can be a part of a larger object, so f gets the main object. There is no
        // duplicate test: two parts in one bucket hand the same object over twice.
        CGeneric* main = object->GetMainObject();
        CMapObject* mapObject = main != nullptr ? main->AsMapObject() : nullptr;
        if (mapObject != nullptr)
            f(*mapObject);
    }
}

} // namespace

// Right and bottom of the rectangle are exclusive, so one cell is taken off before the shift. A
// world from cell 0 to 64 gives blocks 0 to 15; without the subtraction it would claim block 16 as
// well.
CInt4 WorldBlocks(const CW& world)
{
    const int32_t last = CCellLayers::Blocks - 1;
    const CInt4& rect = world.m_rect;
    return CInt4(std::max(rect.left >> CCellLayers::BlockShift, 0), std::max(rect.top >> CCellLayers::BlockShift, 0),
                 std::min((rect.right - 1) >> CCellLayers::BlockShift, last),
                 std::min((rect.bottom - 1) >> CCellLayers::BlockShift, last));
}

uint16_t DiscoveryViewMask()
{
    const CGamePlayer* viewer = MiniMapGetPlayer();
    return viewer != nullptr ? viewer->m_iff : 0;
}

// An empty mask, no current world or a world without a script makes this a no-op.
void ReportChangedDiscovery(uint16_t mask)
{
    CW* world = CGame::GetCurrentWorld();
    if (mask != 0 && world != nullptr && world->m_script != nullptr)
        world->m_script->AddRevealedPlayers(mask);
}

void RedrawBlock(int32_t bx, int32_t by, int32_t level)
{
    // Callers can come here directly, without the grid test of DiscoverBlockForMask.
    if (!InGrid(bx, by, level))
        return;
    const int32_t x0 = bx * BlockCells;
    const int32_t y0 = by * BlockCells;
    for (int32_t y = y0; y < y0 + BlockCells; ++y)
    {
        for (int32_t x = x0; x < x0 + BlockCells; ++x)
            MiniMapDrawCell(level != 0 ? TunnelRedraw : SurfaceRedraw, x, y, level);
    }
    RenderHooks().TerrainResetRect(x0, y0, x0 + BlockCells, y0 + BlockCells, level);
    ForEachMapObjectOfBlock(bx, by, [](CMapObject& object) { object.ShowOnMap(1); });
}

// Clears the mask's bits in the block's word. With hidden 0x000E and mask 0x0006, cleared is
// 0x0006 and the word becomes 0x0008; a second call with the same mask finds nothing to clear and
// returns 0, so no redraw or report is repeated.
int32_t DiscoverBlockForMask(int32_t bx, int32_t by, int32_t level, uint16_t mask)
{
    if (!InGrid(bx, by, level))
        return 0;
    uint16_t& hidden = CellLayers().hiddenMask[level][BlockIndex(bx, by)];
    const uint16_t cleared = hidden & mask;
    if (cleared == 0)
        return 0;
    hidden = static_cast<uint16_t>(hidden & ~mask);
    // Only bits that really went are compared with the viewer, and the word is already updated, so
    // the redraw sees the new state.
    if ((cleared & DiscoveryViewMask()) != 0)
        RedrawBlock(bx, by, level);
    ReportChangedDiscovery(mask);
    return 1;
}

int32_t CGamePlayer::DiscoverBlock(int32_t bx, int32_t by, int32_t level)
{
    // A side discovers for its whole alliance and for the sides that spy on it.
    return DiscoverBlockForMask(bx, by, level, static_cast<uint16_t>(m_spies | m_alliance));
}

// Discovers the world's inner blocks on one level. Blocks 0 to 15 give 2 to 13 in each direction;
// a world less than five blocks wide or high has no inner blocks, and the loops do nothing.
void CGamePlayer::MarkWorldArea(CW* world, int32_t level)
{
    if (world == nullptr || level < 0 || level >= CCellLayers::Levels)
        return;
    const CInt4 blocks = WorldBlocks(*world);
    for (int32_t by = blocks.top + BorderBlocks; by <= blocks.bottom - BorderBlocks; ++by)
    {
        for (int32_t bx = blocks.left + BorderBlocks; bx <= blocks.right - BorderBlocks; ++bx)
            DiscoverBlock(bx, by, level);
    }
}

// Sets this player's own bit in every block of its world on all levels. Other sides' bits stay as
// they are, and nothing is redrawn here.
void CPlayer::CoverWorld()
{
    if (m_pWorld == nullptr)
        return;
    const CInt4 blocks = WorldBlocks(*m_pWorld);
    for (auto& level : CellLayers().hiddenMask)
    {
        for (int32_t by = blocks.top; by <= blocks.bottom; ++by)
        {
            for (int32_t bx = blocks.left; bx <= blocks.right; ++bx)
                level[BlockIndex(bx, by)] = static_cast<uint16_t>(level[BlockIndex(bx, by)] | m_wIff);
        }
    }
}

// Puts the mask's sides back into play in this player's world. The sides are marked as playing
// first, then map signs and discovery are reset block by block, then objects are registered again
// and the minimap redrawn from the new masks, and the script is told last.
void CPlayer::ResetSides(uint16_t mask)
{
    if (m_pWorld == nullptr)
        return;
    // Bit n of the mask selects side n. A side counts only if its player in this world slot exists
    // and really stands in this world, so sides elsewhere keep their state.
    auto forEachSideHere = [this, mask](auto f)
    {
        for (int32_t n = 0; n < CGamePlayer::Sides; ++n)
        {
            CGamePlayer* side = (mask & (1u << n)) != 0 ? CGame::GetPlayer(n) : nullptr;
            CPlayer* player = side != nullptr ? side->GetPlayer(m_worldIndex) : nullptr;
            if (player != nullptr && player->GetWorld() == m_pWorld)
                f(*side, *player);
        }
    };
    forEachSideHere(
        [](CGamePlayer& side, CPlayer& player)
        {
            if (CAIPlayer* ai = player.GetAI())
                ai->m_dwState |= CAIPlayer::StateInGame;
            player.ClearGoals();
            side.m_observer = 0;
        });
    const CInt4 blocks = WorldBlocks(*m_pWorld);
    for (int32_t by = blocks.top; by <= blocks.bottom; ++by)
    {
        for (int32_t bx = blocks.left; bx <= blocks.right; ++bx)
        {
            ForEachMapObjectOfBlock(bx, by, [mask](CMapObject& object) { object.RemoveMapSign(mask); });
            // The bits are set on every level, while the object walk above runs once per block
            // because a grid bucket is not split by level.
            for (auto& level : CellLayers().hiddenMask)
                level[BlockIndex(bx, by)] = static_cast<uint16_t>(level[BlockIndex(bx, by)] | mask);
        }
    }
    // The world's list of map signs is emptied only when the side played on this computer is among
    // those reset.
    if ((mask & GetLocalPlayerMask()) != 0)
        m_pWorld->m_aMapSigns.SetSize(0, -1, 1);
    m_pWorld->ReregisterObjects();
    MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
    if (m_pWorld->m_script != nullptr)
        forEachSideHere([this](CGamePlayer& side, CPlayer&) { m_pWorld->m_script->SENDCP(side.m_number); });
}

// Runs the first waiting reset command out of the queue's order and leaves the others queued.
// Entries already done or without a command are passed over.
void CPlayer::RunPendingReset()
{
    for (int32_t i = 0; i < m_aQueue.GetSize(); ++i)
    {
        CQueuedCommand& entry = m_aQueue[i];
        if (entry.done != NotDone || entry.command == nullptr || entry.command->m_nCom != ResetSidesCommand)
            continue;
        CCommand* command = entry.command;
        // The extra reference keeps the command alive once its queue entry is removed. After
        // RemoveAt the entry reference must not be used, which is why the pointer was copied
        // first.
        command->AddRef();
        m_aQueue.RemoveAt(i);
        SetPlayerCommand1(command);
        command->Release();
        return;
    }
}
