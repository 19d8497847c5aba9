/*
 * Stores script array elements as raw words and keeps the reference counts of object elements in
 * step with them. Take acquires a reference for an incoming word and Drop gives one back; the
 * methods that change elements are built around these two. An old reference is dropped only after
 * the array has its final contents, because a release can run code that comes back to this array.
 * Integer arrays take the same paths, with Take and Drop doing nothing to their words.
 */
#include "script/runtime/CScriptArray.h"

#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptReports.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{

// Until the game names them, any game object (bit 0 of the class id) counts for every object array.
uint32_t g_elementMasks[CScriptArray::TypeCount] = {0, 0x1, 0x1, 0x1, 0x1};

} // namespace

void CScriptArray::SetElementMask(int32_t type, uint32_t mask)
{
    // Integer arrays have no element class, so their mask cannot be set and stays 0.
    if (type > Ints && type < TypeCount)
        g_elementMasks[type] = mask;
}

uint32_t CScriptArray::GetElementMask(int32_t type)
{
    return type >= 0 && type < TypeCount ? g_elementMasks[type] : 0;
}

void CScriptArray::ReportWrongObject(uint32_t word, const char* name)
{
    char text[160];
    std::snprintf(text, sizeof text, "\nError in script -> wrong object %08X in call '%s'", word, name);
    ReportScriptText(text);
}

CScriptArray::~CScriptArray()
{
    // Shrinking to nothing sends each remaining object element through Drop.
    SetSize(0);
}

CScriptHandleTarget* CScriptArray::GetObject(int32_t i) const
{
    return HoldsObjects() ? CScriptHandles::Global().Resolve(Get(i), g_elementMasks[m_type]) : nullptr;
}

// The word an element stores, with the reference it takes.
uint32_t CScriptArray::Take(uint32_t word, const char* name) const
{
    if (!HoldsObjects() || word == 0)
        return word;
    CScriptHandleTarget* target = CScriptHandles::Global().Resolve(word, g_elementMasks[m_type]);
    if (target == nullptr)
    {
        ReportWrongObject(word, name);
        return 0;
    }
    target->AddScriptReference();
    return word;
}

// Releases an element's reference; an object destroyed meanwhile is left alone.
void CScriptArray::Drop(uint32_t handle) const
{
    if (!HoldsObjects() || handle == 0)
        return;
    if (CScriptHandleTarget* target = CScriptHandles::Global().Resolve(handle, 0))
        target->ReleaseScriptReference();
}

void CScriptArray::Set(int32_t i, uint32_t word, const char* name)
{
    // Taking before dropping matters when the same object is stored again: its count goes up first
    // and cannot touch zero in between.
    const uint32_t taken = Take(word, name);
    const uint32_t old = Get(i);
    m_words[i] = static_cast<int32_t>(taken);
    Drop(old);
}

void CScriptArray::SetSize(int32_t count)
{
    const int32_t old = GetCount();
    if (!HoldsObjects() || count >= old)
    {
        m_words.SetSize(count, -1, 1);
        return;
    }
    // The cut elements are released once the array is consistent again: a release may destroy an object whose
    // destruction reaches scripts.
    std::vector<uint32_t> cut(m_words.begin() + std::max(count, 0), m_words.end());
    m_words.SetSize(count, -1, 1);
    for (uint32_t handle : cut)
        Drop(handle);
}

void CScriptArray::InsertAt(int32_t index, uint32_t word, const char* name)
{
    const int32_t count = GetCount();
    const uint32_t taken = Take(word, name);
    if (index < count)
    {
        m_words.SetSize(count + 1, -1, 1);
        // Moves from the top down so that no word is overwritten before it is copied: inserting at
        // 1 of 3 copies 2 to 3, then 1 to 2.
        for (int32_t i = count; i > index; --i)
            m_words[i] = m_words[i - 1];
    }
    else
    {
        m_words.SetSize(index + 1, -1, 1);
    }
    // The word replaced here needs no Drop: it is either a new empty element or one whose
    // reference has already moved up with its copy.
    m_words[index] = static_cast<int32_t>(taken);
}

void CScriptArray::RemoveAt(int32_t index)
{
    // The handle is read first because the shift below overwrites it; its reference is dropped at
    // the end.
    const uint32_t old = Get(index);
    const int32_t count = GetCount();
    for (int32_t i = index; i + 1 < count; ++i)
        m_words[i] = m_words[i + 1];
    m_words.SetSize(count - 1, -1, 0);
    Drop(old);
}

void CScriptArray::Swap(int32_t i, int32_t j)
{
    std::swap(m_words[i], m_words[j]);
}

void CScriptArray::AdoptLoaded(int32_t i, CScriptHandleTarget* target)
{
    const uint32_t old = Get(i);
    // No reference is added, since the loaded object already counts this one; going through Set
    // would count it twice.
    m_words[i] = static_cast<int32_t>(target != nullptr ? CScriptHandles::Global().HandleOf(target) : 0);
    Drop(old);
}
