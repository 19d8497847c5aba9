/*
 * Runs a passive map object whose kind decides its behaviour: tunnels and teleports carry a unit
 * to a linked partner, while regeneration and conversion places act on units standing in an area
 * of cells. CreatePos sets up links, marks and cells, Step drives the kind's work, and
 * UnregisterNet takes the marks back. For a passage, GetGuideDirection steers the unit and calls
 * RequestEntry, StepTransport hands it to the partner's Receive, and that end then lets it out.
 * The kinds share m_nState, m_nTicks and m_nCountdown, so the meaning of these values depends on
 * the kind.
 */
#include "objects/passive/C1040211.h"

#include "app/state/CGame.h"
#include "core/CStream.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CExpl.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CScriptedActive.h"
#include "objects/units/UnitStreams.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>

namespace holderbase
{

constexpr uint32_t PassageBit = 1u << CCellLayers::LevelPresentShift;
constexpr uint32_t TerrainChangeFlags = 2048;
constexpr uint32_t DigChangeFlags = 6144;
constexpr int32_t PassageCellCentre = 128;
constexpr uint32_t OccupancyBlocked = 4;
constexpr uint16_t CommandMove = 8;
constexpr uint16_t CommandMoveTo = 9;
constexpr uint16_t CommandEnter = 14;
// The script-set protection bit of an active object that keeps conversion places from taking it.
constexpr uint8_t ProtectNoPlaceConversion = 0x40;
// These four answers share one return value with the directions 0 to 7 and the plain -1. All have
// the top bit set and lie far below -1, so a caller can tell them apart by comparing the value.
constexpr int32_t Refused = static_cast<int32_t>(0x80000000u);
constexpr int32_t StillMoving = static_cast<int32_t>(0x80000001u);
constexpr int32_t Done = static_cast<int32_t>(0x80000002u);
constexpr int32_t Wait = static_cast<int32_t>(0x80000003u);
// Largest extra-cell count a save may name (mesh points 0 to 7, with room for editors that add more).
constexpr int32_t MaxExtraCells = 256;

// The teleports placed in the worlds, in placement order; not saved (loaded teleports join again when registered).
std::vector<C1040211*>& Teleports()
{
    // The list holds plain pointers without references. UnregisterNet must therefore take a
    // teleport out before the object can go, or GetLinkingObjects would walk over a dead entry.
    static std::vector<C1040211*> list;
    return list;
}

int32_t Sign(int32_t value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Both arguments must be -1, 0 or 1, as Sign gives them. Straight steps give 0 to 3 and diagonal
// ones 4 to 7: (0, -1) reads Table[1][0] = 0, (1, 0) reads Table[2][1] = 1 and (1, -1) reads
// Table[2][0] = 5. No movement gives -1.
int32_t DirectionOf(int32_t dx, int32_t dy)
{
    static constexpr int32_t Table[3][3] = {{4, 3, 7}, {0, -1, 2}, {5, 1, 6}};
    return Table[dx + 1][dy + 1];
}

bool IsAliveObject(const CGeneric* object)
{
    return object != nullptr && object->IsLinked() && object->IsActive();
}

bool IsAliveAndPlaced(const CGeneric* object)
{
    return IsAliveObject(object) && object->IsPlaced();
}

CMoveable* AsUnit(CGeneric* object)
{
    return object != nullptr ? object->AsMoveable() : nullptr;
}

bool IsOnItsWay(CGeneric* unit)
{
    CMoveable* moveable = AsUnit(unit);
    return moveable != nullptr && (moveable->m_dwMoveFlags & CMoveable::MoveOnItsWay) != 0;
}

// The command is borrowed from the unit, and the result is null for a null unit or one that is not
// a CScriptedActive. IsMoveCommand accepts that null, so the two can be chained without a test
// between them.
const CCommand* UnitCommand(CGeneric* unit)
{
    auto* scripted = dynamic_cast<CScriptedActive*>(unit);
    return scripted != nullptr ? scripted->GetScriptCommand() : nullptr;
}

bool IsMoveCommand(const CCommand* command)
{
    return command != nullptr && command->m_nCom >= 7 && command->m_nCom <= 9;
}

bool IsPlaceConversionOff(CGeneric* unit)
{
    const auto* active = dynamic_cast<const CActive*>(unit);
    return active != nullptr && (active->GetScriptFlag() & ProtectNoPlaceConversion) != 0;
}

CW* WorldOf(CGeneric* object)
{
    CPlayer* owner = object != nullptr ? object->GetPlayer() : nullptr;
    return owner != nullptr ? owner->GetWorld() : nullptr;
}

void KillOutright(CGeneric* unit)
{
    if (CMoveable* moveable = AsUnit(unit))
        moveable->TakeDamage(moveable->GetPosition(), -1, nullptr, nullptr);
}

// The caller keeps its own reference and must drop it separately. An effect that has already left
// the map is skipped, so calling this twice does no harm.
void EndEffect(CGeneric* effect)
{
    if (effect != nullptr && effect->IsPlaced())
        effect->UnregisterNet(0);
}

uint16_t UnitMask(CGeneric* unit)
{
    return unit != nullptr ? unit->GetPlayerMask() : uint16_t{0};
}

} // namespace holderbase

using namespace holderbase;

// m_pLinked is a plain pointer that carries a counted reference. ReleaseHeld and Destroy set it to
// null when they give the reference back, so it is not released twice here.
C1040211::~C1040211()
{
    if (m_pLinked != nullptr)
        m_pLinked->Release();
}

uint32_t C1040211::GetClassId() const
{
    return ClassIds::C1040211;
}

int32_t C1040211::TypeField(int32_t field, int32_t fallback) const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

// The pointer is borrowed from the list and may be null, either because the index is out of range
// or because the entry itself is empty. Removing the entry can end the object's life.
CGeneric* C1040211::GetUnit(int32_t index) const
{
    return index >= 0 && index < m_units.GetSize() ? static_cast<CGeneric*>(m_units[index]) : nullptr;
}

CGeneric* C1040211::GetEffect(int32_t index) const
{
    return index >= 0 && index < m_effects.GetSize() ? static_cast<CGeneric*>(m_effects[index]) : nullptr;
}

// A full turn is 256, so an eighth is 32. A remainder of 15 or more rounds up: 46 is 32 + 14 and
// gives 32, while 47 gives 64. Near the end of the turn the cast wraps, so 250 becomes 256 and
// then 0.
uint8_t C1040211::RoundToEighth(int32_t direction)
{
    const int32_t low = direction & 0x1F;
    return static_cast<uint8_t>((direction & ~0x1F) + (low >= 15 ? 32 : 0));
}

// Part 1 of the mesh is the door. With no more than one frame there is nothing to play, and the
// passage code then skips the opening and closing states altogether.
bool C1040211::DoorAnimates() const
{
    return LastFrame(1) > 0;
}

// Gives the index of the last frame, so a part with five frames gives 4. A missing mesh, a part
// outside 0 to 2 and a part with one frame or none all give 0, which callers read as not animated.
uint16_t C1040211::LastFrame(int32_t part) const
{
    if (m_pMesh == nullptr || part < 0 || part > 2)
        return 0;
    const uint16_t count = m_pMesh->m_frameCounts[part];
    return count > 1 ? static_cast<uint16_t>(count - 1) : uint16_t{0};
}

// ---- saved form ----

int C1040211::Save(CStream& stream)
{
    // The order and width of the fields below must match Load exactly, as nothing in the stream
    // names them. The base part comes first in both.
    if (CArtefact::Save(stream) == 0)
        return 0;
    stream.WriteInt(m_nState);
    units::WriteRef(stream, m_pLinked);
    stream.WriteInt(m_bReserved);
    units::WriteRef(stream, m_pPassenger.Get());
    stream.WriteInt(m_bWantsIn);
    stream.WriteShort(m_destCell.x).WriteShort(m_destCell.y).WriteShort(m_destCell.z);
    stream.WriteInt(m_nTicks);
    for (int32_t value : m_area)
        stream.WriteInt(value);
    // The -1 fills the place of the growth value that Load reads into growBy and then ignores.
    // Leaving it out would shift everything after it.
    stream.WriteInt(static_cast<int32_t>(m_extraCells.size())).WriteInt(-1);
    for (const CShort3& cell : m_extraCells)
        stream.WriteShort(cell.x).WriteShort(cell.y).WriteShort(cell.z);
    if (m_units.Save(stream) == 0 || m_effects.Save(stream) == 0)
        return 0;
    units::WriteRef(stream, m_pConverting.Get());
    stream.WriteInt(m_nCountdown);
    units::WriteRef(stream, m_pConvertEffect.Get());
    return stream.IsGood() ? 1 : 0;
}

int C1040211::Load(CStream& stream)
{
    if (CArtefact::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_nState);
    if (m_pLinked != nullptr)
        m_pLinked->Release();
    units::ReadCountedRef(stream, m_pLinked);
    stream.ReadInt(m_bReserved);
    units::ReadRef(stream, m_pPassenger);
    stream.ReadInt(m_bWantsIn);
    stream.ReadShort(m_destCell.x).ReadShort(m_destCell.y).ReadShort(m_destCell.z);
    stream.ReadInt(m_nTicks);
    for (int32_t& value : m_area)
        stream.ReadInt(value);
    // The state selects the branch in StepTransport and StepConversion, so a value outside the
    // known range is rejected before anything else is read. The object is left idle and the load
    // fails.
    if (!stream.IsGood() || m_nState < StateIdle || m_nState > StateConverting)
    {
        m_nState = StateIdle;
        stream.SetState(2);
        return 0;
    }
    int32_t count = 0;
    int32_t growBy = 0;
    stream.ReadInt(count).ReadInt(growBy);
    m_extraCells.clear();
    // The count is checked before the vector grows. A cell takes three shorts, 6 bytes, so 256
    // cells need 1536 readable bytes. The 64-bit product cannot overflow, whatever count was read.
    if (!stream.IsGood() || count < 0 || count > MaxExtraCells ||
        static_cast<int64_t>(count) * 6 > stream.GetReadableBound())
    {
        stream.SetState(2);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        CShort3 cell;
        stream.ReadShort(cell.x).ReadShort(cell.y).ReadShort(cell.z);
        m_extraCells.push_back(cell);
    }
    // Both lists are emptied first, so entries from before the load cannot mix with the loaded
    // ones and upset the pairing of units and effects by index.
    m_units.SetSize(0, -1, 1);
    m_effects.SetSize(0, -1, 1);
    if (m_units.Load(stream) == 0 || m_effects.Load(stream) == 0)
    {
        stream.SetState(2);
        return 0;
    }
    units::ReadRef(stream, m_pConverting);
    stream.ReadInt(m_nCountdown);
    units::ReadRef(stream, m_pConvertEffect);
    if (!stream.IsGood())
        stream.SetState(2);
    return stream.IsGood() ? 1 : 0;
}

// ---- placement ----

void C1040211::PointAtSlot(int32_t slot, CShort3& position, CByte3& direction)
{
    // Kinds that carry nobody have no entry or exit of their own, so both points fall back to the
    // object's position and facing, without the snapping done below.
    if (!IsTransport())
    {
        position = m_ptLoc;
        direction = m_dir;
        return;
    }
    CShort3 offset;
    // Without a mesh, or when the slot gives no position, the offset is zero. The point then falls
    // in the object's own cell.
    if (m_pMesh == nullptr || m_pMesh->GetSlotPos(slot, m_dir.x, offset) == 0)
        offset = CShort3();
    const int32_t angle = m_pMesh != nullptr && m_pMesh->m_slots[slot].position.x != CMeshInfo::UnusedSlot
                              ? m_pMesh->m_slots[slot].direction
                              : 0;
    // A cell is 256 units wide. Masking the low byte and adding 128 moves x and y to the cell's
    // centre: 0x0A80 + 0x0090 = 0x0B10 becomes 0x0B80, the middle of cell 11. The height is not
    // snapped.
    position = CShort3(static_cast<int16_t>(((m_ptLoc.GetUX() + offset.x) & ~0xFF) + PassageCellCentre),
                       static_cast<int16_t>(((m_ptLoc.GetUY() + offset.y) & ~0xFF) + PassageCellCentre),
                       static_cast<int16_t>(m_ptLoc.z + offset.z));
    direction = CByte3(RoundToEighth(m_dir.x + angle), 0, 0);
}

void C1040211::GetEntryPoint(CShort3& position, CByte3& direction)
{
    PointAtSlot(SlotEntry, position, direction);
}

void C1040211::GetExitPoint(CShort3& position, CByte3& direction)
{
    PointAtSlot(SlotExit, position, direction);
}

// Picks the cell a unit walks on to after it has come out: three cells ahead of the exit, then
// handed to FindFreeCellNear. Direction 0 points towards smaller y, hence the minus sign. The cast
// cuts towards zero, so a diagonal moves 2 cells per axis (3 * 0.707 = 2.12). m_destCell holds
// cell numbers, not fine positions.
void C1040211::FindDestCell()
{
    CShort3 exit;
    CByte3 direction;
    GetExitPoint(exit, direction);
    const int32_t level = exit.GetLevel();
    int32_t x = exit.GetCellX() + static_cast<int32_t>(3.0f * SinTable[direction.x]);
    int32_t y = exit.GetCellY() - static_cast<int32_t>(3.0f * CosTable[direction.x]);
    CW* world = GetWorldAt(exit.GetCellX(), exit.GetCellY());
    if (world != nullptr)
    {
        const CInt4 rect = world->GetCellRect();
        // The right and bottom edges of the rectangle lie one past the last cell, so the upper
        // limits are one less.
        x = std::clamp(x, rect.left, rect.right - 1);
        y = std::clamp(y, rect.top, rect.bottom - 1);
    }
    FindFreeCellNear(x, y, level);
    m_destCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
}

void C1040211::FootprintRectAt(CInt4& rect, int32_t x, int32_t y, int32_t direction) const
{
    // A single-cell object covers its own cell whatever its mesh's mask says.
    if (IsSingleCell() != 0)
        rect = CInt4(x, y, x + 1, y + 1);
    else
        GetFootprintRectAt(rect, x, y, direction);
}

// Lowers the footprint and a border one cell wide around it, and gives those cells tunnel tiles.
// Nothing happens when the type names no tile. For a single-cell footprint at (10, 20) the loops
// run over x 9 to 11 and y 19 to 21, because right and bottom are already one past the footprint.
void C1040211::DigTunnel(int32_t x, int32_t y, int32_t direction)
{
    const int32_t tile = TypeField(FieldTunnelTile, -1);
    if (tile == -1)
        return;
    CInt4 rect;
    FootprintRectAt(rect, x, y, direction);
    const int32_t x0 = rect.left - 1;
    const int32_t y0 = rect.top - 1;
    const int32_t x1 = rect.right;
    const int32_t y1 = rect.bottom;
    CCellLayers& layers = CellLayers();
    CW* world = GetWorldAt(x, y);
    int32_t c = 1;
    for (int32_t cy = y0; cy <= y1; ++cy)
    {
        for (int32_t cx = x0; cx <= x1; ++cx)
        {
            if (!IsCellInside(cx, cy))
                continue;
            const int32_t i = CellIndex(cx, cy);
            // A cell that is already dug must not be lowered a second time, which matters where
            // two tunnels lie close together. Cells with the kept tile stay as they are.
            if ((layers.cellWord[i] & CCellLayers::TunnelDug) != 0 || layers.tunnelByte[i] == KeptTunnelTile)
                continue;
            layers.tunnelHeight[i] = static_cast<uint16_t>(layers.tunnelHeight[i] - CCellLayers::TunnelDepth);
            // With a world the cell type goes through SetCellType. Without one the dug bit is set
            // directly, so that the test above still recognises the cell next time.
            if (world != nullptr)
                world->SetCellType(0, cx, cy, 1);
            else
                layers.cellWord[i] |= CCellLayers::TunnelDug;
            // The four corners take the base tile. The other cells cycle through the three tiles
            // after it: c runs 1, 2, 3 and back to 1, since 3 % 3 + 1 = 1. Skipped cells do not
            // advance the cycle.
            const bool corner = (cx == x0 || cx == x1) && (cy == y0 || cy == y1);
            if (corner)
                layers.tunnelByte[i] = static_cast<uint8_t>(tile);
            else
            {
                layers.tunnelByte[i] = static_cast<uint8_t>(tile + c);
                c = c % 3 + 1;
            }
        }
    }
    // The reported rectangle reaches two cells beyond the dug ring on the low sides. The call
    // comes after the loops, so the world works from the finished cells.
    if (world != nullptr)
        world->ApplyTerrainChange(CInt4(x0 - 2, y0 - 2, x1 + 2, y1 + 2), 1, 0, DigChangeFlags);
}

// Places the object and then sets up what its kind needs. A tunnel is refused with 0 when another
// tunnel already stands in the cell on that level. Finding this object itself there is allowed, so
// it can be placed again on its own cell.
int32_t C1040211::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                            int32_t registerFlag)
{
    if (IsTunnel())
    {
        CRefPtr<CMapObject> found;
        FindObjectInCell(cellX, cellY, level, found,
                   [](CMapObject& object) {
                       return IsA(object.GetClassId(), ClassIds::C1040211) &&
                              static_cast<C1040211&>(object).IsTunnel();
                   });
        if (found.Get() != nullptr && found.Get() != this)
            return 0;
    }
    if (CArtefact::CreatePos(cellX, cellY, level, alpha, value, registerFlag) == 0)
        return 0;
    const int32_t kind = GetKind();
    if (kind == TunnelKind)
    {
        // The two entrances of a tunnel lie on levels 0 and 1 of the same cell. This looks for the
        // opposite one, and only if it is missing is a twin created.
        const int32_t other = level == 0 ? 1 : 0;
        CRefPtr<CMapObject> found;
        FindObjectInCell(cellX, cellY, other, found,
                   [this](CMapObject& object) {
                       return &object != this && IsA(object.GetClassId(), ClassIds::C1040211) &&
                              static_cast<C1040211&>(object).IsTunnel();
                   });
        C1040211* twin = static_cast<C1040211*>(found.Get());
        if (twin == nullptr)
        {
            const int32_t twinType = MakeTwinTypeId(m_nTypeId, level == 0 ? 1 : 0);
            if (CParamDatabase::Instance().GetRecord(twinType) != nullptr)
            {
                // Creating the twin calls CreatePos a second time, for the other level. That stays
                // one level deep, because this object is already placed and the inner call finds
                // it instead of making a third.
                CGeneric* made = CreateGameObject(twinType, nullptr, 1, 0);
                auto* holder = made != nullptr ? dynamic_cast<C1040211*>(made) : nullptr;
                if (holder != nullptr && holder->IsTunnel())
                {
                    // The twin links back to this one once it is placed (it finds this entrance opposite).
                    holder->CreatePos(cellX, cellY, other, alpha, value, 1);
                    if (holder->IsPlaced())
                        twin = holder;
                }
                // The reference from CreateGameObject is given back whether or not the twin could
                // be placed. A placed twin stays usable below because the link made in the inner
                // call holds it.
                if (made != nullptr)
                    made->Release();
            }
        }
        // Each direction of the link is checked on its own, since the inner CreatePos may already
        // have made both. Both links are counted, so the pair keeps each other alive until
        // ReleaseHeld or Destroy cuts them.
        if (twin != nullptr && twin->m_pLinked != this)
        {
            if (twin->m_pLinked != nullptr)
                twin->m_pLinked->Release();
            twin->m_pLinked = this;
            AddRef();
            twin->ApplyToGrid(GridApply, -1, -1, -1, -1);
        }
        if (twin != nullptr && m_pLinked != twin)
        {
            if (m_pLinked != nullptr)
                m_pLinked->Release();
            m_pLinked = twin;
            twin->AddRef();
            ApplyToGrid(GridApply, -1, -1, -1, -1);
        }
        FindDestCell();
        // Only the entrance on level 1 digs. A pair therefore digs once, whichever of the two was
        // placed first.
        if (level == 1)
            DigTunnel(cellX, cellY, m_dir.x);
    }
    else if (kind == RegenerationKind || kind == ConversionKind)
    {
        // The area is the footprint plus one cell on every side, stored with inclusive edges. A
        // single cell at (10, 20) has the rectangle 10, 20, 11, 21 and gives the area 9, 19 to 11,
        // 21. Loops over m_area must therefore use <=.
        CInt4 rect;
        FootprintRectAt(rect, cellX, cellY, m_dir.x);
        m_area[0] = rect.left - 1;
        m_area[1] = rect.top - 1;
        m_area[2] = rect.right;
        m_area[3] = rect.bottom;
        m_extraCells.clear();
        // Mesh points that are in use add single cells to the area. The list is rebuilt from
        // nothing, so placing the object again does not pile up old cells.
        for (int32_t slot = 0; slot < ExtraCellSlots && m_pMesh != nullptr; ++slot)
        {
            if (m_pMesh->m_slots[slot].position.x == CMeshInfo::UnusedSlot)
                continue;
            CShort3 offset;
            m_pMesh->GetSlotPos(slot, m_dir.x, offset);
            m_extraCells.emplace_back(static_cast<int16_t>((m_ptLoc.GetUX() + offset.x) >> 8),
                                      static_cast<int16_t>((m_ptLoc.GetUY() + offset.y) >> 8),
                                      static_cast<int16_t>(level));
        }
        MarkArea(1);
    }
    else if (kind == TeleportKind)
    {
        FindDestCell();
        // Placing again must not enter the teleport twice, or GetLinkingObjects would report it
        // twice.
        if (!m_bListed)
        {
            Teleports().push_back(this);
            m_bListed = true;
        }
    }
    return 1;
}

