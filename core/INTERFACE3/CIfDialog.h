#pragma once

#include "core/CRefCounted.h"
#include "core/CStr.h"
#include "core/CWStr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// A control of a dialog, found by its number: a text in a font within a width, or a picture that can be refreshed.
class CIfControl
{
public:
    virtual ~CIfControl() = default;

    int32_t GetNumber() const { return m_number; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetFont() const { return m_font; }
    const CWStr& GetText() const { return m_text; }
    void SetText(const CWStr& text) { m_text = text; }
    // Draws the control again at the next frame.
    void Refresh() { ++m_refreshes; }
    int32_t GetRefreshCount() const { return m_refreshes; }

protected:
    friend class CIfDialog;
    int32_t m_number = 0;
    int32_t m_width = 0;
    int32_t m_font = 0;
    CWStr m_text;
    int32_t m_refreshes = 0;
};

// A progress bar: a position within a range.
class CIfProgress : public CIfControl
{
public:
    void SetRange(int32_t low, int32_t high)
    {
        m_low = low;
        m_high = high;
        SetPos(m_pos);
    }
    // 1 when the position changed (it is kept within the range).
    int32_t SetPos(int32_t pos);
    int32_t GetPos() const { return m_pos; }

private:
    int32_t m_low = 0;
    int32_t m_high = 100;
    int32_t m_pos = 0;
};

// A dialog made from one of the program's dialog templates, with its controls by number, its pictures and its
// place on the screen.
class CIfDialog : public CRefCounted
{
public:
    // The dialog of a template (null for an unknown template); the style set is a style table entry or -1.
    static CIfDialog* CIfDialogFromTemplate(int32_t templateNumber, int32_t styleSet);

    int32_t GetTemplate() const { return m_template; }
    int32_t GetStyleSet() const { return m_styleSet; }
    CIfControl* GetControl(int32_t number) const;
    CIfProgress* GetProgress(int32_t number) const;

    // Pictures shown behind the controls: a file by name, or a background by its screen id.
    void AddPictureFile(const char* name) { m_pictureFile = name != nullptr ? name : ""; }
    void AddBackgroundPicture(int32_t id) { m_backgroundId = id; }
    const CStr& GetPictureFile() const { return m_pictureFile; }
    int32_t GetBackgroundId() const { return m_backgroundId; }
    // A layout item of the dialog (the loading screen's frame).
    void CreateLayoutItem(int32_t item) { m_layoutItems.push_back(item); }
    const std::vector<int32_t>& GetLayoutItems() const { return m_layoutItems; }
    void Show() { m_shown = 1; }
    void Close() { m_shown = 0; }
    int32_t IsShown() const { return m_shown; }

private:
    int32_t m_template = 0;
    int32_t m_styleSet = -1;
    std::map<int32_t, std::unique_ptr<CIfControl>> m_controls;
    CStr m_pictureFile;
    int32_t m_backgroundId = -1;
    std::vector<int32_t> m_layoutItems;
    int32_t m_shown = 0;
};

// The number of entries of the toolkit's style-set table, which the interface style file fills (empty until then).
int32_t GetStyleSetCount();
void SetStyleSetCount(int32_t count);

// The width and height of a text in a font: every character is the same width.
struct SMarkupSize
{
    int32_t width;
    int32_t height;
};
inline constexpr int32_t MarkupCharWidth = 8;
inline constexpr int32_t MarkupLineHeight = 16;
SMarkupSize MeasureMarkupText(const CWStr& text, int32_t font);
