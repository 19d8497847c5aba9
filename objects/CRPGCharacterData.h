#pragma once

#include "core/CGuid.h"
#include "core/CWStr.h"

#include <cstdint>

// An RPG character as a set-up slot carries it: its type (-1 none), name and identity.
struct CRPGCharacterData
{
    int32_t type = -1;
    CWStr name;
    CGuid id;
};