// ---- grid ----

void C1040211::SetPassageBit(bool on)
{
    CShort3 entry;
    CByte3 direction;
    GetEntryPoint(entry, direction);
    // The entry point comes from a mesh offset and can fall beyond the edge of the map. There is
    // no cell word to change then.
    if (!IsCellInside(entry.GetCellX(), entry.GetCellY()))
        return;
    uint32_t& word = CellLayers().cellWord[CellIndex(entry.GetCellX(), entry.GetCellY())];
    word = on ? (word | PassageBit) : (word & ~PassageBit);
}

// Mode 0 takes the object off the grid and other modes put it on. Clearing the passage bit works
// even when the object is no longer placed, while setting it and linking the way need a placed
// object. A teleport without a target shows no passage. Area marks are only cleared here;
// CreatePos and AfterLoad set them.
void C1040211::ApplyToGrid(int32_t mode, int32_t x, int32_t y, int32_t level, int32_t direction)
{
    CArtefact::ApplyToGrid(mode, x, y, level, direction);
    if (mode == 0 && (IsTunnel() || (IsTeleport() && m_pLinked != nullptr)))
        SetPassageBit(false);
    if (!IsPlaced())
        return;
    if (mode != 0 && (IsTunnel() || (IsTeleport() && m_pLinked != nullptr)))
        SetPassageBit(true);
    if (IsTransport() && mode != 0)
        LinkPassageWay();
    if (IsArea() && mode == 0)
        MarkArea(0);
}

