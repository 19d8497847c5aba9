#pragma once

#include "core/CRefPtr.h"
#include "objects/C411.h"
#include "objects/PooledClass.h"

#include <cstdint>
#include <vector>

class CMeshInfo;

// Smoke: a column of puffs, or a particle emitter, that fades in, burns, fades out and ends; it may loop, follow
// another object and hand over to a follow-up smoke. The type's main mesh decides the form: a particle-emitter mesh
// makes emitter smoke (no puffs), any other puff smoke. Every choice comes from positions and the fixed noise table,
// so that all peers agree.
class CSmoke : public C411
{
public:
    TARNHELVE_POOLED_CLASS(CSmoke)
    // Smoke flags.
    static constexpr uint8_t FlagLoop = 0x01;
    static constexpr uint8_t FlagStopping = 0x02;
    static constexpr uint8_t FlagNoDrift = 0x04;
    static constexpr uint8_t FlagFollowPosition = 0x08;
    static constexpr uint8_t FlagFollowFacing = 0x10;
    static constexpr uint8_t FlagFollowVisibility = 0x20;
    static constexpr uint8_t FlagEmitterWait = 0x40;
    static constexpr uint8_t FlagExactPosition = 0x80;
    enum : int32_t
    {
        PhaseFadeIn = 0,
        PhaseFull = 1,
        PhaseFadeOut = 2,
        PhaseEnded = 3,
        PhaseStopped = 4,
    };
    // Record fields: the explosion made when the fade-in ends (name in 17), the follow-up smoke (name in 19), the
    // variant period, three puff mesh names and their lives, the emission period, the three phase times, the rise
    // of drifting puffs and the distance a moving smoke travels between puffs.
    enum : int32_t
    {
        FieldExplosion = 18,
        FieldFollowUp = 20,
        FieldVariantPeriod = 33,
        FieldPuffMesh = 34,
        FieldPuffLife = 37,
        FieldEmitPeriod = 40,
        FieldFadeIn = 41,
        FieldFull = 42,
        FieldFadeOut = 43,
        FieldRise = 44,
        FieldEmitDistance = 45,
    };
    static constexpr int32_t PuffMeshes = 3;
    // The mesh of a puff whose type names none.
    static constexpr const char* DefaultPuffMesh = "Dev\\Puff";
    static constexpr uint16_t NoDrawKey = 4779;
    // The timers of an ended smoke.
    static constexpr int32_t EndedTicks = 100000;
    // Trace tags: a follow-up smoke, the explosion at the end of the fade-in, the end when the followed object goes.
    static constexpr int32_t FollowUpTag = 780;
    static constexpr int32_t ExplosionTag = 796;
    static constexpr int32_t FollowedGoneTag = 309;
    // Bytes of one puff in the stream form.
    static constexpr int32_t PuffBytes = 16;

    struct Puff
    {
        CShort3 position;
        uint8_t facing = 0;
        uint8_t meshIndex = 0;
        uint16_t life = 0;
        uint16_t initialLife = 0;
    };

    // The class registry's form writes no trace line.
    CSmoke();
    // Built at a position by a creator, with the creator's trace tag (traced).
    CSmoke(int32_t traceTag, const CShort3& position);
    // Built by a creator without a position (traced).
    explicit CSmoke(int32_t traceTag);
    ~CSmoke() override;

    uint32_t GetClassId() const override;
    // The base part, the type's puff meshes again, then the smoke's own form. A puff list longer than the bytes
    // left, a puff mesh index above 2 or a broken position fails the load (stream state 2).
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // Emitter smoke starts in the full phase; puff smoke in the fade-in with the type's timers and puff meshes.
    int32_t InitFromType(int32_t typeId) override;
    // Smoke is placed by position only.
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    int32_t Step(int32_t unused) override;
    // Lets go of the followed object.
    uint32_t Unlink() override;
    // With the follow-visibility flag the smoke is seen as its followed object is.
    void UpdateSeenMasks(int32_t bit) override;
    // The damage smoke's variant comes from the position as well.
    void PickVariant() override;

