#include "objects/C80000000.h"

#include "app/state/CGame.h"
#include "core/CObjectArchive.h"
#include "objects/CMapObject.h"
#include "objects/ClassIds.h"
#include "world/CW.h"
#include "world/ObjectGrid.h"

#include <cassert>

uint32_t C80000000::GetClassId() const
{
    return ClassIds::C80000000;
}

int32_t C80000000::SetHolderObject(CGeneric* object)
{
    InitFromType(static_cast<int32_t>(NoTypeId));
    SetHolder(object);
    return 1;
}

CW* C80000000::StandAt(int32_t cellX, int32_t cellY, int32_t level, CW* world)
{
    // CGeneric::SetPosition's stores, made here: a proxy has no position of its own to keep in step.
    m_ptLoc.SetU(CellCentre(cellX), CellCentre(cellY), static_cast<uint16_t>(static_cast<uint32_t>(level) << 13));
    m_dir = CByte3();
    m_pGridWorld = world;
    return m_pGridWorld;
}

int32_t C80000000::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t, int32_t, int32_t)
{
    CW* world = StandAt(cellX, cellY, level, CGame::GetCurrentWorld());
    return world != nullptr ? world->AddObjectToGrid(this) : 0;
}

bool C80000000::TakeFromGrid()
{
    if (m_pGridWorld == nullptr && CGame::GetCurrentWorld() == nullptr)
        return false;
    const int32_t index = BlockIndex(objectgrid::BucketOf(m_ptLoc.GetUX()), objectgrid::BucketOf(m_ptLoc.GetUY()));
    if (!objectgrid::TakeFromLiveBucket(this, index))
        return false;
    m_pGridWorld = nullptr;
    return true;
}

void C80000000::PlaceTaken(int32_t cellX, int32_t cellY, int32_t level, CW* world)
{
    assert(world == CGame::GetCurrentWorld());
    if (StandAt(cellX, cellY, level, world) != nullptr)
        objectgrid::PutInBucket(this, cellX >> 2, cellY >> 2);
    else
        Release();
}

uint32_t C80000000::Unlink()
{
    if (IsLinked())
    {
        // The grid's reference may be the last one.
        AddRef();
        LeaveGrid();
        ClearLinked();
        const uint32_t flags = m_flags;
        Release();
        return flags;
    }
    return m_flags;
}

void C80000000::DropUnheld()
{
    assert(GetRefCount() == 1);
    SetHolder(nullptr);
    m_flags &= ~FlagLinked;
    Release();
}

void C80000000::LeaveGrid()
{
    // A proxy read from a save entered the grid through its world's load.
    if (CW* world = m_pGridWorld != nullptr ? m_pGridWorld : CGame::GetCurrentWorld(); world != nullptr)
        world->RemoveObjectFromGrid(this);
    m_pGridWorld = nullptr;
}

int C80000000::Save(CStream& stream)
{
    CRefObject::Save(stream);
    if (!m_ptLoc.Save(stream))
        stream.SetState(CStream::StateNotAllowed);
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(GetHolder());
    else
        stream.WriteUInt(0);
    return StreamResult(stream);
}

int C80000000::Load(CStream& stream)
{
    if (!CRefObject::Load(stream))
        return 0;
    m_nTypeId = static_cast<int32_t>(NoTypeId);
    if (!m_ptLoc.Load(stream))
        stream.SetState(CStream::StateNotAllowed);
    CGeneric* holder = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedObjectRef(holder);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    SetHolder(holder);
    return StreamResult(stream);
}
