#pragma once

#include "core/CLinkObject.h"

#include <cstdint>

// The human player's controller; exists while a game view exists.
class CLocalPlayer : public CLinkObject
{
public:
    CLocalPlayer() = default;
    CLocalPlayer(const CLocalPlayer&) = delete;
    CLocalPlayer& operator=(const CLocalPlayer&) = delete;

    uint32_t GetClassId() const override;

    // 1 while the player's own pause (its countdown) runs.
    int32_t IsInPauseMode() const { return m_pauseCountdown >= 0 ? 1 : 0; }
    // Per tick: the controller's own step.
    virtual void TickStep(uint32_t worldStepFlags);

private:
    int32_t m_pauseCountdown = -1;
};
