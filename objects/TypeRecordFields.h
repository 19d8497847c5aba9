#pragma once

#include <cstdint>

// The fields of the parameter database's records that the game reads by role, one table per data class. Object
// types named by a record are link pairs: the record name in one field, the object-type id in the next; these are
// the id fields.

// Race records (category type 10).
namespace RaceInfoFields
{
inline constexpr int32_t SoundSetType = 15;
inline constexpr int32_t UnitTalkType = 17;
inline constexpr int32_t BuildingTalkType = 19;
inline constexpr int32_t AnnouncementTalkType = 31;
// The piece types of the side-level placing commands (ids of link pairs; -1: the race has none): the connected
// piece, the simple line, the line, the gate and the terrain piece.
inline constexpr int32_t ConnectedPieceType = 4;
inline constexpr int32_t SimpleLineType = 6;
inline constexpr int32_t LineType = 8;
inline constexpr int32_t GateType = 10;
inline constexpr int32_t TerrainPieceType = 12;
// The money one block of terrain work costs (negative: the race does no terrain work).
inline constexpr int32_t TerrainWorkCost = 13;
// The equipment types a unit carries while an aura does it good or harm (ids of the link pairs 32 and 34; -1: none).
inline constexpr int32_t BeneficialAuraSignType = 33;
inline constexpr int32_t HarmfulAuraSignType = 35;
// The music pack record of the race (id of the link pair 36; -1: none).
inline constexpr int32_t MusicPackType = 37;
// The race's marker mesh set (id of the link pair 38; -1: none): a record whose first 24 fields name the meshes the
// placement and the command markers draw with.
inline constexpr int32_t MarkerMeshSetType = 39;
// The object type of the race's platoons (id of the link pair 44; -1: the race makes none).
inline constexpr int32_t PlatoonType = 45;
} // namespace RaceInfoFields

// Active object-type records: what a side pays and needs to place or order the type.
namespace ObjectTypeFields
{
// Money, a whole number (also what an update costs).
inline constexpr int32_t Cost = 13;
// Ticks of production (units) or of research and updates.
inline constexpr int32_t ProductionTime = 14;
// The building the side must own (any record of its category), or -1: the id of the active records' first link.
inline constexpr int32_t RequiredBuilding = 35;
// The building that produces a unit type, or -1: the id of the moving units' first link.
inline constexpr int32_t ProducingBuilding = 95;
// Equipment versions of an update line: -1 when the version needs no research update, anything else when the side
// must have researched the version (or a newer one) to use it.
inline constexpr int32_t RequiredUpdate = 63;
} // namespace ObjectTypeFields

// Building type records (class 0x10111); the type-valued roles are the ids of the building layout's link pairs.
namespace BuildingTypeFields
{
// 1 factory, 2 refinery, 3 gate, 4 bridge gate, 5 tower, 6 wall segment, 7 construction site.
inline constexpr int32_t Kind = 92;
inline constexpr int32_t ProductionGroup = 93;
// How many units each building of the type houses unless the side sets another number.
inline constexpr int32_t UnitsPerBuilding = 100;
// The type flag word.
inline constexpr int32_t TypeFlags = 94;
inline constexpr int32_t SiteType = 96;
inline constexpr int32_t LightType = 98;
inline constexpr int32_t ConnectionMask = 99;
inline constexpr int32_t NightLightType = 103;
inline constexpr int32_t PlacementEffectType = 105;
inline constexpr int32_t WallPieceType = 107;
inline constexpr int32_t BridgePartType = 109;
// Five protection percents of the tower unit.
inline constexpr int32_t FirstTowerProtection = 112;
inline constexpr int32_t TowerProtections = 5;
// Seven animation numbers of the refinery.
inline constexpr int32_t FirstRefineryAnimation = 117;
inline constexpr int32_t RefineryAnimations = 7;
// The mesh name of the marker that shows a selected building's rally point (empty: none).
inline constexpr int32_t RallyMesh = 124;

// Type flags.
inline constexpr uint32_t FlagLevel0 = 0x10;
inline constexpr uint32_t FlagLevel1 = 0x20;
inline constexpr uint32_t FlagNotSellable = 0x200;
inline constexpr uint32_t FlagKeepsGround = 0x1000;
inline constexpr uint32_t FlagKeepsSurface = 0x2000;
inline constexpr uint32_t FlagNoNeighbourTest = 0x4000;
inline constexpr uint32_t FlagTowerKeepsOwner = 0x8000;
inline constexpr uint32_t FlagKeepsOwner = 0x10000;
inline constexpr uint32_t FlagUnmannedGate = 0x20000;
// Counted with towers, sites and manned gates as a closed building by clicks and ghosts.
inline constexpr uint32_t FlagClosedGroup = 0x40000;
inline constexpr uint32_t FlagGateMoveVisual = 0x80000;
inline constexpr uint32_t FlagOpenGateClearsSide1 = 0x100000;
inline constexpr uint32_t FlagOpenGateClearsSide2 = 0x200000;
inline constexpr uint32_t FlagSeenByOwner = 0x800000;
} // namespace BuildingTypeFields

