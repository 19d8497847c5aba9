// The order natives of the game-object class: each hands its arguments to one order operation of the unit (the
// order runs at once while the unit walks, else it waits as the pending order), in the order of the unit's
// operation table. Every row is for units (0x300111) but the wait, which every scripted object (0x100111) takes.
#include "script/natives/GameObjectNativesB.h"
#include "script/natives/GameObjectNativesBRows.h"

namespace gonborders
{

using gonb::Unit;

// The point orders of the unit by their operation.
using PointOrder = void (CMoveable::*)(int32_t, int32_t, int32_t);
using NoArgumentOrder = void (CMoveable::*)();

void Wait(uint32_t self, int32_t ticks)
{
    if (CScriptedActive* object = gonb::Scripted(self))
        object->SetOrder(CScriptedActive::OrderWait, static_cast<uint16_t>(ticks));
}

template <PointOrder Order>
void AtPoint(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    if (CMoveable* unit = Unit(self))
        (unit->*Order)(x, y, level);
}

template <NoArgumentOrder Order>
void Plain(uint32_t self)
{
    if (CMoveable* unit = Unit(self))
        (unit->*Order)();
}

void MoveToFacing(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t facing)
{
    if (CMoveable* unit = Unit(self))
        unit->MoveToFacing(x, y, level, facing);
}

void MoveToRetryN(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t count)
{
    if (CMoveable* unit = Unit(self))
        unit->MoveToRetryN(x, y, level, count);
}

void MoveToObject(uint32_t self, uint32_t object)
{
    CMoveable* unit = Unit(self);
    CGeneric* target = gonb::Object(object);
    if (unit != nullptr && target != nullptr)
        unit->MoveToObject(target);
}

void ChangeFlightBand(uint32_t self, int32_t band)
{
    if (CMoveable* unit = Unit(self))
        unit->ChangeFlightBand(band);
}

void TurnTo(uint32_t self, int32_t direction)
{
    if (CMoveable* unit = Unit(self))
        unit->TurnTo(direction);
}

template <int32_t Refresh>
void CamouflageAtOnce(uint32_t self)
{
    if (CMoveable* unit = Unit(self))
        unit->CamouflageAtOnce(Refresh);
}

template <int32_t Refresh>
void UncamouflageAtOnce(uint32_t self)
{
    if (CMoveable* unit = Unit(self))
        unit->UncamouflageAtOnce(Refresh);
}

void PlayAnimation(uint32_t self, int32_t animation, int32_t loop, int32_t toIdle, int32_t seconds)
{
    if (CMoveable* unit = Unit(self))
        unit->PlayAnimation(animation, loop, toIdle, seconds);
}

void TalkTo(uint32_t self, uint32_t other)
{
    if (CMoveable* unit = Unit(self))
        unit->TalkTo(gonb::Object(other));
}

void ActAtPoint(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t typeId)
{
    if (CMoveable* unit = Unit(self))
        unit->ActAtPointOrder(x, y, level, typeId);
}

void AttackObject(uint32_t self, uint32_t object, int32_t shots)
{
    CMoveable* unit = Unit(self);
    CGeneric* target = gonb::Object(object);
    if (unit != nullptr && target != nullptr)
        unit->AttackObject(target, shots);
}

void AttackPoint(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t shots)
{
    if (CMoveable* unit = Unit(self))
        unit->AttackPoint(x, y, level, shots);
}

void CastMagic(uint32_t self, int32_t kind)
{
    if (CMoveable* unit = Unit(self))
        unit->CastMagic(kind);
}

void CastMagicOn(uint32_t self, int32_t kind, uint32_t object)
{
    CMoveable* unit = Unit(self);
    CGeneric* target = gonb::Object(object);
    if (unit != nullptr && target != nullptr)
        unit->CastMagicOn(kind, target);
}

void CastMagicAt(uint32_t self, int32_t kind, int32_t x, int32_t y, int32_t level)
{
    if (CMoveable* unit = Unit(self))
        unit->CastMagicAt(kind, x, y, level);
}

void CastMagicAtEx(uint32_t self, int32_t kind, int32_t x, int32_t y, int32_t level, int32_t argument)
{
    if (CMoveable* unit = Unit(self))
        unit->CastMagicAtEx(kind, x, y, level, argument);
}

} // namespace gonborders