// Opens the cell edges along the straight way from the entry towards the exit, four at most. The
// heading comes from the entry direction alone and does not turn on the way.
void C1040211::LinkPassageWay()
{
    CShort3 entry;
    CShort3 exit;
    CByte3 direction;
    CByte3 exitDirection;
    GetEntryPoint(entry, direction);
    GetExitPoint(exit, exitDirection);
    const int32_t d = direction.x;
    // Splits the turn of 256 into quarters: 225 to 255 and 0 to 32 give 0, 33 to 96 give 1, 97 to
    // 160 give 2 and the rest 3. These match the first four directions of DirectionOf.
    const int32_t q = (d > 224 || d < 33) ? 0 : (d <= 96 ? 1 : (d <= 160 ? 2 : 3));
    static constexpr int32_t Dx[4] = {0, 1, 0, -1};
    static constexpr int32_t Dy[4] = {-1, 0, 1, 0};
    const int32_t level = std::clamp<int32_t>(entry.GetLevel(), 0, CCellLayers::Levels - 1);
    const uint32_t bit = CellEdgeBit(level, q & 1);
    int32_t x = entry.GetCellX();
    int32_t y = entry.GetCellY();
    for (int32_t step = 0; step < 4; ++step)
    {
        const int32_t nx = x + Dx[q];
        const int32_t ny = y + Dy[q];
        // The edge between two cells is stored on the one with the larger coordinate, so both ways
        // of crossing it reach the same bit. Going from (5, 7) to (5, 6) uses the current cell,
        // and going from (5, 6) to (5, 7) uses the next one.
        const int32_t ox = (q == 0 || q == 3) ? x : nx;
        const int32_t oy = (q == 0 || q == 3) ? y : ny;
        if (IsCellInside(ox, oy))
            CellLayers().cellWord[CellIndex(ox, oy)] |= bit;
        x = nx;
        y = ny;
        if (x == exit.GetCellX() && y == exit.GetCellY())
            break;
    }
}

