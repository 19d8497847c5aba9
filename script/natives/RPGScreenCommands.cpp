/*
 * Carries out a numbered screen command on one unit. IsRPGScreenCommand tells a caller whether a
 * number belongs to this set, and RunRPGScreenCommand does the work: it makes sure the unit is an
 * active CRPGUnit, reads the packet's arguments through a bounds-checked helper and hands them to
 * the matching method of the hero. Merchants, depots and units for hire arrive as handles and are
 * turned into objects on the way.
 */
#include "script/natives/RPGScreenCommands.h"

#include "objects/units/CRPGUnit.h"
#include "script/natives/DefaultUnitScript.h"

#include <cstdint>

namespace
{

enum : int32_t
{
    DropWornPiece = 24,
    RaiseSkillOrMagic = 34,
    RaiseStatus = 35,
    UseCarried = 36,
    DropCarried = 37,
    TakeOffWorn = 38,
    Sell = 39,
    SellWorn = 40,
    Buy = 41,
    HireOther = 42,
    Store = 188,
    StoreWorn = 189,
    TakeStored = 190,
};

// Only -1 is translated; 0 and other negative counts reach the hero's method unchanged.
int32_t CountOf(int32_t value)
{
    return value == -1 ? 1 : value;
}

// The slot packed into the high half of a packet's value.
int32_t SlotOf(int32_t value)
{
    // The cast to unsigned keeps the sign out of the shift: 0x00030000 gives slot 3, and
    // 0xFFFF0000 gives 65535 rather than -1.
    return static_cast<int32_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF);
}

} // namespace

bool IsRPGScreenCommand(int32_t command)
{
    // The range tests rely on 34 to 42 and 188 to 190 having no gaps; 25 to 33 and 43 to 187 are
    // refused.
    return command == DropWornPiece || (command >= RaiseSkillOrMagic && command <= HireOther) ||
           (command >= Store && command <= TakeStored);
}

int32_t RunRPGScreenCommand(CGeneric* unit, int32_t command, const int32_t* arguments, int32_t count)
{
    auto* hero = dynamic_cast<CRPGUnit*>(unit);
    if (hero == nullptr || !hero->IsActive())
        return 0;
    // An argument the packet does not carry reads as 0, so a short packet never reads past the
    // array.
    const auto argument = [&](int32_t index) { return index < count ? arguments[index] : 0; };
    const auto object = [&](int32_t index) { return unitscript::ObjectOf(argument(index)); };
    switch (command)
    {
        case DropWornPiece:
        {
            const int32_t index = argument(0);
            // The range is tested first, so CanDropEquipment is not asked about an index outside
            // the worn pieces.
            if (index >= 0 && index < hero->GetEquipmentCount() && hero->CanDropEquipment(index) != 0)
            {
                hero->DropEquipment(index, 1, 0);
                hero->UpdateCharacterData(1, 1, 0, 0, 0);
            }
            break;
        }
        case RaiseSkillOrMagic:
            // The two forms keep their ids in different places: 1,1,5,0 raises skill 5, while
            // 0,1,0,7 raises magic 7.
            if (argument(0) != 0)
                hero->RaiseLowerSkill(argument(1), argument(2));
            else
                hero->RaiseLowerMagic(argument(1), argument(3), 0);
            break;
        case RaiseStatus:
            hero->RaiseLowerStatus(argument(0), argument(1));
            break;
        case UseCarried:
            hero->UseArtefact(argument(0));
            break;
        case DropCarried:
            // The amount skips CountOf, so a -1 reaches DropArtefact as it stands.
            hero->DropArtefact(argument(0), argument(1));
            break;
        case TakeOffWorn:
            hero->TakeOffEquipment(argument(0));
            break;
        case Sell:
            hero->SellArtefacts(object(0), argument(1), CountOf(argument(2)));
            break;
        case SellWorn:
            hero->SellEquipment(object(0), SlotOf(argument(1)));
            break;
        case Buy:
            hero->BuyArtefacts(object(0), argument(1), CountOf(argument(2)));
            break;
        case HireOther:
            hero->HireUnit(object(0));
            break;
        case Store:
            hero->PutIntoDepot(object(0), argument(1), CountOf(argument(2)));
            break;
        case StoreWorn:
            hero->PutEquipmentIntoDepot(object(0), SlotOf(argument(1)));
            break;
        case TakeStored:
            hero->TakeFromDepot(object(0), argument(1), CountOf(argument(2)));
            break;
        default:
            break;
    }
    return 0;
}
