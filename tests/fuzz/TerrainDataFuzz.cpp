// Reads arbitrary bytes as the body of a terrain data file, of the current form (first byte even) or the old one:
// every input must be refused or read, never crash; what was read writes again and reads back the same (names as
// the game uses them: up to a zero byte).
#include "core/CMemoryStream.h"
#include "world/CTerrainData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

bool ReadBody(uint8_t* bytes, int32_t size, uint32_t typeWord, STerrainFile& file)
{
    CMemoryStream stream(&bytes, &size, CStream::ModeRead);
    return CTerrainData::Read(stream, typeWord, file) != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint32_t typeWord = (data[0] & 1) == 0 ? CTerrainData::TypeWord : 0;
    auto length = static_cast<int32_t>(size - 1);
    auto* block = new uint8_t[size];
    std::memcpy(block, data + 1, size - 1);
    STerrainFile file;
    if (ReadBody(block, length, typeWord, file))
    {
        for (uint16_t key : file.keys)
        {
            uint16_t canonical = key;
            if (CanonicalizeTileKey(canonical) > 7 || (canonical & 0xF000) != (key & 0xF000))
                std::abort();
        }
        uint8_t* out = nullptr;
        int32_t outSize = 0;
        {
            CMemoryStream writer(&out, &outSize, CStream::ModeWrite);
            const int32_t written = CTerrainData::Write(writer, file);
            writer.Close();
            STerrainFile again;
            if (written != 0 &&
                (!ReadBody(out, outSize, CTerrainData::TypeWord, again) || again.keys != file.keys ||
                 again.kind != file.kind || std::strcmp(again.environment.c_str(), file.environment.c_str()) != 0))
                std::abort();
        }
        delete[] out;
    }
    delete[] block;
    return 0;
}
