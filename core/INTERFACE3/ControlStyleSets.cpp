/*
 * Resolves the style set of a control part by number: a record of the set's state 0 lists the
 * numbers, and GetStyleSet turns one into a set.
 */
#include "core/INTERFACE3/ControlStyleSets.h"

int32_t PartStyleSetNumber(const CIfStyleSet* set, int32_t index)
{
    if (set == nullptr || index < 0)
        return -1;
    const uint32_t* record = FindStyleRecord(set->GetState(0), PartStyleSetRecord);
    // The low 16 bits of the word before the record bound the index.
    if (record == nullptr || static_cast<int32_t>(record[-1] & 0xFFFFu) <= index)
        return -1;
    return static_cast<int32_t>(record[index]);
}

CIfStyleSet* PartStyleSet(const CIfStyleSet* set, int32_t index)
{
    const int32_t number = PartStyleSetNumber(set, index);
    return number >= 0 ? ::GetStyleSet(number) : nullptr;
}

CIfStyleSet* PartStyleSetOr(const CIfStyleSet* set, int32_t index, int32_t fallbackNumber)
{
    const int32_t number = PartStyleSetNumber(set, index);
    return ::GetStyleSet(number >= 0 ? number : fallbackNumber);
}
