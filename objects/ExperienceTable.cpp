/*
 * Keeps one process-wide copy of the experience values, copied from a category of the parameter
 * database and read through a bounds-checked lookup. Loading clears the table first, so a failed
 * load leaves zeros and not the previous values.
 */
#include "objects/ExperienceTable.h"

#include "objects/CParamDatabase.h"

#include <algorithm>

namespace
{

int32_t g_experience[ExperienceRows][ExperienceColumns];

} // namespace

void LoadExperienceTable(int32_t typeId)
{
    for (auto& row : g_experience)
        std::fill(std::begin(row), std::end(row), 0);
    const CParamDatabase& database = CParamDatabase::Instance();
    if (typeId == -1)
        typeId = database.GetSpecialUpdateLink(2);
    const CParRecord* first = database.GetRecord(typeId);
    if (first == nullptr)
        return;
    // Drops the record number, so each existing record of a category selects the same table:
    // 0x50003 gives 0x50000.
    const int32_t category = typeId & 0x7FFF0000;
    for (int32_t row = 0; row < ExperienceRows; ++row)
    {
        const CParRecord* record = database.GetRecord(category | row);
        if (record == nullptr)
            break;
        for (int32_t column = 0; column < ExperienceColumns; ++column)
            g_experience[row][column] = record->GetInt(column);
    }
}

int32_t GetExperienceTableValue(int32_t row, int32_t column)
{
    if (row < 0 || row >= ExperienceRows || column < 0 || column >= ExperienceColumns)
        return 0;
    return g_experience[row][column];
}
