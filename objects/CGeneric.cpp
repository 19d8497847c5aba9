#include "objects/CGeneric.h"

#include "app/state/GameFlowValues.h"
#include "core/CHashStream.h"
#include "core/CObjectArchive.h"
#include "core/GameRandom.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CExpl.h"
#include "objects/CExplosionSequence.h"
#include "objects/effects/C40411.h"
#include "objects/CMapObject.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeIdStreams.h"
#include "players/CPlayer.h"
#include "sound/services/CSoundService.h"
#include "world/CW.h"

#include <algorithm>
#include <cassert>
#include <typeinfo>
#include <vector>

namespace
{

// Objects are made and destroyed by one thread at a time (the game tick, or loading while no tick runs); the frame
// overlay reads the count from the main thread.
std::atomic<int32_t> s_instances{0};

// The animations whose frame counts a mesh records: those of channels 0 to 2.
constexpr int32_t FrameCountChannels = 3;

// Little-endian values inside a block of read bytes.
uint16_t LoadedUShort(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t LoadedUInt(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void AddInstances(int32_t n)
{
    s_instances.store(s_instances.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}
thread_local int32_t t_holderDepth = 0;

// Random tag of the variant draw.
constexpr int32_t VariantRandomTag = 867;
// The main mesh's slot of the death effect, and the trace tag of death explosions.
constexpr int32_t DeathEffectSlot = 71;
constexpr int32_t DeathExplosionTraceTag = 1362;

CShort3 AddPositions(const CShort3& a, const CShort3& b)
{
    CShort3 sum;
    sum.SetU(static_cast<uint16_t>(a.GetUX() + b.GetUX()), static_cast<uint16_t>(a.GetUY() + b.GetUY()),
             static_cast<uint16_t>(a.GetUZ() + b.GetUZ()));
    return sum;
}

void ReleaseMesh(CMeshInfo*& mesh)
{
    if (mesh != nullptr)
        MeshRelease(mesh);
    mesh = nullptr;
}

// A type's main, second and third mesh as TakeTypeResources finds them by name, each with a reference of the caller;
// false (nothing held) when the main mesh cannot be had.
bool FindTypeMeshes(const CParRecord& record, CMeshInfo* (&meshes)[3])
{
    CMeshInfo* main = MeshGet(record.GetText(CGeneric::FieldMainMesh), -1);
    if (main == nullptr)
        return false;
    // A second or third mesh that is not named or cannot be had is the one before it, with a reference of its own.
    const char* secondName = record.GetText(CGeneric::FieldSecondMesh);
    CMeshInfo* second = secondName != nullptr ? MeshGet(secondName, -1) : nullptr;
    if (second == nullptr)
    {
        secondName = record.GetText(CGeneric::FieldMainMesh);
        second = MeshGet(secondName, -1);
    }
    const char* thirdName = record.GetText(CGeneric::FieldThirdMesh);
    CMeshInfo* third = thirdName != nullptr ? MeshGet(thirdName, -1) : nullptr;
    if (third == nullptr)
        third = MeshGet(secondName, -1);
    meshes[0] = main;
    meshes[1] = second;
    meshes[2] = third;
    return true;
}

// The meshes of the types met while a CTypeMeshMemo is alive, each holding one reference of the memo's own.
struct STypeMeshMemo
{
    struct SType
    {
        const CParRecord* record;
        CMeshInfo* meshes[3];
    };
    int32_t scopes = 0;
    bool declined = false; // the mesh service answered AddRef with 0
    size_t last = 0;
    std::vector<SType> types;
    // The type id a loaded object named last and its record (the database does not change while a memo lives).
    int32_t lastTypeId = -1;
    const CParRecord* lastTypeRecord = nullptr;

    const SType* Find(const CParRecord* record)
    {
        if (last < types.size() && types[last].record == record)
            return &types[last];
        for (size_t i = 0; i < types.size(); ++i)
        {
            if (types[i].record == record)
            {
                last = i;
                return &types[i];
            }
        }
        return nullptr;
    }
};

STypeMeshMemo& MeshMemo()
{
    static thread_local STypeMeshMemo memo;
    return memo;
}

// GetParamRecord, answered from the memo for the type id asked last while one is alive.
const CParRecord* TypeRecord(int32_t typeId)
{
    STypeMeshMemo& memo = MeshMemo();
    if (memo.scopes == 0)
        return GetParamRecord(typeId);
    if (typeId != memo.lastTypeId || memo.lastTypeRecord == nullptr)
    {
        memo.lastTypeRecord = GetParamRecord(typeId);
        memo.lastTypeId = typeId;
    }
    assert(memo.lastTypeRecord == GetParamRecord(typeId));
    return memo.lastTypeRecord;
}

// FindTypeMeshes for a type the memo has not met (or without a memo), remembering its meshes while one is alive.
[[gnu::noinline]] bool TypeMeshesFound(STypeMeshMemo& memo, bool remember, const CParRecord& record,
                                       CMeshInfo* (&meshes)[3]);

// FindTypeMeshes, answered from the memo while one is alive: the three meshes, each with a reference of the caller,
// or null (nothing held) when the main mesh cannot be had. A type the memo knows answers the memo's own three
// pointers, so that the caller copies them from there; the others are found into `found`.
CMeshInfo* const* TypeMeshes(const CParRecord& record, CMeshInfo* (&found)[3])
{
    STypeMeshMemo& memo = MeshMemo();
    const bool remember = memo.scopes > 0 && !memo.declined;
    if (remember)
    {
        if (const STypeMeshMemo::SType* known = memo.Find(&record))
        {
            CMeshService& service = MeshService();
            for (CMeshInfo* mesh : known->meshes)
                service.AddRef(mesh);
#ifndef NDEBUG
            // The names find the same meshes still.
            CMeshInfo* named[3] = {};
            const bool namedFound = FindTypeMeshes(record, named);
            assert(namedFound && named[0] == known->meshes[0] && named[1] == known->meshes[1] &&
                   named[2] == known->meshes[2]);
            for (CMeshInfo*& mesh : named)
                ReleaseMesh(mesh);
            (void)namedFound;
#endif
            return known->meshes;
        }
    }
    return TypeMeshesFound(memo, remember, record, found) ? found : nullptr;
}

bool TypeMeshesFound(STypeMeshMemo& memo, bool remember, const CParRecord& record, CMeshInfo* (&meshes)[3])
{
    if (!FindTypeMeshes(record, meshes))
        return false;
    if (remember)
    {
        if (MeshService().AddRef(meshes[0]) == 0)
        {
            memo.declined = true;
            return true;
        }
        MeshService().AddRef(meshes[1]);
        MeshService().AddRef(meshes[2]);
        memo.last = memo.types.size();
        memo.types.push_back({&record, {meshes[0], meshes[1], meshes[2]}});
    }
    return true;
}

// The object archive a stream is, or null. Saved games are read through a plain object archive, which its class
// alone tells apart.
CObjectArchive* GenericReadArchive(CStream& stream)
{
    if (typeid(stream) == typeid(CObjectArchive))
        return static_cast<CObjectArchive*>(&stream);
    return dynamic_cast<CObjectArchive*>(&stream);
}

} // namespace

CHolderWalk::CHolderWalk()
{
    ++t_holderDepth;
}

CHolderWalk::~CHolderWalk()
{
    --t_holderDepth;
}

bool CHolderWalk::IsTooDeep() const
{
    return t_holderDepth > CGeneric::MaxHolderDepth;
}

CTypeMeshMemo::CTypeMeshMemo()
{
    ++MeshMemo().scopes;
}

CTypeMeshMemo::~CTypeMeshMemo()
{
    STypeMeshMemo& memo = MeshMemo();
    if (--memo.scopes > 0)
        return;
    for (STypeMeshMemo::SType& type : memo.types)
    {
        for (CMeshInfo*& mesh : type.meshes)
            ReleaseMesh(mesh);
    }
    memo.types.clear();
    memo.last = 0;
    memo.declined = false;
    memo.lastTypeId = -1;
    memo.lastTypeRecord = nullptr;
}

CGeneric::CGeneric()
{
    AddInstances(1);
}

CGeneric::~CGeneric()
{
    if (m_pSoundSet != nullptr)
        m_pSoundSet->Release();
    m_pSoundSet = nullptr;
    // Unlink gave the meshes back already, unless the object was never linked or was only cleared.
    if (m_pMesh != nullptr || m_pMesh2 != nullptr || m_pMesh3 != nullptr)
        ReleaseMeshes();
    AddInstances(-1);
}

int32_t CGeneric::GetInstanceCount()
{
    return s_instances.load(std::memory_order_relaxed);
}

uint32_t CGeneric::GetClassId() const
{
    return ClassIds::Generic;
}

uint32_t CGeneric::Unlink()
{
    ReleaseMeshes();
    CRefObject::Unlink();
    m_flags &= ~(FlagLinked | FlagActive);
    return m_flags;
}

void CGeneric::ReleaseMeshes()
{
    ReleaseMesh(m_pMesh3);
    ReleaseMesh(m_pMesh2);
    ReleaseMesh(m_pMesh);
}

int32_t CGeneric::InitFromType(int32_t typeId)
{
    SetLinked();
    m_nTypeId = typeId;
    m_ptLoc.Clear();
    m_dir.Clear();
    m_pHolder = nullptr;
    for (uint16_t& frame : m_awFrames)
        frame = 0;
    if (static_cast<uint32_t>(typeId) < NoTypeId)
    {
        m_pTypeRecord = GetParamRecord(typeId);
        if (m_pTypeRecord == nullptr || !TakeTypeResources(false))
            return 0;
    }
    m_flags |= FlagLinked | FlagActive;
    return 1;
}

int32_t CGeneric::TakeTypeResources(bool requireSoundSet)
{
    const CParRecord& record = *m_pTypeRecord;
    // The pointers are taken from where TypeMeshes answers them, not from a copy made just before: a copy written
    // a pointer at a time and read back two at once stalls the load until the stores reach the cache.
    CMeshInfo* found[3];
    CMeshInfo* const* meshes = TypeMeshes(record, found);
    if (meshes == nullptr)
        return 0;
    // A loaded object holds none yet: nothing to give back.
    if (m_pMesh != nullptr || m_pMesh2 != nullptr || m_pMesh3 != nullptr)
        ReleaseMeshes();
    m_pMesh = meshes[0];
    m_pMesh2 = meshes[1];
    m_pMesh3 = meshes[2];
    const int32_t soundType = record.GetIntOr(FieldSoundSet, -1);
    if (soundType != -1)
    {
        CSoundSet* set = SoundSetsGet(soundType);
        if (set == nullptr && requireSoundSet)
            return 0;
        if (set != nullptr)
        {
            if (m_pSoundSet != nullptr)
                m_pSoundSet->Release();
            m_pSoundSet = set;
        }
    }
    return 1;
}

void CGeneric::Setup(int32_t) {}

void CGeneric::OnCreate() {}

void CGeneric::AttachScript(CCompiledScript*) {}

int32_t CGeneric::CreatePos(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

void CGeneric::ReleaseHeld(int32_t) {}

void CGeneric::OnWorldRemoved(CW*) {}

int32_t CGeneric::UnregisterNet(int32_t mode)
{
    if (mode != 1)
        ReleaseHeld(mode);
    if (mode == 0)
        m_flags &= ~FlagActive;
    return 0;
}

int32_t CGeneric::ReRegisterNet()
{
    return 0;
}

void CGeneric::ClearFlag3()
{
    m_flags &= ~Flag3;
}

void CGeneric::PickVariant()
{
    if (m_bVariant > 3)
        m_bVariant = static_cast<uint8_t>(Rand(VariantRandomTag) & 3);
}

void CGeneric::SetEffectSwitches(uint8_t switches)
{
    m_bEffectSwitches = switches;
}

void CGeneric::GetAttachPos(int32_t, int32_t, int32_t, CShort3& out)
{
    out = m_ptLoc;
}

void CGeneric::GetCentrePos(CShort3& out)
{
    out = m_ptLoc;
}

int32_t CGeneric::GetMountPos(int32_t, int32_t, int32_t, CShort3& out)
{
    out = m_ptLoc;
    return 0;
}

int32_t CGeneric::GetImpactPos(const CShort3&, CShort3& out)
{
    out = m_ptLoc;
    return 0;
}

CGeneric* CGeneric::GetMainObject()
{
    // Most objects have no holder: no walk along holders to count.
    if (m_pHolder == nullptr)
        return nullptr;
    CHolderWalk walk;
    return !walk.IsTooDeep() ? m_pHolder->GetMainObject() : nullptr;
}

CGeneric* CGeneric::GetMainObjectOnce(int32_t pass)
{
    CHolderWalk walk;
    return m_pHolder != nullptr && !walk.IsTooDeep() ? m_pHolder->GetMainObjectOnce(pass) : nullptr;
}

CGeneric* CGeneric::GetEquipment(int32_t)
{
    return nullptr;
}

int32_t CGeneric::GetEquipmentCount()
{
    return 0;
}

void CGeneric::GetChildOffset(const CGeneric*, CShort3&) {}

CPlayer* CGeneric::GetPlayer()
{
    CHolderWalk walk;
    return m_pHolder != nullptr && !walk.IsTooDeep() ? m_pHolder->GetPlayer() : nullptr;
}

int32_t CGeneric::SetPlayer(CPlayer* player)
{
    CHolderWalk walk;
    if (m_pHolder != nullptr && !walk.IsTooDeep())
        m_pHolder->SetPlayer(player);
    return 1;
}

int32_t CGeneric::EditorStep()
{
    return 0;
}

int32_t CGeneric::Step(int32_t)
{
    if (++m_awFrames[0] == GetChannelLength(0))
        m_awFrames[0] = 0;
    return 1;
}

uint16_t CGeneric::GetChannelLength(int32_t channel) const
{
    if (m_pMesh == nullptr || m_pMesh->m_animLengths[channel] == 0)
        return 1;
    return m_pMesh->m_animLengths[channel];
}

int32_t CGeneric::Move(int32_t dx, int32_t dy, int32_t dalpha)
{
    m_ptLoc.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + dx), static_cast<uint16_t>(m_ptLoc.GetUY() + dy),
                 m_ptLoc.GetUZ());
    m_dir.x = static_cast<uint8_t>(m_dir.x + dalpha);
    return 1;
}

int32_t CGeneric::SetPosition(const CShort3& position, const CByte3& direction, int32_t)
{
    m_ptLoc = position;
    m_dir = direction;
    return 1;
}

CGeneric* CGeneric::GetWorldPosition(CShort3& position, uint8_t& alpha)
{
    CHolderWalk walk;
    if (m_pHolder == nullptr || walk.IsTooDeep())
    {
        position = m_ptLoc;
        alpha = m_dir.x;
        return nullptr;
    }
    uint8_t holderAlpha = 0;
    m_pHolder->GetWorldPosition(position, holderAlpha);
    CShort3 offset;
    m_pHolder->GetChildOffset(this, offset);
    position = AddPositions(position, offset);
    alpha = static_cast<uint8_t>(m_dir.x + holderAlpha);
    return nullptr;
}

void CGeneric::GetWorldPositionOnly(CShort3& position)
{
    uint8_t alpha = 0;
    GetWorldPosition(position, alpha);
}

void CGeneric::GetWorldAlpha(uint8_t& alpha)
{
    CShort3 position;
    GetWorldPosition(position, alpha);
}

uint16_t CGeneric::GetPlayerMask()
{
    return 0xFFFF;
}

int32_t CGeneric::IsFlyingKind()
{
    return 0;
}

int32_t CGeneric::IsLandedFlyer()
{
    return 0;
}

int32_t CGeneric::GetTypeByte()
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetInt(FieldTypeWord) & 0xFF : 0;
}

int32_t CGeneric::GetTypeGroupBits()
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetInt(FieldTypeWord) & 0x3F0000 : 0;
}

