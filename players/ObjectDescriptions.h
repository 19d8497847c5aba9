#pragma once

#include "core/CWStr.h"

#include <cstdint>

class CGeneric;

// The description texts of object types that the tooltips and the role-playing screens show. A type's description
// is the first translated key of "translateDescription" + its record name, the same with its category's first
// record name, "translate" + its record name and "translate" + the first record name; its parameter lines follow,
// after "<br>" when the description holds a paragraph tag, else after a line feed.

// The description and the item lines of a type (value -1: none; b, c and d: the viewer's comparison values, -1
// none). An unknown type gives the empty text.
void BuildObjectDescription(int32_t type, int32_t value, CWStr& text, int32_t b, int32_t c, int32_t d,
                            CGeneric* unit);
// The type's name, and its item lines joined with the translated "translateRPGBuyParamsComma".
void BuildObjectNameAndBuyParams(int32_t type, CWStr& name, CWStr& parameters, CGeneric* unit);
// The description of a type and the lines of its equipment.
void BuildTypeDescription(int32_t type, CWStr& text);
// The first of the description keys of a type that has a text, or an empty key when none has.
bool FindTypeDescriptionKey(int32_t type, bool descriptionsOnly, CWStr& text);
// A paragraph end inside a text goes to its end, so that the lines appended after it stay in the paragraph.
void MoveParagraphEndToEnd(CWStr& text);
