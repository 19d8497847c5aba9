#include "core/INTERFACE3/CIfImeContext.h"

#include "core/INTERFACE3/CIfEdit.h"

#include <algorithm>

namespace
{

struct SImeState
{
    SImeTextInputHooks hooks;
    CIfImeContext context;
    CIfImeContext* active = nullptr;
};

SImeState& Ime()
{
    static SImeState state;
    return state;
}

} // namespace

void SetImeTextInputHooks(const SImeTextInputHooks& hooks)
{
    Ime().hooks = hooks;
}

CIfImeContext* CIfImeContext::Of(CIfDialog* dialog)
{
    return dialog != nullptr ? &Ime().context : nullptr;
}

CIfImeContext* CIfImeContext::GetActive()
{
    return Ime().active;
}

int32_t CIfImeContext::Attach(CIfEdit* edit)
{
    m_edit = edit;
    m_previous = nullptr;
    Ime().active = this;
    if (Ime().hooks.start != nullptr)
        Ime().hooks.start();
    PlaceWindows();
    return 0;
}

void CIfImeContext::Detach()
{
    if (m_edit == nullptr)
        return;
    m_previous = m_edit;
    m_edit = nullptr;
    Ime().active = nullptr;
    if (Ime().hooks.stop != nullptr)
        Ime().hooks.stop();
}

int32_t CIfImeContext::FilterKey(uint32_t, uint32_t)
{
    return 0;
}

void CIfImeContext::PlaceWindows()
{
    if (m_edit == nullptr || Ime().hooks.setRect == nullptr)
        return;
    SIfRect client;
    m_edit->GetClientRect(client);
    int32_t x = 0;
    int32_t y = 0;
    m_edit->GetCaretPixelPos(x, y);
    x = std::clamp(x - m_edit->GetTextParamA(), 0, std::max(client.Width() - 1, 0));
    y = std::clamp(y - m_edit->GetTextParamB(), 0, std::max(client.Height() - 1, 0));
    Ime().hooks.setRect(client.left + x, client.top + y, 1, client.Height());
}
