#pragma once

#include "core/ArrayTypes.h"
#include "core/CInt4.h"
#include "core/CSortedArray.h"
#include "objects/CGeneric.h"

#include <cstdint>

class C80000000;
class CMapObject;
class CW;
struct EffectNode;

// The value of a pass counter 0..3: 0, 2 and 3 are the renderer's, 1 the sound system's.
int32_t GetObjectPassCounter(int32_t pass);
// The five damage values of a hit, scaled by a percent table by the target's size class (record field 93) when the
// target is a moveable unit, against the target's armour: the damage the target would take.
int32_t ScaleDamageValues(const int32_t damage[5], const int32_t* percent, CMapObject* target);

// The position of a cell's centre (cell * 256 + 128, 16-bit). Map positions are 16-bit: cells wrap as the positions
// do.
inline uint16_t CellCentre(int32_t cell)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(cell) * 256u + 128u);
}

// A cell beside a map object that a search offers: the cell, its sort key, and whether it is occupied by one or two
// units (1) or free (0).
struct AdjacentCellEntry
{
    int16_t x = 0;
    int16_t y = 0;
    int16_t level = 0;
    int32_t key = 0;
    int32_t occupied = 0;
    int32_t reserved = 0;

    void Copy(const AdjacentCellEntry& other) { *this = other; }
};
using CAdjacentCellArray = CSortedArray<AdjacentCellEntry>;

// The world's cell layers written for objects standing on a cell: its occupancy at the level, the floor height there
// (ground or 2048 below the surface, plus the height while occupied) and on level 0 the height class.
void SetCellOccupancyAndHeight(int32_t value, int32_t x, int32_t y, int32_t level, int32_t height);
// Set: the height class of a height above 640 (ceil((height - 640) / 96), at most 15); not set: class 0.
void SetCellHeightClass(int32_t set, int32_t x, int32_t y, int32_t height);
// The obstacles of the object grid over the rectangle grown by a cell (within the current world) set their edge
// bits at the level again; true when any did.
bool ReapplyObstacleEdges(const CInt4& rect, int32_t level);
// The units of the second object grid over the same rectangle follow the ground again (RefollowGround); true when
// any was called.
bool RefollowUnitsInRect(const CInt4& rect, int32_t level);
// The units of the object grid whose cell lies in the rectangle grown by a cell (within the current world, its last
// column and row at most) take the height of the ground under them (CMoveable::SettleOnGround); true when any
// height changed.
bool SettleUnitsInRect(const CInt4& rect);
// The bit of a cell's flag byte an effect of these type flags marks at a level: flag 0x10 (one per cell and level)
// bit 1 << level, flag 0x20 (one mark per cell) bit 2; otherwise none.
uint8_t ExplosionCellMark(int32_t flags, int32_t level);

// The root of the game objects that stand on the map. This declares its members and the operations it adds, with
// their default answers; placing enters the object into the current world's object grid (which holds a reference on
// it) and leaving takes it out again.
class CMapObject : public CGeneric
{
public:
    static constexpr int32_t GridProxies = 3;
    static constexpr int32_t PassCounters = 4;
    static constexpr int32_t DamageKinds = 5;
    // Record fields this class reads.
    enum : int32_t
    {
        FieldDamageSmoke = 18,
        FieldMaxHitPoints = 23,
        FieldArmour = 25,
        FieldTypeBits = 30,
        FieldMovementKind = 31,
        FieldMapSignKind = 32,
    };
    // Position-change flags of SetPosition: enter the grid at the new position, leave it at the old one.
    static constexpr int32_t PositionEnter = 0x1;
    static constexpr int32_t PositionLeave = 0x2;
    static constexpr uint16_t MaxHitPointValue = 0x7FFF;
    // Damage smoke comes at most once in this many ticks.
    static constexpr int32_t SmokeInterval = 100;
    static constexpr int32_t SmokeTraceTag = 1765;
    // Attachment slots of the main mesh: mount and attach points from 36, impact points from 40.
    static constexpr int32_t AttachSlot = 36;
    static constexpr int32_t ImpactSlot = 40;

