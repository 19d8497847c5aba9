#pragma once

#include <cstdint>

// A piece of network work stepped at the end of every receive step while it is listed (CDPNetBase::AddTask). The
// session does not own its tasks. The numbered streams and the set-up screens' start task derive from it; the
// order of the three operations is part of the type.
class CNetTask
{
public:
    virtual ~CNetTask() = default;
    // Nonzero while the task wants its Step.
    virtual int32_t IsActive() = 0;
    // 0 takes the task off the list (it is not destroyed).
    virtual int32_t Step() = 0;
};
