/*
 * Implements narrow strings as a thin layer over the TStrOps templates, which do the work on the
 * block behind m_block. Cuts and joins return a block that the private constructor adopts without
 * AddRef, so that reference belongs to the new string. The accessors use m_block unchecked, so it
 * must not be null while the string lives; Block::Empty() stands in where there is no text.
 */
#include "core/CStr.h"

#include "core/CodePage.h"
#include "core/StrOps.h"

#include <cstring>

namespace
{

using Ops = TStrOps<char>;

// Constant initialization makes this block ready before any static constructor runs, so global
// strings can already point to it.
constinit TStaticStrBlock<char> g_emptyStr = {{-1, 0, 0}, {0, 0}};

// The C library's white space in the C locale; bytes from 128 up never are.
bool IsNarrowSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

} // namespace

void FreeStrBlock(void* block)
{
    ::operator delete(block);
}

template <>
TStrBlock<char>* TStrBlock<char>::Empty()
{
    return &g_emptyStr.header;
}

CStr::CStr(const char* text) : m_block(Block::Empty())
{
    int32_t n = Ops::Length(text);
    if (n > 0)
    {
        m_block = Ops::Make(text, n);
    }
}

CStr::CStr(const char* text, int32_t length) : m_block(Block::Empty())
{
    // The length is taken as given, so the caller must provide that many characters.
    if (text != nullptr && length > 0)
    {
        m_block = Ops::Make(text, length);
    }
}

CStr::~CStr()
{
    if (m_block != nullptr)
    {
        m_block->Release();
    }
    m_block = nullptr;
}

CStr& CStr::operator=(const CStr& other)
{
    Ops::Set(m_block, other.m_block);
    return *this;
}

CStr& CStr::operator=(CStr&& other) noexcept
{
    // Without this test, assigning a string to itself would leave it empty. Otherwise the other
    // string's reference moves over without AddRef, and that string stays usable as an empty one.
    if (this != &other)
    {
        m_block->Release();
        m_block = other.m_block;
        other.m_block = Block::Empty();
    }
    return *this;
}

CStr& CStr::operator=(const char* text)
{
    Ops::Assign(m_block, text, Ops::Length(text));
    return *this;
}

CStr CStr::Left(int32_t n) const
{
    return CStr(Ops::Left(m_block, n));
}

CStr CStr::Right(int32_t n) const
{
    return CStr(Ops::Right(m_block, n));
}

CStr CStr::Mid(int32_t start, int32_t count) const
{
    return CStr(Ops::Mid(m_block, start, count));
}

CStr CStr::MidFrom(int32_t start) const
{
    // The count runs to the end of the text: for "abcde", start 2 gives 3 and start -1 gives 5. A
    // start of 9 passes -4 on to Ops::Mid.
    return CStr(Ops::Mid(m_block, start, m_block->length - (start < 0 ? 0 : start)));
}

int32_t CStr::Find(char ch, int32_t after) const
{
    return Ops::Find(m_block, ch, after);
}

int32_t CStr::ReverseFind(char ch, int32_t after) const
{
    return Ops::ReverseFind(m_block, ch, after);
}

void CStr::TrimLeft()
{
    Ops::TrimLeft(m_block, IsNarrowSpace);
}

void CStr::TrimRight()
{
    Ops::TrimRight(m_block, IsNarrowSpace);
}

CStr CStr::SplitAt(const char* set)
{
    return CStr(Ops::SplitAt(m_block, set));
}

void CStr::Grow(int32_t n)
{
    Ops::Grow(m_block, n);
}

char* CStr::GetBuffer(int32_t n, int clear)
{
    return Ops::GetBuffer(m_block, n, clear);
}

void CStr::ReleaseBuffer(int32_t n)
{
    Ops::ReleaseBuffer(m_block, n);
}

CWStr CStr::ToWStr() const
{
    int32_t n = Ops::Length(m_block->Chars());
    CWStr::Block* block = CWStr::Block::Allocate(n);
    char16_t* out = block->Chars();
    const char* in = m_block->Chars();
    for (int32_t i = 0; i < n; ++i)
    {
        // The cast keeps bytes from 128 up from turning negative where char is signed. Each byte
        // gives one 16-bit unit, so n fits both texts.
        out[i] = AnsiToWideChar(static_cast<uint8_t>(in[i]));
    }
    block->length = n;
    out[n] = 0;
    return CWStr(block);
}

int CStr::EqualNoCase(const char* a, const char* b)
{
    return Ops::EqualNoCase(a, b);
}

void CStr::Append(const char* text, int32_t n)
{
    Ops::Append(m_block, text, n);
}

CStr& CStr::operator+=(const CStr& text)
{
    Append(text.c_str(), text.GetLength());
    return *this;
}

CStr& CStr::operator+=(const char* text)
{
    Append(text, Ops::Length(text));
    return *this;
}

CStr& CStr::operator+=(char ch)
{
    Append(&ch, 1);
    return *this;
}

CStr CStr::ConcatStr(const CStr& left, const CStr& right)
{
    // The left text counts with its stored length, the right one only up to its first NUL, unlike
    // operator+=, which appends the stored length.
    return CStr(Ops::Concat(left.c_str(), left.GetLength(), right.c_str(), Ops::Length(right.c_str())));
}

CStr CStr::Concat(const CStr& left, const char* right)
{
    return CStr(Ops::Concat(left.c_str(), left.GetLength(), right, Ops::Length(right)));
}

CStr CStr::ConcatLeft(const char* left, const CStr& right)
{
    return CStr(Ops::Concat(left, Ops::Length(left), right.c_str(), Ops::Length(right.c_str())));
}

CStr operator+(const CStr& left, const CStr& right)
{
    return CStr::ConcatStr(left, right);
}

CStr operator+(const CStr& left, const char* right)
{
    return CStr::Concat(left, right);
}

CStr operator+(const char* left, const CStr& right)
{
    return CStr::ConcatLeft(left, right);
}

CStr operator+(const CStr& left, char right)
{
    // Concat measures its right side, so the character needs a terminator; a NUL character adds
    // nothing.
    const char text[2] = {right, 0};
    return CStr::Concat(left, right == 0 ? "" : text);
}

bool operator==(const CStr& left, const CStr& right)
{
    return Ops::Equal(left.c_str(), left.GetLength(), right.c_str(), right.GetLength());
}

bool operator==(const CStr& left, const char* right)
{
    // Compares up to the first NUL, while the comparison of two CStr objects also passes their
    // stored lengths.
    return std::strcmp(left.c_str(), right == nullptr ? "" : right) == 0;
}

bool operator<(const CStr& left, const CStr& right)
{
    // Orders by unsigned byte value, not by language rules: "Z" (90) comes before "a" (97).
    return std::strcmp(left.c_str(), right.c_str()) < 0;
}
