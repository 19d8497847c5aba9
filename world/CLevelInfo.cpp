/*
 * Reads and writes the level description as a fixed sequence of stream fields. Read takes the
 * version from the top byte of the type word and skips the options, parameter and texts where a
 * version lacks them, so they keep the defaults set at its start. Write has one layout, the one
 * Read expects for version 12, so the two must change together. The player setters keep a flag bit
 * in step with each pair of coordinates, and CountPlayers goes by the start flag alone.
 */
#include "world/CLevelInfo.h"

#include "core/CStream.h"
#include "core/ResourcePath.h"

namespace
{

constexpr int32_t LevelsFolder = 4864;
constexpr uint8_t NoPoint = 255;

// Up to version 7 an entry is its flag word and the start cell; the flags are moved to their later places.
void ReadOldPlayer(CStream& stream, SLevelPlayer& player)
{
    int32_t flags = 0;
    stream.ReadInt(flags).ReadByte(player.x).ReadByte(player.y);
    // Bit 0 stays, bit 1 goes to bit 2 and bits 2-3 go to bits 4-5: 0xF becomes 0x1 | 0x4 | 0x30 =
    // 0x35. Bit 1 of the result, the second-point flag, stays clear because the old form has no
    // such point.
    player.dwFlags = (flags & 0x1) | ((flags & 0x2) << 1) | ((flags & 0xC) << 2);
    player.x2 = NoPoint;
    player.y2 = NoPoint;
}

void ReadPlayer(CStream& stream, SLevelPlayer& player)
{
    stream.ReadInt(player.dwFlags).ReadByte(player.x).ReadByte(player.y).ReadByte(player.x2).ReadByte(player.y2);
}

} // namespace

int32_t& CLevelInfo::DefaultOptions()
{
    // Handed out by reference, so a caller can change the value that later calls of Reset and Read
    // start from.
    static int32_t options = 2;
    return options;
}

CLevelInfo::CLevelInfo()
{
    Reset();
}

void CLevelInfo::Reset()
{
    m_sName.Empty();
    m_sText1.Empty();
    m_sText2.Empty();
    m_sText3.Empty();
    m_guidLevel = CGuid();
    m_dwFlags = 0;
    m_dwOptions = DefaultOptions();
    m_nLevelParam = 0;
    // Only the flags are cleared; with them at 0 the coordinates left in an entry count as not
    // set.
    for (SLevelPlayer& player : m_aPlayers)
        player.dwFlags = 0;
}

int32_t CLevelInfo::Read(CStream& stream, uint32_t versionWord)
{
    m_dwOptions = DefaultOptions();
    m_nLevelParam = 0;
    m_sText1.Empty();
    m_sText2.Empty();
    m_sText3.Empty();
    const uint32_t version = versionWord >> 24;
    if (version < 6 || version > 12)
        return stream.IsGood() ? 1 : 0;
    ReadStr(stream, m_sName);
    if (version == 6)
    {
        // Version 6 holds a file name in place of the level id, so the id is looked up from that
        // name.
        CStr fileName;
        ReadStr(stream, fileName);
        m_guidLevel = CGuid::FromBytes(GetResourceFileGuid(LevelsFolder, "%s", fileName.c_str()));
    }
    else
    {
        m_guidLevel.Load(stream);
    }
    stream.ReadByte(m_byWaterType).ReadInt(m_nResources).ReadUShort(m_wWidth).ReadUShort(m_wHeight);
    stream.ReadInt(m_dwFlags);
    if (version >= 9)
        stream.ReadInt(m_dwOptions);
    if (version >= 11)
        stream.ReadInt(m_nLevelParam);
    if (version >= 12)
    {
        ReadStr(stream, m_sText1);
        ReadStr(stream, m_sText2);
        ReadStr(stream, m_sText3);
    }
    for (SLevelPlayer& player : m_aPlayers)
    {
        if (version <= 7)
            ReadOldPlayer(stream, player);
        else
            ReadPlayer(stream, player);
    }
    return stream.IsGood() ? 1 : 0;
}

int32_t CLevelInfo::Write(CStream& stream) const
{
    WriteStr(stream, m_sName);
    m_guidLevel.Save(stream);
    stream.WriteByte(m_byWaterType).WriteInt(m_nResources).WriteUShort(m_wWidth).WriteUShort(m_wHeight);
    stream.WriteInt(m_dwFlags).WriteInt(m_dwOptions).WriteInt(m_nLevelParam);
    WriteStr(stream, m_sText1);
    WriteStr(stream, m_sText2);
    WriteStr(stream, m_sText3);
    for (const SLevelPlayer& player : m_aPlayers)
    {
        stream.WriteInt(player.dwFlags).WriteByte(player.x).WriteByte(player.y).WriteByte(player.x2);
        stream.WriteByte(player.y2);
    }
    return stream.IsGood() ? 1 : 0;
}

int32_t CLevelInfo::SetPlayerStart(int32_t n, int32_t x, int32_t y)
{
    if (n < 0 || n >= MaxPlayers)
        return n;
    SLevelPlayer& player = m_aPlayers[n];
    // The cast stores -1 as 255, the value for no point.
    player.x = static_cast<uint8_t>(x);
    player.y = static_cast<uint8_t>(y);
    if (x == -1 || y == -1)
        player.dwFlags &= ~PlayerStartSet;
    else
        player.dwFlags |= PlayerStartSet;
    return n;
}

int32_t CLevelInfo::SetPlayerPoint(int32_t n, int32_t x, int32_t y)
{
    if (n < 0 || n >= MaxPlayers)
        return n;
    SLevelPlayer& player = m_aPlayers[n];
    player.x2 = static_cast<uint8_t>(x);
    player.y2 = static_cast<uint8_t>(y);
    if (x == -1 || y == -1)
        player.dwFlags &= ~PlayerPointSet;
    else
        player.dwFlags |= PlayerPointSet;
    return n;
}

int32_t CLevelInfo::CountPlayers() const
{
    int32_t count = 0;
    for (const SLevelPlayer& player : m_aPlayers)
        count += (player.dwFlags & PlayerStartSet) != 0 ? 1 : 0;
    return count;
}

void CLevelInfo::SetOption(int32_t n, bool on)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined; bit 31 is within
    // range because the mask is unsigned.
    if (n < 0 || n >= 32)
        return;
    const uint32_t bit = 1u << n;
    m_dwOptions =
        static_cast<int32_t>(on ? static_cast<uint32_t>(m_dwOptions) | bit : static_cast<uint32_t>(m_dwOptions) & ~bit);
}
