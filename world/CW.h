#pragma once

#include "core/ArrayTypes.h"
#include "core/CGuid.h"
#include "core/CHashMap.h"
#include "core/CInt4.h"
#include "core/CLinkObject.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "world/CLevelInfo.h"
#include "world/CNamedPointListArray.h"
#include "world/CellLayers.h"
#include "world/snapshot/CDelayedCreationList.h"
#include "world/snapshot/CMapSignList.h"
#include "world/snapshot/CObjectRefList.h"
#include "world/weather/CWorldWeather.h"

#include <cstdint>
#include <vector>

class CAIW;
class CExplosionSequence;
class CGamePlayer;
class CGeneric;
class CRefObject;
class CStream;
class CTexture;
class CWorldSnapshot;

// The wind: a vector and its length, and the same three truncated to integers.
struct SWind
{
    float x = 0;
    float y = 0;
    float length = 0;
    int32_t ix = 0;
    int32_t iy = 0;
    int32_t ilength = 0;
};

// A world: one playable map, a rectangle of the shared 256 x 256 cell space (CellLayers.h) with its objects, its
// weather, its named points and its mission script host. The game flow owns it.
class CW : public CLinkObject
{
public:
    static constexpr int32_t GridSize = CCellLayers::Size;
    static constexpr int32_t SizeStep = 16;
    // Bits every world's flag word starts with, beside the game flow's default.
    static constexpr uint32_t InitialFlags = 0x80001038;
    static constexpr uint8_t MaxResources = 10;
    static constexpr int32_t SRGSSteps = 7;
    // What a cell setter changed, for the minimap.
    enum : int32_t
    {
        ChangeCellWord = 1,
        ChangeHeight = 2,
        ChangeResources = 4,
        ChangeSurface = 8,
    };
    // m_dwFlags: terrain changes wait for the next RecomputeCellData.
    static constexpr uint32_t FlagTerrainDeferred = 0x80000000;
    // m_dwFlags: the world keeps a terrain texture for the minimap.
    static constexpr uint32_t FlagTerrainTexture = 0x400000;
    // m_dwFlags: the two view-mode bits the local controller keeps, the bit that shows the view and the world's own
    // bit that hides it.
    static constexpr uint32_t ViewBits = 0x600000;
    static constexpr uint32_t ViewShowBit = 0x200000;
    static constexpr uint32_t ViewHideBit = 0x40;

    // A world for a level description (or none) and its mission script instance (or none).
    explicit CW(CLevelInfo* levelInfo = nullptr, void* scriptInstance = nullptr);
    ~CW() override;
    CW(const CW&) = delete;
    CW& operator=(const CW&) = delete;

    uint32_t GetClassId() const override;

