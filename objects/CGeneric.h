#pragma once

#include "core/CByte3.h"
#include "core/CRefObject.h"
#include "core/CShort3.h"
#include "script/runtime/CScriptHandleTarget.h"

#include <atomic>
#include <cstdint>

class CCompiledScript;
class CMapObject;
class CMoveable;
class CMeshInfo;
class CParRecord;
class CPlayer;
class CSoundSet;
class CTargetTable;
class CW;

// The root of every game object: the object type it was made from (a record of the parameter database) with the
// type's meshes and sound set, its position and direction on the map, the object that carries it (its holder), four
// animation channels, a few state bytes, and the common part of its save record.
//
// Every game-object class overrides these operations where it takes part; the root answers the others with its
// default (nothing, 0, 1 or -1), so callers call any operation on any game object.
class CGeneric : public CRefObject, public CScriptHandleTarget
{
public:
    // Flag-word bits (bit 0, linked, is CLinkObject's).
    static constexpr uint32_t FlagActive = 0x2;
    static constexpr uint32_t FlagPlaced = 0x4;
    static constexpr uint32_t Flag3 = 0x8;
    // A spell has taken the object as its target (a teleport into its tower); no other spell takes it.
    static constexpr uint32_t FlagReserved = 0x1000;
    // The object left the map because a conversion place turned it into another one (it did not die).
    static constexpr uint32_t FlagRemovedByConversion = 0x4000;
    // Type ids from here up name no type (grid proxies).
    static constexpr uint32_t NoTypeId = 0xFFFF0000;
    // Momentary state flags (bits 0-3) lapse this many ticks after they were stamped.
    static constexpr uint32_t MomentaryFlagTicks = 30;
    static constexpr uint8_t MomentaryFlagMask = 0x0F;
    static constexpr uint8_t NoVariant = 4;
    // Holder chains are followed this deep at most: a damaged save can make a cycle.
    static constexpr int32_t MaxHolderDepth = 16;
    static constexpr int32_t AnimationChannels = 4;
    // Record fields the root reads.
    enum : int32_t
    {
        FieldClassId = 0,
        FieldMainMesh = 1,
        FieldSecondMesh = 2,
        FieldThirdMesh = 3,
        // Which status bars the object shows (0x100 to 0x2000); only drawing reads it.
        FieldDisplayFlags = 4,
        FieldTypeWord = 5,
        FieldSoundSet = 16,
        FieldDeathEffect = 20,
        FieldRemains = 22,
    };

    CGeneric();
    ~CGeneric() override;
    CGeneric(const CGeneric&) = delete;
    CGeneric& operator=(const CGeneric&) = delete;

    uint32_t GetClassId() const override;
    // Scripts know the object by its handle.
    uint32_t GetScriptClassId() const override { return GetClassId(); }
    void AddScriptReference() override { AddRef(); }
    void ReleaseScriptReference() override { Release(); }
    // The stream must be an object archive for the holder reference; any other stream writes a null reference.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    uint32_t Unlink() override;

