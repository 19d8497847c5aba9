// World-area snapshots of a world: capture, apply, the world's own snapshot, the end of a temporary world and the
// area scenes' copies.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "app/state/StubCalls.h"
#include "core/CMemoryStream.h"
#include "core/NewGuid.h"
#include "core/TraceLog.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/C80000000.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"
#include "world/ObjectGrid.h"
#include "world/snapshot/CObjectRefList.h"
#include "world/snapshot/CSnapshotArchive.h"
#include "world/snapshot/CWorldSnapshot.h"

#include <algorithm>
#include <cstring>

namespace
{

// Capture edges are moved outward to multiples of this many cells. A step of 16 also divides
// evenly into 4-cell blocks and into the two-cell bytes of the half-byte layer.
constexpr int32_t SnapStep = 16;
// Used twice: a capture that is not exact grows by this many cells on each side, and a world made
// from a snapshot gets a border of the same width.
constexpr int32_t Margin = 16;
// The ring of blocks whose objects a widened capture keeps only near the asked rectangle, and that nearness.
constexpr int32_t OuterBlocks = 3;
// Counted in cells, so 8 is two blocks of 4 cells, while OuterBlocks above is counted in blocks.
constexpr int32_t KeepCells = 8;
constexpr uint32_t StandsForBit = 0x80000000u;
constexpr uint32_t BorderCellWord = 255;
constexpr uint16_t HiddenFromAll = 0xFFFF;
// A set of bits that must all be present, so it is tested with (id & mask) == mask and not with a
// plain non-zero test.
constexpr uint32_t MoveableClass = 0x300111;

// Copies a rectangle of a per-cell layer into rows of the snapshot (toSnapshot) or back.
template <class T, class U>
void CopyRows(T* layer, std::vector<U>& copy, const CInt4& r, bool toSnapshot)
{
    // The copy is packed without gaps: with left 16 and right 48, w is 32, and cell (20, top + 2)
    // lands at 2 * 32 + 4 = 68. The byte count comes from T while the copy is indexed in U, so the
    // two types must have the same size.
    const int32_t w = r.right - r.left;
    for (int32_t y = r.top; y < r.bottom; ++y)
    {
        T* row = layer + CellIndex(r.left, y);
        U* at = copy.data() + static_cast<size_t>(y - r.top) * static_cast<size_t>(w);
        if (toSnapshot)
            std::memcpy(at, row, sizeof(T) * static_cast<size_t>(w));
        else
            std::memcpy(row, at, sizeof(T) * static_cast<size_t>(w));
    }
}

// The same for a per-block layer of `size` bytes an entry.
template <class T, class U>
void CopyBlocks(T* layer, std::vector<U>& copy, const CInt4& r, size_t size, bool toSnapshot)
{
    // Offsets are counted in bytes because an entry may be larger than T. A rectangle 32 cells
    // wide has 8 blocks, so a layer of 16 bytes an entry moves 128 bytes a row.
    const int32_t bw = (r.right - r.left) / 4;
    for (int32_t by = r.top / 4; by < r.bottom / 4; ++by)
    {
        auto* row = reinterpret_cast<uint8_t*>(layer) + static_cast<size_t>(BlockIndex(r.left / 4, by)) * size;
        auto* at = reinterpret_cast<uint8_t*>(copy.data()) +
                   static_cast<size_t>(by - r.top / 4) * static_cast<size_t>(bw) * size;
        if (toSnapshot)
            std::memcpy(at, row, size * static_cast<size_t>(bw));
        else
            std::memcpy(row, at, size * static_cast<size_t>(bw));
    }
}

// Capture and apply share this one list, with only the flag choosing the direction, so a layer
// added here is both saved and restored. The vectors must already have their full size, because
// the copying goes through data() and does not grow them.
void CopyLayers(CWorldSnapshot& s, bool toSnapshot)
{
    CCellLayers& l = CellLayers();
    const CInt4& r = s.m_rc;
    CopyRows(l.height, s.m_height, r, toSnapshot);
    CopyRows(l.surface, s.m_surface, r, toSnapshot);
    CopyRows(l.resource, s.m_resource, r, toSnapshot);
    CopyRows(l.tunnelByte, s.m_tunnelByte, r, toSnapshot);
    CopyRows(l.cellWord, s.m_cellWord, r, toSnapshot);
    CopyRows(l.flags, s.m_flags, r, toSnapshot);
    CopyRows(l.groundClass, s.m_groundClass, r, toSnapshot);
    CopyRows(l.presenceMask, s.m_presenceMask, r, toSnapshot);
    // This layer packs two cells into a byte, so a row from 16 to 48 takes 24 - 8 = 16 bytes. The
    // left edge has to be even, or the first byte would be shared with a cell outside the
    // rectangle.
    const int32_t halfWidth = r.right / 2 - r.left / 2;
    for (int32_t y = r.top; y < r.bottom; ++y)
    {
        uint8_t* row = l.halfBytes + CellIndex(r.left, y) / 2;
        uint8_t* at = s.m_halfBytes.data() + static_cast<size_t>(y - r.top) * static_cast<size_t>(halfWidth);
        if (toSnapshot)
            std::memcpy(at, row, static_cast<size_t>(halfWidth));
        else
            std::memcpy(row, at, static_cast<size_t>(halfWidth));
    }
    CopyRows(l.levelTag[0], s.m_levelTag[0], r, toSnapshot);
    CopyRows(l.levelTag[1], s.m_levelTag[1], r, toSnapshot);
    CopyRows(l.referenceHeight, s.m_referenceHeight, r, toSnapshot);
    CopyRows(l.tunnelHeight, s.m_tunnelHeight, r, toSnapshot);
    CopyBlocks(l.blockRecord, s.m_blockRecord, r, 16, toSnapshot);
    CopyBlocks(l.blockPlayerMask, s.m_blockPlayerMask, r, 2, toSnapshot);
    CopyRows(l.water, s.m_water, r, toSnapshot);
    CopyBlocks(l.blockByte, s.m_blockByte, r, 1, toSnapshot);
    CopyRows(l.decal, s.m_decal, r, toSnapshot);
    CopyRows(l.rendererCache, s.m_rendererCache, r, toSnapshot);
    CopyBlocks(l.hiddenMask[0], s.m_shroud[0], r, 2, toSnapshot);
    CopyBlocks(l.hiddenMask[1], s.m_shroud[1], r, 2, toSnapshot);
}

// The position an object is judged by: its own, or for a grid proxy its holder's (false when it has none).
bool JudgedPosition(CRefObject* entry, CShort3& position)
{
    // The cast also gives null for a null entry, so empty slots end here. On a false result the
    // position is left untouched and must not be relied on.
    auto* object = dynamic_cast<CGeneric*>(entry);
    if (object == nullptr)
        return false;
    if ((object->GetClassId() & StandsForBit) != 0)
    {
        CGeneric* main = object->GetMainObject();
        // A proxy without a holder, or one that names itself as its holder, has no position worth
        // judging.
        if (main == nullptr || main == object)
            return false;
        position = main->GetPosition();
        return true;
    }
    position = object->GetPosition();
    return true;
}

// Objects of the outer block rings of a widened capture stay only within the rectangle shrunk by two blocks.
void DropFarObjects(CWorldSnapshot& s)
{
    const CInt4& r = s.m_rc;
    const int32_t bw = s.Width() / 4;
    const int32_t bh = s.Height() / 4;
    // Object positions have 256 units to a cell. With r.left at 32 the limit is (32 + 8) * 256 =
    // 10240, and an object exactly there is kept, while one exactly on the right or bottom limit
    // is not.
    const int32_t keepLeft = (r.left + KeepCells) * 256;
    const int32_t keepTop = (r.top + KeepCells) * 256;
    const int32_t keepRight = (r.right - KeepCells) * 256;
    const int32_t keepBottom = (r.bottom - KeepCells) * 256;
    for (int32_t by = 0; by < bh; ++by)
    {
        for (int32_t bx = 0; bx < bw; ++bx)
        {
            // Blocks inside the three rings are left alone: with bw at 16 those are columns 3 to
            // 12. The third ring lies within the kept rectangle, but it is still checked because a
            // proxy there can have its holder further out.
            if (bx >= OuterBlocks && bx < bw - OuterBlocks && by >= OuterBlocks && by < bh - OuterBlocks)
                continue;
            CObjectRefList*& bucket = s.m_apBuckets[static_cast<size_t>(by * bw + bx)];
            if (bucket == nullptr)
                continue;
            // Going from the end keeps the indexes still to be visited valid after a removal.
            for (int32_t i = bucket->GetSize() - 1; i >= 0; --i)
            {
                CShort3 at;
                const bool known = JudgedPosition((*bucket)[i], at);
                // Read as unsigned, so the whole range up to 65535 counts: cell 200 starts at
                // 51200, which would be negative as a signed 16-bit number.
                const int32_t x = static_cast<uint16_t>(at.x);
                const int32_t y = static_cast<uint16_t>(at.y);
                // An entry whose position is not known fails this test as well and is removed.
                if (known && x >= keepLeft && x < keepRight && y >= keepTop && y < keepBottom)
                    continue;
                bucket->RemoveAt(i);
            }
            if (bucket->GetSize() == 0)
            {
                // An emptied list becomes null again, the same form CreateSnapshot gives a block
                // without objects.
                delete bucket;
                bucket = nullptr;
            }
        }
    }
}

// A copy of a snapshot whose objects are read anew through the dialog scene's archive (in memory).
CWorldSnapshot* CopyWithNewObjects(CWorldSnapshot& source, int32_t worldIndex)
{
    // The writing stream fills in both variables through their addresses, and the reading stream
    // takes them the same way. The buffer belongs to this function and is freed only after the
    // reader is closed.
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    {
        // The inner scope closes and destroys the writer before the buffer is read back.
        CSnapshotArchive writer;
        writer.SetClassFactory(&CClassRegistry::Program());
        writer.Attach(new CMemoryStream(&bytes, &size, CStream::ModeWrite));
        source.SaveBody(writer, worldIndex);
        writer.Close();
    }
    auto* copy = new CWorldSnapshot;
    {
        CSnapshotArchive reader;
        reader.SetClassFactory(&CClassRegistry::Program());
        reader.Attach(new CMemoryStream(&bytes, &size, CStream::ModeRead));
        // A failed read is only logged and the copy is still returned, so the caller gets an
        // object to delete in either case. ApplySnapshot tests the rectangle and the cell layer
        // before using it.
        if (copy->LoadBody(reader, worldIndex) == 0 || !reader.IsGood())
            TraceLog("CW::CopySceneArea: the copy of the area was not read whole\n");
        reader.Close();
    }
    delete[] bytes;
    return copy;
}

} // namespace

