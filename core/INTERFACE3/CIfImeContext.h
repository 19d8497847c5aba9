#pragma once

#include <cstdint>

class CIfDialog;
class CIfEdit;

// Where the input method's text input is switched on and off and told where the caret is (the window system's text
// input; nothing by default, as in tests).
struct SImeTextInputHooks
{
    void (*start)() = nullptr;
    void (*stop)() = nullptr;
    void (*setRect)(int32_t x, int32_t y, int32_t width, int32_t height) = nullptr;
};
void SetImeTextInputHooks(const SImeTextInputHooks& hooks);

// The input method's link to the editable field that has the focus: text input is on exactly while a field is
// attached, so that no input method takes the game's keys.
class CIfImeContext
{
public:
    // The context of a dialog's fields (one keyboard, one main window: the same for every dialog).
    static CIfImeContext* Of(CIfDialog* dialog);
    // The context while a field is attached, else null.
    static CIfImeContext* GetActive();

    int32_t Attach(CIfEdit* edit);
    void Detach();
    // 1 when the key is held back from the field.
    int32_t FilterKey(uint32_t key, uint32_t flags);
    // Tells the input method where the caret of the attached field is.
    void PlaceWindows();

    CIfEdit* GetEdit() const { return m_edit; }
    CIfEdit* GetPreviousEdit() const { return m_previous; }

private:
    CIfEdit* m_edit = nullptr;
    CIfEdit* m_previous = nullptr;
};
