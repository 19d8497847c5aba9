#pragma once

#include "graphics/particles/EmiterDefs.h"

#include <string>
#include <vector>

class CParticlesEmiter;

// The curve slots a definition's values make required: exactly these hold a curve block and a sample block in the
// definition text, and no others may.
std::vector<int32_t> RequiredEmiterSlots(const CEmiterDef& def);
std::vector<int32_t> RequiredParticleSlots(const CParticleDef& def);

// The "ParticlesEmiter" definition text of an emitter mesh, which the text reader reads back to the same
// definitions (numbers written so that they read back exactly). Curves loaded from the binary form have no control
// points and are written with none.
std::string WriteEmiterText(const CParticlesEmiter& mesh);
