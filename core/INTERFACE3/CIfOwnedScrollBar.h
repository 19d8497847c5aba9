#pragma once

#include "core/INTERFACE3/CIfScrollBar.h"

#include <cstdint>

class CIfScrollText;

// A scroll bar held by a scrolling control rather than by a dialog: it answers the control as its parent, tells
// it of its position changes and takes the mouse through it.
class CIfOwnedScrollBar : public CIfScrollBar
{
public:
    explicit CIfOwnedScrollBar(CIfScrollText* owner) : m_owner(owner) {}

    CIfWindow* GetParent() override;
    int32_t Notify(int32_t pos, int32_t final) override;
    CIfScrollText* GetOwner() const { return m_owner; }

protected:
    void CaptureMouse(int32_t capture) override;

private:
    // Not a reference: the owner holds the bar.
    CIfScrollText* m_owner;
};
