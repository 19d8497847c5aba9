/*
 * Holds one side's state in a running game: its object lists, money, limits, queued commands and
 * computer player. SetGamePlayer has to come first, because ExecuteCommands does nothing without a
 * game player and the side's number, race and computer player are derived from it. Commands enter
 * through AppendQueued and wait until ExecuteCommands swaps the queue into a shared list and hands
 * each one to a formation, player or unit handler. The same call moves waiting money, releases due
 * bombs, steps announcements and finally steps the computer player. Save and Load are mirror
 * images and must change together.
 */
#include "players/CPlayer.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/CHashStream.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeIdStreams.h"
#include "objects/TypeRecordFields.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "sound/services/CSoundService.h"
#include "world/CW.h"

#include <algorithm>
#include <bit>

namespace
{

// The copies of the queues being executed: one list for every side and tick, so draining allocates only to grow.
CPlayerCommandQueue& ExecutionList()
{
    static CPlayerCommandQueue list;
    return list;
}

template <class T>
void WriteLink(CStream& stream, T* object)
{
    CCountedRefRule<T>::Write(stream, object);
}

template <class T>
void ReadLink(CStream& stream, T*& object)
{
    CCountedRefRule<T>::Read(stream, object);
}

// Writes a one-byte flag ahead of the list, so a null list costs a single byte and the reader
// knows whether a list follows.
void SaveListBehindPresence(CStream& stream, const CPlayerUnitList* list)
{
    stream.WriteByte(list != nullptr ? 1 : 0);
    if (list != nullptr)
        list->SaveTo(stream);
}

// Replaces whatever list was held: the old one is deleted before the flag is checked, so a failed
// read or a zero flag leaves null instead of stale entries.
void LoadListBehindPresence(CStream& stream, CPlayerUnitList*& list)
{
    uint8_t present = 0;
    stream.ReadByte(present);
    delete list;
    list = nullptr;
    if (!stream.IsGood() || present == 0)
        return;
    list = new CPlayerUnitList();
    list->Load(stream);
    // An empty list exists only while it holds something.
    if (list->GetSize() == 0)
    {
        delete list;
        list = nullptr;
    }
}

// Drops every entry and the list itself.
void DeleteList(CPlayerUnitList*& list)
{
    delete list;
    list = nullptr;
}

// Walks a list, releasing and removing entries whose objects are no longer linked, and calls visit for the others.
template <class Visit>
void WalkLinked(CPlayerUnitList* list, Visit visit)
{
    if (list == nullptr)
        return;
    // The index moves on only after a visit. Removing entry i shifts the next one into its place,
    // so the same index is looked at again.
    for (int32_t i = 0; i < list->GetSize();)
    {
        CGeneric* object = (*list)[i];
        if (object == nullptr || !object->IsLinked())
        {
            list->RemoveAt(i);
            continue;
        }
        visit(object);
        ++i;
    }
}

// Tells whether the object's owner is currently in the given world; the object itself is not
// asked. A null object or one without an owner gives false, so such entries survive
// OnWorldRemoved.
bool LivesIn(CGeneric* object, const CW* world)
{
    const CPlayer* owner = object != nullptr ? object->GetPlayer() : nullptr;
    return owner != nullptr && owner->GetWorld() == world;
}

} // namespace

CPlayer::CPlayer() = default;

CPlayer::~CPlayer()
{
    SetAI(nullptr);
    m_aQueue.SetSize(0, -1, 1);
    if (m_pSoundSet != nullptr)
        SoundService().ReleaseSoundSet(m_pSoundSet);
    m_aFlagged.SetSize(0, -1, 1);
    DeleteList(m_pBuilders);
    DeleteList(m_pSleeping);
    DeleteList(m_pUnits);
    DeleteList(m_pFoundations);
    DeleteList(m_pBuildingsOfKind7);
    DeleteList(m_pBuildings);
}

uint32_t CPlayer::GetClassId() const
{
    return ClassIds::Player;
}

