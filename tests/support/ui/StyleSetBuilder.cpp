/*
 * Builds one style set from an editable source by sending it through the style file writer and
 * reader after each change. The setters store their values and end in Rebuild, which refills the
 * same CIfStyleSet object, so pointers from Get and Install also show later changes. Rebuild
 * enlarges the shared sound table where a state needs it.
 */
#include "tests/support/ui/StyleSetBuilder.h"

#include "core/CMemoryStream.h"
#include "core/CStream.h"
#include "core/INTERFACE3/InterfaceStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

// State 0 exists from the start, and this call also does the first Rebuild.
StyleSetBuilder::StyleSetBuilder() : m_set(new CIfStyleSet)
{
    State(0);
}

// Gives back the builder's own reference only; Install adds another one for the table.
StyleSetBuilder::~StyleSetBuilder()
{
    m_set->Release();
}

// Finds the state or adds it with font and sound words of all ones, which read as -1. Sorting
// moves the elements, so the new state is looked up again; the key must fit in 16 bits to be
// found. The reference holds until another state is added.
StyleStateSource& StyleSetBuilder::StateFor(int32_t key)
{
    for (StyleStateSource& state : m_source.states)
        if (state.key == key)
            return state;
    StyleStateSource state;
    state.key = static_cast<int16_t>(key);
    state.block = {0xFFFFFFFFu, 0xFFFFFFFFu};
    m_source.states.push_back(state);
    std::sort(m_source.states.begin(), m_source.states.end(),
              [](const StyleStateSource& a, const StyleStateSource& b) { return a.key < b.key; });
    return StateFor(key);
}

// When the set cannot be read back, the test fails and the held set keeps its former contents.
void StyleSetBuilder::Rebuild()
{
    // The frame pieces of every state; a fixed size is the frame plus the normal state's centre.
    const auto i16 = [](int32_t value)
    {
        return static_cast<int16_t>(value);
    };
    for (StyleStateSource& state : m_source.states)
    {
        // Left and right pieces are as wide as their border and one pixel high; top and bottom
        // ones are the reverse.
        state.pieces[CIfStyleState::PieceLeft] = {0, 0, 0, i16(m_frame[0]), 1};
        state.pieces[CIfStyleState::PieceTop] = {0, 0, 0, 1, i16(m_frame[1])};
        state.pieces[CIfStyleState::PieceRight] = {0, 0, 0, i16(m_frame[2]), 1};
        state.pieces[CIfStyleState::PieceBottom] = {0, 0, 0, 1, i16(m_frame[3])};
        for (int32_t piece = CIfStyleState::PieceTop; piece <= CIfStyleState::PieceRight; ++piece)
            state.pieces[piece].texture = -1;
        // A fixed width of 100 with borders of 4 and 6 leaves a centre of 90. This overwrites the
        // centre width that State stored.
        if (state.key == 0 && m_fixedWidth > 0)
            state.pieces[0].right = i16(state.pieces[0].left + m_fixedWidth - m_frame[0] - m_frame[2]);
        if (state.key == 0 && m_fixedHeight > 0)
            state.pieces[0].bottom = i16(state.pieces[0].top + m_fixedHeight - m_frame[1] - m_frame[3]);
    }
    m_source.flags =
        (m_fixedWidth > 0 ? CIfStyleSet::FixedWidthFlag : 0u) | (m_fixedHeight > 0 ? CIfStyleSet::FixedHeightFlag : 0u);
    // Room in the sound table for the numbers used.
    std::vector<void*>& sounds = InterfaceStyleData().sounds;
    for (const StyleStateSource& state : m_source.states)
    {
        const auto sound = static_cast<int32_t>(state.block[1]);
        // Sound -1 needs no room. Sound 5 with a table of 3 grows it to 6 entries, the new ones
        // null.
        if (sound >= 0 && static_cast<size_t>(sound) >= sounds.size())
            sounds.resize(static_cast<size_t>(sound) + 1, nullptr);
    }

    uint8_t* block = nullptr;
    int32_t size = 0;
    std::string error;
    bool written = false;
    {
        CMemoryStream out(&block, &size, CStream::ModeWrite);
        written = WriteStyleSet(out, m_source, StyleFileVersion2, error);
        out.Close();
    }
    CIfStyleSet* read = nullptr;
    if (written)
    {
        CMemoryStream in(&block, &size, CStream::ModeRead);
        int32_t number = -1;
        read = ReadStyleSet(in, StyleFileVersion2, number);
    }
    // Freed before the checks, so the early return below does not leak it.
    delete[] block;
    EXPECT_TRUE(written) << error;
    if (read == nullptr)
    {
        ADD_FAILURE() << "the style set cannot be read back";
        return;
    }
    // Into the set windows already hold.
    for (auto& [key, state] : m_set->states)
        state->Release();
    m_set->states = std::move(read->states);
    // The states now belong to the held set; emptying the list keeps them out of the release of
    // the temporary set.
    read->states.clear();
    m_set->flags = read->flags;
    m_set->scale = read->scale;
    m_set->widthWord = read->widthWord;
    m_set->heightWord = read->heightWord;
    read->Release();
}

