#pragma once

#include "core/CWStr.h"

#include <cstdint>

class CGeneric;

// The name under which the interface shows a game object: a building with a unit in its tower is shown as that
// unit (a construction site holding its tower object likewise); a scripted object keeps the name its script gave
// it; otherwise the translation of "translate" + its type's record name, or of "translate" + the name of the first
// record of the type's category when that key has no translation. Empty for a type id outside its category.
void GetObjectDisplayName(CGeneric* object, CWStr& out);
// The same for a type id alone.
CWStr GetTypeDisplayName(int32_t typeId);
// The object a building shows in its place: the unit in its tower, or the building itself.
CGeneric* GetShownObject(CGeneric* object);