// Gives -1 for a world that sits in no slot. Callers must test for that before using the result to
// look up a player.
int32_t CW::GetWorldIndex() const
{
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        if (CGame::GetWorld(slot) == this)
            return slot;
    }
    return -1;
}

// The caller owns the result, which is null when the final rectangle is refused. The rectangle is
// widened, cut to the world and rounded first, because the size of the layers and the bucket
// indexes depend on it.
CWorldSnapshot* CW::CreateSnapshot(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const CWStr& name, int32_t exact)
{
    CInt4 r(x1, y1, x2, y2);
    if (exact == 0)
    {
        r.left -= Margin;
        r.top -= Margin;
        r.right += Margin;
        r.bottom += Margin;
    }
    const CInt4 world = ClampedRect();
    r.left = std::max(r.left, world.left);
    r.top = std::max(r.top, world.top);
    r.right = std::min(r.right, world.right);
    r.bottom = std::min(r.bottom, world.bottom);
    // Only unaligned edges move. A left edge of 37 becomes 2 * 16 - 16 = 16, and a right edge of
    // 37 becomes 3 * 16 = 48, so the asked area stays covered. Each result is limited to the world
    // again, since rounding may step past its edge.
    if (r.left % SnapStep != 0)
        r.left = std::max(world.left, (r.left / SnapStep) * SnapStep - SnapStep);
    if (r.top % SnapStep != 0)
        r.top = std::max(world.top, (r.top / SnapStep) * SnapStep - SnapStep);
    if (r.right % SnapStep != 0)
        r.right = std::min(world.right, (r.right / SnapStep + 1) * SnapStep);
    if (r.bottom % SnapStep != 0)
        r.bottom = std::min(world.bottom, (r.bottom / SnapStep + 1) * SnapStep);
    // Tested after clamping and rounding, as an area wholly outside the world only shows then,
    // with its edges crossed. Nothing has been allocated yet, so there is nothing to free.
    if (!CWorldSnapshot::IsRectAccepted(r))
        return nullptr;

    auto* s = new CWorldSnapshot;
    s->m_wsTitle = name;
    s->m_guid = NewGuid();
    s->m_rc = r;
    s->m_nTick = g_nGameTick;
    const int32_t slot = GetWorldIndex();
    for (int32_t p = 0; p < CWorldSnapshot::Players; ++p)
    {
        const CGamePlayer* gamePlayer = CGame::GetPlayer(p);
        // Players without a CPlayer in this world's slot are passed over, and their masks in the
        // snapshot keep their initial values.
        if (gamePlayer == nullptr || slot < 0 || gamePlayer->GetPlayer(slot) == nullptr)
            continue;
        s->m_awAllies[p] = gamePlayer->m_allies;
        s->m_awNeutral[p] = gamePlayer->m_neutral;
        s->m_awEnemies[p] = gamePlayer->m_enemy;
    }
    CCameraView camera;
    if (RenderHooks().GetCameraView(-1, camera))
        s->m_view = {camera.x, camera.y, camera.distance, camera.angleX, camera.angleY};
    // Must come before CopyLayers, which writes straight into the layer vectors, and before the
    // loop below, which indexes m_apBuckets. It follows the setting of m_rc, which gives the
    // dimensions.
    s->Allocate();
    CopyLayers(*s, true);

    const int32_t bw = s->Width() / 4;
    for (int32_t by = r.top / 4; by < r.bottom / 4; ++by)
    {
        for (int32_t bx = r.left / 4; bx < r.right / 4; ++bx)
        {
            const CGridBucket* bucket = GridBucket(bx, by);
            if (bucket == nullptr)
                continue;
            CObjectRefList* copy = nullptr;
            for (CRefObject* entry : *bucket)
            {
                // Empty slots and entries no longer linked are not captured. The list is made at
                // the first entry that passes, so a block with none stores null.
                if (entry == nullptr || !entry->IsLinked())
                    continue;
                if (copy == nullptr)
                    copy = new CObjectRefList;
                // The snapshot holds the live object itself with one more reference, not a copy of
                // it. The object outlives its removal from the world, but later changes to its
                // fields are seen through the snapshot too.
                entry->AddRef();
                const int32_t n = copy->GetSize();
                copy->SetSize(n + 1, -1, 1);
                (*copy)[n] = entry;
            }
            // Buckets are stored row by row from the rectangle's own corner: with bw at 16, the
            // block 3 to the right and 2 down has index 2 * 16 + 3 = 35.
            s->m_apBuckets[static_cast<size_t>((by - r.top / 4) * bw + (bx - r.left / 4))] = copy;
        }
    }

    s->m_sWorldName = m_levelName;
    s->m_wsWorldName = m_wsName;
    s->m_nWorldTick = m_tickCount;
    s->m_LevelInfo = m_LevelInfo;
    s->m_bHasTunnels = m_bHasTunnels;
    s->m_wind[0] = m_vWind.x;
    s->m_wind[1] = m_vWind.y;
    s->m_wind[2] = m_vWind.length;
    s->m_windInt[0] = m_vWind.ix;
    s->m_windInt[1] = m_vWind.iy;
    s->m_windInt[2] = m_vWind.ilength;
    s->m_Weather.Assign(m_weather);
    s->m_aNamedPoints.SetSize(m_aNamedPoints.GetSize());
    for (int32_t i = 0; i < m_aNamedPoints.GetSize(); ++i)
        CopyNamedPointGroup(s->m_aNamedPoints[i], m_aNamedPoints[i]);
    s->m_byMaxResources = m_byMaxResources;
    s->m_nSRGS = m_nSRGS;
    std::copy(std::begin(m_anSRGS), std::end(m_anSRGS), std::begin(s->m_anSRGS));
    s->m_fSMPR = m_fSMPR;
    s->m_bHasResources = m_bHasResources;
    s->m_nCommandCounter = m_nCommandCounter;
    if (m_script != nullptr)
    {
        // The script instance is borrowed from the running mission, so the flag tells the snapshot
        // not to treat it as its own.
        s->m_pScript = m_script->GetScriptInstance();
        s->m_bOwnsScript = false;
        s->m_host.missionNum = static_cast<uint32_t>(m_script->m_nMissionNum);
        s->m_host.gameRect = m_script->m_rcGame;
        s->m_host.limitedRect = m_script->m_rcLimitedStep;
        s->m_host.limitedSides = m_script->m_wLimitedStep;
        s->m_host.soundFlags = m_script->m_dwSoundFlags;
        s->m_host.interfaceOptions = m_script->m_dwInterfaceOptions;
    }
    // Has to wait until the buckets are filled. An exact capture keeps the objects of its edge
    // blocks.
    if (exact == 0)
        DropFarObjects(*s);
    return s;
}

