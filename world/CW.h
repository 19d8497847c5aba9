#pragma once

#include "core/ArrayTypes.h"
#include "core/CHashMap.h"
#include "core/CRefObject.h"

#include <cstdint>

class CGeneric;

// A world: one level's map in the shared 256 x 256 cell space (up to four at once). This is its least form: its
// slot, rectangle and tick count, the table of object-type replacements that levels apply to the objects they
// place, and the object grid as one list of the placed map objects, each held by one reference.
class CW : public CRefObject
{
public:
    CW();
    ~CW() override;

    uint32_t GetClassId() const override;
    uint32_t Unlink() override;

    int32_t GetSlot() const { return m_slot; }
    void SetSlot(int32_t slot) { m_slot = slot; }
    uint32_t GetTickCount() const { return m_tickCount; }
    // One world tick.
    void Step(uint32_t worldStepFlags);

    // 1 and the replacement (-1: drop the object) when the level replaces objects of this type.
    int32_t GetTypeReplacement(int32_t typeId, int32_t& replacement) const;
    void SetTypeReplacement(int32_t typeId, int32_t replacement);

    // The object grid: entering holds one reference, leaving drops it. The bucket is taken from the position (-1).
    void AddObjectToGrid(CGeneric* object, int32_t bucketX = -1, int32_t bucketY = -1);
    void RemoveObjectFromGrid(CGeneric* object, int32_t bucketX = -1, int32_t bucketY = -1);
    int32_t GetGridObjectCount() const { return m_grid.GetSize(); }
    CGeneric* GetGridObject(int32_t i) const { return m_grid[i]; }

    // Set by the level reader while it reads the objects of a level file: loaded objects then start with the
    // single reference of their loader.
    static bool IsReadingLevelObjects();
    static void SetReadingLevelObjects(bool reading);

private:
    int32_t m_slot = -1;
    uint32_t m_tickCount = 0;
    CIntMap<int32_t> m_replacements;
    CPtrArray<CGeneric> m_grid;
};