// Sets or clears the area's mark in the cell flags. The upper four bits hold one mark per level:
// level 0 uses 16 and level 2 uses 64.
void C1040211::MarkArea(int32_t set)
{
    CCellLayers& layers = CellLayers();
    const int32_t level = std::clamp<int32_t>(m_ptLoc.GetLevel(), 0, 3);
    const uint8_t bit = static_cast<uint8_t>(16u << level);
    for (int32_t y = m_area[1]; y <= m_area[3]; ++y)
    {
        for (int32_t x = m_area[0]; x <= m_area[2]; ++x)
        {
            if (!IsCellInside(x, y))
                continue;
            const int32_t i = CellIndex(x, y);
            // Clearing ignores occupancy, so a cell that became blocked after it was marked is
            // still cleaned up. Marking leaves blocked cells out, but only on levels for which the
            // cell word holds an occupancy value.
            if (set == 0)
                layers.flags[i] = static_cast<uint8_t>(layers.flags[i] & ~bit);
            else if (level >= CCellLayers::Levels || CellOccupancy(layers.cellWord[i], level) != OccupancyBlocked)
                layers.flags[i] = static_cast<uint8_t>(layers.flags[i] | bit);
        }
    }
    // The extra cells carry their own level and are marked even when blocked, unlike the cells of
    // the rectangle.
    for (const CShort3& cell : m_extraCells)
    {
        if (!IsCellInside(cell.x, cell.y))
            continue;
        const uint8_t extra = static_cast<uint8_t>(16u << std::clamp<int32_t>(cell.z, 0, 3));
        uint8_t& mark = layers.flags[CellIndex(cell.x, cell.y)];
        mark = set != 0 ? static_cast<uint8_t>(mark | extra) : static_cast<uint8_t>(mark & ~extra);
    }
}

// The position is given in cells, and both edges of the area count as inside. Extra cells are
// compared by x and y alone, because CreatePos gives them the object's own level.
int32_t C1040211::IsInArea(int32_t x, int32_t y, int32_t level) const
{
    if (level != m_ptLoc.GetLevel())
        return 0;
    if (x >= m_area[0] && x <= m_area[2] && y >= m_area[1] && y <= m_area[3])
        return 1;
    for (const CShort3& cell : m_extraCells)
    {
        if (cell.x == x && cell.y == y)
            return 1;
    }
    return 0;
}

void C1040211::GetFirstFreeCell(CShort3& out) const
{
    // The first extra cell wins without any test of its occupancy. Otherwise the rectangle is
    // searched row by row, and the object's own cell is the answer when nothing is free. The
    // result is in cells, not in fine coordinates.
    if (!m_extraCells.empty())
    {
        out = m_extraCells.front();
        return;
    }
    const int32_t level = m_ptLoc.GetLevel();
    for (int32_t y = m_area[1]; y <= m_area[3]; ++y)
    {
        for (int32_t x = m_area[0]; x <= m_area[2]; ++x)
        {
            if (IsCellInside(x, y) && level < CCellLayers::Levels &&
                CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level) != OccupancyBlocked)
            {
                out = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
                return;
            }
        }
    }
    out = CShort3(static_cast<int16_t>(m_ptLoc.GetCellX()), static_cast<int16_t>(m_ptLoc.GetCellY()),
                  static_cast<int16_t>(level));
}

// ---- links ----

void C1040211::GetLinkingObjects(CRefArray& list)
{
    list.RemoveAll();
    // A tunnel reports its twin, but a teleport reports those that lead to it and not its own
    // target. An entry takes one reference, so the object is counted up before it is added.
    if (IsTunnel() && m_pLinked != nullptr)
    {
        m_pLinked->AddRef();
        list.Add(m_pLinked);
    }
    else if (IsTeleport())
    {
        for (C1040211* teleport : Teleports())
        {
            if (teleport != this && teleport->m_pLinked == this)
            {
                teleport->AddRef();
                list.Add(teleport);
            }
        }
    }
}

// Changes the target of a teleport, where null removes it. Any other kind of object is turned away
// with the old link kept, and setting the same target again does nothing. The grid and the world
// are told here, so teleport code should drop its link through this call and not by clearing
// m_pLinked.
void C1040211::SetContent(CMapObject* target)
{
    if (target == m_pLinked)
        return;
    if (target != nullptr)
    {
        if (!IsA(target->GetClassId(), ClassIds::C1040211) || !static_cast<C1040211*>(target)->IsTeleport())
            return;
        target->AddRef();
    }
    const bool had = m_pLinked != nullptr;
    if (m_pLinked != nullptr)
        m_pLinked->Release();
    m_pLinked = target;
    CShort3 entry;
    CByte3 direction;
    GetEntryPoint(entry, direction);
    // The bit sits on this teleport's own entry cell, not on the target's. It is cleared only when
    // there was a link before.
    if (target != nullptr)
        SetPassageBit(true);
    else if (had)
        SetPassageBit(false);
    const int32_t x = entry.GetCellX();
    const int32_t y = entry.GetCellY();
    CW* world = GetGridWorld() != nullptr ? GetGridWorld() : CGame::GetCurrentWorld();
    if (world != nullptr)
        world->ApplyTerrainChange(CInt4(x, y, x + 1, y + 1), entry.GetLevel(), 0, TerrainChangeFlags);
}

// UnregisterNet calls this on the remaining teleports when one leaves. Those that lead elsewhere
// are not touched.
void C1040211::DropTarget(C1040211* teleport)
{
    if (teleport == nullptr || m_pLinked != teleport)
        return;
    SetContent(nullptr);
}

// ---- transport ----

void C1040211::Reserve()
{
    // The reservation is noted at both ends. The far end's state is no longer idle, so another
    // teleport leading to the same target has to wait, while m_bReserved lets this end get past
    // that same test.
    m_bReserved = 1;
    if (auto* far = dynamic_cast<C1040211*>(m_pLinked))
        far->m_nState = StateReserved;
}

// Asks for a place in the passage. The answer is 1 when the unit may walk in, -1 while the door is
// still opening, and 0 when it may not enter now. With 0, code tells whether that is final
// (Refused) or may be tried again (-1).
int32_t C1040211::RequestEntry(CGeneric* unit, int32_t& code)
{
    code = -1;
    if (m_pLinked == nullptr || !IsAliveObject(m_pLinked))
    {
        code = Refused;
        // A dead partner is dropped at once. The teleport does this through SetContent, so that
        // its passage bit goes too.
        if (IsTeleport())
            SetContent(nullptr);
        else if (m_pLinked != nullptr)
        {
            m_pLinked->Release();
            m_pLinked = nullptr;
        }
        return 0;
    }
    auto* far = dynamic_cast<C1040211*>(m_pLinked);
    // A living passenger other than the asker keeps the passage busy, but one that has died does
    // not. A far end that is not idle also blocks, unless this end made the reservation itself.
    CGeneric* passenger = m_pPassenger.Get();
    if ((passenger != nullptr && IsAliveObject(passenger) && passenger != unit) ||
        (far != nullptr && far->m_nState != StateIdle && m_bReserved == 0))
        return 0;
    const CCommand* command = UnitCommand(unit);
    // A unit ordered to one of the object's own cells is not on its way to the far end, so it is
    // refused instead of carried off.
    if (IsMoveCommand(command) && OccupiesCell(command->m_pos1.x, command->m_pos1.y, command->m_pos1.z))
    {
        code = Refused;
        return 0;
    }
    if (DoorAnimates())
    {
        // The first request reserves the far end and starts the door, and later ones wait for the
        // last frame. No passenger is recorded meanwhile, so StepDoorOpening holds the door open
        // at the end until a request succeeds.
        if (m_nState != StateOpening)
        {
            Reserve();
            m_nState = StateOpening;
            SetAnimFrame(1, 0);
            return -1;
        }
        if (GetAnimFrame(1) < LastFrame(1))
            return -1;
    }
    else
        Reserve();
    m_pPassenger = unit;
    m_nState = StateWalkingIn;
    m_bWantsIn = 0;
    if (command != nullptr && command->m_nCom == CommandEnter)
    {
        // An enter command counts as aimed here if its target is this object or a ghost object at
        // exactly the same position.
        CGeneric* target = command->GetTarget();
        const bool aimed = target == this || (target != nullptr && target->GetClassId() == ClassIds::GhostObject &&
                                              target->GetPosition().x == m_ptLoc.x &&
                                              target->GetPosition().y == m_ptLoc.y &&
                                              target->GetPosition().z == m_ptLoc.z);
        auto* active = dynamic_cast<CActive*>(unit);
        const uint32_t mode = active != nullptr ? active->GetCommandFlags() : 0;
        // The unit walks on to m_destCell only after its last command. Index 2 in a list of 3 is
        // the last one, since 2 + 1 >= 3. Without a running list the current command counts as
        // last.
        const bool last = active == nullptr ||
                          (mode & (CActive::ComQuickRecord | CActive::ComListRunning)) == 0 ||
                          active->GetCommandIndex() + 1 >= active->GetCommandList().GetSize();
        m_bWantsIn = aimed && last ? 1 : 0;
    }
    return 1;
}

