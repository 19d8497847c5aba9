// The openers of the controller's in-game dialogs that the interface ids reach. Least forms: each records its call
// until the dialogs are built.
#include "app/state/StubCalls.h"
#include "players/CLocalPlayer.h"

void CLocalPlayer::ShowSkillsDialog()
{
    RecordStubCall("CLocalPlayer::ShowSkillsDialog");
}

void CLocalPlayer::ShowInventoryDialog()
{
    RecordStubCall("CLocalPlayer::ShowInventoryDialog");
}

void CLocalPlayer::ShowGameMenu()
{
    RecordStubCall("CLocalPlayer::ShowGameMenu");
}

void CLocalPlayer::QuickSave()
{
    RecordStubCall("CLocalPlayer::QuickSave");
}

void CLocalPlayer::ShowGiveUnitsDialog()
{
    RecordStubCall("CLocalPlayer::ShowGiveUnitsDialog");
}

void CLocalPlayer::ShowMissionDialogs()
{
    RecordStubCall("CLocalPlayer::ShowMissionDialogs");
}

void CLocalPlayer::ShowGiveMoneyDialog()
{
    RecordStubCall("CLocalPlayer::ShowGiveMoneyDialog");
}

void CLocalPlayer::ShowResearchUpdateDialog()
{
    RecordStubCall("CLocalPlayer::ShowResearchUpdateDialog");
}
