/*
 * Builds picture and button controls from the dialog layout and puts them into dialogs that
 * already exist. A builder loads its texture under a TextureRef, works out a screen rectangle and
 * a source area, and hands the finished control to the dialog at a chosen depth. Depth follows
 * from the order of calls: PlaceBehind puts a control right above its anchor, so a later one lands
 * below those added earlier at the same anchor. PlaceBehind and ShowMessageBox find earlier
 * pictures by their DressingId. Message boxes are also held by reference until
 * ReleaseUnlistedMessageBoxes finds them gone from the interface's list.
 */
#include "ui/DialogDressing.h"

#include "core/CRefCountedPtr.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/ResourcePath.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "ui/BackgroundLinks.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/LayoutFiles.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The two styles differ only in the bit 0x10000000, so a control that replaces a hidden one can be
// created hidden as well.
constexpr uint32_t PopupVisible = 0x90000000;
constexpr uint32_t PopupHidden = 0x80000000;
constexpr int32_t BackgroundPattern = 5640;
// Interface pictures are cut into images of 256 texels with a border of 2 on each side.
constexpr int32_t TileSpan = 252;
constexpr int32_t TileSide = 256;

CTexture* LoadPicture(const std::string& name)
{
    // An empty name means the layout has no such picture; it gives null without asking the texture
    // loader, and callers then add nothing.
    return name.empty() ? nullptr : TextureLoad(name.c_str(), 1, nullptr, CIfTexture::MaxPictureSize);
}

// Holds the reference that a texture load returned for the length of a scope, so that the early
// returns in the builders release it too. It accepts null.
struct TextureRef
{
    explicit TextureRef(CTexture* texture) : texture(texture) {}
    ~TextureRef()
    {
        if (texture != nullptr)
            TextureRelease(texture);
    }
    // A copy would release the same reference a second time, so copying is ruled out.
    TextureRef(const TextureRef&) = delete;
    TextureRef& operator=(const TextureRef&) = delete;
    CTexture* texture;
};

// Places a picture behind the dialog's controls: above `above`, else above the screen picture, else at the back.
void PlaceBehind(CIfDialog* dialog, CIfControl* control, CIfControl* above)
{
    // The screen picture is looked up anew on each call, so a picture added to the dialog a moment
    // ago already serves as the anchor.
    if (above == nullptr)
        above = dialog->GetControl(DressingId::ScreenPicture);
    if (above != nullptr)
        dialog->InsertControlAfter(control, above);
    else
        dialog->AddControlAtBack(control);
}

// Images across (down) a picture of `size` texels needs, and the part of the last image it covers.
void Grid(int32_t size, int32_t& count, float& edge)
{
    // The edge is a fraction of the whole run of images, not of the last one. A size of 600 gives
    // (600 + 251) / 252 = 3 images and 600 / 756 = 0.79; a size of 126 stays one image with 126 /
    // 252 = 0.5. Sizes of 253 to 256 also stay one image, and their edge is slightly above 1.
    if (size > TileSide)
    {
        count = (size + TileSpan - 1) / TileSpan;
        edge = static_cast<float>(size) / static_cast<float>(count * TileSpan);
    }
    else
    {
        count = 1;
        edge = static_cast<float>(size) / static_cast<float>(TileSpan);
    }
}

// The caller allocates the control and keeps its reference. The source area is ordered left,
// right, top, bottom, as fractions of the whole grid of cols by rows images. Depth among the
// dialog's controls is left to the caller.
CLayoutPicture* MakePicture(CLayoutPicture* picture, CIfDialog* dialog, CTexture* texture, const SIfRect& rect,
                            int32_t id, const float source[4], int32_t cols, int32_t rows)
{
    picture->Create(texture, PopupVisible, 0, rect, dialog, id);
    const int32_t grid[3] = {cols, rows, 1};
    picture->SetTexture(texture, source, grid);
    return picture;
}

bool FileKnown(const char* name)
{
    CSWDFileInfo info;
    // The tests run from left to right, so a null name is never read and an empty one never
    // reaches the file system.
    return name != nullptr && *name != 0 && CSWDFileSystem::Instance().Lookup(name, info) != nullptr;
}