// Tells a unit which way to step while it uses the passage. Asking has effects: a unit that is not
// yet the passenger requests entry here, and one that has stopped on the right cell moves the
// passage on. The answer is a direction, -1 for no guidance, or one of the special codes.
int32_t C1040211::GetGuideDirection(CGeneric* unit)
{
    if (!IsTransport() || unit == nullptr)
        return -1;
    if (unit != m_pPassenger.Get())
    {
        const CCommand* command = UnitCommand(unit);
        if (IsMoveCommand(command) && OccupiesCell(command->m_pos1.x, command->m_pos1.y, command->m_pos1.z))
            return Refused;
        int32_t code = -1;
        const int32_t answer = RequestEntry(unit, code);
        if (answer == 0)
            return code;
        if (answer == -1)
            return Wait;
    }
    const CShort3& at = unit->GetPosition();
    CShort3 point;
    CByte3 direction;
    if (m_nState == StateWalkingIn)
        GetEntryPoint(point, direction);
    else if (m_nState == StateLeaving && m_pLinked != nullptr)
        GetExitPoint(point, direction);
    else if (m_nState == StateLeaving)
        GetExitPoint(point, direction);
    else
        return -1;
    if (at.GetCellX() == point.GetCellX() && at.GetCellY() == point.GetCellY())
    {
        // Reaching the cell is not enough. The unit must have finished its step before the state
        // changes, or it would be taken off the map in mid-movement.
        if (IsOnItsWay(unit))
            return StillMoving;
        if (m_nState == StateWalkingIn)
        {
            OnPassengerAtEntry(unit);
            return -1;
        }
        OnPassengerAtExit(unit);
        return Done;
    }
    // Only the signs of the distances count, so the unit goes diagonally until one axis is level.
    // From (5, 9) to (7, 7) the signs are 1 and -1, which gives direction 5.
    return DirectionOf(Sign(point.GetCellX() - at.GetCellX()), Sign(point.GetCellY() - at.GetCellY()));
}

void C1040211::OnPassengerAtEntry(CGeneric* unit)
{
    (void)unit;
    // The door closes behind the passenger first. Since m_pPassenger is still set, the closing
    // state ends in StateInside, where the transfer takes place.
    if (DoorAnimates())
    {
        m_nState = StateClosing;
        SetAnimFrame(1, LastFrame(1));
    }
    else
        m_nState = StateInside;
}

// Lets the passenger go at the exit and gives it its next order. The result is 0 when there was no
// passenger and 1 otherwise. The unit may be null, in which case only the passage itself is tidied
// up.
int32_t C1040211::OnPassengerAtExit(CGeneric* unit)
{
    if (m_pPassenger.Get() == nullptr)
        return 0;
    if (unit != nullptr)
    {
        const CParRecord* type = unit->GetTypeRecord();
        const CPlayer* owner = unit->GetPlayer();
        const CShort3& at = unit->GetPosition();
        TraceLog("C1040211::OnPassengerAtExit: %s of player %d out at %d, %d, %d tick=%u\n",
                 type != nullptr && type->GetName() != nullptr ? type->GetName() : "?",
                 owner != nullptr ? owner->GetNumber() : -1, at.GetCellX(), at.GetCellY(), at.GetLevel(),
                 CGame::GetGameTick());
    }
    RefreshPassageMarks();
    if (m_bWantsIn != 0)
    {
        m_bWantsIn = 0;
        // The cell was chosen earlier and may be blocked by now, so it is worked out again before
        // the unit is sent there.
        if (IsCellInside(m_destCell.x, m_destCell.y) && m_destCell.z >= 0 && m_destCell.z < CCellLayers::Levels &&
            CellOccupancy(CellLayers().cellWord[CellIndex(m_destCell.x, m_destCell.y)], m_destCell.z) ==
                OccupancyBlocked)
            FindDestCell();
        if (auto* active = dynamic_cast<CActive*>(unit))
        {
            auto* command = new CCommand(CommandMoveTo);
            command->m_pos1 = CByte3(static_cast<uint8_t>(m_destCell.x), static_cast<uint8_t>(m_destCell.y),
                                     static_cast<uint8_t>(m_destCell.z));
            active->SetCommand(command);
            command->Release();
        }
    }
    else if (const CCommand* command = UnitCommand(unit); IsMoveCommand(command) && !OccupiesCell(command->m_pos1.x, command->m_pos1.y, command->m_pos1.z))
    {
        // Letting the unit out pointed it at the exit: a unit that passed on its way elsewhere goes on there.
        if (auto* active = dynamic_cast<CActive*>(unit))
        {
            // A fresh command with the old goal takes the unit on from the exit. Goals on the
            // object's own cells were left out by the test above.
            auto* next = new CCommand(CommandMoveTo);
            next->m_pos1 = command->m_pos1;
            active->SetCommand(next);
            next->Release();
        }
    }
    if (CMoveable* moveable = AsUnit(unit))
        moveable->OnProducedBy(this, 0);
    // The passenger is cleared before the door starts to close. Otherwise the closing state would
    // end in StateInside and send the unit through once more.
    m_pPassenger.Clear();
    if (DoorAnimates())
    {
        m_nState = StateClosing;
        SetAnimFrame(1, LastFrame(1));
    }
    else
    {
        m_nState = StateIdle;
        m_bReserved = 0;
    }
    return 1;
}

void C1040211::CancelPassage(CGeneric* unit)
{
    // Only the current passenger can cancel, so a unit that merely waits outside does not disturb
    // the one inside.
    if (unit == nullptr || unit != m_pPassenger.Get())
        return;
    m_pPassenger.Clear();
    RefreshPassageMarks();
    // In these states the far end may still be held for this passage. It is set free again, or it
    // would stay reserved with nobody coming.
    if (m_nState == StateOpening || m_nState == StateWalkingIn || m_nState == StateInside ||
        m_nState == StateClosing)
    {
        if (m_bReserved != 0)
        {
            if (auto* far = dynamic_cast<C1040211*>(m_pLinked))
                far->m_nState = StateIdle;
            m_bReserved = 0;
        }
    }
    // A door that is not yet closing starts from its last frame, and one that is already closing
    // just carries on. Both end idle, because the passenger is gone. Without a door the state
    // becomes idle directly.
    if (DoorAnimates() && m_nState != StateClosing)
    {
        m_nState = StateClosing;
        SetAnimFrame(1, LastFrame(1));
    }
    else if (!DoorAnimates() || m_nState != StateClosing)
        m_nState = StateIdle;
}

// Takes over a unit from the other end. It is placed at the entry point of this end, and from
// there it walks to the exit once the passage is open. A null unit just sets the passage idle.
void C1040211::Receive(CGeneric* unit, int32_t wantsIn)
{
    m_pPassenger = unit;
    m_bWantsIn = wantsIn;
    if (unit == nullptr)
    {
        m_nState = StateIdle;
        return;
    }
    CShort3 entry;
    CByte3 direction;
    GetEntryPoint(entry, direction);
    if (CMoveable* moveable = AsUnit(unit))
    {
        moveable->PlaceForLeaving(entry, direction.x, 1, 0);
        // Out at the far end its own side sees it again at once, and it looks around from there.
        if (CPlayer* owner = moveable->GetPlayer())
            moveable->AddSeenMask(static_cast<uint16_t>(owner->GetIff() | owner->GetAllianceMask()));
        moveable->UpdateSight();
    }
    // The passenger is already set, so the door state goes on to StateLetOut by itself when the
    // last frame is reached.
    if (DoorAnimates())
    {
        SetAnimFrame(1, 0);
        m_nState = StateOpening;
        return;
    }
    const int32_t effect = TypeField(FieldEffectType, -1);
    if (effect != -1)
    {
        // The arrival effect has the same upper half as the type's effect, with the lower half set
        // to 1: 0x00120000 gives 0x00120001. If there is no record for that type, the original
        // effect is used.
        const int32_t second = static_cast<int32_t>(static_cast<uint32_t>(effect) & 0xFFFF0000u) | 1;
        MakePassageEffect(ExitEffectTraceId,
                          CParamDatabase::Instance().GetRecord(second) != nullptr ? second : effect);
    }
    m_nState = StateLetOut;
}

// The effect's mask comes from m_pPassenger, so this must run while the passenger is still set.
// StepTransport calls it before clearing the passenger, and Receive after setting it.
void C1040211::MakePassageEffect(int32_t traceId, int32_t typeId)
{
    CShort3 entry;
    CByte3 direction;
    GetEntryPoint(entry, direction);
    if (CExpl* effect = CExpl::MakeOfType(typeId, traceId, entry, direction, UnitMask(m_pPassenger.Get())))
        effect->Release();
}

