/*
 * Turns a game object or a type id into the name shown on screen. GetObjectDisplayName first swaps
 * a building for its tower unit, then takes a scripted object's own name, and otherwise falls back
 * to GetTypeDisplayName, which looks up a translation key built from the type's record.
 */
#include "ui/ObjectDisplayName.h"

#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CScriptedActive.h"

#include <string>

namespace
{

bool IsOfClass(const CGeneric* object, uint32_t base)
{
    // Class ids are bit sets: the object matches when it has every bit of base, and further bits
    // do not matter.
    return object != nullptr && (const_cast<CGeneric*>(object)->GetClassId() & base) == base;
}

} // namespace

CWStr GetTypeDisplayName(int32_t typeId)
{
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    // The high 16 bits are the category, the low 16 the record: 0x00020005 is record 5 of category
    // 2.
    const int32_t c = typeId >> 16;
    if (typeId < 0 || c >= categories.GetSize())
        return CWStr();
    const CParCategory& category = categories[c];
    const CParRecord* record = category.GetRecord(typeId & 0xFFFF);
    if (record == nullptr)
        return CWStr();
    std::string key = std::string("translate") + (record->GetName() != nullptr ? record->GetName() : "");
    if (HasTranslation(key.c_str()) == 0)
    {
        const CParRecord* first = category.GetRecord(0);
        key = std::string("translate") + (first != nullptr && first->GetName() != nullptr ? first->GetName() : "");
    }
    CWStr text;
    TranslateToStr(text, key.c_str());
    return text;
}

CGeneric* GetShownObject(CGeneric* object)
{
    if (!IsOfClass(object, ClassIds::Building))
        return object;
    CGeneric* tower = static_cast<CBuilding*>(object)->GetTowerUnit();
    return tower != nullptr ? tower : object;
}

void GetObjectDisplayName(CGeneric* object, CWStr& out)
{
    out = CWStr();
    if (object == nullptr)
        return;
    object = GetShownObject(object);
    if (IsOfClass(object, ClassIds::ScriptedActive))
    {
        const CWStr& own = static_cast<CScriptedActive*>(object)->GetName();
        // An unnamed scripted object falls through to its type's name.
        if (!own.IsEmpty())
        {
            out = own;
            return;
        }
    }
    out = GetTypeDisplayName(object->GetTypeId());
}
