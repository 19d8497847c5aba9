/*
 * Implements wide strings as handles on reference-counted blocks, with most of the work passed to
 * the shared TStrOps templates. A string keeps a block for its whole life: empty text uses one
 * static block, taken without AddRef, so accessors read m_block without a null test. Some
 * operations use the stored length and others measure up to the first zero unit, which matters
 * only for text with embedded zeros.
 */
#include "core/CWStr.h"

#include "core/CodePage.h"
#include "core/StrOps.h"

namespace
{

using Ops = TStrOps<char16_t>;

// constinit has the block ready before any dynamic initialisation runs, so global CWStr objects in
// other files can be built from it.
constinit TStaticStrBlock<char16_t> g_emptyWStr = {{-1, 0, 0}, {0, 0}};

// Wide white space is tab, line feed, form feed and blank; carriage return and vertical tab are not.
bool IsWideSpace(char16_t ch)
{
    return ch == u'\t' || ch == u'\n' || ch == u'\f' || ch == u' ';
}

} // namespace

template <>
TStrBlock<char16_t>* TStrBlock<char16_t>::Empty()
{
    return &g_emptyWStr.header;
}

CWStr::CWStr(const char16_t* text) : m_block(Block::Empty())
{
    int32_t n = Ops::Length(text);
    if (n > 0)
    {
        m_block = Ops::Make(text, n);
    }
}

CWStr::CWStr(const char16_t* text, int32_t length) : m_block(Block::Empty())
{
    if (text != nullptr && length > 0)
    {
        m_block = Ops::Make(text, length);
    }
}

CWStr::~CWStr()
{
    if (m_block != nullptr)
    {
        m_block->Release();
    }
    m_block = nullptr;
}

CWStr& CWStr::operator=(const CWStr& other)
{
    Ops::Set(m_block, other.m_block);
    return *this;
}

CWStr& CWStr::operator=(CWStr&& other) noexcept
{
    // Assigning to itself would release the block and then swap in the empty one, losing the text.
    if (this != &other)
    {
        m_block->Release();
        m_block = other.m_block;
        other.m_block = Block::Empty();
    }
    return *this;
}

CWStr& CWStr::operator=(const char16_t* text)
{
    Ops::Assign(m_block, text, Ops::Length(text));
    return *this;
}

CWStr CWStr::Left(int32_t n) const
{
    return CWStr(Ops::Left(m_block, n));
}

CWStr CWStr::Right(int32_t n) const
{
    return CWStr(Ops::Right(m_block, n));
}

CWStr CWStr::Mid(int32_t start, int32_t count) const
{
    return CWStr(Ops::Mid(m_block, start, count));
}

CWStr CWStr::MidFrom(int32_t start) const
{
    // The count is what remains after start, a negative start counting as 0: with length 5, start
    // 2 asks for 3 units and start -1 for 5.
    return CWStr(Ops::Mid(m_block, start, m_block->length - (start < 0 ? 0 : start)));
}

int32_t CWStr::Find(char16_t ch, int32_t after) const
{
    return Ops::Find(m_block, ch, after);
}

int32_t CWStr::ReverseFind(char16_t ch, int32_t after) const
{
    return Ops::ReverseFind(m_block, ch, after);
}

void CWStr::TrimLeft()
{
    Ops::TrimLeft(m_block, IsWideSpace);
}

void CWStr::TrimRight()
{
    Ops::TrimRight(m_block, IsWideSpace);
}

CWStr CWStr::SplitAt(const char16_t* set)
{
    return CWStr(Ops::SplitAt(m_block, set));
}

// Works in two passes: the first counts the matches so that one block of the exact size can be
// allocated, the second fills it. Matches are taken from the left, so in "aaa" the text "aa" is
// found once, at 0. An empty find gives a plain copy, as it would match everywhere without
// advancing.
CWStr CWStr::Replace(const char16_t* find, const char16_t* replacement) const
{
    int32_t findLength = Ops::Length(find);
    int32_t replacementLength = Ops::Length(replacement);
    const char16_t* chars = m_block->Chars();
    int32_t length = m_block->length;
    if (findLength == 0)
    {
        return CWStr(Ops::Make(chars, length));
    }
    auto matchesAt = [&](int32_t i)
    {
        return std::char_traits<char16_t>::compare(chars + i, find, static_cast<size_t>(findLength)) == 0;
    };
    int64_t count = 0;
    for (int32_t i = 0; i + findLength <= length;)
    {
        if (matchesAt(i))
        {
            ++count;
            i += findLength;
        }
        else
        {
            ++i;
        }
    }
    // The sum is in 64 bits so that it can't wrap before the limit test. Replacing "X" by "12" in
    // "aXbX" gives 4 + 2 * (2 - 1) = 6.
    int64_t total = length + count * (static_cast<int64_t>(replacementLength) - findLength);
    if (total > 0x7fffffff)
    {
        // Would not fit a string block: keep the text unchanged.
        return CWStr(Ops::Make(chars, length));
    }
    Block* block = Block::Allocate(static_cast<int32_t>(total));
    char16_t* out = block->Chars();
    int32_t o = 0;
    for (int32_t i = 0; i < length;)
    {
        // The same left-to-right steps as in the count keep o within total; the bound is tested
        // first because matchesAt reads findLength units.
        if (i + findLength <= length && matchesAt(i))
        {
            Ops::Copy(out + o, replacement, replacementLength);
            o += replacementLength;
            i += findLength;
        }
        else
        {
            out[o++] = chars[i++];
        }
    }
    block->length = o;
    out[o] = 0;
    return CWStr(block);
}

