// The natives of the game-object class that read and switch a unit's modes, flags and states: tower and camouflage
// modes, the aura items it wears, holding ground, sleeping, the queued commands, the free words a script keeps in
// the unit. Flag tests answer the masked bit (0x20000, 0x100), not 1; scripts test them for non-zero.
#include "objects/buildings/CBuilding.h"
#include "script/natives/GameObjectNativesB.h"
#include "script/natives/GameObjectNativesBRows.h"

namespace gonbmodes
{

using gonb::Unit;

// Aura bits of the look-round items: damage, reveal, hide.
constexpr uint32_t AuraDamage = 0x1;
constexpr uint32_t AuraReveal = 0x2;
constexpr uint32_t AuraHide = 0x4;
constexpr int32_t VoiceLines = 30;
// The order kind that changes a flyer's band.
constexpr int32_t OrderFlightBand = 11;

int32_t IsTowerUnit(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->IsTowerUnit() : 0;
}

uint32_t GetTowerBuilding(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? gonb::HandleOf(unit->GetTowerBuilding()) : 0;
}

template <uint32_t Mask, int32_t OnlyUnbound>
int32_t HasAuraItem(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->HasEquipmentBitsFree(Mask, OnlyUnbound) : 0;
}

int32_t HasEquipmentBits(uint32_t self, int32_t mask)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->HasEquipmentBits(static_cast<uint32_t>(mask)) : 0;
}

void SetCommandTarget(uint32_t self, uint32_t object)
{
    if (CMoveable* unit = Unit(self))
        unit->SetCommandTarget(gonb::Object(object));
}

void SayVoiceLine(uint32_t self, int32_t line)
{
    CMoveable* unit = Unit(self);
    if (unit != nullptr && line >= 0 && line < VoiceLines)
        unit->PlayVoice(line);
}

void SetHoldGround(uint32_t self, int32_t flag)
{
    if (CMoveable* unit = Unit(self))
        unit->SetHoldGround(flag);
}

void SetFlag6(uint32_t self, int32_t flag)
{
    if (CMoveable* unit = Unit(self))
        unit->SetObjectFlag(CMoveable::ObjectFlagBit6, flag);
}

int32_t IsFree(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && (unit->m_dwMoveFlags & CMoveable::MoveBusy) == 0 ? 1 : 0;
}

int32_t IsAsleep(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->IsAsleep() : 0;
}

int32_t CanSleep(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->CanSleep() : 0;
}

int32_t HasTypeFlag10(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->HasTypeFlag10() : 0;
}

int32_t CanCamouflage(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->CanCamouflage() : 0;
}

int32_t GetCamouflageUpgrade(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->GetCamouflageUpgrade() : 0;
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

int32_t IsCamouflaged(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->IsCamouflaged() : 0;
}

int32_t IsCamouflagedWithoutUpgrade(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && unit->IsCamouflaged() != 0 && unit->GetCamouflageUpgrade() == 0 ? 1 : 0;
}

int32_t CanCamouflageNow(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->CanCamouflageNow() : 0;
}

int32_t HasMoreQueuedCommands(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->HasMoreQueuedCommands() : 0;
}

int32_t IsChangingFlightBand(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr &&
                   (unit->GetState() == CMoveable::StateAirStop || unit->GetPendingOrderKind() == OrderFlightBand)
               ? 1
               : 0;
}

// Move-flag tests answering the masked bit.
template <uint32_t Bit>
int32_t HasMoveFlag(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? static_cast<int32_t>(unit->m_dwMoveFlags & Bit) : 0;
}

template <int32_t State>
int32_t IsInState(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && unit->GetState() == State ? 1 : 0;
}

int32_t IsAttacking(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr && unit->GetState() >= CMoveable::StateAttackFirst &&
                   unit->GetState() <= CMoveable::StateAttackLast
               ? 1
               : 0;
}

void SetStayFlag(uint32_t self, int32_t flag)
{
    if (CMoveable* unit = Unit(self))
        unit->SetStayFlag(flag);
}

void SetFlag4000000(uint32_t self, int32_t flag)
{
    CMoveable* unit = Unit(self);
    if (unit == nullptr)
        return;
    if (flag != 0)
        unit->m_dwMoveFlags |= CMoveable::MoveLandAfterFlight;
    else
        unit->m_dwMoveFlags &= ~(CMoveable::MoveLandAfterFlight | CMoveable::MoveLandingDue);
}

void SetWalkVariants(uint32_t self, int32_t bits)
{
    if (CMoveable* unit = Unit(self))
        unit->m_walkVariants = static_cast<uint8_t>(bits);
}

int32_t GetWalkVariants(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->m_walkVariants : 0;
}

void SetScriptValue(uint32_t self, int32_t value)
{
    if (CMoveable* unit = Unit(self))
        unit->m_scriptValue = value;
}

int32_t GetScriptValue(uint32_t self)
{
    CMoveable* unit = Unit(self);
    return unit != nullptr ? unit->m_scriptValue : 0;
}

void SetLightsMode(uint32_t self, int32_t mode)
{
    if (CMoveable* unit = Unit(self))
        unit->SetLightsMode(mode);
}

} // namespace gonbmodes