void C1040211::StepDoorOpening()
{
    // For a tunnel, part 2 of the mesh on the level 0 entrance moves first, one frame per call.
    // The door of part 1 does not start until that is finished. Opening at level 0 counts part 2
    // down, while opening at level 1 counts the twin's part 2 up.
    if (IsTunnel())
    {
        if (m_ptLoc.GetLevel() == 0)
        {
            if (LastFrame(2) > 0 && GetAnimFrame(2) > 0)
            {
                SetAnimFrame(2, static_cast<uint16_t>(GetAnimFrame(2) - 1));
                return;
            }
        }
        else if (auto* twin = dynamic_cast<C1040211*>(m_pLinked);
                 twin != nullptr && twin->LastFrame(2) > 0 && twin->GetAnimFrame(2) < twin->LastFrame(2))
        {
            twin->SetAnimFrame(2, static_cast<uint16_t>(twin->GetAnimFrame(2) + 1));
            return;
        }
    }
    if (GetAnimFrame(1) == 0)
        SetStateFlagsAndTick(2);
    // One frame per call: with a last frame of 4 it takes four calls to open, and the fifth lets
    // the passenger out. Without a passenger the door stays open here, waiting for RequestEntry.
    if (GetAnimFrame(1) < LastFrame(1))
        SetAnimFrame(1, static_cast<uint16_t>(GetAnimFrame(1) + 1));
    else if (m_pPassenger.Get() != nullptr)
        m_nState = StateLetOut;
}

void C1040211::StepTransport()
{
    switch (m_nState)
    {
    case StateOpening:
        StepDoorOpening();
        break;
    case StateInside:
    {
        auto* far = dynamic_cast<C1040211*>(m_pLinked);
        if (far != nullptr && IsAliveObject(far))
        {
            // This local reference keeps the unit alive between clearing m_pPassenger and the far
            // end taking it over.
            CRefPtr<CGeneric> passenger = m_pPassenger;
            if (passenger.Get() == nullptr)
            {
                m_nState = StateIdle;
                break;
            }
            const int32_t effect = TypeField(FieldEffectType, -1);
            if (!DoorAnimates() && effect != -1)
                MakePassageEffect(EntryEffectTraceId, static_cast<int32_t>(static_cast<uint32_t>(effect) & 0xFFFF0000u));
            const int32_t wantsIn = m_bWantsIn;
            // This end is reset before the hand-over, so it is already free when Receive runs. The
            // unit must leave the map before Receive places it again at the other end.
            m_pPassenger.Clear();
            m_bWantsIn = 0;
            m_bReserved = 0;
            m_nState = StateIdle;
            passenger->UnregisterNet(1);
            far->Receive(passenger.Get(), wantsIn);
            RefreshPassageMarks();
        }
        else
        {
            // The partner died while the unit was inside. The link is dropped and the unit comes
            // out again at this end's own exit.
            m_bReserved = 0;
            if (m_pLinked != nullptr)
            {
                if (IsTeleport())
                    SetContent(nullptr);
                else
                {
                    m_pLinked->Release();
                    m_pLinked = nullptr;
                }
            }
            m_nState = StateLetOut;
        }
        break;
    }
    case StateLetOut:
        if (m_pPassenger.Get() != nullptr)
        {
            m_nState = StateLeaving;
            CShort3 exit;
            CByte3 direction;
            GetExitPoint(exit, direction);
            if (CMoveable* moveable = AsUnit(m_pPassenger.Get()))
                moveable->SetLeavingTarget(this, exit);
            // ClearExit uses both counters while the unit leaves, so they have to start from zero
            // for each passenger.
            m_nCountdown = 0;
            m_nTicks = 0;
        }
        else
            m_nState = StateIdle;
        break;
    case StateLeaving:
        ClearExit();
        break;
    case StateClosing:
        // The last frame is the first one of the closing, so the flag is raised once, before the
        // frame is counted down.
        if (GetAnimFrame(1) == LastFrame(1))
            SetStateFlagsAndTick(4);
        if (GetAnimFrame(1) > 0)
            SetAnimFrame(1, static_cast<uint16_t>(GetAnimFrame(1) - 1));
        // The passenger decides what a closed door means: with one the unit has just come in and
        // is passed on, without one the passage is over.
        if (GetAnimFrame(1) == 0)
            m_nState = m_pPassenger.Get() != nullptr ? StateInside : StateIdle;
        break;
    default:
        break;
    }
}

void C1040211::AskToStepAside(CGeneric* unit)
{
    auto* active = dynamic_cast<CActive*>(unit);
    if (active == nullptr)
        return;
    const CShort3& at = unit->GetPosition();
    // The angle points from this object to the unit, so the unit is sent four cells further away
    // from it. An angle of 64 moves it by 4 in x and 0 in y.
    const int32_t a = DirectionAngle(at.GetUX() - m_ptLoc.GetUX(), at.GetUY() - m_ptLoc.GetUY()) & 0xFF;
    const int32_t x = at.GetCellX() + static_cast<int32_t>(4.0f * SinTable[a]);
    const int32_t y = at.GetCellY() - static_cast<int32_t>(4.0f * CosTable[a]);
    auto* command = new CCommand(CommandMove);
    command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(at.GetLevel()));
    active->SetCommand(command);
    command->Release();
}

// Called on each step while a unit is leaving, to get others out of the exit cell. The unit
// standing there is asked first. If the exit is still blocked later, all moving units in the 5 by
// 5 cells around it are asked, except the passenger.
void C1040211::ClearExit()
{
    ++m_nTicks;
    CShort3 exit;
    CByte3 direction;
    GetExitPoint(exit, direction);
    const int32_t x = exit.GetCellX();
    const int32_t y = exit.GetCellY();
    const int32_t level = exit.GetLevel();
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return;
    const uint32_t mark = CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level);
    // Marks 1 and 2 are given ExitPatience steps to clear by themselves. Mark 3 is acted on at
    // once, and other values need no action here.
    if ((mark == 1 || mark == 2) && m_nTicks < ExitPatience)
        return;
    if (mark < 1 || mark > 3)
        return;
    CRefPtr<CMapObject> found;
    GetMovingUnitInCell(x, y, level, found);
    if (found.Get() == nullptr || found.Get() == m_pPassenger.Get())
        return;
    // Zero means nobody has been asked yet for this passenger. From 1 on, the value counts the
    // steps with the exit still blocked.
    if (m_nCountdown == 0)
    {
        AskToStepAside(found.Get());
        m_nCountdown = 1;
        return;
    }
    if (++m_nCountdown <= ExitSquarePatience)
        return;
    for (int32_t cy = y - 2; cy <= y + 2; ++cy)
    {
        for (int32_t cx = x - 2; cx <= x + 2; ++cx)
        {
            CRefPtr<CMapObject> other;
            if (IsCellInside(cx, cy) && GetMovingUnitInCell(cx, cy, level, other) != 0 &&
                other.Get() != m_pPassenger.Get())
                AskToStepAside(other.Get());
        }
    }
    // Back to 1 and not 0, so the single request is not repeated. The whole square is asked again
    // after another ExitSquarePatience blocked steps.
    m_nCountdown = 1;
}

void C1040211::RefreshPassageMarks()
{
    // The colour is held in bits 4 to 7 of the passive kind, so 0x35 gives 3. Zero means there is
    // nothing to refresh.
    const int32_t colour = (GetPassiveKind() >> 4) & 0xF;
    if (colour == 0 || m_pMesh == nullptr)
        return;
    CShort3 entry;
    CShort3 exit;
    CByte3 direction;
    GetEntryPoint(entry, direction);
    GetExitPoint(exit, direction);
    const int32_t dx = Sign(exit.GetCellX() - entry.GetCellX());
    const int32_t dy = Sign(exit.GetCellY() - entry.GetCellY());
    int32_t x = entry.GetCellX();
    int32_t y = entry.GetCellY();
    const int32_t level = entry.GetLevel();
    // Walks from the entry towards the exit as long as the cells belong to this object, eight at
    // most. With both in the same cell the steps are zero, and the loop ends after one update.
    for (int32_t i = 0; i < 8 && OccupiesCell(x, y, level); ++i)
    {
        UpdateMapVisibility(colour, x, y, level, 1);
        if (dx == 0 && dy == 0)
            break;
        x += dx;
        y += dy;
    }
}

// ---- areas ----