void CWStr::Grow(int32_t n)
{
    Ops::Grow(m_block, n);
}

char16_t* CWStr::GetBuffer(int32_t n, int clear)
{
    return Ops::GetBuffer(m_block, n, clear);
}

void CWStr::ReleaseBuffer(int32_t n)
{
    Ops::ReleaseBuffer(m_block, n);
}

CStr CWStr::ToStr() const
{
    const char16_t* in = m_block->Chars();
    int32_t n = Ops::Length(in);
    // size includes the terminator, the block's length does not: "abc" needs 4 bytes, so 3 are
    // asked of Allocate and length becomes 3. Empty text skips the conversion, its 1 standing for
    // the terminator alone, and a failed conversion (0) leaves an empty string.
    int32_t size = WideToMultiByte(nullptr, in, 0);
    CStr::Block* block = CStr::Block::Allocate(size > 0 ? size - 1 : 0);
    int32_t written = n == 0 ? 1 : WideToMultiByte(block->Chars(), in, size);
    block->length = written > 0 ? written - 1 : 0;
    block->Chars()[block->length] = 0;
    return CStr(block);
}

int CWStr::Assign(const char* text)
{
    *this = CStr(text).ToWStr();
    return 1;
}

int CWStr::EqualNoCase(const char16_t* a, const char16_t* b)
{
    return Ops::EqualNoCase(a, b);
}

void CWStr::Append(const char16_t* text, int32_t n)
{
    Ops::Append(m_block, text, n);
}

CWStr& CWStr::operator+=(const CWStr& text)
{
    Append(text.c_str(), text.GetLength());
    return *this;
}

CWStr& CWStr::operator+=(const char16_t* text)
{
    Append(text, Ops::Length(text));
    return *this;
}

CWStr& CWStr::operator+=(char16_t ch)
{
    Append(&ch, 1);
    return *this;
}

CWStr CWStr::ConcatStr(const CWStr& left, const CWStr& right)
{
    return CWStr(Ops::Concat(left.c_str(), left.GetLength(), right.c_str(), Ops::Length(right.c_str())));
}

CWStr CWStr::Concat(const CWStr& left, const char16_t* right)
{
    return CWStr(Ops::Concat(left.c_str(), left.GetLength(), right, Ops::Length(right)));
}

CWStr CWStr::ConcatLeft(const char16_t* left, const CWStr& right)
{
    return CWStr(Ops::Concat(left, Ops::Length(left), right.c_str(), Ops::Length(right.c_str())));
}

CWStr operator+(const CWStr& left, const CWStr& right)
{
    return CWStr::ConcatStr(left, right);
}

CWStr operator+(const CWStr& left, const char16_t* right)
{
    return CWStr::Concat(left, right);
}

CWStr operator+(const char16_t* left, const CWStr& right)
{
    return CWStr::ConcatLeft(left, right);
}

CWStr operator+(const CWStr& left, char16_t right)
{
    // Concat measures its right side up to a zero unit, so the character needs a terminator; a
    // zero character adds nothing.
    const char16_t text[2] = {right, 0};
    return CWStr::Concat(left, text);
}

bool operator==(const CWStr& left, const CWStr& right)
{
    return Ops::Equal(left.c_str(), left.GetLength(), right.c_str(), right.GetLength());
}

bool operator==(const CWStr& left, const char16_t* right)
{
    const char16_t* r = right == nullptr ? u"" : right;
    int32_t n = Ops::Length(r);
    return Ops::Equal(left.c_str(), Ops::Length(left.c_str()), r, n);
}

// Orders by UTF-16 unit value, with no case or language rules. A prefix sorts first because its
// terminator is 0, so "ab" comes before "abc".
bool operator<(const CWStr& left, const CWStr& right)
{
    const char16_t* a = left.c_str();
    const char16_t* b = right.c_str();
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a < *b;
}
