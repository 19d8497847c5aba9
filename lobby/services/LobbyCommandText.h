#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"

#include <cstdint>

// A value that goes into a lobby command line between double quotes, as UTF-8 with every '"' and '\' escaped by a
// backslash. A value holding a control character (a line break among them) would end or split the command: it is
// refused (false, nothing written).
bool QuoteLobbyArgument(const CWStr& value, CStr& quoted);

// During a lobby game: tells the lobby the joining character's name and number ("/characterinfo "name" "number"").
// 1 when the line was sent; 0 outside a lobby game or for a name the line cannot carry (one trace line).
int32_t LobbySendCharacterInfo(const CWStr& name, int32_t number);
