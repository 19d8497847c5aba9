#pragma once

#include <cstdint>

// What the game flow calls of the campaign natives. Least form: the active-worlds mask, and the campaign script's
// per-tick calls recorded.

// The worlds stepped in campaigns of kind 11 and 12 (bit n = world n); all four after a campaign reset.
uint32_t GetActiveWorldsMask();
void SetActiveWorldsMask(uint32_t mask);
// The campaign natives' state back to its start: every world active.
void ResetCampaignState();

class CScriptInstance;

// Starts the campaign script "Scripts\Campaigns\" + name + ".kco": the campaign state reset, the module's instance
// made without engine object, its command 3 called, command 5's option set to the difficulty, and its first step
// run. 1, or 0 when the module cannot be loaded or its instance not made (no campaign script runs then).
int32_t StartCampaignScript(const char* name, int32_t difficulty);
// Ends the running campaign script (a game closes) and resets the campaign state.
void EndCampaignScript();
// The running campaign script's instance, null when none runs.
CScriptInstance* GetCampaignScript();

// The scripts' EnableCampaign and DisableCampaign: while a game runs (a state below the front end) a named campaign
// moves to the current profile's enabled or disabled list, and the profile is saved. Nothing happens without a name.
void EnableCampaignNative(const char* name);
void DisableCampaignNative(const char* name);

class CNativeTable;
// Binds the campaign natives of the global script class.
void BindCampaignNatives(CNativeTable& table);

// The campaign script's deferred requests (such as the restart save), once per game tick.
void CampaignPendingActions();
// The campaign script's step: its state, timer events, pending events and the worlds' end-of-mission requests.
// Each world whose end was requested is closed: its mission number and result are read from its host, its
// statistics kept for the next level, the campaign script hears events 1 and 2 around the close, the players'
// productions there are cancelled, and the trace log tells "Mission ended: world, mission, result".
void CampaignScriptStep(uint32_t worldStepFlags);

class CW;
// A mission has ended: its world (when it is in the world table) closes on the next campaign step.
void RequestWorldEnd(CW* world);
// The worlds whose end was requested (bit n = world n) and the worlds the campaign holds back.
uint32_t GetWorldEndRequests();
uint32_t GetHeldWorldsMask();
void SetHeldWorldsMask(uint32_t mask);

// The scripts' own random draw: stream 1 modulo range (0 when range is not above 0), traced as
// "s1: tag, range, result, tick" on the random trace.
int32_t ScriptRand1(int32_t tag, int32_t range);
