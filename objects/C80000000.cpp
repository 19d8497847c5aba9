/*
 * Puts a grid proxy into the object grid, takes it out again, and saves and loads it. Placing
 * remembers the world whose grid the proxy joins, and leaving goes back to that same world, so it
 * works even after the current world has changed. The holder is set separately and travels through
 * a save as an object reference.
 */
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

int32_t C80000000::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t, int32_t, int32_t)
{
    // The last three arguments are ignored. With no current world the position is still stored,
    // but the answer is 0.
    CW* world = StandAt(cellX, cellY, level, CGame::GetCurrentWorld());
    return world != nullptr ? world->AddObjectToGrid(this) : 0;
}

uint32_t C80000000::Unlink()
{
    if (IsLinked())
    {
        // The grid's reference may be the last one.
        AddRef();
        LeaveGrid();
        ClearLinked();
        // Read before the release, which may delete the proxy.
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
        // Save writes a 0 in place of the reference when there is no archive; it is consumed here
        // to keep later reads in step, and the holder stays null.
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    SetHolder(holder);
    return StreamResult(stream);
}
