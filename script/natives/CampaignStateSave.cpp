#include "script/natives/CampaignState.h"

#include "core/CObjectArchive.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/TraceLog.h"
#include "script/runtime/CScriptInstance.h"

#include <climits>
#include <cstring>

// The campaign's part of a saved game, in this order: value word, mission table, the eight timer periods, console
// event value, the script's instance record, active-worlds, end-request and held-worlds masks, start argument word,
// the four current missions, stage, pending mission loads, delayed sounds and string slots. Arrays are written as
// growable arrays are: count, growth step, then the entries. A saved game may come from another machine: counts are
// bounded by the caps of the record and the bytes left, names by their longest length, and a breach fails the
// stream (state 2).

namespace
{

// Least bytes of one entry of each array in the stream.
constexpr int32_t SavedMissionBytes = 4 + 4 + 4 + 4 + 4 + 4 * CCampaignMission::ValueCount +
                                      4 * CCampaignMission::ExtraCount;
constexpr int32_t SavedLoadBytes = 8;
constexpr int32_t SavedSoundBytes = 12;
constexpr int32_t SavedSlotBytes = 4;

void RefuseCampaignRecord(CStream& stream, const char* what)
{
    if (stream.IsGood())
        TraceLog("Campaign state refused: %s\n", what);
    stream.SetState(CStream::StateNotAllowed);
}

// A name no longer than a name may be, written as an empty one otherwise (so that its reader takes the record).
void WriteCampaignName(CStream& stream, const CStr& name)
{
    const bool fits = std::strlen(name.c_str()) <= static_cast<size_t>(CCampaignState::MaxNameLength);
    WriteStr(stream, fits ? name : CStr());
}

void ReadCampaignName(CStream& stream, CStr& name)
{
    ReadStr(stream, name);
    if (std::strlen(name.c_str()) > static_cast<size_t>(CCampaignState::MaxNameLength))
    {
        name = CStr();
        RefuseCampaignRecord(stream, "a name is too long");
    }
}

// The count and growth step of an array; the count, or -1 (the stream refused) when it breaks the cap or the bytes
// left. A stored step of -1 keeps the array's own.
template <class Array>
int32_t ReadCampaignArrayHead(CStream& stream, Array& array, int32_t cap, int32_t entryBytes, const char* what)
{
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    array.SetSize(0);
    if (!stream.IsGood())
        return -1;
    if (step < -1 || step > Array::MaxStoredStep || count < 0 || count > cap)
    {
        RefuseCampaignRecord(stream, what);
        return -1;
    }
    if (static_cast<int64_t>(count) * entryBytes > stream.GetReadableBound())
    {
        RefuseCampaignRecord(stream, what);
        return -1;
    }
    array.SetSize(0, step);
    return count;
}

void SaveMissionTable(CStream& stream, const CCampaignState& state)
{
    stream.WriteInt(state.missions.GetSize()).WriteInt(state.missions.GetGrowBy());
    for (const CCampaignMission& mission : state.missions)
    {
        WriteCampaignName(stream, mission.scriptName);
        WriteCampaignName(stream, mission.levelName);
        WriteWStr(stream, mission.title);
        stream.WriteUInt(mission.flags).WriteInt(mission.groupMask);
        for (int32_t value : mission.values)
            stream.WriteInt(value);
        for (int32_t extra : mission.extras)
            stream.WriteInt(extra);
    }
}

void LoadMissionTable(CStream& stream, CCampaignState& state)
{
    const int32_t count =
        ReadCampaignArrayHead(stream, state.missions, CCampaignState::MaxMissions, SavedMissionBytes, "missions");
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        CCampaignMission mission;
        ReadCampaignName(stream, mission.scriptName);
        ReadCampaignName(stream, mission.levelName);
        ReadWStr(stream, mission.title);
        stream.ReadUInt(mission.flags).ReadInt(mission.groupMask);
        for (int32_t& value : mission.values)
            stream.ReadInt(value);
        for (int32_t& extra : mission.extras)
            stream.ReadInt(extra);
        state.missions.Add(std::move(mission));
    }
    if (!stream.IsGood())
        state.missions.SetSize(0);
}

void SavePendingLoads(CStream& stream, const CCampaignState& state)
{
    stream.WriteInt(state.pendingLoads.GetSize()).WriteInt(state.pendingLoads.GetGrowBy());
    for (const CCampaignMissionLoad& load : state.pendingLoads)
        stream.WriteInt(load.world).WriteInt(load.mission);
}