    // Binds the object to a type: its record, meshes and sound set; makes it linked and active. 0 when the record
    // or the main mesh is missing.
    virtual int32_t InitFromType(int32_t typeId);
    virtual void Setup(int32_t value);
    virtual void OnCreate();
    virtual void AttachScript(CCompiledScript* script);
    virtual int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                              int32_t registerFlag);
    virtual void ReleaseHeld(int32_t mode);
    // Another world is going (the object's own world stays).
    virtual void OnWorldRemoved(CW* world);
    // Steps after a saved game's or a mission's objects are all loaded, and the end of being selected.
    virtual void AfterLoad() {}
    virtual void AfterMissionLoad() {}
    virtual void Deselect() {}
    virtual int32_t UnregisterNet(int32_t mode);
    virtual int32_t ReRegisterNet();
    // The references held by tables that AfterLoad enters the object in again: a saved game leaves them out of the
    // stored count.
    virtual int32_t GetReenteredReferences() const { return 0; }
    virtual void ClearFlag3();
    virtual void PickVariant();
    virtual void SetEffectSwitches(uint8_t switches);
    virtual void GetAttachPos(int32_t index, int32_t unused1, int32_t unused2, CShort3& out);
    virtual void GetCentrePos(CShort3& out);
    virtual int32_t GetMountPos(int32_t unused1, int32_t unused2, int32_t unused3, CShort3& out);
    virtual int32_t GetImpactPos(const CShort3& impact, CShort3& out);
    virtual CGeneric* GetMainObject();
    // This object as a map object, or null when it is none: the grid walks' test, cheaper than a dynamic cast.
    virtual CMapObject* AsMapObject() { return nullptr; }
    // This object as a moveable unit, or null when it is none.
    virtual CMoveable* AsMoveable() { return nullptr; }
    // The pitch and roll to draw: 1 when they differ from the direction's (a unit lying down), else 0 and those.
    virtual int32_t GetDisplayTilt(uint8_t& pitch, uint8_t& roll)
    {
        pitch = m_dir.y;
        roll = m_dir.z;
        return 0;
    }
    virtual CGeneric* GetMainObjectOnce(int32_t pass);
    virtual CGeneric* GetEquipment(int32_t index);
    virtual int32_t GetEquipmentCount();
    virtual void GetChildOffset(const CGeneric* child, CShort3& offset);
    virtual CPlayer* GetPlayer();
    virtual int32_t SetPlayer(CPlayer* player);
    virtual int32_t Step(int32_t unused);
    // The value and maximum of the bar drawn above the object (none: 0).
    virtual int32_t GetBarValue() const { return 0; }
    virtual int32_t GetBarMax() const { return 0; }
    // The level editor's per-tick pass.
    virtual int32_t EditorStep();
    virtual int32_t Move(int32_t dx, int32_t dy, int32_t dalpha);
    virtual int32_t SetPosition(const CShort3& position, const CByte3& direction, int32_t flags);
    // The position on the map: the holder's world position plus the holder's offset for this object, or the own
    // position without holder; the heading is the sum of the headings up the chain. Answers null.
    virtual CGeneric* GetWorldPosition(CShort3& position, uint8_t& alpha);
    virtual uint16_t GetPlayerMask();
    virtual int32_t IsFlyingKind();
    virtual int32_t IsLandedFlyer();
    // The low byte of the type word, and its bits 0x3F0000: the shadow kind the frame's shadow pass draws.
    virtual int32_t GetTypeByte();
    virtual int32_t GetTypeGroupBits();
    virtual void GetGroundExtents(int16_t extents[4]);
    virtual int32_t IsWithinLifetime();
    virtual void* GetParticleSet();
    virtual uint16_t GetHitPoints();
    virtual uint16_t GetMaxHitPoints();
    virtual void OnKilled(int32_t value);
    // Takes the object out of play: unregisters it, spawns its death effect and remains, then drops the caller's
    // reference; answers the references left.
    virtual int32_t Destroy(int32_t overkill);
    virtual void CreateDeathEffect();
    // The remains object, placed where this object stands, or null.
    virtual CGeneric* CreateRemains(int32_t overkill);
    virtual uint16_t GetX();
    virtual uint16_t GetY();

    // What the frame's object passes ask of an object. Called once per drawn frame with the game rate (ticks per
    // second): nothing by default.
    virtual void UpdateFrame(int32_t gameRate) { (void)gameRate; }
    // The spin byte: its low byte turns the rotor of the object's mesh.
    virtual int32_t GetSpinByte() { return 0; }
    // How hard the object shakes the camera while drawn (explosions).
    virtual int32_t GetShakeStrength() { return 0; }
    // Where the object aims (missiles and beams answer their target): 0, 0, 0 by default.
    virtual void GetTargetPosition(CShort3& out) { out = CShort3(); }
    // What an effect mesh drawn for the object reads of it: the ticks of its life (total and left, counting down),
    // whether the life runs, a phase added to the game tick for looping frames, and the point it aims at. Objects
    // that are not short-lived effects answer a life of 1 with none left, always running, phase 0, and leave the
    // target point as the caller cleared it.
    virtual int32_t GetLifeTotal() { return 1; }
    virtual int32_t GetLifeLeft() { return 0; }
    virtual int32_t IsLifeRunning() { return 1; }
    virtual int32_t GetAnimPhase() { return 0; }
    virtual void GetTargetPoint(CShort3& out) { (void)out; }
    // Whether the mouse may select the object.
    virtual int32_t IsMouseSelectable() { return 1; }
    // Whether the object is inside a building (units walk into them).
    virtual int32_t IsInsideBuilding() { return 0; }
    // Writes the action codes of the targets the object can act on into the controller's target table; the other
    // entries stay. Objects that command nothing leave the table alone.
    virtual void FillTargetTable(CTargetTable& table) { (void)table; }

    // Of the command and query block.
    virtual int32_t GetColourValue();
    // The object's own colour byte (the low byte of the look its meshes are drawn with): 0 unless a class keeps one.
    virtual uint8_t GetColourByte() { return 0; }
    virtual int32_t GetCellX();
    virtual int32_t GetCellY();
    virtual int32_t GetLevel();
    virtual int32_t GetAlpha();
    virtual bool CanDieUnplaced();
    // Sets (on not 0) or clears flag bit 13 (0x2000): damage with a position is refused.
    virtual void SetObjectFlag13(int32_t on) { m_flags = on != 0 ? (m_flags | 0x2000u) : (m_flags & ~0x2000u); }

    void SetStateFlags(uint8_t bits) { m_bStateFlags = static_cast<uint8_t>(m_bStateFlags | bits); }
    void ClearStateFlags(uint8_t bits) { m_bStateFlags = static_cast<uint8_t>(m_bStateFlags & ~bits); }
    // Stamps the current game tick, then sets the bits.
    void SetStateFlagsAndTick(uint8_t bits);
    // The state flags, without the momentary ones once they are older than 30 ticks; clears the momentary ones.
    uint8_t TakeStateFlags();
    // Clears the active bit, tells the object it was killed, then destroys it.
    int32_t KillWithEffect(int32_t overkill);
    void GetWorldPositionOnly(CShort3& position);
    void GetWorldAlpha(uint8_t& alpha);

    // The world tick of the object's last step in a world's object pass (not saved).
    uint32_t GetLastStepTick() const { return m_dwLastStepTick; }
    void SetLastStepTick(uint32_t tick) { m_dwLastStepTick = tick; }
    int32_t GetTypeId() const { return m_nTypeId; }
    const CParRecord* GetTypeRecord() const { return m_pTypeRecord; }
    CMeshInfo* GetMainMesh() const { return m_pMesh; }
    CMeshInfo* GetSecondMesh() const { return m_pMesh2; }
    CMeshInfo* GetThirdMesh() const { return m_pMesh3; }
    CSoundSet* GetSoundSet() const { return m_pSoundSet; }
    uint8_t GetVariant() const { return m_bVariant; }
    void SetVariant(uint8_t variant) { m_bVariant = variant; }
    uint8_t GetStateFlags() const { return m_bStateFlags; }
    uint32_t GetFlagTick() const { return m_dwFlagTick; }
    const CShort3& GetPosition() const { return m_ptLoc; }
    const CByte3& GetDirection() const { return m_dir; }
    CGeneric* GetHolder() const { return m_pHolder; }
    // The holder is not counted: the holder outlives what it carries.
    void SetHolder(CGeneric* holder) { m_pHolder = holder; }
    uint16_t GetAnimFrame(int32_t channel) const;
    void SetAnimFrame(int32_t channel, uint16_t frame);
    uint8_t GetEffectSwitches() const { return m_bEffectSwitches; }
    bool IsActive() const { return (m_flags & FlagActive) != 0; }
    bool IsPlaced() const { return (m_flags & FlagPlaced) != 0; }
    bool IsReservedBySpell() const { return (m_flags & FlagReserved) != 0; }
    void SetReservedBySpell(bool on) { m_flags = on ? (m_flags | FlagReserved) : (m_flags & ~FlagReserved); }
    bool IsRemovedByConversion() const { return (m_flags & FlagRemovedByConversion) != 0; }
    void MarkRemovedByConversion() { m_flags |= FlagRemovedByConversion; }

    // Live game objects.
    static int32_t GetInstanceCount();