// The snapshot stays the caller's property. Player masks, layers and the object grid are replaced
// in both modes; with asNewWorld set, the world also takes over the snapshot's rectangle, level
// data and script settings.
void CW::ApplySnapshot(CWorldSnapshot* snapshot, CW* sourceWorld, int32_t asNewWorld)
{
    // Everything is checked before the first change, so a refused snapshot leaves the world as it
    // was. The size test catches a snapshot whose cell layer was not allocated or not fully read,
    // from which CopyLayers would read past the end.
    if (snapshot == nullptr || !CWorldSnapshot::IsRectAccepted(snapshot->m_rc) ||
        snapshot->m_cellWord.size() != static_cast<size_t>(snapshot->Width()) * snapshot->Height())
        return;
    CWorldSnapshot& s = *snapshot;
    const CInt4 r = s.m_rc;
    // This is the tick of the whole game, not only of this world, whose own count is m_tickCount.
    g_nGameTick = s.m_nTick;
    const int32_t slot = GetWorldIndex();
    for (int32_t p = 0; p < CWorldSnapshot::Players && slot >= 0; ++p)
    {
        CGamePlayer* gamePlayer = CGame::GetPlayer(p);
        CPlayer* player = gamePlayer != nullptr ? gamePlayer->GetPlayer(slot) : nullptr;
        if (player == nullptr)
            continue;
        gamePlayer->m_allies = s.m_awAllies[p];
        // The alliance mask includes the player's own bit, which m_allies need not have. Player 2
        // with allies 0x0001 gets 0x0005, and the opposite mask becomes 0xFFFA.
        gamePlayer->m_alliance = static_cast<uint16_t>(s.m_awAllies[p] | (1u << p));
        gamePlayer->m_notAlliance = static_cast<uint16_t>(~gamePlayer->m_alliance);
        player->SetAllianceMask(gamePlayer->m_alliance);
        gamePlayer->m_neutral = s.m_awNeutral[p];
        gamePlayer->m_enemy = s.m_awEnemies[p];
    }
    CopyLayers(s, false);

    const int32_t bw = s.Width() / 4;
    for (int32_t by = r.top / 4; by < r.bottom / 4; ++by)
    {
        for (int32_t bx = r.left / 4; bx < r.right / 4; ++bx)
        {
            const CObjectRefList* copy = s.m_apBuckets[static_cast<size_t>((by - r.top / 4) * bw + (bx - r.left / 4))];
            // The copy's objects are held while the old bucket goes, then handed to the new one.
            CRefArray held;
            for (int32_t i = 0; copy != nullptr && i < copy->GetSize(); ++i)
            {
                if (CRefObject* entry = (*copy)[i])
                {
                    entry->AddRef();
                    const int32_t n = held.GetSize();
                    held.SetSize(n + 1, -1, 0);
                    held[n] = entry;
                }
            }
            // Done for blocks without captured objects too, so whatever entered the area after the
            // capture leaves the grid.
            DropGridBucket(bx, by);
            if (held.GetSize() == 0)
                continue;
            CGridBucket& bucket = MakeGridBucket(bx, by);
            for (int32_t i = 0; i < held.GetSize(); ++i)
            {
                bucket.Add(held[i]);
                // The reference now belongs to the bucket. Clearing the slot keeps held from
                // giving it up when it is shrunk below.
                held[i] = nullptr;
            }
            held.SetSize(0, -1, 0);
        }
    }

    if (asNewWorld != 0)
    {
        // From here on m_rect is the snapshot's area at its old place in the layers, so its corner
        // need not be at zero.
        m_rect = r;
        m_nBorder = Margin;
        m_levelName = s.m_sWorldName;
        m_wsName = s.m_wsWorldName;
        m_tickCount = s.m_nWorldTick;
        m_LevelInfo = s.m_LevelInfo;
        m_bHasTunnels = s.m_bHasTunnels;
        m_vWind = {s.m_wind[0], s.m_wind[1], s.m_wind[2], s.m_windInt[0], s.m_windInt[1], s.m_windInt[2]};
        m_weather.Assign(s.m_Weather);
        m_aNamedPoints.SetSize(s.m_aNamedPoints.GetSize());
        for (int32_t i = 0; i < s.m_aNamedPoints.GetSize(); ++i)
            CopyNamedPointGroup(m_aNamedPoints[i], s.m_aNamedPoints[i]);
        m_byMaxResources = s.m_byMaxResources;
        m_nSRGS = s.m_nSRGS;
        std::copy(std::begin(s.m_anSRGS), std::end(s.m_anSRGS), std::begin(m_anSRGS));
        m_fSMPR = s.m_fSMPR;
        m_bHasResources = s.m_bHasResources;
        m_nCommandCounter = s.m_nCommandCounter;
        if (m_script != nullptr)
        {
            m_script->m_nMissionNum = static_cast<int32_t>(s.m_host.missionNum);
            m_script->m_rcGame = s.m_host.gameRect;
            m_script->m_rcLimitedStep = s.m_host.limitedRect;
            m_script->m_wLimitedStep = s.m_host.limitedSides;
            m_script->m_dwSoundFlags = s.m_host.soundFlags;
            m_script->m_dwInterfaceOptions = s.m_host.interfaceOptions;
        }

        const int32_t width = s.Width();
        const int32_t height = s.Height();
        // Comes after m_LevelInfo was copied, which brought the size of the source world with it.
        m_LevelInfo.m_wWidth = static_cast<uint16_t>(width);
        m_LevelInfo.m_wHeight = static_cast<uint16_t>(height);
        m_LevelInfo.m_dwFlags |= CLevelInfo::FlagSizeFixed;
        for (SLevelPlayer& entry : m_LevelInfo.m_aPlayers)
        {
            // Start positions refer to the source level and may lie outside the smaller area, so
            // those that are set move to its middle: 64 by 96 cells gives (32, 48).
            if ((entry.dwFlags & CLevelInfo::PlayerStartSet) != 0)
            {
                entry.x = static_cast<uint8_t>(width / 2);
                entry.y = static_cast<uint8_t>(height / 2);
            }
            if ((entry.dwFlags & CLevelInfo::PlayerPointSet) != 0)
            {
                entry.x2 = static_cast<uint8_t>(width / 2);
                entry.y2 = static_cast<uint8_t>(height / 2);
            }
        }
        // Points are stored relative to their world's corner. With source.left 16, point.x 100 and
        // r.left 64, the new x is 16 + 100 - 64 = 52. Points outside the area are pulled to its
        // edge. Without a source world the two corners cancel out and only the limit applies.
        const CInt4 source = sourceWorld != nullptr ? sourceWorld->m_rect : r;
        for (CNamedPointList& group : m_aNamedPoints)
        {
            for (SPointRecord& point : group.points)
            {
                point.x = std::clamp(source.left + point.x - r.left, 0, width - 1);
                point.y = std::clamp(source.top + point.y - r.top, 0, height - 1);
            }
        }
        CCellLayers& layers = CellLayers();
        for (int32_t y = r.top; y < r.bottom; ++y)
        {
            for (int32_t x = r.left; x < r.right; ++x)
            {
                // Overwrites the restored words, so it must follow CopyLayers and the setting of
                // m_nBorder. In an area 64 cells wide this covers the columns 0 to 15 and 48 to
                // 63, counted from its left edge.
                if (x < r.left + m_nBorder || x >= r.right - m_nBorder || y < r.top + m_nBorder ||
                    y >= r.bottom - m_nBorder)
                    layers.cellWord[CellIndex(x, y)] = BorderCellWord;
            }
        }
        for (int32_t by = r.top / 4; by < r.bottom / 4; ++by)
        {
            for (int32_t bx = r.left / 4; bx < r.right / 4; ++bx)
            {
                // Only the outermost ring of blocks is hidden, on both levels, which is 4 of the
                // 16 border cells.
                if (bx != r.left / 4 && bx != r.right / 4 - 1 && by != r.top / 4 && by != r.bottom / 4 - 1)
                    continue;
                layers.hiddenMask[0][BlockIndex(bx, by)] = HiddenFromAll;
                layers.hiddenMask[1][BlockIndex(bx, by)] = HiddenFromAll;
            }
        }
        // Made after the border words are written, so the regions are built from the final cells.
        RebuildRegions(r, 0);
        RebuildRegions(r, 1);
        // The AI of players in this world's slot is switched off, so it does not act in the new
        // world.
        for (int32_t p = 0; p < CWorldSnapshot::Players && slot >= 0; ++p)
        {
            CGamePlayer* gamePlayer = CGame::GetPlayer(p);
            CPlayer* player = gamePlayer != nullptr ? gamePlayer->GetPlayer(slot) : nullptr;
            if (player != nullptr && player->GetAI() != nullptr)
                player->GetAI()->EnableAI(false);
        }
        DeselectAll();
    }
    else
    {
        // The region lists are not kept: the regions of the restored cells are made again.
        RebuildRegions(r, 0);
        RebuildRegions(r, 1);
    }
    // The game tick was set to the snapshot's value above, so outside a net game the shell is
    // asked to fall in with it.
    if (IsNetGame() == 0)
        ShellHooks().RequestTickResync();
}

