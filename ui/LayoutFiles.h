#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CStream;

// The layout files of an interface set: text files, written for a design screen size, that place the in-game
// panels and bars (panel layouts) and dress dialogs with pictures, graphical buttons, a frame and a background (the
// dialog layout). The readers convert every screen length to the interface size at the end of the file.

// A picture of a panel: the texture file as written, its texel rectangle (as written) and its place on the screen
// (converted).
struct LayoutMaterial
{
    std::string name;
    SIfRect source;
    SIfRect target;
};

struct PanelLayout
{
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    int32_t ViewHeight = 0;
    std::vector<LayoutMaterial> materials;
    std::vector<LayoutMaterial> materialsNoBP;
    std::vector<SIfRect> items;
    // -1: not set.
    int32_t ToolbarButtonStart = -1;
    int32_t ToolbarButtonSpace = -1;
};

// One dialog picture: named entries (id -1) sit at fixed positions, numbered ones ("Bkg" and a hexadecimal id)
// after them.
struct LayoutDialog
{
    int32_t id = -1;
    std::string texture;
    int32_t width = 0;
    int32_t height = 0;
    // Left, top, right, bottom: how far the picture reaches beyond the dialog (converted).
    SIfRect margins;
    // (control id, style set number) of each control that becomes a graphical button, and the point (converted)
    // its caption is centred on, (0, 0) for none.
    std::vector<std::pair<int32_t, int32_t>> buttons;
    std::vector<std::pair<int32_t, int32_t>> points;
};

struct LayoutVideoItem
{
    int32_t id = -1;
    SIfRect first;
    std::string firstName;
    SIfRect second;
    std::string secondName;
};

struct DialogLayout
{
    int32_t scaleX = 640;
    int32_t scaleY = 480;
    std::vector<LayoutDialog> dialogs;
    std::string background;
    int32_t frameTextureWidth = 0;
    int32_t frameTextureHeight = 0;
    std::string frameTexture;
    // The frame pieces: 0 centre, 1-4 the corners (top-left, top-right, bottom-left, bottom-right), 5-8 the edges
    // (top, bottom, left, right), 9 the centre's inset from the outer rectangle, 10 the dialog's offset, 11 its
    // inset.
    std::array<SIfRect, 12> frameSource{};
    std::array<SIfRect, 12> frameScaled{};
    std::vector<LayoutVideoItem> videoItems;
    // The design size of the video items of the last read.
    int32_t videoScaleX = 640;
    int32_t videoScaleY = 480;
};

// The fixed positions of the named dialog entries.
namespace LayoutEntry
{
inline constexpr int32_t Options = 0;
inline constexpr int32_t Alliance = 1;
inline constexpr int32_t AllianceAsk = 2;
inline constexpr int32_t GiveTo = 3;
inline constexpr int32_t TalkDialogs = 4;
inline constexpr int32_t Goals = 5;
inline constexpr int32_t Load = 6;
inline constexpr int32_t Save = 7;
inline constexpr int32_t LoadProgress = 8;
inline constexpr int32_t Bkg = 9;
inline constexpr int32_t NamedCount = 10;
} // namespace LayoutEntry
// The name of a named entry's position, or null.
const char* GetLayoutEntryName(int32_t position);

// Limits of the layout readers: a name or other word is at most this long, and an item or material number at most
// MaxLayoutIndex (a longer word or a larger number is a malformed line).
inline constexpr size_t MaxLayoutWord = 259;
inline constexpr int32_t MaxLayoutIndex = 4095;

// Reads a panel layout file of the file system and converts it for the interface width: 1, or 0 when the file is
// missing, a line is malformed or the design size is missing (the layout then keeps what was read, unconverted).
int32_t ReadPanelLayout(const char* fileName, PanelLayout& layout);
// The same over text, for a screen of the given width.
int32_t ReadPanelLayoutText(std::string_view text, PanelLayout& layout, int32_t width);
// Reads the dialog layout file and converts it for the interface size; 1 or 0 as above.
int32_t ReadDialogLayout(const char* fileName, DialogLayout& layout);
int32_t ReadDialogLayoutText(std::string_view text, DialogLayout& layout, int32_t width, int32_t height);

// The layouts of the loaded interface set (main thread).
PanelLayout& GetPanelLayout(int32_t game);
PanelLayout& GetBarLayout(int32_t game);
DialogLayout& GetDialogLayout();

// The text of layout files, as the readers take it: the values as they stand (design values), for the design size
// given. The dialog layout is written with its frame, background and video items when it has them.
std::string WritePanelLayoutText(const PanelLayout& layout, int32_t scaleX, int32_t scaleY);
std::string WriteDialogLayoutText(const DialogLayout& layout);
