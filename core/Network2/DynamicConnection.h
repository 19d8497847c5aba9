#pragma once

#include "core/CWStr.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The messages of a player joining a running game (packet type 17; the subtype in the high 16 bits of the first
// word), their layouts and what the session does with the running game while one joins.
namespace dynconn
{

inline constexpr uint32_t WordConnected = 0x00010011;
inline constexpr uint32_t WordInitPlayer = 0x00020011;
inline constexpr uint32_t WordGameLoaded = 0x00030011;
inline constexpr uint32_t WordFinalizeClients = 0x00040011;
inline constexpr uint32_t WordOtherJoiners = 0x00050011;

inline constexpr uint32_t ConnectedSize = 4;
inline constexpr uint32_t InitPlayerSize = 8;
inline constexpr uint32_t GameLoadedSize = 4;
inline constexpr uint32_t FinalizeHeaderSize = 16;
inline constexpr uint32_t OtherJoinersHeaderSize = 8;
// The most pairs of each list of a finalize message, and the most ids of an other-joiners message.
inline constexpr int32_t MaxListed = 16;
// Player numbers run from 0 to 15.
inline constexpr int32_t PlayerNumbers = 16;

// The one-byte items the host queues into its local command stream while players join.
inline constexpr uint8_t ItemJoinPauseStart = 0xF9;
inline constexpr uint8_t ItemJoinPauseEnd = 0xFA;
inline constexpr uint8_t ItemJoinersFinalized = 0xFB;

// The host's saved game for joiners, below the output folder (formatted with the save number).
inline constexpr const char* SaveNameFormat = "InternetTemp\\DynamicConnect%d.sav";
// Where a joiner's copy of it lands.
inline constexpr const char* DownloadedSavePrefix = "Download\\InternetTemp\\DynamicConnect";

struct SPair
{
    uint32_t dpnid = 0;
    int32_t player = -1;
};
struct SFinalize
{
    uint32_t newMask = 0;
    std::vector<SPair> oldPairs;
    std::vector<SPair> newPairs;
};

std::vector<uint8_t> BuildInitPlayer(int32_t player);
std::vector<uint8_t> BuildFinalize(const SFinalize& message);
std::vector<uint8_t> BuildOtherJoiners(const std::vector<uint32_t>& ids);
// The readers refuse a message whose size is not exactly what its counts give, counts below 0 or above MaxListed
// and player numbers outside 0..15; `why` says what was wrong.
std::optional<int32_t> ParseInitPlayer(const uint8_t* packet, uint32_t size, const char*& why);
std::optional<SFinalize> ParseFinalize(const uint8_t* packet, uint32_t size, const char*& why);
std::optional<std::vector<uint32_t>> ParseOtherJoiners(const uint8_t* packet, uint32_t size, const char*& why);

// What joining does with the running game: on the host the save for joiners (name, description; non-zero
// written), on a joiner the load of the received save (non-zero running) and the controller's take-over of its
// player number. The game's own by default; tests give their own (an empty function puts the default back).
struct SGameHooks
{
    std::function<int32_t(const char* name, const CWStr& description)> save;
    std::function<int32_t(const char* name)> load;
    std::function<void(int32_t player)> takeOver;
    // Whether a player number is a human side of the game that a joiner may take (before the session's own check that
    // no active player holds it).
    std::function<bool(int32_t player)> openSide;
};
void SetGameHooks(SGameHooks hooks);

} // namespace dynconn
