#pragma once

#include "core/ArrayTypes.h"
#include "objects/CActive.h"

// A computer player's platoon: a group of units that acts as one. Its least form keeps its members (links: the
// members' owners hold them) and the commands given to it.
class CAIPlatoon : public CActive
{
public:
    ~CAIPlatoon() override;

    uint32_t GetClassId() const override;

    // Takes a member in (1), or refuses one that is already a member (0).
    virtual int32_t AddMember(CActive* member);
    // Lets a member go (1), or refuses an object that is none (0).
    virtual int32_t RemoveMember(CActive* member);
    // A member left the map.
    virtual void OnMemberRemoved(CActive* member);
    // Commands given to the platoon wait in its queue (each holds one reference).
    using CActive::SetCommand;
    int32_t SetCommand(CCommand* command) override;

    const CPtrArray<CActive>& GetMembers() const { return m_aMembers; }
    const CPtrArray<CCommand>& GetQueuedCommands() const { return m_aQueued; }

private:
    CPtrArray<CActive> m_aMembers;
    CPtrArray<CCommand> m_aQueued;
};
