#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CIfDialog;
class CIfEdit;
class CIfStatic;

// Where the input method's text input is switched on and off and told where the caret is (the window system's text
// input; nothing by default, as in tests).
struct SImeTextInputHooks
{
    void (*start)() = nullptr;
    void (*stop)() = nullptr;
    void (*setRect)(int32_t x, int32_t y, int32_t width, int32_t height) = nullptr;
};
void SetImeTextInputHooks(const SImeTextInputHooks& hooks);

// The input method's link to the editable field that has the focus. Text input is on exactly while a field is
// attached, so that no input method takes the game's keys. The text being composed is shown in a window of the
// field's dialog at the caret, the clause being converted in yellow; the input method shows its own candidates.
class CIfImeContext
{
public:
    // Id of the composition window among the dialog's controls.
    inline static constexpr int32_t CompositionWindowId = 0x1231231;

    // The context of a dialog's fields (one keyboard, one main window: the same for every dialog).
    static CIfImeContext* Of(CIfDialog* dialog);
    // The context while a field is attached, else null.
    static CIfImeContext* GetActive();

    // A field going away: detaches it and forgets it (every context).
    static void Forget(CIfEdit* edit);

    int32_t Attach(CIfEdit* edit);
    void Detach();
    // 1 when the key is held back from the field (while composing, and the Enter that ended a composition).
    int32_t FilterKey(uint32_t key, uint32_t flags);
    // Puts the composition window at the caret of the attached field and tells the input method where it is.
    void PlaceWindows();

    // The input method's reports (UTF-8): the text being composed with its target clause (start and length in
    // characters; length 0 for none), and a finished text.
    void OnComposition(std::string_view utf8, int32_t clauseStart, int32_t clauseLength);
    void OnResult(std::string_view utf8);

    bool IsComposing() const { return m_composing; }
    CIfEdit* GetEdit() const { return m_edit; }
    CIfEdit* GetPreviousEdit() const { return m_previous; }
    // The composition window (null while no field is attached).
    CIfStatic* GetCompositionWindow() const { return m_window; }
    // The marked-up text of the composition window for a composition and its target clause.
    static std::u16string CompositionMarkup(const std::u16string& text, int32_t clauseStart, int32_t clauseLength);

private:
    void EndComposition();
    void RefreshWindow();
    void DropWindow();

    CIfEdit* m_edit = nullptr;
    CIfEdit* m_previous = nullptr;
    CIfStatic* m_window = nullptr;
    bool m_composing = false;
    bool m_swallowEnter = false;
    std::u16string m_composition;
    int32_t m_clauseStart = 0;
    int32_t m_clauseLength = 0;
    uint32_t m_heldKey = 0;
    uint32_t m_heldFlags = 0;
};
