#pragma once

#include "core/CWStr.h"
#include "ui/CTextWindow.h"

#include <cstdint>
#include <vector>

// The speech bubble of a talk line: a marked-up text window that stays shown where the talk puts it (near the
// speaker) until the talk closes it. A choice window shows one answer a line: a line that starts with "<choice>" is
// an answer (a bullet before it), text after "<choiceend>" is plain again; the window answers which answer lies
// under a point. Main thread.
class CSpeechWindow : public CTextWindow
{
public:
    // The marker of an answer, the end of the answers, and what an answer shows in front of its text.
    inline static constexpr const char16_t* ChoiceMark = u"<choice>";
    inline static constexpr const char16_t* ChoiceEndMark = u"<choiceend>";
    inline static constexpr const char16_t* Bullet = u"- ";
    inline static constexpr int32_t LookStyleSet = 19;

    ~CSpeechWindow() override;
    // Makes the window with its top-left corner at (x, y), shown at once. 1, or 0 when it cannot be made.
    int32_t Open(const CWStr& text, int32_t x, int32_t y, int32_t choice);
    // Moves the top-left corner to (x, y).
    void MoveTo(int32_t x, int32_t y);
    // Replaces a choice window's text and its answers with it.
    void SetChoiceText(const CWStr& text);
    // The answer under a screen point (-1: none, or no choice window).
    int32_t ChoiceAt(int32_t x, int32_t y);
    int32_t IsChoice() const { return m_choice; }
    // The text as shown (the markers replaced).
    const CWStr& GetShownText() const { return GetText(); }
    // A speech window stays as it is while the pointer moves: no hover rule.
    int32_t OnTimer(uint32_t tick) override;

    // A talk text as shown, one entry a shown line: the answer index of the line (-1 for plain lines).
    static CWStr ShownText(const CWStr& text, std::vector<int32_t>& answers);

private:
    int32_t m_choice = 0;
    std::vector<int32_t> m_answers;
};
