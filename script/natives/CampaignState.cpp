/*
 * Runs the campaign script and keeps the one record that its natives, the game flow and the worlds
 * share. Starting a campaign first ends the one before; from then on each step runs the script,
 * its due timers and a waiting console value, then closes worlds whose end was requested and plays
 * sounds that are due. Saves are only requested in the record and are made by a separate call.
 * Script code can end its own campaign through a native, so calls into it are wrapped in a
 * CampaignCall, and the current instance is read again after a call before it is used further.
 */
#include "script/natives/CampaignState.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LevelTransfer.h"
#include "app/state/StubCalls.h"
#include "core/TraceLog.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/CampaignNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/CScriptSandbox.h"
#include "sound/services/CSoundService.h"
#include "world/CW.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr int32_t CampaignDifficultyCommand = 5;
constexpr const char* CampaignFolder = "Scripts\\Campaigns\\";
constexpr const char* CampaignExtension = ".kco";
// The restart save and the first of the end-of-mission saves; save numbers have six digits.
constexpr int64_t CampaignEndMissionSaveBase = 40000;
constexpr int64_t CampaignRestartSaveNumber = 999999;

// Calls into the campaign script that are running now, and what was ended meanwhile: an instance (and its start
// text) that a native ended from inside the script's own call is destroyed once the outermost call has returned.
int32_t s_campaignCallDepth = 0;
std::vector<CScriptInstance*> s_endedCampaigns;
std::vector<uint32_t> s_endedStartTexts;

// Block 0 stands for no text, so callers need not test for it.
void FreeStartText(uint32_t block)
{
    if (block != 0)
        CScriptSandbox::Program().Memory().Free(block);
}

void DestroyEndedCampaigns()
{
    // Destroying an instance may end further campaigns or texts, so the lists are read again until
    // both stay empty.
    while (!s_endedCampaigns.empty() || !s_endedStartTexts.empty())
    {
        std::vector<CScriptInstance*> instances;
        // The lists are swapped out first: the inner CampaignCall below comes back to this
        // function when it closes, and must not find the same instances again.
        instances.swap(s_endedCampaigns);
        std::vector<uint32_t> texts;
        texts.swap(s_endedStartTexts);
        for (CScriptInstance* instance : instances)
        {
            // Holds the depth above 0 during the destruction, so a start text dropped meanwhile is
            // put on the list and not freed at once.
            const CampaignCall call;
            CScriptInstance::Destroy(instance);
        }
        // Texts go after the instances of their batch, which may still read them while being
        // destroyed.
        for (uint32_t block : texts)
            FreeStartText(block);
    }
}

void ReleasePreloadedWaves(CCampaignState& state)
{
    // Each entry holds one reference taken by PreloadCampaignWave. The record's list is already
    // empty when the first one is given back.
    CDynArray<void*> waves;
    std::swap(waves, state.preloadedWaves);
    for (void* wave : waves)
        SoundService().WaveRelease(wave);
}

// Everything but the instance and the masks back to what a process starts with.
void ClearCampaignRecord(CCampaignState& state)
{
    state.value = 0;
    state.stage = 0;
    state.endRequests = 0;
    state.heldWorlds = 0;
    state.timerPeriods.fill(CCampaignState::NoPeriod);
    // Both -1 values mean none: no console value waiting, and no mission in any world slot.
    state.consoleEvent = -1;
    state.currentMission.fill(-1);
    // Growth steps too: a saved game may have set them, and the next game's saves and state hash must not tell.
    state.missions.SetSize(0, 0);
    state.pendingLoads.SetSize(0, 0);
    state.delayedSounds.SetSize(0, 0);
    state.stringSlots.SetSize(0, 0);
    ReleasePreloadedWaves(state);
    state.restartSaveRequest = 0;
    state.restartSaveDescription = CWStr();
    state.endMissionSaveRequest = 0;
    state.endMissionSaveNumber = 0;
    state.endMissionSaveDescription = CWStr();
}

// The start text lets go: at once, or after the script's running call when it may still read it.
void DropStartText(CCampaignState& state)
{
    // The record forgets the block before it is freed or listed, so a second call finds 0 and
    // cannot free it twice.
    const uint32_t block = state.startArgumentBlock;
    state.startArgumentBlock = 0;
    state.startArgument = 0;
    if (block == 0)
        return;
    if (s_campaignCallDepth > 0)
        s_endedStartTexts.push_back(block);
    else
        FreeStartText(block);
}