    // The level editor's pass: emitter smoke runs its emitter (follow-up included); puff smoke answers 0.
    virtual int32_t StepInEditor();
    // Follows an object (held): with the follow-position flag from its present position on, with the facing flag
    // at the present angle, distance and height from it.
    void Follow(CGeneric* object);
    // Moves the smoke (keeping its facing); a puff smoke that has moved its emission distance since its last puff
    // emits one, unless quiet.
    void MoveTo(const CShort3& position, int32_t quiet);
    void SetLoop() { m_nSmokeFlags |= FlagLoop; }
    void SetNoDrift() { m_nSmokeFlags |= FlagNoDrift; }
    void SetFollowPosition() { m_nSmokeFlags |= FlagFollowPosition; }
    void SetFollowFacing() { m_nSmokeFlags |= FlagFollowPosition | FlagFollowFacing; }
    void SetFollowVisibility() { m_nSmokeFlags |= FlagFollowVisibility; }
    void SetFollowPositionAndVisibility() { m_nSmokeFlags |= FlagFollowPosition | FlagFollowVisibility; }
    void SetFollowFacingAndVisibility()
    {
        m_nSmokeFlags |= FlagFollowPosition | FlagFollowFacing | FlagFollowVisibility;
    }
    void SetExactPosition() { m_nSmokeFlags |= FlagExactPosition; }
    // Stops emitting: the fade-in goes to the stopped phase, the other phases fade out first.
    void Stop();
    // Starts again from the fade-in (emitter smoke: its emitter again).
    void Resume();
    // Ends the smoke: emitter smoke lets its emitter run out, puff smoke waits for its last puffs. Traced with the
    // caller's tag.
    void End(int32_t tag);
    // A looping endless emitter waits for its pending particles before it is checked.
    void ArmEmitterWait();
    void SetEmitterWait(uint8_t ticks) { m_nEmitterWait = ticks; }
    // The variant counter and the random byte from the position (nothing for emitter smoke).
    void RandomizeFromPos();

    uint8_t GetRandomByte() const { return m_nRandomByte; }
    // Looping effect frames of the smoke start at its random byte, so that neighbouring smokes differ.
    int32_t GetAnimPhase() override { return m_nRandomByte; }
    uint8_t GetSmokeFlags() const { return m_nSmokeFlags; }
    int32_t GetPhase() const { return m_nPhase; }
    int32_t GetPhaseTicks() const { return m_nPhaseTicks; }
    int32_t GetEmitTicks() const { return m_nEmitTicks; }
    // The phase as the renderer reads it: in the ended and stopped phases only the puffs are drawn.
    int32_t GetSmokeState() const { return m_nPhase; }
    void SetSmokeState(int32_t state) { m_nPhase = state; }
    int32_t GetTraceTag() const { return m_nTraceTag; }
    bool IsFollowing() const { return m_pFollowed.Get() != nullptr; }
    CGeneric* GetFollowed() const { return m_pFollowed.Get(); }
    bool IsEmitterSmoke() const { return m_pParticleSet != nullptr; }
    // The puffs, oldest first.
    const std::vector<Puff>& GetPuffs() const { return m_puffs; }
    // The mesh a puff of an index shows (null when none could be had).
    CMeshInfo* GetPuffMesh(int32_t index) const { return m_apPuffMesh[index]; }
    int32_t GetVariantPeriod() const { return m_nVariantPeriod; }

protected:
    struct Quiet
    {
    };
    // Built without a trace line (burning smoke writes its own).
    CSmoke(Quiet, int32_t traceTag, const CShort3* position);
    int32_t TypeValue(int32_t field, int32_t fallback) const;
    // The smoke's own step; a derived step goes on only after an answer of 1.
    int32_t StepSmoke();
    // The emitter's part of a step (the editor's pass makes the follow-up of a finished emitter as well).
    int32_t StepEmitter();
    void EmitPuff();
    void MakeFollowUp();
    void MakeExplosion();
    void LoadPuffMeshes();
    void ReleasePuffMeshes();

