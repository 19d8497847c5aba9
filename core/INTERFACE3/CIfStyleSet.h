#pragma once

#include "core/CRefCounted.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CIfFont;
class CTexture;

// The rectangle of a frame piece: left, top, right, bottom.
struct SIfRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const SIfRect&) const = default;
};

// One piece of a style state's nine-piece frame: the style texture word (negative: none) and its rectangles.
struct SIfStylePiece
{
    int32_t texture = -1;
    SIfRect source;
    SIfRect destination;
};

// The look of one visual state of a style set: font, sound, numbered records and the nine frame pieces
// (0 centre, 1 top, 2 bottom, 3 left, 4 right, 5-8 the corners).
class CIfStyleState : public CRefCounted
{
public:
    inline static constexpr int32_t PieceCount = 9;
    inline static constexpr int32_t PieceTop = 1;
    inline static constexpr int32_t PieceBottom = 2;
    inline static constexpr int32_t PieceLeft = 3;
    inline static constexpr int32_t PieceRight = 4;

    // The record block: font number, sound number, then the sorted records; ends with 0xFFFFFFFF.
    std::vector<uint32_t> records = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    SIfStylePiece pieces[PieceCount];

    int32_t GetFont() const { return static_cast<int32_t>(records[0]); }
    int32_t GetSound() const { return static_cast<int32_t>(records[1]); }
};

// The data words of the record `number` of a state's block (the word before them is its header, whose low 16 bits
// give their count), or null.
const uint32_t* FindStyleRecord(const CIfStyleState* state, int32_t number);

// How a window of one kind looks in each of its visual states.
class CIfStyleSet : public CRefCounted
{
public:
    inline static constexpr uint32_t FixedWidthFlag = 0x1;
    inline static constexpr uint32_t FixedHeightFlag = 0x2;
    inline static constexpr uint32_t StretchWidthFlag = 0x4;
    inline static constexpr uint32_t StretchHeightFlag = 0x8;
    inline static constexpr uint32_t ScaleFrameFlag = 0x100;
    inline static constexpr uint32_t ScaleCentreFlag = 0x200;

    uint32_t flags = 0;
    float scale = 1.0f;
    // Positive: a fixed size; otherwise minus the frame's thickness.
    int32_t widthWord = 0;
    int32_t heightWord = 0;
    std::map<int32_t, CIfStyleState*> states;

    ~CIfStyleSet() override;

    // The state record of a visual-state key, or null.
    CIfStyleState* GetState(int32_t key) const;
    // The normal state's frame thickness.
    int32_t FrameLeft() const;
    int32_t FrameTop() const;
    int32_t FrameRight() const;
    int32_t FrameBottom() const;
    int32_t FixedWidth() const { return widthWord > 0 ? widthWord : 0; }
    int32_t FixedHeight() const { return heightWord > 0 ? heightWord : 0; }
};

// The toolkit's style data: the style file's version, the dialog-unit factors, the global flags and the tables of
// style sets (gaps are null), textures, sounds (null: missing) and fonts, each holding one reference. The style file
// fills it; tests also build sets in memory.
struct SIfStyleData
{
    uint32_t version = 0;
    int32_t designWidth = 0;
    int32_t designHeight = 0;
    float unitX = 1.0f;
    float unitY = 1.0f;
    uint32_t globalFlags = 0;
    std::vector<CIfStyleSet*> sets;
    std::vector<CTexture*> textures;
    // The file each texture was first loaded from ("Interface\NAME.tex").
    std::vector<std::string> textureFiles;
    std::vector<void*> sounds;
    std::vector<CIfFont*> fonts;
};
SIfStyleData& InterfaceStyleData();
// The style set of a number, or null.
CIfStyleSet* GetStyleSet(int32_t number);
// Puts a set under a number (taking the caller's reference), replacing one there.
void SetStyleSet(int32_t number, CIfStyleSet* set);
// Empties the style tables (dropping their references) and puts the factors back to 1.
void ResetInterfaceStyle();
// The length of the style-set table; setting it cuts or extends it with empty entries.
int32_t GetStyleSetCount();
void SetStyleSetCount(int32_t count);
