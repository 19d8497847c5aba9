/*
 * Pairs the C++ classes of the object model with their class ids and hands the pairs to a registry
 * in one call. Each row ties a concrete class to an id constant through CClassInfo::For, so the
 * headers above are there to bring in the class definitions that the template names. Object
 * creation works from the id side: CreateGameObject reads a class id from a type's parameter
 * record and asks the program's registry for an object of that id. The id in a row therefore has
 * to agree with the one in the records.
 */
#include "objects/ObjectClasses.h"

#include "objects/C411.h"
#include "objects/C80000000.h"
#include "objects/CBuilding.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/CExpl.h"
#include "objects/CExplosionSequence.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
#include "objects/CGhostObject.h"
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "objects/placement/C10211.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/equipment/CEffectItem.h"
#include "objects/equipment/CEquipment.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"
#include "objects/flyers/FlyingObjects.h"

#include <iterator>

// In the order of the registered classes (the order only changes how fast a class is found).
void RegisterObjectClasses(CClassRegistry& registry)
{
    // The class and the id constant are matched by hand, and their names do not always agree:
    // CArmourItem goes under C421, CWeapon under C121 and CEffectItem under C1021. Check both
    // halves of a row when adding or changing one. The array is local and ends with this call.
    const CClassInfo classes[] = {
        CClassInfo::For<CGeneric>(ClassIds::Generic),
        CClassInfo::For<CMapObject>(ClassIds::MapObject),
        CClassInfo::For<CEquipment>(ClassIds::Equipment),
        CClassInfo::For<CActive>(ClassIds::Active),
        CClassInfo::For<C411>(ClassIds::C411),
        CClassInfo::For<C80111>(ClassIds::C80111),
        CClassInfo::For<C40111>(ClassIds::C40111),
        CClassInfo::For<CScriptedActive>(ClassIds::ScriptedActive),
        CClassInfo::For<C1040211>(ClassIds::C1040211),
        CClassInfo::For<C14040211>(ClassIds::C14040211),
        CClassInfo::For<CCommand>(ClassIds::Command),
        CClassInfo::For<CGhostObject>(ClassIds::GhostObject),
        CClassInfo::For<C1040111>(ClassIds::C1040111),
        CClassInfo::For<CArtefactHolder>(ClassIds::ArtefactHolder),
        CClassInfo::For<CRPGUnit>(ClassIds::RPGUnit),
        CClassInfo::For<CShopUnit>(ClassIds::ShopUnit),
        CClassInfo::For<CLookRoundEquipment>(ClassIds::LookRoundEquipment),
        CClassInfo::For<C2040111>(ClassIds::C2040111),
        CClassInfo::For<C2040211>(ClassIds::C2040211),
        CClassInfo::For<C34040211>(ClassIds::C34040211),
        CClassInfo::For<C10421>(ClassIds::C10421),
        CClassInfo::For<C11300111>(ClassIds::C11300111),
        CClassInfo::For<CBuilder>(ClassIds::Builder),
        CClassInfo::For<CArtefact>(ClassIds::Artefact),
        CClassInfo::For<CPassive>(ClassIds::Passive),
        CClassInfo::For<CMagic>(ClassIds::Magic),
        CClassInfo::For<C8040211>(ClassIds::C8040211),
        CClassInfo::For<C80000000>(ClassIds::C80000000),
        CClassInfo::For<CBuilding>(ClassIds::Building),
        CClassInfo::For<C10211>(ClassIds::C10211),
        CClassInfo::For<CHarvester>(ClassIds::Harvester),
        CClassInfo::For<CMoveable>(ClassIds::Moveable),
        CClassInfo::For<CArmourItem>(ClassIds::C421),
        CClassInfo::For<CWeapon>(ClassIds::C121),
        CClassInfo::For<CExplosionSequence>(ClassIds::ExplosionSequence),
        CClassInfo::For<C4040211>(ClassIds::C4040211),
        CClassInfo::For<CEffectItem>(ClassIds::C1021),
        CClassInfo::For<CSmokeFire>(ClassIds::SmokeFire),
        CClassInfo::For<C40411>(ClassIds::C40411),
        CClassInfo::For<C1020411>(ClassIds::C1020411),
        CClassInfo::For<CExpl>(ClassIds::Expl),
        CClassInfo::For<CSmoke>(ClassIds::Smoke),
        CClassInfo::For<CMissile>(ClassIds::Missile),
    };
    // The count comes from the array itself, so a row can be added or taken out without a number
    // to keep in step.
    registry.RegisterTable(classes, static_cast<int32_t>(std::size(classes)));
}
