/*
 * Drives a world's mission script and turns happenings in the game into its numbered events. S is
 * the tick's entry: it steps the script, then raises the timer events. Notifications from the game
 * reach the script through the Raise overloads, which check for a script on every call because an
 * earlier event may have ended it. Host and script point at each other, so the methods that take,
 * drop or restore a script have to treat both ends of that link. Save and Load walk the same
 * fields in the same order, and a change to one needs the matching change in the other.
 */
#include "script/mission/CAIW.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/CObjectArchive.h"
#include "core/CHashStream.h"
#include "core/CStream.h"
#include "core/NetTraceLog.h"
#include "core/ResourcePath.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "world/CW.h"

#include <algorithm>
#include <array>

namespace
{

// Event arguments are int32_t, so the registry's handle is cast here once for all callers. A null
// object is handed to the registry as it is.
int32_t HandleOf(CScriptHandleTarget* object)
{
    return static_cast<int32_t>(CScriptHandles::Global().HandleOf(object));
}

// Signed because the trace lines print the tick with %d.
int32_t Tick()
{
    return static_cast<int32_t>(CGame::GetGameTick());
}

// An object's map position for a trace line: x, y and z as 16-bit values widened; 0, 0, 0 for none.
struct TracedPosition
{
    explicit TracedPosition(const CGeneric* object)
    {
        if (object != nullptr)
        {
            const CShort3& position = object->GetPosition();
            x = position.x;
            y = position.y;
            z = position.z;
        }
    }
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// Reads the 32-bit count and growth step of an array's stream form and checks the count against the bytes left
// (elementSize being the least an element takes) and the host's limit before anything is allocated. A breach
// fails the stream with state 2 and answers false.
bool ReadBoundedHeader(CStream& stream, int32_t elementSize, int32_t& count, int32_t& step, const char* what)
{
    // A negative count passes this check, so callers have to treat it as an empty array
    // themselves.
    stream.ReadInt(count).ReadInt(step);
    if (!stream.IsGood())
        return false;
    // The product is taken in 64 bits so that it cannot wrap before the comparison. With elements
    // of 16 bytes, a count of 100 needs 1600 readable bytes and is refused when 1599 are left.
    if (count > CAIW::MaxLoadedCount || step < -1 || step > 65536 ||
        (count > 0 && static_cast<int64_t>(count) * elementSize > stream.GetReadableBound()))
    {
        TraceLog("World script host refused: %s count %d, step %d\n", what, count, step);
        stream.SetState(CStream::StateNotAllowed);
        return false;
    }
    return true;
}

// Replaces the array's content with the stored one. The array is emptied first and again after a
// failed element, so a failure at any point leaves it empty and not half filled.
template <class Array>
void LoadBoundedArray(CStream& stream, Array& array, const char* what)
{
    using Rule = typename Array::RuleType;
    int32_t count = 0;
    int32_t step = 0;
    array.SetSize(0, -1, 1);
    if (!ReadBoundedHeader(stream, Rule::StreamSize, count, step, what))
        return;
    if (count <= 0)
    {
        // An empty array still takes over its stored growth step, unless that is -1, which stands
        // for keeping the present one.
        if (step != -1)
            array.SetSize(0, step, 1);
        return;
    }
    array.SetSize(count, step, 1);
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
        Rule::Read(stream, array[i]);
    if (!stream.IsGood())
        array.SetSize(0, -1, 1);
}

// Writes count, growth step and elements, the layout LoadBoundedArray reads back.
template <class Array>
void SaveArray(CStream& stream, Array& array)
{
    using Rule = typename Array::RuleType;
    stream.WriteInt(array.GetSize()).WriteInt(array.GetGrowBy());
    for (int32_t i = 0; i < array.GetSize(); ++i)
        Rule::Write(stream, array[i]);
}

void WriteGuid(CStream& stream, const CGuid& guid)
{
    const std::array<uint8_t, 16> bytes = guid.ToBytes();
    stream.write(bytes.data(), 16);
}

// Reads into a local buffer first, so a failed read leaves the caller's GUID as it was.
void ReadGuid(CStream& stream, CGuid& guid)
{
    uint8_t bytes[16] = {};
    stream.read(bytes, 16);
    if (stream.IsGood())
        guid = CGuid::FromBytes(bytes);
}

// The talk recorder's part of the saved form with nothing recorded: no scenes, titles or texts, no current scene,
// an empty paragraph, no open text.
void SaveNoTalkTexts(CStream& stream)
{
    // Each list is a count of 0 and a growth step of 0, the same two-integer header a filled list
    // starts with. The order of all fields here has to follow the other branch in Save.
    for (int32_t list = 0; list < 3; ++list)
        stream.WriteInt(0).WriteInt(0);
    WriteGuid(stream, CGuid());
    WriteWStr(stream, CWStr());
    stream.WriteInt(0);
}

} // namespace

CAIW::CAIW(CW* world, CScriptInstance* script) : m_pScript(script), m_pWorld(world)
{
    // Done before the script hears event 20, because a timer the script sets in that event would
    // otherwise be overwritten.
    std::fill(std::begin(m_anTimers), std::end(m_anTimers), TimerOff);
    if (script == nullptr)
        return;
    // Word 1 and the engine object are in place before the event, since the natives the script
    // calls while handling it receive the host through that link.
    script->SetWord1(HostWord1);
    script->SetObject(this);
    script->CallEvent0(EventCreated);
}

CAIW::~CAIW()
{
    // Runs while the host's members still exist, so the script's last command can still use them.
    DropScript();
}

uint32_t CAIW::GetClassId() const
{
    return ClassIds::AIW;
}

// Cuts the link on both sides and leaves the caller as the owner. The destructor then finds no
// script and neither sends command 3 nor destroys the instance.
CScriptInstance* CAIW::TakeScriptInstance()
{
    CScriptInstance* script = m_pScript;
    m_pScript = nullptr;
    if (script != nullptr)
        script->SetObject(nullptr);
    return script;
}

void CAIW::DropScript()
{
    if (m_pScript == nullptr)
        return;
    // The pointer stays set during the command so that natives can still work through the host. It
    // is read again afterwards and not kept in a local from before, which would be stale if the
    // command dropped the script.
    m_pScript->CallCommand0(CommandDestroyed);
    // The script may have been dropped by its own command.
    CScriptInstance* script = m_pScript;
    // Cleared before Destroy, so the host does not point at an instance that is being destroyed.
    m_pScript = nullptr;
    if (script != nullptr)
        CScriptInstance::Destroy(script);
}

// Expects a host that holds no script, because m_pScript is overwritten without going through
// DropScript. Unlike the constructor it raises no event and leaves word 1 and the timers alone.
void CAIW::RestoreFromTalkSnapshot(CScriptInstance* script, int32_t missionNum, const CInt4& game,
                                   const CInt4& limited, uint16_t limitedWord, uint32_t soundFlags,
                                   uint32_t interfaceOptions)
{
    m_pScript = script;
    if (script != nullptr)
        script->SetObject(this);
    m_nMissionNum = missionNum;
    m_bStepped = 1;
    m_rcGame = game;
    m_rcLimitedStep = limited;
    m_wLimitedStep = limitedWord;
    m_dwSoundFlags = soundFlags;
    m_dwInterfaceOptions = interfaceOptions;
}

// ---- Step and timers --------------------------------------------------------------------------------------------

int32_t CAIW::S(uint32_t)
{
    // Set even when there is no script, so it tells that the host was stepped and not that a
    // script ran.
    m_bStepped = 1;
    if (m_pScript == nullptr)
        return 0;
    const uint32_t tick = CGame::GetGameTick();
    // Written at game ticks 0, 71, 142 and so on. This is the game's tick, while the timers below
    // go by the world's own count.
    if (tick % StepTracePeriod == 0)
        NetTraceLog5("AIW::S: %d, %d, %d, %d, %d, d=%d, t=%d\n", m_anTimers[0], m_anTimers[1], m_anTimers[2],
                     m_anTimers[3], m_anTimers[4], SleepCounter(), static_cast<int32_t>(tick));
    m_pScript->Step();
    // The script itself has already stepped at this point; a replay or a missing world holds back
    // the timers alone.
    if (g_bTalkReplay != 0 || m_pWorld == nullptr)
        return 0;
    // Read once, so all eight timers are judged against the same tick whatever their events do.
    const uint32_t worldTick = m_pWorld->m_tickCount;
    // Each period is read when its turn comes, so a timer event that changes a later timer takes
    // effect in the same tick.
    for (int32_t timer = 0; timer < TimerCount; ++timer)
    {
        // A timer's event may end the script; the rest then raise nothing. A period below 1 never fires.
        const int32_t period = m_anTimers[timer];
        if (m_pScript == nullptr || period < 1)
            continue;
        // A period of 20 fires at world ticks 20, 40, 60. Zero is a multiple of every period,
        // TimerOff included.
        if (worldTick % static_cast<uint32_t>(period) == 0)
            m_pScript->SendEvent0(timer);
    }
    return 0;
}

// The period is stored unchecked. S skips values below 1, so 0 silences a timer as well, but
// GetTimer then answers 0 and not TimerOff.
void CAIW::SetTimer(int32_t timer, int32_t period)
{
    if (timer >= 0 && timer < TimerCount)
        m_anTimers[timer] = period;
}

// Answers 0 for a number outside 0..7, which is also what a timer set to 0 gives.
int32_t CAIW::GetTimer(int32_t timer) const
{
    return timer >= 0 && timer < TimerCount ? m_anTimers[timer] : 0;
}

// ---- Players ----------------------------------------------------------------------------------------------------

void CAIW::SetPlayerEntry(int32_t number, CPlayer* player)
{
    if (number >= 0 && number < MaxPlayers)
        m_apPlayers[number] = player;
}

CPlayer* CAIW::GetPlayerEntry(int32_t number) const
{
    return number >= 0 && number < MaxPlayers ? m_apPlayers[number] : nullptr;
}

// Entries are placed by the game player's number, whereas AddPlayer and RemovePlayer go by the
// number the CPlayer itself reports.
void CAIW::RegisterPlayers()
{
    const int32_t slot = CGame::FindWorldSlot(m_pWorld);
    for (int32_t number = 0; number < MaxPlayers; ++number)
    {
        const CGamePlayer* player = CGame::GetPlayer(number);
        if (player == nullptr)
            continue;
        if (CPlayer* own = player->GetPlayer(slot))
            m_apPlayers[number] = own;
    }
}

void CAIW::AddPlayer(CGamePlayer* player)
{
    const int32_t slot = CGame::FindWorldSlot(m_pWorld);
    if (player == nullptr || slot < 0)
        return;
    if (CPlayer* own = player->GetPlayer(slot))
        SetPlayerEntry(own->GetNumber(), own);
}

// The entry is found through the game player's CPlayer in this world, so this has to be called
// while the game player still has it.
void CAIW::RemovePlayer(CGamePlayer* player)
{
    const int32_t slot = CGame::FindWorldSlot(m_pWorld);
    if (player == nullptr || slot < 0)
        return;
    if (const CPlayer* own = player->GetPlayer(slot))
        SetPlayerEntry(own->GetNumber(), nullptr);
}

int32_t CAIW::Shutdown(int32_t)
{
    RecordStubCall("CAIW::DetachPlayers %s", m_pWorld != nullptr ? m_pWorld->m_levelName.c_str() : "");
    // Raised before the table is cleared, so the script can still reach its players while handling
    // the event. The script itself stays with the host until DropScript.
    if (m_pScript != nullptr)
        m_pScript->SendEvent0(EventShutdown);
    std::fill(std::begin(m_apPlayers), std::end(m_apPlayers), nullptr);
    return 1;
}

CInt4 CAIW::GetGameRect() const
{
    return NoGameRectSwitch() != 0 ? CInt4() : m_rcGame;
}

CAIW* CAIW::FromScriptHandle(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CAIW>(handle, ClassIds::AIW);
}

// One value shared by all hosts. It is returned by reference so that the same call serves for
// reading and for setting it.
int32_t& CAIW::NoGameRectSwitch()
{
    static int32_t lifted = 0;
    return lifted;
}

int32_t CAIW::HasDialogsTexts() const
{
    for (int32_t i = 0; i < m_aDialogsTexts.GetSize(); ++i)
    {
        if (!m_aDialogsTexts[i].IsEmpty())
            return 1;
    }
    return 0;
}

// An answer of 1 covers every case in which no check could be made, so 0 can only come from the
// rules script itself.
int32_t CAIW::CheckRPGLevel()
{
    if (m_pWorld == nullptr || (m_pWorld->m_LevelInfo.m_dwFlags & LevelFlagRPG) == 0)
        return 1;
    CStr path;
    FormatResourcePath(path, SingleGameTypePattern, nullptr, GetResourceString(RPGRulesName));
    CCompiledScript* module = CCompiledScript::GetByFileName(path.c_str());
    if (module == nullptr)
        return 1;
    CScriptInstance* check = CScriptInstance::Create(module, this);
    // The reference from GetByFileName is given back before the null test, so neither way out has
    // to release it.
    CCompiledScript::Release(module);
    if (check == nullptr)
        return 1;
    // The check's natives reach it through the host while it runs.
    CScriptInstance* const kept = m_pScript;
    // The check stands in as the host's script for the two calls only, and the mission's script is
    // put back before the check is destroyed. Command 2 has to come before event 26 asks for the
    // verdict.
    m_pScript = check;
    check->CallCommand0(CommandLevelStart);
    const int32_t result = check->CallEvent0(EventRPGCheck);
    m_pScript = kept;
    CScriptInstance::Destroy(check);
    return result;
}

// ---- Mission events ---------------------------------------------------------------------------------------------

int32_t CAIW::SleepCounter() const
{
    // Goes into the trace lines as d=, where -1 marks a host without a script.
    return m_pScript != nullptr ? m_pScript->GetSleep() : -1;
}

// Without a script the answer is 0, which a caller cannot tell from a script that answered 0.
int32_t CAIW::Raise(int32_t event)
{
    return m_pScript != nullptr ? m_pScript->SendEvent0(event) : 0;
}

int32_t CAIW::Raise(int32_t event, int32_t a)
{
    return m_pScript != nullptr ? m_pScript->SendEvent1(event, a) : 0;
}

int32_t CAIW::Raise(int32_t event, int32_t a, int32_t b)
{
    return m_pScript != nullptr ? m_pScript->SendEvent2(event, a, b) : 0;
}

int32_t CAIW::Raise(int32_t event, int32_t a, int32_t b, int32_t c)
{
    return m_pScript != nullptr ? m_pScript->SendEvent3(event, a, b, c) : 0;
}

int32_t CAIW::Raise(int32_t event, int32_t a, int32_t b, int32_t c, int32_t d)
{
    return m_pScript != nullptr ? m_pScript->SendEvent4(event, a, b, c, d) : 0;
}

int32_t CAIW::NA(int32_t value, CGeneric* unit, int32_t playerNumber)
{
    if (m_pScript == nullptr)
        return 0;
    const CGamePlayer* gamePlayer = CGame::GetPlayer(playerNumber);
    if (gamePlayer == nullptr)
        return 0;
    // The script is given the handle of the side's CPlayer in this world, not of the game player
    // found by number.
    CPlayer* player = gamePlayer->GetPlayer(CGame::FindWorldSlot(m_pWorld));
    const TracedPosition at(unit);
    NetTraceLog5("AIW::NA: %d, (0x%x, 0x%x, 0x%x), %d, d=%d, t=%d\n", value, at.x, at.y, at.z, playerNumber,
                 SleepCounter(), Tick());
    return Raise(EventArtefact, value, HandleOf(unit), HandleOf(player));
}

// The format must take exactly five integers in this order: x, y, z, sleep counter, tick. Without
// a script not even the trace line is written, unlike the talk notifications further down.
void CAIW::ObjectNotice(const char* format, int32_t event, CGeneric* object)
{
    if (m_pScript == nullptr)
        return;
    const TracedPosition at(object);
    NetTraceLog5(format, at.x, at.y, at.z, SleepCounter(), Tick());
    Raise(event, HandleOf(object));
}

void CAIW::NUC(CGeneric* unit)
{
    ObjectNotice("AIW::NUC: (0x%x, 0x%x, 0x%x), d=%d, t=%d\n", EventUnitCreated, unit);
}

void CAIW::NBC(CGeneric* building)
{
    ObjectNotice("AIW::NBC: (0x%x, 0x%x, 0x%x), d=%d, t=%d\n", EventBuildingCreated, building);
}

void CAIW::NUD(CGeneric* unit)
{
    ObjectNotice("AIW::NUD: (0x%x, 0x%x, 0x%x), d=%d, t=%d\n", EventUnitDestroyed, unit);
}

void CAIW::NBD(CGeneric* building)
{
    // Peers compare this line with the one of a building's addition; both carry the same tag.
    ObjectNotice("AIW::NBC: (0x%x, 0x%x, 0x%x), d=%d, t=%d\n", EventBuildingDestroyed, building);
}

// The script's answer is dropped here; NPD2 passes it on.
void CAIW::NPD(CGeneric* object, CGeneric* other)
{
    if (m_pScript == nullptr)
        return;
    const TracedPosition at(object);
    const TracedPosition from(other);
    NetTraceLog5("AIW::NPD: (0x%x, 0x%x, 0x%x), (0x%x, 0x%x, 0x%x), d=%d, t=%d\n", at.x, at.y, at.z, from.x, from.y,
                 from.z, SleepCounter(), Tick());
    Raise(EventHit, HandleOf(object), HandleOf(other));
}

// Writes its trace line under the same tag as NPD but raises event 28. Without a script it answers
// 0, the value that does not let the unit go on.
int32_t CAIW::NPD2(CGeneric* unit, CGeneric* other)
{
    if (m_pScript == nullptr)
        return 0;
    const TracedPosition at(unit);
    const TracedPosition from(other);
    NetTraceLog5("AIW::NPD: (0x%x, 0x%x, 0x%x), (0x%x, 0x%x, 0x%x), d=%d, t=%d\n", at.x, at.y, at.z, from.x, from.y,
                 from.z, SleepCounter(), Tick());
    return Raise(EventUse, HandleOf(unit), HandleOf(other));
}

int32_t CAIW::SEET(int32_t playerNumber, int32_t choice)
{
    NetTraceLog5("AIW::SEET: %d, %d, d=%d, t=%d\n", playerNumber, choice, SleepCounter(), Tick());
    // SEET(2, 0) raises event 38 with 2 and 0 and then event 21 with 2, while SEET(2, -1) raises
    // event 21 alone. The first event's answer is not used.
    if (choice >= 0)
        Raise(EventTalkChoice, playerNumber, choice);
    return Raise(EventTalkEnded, playerNumber);
}

int32_t CAIW::SEEPITT(int32_t value, int32_t playerNumber)
{
    // Written before the script is looked at, so the line appears without one too, with d=-1.
    NetTraceLog5("AIW::SEEPITT: %d, %d, d=%d, t=%d\n", value, playerNumber, SleepCounter(), Tick());
    return Raise(EventInterfaceToTalk, value, playerNumber);
}

void CAIW::SEDEM()
{
    RecordStubCall("CAIW::SEDEM %d", int32_t{EventDeveloper});
    NetTraceLog5("AIW::SEDEM: d=%d, t=%d\n", SleepCounter(), Tick());
    Raise(EventDeveloper);
}

int32_t CAIW::SEEC()
{
    NetTraceLog5("AIW::SEEC: d=%d, t=%d\n", SleepCounter(), Tick());
    return Raise(EventTalkClick);
}

void CAIW::SERRC(int32_t playerNumber)
{
    RecordStubCall("CAIW::SERRC %d", playerNumber);
    NetTraceLog5("AIW::SERRC: %d, d=%d, t=%d\n", playerNumber, SleepCounter(), Tick());
    Raise(EventCharacterMissing, playerNumber);
}

// Keeps the low 16 bits and adds them to those already waiting for SRFE: 0x2 followed by 0x8
// leaves 0xA.
void CAIW::AddRevealedPlayers(uint32_t mask)
{
    m_wRevealedIFF = static_cast<uint16_t>(m_wRevealedIFF | (mask & 0xFFFF));
}

void CAIW::SRFE()
{
    RecordStubCall("CAIW::SRFE %s", m_pWorld != nullptr ? m_pWorld->m_levelName.c_str() : "");
    if (m_wRevealedIFF == 0)
        return;
    const uint16_t mask = m_wRevealedIFF;
    NetTraceLog5("AIW::SRFE: iff=0x%X, d=%d, t=%d\n", int32_t{mask}, SleepCounter(), Tick());
    Raise(EventRevealed, int32_t{mask});
    // Cleared whether or not there was a script to hear it, so the next call raises nothing until
    // new bits are added.
    m_wRevealedIFF = 0;
}

void CAIW::SCE(int32_t n, int32_t a, int32_t b, int32_t c, int32_t d)
{
    // The valid numbers 0..8 map to events 29..37; n = 3, for example, raises event 32. Others are
    // dropped without a trace line.
    if (n < 0 || n >= CustomEventCount)
        return;
    NetTraceLog5("AIW::SCE: %d, %d, %d, d=%d, t=%d\n", n, a, b, SleepCounter(), Tick());
    Raise(EventCustomFirst + n, a, b, c, d);
}

void CAIW::SENDCP(int32_t playerNumber)
{
    NetTraceLog5("AIW::SENDCP: iffNum=0x%X, d=%d, t=%d\n", playerNumber, SleepCounter(), Tick());
    Raise(EventCoverMap, playerNumber);
}

void CAIW::SCIL()
{
    RecordStubCall("CAIW::SCIL %s", m_pWorld != nullptr ? m_pWorld->m_levelName.c_str() : "");
    NetTraceLog5("AIW::SCIL: d=%d, t=%d\n", SleepCounter(), Tick());
    // This is a command and not an event, so it goes to the script directly and needs its own null
    // test.
    if (m_pScript != nullptr)
        m_pScript->CallCommand0(CommandLevelRead);
}

// ---- Saved form -------------------------------------------------------------------------------------------------

int CAIW::Save(CStream& stream)
{
    // The cast is unchecked: the stream handed in must really be a CObjectArchive, here and in
    // Load.
    auto& archive = static_cast<CObjectArchive&>(stream);
    // The table only points at players their game players own. A player the archive has not defined yet is written
    // as none, so that the host never carries a player's definition: a load cut short after the host would leave it
    // with no owner. A loaded game fills the table again from its game players.
    for (CPlayer* player : m_apPlayers)
        archive.WriteObjectRef(archive.IsWritten(player) ? player : nullptr);
    // The script comes after the player entries and before all plain fields, and Load depends on
    // that order. A failure here ends the save with the entries already written.
    if (!CScriptInstance::SaveInstance(archive, m_pScript))
        return 0;
    stream.WriteInt(m_bStepped);
    archive.WriteObjectRef(m_pWorld);
    SaveArray(stream, m_aBriefingTexts);
    SaveArray(stream, m_aBriefingNames);
    stream.WriteUInt(m_dwSoundFlags).WriteUInt(m_dwInterfaceOptions).WriteInt(m_nMissionResult).WriteInt(m_nMissionNum);
    for (int32_t period : m_anTimers)
        stream.WriteInt(period);
    m_rcGame.Save(stream);
    m_rcLimitedStep.Save(stream);
    stream.WriteUShort(m_wLimitedStep);
    // The talks are written down only where their player is played, so each machine holds its own: the state hash
    // writes them as none.
    if (IsWritingStateHash())
        SaveNoTalkTexts(stream);
    else
    {
        // Same header as SaveArray, but each element goes out as 16 raw bytes through WriteGuid,
        // the element size Load checks the count with.
        stream.WriteInt(m_aSaveTalkDialogs.GetSize()).WriteInt(m_aSaveTalkDialogs.GetGrowBy());
        for (int32_t i = 0; i < m_aSaveTalkDialogs.GetSize(); ++i)
            WriteGuid(stream, m_aSaveTalkDialogs[i]);
        SaveArray(stream, m_aDialogsTitles);
        SaveArray(stream, m_aDialogsTexts);
        WriteGuid(stream, m_currSaveTalkDialog);
        WriteWStr(stream, m_dialogsParagraph);
        stream.WriteInt(m_bDialogsTextOpen);
    }
    stream.WriteUShort(m_wRevealedIFF);
    return 1;
}

int CAIW::Load(CStream& stream)
{
    auto& archive = static_cast<CObjectArchive&>(stream);
    // The table holds links to players of this world only; anything else stored there reads as none.
    CSerializable* read[MaxPlayers] = {};
    // The entries wait in a local table because the world they must belong to is read only after
    // the script.
    for (CSerializable*& entry : read)
    {
        archive.ReadObjectRef(entry);
        if (entry != nullptr && dynamic_cast<CPlayer*>(entry) == nullptr)
        {
            TraceLog("World script host: a player entry of class 0x%x reads as none\n", entry->GetClassId());
            archive.DropLastReadObject(entry);
            entry = nullptr;
        }
    }
    // The host's old script hears command 3 and goes before the new one is read into m_pScript,
    // which would otherwise lose the only pointer the host has to it.
    DropScript();
    if (!CScriptInstance::LoadInstance(archive, m_pScript, this))
        return 0;
    stream.ReadInt(m_bStepped);
    CSerializable* world = nullptr;
    archive.ReadObjectRef(world);
    m_pWorld = dynamic_cast<CW*>(world);
    // A stored null is accepted as a host without a world; an object of another class is refused
    // through the archive.
    if (world != nullptr && m_pWorld == nullptr)
        archive.RefuseWrongClass(world);
    for (int32_t number = 0; number < MaxPlayers; ++number)
    {
        // The static cast relies on the loop above, which has set every entry that is not a
        // CPlayer to null.
        auto* player = static_cast<CPlayer*>(read[number]);
        m_apPlayers[number] = player != nullptr && player->GetWorld() == m_pWorld ? player : nullptr;
    }
    LoadBoundedArray(stream, m_aBriefingTexts, "briefing text");
    LoadBoundedArray(stream, m_aBriefingNames, "briefing name");
    stream.ReadUInt(m_dwSoundFlags).ReadUInt(m_dwInterfaceOptions).ReadInt(m_nMissionResult).ReadInt(m_nMissionNum);
    // A stored 0 or -5 becomes TimerOff, so GetTimer answers 2147483647 after a load and not the
    // stored number.
    for (int32_t& period : m_anTimers)
    {
        stream.ReadInt(period);
        // A timer that cannot divide counts as off.
        if (period < 1)
            period = TimerOff;
    }
    m_rcGame.Load(stream);
    m_rcLimitedStep.Load(stream);
    stream.ReadUShort(m_wLimitedStep);
    int32_t count = 0;
    int32_t step = 0;
    m_aSaveTalkDialogs.SetSize(0, -1, 1);
    if (ReadBoundedHeader(stream, 16, count, step, "talk dialog"))
    {
        // A negative count gets through the header check, so it is raised to 0 for the size; the
        // loop below then makes no round.
        m_aSaveTalkDialogs.SetSize(std::max(count, 0), step, 1);
        for (int32_t i = 0; i < count && stream.IsGood(); ++i)
            ReadGuid(stream, m_aSaveTalkDialogs[i]);
    }
    LoadBoundedArray(stream, m_aDialogsTitles, "dialog title");
    LoadBoundedArray(stream, m_aDialogsTexts, "dialog text");
    ReadGuid(stream, m_currSaveTalkDialog);
    int32_t length = 0;
    stream.ReadInt(length);
    // The paragraph has a length but no growth step, so it cannot go through ReadBoundedHeader and
    // has its own check. Each character takes two bytes: a length of 10 needs 20 readable bytes.
    if (stream.IsGood() && (length < 0 || length > MaxLoadedCount ||
                            static_cast<int64_t>(length) * 2 > stream.GetReadableBound()))
    {
        TraceLog("World script host refused: paragraph of %d characters\n", length);
        stream.SetState(CStream::StateNotAllowed);
    }
    // Emptied before reading, so a refused, empty or broken off paragraph does not leave the old
    // text behind.
    m_dialogsParagraph = CWStr();
    if (stream.IsGood() && length > 0)
    {
        std::u16string text(static_cast<size_t>(length), u'\0');
        for (char16_t& unit : text)
        {
            uint16_t value = 0;
            stream.ReadUShort(value);
            unit = static_cast<char16_t>(value);
        }
        // The text is taken over only when every unit was read; a stream that fails halfway leaves
        // the paragraph empty.
        if (stream.IsGood())
            m_dialogsParagraph = CWStr(text.data(), length);
    }
    stream.ReadInt(m_bDialogsTextOpen);
    stream.ReadUShort(m_wRevealedIFF);
    return 1;
}