void BindGameObjectModeNatives(CNativeTable& table)
{
    using namespace gonbmodes;
    using gonb::Row;
    // Position and name in the class; the function; every row: units (0x300111), null or another class answers 0.
    Row<&IsAsleep>(table, 93);                                  // IsInStates4To7: IsAsleep
    Row<&IsCamouflaged>(table, 94);                             // HasFlag100: IsCamouflaged (0x100)
    Row<&IsCamouflagedWithoutUpgrade>(table, 95);               // HasFlag100Only: IsCamouflagedWithoutUpgrade
    Row<&IsInState<CMoveable::StateTimedAnimation>>(table, 96); // IsInState19: IsPlayingAnimation
    Row<&CanCamouflageNow>(table, 97);                          // CanSwitchFlag100On: CanCamouflageNow
    Row<&CanSleep>(table, 98);                                  // CanSwitchFlag100Off: CanSleep
    Row<&HasTypeFlag10>(table, 99);                             // HasTypeFlag10: HasTypeFlag10
    Row<&CanCamouflage>(table, 100);                            // AllowsFlag100: CanCamouflage
    Row<&GetCamouflageUpgrade>(table, 101);                     // HasSlotFlag552: GetCamouflageUpgrade
    Row<&HasMoreQueuedCommands>(table, 102);                    // IsCommandListRunning: HasMoreQueuedCommands
    Row<&IsChangingFlightBand>(table, 103);                     // IsStopping: IsChangingFlightBand
    Row<&HasMoveFlag<CMoveable::MoveHeld>>(table, 104);         // HasFlag40000: IsHeld (0x40000)
    Row<&IsInState<CMoveable::StateActAtPoint>>(table, 108);    // IsInState21: IsInState21
    Row<&IsInState<CMoveable::StateActAtPoint2>>(table, 109);   // IsInState22: IsInState22
    Row<&IsInState<CMoveable::StateActAtPoint3>>(table, 110);   // IsInState23: IsInState23
    Row<&SetLightsMode>(table, 133);                            // SetOptionBit: SetLightsMode (modes 0 and 1)
    Row<&IsTowerUnit>(table, 140);                              // HasFlag20000: IsTowerUnit (0x20000)
    Row<&GetTowerBuilding>(table, 141);                         // GetObjectBelow: GetTowerBuilding
    Row<&SetCommandTarget>(table, 148);                         // SetCommandTarget: SetCommandTarget
    Row<&SetHoldGround>(table, 187);                            // SetCellLayerAround: SetHoldGround
    Row<&IsFree>(table, 188);                                   // IsFree: IsFree
    Row<&SetFlag6>(table, 189);                                 // SetFlag40: SetFlag6
    Row<&HasAuraItem<AuraDamage, 0>>(table, 191);               // HasEquipmentFlag1: HasDamageAuraItem
    Row<&HasAuraItem<AuraDamage, 1>>(table, 192);               // HasEquipmentFlag1Unlinked: HasOwnDamageAuraItem
    Row<&HasAuraItem<AuraReveal, 0>>(table, 193);               // HasEquipmentMask2: HasRevealAuraItem
    Row<&HasAuraItem<AuraHide, 0>>(table, 194);                 // HasEquipmentFlag4: HasHideAuraItem
    Row<&HasAuraItem<AuraHide, 1>>(table, 195);                 // HasEquipmentFlag4Unlinked: HasOwnHideAuraItem
    Row<&HasEquipmentBits>(table, 196);                         // HasEquipmentMask: HasEquipmentBits
    Row<&SayVoiceLine>(table, 197);                             // PlayVoice: SayVoiceLine (lines 0 to 29)
    Row<&HasMoveFlag<CMoveable::MoveKeepState>>(table, 212);    // HasFlag200: HasFlag200 (0x200)
    Row<&SetStayFlag>(table, 213);                              // SetTypeOption: SetStayFlag
    Row<&SetFlag4000000>(table, 214);                           // SetFlag4000000: SetFlag4000000
    Row<&IsAttacking>(table, 221);                              // IsInStates13To17: IsAttacking
    Row<&SetWalkVariants>(table, 241);                          // SetCustomByte: SetWalkVariants
    Row<&GetWalkVariants>(table, 242);                          // GetCustomByte: GetWalkVariants
    Row<&IsInState<CMoveable::StateAbility>>(table, 253);       // IsInState18: IsInState18
    Row<&SetScriptValue>(table, 290);                           // SetUnitWord: SetScriptValue
    Row<&GetScriptValue>(table, 291);                           // GetUnitWord: GetScriptValue
}
