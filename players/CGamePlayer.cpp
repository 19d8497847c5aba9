/*
 * Keeps the state of one side: its relations to the others as 16-bit masks with one bit per side,
 * one CPlayer per world, its research, script tables and a ring of markers. Init gives the side
 * its bit and has to come first, because the masks and the hidden-area bits derive from it.
 * TickStep then drives the players' commands and the side's timers, WorldAdded and WorldRemoved
 * follow the worlds, and Save and Load carry the state in one fixed order. Players, script units
 * and marker objects are held by counted references.
 */
#include "players/CGamePlayer.h"

#include "ai/CAIPlayer.h"
#include "ai/CGamePlayerRef.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/CHashStream.h"
#include "core/CObjectArchive.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/natives/CampaignNatives.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <bit>
#include <string>

namespace
{

constexpr int32_t CampaignGroupA = 11;
constexpr int32_t CampaignGroupB = 12;
constexpr int32_t KeptSideA = 13;
constexpr int32_t KeptSideB = 14;
// One bit per block on each level, where the hidden mask itself keeps a 16-bit word shared by all
// sides.
constexpr int32_t PlaneBytes = CCellLayers::Levels * CCellLayers::BlockCount / 8;
constexpr uint32_t LevelSlotUsed = 0x1;

bool InCampaignLevel()
{
    const int32_t kind = CGame::GetCampaignKind();
    return kind == CampaignGroupA || kind == CampaignGroupB;
}

bool IsAlive(const CGeneric* object)
{
    return object != nullptr && object->IsActive();
}

template <class T>
void WriteRef(CStream& stream, T* object)
{
    CCountedRefRule<T>::Write(stream, object);
}

template <class T>
void ReadRef(CStream& stream, T*& object)
{
    CCountedRefRule<T>::Read(stream, object);
}

} // namespace

CGamePlayer::CGamePlayer()
{
    m_pScriptHandle = new CGamePlayerRef(this);
    ResetRelations();
}

CGamePlayer::~CGamePlayer()
{
    Shutdown();
    for (SMarker& marker : m_markers)
        ClearMarker(marker);
    if (m_pScriptHandle != nullptr)
    {
        // The handle is counted and may have other holders that outlive this side, so its pointer
        // back is cut before the release.
        m_pScriptHandle->SetGamePlayer(nullptr);
        m_pScriptHandle->Release();
    }
}

uint32_t CGamePlayer::GetClassId() const
{
    return ClassIds::GamePlayer;
}

// Leaves no allies. A usual side is neutral to the neutral side alone and enemy to the rest; the
// neutral side is neutral to all others and has no enemy. m_iff has to be set before.
void CGamePlayer::ResetRelations()
{
    m_allies = 0;
    m_spies = 0;
    m_notSpies = 0xFFFF;
    m_alliance = m_iff;
    m_notAlliance = static_cast<uint16_t>(~m_alliance);
    if (m_iff == NeutralSideBit)
    {
        m_neutral = static_cast<uint16_t>(~NeutralSideBit);
        m_enemy = 0;
    }
    else
    {
        m_neutral = NeutralSideBit;
        m_enemy = static_cast<uint16_t>(~(m_iff | NeutralSideBit));
    }
}

void CGamePlayer::RelationsChanged()
{
    // The side's own bit belongs to its alliance: m_iff 0x0001 with m_allies 0x0002 gives 0x0003,
    // and 0xFFFC as the complement.
    m_alliance = static_cast<uint16_t>(m_allies | m_iff);
    m_notAlliance = static_cast<uint16_t>(~m_alliance);
    for (CPlayer* player : m_players)
    {
        if (player != nullptr)
            player->SetAllianceMask(m_alliance);
    }
    // An ally to give money to may have come or gone: the interface bar follows.
    if (CLocalPlayer* local = CGame::GetLocalController())
        local->CheckMoneyAllyButton();
}

