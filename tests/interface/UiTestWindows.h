/*
 * Windows and controls for tests that sit on the real base classes: fields a test sets become the
 * answers of the virtual methods, and calls that arrive are noted in order. TestWindow writes to a
 * log that several windows can share, so the order between windows shows, while TestControl keeps
 * a list of its own. Whoever puts a window into children must AddRef it for the list, because the
 * destructor releases each entry once.
 */
#pragma once

#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"

#include <cstdint>
#include <string>
#include <vector>

// A window whose look, layer and answers a test sets, and which notes what reached it.
class TestWindow : public CIfWindow
{
public:
    int32_t visualState = 0;
    int32_t layer = 0;
    int32_t pausing = 0;
    int32_t answer = 0;
    // Separate from answer, which button and key presses share, so a test can change one without
    // the other.
    int32_t moveAnswer = -1;
    CWStr caption;
    // Borrowed, so it must outlive the window's last noted call; null turns noting off.
    std::vector<std::string>* log = nullptr;
    std::string name;
    int32_t framesBuilt = 0;
    std::vector<CIfWindow*> children;
    // Draws one item per window so that the drawing order shows.
    uint32_t colour = 0;
    // The destructor leaves it alone, so the test that creates a texture also releases it.
    CTexture* texture = nullptr;
    int32_t (*onTimer)(TestWindow* window) = nullptr;

    ~TestWindow() override
    {
        for (CIfWindow* child : children)
            child->Release();
    }

    int32_t GetVisualState() override { return visualState; }
    int32_t GetLayer() override { return layer; }
    int32_t IsPausing() override { return pausing; }
    const CWStr* GetCaption() override { return &caption; }
    // An index outside the list, negative ones included, gives null; the pointer handed out
    // carries no extra reference.
    CIfWindow* GetChild(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < children.size() ? children[index] : nullptr;
    }
    // Counts real layouts, so a test can tell a look built anew from one taken out of the cache.
    // The item takes m_rect as it is now, and a later move has to shift the item as well.
    void BuildFrameItems(CTextBlock& block, CTextBlock*) override
    {
        ++framesBuilt;
        auto* item = new CTextItem(m_rect);
        item->Set({0.0f, 1.0f, 0.0f, 1.0f}, texture, 0, colour, 0, 1, 0, 0, 0, 0);
        block.frameItems.push_back(item);
    }
    // Noted before the base draws, so a parent's line comes ahead of its children's.
    void Draw(uint32_t flags) override
    {
        Note("draw " + std::to_string(flags));
        CIfWindow::Draw(flags);
    }
    int32_t OnLButtonDown(int32_t, int32_t, uint32_t) override
    {
        Note("down");
        return answer;
    }
    int32_t OnMouseMove(int32_t, int32_t, uint32_t) override { return moveAnswer; }
    int32_t OnKeyDown(uint32_t, uint32_t) override
    {
        Note("key");
        return answer;
    }
    int32_t OnTimer(uint32_t) override
    {
        Note("timer");
        return onTimer != nullptr ? onTimer(this) : 0;
    }
    int32_t OnFocus(int32_t gained) override
    {
        Note(gained != 0 ? "focus" : "blur");
        return 0;
    }

    void Note(const std::string& what)
    {
        if (log != nullptr)
            log->push_back(name + " " + what);
    }
};

// A control that takes keys and buttons when told to and notes what reached it.
class TestControl : public CIfControl
{
public:
    // Nonzero ends keys and button presses here with 1; at 0 they are noted and then passed on to
    // CIfControl.
    int32_t takes = 0;
    int32_t accelerator = 0;
    std::vector<std::string> events;

    int32_t OnKeyDown(uint32_t key, uint32_t flags) override
    {
        events.push_back("key");
        return takes != 0 ? 1 : CIfControl::OnKeyDown(key, flags);
    }
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override
    {
        events.push_back("down");
        return takes != 0 ? 1 : CIfControl::OnLButtonDown(x, y, flags);
    }
    // The note keeps one byte of the character, so use plain ASCII letters in expected events.
    int32_t OnAccelerator(char16_t character) override
    {
        events.push_back(std::string("accel ") + static_cast<char>(character));
        return accelerator == character ? 1 : 0;
    }
    int32_t OnFocus(int32_t gained) override
    {
        events.push_back(gained != 0 ? "focus" : "blur");
        return 0;
    }
};
