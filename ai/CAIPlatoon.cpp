#include "ai/CAIPlatoon.h"

#include "objects/CCommand.h"
#include "objects/ClassIds.h"

CAIPlatoon::~CAIPlatoon()
{
    for (CActive* member : m_aMembers)
        member->SetPlatoon(nullptr, 0);
    for (CCommand* command : m_aQueued)
        command->Release();
}

uint32_t CAIPlatoon::GetClassId() const
{
    return ClassIds::AIPlatoon;
}

int32_t CAIPlatoon::AddMember(CActive* member)
{
    if (member == nullptr || m_aMembers.Find(member) >= 0)
        return 0;
    m_aMembers.Add(member);
    return 1;
}

int32_t CAIPlatoon::RemoveMember(CActive* member)
{
    const int32_t index = m_aMembers.Find(member);
    if (index < 0)
        return 0;
    m_aMembers.RemoveAt(index);
    return 1;
}

void CAIPlatoon::OnMemberRemoved(CActive* member)
{
    RemoveMember(member);
}

int32_t CAIPlatoon::SetCommand(CCommand* command)
{
    command->AddRef();
    m_aQueued.Add(command);
    return 1;
}
