/*
 * Edits and builds the reference-counted blocks behind the strings. Functions taking Block*& may
 * release the caller's block and store a replacement, so character pointers fetched earlier can
 * dangle. Those returning a Block* hand over a count of 1 that the caller must release. GetBuffer
 * and ReleaseBuffer form a pair: between them the stored length may disagree with the characters.
 */
#pragma once

#include "core/StrBlock.h"

#include <cstdint>
#include <cstring>
#include <string>

// The block operations shared by both string widths. Every function that changes characters works on a private
// block; every function that builds a result answers a new block of exactly the needed capacity.
template <class C>
struct TStrOps
{
    using Block = TStrBlock<C>;

    static int32_t Length(const C* text)
    {
        if (text == nullptr)
        {
            return 0;
        }
        size_t n = std::char_traits<C>::length(text);
        return n > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(n);
    }

    // memmove allows the overlap that TrimLeft, SplitAt and Assign can produce. The test keeps a
    // negative n from becoming a huge size_t.
    static void Copy(C* to, const C* from, int32_t n)
    {
        if (n > 0)
        {
            std::memmove(to, from, static_cast<size_t>(n) * sizeof(C));
        }
    }

    // Even n = 0 gives a fresh block, not the static empty one; the text is then not read and may
    // be null.
    static Block* Make(const C* text, int32_t n)
    {
        if (n < 0)
        {
            n = 0;
        }
        Block* block = Block::Allocate(n);
        Copy(block->Chars(), text, n);
        block->length = n;
        block->Chars()[n] = 0;
        return block;
    }

    static Block* Concat(const C* left, int32_t leftLength, const C* right, int32_t rightLength)
    {
        // Summed in 64 bits because two 32-bit lengths can overflow. If the sum is too long, only
        // the right part is shortened.
        int64_t total = static_cast<int64_t>(leftLength) + rightLength;
        if (total > 0x7fffffff)
        {
            total = 0x7fffffff;
            rightLength = static_cast<int32_t>(total - leftLength);
        }
        Block* block = Block::Allocate(static_cast<int32_t>(total));
        Copy(block->Chars(), left, leftLength);
        Copy(block->Chars() + leftLength, right, rightLength);
        block->length = static_cast<int32_t>(total);
        block->Chars()[total] = 0;
        return block;
    }

    // Out-of-range arguments are clipped, not refused: with length 5, start 3 and count 10 give
    // the last 2 characters, and start 9 gives an empty block.
    static Block* Mid(const Block* block, int32_t start, int32_t count)
    {
        if (start < 0)
        {
            start = 0;
        }
        if (count < 0)
        {
            count = 0;
        }
        if (start > block->length)
        {
            count = 0;
            start = block->length;
        }
        if (count > block->length - start)
        {
            count = block->length - start;
        }
        return Make(block->Chars() + start, count);
    }

    static Block* Left(const Block* block, int32_t n) { return Mid(block, 0, n); }

    static Block* Right(const Block* block, int32_t n)
    {
        if (n < 0)
        {
            n = 0;
        }
        if (n > block->length)
        {
            n = block->length;
        }
        return Make(block->Chars() + block->length - n, n);
    }

    // Capacity n is raised to the current length, so no character is cut. Only the caller's
    // reference to the old block is given up; other holders keep it.
    static void Grow(Block*& block, int32_t n)
    {
        if (n < block->length)
        {
            n = block->length;
        }
        Block* grown = Block::Allocate(n);
        Copy(grown->Chars(), block->Chars(), block->length);
        grown->length = block->length;
        grown->Chars()[grown->length] = 0;
        block->Release();
        block = grown;
    }

    static void MakePrivate(Block*& block)
    {
        // The static empty block counts as shared (count -1), so it is replaced here too, never
        // written.
        if (block->IsShared())
        {
            Grow(block, block->length);
        }
    }

    // Assignment of characters: reuses a private block with room, else a new block of m + the old length.
    // The text may lie inside the block itself.
    static void Assign(Block*& block, const C* text, int32_t m)
    {
        if (m < 0)
        {
            m = 0;
        }
        if (block->IsShared() || block->capacity < m)
        {
            // For example, 3 characters over an old length of 5 get a capacity of 8.
            int64_t capacity = static_cast<int64_t>(m) + block->length;
            Block* fresh = Block::Allocate(capacity > 0x7fffffff ? m : static_cast<int32_t>(capacity));
            Copy(fresh->Chars(), text, m);
            fresh->length = m;
            fresh->Chars()[m] = 0;
            // Released only after the copy, since the text may point into the old block.
            block->Release();
            block = fresh;
            return;
        }
        Copy(block->Chars(), text, m);
        block->length = m;
        block->Chars()[m] = 0;
    }

    static void Set(Block*& block, Block* other)
    {
        // Counted up before the release: if both are the same block with count 1, releasing first
        // would free it.
        other->AddRef();
        block->Release();
        block = other;
    }

    // Hands out writable characters with room for n, or for the current length when n is negative.
    // The stored length stays as it was, even with clear, until ReleaseBuffer sets it.
    static C* GetBuffer(Block*& block, int32_t n, int clear)
    {
        if (block->IsShared())
        {
            Grow(block, n < 0 ? block->length : n);
        }
        else if (n >= 0 && block->length < n)
        {
            Grow(block, n);
        }
        if (clear != 0)
        {
            block->Chars()[0] = 0;
        }
        return block->Chars();
    }

