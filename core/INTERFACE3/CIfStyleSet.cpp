/*
 * Looks up the parts of a window's look and owns the global table of style sets. A set maps
 * visual-state keys to states, and key 0, the normal state, supplies the frame thickness. The
 * functions below the set's methods work on one shared SIfStyleData, whose vectors hold raw
 * pointers, so each removal here must release the entry before the vector drops it.
 */
#include "core/INTERFACE3/CIfStyleSet.h"

#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "graphics/services/CTextureService.h"

#include <cstddef>

// Words 0 and 1 are font and sound, so the walk starts at 2. With words {5, 7, 0x00030002, a, b,
// 0xFFFFFFFF}, number 3 gives the address of a, while number 4 skips 1 + 2 words and meets the end
// mark. Records must stay sorted, because a larger number ends the search.
const uint32_t* FindStyleRecord(const CIfStyleState* state, int32_t number)
{
    if (state == nullptr)
        return nullptr;
    const std::vector<uint32_t>& words = state->records;
    std::size_t at = 2;
    while (at < words.size())
    {
        const uint32_t header = words[at];
        const int32_t found = static_cast<int32_t>(header >> 16);
        if (header == 0xFFFFFFFFu || found > number)
            return nullptr;
        const std::size_t count = header & 0xFFFFu;
        // A record whose count runs past the block is refused, so callers may read all the words
        // its header promises.
        if (found == number)
            return at + 1 + count <= words.size() ? &words[at + 1] : nullptr;
        at += 1 + count;
    }
    return nullptr;
}

CIfStyleSet::~CIfStyleSet()
{
    for (auto& [key, state] : states)
        state->Release();
}

CIfStyleState* CIfStyleSet::GetState(int32_t key) const
{
    const auto found = states.find(key);
    return found != states.end() ? found->second : nullptr;
}

namespace
{
int32_t PieceWidth(const CIfStyleSet& set, int32_t piece)
{
    const CIfStyleState* normal = set.GetState(0);
    return normal != nullptr ? normal->pieces[piece].destination.Width() : 0;
}
int32_t PieceHeight(const CIfStyleSet& set, int32_t piece)
{
    const CIfStyleState* normal = set.GetState(0);
    return normal != nullptr ? normal->pieces[piece].destination.Height() : 0;
}
} // namespace

int32_t CIfStyleSet::FrameLeft() const
{
    return PieceWidth(*this, CIfStyleState::PieceLeft);
}
int32_t CIfStyleSet::FrameRight() const
{
    return PieceWidth(*this, CIfStyleState::PieceRight);
}
int32_t CIfStyleSet::FrameTop() const
{
    return PieceHeight(*this, CIfStyleState::PieceTop);
}
int32_t CIfStyleSet::FrameBottom() const
{
    return PieceHeight(*this, CIfStyleState::PieceBottom);
}

SIfStyleData& InterfaceStyleData()
{
    static SIfStyleData data;
    return data;
}

CIfStyleSet* GetStyleSet(int32_t number)
{
    const std::vector<CIfStyleSet*>& sets = InterfaceStyleData().sets;
    return number >= 0 && static_cast<std::size_t>(number) < sets.size() ? sets[number] : nullptr;
}

// A negative number still consumes the caller's reference. Storing number 5 in a table of 2 makes
// its length 6, with 2 to 4 null.
void SetStyleSet(int32_t number, CIfStyleSet* set)
{
    std::vector<CIfStyleSet*>& sets = InterfaceStyleData().sets;
    if (number < 0)
    {
        if (set != nullptr)
            set->Release();
        return;
    }
    if (sets.size() <= static_cast<std::size_t>(number))
        sets.resize(number + 1, nullptr);
    if (sets[number] != nullptr)
        sets[number]->Release();
    sets[number] = set;
}

void ResetInterfaceStyle()
{
    SIfStyleData& data = InterfaceStyleData();
    for (CIfStyleSet* set : data.sets)
    {
        if (set != nullptr)
            set->Release();
    }
    data.sets.clear();
    for (CTexture* texture : data.textures)
    {
        if (texture != nullptr)
            TextureRelease(texture);
    }
    data.textures.clear();
    data.textureFiles.clear();
    // Sounds go back through the toolkit hook, whereas fonts are not counted and are deleted
    // outright.
    for (void* wave : data.sounds)
    {
        if (wave != nullptr)
            GetToolkitHooks().waveRelease(wave);
    }
    data.sounds.clear();
    for (CIfFont* font : data.fonts)
        delete font;
    data.fonts.clear();
    data.version = 0;
    data.designWidth = 0;
    data.designHeight = 0;
    data.globalFlags = 0;
    data.unitX = 1.0f;
    data.unitY = 1.0f;
}

int32_t GetStyleSetCount()
{
    return static_cast<int32_t>(InterfaceStyleData().sets.size());
}

void SetStyleSetCount(int32_t count)
{
    std::vector<CIfStyleSet*>& sets = InterfaceStyleData().sets;
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Shrinking releases the cut entries first; a negative count empties the table.
    for (std::size_t i = wanted; i < sets.size(); ++i)
    {
        if (sets[i] != nullptr)
            sets[i]->Release();
    }
    sets.resize(wanted, nullptr);
}