// Message boxes the interface lists hold a reference here, so that the list never points at a freed box.
std::vector<CRefCountedPtr<CIfWindow>>& HeldBoxes()
{
    // The vector is made at the first call and then lives as long as the program, so both users of
    // it share one list.
    static std::vector<CRefCountedPtr<CIfWindow>> held;
    return held;
}

} // namespace

CLayoutPicture::~CLayoutPicture() = default;

CIfWindow* CLayoutPicture::PictureFromPoint(int32_t x, int32_t y)
{
    return HitTest(x, y) != 0 ? this : nullptr;
}

// Takes the move as done by answering 1 but leaves the rectangle alone, which keeps the picture
// fitted to the screen while the rest of the dialog shifts.
int32_t CScreenBackgroundPicture::MoveBy(int32_t, int32_t)
{
    return 1;
}

CLayoutButton::~CLayoutButton() = default;

// Starts from the plain rectangle test and then looks up the alpha of the texel under the point.
// When the texture, its frame or its pixels are missing, the format is not ARGB, or the buffer is
// smaller than width times height, the rectangle test alone decides and the answer is 1.
int32_t CLayoutButton::HitTest(int32_t x, int32_t y)
{
    if (CIfButton::HitTest(x, y) == 0)
        return 0;
    // Texture, frame and source rectangle are all read for the same visual state, so the clickable
    // shape changes together with the look of the button.
    const int32_t state = GetVisualState();
    CTexture* texture = GetStyleTexture(state, 0);
    const int32_t frameIndex = GetStyleFrame(state, 0);
    const CTextureFrame* frame = texture != nullptr && frameIndex >= 0 ? texture->GetFrame(frameIndex) : nullptr;
    if (frame == nullptr || frame->GetPixels() == nullptr || frame->m_format != CTextureFrame::FormatArgb ||
        static_cast<int64_t>(frame->m_width) * frame->m_height > frame->GetPixelWords())
        return 1;
    const SIfRect source = GetStyleRect(state, 0);
    const SIfRect& rect = GetRect();
    if (rect.Width() <= 0 || rect.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0)
        return 1;
    // Scales the point from the button's rectangle to the source rectangle. With a button 50 wide
    // at left 100 and a source 100 wide at left 0, x = 110 gives 0 + 10 * 100 / 50 = 20. The
    // product is formed in 64 bits so that it cannot overflow.
    const int64_t tx = source.left + static_cast<int64_t>(x - rect.left) * source.Width() / rect.Width();
    const int64_t ty = source.top + static_cast<int64_t>(y - rect.top) * source.Height() / rect.Height();
    // A point on the far border of the button can map one past the last texel; the clamp pulls it
    // back inside both the source rectangle and the frame.
    const int64_t cx = std::clamp<int64_t>(tx, std::max(source.left, 0), std::min(source.right, frame->m_width) - 1);
    const int64_t cy = std::clamp<int64_t>(ty, std::max(source.top, 0), std::min(source.bottom, frame->m_height) - 1);
    if (cx < 0 || cy < 0 || cx >= frame->m_width || cy >= frame->m_height)
        return 1;
    // The top byte is the alpha. Any value other than 0 takes the point, so half-transparent rims
    // still react to the mouse.
    return (frame->GetPixels()[cy * frame->m_width + cx] >> 24) != 0 ? 1 : 0;
}

void CreateLayoutItem(CIfDialog* dialog, int32_t index, int32_t withBackground, CIfControl* above)
{
    const DialogLayout& layout = GetDialogLayout();
    // The index may come from a search or from outside, so anything beyond the list of dialogs is
    // dropped without effect.
    if (dialog == nullptr || index < 0 || index >= static_cast<int32_t>(layout.dialogs.size()))
        return;
    const LayoutDialog& entry = layout.dialogs[static_cast<size_t>(index)];
    const TextureRef texture(LoadPicture(entry.texture));
    if (texture.texture == nullptr)
        return;
    int32_t cols = 1;
    int32_t rows = 1;
    float right = 1.0f;
    float bottom = 1.0f;
    Grid(entry.width, cols, right);
    Grid(entry.height, rows, bottom);
    SIfRect rect;
    dialog->GetFinalRect(rect);
    // The picture reaches past the dialog by the margins on each side. With a left edge of 100 and
    // a left margin of 12 it starts at 88; a negative margin would draw it inwards.
    rect = {rect.left - entry.margins.left, rect.top - entry.margins.top, rect.right + entry.margins.right,
            rect.bottom + entry.margins.bottom};
    const float source[4] = {0.0f, right, 0.0f, bottom};
    auto picture = CRefCountedPtr<CLayoutPicture>::Adopted(new CLayoutPicture);
    MakePicture(picture.Get(), dialog, texture.texture, rect, DressingId::DialogPicture, source, cols, rows);
    // The background comes second on purpose. With no `above` given, both calls use the same
    // anchor or the back of the dialog, so the one added later lies beneath the dialog picture
    // instead of covering it.
    PlaceBehind(dialog, picture.Get(), above);
    if (withBackground != 0)
        AddScreenBackground(dialog, 0);
}

