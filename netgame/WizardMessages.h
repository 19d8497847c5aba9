#pragma once

#include "core/CGuid.h"

class CStream;

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The set-up messages that host and clients of a network session exchange on the set-up pages: packets of type 16
// with a 16-bit subtype in the high half of their first word. Every layout is read and written field by field,
// little-endian, without padding; a reader answers nothing for a message of the wrong size.
namespace wizardmsg
{

inline constexpr uint32_t PacketType = 16;

enum ESubtype : uint32_t
{
    SlotState = 1,
    Settings = 2,
    StartGame = 3,
    SessionSetup = 4,
    ClientHello = 6,
    FileRequest = 7,
    ClientReady = 8,
    Countdown = 10,
    RPGCharacter = 11,
    LevelList = 12,
    LevelVariants = 13,
    RPGStartData = 14,
    SaveList = 15,
    SaveChoice = 16,
};

// The first word of a message of a subtype.
constexpr uint32_t TypeWord(uint32_t subtype)
{
    return subtype << 16 | PacketType;
}

// The fifteen subtypes the set-up pages handle, in the order their handlers are registered.
inline constexpr std::array<uint32_t, 15> HandledSubtypes = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Fixed sizes; the variable messages have a header of 12 bytes (16 for the hello) before their body.
inline constexpr uint32_t SlotStateSize = 14;
inline constexpr uint32_t SettingsSize = 66;
inline constexpr uint32_t StartGameSize = 264;
inline constexpr uint32_t SessionSetupSize = 136;
inline constexpr uint32_t HelloHeaderSize = 16;
inline constexpr uint32_t FileRequestSize = 20;
inline constexpr uint32_t ClientReadySize = 12;
inline constexpr uint32_t CountdownSize = 8;
inline constexpr uint32_t BodyHeaderSize = 12;
inline constexpr uint32_t SaveChoiceMinSize = 30;

// What a reader accepts of a body: at most this many inflated bytes, at most this many list entries.
inline constexpr size_t MaxInflatedBody = 1024 * 1024;
inline constexpr uint32_t MaxListEntries = 4096;

// Slot kinds.
enum ESlotKind : int32_t
{
    SlotEmpty = 0,
    SlotClosed = 1,
    SlotComputer = 2,
    SlotHuman = 3,
};

struct SSlotState
{
    uint8_t slot = 0;
    uint8_t race = 0;
    uint32_t kind = 0;
    // Kind 3: the player's session id; kind 2: the computer player's line.
    uint32_t value = 0;
};

struct SSettings
{
    uint16_t present = 0;
    uint16_t optionsPresent = 0;
    CGuid gameType;
    CGuid level;
    uint8_t randomPositions = 0;
    uint8_t dynamicConnect = 0;
    std::array<uint32_t, 6> options = {};
};

struct SStartGame
{
    uint32_t seed = 0;
    CGuid save;
    std::array<uint32_t, 15> kinds = {};
    std::array<uint32_t, 15> values = {};
    std::array<uint32_t, 15> races = {};
    std::array<int32_t, 15> savePositions = {};
};

struct SSessionSetup
{
    CGuid gameType;
    CGuid level;
    std::array<uint8_t, 3> options = {};
    std::array<uint8_t, 3> unused = {};
    std::array<uint8_t, 15> kinds = {};
    std::array<uint32_t, 15> values = {};
    std::array<uint8_t, 15> races = {};
    uint8_t randomPositions = 0;
    uint8_t dynamicConnect = 0;
    uint16_t readyMask = 0;
};

struct SClientReady
{
    uint32_t dpnid = 0;
    uint32_t ready = 0;
};

// The shared form of subtypes 11 to 15: an id and a body of n bytes.
struct SBodyMessage
{
    uint32_t dpnid = 0;
    std::vector<uint8_t> body;
};

struct SSaveChoice
{
    uint32_t dpnid = 0;
    CGuid save;
    std::u16string name;
};

// ---- Writers: the whole message, type word included. ----
std::vector<uint8_t> WriteSlotState(const SSlotState& message);
std::vector<uint8_t> WriteSettings(const SSettings& message);
std::vector<uint8_t> WriteStartGame(const SStartGame& message);
std::vector<uint8_t> WriteSessionSetup(const SSessionSetup& message);
std::vector<uint8_t> WriteClientHello(const std::vector<uint8_t>& body);
std::vector<uint8_t> WriteFileRequest(const CGuid& file);
std::vector<uint8_t> WriteClientReady(const SClientReady& message);
std::vector<uint8_t> WriteCountdown(uint32_t count);
std::vector<uint8_t> WriteBodyMessage(uint32_t subtype, const SBodyMessage& message);
std::vector<uint8_t> WriteSaveChoice(const SSaveChoice& message);

// ---- Readers: nothing when the size or the type word is not the subtype's. ----
std::optional<SSlotState> ReadSlotState(const uint8_t* data, size_t size);
std::optional<SSettings> ReadSettings(const uint8_t* data, size_t size);
std::optional<SStartGame> ReadStartGame(const uint8_t* data, size_t size);
std::optional<SSessionSetup> ReadSessionSetup(const uint8_t* data, size_t size);
// The hello's body (its length word must equal size - 16).
std::optional<std::vector<uint8_t>> ReadClientHello(const uint8_t* data, size_t size);
std::optional<CGuid> ReadFileRequest(const uint8_t* data, size_t size);
std::optional<SClientReady> ReadClientReady(const uint8_t* data, size_t size);
std::optional<uint32_t> ReadCountdown(const uint8_t* data, size_t size);
// Subtypes 11 to 15: the length word must equal size - 12.
std::optional<SBodyMessage> ReadBodyMessage(uint32_t subtype, const uint8_t* data, size_t size);
// The length word must equal size - 12 = 18 + 2k and the name must end in its terminating zero.
std::optional<SSaveChoice> ReadSaveChoice(const uint8_t* data, size_t size);

// Whether a message has the size its subtype allows (the fixed size, or a header whose length word matches).
bool HasValidSize(uint32_t subtype, const uint8_t* data, size_t size);

// ---- Bodies: zlib streams (level 6) holding lists in the array stream form. ----
// Any bytes deflated as one body.
std::vector<uint8_t> DeflateBytes(const std::vector<uint8_t>& bytes);
// What a writer puts into a compressed memory stream (a record's own stream form), as one body.
std::vector<uint8_t> DeflateWritten(const std::function<void(CStream&)>& write);
// A GUID list deflated; its growth step is written as given.
std::vector<uint8_t> DeflateGuidList(const std::vector<CGuid>& list, uint32_t growth = 16);
// A value list deflated.
std::vector<uint8_t> DeflateValueList(const std::vector<uint32_t>& list, uint32_t growth = 16);
// Both lists in one stream (the role-playing start data).
std::vector<uint8_t> DeflateGuidAndValueLists(const std::vector<CGuid>& guids, const std::vector<uint32_t>& values);

// A network save in a save list: the save's file id and the position the player had in it.
struct SSaveRecordBytes
{
    CGuid id;
    int32_t position = -1;
};
std::vector<uint8_t> DeflateSaveList(const std::vector<SSaveRecordBytes>& list);

// Inflates a body, at most MaxInflatedBody bytes; a damaged or oversized stream keeps what inflated before the
// fault and reports it in `complete`.
std::vector<uint8_t> InflateBody(const uint8_t* data, size_t size, bool* complete = nullptr);

// Reads lists in the array stream form from inflated bytes. A list of more than MaxListEntries entries, or one that
// ends early, keeps the entries read before and sets the reader's error state; later reads then read nothing.
class CListReader
{
public:
    CListReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    std::vector<CGuid> ReadGuids();
    std::vector<uint32_t> ReadValues();
    std::vector<SSaveRecordBytes> ReadSaveRecords();
    bool Failed() const { return m_failed; }
    // The growth step the writer of the last list had (only reported: a reader keeps its own).
    uint32_t LastGrowth() const { return m_lastGrowth; }

private:
    bool ReadWord(uint32_t& value);
    // The count and growth words of a list; false (and the error state) for a count above MaxListEntries.
    bool ReadListHeader(uint32_t& count);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
    uint32_t m_lastGrowth = 0;
};

} // namespace wizardmsg
