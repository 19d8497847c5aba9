#pragma once

#include "core/CDynArray.h"
#include "core/CGuid.h"

class CSerializable;

// A compiled script instance given a fresh GUID while a talk file is written: the instance, the GUID it had and the
// one it was given, so that the old one can be put back afterwards.
struct SGuidRestore
{
    CSerializable* object;
    CGuid original;
    CGuid given;
};

// New entries are all zero; the list is never stored.
using CGuidRestoreList = CDynArray<SGuidRestore>;
