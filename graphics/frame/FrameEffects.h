#pragma once

#include <cstdint>
#include <memory>

class CGamePlayer;
class CGeneric;
class CObjectArchive;
class CParticles;
class CShort3;

// The frame's particle effects: the cursor's click effects, one slot per cursor shape, and the four global effects
// drawn over objects. All are made at the graphics start from the emitters of the file system and stepped once per
// interface tick.

inline constexpr int32_t ClickEffectCount = 60;
enum GlobalEffect : int32_t
{
    GlobalEffectSelection = 0,
    GlobalEffectSelectionBridge = 1,
    GlobalEffectSell = 2,
    GlobalEffectMagicMirror = 3,
    GlobalEffectCount = 4,
};
// The click effects' time to run after the cursor drew them, in interface ticks.
inline constexpr int32_t ClickEffectDrawnLife = 20;
// Set-up steps an effect at most until it shows particles.
inline constexpr int32_t EffectWarmUpSteps = 500;

struct ClickEffectSlot
{
    std::unique_ptr<CParticles> particles;
    // Interface ticks left to run; at 0 the effect stays but is not stepped.
    int32_t life = 0;
};

struct FrameEffects
{
    ClickEffectSlot clicks[ClickEffectCount];
    std::unique_ptr<CParticles> globals[GlobalEffectCount];
    // The interface tick of the last step, -1 before the first.
    int64_t lastStepTick = -1;
};
FrameEffects& GetFrameEffects();

// The emitter names: "Particles\Cursor00" .. "Particles\Cursor59", and "Particles\COMMAND_SELECTION" and the rest.
const char* GlobalEffectName(int32_t which);

// Empties the slots and fills each whose emitter the file system holds: click effects scaled to the screen width
// (a unit of their text is a sixteenth of it) with a life of 1, global effects as they are; each stepped until it
// has particles (at most EffectWarmUpSteps steps).
void GraphLoadClickEffects();
void GraphLoadGlobalEffects();
// Restarts a click effect: life 1 and set up again from its emitter. An empty slot or a number outside 0..59 does
// nothing.
void GraphStartClickEffect(int32_t slot);
// The effect of a slot, null when it holds none.
CParticles* GetClickEffect(int32_t slot);
CParticles* GetGlobalEffect(int32_t which);
// Once per interface tick (a second call in the same tick does nothing): the placement previews' particles, the click
// effects with life left (an ended one makes the local player drop its click) and, while the game runs, the global
// effects.
void GraphStepEffects();
// Draws a global effect at an object's position in the fixed orientation (world effects draw mode).
void DrawGlobalEffectAt(int32_t which, CGeneric* object);
// Whether a command-selection effect at a position is the bridge's: on the tunnel level, or on a bridge cell of the
// surface.
bool SelectionEffectOnBridge(const CShort3& position);
// The command-selection effect an object takes: the bridge's where SelectionEffectOnBridge says so or while the
// object is a flyer in the air, else the plain one.
int32_t SelectionEffectFor(CGeneric& object);
// The command-selection effect over one object: the bridge's or the plain one.
void GraphDrawSelectionEffect(CGeneric* object);
// Releases every effect (graphics end, tests).
void ReleaseFrameEffects();

// Per-game state of the frame: the selection frame's objects, the picked item of the dynamic pass and the placement
// previews go, the previews and selection effects are switched on again and, except with KeepBudget, the particle
// budget starts again.
void GraphResetGame();
void GraphResetGameKeepBudget();

// The frame's record of a saved game (the state hash writes it empty elsewhere); its load keeps nothing and answers
// 0 for a damaged record.
void GraphSaveState(CObjectArchive& archive);
int32_t GraphLoadState(CObjectArchive& archive);

// Banners: image n of the banner texture shows player n's banner (32 x 32).
inline constexpr int32_t BannerSide = 32;
inline constexpr int32_t BannerPlayers = 16;
// Clears a player's banner image to 0.
void GraphClearBanner(int32_t player);
// Copies the first image of a picture file (a full path of the game's file system) into the banner image of a
// player number (masked to 24 bits); 1 when copied. A picture that does not load, is not 32 x 32, or a player outside
// 0..15 leaves the banners as they are (with a trace line).
int32_t GraphLoadBanner(const char* fileName, int32_t player);
// The banner the player table names for the player (a bare file name of the banner folder); 1 when loaded. A name
// with a folder, a drive or ".." is refused with a trace line.
int32_t GraphLoadPlayerBanner(const CGamePlayer* player);
// Whether a player-table banner name is a bare file name.
bool IsBareBannerName(const char* name);

// Takes the five effect meshes again after emptying the mesh cache of unused meshes (console command).
void GraphReloadEffectMeshes();
