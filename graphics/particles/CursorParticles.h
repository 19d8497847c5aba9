#pragma once

#include <cstdint>
#include <memory>

class CParticles;
class CParticlesEmiter;

// The particle effects of the mouse cursor. A cursor emitter is made for a screen: its sizes and trajectories are
// scaled by the screen's width in pixels over CursorEmitterDivisor (a unit of the emitter's text is a sixteenth of
// the screen's width), and it runs in a particle object without owner, which the cursor pass draws with
// CParticlesEmiter::DrawParticlesOnScreen at the cursor.
inline constexpr int32_t CursorEmitterDivisor = 16;

// Scales the emitter in place (a second call scales it again, so the loader does it once per loaded mesh) and sets a
// particle object up from it, which holds the mesh; null when the mesh has no usable pair.
std::unique_ptr<CParticles> SetupCursorParticles(CParticlesEmiter& mesh, int32_t screenWidth);
// The same for the emitter of that name from the mesh cache, whose reference goes back; null when there is no
// such emitter (with a trace line).
std::unique_ptr<CParticles> LoadCursorParticles(const char* name, int32_t screenWidth);
