#pragma once

#include "core/CRefPtr.h"
#include "core/CShort3.h"
#include "objects/CActive.h"

#include <cstdint>

class CParticleSet;

// Type record words of flying objects: the speed (1/256 cell a tick, also the climb step), the flyer flags (bit 0:
// a spinning part), the flight height above the ground in units of 256 (circling flyers), and the leaving distance
// (bombers; the low 24 bits of its word, signed: cells x 128 to the near phase, x 256 to leaving). A bomber's two
// words of its own carry what an air strike reads of it: word 94 the bombs one bomber takes, and the top byte of
// the leaving-distance word how many cells before the target it sets out (0 to 255). Markers carry their kind.
namespace flyerfields
{
inline constexpr int32_t Speed = 92;
inline constexpr int32_t Flags = 93;
inline constexpr int32_t HeightOffset = 94;
inline constexpr int32_t LeavingDistance = 95;
inline constexpr int32_t BombCapacity = 94;
inline constexpr int32_t ApproachDistance = 95;
inline constexpr int32_t ApproachDistanceShift = 24;
inline constexpr int32_t MarkerKind = 92;
inline constexpr uint8_t FlagSpinning = 0x1;
} // namespace flyerfields

// An active object in the air (no unit): an optional particle emitter, a spinning part and the flying-object mark
// in the air bands of its cell while it is placed.
class C40111 : public CActive
{
public:
    // Entries of the command panel's state table a flyer fills.
    static constexpr int32_t CommandStates = 61;
    static constexpr uint8_t VisualFlying = 16;

    C40111() = default;
    ~C40111() override;
    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    int32_t UnregisterNet(int32_t mode) override;
    int32_t ReRegisterNet() override;
    int32_t Step(int32_t flags) override;
    int32_t IsFlyingKind() override { return 1; }
    void* GetParticleSet() override;
    CParticleSet* GetParticles() const { return m_pParticles; }
    uint8_t GetSpinPhase() const { return m_nSpin; }
    uint8_t GetFlyFlags() const { return m_nFlyFlags; }
    static void GetCommandButtonStates(uint8_t out[CommandStates]);

    // The spinning part turns by 22 a call (its frame held at 24), or stops.
    void SetSpinning(int32_t on);
    // Keeps a flight position (1/256 units) inside the world and at least 256 over the ground (climbing by the
    // speed while lower).
    void ClampFlight(int32_t& x, int32_t& y, int32_t& z) const;
    // Puts the flyer on the map with its air mark.
    void PlaceFlyer(const CShort3& position, const CByte3& orientation);
    // Moves the flyer, its air mark following it to a new cell.
    void MoveTo(const CShort3& position, const CByte3& orientation);
    int32_t TypeValue(int32_t field, int32_t fallback) const;
    // The ground under a point: the terrain or the water surface, whichever is higher.
    static int32_t GroundAt(int32_t cellX, int32_t cellY);

protected:
    void SetAirMark(int32_t on);
    // The particle advance of a full tick, rebuilt from the mesh when it ends.
    void StepParticles(int32_t flags);
    void SetupParticles();

    CParticleSet* m_pParticles = nullptr;
    uint8_t m_nFlyFlags = 0;
    uint8_t m_nSpin = 0;
};

// A bomber crosses the target, drops its bombs over it and leaves the map beyond it.
class C1040111 : public C40111
{
public:
    C1040111() = default;
    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t Step(int32_t flags) override;
    // Places the bomber at the start, heading for the target.
    void Launch(const CShort3& start, const CShort3& target, int32_t bombType, int32_t bombCount,
                int32_t spreadCells, int32_t overshoot);

    int32_t m_nBombType = -1;
    int32_t m_nBombsLeft = 0;
    CShort3 m_target;
    int32_t m_nPhase = 0;
    int32_t m_nSpread = 0;
    int32_t m_nDropCountdown = -1;
    int32_t m_nDropInterval = -1;
    int32_t m_nOvershoot = 0;
    int32_t m_fx = 0;
    int32_t m_fy = 0;
    int32_t m_fz = 0;
    int32_t m_vx = 0;
    int32_t m_vy = 0;
    int32_t m_vz = 0;

private:
    void DropBomb(int32_t x, int32_t y, int32_t z, int32_t ground);
};

// A flyer that circles a point for a while (it vanishes early when the unit that sent it dies).
class C2040111 : public C40111
{
public:
    static constexpr float MaxTurn = 4.0f;

    C2040111() = default;
    ~C2040111() override;
    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t Step(int32_t flags) override;
    void ReleaseHeld(int32_t mode) override;
    void Launch(int32_t x, int32_t y, int32_t level, int32_t ticks, int32_t radius, const CShort3& centre,
                CGeneric* caster);
    // The heading change a tick of a circle of the radius (1/256 cell) flown at the speed, at most MaxTurn.
    static float TurnPerTick(int32_t speed, int32_t radius);
    // The heading after a turn, kept in 0..256.
    static float AddHeading(float heading, float turn);
    CGeneric* GetCaster() const { return m_pCaster; }

    int32_t m_nTicksLeft = 0;
    float m_fTurn = 0.0f;
    float m_fHeading = 0.0f;

private:
    void FlyOneStep();
    CGeneric* m_pCaster = nullptr;
};

// A marker of a cell for a player in the level editor (start point, always-selected mark, second point).
class C80111 : public CActive
{
public:
    static constexpr int32_t MapMark = 80;
    static constexpr int32_t KindAlwaysSelected = 1;

    C80111() = default;
    ~C80111() override;
    uint32_t GetClassId() const override;
    int32_t InitFromType(int32_t typeId) override;
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    int32_t UnregisterNet(int32_t mode) override;
    int32_t Step(int32_t flags) override;
    int32_t EditorStep() override;
    void* GetParticleSet() override;
    uint16_t GetMaxHitPoints() override { return 0; }
    void SetSelected(int32_t selected, int32_t withVoice) override;
    void RefreshMinimap(int32_t draw);
    int32_t GetMarkerKind() const;

private:
    CParticleSet* m_pParticles = nullptr;
};

// The marker registered on the cell and level, with a reference (null and 0 when none).
int32_t FindMarkerAt(int32_t x, int32_t y, int32_t level, CRefPtr<C80111>& out);
