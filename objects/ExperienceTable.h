#pragma once

#include <cstdint>

// The experience table: 13 rows (levels 0 to 12) of 12 values, row r taken from the first 12 fields of record r of
// an experience-level category of the parameter database.
inline constexpr int32_t ExperienceRows = 13;
inline constexpr int32_t ExperienceColumns = 12;

// Fills the table from the category of typeId (-1: the category of special-update link 2). Rows without a record,
// and every row when there is no such category, are 0; fields a short record lacks read as 0.
void LoadExperienceTable(int32_t typeId);
// The value at a row and column; 0 outside the table.
int32_t GetExperienceTableValue(int32_t row, int32_t column);
