#pragma once

#include <cstdint>

// Voice chat in network games: whether the player uses it, and to whom this peer transmits.
class CDPNetVoice
{
public:
    // Whom voice goes to: a mask of player numbers, as the chat line's target; 0 transmits to nobody.
    static void SetTransmitTargets(int32_t mode);
    static int32_t GetTransmitMode();
    static void SetEnabled(int32_t enabled);
    static int32_t IsEnabled();
};