    CMapObject();
    ~CMapObject() override;

    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    uint32_t Unlink() override;
    int32_t InitFromType(int32_t typeId) override;
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    int32_t UnregisterNet(int32_t mode) override;
    int32_t ReRegisterNet() override;
    // The network number table's reference, while the table holds the object.
    int32_t GetReenteredReferences() const override;
    // After a saved game is loaded: what the object keeps outside its saved form is entered again (ReRegisterNet).
    void AfterLoad() override;
    void GetAttachPos(int32_t index, int32_t unused1, int32_t unused2, CShort3& out) override;
    void GetCentrePos(CShort3& out) override;
    int32_t GetMountPos(int32_t unused1, int32_t unused2, int32_t unused3, CShort3& out) override;
    int32_t GetImpactPos(const CShort3& impact, CShort3& out) override;
    CGeneric* GetMainObject() override;
    CMapObject* AsMapObject() override { return this; }
    // The object once per value of a pass counter (0..3): null while linked off or already answered in this pass.
    CGeneric* GetMainObjectOnce(int32_t pass) override;
    int32_t SetPosition(const CShort3& position, const CByte3& direction, int32_t flags) override;
    uint16_t GetPlayerMask() override;
    uint16_t GetHitPoints() override;
    uint16_t GetMaxHitPoints() override;

    // Operations added by map objects.
    virtual int32_t SetHolderObject(CGeneric* object);
    virtual int32_t UsesSpecialMapSymbol();
    virtual int32_t GetTypeBits8to11();
    virtual bool IsNetObject();
    virtual bool IsFindable();
    // Position plus attachment slot 40 + index turned by the heading; the plain position for an empty slot.
    virtual void GetSlot40Pos(int32_t index, CShort3& out);
    // Spawns smoke of the type's damage-smoke type at the impact point (slot -1) or at an impact slot.
    virtual int32_t SpawnDamageSmoke(const CShort3& impact, int32_t slot);
    // Hits the object at an impact point with five damage values (null: all its hit points) against its armour;
    // answers the object when the hit killed it.
    virtual CMapObject* Hit(const CShort3& impact, int32_t slot, const int32_t* damage, int32_t unused);
    // The same hit made by a shot (a missile, or null).
    virtual CMapObject* HitAt(CGeneric* shot, const CShort3& impact, int32_t slot, const int32_t* damage,
                              int32_t extra);
    virtual int32_t GetDamageFactor();
    // Whether the object may be chosen as a target and area damage may reach it.
    virtual int32_t IsAttackable() { return 1; }
    // The per-tick update of which sides see the object (argument 0 or 1); the root does nothing.
    virtual void UpdateSeenMasks(int32_t bit);
    virtual int32_t IsSeenBy(uint16_t playerMask);
    virtual void SetPlayerMask(uint16_t mask);
    virtual bool CountsAsUnowned();
    virtual int32_t GetTopHeight();
    virtual void SetHitPoints(uint16_t hitPoints);
    // Maximum (raise) or lowered maximum by delta, within 1..0x7FFF; the hit points move along within 1..maximum.
    virtual int32_t ChangeMaxHitPoints(int32_t delta, int32_t raise);
    // Hit points and maximum both by delta, within 1..0x7FFF.
    virtual int32_t AddHitPoints(int32_t delta);
    virtual uint16_t GetArmour(int32_t kind);
    virtual void GetPositionAndAlpha(CShort3& position, uint8_t& alpha);
    virtual bool IsObstacle(int32_t includeSpecial);
    virtual int32_t GetPositionForCell(CShort3& position, int32_t x, int32_t y);
    virtual void SetExtraByte(uint8_t value);
    // The byte the weather keeps as the object's snow cover (0..255), saved with the object: the extra byte.
    virtual void SetSnowCover(uint8_t cover);
    uint8_t GetSnowCover() const { return m_bExtra; }
    virtual void OnDamaged();
    virtual bool IsExcludedFromLookups();
    // Passages: the object this one leads to (null), the objects that lead to this one (the list emptied), and
    // where a unit arrives at the object (entrance) and leaves it (exit): the object's own position and direction.
    virtual CMapObject* GetLinkedObject();
    virtual void GetLinkingObjects(CRefArray& list);
    virtual void GetAimPoint(CShort3& position, CByte3& direction);
    virtual void GetExitPoint(CShort3& position, CByte3& direction);
    // Whether the object is confined (held where it stands); moving units answer their own state.
    virtual int32_t IsConfined();
    // The own cell at the object's level is a cell of its footprint (Footprints.h).
    virtual bool OccupiesCell(int32_t x, int32_t y, int32_t level);
    // What a walking unit in front of the object's blocked cell does: a direction 0 to 7, GuideArrived, GuideStop,
    // GuideNone, GuideWaitTick, or -1 when the object does not guide units (the root).
    static constexpr int32_t GuideArrived = static_cast<int32_t>(0x80000000u);
    static constexpr int32_t GuideStop = static_cast<int32_t>(0x80000001u);
    static constexpr int32_t GuideNone = static_cast<int32_t>(0x80000002u);
    static constexpr int32_t GuideWaitTick = static_cast<int32_t>(0x80000003u);
    virtual int32_t GetGuideDirection(CGeneric* unit)
    {
        (void)unit;
        return -1;
    }
    // A unit this object guided leaves for good (it was killed or removed); the root does nothing.
    virtual void OnGuidedUnitLeaves(CGeneric* unit) { (void)unit; }
    // Refreshes the object's display for the local player: layer 1 shows it, layer 0 hides it. The root has no
    // display of its own.
    virtual void ShowOnMap(int32_t layer);