void CGeneric::GetGroundExtents(int16_t extents[4])
{
    for (int32_t i = 0; i < 4; ++i)
        extents[i] = m_pMesh != nullptr ? m_pMesh->m_groundExtents[i] : 0;
}

int32_t CGeneric::IsWithinLifetime()
{
    return 1;
}

void* CGeneric::GetParticleSet()
{
    return nullptr;
}

uint16_t CGeneric::GetHitPoints()
{
    return 0;
}

uint16_t CGeneric::GetMaxHitPoints()
{
    return 0;
}

void CGeneric::OnKilled(int32_t) {}

int32_t CGeneric::Destroy(int32_t overkill)
{
    AddRef();
    UnregisterNet(0);
    CreateDeathEffect();
    CreateRemains(overkill);
    return Release();
}

void CGeneric::CreateDeathEffect()
{
    const int32_t effectType = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldDeathEffect, -1) : -1;
    const CParRecord* effect = GetParamRecord(effectType);
    if (effectType == -1 || effect == nullptr)
        return;
    CShort3 position;
    uint8_t alpha = 0;
    GetWorldPosition(position, alpha);
    CShort3 slot;
    if (m_pMesh != nullptr && m_pMesh->GetSlotPos(DeathEffectSlot, alpha, slot) && slot.x != CMeshInfo::UnusedSlot)
        position.SetU(static_cast<uint16_t>(position.GetUX() + slot.GetUX()),
                      static_cast<uint16_t>(position.GetUY() + slot.GetUY()), position.GetUZ());
    const CByte3 direction(alpha, 0, 0);
    if (IsA(static_cast<uint32_t>(effect->GetInt(FieldClassId)), ClassIds::Expl))
    {
        CExpl* explosion = new CExpl(DeathExplosionTraceTag, m_ptLoc);
        if (explosion == nullptr)
            return;
        if (explosion->InitFromType(effectType))
        {
            explosion->SetPlayerMask(GetPlayerMask());
            explosion->SetPosition(position, direction, 1);
            explosion->MarkCellForPassive();
        }
        explosion->Release();
        return;
    }
    CExplosionSequence* sequence = new CExplosionSequence();
    if (sequence == nullptr)
        return;
    CPlayer* owner = GetPlayer();
    sequence->Start(effectType, owner != nullptr ? owner->GetWorld() : nullptr, position, direction, GetPlayerMask());
    sequence->Release();
}

