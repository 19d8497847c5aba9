#pragma once

#include "core/CRefPtr.h"
#include "objects/CMapObject.h"
#include "world/snapshot/CObjectRefList.h"

#include <cstdint>

class CParticleSet;
class CWStr;

// A passive object on the map: scenery, wall pieces whose tops link to each other and to the ground, raised walkway
// pieces with slopes, pieces set on a cell edge or corner, and pieces of a shape family that change their shape to
// join their neighbours. Its type record decides how it is placed, how it changes the cell grid and how it joins.
class CPassive : public CMapObject
{
public:
    // Record field 33, the passive flag word: the kind in its low four bits (1 and 2 wall pieces, 3 and 4 raised
    // walkways, 5 and 6 ground structures), the minimap colour class in bits 4-7, and the flags below.
    static constexpr int32_t FieldPassiveKind = 33;
    static constexpr int32_t ShapeFamilyBit = 0x100;
    static constexpr int32_t CornerBit = 0x800;
    static constexpr int32_t EdgeBit = 0x1000;
    static constexpr int32_t CornerOrEdgeBits = 0x1800;
    static constexpr int32_t DryCellsBit = 0x2000;
    static constexpr int32_t SmokeBit = 0x4000;
    static constexpr int32_t NotObstacleBit = 0x8000;
    static constexpr int32_t HiddenUntilSeenBit = 0x20000;
    static constexpr int32_t RepairableBit = 0x80000;
    static constexpr int32_t FrameFromPositionBit = 0x1000000;
    static constexpr int32_t ReportHitsBit = 0x40000000;
    // Record field 34: the second flag word (bits 0x200 and 0x80000 let searches for objects without a player take
    // the object).
    static constexpr int32_t FieldPassiveFlags2 = 34;
    // Flag word bit 30: every hit that changes the object's hit points is told to the mission script of the world
    // the object stands in.
    static constexpr uint32_t FlagReportsHits = 0x40000000;
    // Object flag word: while set, hits with damage values are refused.
    static constexpr uint32_t FlagRefusesHits = 0x2000;
    // Object flag word: set by the first hit that changed the hit points, from when on the object follows who sees
    // it; and the mark of an object that follows another one's sight instead.
    static constexpr uint32_t FlagFollowsSight = 0x400;
    // Object flag word: an object that belongs to another one (a ghost attached to a ghost, a bridge gate's bridge
    // part) follows no sight of its own.
    static constexpr uint32_t FlagAttachedGhost = 0x8000;
    // The display byte that marks a bridge gate's bridge part.
    static constexpr uint8_t BridgePartDisplay = 254;
    // The smoke it emits (the id of a link pair) and what remains of it (the generic remains type), -1 none; the byte
    // whose bit 0 makes it unattackable, the closed sides of a walkway piece (bit 0 north, 1 east, 2 south, 3 west in
    // its own frame), and the foundation a side's connected piece of this type is built on (-1 none).
    static constexpr int32_t FieldSmokeType = 39;
    static constexpr int32_t FieldRemainsType = FieldRemains;
    static constexpr int32_t FieldAttackByte = 42;
    static constexpr int32_t FieldClosedSides = 43;
    static constexpr int32_t FieldFoundationType = 49;
    // The placement flags are the low 16 bits of the type word (field 5): bits 0-2 footprint occupancy, 0x30 random
    // sinking, 0x40 random facing, 0x80 facing fitted to the terrain, 0x300 random offset.
    static constexpr int32_t PlaceSinkMask = 0x30;
    static constexpr int32_t PlaceRandomFacing = 0x40;
    static constexpr int32_t PlaceTerrainFacing = 0x80;
    static constexpr int32_t PlaceOffsetMask = 0x300;
    // The grid-change modes.
    static constexpr int32_t GridApply = 4;
    static constexpr int32_t GridRemove = 0;
    // Mesh slots: the smoke hook and the two ends of a sloping top.
    static constexpr int32_t SmokeSlot = 40;
    static constexpr int32_t SlopeSlotA = 44;
    static constexpr int32_t SlopeSlotB = 45;
    // Trace ids of the smoke made at placement.
    static constexpr int32_t SmokeFireTraceId = 500;
    static constexpr int32_t SmokeTraceId = 505;

    CPassive() = default;

