/*
 * Lets campaign scripts set and test bits in the flag words of the campaign's mission table.
 * Missions are picked by number, by group or by mask; the last two share one loop for writing and
 * one for querying, with the choice of missions passed in as a predicate. The flag bit is a
 * template argument, so each flag gets a function of its own that can be bound by name. Nothing is
 * cached here: the table is fetched from the campaign state on every call.
 */
#include "script/natives/CampaignFlagNatives.h"

#include "script/natives/CampaignState.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"

#include <cstdint>

// Names kept apart from the other files of this folder, which share unity batches.
namespace campaignflags
{

using MissionTable = decltype(CCampaignState::missions);

MissionTable& Missions()
{
    return GetCampaignState().missions;
}

// Null for a number outside the table, which turns a bad script number into no change in the
// setters and 0 in the getters. Otherwise it points at the table's own entry, so writes through it
// change the campaign state.
CCampaignMission* MissionAt(int32_t mission)
{
    MissionTable& missions = Missions();
    return mission >= 0 && mission < missions.GetSize() ? &missions[mission] : nullptr;
}

void SetFlag(CCampaignMission& entry, uint32_t flag, int32_t on)
{
    // Other bits of the word stay as they are, the mission state among them: 0x13 with flag 0x20
    // set becomes 0x33, and clearing it gives 0x13 again.
    entry.flags = on != 0 ? entry.flags | flag : entry.flags & ~flag;
}

// A mission belongs to the group (mask, value) when its group mask AND the mask equals the value.
bool InGroup(const CCampaignMission& entry, uint32_t mask, uint32_t value)
{
    // Group mask 6 with mask 3 and value 2 belongs, since 6 & 3 is 2. Mask 0 with value 0 takes in
    // every mission, and a value with a bit outside the mask takes in none.
    return (static_cast<uint32_t>(entry.groupMask) & mask) == value;
}

// It matches a mask when its group mask shares a bit with it.
bool MatchesMask(const CCampaignMission& entry, uint32_t mask)
{
    // A mask of 0 matches nothing here, unlike the group test with mask 0 and value 0.
    return (static_cast<uint32_t>(entry.groupMask) & mask) != 0;
}

// The predicates passed in read only the group mask, so a flag written early in the pass cannot
// change which later missions are selected.
template <class Selected>
void SetFlagWhere(uint32_t flag, int32_t on, Selected&& selected)
{
    MissionTable& missions = Missions();
    for (int32_t i = 0; i < missions.GetSize(); ++i)
    {
        if (selected(missions[i]))
            SetFlag(missions[i], flag, on);
    }
}

// 1 at the first selected mission that has the flag.
template <class Selected>
int32_t HasFlagWhere(uint32_t flag, Selected&& selected)
{
    const MissionTable& missions = Missions();
    for (int32_t i = 0; i < missions.GetSize(); ++i)
    {
        // One and the same mission must be selected and carry the flag.
        if (selected(missions[i]) && (missions[i].flags & flag) != 0)
            return 1;
    }
    // Also the answer when no mission is selected or the table is empty.
    return 0;
}

template <uint32_t Flag>
void SetMissionFlag(int32_t mission, int32_t on)
{
    if (CCampaignMission* entry = MissionAt(mission))
        SetFlag(*entry, Flag, on);
}

template <uint32_t Flag>
void SetMissionGroupFlag(int32_t mask, int32_t value, int32_t on)
{
    // The script's signed ints are compared as unsigned words, so a mask using the top bit works
    // like any other.
    SetFlagWhere(Flag, on,
                 [&](const CCampaignMission& entry)
                 { return InGroup(entry, static_cast<uint32_t>(mask), static_cast<uint32_t>(value)); });
}

template <uint32_t Flag>
void SetMissionMaskFlag(int32_t mask, int32_t on)
{
    SetFlagWhere(Flag, on,
                 [&](const CCampaignMission& entry) { return MatchesMask(entry, static_cast<uint32_t>(mask)); });
}

// Answers 1 or 0, whereas GetMissionFlag answers with the flag's bit.
template <uint32_t Flag>
int32_t IsMissionGroupFlag(int32_t mask, int32_t value)
{
    return HasFlagWhere(Flag, [&](const CCampaignMission& entry)
                        { return InGroup(entry, static_cast<uint32_t>(mask), static_cast<uint32_t>(value)); });
}

template <uint32_t Flag>
int32_t IsMissionMaskFlag(int32_t mask)
{
    return HasFlagWhere(Flag,
                        [&](const CCampaignMission& entry) { return MatchesMask(entry, static_cast<uint32_t>(mask)); });
}

// The flag's own bit (16 or 32), not 1: scripts compare it with 0.
template <uint32_t Flag>
int32_t GetMissionFlag(int32_t mission)
{
    const CCampaignMission* entry = MissionAt(mission);
    return entry != nullptr ? static_cast<int32_t>(entry->flags & Flag) : 0;
}

int32_t GetMissionState(int32_t mission)
{
    const CCampaignMission* entry = MissionAt(mission);
    // The state shares its word with the flags, so they are masked off; 0 stands for state 0 as
    // well as for a mission outside the table.
    return entry != nullptr ? static_cast<int32_t>(entry->flags & CCampaignMission::StateMask) : 0;
}

} // namespace campaignflags

// Each signature text has to list the parameters of the function bound beside it, in number and
// order.
void BindCampaignFlagNatives(CNativeTable& table)
{
    constexpr char Campaign[] = "ScriptCampaign";
    constexpr uint32_t A = CCampaignMission::FlagA;
    constexpr uint32_t B = CCampaignMission::FlagB;
    BindNative<&campaignflags::SetMissionFlag<B>>(table, Campaign, "SetMissionFlagB", "int,int");
    BindNative<&campaignflags::SetMissionFlag<A>>(table, Campaign, "SetMissionFlagA", "int,int");
    BindNative<&campaignflags::SetMissionGroupFlag<B>>(table, Campaign, "SetMissionGroupFlagB", "int,int,int");
    BindNative<&campaignflags::SetMissionMaskFlag<B>>(table, Campaign, "SetMissionMaskFlagB", "int,int");
    BindNative<&campaignflags::SetMissionGroupFlag<A>>(table, Campaign, "SetMissionGroupFlagA", "int,int,int");
    BindNative<&campaignflags::SetMissionMaskFlag<A>>(table, Campaign, "SetMissionMaskFlagA", "int,int");
    BindNative<&campaignflags::GetMissionFlag<B>>(table, Campaign, "GetMissionFlagB", "int");
    BindNative<&campaignflags::GetMissionFlag<A>>(table, Campaign, "GetMissionFlagA", "int");
    BindNative<&campaignflags::IsMissionMaskFlag<B>>(table, Campaign, "IsMissionMaskFlagB", "int");
    BindNative<&campaignflags::IsMissionMaskFlag<A>>(table, Campaign, "IsMissionMaskFlagA", "int");
    BindNative<&campaignflags::IsMissionGroupFlag<B>>(table, Campaign, "IsMissionGroupFlagB", "int,int");
    BindNative<&campaignflags::IsMissionGroupFlag<A>>(table, Campaign, "IsMissionGroupFlagA", "int,int");
    BindNative<&campaignflags::GetMissionState>(table, Campaign, "GetMissionState", "int");
}
