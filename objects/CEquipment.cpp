/*
 * Answers the class id for the equipment item and for each class derived from it here; beyond
 * these ids the bodies hold no behaviour of their own.
 */
#include "objects/CEquipment.h"

#include "objects/ClassIds.h"

uint32_t CEquipment::GetClassId() const
{
    return ClassIds::Equipment;
}

uint32_t C121::GetClassId() const
{
    return ClassIds::C121;
}

uint32_t CLookRoundEquipment::GetClassId() const
{
    return ClassIds::LookRoundEquipment;
}

uint32_t C421::GetClassId() const
{
    return ClassIds::C421;
}

uint32_t C10421::GetClassId() const
{
    return ClassIds::C10421;
}

uint32_t CMagic::GetClassId() const
{
    return ClassIds::Magic;
}

uint32_t C1021::GetClassId() const
{
    return ClassIds::C1021;
}