bool C1040211::NeedsEffect(CGeneric* unit) const
{
    auto* active = dynamic_cast<CActive*>(unit);
    if (active == nullptr)
        return false;
    // Both flags must be set before missing hit points count. Magic points have no such condition,
    // and a bonus of 0 in the type rules out its half of the test.
    const uint32_t hpFlags = CActive::FlagHPRegen | CActive::FlagFromType;
    const bool hp = TypeField(FieldHPBonus, 0) != 0 && (active->GetFlags() & hpFlags) == hpFlags &&
                    active->GetHitPoints() < active->GetMaxHitPoints();
    const bool magic =
        TypeField(FieldMagicBonus, 0) != 0 && active->GetMagicPoints() < active->GetMaxMagicPoints();
    return hp || magic;
}

// Adds the unit to the list with a reference of its own. For regeneration it also raises the
// unit's rates and makes its effect, which shares the unit's index in m_effects. LeaveArea has to
// undo all of this with the same type values.
void C1040211::EnterArea(CGeneric* unit)
{
    unit->AddRef();
    m_units.Add(unit);
    if (GetKind() != RegenerationKind)
        return;
    if (auto* active = dynamic_cast<CActive*>(unit))
    {
        active->AdjustHPRegenAmount(TypeField(FieldHPBonus, 0), 1);
        active->AdjustMagicRegenAmount(TypeField(FieldMagicBonus, 0), 1);
    }
    const int32_t effectType = TypeField(FieldEffectType, -1);
    if (effectType == -1)
        return;
    // A unit that needs nothing still gets an effect, only with an empty player mask.
    // StepRegeneration switches it on later without having to create one.
    const bool needed = NeedsEffect(unit);
    CShort3 at = unit->GetPosition();
    if (TypeField(FieldEffectAtHook, 0) == 1 && unit->GetMainMesh() != nullptr)
    {
        CShort3 offset;
        if (unit->GetMainMesh()->GetSlotPos(UnitEffectSlot, unit->GetDirection().x, offset) != 0)
            at = CShort3(static_cast<int16_t>(at.x + offset.x), static_cast<int16_t>(at.y + offset.y),
                         static_cast<int16_t>(at.z + offset.z));
    }
    CExpl* effect = CExpl::MakeOfType(effectType, RegenerationEffectTraceId, at, unit->GetDirection(),
                                      needed ? UnitMask(unit) : uint16_t{0});
    if (effect != nullptr && !needed)
        effect->PE(1);
    // The list takes the creation reference; a missing effect keeps its place so indices stay paired.
    m_effects.Add(effect);
}

// Undoes EnterArea for one entry and moves the later ones down, so callers that remove several go
// from the end to the start. Rates are given back only to units that are still alive.
void C1040211::LeaveArea(int32_t index)
{
    CGeneric* unit = GetUnit(index);
    if (GetKind() == RegenerationKind)
    {
        if (auto* active = dynamic_cast<CActive*>(unit); active != nullptr && IsAliveObject(active))
        {
            active->AdjustHPRegenAmount(TypeField(FieldHPBonus, 0), 0);
            active->AdjustMagicRegenAmount(TypeField(FieldMagicBonus, 0), 0);
        }
        if (index < m_effects.GetSize())
        {
            EndEffect(GetEffect(index));
            m_effects.RemoveAt(index);
        }
    }
    else if (GetKind() == ConversionKind && unit != nullptr && unit == m_pConverting.Get())
    {
        // The unit being converted walked off or died, so the conversion is cancelled and the
        // place can take another one.
        m_nState = StateIdle;
        m_pConverting.Clear();
        m_nCountdown = 0;
        EndEffect(m_pConvertEffect.Get());
        m_pConvertEffect.Clear();
    }
    // The unit pointer used above is borrowed from this list, so the entry goes last.
    m_units.RemoveAt(index);
}

void C1040211::StepAreaScan()
{
    // The old value is tested, so a reload of 3 skips the calls that see 3, 2, 1 and 0 and scans
    // on the one that sees -1, every fifth call.
    const int32_t before = m_nTicks--;
    if (before >= 0)
        return;
    m_nTicks = ScanReload;
    const int32_t level = m_ptLoc.GetLevel();
    const auto look = [&](int32_t x, int32_t y, int32_t cellLevel)
    {
        CRefPtr<CMapObject> found;
        if (!IsCellInside(x, y) || GetMovingUnitInCell(x, y, cellLevel, found) == 0 || found.Get() == nullptr)
            return;
        // Units already listed are skipped. Without this, a unit that stays would receive the
        // regeneration bonus again at each scan.
        for (int32_t i = 0; i < m_units.GetSize(); ++i)
        {
            if (m_units[i] == found.Get())
                return;
        }
        EnterArea(found.Get());
    };
    for (int32_t y = m_area[1]; y <= m_area[3]; ++y)
    {
        for (int32_t x = m_area[0]; x <= m_area[2]; ++x)
            look(x, y, level);
    }
    for (const CShort3& cell : m_extraCells)
        look(cell.x, cell.y, cell.z);
}

void C1040211::DropUnitsThatLeft()
{
    // Unlike the scan for new units, this runs on every step. It goes backwards because LeaveArea
    // removes the entry at i.
    for (int32_t i = m_units.GetSize() - 1; i >= 0; --i)
    {
        CGeneric* unit = GetUnit(i);
        const bool stays = unit != nullptr && IsAliveAndPlaced(unit) &&
                           IsInArea(unit->GetPosition().GetCellX(), unit->GetPosition().GetCellY(),
                                    unit->GetPosition().GetLevel()) != 0;
        if (!stays)
            LeaveArea(i);
    }
}

void C1040211::StepRegeneration()
{
    StepAreaScan();
    DropUnitsThatLeft();
    if (m_effects.GetSize() == 0)
        return;
    for (int32_t i = 0; i < m_units.GetSize() && i < m_effects.GetSize(); ++i)
    {
        auto* effect = dynamic_cast<CExpl*>(GetEffect(i));
        if (effect == nullptr)
            continue;
        CGeneric* unit = GetUnit(i);
        // The effect is moved along with its unit while points are missing, and is only hidden
        // when they are full. It stays in the list, so the indices keep matching.
        if (NeedsEffect(unit))
        {
            effect->SetPlayerMask(UnitMask(unit));
            effect->PE(0);
            effect->SetPosition(unit->GetPosition(), unit->GetDirection(), 0);
            effect->SetStateFlags(16);
        }
        else
        {
            effect->SetPlayerMask(0);
            effect->PE(1);
            effect->ClearStateFlags(16);
        }
    }
}

void C1040211::EndConversion()
{
    m_nState = StateIdle;
    m_pConverting.Clear();
    m_nCountdown = 0;
    EndEffect(m_pConvertEffect.Get());
    m_pConvertEffect.Clear();
}

// Turns one unit at a time into the target type. When idle it picks the first suitable unit and
// starts the delay. Once the delay has run out, the unit is replaced if it has enough hit points
// and killed if it has not.
void C1040211::StepConversion()
{
    StepAreaScan();
    DropUnitsThatLeft();
    const int32_t target = TypeField(FieldTargetType, -1);
    if (m_nState == StateIdle)
    {
        const uint32_t accepted = static_cast<uint32_t>(TypeField(FieldAcceptedKinds, 0));
        for (int32_t i = 0; i < m_units.GetSize(); ++i)
        {
            CGeneric* unit = GetUnit(i);
            // The unit must have stopped moving. The type test also keeps a freshly converted
            // unit, which still stands in the area, from being picked again.
            if (unit == nullptr || IsOnItsWay(unit) || unit->GetTypeId() == target ||
                unit->GetTypeRecord() == nullptr || IsPlaceConversionOff(unit))
                continue;
            const uint32_t kinds = static_cast<uint32_t>(unit->GetTypeRecord()->GetIntOr(FieldTypeWord, 0));
            // One shared bit is enough: kinds of 6 and an accepted value of 4 match. The default
            // of 0 accepts nothing.
            if ((kinds & accepted) == 0)
                continue;
            m_nState = StateConverting;
            m_nCountdown = TypeField(FieldConversionDelay, 0);
            m_pConverting = unit;
            const int32_t effectType = TypeField(FieldEffectType, -1);
            if (effectType != -1)
            {
                m_pConvertEffect.Clear();
                m_pConvertEffect.Adopt(CExpl::MakeOfType(effectType, ConversionEffectTraceId, unit->GetPosition(),
                                                         unit->GetDirection(), UnitMask(unit)));
            }
            break;
        }
        return;
    }
    if (m_nState != StateConverting)
        return;
    CRefPtr<CGeneric> unit = m_pConverting;
    // A unit that dies, leaves the map or starts to move during the delay ends the conversion. The
    // delay then starts afresh for the next one.
    if (!IsAliveAndPlaced(unit.Get()) || IsOnItsWay(unit.Get()))
    {
        EndConversion();
        return;
    }
    // A delay of 2 uses up two steps after the one that chose the unit, and the conversion follows
    // on the third.
    if (m_nCountdown > 0)
    {
        --m_nCountdown;
        return;
    }
    const int32_t maximum = unit->GetMaxHitPoints();
    // The share of hit points is carried over in whole percent. A unit with 45 of 60 has 75, and a
    // new unit with a maximum of 200 gets 150. A maximum of 0 leads to the killing branch.
    const int32_t percent = maximum != 0 ? unit->GetHitPoints() * 100 / maximum : 0;
    CMoveable* old = AsUnit(unit.Get());
    if (maximum != 0 && percent >= TypeField(FieldMinimumHitPoints, 0) && old != nullptr)
    {
        CGeneric* made = CreateGameObject(target, old->GetPlayer(), 1, 0);
        CMoveable* fresh = AsUnit(made);
        // Nothing has been done to the old unit up to this point, so it stays as it was if the new
        // one could not be created.
        if (fresh != nullptr)
        {
            fresh->CopyTimedStates(old);
            // Position and facing are read before the old unit is taken off the map. The new one
            // is placed only after that, as both use the same cell.
            const int32_t x = old->GetPosition().GetCellX();
            const int32_t y = old->GetPosition().GetCellY();
            const int32_t level = old->GetPosition().GetLevel();
            const int32_t facing = old->GetDirection().x;
            old->DropAllEquipment(0, 0);
            old->MarkRemovedByConversion();
            old->OnKilled(0);
            old->UnregisterNet(0);
            m_pConverting.Clear();
            fresh->PlaceAtCellEx(x, y, level, facing, 0, 1, 1);
            fresh->SetHitPoints(static_cast<uint16_t>(fresh->GetMaxHitPoints() * percent / 100));
        }
        if (made != nullptr)
            made->Release();
    }
    else
        KillOutright(unit.Get());
    m_pConverting.Clear();
    m_nState = StateIdle;
    m_nCountdown = 0;
    // Only the reference is dropped here. EndConversion also takes the effect off the map, while a
    // finished conversion leaves it to play on.
    m_pConvertEffect.Clear();
}

