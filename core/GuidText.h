#pragma once

#include "core/CGuid.h"
#include "core/CStr.h"

// Text form of an identity: "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x" in lower case.
CStr FormatGuid(const CGuid& guid);

// Reads the text form (either case); the all-zero identity unless all eleven fields are read.
CGuid ParseGuid(const char* text);