// Adding the mask to one relation and taking it from the other two keeps each other side in a
// single relation, and the two methods below do the same. The change is one-sided: the other
// side's masks stay as they are. A mask containing the own bit is refused whole, even when it
// names other sides too.
void CGamePlayer::MakeAlly(uint16_t mask)
{
    if ((mask & m_iff) != 0)
        return;
    m_allies = static_cast<uint16_t>(m_allies | mask);
    m_neutral = static_cast<uint16_t>(m_neutral & ~mask);
    m_enemy = static_cast<uint16_t>(m_enemy & ~mask);
    RelationsChanged();
}

void CGamePlayer::MakeNeutral(uint16_t mask)
{
    if ((mask & m_iff) != 0)
        return;
    m_neutral = static_cast<uint16_t>(m_neutral | mask);
    m_allies = static_cast<uint16_t>(m_allies & ~mask);
    m_enemy = static_cast<uint16_t>(m_enemy & ~mask);
    RelationsChanged();
}

void CGamePlayer::MakeEnemy(uint16_t mask)
{
    if ((mask & m_iff) != 0)
        return;
    // The mask may hold several bits; WorldRemoved passes nearly all sides at once.
    m_enemy = static_cast<uint16_t>(m_enemy | mask);
    m_allies = static_cast<uint16_t>(m_allies & ~mask);
    m_neutral = static_cast<uint16_t>(m_neutral & ~mask);
    RelationsChanged();
}

int32_t CGamePlayer::Init(uint32_t iff, int32_t sideColor, int32_t race, int32_t control, int32_t input,
                          int32_t allWorlds, const char16_t* name)
{
    // The bit must stand alone among the lowest 16, as the side's number is its position: 0x0010
    // gives side 4. A refused value changes nothing.
    if (iff == 0 || iff > 0xFFFF || !std::has_single_bit(iff))
        return 0;
    m_iff = static_cast<uint16_t>(iff);
    m_number = std::countr_zero(iff);
    m_position = sideColor;
    m_keep = allWorlds;
    m_control = control;
    m_input = input;
    // A given name wins. Otherwise a human side takes the profile's name, and any other starts
    // with an empty one, which SetDefaultPlayerName can fill.
    if (name != nullptr)
        m_name = name;
    else if (control == ControlHuman)
        m_name = InterfaceService().GetProfileName();
    else
        m_name.Empty();
    // Has to follow the assignment of m_iff, from which the masks are computed.
    ResetRelations();
    m_race = race;
    m_research.Init(this, race);
    // Hides the whole map for the side first; the loop then adds the worlds that already exist.
    CoverWorldArea(nullptr);
    for (int32_t slot = 0; slot < MaxWorlds; ++slot)
    {
        if (CW* world = CGame::GetWorld(slot))
            WorldAdded(world, slot);
    }
    return 1;
}

// Outside campaign levels each side may have a player in the world. Inside one, the level must
// mark the side's slot as used, unless a talk scene, m_keep or one of the two kept sides lifts the
// rule. The range test guards the index into the level's slots.
bool CGamePlayer::WorldRuleAllows(const CW* world) const
{
    if (!InCampaignLevel() || g_bTalkSceneWorld != 0 || m_keep != 0 || m_number == KeptSideA ||
        m_number == KeptSideB)
        return true;
    return m_number >= 0 && m_number < CLevelInfo::MaxPlayers &&
           (world->m_LevelInfo.m_aPlayers[m_number].dwFlags & LevelSlotUsed) != 0;
}

// Concerns the player in world slot 0 only. False means that there is no such player or that it
// has no AI, and the script was not attached.
bool CGamePlayer::AttachSlotScript(CScriptInstance* script)
{
    CPlayer* player = GetPlayer(0);
    if (player == nullptr || player->GetAI() == nullptr)
        return false;
    player->GetAI()->SetScriptInstance(script);
    return true;
}

void CGamePlayer::SwitchOffComputerControl()
{
    CPlayer* player = GetPlayer(0);
    if (player != nullptr && player->GetAI() != nullptr)
        player->GetAI()->EnableAI(false);
}

