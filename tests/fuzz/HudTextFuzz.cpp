// Texts of the game view's text windows come from missions, talks and language files: any UTF-16 text, with or
// without a width directive, must make, resize and lay out a hover window, a speech bubble, a talk choice window
// and the message line without harm, and each window must stay within sane sizes.
//
// The first byte chooses the width limit of the hover window (0: none) and the side of the bubbles (bit 7); the rest
// is the text as UTF-16 little-endian pairs.
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "tests/fuzz/FuzzUiWorld.h"
#include "ui/CTextWindow.h"
#include "ui/hud/CMessageLineWindow.h"
#include "ui/hud/CSpeechBubbleWindow.h"
#include "ui/hud/CTalkChoiceWindow.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// The harness, the looks and a dialog for the message line live for the whole run.
struct SHudWorld : fuzzsupport::UiWorld
{
    CRefCountedPtr<CIfDialog> dialog;
};

SHudWorld* volatile g_world = nullptr;

void SetUp()
{
    auto* world = new SHudWorld;
    g_world = world;
    fuzzsupport::InstallBoxFont(12);
    for (int32_t set = 84; set <= 89; ++set)
        world->Look().Frame(2, 2, 2, 2).State(0, 0).Install(set);
    world->dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    if (world->dialog->Create(0x10000001, {0, 0, 640, 480}, GetStyleSet(84)) == 0)
        std::abort();
}

// A window is never wider than the widest text a directive may ask for or than its text laid out in one line.
void CheckSize(const SIfRect& rect, int32_t textLength)
{
    if (rect.Width() < 0 || rect.Height() < 0 || rect.Width() > CTextWindow::MaxFixedWidth + 8 + 16 * textLength)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_world == nullptr)
        SetUp();
    if (size < 1)
        return 0;
    const int32_t widthLimit = (data[0] & 0x7F) * 8;
    const int32_t side = (data[0] & 0x80) != 0 ? 1 : 0;
    std::u16string units;
    for (size_t at = 1; at + 1 < size; at += 2)
    {
        const char16_t unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    const CWStr text(units.c_str());

    for (CIfStyleSet* look : {GetStyleSet(CTextWindow::RightBelowStyleSet), static_cast<CIfStyleSet*>(nullptr)})
    {
        auto window = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
        if (window->CreateText(text, {100, 200, 160, 220}, 1, CTextWindow::MarkupFlag, look, nullptr, nullptr,
                               widthLimit > 0 ? widthLimit : -1, side, side) != 0)
        {
            window->SetText(text);
            CheckSize(window->GetRect(), static_cast<int32_t>(units.size()));
            window->Close();
        }
    }
    auto bubble = CRefCountedPtr<CSpeechBubbleWindow>::Adopted(new CSpeechBubbleWindow);
    if (bubble->ShowText(text, 320, 240, side) != 0)
    {
        CheckSize(bubble->GetRect(), static_cast<int32_t>(units.size()));
        bubble->MoveTo(10, 10, -1, 1);
        bubble->Close();
    }
    auto choice = CRefCountedPtr<CTalkChoiceWindow>::Adopted(new CTalkChoiceWindow);
    if (choice->ShowText(text, 320, 240, side) != 0)
    {
        CheckSize(choice->GetRect(), static_cast<int32_t>(units.size()));
        choice->OnTimer(1);
        choice->MoveBy(3, -3);
        choice->ChoiceFromPoint(330, 230);
        choice->Close();
    }
    auto line = CRefCountedPtr<CMessageLineWindow>::Adopted(new CMessageLineWindow);
    if (line->Create(CWStr(), CMessageLineWindow::Style, {200, 400, 440, 420}, g_world->dialog.Get(),
                     CMessageLineWindow::Id, GetStyleSet(84)) != 0)
    {
        line->SetPulse(side);
        line->SetText(text);
        CheckSize(line->GetRect(), static_cast<int32_t>(units.size()));
        line->Draw(0);
        line->Destroy();
    }
    return 0;
}
