#include "ai/CAIPlayer.h"

#include "objects/ClassIds.h"

uint32_t CAIPlayer::GetClassId() const
{
    return ClassIds::AIPlayer;
}

void CAIPlayer::AttachScriptInstance(void* script)
{
    m_script = script;
    if (script != nullptr)
        m_flags |= FlagActive;
}

uint32_t C1002::GetClassId() const
{
    return ClassIds::C1002;
}
