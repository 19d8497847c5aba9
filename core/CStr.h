#pragma once

#include "core/FormatArg.h"
#include "core/StrBlock.h"

#include <cstdint>

class CWStr;
class CStream;

// Narrow text in the Windows-1252 code page. A string is one pointer to a shared, reference-counted block: copies
// share the block, every change in place first makes it private, and every empty string that was never given
// characters shares one static block. Results of cuts, concatenations, conversions and formatting are new blocks of
// exactly the needed capacity.
class CStr
{
public:
    using Block = TStrBlock<char>;

    CStr() : m_block(Block::Empty()) {}
    CStr(const char* text); // null counts as empty
    CStr(const char* text, int32_t length);
    CStr(const CStr& other) : m_block(other.m_block) { m_block->AddRef(); }
    CStr(CStr&& other) noexcept : m_block(other.m_block) { other.m_block = Block::Empty(); }
    ~CStr();

    CStr& operator=(const CStr& other);
    CStr& operator=(CStr&& other) noexcept;
    CStr& operator=(const char* text);

    operator const char*() const { return m_block->Chars(); }
    const char* c_str() const { return m_block->Chars(); }
    int32_t GetLength() const { return m_block->length; }
    int32_t GetCapacity() const { return m_block->capacity; }
    bool IsEmpty() const { return m_block->length == 0; }
    void Empty() { *this = CStr(); }

    CStr Left(int32_t n) const;
    CStr Right(int32_t n) const;
    CStr Mid(int32_t start, int32_t count) const;
    CStr MidFrom(int32_t start) const;

    // Index of the first (last) ch at an index above `after`, or -1.
    int32_t Find(char ch, int32_t after = -1) const;
    int32_t ReverseFind(char ch, int32_t after = -1) const;

    void TrimLeft();
    void TrimRight();
    // Cuts off and returns the text before the first character of `set`; the string keeps the rest, separator
    // included. Without such a character the whole text is returned and the string becomes empty.
    CStr SplitAt(const char* set);

    // Copy on write: a private block of capacity max(n, length) with the same text.
    void Grow(int32_t n);
    char* GetBuffer(int32_t n, int clear = 0);
    void ReleaseBuffer(int32_t n = -1);

    // Type-checked printf with Windows semantics (core/Format.h). Returns the new length.
    template <class... Args>
    int32_t Format(const char* format, const Args&... args)
    {
        const FormatArg list[] = {FormatArg(args)..., FormatArg()};
        return FormatV(format, list, static_cast<int32_t>(sizeof...(Args)));
    }
    int32_t FormatV(const char* format, const FormatArg* args, int32_t count);

    CWStr ToWStr() const;

    // 1 when equal with A-Z folded to a-z (nothing else is folded), else 0.
    static int EqualNoCase(const char* a, const char* b);

    CStr& operator+=(const CStr& text);
    CStr& operator+=(const char* text);
    CStr& operator+=(char ch);

    static CStr ConcatStr(const CStr& left, const CStr& right);
    static CStr Concat(const CStr& left, const char* right);
    static CStr ConcatLeft(const char* left, const CStr& right);

private:
    friend class CWStr;
    explicit CStr(Block* block) : m_block(block) {}
    void Append(const char* text, int32_t n);

    Block* m_block;
};

CStr operator+(const CStr& left, const CStr& right);
CStr operator+(const CStr& left, const char* right);
CStr operator+(const char* left, const CStr& right);
CStr operator+(const CStr& left, char right);

bool operator==(const CStr& left, const CStr& right);
bool operator==(const CStr& left, const char* right);
bool operator<(const CStr& left, const CStr& right);

// Stream form: int32 character count, then the characters without terminator (UTF-16LE units for wide text).
// A count the stream cannot deliver sets its failure state and leaves the string empty.
CStream& ReadStr(CStream& stream, CStr& text);
CStream& WriteStr(CStream& stream, const CStr& text);
CStream& ReadWStr(CStream& stream, CWStr& text);
CStream& WriteWStr(CStream& stream, const CWStr& text);

#include "core/CWStr.h"