void BindGameObjectOrderNatives(CNativeTable& table)
{
    using namespace gonborders;
    using gonb::Row;
    // Position and name in the class; the order operation.
    Row<&Wait>(table, 19);                                // StartOrder1: Wait (scripted objects)
    Row<&AtPoint<&CMoveable::MoveTo>>(table, 60);         // StartOrder2: MoveTo
    Row<&MoveToFacing>(table, 61);                        // StartOrder36: MoveToFacing
    Row<&AtPoint<&CMoveable::MoveToB>>(table, 62);        // StartOrder3: MoveToB
    Row<&AtPoint<&CMoveable::MoveToC>>(table, 63);        // StartOrder4: MoveToC
    Row<&AtPoint<&CMoveable::MoveToD>>(table, 64);        // StartOrder5: MoveToD
    Row<&AtPoint<&CMoveable::MoveToE>>(table, 65);        // StartOrder6: MoveToE
    Row<&AtPoint<&CMoveable::MoveToF>>(table, 66);        // StartOrder7: MoveToF
    Row<&AtPoint<&CMoveable::MoveToG>>(table, 67);        // StartOrder8: MoveToG
    Row<&AtPoint<&CMoveable::MoveToH>>(table, 68);        // StartOrder9: MoveToH
    Row<&AtPoint<&CMoveable::MoveToRetry>>(table, 69);    // StartOrder10: MoveToRetry
    Row<&MoveToRetryN>(table, 70);                        // StartOrder10WithValue: MoveToRetryN
    Row<&MoveToObject>(table, 71);                        // StartOrderOnObject: MoveToObject
    Row<&ChangeFlightBand>(table, 72);                    // StartOrder11: ChangeFlightBand
    Row<&Plain<&CMoveable::StopMove>>(table, 73);         // StartOrder13: StopMove
    Row<&Plain<&CMoveable::LandFlyer>>(table, 74);        // StartOrder14: LandFlyer
    Row<&TurnTo>(table, 75);                              // StartOrder12: TurnTo
    Row<&Plain<&CMoveable::StartSleep>>(table, 76);       // StartOrder15: StartSleep
    Row<&Plain<&CMoveable::EndSleep>>(table, 77);         // StartOrder16: EndSleep
    Row<&Plain<&CMoveable::StartCamouflage>>(table, 78);  // StartOrder17: StartCamouflage
    Row<&Plain<&CMoveable::EndCamouflage>>(table, 79);    // StartOrder18: EndCamouflage
    Row<&CamouflageAtOnce<0>>(table, 80);                 // SwitchFlag100On: CamouflageAtOnce
    Row<&CamouflageAtOnce<1>>(table, 81);                 // SwitchFlag100OnAndRefresh: CamouflageAtOnceAndRefresh
    Row<&UncamouflageAtOnce<0>>(table, 82);               // SwitchFlag100Off: UncamouflageAtOnce
    Row<&UncamouflageAtOnce<1>>(table, 83);               // SwitchFlag100OffAndRefresh: UncamouflageAtOnceAndRefresh
    Row<&PlayAnimation>(table, 84);                       // StartOrder27: PlayAnimation (animations 0 to 3)
    Row<&Plain<&CMoveable::StopAnimation>>(table, 85);    // ContinueState19: StopAnimation
    Row<&TalkTo>(table, 86);                              // StartOrderWithUnit: TalkTo
    Row<&ActAtPoint>(table, 87);                          // StartOrder28: ActAtPoint
    Row<&AtPoint<&CMoveable::ActAtPointB>>(table, 88);    // StartOrder29: ActAtPointB
    Row<&AtPoint<&CMoveable::ActAtPointC>>(table, 89);    // StartOrder30: ActAtPointC
    Row<&AttackObject>(table, 217);                       // StartOrder19: AttackObject
    Row<&AttackPoint>(table, 218);                        // StartOrder20: AttackPoint
    Row<&Plain<&CMoveable::StopAttack>>(table, 219);      // StartOrder21: StopAttack
    Row<&Plain<&CMoveable::AttackNextPhase>>(table, 220); // EndState14: AttackNextPhase
    Row<&CastMagic>(table, 249);                          // SetSpecialMode: CastMagic
    Row<&CastMagicOn>(table, 250);                        // SetSpecialModeOnObject: CastMagicOn
    Row<&CastMagicAt>(table, 251);                        // SetSpecialModeAtPoint: CastMagicAt
    Row<&CastMagicAtEx>(table, 252);                      // SetSpecialModeAtPointEx: CastMagicAtEx
}