CGeneric* CGeneric::CreateRemains(int32_t overkill)
{
    const int32_t remainsType = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldRemains, -1) : -1;
    if (remainsType == -1)
        return nullptr;
    CShort3 position;
    uint8_t alpha = 0;
    GetWorldPosition(position, alpha);
    CGeneric* remains = CreateGameObject(remainsType, GetPlayer(), 1, 0);
    if (remains == nullptr)
        return nullptr;
    auto* mapObject = dynamic_cast<CMapObject*>(remains);
    if (mapObject != nullptr)
        mapObject->SetPlayerMask(GetPlayerMask());
    const uint32_t remainsClass = remains->GetClassId();
    if (IsA(remainsClass, ClassIds::Passive))
    {
        remains->CreatePos(position.GetCellX(), position.GetCellY(), position.GetLevel(), m_dir.x, 0, 1);
        if (overkill > 0 && mapObject != nullptr)
        {
            const int32_t damage[5] = {overkill, 0, 0, 0, 0};
            mapObject->Hit(position, 0, damage, 0);
        }
    }
    else if (IsA(remainsClass, ClassIds::C40411))
    {
        static_cast<C40411*>(remains)->Setup(position, CByte3(alpha, 0, 0), 0);
    }
    else
    {
        remains->SetPosition(position, CByte3(alpha, 0, 0), 1);
    }
    // The world holds what it placed; remains that found no place go with the creation reference.
    const bool placed = remains->IsPlaced();
    remains->Release();
    return placed ? remains : nullptr;
}

