/*
 * Builds and tears down a world and provides its small accessors: cell setters, named points, type
 * replacements and the forwarding of player changes to the mission script host. The cell setters
 * write straight into the cell layers shared by all worlds, indexed by absolute cell coordinates,
 * and then report the change through DrawCell, so the layer already holds the new value when the
 * minimap is told. The player methods pass their call on only while a script host exists.
 */
#include "world/CW.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "script/mission/CAIW.h"
#include "world/snapshot/CWorldSnapshot.h"
#include "world/MiniMap.h"

#include <algorithm>
#include <atomic>

namespace
{

// One switch for all worlds, not one for each; being atomic, it can be read on one thread while
// another sets it.
std::atomic<bool> s_readingLevelObjects{false};

} // namespace

CW::CW(CLevelInfo* levelInfo, void* scriptInstance)
{
    if (levelInfo != nullptr)
        m_LevelInfo = *levelInfo;
    // InitialFlags includes bit 31, so a new world defers its terrain changes until
    // RecomputeCellData runs.
    m_dwFlags = g_dwDefaultWorldFlags | InitialFlags;
    // Staggers the regrowth phases over one period: the default 400 gives 57, 114, 171, 228, 285,
    // 342 and 400 ticks, the integer division rounding down.
    for (int32_t i = 0; i < SRGSSteps; ++i)
        m_anSRGS[i] = m_nSRGS * (i + 1) / SRGSSteps;
    m_weather.SetWorld(this);
    // The mission script instance (a CScriptInstance) goes to the script host, which owns it from now on.
    m_script = new CAIW(this, static_cast<CScriptInstance*>(scriptInstance));
}

CW::~CW()
{
    // Comes first, while the script host and the snapshot still exist. Called from a destructor,
    // it runs this class's Unlink even for a derived world.
    Unlink();
    delete m_pSnapshot;
    m_pSnapshot = nullptr;
    if (m_script != nullptr)
        m_script->Release();
}

// The found state is answered apart from the value because -1 is itself a valid replacement.
int32_t CW::GetTypeReplacement(int32_t typeId, int32_t& replacement) const
{
    return m_replacements.Lookup(typeId, replacement) ? 1 : 0;
}

void CW::SetTypeReplacement(int32_t typeId, int32_t replacement)
{
    m_replacements.SetAt(typeId, replacement);
}

bool CW::IsReadingLevelObjects()
{
    return s_readingLevelObjects;
}

void CW::SetReadingLevelObjects(bool reading)
{
    s_readingLevelObjects = reading;
}

uint32_t CW::GetClassId() const
{
    return ClassIds::W;
}

int32_t CW::FindSceneArea(int32_t, int32_t, int32_t, int32_t, CInt4&, CStr&)
{
    return 0;
}

// Stores the rectangle as given; ClampedRect limits it to the grid when it is read.
void CW::SetSceneRectangle(const CInt4& rect, const CStr& name)
{
    m_rect = rect;
    m_levelName = name;
}

void CW::DrawCell(int32_t kind, int32_t x, int32_t y, int32_t level) const
{
    if (MiniMapGetWorld() == this && CGame::GetCurrentWorld() == this)
        MiniMapDrawCell(kind, x, y, level);
}

bool CW::CellChangesHeard() const
{
    return MiniMapGetWorld() == this && CGame::GetCurrentWorld() == this && MiniMapHearsCells();
}

void CW::SetHeight(int16_t height, int32_t x, int32_t y)
{
    CellLayers().height[CellIndex(x, y)] = static_cast<uint16_t>(height);
    DrawCell(ChangeHeight, x, y, 0);
}

void CW::SetCellType(uint32_t value, int32_t x, int32_t y, int32_t level)
{
    uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
    if (level == 0)
    {
        word = (word & ~CCellLayers::CellTypeMask) | (value & CCellLayers::CellTypeMask);
    }
    else if (level > 0 && level < CCellLayers::Levels)
    {
        // For upper levels the value works inverted: 0 or 1 sets the presence bit, 2 or more
        // clears it. A level out of range changes nothing here.
        const uint32_t bit = 1u << (CCellLayers::LevelPresentShift + level);
        word = value <= 1 ? word | bit : word & ~bit;
    }
    DrawCell(ChangeCellWord, x, y, level);
}