    uint32_t GetClassId() const override;
    // The map object's part, then the side, slope, hit and service ticks, seen mask, placing player and class. An
    // edge, corner or wall piece whose stored side lies outside -1..3 fails the load (state 2).
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    // Placement at a cell: height from the ground, facing, offset and sinking from the position hash, the grid
    // change, shapes and smoke.
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    // Removal: the grid change taken back, units on a removed wall or walkway destroyed, artefacts fall.
    int32_t UnregisterNet(int32_t mode) override;
    // Placed again at its cell by the rules of its type (an artefact whose ground went from under it).
    void PlaceAgain();
    // After a saved game is loaded the grid change is made again (the cell words are rebuilt on loading).
    void AfterLoad() override;
    // Registered again after a load: a placed object counts in its bucket again (the counts are not saved).
    int32_t ReRegisterNet() override;
    CGeneric* CreateRemains(int32_t overkill) override;
    bool IsObstacle(int32_t includeSpecial) override;
    bool IsNetObject() override;
    // The damage operations of map objects (null while the object refuses hits). A hit that changes the hit points
    // of an object whose type reports hits raises the mission's hit event with the object that dealt it (for a
    // missile its shooter; nobody for a hit without a shot).
    CMapObject* Hit(const CShort3& impact, int32_t slot, const int32_t* damage, int32_t extra) override;
    CMapObject* HitAt(CGeneric* shot, const CShort3& impact, int32_t slot, const int32_t* damage,
                      int32_t extra) override;
    int32_t IsSeenBy(uint16_t playerMask) override;
    uint16_t GetPlayerMask() override;
    // The end of a visibility period for an object that was hit: the players who no longer see it keep a ghost.
    void UpdateSeenMasks(int32_t bit) override;
    void StepVisibility(int32_t bit) { UpdateSeenMasks(bit); }
    // The current seen mask replaced (the object's neutral count in its bucket follows it).
    void SetPlayerMask(uint16_t mask) override { SetSeenMasks(m_wSeenBefore, mask); }
    // The players of the mask see the object now; the local player's first sight of it redraws it.
    virtual void AddSeenMask(uint16_t playerMask);
    // Every player of the mask sees the object in this period.
    int32_t IsSeenNowBy(uint16_t playerMask) const { return (m_wPlayerMask & playerMask) == playerMask ? 1 : 0; }
    uint16_t GetVisibilityMask() const { return static_cast<uint16_t>(m_wSeenBefore | m_wPlayerMask); }
    // Neutral objects the sides' sight passes look at: one some player does not see, one that searches for objects
    // without a player take, or any object that takes part in network play.
    bool CountsAsUnowned() override;
    bool CountsInNeutralGrid() { return CPassive::CountsAsUnowned(); }
    // Draws (1) or removes (0) the object's cells on the minimap in its colour class.
    void RefreshMinimap(int32_t show);
    int32_t IsAttackable() override;
    // The hook point of mesh slots 36-39 nearest to a position (slots the mesh lacks are skipped; the object's
    // position when none): its index 0-3. The second form looks at slots 40-43 and also gives the distance.
    int32_t GetNearestHookPointA(const CShort3& position, CShort3& point);
    int32_t GetNearestHookPointB(const CShort3& position, CShort3& point, int32_t& distance);
    // The terrain under the object changed: its links are laid again (the world's cells keep what pieces set).
    void ClearFootprintEdges() override;

    // The height of the top at a position and at a cell of the footprint.
    virtual int32_t GetHeightAtPos(const CShort3& position);
    virtual int32_t GetSurfaceHeightAt(int32_t x, int32_t y);

    // Whether the type is a wall or walkway piece (kind 1..4) or a corner or edge piece.
    bool IsBridge() const;
    bool IsCornerOrEdge() const;
    // The placement of a piece with its top height and side (a line piece or a level's bridge line).
    int32_t PlaceBridge(int32_t cellX, int32_t cellY, int32_t alpha, int32_t rawZ, int32_t side);
    int32_t PlacePiece(int32_t cellX, int32_t cellY, int32_t direction, int32_t z, int32_t side);
    // The placement with a side value given by the creator.
    int32_t PlaceWithExtra(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t side);
    int32_t CreatePosWithParam(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t side);
    // Stores z, lays out the slope again and applies the grid change again.
    void SetHeight(int32_t z);

    // The type's flag word (record field 33): the kind in its low four bits.
    int32_t GetPassiveKind() const;
    int32_t GetKind() const { return GetPassiveKind() & 0xF; }
    int32_t GetPlacementFlags() const;
    int8_t GetSide() const { return m_nSide; }
    void SetSide(int32_t side) { m_nSide = static_cast<int8_t>(side); }
    uint8_t GetSlopeKind() const { return m_nSlopeKind; }
    uint16_t GetHeightStart() const { return m_wHeightStart; }
    uint16_t GetHeightEnd() const { return m_wHeightEnd; }
    int8_t GetPlacedBy() const { return m_nPlacedBy; }
    void SetPlacedBy(int32_t player, int32_t placementClass)
    {
        m_nPlacedBy = static_cast<int8_t>(player);
        m_nPlacementClass = static_cast<uint8_t>(placementClass);
    }
    uint8_t GetPlacementClass() const { return m_nPlacementClass; }
    uint16_t GetSeenBefore() const { return m_wSeenBefore; }
    // Marks the object as part of another one (flag bit 15, saved with the flag word).
    void MarkAttached() { m_flags |= FlagAttachedGhost; }
    bool IsAttached() const { return (m_flags & FlagAttachedGhost) != 0; }
    // The display byte (not saved, as an active object's is not): 0, or 254 on a bridge gate's bridge part.
    void SetDisplayFlag(uint8_t value) { m_byDisplay = value; }
    uint8_t GetDisplayFlag() const { return m_byDisplay; }

