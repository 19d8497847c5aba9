#pragma once

#include "core/ArrayRules.h"
#include "core/CDynArray.h"
#include "core/CStr.h"
#include "core/CStrArray.h"
#include "core/CWStr.h"

#include <array>
#include <atomic>
#include <cstdint>

class CScriptInstance;
class CStream;
class CObjectArchive;
class CW;

// One mission of the campaign's mission table, as AddMission declared it.
struct CCampaignMission
{
    // Flag word: bits 0..3 the mission state, then the two flags; every other bit stays 0.
    static constexpr uint32_t StateMask = 0xF;
    static constexpr uint32_t FlagA = 0x10;
    static constexpr uint32_t FlagB = 0x20;
    static constexpr int32_t ValueCount = 5;
    static constexpr int32_t ExtraCount = 4;

    // The mission script "Scripts\Campaigns\" + name + ".kco" and the level "Levels\" + name + ".mis".
    CStr scriptName;
    CStr levelName;
    CWStr title;
    uint32_t flags = 0;
    int32_t groupMask = 0;
    std::array<int32_t, ValueCount> values{};
    std::array<int32_t, ExtraCount> extras{};
};

// A mission queued for a world; the interface step loads it on the next frame.
struct CCampaignMissionLoad
{
    int32_t world = 0;
    int32_t mission = 0;
};

// A speech or sound queued with a delay in campaign steps.
struct CCampaignSound
{
    // Kind -1: dialog speech; 0..9: the volume setting of that sound kind.
    static constexpr int32_t DialogKind = -1;

    int32_t delay = 0;
    CStr waveName;
    int32_t kind = DialogKind;
};

// The running campaign, one for the process: the campaign script, its mission table and queues, the worlds it
// steps and the requests it made. The game thread's tick and the main thread's interface step never run at the
// same time, so the record has no lock of its own.
struct CCampaignState
{
    static constexpr int32_t Worlds = 4;
    static constexpr int32_t Timers = 8;
    static constexpr uint32_t AllWorlds = 0xF;
    static constexpr uint32_t NoPeriod = 0x7FFFFFFF;
    // Caps on what scripts (and saved games) may put into the record.
    static constexpr int32_t MaxMissions = 1024;
    static constexpr int32_t MaxPendingLoads = 64;
    static constexpr int32_t MaxDelayedSounds = 4096;
    static constexpr int32_t MaxPreloadedWaves = 4096;
    static constexpr int32_t MaxNameLength = 1024;
    // The string slots: at most this many, each text at most this many characters (longer texts are cut).
    static constexpr int32_t MaxStringSlots = 65535;
    static constexpr int32_t MaxStringLength = 65535;

    // The running campaign script; null while none runs.
    CScriptInstance* instance = nullptr;
    // The word handed to the script's command 5 (a guest address of the start text, or 0).
    uint32_t startArgument = 0;
    // Guest memory holding the start text while the campaign runs (0: none); the start argument points at it.
    uint32_t startArgumentBlock = 0;
    int32_t value = 0;
    // 0..255.
    int32_t stage = 0;
    // Bit n: world n is stepped while a campaign of file group 11 or 12 runs. The views read it on the main thread.
    std::atomic<uint32_t> activeWorlds{AllWorlds};
    // Bit n: world n's mission ended; the world closes on the next campaign step.
    uint32_t endRequests = 0;
    // Cleared together with the end requests; nothing sets it.
    uint32_t heldWorlds = 0;
    std::array<uint32_t, Timers> timerPeriods{NoPeriod, NoPeriod, NoPeriod, NoPeriod,
                                              NoPeriod, NoPeriod, NoPeriod, NoPeriod};
    // -1 while idle; a value of 0 or more is sent as event 0 on the next step.
    int32_t consoleEvent = -1;
    // Per world the mission table index loaded into it, -1 for none.
    std::array<int32_t, Worlds> currentMission{-1, -1, -1, -1};
    CDynArray<CCampaignMission, CConstructedRule<CCampaignMission>> missions;
    CDynArray<CCampaignMissionLoad> pendingLoads;
    CDynArray<CCampaignSound, CConstructedRule<CCampaignSound>> delayedSounds;
    // One wave reference per preload (waves of the sound service); not saved.
    CDynArray<void*> preloadedWaves;
    CStrArray stringSlots;
    int32_t restartSaveRequest = 0;
    CWStr restartSaveDescription;
    int32_t endMissionSaveRequest = 0;
    int32_t endMissionSaveNumber = 0;
    CWStr endMissionSaveDescription;
};