void CW::SetCellSurface(uint8_t value, int32_t x, int32_t y)
{
    uint8_t& surface = CellLayers().surface[CellIndex(x, y)];
    const int32_t oldKind = surface & CCellLayers::SurfaceKindMask;
    // The same kind again changes neither the cell, its resources nor what the minimap shows.
    if (oldKind == (value & CCellLayers::SurfaceKindMask))
        return;
    surface = static_cast<uint8_t>((surface & ~CCellLayers::SurfaceKindMask) | (value & CCellLayers::SurfaceKindMask));
    DrawCell(ChangeSurface, x, y, 0);
    // The byte is already overwritten, so the old kind has to be handed over.
    URON(oldKind, value & CCellLayers::SurfaceKindMask, x, y);
}

void CW::SetWaterHeight(int32_t level, int32_t x, int32_t y)
{
    constexpr uint16_t LevelMask = 0x1FFF;
    uint16_t& water = CellLayers().water[CellIndex(x, y)];
    // Levels wrap at 13 bits rather than clamp: 8192 stores 0. A word of 0xE005 set to level 3
    // becomes 0xE003.
    water = static_cast<uint16_t>((water & ~LevelMask) | (level & LevelMask));
    DrawCell(ChangeHeight, x, y, 0);
}

void CW::SetResource(int32_t amount, int32_t x, int32_t y)
{
    amount = std::min<int32_t>(amount, MaxResources);
    // An amount of 12 is stored as the flag with 10; 0 or a negative amount clears the whole byte,
    // flag included.
    CellLayers().resource[CellIndex(x, y)] =
        amount >= 1 ? static_cast<uint8_t>(CCellLayers::ResourceFlag | amount) : uint8_t{0};
    DrawCell(ChangeResources, x, y, 0);
}

int32_t CW::GetNamedPoint(const char* name, int32_t key, int32_t& x, int32_t& y, int32_t& z, int32_t& heading) const
{
    const SPointRecord* point = m_aNamedPoints.Find(name, key);
    if (point == nullptr)
        return 0;
    // In a world whose left edge is 64, a point stored with x 10 is answered as 74; z has no such
    // offset.
    x = point->x + m_rect.left;
    y = point->y + m_rect.top;
    z = point->z;
    heading = point->heading;
    return 1;
}

// Stores x and y unchanged, so the caller passes them relative to the map's corner.
void CW::SetNamedPoint(const char* name, int32_t key, int32_t x, int32_t y, int32_t z, int32_t heading)
{
    m_aNamedPoints.Set(name, key, x, y, z, heading);
}

void CW::RemoveNamedPoint(const char* name, int32_t key)
{
    m_aNamedPoints.Remove(name, key);
}

void CW::CopyNamedPointGroup(CNamedPointList& target, const CNamedPointList& source)
{
    target = source;
}

CInt4 CW::ClampedRect() const
{
    // GridSize itself is allowed because right and bottom are exclusive; a span from -8 to 300
    // becomes 0 to 256.
    return CInt4(std::clamp(m_rect.left, 0, GridSize), std::clamp(m_rect.top, 0, GridSize),
                 std::clamp(m_rect.right, 0, GridSize), std::clamp(m_rect.bottom, 0, GridSize));
}

void CW::AddPlayer(CGamePlayer* player)
{
    RecordStubCall("CW::AddPlayer %s", m_levelName.c_str());
    if (m_script != nullptr)
        m_script->AddPlayer(player);
}

void CW::RemovePlayer(CGamePlayer* player)
{
    if (m_script != nullptr)
        m_script->RemovePlayer(player);
}

void CW::BindPlayers()
{
    RecordStubCall("CW::BindPlayers %s", m_levelName.c_str());
    if (const CLocalPlayer* controller = CGame::GetLocalController())
    {
        constexpr uint32_t TakenBits = 0x600000;
        constexpr uint32_t ShowBit = 0x200000;
        // Both view bits are replaced by the controller's; without a local controller the flag
        // word stays as it is.
        m_dwFlags = (m_dwFlags & ~TakenBits) | (controller->m_dwDisplayFlags & TakenBits);
        // With the show bit set and 0x40 clear, bit 1 goes on and bit 2 off; otherwise only bit 1
        // is cleared and bit 2 keeps its state.
        if ((m_dwFlags & ShowBit) != 0 && (m_dwFlags & 0x40) == 0)
            m_dwFlags = (m_dwFlags | 0x2) & ~0x4u;
        else
            m_dwFlags &= ~0x2u;
    }
    if (m_script != nullptr)
        m_script->BindPlayers();
}

void CW::DetachPlayers()
{
    RecordStubCall("CW::DetachPlayers %s", m_levelName.c_str());
    if (m_script != nullptr)
        m_script->DetachPlayers();
}
