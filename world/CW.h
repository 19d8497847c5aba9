#pragma once

#include "core/ArrayTypes.h"
#include "core/CGuid.h"
#include "core/CHashMap.h"
#include "core/CInt4.h"
#include "core/CLinkObject.h"
#include "core/CStr.h"

#include <cstdint>

class CAIW;
class CGamePlayer;
class CGeneric;
class CLevelInfo;
class CWorldSnapshot;

// The world: a rectangle of the shared 256 x 256 cell grid with its objects, stepped once per game tick. This is
// its least form for the game flow: the rectangle, the tick count, the level name, the land GUID, the mission script
// host and the flag word; the operations the game flow calls record themselves and do nothing more (no scene area
// is ever found). For the objects it holds the table of type replacements that levels apply to the objects they
// place, and the object grid as one list of the placed objects, each held by one reference.
class CW : public CLinkObject
{
public:
    static constexpr int32_t GridSize = 256;
    static constexpr int32_t SizeStep = 16;

    // A world for a level description (or none) and its mission script instance (or none).
    explicit CW(CLevelInfo* levelInfo = nullptr, void* scriptInstance = nullptr);
    ~CW() override;

    uint32_t GetClassId() const override;

    // An empty map of width x height cells at (left, top): 0 when a size is not a multiple of 16 or the map leaves
    // the grid.
    int32_t CreateEmpty(int32_t width, int32_t height, int32_t left, int32_t top);
    // One world tick: the tick count rises by 1.
    virtual void Step(uint32_t worldStepFlags);
    // The level editor's reduced step.
    void EditorStep();
    int32_t RecomputeCellData(uint32_t flags, int32_t unused, uint32_t moreFlags);
    void RefreshViewFlags();
    void ShutdownWorldScript(int32_t flag);
    void Shutdown();
    void OnWorldRemoved(CW* world);
    void PlayerAdded(CGamePlayer* player);
    // A scene file's area holding (x1, y1)-(x2, y2): its rectangle and name; 0 when there is none.
    virtual int32_t FindSceneArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CInt4& rect, CStr& name);
    void SnapshotSceneArea(const CInt4& rect);
    void SetSceneRectangle(const CInt4& rect, const CStr& name);
    void CopySceneArea(CW* target, CWorldSnapshot* snapshot, CW* source, int32_t flag);
    void RestoreSceneArea();
    void UnlinkBlockEntries();
    void FreeBlockLists();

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

    // Where the world lies (cells; right and bottom exclusive).
    CInt4 m_rect;
    // Cells of blocked border on each side of the map, which cameras keep off.
    int32_t m_nBorder = 16;
    // World steps made; above 0 the world has ticked.
    uint32_t m_tickCount = 0;
    CStr m_levelName;
    CGuid m_landGuid;
    CAIW* m_script = nullptr;

private:
    void ReleaseGridObjects();

    CIntMap<int32_t> m_replacements;
    CPtrArray<CGeneric> m_grid;
};
