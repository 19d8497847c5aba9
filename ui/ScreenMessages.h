#pragma once

#include "core/CWStr.h"

#include <cstdint>
#include <vector>

class CIfFont;
class CIfStatic;

// On-screen messages: short lines near the top of the screen that scroll up and go away. A message is wrapped into
// lines that fit the second message window; a spoken message ("Name: text") continues under the speaker's name, and
// the colour, font and blink tags of one line carry over to the next. Main thread.

// The style set whose font writes the message lines (also the status texts of the message window).
inline constexpr int32_t ScreenMessageStyleSet = 37;

// Wraps a text for a width in pixels; the lines go into `out` (emptied first). 0 for a null text or font. A line
// only breaks at a blank (a longer word stays whole) or at the two characters backslash and n; a doubled backslash
// before n shows as a backslash and an n.
int32_t WrapMessageText(const char16_t* text, int32_t width, int32_t speaker, CIfFont* font, std::vector<CWStr>& out);

// Wraps the text for the second message window and adds its lines: 1, or 0 without that window. The console's
// print callback.
int32_t PrintScreenMessage(const char16_t* text);
// Adds one line as it stands (no wrapping): 1, or 0 when it is dropped (no second message window, a frame dump
// runs, the main menu's scene runs, or no row is configured).
int32_t AddScreenMessageLine(const CWStr& line);
int32_t AddScreenMessage(const char16_t* line);
// Removes the oldest line and moves the others up one line.
void RemoveOldestScreenMessage();
// Forgets every line (the message windows are being rebuilt).
void ClearScreenMessages();
// The rows (slot "OutputLines" - 1 the newest; null: an empty row).
const std::vector<CIfStatic*>& GetScreenMessageLines();
// The line height of the message font (its line plus the absolute line spacing); 0 without the font.
int32_t ScreenMessageLineHeight();

// What decides whether lines are dropped; null members: the game's own (frame dumps, the main menu's scene).
struct ScreenMessageHooks
{
    bool (*frameDumpRuns)() = nullptr;
    bool (*menuSceneRuns)() = nullptr;
};
void SetScreenMessageHooks(const ScreenMessageHooks& hooks);
