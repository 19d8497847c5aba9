#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/StyleFileWriter.h"

#include <cstdint>
#include <vector>

namespace testsupport
{

// Makes a style set as the interface style file gives it: the set is written as a style file holds it and read
// back, at every change, into the same set object (so windows made with it see the change). Frame thickness,
// fixed size (at dialog-unit factors of 1), per-state font, sound and numbered records (the slide table is record
// 3 of state 0). Font and sound numbers outside the style's tables mean none, as in a file; the sound table is
// lengthened with missing sounds to hold the numbers a builder uses.
class StyleSetBuilder
{
public:
    StyleSetBuilder();
    ~StyleSetBuilder();
    StyleSetBuilder(const StyleSetBuilder&) = delete;
    StyleSetBuilder& operator=(const StyleSetBuilder&) = delete;

    // Left, top, right and bottom frame pieces of every state.
    StyleSetBuilder& Frame(int32_t left, int32_t top, int32_t right, int32_t bottom);
    StyleSetBuilder& FixedWidth(int32_t width);
    StyleSetBuilder& FixedHeight(int32_t height);
    // A state (0 the normal look) with a font and sound (-1 none) and the centre piece's size.
    StyleSetBuilder& State(int32_t key, int32_t font = -1, int32_t sound = -1, int32_t centreWidth = 0,
                           int32_t centreHeight = 0);
    // Record `number` of state `key` with its data words.
    StyleSetBuilder& Record(int32_t key, int32_t number, const std::vector<uint32_t>& words);
    // The slide table of the normal state: N followed by the N + 1 percentages.
    StyleSetBuilder& SlideTable(const std::vector<uint32_t>& percentages);

    // The set (the builder keeps its reference while it lives).
    CIfStyleSet* Get();
    // Puts the set into the style table under a number (the table then holds it too).
    CIfStyleSet* Install(int32_t number);
    // What is written for the set.
    const StyleSetSource& Source() const { return m_source; }

private:
    StyleStateSource& StateFor(int32_t key);
    // Writes the source and reads it back into the set.
    void Rebuild();

    CIfStyleSet* m_set;
    StyleSetSource m_source;
    int32_t m_frame[4] = {0, 0, 0, 0};
    int32_t m_fixedWidth = 0;
    int32_t m_fixedHeight = 0;
};

} // namespace testsupport