// Copies the start text into guest memory; 0 for no text or when the heap has no room.
uint32_t CopyStartText(const char* text, uint32_t& block)
{
    block = 0;
    if (text == nullptr)
        return 0;
    // A longer text is cut to MaxTextLength. An empty one still asks for a block of one byte, so
    // the script gets an address and not the 0 that stands for no text.
    const size_t length = std::min<size_t>(std::strlen(text), CGuestMemory::MaxTextLength);
    CGuestMemory& memory = CScriptSandbox::Program().Memory();
    block = memory.Allocate(static_cast<uint32_t>(length + 1));
    if (block == 0)
    {
        TraceLog("Campaign: no guest memory for the start text\n");
        return 0;
    }
    memory.Write(block, text, static_cast<uint32_t>(length));
    return block;
}

// A world whose mission ended: its statistics are kept, the campaign hears of it, the sides' productions there are
// cancelled and the world closes.
void CloseEndedWorld(CCampaignState& state, int32_t slot)
{
    CW* world = CGame::GetWorld(slot);
    if (world == nullptr)
        return;
    const CAIW* host = world->m_script;
    // Mission and result are copied now, because both events and the trace need them and the last
    // two come after the world is gone. A world without a script host reports mission -1 and
    // result 1.
    const int32_t mission = host != nullptr ? host->m_nMissionNum : -1;
    const int32_t result = host != nullptr ? host->m_nMissionResult : 1;
    // Must come before DestroyWorlds, as the statistics belong to players of this world.
    PrepareLevelTransfer(slot, nullptr, -1);
    if (CScriptInstance* script = state.instance)
    {
        const CampaignCall call;
        // Sent while the world still exists, so the script can still look into it.
        // EventMissionClosed follows once it is gone.
        script->SendEvent2(campaign::EventMissionEnding, mission, result);
    }
    for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        if (CPlayer* player = side != nullptr ? side->GetPlayer(slot) : nullptr)
            player->CancelBuildingProductions();
    }
    // The script may have closed the world itself meanwhile.
    if (CGame::GetWorld(slot) == world)
        DestroyWorlds(world, 0);
    TraceLog("Mission ended: world %d, mission %d, result %d\n", slot, mission, result);
    // Read again, since the handler of the first event may have ended the campaign or started
    // another.
    if (CScriptInstance* script = state.instance)
    {
        const CampaignCall call;
        script->SendEvent2(campaign::EventMissionClosed, mission, result);
    }
}

void CloseEndedWorlds(CCampaignState& state)
{
    for (int32_t slot = 0; slot < CCampaignState::Worlds; ++slot)
    {
        const uint32_t bit = 1u << slot;
        if ((state.endRequests & bit) == 0)
            continue;
        // The slot's mission and both bits are cleared before the events go out. A new end request
        // that a handler makes for this slot therefore survives until the next step, while one for
        // a higher slot is still met by this loop.
        state.currentMission[static_cast<size_t>(slot)] = -1;
        state.endRequests &= ~bit;
        state.heldWorlds &= ~bit;
        CloseEndedWorld(state, slot);
    }
    if (IsLevelTransferPending() != 0)
    {
        if (CLocalPlayer* controller = CGame::GetLocalController())
            controller->CloseScriptWindows();
    }
    // Sounds still waiting are dropped for all worlds, not just the ended one. The step calls this
    // before PlayDelayedSounds, so sounds queued by the closing events are not heard either.
    state.delayedSounds.SetSize(0);
}

// Drops one preloaded reference of the wave, when there is one.
void DropPreloadedWave(CCampaignState& state, void* wave)
{
    for (int32_t i = 0; i < state.preloadedWaves.GetSize(); ++i)
    {
        if (state.preloadedWaves[i] != wave)
            continue;
        // Only the first match goes: a wave preloaded twice keeps its second reference until it is
        // dropped again.
        state.preloadedWaves.RemoveAt(i);
        SoundService().WaveRelease(wave);
        return;
    }
}

