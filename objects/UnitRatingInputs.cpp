// The values the computer players rate a unit type by, read from its type record and the records of its default
// equipment: armour adds defence, the first weapon gives its attack class, its rating value and its missile's
// damage, magic items set their kind's bit.
#include "objects/UnitRatingInputs.h"

#include "objects/C411.h"
#include "objects/CActive.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/equipment/CEquipment.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"

#include <cstdint>

namespace
{

const CParRecord* RatingRecordOf(int32_t typeId)
{
    return typeId < 0 ? nullptr : CParamDatabase::Instance().GetRecord(typeId);
}

uint32_t RatingClassOf(const CParRecord& record)
{
    return static_cast<uint32_t>(record.GetInt(0));
}

} // namespace

int32_t GetUnitRatingInputs(int32_t typeId, CPlayer*, SUnitRatingInputs& out)
{
    out = SUnitRatingInputs();
    const CParRecord* record = RatingRecordOf(typeId);
    if (record == nullptr)
        return 0;
    for (int32_t k = 0; k < SUnitRatingInputs::Values; ++k)
        out.defence[k] = record->GetInt(CMapObject::FieldArmour + k);
    bool armed = false;
    for (int32_t i = 0; i < CActive::DefaultEquipmentCount; ++i)
    {
        const CParRecord* item = RatingRecordOf(record->GetIntOr(CActive::FirstDefaultEquipmentField + 2 * i, -1));
        if (item == nullptr)
            continue;
        const uint32_t classId = RatingClassOf(*item);
        if (IsA(classId, ClassIds::C421))
        {
            for (int32_t k = 0; k < SUnitRatingInputs::Values; ++k)
                out.defence[k] += item->GetInt(CArmourItem::FieldArmour + k);
        }
        else if (IsA(classId, ClassIds::Magic))
        {
            const int32_t kind = item->GetInt(CMagic::FieldMagicKind);
            if (kind >= 0 && kind < 32)
                out.magicMask |= 1u << kind;
        }
        else if (IsA(classId, ClassIds::C121) && !armed)
        {
            armed = true;
            out.weaponClass = item->GetInt(CWeapon::FieldAttackType);
            // A weapon's tier is its rating value.
            out.weaponRating = item->GetInt(CEquipment::FieldTier);
            if (const CParRecord* missile = RatingRecordOf(item->GetIntOr(CWeapon::FieldMissile, -1)))
            {
                for (int32_t k = 0; k < SUnitRatingInputs::Values; ++k)
                    out.damage[k] += missile->GetInt(CMissile::FieldDamage + k);
            }
        }
    }
    return armed ? 1 : 0;
}