void LoadPendingLoads(CStream& stream, CCampaignState& state)
{
    const int32_t count = ReadCampaignArrayHead(stream, state.pendingLoads, CCampaignState::MaxPendingLoads,
                                                SavedLoadBytes, "pending mission loads");
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        CCampaignMissionLoad load;
        stream.ReadInt(load.world).ReadInt(load.mission);
        // A load is queued only for a world and a mission of the table, and the table never shrinks meanwhile.
        if (stream.IsGood() && (load.world < 0 || load.world >= CCampaignState::Worlds || load.mission < 0 ||
                                load.mission >= state.missions.GetSize()))
            RefuseCampaignRecord(stream, "a pending load names no world or mission");
        state.pendingLoads.Add(load);
    }
    if (!stream.IsGood())
        state.pendingLoads.SetSize(0);
}

void SaveDelayedSounds(CStream& stream, const CCampaignState& state)
{
    stream.WriteInt(state.delayedSounds.GetSize()).WriteInt(state.delayedSounds.GetGrowBy());
    for (const CCampaignSound& sound : state.delayedSounds)
    {
        stream.WriteInt(sound.delay);
        WriteCampaignName(stream, sound.waveName);
        stream.WriteInt(sound.kind);
    }
}

void LoadDelayedSounds(CStream& stream, CCampaignState& state)
{
    const int32_t count = ReadCampaignArrayHead(stream, state.delayedSounds, CCampaignState::MaxDelayedSounds,
                                                SavedSoundBytes, "delayed sounds");
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        CCampaignSound sound;
        stream.ReadInt(sound.delay);
        ReadCampaignName(stream, sound.waveName);
        stream.ReadInt(sound.kind);
        state.delayedSounds.Add(std::move(sound));
    }
    if (!stream.IsGood())
        state.delayedSounds.SetSize(0);
}

void LoadStringSlots(CStream& stream, CCampaignState& state)
{
    // The caps of the slot natives hold for saved slots too: a longer text is cut.
    const int32_t count = ReadCampaignArrayHead(stream, state.stringSlots, CCampaignState::MaxStringSlots,
                                                SavedSlotBytes, "string slots");
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        CStr text;
        ReadStr(stream, text);
        if (text.GetLength() > CCampaignState::MaxStringLength)
            text = CStr(text.c_str(), CCampaignState::MaxStringLength);
        state.stringSlots.Add(std::move(text));
    }
    if (!stream.IsGood())
        state.stringSlots.SetSize(0);
}

} // namespace

int32_t SaveCampaignState(CObjectArchive& archive)
{
    CCampaignState& state = GetCampaignState();
    archive.WriteInt(state.value);
    SaveMissionTable(archive, state);
    for (uint32_t period : state.timerPeriods)
        archive.WriteUInt(period);
    archive.WriteInt(state.consoleEvent);
    {
        const CampaignCall call;
        if (CScriptInstance::SaveInstance(archive, state.instance) == 0)
            return 0;
    }
    archive.WriteUInt(state.activeWorlds.load()).WriteUInt(state.endRequests).WriteUInt(state.heldWorlds);
    archive.WriteUInt(state.startArgument);
    for (int32_t mission : state.currentMission)
        archive.WriteInt(mission);
    archive.WriteInt(state.stage);
    SavePendingLoads(archive, state);
    SaveDelayedSounds(archive, state);
    state.stringSlots.Save(archive);
    return 1;
}

int32_t LoadCampaignState(CObjectArchive& archive)
{
    // The campaign running now hears its end (command 4); the one read continues where it was saved.
    EndCampaignScript();
    CCampaignState& state = GetCampaignState();
    archive.ReadInt(state.value);
    LoadMissionTable(archive, state);
    for (uint32_t& period : state.timerPeriods)
        archive.ReadUInt(period);
    archive.ReadInt(state.consoleEvent);
    CScriptInstance* instance = nullptr;
    {
        const CampaignCall call;
        if (CScriptInstance::LoadInstance(archive, instance, nullptr) == 0)
        {
            TraceLog("Campaign state refused: the campaign script's record\n");
            return 0;
        }
    }
    if (instance != nullptr)
        instance->SetWord1(campaign::InstanceWord1);
    state.instance = instance;
    uint32_t active = 0;
    archive.ReadUInt(active).ReadUInt(state.endRequests).ReadUInt(state.heldWorlds);
    state.activeWorlds = active;
    // The word as it was saved; the text it pointed at belonged to the saving process.
    archive.ReadUInt(state.startArgument);
    for (int32_t& mission : state.currentMission)
        archive.ReadInt(mission);
    archive.ReadInt(state.stage);
    LoadPendingLoads(archive, state);
    LoadDelayedSounds(archive, state);
    LoadStringSlots(archive, state);
    return 1;
}
