#pragma once

#include "objects/CActive.h"

// A computer player's platoon: a group of units that acts as one.
class CAIPlatoon : public CActive
{
public:
    uint32_t GetClassId() const override;
};