void AddScreenBackground(CIfDialog* dialog, int32_t onTop)
{
    const DialogLayout& layout = GetDialogLayout();
    if (dialog == nullptr || layout.background.empty())
        return;
    const TextureRef texture(LoadPicture(layout.background));
    // The size of frame 0 is needed for the scale below, so a texture without a frame is treated
    // like one that failed to load.
    const CTextureFrame* first = texture.texture != nullptr ? texture.texture->GetFrame(0) : nullptr;
    if (first == nullptr)
        return;
    const int32_t width = GetInterfaceScreenWidth();
    const int32_t height = GetInterfaceScreenHeight();
    // Texels map one to one onto screen pixels.
    const float source[4] = {0.0f, static_cast<float>(width) / static_cast<float>(std::max(first->m_width, 1)), 0.0f,
                             static_cast<float>(height) / static_cast<float>(std::max(first->m_height, 1))};
    // The control gets the id ScreenBackground, by which ShowMessageBox later recognises that a
    // screen already has its background. The rectangle starts at the corner of the screen and does
    // not depend on where the dialog stands.
    auto picture = CRefCountedPtr<CScreenBackgroundPicture>::Adopted(new CScreenBackgroundPicture);
    MakePicture(picture.Get(), dialog, texture.texture, {0, 0, width, height}, DressingId::ScreenBackground, source, 1,
                1);
    if (onTop != 0)
        dialog->BringControlToTop(picture.Get());
    else
        PlaceBehind(dialog, picture.Get(), nullptr);
}

void CreateMenuItemControls(CIfDialog* dialog, int32_t id, CIfControl* above)
{
    const DialogLayout& layout = GetDialogLayout();
    if (dialog == nullptr)
        return;
    // The first entry with the id wins; later entries with the same id are not reached. The
    // iterator is kept because its distance from the start is the index CreateLayoutItem needs.
    const auto found = std::find_if(layout.dialogs.begin(), layout.dialogs.end(),
                                    [id](const LayoutDialog& entry) { return entry.id == id; });
    if (found == layout.dialogs.end())
        return;
    const LayoutDialog& entry = *found;
    for (size_t b = 0; b < entry.buttons.size(); ++b)
    {
        const auto [controlId, setNumber] = entry.buttons[b];
        // The list of points may be shorter than the list of buttons. A missing point counts as
        // (0, 0), which further down means that the text keeps its normal place.
        const auto point = b < entry.points.size() ? entry.points[b] : std::pair<int32_t, int32_t>{0, 0};
        CIfControl* control = dialog->GetControl(controlId);
        CIfStyleSet* set = GetStyleSet(setNumber);
        // A control the dialog does not have, or an unknown style set, skips only this button. The
        // test comes before anything is destroyed, so the plain control stays when it cannot be
        // replaced.
        if (control == nullptr || set == nullptr)
            continue;
        // Rectangle, text and flags are copied out here because the old control is destroyed
        // before the new one is made, and it is not touched after that.
        SIfRect rect = control->GetRect();
        CWStr text;
        control->GetTextStr(text);
        const uint32_t flags = control->GetFlags();
        uint32_t style = (flags & CIfControl::HiddenFlag) != 0 ? PopupHidden : PopupVisible;
        constexpr uint32_t CheckPattern = 0x30000;
        // Both bits of the pattern must be set; a control with just one of them is not taken for a
        // check button and can still become a default push button.
        if ((flags & CheckPattern) == CheckPattern)
            style |= (flags & CIfButton::AutoFlag) != 0 ? 0x1003 : 0x1002;
        else if ((flags & CIfButton::DefPushType) != 0)
            style |= 1;
        const uint32_t exStyle = (flags & CIfButton::ExStyle10Flag) != 0 ? 16 : 0;
        control->Destroy();
        // A style set with a fixed size overrides the control's own, centred on the old place.
        // Left 100, right 200 and a width of 60 give 100 + (200 - 60 - 100) / 2 = 120 to 180. A
        // width of 140 gives 80 to 220, growing evenly to both sides.
        if (const int32_t width = set->FixedWidth(); width > 0)
        {
            rect.left += (rect.right - width - rect.left) / 2;
            rect.right = rect.left + width;
        }
        if (const int32_t height = set->FixedHeight(); height > 0)
        {
            rect.top += (rect.bottom - height - rect.top) / 2;
            rect.bottom = rect.top + height;
        }
        auto button = CRefCountedPtr<CLayoutButton>::Adopted(new CLayoutButton);
        if (point.first != 0 || point.second != 0)
        {
            // The layout gives the text's centre from the button's corner, while the button wants
            // an offset from its middle: a point at 50 in a button 80 wide gives 50 - 40 = 10.
            // This has to follow the fixed-size step, which may change the width.
            button->m_textOffsetX = point.first - rect.Width() / 2;
            button->m_textOffsetY = point.second - rect.Height() / 2;
        }
        // The new button takes over the old control's id, so code that looks the control up by
        // number finds the replacement.
        button->CreateEx(text, style, exStyle, rect, dialog, controlId, set);
        PlaceBehind(dialog, button.Get(), above);
    }
    // Added after the buttons at the same anchor, the entry's picture ends up beneath all of them.
    CreateLayoutItem(dialog, static_cast<int32_t>(found - layout.dialogs.begin()), 0, above);
}

