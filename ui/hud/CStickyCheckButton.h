#pragma once

#include "core/INTERFACE3/CIfButton.h"

#include <cstdint>

// A check button that a click cannot clear: while it is checked a left button press is taken and does nothing, so
// only the program unchecks it (a group shortcut, a player of a list).
class CStickyCheckButton : public CIfButton
{
public:
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    // A check box toggles on the release: the release of a press the button did not take changes nothing either.
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
};