    // Switches to another record of the type's category and takes its meshes; non-zero when the type changed.
    virtual int32_t SetTypeIndex(int32_t index);
    int32_t SetShapeIndex(int32_t index) { return SetTypeIndex(index); }
    // A wall or shape-family piece takes the shape its neighbours ask for (connections are only added).
    virtual void UpdateWallShape();
    // Stores the direction byte alone.
    virtual void SetDirectionByte(uint8_t direction) { m_dir.x = direction; }
    // Whether this object overlaps an object placed at a cell (x, y, level) with a facing: the first test serves
    // types with flag 0x800, the second those with flag 0x1000. Never on another level.
    virtual int32_t CollidesWithBuilding(const CMapObject* placed, int32_t x, int32_t y, int32_t level, int32_t facing,
                                         int32_t unused);
    virtual int32_t CollidesWithBuildingAlt(const CMapObject* placed, int32_t x, int32_t y, int32_t level,
                                            int32_t facing, int32_t unused);

    // The grid change (mode 4 apply, 0 remove) at a cell, level and direction (-1: the object's own).
    virtual void ApplyToGrid(int32_t mode, int32_t x, int32_t y, int32_t level, int32_t direction);
    // The link bits of the cell word that let units walk along and onto the object.
    void ApplyGridLinks();
    // The connection bits of a wall piece from its shape index and facing quarter.
    int32_t GetWallBits() const;
    // The height of a walkway's top along one side (0 north, 1 east, 2 south, 3 west).
    int32_t GetEdgeHeight(int32_t side) const;
    // A walkway links towards a side, and across the diagonal block of two sides.
    bool ConnectsOnSide(int32_t side, int32_t cellX, int32_t cellY) const;
    // Shape families: gathers the neighbours' bits and takes the shape; neighbours update in turn.
    void UpdateShape();
    void UpdateNeighbourShapes();
    // Edge and corner pieces: the cells a building footprint must not cover.
    int32_t EdgeCellsCovered(const CMapObject* object, int32_t x, int32_t y, int32_t level, int32_t direction,
                             int32_t any) const;
    int32_t CornerCellsCovered(const CMapObject* object, int32_t x, int32_t y, int32_t level, int32_t direction,
                               int32_t any) const;

    // The shape and facing of the piece at an index of a planned line of wall pieces.
    static void WallLineShape(const CShort3* positions, int32_t count, int32_t index, int32_t side, int32_t z,
                              int32_t typeId, int32_t& shape, int32_t& direction);
    // Ground under a piece: the corners of a cell's side (0 south, 1 north, 2 east, 3 west, -1 all four) above
    // z - 10 go down to z - 20.
    static void LowerTerrainUnder(int32_t x, int32_t y, int32_t z, int32_t side);
    // Over an object's footprint rectangle at a cell and direction with a border of one cell: corners of the borders
    // the flags name (1 first row, 2 last row, 4 first column, 8 last column) within 128 of z are set to z - 3, every
    // other corner above z - 10 goes down to z - 20.
    static void LowerTerrainInRect(const CMapObject* object, int32_t x, int32_t y, int32_t direction, int32_t z,
                                   int32_t borders);
    // Clears the flag of every border of the rectangle (corners, right and bottom inclusive) with a corner more than
    // 128 away from z; 1 while any flag is left (and at once for none).
    static int32_t CheckBorderHeights(const CInt4& rect, int32_t z, int32_t& borders);
    // Bridges and water-edge buildings (objects/placement). A connected piece has a connection on a side code
    // (0 north, 1 east, 2 south, 3 west) once turned by the facing's quarter: 1, else 0.
    int32_t TestSideConnection(int32_t side, int32_t facing, int32_t unused1, int32_t unused2) const;
    // Over the footprint rectangle's corners at a cell and facing: corners on a land side's edge (side bits 1 top,
    // 2 bottom, 4 left, 8 right) within 128 of the base go to base - 3, others above base - 10 to base - 20.
    void ShapeGroundUnder(int32_t x, int32_t y, int32_t facing, int32_t base, int32_t landSides) const;
    // The sides of a footprint rectangle whose edge corners all lie within 128 of the base stay in the mask.
    static int32_t AreEdgeHeightsLevel(const CInt4& rect, int32_t base, int32_t& sides)
    {
        return CheckBorderHeights(rect, base, sides);
    }
    // A side 0-7 of a walkway turned into its own frame is closed by the mask.
    static bool IsSideClosed(int32_t side, int32_t facing, int32_t closedMask, int32_t a, int32_t b);
    // The wall tables: shape and rotation quarter by connection bits and side (-1..3).
    static int32_t WallShape(int32_t bits, int32_t side);
    static int32_t WallRotation(int32_t bits, int32_t side);
    static int32_t WallBitsOf(int32_t shape, int32_t quarter);
    // The shape-family tables.
    static int32_t FamilyShape(int32_t bits);
    static int32_t FamilyRotation(int32_t bits);
    static int32_t FamilyBitsOf(int32_t shape, int32_t quarter);

protected:
    int32_t GetMeshHeight() const;
    // The mesh's height of a footprint cell at a facing quarter.
    int32_t GetCellHeightOf(int32_t k, int32_t quarter) const;
    // The slope of the top from mesh slots 44 and 45.
    void SetupSlope();
    // The position-hash draws of placement.
    int32_t FirstDraw() const;
    int32_t TerrainFacing() const;
    void MakeSmoke();
    // The neighbour update of wall pieces after this one is placed.
    void UpdateWallNeighbours();
    // The computer players of every side in the object's world hear that it is going.
    void TellComputerPlayersOfRemoval();