    // Footprint queries (Footprints.h): the word of a heading's quarter turn from the main mesh, the cells it covers
    // relative to the object's cell or placed elsewhere, its rectangle, the cells next to it and distances to it.
    uint32_t GetFootprint(int32_t heading) const;
    bool FootprintCovers(int32_t dx, int32_t dy) const;
    bool FootprintCoversAt(int32_t cellX, int32_t cellY, int32_t heading, int32_t x, int32_t y) const;
    // Cells are pairs of x, y. The first covered cell: 1 and its index, or 0 and index = count.
    int32_t FirstCoveredCell(int32_t cellX, int32_t cellY, int32_t heading, const int32_t* cells, int32_t count,
                             int32_t& index) const;
    // 1 and index = count when every cell is covered, else 0 and the index of the first that is not.
    int32_t AllCellsCovered(int32_t cellX, int32_t cellY, int32_t heading, const int32_t* cells, int32_t count,
                            int32_t& index) const;
    void GetFootprintRect(CInt4& rect) const;
    void GetFootprintRectAt(CInt4& rect, int32_t x, int32_t y, int32_t heading) const;
    // A cell beside the object (orthogonally, or also diagonally) at its level, not one of its own.
    bool IsCellAdjacent4(int32_t x, int32_t y, int32_t level) const;
    bool IsCellAdjacent8(int32_t x, int32_t y, int32_t level) const;
    // The footprint cell nearest to a cell (the own cell for single-cell objects), first in pattern order among
    // equals; the point form keeps the object's sub-cell fractions and height.
    void NearestFootprintCell(int32_t x, int32_t y, int32_t& outX, int32_t& outY) const;
    void NearestFootprintPoint(const CShort3& position, CShort3& out) const;
    int32_t DistanceToCell(int32_t x, int32_t y, int32_t level) const;

    // Follows the ground again at the own position (GroundFollowing.h) unless the movement kind is 0.
    void RefollowGround();
    // The height the object would stand at in the centre of a cell (2048 with upper set).
    int32_t GetCellHeight(int32_t x, int32_t y, int32_t upper);

