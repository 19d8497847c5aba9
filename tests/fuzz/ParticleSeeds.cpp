// Writes the seeds of fuzz_particles_load: the fire's particle object through an object archive, fresh, after 40
// and 200 steps, stopped, and with an owner the archive defines.
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "graphics/particles/CParticles.h"
#include "tests/fuzz/FuzzParticles.h"

#include <cstdio>
#include <string>

namespace
{

// The stream form through an object archive; with an owner, the archive defines it in place of the null owner.
bool WriteSeed(const std::string& path, const CParticles& particles, CSerializable* owner = nullptr)
{
    uint8_t* plain = nullptr;
    int32_t plainSize = 0;
    {
        CObjectArchive archive(new CMemoryStream(&plain, &plainSize, CStream::ModeWrite));
        if (particles.SaveArchive(archive) == 0)
            return false;
    }
    uint8_t* block = nullptr;
    int32_t written = 0;
    {
        fuzzparticles::OwnerFactory factory;
        CObjectArchive archive(new CMemoryStream(&block, &written, CStream::ModeWrite));
        archive.SetClassFactory(&factory);
        archive.WriteObjectRef(owner);
        for (int32_t i = 4; i < plainSize; ++i)
            archive.WriteByte(plain[i]);
    }
    delete[] plain;
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file != nullptr && std::fwrite(block, 1, static_cast<size_t>(written), file) ==
                                           static_cast<size_t>(written);
    if (file != nullptr)
        std::fclose(file);
    delete[] block;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: particle-seeds FOLDER\n");
        return 2;
    }
    InitMathTables();
    SeedGameRandom(1);
    const std::string folder = argv[1];
    CParticlesEmiter* fire = fuzzparticles::Fire();
    if (fire == nullptr)
        return 1;
    CParticles particles;
    particles.SetupFromMesh(nullptr, fire);
    bool ok = WriteSeed(folder + "/fire-fresh", particles);
    for (int32_t i = 0; i < 40; ++i)
        particles.Step();
    ok = ok && WriteSeed(folder + "/fire-40", particles);
    for (int32_t i = 0; i < 160; ++i)
        particles.Step();
    ok = ok && WriteSeed(folder + "/fire-200", particles);
    particles.StopEmission();
    particles.Step();
    ok = ok && WriteSeed(folder + "/fire-stopped", particles);
    fuzzparticles::TestOwner owner;
    ok = ok && WriteSeed(folder + "/fire-owned", particles, &owner);
    CRingParticles ring;
    ring.Build(fire, 768);
    ok = ok && WriteSeed(folder + "/ring", ring);
    return ok ? 0 : 1;
}
