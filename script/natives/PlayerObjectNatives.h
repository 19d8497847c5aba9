#pragma once

#include <cstdint>

class CGeneric;
class CNativeTable;
class CPlayer;

// Binds the natives of a script's player that count its units and buildings, pick one of its units, hand units and
// buildings to another player and create units, buildings and the player's own role-playing character on the map.
void BindPlayerObjectNatives(CNativeTable& table);

// The number of equipment names a unit is created with.
inline constexpr int32_t CreatedUnitEquipment = 8;

// A unit of the named type for the player, fully set up, with an item of each named equipment type that is not
// null, each replacing what its slot held. Null (nothing kept) for a null player or type name, a name the database
// does not hold, a failed creation, or an equipment item the unit may not take. The caller owns the creation
// reference.
CGeneric* CreateUnitWithEquipment(CPlayer* player, const char* typeName,
                                  const char* const (&equipment)[CreatedUnitEquipment]);