    int8_t m_nSide = -1;
    uint8_t m_nSlopeKind = 0;
    uint16_t m_wSlopeStart = 0;
    uint16_t m_wSlopeEnd = 0;
    uint16_t m_wHeightStart = 0;
    uint16_t m_wHeightEnd = 0;
    int32_t m_tLastHit = 0;
    int32_t m_tLastService = 0;
    uint16_t m_wSeenBefore = 0;
    int8_t m_nPlacedBy = -1;
    uint8_t m_nPlacementClass = 0;
    uint8_t m_byDisplay = 0;

private:
    // Both seen masks set at once, the object's neutral count in its bucket following them.
    void SetSeenMasks(uint16_t seenBefore, uint16_t current);
    // After a hit: only the players who see the attacker still see the object; the others keep a ghost of it.
    void NarrowSightAfterHit(CGeneric* attacker);
    // A hit by an attacker (the shot itself, or null) that the mission hears was dealt by source.
    CMapObject* HitFrom(CGeneric* attacker, CGeneric* source, const CShort3& impact, int32_t slot,
                        const int32_t* damage, int32_t extra);
};

// The minimap colour of a passive flag word's colour class (bits 4-7); 0 for none.
int32_t MinimapColourOf(int32_t flags);
// Two wall pieces (kinds 1 and 2) belong together: both of kind 2, or of kind 1 with one category; and one z.
bool WallPiecesBelong(const CPassive& a, int32_t typeId, int32_t z);
// The shape and facing that a piece of a shape-family type would take at a cell from its neighbours, counting
// (x2, y2) (x2 -1: none) as one; 0 with both 0 for a type of no shape family.
int32_t GetConnectedPieceShape(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t x2, int32_t y2,
                               int32_t& shape, int32_t& direction);
// The type is passive of kind 2, respectively kind 4 (0 for -1).
int32_t IsWallKind2(int32_t typeId);
int32_t IsWalkwayKind4(int32_t typeId);
// The pieces whose tops link (walls, walkways, edge and corner pieces) around a rectangle lay their links again
// after the terrain pass recomputed the cells there; true when any did.
bool ReapplyPassiveLinks(const CInt4& rect, int32_t level);
// The wall or walkway piece whose top covers the cell, without a reference; null when none.
CPassive* GetPieceInCell(int32_t x, int32_t y);

// Animated scenery and the artefact family built on it: a passive object whose type needs more than a still mesh (a
// looping animation or a particle effect, smoke and lights at mesh slots 48 to 63, lights switched at dusk and dawn,
// timed day and night animation states, a collapse into its remains). Artefacts, ambient creatures and flee zones
// derive from it.
class CArtefact : public CPassive
{
public:
    // Passive flag word: the type has the day and night animation states (visual-state bits 16 and 32).
    static constexpr int32_t DayNightStatesBit = 0x200000;
    static constexpr uint8_t DayState = 16;
    static constexpr uint8_t NightState = 32;
    // Record fields: the light type (the id of the link pair named in 40; the smoke type is the passive's), the day
    // animation length and pause and the night animation length and pause (unsigned ticks, 0 switches a state off).
    static constexpr int32_t FieldLightType = 41;
    static constexpr int32_t FieldDayLength = 44;
    static constexpr int32_t FieldDayPause = 45;
    static constexpr int32_t FieldNightLength = 46;
    static constexpr int32_t FieldNightPause = 47;
    // Fields of the destruction sequence record (field 20 names it): the collapse flag, delay and sink time, after
    // the eight stages' words; collapsing buildings read the same three.
    static constexpr int32_t FieldCollapseFlag = 67;
    static constexpr int32_t FieldCollapseDelay = 68;
    static constexpr int32_t FieldSinkTime = 69;
    static constexpr int32_t FirstSmokeSlot = 48;
    static constexpr int32_t FirstLightSlot = 56;
    static constexpr int32_t SlotsPerKind = 8;
    static constexpr int32_t AttachedSmokeTraceId = 716;
    static constexpr int32_t LightTraceId = 755;