void CGamePlayer::TickStep(uint32_t worldStepFlags)
{
    // The game's tick order is traced through the recorded calls.
    RecordStubCall("CGamePlayer::TickStep %d 0x%X", m_number, worldStepFlags);
    m_refreshPending = 0;
    const bool masked = InCampaignLevel();
    const uint32_t active = GetActiveWorldsMask();
    for (int32_t slot = 0; slot < MaxWorlds; ++slot)
    {
        CPlayer* player = m_players[slot];
        // In a campaign level, players of worlds outside the active mask stand still.
        if (player == nullptr || (masked && (active & (1u << slot)) == 0))
            continue;
        // Set for each player in turn, so that its commands run with its own world current.
        if (player->GetWorld() != nullptr)
            CGame::SetCurrentWorld(player->GetWorld());
        player->ExecuteCommands(worldStepFlags);
    }
    // These run once per side and step, not once per world, so the countdowns don't go faster when
    // there are more worlds.
    StepScriptUnits();
    StepMarkers();
    StepSpyTimers();
    m_pScriptHandle->Step(worldStepFlags, m_number);
}

void CGamePlayer::StepScriptUnits()
{
    for (int32_t i = 0; i < m_aScriptUnits.GetSize(); ++i)
    {
        CGeneric*& unit = m_aScriptUnits[i];
        if (unit != nullptr && !IsAlive(unit) && m_aScriptUnitKeep[i] == 0)
        {
            unit->Release();
            // The entry is emptied but not removed, since scripts address units by index. A
            // nonzero keep flag holds on to a dead unit.
            unit = nullptr;
        }
    }
}

void CGamePlayer::StepMarkers()
{
    for (SMarker& marker : m_markers)
    {
        // While its countdown runs, a marker stays even if its object dies; the test for a dead
        // object concerns only markers without a countdown.
        if (marker.countdown > 0)
        {
            if (--marker.countdown == 0)
                ClearMarker(marker);
        }
        else if (marker.object != nullptr && !IsAlive(marker.object))
            ClearMarker(marker);
    }
}

void CGamePlayer::StepSpyTimers()
{
    bool changed = false;
    for (int32_t i = 0; i < Sides; ++i)
    {
        // A timer of 0 is idle and leaves its bit in m_spies alone; only the step from 1 to 0
        // clears it.
        if (m_spyTimers[i] > 0 && --m_spyTimers[i] == 0)
        {
            m_spies = static_cast<uint16_t>(m_spies & ~(1u << i));
            changed = true;
        }
    }
    if (changed)
        m_notSpies = static_cast<uint16_t>(~m_spies);
}

int32_t CGamePlayer::WorldAdded(CW* world, int32_t slot)
{
    if (slot < 0 || slot >= MaxWorlds || world == nullptr)
        return 0;
    // Done before the rule is asked, so the area is hidden even for a side that gets no player
    // here.
    CoverWorldArea(world);
    if (!WorldRuleAllows(world))
        return 0;
    if (m_players[slot] != nullptr)
        m_players[slot]->Release();
    m_players[slot] = new CPlayer();
    m_players[slot]->SetGamePlayer(this);
    m_research.SetWorldFlag(slot);
    // Comes last, when the player already knows its side; the result is that of the whole call.
    return m_players[slot]->SetWorld(world);
}