// ---- life ----

int32_t C1040211::Step(int32_t unused)
{
    const int32_t result = CArtefact::Step(unused);
    // The base step may have taken the object off the map, and its own work must not go on after
    // that.
    if (!IsPlaced())
        return result;
    switch (GetKind())
    {
    case TunnelKind:
    case TeleportKind:
        StepTransport();
        break;
    case RegenerationKind:
        StepRegeneration();
        break;
    case ConversionKind:
        StepConversion();
        break;
    default:
        break;
    }
    return result;
}

void C1040211::DropEffects()
{
    for (int32_t i = 0; i < m_effects.GetSize(); ++i)
        EndEffect(GetEffect(i));
    m_effects.SetSize(0, -1, 1);
}

void C1040211::ReleaseHeld(int32_t mode)
{
    // Two entrances or teleports may hold each other: the links go when either leaves, so neither keeps the other
    // alive.
    if (IsTeleport())
        SetContent(nullptr);
    else if (m_pLinked != nullptr)
    {
        m_pLinked->Release();
        m_pLinked = nullptr;
    }
    m_pPassenger.Clear();
    m_units.SetSize(0, -1, 1);
    m_effects.SetSize(0, -1, 1);
    m_pConverting.Clear();
    m_pConvertEffect.Clear();
    CArtefact::ReleaseHeld(mode);
}

void C1040211::OnWorldRemoved(CW* world)
{
    // A unit's world is found through its owner, so units without an owner have no world and stay
    // listed unless world is null. The lists must not keep units of a world that is going away.
    CArtefact::OnWorldRemoved(world);
    if (m_pPassenger.Get() != nullptr && WorldOf(m_pPassenger.Get()) == world)
    {
        m_pPassenger.Clear();
        m_nState = StateIdle;
    }
    for (int32_t i = m_units.GetSize() - 1; i >= 0; --i)
    {
        if (WorldOf(GetUnit(i)) == world)
            LeaveArea(i);
    }
    if (m_pConverting.Get() != nullptr && WorldOf(m_pConverting.Get()) == world)
        m_pConverting.Clear();
}

int32_t C1040211::UnregisterNet(int32_t mode)
{
    // Leaving the map can give up the last reference from outside. This extra one keeps the object
    // valid until the end, and the final Release gives the return value.
    AddRef();
    // Units still listed must go through LeaveArea, or they would keep the regeneration bonus for
    // good.
    for (int32_t i = m_units.GetSize() - 1; i >= 0; --i)
        LeaveArea(i);
    DropEffects();
    EndEffect(m_pConvertEffect.Get());
    m_pConvertEffect.Clear();
    // A killed object leaves without its grid change being taken back: its passage bit and area marks go here.
    if (IsPlaced() && (IsTunnel() || (IsTeleport() && m_pLinked != nullptr)))
        SetPassageBit(false);
    if (IsPlaced() && IsArea())
        MarkArea(0);
    if (m_bListed)
    {
        auto& list = Teleports();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        m_bListed = false;
        // DropTarget changes the grid and calls into the world, so the loop runs over a copy that
        // a change to the list cannot upset. This teleport has already been taken out.
        const std::vector<C1040211*> others = list;
        for (C1040211* other : others)
            other->DropTarget(this);
    }
    // The base call comes last, because the clearing above depends on the object still being
    // placed.
    CArtefact::UnregisterNet(mode);
    return Release();
}

int32_t C1040211::ReRegisterNet()
{
    const int32_t result = CArtefact::ReRegisterNet();
    // m_bListed is not part of the saved form, so a loaded teleport enters the list here. One that
    // was listed already is not added again.
    if (IsTeleport() && !m_bListed)
    {
        Teleports().push_back(this);
        m_bListed = true;
    }
    return result;
}

void C1040211::AfterLoad()
{
    // Entries whose objects did not come back are dropped; effects that no longer pair with their units all go
    // (units that enter again get new ones).
    for (int32_t i = m_units.GetSize() - 1; i >= 0; --i)
    {
        if (m_units[i] == nullptr)
            m_units.RemoveAt(i);
    }
    for (int32_t i = m_effects.GetSize() - 1; i >= 0; --i)
    {
        if (m_effects[i] == nullptr)
            m_effects.RemoveAt(i);
    }
    if (m_effects.GetSize() != 0 && m_effects.GetSize() != m_units.GetSize())
        DropEffects();
    CArtefact::AfterLoad();
    // The grid may still show a passage for a link that did not come back. The bit is cleared so
    // that units are not led to an entry without a far end.
    if (IsTeleport() && m_pLinked == nullptr)
        SetPassageBit(false);
    if (IsTunnel() && m_pLinked == nullptr)
        SetPassageBit(false);
    if (IsArea() && IsPlaced())
        MarkArea(1);
}

int32_t C1040211::Destroy(int32_t overkill)
{
    // Cutting the links below can release references to this object, so it holds itself until the
    // function returns.
    CRefPtr<CGeneric> self(this);
    if (CGeneric* passenger = m_pPassenger.Get())
    {
        CRefPtr<CGeneric> held(passenger);
        m_pPassenger.Clear();
        // A passenger that is inside is not on the map. It is put at the exit first and then
        // killed there, so it does not vanish without a trace.
        if (IsAliveObject(passenger) && !passenger->IsPlaced())
        {
            CShort3 exit;
            CByte3 direction;
            GetExitPoint(exit, direction);
            if (CMoveable* moveable = AsUnit(passenger))
                moveable->PlaceForLeaving(exit, direction.x, 1, 0);
        }
        if (passenger->IsPlaced())
            KillOutright(passenger);
    }
    auto* far = dynamic_cast<C1040211*>(m_pLinked);
    // The far end was waiting for a unit that will not come, so it is made free again.
    if (far != nullptr && m_bReserved != 0)
        far->m_nState = StateIdle;
    if (IsTunnel() && far != nullptr)
    {
        // The twin goes down together with this entrance. Both links are cut before the twin is
        // killed, so it finds no way back here and the destruction does not run in a circle.
        CRefPtr<CGeneric> twin(far);
        m_pLinked->Release();
        m_pLinked = nullptr;
        if (far->m_pLinked == this)
        {
            far->m_pLinked = nullptr;
            // Gives back the reference the twin held on this object, since its pointer was cleared
            // by hand.
            Release();
        }
        if (far->IsPlaced() && far->IsActive())
            far->KillWithEffect(0);
    }
    return CArtefact::Destroy(overkill);
}

int32_t C1040211::RemoveMapSign(uint16_t playerMask)
{
    return CArtefact::RemoveMapSign(playerMask);
}
