#include "objects/CMapObject.h"

#include "app/state/CGame.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "world/CW.h"

uint16_t CellCentre(int32_t cell)
{
    // Map positions are 16-bit: cells wrap as the positions do.
    return static_cast<uint16_t>(static_cast<uint32_t>(cell) * 256u + 128u);
}

CMapObject::CMapObject() = default;

CMapObject::~CMapObject() = default;

uint32_t CMapObject::GetClassId() const
{
    return ClassIds::MapObject;
}

int32_t CMapObject::InitFromType(int32_t typeId)
{
    if (!CGeneric::InitFromType(typeId))
        return 0;
    const bool mapRecord = m_pTypeRecord != nullptr &&
                           IsA(static_cast<uint32_t>(m_pTypeRecord->GetInt(FieldClassId)), ClassIds::MapObject);
    m_wMaxHitPoints = mapRecord ? static_cast<uint16_t>(m_pTypeRecord->GetInt(FieldMaxHitPoints)) : 0;
    m_wHitPoints = m_wMaxHitPoints;
    m_nSingleCell = 1;
    m_wPlayerMask = 0xFFFF;
    m_nLastSmokeTick = 0;
    m_wMovementKind = mapRecord ? static_cast<uint16_t>(m_pTypeRecord->GetInt(FieldMovementKind)) : 0;
    m_nMapSign = -1;
    return 1;
}

int32_t CMapObject::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t, int32_t registerFlag)
{
    CShort3 position;
    position.SetU(CellCentre(cellX), CellCentre(cellY), static_cast<uint16_t>(static_cast<uint32_t>(level) << 13));
    const int32_t result = SetPosition(position, CByte3(static_cast<uint8_t>(alpha), 0, 0), PositionEnter);
    if (registerFlag != 0)
        PickVariant();
    return result;
}

int32_t CMapObject::SetPosition(const CShort3& position, const CByte3& direction, int32_t flags)
{
    const bool leaving = IsPlaced() && (flags & PositionLeave) != 0;
    const bool entering = (flags & PositionEnter) != 0;
    if (leaving && entering && m_pGridWorld == CGame::GetCurrentWorld())
        return CGeneric::SetPosition(position, direction, flags);
    // While leaving the object holds itself: the grid's reference may be the last.
    if (leaving)
    {
        AddRef();
        if (m_pGridWorld != nullptr)
            m_pGridWorld->RemoveObjectFromGrid(this);
        m_pGridWorld = nullptr;
        m_flags &= ~FlagPlaced;
    }
    CGeneric::SetPosition(position, direction, flags);
    if (entering && CGame::GetCurrentWorld() != nullptr)
    {
        m_pGridWorld = CGame::GetCurrentWorld();
        m_pGridWorld->AddObjectToGrid(this);
        m_flags |= FlagPlaced;
    }
    if (leaving)
        Release();
    return 1;
}

void CMapObject::ForgetGridWorld(const CW* world)
{
    if (m_pGridWorld == world)
    {
        m_pGridWorld = nullptr;
        m_flags &= ~FlagPlaced;
    }
}

int32_t CMapObject::UnregisterNet(int32_t mode)
{
    AddRef();
    if (IsPlaced())
        SetPosition(m_ptLoc, m_dir, PositionLeave);
    CGeneric::UnregisterNet(mode);
    return Release();
}

CGeneric* CMapObject::GetMainObject()
{
    return IsLinked() ? this : nullptr;
}

uint16_t CMapObject::GetPlayerMask()
{
    return m_wPlayerMask;
}

uint16_t CMapObject::GetHitPoints()
{
    return m_wHitPoints;
}

uint16_t CMapObject::GetMaxHitPoints()
{
    return m_wMaxHitPoints;
}

int32_t CMapObject::SetHolderObject(CGeneric*)
{
    return 0;
}

int32_t CMapObject::UsesSpecialMapSymbol()
{
    return 0;
}

int32_t CMapObject::GetTypeBits8to11()
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetInt(FieldTypeBits) & 0xF00 : 0;
}

bool CMapObject::IsNetObject()
{
    return true;
}

bool CMapObject::IsFindable()
{
    return true;
}

CMapObject* CMapObject::Hit(const CShort3&, int32_t, const int32_t[DamageKinds], int32_t)
{
    return nullptr;
}

int32_t CMapObject::GetDamageFactor()
{
    return 1;
}

void CMapObject::GridStep(int32_t) {}

int32_t CMapObject::IsSeenBy(uint16_t playerMask)
{
    return playerMask & m_wPlayerMask;
}

void CMapObject::SetPlayerMask(uint16_t mask)
{
    m_wPlayerMask = mask;
}

bool CMapObject::CountsAsUnowned()
{
    return false;
}

int32_t CMapObject::GetTopHeight()
{
    return m_ptLoc.GetUZ() + 2 * (m_pMesh != nullptr ? m_pMesh->m_height : 0);
}

void CMapObject::SetHitPoints(uint16_t hitPoints)
{
    m_wHitPoints = hitPoints;
}

void CMapObject::SetMaxHitPoints(uint16_t value)
{
    m_wMaxHitPoints = value;
    if (m_wHitPoints > GetMaxHitPoints())
        m_wHitPoints = GetMaxHitPoints();
}

uint16_t CMapObject::GetArmour(int32_t kind)
{
    if (m_pTypeRecord == nullptr || kind < 0 || kind >= DamageKinds)
        return 0;
    return static_cast<uint16_t>(m_pTypeRecord->GetInt(FieldArmour + kind));
}

void CMapObject::GetPositionAndAlpha(CShort3& position, uint8_t& alpha)
{
    position = m_ptLoc;
    alpha = m_dir.x;
}

bool CMapObject::IsObstacle(int32_t)
{
    return false;
}

int32_t CMapObject::GetPositionForCell(CShort3& position, int32_t, int32_t)
{
    position = m_ptLoc;
    return 1;
}

void CMapObject::SetExtraByte(uint8_t value)
{
    m_bExtra = value;
}

void CMapObject::OnDamaged() {}

bool CMapObject::IsExcludedFromLookups()
{
    return false;
}

void CMapObject::MarkCellForPassive() {}