void PlayDelayedSounds(CCampaignState& state)
{
    for (int32_t i = 0; i < state.delayedSounds.GetSize();)
    {
        CCampaignSound& entry = state.delayedSounds[i];
        const int32_t delay = entry.delay;
        if (delay > 0)
        {
            // The delay counts calls, not time: with 2, two calls lower it to 1 and 0 and the
            // third plays the sound. At 0 or below it plays on the first call.
            entry.delay = delay - 1;
            ++i;
            continue;
        }
        // Copied out because entry refers into the array and is no longer valid after RemoveAt.
        // The next sound then moves to index i, so i is not raised on this path.
        const CStr name = entry.waveName;
        const int32_t kind = entry.kind;
        state.delayedSounds.RemoveAt(i);
        CSoundService& sound = SoundService();
        void* wave = sound.WaveGet(name.c_str());
        if (wave == nullptr)
            continue;
        if (kind == CCampaignSound::DialogKind)
            sound.PlayDialogSound(wave);
        else
            sound.PlaySoundOfKind(wave, kind);
        // The preloaded reference goes first, while the one from WaveGet above still holds the
        // wave; that one is given back last.
        DropPreloadedWave(state, wave);
        sound.WaveRelease(wave);
    }
}

} // namespace

// Calls can nest, as when a native called by the script sends it an event, so this is a count and
// not a flag.
CampaignCall::CampaignCall()
{
    ++s_campaignCallDepth;
}

CampaignCall::~CampaignCall()
{
    // Only the outermost scope cleans up. Inner ones return into script code that may still be
    // running on an ended instance.
    if (--s_campaignCallDepth == 0)
        DestroyEndedCampaigns();
}

bool CampaignCall::IsRunning()
{
    return s_campaignCallDepth > 0;
}

CCampaignState& GetCampaignState()
{
    static CCampaignState state;
    return state;
}

CScriptInstance* GetCampaignScript()
{
    return GetCampaignState().instance;
}

int32_t StartCampaignScript(const char* name, int32_t difficulty, const char* argument)
{
    EndCampaignScript();
    CCampaignState& state = GetCampaignState();
    // EndCampaignScript has just made all worlds active; a starting campaign begins with none, and
    // the mask also stays 0 when the start fails.
    state.activeWorlds = 0;
    if (name == nullptr)
        return 0;
    CStr path(CampaignFolder);
    path += name;
    path += CampaignExtension;
    CCompiledScript* module = CCompiledScript::GetByFileName(path);
    if (module == nullptr)
    {
        TraceLog("campaign script %s cannot be loaded\n", path.c_str());
        return 0;
    }
    CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
    if (instance == nullptr)
    {
        // The reference from GetByFileName is given back on this path and again at the end of a
        // successful start.
        CCompiledScript::Release(module);
        return 0;
    }
    state.startArgument = CopyStartText(argument, state.startArgumentBlock);
    // The instance is published before its first command, so natives called from CommandInit
    // already find a running campaign.
    state.instance = instance;
    instance->SetWord1(campaign::InstanceWord1);
    {
        // A native of these calls may end the campaign again: each call goes only to the instance still running.
        const CampaignCall call;
        instance->CallCommand0(campaign::CommandInit);
        if (state.instance == instance)
        {
            // The difficulty is written into the instance's data after CommandInit and before
            // CommandStart, so the start code can read it.
            module->SetCommandOptionIndex(CampaignDifficultyCommand, instance->GetDataArea(), difficulty);
            instance->CallCommand1(campaign::CommandStart, static_cast<int32_t>(state.startArgument));
        }
        if (state.instance == instance)
            instance->Step();
    }
    CCompiledScript::Release(module);
    // Returns 1 even when the script ended its own campaign during these calls; GetCampaignScript
    // tells whether it still runs.
    return 1;
}

int32_t EndCampaignScript()
{
    CCampaignState& state = GetCampaignState();
    state.missions.SetSize(0);
    if (CScriptInstance* instance = state.instance)
    {
        // Cleared before CommandEnd runs, so a native that ends the campaign from there finds no
        // instance and does not send the command twice.
        state.instance = nullptr;
        {
            const CampaignCall call;
            instance->CallCommand0(campaign::CommandEnd);
            // Listed while the call is still counted. With no outer call the instance is destroyed
            // as this scope closes; otherwise it waits for the outermost one.
            s_endedCampaigns.push_back(instance);
        }
    }
    state.activeWorlds = CCampaignState::AllWorlds;
    // Follows CommandEnd, which may still read the start text.
    DropStartText(state);
    ClearCampaignRecord(state);
    return 1;
}