// Turns a side's bit mask into its number: 0x0008 gives 3 and 0x0100 gives 8. Just the low 16 bits
// count. An empty mask gives 0, the same result as a mask with bit 0 set.
int32_t CPlayer::LowestSetBitIndex(uint32_t value)
{
    const uint32_t low = value & 0xFFFFu;
    return low == 0 ? 0 : std::countr_zero(low);
}

// Takes over the caller's reference: nothing is added here, and the one held before is released
// first. The argument must therefore not be the computer player already held. Null just drops the
// current one.
void CPlayer::SetAI(CAIPlayer* ai)
{
    if (m_pAI != nullptr)
        m_pAI->Release();
    m_pAI = ai;
    if (m_pAI != nullptr)
        m_pAI->SetPlayer(this);
}

int32_t CPlayer::IsAIEnabled() const
{
    return m_pAI != nullptr && m_pAI->IsSwitchedOn() ? 1 : 0;
}

void CPlayer::EndMission(int32_t playerId, int32_t a, int32_t b)
{
    RecordStubCall("CPlayer::EndMission %d %d %d", playerId, a, b);
}

// Copies the running totals, then overlays the identity fields from the game player. Without a
// game player those fields keep what m_statistics holds, apart from the number, which is set in
// either case.
void CPlayer::BuildStatistics(CPlayerStatistics& statistics) const
{
    statistics = m_statistics;
    statistics.m_playerNumber = m_number;
    if (m_pGamePlayer == nullptr)
        return;
    statistics.m_name = m_pGamePlayer->m_name;
    statistics.m_kind = m_pGamePlayer->m_control;
    statistics.m_iffBit = m_pGamePlayer->m_iff;
    statistics.m_race = m_pGamePlayer->m_race;
    statistics.m_colour = m_pGamePlayer->m_position;
}

int32_t CPlayer::IsInPlay() const
{
    return m_pAI != nullptr && m_pAI->IsInGame() ? 1 : 0;
}

// Order matters here: the number is derived from m_wIff, and the talk table and sound set both
// read the race through m_pGamePlayer, so the pointer is stored first. Null only clears the
// pointer; number, alliance and computer player stay as they were.
void CPlayer::SetGamePlayer(CGamePlayer* gamePlayer)
{
    m_pGamePlayer = gamePlayer;
    if (gamePlayer == nullptr)
        return;
    m_wIff = gamePlayer->m_iff;
    m_number = LowestSetBitIndex(m_wIff);
    m_wAlliance = gamePlayer->m_alliance;
    RefreshTalkTable();
    LoadSoundSet(true);

    // The registry may give nothing or an object of another class, and the cast turns both into
    // null. The plain CAIPlayer then stands in, so m_pAI is never null when it is switched off
    // below.
    CAIPlayer* ai = dynamic_cast<CAIPlayer*>(CClassRegistry::Program().CreateObjectById(ClassIds::AIPlayer));
    SetAI(ai != nullptr ? ai : new CAIPlayer());

    // Two kept slots never run a computer player. Numbers 8 to 12 run one only when the game comes
    // from one of the two campaign sources. A side with mask 0x0100 has number 8, so outside those
    // campaigns it loses both its statistics and its computer player.
    const bool alwaysOff = m_number == CGame::KeptSlotA || m_number == CGame::KeptSlotB;
    const bool offOutsideCampaigns = m_number >= 8 && m_number <= 12 && !CGame::IsCampaignSource11() &&
                                     !CGame::IsCampaignSource12();
    if (alwaysOff || offOutsideCampaigns)
    {
        m_bStatisticsEnabled = 0;
        m_pAI->EnableAI(false);
    }
}

// Caches the world's slot next to the pointer. Both are saved, so they should be changed together
// through this method.
int32_t CPlayer::SetWorld(CW* world)
{
    m_pWorld = world;
    m_worldIndex = CGame::FindWorldSlot(world);
    return m_worldIndex;
}

void CPlayer::RefreshTalkTable()
{
    m_talk.SetRace(m_pGamePlayer != nullptr ? m_pGamePlayer->m_race : -1);
}

