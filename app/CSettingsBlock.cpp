/*
 * Turns the settings block into a fixed-size byte image and back, and moves that image through a
 * stream. One templated walk visits the fields in order for both directions, so the written and
 * the read layout cannot drift apart. Saving goes from Write through ToBytes to the walk; loading
 * goes from Read through FromBytes, and only once the whole image has arrived.
 */
#include "app/CSettingsBlock.h"

#include "core/CStream.h"

#include <bit>
#include <cstring>

namespace
{

// Walks the block's fields in their order; the same walk reads and writes.
class Cursor
{
public:
    explicit Cursor(uint8_t* bytes) : m_bytes(bytes) {}

    // Stores four bytes, lowest first, whatever the machine's byte order. The work is done on
    // unsigned words so that negative values survive: -2 is 0xFFFFFFFE, written as FE FF FF FF and
    // read back as -2.
    template <bool Reading>
    void Int(int32_t& value)
    {
        uint8_t* p = m_bytes + m_at;
        if constexpr (Reading)
            value = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                         uint32_t(p[3]) << 24);
        else
        {
            const uint32_t word = static_cast<uint32_t>(value);
            for (int i = 0; i < 4; ++i)
                p[i] = static_cast<uint8_t>(word >> (8 * i));
        }
        m_at += 4;
    }

    // The float travels as its raw bit pattern through Int, so it comes back bit for bit: 1.0f is
    // 0x3F800000, stored as 00 00 80 3F.
    template <bool Reading>
    void Float(float& value)
    {
        int32_t word = std::bit_cast<int32_t>(value);
        Int<Reading>(word);
        if constexpr (Reading)
            value = std::bit_cast<float>(word);
    }

    template <bool Reading, size_t N>
    void Raw(std::array<char, N>& field)
    {
        if constexpr (Reading)
            std::memcpy(field.data(), m_bytes + m_at, N);
        else
            std::memcpy(m_bytes + m_at, field.data(), N);
        m_at += static_cast<int32_t>(N);
    }

    template <bool Reading, size_t N>
    void Raw(std::array<uint8_t, N>& field)
    {
        if constexpr (Reading)
            std::memcpy(field.data(), m_bytes + m_at, N);
        else
            std::memcpy(m_bytes + m_at, field.data(), N);
        m_at += static_cast<int32_t>(N);
    }

private:
    uint8_t* m_bytes;
    int32_t m_at = 0;
};

// The order of these calls is the stored layout: moving, adding or resizing a field shifts the
// offset of what follows, and images saved earlier would then be misread. The cursor does no
// bounds check, so the field sizes must add up to no more than the byte array holds.
template <bool Reading, class Block>
void Walk(Block& b, uint8_t* bytes)
{
    Cursor c(bytes);
    c.Float<Reading>(b.mouseScroll);
    c.Float<Reading>(b.keyboardScroll);
    c.Float<Reading>(b.sensitivity);
    c.Int<Reading>(b.reverseMouse);
    c.Int<Reading>(b.talkTooltips);
    c.Int<Reading>(b.interfaceTooltips);
    c.Int<Reading>(b.showUnitsListDialog);
    c.Int<Reading>(b.autoZoom);
    c.Int<Reading>(b.autosaveInterval);
    c.Int<Reading>(b.gameRate);
    c.Int<Reading>(b.rpgInventoryNoAutoBuySold);
    c.Raw<Reading>(b.interfaceSet);
    for (auto& binding : b.keys)
    {
        c.Int<Reading>(binding.key);
        c.Int<Reading>(binding.modifier);
    }
    c.Int<Reading>(b.screenWidth);
    c.Int<Reading>(b.screenWidthAgain);
    c.Int<Reading>(b.bitDepth);
    c.Int<Reading>(b.refreshRate);
    for (int32_t& value : b.quality)
        c.Int<Reading>(value);
    c.Float<Reading>(b.tunnelAmbient);
    for (float& value : b.gamma)
        c.Float<Reading>(value);
    for (int32_t& value : b.volumes)
        c.Int<Reading>(value);
    c.Int<Reading>(b.musicTrackType);
    c.Int<Reading>(b.swapChannels);
    c.Int<Reading>(b.useNetVoice);
    c.Int<Reading>(b.reduceMouseLag);
    c.Int<Reading>(b.mouseButtonsSwapped);
    c.Int<Reading>(b.networkAutosave);
    c.Int<Reading>(b.rpgDepotNoAuto);
    c.Raw<Reading>(b.reserved);
}

} // namespace

void CSettingsBlock::Clear()
{
    *this = CSettingsBlock();
}

CSettingsBlock::Bytes CSettingsBlock::ToBytes() const
{
    Bytes bytes{};
    // The walk is shared with reading, which needs a mutable block; writing leaves the copy unchanged.
    CSettingsBlock copy = *this;
    Walk<false>(copy, bytes.data());
    return bytes;
}

void CSettingsBlock::FromBytes(const Bytes& bytes)
{
    Bytes copy = bytes;
    Walk<true>(*this, copy.data());
    // The raw copy may fill the array without a zero, so the last character is forced to be the
    // terminator.
    interfaceSet[InterfaceSetSize - 1] = 0;
}

int32_t CSettingsBlock::Read(CStream& stream)
{
    Bytes bytes{};
    int32_t count = 0;
    stream.ReadSome(bytes.data(), Size, count);
    // A short or failed read leaves before FromBytes, so the block keeps its former values.
    if (count != Size || !stream.IsGood())
        return 0;
    FromBytes(bytes);
    return 1;
}

int32_t CSettingsBlock::Write(CStream& stream) const
{
    const Bytes bytes = ToBytes();
    stream.write(bytes.data(), Size);
    return stream.IsGood() ? 1 : 0;
}
