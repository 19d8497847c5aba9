#pragma once

#include "objects/CGeneric.h"

// The grid proxy: stands for a large map object (its holder) in a neighbouring bucket of the object grid. Its class
// id carries none of CGeneric's bits, so it is not taken for a game object by the class test.
class C80000000 : public CGeneric
{
public:
    uint32_t GetClassId() const override;
    // Takes the map object as its holder, without a type. Answers 1.
    int32_t SetHolderObject(CGeneric* object);
};