// Picks the set from the race record and ends with null when there is no game player, its input is
// zero, or the race names no type. With menuTest set, a running menu scene also gives null. The
// set held before is released in every case.
void CPlayer::LoadSoundSet(bool menuTest)
{
    CSoundSet* set = nullptr;
    if (m_pGamePlayer != nullptr && m_pGamePlayer->m_input != 0 && !(menuTest && g_bMenuScene.load() != 0))
    {
        const CParRecord* race = CParamDatabase::Instance().GetRaceRecord(m_pGamePlayer->m_race);
        const int32_t type = race != nullptr ? race->GetIntOr(RaceInfoFields::SoundSetType, -1) : -1;
        if (type != -1)
            set = SoundSetsGet(type);
    }
    if (m_pSoundSet != nullptr)
        SoundService().ReleaseSoundSet(m_pSoundSet);
    m_pSoundSet = set;
}

// Index 0 asks for the beneficial sign and 1 for the harmful one. Any other index, a missing game
// player, race record or field gives -1.
int32_t CPlayer::GetAuraSignType(int32_t which) const
{
    if (m_pGamePlayer == nullptr || which < 0 || which > 1)
        return -1;
    const CParRecord* race = CParamDatabase::Instance().GetRaceRecord(m_pGamePlayer->m_race);
    if (race == nullptr)
        return -1;
    return race->GetIntOr(which == 0 ? RaceInfoFields::BeneficialAuraSignType : RaceInfoFields::HarmfulAuraSignType,
                          -1);
}

// Empties what refers to objects and pending orders. Money, limits, disabled commands and bombs
// are left alone. The list pointers become null, which the walking helpers accept as an empty
// list.
void CPlayer::ClearObjectLists()
{
    DeleteList(m_pBuildings);
    DeleteList(m_pBuildingsOfKind7);
    DeleteList(m_pFoundations);
    DeleteList(m_pUnits);
    DeleteList(m_pBuilders);
    DeleteList(m_pSleeping);
    m_aFlagged.SetSize(0, -1, 0);
    m_aQueue.SetSize(0, -1, 0);
    m_aProductionGroups.SetSize(0, -1, 0);
    m_aIgnoreNotify.SetSize(0, -1, 0);
}

// Tells the side's objects about the world first, then cleans the queue so that no waiting command
// still points at an object owned there.
void CPlayer::OnWorldRemoved(CW* world)
{
    const auto tell = [world](CGeneric* object) { object->OnWorldRemoved(world); };
    WalkLinked(m_pBuildings, tell);
    WalkLinked(m_pBuildingsOfKind7, tell);
    WalkLinked(m_pFoundations, tell);
    WalkLinked(m_pUnits, tell);

    for (int32_t i = 0; i < m_aQueue.GetSize();)
    {
        CQueuedCommand& entry = m_aQueue[i];
        CGeneric* target = entry.command != nullptr ? entry.command->GetTarget() : nullptr;
        // A waiting command aimed into the world is dropped whole. Finished entries stay, since
        // ExecuteCommands skips them anyway, but their unit lists are still cleaned below.
        if (entry.done == 0 && LivesIn(target, world))
        {
            m_aQueue.RemoveAt(i);
            continue;
        }
        // Units owned in that world leave the entry, while the entry itself remains even if no
        // unit is left.
        for (int32_t u = 0; u < entry.units.GetSize();)
        {
            if (LivesIn(entry.units[u], world))
                entry.units.RemoveAt(u);
            else
                ++u;
        }
        ++i;
    }
}

// The queue takes its own reference to the command, so the caller keeps the one it had. The unit
// list is moved out of the caller's hands and should not be relied on afterwards. m_bQueueFilled
// is not raised here, and ExecuteCommands leaves the queue untouched until it is.
void CPlayer::AppendQueued(CCommand* command, CPlayerUnitList& units)
{
    const int32_t at = m_aQueue.Add(CQueuedCommand());
    CQueuedCommand& entry = m_aQueue[at];
    if (command != nullptr)
        command->AddRef();
    entry.command = command;
    entry.units = std::move(units);
}

