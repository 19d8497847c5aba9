#pragma once

#include "script/natives/CampaignState.h"

#include <cstdint>

// What the game flow calls of the campaign natives; the campaign record and its operations are in CampaignState.h.

// The scripts' EnableCampaign and DisableCampaign: while a game runs (a state below the front end) a named campaign
// moves to the current profile's enabled or disabled list, and the profile is saved. Nothing happens without a name.
void EnableCampaignNative(const char* name);
void DisableCampaignNative(const char* name);

class CNativeTable;
// Binds the campaign natives of the global script class.
void BindCampaignNatives(CNativeTable& table);

// The worlds whose end was requested (bit n = world n) and the worlds the campaign holds back.
uint32_t GetWorldEndRequests();
uint32_t GetHeldWorldsMask();
void SetHeldWorldsMask(uint32_t mask);

// The scripts' own random draw: stream 1 modulo range (0 when range is not above 0), traced as
// "s1: tag, range, result, tick" on the random trace.
int32_t ScriptRand1(int32_t tag, int32_t range);