void AddDialogFrame(CIfDialog* dialog, int32_t withBackground)
{
    const DialogLayout& layout = GetDialogLayout();
    if (dialog == nullptr)
        return;
    const TextureRef texture(LoadPicture(layout.frameTexture));
    if (texture.texture == nullptr)
        return;
    // Gives the texel extent that source coordinates are divided by, and sets the image count on
    // the side. Unlike in Grid, a single image counts with its full 256 texels: 256 gives 1 image
    // and 256, while 512 gives 3 images and 756.
    const auto units = [](int32_t size, int32_t& count)
    {
        count = size > TileSide ? (size + TileSpan - 1) / TileSpan : 1;
        return size > TileSide ? count * TileSpan : TileSide;
    };
    int32_t cols = 1;
    int32_t rows = 1;
    const float u = static_cast<float>(units(layout.frameTextureWidth, cols));
    const float v = static_cast<float>(units(layout.frameTextureHeight, rows));
    // Both arrays use the same numbering: 0 is the centre, 1 to 4 the corners, 5 to 8 the edges at
    // top, bottom, left and right. The scaled array also carries insets and a shift in 9 to 11,
    // which are not pieces.
    const std::array<SIfRect, 12>& s = layout.frameScaled;
    const std::array<SIfRect, 12>& f = layout.frameSource;
    const auto w = [&s](int32_t k) { return s[static_cast<size_t>(k)].Width(); };
    const auto h = [&s](int32_t k) { return s[static_cast<size_t>(k)].Height(); };

    SIfRect r;
    dialog->GetFinalRect(r);
    // Element 10 shifts the whole rectangle by its left and top, and element 11 draws each side
    // inwards.
    r = {r.left + s[10].left + s[11].left, r.top + s[10].top + s[11].top, r.right + s[10].left - s[11].right,
         r.bottom + s[10].top - s[11].bottom};
    // The outer rectangle grows by the corner sizes; the centre is then the outer one less the
    // insets of element 9. The edges run along the centre, so a change to element 9 moves them as
    // well.
    const SIfRect o = {r.left - w(1), r.top - h(1), r.right + w(2), r.bottom + h(3)};
    const SIfRect c = {o.left + s[9].left, o.top + s[9].top, o.right - s[9].right, o.bottom - s[9].bottom};
    const int32_t width = std::max(GetInterfaceScreenWidth(), 1);
    const int32_t height = std::max(GetInterfaceScreenHeight(), 1);
    // The centre and the edges show their texture at its design size, cut rather than stretched.
    const int32_t cw = static_cast<int32_t>(static_cast<int64_t>(c.Width()) * layout.scaleX / width);
    // Converts screen pixels back to design units. With a scaleY of 600 on a screen 1200 high, a
    // centre 400 high takes 200 texels. Where that exceeds the source piece, the cut stops at the
    // piece's border and the whole piece is spread over the area.
    const int32_t ch = static_cast<int32_t>(static_cast<int64_t>(c.Height()) * layout.scaleY / height);
    struct SPiece
    {
        SIfRect rect;
        int32_t left, right, top, bottom;
    };
    // The order is the drawing order, centre, edges, corners, so corners cover the ends of the
    // edges. It also sets the control ids, which therefore do not follow the layout's numbering:
    // id 27009 is the top edge, layout piece 5.
    const SPiece pieces[9] = {
        {c, f[0].left, std::min(f[0].left + cw, f[0].right), f[0].top, std::min(f[0].top + ch, f[0].bottom)},
        {{c.left, o.top, c.right, o.top + h(5)}, f[5].left, std::min(f[5].left + cw, f[5].right), f[5].top,
         f[5].bottom},
        {{c.left, o.bottom - h(6), c.right, o.bottom}, f[6].left, std::min(f[6].left + cw, f[6].right), f[6].top,
         f[6].bottom},
        {{o.left, c.top, o.left + w(7), c.bottom}, f[7].left, f[7].right, f[7].top,
         std::min(f[7].top + ch, f[7].bottom)},
        {{o.right - w(8), c.top, o.right, c.bottom}, f[8].left, f[8].right, f[8].top,
         std::min(f[8].top + ch, f[8].bottom)},
        {{o.left, o.top, o.left + w(1), o.top + h(1)}, f[1].left, f[1].right, f[1].top, f[1].bottom},
        {{o.right - w(2), o.top, o.right, o.top + h(2)}, f[2].left, f[2].right, f[2].top, f[2].bottom},
        {{o.left, o.bottom - h(3), o.left + w(3), o.bottom}, f[3].left, f[3].right, f[3].top, f[3].bottom},
        {{o.right - w(4), o.bottom - h(4), o.right, o.bottom}, f[4].left, f[4].right, f[4].top, f[4].bottom},
    };
    CIfControl* previous = nullptr;
    for (int32_t k = 0; k < 9; ++k)
    {
        const SPiece& piece = pieces[k];
        const float source[4] = {static_cast<float>(piece.left) / u, static_cast<float>(piece.right) / u,
                                 static_cast<float>(piece.top) / v, static_cast<float>(piece.bottom) / v};
        auto picture = CRefCountedPtr<CLayoutPicture>::Adopted(new CLayoutPicture);
        MakePicture(picture.Get(), dialog, texture.texture, piece.rect, DressingId::DialogPicture + k, source, cols,
                    rows);
        // The centre goes behind everything the dialog already has, and each further piece goes
        // right above the one before, so the frame stays together under the dialog's own controls.
        if (previous == nullptr)
            dialog->AddControlAtBack(picture.Get());
        else
            dialog->InsertControlAfter(picture.Get(), previous);
        // A bare pointer that is used after the local reference has ended; it relies on the dialog
        // holding the control.
        previous = picture.Get();
    }
    if (withBackground != 0)
        AddScreenBackground(dialog, 0);
}