// The balance is capped, but the statistics count the full gift: with 900 of 1000, a gift of 300
// gives 1000 in hand and 300 earned. A balance already at or above the maximum is not changed.
void CPlayer::GiveMoney(float amount)
{
    if (m_money < m_moneyMaximum)
        m_money = std::min(m_money + amount, m_moneyMaximum);
    m_statistics.m_moneyEarned += amount;
    m_statistics.m_moneyEarnedOtherwise += amount;
}

// The list holds the disabled commands, so enabling removes an entry and disabling inserts one.
// Looking it up first makes repeated calls harmless and keeps each command in the list once.
void CPlayer::EnableCommand(int32_t command, int32_t enable)
{
    const int32_t at = m_aDisabledCommands.FindExact(command);
    if (enable != 0 && at >= 0)
        m_aDisabledCommands.RemoveAt(at);
    else if (enable == 0 && at < 0)
        m_aDisabledCommands.Insert(command);
}

// A negative limit removes the entry; zero is a real limit. Entries are found by LimitKey, the
// same key the getters use, so types that share a key share one limit and one count.
void CPlayer::SetMaxCountLimitForObject(int32_t typeId, int32_t limit)
{
    const uint32_t key = LimitKey(typeId);
    const int32_t at = m_aLimits.FindExact(key);
    // The computer player hears of every limit set or removed.
    if (limit < 0)
    {
        if (at >= 0)
            m_aLimits.RemoveAt(at);
        if (m_pAI != nullptr)
            m_pAI->OnLimitChanged(typeId, 0);
        return;
    }
    if (at >= 0)
    {
        // Only the limit changes. The count gathered so far stays valid and is not taken again.
        m_aLimits[at].limit = limit;
        if (m_pAI != nullptr)
            m_pAI->OnLimitChanged(typeId, 1);
        return;
    }
    // A new limit starts from the objects present: a building category with its sites, else the units of the type.
    CPlayerLimit entry;
    entry.limit = limit;
    entry.key = key;
    // A key of -1 has no category or type to count, so it starts from zero.
    if (key == static_cast<uint32_t>(-1))
        entry.count = 0;
    else if (IsBuildingType(typeId))
        entry.count = CountBuildingsOfCategory(static_cast<int32_t>(key));
    else
        entry.count = CountUnitsOfType(typeId);
    m_aLimits.Insert(entry);
    if (m_pAI != nullptr)
        m_pAI->OnLimitChanged(typeId, 1);
}

int32_t CPlayer::GetMaxCountLimitForObject(int32_t typeId) const
{
    const int32_t at = m_aLimits.FindExact(LimitKey(typeId));
    return at >= 0 ? m_aLimits[at].limit : -1;
}

void CPlayer::OnMoneyChanged()
{
    if (m_pController != nullptr)
        m_pController->OnMoneyChanged();
}

// Gives the counted objects, not the limit; -1 means the type has no limit entry, which keeps it
// apart from a count of zero.
int32_t CPlayer::GetCurrCountLimit(int32_t typeId) const
{
    const int32_t at = m_aLimits.FindExact(LimitKey(typeId));
    return at >= 0 ? m_aLimits[at].count : -1;
}

// Unlike GetMaxCountLimitForObject, a type without an entry gives INT32_MAX, so a count can be
// compared with the result without a special case.
int32_t CPlayer::GetCountLimit(int32_t typeId) const
{
    const int32_t at = m_aLimits.FindExact(LimitKey(typeId));
    return at >= 0 ? m_aLimits[at].limit : INT32_MAX;
}

// Moves waiting money into the balance as far as there is room. With 950 of 1000 and 80 waiting,
// the room is 50, so 50 moves and 30 keeps waiting. With no room nothing changes. Statistics get
// just the part that moved, so each amount is counted when it arrives and not while it waits.
void CPlayer::FlushPendingMoney()
{
    if (!(m_pendingMoney > 0.0f))
        return;
    const bool belowMaximum = m_money < m_moneyMaximum;
    const float room = belowMaximum ? m_moneyMaximum - m_money : 0.0f;
    float moved = 0.0f;
    if (!(m_pendingMoney > room))
    {
        moved = m_pendingMoney;
        m_pendingMoney = 0.0f;
    }
    else if (belowMaximum && room > 0.0f)
    {
        moved = room;
        m_pendingMoney -= room;
    }
    else
        return;
    m_money += moved;
    // Adding the room back to the balance can round slightly past the maximum in floating point,
    // so the sum is capped again.
    if (m_money > m_moneyMaximum)
        m_money = m_moneyMaximum;
    m_statistics.m_moneyEarned += moved;
    m_statistics.m_moneyAccrued += moved;
}