    // The explosion's cell-flag update of the world's cell layers.
    // Marks the object's cell in the cell flag byte as its type's effect flags ask (ExplosionCellMark).
    void MarkCellForPassive();
    void SetMaxHitPoints(uint16_t value);
    // Adds hit points up to the maximum; 1 when they are at the maximum afterwards.
    int32_t Heal(int32_t amount);
    // The damage rule: damage values (null: all hit points) against five armour values. Answers the object when the
    // damage killed it (it is then destroyed with its overkill), else null.
    CMapObject* ApplyDamage(const CShort3& impact, int32_t slot, const int32_t* damage,
                            const uint16_t armour[DamageKinds]);
    // The occupancy of the cells the object covers (its own cell, or the footprint of a heading placed at the cell;
    // -1 for x, y or level: the own cell and level, -1 for the heading: the own heading).
    virtual void SetOccupancy(int32_t value, int32_t x, int32_t y, int32_t level, int32_t heading);
    // Clears the edge bits of the cells the footprint covers and of the links into them; the own cell, level and
    // heading, or a given placement.
    virtual void ClearFootprintEdges();
    void ClearFootprintEdgesAt(int32_t x, int32_t y, int32_t level, int32_t heading);
    // The free cell beside the object (or beside its footprint placed elsewhere) nearest to a goal position: mode 0
    // ground cells, 2 water cells, 1 both; the two excluded cells (x -1: none) never qualify. A cell occupied by one or
    // two units is taken only until a free one is found. 1 and the cell, or 0 when none qualifies.
    int32_t FindFreeAdjacentCell(const CShort3& goal, int32_t mode, int32_t exX1, int32_t exY1, int32_t exX2,
                                 int32_t exY2, CShort3& out);
    int32_t FindFreeAdjacentCell8(const CShort3& goal, int32_t mode, CShort3& out);
    int32_t FindFreeAdjacentCell8(const CShort3& goal, int32_t mode, int32_t exX1, int32_t exY1, int32_t exX2,
                                  int32_t exY2, CShort3& out);
    // The same search around a building or a foundation that is no line piece, centred on its own cell, level and
    // heading.
    int32_t FindFreeRingCell(const CShort3& goal, int32_t mode, int32_t exX1, int32_t exY1, int32_t exX2, int32_t exY2,
                             CShort3& out);
    int32_t FindFreeAdjacentCellAt(int32_t cellX, int32_t cellY, int32_t level, int32_t heading, const CShort3& goal,
                                   int32_t mode, int32_t exX1, int32_t exY1, int32_t exX2, int32_t exY2, bool diagonals,
                                   CShort3& out) const;
    // Every qualifying cell of the eight-neighbour ring into the sorted array (emptied first), keyed by the distance
    // to the goal, or with an away cell (x not negative) by 0x7FFFFFFF minus the distance from it. Answers the count.
    int32_t CollectAdjacentCells(const CShort3& goal, int32_t mode, int32_t exX1, int32_t exY1, int32_t exX2,
                                 int32_t exY2, int32_t awayX, int32_t awayY, CAdjacentCellArray& out);
    // Keeps the object's own sign on the minimap's world: added or moved to the cell (show), or removed. Nothing in
    // the level editor or for a type without sign kind; a footprint object shows it only at its own cell.
    void UpdateMapSign(int32_t x, int32_t y, int32_t level, int32_t show);
    // Draws or removes the object's symbol on the minimap, and its sign with it, when the minimap's player sees the
    // object, the block is not hidden from the viewing player (or a shown sign goes) and its owner is shown.
    void UpdateMapVisibility(int32_t kind, int32_t x, int32_t y, int32_t level, int32_t show);
    // The same symbol alone, leaving the object's sign as it is: the marks of single cells such as a building's
    // footprint, which the minimap's world may not have yet when the object is put down.
    void UpdateMapMark(int32_t kind, int32_t x, int32_t y, int32_t level, int32_t show);
    // With the minimap player's mask: removes the object's sign. Answers that mask, or -1 when it had none.
    virtual int32_t RemoveMapSign(uint16_t playerMask);

    // Counts the object in the per-bucket counts of its bucket; answers the bucket index, or 0 without counting for
    // an object without owner that does not count as unowned.
    int32_t AddToBucketCounts();
    // Makes a grid proxy for the object in the bucket of a cell; 0 when all three entries are taken.
    int32_t AddGridProxy(int32_t cellX, int32_t cellY, int32_t level);

    // Copies a position into the object without any grid work.
    void SetPositionRaw(const CShort3& position) { m_ptLoc = position; }
    void SetDirectionRaw(const CByte3& direction) { m_dir = direction; }
    void SetSingleCell(int32_t singleCell) { m_nSingleCell = singleCell; }
    // Releases the grid proxy of an entry (-1: all); answers 1.
    int32_t ReleaseGridProxy(int32_t index);
    int32_t GetNetNum() const { return m_nNetNumber; }
    void SetNetNum(int32_t number) { m_nNetNumber = number; }
    C80000000* GetGridProxy(int32_t index) const { return m_apProxies[index]; }
    int32_t GetLastSmokeTick() const { return m_nLastSmokeTick; }
    // The game tick of the last hit that took hit points (the status bars show for a while after it); not saved,
    // read by nothing but drawing. Long ago until the first.
    int64_t GetLastDamageTick() const { return m_nLastDamageTick; }
    static constexpr int64_t NeverDamaged = INT64_MIN / 2;
    uint8_t GetExtraByte() const { return m_bExtra; }
    int32_t IsSingleCell() const { return m_nSingleCell; }
    uint16_t GetMovementKind() const { return m_wMovementKind; }
    int32_t GetMapSign() const { return m_nMapSign; }
    // The world whose grid holds the object, or null.
    CW* GetGridWorld() const { return m_pGridWorld; }
    // The world is going: the object is no longer in its grid.
    void ForgetGridWorld(const CW* world);
    // The texture frame an effect drawn for the object keeps for its whole life (-1 until one is chosen).
    int32_t GetEffectFrame() const { return m_nReserved; }
    void SetEffectFrame(int32_t frame) { m_nReserved = frame; }
    // The effects attached to the object (null: none); the classes that keep such effects answer their list.
    virtual const EffectNode* GetEffectNodes() const { return nullptr; }

protected:
    // The object counted in or out of the per-bucket counts of its owner (or of unowned objects) at a position.
    void CountIn(const CShort3& position);
    void CountOut(const CShort3& position);