CIfDialog* ShowMessageBox(const char16_t* text, uint32_t type, IfDialogProc callback, int32_t* result,
                          CIfStyleSet* boxStyle, CIfStyleSet* textStyle, int32_t raise, int32_t framed,
                          int32_t withBackground)
{
    if (framed != 0)
    {
        // A framed box ignores the caller's box style. When the style sets do not reach the
        // interface bar's number, it is made with a null style.
        boxStyle = GetStyleSetCount() > StyleSets::InterfaceBar ? GetStyleSet(StyleSets::InterfaceBar) : nullptr;
        if (withBackground != 0)
        {
            // This search must come before the box is made, since the new box could otherwise be
            // the window found at the point. The cast below is valid only after IsDialog has
            // confirmed the type.
            CIfWindow* under = CIfDesktop::WindowFromPoint(1, 1, 1);
            CIfWindow* root = under != nullptr ? CIfWindow::GetRootWindow(under) : nullptr;
            if (root != nullptr && root->IsDialog() != 0 &&
                static_cast<CIfDialog*>(root)->GetControl(DressingId::ScreenBackground) != nullptr)
                withBackground = 0;
        }
    }
    CIfDialog* box = EngineMessageBox(text, type, callback, result, boxStyle, textStyle, raise);
    if (box != nullptr && framed != 0)
        AddDialogFrame(box, withBackground);
    InterfaceState& s = GetInterfaceState();
    // The box is listed even when it is null, and the kind is pushed with it, so the two lists
    // keep equal length and matching positions.
    s.messageBoxes.push_back(box);
    s.messageBoxKinds.push_back(0);
    // Only a real box is held. The returned pointer is not counted for the caller; it stays valid
    // at least until the box has left the list and ReleaseUnlistedMessageBoxes has run.
    if (box != nullptr)
        HeldBoxes().emplace_back(box);
    return box;
}