// Pays what fits and puts the rest into m_pendingMoney for FlushPendingMoney to deliver on later
// ticks. With 950 of 1000, a payment of 80 adds 50 now and leaves 30 waiting. Unlike GiveMoney,
// nothing is lost at the maximum and the statistics show only the paid part.
void CPlayer::PayHarvestedMoney(float amount)
{
    const bool belowMaximum = m_money < m_moneyMaximum;
    const float room = belowMaximum ? m_moneyMaximum - m_money : 0.0f;
    float paid = amount;
    if (amount > room)
    {
        paid = belowMaximum && room > 0.0f ? room : 0.0f;
        m_pendingMoney += amount - paid;
    }
    m_money += paid;
    if (m_money > m_moneyMaximum)
        m_money = m_moneyMaximum;
    m_statistics.m_moneyEarned += paid;
    m_statistics.m_moneyAccrued += paid;
}

// Counts each delay down once per call and releases on the call that finds it at zero. A delay of
// 2 drops to 1, then to 0, and the bomb is released on the third call.
void CPlayer::ReleaseDueBombs()
{
    for (int32_t i = 0; i < m_aBombs.GetSize();)
    {
        CPlayerBomb& bomb = m_aBombs[i];
        if (bomb.delay > 0)
        {
            --bomb.delay;
            ++i;
            continue;
        }
        // The copy is needed because bomb refers into the array and is no longer valid after
        // RemoveAt. The entry is gone before the release runs, so it cannot be released twice.
        const CPlayerBomb due = bomb;
        m_aBombs.RemoveAt(i);
        ReleaseBomb(due);
    }
}

// The class check is what makes the cast valid. The walk also removes units that are no longer
// linked from m_pUnits.
void CPlayer::PruneRPGUnits()
{
    WalkLinked(m_pUnits, [](CGeneric* unit) {
        if (IsA(unit->GetClassId(), ClassIds::RPGUnit))
            static_cast<CRPGUnit*>(unit)->PruneDeadReferences();
    });
}

void CPlayer::ClearGroupRecord()
{
    m_groupValue = 0;
    m_groupCounter = 0;
    m_aGroupList.SetSize(0, -1, 0);
}

// An object counts as own when it is active and its owner is this player, or another player whose
// game player carries the same iff value. The second case reads m_pGamePlayer without a check, so
// callers must make sure it is set, as ExecuteCommands does.
bool CPlayer::IsOwnAlive(CGeneric* object) const
{
    if (object == nullptr || !object->IsActive())
        return false;
    const CPlayer* owner = object->GetPlayer();
    if (owner == this)
        return true;
    const CGamePlayer* side = owner != nullptr ? owner->GetGamePlayer() : nullptr;
    return side != nullptr && side->m_iff == m_pGamePlayer->m_iff;
}

// Works in two passes because allAccept must be known before the first unit gets the command: a
// single unit that does not accept makes it 0 for all of them.
void CPlayer::GiveToUnits(CCommand* command, CPlayerUnitList& units)
{
    // The units that take part, found once: active objects of this side that are alive.
    static CDynArray<CActive*> taking;
    // The array only grows and is shared by all calls, so slots from count onward may hold
    // pointers from an earlier command and must not be read.
    if (taking.GetSize() < units.GetSize())
        taking.SetSize(units.GetSize(), -1, 0);
    int32_t count = 0;
    int32_t allAccept = 1;
    for (CGeneric* unit : units)
    {
        if (!IsOwnAlive(unit) || !IsA(unit->GetClassId(), ClassIds::Active))
            continue;
        auto* active = static_cast<CActive*>(unit);
        taking[count++] = active;
        if (allAccept != 0 && active->AcceptsCommand() == 0)
            allAccept = 0;
    }
    // A unit that an earlier unit's command killed or took over is skipped.
    for (int32_t i = 0; i < count; ++i)
    {
        if (IsOwnAlive(taking[i]))
            taking[i]->SetCommand(command, 1, allAccept, 0);
    }
}