// The world owns the returned snapshot, so callers must not delete it. The former one is deleted
// first, even if the new rectangle is then refused and the result is null. Exact mode adds no
// margin, but unaligned edges are still rounded outward.
CWorldSnapshot* CW::TakeSnapshot(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    delete m_pSnapshot;
    m_pSnapshot = CreateSnapshot(left, top, right, bottom, CWStr(), 1);
    return m_pSnapshot;
}

// A snapshot serves for one restore: it is deleted afterwards, and a second call does nothing. The
// world keeps its rectangle, name and tick count, because it is not applied as a new world.
void CW::RestoreSnapshot()
{
    if (m_pSnapshot == nullptr)
        return;
    ApplySnapshot(m_pSnapshot, this, 0);
    delete m_pSnapshot;
    m_pSnapshot = nullptr;
}

// Keeps the level's stored size in step with the rectangle: edges 64 and 192 give a width of 128.
void CW::SetRect(const CInt4& rect)
{
    m_rect = rect;
    m_LevelInfo.m_wWidth = static_cast<uint16_t>(rect.right - rect.left);
    m_LevelInfo.m_wHeight = static_cast<uint16_t>(rect.bottom - rect.top);
    m_LevelInfo.m_dwFlags |= CLevelInfo::FlagSizeFixed;
}