void ResetCampaignState()
{
    CCampaignState& state = GetCampaignState();
    // Only the pointer is forgotten: unlike in EndCampaignScript, the script gets no CommandEnd
    // and the instance is not put on the list for destruction.
    state.instance = nullptr;
    state.activeWorlds = CCampaignState::AllWorlds;
    DropStartText(state);
    ClearCampaignRecord(state);
}

// Empties the lists alone. Timers, masks, stage, value and save requests stay, and so do the
// lists' growth steps, which ClearCampaignRecord resets.
void ClearCampaignQueues()
{
    CCampaignState& state = GetCampaignState();
    state.missions.SetSize(0);
    state.pendingLoads.SetSize(0);
    state.delayedSounds.SetSize(0);
    state.stringSlots.SetSize(0);
    ReleasePreloadedWaves(state);
}

void CampaignPendingActions()
{
    RecordStubCall("CampaignPendingActions");
    CCampaignState& state = GetCampaignState();
    if (state.restartSaveRequest != 0)
    {
        // The request is taken back before the save is made, so one raised during the save is kept
        // for the next call.
        state.restartSaveRequest = 0;
        const CWStr description = std::move(state.restartSaveDescription);
        state.restartSaveDescription = CWStr();
        CGame::SaveRestart(description.IsEmpty() ? nullptr : description.c_str());
    }
    if (state.endMissionSaveRequest != 0)
    {
        state.endMissionSaveRequest = 0;
        const CWStr description = std::move(state.endMissionSaveDescription);
        state.endMissionSaveDescription = CWStr();
        // The save's number has six digits and must not be the restart save's.
        const int64_t number = CampaignEndMissionSaveBase + state.endMissionSaveNumber;
        // Number 12 gives 40012 and passes; 959999 gives 999999, the restart save's own number,
        // and is refused. The sum has 64 bits, so a very large number cannot wrap into the valid
        // range. SaveEndMission gets the number without the base.
        if (number < 0 || number >= CampaignRestartSaveNumber)
            TraceLog("Campaign: no end-of-mission save numbered %d\n", state.endMissionSaveNumber);
        else
            CGame::SaveEndMission(state.endMissionSaveNumber, description.IsEmpty() ? nullptr : description.c_str());
    }
}

void CampaignScriptStep(uint32_t worldStepFlags)
{
    RecordStubCall("CampaignScriptStep 0x%X", worldStepFlags);
    CCampaignState& state = GetCampaignState();
    if (state.instance != nullptr)
    {
        const CampaignCall call;
        state.instance->Step();
        const uint32_t tick = g_nGameTick.load();
        // The instance is tested before each timer, because the handler of the one before may have
        // ended the campaign.
        for (int32_t timer = 0; timer < CCampaignState::Timers && state.instance != nullptr; ++timer)
        {
            const uint32_t period = state.timerPeriods[static_cast<size_t>(timer)];
            // A period of 50 fires at ticks 0, 50 and 100, counted from the game's tick and not
            // from when the timer was set. Testing for 0 first also avoids a division by zero.
            if (period != 0 && tick % period == 0)
                state.instance->SendEvent0(campaign::EventFirstTimer + timer);
        }
        if (state.instance != nullptr && state.consoleEvent >= 0)
        {
            const int32_t value = state.consoleEvent;
            // Emptied before the event, so a value the handler sets waits for the next step and is
            // not lost.
            state.consoleEvent = -1;
            state.instance->SendEvent1(campaign::EventConsoleValue, value);
        }
    }
    // World ends and sounds are handled without a campaign script as well.
    if (state.endRequests != 0)
        CloseEndedWorlds(state);
    if (!state.delayedSounds.IsEmpty())
        PlayDelayedSounds(state);
}

void NotifyCampaign(int32_t mission, int32_t a, int32_t b)
{
    if (CScriptInstance* script = GetCampaignState().instance)
    {
        const CampaignCall call;
        script->SendEvent3(campaign::EventMissionMessage, mission, a, b);
    }
}

void RaiseCampaignCustomEvent(int32_t n, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (CScriptInstance* script = GetCampaignState().instance)
    {
        const CampaignCall call;
        script->SendEvent4(campaign::EventFirstCustom + n, a, b, c, d);
    }
}

