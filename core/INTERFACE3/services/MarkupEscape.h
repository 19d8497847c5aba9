#pragma once

#include "core/CWStr.h"

// Text from outside this machine (a peer's chat line or name, the lobby, a saved network game) shown where tags are
// read: every '<' becomes "<<>", so the text shows as typed and its brackets can neither load pictures and sounds
// nor change colours. StripMarkup of the result gives the text back.
CWStr EscapeMarkup(const CWStr& text);
