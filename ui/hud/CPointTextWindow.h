#pragma once

#include "core/CWStr.h"
#include "ui/CTextWindow.h"

#include <cstdint>

class CIfStyleSet;

// A text window put at a point (or at the mouse) instead of over a hover rectangle: it has no hover logic of its
// own and stays where it is put until it is moved or closed. Main thread.
class CPointTextWindow : public CTextWindow
{
public:
    // Where the window sits relative to its point: centred below, above and to the right, above and to the left.
    enum EMode : int32_t
    {
        BelowPoint = 0,
        AboveRight = 1,
        AboveLeft = 2,
    };
    // The x of CreateAt that means the mouse position.
    inline static constexpr int32_t AtMouse = -1;

    // Makes the window (left aligned, marked-up) at the point by the mode, kept on the screen unless anchored; a
    // fixed-width text is sized by its layout. 1, or 0 when the window cannot be made.
    virtual int32_t CreateAt(const CWStr& text, CIfStyleSet* styleSet, int32_t x, int32_t y, int32_t mode,
                             int32_t visible, int32_t widthLimit, int32_t anchored);
    // Shows a text at a point for a speaker on a side (1 the right); the point window itself shows none.
    virtual int32_t ShowText(const CWStr& text, int32_t x, int32_t y, int32_t side)
    {
        (void)text, (void)x, (void)y, (void)side;
        return 0;
    }
    // Moves the window to a point by a mode (-1: its own); only when the place changes or force is set.
    void MoveTo(int32_t x, int32_t y, int32_t mode, int32_t force);
    int32_t GetMode() const { return m_mode; }
    int32_t OnTimer(uint32_t tick) override
    {
        (void)tick;
        return 1;
    }

protected:
    // Keeps a top-left corner on the screen.
    void KeepOnScreen(int32_t& x, int32_t& y) const;

    int32_t m_mode = BelowPoint;
};
