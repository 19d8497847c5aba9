#pragma once

#include <cstdint>

struct SUnitRatingInputs;

// The computer player's catalogues of the building categories and unit types its side may use (the CAIPlayer
// operations BuildBuildingCatalogue, MeasureBuildingType, BuildUnitCatalogue, FillUnitType, RateUnitType,
// RefreshUnitLimits and RecheckUnitTypes live in TypeCatalogues.cpp). These are the values and pure rules they share.
namespace aicatalogue
{
// Templates are measured as if their entrance stood on this cell.
inline constexpr int32_t MeasureCell = 50;
// The four facings of a building's direction records, in record order.
inline constexpr int32_t Headings[4] = {0, 64, 128, 192};
// The ring maximum of a footprint class made by the catalogue.
inline constexpr int32_t CatalogueRingMax = 10;
// Type-record flag of buildings that need no road beside them.
inline constexpr uint32_t FlagNoRoadSide = 0x4000;
// Bit of a unit type's capability byte that makes a fighting unit one of category B.
inline constexpr uint32_t CategoryBBit = 0x80;

// The category of an object type: its id with the low 16 bits clear.
inline uint32_t CategoryOf(int32_t typeId)
{
    return static_cast<uint32_t>(typeId) & 0xFFFF0000u;
}
// An availability value (the count a side's limit table gives a type) that lets the side have the type.
inline bool IsAvailable(int32_t availability)
{
    return availability > 0;
}
// The catalogue class (CAIUnitType::EClass) of a unit type: its objects' class id, the capability byte and whether
// it carries a weapon.
int32_t ClassifyUnit(uint32_t classId, uint32_t capabilities, bool armed);
// The combat rating of an armed unit type from its inputs, maximum hit points and price.
int32_t RateFromInputs(const SUnitRatingInputs& inputs, int32_t maxHitPoints, int32_t price);
} // namespace aicatalogue