uint16_t CGeneric::GetX()
{
    return m_ptLoc.GetUX();
}

uint16_t CGeneric::GetY()
{
    return m_ptLoc.GetUY();
}

int32_t CGeneric::GetColourValue()
{
    return 0;
}

int32_t CGeneric::GetCellX()
{
    return m_ptLoc.GetCellX();
}

int32_t CGeneric::GetCellY()
{
    return m_ptLoc.GetCellY();
}

int32_t CGeneric::GetLevel()
{
    return m_ptLoc.GetLevel();
}

int32_t CGeneric::GetAlpha()
{
    return m_dir.x;
}

bool CGeneric::CanDieUnplaced()
{
    return false;
}

void CGeneric::SetStateFlagsAndTick(uint8_t bits)
{
    m_dwFlagTick = g_nGameTick;
    SetStateFlags(bits);
}

uint8_t CGeneric::TakeStateFlags()
{
    uint8_t flags = m_bStateFlags;
    if ((flags & MomentaryFlagMask) != 0 && g_nGameTick > m_dwFlagTick + MomentaryFlagTicks)
        flags = static_cast<uint8_t>(flags & ~MomentaryFlagMask);
    ClearStateFlags(MomentaryFlagMask);
    return flags;
}

int32_t CGeneric::KillWithEffect(int32_t overkill)
{
    m_flags &= ~FlagActive;
    OnKilled(1);
    return Destroy(overkill);
}

