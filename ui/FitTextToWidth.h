#pragma once

#include "core/CWStr.h"

#include <cstdint>

class CIfStyleSet;

// Wraps a text at blanks so that each line fits the width in the font of the style set's first state: a text that
// fits stays as it is (1 line); otherwise the words are laid greedily, a word wider than the width keeping a line
// of its own and a line break inside a word starting a new line. With maxLines other than -1 the last line takes all
// the words left. With measureTags, text tags take no width. Answers the line count.
int32_t FitTextToWidth(CWStr& text, int32_t width, int32_t styleSet, int32_t maxLines, int32_t measureTags);
// The same with the font of a style set (null: a font of no size).
int32_t FitTextToWidth(CWStr& text, int32_t width, const CIfStyleSet* set, int32_t maxLines, int32_t measureTags);
