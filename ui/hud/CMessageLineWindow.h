#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CaptionLayout.h"

#include <cstdint>

class CIfDialog;
class CIfStyleSet;

// The console text line of the game view (control 8485 of the message windows): centred and wrapped to its width,
// or laid out as paragraphs when the text has "<p/>"; "<d=N>" sets its width, around the centre it was made with.
// The first of the two windows pulses its text colour while the game runs. Main thread.
class CMessageLineWindow : public CIfStatic, private CCaptionLineObserver
{
public:
    inline static constexpr int32_t Id = 8485;
    // Visible, border, centred text, pixel coordinates.
    inline static constexpr uint32_t Style = 0x90800001u;
    // Counter steps of one pulse.
    inline static constexpr int32_t PulseSteps = 30;

    // Makes the control and keeps its client rectangle as its home. The result of CIfStatic::Create.
    int32_t Create(const CWStr& text, uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                   CIfStyleSet* styleSet);
    using CIfStatic::Create;
    int32_t SetText(const CWStr& text) override;
    void LayoutTextObjects(CTextBlock& block, CTextBlock* textSibling) override;
    void Draw(uint32_t flags) override;

    void SetPulse(int32_t pulse) { m_pulse = pulse; }
    int32_t GetPulse() const { return m_pulse; }
    void SetPulseCount(int32_t count) { m_pulseCount = count; }
    int32_t GetPulseCount() const { return m_pulseCount; }
    int32_t GetTextHeight() const { return m_textHeight; }
    const SIfRect& GetHomeRect() const { return m_homeRect; }
    // The text colour of a pulse count: full red and alpha, green and blue from 191 to 255.
    static uint32_t PulseColour(int32_t count);

private:
    int32_t m_textHeight = 0;
    SIfRect m_homeRect;
    int32_t m_pulseCount = 0;
    uint32_t m_pulseTick = 0;
    int32_t m_pulse = 0;
};