// Takes the side out of a world: relations first, then the player's object lists, script units and
// markers, and the player itself last. A side without a player there still has its relations and
// its other players handled. A nonzero keep leaves the hidden area and the other players
// untouched.
void CGamePlayer::WorldRemoved(CW* world, int32_t keep)
{
    int32_t slot = -1;
    for (int32_t i = 0; i < MaxWorlds; ++i)
    {
        if (m_players[i] != nullptr && m_players[i]->GetWorld() == world)
            slot = i;
    }
    m_research.ClearWorldFlags(slot);
    if (g_bTalkSceneWorld == 0 && m_number != KeptSideA && g_bRPGGame == 0)
    {
        // Alliances end with the world: every ally turns against the side and the side against everybody but the
        // neutral side.
        for (int32_t n = 0; n < Sides; ++n)
        {
            // Allies are looked up while m_allies still lists them; the MakeEnemy call after the
            // loop clears them from it.
            CGamePlayer* other = n != m_number && (m_allies & (1u << n)) != 0 ? CGame::GetPlayer(n) : nullptr;
            if (other != nullptr)
                other->MakeEnemy(m_iff);
        }
        MakeEnemy(static_cast<uint16_t>(~(m_iff | NeutralSideBit)));
    }
    if (g_bTalkSceneWorld == 0 && keep == 0)
        CoverWorldArea(world);
    if (slot >= 0)
        ClearPlayer(slot);
    // The side's players in the other worlds drop what they held of that world.
    if (keep == 0)
    {
        for (CPlayer* player : m_players)
        {
            if (player != nullptr && player->GetWorld() != world)
                player->OnWorldRemoved(world);
        }
    }
    if (slot < 0)
        return;
    CPlayer* going = m_players[slot];
    for (CGeneric*& unit : m_aScriptUnits)
    {
        // Compares with the going player, which must not be released before this loop is over.
        if (unit != nullptr && unit->GetPlayer() == going)
        {
            unit->Release();
            unit = nullptr;
        }
    }
    for (SMarker& marker : m_markers)
        ClearMarker(marker);
    going->Release();
    m_players[slot] = nullptr;
}

void CGamePlayer::ClearPlayer(int32_t slot)
{
    if (CPlayer* player = GetPlayer(slot))
        player->ClearObjectLists();
}

void CGamePlayer::Shutdown()
{
    for (CPlayer*& player : m_players)
    {
        if (player != nullptr)
            player->Release();
        // Emptying the slot makes a second call harmless, such as the one from the destructor.
        player = nullptr;
    }
}

void CGamePlayer::AddResearch(int32_t researchId)
{
    NetTraceLog4("CGamePlayer::AddResearch: resID=0x%X, iffNum=%d, tick=%d\n", researchId, m_number,
                 static_cast<int32_t>(g_nGameTick.load()));
    // Recorded for the side first, so the research is already in place when the players react.
    m_research.AddResearch(researchId);
    for (CPlayer* player : m_players)
    {
        if (player != nullptr)
            player->OnResearchAdded(researchId);
    }
}

int32_t CGamePlayer::CopyResearchFrom(const CGamePlayer& other)
{
    const int32_t race = m_research.CopyFrom(other);
    for (CPlayer* player : m_players)
    {
        // -1 takes the place of an id, since a whole set was copied and not one research.
        if (player != nullptr)
            player->OnResearchAdded(-1);
    }
    return race;
}

// Null stands both for an index out of range and for a world without a player of this side.
CPlayer* CGamePlayer::GetPlayer(int32_t worldIndex) const
{
    if (worldIndex < 0 || worldIndex >= MaxWorlds)
        return nullptr;
    return m_players[worldIndex];
}

bool CGamePlayer::HasPlayerOutside(const CW* world) const
{
    for (const CPlayer* player : m_players)
    {
        if (player != nullptr && player->GetWorld() != world)
            return true;
    }
    return false;
}

