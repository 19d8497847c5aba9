// PNG pictures are what texconv reads from modders: any bytes must decode or be refused without harm.
// Mutated bytes almost never keep a chunk's checksum right, and libpng refuses such a chunk before decoding it; the
// reader uses libpng's simplified interface, which has no way to switch the check off, so the target writes every
// chunk's checksum afresh over the input before reading it, and the decoder itself is exercised. The inputs as they
// came (checksums as they are) are read too, so the refusal stays covered.
#include "platform/PngFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

uint32_t Crc32(const uint8_t* data, size_t size)
{
    static const std::array<uint32_t, 256> table = []
    {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The chunks after the 8-byte signature: length (big-endian), type, data, checksum of type and data.
void MendChecksums(std::vector<uint8_t>& bytes)
{
    size_t at = 8;
    while (at + 12 <= bytes.size())
    {
        const uint32_t length = static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
                                static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12)
            return;
        const uint32_t crc = Crc32(bytes.data() + at + 4, length + 4);
        const size_t end = at + 8 + length;
        for (int i = 0; i < 4; ++i)
            bytes[end + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at = end + 4;
    }
}

void Read(const uint8_t* data, size_t size)
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    if (platform::PngReadMemory(data, size, width, height, pixels, error))
    {
        if (width <= 0 || height <= 0 || width > platform::MaxPngSide || height > platform::MaxPngSide ||
            pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> mended(data, data + size);
    MendChecksums(mended);
    Read(mended.data(), mended.size());
    if (mended != std::vector<uint8_t>(data, data + size))
        Read(data, size);
    return 0;
}
