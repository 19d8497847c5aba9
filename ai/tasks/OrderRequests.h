#pragma once

#include <cstdint>

// Requests that put building and unit orders on a computer player's order list (the CAIPlayer operations
// AddBuildingOrder, AddBuildingOrderAt, AddUnitOrder, OrderBuilding, OrderUnit and IsUnitProduced live in
// OrderRequests.cpp). These are the values they share.
namespace aiorders
{
// A request for a type already listed raises that order to the asked priority; a missing prerequisite is asked for
// this much higher.
inline constexpr int32_t PrerequisiteBoost = 1;
// The priority a unit order asked at 0 takes while its producer has room for another order.
inline constexpr int32_t DefaultUnitPriority = 4;
// Features that make a building request spend an entry of the lost categories: record set, suppress clear.
inline constexpr uint32_t LostCategoryMask = 0x300;
inline constexpr uint32_t LostCategoryOn = 0x100;
// Feature that lets requests name a fixed site.
inline constexpr uint32_t FixedSiteFeature = 0x400;
// Flags of the side's build and order tests.
inline constexpr int32_t FlagLimitReached = 0x4;
inline constexpr int32_t FlagNoProducerRoom = 0x8;
inline constexpr int32_t FlagRequirementMissing = 0x10;
} // namespace aiorders