uint16_t CGeneric::GetAnimFrame(int32_t channel) const
{
    return channel >= 0 && channel < AnimationChannels ? m_awFrames[channel] : 0;
}

void CGeneric::SetAnimFrame(int32_t channel, uint16_t frame)
{
    if (channel >= 0 && channel < AnimationChannels)
        m_awFrames[channel] = frame;
}

int CGeneric::Save(CStream& stream)
{
    // The state hash leaves out what only this machine's interface holds: the selected bit, and the count of
    // references, which the selection, the groups and the pointed-at objects of the local controller add to. Every
    // reference that the game itself keeps is hashed where its holder writes it.
    auto* objectArchive = dynamic_cast<CObjectArchive*>(&stream);
    if (IsWritingStateHash())
        stream.WriteUInt(m_flags & ~Flag3).WriteInt(0);
    else if (objectArchive != nullptr && objectArchive->IsSavedGame())
        stream.WriteUInt(m_flags).WriteInt(m_refCount - GetReenteredReferences());
    else
        CRefObject::Save(stream);
    WriteTypeIdAsName(stream, m_nTypeId);
    // The momentary state flags are taken by the sound of the machine whose camera hears the object, so they differ
    // between machines by design: the state hash writes them as 0.
    const uint8_t stateFlags =
        IsWritingStateHash() ? static_cast<uint8_t>(m_bStateFlags & ~MomentaryFlagMask) : m_bStateFlags;
    stream.WriteByte(m_bVariant).WriteByte(stateFlags).WriteUInt(m_dwFlagTick);
    if (!m_ptLoc.Save(stream) || !m_dir.Save(stream))
        stream.SetState(CStream::StateNotAllowed);
    if (objectArchive != nullptr)
        objectArchive->WriteObjectRef(m_pHolder);
    else
        stream.WriteUInt(0);
    for (uint16_t frame : m_awFrames)
        stream.WriteUShort(frame);
    stream.WriteByte(m_bEffectSwitches);
    return StreamResult(stream);
}

