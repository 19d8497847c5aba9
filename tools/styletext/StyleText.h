#pragma once

#include "core/INTERFACE3/StyleFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// The readable source of an interface style file, one statement a line ('#' starts a comment):
//   design W H                 the design screen size
//   units X Y                  the dialog-unit factors at the design size
//   flags F                    global style flags (version 2)
//   texture NAME | sound NAME  the next texture or sound name
//   font "FACE" HEIGHT WEIGHT ITALIC SHADOWX SHADOWY TEXTCOLOUR SHADOWCOLOUR
//   set NUMBER FLAGS SCALE     starts a style set
//   state KEY                  starts a visual state of the set (no record block yet)
//   block FONT SOUND           gives the state a block with its font and sound numbers (-1 none)
//   record NUMBER WORD...      appends a numbered record to the block
//   words WORD...              appends raw words to the block
//   piece N TEXTURE FRAME LEFT TOP RIGHT BOTTOM   frame piece N (0 centre, 1-4 top, bottom, left, right, 5-8
//                              the corners); TEXTURE -1 for none
// Numbers are decimal or 0x hexadecimal.

// Parses a source; false with "line N: reason" in `error`.
bool ParseStyleText(const std::string& text, StyleFileSource& out, std::string& error);
// Prints a source as ParseStyleText reads it.
std::string PrintStyleText(const StyleFileSource& source);
// Reads the bytes of a style file of a version back into its source (no scaling); false with the reason.
bool ReadStyleSource(const std::vector<uint8_t>& bytes, uint32_t version, StyleFileSource& out, std::string& error);
