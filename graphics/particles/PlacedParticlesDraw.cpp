// Particle objects without an owner drawn at their own place.
#include "core/CShort3.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/ParticleDraw.h"

// Built on the first call, so static initialisers elsewhere can use it. The list frees none of the
// objects it points to.
std::vector<CPlacedParticles*>& SceneParticles()
{
    static std::vector<CPlacedParticles*> list;
    return list;
}

int32_t DrawPlacedParticles(CPlacedParticles& particles)
{
    CParticlesEmiter* mesh = particles.GetMesh();
    if (mesh == nullptr)
        return 0;
    CShort3 position;
    uint8_t angles[3] = {};
    particles.GetPlace(position, angles);
    // SetRotation gets new angles, so the old three are kept here and written back after Pop; the
    // caller then finds them unchanged.
    uint8_t kept[3];
    for (int32_t i = 0; i < 3; ++i)
        kept[i] = WorldTransform.angles[i];
    WorldTransform.Push();
    WorldTransform.SetRotation(angles[0], angles[1], angles[2]);
    // Positions count in steps of 1/256. x and y are read as unsigned, so -256 becomes 65280 and
    // gives 255.0; z keeps its low 13 bits, so 0x2100 gives 1.0.
    WorldTransform.SetTranslation(static_cast<float>(static_cast<uint16_t>(position.x)) / 256.0f,
                                  static_cast<float>(static_cast<uint16_t>(position.y)) / 256.0f,
                                  static_cast<float>(position.z & 0x1FFF) / 256.0f);
    const int32_t result = mesh->DrawParticles(nullptr, &particles, 0, ParticleDrawFlush | ParticleDrawMeshArg);
    WorldTransform.Pop();
    for (int32_t i = 0; i < 3; ++i)
        WorldTransform.angles[i] = kept[i];
    return result;
}
