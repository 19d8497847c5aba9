/*
 * Picks which of 22 short hints the player sees, and when. A fixed table gives each hint its
 * delays and limits, and arrays indexed by hint number hold the running state. Step counts the
 * delays down, ends the shown hint, times the pause after it and at intervals runs checks that
 * look at the player's units and buildings. Placement events bypass those checks. Both paths end
 * in ShowHint, which updates the counters and passes the text to the owner; without an owner the
 * state still advances but no text goes out.
 */
#include "players/CAssistant.h"

#include "core/CStream.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "app/state/CGame.h"
#include "objects/units/CScriptedActive.h"
#include "script/runtime/CScriptInstance.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Writes the low byte first by shifting, so the saved block is the same on hosts of either byte
// order and needs no alignment. 1200, which is 0x4B0, becomes B0 04 00 00.
void Put32(uint8_t* at, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

// Each byte is widened to unsigned before its shift, because a top byte of 0x80 or more would
// otherwise be shifted into the sign bit of an int.
int32_t Get32(const uint8_t* at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

void Put16(uint8_t* at, int16_t value)
{
    const auto v = static_cast<uint16_t>(value);
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

// The result passes through uint16_t so that the top bit becomes the sign again: FF FF is first
// 65535 and then -1.
int16_t Get16(const uint8_t* at)
{
    return static_cast<int16_t>(static_cast<uint16_t>(at[0] | at[1] << 8));
}

// 22 hints of 4 bytes give 88, so the five arrays fill the first 440 bytes of the block and the
// single fields start there.
constexpr int32_t ArrayBytes = CAssistant::HintCount * 4;

// Hints the interface shows or ends.
constexpr int32_t LastBuildHint = 5;
// These numbers are positions in the Hints() table and in the state arrays, so the table's order
// can't change without them. Saved blocks depend on that order too.
constexpr int32_t CowshedHint = 0;
constexpr int32_t NearRoadHint = 1;
constexpr int32_t TowerHint = 2;
constexpr int32_t GateHint = 3;
constexpr int32_t BridgeGateHint = 4;
constexpr int32_t RoadHint = 5;
constexpr int32_t HealthHint = 17;
// A hint that is done leaves the window within this many ticks.
constexpr int32_t DoneTimeLeft = 40;
// Moveable units: class id & 0x300111 == 0x300111; their type's flag 0x10 makes them the health hint's concern.
constexpr uint32_t MoveableClass = 0x300111;
constexpr int32_t HealthHintUnitFlag = 0x10;
// A building type with this flag gets no placement hint.
constexpr int32_t NoPlacementHintFlag = 0x4000;

// The hint's text: its translation when the table has the key, else the key itself.
CWStr HintText(const char* key)
{
    if (HasTranslation(key) != 0)
        return CWStr(Translate(key));
    // Widening char by char is enough because the table's keys are plain ASCII.
    CWStr text;
    for (const char* c = key; *c != '\0'; ++c)
        text += static_cast<char16_t>(*c);
    return text;
}

// Gives false for null, for other classes and for objects without a type record, so callers can
// pass whatever a selection or list holds.
bool IsDamagedHealthUnit(CGeneric* object)
{
    if (object == nullptr || (object->GetClassId() & MoveableClass) != MoveableClass)
        return false;
    const CParRecord* record = object->GetTypeRecord();
    if (record == nullptr || (record->GetInt(CMoveable::FieldUnitFlags) & HealthHintUnitFlag) == 0)
        return false;
    return object->GetHitPoints() < object->GetMaxHitPoints();
}

// One bit for each of the 22 hints. It has to grow with HintCount, or Enable would ignore the bits
// of new hints.
constexpr int32_t HintMask = 0x3FFFFF;
constexpr int32_t PendingCenterTicks = 40;
constexpr int32_t HoldPositionTicks = 100;
constexpr int32_t KeptTargetAge = 60;
constexpr int32_t ShortRepeat = 1200;
// This value and the next contain all bits of MoveableClass, and each has further bits the other
// lacks, so HasClass can tell the two apart.
constexpr uint32_t ShepherdClass = 0x2300111;
constexpr uint32_t DiplomatClass = 0x11300111;
constexpr uint32_t ShepherdEquipment = 64;
constexpr uint32_t DiplomatEquipment = 128;
constexpr int32_t CowshedKind = 2;
constexpr int32_t TowerKind = 5;
constexpr int32_t GateKind = 3;
constexpr int32_t BridgeGateKind = 4;
constexpr int32_t FenceKind = 6;
constexpr int32_t NoGateHintFlag = 0x20000;
constexpr int32_t ForeignTowerSkipFlag = 0x8000;
constexpr int32_t ForeignGateSkipFlag = 0x10000;
// The side whose towers and gates the player may man (the campaigns' own helpers).
constexpr int32_t HelperSide = 13;
constexpr int32_t DefenceReach = 4096;
constexpr int32_t EventArtefactEntry = 13;
constexpr int32_t EventUnitCreatedEntry = 14;

// All the given bits must be present; sharing some of them is not enough.
bool HasClass(const CGeneric* object, uint32_t bits)
{
    return object != nullptr && (object->GetClassId() & bits) == bits;
}

// An object that is not a CScriptedActive, or has no script instance, counts as not having the
// event.
bool HasScriptEvent(CGeneric* object, int32_t event)
{
    auto* scripted = dynamic_cast<CScriptedActive*>(object);
    const CScriptInstance* script = scripted != nullptr ? scripted->GetScriptInstance() : nullptr;
    return script != nullptr && script->HasEvent(event);
}

// Visits linked, active objects in list order until visit returns true, which is how callers stop
// at the first match. A null list visits nothing.
template <class Visit>
void ForEachLive(CPlayerUnitList* list, Visit visit)
{
    for (int32_t i = 0; list != nullptr && i < list->GetSize(); ++i)
    {
        CGeneric* object = (*list)[i];
        if (object != nullptr && object->IsLinked() && object->IsActive() && visit(object))
            return;
    }
}

// Approximates the straight distance without a square root: the longer axis plus half the shorter.
// Offsets of 3000 and 2000 give 4000, within the DefenceReach of 4096; 3000 and 2400 give 4200,
// outside it.
int32_t DefenceDistance(const CShort3& a, const CShort3& b)
{
    const int32_t dx = std::abs(a.x - b.x);
    const int32_t dy = std::abs(a.y - b.y);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

} // namespace

// The columns are key, first delay, repeat delay, maximum showings and display time, with times in
// ticks. Row 7 waits 24000 ticks, then 2400 from one showing to the next, and ends after 3. Rows 0
// to 5 have no delays because placement events start them without looking at the countdowns.
const std::array<CAssistant::Hint, CAssistant::HintCount>& CAssistant::Hints()
{
    static const std::array<Hint, HintCount> hints = {{
        {"translateAssistantBuildCowshed", 0, 0, 10, 1200},
        {"translateAssistantBuildNearRoad", 0, 0, 10, 1200},
        {"translateAssistantBuildTower", 0, 0, 10, 1200},
        {"translateAssistantBuildGate", 0, 0, 10, 1200},
        {"translateAssistantBuildBridgeGate", 0, 0, 10, 1200},
        {"translateAssistantBuildRoad", 0, 0, 10, 1200},
        {"translateAssistantBuildBuildings", 12000, 2400, 3, 1200},
        {"translateAssistantMoreCowshed", 24000, 2400, 3, 1200},
        {"translateAssistantDoubleClick", 6000, 2400, 3, 1200},
        {"translateAssistantGroup", 14400, 2400, 2, 1200},
        {"translateAssistantRecordCommand", 54000, 12000, 2, 1200},
        {"translateAssistantAddToGroup", 26400, 2400, 2, 1200},
        {"translateAssistantSpacebar", 30000, 2400, 2, 1200},
        {"translateAssistantCenterGroup", 0, 0, 2, 1200},
        {"translateAssistantShepherd", 0, 2400, 2, 1200},
        {"translateAssistantDiplomat", 0, 2400, 2, 1200},
        {"tranlsataAssistantWoodcutter", 0, 4800, 5, 1200},
        {"translateAssistantHealth", 0, 6000, 2, 1200},
        {"translateAssistantCow", 1200, 2400, 100, 1200},
        {"translateAssistantHoldPosition", 0, 100, 1, 1200},
        {"translateAssistantEmptyTower", 1200, 3600, 20, 1200},
        {"translateAssistantEmptyGate", 1200, 3600, 20, 1200},
    }};
    return hints;
}

CAssistant::CAssistant()
{
    for (int32_t i = 0; i < HintCount; ++i)
    {
        const Hint& hint = Hints()[static_cast<size_t>(i)];
        // A hint the translation leaves without text is never shown.
        const bool hasText = !HasTranslation(hint.key) || Translate(hint.key)[0] != 0;
        // A key missing from the translations counts as having text, since HintText then shows the
        // key itself. A hint with an empty translation starts as done, not merely inactive,
        // because Enable reactivates whatever is not done.
        m_enabled[i] = 1;
        m_active[i] = hasText ? 1 : 0;
        m_done[i] = hasText ? 0 : 1;
        m_shown[i] = 0;
        m_countdown[i] = hint.initialDelay;
    }
}

void CAssistant::Save(CStream& stream) const
{
    // Zeroed first, so that the gap at bytes 454 and 455, after the three 16-bit coordinates, is
    // written as 0.
    uint8_t block[RecordSize] = {};
    // This order is the saved layout and must be the same in Load. Array a starts at a * 88, so
    // m_countdown, the fourth, starts at 264.
    const std::array<int32_t, HintCount>* arrays[] = {&m_enabled, &m_active, &m_done, &m_countdown, &m_shown};
    for (int32_t a = 0; a < 5; ++a)
    {
        for (int32_t i = 0; i < HintCount; ++i)
            Put32(block + a * ArrayBytes + i * 4, (*arrays[a])[static_cast<size_t>(i)]);
    }
    Put32(block + 440, m_current);
    Put32(block + 444, m_timeLeft);
    Put16(block + 448, m_position.x);
    Put16(block + 450, m_position.y);
    Put16(block + 452, m_position.z);
    Put32(block + 456, m_pendingCountdown);
    Put32(block + 460, m_pendingGroup);
    Put32(block + 464, m_holdPositionPending);
    Put32(block + 468, m_lastActivityTick);
    Put32(block + 472, m_checkCountdown);
    Put32(block + 476, m_cowshedThreshold);
    Put32(block + 480, m_secondThreshold);
    Put32(block + 484, m_thirdThreshold);
    stream.write(block, RecordSize);
}

void CAssistant::Load(CStream& stream)
{
    uint8_t block[RecordSize] = {};
    stream.read(block, RecordSize);
    // Checked before anything is assigned: a failed read leaves the assistant as it was.
    if (!stream.IsGood())
    {
        stream.SetState(CStream::StateNotAllowed);
        return;
    }
    std::array<int32_t, HintCount>* arrays[] = {&m_enabled, &m_active, &m_done, &m_countdown, &m_shown};
    for (int32_t a = 0; a < 5; ++a)
    {
        for (int32_t i = 0; i < HintCount; ++i)
            (*arrays[a])[static_cast<size_t>(i)] = Get32(block + a * ArrayBytes + i * 4);
    }
    m_current = Get32(block + 440);
    m_timeLeft = Get32(block + 444);
    m_position = CShort3(Get16(block + 448), Get16(block + 450), Get16(block + 452));
    m_pendingCountdown = Get32(block + 456);
    m_pendingGroup = Get32(block + 460);
    m_holdPositionPending = Get32(block + 464);
    m_lastActivityTick = Get32(block + 468);
    m_checkCountdown = Get32(block + 472);
    m_cowshedThreshold = Get32(block + 476);
    m_secondThreshold = Get32(block + 480);
    m_thirdThreshold = Get32(block + 484);
}

int32_t& CAssistant::GlobalSwitch()
{
    static int32_t on = 1;
    return on;
}

// Starts a hint, or with an index out of range hides the current one. Either way a waiting
// centre-group or hold-position hint is dropped, so it can't replace the new state a moment later.
void CAssistant::ShowHint(int32_t index, const CShort3& position)
{
    m_pendingCountdown = -1;
    m_pendingGroup = -1;
    m_holdPositionPending = 0;
    if (index < 0 || index >= HintCount)
    {
        m_current = -1;
        // -1 means no pause follows. Step puts its pause in afterwards, while HideBuildHints
        // leaves it out.
        m_timeLeft = -1;
        m_position = CShort3(0, 0, 0);
        if (m_owner != nullptr)
            m_owner->SetAssistantText(CWStr());
        return;
    }
    const Hint& hint = Hints()[static_cast<size_t>(index)];
    m_current = index;
    m_timeLeft = hint.displayTime;
    m_shown[index] += 1;
    // Counted from the start of the showing, not its end: with a repeat delay of 2400 and a
    // display time of 1200, about 1200 ticks remain when the hint goes.
    m_countdown[index] = hint.repeatDelay;
    // The last permitted showing turns the hint off while it is still on screen, so m_active can
    // be 0 for the current hint. Row 19, with a maximum of 1, does this on its first showing.
    if (m_shown[index] >= hint.maximum)
    {
        m_done[index] = 1;
        m_active[index] = 0;
    }
    m_position = position;
    if (m_owner != nullptr)
        m_owner->SetAssistantText(HintText(hint.key));
}

void CAssistant::SetHintDone(int32_t index)
{
    if (index < 0 || index >= HintCount)
        return;
    m_done[index] = 1;
    m_active[index] = 0;
    // The time is only ever shortened: 900 ticks left become 40, while 25 stay 25.
    if (m_current == index)
        m_timeLeft = std::min(m_timeLeft, DoneTimeLeft);
}

void CAssistant::SetHealthHintDone(CGeneric* object)
{
    // Tested before m_active, because on its last permitted showing the hint is current but no
    // longer active.
    if (m_current == HealthHint)
    {
        SetHintDone(HealthHint);
        return;
    }
    if (m_active[HealthHint] == 0)
        return;
    bool damaged = false;
    if (object != nullptr)
        damaged = IsDamagedHealthUnit(object);
    else if (m_owner != nullptr)
    {
        for (CGeneric* selected : m_owner->GetSelection(m_owner->GetCurrentWorldIndex()))
        {
            if (IsDamagedHealthUnit(selected))
            {
                damaged = true;
                break;
            }
        }
    }
    if (damaged)
        SetHintDone(HealthHint);
}

void CAssistant::HideBuildHints()
{
    // The lower bound keeps -1, no hint, out of the range; hiding then would drop a waiting
    // centre-group or hold-position hint for nothing.
    if (m_current >= 0 && m_current <= LastBuildHint)
        ShowHint(-1, CShort3(0, 0, 0));
}

void CAssistant::OnStartBuildingPlacement(int32_t type)
{
    // The pause after a hint and the countdowns are not asked here, so the hint can appear at the
    // moment of placing.
    if (GlobalSwitch() == 0 || IsShowing())
        return;
    const CParRecord* record = CParamDatabase::Instance().GetRecord(type);
    if (record == nullptr)
        return;
    int32_t index = -1;
    // Kinds 2 to 5 have hints of their own; other kinds get the near-road hint unless their flags
    // forbid it.
    switch (record->GetInt(CBuilding::FieldBuildingKind))
    {
        case 2:
            index = CowshedHint;
            break;
        case 5:
            index = TowerHint;
            break;
        case 3:
            index = GateHint;
            break;
        case 4:
            index = BridgeGateHint;
            break;
        default:
            if ((record->GetInt(CBuilding::FieldBuildingFlags) & NoPlacementHintFlag) == 0)
                index = NearRoadHint;
            break;
    }
    if (index >= 0 && m_active[index] != 0)
        ShowHint(index, CShort3(0, 0, 0));
}

void CAssistant::OnStartRoadPlacement()
{
    if (GlobalSwitch() != 0 && !IsShowing() && m_active[RoadHint] != 0)
        ShowHint(RoadHint, CShort3(0, 0, 0));
}

void CAssistant::Enable(int32_t mask, int32_t value)
{
    for (int32_t i = 0; i < HintCount; ++i)
    {
        if ((mask & HintMask & (1 << i)) == 0)
            continue;
        m_enabled[i] = value;
        // Derived again from m_done, so enabling does not revive a finished hint.
        m_active[i] = value != 0 && m_done[i] == 0 ? 1 : 0;
    }
}

void CAssistant::SetCounts(int32_t cowsheds, int32_t second, int32_t third)
{
    m_cowshedThreshold = cowsheds;
    m_secondThreshold = second;
    m_thirdThreshold = third;
}

// Unlike ShowHint with -1, this sends no empty text to the owner, whose window now holds the other
// message.
void CAssistant::Reset()
{
    m_current = -1;
    m_timeLeft = -1;
    m_pendingCountdown = -1;
    m_pendingGroup = -1;
    // Set with its countdown run out: the hold-position condition is tested at the next step.
    m_holdPositionPending = -1;
    m_position = CShort3(0, 0, 0);
}

void CAssistant::Postpone(int32_t index, int32_t ticks)
{
    if (index < 0 || index >= HintCount)
        return;
    const int32_t repeat = Hints()[static_cast<size_t>(index)].repeatDelay;
    // A negative value asks for the whole repeat delay. 1200 for hint 16 gives 1200 instead of its
    // 4800.
    m_countdown[index] = ticks >= 0 ? std::min(repeat, ticks) : repeat;
}

void CAssistant::ArmCenterGroup(int32_t group)
{
    // A second call while one group waits restarts the 40 ticks for the new group.
    if (m_active[CenterGroupHint] != 0 && !IsShowing())
    {
        m_pendingCountdown = PendingCenterTicks;
        m_pendingGroup = group;
    }
}

void CAssistant::SetCenterGroupHintDone()
{
    SetHintDone(CenterGroupHint);
    m_pendingCountdown = -1;
    m_pendingGroup = -1;
}

int32_t CAssistant::GetHintPosition(CShort3& position)
{
    if (!IsShowing() || m_position.x == 0)
        return 0;
    position = m_position;
    // Asking has a side effect: the shown hint is cut to 40 ticks, so this is not a getter to
    // poll.
    m_timeLeft = std::min(m_timeLeft, DoneTimeLeft);
    return 1;
}

bool CAssistant::IsDue(int32_t index) const
{
    // While no hint shows, m_timeLeft holds the pause, which has to run below 0 and not just reach
    // it.
    return !IsShowing() && m_timeLeft < 0 && m_active[index] != 0 && m_countdown[index] == 0;
}

// The branches form a priority order: a showing hint, a waiting centre-group hint, a waiting
// hold-position check, then the check period. While an earlier one is busy, m_checkCountdown
// stands still.
void CAssistant::Step()
{
    if (GlobalSwitch() == 0)
        return;
    for (int32_t i = 0; i < HintCount; ++i)
    {
        // Runs also while a hint shows or the pause lasts, so several hints may be due together;
        // the order of the checks then decides.
        if (m_active[i] != 0 && m_countdown[i] > 0)
            --m_countdown[i];
    }
    if (IsShowing())
    {
        if (--m_timeLeft <= 0)
        {
            ShowHint(-1, CShort3(0, 0, 0));
            // Set after ShowHint, which puts -1 here. From 400 the counter takes 401 steps to
            // reach -1, where IsDue can be true again.
            m_timeLeft = PauseAfterHint;
        }
        return;
    }
    if (m_timeLeft >= 0)
        --m_timeLeft;
    // This wait and the hold-position wait share m_pendingCountdown. If a group is armed during
    // the latter and does not match in the end, the countdown is left at -1 and the hold-position
    // test follows at the next step.
    if (m_pendingGroup != -1)
    {
        if (--m_pendingCountdown > 0)
            return;
        const int32_t group = m_pendingGroup;
        m_pendingCountdown = -1;
        m_pendingGroup = -1;
        if (m_owner != nullptr && m_owner->GetLastGroup() == group)
            ShowHint(CenterGroupHint, CShort3(0, 0, 0));
        return;
    }
    if (m_holdPositionPending != 0)
    {
        if (--m_pendingCountdown > 0)
            return;
        m_pendingCountdown = -1;
        m_holdPositionPending = 0;
        // Searched anew, since during the wait the hint may have been switched off or the unit may
        // have lost its target. The unit found now can be a different one.
        CGeneric* unit = IsDue(HoldPositionHint) ? FindHoldPositionUnit() : nullptr;
        if (unit != nullptr)
            ShowHint(HoldPositionHint, unit->GetPosition());
        else
            m_countdown[HoldPositionHint] = Hints()[HoldPositionHint].repeatDelay;
        return;
    }
    if (m_checkCountdown > 0)
    {
        --m_checkCountdown;
        return;
    }
    m_checkCountdown = CheckPeriod;
    const int32_t now = static_cast<int32_t>(CGame::GetGameTick());
    // 0 stands for no activity recorded. Within 1200 ticks of the last one, only the hold-position
    // check runs.
    const bool recentMoney = m_lastActivityTick != 0 && now - m_lastActivityTick < ActivityQuietTicks;
    if (!recentMoney && RunPeriodicChecks())
        return;
    RunFinalChecks(recentMoney);
}

// The order is a priority: the first hint that can show ends the round, and later ones stay due
// for another. A due hint whose condition fails is postponed, so its search is not repeated at
// each round.
bool CAssistant::RunPeriodicChecks()
{
    for (int32_t hint : {6, 8, 9, 10, 11})
    {
        if (IsDue(hint))
        {
            ShowHint(hint, CShort3(0, 0, 0));
            return true;
        }
    }
    CPlayer* player = m_owner != nullptr ? m_owner->GetPlayer() : nullptr;
    if (IsDue(12))
    {
        const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
        if (side != nullptr)
        {
            const int32_t next = side->GetMarkerNext();
            // GetMarkerNext is the slot written next, so the newest marker lies one before it,
            // wrapping from 0 to the last slot. A cleared marker has x 0 and is passed over.
            const auto& marker = side->GetMarker(next == 0 ? CGamePlayer::Markers - 1 : next - 1);
            if (marker.position.x != 0)
            {
                ShowHint(12, marker.position);
                return true;
            }
        }
        Postpone(12, -1);
    }
    if (IsDue(7))
    {
        int32_t cowsheds = 0;
        if (player != nullptr)
        {
            ForEachLive(*player->GetBuildings(), [&cowsheds](CGeneric* building) {
                const auto* kind = dynamic_cast<const CBuilding*>(building);
                if (kind != nullptr && kind->GetKind() == CowshedKind)
                    ++cowsheds;
                return false;
            });
        }
        // With the default threshold of 3, two cowsheds show the hint and three postpone it.
        if (player != nullptr && cowsheds < m_cowshedThreshold)
        {
            ShowHint(7, CShort3(0, 0, 0));
            return true;
        }
        Postpone(7, -1);
    }
    struct SCarrierHint
    {
        int32_t hint;
        uint32_t classBits;
        uint32_t equipment;
        int32_t threshold;
    };
    for (const SCarrierHint& c : {SCarrierHint{14, ShepherdClass, ShepherdEquipment, m_thirdThreshold},
                                  SCarrierHint{15, DiplomatClass, DiplomatEquipment, m_secondThreshold}})
    {
        if (!IsDue(c.hint))
            continue;
        int32_t count = 0;
        bool carries = false;
        if (player != nullptr)
        {
            ForEachLive(*player->GetUnits(), [&](CGeneric* unit) {
                if (!HasClass(unit, c.classBits))
                    return false;
                ++count;
                auto* moveable = dynamic_cast<CMoveable*>(unit);
                carries = moveable != nullptr && moveable->HasEquipmentBits(c.equipment) != 0;
                return carries;
            });
        }
        // The walk stops at the first unit carrying the equipment, which leaves the count
        // incomplete, so carries has to be tested first. The count > 0 test keeps a threshold of 0
        // from showing the hint to a player without such a unit.
        if (carries)
            SetHintDone(c.hint);
        else if (count >= c.threshold && count > 0)
        {
            ShowHint(c.hint, CShort3(0, 0, 0));
            return true;
        }
        else
            Postpone(c.hint, -1);
    }
    if (IsDue(16))
    {
        bool any = false;
        // The visitor assigns and returns in one go: it stores the result and ends the walk at the
        // first match.
        if (player != nullptr)
            ForEachLive(*player->GetUnits(), [&](CGeneric* unit) { return any = HasClass(unit, DiplomatClass); });
        if (player != nullptr && !any)
        {
            ShowHint(16, CShort3(0, 0, 0));
            return true;
        }
        // Shorter than the hint's own repeat delay of 4800, so the condition is tested again
        // sooner.
        Postpone(16, ShortRepeat);
    }
    if (IsDue(HealthHint))
    {
        CGeneric* damaged = nullptr;
        if (player != nullptr)
        {
            ForEachLive(*player->GetUnits(), [&](CGeneric* unit) {
                if (IsDamagedHealthUnit(unit))
                    damaged = unit;
                return damaged != nullptr;
            });
        }
        if (damaged != nullptr)
        {
            ShowHint(HealthHint, damaged->GetPosition());
            return true;
        }
        Postpone(HealthHint, ShortRepeat);
    }
    return false;
}

CGeneric* CAssistant::FindHoldPositionUnit() const
{
    CPlayer* player = m_owner != nullptr ? m_owner->GetPlayer() : nullptr;
    CGeneric* found = nullptr;
    if (player == nullptr)
        return nullptr;
    ForEachLive(*player->GetUnits(), [&](CGeneric* unit) {
        if (!HasScriptEvent(unit, EventArtefactEntry) || !HasScriptEvent(unit, EventUnitCreatedEntry))
            return false;
        // Read as the stale-target drop would answer, without dropping: the assistant only looks at the game.
        auto* active = dynamic_cast<CActive*>(unit);
        CGeneric* target = active != nullptr ? active->GetKeptTarget() : nullptr;
        const uint32_t age = active != nullptr ? CGame::GetGameTick() - active->GetKeptTick() : 0;
        // The unsigned difference stays right when the tick counter wraps. A target kept for 60
        // ticks still counts, one for 61 does not.
        if (target == nullptr || age > static_cast<uint32_t>(KeptTargetAge) || !target->IsActive())
            return false;
        if (!HasClass(target, MoveableClass))
            return false;
        found = unit;
        return true;
    });
    return found;
}

// Searches the player's own buildings first, then those of side 13 in the same world, where a
// building counts only when it is near one of the player's. The first match in list order wins.
CGeneric* CAssistant::FindEmptyDefence(int32_t hint) const
{
    CPlayer* player = m_owner != nullptr ? m_owner->GetPlayer() : nullptr;
    if (player == nullptr)
        return nullptr;
    // ForEachLive passes no null objects, so the type record can be asked for before the cast is
    // checked. With skipFlags 0, only NoGateHintFlag filters the player's own buildings.
    const auto matches = [hint](CGeneric* object, int32_t skipFlags) {
        auto* building = dynamic_cast<CBuilding*>(object);
        const CParRecord* record = object->GetTypeRecord();
        if (building == nullptr || record == nullptr || building->HasTowerUnit() != 0)
            return false;
        const int32_t kind = record->GetInt(CBuilding::FieldBuildingKind);
        const int32_t flags = record->GetInt(CBuilding::FieldBuildingFlags);
        if (hint == 20)
            return kind == TowerKind && (flags & skipFlags) == 0;
        return (kind == GateKind || kind == BridgeGateKind) && (flags & (NoGateHintFlag | skipFlags)) == 0;
    };
    CGeneric* found = nullptr;
    ForEachLive(*player->GetBuildings(), [&](CGeneric* building) {
        if (matches(building, 0))
            found = building;
        return found != nullptr;
    });
    if (found != nullptr)
        return found;
    const CGamePlayer* helper = CGame::GetPlayer(HelperSide);
    CPlayer* helperPlayer = helper != nullptr ? helper->GetPlayer(player->GetWorldIndex()) : nullptr;
    if (helperPlayer == nullptr || helperPlayer->GetWorld() != player->GetWorld())
        return nullptr;
    const int32_t skip = hint == 20 ? ForeignTowerSkipFlag : ForeignGateSkipFlag;
    ForEachLive(*helperPlayer->GetBuildings(), [&](CGeneric* building) {
        if (!matches(building, skip))
            return false;
        bool near = false;
        ForEachLive(*player->GetBuildings(), [&](CGeneric* own) {
            const CParRecord* record = own->GetTypeRecord();
            // A fence does not count as being nearby; the walk goes on with the next building.
            if (record != nullptr && record->GetInt(CBuilding::FieldBuildingKind) == FenceKind)
                return false;
            near = own->GetPosition().GetLevel() == building->GetPosition().GetLevel() &&
                   DefenceDistance(own->GetPosition(), building->GetPosition()) <= DefenceReach;
            return near;
        });
        if (near)
            found = building;
        return near;
    });
    return found;
}

void CAssistant::RunFinalChecks(bool holdPositionOnly)
{
    CPlayer* player = m_owner != nullptr ? m_owner->GetPlayer() : nullptr;
    // Runs before the hold-position check, so a found cow leaves that one due for a later round.
    // When skipped because of recent money, hint 18 is not postponed and stays due.
    if (!holdPositionOnly && IsDue(18))
    {
        CGeneric* cow = nullptr;
        if (player != nullptr)
        {
            ForEachLive(*player->GetUnits(), [&](CGeneric* unit) {
                if (HasClass(unit, ShepherdClass) && HasScriptEvent(unit, EventArtefactEntry))
                    cow = unit;
                return cow != nullptr;
            });
        }
        if (cow != nullptr)
        {
            ShowHint(18, cow->GetPosition());
            return;
        }
        Postpone(18, -1);
    }
    if (IsDue(HoldPositionHint))
    {
        if (FindHoldPositionUnit() != nullptr)
        {
            // Shown a little later, when the unit still holds its target.
            m_holdPositionPending = 1;
            // Step counts this down and then searches again. If another hint shows first, ShowHint
            // drops the wait and this hint stays due.
            m_pendingCountdown = HoldPositionTicks;
            return;
        }
        Postpone(HoldPositionHint, -1);
    }
    // A tower found for hint 20 ends the round, and the gate search of hint 21 waits for a later
    // one.
    for (int32_t hint : {20, 21})
    {
        if (holdPositionOnly || !IsDue(hint))
            continue;
        CGeneric* building = FindEmptyDefence(hint);
        if (building != nullptr)
        {
            ShowHint(hint, building->GetPosition());
            return;
        }
        Postpone(hint, -1);
    }
}
