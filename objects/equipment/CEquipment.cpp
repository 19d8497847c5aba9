#include "objects/equipment/CEquipment.h"

#include "app/state/GameFlowValues.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/Format.h"
#include "core/MathTables.h"
#include "core/Translation.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CParticleSet.h"
#include "objects/AnchorPlacement.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/effects/C40411.h"
#include "objects/units/UnitStreams.h"
#include "players/CPlayer.h"
#include "world/CW.h"

#include <cstdlib>

CEquipment::CEquipment() = default;

CEquipment::~CEquipment()
{
    delete m_pParticles;
    delete m_pParticles2;
    if (m_pItemMesh2 != nullptr)
        MeshRelease(m_pItemMesh2);
}

uint32_t CEquipment::GetClassId() const
{
    return ClassIds::Equipment;
}

int32_t CEquipment::Value(int32_t field, int32_t fallback) const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

void CEquipment::Setup(int32_t)
{
    BindOwner();
}

int32_t CEquipment::InitFromType(int32_t typeId)
{
    if (CGeneric::InitFromType(typeId) == 0)
        return 0;
    delete m_pParticles;
    m_pParticles = ParticlesSetup(this, GetMainMesh());
    TakeSecondMesh();
    delete m_pParticles2;
    m_pParticles2 = ParticlesSetup(this, m_pItemMesh2);
    m_bTurnSpeed = static_cast<uint8_t>(Value(FieldWindTurnSpeed, 0));
    return 1;
}

void CEquipment::TakeSecondMesh()
{
    if (m_pItemMesh2 != nullptr)
        MeshRelease(m_pItemMesh2);
    m_pItemMesh2 = nullptr;
    const char* name = m_pTypeRecord != nullptr ? m_pTypeRecord->GetText(FieldItemSecondMesh) : nullptr;
    if (name != nullptr && name[0] != '\0')
        m_pItemMesh2 = MeshGet(name, -1);
}

int CEquipment::Save(CStream& stream)
{
    if (CGeneric::Save(stream) == 0)
        return 0;
    units::WriteRef(stream, m_pOwner);
    // A save for a player who joins a running game leaves the particle states out: the joining side starts them
    // afresh from the meshes.
    const bool keepParticles = g_bSaveSkipsEndlessEffects == 0;
    for (CParticleSet* particles : {m_pParticles, m_pParticles2})
    {
        if (!WriteOwnedParticles(stream, keepParticles ? particles : nullptr))
            return 0;
    }
    stream.WriteUShort(m_wAnchorKey);
    m_ptAnchorOfs.Save(stream);
    stream.WriteInt(m_nWindX).WriteInt(m_nWindY).WriteByte(m_bWindYaw).WriteByte(m_bTurnSpeed);
    return stream.IsGood() ? 1 : 0;
}

int CEquipment::Load(CStream& stream)
{
    delete m_pParticles;
    m_pParticles = nullptr;
    delete m_pParticles2;
    m_pParticles2 = nullptr;
    if (CGeneric::Load(stream) == 0)
        return 0;
    units::ReadRef(stream, m_pOwner);
    if (m_pOwner == nullptr)
        BindOwner();
    TakeSecondMesh();
    CMeshInfo* meshes[2] = {GetMainMesh(), m_pItemMesh2};
    CParticleSet** sets[2] = {&m_pParticles, &m_pParticles2};
    for (int32_t i = 0; i < 2; ++i)
    {
        if (!ReadOwnedParticles(this, meshes[i], stream, *sets[i]))
            return 0;
    }
    stream.ReadUShort(m_wAnchorKey);
    m_ptAnchorOfs.Load(stream);
    stream.ReadInt(m_nWindX).ReadInt(m_nWindY).ReadByte(m_bWindYaw).ReadByte(m_bTurnSpeed);
    if (!stream.IsGood())
        return 0;
    // Particles of a second mesh that is gone go with it; absent ones start afresh from emitter meshes.
    if (m_pItemMesh2 == nullptr)
    {
        delete m_pParticles2;
        m_pParticles2 = nullptr;
    }
    if (m_pParticles == nullptr)
        m_pParticles = ParticlesSetup(this, GetMainMesh());
    if (m_pParticles2 == nullptr)
        m_pParticles2 = ParticlesSetup(this, m_pItemMesh2);
    return 1;
}

int32_t CEquipment::Step(int32_t unused)
{
    CGeneric::Step(unused);
    if (g_bFullTick != 0)
    {
        if (m_pParticles != nullptr)
            m_pParticles->Step();
        if (m_pParticles2 != nullptr)
            m_pParticles2->Step();
    }
    if (m_bTurnSpeed != 0)
        TurnWithWind();
    return 1;
}