    CArtefact() = default;
    ~CArtefact() override;
    uint32_t GetClassId() const override;
    // The passive part, then the particle object (presence word and its form), the collapse, the children, the
    // lights, the day animation timers and the on-screen counter.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    // The passive placement, then the smoke and lights at their slots and the first day animation timer.
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    int32_t UnregisterNet(int32_t mode) override;
    void ReleaseHeld(int32_t mode) override;
    int32_t Step(int32_t unused) override;
    int32_t EditorStep() override;
    // A type with a collapsing destruction sequence stays on the map while it collapses.
    int32_t Destroy(int32_t overkill) override;
    // The children follow the object's seen mask (dark lights and paused smoke excepted).
    void UpdateSeenMasks(int32_t bit) override;
    void SetPlayerMask(uint16_t mask) override;
    // Artefacts lying on the map count among the objects without a player, which artefact searches look for.
    bool CountsAsUnowned() override;

    // Whether smoke and lights are made at placement, and whether the smoke shows.
    virtual int32_t HasAttachments() { return 1; }
    virtual int32_t SmokesActive() { return 1; }
    // The renderer drew the object this frame. The counter only restarts particle effects on screen: no decision
    // of the simulation reads it.
    virtual void OnDrawn(int32_t count) { m_byOnScreen = static_cast<uint8_t>(count); }

    // The animated object's own step: particles or frames, lights, day and night states, collapse. 0 once the
    // collapse has ended and the object has gone.
    int32_t StepAnimated();
    // The highest footprint cell of the mesh in the object's heading quarter (-10 when none is occupied).
    int32_t GetMeshTopHeight() const;

    CParticleSet* GetParticles() const { return m_pParticles; }
    int32_t IsCollapsing() const { return m_bCollapsing; }
    int16_t GetCollapseTicks() const { return m_nCollapseTicks; }
    int32_t GetChildCount() const { return m_aChildren.GetSize(); }
    CGeneric* GetChild(int32_t index) const;
    int8_t GetLights() const { return m_chLights; }
    int16_t GetDayAnimTimer() const { return m_nDayAnimTimer; }
    int16_t GetDayAnimCheck() const { return m_nDayAnimCheck; }
    uint8_t GetOnScreen() const { return m_byOnScreen; }

protected:
    int32_t TypeInt(int32_t field, int32_t fallback) const;
    void CreateAttachments();
    void StepLights();
    void SwitchLights(bool on);
    void StepDayAnimation();
    int32_t StepCollapse();
    void SetupParticles();
    void ReleaseChildren();
    // The children's player masks follow the object's.
    void PassMaskToChildren();

    CParticleSet* m_pParticles = nullptr;
    int32_t m_bCollapsing = 0;
    int16_t m_nCollapseTicks = 0;
    int16_t m_nSinkTicks = 0;
    int32_t m_nExcessDamage = 0;
    int16_t m_nSinkDepth = 0;
    CObjectRefList m_aChildren;
    int8_t m_chLights = 0;
    int16_t m_nDayAnimTimer = 0;
    int16_t m_nDayAnimCheck = 0;
    uint8_t m_byOnScreen = 0;
};

// A flee zone: every 41 ticks it sends the moveable units within its radius running to cells beyond it, straight
// away from its centre, until its lifetime is over.
class C2040211 : public CArtefact
{
public:
    // Record fields of a zone made by name: its lifetime (ticks) and radius (cells).
    static constexpr int32_t FieldLifetime = 36;
    static constexpr int32_t FieldRadius = 37;
    static constexpr int32_t ScarePeriod = 40;
    static constexpr int32_t FirstScare = 20;
    // A flee order is command 8 whose second position has this level byte.
    static constexpr uint16_t CommandFlee = 8;
    static constexpr uint8_t FleeLevelByte = 255;

    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    // The animated placement; the zone stands at its cell's placement height with its day state on.
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    int32_t Step(int32_t unused) override;

    void SetParams(int32_t lifetime, int32_t radius)
    {
        m_nLifetime = lifetime;
        m_nRadius = radius;
    }
    int32_t GetLifetime() const { return m_nLifetime; }
    int32_t GetRadius() const { return m_nRadius; }
    int32_t GetScareTimer() const { return m_nScareTimer; }
    // Sends the units within the radius away.
    void ScareUnits();

private:
    int32_t m_nLifetime = 0;
    int32_t m_nRadius = 0;
    int32_t m_nScareTimer = FirstScare;
};

