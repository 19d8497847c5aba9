#include "core/INTERFACE3/CIfProgress.h"

int32_t CIfProgress::SetPos(int32_t pos)
{
    const int32_t kept = pos < m_low ? m_low : (pos > m_high ? m_high : pos);
    if (kept == m_pos)
        return 0;
    m_pos = kept;
    return 1;
}