int CGeneric::Load(CStream& stream)
{
    if (!CRefObject::Load(stream))
        return 0;
    // Objects of a level file start with the single reference of their loader.
    if (CW::IsReadingLevelObjects())
        m_refCount = 1;
    ReadTypeIdByName(stream, m_nTypeId);
    m_pTypeRecord = TypeRecord(m_nTypeId);
    if (m_pTypeRecord == nullptr || !TakeTypeResources(true))
        return 0;
    // The fixed fields come in two blocks, each read at once: a read that fails leaves the rest of its block 0, as
    // reading the fields one by one would. The first block is decoded where it lies in the stream's buffer when it
    // lies there whole: a copy made just before would be read back across the copy's two stores, which stalls.
    uint8_t copy[15];
    const uint8_t* place = stream.PeekBuffered(sizeof copy);
    if (place != nullptr)
        stream.SkipBuffered(sizeof copy);
    else
    {
        stream.read(copy, sizeof copy);
        place = copy;
    }
    m_bVariant = place[0];
    m_bStateFlags = place[1];
    m_dwFlagTick = LoadedUInt(place + 2);
    m_ptLoc.x = static_cast<int16_t>(LoadedUShort(place + 6));
    m_ptLoc.y = static_cast<int16_t>(LoadedUShort(place + 8));
    m_ptLoc.z = static_cast<int16_t>(LoadedUShort(place + 10));
    m_dir.x = place[12];
    m_dir.y = place[13];
    m_dir.z = place[14];
    if (!stream.IsGood())
        stream.SetState(CStream::StateNotAllowed);
    m_pHolder = nullptr;
    if (auto* archive = GenericReadArchive(stream))
        archive->ReadTypedObjectRef(m_pHolder);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    uint8_t frames[2 * AnimationChannels + 1];
    stream.read(frames, sizeof frames);
    for (int32_t channel = 0; channel < AnimationChannels; ++channel)
    {
        m_awFrames[channel] = LoadedUShort(frames + 2 * channel);
        // Animations may have become shorter since the save. A channel may run through the frames of its
        // animation rather than the channel's length (a construction site loops its scaffolding so): the longer of
        // the two bounds the frame, so that a saved frame loads as it was.
        uint16_t length = GetChannelLength(channel);
        if (m_pMesh != nullptr && channel < FrameCountChannels)
            length = std::max(length, m_pMesh->m_frameCounts[channel]);
        if (m_awFrames[channel] >= length)
            m_awFrames[channel] = static_cast<uint16_t>(length - 1);
    }
    m_bEffectSwitches = frames[2 * AnimationChannels];
    return StreamResult(stream);
}