// Sets the side's bit on all levels in each block of the rectangle and leaves the other sides'
// bits alone. Null covers the whole map. The upper bounds are exclusive, and the clamping keeps a
// rectangle that reaches past the map inside the arrays.
void CGamePlayer::CoverWorldArea(const CW* world)
{
    int32_t bx1 = 0;
    int32_t by1 = 0;
    int32_t bx2 = CCellLayers::Blocks;
    int32_t by2 = CCellLayers::Blocks;
    if (world != nullptr)
    {
        const CInt4& rect = world->m_rect;
        bx1 = std::max(rect.left >> CCellLayers::BlockShift, 0);
        by1 = std::max(rect.top >> CCellLayers::BlockShift, 0);
        bx2 = std::min(rect.right >> CCellLayers::BlockShift, CCellLayers::Blocks);
        by2 = std::min(rect.bottom >> CCellLayers::BlockShift, CCellLayers::Blocks);
    }
    for (auto& level : CellLayers().hiddenMask)
    {
        for (int32_t by = by1; by < by2; ++by)
        {
            for (int32_t bx = bx1; bx < bx2; ++bx)
                level[BlockIndex(bx, by)] = static_cast<uint16_t>(level[BlockIndex(bx, by)] | m_iff);
        }
    }
}

// Packs the blocks level by level: block number k goes to byte k / 8, bit k % 8, so block 19 is
// bit 3 of byte 2. LoadDiscoveryPlane has to walk in the same order.
void CGamePlayer::SaveDiscoveryPlane(CStream& stream) const
{
    uint8_t plane[PlaneBytes] = {};
    int32_t k = 0;
    for (const auto& level : CellLayers().hiddenMask)
    {
        for (uint16_t word : level)
        {
            if ((word & m_iff) != 0)
                plane[k / 8] = static_cast<uint8_t>(plane[k / 8] | (1u << (k % 8)));
            ++k;
        }
    }
    stream.write(plane, PlaneBytes);
}

void CGamePlayer::LoadDiscoveryPlane(CStream& stream)
{
    uint8_t plane[PlaneBytes] = {};
    stream.read(plane, PlaneBytes);
    if (!stream.IsGood())
        return;
    int32_t k = 0;
    for (auto& level : CellLayers().hiddenMask)
    {
        for (uint16_t& word : level)
        {
            const bool hidden = (plane[k / 8] & (1u << (k % 8))) != 0;
            // Sets or clears this side's bit alone, so the sides can be loaded one after another
            // into the shared words.
            word = static_cast<uint16_t>(hidden ? word | m_iff : word & ~m_iff);
            ++k;
        }
    }
}

void CGamePlayer::SetSideColor(int32_t color)
{
    // Any other value is ignored and the old colour stays.
    if (color >= 0 && color <= 15)
        m_position = color;
}

void CGamePlayer::SetDefaultPlayerName(CWStr& name, int32_t race)
{
    if (name.GetLength() != 0)
        return;
    const CParRecord* record = CParamDatabase::Instance().GetRaceRecord(race);
    if (record == nullptr || record->GetName() == nullptr)
        return;
    // The key is a fixed prefix joined with the name in the race's record, so each race can have a
    // default name of its own.
    const std::string key = std::string("translatePlayerName") + record->GetName();
    TranslateHook(name, key.c_str());
}

void CGamePlayer::ClearMarker(SMarker& marker)
{
    // x 0 marks the entry as empty for readers such as the assistant's hint 12.
    marker.position = CShort3(0, 0, -1);
    if (marker.object != nullptr)
        marker.object->Release();
    marker.object = nullptr;
    marker.countdown = 0;
}

void CGamePlayer::AddMarker(const CShort3& position, CGeneric* object)
{
    // Adding Markers - 1 steps back one slot without going negative when m_markerNext is 0. A
    // repeat of the newest position is dropped whole, so its countdown is not renewed; older
    // entries are not compared.
    const SMarker& newest = m_markers[(m_markerNext + Markers - 1) % Markers];
    if (newest.position.x == position.x && newest.position.y == position.y && newest.position.z == position.z)
        return;
    SMarker& marker = m_markers[m_markerNext];
    // Taken before the old reference is released: both may be the same object, which could
    // otherwise lose its last reference.
    if (object != nullptr)
        object->AddRef();
    if (marker.object != nullptr)
        marker.object->Release();
    marker.position = position;
    marker.object = object;
    // The seconds become steps at the present game rate; a later change of rate does not adjust a
    // running countdown.
    marker.countdown = static_cast<int32_t>(MarkerSeconds * g_nGameRate);
    m_markerNext = (m_markerNext + 1) % Markers;
}

