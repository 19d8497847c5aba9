#pragma once

#include "core/CStr.h"

#include <cstdint>
#include <memory>

class CParReader;
class CStream;

// A list of research names with their resolved ids, as records (required research) and research entries
// (prerequisites) hold them: the names are present only until the database has resolved them into ids (-1 where a
// name is unknown); the count and the ids stay. A list read from a stream has ids (all -1 until resolved); a list
// built from names has none until one is set.
//
// Stream form: int32 count, then count texts.
class CParNameList
{
public:
    CParNameList() = default;
    CParNameList(const CParNameList& other) { Assign(other); }
    CParNameList(CParNameList&&) noexcept = default;
    CParNameList& operator=(const CParNameList& other) { return Assign(other); }
    CParNameList& operator=(CParNameList&&) noexcept = default;

    void Read(CParReader& reader, const char* countWhat, const char* nameWhat);
    void Save(CStream& stream) const;
    // Deep copy; the ids are copied only when the other list has them.
    CParNameList& Assign(const CParNameList& other);

    int32_t GetCount() const { return m_count; }
    // Answers beyond the count: null and -1.
    const char* GetName(int32_t i) const;
    // The name with every byte it holds; empty for none.
    const CStr& GetNameText(int32_t i) const;
    bool HasIds() const { return m_ids != nullptr; }
    int32_t GetId(int32_t i) const;
    void SetId(int32_t i, int32_t id);
    void FreeNames() { m_names.reset(); }
    void SetNames(const CStr* names, int32_t count);

private:
    int32_t m_count = 0;
    std::unique_ptr<CStr[]> m_names;
    std::unique_ptr<int32_t[]> m_ids;
};
