// What a computer player does with its units: the default modes of every unit, and a platoon for each new one.
#include "ai/CAIPlayer.h"
#include "app/state/StubCalls.h"
#include "objects/CGeneric.h"

void CAIPlayer::InitUnitMagicModes(CGeneric*) {}
void CAIPlayer::InitAllMagicModes() {}
void CAIPlayer::InitTakeEquipmentModes() {}
void CAIPlayer::InitHarvestModes() {}
void CAIPlayer::InitSmartAttackModes() {}
void CAIPlayer::AdoptNewUnit(CGeneric* unit, CGeneric* producer)
{
    RecordStubCall("CAIPlayer::AdoptNewUnit %d %d", unit != nullptr ? unit->GetTypeId() : -1,
                   producer != nullptr ? producer->GetTypeId() : -1);
}
void CAIPlayer::AssignUnitToPlatoon(CGeneric*) {}