// Only marks the world; the next CampaignScriptStep closes it. This lets code running inside the
// world ask for its end. A null or unknown world is ignored, and a held world is let go.
void RequestWorldEnd(CW* world)
{
    const int32_t slot = world != nullptr ? CGame::FindWorldSlot(world) : -1;
    if (slot < 0 || slot >= CCampaignState::Worlds)
        return;
    CCampaignState& state = GetCampaignState();
    state.endRequests |= 1u << slot;
    state.heldWorlds &= ~(1u << slot);
}

uint32_t GetWorldEndRequests()
{
    return GetCampaignState().endRequests;
}

uint32_t GetHeldWorldsMask()
{
    return GetCampaignState().heldWorlds;
}

void SetHeldWorldsMask(uint32_t mask)
{
    GetCampaignState().heldWorlds = mask;
}

uint32_t IsWorldActive(int32_t world)
{
    if (world < 0 || world >= 32)
        return 0;
    // The result is the world's bit and not 1: world 3 gives 8 when active. The range test above
    // is needed because shifting a 32-bit value by 32 or more is undefined.
    return GetCampaignState().activeWorlds.load() & (1u << world);
}

uint32_t GetActiveWorldsMask()
{
    return GetCampaignState().activeWorlds.load();
}

// Stores the mask and nothing else; ApplyActiveWorldsMask also cancels productions and selections
// in the worlds left out.
void SetActiveWorldsMask(uint32_t mask)
{
    GetCampaignState().activeWorlds = mask;
}

void ApplyActiveWorldsMask(uint32_t mask)
{
    GetCampaignState().activeWorlds = mask;
    for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        if (side == nullptr)
            continue;
        for (int32_t world = 0; world < CCampaignState::Worlds; ++world)
        {
            // A mask of 5 (bits 0 and 2) leaves worlds 0 and 2 alone and cancels the productions
            // in the others.
            if ((mask & (1u << world)) != 0)
                continue;
            if (CPlayer* player = side->GetPlayer(world))
                player->CancelBuildingProductions();
        }
    }
    CLocalPlayer* controller = CGame::GetLocalController();
    if (controller != nullptr && CGame::GetState() == CGame::StateCampaign)
    {
        controller->DropInactiveWorldSelections(mask);
        controller->ClearGroupsOfWorlds(mask);
    }
}

bool ReserveCampaignMission(int32_t index)
{
    if (index < 0 || index >= CCampaignState::MaxMissions)
        return false;
    CCampaignState& state = GetCampaignState();
    // The table only grows here: index 4 in a table of 2 makes it 5 long, while a lower index
    // leaves its size as it is.
    if (index >= state.missions.GetSize())
        state.missions.SetSize(index + 1);
    return true;
}

int32_t ReloadCampaignScript()
{
    CScriptInstance* script = GetCampaignState().instance;
    return script != nullptr ? script->ReloadScript() : 0;
}

bool QueueCampaignSound(int32_t delay, const char* waveName, int32_t kind)
{
    CCampaignState& state = GetCampaignState();
    if (state.delayedSounds.GetSize() >= CCampaignState::MaxDelayedSounds)
    {
        TraceLog("Campaign: the delayed sounds are full, %s is not queued\n", waveName != nullptr ? waveName : "");
        return false;
    }
    CCampaignSound sound;
    sound.delay = delay;
    // A null name is queued as an empty one and still takes a place; whether a wave exists is
    // found out only when the sound is due.
    sound.waveName = waveName != nullptr ? waveName : "";
    sound.kind = kind;
    state.delayedSounds.Add(std::move(sound));
    return true;
}

bool PreloadCampaignWave(const char* waveName)
{
    CCampaignState& state = GetCampaignState();
    if (state.preloadedWaves.GetSize() >= CCampaignState::MaxPreloadedWaves)
    {
        TraceLog("Campaign: the preloaded waves are full, %s is not loaded\n", waveName != nullptr ? waveName : "");
        return false;
    }
    void* wave = SoundService().WaveGet(waveName != nullptr ? waveName : "");
    if (wave == nullptr)
        return false;
    // The reference from WaveGet is kept with the entry until the wave is played from the queue,
    // dropped or cleared with the record. Preloading the same name again takes another place.
    state.preloadedWaves.Add(wave);
    return true;
}

void DropPreloadedCampaignWave(void* wave)
{
    DropPreloadedWave(GetCampaignState(), wave);
}
