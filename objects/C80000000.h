#pragma once

#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/PooledClass.h"
#include "world/ObjectGrid.h"

class CW;

// The grid proxy: stands for a large map object (its holder) in a neighbouring bucket of the object grid, so that a
// walk of that bucket reaches the holder (GetMainObject answers the holder's). Its class id carries none of
// CGeneric's bits, so it is not taken for a game object by the class test.
class C80000000 : public CGeneric
{
public:
    // Large objects make and drop proxies at every bucket they cross.
    TARNHELVE_POOLED_CLASS(C80000000)

    uint32_t GetClassId() const override;
    // Its own record: the reference part, the position and the holder as an object reference.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // Leaves the object grid while linked.
    uint32_t Unlink() override;
    // Leaves the object grid but stays linked, so that its holder can place it again with CreatePos instead of making
    // a new proxy. The caller holds a reference.
    void LeaveGrid();
    // A world that goes tells its proxies, so that none calls back into it later.
    void ForgetGridWorld(const CW* world)
    {
        if (m_pGridWorld == world)
            m_pGridWorld = nullptr;
    }
    // Stands at the centre of the cell at the level with heading 0 and enters the current world's object grid.
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    // LeaveGrid when the proxy's bucket is known to hold only linked objects, the grid's reference staying with the
    // caller, who hands it back through PlaceTaken or releases it; `world` is the current world. Answers false,
    // having done nothing, otherwise.
    bool TakeFromGrid(CW* world);
    // CreatePos with the reference TakeFromGrid kept, `world` being the current world (the reference is released
    // when there is none).
    void PlaceTaken(int32_t cellX, int32_t cellY, int32_t level, CW* world);
    // PlaceTaken into a bucket of the object grid that objectgrid::CanPutLinkedInPlace, by its index (that of the
    // cell's), `world` being the current world and not null.
    void PlaceTakenInPlace(int32_t cellX, int32_t cellY, int32_t level, CW* world, int32_t index);
    // Asks the processor to bring the proxy's flag word and its position and grid world (what its holder's move
    // reads) closer. A hint only; it changes nothing.
    [[gnu::always_inline]] void Prefetch() const
    {
        __builtin_prefetch(&m_flags);
        __builtin_prefetch(&m_pGridWorld);
    }
    // Takes the map object as its holder, without a type. Answers 1.
    int32_t SetHolderObject(CGeneric* object);
    // Leaves its holder, stops counting as linked and goes with the caller's reference, the only one left. No bucket
    // holds it, so no walk can come upon it dead: the unlink count stays.
    void DropUnheld();

private:
    // Stands at the centre of the cell at the level with heading 0 in `world` (the current world), which it answers.
    CW* StandAt(int32_t cellX, int32_t cellY, int32_t level, CW* world);

    CW* m_pGridWorld = nullptr;
};

// The steps of a holder's proxy update, inline: they run for every proxy of every large object's move.

inline CW* C80000000::StandAt(int32_t cellX, int32_t cellY, int32_t level, CW* world)
{
    // CGeneric::SetPosition's stores, made here: a proxy has no position of its own to keep in step.
    m_ptLoc.SetU(CellCentre(cellX), CellCentre(cellY), static_cast<uint16_t>(static_cast<uint32_t>(level) << 13));
    m_dir = CByte3();
    m_pGridWorld = world;
    return m_pGridWorld;
}

inline bool C80000000::TakeFromGrid(CW* world)
{
    if (m_pGridWorld == nullptr && world == nullptr)
        return false;
    const int32_t index = BlockIndex(objectgrid::BucketOf(m_ptLoc.GetUX()), objectgrid::BucketOf(m_ptLoc.GetUY()));
    if (!objectgrid::TakeFromLiveBucket(this, index))
        return false;
    m_pGridWorld = nullptr;
    return true;
}

inline void C80000000::PlaceTakenInPlace(int32_t cellX, int32_t cellY, int32_t level, CW* world, int32_t index)
{
    assert(world != nullptr && index == BlockIndex(cellX >> 2, cellY >> 2));
    StandAt(cellX, cellY, level, world);
    objectgrid::PutLinkedInPlace(this, index);
}

inline void C80000000::PlaceTaken(int32_t cellX, int32_t cellY, int32_t level, CW* world)
{
    // Taken from a live bucket, the proxy is linked.
    if (StandAt(cellX, cellY, level, world) != nullptr)
        objectgrid::PutLinkedInBucket(this, BlockIndex(cellX >> 2, cellY >> 2));
    else
        Release();
}
