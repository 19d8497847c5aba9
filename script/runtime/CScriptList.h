#pragma once

#include "core/ArrayTypes.h"
#include "core/CRefCounted.h"

#include <cstdint>

// An ordered list of counted script objects (natives, command or event declarations). Each element holds one
// reference; destroying the list releases them.
class CScriptList : public CRefCounted
{
public:
    // Appends the object, taking over the caller's reference.
    void Add(CRefCounted* element) { m_elements.Add(element); }
    int32_t GetSize() const { return m_elements.GetSize(); }
    CRefCounted* GetAt(int32_t i) const { return m_elements[i]; }

private:
    CRefCountedArray m_elements;
};