// Gives 0 when there is no game player and 1 otherwise. Waiting money is paid and due bombs are
// released before the commands run, so commands see the updated balance. The announcements and the
// computer player are stepped even when no command was queued.
int32_t CPlayer::ExecuteCommands(uint32_t value)
{
    if (m_pGamePlayer == nullptr)
        return 0;
    FlushPendingMoney();
    ReleaseDueBombs();
    StepIdleEncounters();
    if (CGame::GetGameTick() % PruneInterval == 0)
        PruneRPGUnits();

    if (m_bQueueFilled != 0)
    {
        // Commands queued while these run (by side commands, scripts, units) wait for the next tick.
        // The entries move over with their references, which is what copying them and then emptying the queue
        // leaves; the queue takes the execution list's empty storage in exchange.
        CPlayerCommandQueue& running = ExecutionList();
        running.SetSize(0, -1, 0);
        running.Swap(m_aQueue);
        // Cleared before the loop, not after it, so that a command queued during the loop can
        // raise the flag again and is not forgotten on the next tick.
        m_bQueueFilled = 0;

        for (int32_t i = 0; i < running.GetSize(); ++i)
        {
            CQueuedCommand& entry = running[i];
            if (entry.done != 0 || entry.command == nullptr)
                continue;
            CCommand* command = entry.command;
            if (m_pWorld != nullptr)
            {
                // Numbers run 1 to 65535 and never 0, the same on every peer.
                uint16_t& counter = reinterpret_cast<uint16_t&>(m_pWorld->m_nCommandCounter);
                command->m_wSequence = counter;
                // The command has already taken its number when the counter moves on. After 65535
                // the 16-bit counter wraps to 0 and is set to 1.
                if (++counter == 0)
                    counter = 1;
            }
            // The order of the tests matters. CommandGiveUnits is tested before the player command
            // range, so it reaches its own handler even if its number lies within that range. A
            // move keeps the group record at this point, while rotations and plain unit commands
            // clear it first.
            const int32_t number = command->m_nCom;
            if (number == CommandMove || number == CommandMoveAttack)
                MoveInFormation(command, entry.units);
            else if (number == CommandRotateRight || number == CommandRotateLeft)
            {
                ClearGroupRecord();
                RotateFormation(command, entry.units, number == CommandRotateRight ? 1 : 0);
            }
            else if (number == CommandGiveUnits)
                SetPlayerCommand2(command, entry.units);
            else if (number >= FirstPlayerCommand && number <= LastPlayerCommand)
                SetPlayerCommand1(command);
            else if (number == CommandSendOneUnit && command->GetTarget() != nullptr &&
                     (IsA(command->GetTarget()->GetClassId(), ClassIds::Building) ||
                      IsA(command->GetTarget()->GetClassId(), ClassIds::GhostObject)))
                SendOneUnitToBuilding(command, entry.units);
            else
            {
                ClearGroupRecord();
                GiveToUnits(command, entry.units);
            }
        }
        // The list outlives this call and is shared by all sides, so it is emptied now instead of
        // holding finished entries until the next side drains its queue.
        running.SetSize(0, -1, 0);
    }

    StepAnnouncements();
    if (m_pAI != nullptr)
        m_pAI->Step(value);
    return 1;
}

void CPlayer::RunQueuedCommand357()
{
    RecordStubCall("CPlayer::RunQueuedCommand357 %d", m_number);
    RunPendingReset();
}

void CPlayer::RefreshOverviewCells()
{
    RecordStubCall("CPlayer::RefreshOverviewCells %d", m_number);
}

