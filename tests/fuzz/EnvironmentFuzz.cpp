// Reads level environment files from arbitrary bytes through both readers, then evaluates the day.
#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "core/TraceLog.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/TerrainTextures.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

// Every picture a flare names exists.
class AnyTexture : public CTextureService
{
public:
    CTexture* Load(const char* name, int32_t, const char*, int32_t) override { return Create(1, 1, 1, 0, name, -1); }
};

// A read stream over its own copy of the bytes.
class BytesStream : public CMemoryStream
{
public:
    BytesStream(const uint8_t* data, size_t size) : m_buffer(new uint8_t[size + 1]), m_size(static_cast<int32_t>(size))
    {
        if (size != 0)
            std::memcpy(m_buffer, data, size);
        Open(&m_buffer, &m_size, ModeRead);
    }
    ~BytesStream() override
    {
        Close();
        delete[] m_buffer;
    }

private:
    uint8_t* m_buffer;
    int32_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    DiscardTraceLog();
    AnyTexture textures;
    TServiceInstall<CTextureService> install(&textures);
    CLevelEnvironment& environment = CLevelEnvironment::Instance();
    environment.LoadEnvironmentWith("Terrains\\Fuzz.tex",
                                    [&](const char*) -> std::unique_ptr<CStream>
                                    { return std::make_unique<BytesStream>(data, size); });
    for (uint32_t tick = 0; tick < 16384; tick += 1024)
    {
        g_nGameTick = tick;
        GraphUpdateTimeOfDay();
    }
    environment.Clear();
    // The terrain's textures came from this input's service.
    ReleaseTerrainTextures();
    return 0;
}