protected:
    // The length of an animation channel of the main mesh (0 counts as 1; 1 without a mesh).
    uint16_t GetChannelLength(int32_t channel) const;
    void ReleaseMeshes();
    // Takes the meshes and sound set of the type record (steps shared by InitFromType and Load). 0 when the main
    // mesh is missing, or when requireSoundSet is set and the sound set cannot be had.
    int32_t TakeTypeResources(bool requireSoundSet);

    // The order of the members is their place in memory, not their order in the save record (which writes them one
    // by one). A move reads the main mesh, the holder and the position, so they come last, right before the first
    // members of a map object (its grid members, CMapObject.h) or of a grid proxy: together they span fewer cache
    // lines than when spread over the object.
    int32_t m_nTypeId = -1;
    uint32_t m_dwLastStepTick = 0;
    uint32_t m_dwFlagTick = 0;
    const CParRecord* m_pTypeRecord = nullptr;
    CMeshInfo* m_pMesh2 = nullptr;
    CMeshInfo* m_pMesh3 = nullptr;
    CSoundSet* m_pSoundSet = nullptr;
    uint16_t m_awFrames[AnimationChannels] = {};
    CMeshInfo* m_pMesh = nullptr;
    CGeneric* m_pHolder = nullptr;
    CShort3 m_ptLoc;
    CByte3 m_dir;
    uint8_t m_bVariant = NoVariant;
    uint8_t m_bStateFlags = 0;
    uint8_t m_bEffectSwitches = 0xFF;
};

// Counts how deep a walk along holders has gone on this thread; a walk deeper than CGeneric::MaxHolderDepth stops.
class CHolderWalk
{
public:
    CHolderWalk();
    ~CHolderWalk();
    CHolderWalk(const CHolderWalk&) = delete;
    CHolderWalk& operator=(const CHolderWalk&) = delete;

    bool IsTooDeep() const;
};

// While one is alive, an object taking its type's meshes on this thread takes the three meshes found before for the
// same type record, each with a reference added through the mesh service, instead of looking up their names again;
// the memo holds a reference on each until it ends. A mesh service that does not add references that way
// (CMeshService::AddRef answers 0) is asked by name as without a memo. Neither the database nor the meshes its names
// find may change meanwhile (a world's load). Scopes nest.
class CTypeMeshMemo
{
public:
    CTypeMeshMemo();
    ~CTypeMeshMemo();
    CTypeMeshMemo(const CTypeMeshMemo&) = delete;
    CTypeMeshMemo& operator=(const CTypeMeshMemo&) = delete;
};