    int32_t m_nTraceTag = 0;
    // The puffs, oldest first (the stream form lists them newest first).
    std::vector<Puff> m_puffs;
    uint8_t m_nSmokeFlags = 0;
    uint8_t m_nRandomByte = 0;
    int32_t m_nPhase = 0;
    int32_t m_nPhaseTicks = 0;
    int32_t m_nEmitTicks = 0;
    CShort3 m_ptLastEmit;
    CRefPtr<CGeneric> m_pFollowed;
    int32_t m_nPuffMesh = 0;
    CShort3 m_ptFollowedLast;
    uint8_t m_nFollowAngle = 0;
    uint16_t m_wFollowDistance = 0;
    int16_t m_wFollowHeight = 0;
    uint8_t m_nEmitterWait = 0;
    uint16_t m_wDrawKey = NoDrawKey;
    CShort3 m_ptDrawOffset;
    CMeshInfo* m_apPuffMesh[PuffMeshes] = {};
    // The variant counter's period (0: the counter stays), from the type.
    int32_t m_nVariantPeriod = 0;
};

// Burning smoke: holds its cell against units, hurts whatever stands in it at intervals, drives units out of it and
// ends after a fixed life. One burns per cell and level: a newer one ends the older.
class CSmokeFire : public CSmoke
{
public:
    TARNHELVE_POOLED_CLASS(CSmokeFire)
    static constexpr int32_t DamageKinds = 5;
    // Record fields: ticks between hits, life, five damage values, five 16-bit reductions (two to a field, the
    // lower half first).
    enum : int32_t
    {
        FieldDamagePeriod = 46,
        FieldLife = 47,
        FieldDamage = 48,
        FieldReductions = 53,
    };
    // Trace tags: the life has run out, a newer burning smoke took the cell.
    static constexpr int32_t LifeEndTag = 184;
    static constexpr int32_t ReplacedTag = 166;
    // Rings searched for a cell to drive a unit to.
    static constexpr int32_t EscapeRings = 5;
    // The command that drives a unit to a cell.
    static constexpr uint16_t CommandEscape = 9;

    CSmokeFire() = default;
    CSmokeFire(int32_t traceTag, const CShort3& position);
    explicit CSmokeFire(int32_t traceTag);
    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    // A held cell is given back before the object leaves the map.
    int32_t UnregisterNet(int32_t mode) override;
    // Entering: the cell centre (unless the exact position is kept) with the placement's random offset, on the
    // ground and not under water; traced; every other burning smoke of the cell and level ends.
    int32_t SetPosition(const CShort3& position, const CByte3& direction, int32_t flags) override;
    int32_t Step(int32_t unused) override;
    // The first free cell within five rings of a cell at a level: the cell itself, then each ring's top row left to
    // right, its left and right columns top to bottom, its bottom row. False when there is none.
    static bool FindEscapeCell(int32_t x, int32_t y, int32_t level, int32_t& outX, int32_t& outY);

    void SetLifeTicks(int32_t ticks) { m_nLifeTicks = ticks; }
    int32_t GetLifeTicks() const { return m_nLifeTicks; }
    int32_t GetDamageTicks() const { return m_nDamageTicks; }
    bool HoldsCell() const { return m_bHoldsCell != 0; }
    const int32_t* GetDamage() const { return m_anDamage; }

private:
    void SetCellCode(uint32_t code) const;
    uint32_t GetCellCode() const;
    void Burn();

    int32_t m_bHoldsCell = 0;
    int32_t m_nDamageTicks = 0;
    int32_t m_nLifeTicks = 0;
    int32_t m_anDamage[DamageKinds] = {};
};
