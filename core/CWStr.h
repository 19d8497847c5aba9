#pragma once

#include "core/FormatArg.h"
#include "core/StrBlock.h"

#include <cstdint>

class CStr;

// Wide text in UTF-16 units, with the same block rules as CStr.
class CWStr
{
public:
    using Block = TStrBlock<char16_t>;

    CWStr() : m_block(Block::Empty()) {}
    CWStr(const char16_t* text); // null counts as empty
    CWStr(const char16_t* text, int32_t length);
    CWStr(const CWStr& other) : m_block(other.m_block) { m_block->AddRef(); }
    CWStr(CWStr&& other) noexcept : m_block(other.m_block) { other.m_block = Block::Empty(); }
    ~CWStr();

    CWStr& operator=(const CWStr& other);
    CWStr& operator=(CWStr&& other) noexcept;
    CWStr& operator=(const char16_t* text);

    operator const char16_t*() const { return m_block->Chars(); }
    const char16_t* c_str() const { return m_block->Chars(); }
    int32_t GetLength() const { return m_block->length; }
    int32_t GetCapacity() const { return m_block->capacity; }
    bool IsEmpty() const { return m_block->length == 0; }
    void Empty() { *this = CWStr(); }

    CWStr Left(int32_t n) const;
    CWStr Right(int32_t n) const;
    CWStr Mid(int32_t start, int32_t count) const;
    CWStr MidFrom(int32_t start) const;

    int32_t Find(char16_t ch, int32_t after = -1) const;
    int32_t ReverseFind(char16_t ch, int32_t after = -1) const;

    // White space here is tab, line feed, form feed and blank only.
    void TrimLeft();
    void TrimRight();
    CWStr SplitAt(const char16_t* set);

    // A new string with every non-overlapping occurrence of `find` (never empty) replaced.
    CWStr Replace(const char16_t* find, const char16_t* replacement) const;

    void Grow(int32_t n);
    char16_t* GetBuffer(int32_t n, int clear = 0);
    void ReleaseBuffer(int32_t n = -1);

    // In wide formats %s takes wide text and %S narrow text.
    template <class... Args>
    int32_t Format(const char16_t* format, const Args&... args)
    {
        const FormatArg list[] = {FormatArg(args)..., FormatArg()};
        return FormatV(format, list, static_cast<int32_t>(sizeof...(Args)));
    }
    int32_t FormatV(const char16_t* format, const FormatArg* args, int32_t count);

    // Windows-1252; characters without a narrow form become "-".
    CStr ToStr() const;
    int Assign(const char* text);

    static int EqualNoCase(const char16_t* a, const char16_t* b);

    CWStr& operator+=(const CWStr& text);
    CWStr& operator+=(const char16_t* text);
    CWStr& operator+=(char16_t ch);

    static CWStr ConcatStr(const CWStr& left, const CWStr& right);
    static CWStr Concat(const CWStr& left, const char16_t* right);
    static CWStr ConcatLeft(const char16_t* left, const CWStr& right);

private:
    friend class CStr;
    explicit CWStr(Block* block) : m_block(block) {}
    void Append(const char16_t* text, int32_t n);

    Block* m_block;
};

CWStr operator+(const CWStr& left, const CWStr& right);
CWStr operator+(const CWStr& left, const char16_t* right);
CWStr operator+(const char16_t* left, const CWStr& right);
CWStr operator+(const CWStr& left, char16_t right);

bool operator==(const CWStr& left, const CWStr& right);
bool operator==(const CWStr& left, const char16_t* right);
bool operator<(const CWStr& left, const CWStr& right);

#include "core/CStr.h"