void CW::RemoveAreaObjects()
{
    const CInt4 rect = ClampedRect();
    objectgrid::Walk(rect.left / 4, rect.top / 4, rect.right / 4, rect.bottom / 4, false,
                     [this](CGeneric* object)
                     {
                         if (CMapObject* mapObject = object->AsMapObject())
                             mapObject->ForgetGridWorld(this);
                         // Proxies only lose their link, while the release goes to the objects
                         // themselves. An object covering several blocks is thus not released
                         // again through its proxies.
                         if ((object->GetClassId() & StandsForBit) != 0)
                             object->ClearLinked();
                         else
                             object->ReleaseHeld(0);
                     });
    if (m_script != nullptr)
    {
        m_script->Release();
        // Cleared because CreateSnapshot and ApplySnapshot use the script whenever this pointer is
        // set.
        m_script = nullptr;
    }
    ClearRegions(rect);
}

// RemoveAreaObjects finds its objects through these buckets, so when both are wanted it has to run
// first.
void CW::FreeObjectGrid()
{
    const CInt4 rect = ClampedRect();
    for (int32_t by = rect.top / 4; by < rect.bottom / 4; ++by)
    {
        for (int32_t bx = rect.left / 4; bx < rect.right / 4; ++bx)
            DropGridBucket(bx, by);
    }
}

