#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"

#include <cstdint>
#include <string>
#include <vector>

class CIfFont;
class CIfWindow;
class CParagraphLayout;
class CTextBlock;

// A tab stop of a text: x in pixels from the line's start and its alignment ('l', 'r' or 'c').
struct TabStop
{
    int32_t x = 0;
    char16_t align = u'l';
};

// What the tags of a text change, carried from line to line of the same text.
struct STextState
{
    CIfFont* font = nullptr;
    uint32_t colour = 0xFFFFFFFFu;
    // Blink period in interface ticks (0 steady) and window: start tick in the high 16 bits, length word low.
    uint32_t blinkPeriod = 0;
    uint32_t blinkWindow = 0;
    std::vector<TabStop>* tabStops = nullptr;
    // The reveal: off unless the caller supports it. Word: mode letter high, delay in ticks low; 0 off.
    bool revealSupported = false;
    int32_t revealClock = 0;
    uint32_t revealWord = 0;
    // The reveal sound (one reference, let go by ReleaseRevealSound) and its name, by which every item that
    // carries it takes a reference of its own.
    void* revealSound = nullptr;
    std::string revealSoundName;

    void ReleaseRevealSound();
};

// The arguments of one line's layout.
struct TextLineParams
{
    CTextBlock* block = nullptr;
    // The window whose caption this is (line-list mode, client width); may be null.
    CIfWindow* window = nullptr;
    // The line's characters, ending with 0.
    const char16_t* text = nullptr;
    uint32_t format = 0;
    int32_t x = 0;
    // On entry the line's top; on return the next line's top.
    int32_t y = 0;
    SIfRect clip;
    // The text's own font and colour (for <f->, <*> and paragraph spacing).
    CIfFont* defaultFont = nullptr;
    uint32_t defaultColour = 0xFFFFFFFFu;
    // Edit captions only (else null): on entry the line's first character's index in the whole text, on return the
    // line's information word.
    uint32_t* lineInfo = nullptr;
    STextState* state = nullptr;
    // The caller's paragraph, or null: paragraph tags are then refused.
    CParagraphLayout* paragraph = nullptr;
};

// Appends the items of one line to the block. Answers 1.
int32_t LayoutTextLine(TextLineParams& params);