void CEquipment::TurnWithWind()
{
    CPlayer* player = GetOwnerPlayer();
    CW* world = player != nullptr ? player->GetWorld() : nullptr;
    if (world == nullptr)
        return;
    // The integer copies of the wind are its components truncated towards zero.
    const int32_t wx = world->m_vWind.ix;
    const int32_t wy = world->m_vWind.iy;
    if (wx != m_nWindX || wy != m_nWindY)
    {
        int32_t yaw = wx == 0 && wy == 0 ? 0 : DirectionAngle(wx, wy);
        if (m_pOwner != nullptr)
            yaw -= m_pOwner->GetDirection().x;
        const int32_t attach = GetAttachPoint();
        if (attach >= 0 && m_pMesh != nullptr && attach + 16 < CMeshInfo::SlotCount)
            yaw -= m_pMesh->m_slots[attach + 16].direction;
        m_bWindYaw = static_cast<uint8_t>(yaw);
        if (m_nWindX == WindUnseen)
            m_dir.x = m_bWindYaw;
        m_nWindX = wx;
        m_nWindY = wy;
    }
    const int32_t difference = static_cast<int8_t>(static_cast<uint8_t>(m_bWindYaw - m_dir.x));
    const int32_t step =
        std::abs(difference) <= m_bTurnSpeed ? difference : (difference < 0 ? -m_bTurnSpeed : m_bTurnSpeed);
    m_dir.x = static_cast<uint8_t>(m_dir.x + step);
}

int32_t CEquipment::GetAttachPoint() const
{
    return GetSlot();
}

void CEquipment::GetWorldPlacement(CShort3& position, CByte3& direction)
{
    PlaceAtCarrierAnchor(*this, GetAttachPoint(), m_wAnchorKey, m_ptAnchorOfs, position, direction);
}

CPlayer* CEquipment::GetOwnerPlayer() const
{
    return m_pOwner != nullptr ? m_pOwner->GetPlayer() : nullptr;
}

uint16_t CEquipment::GetSeenMask() const
{
    if (m_pOwner == nullptr)
        return 0;
    if (IsA(m_pOwner->GetClassId(), ClassIds::Active))
        return static_cast<CActive*>(m_pOwner)->GetSeenMask();
    return m_pOwner->GetPlayerMask();
}

int32_t CEquipment::GetLookIndex() const
{
    if (m_pOwner == nullptr || !IsA(m_pOwner->GetClassId(), ClassIds::Active))
        return 0;
    return static_cast<CActive*>(m_pOwner)->GetLookIndex();
}

int32_t CEquipment::GetSightRange() const
{
    if (m_pOwner == nullptr || !IsA(m_pOwner->GetClassId(), ClassIds::Active))
        return 0;
    return static_cast<CActive*>(m_pOwner)->GetSightRange();
}

CGeneric* CEquipment::CreateRemains(int32_t)
{
    const int32_t remainsType = Value(FieldItemRemains, -1);
    if (remainsType == -1)
        return nullptr;
    CShort3 position;
    uint8_t yaw = 0;
    GetWorldPosition(position, yaw);
    CGeneric* remains = CreateGameObject(remainsType, GetOwnerPlayer(), 1, 0);
    if (remains == nullptr)
        return nullptr;
    if (CMapObject* mapObject = remains->AsMapObject())
        mapObject->SetPlayerMask(GetSeenMask());
    const uint32_t classId = remains->GetClassId();
    if (IsA(classId, ClassIds::Passive))
        remains->CreatePos(position.GetCellX(), position.GetCellY(), position.GetLevel(), yaw, 0, 1);
    else if (IsA(classId, ClassIds::C40411))
        static_cast<C40411*>(remains)->Setup(position, CByte3(yaw, 0, 0), 0);
    else
        remains->SetPosition(position, CByte3(yaw, 0, 0), 1);
    remains->Release();
    return nullptr;
}

void CEquipment::BindOwner()
{
    m_pOwner = m_pHolder;
    int32_t depth = 0;
    for (CGeneric* holder = m_pHolder; holder != nullptr && depth < MaxHolderDepth;
         holder = holder->GetHolder(), ++depth)
    {
        if (IsA(holder->GetClassId(), ClassIds::Active))
        {
            m_pOwner = holder;
            return;
        }
    }
}

void CEquipment::OnAttach(CActive*, int32_t) {}

void CEquipment::OnDetach(CActive*) {}

void CEquipment::Place() {}

void CEquipment::AttachTo(CActive* holder)
{
    m_bItemFlags = static_cast<uint8_t>(m_bItemFlags | Attached);
    SetHolder(holder);
    m_pOwner = holder;
    Setup(0);
}

int32_t CEquipment::GetSlot() const
{
    return Value(FieldSlot, -1);
}

int32_t CEquipment::GetGroupMask() const
{
    return Value(FieldGroupMask, 0);
}

int32_t CEquipment::GetTier() const
{
    return Value(FieldTier, 0);
}

int32_t CEquipment::GetGroundType() const
{
    return Value(FieldGroundType, -1);
}

uint32_t CLookRoundEquipment::GetClassId() const
{
    return ClassIds::LookRoundEquipment;
}

void CEquipment::GetDropText(CWStr& label, CWStr& labelCopy, int32_t& dropIndex, int32_t& dropValue) const
{
    dropIndex = Value(FieldDropText, 0);
    dropValue = Value(FieldDropValue, 0);
    const CStr key = StrFormat("translateDrop%d", dropIndex);
    label = CWStr();
    TranslateHook(label, key.c_str());
    labelCopy = label;
}
