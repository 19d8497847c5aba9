// Reads a particle object's saved form from arbitrary bytes through an object archive, binds it to the fire and lets
// it step and save again.
#include "core/CHashStream.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "graphics/particles/CParticles.h"
#include "tests/fuzz/FuzzParticles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    InitMathTables();
    ResetGameSeeds();
    fuzzparticles::OwnerFactory factory;
    auto length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size != 0)
        std::memcpy(buffer, data, size);
    CParticles particles;
    int loaded = 0;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        loaded = particles.LoadArchive(archive);
    }
    delete[] buffer;
    if (loaded != 0)
    {
        particles.RebindMesh(fuzzparticles::Fire());
        for (int32_t i = 0; i < 8; ++i)
            particles.Step();
        uint64_t hash = 0;
        CHashStream stream(hash);
        particles.SaveArchive(stream);
    }
    const std::vector<CSerializable*> owners(fuzzparticles::LiveOwners().begin(), fuzzparticles::LiveOwners().end());
    for (CSerializable* owner : owners)
        delete owner;
    return 0;
}