// The record has no field tags, so position alone gives each value its meaning. A field added,
// removed or moved here needs the same change at the same place in Load. Only a failure of the
// base class gives 0.
int CPlayer::Save(CStream& stream)
{
    if (!CLinkObject::Save(stream))
        return 0;
    WriteLink(stream, m_pGamePlayer);
    WriteLink(stream, m_pWorld);
    stream.WriteInt(m_worldIndex);
    WriteLink(stream, m_pController);
    stream.WriteUShort(m_wIff);
    stream.WriteInt(m_number);
    stream.WriteUShort(m_wAlliance);
    stream.WriteShort(static_cast<int16_t>(m_spareWord));
    // The five lists are told apart by their order alone, and Load walks them in the same order.
    for (const CPlayerUnitList* list : {m_pBuildings, m_pBuildingsOfKind7, m_pFoundations, m_pUnits, m_pBuilders})
        SaveListBehindPresence(stream, list);
    m_aFlagged.SaveTo(stream);
    stream.WriteInt(m_unitSerial);
    stream.WriteFloat(m_money).WriteFloat(m_moneyMaximum).WriteFloat(m_pendingMoney);
    if (IsWritingStateHash())
    {
        // What a side is told depends on the side played on each machine, its user's options and language: the
        // state hash writes the talk table, the last announcement and the delayed ones as they are when fresh.
        CTalkTable fresh;
        // The texts are blanked so that the hashed table does not depend on what a new table is
        // filled with.
        for (CWStr& text : fresh.m_texts)
            text = CWStr();
        fresh.Save(stream);
        stream.WriteInt(0);
        CPlayerAnnouncementList().SaveTo(stream);
    }
    else
    {
        m_talk.Save(stream);
        stream.WriteInt(m_lastAnnouncementTick);
        m_aAnnouncements.SaveTo(stream);
    }
    stream.WriteInt(m_bQueueFilled);
    m_aQueue.SaveTo(stream);
    stream.WriteInt(m_groupValue);
    m_aGroupList.SaveTo(stream);
    m_groupPosition.Save(stream);
    stream.WriteInt(m_groupCounter);
    WriteLink(stream, m_pAI);
    stream.WriteInt(m_bStatisticsEnabled);
    m_statistics.Save(stream);
    stream.WriteInt(m_pickCounter);
    m_aDisabledCommands.SaveTo(stream);
    stream.WriteInt(m_baseRadius);
    m_aBombs.SaveTo(stream);
    m_aLimits.SaveTo(stream);
    stream.WriteInt(m_buildingSerial).WriteInt(m_orderSerial).WriteInt(m_buildTimePercent).WriteInt(m_bMinMoneyInUnits);
    m_aProductionGroups.SaveTo(stream);
    m_aAutoCommands.SaveTo(stream);
    m_aAutoUse.SaveTo(stream);
    stream.WriteInt(m_unitsRecyclePercent).WriteInt(m_buildingsRecyclePercent);
    m_aNameCounters.SaveTo(stream);
    m_aTypeOverrides.SaveTo(stream);
    stream.WriteInt(m_bIdleEnabled).WriteInt(m_idleSeconds).WriteInt(m_idleThreshold).WriteInt(m_idleTicks);
    // The types are stored by name after a plain count, and LoadIgnoreNotify turns them back into
    // ids.
    stream.WriteInt(m_aIgnoreNotify.GetSize());
    for (uint32_t type : m_aIgnoreNotify)
        WriteTypeIdAsName(stream, static_cast<int32_t>(type));
    m_aGoals.SaveTo(stream);
    m_loadedGatePosition.Save(stream);
    m_loadedTeleportPosition.Save(stream);
    m_loadedShopUnitPosition.Save(stream);
    stream.WriteInt(m_currentGoal);
    stream.WriteInt(m_bDropSubObjects);
    return 1;
}