// Harvester type records (class 0x2300111): the unit's 135 words, then these; the debris type is the id of the
// harvester layout's link pair (the name in the field before).
namespace HarvesterTypeFields
{
// Money units the harvester carries.
inline constexpr int32_t Capacity = 135;
// Ticks between two takes from a cell.
inline constexpr int32_t HarvestDelay = 136;
// Money units delivered per experience point.
inline constexpr int32_t ExperienceStep = 137;
// Subtracted from the refinery's entrance heading (8 bits) to give the heading the harvester docks with.
inline constexpr int32_t UnloadHeadingOffset = 138;
// The object type thrown up after harvesting now and then (-1: none).
inline constexpr int32_t DebrisType = 140;
} // namespace HarvesterTypeFields

// Unit type records (class 0x300111 and its derived classes): what units read by role. A plain unit record has 135
// words: 0-91 are the active object's (sight and its type flags at 60 and 61 there), 92-134 the unit's. The link
// pairs of the unit layout (name -> id) take 94-95, 109-122 and 131-134; the other words are these.
namespace UnitTypeFields
{
// The unit flag word (bit 0 chooses the second kind of unit scripts).
inline constexpr int32_t UnitFlags = 92;
// The unit class 0 to 3 (above 3 counts as 3): which of a hit's four class percents scales the damage it takes.
inline constexpr int32_t UnitClass = 93;
// Bit 0: a unit that carries no attached object gives no kill experience.
inline constexpr int32_t AttachedObjectFlags = 96;
// Body kind byte: 1 hovering idle, 2 spin bands, 3 spinning body.
inline constexpr int32_t BodyKind = 97;
// Step factor while camouflaged.
inline constexpr int32_t CamouflageFactor = 98;
// The terrain-class table: one value per terrain class 0 to 6 (6 is the air); 0: the unit may not stand there,
// otherwise its step factor there. Movement, placing, routes and the target table all read this one table; the
// ground following reads its water classes 4 and 5 (words 103 and 104) as "stands on the water surface".
inline constexpr int32_t FirstTerrainClass = 99;
inline constexpr int32_t TerrainClasses = 7;
inline constexpr int32_t OnWater = FirstTerrainClass + 4;
inline constexpr int32_t OnDeepWater = FirstTerrainClass + 5;
static_assert(OnWater == 103 && OnDeepWater == 104, "the ground following reads the water classes at 103 and 104");
// Step factor while hurried.
inline constexpr int32_t HurryFactor = 106;
// Hit points a regeneration step restores.
inline constexpr int32_t HPRegenAmount = 107;
// Surface bits: byte 2 (bits 16 to 23) non-zero lets the type stand on every terrain; bit 16 also puts it on the
// water surface wherever it stands.
inline constexpr int32_t SurfaceBits = 108;
inline constexpr int32_t StandsAnywhereShift = 16;
inline constexpr uint32_t SurfaceAnyWater = 0x10000;
// The unit's animation record: the id of the link pair (the name in the field before).
inline constexpr int32_t AnimationRecord = 110;
// The name list a new unit takes its name from.
inline constexpr int32_t NameList = 123;
// Magic points a regeneration step restores.
inline constexpr int32_t MagicRegenAmount = 124;
// Fighting: the factor of an attack turn's ticks, the damage factor while asleep (0 or 1: as when awake), the
// hit-flag byte (0x20: the unit changes sides when hit instead of taking damage).
inline constexpr int32_t TurnFactor = 125;
inline constexpr int32_t SleepDamageFactor = 126;
inline constexpr int32_t HitFlags = 127;
// The conversion value: a percent that scales a skill's conversion chance, and the signed modifier a builder adds
// to its chance of converting the unit.
inline constexpr int32_t ConversionValue = 128;
} // namespace UnitTypeFields

// What a click on an object reads of its type, and what a unit offers to the human player's target table.
namespace TargetTypeFields
{
// Target flags of active types: the second target group, not selectable by clicking.
inline constexpr int32_t TargetFlags = 130;
inline constexpr uint32_t FlagSecondGroup = 0x02;
inline constexpr uint32_t FlagNotClickable = 0x04;
// Unit types offer what their terrain-class table (UnitTypeFields::FirstTerrainClass) lets them enter.
// Unit types: the capability byte (0x04 serves kind-5 buildings, 0x08 kind-3 and kind-4 buildings).
inline constexpr int32_t Capabilities = 129;
inline constexpr uint32_t ServesTowers = 0x04;
inline constexpr uint32_t ServesGates = 0x08;
} // namespace TargetTypeFields

// What the interface reads of an object type for its portrait (command panel, production button).
namespace PortraitTypeFields
{
// The mesh the portrait shows instead of the type's own (a mesh name; none: the type's main mesh).
inline constexpr int32_t PortraitMesh = 4;
// A picture style set shown instead of meshes; 0 or below: none (unset fields read 0).
inline constexpr int32_t PictureStyleSet = 24;
// The mesh-button record of the portrait's view values: the id of the active types' link pair 34 (-1: none).
inline constexpr int32_t ViewRecord = 35;
} // namespace PortraitTypeFields

// Mesh-button records (category type 8, five fields): the portrait's view values as float bit patterns.
namespace MeshButtonFields
{
inline constexpr int32_t OffsetX = 0;
inline constexpr int32_t OffsetY = 1;
inline constexpr int32_t ViewValue = 2;
inline constexpr int32_t ViewB = 3;
inline constexpr int32_t ViewC = 4;
inline constexpr int32_t Count = 5;
} // namespace MeshButtonFields