    // An empty map of width x height cells at (left, top), on the default terrain when none is loaded: flat ground
    // at 2048, solid rock below, no water, surface or resources. The named points start as one unnamed list (also
    // when the size is refused). 0 when a size is not a multiple of 16, the map leaves the grid or the default
    // terrain does not load.
    int32_t CreateEmpty(int32_t width, int32_t height, int32_t left, int32_t top);
    // Reads the rest of a level file (the stream stands behind width and height, which the caller compared with the
    // description) into the rectangle at (left, top): border, name, terrain id, then the layers; the terrain is made
    // current unless keepTerrain is set. 1 on success.
    int32_t LoadTerrain(CStream& stream, const CGuid& level, int32_t width, int32_t height, uint32_t versionWord,
                        int32_t left, int32_t top, int32_t progress, int32_t keepTerrain);
    // Writes the world's level file "Levels\NAME.lnd" (under "Editor\" unless the editor's folder switch is set)
    // with the given id (zero: a new one) and version (the top 16 bits of a word above 0xFFFF); its registered id
    // becomes the description's level id and the preview picture is saved beside it. 1 on success; on failure
    // neither the level id nor m_bModified change.
    int32_t SaveLevel(const char* name, const CGuid& level, uint32_t versionWord);
    // Writes the mission body: the description, then the world's part (layer deltas against the level file when
    // the map was modified, the named points, the objects as text lines). 1 on success.
    int32_t SaveMission(CStream& stream, uint32_t versionWord);
    // Reads the world's part of a mission behind its description (version in the top 16 bits, options below:
    // 0x10 starts without resources, 0x20 goes to every object's creation), traces the checksum pair and makes the
    // objects. 1 on success.
    int32_t RCRC(CStream& stream, uint32_t versionWord);
    // The checksum pair of the cells of a rectangle: A over the resource cells, B over every surface byte.
    static void ComputeChecksums(const CInt4& rect, uint32_t& a, uint32_t& b);
    // The saved-game record of the world (object archives only). Save answers 0 when the level file cannot be read;
    // Load refuses a rectangle that is not on 16-cell edges inside the grid or not of the level file's size.
    int Save(CStream& stream) override;
    int Load(CStream& stream) override;
    // After every world and object of a saved game is loaded: the cell data, the weather, the objects' own
    // after-load step (moving units last) and the terrain texture.
    void AfterGameLoad();
    // After a mission's objects are made: their own step, the cell data and the terrain textures of the worlds.
    void AfterMissionLoad();
    // Deselects every live object of the world's grid.
    void DeselectAll();
    // The mission object ids while a mission's objects are made.
    void SetLoadObject(int32_t id, CRefObject* object);
    int32_t FindLoadObject(int32_t id, CRefObject*& object) const;
    // The world's report that its level is finished (its mission script sets it), and its clearing.
    int32_t IsLevelFinished() const { return m_bLevelFinished; }
    void ClearLevelFinished() { m_bLevelFinished = 0; }
    // One world tick: the script host's step, the visibility pass (flag bit 1, argument bit 2), every object of the
    // world's blocks (or of the host's step area) stepped once, the role-playing units no pass reached, the
    // weather, delayed creations, area effects, resource regrowth, map-sign expiry and the periodic unit refresh.
    virtual void Step(uint32_t worldStepFlags);
    // The developers' cell overlay: the value of the selector (0..17, others 0) for a cell on a level (0..1), as the
    // terrain renderer colours it.
    int32_t GetOverlayValue(int32_t x, int32_t y, int32_t level) const;
    // In the level editor only: a map narrower than tall grows to the right into a square, the new columns repeating
    // the last column's terrain with empty cell words, then the cell data is recomputed. Answers 1 when it grew.
    int32_t ExtendToSquare();
    // Whether snow lies on a block of the map (the weather's snow cover).
    int32_t IsSnowCovered(int32_t bx, int32_t by) const;
    // The level editor's per-tick pass over the world's objects; answers 0.
    int32_t EditorStep();
    // Resets the derived cell layers (flags bit 0) and applies the terrain change to the whole map on both levels
    // (unless flags bit 1); flags bit 31 defers every later ApplyTerrainChange until the next call. 1 on success.
    int32_t RecomputeCellData(uint32_t flags, int32_t refresh, uint32_t changeFlags);
    // RecomputeCellData(0, 0, changeFlags) again right after such a call, nothing changed between: the same layers,
    // regions and hook calls, the terrain pass left out where it would write what the last one wrote. 2 when it was
    // found to repeat, 1 when it ran, 0 on failure.
    int32_t SettleAgain(uint32_t changeFlags);
    // Brings a rectangle (right and bottom exclusive) of one level up to date after the terrain changed there: the
    // terrain rules, the movement regions where links changed, the water texture, the ground class, the renderer's
    // cells and (with refresh) the drawn terrain. Answers 1.
    int32_t ApplyTerrainChange(const CInt4& rect, int32_t level, int32_t refresh, uint32_t changeFlags);
    // The water texture of the whole map is rebuilt.
    void RebuildWater();
    // Redraws a rectangle of the terrain texture (level 0) and of the minimap. Answers 1.
    int32_t RefreshTerrainView(const CInt4& rect, int32_t level);
    // Rebuilds the movement regions of the chunks the rectangle touches on one level. Answers 1.
    int32_t RebuildRegions(const CInt4& rect, int32_t level);
    // Every tenth world tick (called last by Step): the units of every side in this world clear their periodic
    // effects, RPG characters recompute their values, then every unit applies its effects again.
    void RefreshUnits();
    // A mission asks the game flow to load the next level; the flow tests world 0's request after the tick.
    void RequestLoadLevel() { m_bLevelLoadRequest = 1; }
    int32_t IsLoadLevelRequested() const { return m_bLevelLoadRequest; }
    void ClearLoadLevelRequest() { m_bLevelLoadRequest = 0; }
    // Requests to the world's weather; their answers are not used.
    int32_t Rain(const int32_t (&values)[7]);
    int32_t Snow(const int32_t (&values)[7]);
    int32_t Weather8(const int32_t (&values)[8], int32_t extra, CGeneric* object);
    int32_t Storm(const int32_t (&values)[9], int32_t extra, CGeneric* object);
    int32_t MeteorRain(const int32_t (&values)[8], int32_t extra, int32_t a, int32_t b, CGeneric* object);
    int32_t Wind(const int32_t (&values)[5]);
    int32_t RemoveCloud(int32_t a, int32_t b);
    int32_t Meteor(int32_t x, int32_t y, int32_t z, CGeneric* shooter);
    // A lightning area alone (answers the count of lightning areas) and one bolt at a cell, for a player or none.
    int32_t LightningArea(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full, int32_t fadeOut,
                          int32_t level, int32_t power, int32_t missileType, CPlayer* owner);
    void Lighting(int32_t x, int32_t y, int32_t level, CPlayer* owner);
    // 1 while a rain cloud exists, and while a snow cloud exists.
    int32_t HasWeatherEffect() const { return m_weather.HasRain(); }
    int32_t HasSnow() const { return m_weather.HasSnow(); }
    int32_t IsSnowCovered(int32_t bx, int32_t by, int32_t flag) const { return m_weather.IsSnowCovered(bx, by, flag); }
    // Lightning areas and meteor rains that threaten a player at a cell: the test, their removal and the way out.
    int32_t TestWeatherArea(int32_t x, int32_t y, CPlayer* player, int32_t flag) const;
    void RemoveHostileStorms(int32_t x, int32_t y, CPlayer* player);
    int32_t GetStormEscapePoint(int32_t x, int32_t y, int32_t margin, CPlayer* player, int32_t flag, int32_t& outX,
                                int32_t& outY) const;
    // The wind vector by which weather effects drift, with its length; the integer copies are truncated.
    void SetWindVector(float x, float y);
    const SWind& GetWind() const { return m_vWind; }
    // Takes the world out of the shared space: its objects leave the grid (ghosts only stop counting as linked,
    // every other object drops what it holds), its buckets go, its dug tunnels close and its regions clear. Runs only
    // while the world holds its rectangle (flag bit 0, set when the rectangle is made); answers the flag word.
    uint32_t Unlink() override;
    // The mission script host's table of players: one game player's entry set or cleared, all of them refilled, or
    // all of them detached (the mission script hears command 19). BindPlayers also takes the local controller's
    // display flags.
    void AddPlayer(CGamePlayer* player);
    void RemovePlayer(CGamePlayer* player);
    void BindPlayers();
    void DetachPlayers();
    // Tells every live object of this world's grid that is not an active object and belongs to no main object that
    // another world goes.
    void NotifyWorldRemoved(CW* removed);