// The height (z word, level bits included on level 1) at which an object stands on a cell.
int32_t GetPlacementHeight(int32_t x, int32_t y, int32_t level);
// Moves a cell to a usable cell for ground units within five rings around it; unchanged when none is.
void FindFreeCellNear(int32_t& x, int32_t& y, int32_t level);

// Ambient life: a flyer (kind 12) that wanders over the ground ahead, follows others of its kind and keeps to day or
// night, or an idler (kind 13) that plays five animation sequences in random order with one smoke.
class C8040211 : public CArtefact
{
public:
    static constexpr int32_t KindFlyer = 12;
    static constexpr int32_t KindIdler = 13;
    static constexpr int32_t FliesByDayBit = 0x4000000;
    static constexpr int32_t FliesByNightBit = 0x8000000;
    // Record fields: the speed (1/256 cell a tick), the home radius (cells) and the id of the link pair naming the
    // record with the idler's five sequences (first and last frame each, from its field 1 on).
    static constexpr int32_t FieldSpeed = 36;
    static constexpr int32_t FieldHomeRadius = 37;
    static constexpr int32_t FieldSequenceRecord = 49;
    static constexpr int32_t Sequences = 5;
    static constexpr int32_t IdlerSmokeTraceId = 731;
    static constexpr int32_t MaxHeight = 8191;
    static constexpr uint16_t MaskShown = 0xFFFF;
    static constexpr uint16_t MaskUndecided = 0x8000;

    ~C8040211() override;
    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    void ReleaseHeld(int32_t mode) override;
    int32_t UnregisterNet(int32_t mode) override;
    void Deselect() override;
    CGeneric* GetEquipment(int32_t index) override;
    int32_t GetEquipmentCount() override;
    int32_t Step(int32_t unused) override;
    int32_t EditorStep() override;
    void OnDrawn(int32_t count) override;
    int32_t HasAttachments() override { return IsFlyer() ? 1 : 0; }

    bool IsFlyer() const { return GetKind() == KindFlyer; }
    bool IsIdler() const { return GetKind() == KindIdler; }
    int16_t GetTimer() const { return m_nTimer; }
    int16_t GetTurn() const { return m_nTurn; }
    uint16_t GetFloor() const { return m_nFloor; }
    uint16_t GetCeiling() const { return m_nCeiling; }
    C8040211* GetLeader() const { return m_pLeader.Get(); }
    uint8_t IsFollowed() const { return m_bFollowed; }
    const CShort3& GetHome() const { return m_ptHome; }
    // The roll byte of the direction: -10 .. 10, the flyer's tilt in turns.
    int8_t GetRoll() const { return static_cast<int8_t>(m_dir.z); }

private:
    uint32_t Speed() const;
    bool ActiveNow() const;
    void FlightStep();
    void Decide(uint32_t speed);
    void LetLeaderGo();
    void FindLeader(uint32_t speed);
    void StoreStep(uint32_t speed);
    void Roll(int32_t towards);
    void DecayRoll();
    void StepIdler();
    void StartSequence(int32_t sequence);
    void MakeIdlerSmoke();
    void ReleaseSmokes();
    void LoadSequences();

    int16_t m_nTimer = 0;
    int16_t m_nStepX = 0;
    int16_t m_nStepY = 0;
    int16_t m_nTurn = 0;
    uint16_t m_nFloor = 0;
    uint16_t m_nCeiling = 0xFFFF;
    int16_t m_nHeightOffset = 0;
    CRefPtr<C8040211> m_pLeader;
    uint8_t m_bFollowed = 0;
    CShort3 m_ptHome;
    CObjectRefList m_aSmokes;
    bool m_bHasSequences = false;
    int32_t m_anSequences[2 * Sequences] = {};
};

// The touch artefact: every sixth tick the first other object standing on its cell and level is offered it.
class C4040211 : public CArtefact
{
public:
    static constexpr uint32_t TouchPeriod = 6;

    uint32_t GetClassId() const override;
    // The animated part, then the touch countdown (1 byte).
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t Step(int32_t unused) override;
    // An object standing on the artefact touched it: 0 when the artefact has gone (this one is killed).
    virtual int32_t OnTouched(CGeneric* unit);
    int8_t GetTouchCountdown() const { return m_nTouchCountdown; }

protected:
    int8_t m_nTouchCountdown = TouchPeriod - 1;
};