// Cell data and weather are rebuilt before the objects are told that loading is over, and the cell
// data is computed again once they have all had their turn.
void CW::ReregisterObjects()
{
    RecomputeCellData(0x80000003, 0, 0);
    m_weather.Rebuild();
    const CInt4 rect = ClampedRect();
    const auto isMoveable = [](const CGeneric* object)
    {
        return (object->GetClassId() & MoveableClass) == MoveableClass;
    };
    // The first pass takes the objects that cannot move and the second the moveable ones, which
    // therefore find the fixed ones already registered. Class id 0x300110 lacks one bit of the
    // mask and goes first; 0x300111 waits.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        objectgrid::Walk(rect.left / 4, rect.top / 4, rect.right / 4, rect.bottom / 4, true,
                         [&](CGeneric* object)
                         {
                             // Objects inside a holder are left out of both passes.
                             if (object->GetHolder() == nullptr && isMoveable(object) == (pass == 1))
                                 object->AfterLoad();
                         });
    }
    RecomputeCellData(0, 0, 0x1000000);
    RecomputeCellData(0, 0, 0x1000000);
}

// If the rectangle is refused the world is left without a snapshot, and RestoreSceneArea then
// changes nothing in it.
void CW::SnapshotSceneArea(const CInt4& rect)
{
    TakeSnapshot(rect.left, rect.top, rect.right, rect.bottom);
}

void CW::CopySceneArea(CW* target, CWorldSnapshot* snapshot, CW* source, int32_t flag)
{
    // A snapshot passed in goes before the source's own. With neither of them the call does
    // nothing.
    CWorldSnapshot* from = snapshot != nullptr ? snapshot : (source != nullptr ? source->m_pSnapshot : nullptr);
    if (target == nullptr || from == nullptr)
        return;
    // Applying the source's snapshot directly would put the same objects into both worlds' grids.
    // The rebuilt copy gives the target its own, and the source's snapshot stays usable for a
    // later restore.
    CWorldSnapshot* copy = CopyWithNewObjects(*from, source != nullptr ? source->GetWorldIndex() : -1);
    target->ApplySnapshot(copy, source, flag);
    // The target's buckets hold their own references by now, so its objects outlive the copy.
    delete copy;
}

void CW::RestoreSceneArea()
{
    RecordStubCall("CW::RestoreSceneArea %s", m_levelName.c_str());
    RestoreSnapshot();
}