// Compares the held boxes with the interface's list by address and drops those not found, so a box
// must be taken off the list first. A box with no other reference left is destroyed inside this
// call.
void ReleaseUnlistedMessageBoxes()
{
    const std::vector<CIfWindow*>& listed = GetInterfaceState().messageBoxes;
    std::vector<CRefCountedPtr<CIfWindow>>& held = HeldBoxes();
    held.erase(std::remove_if(held.begin(), held.end(),
                              [&listed](const CRefCountedPtr<CIfWindow>& box)
                              { return std::find(listed.begin(), listed.end(), box.Get()) == listed.end(); }),
               held.end());
}

void AddPictureFile(CIfDialog* dialog, const char* name)
{
    if (dialog == nullptr || !FileKnown(name))
        return;
    auto picture = CRefCountedPtr<CIfTexture>::Adopted(new CIfTexture);
    picture->CreateFromFileA(name, PopupVisible | CIfTexture::FullScreenStyle, 0,
                             {0, 0, GetInterfaceScreenWidth(), GetInterfaceScreenHeight()}, dialog,
                             DressingId::ScreenPicture);
    dialog->AddControlAtBack(picture.Get());
}

CStr BackgroundPictureFile(int32_t screenId, int32_t alternative)
{
    CStr own;
    FormatResourcePath(own, BackgroundPattern, nullptr, screenId);
    // Only the screen's own file name is looked up among the links, not those of the alternative
    // or the group. A link to a file that does not exist is passed over and the search goes on.
    if (const char* linked = FindBackgroundLink(own.c_str()); linked != nullptr && FileKnown(linked))
        return CStr(linked);
    std::vector<int32_t> candidates = {screenId};
    if (alternative != -1)
        candidates.push_back(alternative);
    // Clearing the low byte gives the group: 0x0312 becomes 0x0300. For a screen that is its own
    // group the same name is simply tried twice.
    candidates.push_back(screenId & ~0xFF);
    for (const int32_t candidate : candidates)
    {
        CStr file;
        FormatResourcePath(file, BackgroundPattern, nullptr, candidate);
        if (FileKnown(file.c_str()))
            return file;
    }
    // The last resort is returned without checking that the file exists, so the result is always a
    // path but not always one that can be opened.
    CStr first;
    FormatResourcePath(first, BackgroundPattern, nullptr, 0);
    return first;
}

CStr NamedBackgroundPictureFile(const char* name)
{
    if (const char* linked = FindBackgroundLink(name); linked != nullptr && FileKnown(linked))
        return CStr(linked);
    if (FileKnown(name))
        return CStr(name);
    CStr first;
    FormatResourcePath(first, BackgroundPattern, nullptr, 0);
    return first;
}

// Unlike AddPictureFile, this adds the control without asking whether the file is known. Its id
// makes it the anchor that PlaceBehind uses for pictures added later.
void AddScreenPicture(CIfDialog* dialog, const CStr& file, const SIfRect& rect)
{
    if (dialog == nullptr)
        return;
    auto picture = CRefCountedPtr<CIfTexture>::Adopted(new CIfTexture);
    picture->CreateFromFileStr(file, PopupVisible | CIfTexture::FullScreenStyle, 0, rect, dialog,
                               DressingId::ScreenPicture);
    dialog->AddControlAtBack(picture.Get());
}

void AddBackgroundPicture(CIfDialog* dialog, int32_t screenId)
{
    AddScreenPicture(dialog, BackgroundPictureFile(screenId),
                     {0, 0, GetInterfaceScreenWidth(), GetInterfaceScreenHeight()});
}