    // First, beside CGeneric's position, holder and mesh, the members every move reads (see CGeneric's members).
    int32_t m_nSingleCell = 0;
    CW* m_pGridWorld = nullptr;
    C80000000* m_apProxies[GridProxies] = {};
    // The directions UpdateGridProxies wants, with the footprint word and corner they are for (never saved: worked
    // out from them again at will); beside the proxies, which only a large object's move reads.
    uint32_t m_proxyMaskWord = 0;
    uint8_t m_proxyMaskCorner = 0xFF;
    uint8_t m_proxyMask = 0;
    // The index of the one direction in the mask (its bit 1 << index), -1 when there are none or several.
    int8_t m_proxyOnly = -1;
    // The effect frame: the texture frame a blood effect drawn for the object chose (-1 until chosen; not saved).
    int32_t m_nReserved = -1;
    uint16_t m_wHitPoints = 0;
    uint16_t m_wMaxHitPoints = 0;
    int32_t m_anPassStamps[PassCounters] = {};
    uint16_t m_wPlayerMask = 0;
    int32_t m_nLastSmokeTick = 0;
    int64_t m_nLastDamageTick = NeverDamaged;
    uint8_t m_bExtra = 0;
    uint16_t m_wMovementKind = 0;
    int32_t m_nMapSign = 0;
    int32_t m_nNetNumber = -1;

private:
    // Position plus a main-mesh slot turned by the heading; the plain position for an empty slot or no mesh.
    void AddSlotOffset(int32_t slot, CShort3& out) const;
    bool IsCellAdjacent(int32_t x, int32_t y, int32_t level, bool diagonals) const;
    // The per-bucket count of the owner (or of unowned objects) at the bucket of a position: the index 0..15, or -1
    // when the object is not counted.
    int32_t CountIndex();
    // The object is known, without a call, to have no owner (no holder, and the owner CGeneric gives); false when it
    // may have one.
    bool IsKnownOwnerless();
    // The object's CountsAsUnowned is CMapObject's (false) as far as can be told without a call; false otherwise.
    bool KeepsCountsAsUnowned();
    // The object is known, without a call, to have no count index (most map objects); false when it may have one.
    bool IsKnownUncounted();
    void LeaveGrid(const CShort3& position);
    // SetPosition of a placed object leaving and entering: its move from its bucket to the end of the bucket of
    // `position` when its grid's world is the current world and its old bucket is known to hold only linked
    // objects (the same entries, counts and proxies as leaving and entering); LeaveAndEnter otherwise.
    int32_t MoveInGrid(const CShort3& position, const CByte3& direction, int32_t from, int32_t to);
    // The rest of MoveInGrid once the entry is taken out of bucket `from`: the counts, the stores, the entry put into
    // bucket `to` (made present or grown as needed) and the proxies. Answers 1.
    int32_t FinishMove(const CShort3& position, const CByte3& direction, int32_t from, int32_t to, CW* world);
    // SetPosition's general way: leaving the grid (and the counts) at the old position, entering at the new one.
    int32_t LeaveAndEnter(const CShort3& position, const CByte3& direction, int32_t flags);
    // Keeps one proxy in each neighbouring bucket the footprint reaches into from the object's cell; `world` is the
    // current world, whose grid the proxies enter. Answers 1 (SetPosition's answer), so that a move can end with it.
    int32_t UpdateGridProxies(CW* world);
    // The directions of the neighbouring buckets the footprint reaches into from a cell (the object's), worked out
    // again only when the footprint word or the cell's corner of its bucket changed (KeepProxyDirections).
    uint8_t WantedProxyDirections(int32_t cellX, int32_t cellY);
    uint8_t KeepProxyDirections(uint32_t word, int32_t cellX, int32_t cellY);
    // UpdateGridProxies' common cases: the one proxy of an object that wants one direction (MoveOnlyGridProxy), or
    // one proxy of several moving to the one bucket left for it (MoveOneGridProxy); false, changing nothing,
    // otherwise. UpdateAllGridProxies is the general case, for the wanted directions; UpdateOtherGridProxies tries
    // MoveOneGridProxy first and answers 1.
    bool MoveOnlyGridProxy(CW* world, int32_t cellX, int32_t cellY);
    bool MoveOneGridProxy(CW* world, uint32_t wanted, int32_t cellX, int32_t cellY);
    int32_t UpdateOtherGridProxies(CW* world, uint8_t wanted);
    void UpdateAllGridProxies(CW* world, uint8_t wanted);
    void DrawOnMiniMap(int32_t kind, int32_t x, int32_t y, int32_t level, int32_t show, bool withSign);
};