void CGamePlayer::SetScriptData(int32_t index, int32_t value)
{
    // The upper limit bounds how far a script can make the table grow.
    if (index < 0 || index >= MaxScriptIndex)
    {
        TraceLog("CGamePlayer::SetScriptData: index %d refused\n", index);
        return;
    }
    if (index >= m_aScriptData.GetSize())
        m_aScriptData.SetSize(index + 1, -1, 1);
    m_aScriptData[index] = value;
}

int32_t CGamePlayer::GetScriptData(int32_t index) const
{
    // An index beyond the table reads as 0, so a script need not write an entry first.
    return index >= 0 && index < m_aScriptData.GetSize() ? m_aScriptData[index] : 0;
}

void CGamePlayer::SetScriptUnit(int32_t index, CGeneric* unit, int32_t keep)
{
    if (index < 0 || index >= MaxScriptIndex)
    {
        TraceLog("CGamePlayer::SetScriptUnit: index %d refused\n", index);
        return;
    }
    // Both tables grow together, because an index checked against m_aScriptUnits is used for
    // m_aScriptUnitKeep too.
    if (index >= m_aScriptUnits.GetSize())
    {
        m_aScriptUnits.SetSize(index + 1, -1, 1);
        m_aScriptUnitKeep.SetSize(index + 1, -1, 1);
    }
    CGeneric*& entry = m_aScriptUnits[index];
    // A unit that is not moveable, or is dead without keep, empties the entry rather than leaving
    // the old unit in it.
    const bool takes =
        unit != nullptr && IsA(unit->GetClassId(), ClassIds::Moveable) && (IsAlive(unit) || keep != 0);
    if (takes)
        unit->AddRef();
    if (entry != nullptr)
        entry->Release();
    entry = takes ? unit : nullptr;
    m_aScriptUnitKeep[index] = takes ? keep : 0;
}

CGeneric* CGamePlayer::GetScriptUnit(int32_t index)
{
    if (index < 0 || index >= m_aScriptUnits.GetSize())
        return nullptr;
    CGeneric*& entry = m_aScriptUnits[index];
    // The same rule as in StepScriptUnits, applied here so that a unit which died since the last
    // step is not handed out. The caller gets no reference of its own.
    if (entry != nullptr && !IsAlive(entry) && m_aScriptUnitKeep[index] == 0)
    {
        entry->Release();
        entry = nullptr;
    }
    return entry;
}

// Load reads the fields in the same order and widths, so a change here needs its counterpart
// there.
int CGamePlayer::Save(CStream& stream)
{
    if (!CLinkObject::Save(stream))
        return 0;
    WriteWStr(stream, m_name);
    stream.write(m_banner, sizeof(m_banner));
    stream.WriteInt(m_race);
    stream.WriteUShort(m_iff);
    stream.WriteInt(m_number).WriteInt(m_position);
    for (uint16_t mask : {m_allies, m_spies, m_notSpies, m_alliance, m_notAlliance, m_neutral, m_enemy})
        stream.WriteUShort(mask);
    // Which side is played here differs between the machines of one game: the state hash leaves it out.
    stream.WriteInt(m_control).WriteInt(m_keep).WriteInt(IsWritingStateHash() ? 0 : m_input);
    for (CPlayer* player : m_players)
        WriteRef(stream, player);
    m_research.Save(stream);
    WriteRef(stream, m_pScriptHandle);
    stream.WriteInt(m_refreshPending).WriteUShort(m_offersMade).WriteUShort(m_offersAsked).WriteUShort(
        m_offersReceived);
    m_aOfferQueue.SaveTo(stream);
    SaveDiscoveryPlane(stream);
    // The alert ring marks what this machine's side was told: the state hash writes it as it starts.
    const bool hash = IsWritingStateHash();
    const SMarker unmarked;
    for (const SMarker& marker : m_markers)
    {
        // For the hash each entry is written as an untouched default marker, which keeps the
        // layout the same as in a save.
        const SMarker& written = hash ? unmarked : marker;
        written.position.Save(stream);
        WriteRef(stream, written.object);
        stream.WriteInt(written.countdown);
    }
    stream.WriteInt(hash ? 0 : m_markerNext);
    m_aScriptData.SaveTo(stream);
    m_aScriptUnits.SaveTo(stream);
    m_aScriptUnitKeep.SaveTo(stream);
    stream.WriteInt(m_mayGiveUnits).WriteInt(m_mayGiveMoney);
    for (int32_t timer : m_spyTimers)
        stream.WriteInt(timer);
    m_aSavedUnits.SaveTo(stream);
    m_rpgData.Write(stream);
    m_aUpdates.SaveTo(stream);
    m_aDisabledUpdates.SaveTo(stream);
    stream.WriteInt(m_observer);
    return stream.IsGood() ? 1 : 0;
}

