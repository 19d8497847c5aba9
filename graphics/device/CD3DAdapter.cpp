/*
 * Keeps an adapter's modes as a chain in the order they were added; the first one becomes the
 * current mode when none is set.
 */
#include "graphics/device/CD3DAdapter.h"

void CD3DAdapter::AppendMode(CD3DMode* mode)
{
    if (m_modes.Get() == nullptr)
    {
        m_modes = mode;
    }
    else
    {
        CD3DMode* last = m_modes.Get();
        while (last->m_next.Get() != nullptr)
            last = last->m_next.Get();
        last->m_next = mode;
    }
    if (m_currentMode.Get() == nullptr)
        m_currentMode = m_modes.Get();
}

int32_t CD3DAdapter::CountModes() const
{
    int32_t count = 0;
    for (const CD3DMode* mode = m_modes.Get(); mode != nullptr; mode = mode->m_next.Get())
        ++count;
    return count;
}
