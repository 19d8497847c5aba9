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
// The money one block of terrain work costs (negative: the race does no terrain work).
inline constexpr int32_t TerrainWorkCost = 40;
} // namespace RaceInfoFields

// Active object-type records: what a side pays and needs to place or order the type.
namespace ObjectTypeFields
{
// Money, a whole number.
inline constexpr int32_t Cost = 36;
// The building the side must own (any record of its category), or -1: the id of the active records' first link.
inline constexpr int32_t RequiredBuilding = 35;
// The building that produces a unit type, or -1: the id of the moving units' first link.
inline constexpr int32_t ProducingBuilding = 95;
} // namespace ObjectTypeFields

// Unit type records: what units read by role.
namespace UnitTypeFields
{
// The unit's animation record: the id of the link pair (the name in the field before).
inline constexpr int32_t AnimationRecord = 110;
// The name list a new unit takes its name from.
inline constexpr int32_t NameList = 105;
} // namespace UnitTypeFields