    // A negative n measures the text up to its first zero, within the capacity. A larger n is cut
    // to the capacity so the terminator stays inside the block.
    static void ReleaseBuffer(Block*& block, int32_t n)
    {
        MakePrivate(block);
        if (n < 0)
        {
            n = 0;
            while (n < block->capacity && block->Chars()[n] != 0)
            {
                ++n;
            }
        }
        if (n > block->capacity)
        {
            n = block->capacity;
        }
        block->length = n;
        block->Chars()[n] = 0;
    }

    // The search begins one past after, so passing the last hit finds the next; -1 begins at index
    // 0.
    static int32_t Find(const Block* block, C ch, int32_t after)
    {
        const C* chars = block->Chars();
        for (int32_t i = after < 0 ? 0 : after + 1; i < block->length; ++i)
        {
            if (chars[i] == ch)
            {
                return i;
            }
        }
        return -1;
    }

    // Runs backwards from the end; after is the lower bound, not the starting point, so only
    // indexes above it can match.
    static int32_t ReverseFind(const Block* block, C ch, int32_t after)
    {
        const C* chars = block->Chars();
        int32_t stop = after < 0 ? 0 : after + 1;
        for (int32_t i = block->length - 1; i >= stop; --i)
        {
            if (chars[i] == ch)
            {
                return i;
            }
        }
        return -1;
    }

    template <class IsSpace>
    static void TrimLeft(Block*& block, IsSpace isSpace)
    {
        if (block->length == 0)
        {
            return;
        }
        MakePrivate(block);
        C* chars = block->Chars();
        int32_t skip = 0;
        while (skip < block->length && isSpace(chars[skip]))
        {
            ++skip;
        }
        if (skip > 0)
        {
            Copy(chars, chars + skip, block->length - skip);
            block->length -= skip;
            chars[block->length] = 0;
        }
    }

    template <class IsSpace>
    static void TrimRight(Block*& block, IsSpace isSpace)
    {
        if (block->length == 0)
        {
            return;
        }
        MakePrivate(block);
        C* chars = block->Chars();
        int32_t n = block->length;
        while (n > 0 && isSpace(chars[n - 1]))
        {
            --n;
        }
        block->length = n;
        chars[n] = 0;
    }

    static bool InSet(C ch, const C* set)
    {
        for (; set != nullptr && *set != 0; ++set)
        {
            if (*set == ch)
            {
                return true;
            }
        }
        return false;
    }

    // Cuts before the first character that is in set and leaves that character in the block:
    // "ab,cd" split at "," returns "ab" and keeps ",cd". A null or empty set matches nothing, so
    // the whole text is returned and the block becomes empty.
    static Block* SplitAt(Block*& block, const C* set)
    {
        const C* chars = block->Chars();
        int32_t cut = 0;
        while (cut < block->length && !InSet(chars[cut], set))
        {
            ++cut;
        }
        // Copied while chars is still valid; MakePrivate below may replace the block it points
        // into.
        Block* head = Make(chars, cut);
        if (cut == block->length)
        {
            Set(block, Block::Empty());
            return head;
        }
        MakePrivate(block);
        C* own = block->Chars();
        Copy(own, own + cut, block->length - cut);
        block->length -= cut;
        own[block->length] = 0;
        return head;
    }

    // Appending grows the block geometrically so that a string built piece by piece costs linear time.
    static void Append(Block*& block, const C* text, int32_t n)
    {
        if (n <= 0)
        {
            return;
        }
        int64_t total = static_cast<int64_t>(block->length) + n;
        if (total > 0x7fffffff)
        {
            total = 0x7fffffff;
            n = static_cast<int32_t>(total - block->length);
        }
        if (block->IsShared() || block->capacity < total)
        {
            int64_t capacity = total;
            if (block->length > 0)
            {
                // Takes the larger of one and a half times the old length and the exact total:
                // length 10 plus 2 characters allocates 15, plus 8 allocates 18.
                int64_t grown = static_cast<int64_t>(block->length) + block->length / 2;
                capacity = grown > total ? (grown > 0x7fffffff ? total : grown) : total;
            }
            Block* fresh = Block::Allocate(static_cast<int32_t>(capacity));
            Copy(fresh->Chars(), block->Chars(), block->length);
            Copy(fresh->Chars() + block->length, text, n);
            fresh->length = static_cast<int32_t>(total);
            fresh->Chars()[total] = 0;
            block->Release();
            block = fresh;
            return;
        }
        Copy(block->Chars() + block->length, text, n);
        block->length = static_cast<int32_t>(total);
        block->Chars()[total] = 0;
    }

    static bool Equal(const C* a, int32_t aLength, const C* b, int32_t bLength)
    {
        // Equal lengths are checked first, so compare stays within both texts; embedded zeros
        // count as ordinary characters.
        return aLength == bLength && std::char_traits<C>::compare(a, b, static_cast<size_t>(aLength)) == 0;
    }

    // Folds only A to Z; other letters must match exactly. Two nulls are equal, but null and an
    // empty text are not.
    static int EqualNoCase(const C* a, const C* b)
    {
        if (a == nullptr || b == nullptr)
        {
            return a == b ? 1 : 0;
        }
        for (;; ++a, ++b)
        {
            C x = *a;
            C y = *b;
            if (x >= 'A' && x <= 'Z')
            {
                x = static_cast<C>(x + ('a' - 'A'));
            }
            if (y >= 'A' && y <= 'Z')
            {
                y = static_cast<C>(y + ('a' - 'A'));
            }
            if (x != y)
            {
                return 0;
            }
            if (x == 0)
            {
                return 1;
            }
        }
    }
};
