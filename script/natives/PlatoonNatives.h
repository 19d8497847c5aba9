#pragma once

class CAIPlatoon;
class CGeneric;
class CNativeTable;

// The natives of the platoon script class: reading and arranging the members, ordering them, and the relation and
// bound queries that unit scripts have too (the twelve of those are bound in the game-object class as well, where
// they answer for any object). Every native answers 0 (or does nothing) for a null platoon and reports nothing.
void BindPlatoonNatives(CNativeTable& table);

namespace platoonnatives
{
// A moveable unit of the platoon's side joins it (leaving its old platoon); anything else changes nothing.
void AddUnitToPlatoon(CAIPlatoon& platoon, CGeneric* object);
// A moveable unit of this platoon leaves it; anything else changes nothing.
void RemoveUnitFromPlatoon(CAIPlatoon& platoon, CGeneric* object);
} // namespace platoonnatives
