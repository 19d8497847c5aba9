#include "tests/support/ui/StyleSetBuilder.h"

#include <algorithm>
#include <utility>

namespace testsupport
{

StyleSetBuilder::StyleSetBuilder() : m_set(new CIfStyleSet)
{
    State(0);
}

StyleSetBuilder::~StyleSetBuilder()
{
    m_set->Release();
}

CIfStyleState& StyleSetBuilder::StateFor(int32_t key)
{
    CIfStyleState* state = m_set->GetState(key);
    if (state == nullptr)
    {
        state = new CIfStyleState;
        m_set->states[key] = state;
        ApplyFrame(*state);
    }
    return *state;
}

void StyleSetBuilder::ApplyFrame(CIfStyleState& state)
{
    const int32_t left = m_frame[0];
    const int32_t top = m_frame[1];
    const int32_t right = m_frame[2];
    const int32_t bottom = m_frame[3];
    state.pieces[CIfStyleState::PieceLeft].destination = {0, 0, left, 1};
    state.pieces[CIfStyleState::PieceRight].destination = {0, 0, right, 1};
    state.pieces[CIfStyleState::PieceTop].destination = {0, 0, 1, top};
    state.pieces[CIfStyleState::PieceBottom].destination = {0, 0, 1, bottom};
}

StyleSetBuilder& StyleSetBuilder::Frame(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_frame[0] = left;
    m_frame[1] = top;
    m_frame[2] = right;
    m_frame[3] = bottom;
    for (auto& [key, state] : m_set->states)
        ApplyFrame(*state);
    if (m_set->widthWord <= 0)
        m_set->widthWord = -(left + right);
    if (m_set->heightWord <= 0)
        m_set->heightWord = -(top + bottom);
    return *this;
}

StyleSetBuilder& StyleSetBuilder::FixedWidth(int32_t width)
{
    m_set->flags |= CIfStyleSet::FixedWidthFlag;
    m_set->widthWord = width;
    return *this;
}

StyleSetBuilder& StyleSetBuilder::FixedHeight(int32_t height)
{
    m_set->flags |= CIfStyleSet::FixedHeightFlag;
    m_set->heightWord = height;
    return *this;
}

StyleSetBuilder& StyleSetBuilder::State(int32_t key, int32_t font, int32_t sound, int32_t centreWidth,
                                        int32_t centreHeight)
{
    CIfStyleState& state = StateFor(key);
    state.records[0] = static_cast<uint32_t>(font);
    state.records[1] = static_cast<uint32_t>(sound);
    state.pieces[0].destination = {0, 0, centreWidth, centreHeight};
    return *this;
}

StyleSetBuilder& StyleSetBuilder::Record(int32_t key, int32_t number, const std::vector<uint32_t>& words)
{
    CIfStyleState& state = StateFor(key);
    // Records after the font and sound words, sorted by number, then the terminating word.
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> records;
    size_t at = 2;
    while (at < state.records.size() && state.records[at] != 0xFFFFFFFFu)
    {
        const uint32_t header = state.records[at];
        const size_t count = header & 0xFFFFu;
        records.emplace_back(
            static_cast<int32_t>(header >> 16),
            std::vector<uint32_t>(state.records.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                  state.records.begin() + static_cast<std::ptrdiff_t>(at + 1 + count)));
        at += 1 + count;
    }
    records.erase(std::remove_if(records.begin(), records.end(), [number](const auto& r) { return r.first == number; }),
                  records.end());
    records.emplace_back(number, words);
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    state.records.resize(2);
    for (const auto& [recordNumber, data] : records)
    {
        state.records.push_back(static_cast<uint32_t>(recordNumber) << 16 | static_cast<uint32_t>(data.size()));
        state.records.insert(state.records.end(), data.begin(), data.end());
    }
    state.records.push_back(0xFFFFFFFFu);
    return *this;
}

StyleSetBuilder& StyleSetBuilder::SlideTable(const std::vector<uint32_t>& percentages)
{
    std::vector<uint32_t> words;
    words.push_back(static_cast<uint32_t>(percentages.size() - 1));
    words.insert(words.end(), percentages.begin(), percentages.end());
    return Record(0, 3, words);
}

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