    // The object grid (shared by all worlds). Bucket indices -1 take the bucket from the object's position. Adding
    // holds one reference and answers 1, or 0 for a bucket outside the grid. Removing searches the bucket, then the
    // buckets up to two away (those it empties are deleted), releases the grid's reference and answers 1; 0 when the
    // object is in none of them.
    int32_t AddObjectToGrid(CGeneric* object, int32_t bx = -1, int32_t by = -1);
    int32_t RemoveObjectFromGrid(CGeneric* object, int32_t bx = -1, int32_t by = -1);
    // The live objects in the grid of the rectangle, in walk order (row by row, each bucket front to back).
    int32_t GetGridObjectCount() const;
    CGeneric* GetGridObject(int32_t i) const;
    // A scene file's area holding (x1, y1)-(x2, y2): its rectangle and name; 0 when there is none.
    virtual int32_t FindSceneArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CInt4& rect, CStr& name);
    // An area scene: the world's own snapshot of the area is taken; the scene world gets a copy of it (objects read
    // anew, so that the scene shuts down copies and never the live world's objects) as a new world; at the end the
    // world's own snapshot is put back.
    void SnapshotSceneArea(const CInt4& rect);
    void SetSceneRectangle(const CInt4& rect, const CStr& name);
    void CopySceneArea(CW* target, CWorldSnapshot* snapshot, CW* source, int32_t flag);
    void RestoreSceneArea();
    void UnlinkBlockEntries() { RemoveAreaObjects(); }
    void FreeBlockLists() { FreeObjectGrid(); }

    // World-area snapshots. CreateSnapshot copies the cells, buckets and values of a rectangle (without exact: widened
    // by 16 cells and outward to 16-cell edges inside the world, objects of the outer three block rings kept only
    // within 8 cells of the asked rectangle); the caller owns the result (null for an empty rectangle).
    CWorldSnapshot* CreateSnapshot(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const CWStr& name, int32_t exact);
    // Writes a snapshot back over its rectangle and into this world; asNewWorld makes this world the snapshot's
    // (rectangle, values, blocked border ring, hidden outer blocks, regions rebuilt, computer players off). Without
    // it the regions of the rectangle are rebuilt from the restored cells.
    void ApplySnapshot(CWorldSnapshot* snapshot, CW* sourceWorld, int32_t asNewWorld);
    // The world's own snapshot (one at most): taken exactly of the rectangle, and put back and dropped.
    CWorldSnapshot* TakeSnapshot(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void RestoreSnapshot();
    // The world's rectangle and its size in the level description (flag bit 0 set).
    void SetRect(const CInt4& rect);
    // The rectangle within the cell space (right and bottom exclusive).
    CInt4 GetCellRect() const { return ClampedRect(); }
    // The end of a temporary world: its live objects shut down (proxies only stop counting as linked), its script
    // host released, its regions cut out; then its buckets released and dropped.
    void RemoveAreaObjects();
    void FreeObjectGrid();
    // Derived cell data recomputed, the weather rebuilt, every live object without a holder registered again (fixed
    // ones first, moving ones last), the cells settled twice.
    void ReregisterObjects();
    // The world's slot in the game's world table, or -1.
    int32_t GetWorldIndex() const;

    // Cell setters: each tells the minimap when this world is both the current world and the minimap's.
    void SetHeight(int16_t height, int32_t x, int32_t y);
    // Level 0: the cell type (bits 0-3). Level n above 0: level n is present at the cell when value is 0 or 1.
    void SetCellType(uint32_t value, int32_t x, int32_t y, int32_t level);
    // Whether the cell setters' notices reach anyone now; while none does, a pass over many cells may write the
    // cell types of level 0 itself.
    bool CellChangesHeard() const;
    // The surface kind (bits 0-2 of the surface byte); the other bits stay.
    void SetCellSurface(uint8_t value, int32_t x, int32_t y);
    // The 13-bit water level of a corner; its top three bits stay.
    void SetWaterHeight(int32_t level, int32_t x, int32_t y);
    // At most MaxResources; 0 or less clears the cell.
    void SetResource(int32_t amount, int32_t x, int32_t y);
    // Told when a cell's surface kind changes: losing resource surface clears the four resource cells around the
    // corner, gaining it fills those whose four corners are all resource surface inside the border (10 units).
    void URON(int32_t oldKind, int32_t newKind, int32_t x, int32_t y);

    // Resources. Changes of the regrowth period and of the money value are written to network trace log 4.
    int32_t GetMaxResourcesPerGrid() const { return m_byMaxResources; }
    // Values of 128 and more store 127, others their low byte.
    void SetMaxResourcesPerGrid(int32_t n);
    // The regrowth period: a negative one stops regrowth, else phase i waits n * (i + 1) / 7 ticks first.
    void SRGS(int32_t n);
    int32_t GetResourceGrowSpeed() const { return m_nSRGS; }
    void SMPR(float moneyPerUnit);
    float GetMoneyPerResource() const { return m_fSMPR; }
    int32_t HasResources() const { return m_bHasResources; }
    // Takes one unit from the cell and answers its money value (0 for an empty cell).
    float TakeResource(int32_t x, int32_t y);
    // The regrowth step of the world tick: each of the seven phases whose countdown ran out adds a unit to every
    // resource cell of its phase below the maximum.
    void GrowResources();

    // World lists, stepped by the world tick in this order: delayed creations (a countdown of n fires on the
    // (n + 1)-th step), area effects (limited to the script host's step area when it has one), resource regrowth,
    // then map-sign expiry.
    void AddDelayedCreation(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t value1, int32_t value2,
                            int32_t countdown);
    void StepDelayedCreations();
    // The list takes the caller's reference.
    void AddAreaEffect(CExplosionSequence* sequence);
    void StepAreaEffects();
    // Counts down every sign of limited lifetime and removes those that ran out.
    void StepMapSigns();
    // Object registries A and B: add takes a new reference, remove releases the first entry of the object.
    void AddObjectA(CRefObject* object);
    void RemoveObjectA(CRefObject* object);
    CObjectRefList& GetObjectsA() { return m_aObjectsA; }
    void AddObjectB(CRefObject* object);
    void RemoveObjectB(CRefObject* object);
    CObjectRefList& GetObjectsB() { return m_aObjectsB; }

    // Map signs: ids from the running counter; removal keeps the order of the others; look-ups scan from the first.
    // Moving or removing a sign that is not there does nothing.
    int32_t AddMapSign(int32_t x, int32_t y, int32_t z, int32_t kind, int32_t lifetime, int32_t origin);
    void MoveMapSign(int32_t id, int32_t x, int32_t y, int32_t z);
    void RemoveMapSign(int32_t x, int32_t y, int32_t z, int32_t origin);
    void RemoveMapSignById(int32_t id);
    // The list and the counter in the saved form (int32 count, growth step, the signs, then the counter).
    void SaveMapSigns(CStream& stream);

    // Display: the flag word with bit 1 set and bit 2 cleared when the show bit is set and the hide bit clear, else
    // bit 1 cleared; the view bits go to the local controller and to every other world of the game, and a world
    // that gains the overview bit draws its terrain image.
    void SetDisplayFlags(uint32_t flags);
    static uint32_t ApplyViewRule(uint32_t flags, uint32_t showFrom);
    // Draws the terrain overview while the overview bit is set; an image of the current terrain is kept unless
    // forced. With notify the minimap is told.
    void RefreshTerrainImage(int32_t force, int32_t notify);
    // The minimap's frame of the mission's game rectangle (only for the minimap's world).
    void UpdateGameRectFrame();

    // The minimap's operations on this world. The three setters store and redraw the minimap when it shows this
    // world (the water type and base height with every cell, the flag word, stored whole, without recomputing the
    // scale); the zooms act when it shows this world.
    void SetWaterType(uint8_t type);
    void SetBaseHeight(int32_t value);
    void SetMiniMapFlags(uint32_t flags);
    void ZoomMiniMap(int32_t steps);
    void ZoomInMiniMap();
    void ZoomOutMiniMap();
    // Marks again every object of one level (0 surface, 1 tunnels) whose grid buckets cover the cell rectangle and,
    // with cells, recolours the rectangle's cells.
    void RedrawMiniMapLevel(const CInt4& rect, int32_t level, int32_t withCells);

    // Named points: positions are stored relative to the world's top-left corner and answered in cells of the
    // shared space. GetNamedPoint answers 1 when the point exists and leaves the outputs alone otherwise.
    int32_t GetNamedPoint(const char* name, int32_t key, int32_t& x, int32_t& y, int32_t& z, int32_t& heading) const;
    void SetNamedPoint(const char* name, int32_t key, int32_t x, int32_t y, int32_t z, int32_t heading);
    void RemoveNamedPoint(const char* name, int32_t key);
    CNamedPointListArray& GetNamedPoints() { return m_aNamedPoints; }
    static void CopyNamedPointGroup(CNamedPointList& target, const CNamedPointList& source);

    // 1 and the replacement (-1: drop the object) when the level replaces objects of this type.
    int32_t GetTypeReplacement(int32_t typeId, int32_t& replacement) const;
    void SetTypeReplacement(int32_t typeId, int32_t replacement);
    // Set by the level reader while it reads the objects of a level file: loaded objects then start with the
    // single reference of their loader.
    static bool IsReadingLevelObjects();
    static void SetReadingLevelObjects(bool reading);

    // Where the world lies (cells; right and bottom exclusive).
    CInt4 m_rect;
    // The level's name as its file stores it, and the name shown (the stored one translated).
    CStr m_levelName;
    CWStr m_wsName;
    CGuid m_landGuid;
    CAIW* m_script = nullptr;
    float m_fMiniMapScale = 0;
    int32_t m_nCenterX = 0;
    int32_t m_nCenterY = 0;
    uint32_t m_dwFlags = 0;
    CTexture* m_pTerrainTexture = nullptr;
    CGuid m_guidTextureTerrain;
    CMapSignList m_aMapSigns;
    int32_t m_nNextSignId = 0;
    int32_t m_nBaseHeight = 2048;
    int32_t m_nShadeStep = 16;
    // Cells of blocked border on each side of the map, which cameras keep off.
    int32_t m_nBorder = 16;
    uint32_t m_nWorldParam1 = 2;
    uint32_t m_nWorldParam2 = 5;
    // World steps made; above 0 the world has ticked.
    uint32_t m_tickCount = 0;
    int32_t m_bModified = 0;
    CLevelInfo m_LevelInfo;
    int32_t m_bHasTunnels = 0;
    // Objects of a mission text by their id while the mission loads (looked up, never walked).
    CIntMap<CRefObject*> m_mapLoadIds;
    SWind m_vWind;
    CWorldWeather m_weather;
    CNamedPointListArray m_aNamedPoints;
    CDelayedCreationList m_aDelayedCalls;
    CObjectRefList m_aAreaEffects;
    CObjectRefList m_aObjectsA;
    CObjectRefList m_aObjectsB;
    uint8_t m_byMaxResources = MaxResources;
    int32_t m_nSRGS = 400;
    int32_t m_anSRGS[SRGSSteps] = {};
    float m_fSMPR = 0.4f;
    int32_t m_bHasResources = 1;
    int16_t m_nCommandCounter = 1;
    CWorldSnapshot* m_pSnapshot = nullptr;
    int32_t m_bLevelLoadRequest = 0;
    // The level's liquid: 2 is lava.
    uint8_t m_liquidKind = 0;
    int32_t m_bLevelFinished = 0;

private:
    // The tags moving units left on the cells of the rectangle (both levels): saved with the world, put back once the
    // loaded units have marked their cells again.
    struct SLevelTag
    {
        uint8_t level = 0;
        uint8_t x = 0;
        uint8_t y = 0;
        uint16_t tag = 0;
    };
    std::vector<SLevelTag> m_loadedLevelTags;
    void SaveLevelTags(CStream& stream) const;
    void LoadLevelTags(CStream& stream);
    void PutBackLevelTags();
    // The layers of a level file behind its head into the rectangle (its base height to *baseHeight when given).
    int32_t ReadLandLayers(CStream& stream, uint32_t magic, int32_t* baseHeight);
    void WriteLandLayers(CStream& stream) const;
    // No resources on cells of the types that hold none, nor under the passive objects that forbid them.
    void ClearForbiddenResources();
    // Whether the script host restricts the step to its area, and whether an object passes the host's filter there.
    bool IsRestrictedStep() const;
    bool PassesStepFilter(CGeneric* object) const;
    void StepRolePlayingUnits(uint32_t worldStepFlags);
    // The rectangle clamped to the cell space.
    CInt4 ClampedRect() const;
    // The ground class of the cells within two of the rectangle.
    void UpdateGroundClass(const CInt4& rect);
    // Dismantles the movement regions of the chunks of the rectangle on both levels.
    void ClearRegions(const CInt4& rect);
    // Tells the minimap about a changed cell when it shows this world and this world is current.
    void DrawCell(int32_t kind, int32_t x, int32_t y, int32_t level) const;
    // Tells the minimap about a changed resource cell when it shows this world.
    void DrawResourceCell(int32_t x, int32_t y) const;

    CIntMap<int32_t> m_replacements;
};