// An artefact lying on the map, collected by the unit that steps onto its cell: money, map uncovering, healing,
// strength, extra damage, a mission event or an item; it may come back after a delay.
class C14040211 : public C4040211
{
public:
    // Record fields: the value, five extra-damage values, the respawn delay (-1 never, 0 it stays) and the
    // artefact flag word.
    static constexpr int32_t FieldValue = 50;
    static constexpr int32_t FieldExtraDamage = 51;
    static constexpr int32_t FieldRespawnDelay = 56;
    static constexpr int32_t FieldArtefactFlags = 57;
    static constexpr int32_t ExtraDamageKinds = 5;
    enum : uint32_t
    {
        FlagHealFull = 1u << 0,
        FlagRefillMagic = 1u << 1,
        FlagAddMaxHitPoints = 1u << 2,
        FlagExtraDamage = 1u << 3,
        FlagMagicBase = 1u << 4,
        FlagHeal = 1u << 5,
        FlagAddMagic = 1u << 6,
        FlagMoney = 1u << 7,
        FlagUncoverMap = 1u << 8,
        FlagRPGMoney = 1u << 9,
        FlagOnlyRPG = 1u << 13,
        FlagNoNotice = 1u << 14,
        FlagTrigger = 1u << 15,
        FlagNoRPG = 1u << 21,
        FlagCurePoison = 1u << 23,
    };
    // The notice a player gets on first seeing the artefact.
    static constexpr int32_t SeenNoticeKind = 10;

    uint32_t GetClassId() const override;
    // The artefact base part, then value, owner, no-respawn byte, notified mask and amount.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    int32_t OnTouched(CGeneric* unit) override;
    // Non-zero when the unit used the artefact.
    virtual int32_t ApplyTo(CGeneric* unit);
    // Seen by the owner's side and allies; other players' sight adds them.
    void UpdateSeenMasks(int32_t bit) override;
    void SetOccupancy(int32_t value, int32_t x, int32_t y, int32_t level, int32_t heading) override;
    int32_t RemoveMapSign(uint16_t playerMask) override;
    // The players of the mask see it; each is told once with a notice unless the type says otherwise.
    void AddSeenMask(uint16_t mask) override;

    uint32_t GetArtefactFlags() const;
    int32_t GetValue() const { return m_nValue; }
    void SetValue(int32_t value) { m_nValue = value; }
    uint8_t GetOwner() const { return m_byOwner; }
    void SetOwner(uint8_t owner) { m_byOwner = owner; }
    void SetNoRespawn(uint8_t noRespawn) { m_bNoRespawn = noRespawn; }
    uint16_t GetNotified() const { return m_wNotified; }
    int32_t GetAmount() const { return m_nAmount; }

protected:
    int32_t m_nValue = -1;
    uint8_t m_byOwner = 255;
    uint8_t m_bNoRespawn = 0;
    uint16_t m_wNotified = 0;
    int32_t m_nAmount = 0;
};

// An artefact carrying one equipment type: an ordinary unit takes the item, a role-playing unit the artefact.
class C34040211 : public C14040211
{
public:
    // Record field 69: the type id of the equipment the artefact gives (field 68 names its record).
    static constexpr int32_t FieldCarriedEquipment = 69;

    uint32_t GetClassId() const override;
    int32_t GetCarriedEquipmentType() const;
    int32_t ApplyTo(CGeneric* unit) override;
};

// The effects of an artefact type's flag bits 0 to 6 on a unit; non-zero when any took.
int32_t ApplyArtefactEffects(int32_t typeId, CGeneric* unit);
// The first map artefact (or ghost of one) on a cell and level that the player sees; no reference.
CGeneric* FindArtefactAt(int32_t x, int32_t y, int32_t level, int32_t player);
// Map artefacts without the trigger flag on a cell and level.
int32_t CountArtefactsAt(int32_t x, int32_t y, int32_t level);
// Creates an artefact by its type's record name near a cell (see CreateArtefactOfType); null without such a record.
CGeneric* CreateArtefactAt(const char* typeName, int32_t x, int32_t y, int32_t level, int32_t search, int32_t value,
                           int32_t player);

class CArtefactHolder : public C4040211
{
public:
    // Trap kinds, and the states of a trap.
    enum : uint8_t
    {
        KindHold = 1,
        KindDamage = 2,
        KindHoldOnce = 3,
    };
    enum : uint8_t
    {
        StateArmed = 0,
        StateClosing = 1,
        StateHolding = 2,
        StateOpening = 3,
        StateSprung = 4,
        StateFiring = 5,
    };
    static constexpr int32_t DamageKinds = 5;
    static constexpr int32_t ModifierKinds = 4;
    static constexpr uint8_t NoOwner = 255;
    // Trap type record fields.
    enum : int32_t
    {
        FieldTrapKind = 52,
        FieldWeight = 53,
        FieldHoldTicks = 54,
        FieldDamage = 55,
        FieldModifiers = 60,
        FieldRange = 64,
        FieldPoison = 65,
        FieldPoisonTicks = 66,
        FieldPoisonEffect = 68,
        FieldArmedFrame = 69,
        FieldClosedFrame = 70,
        FieldOpeningFrame = 71,
        FieldOpenFrame = 72,
        FieldFiringEffect = 74,
        FieldLifetime = 75,
    };
    // Of the victim's type: its escape chance in percent every 30 held ticks and the percent of the trap's damage
    // an escape may cost it.
    static constexpr int32_t FieldVictimEscapeChance = 121;
    static constexpr int32_t FieldVictimEscapeDamage = 122;
    // Game random stream 1 tags of the escape and of its damage.
    static constexpr int32_t EscapeTag = 192;
    static constexpr int32_t EscapeDamageTag = 201;
    static constexpr int32_t EscapePeriod = 30;
    // A held victim pushed farther than this (1/256 cell) from the trap is let go.
    static constexpr int32_t HoldReach = 64;

