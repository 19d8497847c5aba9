#pragma once

#include "core/CGuid.h"
#include "core/CStr.h"

#include <cstdint>

class CStream;

// One player's entry of a level description: the start cell and a second point (relative to the map; 255 = none)
// and a flag word (bit 0 start set, bit 1 second point set, bit 2 owns an active object, bits 4-7 a player value).
struct SLevelPlayer
{
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t x2 = 0;
    uint8_t y2 = 0;
    int32_t dwFlags = 0;
};

// The level description at the head of a mission: the level file it plays on, the map's size and the players.
class CLevelInfo
{
public:
    static constexpr int32_t MaxPlayers = 16;
    static constexpr int32_t WrittenVersion = 12;
    // Flag bit 0: size and level id are fixed.
    static constexpr int32_t FlagSizeFixed = 0x1;
    enum : int32_t
    {
        PlayerStartSet = 0x1,
        PlayerPointSet = 0x2,
    };

    CLevelInfo();

    // Name and texts empty, level id zero, flags 0, options to the default, parameter 0, every player's flags 0.
    void Reset();
    // Reads the form of the version in bits 24-31 of the type word (6 to 12; other versions read nothing) after
    // setting options, parameter and texts to their defaults. 1 when the stream is still good.
    int32_t Read(CStream& stream, uint32_t versionWord);
    // Writes the version-12 form; 1 when the stream is good.
    int32_t Write(CStream& stream) const;
    // Entry n's start (x2, y2 for the second point); -1 for x or y clears the flag. Answer n.
    int32_t SetPlayerStart(int32_t n, int32_t x, int32_t y);
    int32_t SetPlayerPoint(int32_t n, int32_t x, int32_t y);
    int32_t CountPlayers() const;
    void SetOption(int32_t n, bool on);

    // Options of a new description.
    static int32_t& DefaultOptions();

    CStr m_sName;
    CGuid m_guidLevel;
    uint8_t m_byWaterType = 0;
    int32_t m_nResources = 0;
    uint16_t m_wWidth = 0;
    uint16_t m_wHeight = 0;
    int32_t m_dwFlags = 0;
    SLevelPlayer m_aPlayers[MaxPlayers];
    int32_t m_dwOptions = 0;
    int32_t m_nLevelParam = 0;
    CStr m_sText1;
    CStr m_sText2;
    CStr m_sText3;
};