CCampaignState& GetCampaignState();

// Campaign script entry points.
namespace campaign
{
constexpr int32_t CommandInit = 3;
constexpr int32_t CommandEnd = 4;
constexpr int32_t CommandStart = 5;
constexpr int32_t EventConsoleValue = 0;
constexpr int32_t EventMissionEnding = 1;
constexpr int32_t EventMissionClosed = 2;
constexpr int32_t EventMissionMessage = 3;
constexpr int32_t EventFirstTimer = 4;
constexpr int32_t EventFirstCustom = 12;
// The second data word of a campaign's or a campaign mission's instance.
constexpr int32_t InstanceWord1 = 0x10000;
} // namespace campaign

// Starts the campaign script "Scripts\Campaigns\" + name + ".kco": the record reset, the instance made without
// engine object, command 3, command 5's option set to the difficulty, command 5 called with the start argument,
// one step. The start text (null: argument word 0) is copied into guest memory that the campaign holds until it
// ends; the argument word is its address. 1, or 0 when there is no such script (the record stays as reset).
int32_t StartCampaignScript(const char* name, int32_t difficulty, const char* argument = nullptr);
// The running campaign script's instance, null when none runs.
CScriptInstance* GetCampaignScript();
// Ends the running campaign: the mission table emptied, command 4, the instance destroyed, every world active.
// When called from inside the campaign script's own call, the instance is destroyed once that call returns.
int32_t EndCampaignScript();
// Tear-down after the game has ended, in this order.
void ResetCampaignState();
void ClearCampaignQueues();

// The campaign record of a saved game (14 fields in order). 1, or 0 when the instance record failed; a damaged
// array sets the stream's failure state. Loading ends the running campaign (command 4) first.
int32_t SaveCampaignState(CObjectArchive& archive);
int32_t LoadCampaignState(CObjectArchive& archive);

// Each tick before the worlds step: the restart and end-of-mission saves the campaign asked for.
void CampaignPendingActions();
// Each tick after the save requests: the campaign script's step, timers and console value, the worlds whose
// mission ended closed (events 1 and 2), the delayed sounds.
void CampaignScriptStep(uint32_t worldStepFlags);

// Each frame on the main thread: the queued missions loaded into their worlds.
void ProcessPendingMissionLoads();
bool HasPendingMissionLoads();
// Loads mission-table entry mission into world: its script (command 2) and its level. 1 when the level loaded.
int32_t LoadCampaignMission(int32_t world, int32_t mission);

// Event 3 (mission, a, b) to the campaign script, when one runs.
void NotifyCampaign(int32_t mission, int32_t a, int32_t b);
// Custom event n (event 12 + n) with its four values to the campaign script, when one runs.
void RaiseCampaignCustomEvent(int32_t n, int32_t a, int32_t b, int32_t c, int32_t d);

// Held around every call into the campaign script: a campaign that a native ends from inside the script's own call
// is destroyed once the outermost call has returned.
class CampaignCall
{
public:
    CampaignCall();
    ~CampaignCall();
    CampaignCall(const CampaignCall&) = delete;
    CampaignCall& operator=(const CampaignCall&) = delete;
    static bool IsRunning();
};
// A mission has ended: its world (when it is in the world table) closes on the next campaign step.
void RequestWorldEnd(CW* world);
uint32_t IsWorldActive(int32_t world);
uint32_t GetActiveWorldsMask();
// Stores the mask only.
void SetActiveWorldsMask(uint32_t mask);
// Stores the mask, cancels productions in the switched-off worlds and drops the local controller's selections and
// groups there.
void ApplyActiveWorldsMask(uint32_t mask);
// Grows the mission table to index + 1 entries (new entries empty); indexes outside 0..1023 do nothing. False then.
bool ReserveCampaignMission(int32_t index);
// The campaign script's module reloaded; 0 without campaign.
int32_t ReloadCampaignScript();

// Delayed sounds and preloaded waves; beyond the caps the call does nothing and traces one line.
bool QueueCampaignSound(int32_t delay, const char* waveName, int32_t kind);
bool PreloadCampaignWave(const char* waveName);
// Drops one preloaded reference of the wave (when the preloaded waves hold one) and releases it to the sound service.
void DropPreloadedCampaignWave(void* wave);
