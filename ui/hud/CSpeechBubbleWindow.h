#pragma once

#include "core/CWStr.h"
#include "ui/hud/CPointTextWindow.h"

#include <cstdint>

// What a talking unit says, in a bubble above its screen position, as wide as the room above the speaker needs
// (between a third and a half of the screen width). The controller moves it with its speaker and closes it when the
// line ends. Main thread.
class CSpeechBubbleWindow : public CPointTextWindow
{
public:
    // The looks of bubbles to the right and to the left of their speaker.
    inline static constexpr int32_t RightBubbleStyleSet = 84;
    inline static constexpr int32_t LeftBubbleStyleSet = 85;

    int32_t ShowText(const CWStr& text, int32_t x, int32_t y, int32_t side) override;

    // The width in design pixels of a bubble for a text (line feeds already blanks) whose speaker stands at (x, y):
    // narrow enough for one third of the screen, wider (bisected up to half the screen) when the lines would not fit
    // above the speaker. Turns side (1 right, 0 left) to the other side when the bubble would leave the screen.
    static int32_t BubbleDesignWidth(const CWStr& text, int32_t x, int32_t y, int32_t& side);
    // Shows a marked-up bubble text of a design width on a side: the look, the mode and the width limit by side.
    int32_t ShowBubble(const CWStr& markup, int32_t x, int32_t y, int32_t side, int32_t designWidth);
};

// Every line feed of a text as a blank.
CWStr LineFeedsToBlanks(const CWStr& text);
