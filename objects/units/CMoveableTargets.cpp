/*
 * Fills a unit's table of action codes, one per kind of target, from the terrain its type can
 * enter, the services its type offers and its weapon. Terrain entries are written first and attack
 * entries last, because a unit without a weapon leaves the method before them. A sleeping unit
 * writes nothing, so the table stays as the caller passed it.
 */
#include "objects/CParRecord.h"
#include "objects/TypeRecordFields.h"
#include "objects/units/CMoveable.h"
#include "players/CTargetTable.h"

namespace
{

// Action codes a unit offers: move there, act on the object (two forms), move beside it, attack.
constexpr int32_t CodeMove = 3;
constexpr int32_t CodeAct = 4;
constexpr int32_t CodeActAlt = 5;
constexpr int32_t CodeMoveAhead = 6;
constexpr int32_t CodeAttack = 12;

bool AllowsTerrainClass(const CParRecord* record, int32_t terrainClass)
{
    return CMoveable::TerrainClassValue(record, terrainClass) != 0;
}

// The unit's table lists its entries numbered from 1: entry n is target kind n - 1.
void SetEntries(CTargetTable& table, std::initializer_list<int32_t> entries, int32_t code)
{
    // Entry 25, for example, is stored under target kind 24.
    for (int32_t entry : entries)
        table.Set(entry - 1, code);
}

void SetEntryRange(CTargetTable& table, int32_t first, int32_t last, int32_t code)
{
    table.SetRange(first - 1, last - 1, code);
}

} // namespace

void CMoveable::FillTargetTable(CTargetTable& table)
{
    if ((m_dwMoveFlags & MoveAsleep) != 0)
        return;
    const CParRecord* record = GetTypeRecord();
    const bool ground = AllowsTerrainClass(record, 0);
    const bool air = AllowsTerrainClass(record, 6);
    // A unit that admits both class 0 and class 6 takes the air ranges below instead, and so gets
    // no code from this method for entries 55 and 56.
    if (ground && !air)
    {
        SetEntries(table, {1, 3, 6, 7, 56, 57, 58, 59, 60}, CodeMove);
        SetEntries(table, {55}, CodeAct);
    }
    if (AllowsTerrainClass(record, 4))
        SetEntries(table, {4}, CodeMove);
    if (AllowsTerrainClass(record, 5))
        SetEntries(table, {5}, CodeMove);
    if (air)
    {
        SetEntryRange(table, 1, 7, CodeMove);
        SetEntryRange(table, 57, 60, CodeMove);
    }
    // A unit without a type record counts as having no capabilities, which skips both service
    // blocks.
    const uint32_t capabilities =
        record != nullptr ? static_cast<uint32_t>(record->GetInt(TargetTypeFields::Capabilities)) : 0;
    if ((capabilities & TargetTypeFields::ServesTowers) != 0)
    {
        SetEntries(table, {25, 26, 34, 35, 36}, CodeAct);
        SetEntries(table, {27, 28}, CodeActAlt);
    }
    if ((capabilities & TargetTypeFields::ServesGates) != 0)
    {
        SetEntries(table, {29, 30, 37, 38, 39}, CodeAct);
        SetEntries(table, {31, 32}, CodeActAlt);
    }
    SetEntries(table, {18}, CodeMoveAhead);
    if (weapon == nullptr)
        return;
    SetEntries(table, {15, 16, 17, 42, 43, 50}, CodeAttack);
    // These two entries need more than a weapon: its range must be above 0 and the unit must not
    // be camouflaged.
    if (GetMaxWeaponRange() > 0 && (m_dwMoveFlags & MoveCamouflaged) == 0)
        SetEntries(table, {53, 54}, CodeAttack);
}