    ~CArtefactHolder() override;
    uint32_t GetClassId() const override;
    // After the touch artefact's form: kind, state and owner player (bytes), hold ticks, five damage values, hold
    // left, the victim, life ticks and the owner unit.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    int32_t UnregisterNet(int32_t mode) override;
    void ReleaseHeld(int32_t mode) override;
    int32_t Step(int32_t unused) override;
    // An enemy moveable unit stepped onto the armed trap: it fires.
    int32_t OnTouched(CGeneric* unit) override;

    void Arm(int32_t holdTicks, int32_t ownerPlayer);
    void Disarm();
    // A damage trap laid by a spell (damage null: the type's).
    void ArmAsSpellTrap(const int32_t* damage, int32_t ownerPlayer);
    void SetOwnerUnit(CGeneric* unit);
    int32_t HoldsVictim() const { return m_pVictim != nullptr ? 1 : 0; }
    int32_t IsSprung() const { return IsReusable() && m_nTrapState == StateSprung ? 1 : 0; }
    int32_t IsReusableAndEmpty() const { return IsReusable() && m_pVictim == nullptr ? 1 : 0; }
    uint8_t GetTrapKind() const { return m_nTrapKind; }
    uint8_t GetTrapState() const { return m_nTrapState; }
    // The owner player's number; a saved byte outside 0..15 reads as none (255).
    uint8_t GetOwnerPlayer() const { return m_nOwnerPlayer; }
    int32_t GetHoldLeft() const { return m_nHoldLeft; }
    CGeneric* GetVictim() const { return m_pVictim; }
    CGeneric* GetOwnerUnit() const { return m_pOwnerUnit; }
    const int32_t* GetDamage() const { return m_anDamage; }
    // The trap's damage to one object at a distance in cells from the trap (0: full strength).
    void HurtAt(CGeneric* object, int32_t distance);

    // What characters may do with the holder: take it up (a sprung re-usable trap, empty of its victim), or lay
    // their own into it (it holds no victim and stands open); its kind (1, or another that only some characters
    // handle) and the weight its type has in an inventory.
    virtual int32_t IsFilled() { return HoldsVictim(); }
    virtual int32_t IsOpenForDeposit() { return IsSprung(); }
    virtual int32_t IsEmptyOfKind() { return IsSprung() != 0 && m_pVictim == nullptr ? 1 : 0; }
    virtual int32_t GetHolderKind() { return m_nTrapKind; }
    virtual int32_t GetItemWeight() { return TypeValue(FieldWeight, 0); }

private:
    bool IsReusable() const { return m_nTrapKind == KindHold || m_nTrapKind == KindHoldOnce; }
    int32_t TypeValue(int32_t field, int32_t fallback) const;
    void SetFrame(int32_t frame);
    void StepFrameToward(int32_t frame);
    void ApplyTrapDamage();
    void LetVictimGo();
    // A dead owner unit: a player's character is looked for again by its character id; any other is dropped.
    void RefindOwnerUnit();

    uint8_t m_nTrapKind = 0;
    uint8_t m_nTrapState = StateArmed;
    uint8_t m_nOwnerPlayer = NoOwner;
    int32_t m_nHoldTicks = 0;
    int32_t m_anDamage[DamageKinds] = {};
    int32_t m_nHoldLeft = 0;
    CGeneric* m_pVictim = nullptr;
    int32_t m_nLifeTicks = 0;
    CGeneric* m_pOwnerUnit = nullptr;
};

// The trap type's description for the interface (its text, then a line per damage value, class modifier, poison
// and range, and its weight) and its short parameter line (the same values without the weight, the poison and
// range joined by commas). A type id naming no record gives empty texts.
void BuildTrapDescription(int32_t typeId, CWStr& description, CWStr& parameterLine);

// The re-usable trap (kind 1 or 3) standing in the cell, without a reference; null when there is none.
CArtefactHolder* FindTrapAt(int32_t x, int32_t y, int32_t level);

// The artefact holder standing in the cell, without a reference (the grid holds it); null when there is none.
CArtefactHolder* FindArtefactHolderAt(int32_t x, int32_t y, int32_t level);

#include "objects/passive/C1040211.h"
