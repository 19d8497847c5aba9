#pragma once

#include "core/CGuid.h"

#include <cstdint>

class CCompiledScriptBody;

// The identity of a module file made by the tools when none is given: derived from the body's bytes and the
// entry's type word, so that building the same source again gives the same file.
CGuid ModuleGuid(const CCompiledScriptBody& body, uint32_t typeWord);
