#pragma once

#include "core/CWStr.h"
#include "ui/hud/CPointTextWindow.h"

#include <cstdint>
#include <vector>

// A speech bubble whose lines that start with "<choice>" are answers the player clicks: a bullet before each
// answer, one paragraph each, the answer under the mouse highlighted every frame. Text after "<choiceend>" is plain
// again. The controller asks which answer lies under a click. Main thread.
class CTalkChoiceWindow : public CPointTextWindow
{
public:
    // The screen rectangle of a laid-out line that holds an answer and the range of its glyph items.
    struct ChoiceRecord
    {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        int32_t firstPiece = 0;
        int32_t lastPiece = 0;
    };
    inline static constexpr uint32_t HighlightColour = 0xFF800000u;

    CTalkChoiceWindow();

    int32_t ShowText(const CWStr& text, int32_t x, int32_t y, int32_t side) override;
    // The first answer whose rectangle holds the point, -1 when none.
    int32_t ChoiceFromPoint(int32_t x, int32_t y) const;
    void SetChoicesActive(int32_t active) { m_active = active; }
    int32_t MoveBy(int32_t dx, int32_t dy) override;
    int32_t OnTimer(uint32_t tick) override;

    const std::vector<ChoiceRecord>& GetChoices() const { return m_choices; }
    int32_t GetHovered() const { return m_hovered; }
    uint32_t GetNormalColour() const { return m_normalColour; }

    // The markup of a talk text whose answers are marked, for a bubble of a design width; bulletWidth is the width
    // of the bullet text that stands before every answer (already in the text).
    static CWStr BuildMarkup(const CWStr& text, int32_t designWidth, int32_t bulletWidth);

protected:
    void OnBeginLayout() override;
    void OnLineLaidOut(const char16_t* line, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       int32_t firstItem, int32_t lastItem) override;

private:
    // Gives an answer's glyph items a colour (nothing for a range outside the items).
    void Colour(int32_t choice, uint32_t colour);

    std::vector<ChoiceRecord> m_choices;
    int32_t m_active = 1;
    int32_t m_hovered = -1;
    uint32_t m_normalColour = 0xFF000000u;
};
