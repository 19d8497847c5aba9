#pragma once

#include <cstdint>

class CIfWindow;
class CTextBlock;

// Lays a window's caption out into the block's glyph and picture items: split into lines at the client width,
// each line placed by the caption format and the text parameters. With a cached block of the same caption in
// another visual state, its items are copied in the new state's colour and moved by the border difference instead.
// Answers 1.
int32_t LayoutTextObjects(CIfWindow& window, CTextBlock& block, CTextBlock* cached);

// How many captions have been laid out in full (not copied) since the program started.
int64_t CaptionLayoutCount();
