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
} // namespace RaceInfoFields
