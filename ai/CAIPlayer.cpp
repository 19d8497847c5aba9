/*
 * Covers the teardown of a side's computer player, its on/off switch, its platoon list and
 * range-checked access to think periods and base slots. Destruction detaches the linked platoons,
 * then clears the owner and ends the script, all before the members are released. The switch is
 * only a feature bit; who controls the side is read from the game player at each question.
 */
#include "ai/CAIPlayer.h"

#include "app/state/StubCalls.h"
#include "objects/CGeneric.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CScriptInstance.h"

CAIPlayer::~CAIPlayer()
{
    // The platoons forget their side before anything of the computer player goes; a dead one is only dropped.
    if (m_pPlatoons != nullptr)
    {
        for (const auto& entry : *m_pPlatoons)
        {
            if (entry.Get() != nullptr && entry->IsLinked())
                entry->SetPlayer(nullptr);
        }
    }
    m_pPlayer = nullptr;
    DropScript();
    // The members go in the reverse of their order, as C++ destroys them.
}

uint32_t CAIPlayer::GetClassId() const
{
    return ClassIds::AIPlayer;
}

int32_t CAIPlayer::IsComputer() const
{
    const CGamePlayer* gamePlayer = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    return gamePlayer != nullptr && gamePlayer->m_control == CGamePlayer::ControlComputer ? 1 : 0;
}

void CAIPlayer::EnableAI(bool on)
{
    if (!on)
    {
        m_dwFeatures &= ~FeatureAIOn;
        return;
    }
    // Without an owner the number is -1, which is not among the refused ones.
    const int32_t number = m_pPlayer != nullptr ? m_pPlayer->GetNumber() : -1;
    if (number == NeverComputerA || number == NeverComputerB)
        return;
    m_dwFeatures |= FeatureAIOn;
}

void CAIPlayer::DropScript()
{
    // The field is cleared before the stop command runs, so a call back into this object finds no
    // script; the instance is destroyed only after that command.
    CScriptInstance* script = m_pScript;
    m_pScript = nullptr;
    if (script == nullptr)
        return;
    script->CallCommand0(ScriptCommandStopped);
    CScriptInstance::Destroy(script);
}

int32_t CAIPlayer::AddPlatoon(CAIPlatoon* platoon)
{
    if (m_pPlatoons == nullptr)
        m_pPlatoons = std::make_unique<CAIPlatoonList>();
    return m_pPlatoons->AddObject(platoon);
}

void CAIPlayer::SetThinkSpeed(int32_t index, int32_t ticks)
{
    if (index < 0 || index >= ThinkSpeedCount)
        return;
    // A period divides the tick count: it is never below 1.
    m_anThinkSpeed[static_cast<size_t>(index)] = ticks < 1 ? 1 : ticks;
}

int32_t CAIPlayer::GetThinkSpeed(int32_t index) const
{
    // Outside the table the answer is 1, a period that can still divide a tick count.
    return index >= 0 && index < ThinkSpeedCount ? m_anThinkSpeed[static_cast<size_t>(index)] : 1;
}

int32_t CAIPlayer::GetBaseSlot(int32_t index) const
{
    if (index < 0 || index >= m_aBaseSites.GetSize())
        return -1;
    const int32_t slot = m_aBaseSites[index].z;
    return slot >= 0 && slot < SiteSlots ? slot : -1;
}