// Reads the fields in exactly the order Save writes them.
int CPlayer::Load(CStream& stream)
{
    if (!CLinkObject::Load(stream))
        return 0;
    ReadLink(stream, m_pGamePlayer);
    ReadLink(stream, m_pWorld);
    stream.ReadInt(m_worldIndex);
    ReadLink(stream, m_pController);
    stream.ReadUShort(m_wIff);
    stream.ReadInt(m_number);
    // Save writes the spare word as a signed 16-bit value, so it is read through a local of that
    // width and widened afterwards.
    int16_t spare = 0;
    stream.ReadUShort(m_wAlliance).ReadShort(spare);
    m_spareWord = spare;
    for (CPlayerUnitList** list : {&m_pBuildings, &m_pBuildingsOfKind7, &m_pFoundations, &m_pUnits, &m_pBuilders})
        LoadListBehindPresence(stream, *list);
    m_aFlagged.Load(stream);
    stream.ReadInt(m_unitSerial);
    stream.ReadFloat(m_money).ReadFloat(m_moneyMaximum).ReadFloat(m_pendingMoney);
    m_talk.Load(stream);
    // The sound set is not saved: it follows the loaded side's race.
    LoadSoundSet(false);
    stream.ReadInt(m_lastAnnouncementTick);
    m_aAnnouncements.Load(stream);
    stream.ReadInt(m_bQueueFilled);
    m_aQueue.Load(stream);
    stream.ReadInt(m_groupValue);
    m_aGroupList.Load(stream);
    m_groupPosition.Load(stream);
    stream.ReadInt(m_groupCounter);
    // Read into a local and passed on through SetAI, so that the computer player held before is
    // released and the loaded one is linked to this player.
    CAIPlayer* ai = nullptr;
    ReadLink(stream, ai);
    SetAI(ai);
    stream.ReadInt(m_bStatisticsEnabled);
    m_statistics.Load(stream);
    stream.ReadInt(m_pickCounter);
    m_aDisabledCommands.Load(stream);
    stream.ReadInt(m_baseRadius);
    m_aBombs.Load(stream);
    m_aLimits.Load(stream);
    stream.ReadInt(m_buildingSerial).ReadInt(m_orderSerial).ReadInt(m_buildTimePercent).ReadInt(m_bMinMoneyInUnits);
    m_aProductionGroups.Load(stream);
    m_aAutoCommands.Load(stream);
    m_aAutoUse.Load(stream);
    stream.ReadInt(m_unitsRecyclePercent).ReadInt(m_buildingsRecyclePercent);
    m_aNameCounters.Load(stream);
    m_aTypeOverrides.Load(stream);
    stream.ReadInt(m_bIdleEnabled).ReadInt(m_idleSeconds).ReadInt(m_idleThreshold).ReadInt(m_idleTicks);
    LoadIgnoreNotify(stream);
    m_aGoals.Load(stream);
    m_loadedGatePosition.Load(stream);
    m_loadedTeleportPosition.Load(stream);
    m_loadedShopUnitPosition.Load(stream);
    stream.ReadInt(m_currentGoal);
    stream.ReadInt(m_bDropSubObjects);
    // Past the base class the result is 1 even after a failed read. The failure is reported
    // through the stream's state, which callers have to check.
    if (!stream.IsGood())
        stream.SetState(CStream::StateNotAllowed);
    return 1;
}

// Starts from an empty list, so a failed read or a count of zero or less leaves nothing behind.
void CPlayer::LoadIgnoreNotify(CStream& stream)
{
    m_aIgnoreNotify.SetSize(0, -1, 1);
    int32_t count = 0;
    stream.ReadInt(count);
    if (!stream.IsGood() || count <= 0)
        return;
    // Every name takes at least its length word.
    if (count > CPlayerTypeList::MaxStoredCount || static_cast<int64_t>(count) * 4 > stream.GetReadableBound())
    {
        TraceLog("Player record refused: bad ignore-notify count %d\n", count);
        stream.SetState(CStream::StateNotAllowed);
        return;
    }
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        int32_t type = -1;
        ReadTypeIdByName(stream, type);
        m_aIgnoreNotify.Add(static_cast<uint32_t>(type));
    }
    // Ids come from names, so their numeric order need not match the order in which they were
    // stored. Sorting restores the order the list is expected to have.
    if (!m_aIgnoreNotify.IsSorted())
        std::stable_sort(m_aIgnoreNotify.begin(), m_aIgnoreNotify.end());
}