int CGamePlayer::Load(CStream& stream)
{
    if (!CLinkObject::Load(stream))
        return 0;
    ReadWStr(stream, m_name);
    stream.read(m_banner, sizeof(m_banner));
    stream.ReadInt(m_race);
    stream.ReadUShort(m_iff);
    stream.ReadInt(m_number).ReadInt(m_position);
    for (uint16_t* mask : {&m_allies, &m_spies, &m_notSpies, &m_alliance, &m_notAlliance, &m_neutral, &m_enemy})
        stream.ReadUShort(*mask);
    stream.ReadInt(m_control).ReadInt(m_keep).ReadInt(m_input);
    for (CPlayer*& player : m_players)
    {
        // Read into a local pointer, so that the old player is still known and can be released.
        CPlayer* read = nullptr;
        ReadRef(stream, read);
        if (player != nullptr)
            player->Release();
        player = read;
    }
    m_research.Load(stream);
    CGamePlayerRef* handle = nullptr;
    ReadRef(stream, handle);
    // A null handle in the save keeps the present one. Otherwise the old handle is detached before
    // its release, as in the destructor, and the new one is pointed at this side.
    if (handle != nullptr)
    {
        m_pScriptHandle->SetGamePlayer(nullptr);
        m_pScriptHandle->Release();
        m_pScriptHandle = handle;
        m_pScriptHandle->SetGamePlayer(this);
    }
    stream.ReadInt(m_refreshPending).ReadUShort(m_offersMade).ReadUShort(m_offersAsked).ReadUShort(m_offersReceived);
    m_aOfferQueue.Load(stream);
    // Needs m_iff, read above, to pick the side's bit.
    LoadDiscoveryPlane(stream);
    for (SMarker& marker : m_markers)
    {
        // Releases the old object before ReadRef replaces the pointer.
        ClearMarker(marker);
        marker.position.Load(stream);
        ReadRef(stream, marker.object);
        stream.ReadInt(marker.countdown);
    }
    stream.ReadInt(m_markerNext);
    // AddMarker uses the value as an index, so one out of range goes back to 0.
    if (m_markerNext < 0 || m_markerNext >= Markers)
        m_markerNext = 0;
    m_aScriptData.Load(stream);
    m_aScriptUnits.Load(stream);
    m_aScriptUnitKeep.Load(stream);
    // Both script tables stay the same length whatever the save held.
    m_aScriptUnitKeep.SetSize(m_aScriptUnits.GetSize(), -1, 1);
    stream.ReadInt(m_mayGiveUnits).ReadInt(m_mayGiveMoney);
    for (int32_t& timer : m_spyTimers)
        stream.ReadInt(timer);
    m_aSavedUnits.Load(stream);
    m_rpgData.Read(stream);
    m_aUpdates.Load(stream);
    m_aDisabledUpdates.Load(stream);
    stream.ReadInt(m_observer);
    // The stream is judged only at the end: when this gives 0, members may already have been
    // replaced.
    return stream.IsGood() ? 1 : 0;
}
