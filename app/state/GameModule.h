#pragma once

#include "app/state/CGame.h"
#include "core/CGuid.h"
#include "core/CInt4.h"
#include "core/CStr.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CGamePlayer;
class CLocalPlayer;
class CW;

// The module's current world, stored in CGame's plain pointer so that CGame::GetCurrentWorld reads it inline; the
// module's code uses it as a pointer.
struct CurrentWorldSlot
{
    CurrentWorldSlot& operator=(CW* world)
    {
        CGame::s_currentWorld = world;
        return *this;
    }
    operator CW*() const { return CGame::s_currentWorld; }
    CW* operator->() const { return CGame::s_currentWorld; }
};

// The game module's state behind CGame (app/state only). The game thread and the main thread take turns through the
// frame gate; values the other thread reads without it are atomics.
struct GameModule
{
    std::atomic<uint32_t> stepCounter{0};
    std::atomic<uint32_t> frontEndTick{0};
    int32_t campaignKind = -1;
    int32_t experienceTableId = -1;
    CInt4 worldBounds;
    CInt4 scenePositions;
    CLocalPlayer* localController = nullptr;
    uint16_t humanPlayersMask = 0;
    // The game player that owns the wild animals of every world (-1: none; the casters' own sides keep them).
    int32_t wildAnimalPlayer = -1;
    std::array<CGamePlayer*, 16> players{};
    std::array<int32_t, 16> colourFlags{};
    std::array<CW*, 4> worlds{};
    CurrentWorldSlot currentWorld;
    int32_t joinOpen = 0;
    int32_t dynamicSave = 0;
    std::vector<CStr> rpgLevelNames;
    std::vector<CGuid> rpgLevelGuids;
    std::vector<int32_t> nextLevelOrder;
    int32_t nextLevelPosition = 0;
    std::vector<int32_t> characterTypes;
    std::vector<uint16_t> characterMasks;
    // The area scene: running, asked to end, and the world it came from.
    int32_t areaScene = 0;
    int32_t areaSceneEndRequest = 0;
    CW* sceneSource = nullptr;
    // The world a dialog scene's replay runs over (it holds the snapshot of the cells).
    CW* talkOrigin = nullptr;
    // The replayed scene's script has ended it; the game step ends the replay after the world ticks.
    int32_t talkReplayEndRequest = 0;
    // The campaign that "-benchmark" named (empty when none): nothing is saved while it is named.
    CStr benchmarkCampaign;
    // Loads under way (a saved game counts its worlds); the level load runs.
    int32_t loadCount = 1;
    int32_t levelLoading = 0;
    // The animation pattern of rates above 30: one entry per tick of a second.
    std::vector<int32_t> animationPattern;
    uint32_t animationPatternRate = 0;
};

GameModule& Module();

// The computer side that every start and level load makes in slot 14 (the enemy of every side but the neutral 13, its
// computer player switched off) owns the wild animals that spells call up: entering such a side makes it the game's
// wild-animal side, removing it ends that. A save keeps no word of it; a loaded game finds it again the same way.
inline constexpr int32_t WildAnimalSlot = CGame::KeptSlotB;
bool IsWildAnimalSide(const CGamePlayer* player);