StyleSetBuilder& StyleSetBuilder::Frame(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_frame[0] = left;
    m_frame[1] = top;
    m_frame[2] = right;
    m_frame[3] = bottom;
    Rebuild();
    return *this;
}

// The width includes the left and right borders; zero or less clears the fixed width flag.
StyleSetBuilder& StyleSetBuilder::FixedWidth(int32_t width)
{
    m_fixedWidth = width;
    Rebuild();
    return *this;
}

StyleSetBuilder& StyleSetBuilder::FixedHeight(int32_t height)
{
    m_fixedHeight = height;
    Rebuild();
    return *this;
}

// The centre piece starts at 0, 0 without a texture. For state 0, a fixed width or height replaces
// the matching centre size given here.
StyleSetBuilder& StyleSetBuilder::State(int32_t key, int32_t font, int32_t sound, int32_t centreWidth,
                                        int32_t centreHeight)
{
    StyleStateSource& state = StateFor(key);
    state.block[0] = static_cast<uint32_t>(font);
    state.block[1] = static_cast<uint32_t>(sound);
    state.pieces[0] = {-1, 0, 0, static_cast<int16_t>(centreWidth), static_cast<int16_t>(centreHeight)};
    Rebuild();
    return *this;
}

// Replaces the state's record of the same number, if there is one, and leaves its other records as
// they are.
StyleSetBuilder& StyleSetBuilder::Record(int32_t key, int32_t number, const std::vector<uint32_t>& words)
{
    StyleStateSource& state = StateFor(key);
    // Records after the font and sound words, sorted by number.
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> records;
    // Starts behind the font and sound words. Each record is a header, with the number in the high
    // 16 bits and the word count in the low 16, then its words: number 3 with four words has the
    // header 0x00030004.
    for (size_t at = 2; at < state.block.size();)
    {
        const uint32_t header = state.block[at];
        const size_t count = header & 0xFFFFu;
        records.emplace_back(static_cast<int32_t>(header >> 16),
                             std::vector<uint32_t>(state.block.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                                   state.block.begin() + static_cast<std::ptrdiff_t>(at + 1 + count)));
        at += 1 + count;
    }
    records.erase(std::remove_if(records.begin(), records.end(), [number](const auto& r) { return r.first == number; }),
                  records.end());
    records.emplace_back(number, words);
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    state.block.resize(2);
    for (const auto& [recordNumber, data] : records)
    {
        state.block.push_back(static_cast<uint32_t>(recordNumber) << 16 | static_cast<uint32_t>(data.size()));
        state.block.insert(state.block.end(), data.begin(), data.end());
    }
    Rebuild();
    return *this;
}

// The first word is the last index: 0, 50, 100 are stored as 2, 0, 50, 100. At least one
// percentage is needed, as size() - 1 wraps for an empty list.
StyleSetBuilder& StyleSetBuilder::SlideTable(const std::vector<uint32_t>& percentages)
{
    std::vector<uint32_t> words;
    words.push_back(static_cast<uint32_t>(percentages.size() - 1));
    words.insert(words.end(), percentages.begin(), percentages.end());
    return Record(0, 3, words);
}

// Adds no reference, so the caller must not release the pointer.
CIfStyleSet* StyleSetBuilder::Get()
{
    return m_set;
}

CIfStyleSet* StyleSetBuilder::Install(int32_t number)
{
    m_set->AddRef();
    SetStyleSet(number, m_set);
    return m_set;
}

} // namespace testsupport
